/*
 * Plain value records for a provider's account, nested under ProviderAccountConfiguration, which
 * holds up to three sign-in or key-provisioning parts. They carry settings and compare member by
 * member, and they perform no sign-in themselves. Decoding fills them, and
 * ManagedProviderConfiguration::refusal then checks their addresses, header and callback scheme
 * before the provider counts as valid.
 */
#pragma once

#include "Tessary/config/StrictDecoding.h"
#include "Tessary/mcp/JSONValue.h"

#include <optional>

// How a person signs in to a managed provider's account and turns the sign-in into an MCP key.
namespace tessary {

struct OAuthExchangeConfiguration {
    ConfigurationURL endpoint;
    QString codeField;
    QString verifierField;
    QString stateField;
    QStringList credentialKeys;
    QStringList errorKeys;

    bool operator==(const OAuthExchangeConfiguration &) const = default;
    [[nodiscard]] static OAuthExchangeConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct NativeOAuthConfiguration {
    // The largest encoded state when `maxStateBytes` is absent.
    static constexpr qint64 kDefaultMaxStateBytes = 512;

    ConfigurationURL authorizationURL;
    ConfigurationURL callbackURL;
    // Must equal the scheme of callbackURL, ignoring case, and be one of the program's own, or the
    // provider is refused.
    QString callbackScheme;
    QString stateParameter;
    JSONValue statePayload;
    std::optional<qint64> maxStateBytes;
    QStringList credentialKeys;
    // Absent and empty are different states: an absent list is left out when the record is
    // written, an empty one is not.
    std::optional<QStringList> codeKeys;
    QStringList errorKeys;
    std::optional<OAuthExchangeConfiguration> exchange;

    bool operator==(const NativeOAuthConfiguration &) const = default;
    [[nodiscard]] static NativeOAuthConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct PasswordLoginConfiguration {
    ConfigurationURL endpoint;
    QString emailField;
    QString passwordField;
    JSONValue additionalFields;
    QStringList credentialKeys;
    QStringList errorKeys;

    bool operator==(const PasswordLoginConfiguration &) const = default;
    [[nodiscard]] static PasswordLoginConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct APIKeyProvisioningConfiguration {
    ConfigurationURL endpoint;
    QString query;
    JSONValue variables;
    // Held to the custom header rule together with authorizationPrefix, so a reserved name makes
    // the provider invalid.
    QString authorizationHeader;
    QString authorizationPrefix;
    std::optional<QString> cookieName;
    QStringList rawKeyPath;
    QStringList errorsPath;

    bool operator==(const APIKeyProvisioningConfiguration &) const = default;
    [[nodiscard]] static APIKeyProvisioningConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct ProviderAccountConfiguration {
    QString title;
    QString instructions;
    // This address and keyManagementURL are required, and have to be https on the service's own
    // domains even when another sign-in part is present.
    ConfigurationURL signInURL;
    ConfigurationURL keyManagementURL;
    QString keyHelpLabel;
    std::optional<NativeOAuthConfiguration> nativeOAuth;
    std::optional<PasswordLoginConfiguration> passwordLogin;
    std::optional<APIKeyProvisioningConfiguration> apiKeyProvisioning;

    bool operator==(const ProviderAccountConfiguration &) const = default;
    [[nodiscard]] static ProviderAccountConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
