// The two token grants: the exact form bodies and how a reply becomes the stored OAuth credential.
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/OAuthFormEncoding.h"
#include "Tessary/auth/OAuthTokenExchange.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// A fixed moment that is passed into the grant functions, so that expected expiry times can be
// computed exactly.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A code exchange for a client without a secret and without a chosen authentication method. Tests
// add those two where they matter.
OAuthCodeExchange codeExchange()
{
    OAuthCodeExchange exchange;
    // The code contains "+", "/" and "=" so that a body built without encoding would not match.
    exchange.code = QStringLiteral("c+d/e=");
    exchange.redirectURL = QUrl(QStringLiteral("http://127.0.0.1:5123/callback"));
    exchange.clientID = QStringLiteral("client");
    exchange.codeVerifier = QStringLiteral("verifier-1");
    exchange.resource = QStringLiteral("https://mcp.example/mcp");
    exchange.tokenEndpoint = QUrl(QStringLiteral("https://as.example/token"));
    return exchange;
}

// A credential as it looks just before a refresh, with all the fields filled that a refresh may
// have to carry over.
MCPOAuthCredential storedCredential()
{
    MCPOAuthCredential credential;
    credential.accessToken = QStringLiteral("old-access");
    // Differs from the default "Bearer", so a test can tell a kept type from a type filled in by
    // default.
    credential.tokenType = QStringLiteral("DPoP");
    credential.refreshToken = QStringLiteral("old+refresh/=");
    // Ten seconds in the past: the credential has already expired at kNow.
    credential.expiresAt = kNow.addSecs(-10);
    credential.scope = QStringLiteral("mcp:tools");
    credential.tokenEndpoint = QUrl(QStringLiteral("https://as.example/token"));
    credential.clientID = QStringLiteral("client");
    credential.clientSecret = QStringLiteral("s&cret");
    credential.resource = QStringLiteral("https://mcp.example/mcp");
    return credential;
}

// Builds a token reply whose access token is always "new-access"; an argument of nullopt stands
// for a member that the server left out. The values are listed in the order of the struct's
// fields: access token, type, refresh token, lifetime, scope.
OAuthTokenResponse reply(std::optional<QString> tokenType, std::optional<QString> refreshToken,
                         std::optional<double> expiresIn, std::optional<QString> scope)
{
    return {QStringLiteral("new-access"), std::move(tokenType), std::move(refreshToken), expiresIn, std::move(scope)};
}

// The field functions decide which fields a grant has, and the body function sorts and encodes
// them. Without a secret there is no client_secret field at all, rather than an empty one.
TEST(OAuthTokenGrant, FormBodiesAreSortedAndEncoded)
{
    auto exchange = codeExchange();
    EXPECT_EQ(formURLEncodedBody(authorizationCodeGrantFields(exchange)),
              QByteArray("client_id=client&code=c%2Bd%2Fe%3D&code_verifier=verifier-1&grant_type=authorization_code"
                         "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5123%2Fcallback&resource=https%3A%2F%2Fmcp.example%2Fmcp"));
    // The secret sorts between client_id and code. The start of the body is enough to show this,
    // as the remainder was compared above.
    exchange.clientSecret = QStringLiteral("sec");
    EXPECT_TRUE(formURLEncodedBody(authorizationCodeGrantFields(exchange)).startsWith("client_id=client&client_secret=sec&code="));

    // The "&" in the secret has to become %26, or the server would see "s" as the secret and a
    // field named "cret".
    EXPECT_EQ(formURLEncodedBody(refreshTokenGrantFields(storedCredential())),
              QByteArray("client_id=client&client_secret=s%26cret&grant_type=refresh_token"
                         "&refresh_token=old%2Brefresh%2F%3D&resource=https%3A%2F%2Fmcp.example%2Fmcp"));
    // A public client refreshes with its id alone.
    auto publicClient = storedCredential();
    publicClient.clientSecret.reset();
    EXPECT_EQ(formURLEncodedBody(refreshTokenGrantFields(publicClient)),
              QByteArray("client_id=client&grant_type=refresh_token&refresh_token=old%2Brefresh%2F%3D"
                         "&resource=https%3A%2F%2Fmcp.example%2Fmcp"));
}

