// The MCP client against a scripted HTTP/1.1 server in the test itself: streams that stay open, requests that
// are never answered, refusals that name scopes, and token renewals shared between calls and clients.
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/OAuthRenewals.h"
#include "Tessary/platform/async/Completion.h"

#include "tests/mcp/ScriptedServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/HostileSchemas.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

using namespace tessary;

namespace {

using Kind = MCPProvider::Authentication::Kind;

using test::ScriptedRequest;
using test::ScriptedServer;

// The id is the literal 1, which is the id a fresh client gives its first message; the scope test
// below checks that number.
const QByteArray kResult = R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"done"}]}})";

// Ten seconds of life is short enough that the client renews the token before it posts anything.
// Tests that want no renewal move expiresAt an hour ahead. Two credentials made here differ only
// in their expiry, so both stand for the same stored sign-in.
MCPOAuthCredential expiringCredential(const QDateTime &now)
{
    MCPOAuthCredential oauth;
    oauth.accessToken = QStringLiteral("old-access");
    oauth.tokenType = QStringLiteral("Bearer");
    oauth.refreshToken = QStringLiteral("old-refresh");
    oauth.expiresAt = now.addSecs(10);
    oauth.scope = QStringLiteral("files:read");
    oauth.tokenEndpoint = QUrl(QStringLiteral("https://auth.example/token"));
    oauth.clientID = QStringLiteral("client");
    oauth.resource = QStringLiteral("https://mcp.example/");
    return oauth;
}

// Gives each test its own set of credential services, with a token endpoint that stays silent
// until the test completes a gate, and records of every grant and every save. Services that a test
// changes are changed before it makes the client.
class MCPClientRawServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kind of authentication is ignored: any credential that holds OAuth tokens yields a
        // bearer header, and anything else yields none. The scope test relies on this when it
        // sends the same tokens as a plain key.
        services.credentialHeaders = [](const MCPProvider::Authentication &,
                                        const std::optional<MCPStoredCredential> &credential) {
            QList<std::pair<QString, QString>> headers;
            if (credential && credential->oauth)
                headers.append({QStringLiteral("Authorization"), u"Bearer " + credential->oauth->accessToken});
            return headers;
        };
        // A token endpoint that answers when the test lets it.
        services.refresh = [this](MCPOAuthCredential credential, QNetworkAccessManager *) -> QCoro::Task<MCPOAuthCredential> {
            // Counted before the wait, so a test can see that a grant has begun while the endpoint
            // is still silent.
            ++refreshGrants;
            // The copy shares its state with the member, so completing the member wakes this wait.
            // The member is read before the coroutine suspends; afterwards only the credential
            // parameter is used, which lives in the coroutine's own frame.
            const Completion<> gate = tokenEndpoint;
            co_await gate.wait();
            credential.accessToken = QStringLiteral("new-access");
            credential.refreshToken = QStringLiteral("new-refresh");
            // An hour of life keeps the renewed token from being renewed again within the test.
            credential.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
            co_return credential;
        };
        // The callback receives the value first and the account second, but the pair stores the
        // account first.
        services.save = [this](const QString &value, const QString &account) { saved.append({account, value}); };
        // Shared by every client of a test, as the program's clients share theirs.
        services.renewals = std::make_shared<OAuthRenewals>();
    }

    // The credential is optional because many tests talk to a server that asks for none. The
    // account names the place the credential is stored under, and clients given the same account
    // share renewals.
    std::unique_ptr<MCPClient> makeClient(const QUrl &endpoint, Kind kind, std::optional<MCPStoredCredential> credential,
                                          const QString &account)
    {
        MCPProvider provider;
        provider.id = QUuid::createUuid();
        provider.name = QStringLiteral("Scripted");
        provider.endpoint = endpoint;
        provider.authentication = MCPProvider::Authentication(kind);
        return std::make_unique<MCPClient>(provider, std::move(credential), services, account);
    }

    // The credential is about to expire, so the first request of this client starts a token
    // refresh and waits at the gate.
    std::unique_ptr<MCPClient> makeOAuthClient(const QUrl &endpoint, const QString &account)
    {
        MCPStoredCredential credential;
        credential.oauth = expiringCredential(QDateTime::currentDateTimeUtc());
        return makeClient(endpoint, Kind::oauth, credential, account);
    }

    // A new name on each call keeps one client's stored credential and renewals from being taken
    // for another's, also between the rows of one test.
    static QString freshAccount() { return u"mcp:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

    MCPCredentialServices services;
    // The gate of the token endpoint: a refresh does not finish until a test completes it. A test
    // that never does so must use a credential that is not about to expire, or its call would wait
    // without end.
    Completion<> tokenEndpoint;
    int refreshGrants = 0;
    // Pairs of account and stored value, in the order of saving.
    QList<std::pair<QString, QString>> saved;
};

// Requests are never answered; notifications are accepted.
ScriptedServer::Script unansweredRequests()
{
    // No answer at all leaves the client waiting, which is what the cancellation and time limit
    // tests need.
    return [](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
        // In JSON-RPC a message without an id is a notification and expects no result, so it is
        // accepted with an empty 202. That lets the notice of a cancellation go through while the
        // call itself hangs.
        if (request.json().find(u"id"))
            return std::nullopt;
        return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
    };
}

// A value that cannot be read, or one without OAuth tokens, gives an empty text, so the comparison
// in the test fails instead of a missing optional being read.
QString accessTokenSaved(const QString &keychainValue)
{
    const auto credential = MCPStoredCredential::fromKeychainValue(keychainValue);
    return credential && credential->oauth ? credential->oauth->accessToken : QString();
}

} // namespace

// MARK: - Event streams and cancellation

TEST_F(MCPClientRawServerTest, AResultOnAnEventStreamThatStaysOpenEndsTheCallAtOnce)
{
    // Each request gets the same stream: a progress notice first, then the result. The client has
    // to pass over the notice and finish at the result, without waiting for an end that never
    // comes.
    ScriptedServer server([](const ScriptedRequest &) -> std::optional<ScriptedServer::Answer> {
        // No length, no end: the server keeps the stream open after the result.
        return ScriptedServer::Answer{
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n"
            "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\",\"params\":{\"progress\":1}}\n\n"
            "event: message\ndata: " + kResult + "\n\n"};
    });
    auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
    // A time limit far beyond the test's own: reaching it would fail the test by its length, not pass it.
    const JSONValue result = test::run(client->request(QStringLiteral("tools/call"), std::nullopt, 600.0, true));
    EXPECT_EQ(result, JSONValue::parse(kResult)[u"result"]);
    // Ending the call while the stream is open must not look like a lost connection: nothing is
    // posted again, and the next line checks that no failure was recorded.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(client->lastConnectionFailure(), std::nullopt);
}

TEST_F(MCPClientRawServerTest, CancellingARequestInFlightTellsTheServerItsId)
{
    ScriptedServer server(unansweredRequests());
    auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
    const QString name = QStringLiteral("start_scene");
    // This token is cancelled before the request is even made, which is the case where the server
    // must hear nothing.
    CancellationSource cancelledBeforehand;
    cancelledBeforehand.cancel();
    EXPECT_THROW(test::run(client->request(QStringLiteral("ping"), std::nullopt, std::nullopt, false,
                                           cancelledBeforehand.token())),
                 CancellationError);
    // A request cancelled before it went out is not announced.
    EXPECT_TRUE(server.requests().isEmpty());

    // The second case uses a source of its own, because the first is already cancelled.
    CancellationSource cancellation;
    auto running = client->callTool(name, {}, std::nullopt, false, false, cancellation.token());
    // The call has to be at the server before it is cancelled. Cancelled earlier, it would be the
    // silent case above and no notice would follow.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    cancellation.cancel();
    EXPECT_THROW(test::run(std::move(running)), CancellationError);
    // The call may end before its notice arrives, so the second request is waited for rather than
    // read at once.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 2; }));
    const JSONValue call = server.requests().at(0).json();
    const JSONValue notice = server.requests().at(1).json();
    EXPECT_EQ(notice[u"jsonrpc"], JSONValue(QStringLiteral("2.0")));
    EXPECT_EQ(notice[u"method"], JSONValue(QStringLiteral("notifications/cancelled")));
    // Compared with the id that really went out, so the test does not depend on how the client
    // numbers its messages.
    EXPECT_EQ(notice[u"params"][u"requestId"], call[u"id"]);
    // The notice must have no id of its own, or the server would owe it an answer.
    EXPECT_EQ(notice.find(u"id"), nullptr);
}

