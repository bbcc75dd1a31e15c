// OAuth sign-in against a real authorization server: the MCP SDK's auth router in the stand-in, with its
// auto-approving provider and the knobs that bend metadata and answers. The browser is an opener that follows
// the authorization redirect to the loopback receiver; time is a test clock, so the 300 s wait costs nothing.
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/HeadlessChromiumOpener.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QUrlQuery>

namespace tessary {
namespace {

using test::QAService;
using test::QAServiceLogEntry;
using Case = MCPAuthorizationError::Case;
using namespace std::chrono_literals;

// The person's browser: loads the authorization page without following its redirect, then goes where the
// redirect says (the loopback receiver), as a browser would.
class FollowingBrowserOpener final : public BrowserOpener {
public:
    // The return value is just `answer`; the page loads run later on the event loop, so this
    // returns before the loopback receiver has been called. With `follow` off it only records the
    // URL and no callback ever comes.
    bool open(const QUrl &url) override
    {
        opened.append(url);
        if (!follow)
            return answer;
        QNetworkRequest request(url);
        // The manual policy keeps the network manager from acting on the redirect itself, so the
        // Location header can be read and the callback requested as a separate step whose status
        // is recorded.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Counts the whole chain, page and callback together, as one. Each way out of the handlers
        // below must lower it exactly once, or the next SetUp waits its full 20 s and fails.
        ++pending;
        QNetworkReply *page = m_network.get(request);
        QObject::connect(page, &QNetworkReply::finished, page, [this, page] {
            page->deleteLater();
            // The header holds an already percent-encoded URL, so it is parsed as encoded and its
            // query is not escaped a second time. A reply without the header gives an empty URL,
            // which ends the chain here with no callback.
            const QUrl location = QUrl::fromEncoded(page->rawHeader("Location"));
            if (location.isEmpty()) {
                --pending;
                return;
            }
            QNetworkReply *callback = m_network.get(QNetworkRequest(location));
            QObject::connect(callback, &QNetworkReply::finished, callback, [this, callback] {
                callback->deleteLater();
                // The attribute is missing when no HTTP answer came, and toInt() then gives 0, the
                // same value as "not answered yet". A nonzero status therefore means the receiver
                // really replied.
                loopbackStatus = callback->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                --pending;
            });
        });
        return answer;
    }

    // Grows over the whole test, since SetUp does not clear it. Use last() for the latest sign-in
    // after several rounds; first() is right only where one sign-in has run.
    QList<QUrl> opened;
    bool follow = true;
    // What open() reports to the sign-in; false plays the part of a machine where no browser could
    // be started.
    bool answer = true;
    int loopbackStatus = 0;
    // Page loads still under way (a sign-in may end before the browser has read the loopback's page).
    int pending = 0;

private:
    QNetworkAccessManager m_network;
};

class OAuthSignIn : public ::testing::Test {
protected:
    // The default configuration is process-wide and is taken by requests that carry none of their
    // own, such as the opener's, so it is set once before the first test makes a request.
    static void SetUpTestSuite()
    {
        // Test builds trust the stand-in's CA; the program's own builds never do this.
        QSslConfiguration::setDefaultConfiguration(QAService().sslConfigurationTrustingTestCa());
    }

    void SetUp() override
    {
        // This comes first because a page load left from the previous round could still write
        // loopbackStatus, or reach the server, after the lines below have cleared them.
        EXPECT_TRUE(test::waitUntil([this] { return opener.pending == 0; }, 20s));
        opener.loopbackStatus = 0;
        qa.reset();
        // Read after the reset, so that log queries starting from `since` cover only what the
        // coming round does.
        since = lastSequence();
    }

    // The sequence number of the newest log entry, or 0 for an empty log. Taken before a step, it
    // lets qa.log(mark) show just the requests which that step caused.
    qint64 lastSequence() const
    {
        const auto entries = qa.log();
        return entries.isEmpty() ? 0 : entries.last().sequence;
    }

    [[nodiscard]] QUrl base() const { return qa.httpsBase(); }
    // Joins plain text rather than resolving a relative URL, so the path must begin with a slash.
    [[nodiscard]] QUrl at(const QString &path) const { return QUrl(base().toString() + path); }

    // Each call makes a new id, so two providers for the same endpoint are still different
    // providers. Without a configuration the sign-in has no client id to start from and must
    // obtain one from the server.
    MCPProvider provider(const QUrl &endpoint, std::optional<MCPOAuthClientConfiguration> configuration = std::nullopt) const
    {
        MCPProvider provider;
        provider.id = QUuid::createUuid();
        provider.name = QStringLiteral("OAuth stand-in");
        provider.endpoint = endpoint;
        provider.authentication.type = MCPProvider::Authentication::Kind::oauth;
        provider.authentication.oauth = std::move(configuration);
        return provider;
    }

    void scenario(const QJsonObject &knobs) const { qa.setScenario(knobs); }

