/*
 * Builds the form fields and Authorization header of OAuth token requests and turns the replies
 * into stored credentials. One test, usesClientSecretBasic, decides for both grants where the
 * client identifies itself: tokenRequestAuthorization and addClientFields both ask it, so id and
 * secret go either in the header or in the body. credentialFromCodeGrant copies the endpoint,
 * client and resource of the exchange into the credential, and refreshTokenGrantFields later
 * builds its request from that credential alone. The functions keep no state, and the caller
 * passes the clock in as `now`.
 */
#include "Tessary/auth/OAuthTokenExchange.h"

#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/OAuthFormEncoding.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// 3,153,600,000 seconds, or about 3.15e12 milliseconds, which fits easily in the qint64 that
// expiryFromLifetime passes to addMSecs.
constexpr double kLongestLifetimeSeconds = 100.0 * 365 * 24 * 3600;

// A reply's text trimmed, or none when nothing is left.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    return text ? trimmedOrNone(*text) : std::nullopt;
}

} // namespace

bool usesClientSecretBasic(const std::optional<QString> &tokenEndpointAuthMethod)
{
    // Spaces and case are ignored, so " Client_Secret_Basic " matches. No method at all counts as
    // not Basic, which puts the client's fields in the body.
    return tokenEndpointAuthMethod
        && tokenEndpointAuthMethod->trimmed().compare(QLatin1String(kClientSecretBasic), Qt::CaseInsensitive) == 0;
}

// A client without a secret still gets the colon: the id "app" is encoded as "app:".
QByteArray clientSecretBasicAuthorization(const QString &clientID, const std::optional<QString> &clientSecret)
{
    // Encoded first, so that a ":" in the id cannot move the split between id and secret.
    const QByteArray pair = oauthPercentEncoded(clientID) + ':' + oauthPercentEncoded(clientSecret.value_or(QString()));
    return "Basic " + pair.toBase64();
}

std::optional<QByteArray> tokenRequestAuthorization(const QString &clientID, const std::optional<QString> &clientSecret,
                                                    const std::optional<QString> &tokenEndpointAuthMethod)
{
    if (!usesClientSecretBasic(tokenEndpointAuthMethod))
        return std::nullopt;
    return clientSecretBasicAuthorization(clientID, clientSecret);
}

namespace {

// The client's own fields of a grant's body: none when they go in the Basic header.
void addClientFields(std::map<QString, QString> &fields, const QString &clientID,
                     const std::optional<QString> &clientSecret, const std::optional<QString> &method)
{
    if (usesClientSecretBasic(method))
        return;
    fields.emplace(QStringLiteral("client_id"), clientID);
    // A secret that is present but empty is still sent; just a missing one leaves the field out.
    if (clientSecret)
        fields.emplace(QStringLiteral("client_secret"), *clientSecret);
}

} // namespace

std::map<QString, QString> authorizationCodeGrantFields(const OAuthCodeExchange &exchange)
{
    // The redirect URI must match the one sent in the authorization request, so both need the same
    // encoded form.
    std::map<QString, QString> fields{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), exchange.code},
        {QStringLiteral("redirect_uri"), exchange.redirectURL.toString(QUrl::FullyEncoded)},
        {QStringLiteral("code_verifier"), exchange.codeVerifier},
        {QStringLiteral("resource"), exchange.resource},
    };
    addClientFields(fields, exchange.clientID, exchange.clientSecret, exchange.tokenEndpointAuthMethod);
    return fields;
}

std::map<QString, QString> refreshTokenGrantFields(const MCPOAuthCredential &credential)
{
    std::map<QString, QString> fields{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), credential.refreshToken.value_or(QString())},
        {QStringLiteral("resource"), credential.resource},
    };
    addClientFields(fields, credential.clientID, credential.clientSecret, credential.tokenEndpointAuthMethod);
    return fields;
}

std::optional<QDateTime> expiryFromLifetime(const std::optional<double> &expiresIn, const QDateTime &now)
{
    // NaN has to be refused before the clamp: std::clamp would let it through, and llround has no
    // defined result for it.
    if (!expiresIn || !std::isfinite(*expiresIn))
        return std::nullopt;
    const double seconds = std::clamp(*expiresIn, -kLongestLifetimeSeconds, kLongestLifetimeSeconds);
    // 3599.5 seconds become 3,599,500 ms. A negative lifetime gives a time before `now`, so the
    // credential is already expired.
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
    credential.tokenEndpointAuthMethod = exchange.tokenEndpointAuthMethod;
    return credential;
}

MCPOAuthCredential refreshedCredential(const MCPOAuthCredential &old, const OAuthTokenResponse &response,
                                       const QDateTime &now)
{
    if (response.accessToken.isEmpty())
        throw MCPAuthorizationError::oauthRefreshFailed();
    // Starting from a copy carries over the token endpoint, client and resource, which a refresh
    // reply does not contain.
    MCPOAuthCredential credential = old;
    credential.accessToken = response.accessToken;
    credential.tokenType = trimmedNonEmpty(response.tokenType).value_or(old.tokenType);
    // A server may leave the refresh token out when it stays valid; dropping the old one here
    // would make the next refresh impossible.
    credential.refreshToken = trimmedNonEmpty(response.refreshToken).has_value()
                                  ? trimmedNonEmpty(response.refreshToken)
                                  : old.refreshToken;
    // The old expiry belonged to the old access token, so it is not kept as a fallback.
    credential.expiresAt = expiryFromLifetime(response.expiresIn, now);
    credential.scope = response.scope ? response.scope : old.scope;
    return credential;
}

} // namespace tessary