// A call given up at its own time limit is cancelled at the server as a stopped one is: the server may still be
// working on it.
TEST_F(MCPClientRawServerTest, ACallGivenUpAtItsTimeLimitTellsTheServerItsId)
{
    ScriptedServer server(unansweredRequests());
    auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
    // The limit is one second. Running out of time is a client error, unlike a cancellation by the
    // caller, which throws CancellationError.
    EXPECT_THROW(test::run(client->callTool(QStringLiteral("render"), {}, 1.0, false, false)), MCPClientError);
    // Two requests are the call and the notice; the unanswered call is not posted a second time.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 2; }));
    const JSONValue notice = server.requests().at(1).json();
    EXPECT_EQ(notice[u"method"], JSONValue(QStringLiteral("notifications/cancelled")));
    EXPECT_EQ(notice[u"params"][u"requestId"], server.requests().at(0).json()[u"id"]);
}

// MARK: - Token renewal

TEST_F(MCPClientRawServerTest, ACancelledCallStopsWaitingForItsTokenRefreshWhichCompletesForTheOtherCaller)
{
    // Answers any request at once, so whatever delay the calls meet comes from the token endpoint
    // alone.
    ScriptedServer server([](const ScriptedRequest &) { return std::optional(ScriptedServer::json(kResult)); });
    const QString account = freshAccount();
    auto client = makeOAuthClient(server.url(), account);

    CancellationSource cancellation;
    // Both requests are started on one client before either is awaited, so they meet the same
    // expiring token and must share one refresh.
    auto cancelled = client->request(QStringLiteral("tools/call"), std::nullopt, std::nullopt, false, cancellation.token());
    auto other = client->request(QStringLiteral("tools/call"), std::nullopt);
    // Once the grant is counted, the refresh is under way and held at the gate.
    ASSERT_TRUE(test::waitUntil([&] { return refreshGrants == 1; }));
    // The token endpoint has not answered: the cancelled call ends now, not when it does.
    cancellation.cancel();
    EXPECT_THROW(test::run(std::move(cancelled)), CancellationError);
    // Neither call may go out with the expiring token, so the server has seen nothing so far.
    EXPECT_TRUE(server.requests().isEmpty());

    // Only now does the endpoint answer. Had the cancelled call taken the refresh down with it,
    // the other caller would get no token here.
    tokenEndpoint.complete();
    EXPECT_EQ(test::run(std::move(other)), JSONValue::parse(kResult)[u"result"]);
    // The cancellation did not start a second grant for the caller that remained.
    EXPECT_EQ(refreshGrants, 1);
    // The one post belongs to the other call; the cancelled one never reaches the server, even
    // after the token arrives.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).header("Authorization"), QByteArray("Bearer new-access"));
    // One grant means one save. Saving per waiting call would show up here as more entries.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(accessTokenSaved(saved.at(0).second), QStringLiteral("new-access"));
}

TEST_F(MCPClientRawServerTest, ClientsOfOneStoredCredentialRenewItWithOneGrant)
{
    ScriptedServer server([](const ScriptedRequest &) { return std::optional(ScriptedServer::json(kResult)); });
    // The shared account is what ties the two clients together; each of them holds its own copy of
    // the old credential.
    const QString account = freshAccount();
    auto first = makeOAuthClient(server.url(), account);
    auto second = makeOAuthClient(server.url(), account);

    auto firstCall = first->request(QStringLiteral("tools/call"), std::nullopt);
    auto secondCall = second->request(QStringLiteral("tools/call"), std::nullopt);
    // Both calls are started before the gate opens, so the second meets the renewal of the first
    // instead of finding it finished.
    tokenEndpoint.complete();
    test::run(std::move(firstCall));
    test::run(std::move(secondCall));
    // A second grant would present a refresh token that the first has already replaced.
    EXPECT_EQ(refreshGrants, 1);
    // The client that did not run the grant must hold the new token as well, not only the one that
    // did.
    for (const auto *client : {first.get(), second.get()})
        EXPECT_EQ(client->credential()->oauth->accessToken, QStringLiteral("new-access"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).first, account);
    EXPECT_EQ(accessTokenSaved(saved.at(0).second), QStringLiteral("new-access"));

    // A client made later with the credential that was replaced takes its successor, without a grant.
    auto late = makeOAuthClient(server.url(), account);
    // This client starts from the old, expiring credential, yet the renewals remember what
    // replaced it. The gate is open by now, so only the count of grants can tell a lookup from
    // another refresh.
    test::run(late->request(QStringLiteral("tools/call"), std::nullopt));
    EXPECT_EQ(refreshGrants, 1);
    EXPECT_EQ(late->credential()->oauth->accessToken, QStringLiteral("new-access"));
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer new-access"));
    // The credential passed in is made anew and has a different expiry, but it is still recognised
    // as the replaced one.
    EXPECT_EQ(services.renewals->newerThan(account, expiringCredential(QDateTime::currentDateTimeUtc()))->accessToken,
              QStringLiteral("new-access"));
    // The current credential has no successor, which keeps a client from swapping a token for
    // itself.
    EXPECT_FALSE(services.renewals->newerThan(account, *late->credential()->oauth));
}

// MARK: - Refusals for lack of scopes