TEST(OAuthTokenGrant, ClientSecretBasicMovesTheClientIntoTheHeader)
{
    // RFC 6749 2.3.1: each part form-encoded, then joined by ":" and base64-encoded.
    EXPECT_EQ(clientSecretBasicAuthorization(QStringLiteral("id:1"), QStringLiteral("s+/= :")),
              "Basic " + QByteArray("id%3A1:s%2B%2F%3D%20%3A").toBase64());
    // A missing secret leaves the part after the colon empty, but the colon stays, since the
    // header format needs it.
    EXPECT_EQ(clientSecretBasicAuthorization(QStringLiteral("id"), std::nullopt), "Basic " + QByteArray("id:").toBase64());
    // Just client_secret_basic produces a header. With no method, or with client_secret_post, the
    // client identifies itself in the form body.
    EXPECT_EQ(tokenRequestAuthorization(QStringLiteral("id"), QStringLiteral("s"), std::nullopt), std::nullopt);
    EXPECT_EQ(tokenRequestAuthorization(QStringLiteral("id"), QStringLiteral("s"), QStringLiteral("client_secret_post")),
              std::nullopt);
    EXPECT_EQ(tokenRequestAuthorization(QStringLiteral("id"), QStringLiteral("s"), QStringLiteral("client_secret_basic")),
              clientSecretBasicAuthorization(QStringLiteral("id"), QStringLiteral("s")));

    // Neither the id nor the secret in the body of either grant.
    auto exchange = codeExchange();
    exchange.clientSecret = QStringLiteral("sec");
    // With this method set, the field function leaves both client fields out, so the client does
    // not authenticate in two ways in one request.
    exchange.tokenEndpointAuthMethod = QStringLiteral("client_secret_basic");
    EXPECT_EQ(formURLEncodedBody(authorizationCodeGrantFields(exchange)),
              QByteArray("code=c%2Bd%2Fe%3D&code_verifier=verifier-1&grant_type=authorization_code"
                         "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5123%2Fcallback&resource=https%3A%2F%2Fmcp.example%2Fmcp"));
    auto credential = storedCredential();
    credential.tokenEndpointAuthMethod = QStringLiteral("client_secret_basic");
    EXPECT_EQ(formURLEncodedBody(refreshTokenGrantFields(credential)),
              QByteArray("grant_type=refresh_token&refresh_token=old%2Brefresh%2F%3D&resource=https%3A%2F%2Fmcp.example%2Fmcp"));

    // The method is kept with the credential, in the keychain too, so that a refresh authenticates the same way.
    const MCPOAuthCredential made = credentialFromCodeGrant(reply(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
                                                            exchange, kNow);
    EXPECT_EQ(made.tokenEndpointAuthMethod, QStringLiteral("client_secret_basic"));
    // Writing to JSON and reading back has to give an equal credential, or the method would be
    // lost when the program restarts.
    EXPECT_EQ(MCPOAuthCredential::fromJSON(made.toJSON()), made);
    EXPECT_EQ(refreshedCredential(made, reply(std::nullopt, std::nullopt, std::nullopt, std::nullopt), kNow)
                  .tokenEndpointAuthMethod,
              QStringLiteral("client_secret_basic"));
}

// The reply supplies the tokens, type, lifetime and scope. The endpoint, client and resource come
// from the exchange, because a later refresh needs them and the reply does not repeat them.
TEST(OAuthTokenGrant, CodeGrantCredential)
{
    const auto exchange = codeExchange();
    // The type is trimmed and keeps the server's letter case: " bearer \n" becomes "bearer", not
    // "Bearer".
    const auto full = credentialFromCodeGrant(reply(QStringLiteral(" bearer \n"), QStringLiteral(" r1 "), 3600.0,
                                                    QStringLiteral("a b")),
                                              exchange, kNow);
    EXPECT_EQ(full.accessToken, QStringLiteral("new-access"));
    EXPECT_EQ(full.tokenType, QStringLiteral("bearer"));
    EXPECT_EQ(full.refreshToken, QStringLiteral(" r1 ")) << "a code grant takes the refresh token as it came";
    // The lifetime in seconds is added to the time passed in, giving a moment that can be stored.
    EXPECT_EQ(full.expiresAt, kNow.addSecs(3600));
    EXPECT_EQ(full.scope, QStringLiteral("a b"));
    EXPECT_EQ(full.tokenEndpoint, exchange.tokenEndpoint);
    EXPECT_EQ(full.clientID, exchange.clientID);
    EXPECT_EQ(full.clientSecret, std::nullopt);
    EXPECT_EQ(full.resource, exchange.resource);

    // A type of blanks alone counts as missing and becomes "Bearer". Without a lifetime the expiry
    // stays unknown rather than being guessed.
    const auto bare = credentialFromCodeGrant(reply(QStringLiteral("   "), std::nullopt, std::nullopt, std::nullopt),
                                              exchange, kNow);
    EXPECT_EQ(bare.tokenType, QStringLiteral("Bearer"));
    EXPECT_EQ(bare.refreshToken, std::nullopt);
    EXPECT_EQ(bare.expiresAt, std::nullopt);
    EXPECT_EQ(bare.scope, std::nullopt) << "requested scopes are not copied in";
    // Fractions of a second are kept: 1.5 seconds become 1500 milliseconds.
    EXPECT_EQ(credentialFromCodeGrant(reply(std::nullopt, std::nullopt, 1.5, std::nullopt), exchange, kNow).expiresAt,
              kNow.addMSecs(1500));
    // An absurd lifetime does not overflow the date.
    EXPECT_TRUE(credentialFromCodeGrant(reply(std::nullopt, std::nullopt, 1e300, std::nullopt), exchange, kNow)
                    .expiresAt->isValid());

    // A reply created without values has an empty access token, which the reader lets through and
    // the grant has to refuse.
    OAuthTokenResponse empty;
    try {
        (void)credentialFromCodeGrant(empty, exchange, kNow);
        ADD_FAILURE() << "an empty access token was taken";
    } catch (const MCPAuthorizationError &error) {
        EXPECT_EQ(error.errorCase(), MCPAuthorizationError::Case::oauthTokenResponseInvalid);
    }
}

// A refresh reply may be partial, so the new credential starts from the old one and takes over
// what the reply really contains.
TEST(OAuthTokenGrant, RefreshedCredentialKeepsWhatTheReplyLeavesOut)
{
    const auto old = storedCredential();
    // The refresh token of two blanks counts as not sent. Storing it would replace a working token
    // and make the next renewal impossible.
    const auto bare = refreshedCredential(old, reply(QStringLiteral(" "), QStringLiteral("  "), std::nullopt, std::nullopt), kNow);
    EXPECT_EQ(bare.accessToken, QStringLiteral("new-access"));
    EXPECT_EQ(bare.tokenType, QStringLiteral("DPoP")) << "a blank type keeps the old one, not Bearer";
    EXPECT_EQ(bare.refreshToken, old.refreshToken);
    EXPECT_EQ(bare.expiresAt, std::nullopt) << "the old expiry is not kept";
    EXPECT_EQ(bare.scope, old.scope);
    EXPECT_EQ(bare.tokenEndpoint, old.tokenEndpoint);
    EXPECT_EQ(bare.clientID, old.clientID);
    EXPECT_EQ(bare.clientSecret, old.clientSecret);
    EXPECT_EQ(bare.resource, old.resource);

    // A new refresh token is trimmed here, unlike in the code grant: " new-refresh\n" is stored as
    // "new-refresh".
    const auto full = refreshedCredential(old, reply(QStringLiteral(" Bearer "), QStringLiteral(" new-refresh\n"), 60.0,
                                                     QStringLiteral("")),
                                          kNow);
    EXPECT_EQ(full.tokenType, QStringLiteral("Bearer"));
    EXPECT_EQ(full.refreshToken, QStringLiteral("new-refresh"));
    EXPECT_EQ(full.expiresAt, kNow.addSecs(60));
    EXPECT_EQ(full.scope, QStringLiteral("")) << "a scope that is there replaces the old one";

    try {
        (void)refreshedCredential(old, OAuthTokenResponse{}, kNow);
        ADD_FAILURE() << "an empty access token was taken";
    } catch (const MCPAuthorizationError &error) {
        // The same empty token gives a different case than in the code grant, so the message tells
        // the user to connect the service again.
        EXPECT_EQ(error.errorCase(), MCPAuthorizationError::Case::oauthRefreshFailed);
    }
}

TEST(OAuthTokenGrant, RefreshWithoutRefreshTokenFailsAtOnce)
{
    // A missing refresh token and an empty one are to be treated alike.
    for (const std::optional<QString> &refreshToken : {std::optional<QString>(), std::optional<QString>(QString())}) {
        auto credential = storedCredential();
        credential.refreshToken = refreshToken;
        // No session at all: nothing may be sent.
        try {
            (void)test::run(StandardMCPOAuthClient::refresh(credential, nullptr));
            // Reached when the refresh returns normally, which would mean that the check of the
            // token did not stop it.
            ADD_FAILURE() << "refreshed without a refresh token";
        } catch (const MCPAuthorizationError &error) {
            EXPECT_EQ(error.errorCase(), MCPAuthorizationError::Case::oauthRefreshFailed);
        }
    }
}

} // namespace
} // namespace tessary