    // The paths requested since the test began (control calls are not recorded).
    QStringList requestedPaths() const
    {
        QStringList paths;
        // One entry reads like "GET https /authorize". The query is cut off because it carries
        // values that differ in each run, such as the state and the code challenge, and the lists
        // are compared whole.
        for (const auto &entry : qa.log(since))
            paths.append(entry.method + QLatin1Char(' ') + entry.scheme + QLatin1Char(' ') + entry.path.section(QLatin1Char('?'), 0, 0));
        return paths;
    }

    // The filter matches the path without its query, while each entry's own `path` still holds the
    // query, so callers can read the parameters from it. The list may be empty; callers that use
    // first() or last() count on the request having been made.
    QList<QAServiceLogEntry> requestsTo(const QString &path) const { return qa.log(since, path); }

    // Runs a sign-in; lets the test clock run out the browser wait when `expireWait` says so (once the browser
    // has had its answer, when it follows the redirect).
    MCPStoredCredential signIn(const MCPProvider &provider, bool expireWait = false, CancellationSource *cancel = nullptr)
    {
        // The task has to make progress while the waits below spin the event loop, before run()
        // awaits it. Without a cancel source it gets a default token that nobody cancels.
        auto task = client.authorize(provider, cancel ? cancel->token() : CancellationToken());
        if (expireWait || cancel) {
            // The browser wait must already be registered with the sleeper. Advancing the clock
            // sooner would pass before the wait began, and its 300 s would then still lie ahead.
            EXPECT_TRUE(test::waitUntil([&] { return sleeper.pendingCount() == 1; }, 20s));
            // With a browser that does not follow, or that reports failure, no loopback answer is
            // due and waiting for one would only fail. Otherwise the answer must come first, so
            // that a time-out shows the callback was refused rather than still on its way.
            if (opener.follow && opener.answer) {
                EXPECT_TRUE(test::waitUntil([&] { return opener.loopbackStatus != 0; }, 20s));
            }
            // A cancel source takes precedence: when one is given the clock is not advanced,
            // whatever `expireWait` says.
            if (cancel)
                cancel->cancel();
            else
                sleeper.advance(StandardMCPOAuthClient::kBrowserWait);
        }
        return test::run(std::move(task));
    }

    // Gives the case of the authorization error; an exception of another type passes through and
    // fails the test. After an unexpected success the failure is recorded and invalidHeader is
    // returned only to have a value, as none of the tests expects that case.
    Case signInFailure(const MCPProvider &provider, bool expireWait = false)
    {
        try {
            (void)signIn(provider, expireWait);
        } catch (const MCPAuthorizationError &error) {
            return error.errorCase();
        }
        ADD_FAILURE() << "the sign-in did not fail with an authorization error";
        return Case::invalidHeader;
    }

    // Whether anything still listens where the last sign-in's loopback receiver was.
    bool redirectPortOpen() const
    {
        // Without an opened URL there is no known port to try, so an attempt that ended before the
        // browser was asked counts as closed.
        if (opener.opened.isEmpty())
            return false;
        // The redirect URI sits percent-encoded inside the authorization URL's query, and has to
        // be fully decoded before its port can be read.
        const QUrl redirect(QUrlQuery(opener.opened.last()).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        // A refused connection falls back to UnconnectedState, so waiting for either state ends
        // promptly both for an open and for a closed port.
        test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState; });
        return socket.state() == QAbstractSocket::ConnectedState;
    }