TEST_F(MCPClientRawServerTest, ARefusalNamingScopesStartsOneNewSignInForThemAndRepeatsTheCallOnce)
{
    // A complete header line with its line end, because the scripted server puts it into the head
    // of the answer as it is.
    const QByteArray challenge
        = R"(WWW-Authenticate: Bearer error="insufficient_scope", scope="files:write media:read", error_description="more")"
          "\r\n";
    // One row describes what the server and the program allow, followed by the counts and the
    // message that must result.
    struct Case {
        const char *name;
        Kind kind;
        // Whether the server accepts the token of the new sign-in.
        bool grantsScopes;
        // Whether the program offers a way to sign in again; without one the callback stays empty.
        bool canSignIn;
        // Posts of the call: 2 when a new sign-in allowed a second attempt, 1 when the first
        // refusal was final.
        qsizetype posts;
        int signIns;
        // Empty where the call is expected to succeed.
        QString message;
    };
    const Case cases[] = {
        {"the new sign-in is accepted", Kind::oauth, true, true, 2, 1, {}},
        {"refused again after the new sign-in", Kind::oauth, false, true, 2, 1,
         QStringLiteral("This account still has no access to files:write media:read after signing in again.")},
        {"a key cannot be signed in again", Kind::bearer, true, true, 1, 0,
         QStringLiteral("This account has no access to files:write media:read.")},
        {"no sign-in to ask for", Kind::oauth, true, false, 1, 0,
         QStringLiteral("This account has no access to files:write media:read.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](const ScriptedRequest &request) {
            // The old token is refused in every row. In the second row the stepped-up one is
            // refused too, which shows that the client does not sign in again and again.
            if (c.grantsScopes && request.header("Authorization") == "Bearer stepped-up")
                return std::optional(ScriptedServer::json(kResult));
            return std::optional(ScriptedServer::json(R"({"error":"insufficient_scope"})", 403, challenge));
        });
        QList<QStringList> signIns;
        // The fixture's services live across the rows, so the callback of the row before is
        // removed first: it refers to that row's list, which is gone by now.
        services.authorizeScopes = nullptr;
        if (c.canSignIn) {
            services.authorizeScopes = [&signIns](MCPProvider, QStringList scopes,
                                                  CancellationToken) -> QCoro::Task<MCPOAuthCredential> {
                // The requested scopes are recorded before the token is returned, so their number
                // is the number of sign-ins.
                signIns.append(scopes);
                MCPOAuthCredential stepped = expiringCredential(QDateTime::currentDateTimeUtc());
                stepped.accessToken = QStringLiteral("stepped-up");
                // The new token needs a long life as well, or the repeated call would first wait
                // at the token gate, which this test never opens.
                stepped.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
                co_return stepped;
            };
        }
        // The saves of the row before would spoil the count of this one.
        saved.clear();
        MCPStoredCredential credential;
        credential.oauth = expiringCredential(QDateTime::currentDateTimeUtc());
        // An hour ahead for the same reason: the refusal is under test here, not the renewal.
        credential.oauth->expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        auto client = makeClient(server.url(), c.kind, credential, freshAccount());
        try {
            const JSONValue result = test::run(client->request(QStringLiteral("tools/call"), std::nullopt));
            // Getting here is right only for the row without a message; a row that expects a
            // refusal fails on this line.
            EXPECT_TRUE(c.message.isEmpty());
            EXPECT_EQ(result, JSONValue::parse(kResult)[u"result"]);
            ASSERT_EQ(saved.size(), 1);
            EXPECT_EQ(accessTokenSaved(saved.at(0).second), QStringLiteral("stepped-up"));
        } catch (const MCPClientError &error) {
            // The failure keeps the case of a refused credential, and only its sentence names the
            // scopes.
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::unauthorized);
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(server.requests().size(), c.posts);
        // Stops here on a wrong count, because the check that follows reads the first entry.
        ASSERT_EQ(signIns.size(), c.signIns);
        // The scopes the refusal names, and the one already granted so that the new token set keeps it.
        if (c.signIns == 1)
            EXPECT_EQ(signIns.at(0), (QStringList{QStringLiteral("files:write"), QStringLiteral("media:read"),
                                                  QStringLiteral("files:read")}));
        // Both attempts of one message carry the same id.
        for (const ScriptedRequest &request : server.requests())
            EXPECT_EQ(request.json()[u"id"], JSONValue(1));
    }
}

TEST_F(MCPClientRawServerTest, AForbiddenAnswerWithoutAScopeRefusalKeepsItsOwnMessage)
{
    // The refusal has no challenge header and names no scope, so there is nothing a new sign-in
    // could ask for.
    ScriptedServer server([](const ScriptedRequest &) { return std::optional(ScriptedServer::json("{}", 403)); });
    MCPStoredCredential credential;
    credential.oauth = expiringCredential(QDateTime::currentDateTimeUtc());
    // A token that is still good sends the request straight to the server without a refresh.
    credential.oauth->expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    bool signedIn = false;
    // The callback is present on purpose: the sign-in must be left out because of the answer, not
    // because the program cannot offer it.
    services.authorizeScopes = [&signedIn](MCPProvider, QStringList, CancellationToken) -> QCoro::Task<MCPOAuthCredential> {
        signedIn = true;
        co_return MCPOAuthCredential{};
    };
    auto client = makeClient(server.url(), Kind::oauth, credential, freshAccount());
    try {
        test::run(client->request(QStringLiteral("tools/call"), std::nullopt));
        ADD_FAILURE() << "a 403 was accepted";
    } catch (const MCPClientError &error) {
        // Equality shows that no text about scopes was added to the plain refusal.
        EXPECT_EQ(error, MCPClientError::unauthorized());
    }
    EXPECT_FALSE(signedIn);
    EXPECT_EQ(server.requests().size(), 1);
}

// MARK: - Ended sessions

namespace {

// A server with sessions: initialize opens "s<n>", every other request of an unknown session gets the 404 the
// protocol's servers give. `restart()` forgets every session; `refuseCalls` answers every tool call so, whatever its
// session.
struct SessionServer {
    // Counts the sessions opened so far and also numbers them, so after a restart the next one
    // gets a new name and a stale id is never valid again.
    int opened = 0;
    // The sessions the server still honours.
    QSet<QByteArray> known;
    bool refuseCalls = false;
    // How an unknown session is refused: 404, or 400 with the words of the reference server.
    int endedStatus = 404;
    // Declared after the fields its script reads through this, so they exist before it and outlive
    // it. For the same reason the struct must stay where it was made: the script would go on
    // pointing at the old place.
    ScriptedServer server{[this](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
        const JSONValue message = request.json();
        // The id is echoed as the number the client sent, and a message without one gives null.
        const QByteArray id = message[u"id"].isNumber() ? QByteArray::number(qint64(message[u"id"].asNumber().value_or(0))) : "null";
        if (message[u"method"].asString() == u"initialize") {
            const QByteArray session = "s" + QByteArray::number(++opened);
            known.insert(session);
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id
                    + R"(,"result":{"protocolVersion":"2025-11-25","serverInfo":{"name":"Scripted"}}})",
                200, "Mcp-Session-Id: " + session + "\r\n");
        }
        // An absent header reads as an empty session, which is never known. A call made before any
        // initialize is therefore refused just like one with a stale id.
        if (!known.contains(request.header("Mcp-Session-Id")) || (refuseCalls && message[u"method"].asString() == u"tools/call")) {
            // The reference server's answer to a stale session id is a 400 that says so.
            if (endedStatus == 400)
                return ScriptedServer::json(R"({"jsonrpc":"2.0","error":{"code":-32000,"message":"Bad Request: No valid session ID provided"},"id":null})", 400);
            return ScriptedServer::json(R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"Session not found"},"id":null})", 404);
        }
        if (!message.find(u"id"))
            return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
        // Four tools are listed, one of which runs only as a task. The last name changes once a
        // second session has been opened, so a test can see which listing the client holds.
        if (message[u"method"].asString() == u"tools/list")
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"tools":[{"name":"echo","inputSchema":{"type":"object"}},)"
                + R"({"name":"long_task","inputSchema":{"type":"object"},"execution":{"taskSupport":"required"}},)"
                + R"({"name":"maybe_task","inputSchema":{"type":"object"},"execution":{"taskSupport":"optional"}},)"
                + R"({"name":")" + QByteArray(opened > 1 ? "added_after_restart" : "get_sum") + R"(","inputSchema":{"type":"object"}}]}})");
        return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"content":[{"type":"text","text":"done"}]}})");
    }};

    // Only the known sessions go; the counter stays, so the session after s1 is s2.
    void restart() { known.clear(); }

    // The methods posted, in order, with the session each carried ("-" for none).
    [[nodiscard]] QStringList posted() const
    {
        // The log is rebuilt from the server's requests at each call, so it also shows posts that
        // were refused.
        QStringList lines;
        for (const ScriptedRequest &request : server.requests()) {
            const QByteArray session = request.header("Mcp-Session-Id");
            lines << request.json()[u"method"].asString().value_or(QString()) + u' '
                    + (session.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(session));
        }
        return lines;
    }
};

} // namespace

