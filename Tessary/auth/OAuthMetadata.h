#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Documents read from authorization servers and protected resources. Each reader uses the member names
// exactly, ignores unknown members and gives none when a required member is missing or any member has the
// wrong kind; an optional member that is null counts as absent.
namespace tessary {

// OAuth 2.0 Protected Resource Metadata (RFC 9728).
struct OAuthProtectedResourceMetadata {
    std::optional<QString> resource;
    QStringList authorizationServers;
    std::optional<QStringList> scopesSupported;

    bool operator==(const OAuthProtectedResourceMetadata &) const = default;
    [[nodiscard]] static std::optional<OAuthProtectedResourceMetadata> fromJSON(const JSONValue &json);
};

// OAuth 2.0 Authorization Server Metadata (RFC 8414), also read from an OpenID configuration document.
struct OAuthAuthorizationServerMetadata {
    std::optional<QString> issuer;
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    std::optional<QUrl> registrationEndpoint;
    std::optional<QStringList> scopesSupported;
    std::optional<QStringList> codeChallengeMethodsSupported;
    std::optional<bool> clientIDMetadataDocumentSupported;

    bool operator==(const OAuthAuthorizationServerMetadata &) const = default;
    [[nodiscard]] static std::optional<OAuthAuthorizationServerMetadata> fromJSON(const JSONValue &json);
};

// The answer of dynamic client registration (RFC 7591).
struct OAuthRegistrationResponse {
    QString clientID;
    std::optional<QString> clientSecret;
    std::optional<QString> tokenEndpointAuthMethod;

    bool operator==(const OAuthRegistrationResponse &) const = default;
    [[nodiscard]] static std::optional<OAuthRegistrationResponse> fromJSON(const JSONValue &json);
};

// The answer of a token endpoint. "expires_in" must be a JSON number; a string is unreadable.
struct OAuthTokenResponse {
    QString accessToken;
    std::optional<QString> tokenType;
    std::optional<QString> refreshToken;
    std::optional<double> expiresIn;
    std::optional<QString> scope;

    bool operator==(const OAuthTokenResponse &) const = default;
    [[nodiscard]] static std::optional<OAuthTokenResponse> fromJSON(const JSONValue &json);
};

// A URL written as a JSON string in one of these documents; none when the text is empty or not a URL.
[[nodiscard]] std::optional<QUrl> oauthURLFromText(const QString &text);

} // namespace tessary
