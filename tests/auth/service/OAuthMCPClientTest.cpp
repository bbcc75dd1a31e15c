// End to end: the credential from the stand-in's authorization server connects the MCP client to the
// OAuth-protected endpoint, and the client renews it through the sign-in library before it expires and after
// the server refuses it.
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/MCPSignInServices.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/OAuthRenewals.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/RedirectFollowingOpener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace tessary {
namespace {

using test::QAService;
using namespace std::chrono_literals;

using test::RedirectFollowingOpener;

// Gives each test its own provider, keychain and sign-in client, with the test service as the
// server. The sign-in client and the MCP clients read the same clock, so a test makes a token
// expire by advancing the clock instead of waiting.
class OAuthMCPClient : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set as the default because the network sessions are created later and pick it up from
        // there. Without it the TLS connections to the test service would fail on its certificate.
        QSslConfiguration::setDefaultConfiguration(QAService().sslConfigurationTrustingTestCa());
    }

    void SetUp() override
    {
        // Clears what an earlier test left in the service, such as a token lifetime or a forced
        // refresh failure.
        qa.reset();
        // A new id gives each test its own keychain account as well, since the account is derived
        // from it.
        provider.id = QUuid::createUuid();
        provider.name = QStringLiteral("OAuth stand-in");
        provider.endpoint = QUrl(qa.httpsBase().toString() + QStringLiteral("/mcp-oauth"));
        provider.authentication.type = MCPProvider::Authentication::Kind::oauth;
        account = KeychainStore::providerAccount(provider.id);
    }

    // Runs the complete authorization, with an opener that follows the redirects in place of a
    // browser. Tests that need the result in the keychain before connecting save it themselves.
    MCPStoredCredential signIn()
    {
        return test::run(signInClient.authorize(provider));
    }

    // Creates a client that holds the given credential and can renew and store it through the
    // services. It gets the test clock too; with the system clock it would not notice time that a
    // test advances.
    std::unique_ptr<MCPClient> connectedClient(const MCPStoredCredential &credential)
    {
        auto client = std::make_unique<MCPClient>(provider, credential, signInCredentialServices(keychain, clock), account);
        client->setClock(&clock);
        return client;
    }

    // Marks a position in the service's log. Tests take it before a step and later read just the
    // entries after it; an empty log gives 0, the position before any entry.
    qint64 lastSequence() const
    {
        const auto entries = qa.log();
        return entries.isEmpty() ? 0 : entries.last().sequence;
    }

    // The grant types of the token requests after `since`, in order.
    QStringList grants(qint64 since) const
    {
        QStringList result;
        for (const auto &entry : qa.log(since, QStringLiteral("/token"))) {
            for (const auto &field : entry.body.split('&')) {
                // The prefix "grant_type=" is 11 characters long, so mid(11) leaves the value, for
                // example "refresh_token".
                if (field.startsWith("grant_type="))
                    result.append(QString::fromUtf8(field.mid(11)));
            }
        }
        return result;
    }

    // Revokes the tokens at the server alone. The client still sees an hour of validity and learns
    // of the change from the 401 reply to its next request.
    void revokeAccessTokens() const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(qa.httpBase().toString() + QStringLiteral("/__oauth/revoke-access-tokens")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        EXPECT_EQ(test::run(performHTTPExchange(&network, request, "{}", HTTPExchangeLimits{})).statusCode, 200);
    }

    QAService qa;
    MCPProvider provider;
    QString account;
    // A random service name keeps these entries apart from those of other runs and of the real
    // program.
    KeychainStore keychain{QStringLiteral("test.oauth.") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    std::unique_ptr<QNetworkAccessManager> signInSession{StandardMCPOAuthClient::makeSession()};
    RedirectFollowingOpener opener;
    TestClock clock;
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    // Declared last because it uses the session, opener, sleeper and clock above. Members are
    // built in the order of declaration and destroyed in reverse, so those objects outlive it.
    StandardMCPOAuthClient signInClient{signInSession.get(), opener, sleeper, clock};
};

TEST_F(OAuthMCPClient, ConnectsAndRenewsBeforeExpiry)
{
    // Tokens that live 30 s: less than the client's minute of margin, so it renews before its first message.
    qa.setScenario({{QStringLiteral("oauthTokenLifetime"), 30}});
    const MCPStoredCredential signedIn = signIn();
    ASSERT_TRUE(signedIn.oauth);
    // An exact comparison works because the clock has not moved since the token arrived.
    EXPECT_EQ(signedIn.oauth->expiresAt, clock.currentDateTime().addSecs(30));
    // Has to change before the client connects. A renewed token that again lived 30 seconds would
    // fall inside the margin at once and cause further renewals.
    qa.setScenario({{QStringLiteral("oauthTokenLifetime"), 3600}});
    // Taken after the sign-in, so its authorization_code grant is not counted below.
    const qint64 since = lastSequence();

    const auto client = connectedClient(signedIn);
    const MCPServerInfo info = test::run(client->initializeSession());
    EXPECT_FALSE(info.name.isEmpty());
    EXPECT_EQ(grants(since), QStringList{QStringLiteral("refresh_token")}) << "one renewal, then an hour to go";

    const MCPOAuthCredential renewed = *client->credential()->oauth;
    EXPECT_NE(renewed.accessToken, signedIn.oauth->accessToken);
    // The server hands out a new refresh token with each renewal here, so the client has to store
    // that one too.
    EXPECT_NE(renewed.refreshToken, signedIn.oauth->refreshToken);
    EXPECT_EQ(renewed.expiresAt, clock.currentDateTime().addSecs(3600));
    // The first MCP request already carried the renewed token, and the keychain holds it.
    const auto mcpRequests = qa.log(since, QStringLiteral("/mcp-oauth"));
    ASSERT_FALSE(mcpRequests.isEmpty());
    EXPECT_EQ(mcpRequests.first().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + renewed.accessToken);
    EXPECT_EQ(keychain.read(account), client->credential()->keychainValue());

    // Time passes until less than a minute is left: the next call renews again first.
    clock.advance(3550s);
    // 3600 seconds of lifetime minus 3550 leave 50, which is below the margin of 60.
    const qint64 beforeCall = lastSequence();
    const MCPCallResult result = test::run(client->callTool(QStringLiteral("echo"), {{QStringLiteral("text"), JSONValue("hi")}}));
    EXPECT_EQ(result.text(), QStringLiteral("hi"));
    EXPECT_EQ(grants(beforeCall), QStringList{QStringLiteral("refresh_token")});
}

// A token can be refused long before its expiry. The client then renews it and repeats the refused
// request, and the caller sees an ordinary result.
TEST_F(OAuthMCPClient, RenewsOnceAfterTheServerRefusesTheToken)
{
    const MCPStoredCredential signedIn = signIn();
    const auto client = connectedClient(signedIn);
    test::run(client->initializeSession());
    const qint64 since = lastSequence();
    // Reads the log from its beginning, sign-in included, to show that connecting with a fresh
    // token did not renew it.
    EXPECT_TRUE(grants(0).filter(QStringLiteral("refresh_token")).isEmpty()) << "an hour left: no renewal";

    revokeAccessTokens();
    const MCPCallResult result = test::run(client->callTool(QStringLiteral("echo"), {{QStringLiteral("text"), JSONValue("again")}}));
    EXPECT_EQ(result.text(), QStringLiteral("again"));
    EXPECT_EQ(grants(since), QStringList{QStringLiteral("refresh_token")});
    QList<int> statuses;
    for (const auto &entry : qa.log(since, QStringLiteral("/mcp-oauth")))
        statuses.append(entry.status);
    // The refused call and its repetition, in this order; a third entry would mean another
    // attempt.
    EXPECT_EQ(statuses, (QList<int>{401, 200}));
    EXPECT_EQ(keychain.read(account), client->credential()->keychainValue());
}

TEST_F(OAuthMCPClient, CallsAtTheSameTimeShareOneRenewal)
{
    const MCPStoredCredential signedIn = signIn();
    const auto client = connectedClient(signedIn);
    test::run(client->initializeSession());
    // Starts a call that returns its own text, so each result can be matched to its call.
    const auto echo = [&client](const char *text) {
        return client->callTool(QStringLiteral("echo"), {{QStringLiteral("text"), JSONValue(text)}});
    };

    // Two calls near the expiry: one refresh grant; the second call waits for it and takes the new token.
    clock.advance(3550s);
    qint64 since = lastSequence();
    {
        // Both calls are created before the first is awaited. Finishing one before creating the
        // other would leave nothing to share.
        auto first = echo("a");
        auto second = echo("b");
        EXPECT_EQ(test::run(std::move(first)).text(), QStringLiteral("a"));
        EXPECT_EQ(test::run(std::move(second)).text(), QStringLiteral("b"));
    }
    EXPECT_EQ(grants(since), QStringList{QStringLiteral("refresh_token")});
    const QString renewed = client->credential()->oauth->accessToken;
    // No request after the mark carries the old token, not even that of the call which did not do
    // the renewal itself.
    for (const auto &entry : qa.log(since, QStringLiteral("/mcp-oauth")))
        EXPECT_EQ(entry.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + renewed);

    // Two calls refused at once: one refresh grant, each call repeated once with the new token.
    revokeAccessTokens();
    // Marked anew, so that the renewal of the first half is not counted again.
    since = lastSequence();
    {
        auto first = echo("c");
        auto second = echo("d");
        EXPECT_EQ(test::run(std::move(first)).text(), QStringLiteral("c"));
        EXPECT_EQ(test::run(std::move(second)).text(), QStringLiteral("d"));
    }
    EXPECT_EQ(grants(since), QStringList{QStringLiteral("refresh_token")});
    QList<int> statuses;
    for (const auto &entry : qa.log(since, QStringLiteral("/mcp-oauth")))
        statuses.append(entry.status);
    // The replies to the two calls can interleave in different ways, so the statuses are sorted:
    // two refusals and two successes, whatever their order.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (QList<int>{200, 200, 401, 401}));
    EXPECT_EQ(keychain.read(account), client->credential()->keychainValue());
}

// Here the calls come from separate client objects, each with its own copy of the credential, so
// the sharing has to happen outside the client.
TEST_F(OAuthMCPClient, TwoClientsOfOneStoredCredentialRenewItWithOneGrant)
{
    qa.setScenario({{QStringLiteral("oauthTokenLifetime"), 30}});
    const MCPStoredCredential signedIn = signIn();
    // Stored first, as in a program that starts with a service already connected.
    keychain.save(signedIn.keychainValue(), account);
    qa.setScenario({{QStringLiteral("oauthTokenLifetime"), 3600}});
    const qint64 since = lastSequence();

    // The program's clients share one table of renewals.
    MCPCredentialServices services = signInCredentialServices(keychain, clock);
    // Both clients receive these services and with them the same table. With a table each, neither
    // would know that the other is already using the refresh token.
    services.renewals = std::make_shared<OAuthRenewals>();
    std::vector<std::unique_ptr<MCPClient>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(std::make_unique<MCPClient>(provider, signedIn, services, account));
        clients.back()->setClock(&clock);
    }
    {
        // Both sessions are created before either is awaited, so that both clients find the
        // expiring token at about the same time.
        auto first = clients[0]->initializeSession();
        auto second = clients[1]->initializeSession();
        test::run(std::move(first));
        test::run(std::move(second));
    }
    // One refresh grant: a refresh token sent twice could revoke the grant at the server.
    EXPECT_EQ(grants(since), QStringList{QStringLiteral("refresh_token")});
    const MCPStoredCredential renewed = *clients[0]->credential();
    EXPECT_NE(renewed.oauth->accessToken, signedIn.oauth->accessToken);
    // The second client ends up with the credential that the one grant produced, including the new
    // refresh token, and not just with a usable access token.
    EXPECT_EQ(clients[1]->credential(), renewed);
    EXPECT_EQ(keychain.read(account), renewed.keychainValue());
    for (const auto &entry : qa.log(since, QStringLiteral("/mcp-oauth")))
        EXPECT_EQ(entry.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + renewed.oauth->accessToken);
}