TEST_F(MCPClientRawServerTest, AnEndedSessionIsOpenedAgainOnceAndTheCallResentOnce)
{
    SessionServer server;
    auto client = makeClient(server.server.url(), Kind::none, std::nullopt, freshAccount());
    std::vector<MCPServerInfo> renewed;
    // Each renewal hands over the server info of the new session; the first opening does not count
    // as one.
    QObject::connect(client.get(), &MCPClient::sessionRenewed, [&](const MCPServerInfo &info) { renewed.push_back(info); });
    const MCPServerInfo opened = test::run(client->initializeSession());
    // Stops here if no session was opened, since the rest of the test is about losing it.
    ASSERT_EQ(client->sessionID(), QStringLiteral("s1"));
    // A tool that runs only as a task is left out; one that may run either way stays.
    QStringList listed;
    for (const MCPTool &tool : opened.tools)
        listed << tool.name;
    EXPECT_EQ(listed, (QStringList{QStringLiteral("echo"), QStringLiteral("maybe_task"), QStringLiteral("get_sum")}));

    server.restart();
    // The client still believes in s1. It learns of the restart only from the refusal of this
    // call, and the caller sees nothing but the result.
    const MCPCallResult result = test::run(client->callTool(QStringLiteral("echo"), {}));
    EXPECT_EQ(result.text(), QStringLiteral("done"));
    EXPECT_EQ(client->sessionID(), QStringLiteral("s2"));
    // The first three lines open the session, the fourth is the refused call, and the last four
    // open s2 and send the call once more. An initialize carries no session, not even the old one.
    EXPECT_EQ(server.posted(), (QStringList{QStringLiteral("initialize -"), QStringLiteral("notifications/initialized s1"),
                                   QStringLiteral("tools/list s1"), QStringLiteral("tools/call s1"),
                                   QStringLiteral("initialize -"), QStringLiteral("notifications/initialized s2"),
                                   QStringLiteral("tools/list s2"), QStringLiteral("tools/call s2")}));
    // The new session's tools go to whoever shows them.
    ASSERT_EQ(renewed.size(), 1u);
    ASSERT_EQ(renewed[0].tools.size(), 3u);
    // The server lists this tool fourth; it is third here because the one that runs only as a task
    // is left out.
    EXPECT_EQ(renewed[0].tools[2].name, QStringLiteral("added_after_restart"));

    // Two calls that meet the next end together share one renewal.
    server.restart();
    // Both calls are started before either is awaited, so both go out with s2 and both are
    // refused.
    auto first = client->callTool(QStringLiteral("echo"), {});
    auto second = client->callTool(QStringLiteral("write_note"), {});
    EXPECT_EQ(test::run(std::move(first)).text(), QStringLiteral("done"));
    EXPECT_EQ(test::run(std::move(second)).text(), QStringLiteral("done"));
    // One more opening for two refused calls: a renewal for each would make it 4.
    EXPECT_EQ(server.opened, 3);
    EXPECT_EQ(renewed.size(), 2u);
    // Eight posts from before, the two refused calls, the three messages of one renewal, and the
    // two calls sent again: 15 in all.
    EXPECT_EQ(server.posted().size(), 8 + 2 + 3 + 2);
}

// However the server says it does not know the session (404, or the reference server's 400), the request is sent
// once more in one new session; a second refusal is one failure that says to connect again, and nothing loops.
TEST_F(MCPClientRawServerTest, AnEndedSessionIsRenewedOnceForA404OrA400ThatSaysSo)
{
    for (const int status : {404, 400}) {
        SCOPED_TRACE(status);
        SessionServer server;
        server.endedStatus = status;
        auto client = makeClient(server.server.url(), Kind::none, std::nullopt, freshAccount());
        // Counts the signal for a session that could not be kept; a renewal that works must not
        // raise it.
        int lost = 0;
        QObject::connect(client.get(), &MCPClient::sessionLost, [&](const QString &) { ++lost; });
        (void)test::run(client->initializeSession());
        server.restart();
        EXPECT_EQ(test::run(client->callTool(QStringLiteral("echo"), {})).text(), QStringLiteral("done"));
        // The first three posts are the opening, so the list starts at the refused call.
        EXPECT_EQ(server.posted().mid(3), (QStringList{QStringLiteral("tools/call s1"), QStringLiteral("initialize -"),
                                              QStringLiteral("notifications/initialized s2"), QStringLiteral("tools/list s2"),
                                              QStringLiteral("tools/call s2")}));

        server.restart();
        // From here on tool calls are refused even in a session the server has just opened, while
        // the opening and the listing still work. The renewal succeeds and only the resent call
        // fails.
        server.refuseCalls = true;
        // The call runs inside a function so that its failure can be kept in a constant and
        // checked from several sides.
        const MCPClientError error = [&] {
            try {
                (void)test::run(client->callTool(QStringLiteral("echo"), {}));
            } catch (const MCPClientError &failure) {
                return failure;
            }
            ADD_FAILURE() << "the call did not fail";
            // Reached only after the failure above has been recorded; it merely gives the function
            // something to return.
            return MCPClientError::invalidResponse();
        }();
        EXPECT_TRUE(error.isSessionEndedAgain());
        // The status of the refusal survives, so the 400 and the 404 can still be told apart
        // behind the same sentence.
        EXPECT_EQ(error.statusCode(), status);
        EXPECT_EQ(error.message(), QStringLiteral("The server ended the session and did not keep the new one either. "
                                                  "Connect again."));
        // Three posts of the opening and five of the first renewal come before these.
        EXPECT_EQ(server.posted().mid(8), (QStringList{QStringLiteral("tools/call s2"), QStringLiteral("initialize -"),
                                              QStringLiteral("notifications/initialized s3"), QStringLiteral("tools/list s3"),
                                              QStringLiteral("tools/call s3")}))
            << "one renewal, one resend, nothing tried again";
        // The count covers both halves of the test: the renewal that worked raised nothing, and
        // the one that did not raised a single signal.
        EXPECT_EQ(lost, 1);
    }
}

// A 400 that says nothing of a session, or any refusal of a request that carried none, is the request's own failure.
TEST_F(MCPClientRawServerTest, ARefusalThatIsNoEndedSessionIsNotRenewed)
{
    // This server opens a real session and then refuses the call for its arguments, so a 400
    // inside a session is not enough to make the client renew it.
    ScriptedServer plain([](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
        const JSONValue message = request.json();
        if (message[u"method"].asString() == u"initialize") {
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-11-25","serverInfo":{"name":"Scripted"}}})",
                200, "Mcp-Session-Id: s1\r\n");
        }
        // The words begin like the stale session answer, with "Bad Request:", but name an
        // argument. A check for that beginning alone would take it for an ended session.
        if (message[u"method"].asString() == u"tools/call")
            return ScriptedServer::json(R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Bad Request: count must be a number"},"id":null})", 400);
        if (!message.find(u"id"))
            return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
        return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + QByteArray::number(qint64(message[u"id"].asNumber().value_or(0)))
            + R"(,"result":{"tools":[]}})");
    });
    auto client = makeClient(plain.url(), Kind::none, std::nullopt, freshAccount());
    (void)test::run(client->initializeSession());
    // Taken after the opening, so only the posts of the call are counted.
    const int before = plain.requests().size();
    EXPECT_THROW((void)test::run(client->callTool(QStringLiteral("echo"), {})), MCPClientError);
    EXPECT_EQ(plain.requests().size(), before + 1) << "a refusal of the arguments is not a lost session";

    SessionServer server;
    server.endedStatus = 400;
    // No session is opened for this client, so its call goes out without the header. The answer
    // does speak of a session id, yet there is none to renew.
    auto fresh = makeClient(server.server.url(), Kind::none, std::nullopt, freshAccount());
    EXPECT_THROW((void)test::run(fresh->callTool(QStringLiteral("echo"), {})), MCPClientError);
    EXPECT_EQ(server.posted(), QStringList{QStringLiteral("tools/call -")}) << "no session was sent: none is renewed";
}

TEST_F(MCPClientRawServerTest, A404WithoutASessionIsNotRenewed)
{
    SessionServer server;
    auto client = makeClient(server.server.url(), Kind::none, std::nullopt, freshAccount());
    // The default refusal of this server is the 404. Together with the 400 above, this shows that
    // an ended session needs both a refusal and a session that was sent.
    EXPECT_THROW((void)test::run(client->callTool(QStringLiteral("echo"), {})), MCPClientError);
    EXPECT_EQ(server.posted(), QStringList{QStringLiteral("tools/call -")});
}

// MARK: - Progress

