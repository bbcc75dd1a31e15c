#include "Tessary/auth/OAuthTokenExchange.h"

#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/mcp/MCPStoredCredential.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr double kLongestLifetimeSeconds = 100.0 * 365 * 24 * 3600;

// A reply's text trimmed, or none when nothing is left.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::map<QString, QString> authorizationCodeGrantFields(const OAuthCodeExchange &exchange)
{
    std::map<QString, QString> fields{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), exchange.code},
        {QStringLiteral("redirect_uri"), exchange.redirectURL.toString(QUrl::FullyEncoded)},
        {QStringLiteral("client_id"), exchange.clientID},
        {QStringLiteral("code_verifier"), exchange.codeVerifier},
        {QStringLiteral("resource"), exchange.resource},
    };
    if (exchange.clientSecret)
        fields.emplace(QStringLiteral("client_secret"), *exchange.clientSecret);
    return fields;
}

std::map<QString, QString> refreshTokenGrantFields(const MCPOAuthCredential &credential)
{
    std::map<QString, QString> fields{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), credential.refreshToken.value_or(QString())},
        {QStringLiteral("client_id"), credential.clientID},
        {QStringLiteral("resource"), credential.resource},
    };
    if (credential.clientSecret)
        fields.emplace(QStringLiteral("client_secret"), *credential.clientSecret);
    return fields;
}

std::optional<QDateTime> expiryFromLifetime(const std::optional<double> &expiresIn, const QDateTime &now)
{
    if (!expiresIn || !std::isfinite(*expiresIn))
        return std::nullopt;
    const double seconds = std::clamp(*expiresIn, -kLongestLifetimeSeconds, kLongestLifetimeSeconds);
    return now.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

MCPOAuthCredential credentialFromCodeGrant(const OAuthTokenResponse &response, const OAuthCodeExchange &exchange,
                                           const QDateTime &now)
{
    if (response.accessToken.isEmpty())
        throw MCPAuthorizationError::oauthTokenResponseInvalid();
    MCPOAuthCredential credential;
    credential.accessToken = response.accessToken;
    credential.tokenType = trimmedNonEmpty(response.tokenType).value_or(QStringLiteral("Bearer"));
    credential.refreshToken = response.refreshToken;
    credential.expiresAt = expiryFromLifetime(response.expiresIn, now);
    credential.scope = response.scope;
    credential.tokenEndpoint = exchange.tokenEndpoint;
    credential.clientID = exchange.clientID;
    credential.clientSecret = exchange.clientSecret;
    credential.resource = exchange.resource;
    return credential;
}

MCPOAuthCredential refreshedCredential(const MCPOAuthCredential &old, const OAuthTokenResponse &response,
                                       const QDateTime &now)
{
    if (response.accessToken.isEmpty())
        throw MCPAuthorizationError::oauthRefreshFailed();
    MCPOAuthCredential credential = old;
    credential.accessToken = response.accessToken;
    credential.tokenType = trimmedNonEmpty(response.tokenType).value_or(old.tokenType);
    credential.refreshToken = trimmedNonEmpty(response.refreshToken).has_value()
                                  ? trimmedNonEmpty(response.refreshToken)
                                  : old.refreshToken;
    credential.expiresAt = expiryFromLifetime(response.expiresIn, now);
    credential.scope = response.scope ? response.scope : old.scope;
    return credential;
}

} // namespace tessary