    QAService qa;
    qint64 since = 0;
    // Members are built in the order declared and destroyed in reverse. `session` must precede the
    // owner that is initialized from it, and `client` must stay last because it is built from the
    // session, opener, sleeper and clock above it. The raw pointer stays at hand for the static
    // refresh calls.
    QNetworkAccessManager *session = StandardMCPOAuthClient::makeSession();
    std::unique_ptr<QNetworkAccessManager> sessionOwner{session};
    FollowingBrowserOpener opener;
    TestClock clock;
    // In manual mode a sleep ends when the test calls advance(), so an ordinary sign-in cannot
    // time out however slow the machine is.
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    StandardMCPOAuthClient client{session, opener, sleeper, clock};
};

// A JSON-RPC initialize with a bearer token: the HTTP status the protected endpoint gives.
int initializeStatus(QNetworkAccessManager *session, const QUrl &endpoint, const QString &accessToken)
{
    QNetworkRequest request(endpoint);
    request.setRawHeader("Content-Type", "application/json");
    // MCP's HTTP transport requires a client to accept both types on a POST, as the server may
    // answer with plain JSON or with an event stream.
    request.setRawHeader("Accept", "application/json, text/event-stream");
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                            R"("capabilities":{},"clientInfo":{"name":"tests","version":"1"}}})";
    return test::run(performHTTPExchange(session, request, body, HTTPExchangeLimits{})).statusCode;
}

TEST_F(OAuthSignIn, SignsInAndTheTokensWork)
{
    const QUrl endpoint = at(QStringLiteral("/mcp-oauth"));
    const MCPStoredCredential stored = signIn(provider(endpoint));

    // A sign-in fills only the OAuth part of the credential; one of the other fields being set is
    // enough to fail this.
    EXPECT_FALSE(stored.secret || stored.username || stored.password || stored.mintedBySignIn);
    ASSERT_TRUE(stored.oauth);
    const MCPOAuthCredential &oauth = *stored.oauth;
    EXPECT_FALSE(oauth.accessToken.isEmpty());
    EXPECT_EQ(oauth.tokenType, QStringLiteral("Bearer"));
    ASSERT_TRUE(oauth.refreshToken);
    EXPECT_TRUE(oauth.refreshToken->contains(QLatin1Char('+'))) << "the stand-in's tokens hold + / =";
    // Exact equality holds because the test clock stands still during the sign-in: the expiry is
    // the clock's time plus the 3600 s lifetime the server granted.
    EXPECT_EQ(oauth.expiresAt, clock.currentDateTime().addSecs(3600));
    EXPECT_EQ(oauth.scope, QStringLiteral("mcp:tools"));
    EXPECT_EQ(oauth.tokenEndpoint, at(QStringLiteral("/token")));
    EXPECT_FALSE(oauth.clientID.isEmpty());
    EXPECT_EQ(oauth.clientSecret, std::nullopt);
    EXPECT_EQ(oauth.resource, endpoint.toString());
    EXPECT_EQ(opener.loopbackStatus, 200);
    EXPECT_FALSE(redirectPortOpen()) << "the receiver is stopped after a sign-in";

    // The order of requests: probe, resource metadata named by the challenge, server metadata, registration,
    // the browser's authorization, the code grant.
    EXPECT_EQ(requestedPaths(), (QStringList{
                                    QStringLiteral("POST https /mcp-oauth"),
                                    QStringLiteral("GET https /.well-known/oauth-protected-resource/mcp-oauth"),
                                    QStringLiteral("GET https /.well-known/oauth-authorization-server"),
                                    QStringLiteral("POST https /register"),
                                    QStringLiteral("GET https /authorize"),
                                    QStringLiteral("POST https /token"),
                                }));

    // The first request to the endpoint is the probe. It must carry no Authorization header, since
    // it is the server's challenge to an unauthenticated call that starts the discovery.
    const auto probe = requestsTo(QStringLiteral("/mcp-oauth")).first();
    EXPECT_EQ(probe.header(QStringLiteral("MCP-Protocol-Version")), QStringLiteral("2025-11-25"));
    EXPECT_EQ(probe.header(QStringLiteral("Authorization")), std::nullopt);
    // Compared byte for byte, so a change in key order or spacing fails here as well as a change
    // of value.
    EXPECT_EQ(probe.body, QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
                                     R"("capabilities":{},"clientInfo":{"name":"Vemaris","version":"0.1.0"}}})"));

    // Registration: the exact body, lists as arrays.
    const QUrl redirect(QUrlQuery(opener.opened.first()).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // The port differs between runs and is read back from the URL itself. This pins all the rest:
    // the http scheme, the literal loopback address instead of a host name, the path, and the
    // absence of a query.
    EXPECT_EQ(redirect.toString(), QStringLiteral("http://127.0.0.1:%1/callback").arg(redirect.port()));
    const auto registration = requestsTo(QStringLiteral("/register")).first();
    EXPECT_EQ(registration.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    // The registered redirect URI has to be the very one sent to the authorization page, port
    // included, which is why the expected body is built from the opened URL.
    EXPECT_EQ(registration.body, QByteArray(R"({"client_name":"Vemaris for Linux","grant_types":["authorization_code","refresh_token"],)"
                                            R"("redirect_uris":[")") + redirect.toString().toUtf8()
                                     + R"("],"response_types":["code"],"token_endpoint_auth_method":"none"})");