TEST_F(MCPClientRawServerTest, ACallAskingForProgressCarriesItsTokenAndHearsEachNoticeForIt)
{
    // The stream carries four events: a notice for this call, a notice for another token, a log
    // message and the result. Only the first may reach the callback.
    ScriptedServer server([](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
        const JSONValue message = request.json();
        // The token is read from the request and sent back, because the client chooses it; without
        // one the notice would carry an empty token.
        const QByteArray token = message[u"params"][u"_meta"][u"progressToken"].asString().value_or(QString()).toUtf8();
        const QByteArray id = QByteArray::number(qint64(message[u"id"].asNumber().value_or(0)));
        return ScriptedServer::Answer{
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n"
            "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\",\"params\":{\"progressToken\":\"" + token
            + "\",\"progress\":1,\"total\":2,\"message\":\"Half way\"}}\n\n"
            "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\",\"params\":{\"progressToken\":\"another\",\"progress\":9}}\n\n"
            "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\",\"params\":{\"level\":\"info\",\"data\":\"x\"}}\n\n"
            "data: {\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"done\"}]}}\n\n",
            true};
    });
    auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
    std::vector<MCPClient::Progress> heard;
    // The callback appends to a local list, which the call cannot outlive because it is awaited on
    // the spot.
    const MCPCallResult result = test::run(client->callToolReportingProgress(QStringLiteral("long_render"),
        JSONValue::Object{{QStringLiteral("frames"), JSONValue(10.0)}}, 60.0,
        [&](const MCPClient::Progress &progress) { heard.push_back(progress); }));
    EXPECT_EQ(result.text(), QStringLiteral("done"));
    ASSERT_EQ(server.requests().size(), 1);
    const JSONValue params = server.requests().at(0).json()[u"params"];
    EXPECT_EQ(params[u"name"], JSONValue(QStringLiteral("long_render")));
    // The argument is given as 10.0 and compared as parsed JSON, so the way the number is written
    // does not matter.
    EXPECT_EQ(params[u"arguments"], JSONValue::parse(R"({"frames":10})"));
    // The token has to be there as text; a number would give no value here.
    ASSERT_TRUE(params[u"_meta"][u"progressToken"].asString());
    EXPECT_EQ(heard, (std::vector<MCPClient::Progress>{{1, 2, QStringLiteral("Half way")}})) << "only its own token's notices";
}

// A server's notices whose progress goes back, or past their own total, do not say how far the call is: only those
// that keep it moving forward within their total reach the caller, each as it was sent.
TEST_F(MCPClientRawServerTest, OnlyProgressMovingForwardWithinItsTotalIsHeard)
{
    using Progress = MCPClient::Progress;
    // A total or a message that is left out stays absent and does not become 0 or an empty text,
    // since the rows depend on that difference.
    const auto notice = [](double progress, std::optional<double> total = std::nullopt, const char *message = nullptr) {
        return Progress{progress, total, message ? std::optional(QString::fromUtf8(message)) : std::nullopt};
    };
    // In the last row, 2 of 4 is heard, 9 of 4 is dropped for passing its total, 1 of 4 is dropped
    // for lying below 2, and 3 of 4 is heard. The dropped 9 must not become the new mark, or the 3
    // would be lost too.
    const struct {
        const char *name;
        std::vector<Progress> sent;
        std::vector<Progress> heard;
    } cases[] = {
        {"forward within its total", {notice(1, 4, "Loading"), notice(3, 4), notice(4, 4, "Done")},
         {notice(1, 4, "Loading"), notice(3, 4), notice(4, 4, "Done")}},
        {"back after 3 of 4", {notice(3, 4), notice(1, 4, "Again"), notice(4, 4)}, {notice(3, 4), notice(4, 4)}},
        {"past its total", {notice(5, 10), notice(50, 10), notice(10, 10)}, {notice(5, 10), notice(10, 10)}},
        {"new words at the same amount", {notice(2, 4, "Rendering"), notice(2, 4, "Encoding")},
         {notice(2, 4, "Rendering"), notice(2, 4, "Encoding")}},
        {"a larger total further on", {notice(3, 4), notice(5, 10)}, {notice(3, 4), notice(5, 10)}},
        {"back without a total", {notice(5), notice(2), notice(6)}, {notice(5), notice(6)}},
        {"a total of 0 says none", {notice(3, 0)}, {notice(3, 0)}},
        {"back below what went past its total", {notice(2, 4), notice(9, 4), notice(1, 4), notice(3, 4)},
         {notice(2, 4), notice(3, 4)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
            const JSONValue message = request.json();
            const QString token = message[u"params"][u"_meta"][u"progressToken"].asString().value_or(QString());
            QByteArray stream;
            for (const Progress &each : c.sent) {
                // The two optional fields are added only when the row has them, so the client
                // really receives a notice without a total.
                JSONValue::Object params{{QStringLiteral("progressToken"), JSONValue(token)},
                    {QStringLiteral("progress"), JSONValue(each.progress)}};
                if (each.total)
                    params.emplace(QStringLiteral("total"), JSONValue(*each.total));
                if (each.message)
                    params.emplace(QStringLiteral("message"), JSONValue(*each.message));
                stream += "data: "
                    + JSONValue::object({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                          {QStringLiteral("method"), QStringLiteral("notifications/progress")},
                                          {QStringLiteral("params"), JSONValue(std::move(params))}})
                          .serialized()
                    + "\n\n";
            }
            const QByteArray id = QByteArray::number(qint64(message[u"id"].asNumber().value_or(0)));
            // All notices and the result travel in one body, so their order is certain and the
            // call ends after the last of them.
            return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n" + stream
                    + "data: {\"jsonrpc\":\"2.0\",\"id\":" + id
                    + ",\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"done\"}]}}\n\n",
                true};
        });
        auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
        std::vector<Progress> heard;
        const MCPCallResult result = test::run(client->callToolReportingProgress(QStringLiteral("long_render"), {}, 60.0,
            [&](const Progress &progress) { heard.push_back(progress); }));
        EXPECT_EQ(result.text(), QStringLiteral("done"));
        // Whole notices are compared, so a changed total or message would fail just as a missing
        // notice does.
        EXPECT_EQ(heard, c.heard);
    }
}

// MARK: - The handshake

namespace {

// What a scripted server was sent, one line a request: "initialize 2025-11-25" (the version asked for), any other
// method with the protocol version it carried ("tools/list 2025-06-18", "-" for none), "DELETE <session>".
QStringList handshakeLines(const ScriptedServer &server)
{
    QStringList lines;
    for (const ScriptedRequest &request : server.requests()) {
        // The request that ends a session is recognised by its first line and handled before
        // anything is read as JSON, since it is no JSON-RPC message.
        if (request.requestLine().startsWith("DELETE ")) {
            lines << u"DELETE " + QString::fromLatin1(request.header("Mcp-Session-Id"));
            continue;
        }
        const JSONValue message = request.json();
        const QString method = message[u"method"].asString().value_or(QString());
        // An initialize is shown with the version it asks for in its body, because none is agreed
        // on at that point; a later message is shown with the version in its header.
        const QByteArray version = request.header("MCP-Protocol-Version");
        lines << method + u' '
                + (method == u"initialize" ? message[u"params"][u"protocolVersion"].asString().value_or(QString())
                                           : version.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(version));
    }
    return lines;
}

// A server that opens a session as `opening` answers "initialize" (given the message and its id), accepts the
// notifications, ends a session when asked and lists the tools `tools` (a JSON list).
ScriptedServer::Script sessionScript(std::function<ScriptedServer::Answer(const JSONValue &, const QByteArray &)> opening,
    QByteArray tools)
{
    // The script outlives this function, so it takes over both arguments instead of referring to
    // them.
    return [opening = std::move(opening), tools = std::move(tools)](const ScriptedRequest &request)
               -> std::optional<ScriptedServer::Answer> {
        // Checked first, because a DELETE has no message to look into.
        if (request.requestLine().startsWith("DELETE "))
            return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
        const JSONValue message = request.json();
        const QByteArray id = QByteArray::number(qint64(message[u"id"].asNumber().value_or(0)));
        if (message[u"method"].asString() == u"initialize")
            return opening(message, id);
        if (!message.find(u"id"))
            return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
        // Any other request gets the tool list, whatever its method, which is enough for a
        // handshake.
        return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"tools":)" + tools + "}}");
    };
}

} // namespace

