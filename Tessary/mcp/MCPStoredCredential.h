#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessary {

// One OAuth token set, as the sign-in or the last refresh left it.
struct MCPOAuthCredential {
    QString accessToken;
    QString tokenType;
    std::optional<QString> refreshToken;
    // When the access token expires; stored as seconds since 2001-01-01 00:00:00 UTC.
    std::optional<QDateTime> expiresAt;
    std::optional<QString> scope;
    QUrl tokenEndpoint;
    QString clientID;
    std::optional<QString> clientSecret;
    QString resource;
    // How the client authenticates at the token endpoint, as registered ("client_secret_basic": id and secret
    // go in an HTTP Basic header, never in the body); none or another method sends them in the body.
    std::optional<QString> tokenEndpointAuthMethod;

    // Dates compare as instants.
    bool operator==(const MCPOAuthCredential &) const = default;
    friend size_t qHash(const MCPOAuthCredential &credential, size_t seed = 0)
    {
        return qHashMulti(seed, credential.accessToken, credential.tokenType, credential.refreshToken.value_or(QString()),
                          credential.expiresAt ? credential.expiresAt->toMSecsSinceEpoch() : qint64(-1),
                          credential.scope.value_or(QString()), credential.tokenEndpoint, credential.clientID,
                          credential.clientSecret.value_or(QString()), credential.resource,
                          credential.tokenEndpointAuthMethod.value_or(QString()));
    }

    // Throws JSONDecodeError when a required member is missing or of the wrong kind, "tokenEndpoint" is not a URL
    // or "expiresAt" is not a number.
    static MCPOAuthCredential fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// What the keychain keeps for one provider. Every field is optional.
struct MCPStoredCredential {
    std::optional<QString> secret;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<MCPOAuthCredential> oauth;
    // The secret is a key the program obtained by signing in to the provider's own account (revoked on sign-out).
    std::optional<bool> mintedBySignIn;

    bool operator==(const MCPStoredCredential &) const = default;
    friend size_t qHash(const MCPStoredCredential &credential, size_t seed = 0)
    {
        seed = qHashMulti(seed, credential.secret.value_or(QString()), credential.secret.has_value(),
                          credential.username.value_or(QString()), credential.username.has_value(),
                          credential.password.value_or(QString()), credential.password.has_value(),
                          int(credential.mintedBySignIn.value_or(false)) + 2 * int(credential.mintedBySignIn.has_value()));
        return credential.oauth ? qHash(*credential.oauth, seed) : seed;
    }

    // The prefix of the current keychain form; an item without it holds an older plain secret.
    static constexpr char kKeychainPrefix[] = "tessary-credential-v2:";

    // Throws JSONDecodeError.
    static MCPStoredCredential fromJSON(const JSONValue &json);
    // Members only for the fields present.
    [[nodiscard]] JSONValue toJSON() const;

    // The text of the keychain item: the prefix followed by the standard base64 of the compact JSON. Throws
    // JSONEncodeError when the JSON cannot be written.
    [[nodiscard]] QString keychainValue() const;
    // Reads a keychain item. With the prefix (exact case): strict base64 of the JSON; anything that does not read
    // gives none. Without it: an older plain item, whose trimmed text is the secret (none when empty); that form
    // always gives a credential.
    [[nodiscard]] static std::optional<MCPStoredCredential> fromKeychainValue(QStringView text);

    // Whether it holds anything that can authenticate: an OAuth set with an access token, a non-empty secret, or a
    // non-empty user name with a password (which may be empty).
    [[nodiscard]] bool isUsable() const;
};

} // namespace tessary