// A failed renewal reaches the caller as an authorization error, and the credential stays as it
// was in memory and in the keychain.
TEST_F(OAuthMCPClient, FailedRenewalKeepsTheStoredCredential)
{
    qa.setScenario({{QStringLiteral("oauthTokenLifetime"), 30}});
    const MCPStoredCredential signedIn = signIn();
    keychain.save(signedIn.keychainValue(), account);
    // Set after the sign-in, which has to succeed first. The token still has its 30 seconds, so
    // connecting requires the renewal that now fails.
    qa.setScenario({{QStringLiteral("oauthRefreshFails"), true}});
    const qint64 since = lastSequence();

    const auto client = connectedClient(signedIn);
    try {
        test::run(client->initializeSession());
        ADD_FAILURE() << "connected with a token that could not be renewed";
    } catch (const MCPAuthorizationError &error) {
        // The error passes through the MCP client with its type and case intact, so the caller can
        // ask the user to connect again.
        EXPECT_EQ(error.errorCase(), MCPAuthorizationError::Case::oauthRefreshFailed);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The sign-in to the service expired and could not be renewed. Connect the service again."));
    }
    EXPECT_TRUE(qa.log(since, QStringLiteral("/mcp-oauth")).isEmpty()) << "nothing is sent with an expiring token";
    // Neither copy is cleared or half updated. The old refresh token is still there, and a later
    // attempt can use it if the failure was temporary.
    EXPECT_EQ(client->credential(), signedIn);
    EXPECT_EQ(keychain.read(account), signedIn.keychainValue());
}

} // namespace
} // namespace tessary