// What a server answers to "initialize" decides whether a session opens: only in a protocol version the client speaks.
// Any other answer opens none, says in one sentence what it means, ends the session the server handed out (DELETE
// with its id) and sends nothing more; a refusal that names a version both speak is asked again in it, once.
TEST_F(MCPClientRawServerTest, ASessionOpensOnlyInAProtocolVersionTheClientSpeaks)
{
    // The %1 is filled with the version the server named; the list behind it is what the client
    // speaks, newest first.
    const QString notSpoken = QStringLiteral("This server speaks MCP %1, which this version of Vemaris does not (it "
                                             "speaks MCP 2025-11-25, 2025-06-18, 2025-03-26).");
    const QString unreadable = QStringLiteral("The server's answer could not be read.");
    // The version is inserted as raw JSON, quotes included, so a row can also send a bare number.
    // In the forged header row \r\n is a JSON escape: decoded, the version holds a line break, and
    // sent back in MCP-Protocol-Version it would begin another header line.
    const auto opened = [](const QByteArray &version) -> QByteArray {
        return R"({"jsonrpc":"2.0","id":$ID,"result":{"protocolVersion":)" + version
            + R"(,"capabilities":{"tools":{}},"serverInfo":{"name":"raw"}}})";
    };
    // The supported list holds only a version the client does not speak, so there is nothing to
    // ask for again.
    const QByteArray versionError = R"({"jsonrpc":"2.0","id":$ID,"error":{"code":-32602,"message":"Unsupported protocol version","data":{"supported":["2024-11-05"],"requested":"2025-11-25"}}})";
    struct Case {
        const char *name;
        // The answer to initialize ("$ID" stands for the request's id), and to one that asks in another version.
        int status;
        QByteArray answer;
        // Empty where no second initialize is expected.
        QByteArray askedAgain;
        // Empty: the session opens.
        QString message;
        // The exact lines the server must have seen; a DELETE appears in the rows whose answer
        // handed out a session that cannot be used.
        QStringList sent;
    };
    // When a refusal offers 2024-11-05 and 2025-06-18, the client speaks only the second, asks for
    // it, and goes on in it. A 500 is reported as a server error even though its body is a
    // protocol error.
    const Case cases[] = {
        {"the version it asked for", 200, opened(R"("2025-11-25")"), {}, {},
         {"initialize 2025-11-25", "notifications/initialized 2025-11-25", "tools/list 2025-11-25"}},
        {"an older version it speaks", 200, opened(R"("2025-03-26")"), {}, {},
         {"initialize 2025-11-25", "notifications/initialized 2025-03-26", "tools/list 2025-03-26"}},
        {"a version of the future", 200, opened(R"("2099-12-31")"), {}, notSpoken.arg(QStringLiteral("2099-12-31")),
         {"initialize 2025-11-25", "DELETE s1"}},
        {"the version before the streamable transport", 200, opened(R"("2024-11-05")"), {},
         notSpoken.arg(QStringLiteral("2024-11-05")), {"initialize 2025-11-25", "DELETE s1"}},
        {"no version", 200, R"({"jsonrpc":"2.0","id":$ID,"result":{"capabilities":{},"serverInfo":{"name":"raw"}}})", {},
         unreadable, {"initialize 2025-11-25", "DELETE s1"}},
        {"a version that is no text", 200, opened("20251125"), {}, unreadable, {"initialize 2025-11-25", "DELETE s1"}},
        {"a version that could forge a header", 200, opened(R"("2025-11-25\r\nX-Forged: 1")"), {}, unreadable,
         {"initialize 2025-11-25", "DELETE s1"}},
        {"a result under another id", 200,
         R"({"jsonrpc":"2.0","id":77,"result":{"protocolVersion":"2025-11-25","serverInfo":{"name":"raw"}}})", {},
         unreadable, {"initialize 2025-11-25", "DELETE s1"}},
        {"the protocol's error naming only versions it does not speak", 200, versionError, {},
         notSpoken.arg(QStringLiteral("2024-11-05")), {"initialize 2025-11-25"}},
        {"the same error in a refusal", 400, versionError, {}, notSpoken.arg(QStringLiteral("2024-11-05")),
         {"initialize 2025-11-25"}},
        {"the protocol's error naming a version both speak", 200,
         R"({"jsonrpc":"2.0","id":$ID,"error":{"code":-32602,"message":"Unsupported protocol version","data":{"supported":["2024-11-05","2025-06-18"]}}})",
         opened(R"("2025-06-18")"), {},
         {"initialize 2025-11-25", "initialize 2025-06-18", "notifications/initialized 2025-06-18", "tools/list 2025-06-18"}},
        {"another error of the protocol", 200,
         R"({"jsonrpc":"2.0","id":$ID,"error":{"code":-32603,"message":"Internal error"}})", {},
         QStringLiteral("The server would not open a session with Vemaris: Internal error"), {"initialize 2025-11-25"}},
        {"a server failing on its side", 500,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})", {},
         QStringLiteral("Server error 500: Internal error"), {"initialize 2025-11-25"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(sessionScript([&](const JSONValue &message, const QByteArray &id) {
            // The first attempt always asks for 2025-11-25, so any other version marks the second
            // one.
            const bool again = message[u"params"][u"protocolVersion"].asString() != u"2025-11-25";
            QByteArray body = again ? c.askedAgain : c.answer;
            // Works on a copy, so the row keeps its placeholder.
            body.replace("$ID", id);
            // A session comes with an answer that opens one.
            return ScriptedServer::json(body, again ? 200 : c.status, body.contains("\"result\"") ? "Mcp-Session-Id: s1\r\n" : "");
        }, "[]"));
        auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
        try {
            (void)test::run(client->initializeSession());
            EXPECT_TRUE(c.message.isEmpty()) << "a session opened";
            // The session id comes from the response header, not from the body.
            EXPECT_EQ(client->sessionID(), QStringLiteral("s1"));
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.message(), c.message);
            // After a failed opening neither the session nor a version may remain, or a later
            // request would carry them.
            EXPECT_EQ(client->sessionID(), std::nullopt);
            EXPECT_EQ(client->protocolVersion(), std::nullopt);
        }
        // Compared without waiting, so the DELETE must have reached the server by the time the
        // caller learns of the failure.
        EXPECT_EQ(handshakeLines(server), c.sent);
    }
}

// MARK: - Unreadable answers