    // The authorization URL the browser got.
    const QUrlQuery authorization(opener.opened.first());
    EXPECT_EQ(opener.opened.first().toString(QUrl::RemoveQuery), at(QStringLiteral("/authorize")).toString());
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("client_id")), oauth.clientID);
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // An S256 challenge is a SHA-256 digest in unpadded base64url. Its 32 bytes make ten groups of
    // three, giving 40 characters, and the two bytes left over give 3 more: 43. The state must
    // have the same length.
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("state")).size(), 43);
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("resource"), QUrl::FullyDecoded), endpoint.toString());
    EXPECT_EQ(authorization.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("mcp:tools"));

    // The code grant: sorted fields, nothing else.
    const auto grant = requestsTo(QStringLiteral("/token")).first();
    EXPECT_EQ(grant.header(QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
    QStringList names;
    // Keeps the fields in the order they were sent, so the comparison proves both the sorting and
    // that no extra field such as a client secret is there. A pair like "code=abc" contributes
    // "code".
    for (const auto &pair : grant.body.split('&'))
        names.append(QString::fromUtf8(pair.left(pair.indexOf('='))));
    EXPECT_EQ(names, (QStringList{QStringLiteral("client_id"), QStringLiteral("code"), QStringLiteral("code_verifier"),
                                  QStringLiteral("grant_type"), QStringLiteral("redirect_uri"), QStringLiteral("resource")}));

    // The access token opens the protected endpoint; a refresh gives a new one that does too.
    EXPECT_EQ(initializeStatus(session, endpoint, oauth.accessToken), 200);
    // A refresh needs only the stored credential and a session, not the client that signed in, so
    // the credential must hold the token endpoint, client id and resource.
    const MCPOAuthCredential renewed = test::run(StandardMCPOAuthClient::refresh(oauth, session));
    EXPECT_NE(renewed.accessToken, oauth.accessToken);
    EXPECT_NE(renewed.refreshToken, oauth.refreshToken) << "the stand-in rotates refresh tokens";
    EXPECT_EQ(renewed.clientID, oauth.clientID);
    EXPECT_EQ(renewed.resource, oauth.resource);
    EXPECT_EQ(initializeStatus(session, endpoint, renewed.accessToken), 200);
    // The code grant went to the same path first, so the refresh is the last entry.
    const auto refreshGrant = requestsTo(QStringLiteral("/token")).last();
    EXPECT_TRUE(refreshGrant.body.startsWith("client_id=")) << refreshGrant.body.toStdString();
    // The raw body is checked, not a decoded one. In form encoding a bare + reads as a space, so a
    // token starting "rt+" must be sent as "rt%2B" or the server would look up a different token.
    EXPECT_TRUE(refreshGrant.body.contains("&grant_type=refresh_token&refresh_token=rt%2B"));
    // The old refresh token was used up.
    EXPECT_THROW((void)test::run(StandardMCPOAuthClient::refresh(oauth, session)), MCPAuthorizationError);
}

TEST_F(OAuthSignIn, FindsTheResourceMetadataWhereverTheServerPutsIt)
{
    // Metadata is looked for under this prefix followed by the endpoint's path, then under the
    // prefix alone. A row that lists both means the first gave nothing usable; the challenge row
    // has a single entry because the URL named in the server's challenge was enough.
    const QString prm = QStringLiteral("/.well-known/oauth-protected-resource");
    struct {
        const char *mode;
        QStringList metadataRequests; // the GETs of protected-resource metadata, in order
    } const cases[] = {
        {"root", {prm + QStringLiteral("/mcp-oauth"), prm}},
        {"challenge", {QStringLiteral("/oauth-meta/resource")}},
        {"null", {prm + QStringLiteral("/mcp-oauth"), prm}},
        {"missingServers", {prm + QStringLiteral("/mcp-oauth"), prm}},
        // Nothing anywhere: the endpoint's origin is the authorization server.
        {"none", {prm + QStringLiteral("/mcp-oauth"), prm}},
        // A redirect on the same origin is followed; one to another origin (the plain http listener) is not,
        // and the origin fallback takes over.
        {"sameOriginRedirect", {prm + QStringLiteral("/mcp-oauth"), QStringLiteral("/oauth-meta/resource")}},
        {"otherOriginRedirect", {prm + QStringLiteral("/mcp-oauth"), prm}},
    };
    for (const auto &c : cases) {
        SetUp();
        scenario({{QStringLiteral("oauthResourceMetadata"), QString::fromLatin1(c.mode)}});
        const auto stored = signIn(provider(at(QStringLiteral("/mcp-oauth"))));
        ASSERT_TRUE(stored.oauth) << c.mode;
        // The resource stays the endpoint's own URL in every row, whether its metadata was found,
        // redirected or absent.
        EXPECT_EQ(stored.oauth->resource, at(QStringLiteral("/mcp-oauth")).toString()) << c.mode;
        QStringList requests;
        // Keeps the metadata GETs and cuts each entry to its third field onwards: "GET https
        // /oauth-meta/resource" becomes "/oauth-meta/resource".
        for (const auto &path : requestedPaths()) {
            if (path.startsWith(QLatin1String("GET https /.well-known/oauth-protected-resource"))
                || path.startsWith(QLatin1String("GET https /oauth-meta")))
                requests.append(path.section(QLatin1Char(' '), 2));
        }
        EXPECT_EQ(requests, c.metadataRequests) << c.mode;
        // The spaces around the word make it match the scheme field alone and not https. An empty
        // result shows that the redirect to the plain listener was not followed.
        EXPECT_TRUE(requestedPaths().filter(QStringLiteral(" http ")).isEmpty()) << c.mode;
    }
}

TEST_F(OAuthSignIn, MetadataOfAnotherResourceIsSkipped)
{
    const QUrl endpoint = at(QStringLiteral("/mcp-oauth"));
    // Both a resource on another origin and a different path on the same origin must be rejected,
    // so comparing origins alone would not be enough.
    for (const char *other : {"otherOrigin", "siblingPath"}) {
        SetUp();
        scenario({{QStringLiteral("oauthResourceIdentifier"), QString::fromLatin1(other)}});
        const auto stored = signIn(provider(endpoint));
        ASSERT_TRUE(stored.oauth) << other;
        // The metadata naming another resource counts as absent: the endpoint's origin serves, and every
        // request names the endpoint itself.
        EXPECT_EQ(stored.oauth->resource, endpoint.toString()) << other;
        // The resource is sent twice in a sign-in, in the query of the authorization page and in
        // the form body of the code grant. Both are collected, because a token bound to the wrong
        // resource could come from either.
        QStringList resources;
        for (const auto &entry : requestsTo(QStringLiteral("/authorize")))
            resources.append(QUrlQuery(QUrl(entry.path).query()).queryItemValue(QStringLiteral("resource"), QUrl::FullyDecoded));
        for (const auto &entry : requestsTo(QStringLiteral("/token")))
            resources.append(QUrlQuery(QString::fromUtf8(entry.body)).queryItemValue(QStringLiteral("resource"), QUrl::FullyDecoded));
        // Two copies of the endpoint are expected, so this also proves that there was exactly one
        // authorization request and one token request.
        EXPECT_EQ(resources, QStringList(2, endpoint.toString())) << other;
        EXPECT_EQ(initializeStatus(session, endpoint, stored.oauth->accessToken), 200) << other;
    }
}

TEST_F(OAuthSignIn, DiscoveryFailuresAndServerChecks)
{
    // The expected case tells which stage gave up. An http entry at the head of the server list
    // ends the attempt, whereas AcceptedServerVariants shows that an entry which is no URL is
    // passed over. Missing PKCE methods count the same as unsupported ones, and a lifetime sent as
    // text is rejected, not converted.
    struct {
        const char *label;
        QJsonObject knobs;
        Case expected;
    } const cases[] = {
        {"another issuer", {{QStringLiteral("oauthIssuer"), QStringLiteral("other")}}, Case::oauthDiscoveryFailed},
        {"http server listed first", {{QStringLiteral("oauthAuthorizationServers"), QStringLiteral("httpFirst")}}, Case::oauthDiscoveryFailed},
        {"plain PKCE only", {{QStringLiteral("oauthPKCE"), QStringLiteral("plainOnly")}}, Case::oauthPKCEUnsupported},
        {"no PKCE methods", {{QStringLiteral("oauthPKCE"), QStringLiteral("absent")}}, Case::oauthPKCEUnsupported},
        {"no registration", {{QStringLiteral("oauthRegistration"), QStringLiteral("none")}}, Case::oauthClientRegistrationRequired},
        {"registration refused", {{QStringLiteral("oauthRegistration"), QStringLiteral("status400")}}, Case::oauthClientRegistrationRequired},
        {"empty client id", {{QStringLiteral("oauthRegistration"), QStringLiteral("emptyClientId")}}, Case::oauthClientRegistrationRequired},
        {"lifetime as text", {{QStringLiteral("oauthLifetimeAsText"), true}}, Case::oauthTokenResponseInvalid},
        {"token reply not JSON", {{QStringLiteral("oauthTokenNotJSON"), true}}, Case::oauthTokenResponseInvalid},
        {"empty code", {{QStringLiteral("oauthEmptyCode"), true}}, Case::oauthCallbackInvalid},
    };
    for (const auto &c : cases) {
        SetUp();
        scenario(c.knobs);
        // SetUp keeps the opened URLs, so they are dropped here; otherwise a round that fails
        // before the browser would have the port of an earlier round tested.
        opener.opened.clear();
        EXPECT_EQ(signInFailure(provider(at(QStringLiteral("/mcp-oauth")))), c.expected) << c.label;
        EXPECT_FALSE(redirectPortOpen()) << c.label;
    }
}

TEST_F(OAuthSignIn, AcceptedServerVariants)
{
    struct {
        const char *label;
        QJsonObject knobs;
    } const cases[] = {
        {"S256 in lower case", {{QStringLiteral("oauthPKCE"), QStringLiteral("lowercase")}}},
        {"first authorization server not a URL", {{QStringLiteral("oauthAuthorizationServers"), QStringLiteral("firstInvalid")}}},
        {"server under a path, found as its third candidate", {{QStringLiteral("oauthAuthorizationServers"), QStringLiteral("tenant")}}},
        {"blank token type", {{QStringLiteral("oauthBlankTokenType"), true}}},
    };
    for (const auto &c : cases) {
        SetUp();
        scenario(c.knobs);
        const auto stored = signIn(provider(at(QStringLiteral("/mcp-oauth"))));
        ASSERT_TRUE(stored.oauth) << c.label;
        // For the blank token type this checks that the stored credential falls back to "Bearer";
        // the other rows get that type as usual.
        EXPECT_EQ(stored.oauth->tokenType, QStringLiteral("Bearer")) << c.label;
    }
    // The tenant case is run once more on its own to see the order of its metadata requests, which
    // the loop above does not look at.
    QStringList tenantRequests;
    SetUp();
    scenario({{QStringLiteral("oauthAuthorizationServers"), QStringLiteral("tenant")}});
    (void)signIn(provider(at(QStringLiteral("/mcp-oauth"))));
    for (const auto &path : requestedPaths()) {
        // These two names pick out the authorization server's metadata and leave out the protected
        // resource's, which is fetched earlier in the same sign-in.
        if (path.contains(QLatin1String("openid-configuration")) || path.contains(QLatin1String("oauth-authorization-server")))
            tenantRequests.append(path);
    }
    // For a server with a path, the well-known part goes between host and path, first under the
    // OAuth name and then the OpenID one. Only then is the OpenID name appended after the path,
    // and that third place answers.
    EXPECT_EQ(tenantRequests, (QStringList{QStringLiteral("GET https /.well-known/oauth-authorization-server/tenant"),
                                           QStringLiteral("GET https /.well-known/openid-configuration/tenant"),
                                           QStringLiteral("GET https /tenant/.well-known/openid-configuration")}));
}

TEST_F(OAuthSignIn, PlainHTTPEndpointNeverFetchesMetadataOverHTTP)
{
    scenario({{QStringLiteral("oauthResourceMetadata"), QStringLiteral("none")}});
    const QUrl endpoint(qa.httpBase().toString() + QStringLiteral("/mcp-oauth"));
    // The server asked for a Bearer token and named no metadata: it wants a sign-in, and did not say where.
    EXPECT_EQ(signInFailure(provider(endpoint)), Case::oauthSignInPlaceUnsaid);
    // Over https the same missing metadata leads to the endpoint's origin being used as
    // authorization server. Here the probe is the only request: no metadata lookup, registration
    // or browser page follows.
    EXPECT_EQ(requestedPaths(), QStringList{QStringLiteral("POST http /mcp-oauth")});
}

TEST_F(OAuthSignIn, ClientRegistrationRules)
{
    const QUrl endpoint = at(QStringLiteral("/mcp-oauth"));
    // A configured id (trimmed) needs no registration; one of blanks is ignored.
    {
        MCPOAuthClientConfiguration configuration;
        configuration.clientID = QStringLiteral("  pre-registered  ");
        // Only the client id in the authorization URL matters in this block, so the browser does
        // not go on and the attempt is cancelled as soon as the browser wait has begun.
        opener.follow = false;
        CancellationSource cancel;
        EXPECT_THROW((void)signIn(provider(endpoint, configuration), false, &cancel), CancellationError);
        EXPECT_EQ(QUrlQuery(opener.opened.last()).queryItemValue(QStringLiteral("client_id")), QStringLiteral("pre-registered"));
        EXPECT_TRUE(requestsTo(QStringLiteral("/register")).isEmpty());
        EXPECT_FALSE(redirectPortOpen()) << "a cancelled sign-in stops its receiver";
    }
    {
        SetUp();
        MCPOAuthClientConfiguration configuration;
        // Trimming leaves nothing of this id, so it counts as not configured. The metadata URL
        // beside it is not used either, because the server does not announce support for it, and
        // ordinary registration is what remains.
        configuration.clientID = QStringLiteral(" \n ");
        configuration.clientMetadataURL = QUrl(QStringLiteral("https://client.example/metadata.json"));
        // Turned off in the block above and not restored by SetUp; without this the sign-in would
        // wait for a callback that never comes.
        opener.follow = true;
        const auto stored = signIn(provider(endpoint, configuration));
        EXPECT_EQ(requestsTo(QStringLiteral("/register")).size(), 1) << "no metadata documents without the server's support";
        EXPECT_NE(stored.oauth->clientID, QStringLiteral("https://client.example/metadata.json"));
    }
    {
        SetUp();
        // Once the server announces support, the document's URL itself serves as the client id and
        // nothing is registered.
        scenario({{QStringLiteral("oauthClientMetadataDocument"), true}});
        MCPOAuthClientConfiguration configuration;
        configuration.clientMetadataURL = QUrl(QStringLiteral("https://client.example/metadata.json"));
        const auto stored = signIn(provider(endpoint, configuration));
        EXPECT_EQ(stored.oauth->clientID, QStringLiteral("https://client.example/metadata.json"));
        EXPECT_TRUE(requestsTo(QStringLiteral("/register")).isEmpty());
    }
    // A transport failure of the registration passes through as it is.
    OAuthAuthorizationServerMetadata unreachable;
    // Nothing is expected to listen on port 1 of the loopback address, so the connection itself
    // fails. The error must stay a URLError, unlike a refusal the server sends over HTTP, which
    // becomes oauthClientRegistrationRequired.
    unreachable.registrationEndpoint = QUrl(QStringLiteral("https://127.0.0.1:1/register"));
    EXPECT_THROW((void)test::run(client.registerClient(std::nullopt, unreachable, QUrl(QStringLiteral("http://127.0.0.1:9/callback")))),
                 URLError);
}

TEST_F(OAuthSignIn, BrowserOutcomes)
{
    const MCPProvider oauthProvider = provider(at(QStringLiteral("/mcp-oauth")));
    scenario({{QStringLiteral("oauthDeny"), QStringLiteral("codeOnly")}});
    try {
        (void)signIn(oauthProvider);
        ADD_FAILURE() << "a denied sign-in succeeded";
    } catch (const MCPAuthorizationError &error) {
        // When the callback carries only an error code, that code doubles as the message. When it
        // also has a description, as in the next attempt, the description is shown instead.
        EXPECT_EQ(error, MCPAuthorizationError::oauthDenied(QStringLiteral("access_denied")));
        EXPECT_EQ(error.message(), QStringLiteral("access_denied"));
    }
    scenario({{QStringLiteral("oauthDeny"), QStringLiteral("withDescription")}});
    try {
        (void)signIn(oauthProvider);
        ADD_FAILURE() << "a denied sign-in succeeded";
    } catch (const MCPAuthorizationError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The person said no."));
    }

    // A callback with another state is not taken: the browser is told so, and the wait runs out.
    for (const char *state : {"wrong", "missing"}) {
        SetUp();
        scenario({{QStringLiteral("oauthCallbackState"), QString::fromLatin1(state)}});
        // signIn first waits for the browser's answer from the receiver and only then advances the
        // clock, so ending in a time-out proves that the refused callback did not finish the
        // attempt.
        EXPECT_EQ(signInFailure(oauthProvider, true), Case::oauthTimedOut) << state;
        EXPECT_EQ(opener.loopbackStatus, 400) << state;
        EXPECT_FALSE(redirectPortOpen()) << state;
    }

    // Nobody finishes in the browser: 300 s later the attempt ends and the port is closed.
    SetUp();
    opener.follow = false;
    EXPECT_EQ(signInFailure(oauthProvider, true), Case::oauthTimedOut);
    // The most recent sleep asked for is the browser wait, which must be 300 000 ms. This pins the
    // real length, since advancing by kBrowserWait would go along with any value.
    EXPECT_EQ(sleeper.requested().back(), std::chrono::milliseconds(300s));
    EXPECT_EQ(MCPAuthorizationError::oauthTimedOut().message(), QStringLiteral("Authorization timed out. Connect the service again."));
    EXPECT_FALSE(redirectPortOpen());

    // No browser could be opened.
    opener.answer = false;
    // The clock is not advanced here: a browser that cannot be opened must end the attempt at once
    // instead of running into the wait. The receiver was already listening by then and has to be
    // stopped on this path too.
    EXPECT_EQ(signInFailure(oauthProvider), Case::oauthBrowserFailed);
    EXPECT_FALSE(redirectPortOpen());
}

TEST_F(OAuthSignIn, AnEarlyForgedCallbackDoesNotEndTheSignIn)
{
    // Another local program calls the loopback port while the client registers, before the browser is sent
    // anywhere: it is refused, and the genuine callback signs in.
    scenario({{QStringLiteral("oauthForgeEarlyCallback"), true}});
    const QUrl endpoint = at(QStringLiteral("/mcp-oauth"));
    const MCPStoredCredential stored = signIn(provider(endpoint));
    ASSERT_TRUE(stored.oauth);
    // The opener records only its own request to the receiver, so this is the answer to the
    // genuine callback and not to the forged one.
    EXPECT_EQ(opener.loopbackStatus, 200);
    EXPECT_EQ(initializeStatus(session, endpoint, stored.oauth->accessToken), 200);
    // A single token request shows that no code from the forged callback was ever sent for
    // exchange.
    EXPECT_EQ(requestsTo(QStringLiteral("/token")).size(), 1);
}

TEST_F(OAuthSignIn, AServerTakingOnlyBasicAuthenticationGetsItInTheExchangeAndTheRefresh)
{
    scenario({{QStringLiteral("oauthClientAuth"), QStringLiteral("basicOnly")}});
    const QUrl endpoint = at(QStringLiteral("/mcp-oauth"));
    const MCPOAuthCredential oauth = *signIn(provider(endpoint)).oauth;
    // The method is stored with the credential because a later refresh has nothing else to tell it
    // how this server wants the client to authenticate.
    EXPECT_EQ(oauth.tokenEndpointAuthMethod, QStringLiteral("client_secret_basic"));
    ASSERT_TRUE(oauth.clientSecret);
    // Basic authentication joins id and secret with a colon, so OAuth has each form-encoded first;
    // a colon within the secret becomes %3A and cannot be taken for the separator.
    EXPECT_TRUE(oauth.clientSecret->contains(QLatin1Char(':'))) << "the stand-in's secret needs the encoding";
    const MCPOAuthCredential renewed = test::run(StandardMCPOAuthClient::refresh(oauth, session));
    EXPECT_EQ(initializeStatus(session, endpoint, renewed.accessToken), 200);

    const auto grants = requestsTo(QStringLiteral("/token"));
    ASSERT_EQ(grants.size(), 2);
    for (const auto &grant : grants) {
        EXPECT_EQ(grant.status, 200);
        // The expected header is built by the same function the client code provides, so this
        // checks that it is sent in both requests; that the encoding is right is shown by the
        // server answering 200.
        EXPECT_EQ(grant.header(QStringLiteral("Authorization")),
                  QString::fromLatin1(clientSecretBasicAuthorization(oauth.clientID, oauth.clientSecret)));
        // OAuth allows one way of authenticating per request. With the header in use, neither the
        // id nor the secret may appear in the body as well.
        EXPECT_FALSE(grant.body.contains("client_id=")) << grant.body.toStdString();
        EXPECT_FALSE(grant.body.contains("client_secret=")) << grant.body.toStdString();
    }
}

TEST_F(OAuthSignIn, RefreshFailuresAndRotation)
{
    const QUrl endpoint = at(QStringLiteral("/mcp-oauth"));
    // With rotation off a refresh reply brings no new refresh token, and the 30 s lifetime shows
    // that the expiry follows the server's figure and is not a fixed hour.
    scenario({{QStringLiteral("oauthRefreshRotation"), false}, {QStringLiteral("oauthTokenLifetime"), 30}});
    const auto oauth = *signIn(provider(endpoint)).oauth;
    EXPECT_EQ(oauth.expiresAt, clock.currentDateTime().addSecs(30));

    const auto renewed = test::run(StandardMCPOAuthClient::refresh(oauth, session));
    EXPECT_EQ(renewed.refreshToken, oauth.refreshToken) << "no new refresh token: the old one stays";
    EXPECT_EQ(initializeStatus(session, endpoint, renewed.accessToken), 200);

    // Checks only the error case. A refresh that succeeds is reported under the label, and an
    // exception of another type leaves the lambda and fails the test.
    auto expectRefreshFailed = [&](const MCPOAuthCredential &credential, const char *label) {
        try {
            (void)test::run(StandardMCPOAuthClient::refresh(credential, session));
            ADD_FAILURE() << label;
        } catch (const MCPAuthorizationError &error) {
            EXPECT_EQ(error.errorCase(), Case::oauthRefreshFailed) << label;
        }
    };
    // An HTTP 400 with an OAuth error body; its description is not shown.
    scenario({{QStringLiteral("oauthRefreshFails"), true}});
    expectRefreshFailed(oauth, "invalid_grant");
    // The refusal is switched off in the same call, so the failure can come only from the
    // unreadable reply. During a sign-in that reply gives oauthTokenResponseInvalid; during a
    // refresh it must be oauthRefreshFailed.
    scenario({{QStringLiteral("oauthRefreshFails"), false}, {QStringLiteral("oauthTokenNotJSON"), true}});
    expectRefreshFailed(oauth, "unreadable reply");

    // A token endpoint that is not https is never sent anything.
    const qint64 before = lastSequence();
    // A copy that differs only in its token endpoint, so the missing https is the one reason left
    // for the refresh to fail.
    auto plain = oauth;
    plain.tokenEndpoint = QUrl(qa.httpBase().toString() + QStringLiteral("/token"));
    expectRefreshFailed(plain, "http token endpoint");
    // The log covers the plain listener too, so an empty result shows that the refresh token never
    // went out unencrypted.
    EXPECT_TRUE(qa.log(before).isEmpty());
}

TEST_F(OAuthSignIn, HeadlessChromiumCompletesTheSignIn)
{
    ASSERT_LISTED_INSTALLED("chromium");
    const QString chromium = test::HeadlessChromiumOpener::program();
    test::HeadlessChromiumOpener browser(chromium);
    // A second client that shares the fixture's session, sleeper and clock and differs only in its
    // opener, so advancing the fixture's sleeper also ends this client's wait.
    StandardMCPOAuthClient withBrowser(session, browser, sleeper, clock);
    auto task = withBrowser.authorize(provider(at(QStringLiteral("/mcp-oauth"))));
    // Should the browser never come back, the wait ends as the person's would instead of hanging the test.
    QTimer::singleShot(60s, [this] { sleeper.advance(StandardMCPOAuthClient::kBrowserWait); });
    const MCPStoredCredential stored = test::run(std::move(task));
    ASSERT_TRUE(stored.oauth);
    EXPECT_EQ(initializeStatus(session, at(QStringLiteral("/mcp-oauth")), stored.oauth->accessToken), 200);
    // The browser may have ended, and its end been handled, while the sign-in was awaited.
    ASSERT_TRUE(test::processEnded(browser.process, 30s));
    // NormalExit says that the browser did not crash; its exit code is not checked.
    EXPECT_EQ(browser.process.exitStatus(), QProcess::NormalExit);
    // This is the text of the page shown after a completed sign-in. Finding it in the browser's
    // output shows that the browser got the receiver's answer before the receiver was stopped.
    EXPECT_TRUE(browser.process.readAllStandardOutput().contains(
        "Connected to Vemaris. You can close this page and return to the app."));
}

} // namespace
} // namespace tessary
