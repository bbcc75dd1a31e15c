#pragma once

#include "Tessary/auth/OAuthMetadata.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

// The two token grants of OAuth for MCP servers (authorization code with PKCE, refresh token; both with a
// resource indicator) and how their replies become the stored OAuth credential.
namespace tessary {

struct MCPOAuthCredential;

// What the code grant sends besides the code itself.
struct OAuthCodeExchange {
    QString code;
    QUrl redirectURL;
    QString clientID;
    std::optional<QString> clientSecret;
    QString codeVerifier;
    QString resource;
    QUrl tokenEndpoint;
    // As registered; "client_secret_basic" moves the client's id and secret into an HTTP Basic header.
    std::optional<QString> tokenEndpointAuthMethod;
};

// The registered method that sends the client's id and secret as HTTP Basic.
inline constexpr char kClientSecretBasic[] = "client_secret_basic";
[[nodiscard]] bool usesClientSecretBasic(const std::optional<QString> &tokenEndpointAuthMethod);
// The Authorization value of client_secret_basic (RFC 6749 2.3.1): id and secret each form-encoded, joined by ":",
// in base64 after "Basic ".
[[nodiscard]] QByteArray clientSecretBasicAuthorization(const QString &clientID, const std::optional<QString> &clientSecret);
// The Authorization header a token request carries for this client: only with client_secret_basic.
[[nodiscard]] std::optional<QByteArray> tokenRequestAuthorization(const QString &clientID,
                                                                  const std::optional<QString> &clientSecret,
                                                                  const std::optional<QString> &tokenEndpointAuthMethod);

// The form fields of the code grant (client_secret only when there is one; neither id nor secret with
// client_secret_basic, where they travel in the header).
[[nodiscard]] std::map<QString, QString> authorizationCodeGrantFields(const OAuthCodeExchange &exchange);
// The form fields of the refresh grant for a credential that has a refresh token.
[[nodiscard]] std::map<QString, QString> refreshTokenGrantFields(const MCPOAuthCredential &credential);

// The credential of a code grant's reply received at `now`. The token type falls back to "Bearer"; the
// refresh token and scope are taken as they came. Throws oauthTokenResponseInvalid for an empty access token.
[[nodiscard]] MCPOAuthCredential credentialFromCodeGrant(const OAuthTokenResponse &response,
                                                         const OAuthCodeExchange &exchange, const QDateTime &now);

// The renewed credential of a refresh reply received at `now`: a blank token type or refresh token keeps the
// old one, a missing scope keeps the old scope, a missing lifetime leaves no expiry. Throws oauthRefreshFailed
// for an empty access token.
[[nodiscard]] MCPOAuthCredential refreshedCredential(const MCPOAuthCredential &old, const OAuthTokenResponse &response,
                                                     const QDateTime &now);

// `now` plus a reply's lifetime in seconds (fractions kept); none without one. Lifetimes beyond any useful
// range are held at a hundred years, so an absurd value cannot overflow the date.
[[nodiscard]] std::optional<QDateTime> expiryFromLifetime(const std::optional<double> &expiresIn, const QDateTime &now);

} // namespace tessary