// An answer whose JSON is broken, or cut in the middle of a value, in a body that ended as its framing says (its
// length, its last chunk, the close that ends a body without either, an event stream's blank line) says one sentence
// at every stage: the opening "initialize", the tool listing and a call. The server answered: nothing is sent again.
// A web page in answer to "initialize" is no MCP server at all.
TEST_F(MCPClientRawServerTest, ABrokenAnswerReadsTheSameAtEveryStage)
{
    // The ids of the two good answers are literals: initialize is message 1 and the listing
    // message 2, because the notification between them takes no id.
    const QByteArray initialized = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{},"serverInfo":{"name":"raw"}}})";
    const QByteArray listed = R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"echo","inputSchema":{"type":"object"}}]}})";
    // Whole, but no JSON; and a JSON answer that stops inside a text, as a server that gave up writing it sends.
    const QByteArray broken = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":2025-06-18}})";
    // Stops inside a quoted text, while the HTTP body around it is complete. That separates this
    // case from a connection lost on the way, which may be answered by another attempt.
    const QByteArray cut = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06)";
    // The 23 bytes are the framing around the data: 15 for the event line with its line break, 6
    // for "data: " and 2 for the line breaks at the end. A wrong sum would turn the body into one
    // that was cut off.
    const auto asStream = [](const QByteArray &data) {
        return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: "
            + QByteArray::number(data.size() + 23) + "\r\n\r\nevent: message\ndata: " + data + "\n\n"};
    };
    // The body ended by closing the connection (no length, no chunks).
    const auto closing = [](const QByteArray &body) {
        // The true closes the connection after the answer, which is the only mark of the end for a
        // body without length or chunks.
        return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body, true};
    };
    // In two chunks, then the last (empty) one: a whole chunked body.
    const auto chunked = [](const QByteArray &body) {
        // The body is split in half so the client has to join the chunks before it reads them.
        // Chunk sizes are written in hexadecimal, as HTTP requires: 26 bytes become 1a.
        const QByteArray first = body.left(body.size() / 2);
        const QByteArray second = body.mid(body.size() / 2);
        return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
            + QByteArray::number(first.size(), 16) + "\r\n" + first + "\r\n" + QByteArray::number(second.size(), 16) + "\r\n"
            + second + "\r\n0\r\n\r\n"};
    };
    enum class Shape { json, closed, chunked, stream };
    // Indexed by the value of Shape, so the two lists must keep the same order.
    const char *const shapeNames[] = {" with its length", " ended by closing", " in whole chunks", " on an event stream"};
    // Three stages, two bodies and four framings give 24 runs, each with a server and a client of
    // its own.
    for (const char *stage : {"initialize", "tools/list", "tools/call"}) {
        for (const QByteArray *body : {&broken, &cut}) {
            for (const Shape shape : {Shape::json, Shape::closed, Shape::chunked, Shape::stream}) {
                SCOPED_TRACE(std::string(stage) + (body == &cut ? ", cut inside a value," : ", not JSON,")
                    + shapeNames[int(shape)]);
                ScriptedServer server([&](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
                    const QString method = request.json()[u"method"].asString().value_or(QString());
                    if (method.startsWith(QLatin1String("notifications/")))
                        return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
                    // Only the stage under test gets the broken body; the stages before it
                    // succeed, so the failure surely comes from this one.
                    if (method == QLatin1String(stage)) {
                        switch (shape) {
                        case Shape::json: return ScriptedServer::json(*body);
                        case Shape::closed: return closing(*body);
                        case Shape::chunked: return chunked(*body);
                        case Shape::stream: return asStream(*body);
                        }
                    }
                    return ScriptedServer::json(method == QLatin1String("initialize") ? initialized : listed);
                });
                auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
                try {
                    (void)test::run(client->initializeSession());
                    // For the earlier stages the opening has already thrown. The call allows
                    // itself to be sent again after a lost connection, so a single post proves
                    // that the client took the broken body for an answer.
                    if (QLatin1String(stage) == QLatin1String("tools/call"))
                        (void)test::run(client->callTool(QStringLiteral("echo"), {}, 30.0, true, false));
                    ADD_FAILURE() << "a broken answer was read";
                } catch (const MCPClientError &error) {
                    EXPECT_EQ(error.message(), QStringLiteral("The server's answer could not be read.")) << qPrintable(error.message());
                }
                // Counts the posts of the broken stage alone; the comparison adds 1 for a match
                // and 0 otherwise.
                int posted = 0;
                for (const ScriptedRequest &request : server.requests())
                    posted += request.json()[u"method"].asString() == QLatin1String(stage);
                EXPECT_EQ(posted, 1) << "an answered request was sent again";
            }
        }
    }

    // The page comes with status 200, so only its type and content tell that no MCP server is
    // speaking.
    ScriptedServer page([](const ScriptedRequest &) {
        const QByteArray html = "<html><body>Welcome</body></html>";
        return std::optional(ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
            + QByteArray::number(html.size()) + "\r\n\r\n" + html});
    });
    auto client = makeClient(page.url(), Kind::none, std::nullopt, freshAccount());
    try {
        (void)test::run(client->initializeSession());
        ADD_FAILURE() << "a web page was read as a server";
    } catch (const MCPClientError &error) {
        // The expected error carries status 0, not the 200 of the page, since a successful status
        // would explain nothing.
        EXPECT_EQ(error, MCPClientError::notMCPServer(0));
    }
}

// MARK: - Busy servers and their gateways

namespace {

// Collects the warnings of Qt's network stack while it lives.
class NetworkWarnings {
public:
    // The list is static and would still hold the lines of an earlier instance, so it is emptied
    // before the handler goes in. Two instances alive at once would share it.
    NetworkWarnings()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&NetworkWarnings::handle);
    }
    // Puts back the handler that was installed before, also when the test leaves its block early.
    ~NetworkWarnings() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] QStringList lines() const { return s_lines; }

private:
    // Qt takes a plain function here and passes it no object, which is why the lines are kept in a
    // static list. Messages are not handed on to the previous handler, so nothing is printed in
    // the meantime.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg && message.contains(u"QNetworkReply"))
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// A server that answers it cannot take a request now, or a gateway that answers for a server it could not reach, is
// no silent server: its refusal says what it said (with the wait it asks for), at the opening and at a call alike, and
// the request it answered is not posted again.
TEST_F(MCPClientRawServerTest, ABusyServerOrItsGatewaySaysWhatItAnsweredAndIsNotAskedTwice)
{
    // The page names its status in words that must not leak into the message.
    const QByteArray page = "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1>"
                            "</center><hr><center>nginx</center></body></html>";
    // The reason phrase is a bare "X", so the client has to go by the number. Extra headers are
    // whole lines with their line ends, or an empty text for none.
    const auto answer = [](int status, const QByteArray &type, const QByteArray &body, const QByteArray &headers) {
        return ScriptedServer::Answer{"HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body};
    };
    // Retry-After may also be a date. It is computed once, before the rows run, so the wait left
    // is slightly under 300 s by then: 295 s is 4.9 minutes and still has to read as 5 min.
    const QByteArray inFiveMinutes
        = QDateTime::currentDateTimeUtc().addSecs(300).toString(u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    const struct {
        const char *name;
        ScriptedServer::Answer answer;
        QString message;
    } cases[] = {
        {"503 asking for 30 s", answer(503, "text/plain", "Service Unavailable", "Retry-After: 30\r\n"),
         QStringLiteral("The server is busy; it asks to try again in 30 s.")},
        {"503 asking for a time five minutes on", answer(503, "application/json", "{}", "Retry-After: " + inFiveMinutes + "\r\n"),
         QStringLiteral("The server is busy; it asks to try again in 5 min.")},
        {"503 asking for no wait", answer(503, "text/plain", "", ""), QStringLiteral("The server is busy; try again later.")},
        {"429 asking for 20 s", answer(429, "application/json", R"({"error":"rate_limited"})", "Retry-After: 20\r\n"),
         QStringLiteral("The server is getting too many requests from Vemaris; try again in 20 s.")},
        {"429 asking for no wait", answer(429, "text/plain", "Too Many Requests", ""),
         QStringLiteral("The server is getting too many requests from Vemaris; try again later.")},
        {"502 with the gateway's page", answer(502, "text/html", page, ""),
         QStringLiteral("The server's gateway could not reach it.")},
        {"504 with the gateway's page", answer(504, "text/html", page, "Connection: close\r\n"),
         QStringLiteral("The server's gateway could not reach it.")},
    };
    const QByteArray initialized = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-11-25","serverInfo":{"name":"raw"}}})";
    const QByteArray listed = R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"echo","inputSchema":{"type":"object"}}]}})";
    // At the first stage the session never opens; at the second the opening succeeds and only the
    // call is refused.
    for (const char *stage : {"initialize", "tools/call"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(stage) + ": " + c.name);
            ScriptedServer server([&](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
                const QString method = request.json()[u"method"].asString().value_or(QString());
                if (method == QLatin1String(stage))
                    return c.answer;
                if (method.startsWith(QLatin1String("notifications/")))
                    return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
                return ScriptedServer::json(method == u"initialize" ? initialized : listed);
            });
            // Created anew for each row and before the client, so it hears everything the client's
            // requests cause and nothing from the row before.
            const NetworkWarnings warnings;
            auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
            try {
                (void)test::run(client->initializeSession());
                // A call that may be sent again after a lost connection: an answer is no lost connection.
                (void)test::run(client->callTool(QStringLiteral("echo"), {}, 30.0, true, false));
                ADD_FAILURE() << "the refusal was taken for an answer";
            } catch (const MCPClientError &error) {
                EXPECT_EQ(error.message(), c.message);
            }
            // The call is marked as repeatable, so a refusal mistaken for a lost connection would
            // show as a second post.
            int posted = 0;
            for (const ScriptedRequest &request : server.requests())
                posted += request.json()[u"method"].asString() == QLatin1String(stage);
            EXPECT_EQ(posted, 1) << "an answered request was posted again";
            // The refusal must be read without a complaint from Qt about how the reply was used.
            EXPECT_EQ(warnings.lines(), QStringList());
        }
    }
}

// A session the server handed out for a handshake that cannot go on is ended at the server (DELETE with its id): one
// whose tools cannot be listed, and one handed out with an answer to "initialize" that was dropped on its way (the
// opening is then asked again, in a session of its own).
TEST_F(MCPClientRawServerTest, ASessionHandedOutForAHandshakeThatCannotGoOnIsEnded)
{
    // Both blocks open sessions through this, and the session name lets them tell which one is
    // ended later.
    const auto opened = [](const QByteArray &id, const QByteArray &session) {
        return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id
                + R"(,"result":{"protocolVersion":"2025-11-25","serverInfo":{"name":"raw"}}})",
            200, "Mcp-Session-Id: " + session + "\r\n");
    };
    const auto accepted = ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
    {
        SCOPED_TRACE("tools/list refused");
        ScriptedServer server([&](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
            if (request.requestLine().startsWith("DELETE "))
                return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
            const JSONValue message = request.json();
            const QString method = message[u"method"].asString().value_or(QString());
            if (method == u"initialize")
                return opened(QByteArray::number(qint64(message[u"id"].asNumber().value_or(0))), "s1");
            if (method.startsWith(QLatin1String("notifications/")))
                return accepted;
            // Only the listing gets this far: the session is open and the client has announced
            // itself, but the handshake cannot be completed.
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})", 500);
        });
        auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
        EXPECT_THROW((void)test::run(client->initializeSession()), MCPClientError);
        // The client forgets the session locally as well as ending it at the server.
        EXPECT_EQ(client->sessionID(), std::nullopt);
        // Read straight after the failure, so the DELETE is part of the failing handshake and does
        // not trail behind it.
        EXPECT_EQ(handshakeLines(server), (QStringList{QStringLiteral("initialize 2025-11-25"),
                                              QStringLiteral("notifications/initialized 2025-11-25"),
                                              QStringLiteral("tools/list 2025-11-25"), QStringLiteral("DELETE s1")}));
    }
    {
        SCOPED_TRACE("the answer to initialize dropped");
        int openings = 0;
        ScriptedServer server([&](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
            if (request.requestLine().startsWith("DELETE "))
                return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
            const JSONValue message = request.json();
            const QString method = message[u"method"].asString().value_or(QString());
            const QByteArray id = QByteArray::number(qint64(message[u"id"].asNumber().value_or(0)));
            // The counter rises only for an initialize, because the second half is not evaluated
            // for other methods. The length promises 400 bytes and far fewer are sent, so the
            // client sees a lost connection and not a broken answer.
            if (method == u"initialize" && ++openings == 1) {
                // The head with its session, then the connection ends inside the body.
                return ScriptedServer::Answer{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n"
                                              "Mcp-Session-Id: s1\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"res",
                    true};
            }
            if (method == u"initialize")
                return opened(id, "s2");
            if (method.startsWith(QLatin1String("notifications/")))
                return accepted;
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"tools":[]}})");
        });
        auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
        (void)test::run(client->initializeSession());
        // The session of the second attempt is in use; the id from the dropped answer must not
        // have been kept.
        EXPECT_EQ(client->sessionID(), QStringLiteral("s2"));
        // The opening succeeds without depending on the end of the abandoned session, so its
        // DELETE may come a little later and is waited for.
        ASSERT_TRUE(test::waitUntil([&] { return handshakeLines(server).contains(QStringLiteral("DELETE s1")); }));
        // The session in use must not be ended along with the dropped one.
        EXPECT_FALSE(handshakeLines(server).contains(QStringLiteral("DELETE s2")));
    }
}

// MARK: - Listings

// A tool nested deeper than the listing can be read with (a schema 10,000 levels deep, or a list in a list …) is left
// out, named with why, and the listing is read without it: the good tools beside it are offered, the session kept. A
// schema 500 deep is read as it is.
TEST_F(MCPClientRawServerTest, AToolNestedTooDeeplyIsLeftOutAndTheOthersOffered)
{
    using Reason = MCPLeftOutTool::Reason;
    // The good tool that stands beside the deep one in each row; its schema is compared in full
    // further down.
    const QByteArray echo = R"({"name":"echo","inputSchema":{"type":"object","properties":{"text":{"type":"string"}}}})";
    struct Case {
        const char *name;
        // The items of the list without its brackets, which are added when the server is built.
        QByteArray tools;
        QStringList offered;
        // The name and the reason of each tool left out; the name is empty if the tool has none.
        std::vector<MCPLeftOutTool> leftOut;
    };
    // In the second row the name stands behind the deep schema and contains an escaped quote. The
    // client has to get past 10,000 levels to find it and then decode it to de"ep. The last row
    // shows that depth alone is no reason: 500 levels are read.
    const Case cases[] = {
        {"a schema 10,000 deep before echo",
            R"({"name":"deep","inputSchema":)" + test::nestedSchema(10000) + "}," + echo, {QStringLiteral("echo")},
            {{QStringLiteral("deep"), Reason::tooDeep}}},
        {"after echo, its name escaped and after its schema",
            echo + R"(,{"inputSchema":)" + test::nestedSchema(10000) + R"(,"name":"de\"ep"})", {QStringLiteral("echo")},
            {{QStringLiteral("de\"ep"), Reason::tooDeep}}},
        {"lists in lists, no name", R"({"inputSchema":)" + QByteArray(10000, '[') + QByteArray(10000, ']') + "}," + echo,
            {QStringLiteral("echo")}, {{QString(), Reason::tooDeep}}},
        {"a schema 500 deep", R"({"name":"d500","inputSchema":)" + test::nestedSchema(500) + "}," + echo,
            {QStringLiteral("d500"), QStringLiteral("echo")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The opening is the same in each row; only the listing differs.
        ScriptedServer server(sessionScript([](const JSONValue &, const QByteArray &id) {
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id
                    + R"(,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{}},"serverInfo":{"name":"raw"}}})",
                200, "Mcp-Session-Id: s1\r\n");
        }, "[" + c.tools + "]"));
        auto client = makeClient(server.url(), Kind::none, std::nullopt, freshAccount());
        const MCPServerInfo info = test::run(client->initializeSession());
        QStringList offered;
        for (const MCPTool &tool : info.tools)
            offered << tool.name;
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(info.leftOut, c.leftOut);
        // The good tool is last in each row's offer, so this proves that its schema came through
        // whole after the deep one was cut out of the text.
        EXPECT_EQ(info.tools.back().inputSchema, JSONValue::parse(R"({"type":"object","properties":{"text":{"type":"string"}}})"));
        EXPECT_EQ(client->sessionID(), QStringLiteral("s1"));
        // There is no DELETE and no second listing: one tool left out does not make the handshake
        // fail.
        EXPECT_EQ(handshakeLines(server), (QStringList{QStringLiteral("initialize 2025-11-25"),
                                              QStringLiteral("notifications/initialized 2025-11-25"),
                                              QStringLiteral("tools/list 2025-11-25")}));
    }
}
