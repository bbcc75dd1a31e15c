// The MCP client against the local stand-in: the SDK's own server for sessions, handshakes and tool calls, its
// low-level server for paging, and raw routes for the replies no real server gives on demand.
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"

#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>

using namespace tessary;
using tessary::test::QAService;
using tessary::test::QAServiceLogEntry;

namespace {

using Kind = MCPProvider::Authentication::Kind;

// The refresher's failure when there is no refresh token, as the sign-in code reports it.
struct RefreshRefused : std::runtime_error {
    // A type of its own lets a test tell a missing refresh token from the plain std::runtime_error
    // that refreshFails causes. It still derives from std::runtime_error, so an EXPECT_THROW on
    // the base type matches both.
    RefreshRefused() : std::runtime_error("refresh refused") {}
};

// Collects the client's log lines ("tessary.mcp" and "tessary.connections") while it lives.
class LogCapture {
public:
    // Qt keeps one message handler for the whole process, so the capture swaps itself in and
    // remembers what it replaced. The lines are cleared first because they are static: without
    // that, a second capture would start with the lines of the one before it. Make one capture at
    // a time, since a nested one would empty the outer one's lines.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the earlier handler back, so a capture has to end before whatever handler it replaced
    // goes away. Until then messages of other categories are dropped, not passed on.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    [[nodiscard]] QStringList lines() const { return s_lines; }
    // Matches the start of a line only, so a short prefix gathers variants: "shared clear" counts
    // the clears by every tool, while "shared clear by=start_client_probe" counts those of one.
    [[nodiscard]] int count(const QString &prefix) const
    {
        return int(std::count_if(s_lines.begin(), s_lines.end(), [&](const QString &line) { return line.startsWith(prefix); }));
    }
    // Looks anywhere in a line, which is what the checks for secrets need: a key or an argument
    // must be found wherever it might stand in the text.
    [[nodiscard]] bool mentions(const QString &text) const
    {
        return std::any_of(s_lines.begin(), s_lines.end(), [&](const QString &line) { return line.contains(text); });
    }

private:
    // Static because qInstallMessageHandler takes a plain function pointer that cannot carry an
    // object. That is also why the lines it fills are static.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // A message may come without a category, and a null pointer must not reach the comparisons
        // below; it is read as an empty name, which matches neither category and is dropped.
        const QByteArrayView category(context.category ? context.category : "");
        if (category == "tessary.mcp" || category == "tessary.connections")
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Only the three arguments vary between tests; the rest is filler that makes the credential
// complete. The token endpoint given here is never contacted, because the tests replace the
// refresh callback with their own coroutines.
MCPOAuthCredential oauthCredential(QString accessToken, std::optional<QString> refreshToken,
                                   std::optional<QDateTime> expiresAt)
{
    MCPOAuthCredential oauth;
    oauth.accessToken = std::move(accessToken);
    oauth.tokenType = QStringLiteral("Bearer");
    oauth.refreshToken = std::move(refreshToken);
    oauth.expiresAt = std::move(expiresAt);
    oauth.tokenEndpoint = QUrl(QStringLiteral("https://auth.example/token"));
    oauth.clientID = QStringLiteral("client");
    oauth.resource = QStringLiteral("https://mcp.example/");
    return oauth;
}

// Runs a client against one local service that the whole suite shares, while googletest builds a
// new fixture object, and so new counters, clock and saved list, for each test. Clients get raw
// pointers to `site` and `clock` and callbacks that capture `this`, so a client has to go before
// the fixture does: tests keep theirs as locals or as a member of a derived fixture.
class MCPClientTest : public ::testing::Test {
protected:
    // Runs once before the suite's first fixture is constructed, and again for each derived
    // fixture, as googletest treats those as suites of their own. The default TLS configuration is
    // process-wide and has to be in place before a client opens its first https connection, or the
    // service's certificate would not be accepted.
    static void SetUpTestSuite()
    {
        s_service = new QAService();
        QSslConfiguration::setDefaultConfiguration(s_service->sslConfigurationTrustingTestCa());
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        // Tests count requests and expect run numbers that begin at 1, so what an earlier test
        // left in the shared service has to go first.
        service().reset();
        // Stands in for the program's own header rules. OAuth sends the access token; every other
        // kind except `none` sends the stored secret, also as a Bearer header, since the service
        // asks for nothing else; `none` sends no header even when a secret is stored.
        services.credentialHeaders = [](const MCPProvider::Authentication &authentication,
                                        const std::optional<MCPStoredCredential> &credential) {
            QList<std::pair<QString, QString>> headers;
            if (authentication.type == Kind::oauth && credential && credential->oauth)
                headers.append({QStringLiteral("Authorization"), u"Bearer " + credential->oauth->accessToken});
            else if (authentication.type != Kind::none && credential && credential->secret)
                headers.append({QStringLiteral("Authorization"), u"Bearer " + *credential->secret});
            return headers;
        };
        // Renews without a network. The credential comes by value, so it lives in the coroutine's
        // frame across suspensions, but the captured `this` lives in the lambda object, which must
        // therefore outlast a refresh that is under way.
        services.refresh = [this](MCPOAuthCredential credential, QNetworkAccessManager *) -> QCoro::Task<MCPOAuthCredential> {
            // Counted before anything can throw, so refused and failed refreshes are included and
            // a count of 0 means the client did not ask at all.
            ++refreshCalls;
            if (!credential.refreshToken || credential.refreshToken->isEmpty())
                throw RefreshRefused();
            // Checked after the refresh token, so this flag only matters for a credential that has
            // one; without one the failure is RefreshRefused either way.
            if (refreshFails)
                throw std::runtime_error("token endpoint said no");
            credential.accessToken = renewedAccessToken;
            // An hour on the test clock is far beyond the one minute at which the client renews
            // ahead of sending, so the renewed token does not lead to another refresh on the next
            // request.
            credential.expiresAt = clock.currentDateTime().addSecs(3600);
            co_return credential;
        };
        // The callback gets the value first and the account second, but the pair is stored the
        // other way round: in `saved`, `first` is the account and `second` the value.
        services.save = [this](const QString &value, const QString &account) { saved.append({account, value}); };
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite; outside them the pointer is null.
    // Tests declared with TEST instead of TEST_F have no service and must not call it.
    static QAService &service() { return *s_service; }

    // The argument is parsed as part of the URL, so a query goes along with it and special
    // characters have to be percent-encoded by the caller, as in "/raw/status/200?session=a%20b".
    QUrl https(const QString &pathAndQuery) const
    {
        return QUrl(service().httpsBase().toString() + pathAndQuery);
    }

    std::unique_ptr<MCPClient> makeClient(const QUrl &endpoint, Kind kind = Kind::bearer,
                                          std::optional<MCPStoredCredential> credential = std::nullopt)
    {
        MCPProvider provider;
        provider.id = QUuid::fromString(QStringLiteral("{6f1c2a9e-0d4b-4c39-9a57-1b2c3d4e5f60}"));
        provider.name = QStringLiteral("Stand-in");
        provider.endpoint = endpoint;
        provider.authentication = MCPProvider::Authentication(kind);
        // Only a bearer client gets the service's key by default. An OAuth client made without a
        // credential stays without one, so a test of that kind has to pass its own.
        if (!credential && kind == Kind::bearer) {
            credential = MCPStoredCredential{};
            credential->secret = service().key();
        }
        auto client = std::make_unique<MCPClient>(provider, credential, services);
        // Both are handed over as pointers to fixture members. A test may call setSiteDomain again
        // with domains of its own, but these must then be declared before the client so that they
        // are destroyed after it.
        client->setSiteDomain(&site);
        client->setClock(&clock);
        return client;
    }

    // Keeps POSTs only, so the GETs that resume a stream or follow a 301, 302 or 303 are not
    // counted. The path is given without its query: "/paging" finds "/paging?tools=1". With no
    // path, requests to every route are returned.
    QList<QAServiceLogEntry> posts(const QString &path = {}) const
    {
        QList<QAServiceLogEntry> entries;
        for (const QAServiceLogEntry &entry : service().log(0, path)) {
            if (entry.method == u"POST")
                entries.append(entry);
        }
        return entries;
    }

    // Bodies are compared as parsed values, so spacing in the sent text does not decide a test.
    static JSONValue bodyOf(const QAServiceLogEntry &entry) { return JSONValue::parse(entry.body); }

    // What the stand-in logged, a line per request, for the message of a failed count.
    static std::string loggedRequests()
    {
        std::string lines;
        for (const QAServiceLogEntry &entry : service().log(0))
            lines += QStringLiteral("#%1 %2 %3 %4\n").arg(entry.sequence).arg(entry.method, entry.host, entry.path).toStdString();
        return lines;
    }

    static inline QAService *s_service = nullptr;
    // Passed to each client when makeClient constructs it, so a test that needs another callback
    // replaces it here before making its client.
    MCPCredentialServices services;
    int refreshCalls = 0;
    bool refreshFails = false;
    // This initializer already asks the running service for its key, which works because
    // SetUpTestSuite has run before any fixture object is constructed. By default a refresh
    // therefore yields a token the service accepts.
    QString renewedAccessToken = service().key();
    QList<std::pair<QString, QString>> saved;
    // Has to stay declared above `site`, whose initializer takes it: members are constructed in
    // the order of their declaration.
    MemoryDefaults defaults;
    // Names that never resolve: no test here reaches the service's real site.
    SiteDomain site{defaults, {QStringLiteral("intl-site.invalid"), QStringLiteral("regional-site.invalid")}};
    // Governs token expiry and the age of shared answers, and tests move it by hand. Request
    // deadlines pass in real time: the 0.3 s deadline of a slow request runs out without this
    // clock being advanced.
    TestClock clock;
};

// Runs the task to its end and returns the client error it threw, so a test can check its case and
// text. Any other exception passes through and fails the test by itself. If the task succeeds, the
// failure is recorded here and an arbitrary error is returned, just so that the caller has
// something to go on with.
template<typename T>
MCPClientError expectClientError(QCoro::Task<T> &&task)
{
    try {
        test::run(std::move(task));
    } catch (const MCPClientError &error) {
        return error;
    }
    ADD_FAILURE() << "no MCPClientError";
    return MCPClientError::invalidResponse();
}

} // namespace

// MARK: - Handshake and tool calls with the SDK's server

TEST_F(MCPClientTest, HandshakeSendsTheExactMessagesAndHeaders)
{
    // The same exchange is checked with both forms of reply, since the messages sent and the
    // values read must not depend on how the server packs its answer. The service is reset per
    // pass, so each starts from an empty log and a client without a session.
    for (const bool jsonResponse : {false, true}) {
        SCOPED_TRACE(jsonResponse ? "plain JSON replies" : "event-stream replies");
        service().reset();
        service().setScenario(QJsonObject{{QStringLiteral("jsonResponse"), jsonResponse}});
        auto client = makeClient(service().httpsEndpoint());

        const MCPServerInfo info = test::run(client->initializeSession());
        EXPECT_EQ(info.name, QStringLiteral("vemaris-standin"));
        EXPECT_EQ(info.version, QStringLiteral("0.1.0"));
        ASSERT_FALSE(info.tools.empty());
        EXPECT_TRUE(std::any_of(info.tools.begin(), info.tools.end(), [](const MCPTool &tool) { return tool.name == u"echo"; }));
        ASSERT_TRUE(client->sessionID());
        EXPECT_EQ(client->protocolVersion(), QStringLiteral("2025-11-25"));

        const QList<QAServiceLogEntry> sent = posts(QStringLiteral("/mcp"));
        // The whole handshake is three posts in this order: initialize with id 1, the initialized
        // notification without an id, and tools/list with id 2. One page of tools is enough here,
        // so there is no fourth.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(bodyOf(sent[0]), JSONValue::parse(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{)"
                                                    R"("protocolVersion":"2025-11-25","capabilities":{},)"
                                                    R"("clientInfo":{"name":"Vemaris","version":"0.1.0"}}})"));
        EXPECT_EQ(bodyOf(sent[1]), JSONValue::parse(R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})"));
        EXPECT_EQ(bodyOf(sent[2]), JSONValue::parse(R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})"));
        // A notification has no result to wait for; the service just acknowledges it with 202, and
        // the client must accept that in place of a 200 with a body.
        EXPECT_EQ(sent[1].status, 202);

        for (const QAServiceLogEntry &entry : sent) {
            EXPECT_EQ(entry.header(QStringLiteral("User-Agent")), QStringLiteral("Vemaris/0.1.0"));
            EXPECT_EQ(entry.header(QStringLiteral("Accept")), QStringLiteral("application/json, text/event-stream"));
            EXPECT_EQ(entry.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
            EXPECT_EQ(entry.header(QStringLiteral("Authorization")), u"Bearer " + service().key());
        }
        // The session id and version are sent only once the client holds them.
        EXPECT_FALSE(sent[0].header(QStringLiteral("Mcp-Session-Id")));
        EXPECT_FALSE(sent[0].header(QStringLiteral("MCP-Protocol-Version")));
        for (const QAServiceLogEntry &entry : {sent[1], sent[2]}) {
            EXPECT_EQ(entry.header(QStringLiteral("Mcp-Session-Id")), *client->sessionID());
            EXPECT_EQ(entry.header(QStringLiteral("MCP-Protocol-Version")), QStringLiteral("2025-11-25"));
        }

        // U+2028 is a Unicode line separator but not a line end of an event stream. A reader that
        // split lines on it would cut the JSON in two, so the character has to come back unharmed
        // in both reply forms.
        const MCPCallResult echoed = test::run(client->callTool(
            QStringLiteral("echo"), JSONValue::Object{{QStringLiteral("text"), JSONValue(QStringLiteral("héllo\u2028there"))}}));
        EXPECT_FALSE(echoed.isError);
        EXPECT_EQ(echoed.payload[u"content"].at(0)[u"text"].asString(), QStringLiteral("héllo\u2028there"));
        // Counts ids handed out, not messages: initialize took 1, tools/list 2 and this call 3,
        // while the notification in between took none.
        EXPECT_EQ(client->requestID(), 3);
    }
}

TEST_F(MCPClientTest, SendLogsTheMethodAndToolButNeverTheArguments)
{
    auto client = makeClient(service().httpsEndpoint());
    test::run(client->initializeSession());
    // Started after the handshake, so that the lines examined below are those of the one tool
    // call.
    LogCapture log;
    test::run(client->callTool(QStringLiteral("echo"), JSONValue::Object{{QStringLiteral("text"), JSONValue("secret prompt")}}));
    EXPECT_TRUE(log.mentions(QStringLiteral("send pool=0 method=tools/call tool=echo")));
    EXPECT_TRUE(log.mentions(QStringLiteral("rpc tool=echo")));
    EXPECT_FALSE(log.mentions(QStringLiteral("secret prompt")));
    EXPECT_FALSE(log.mentions(service().key()));
}

// MARK: - Event streams and JSON-RPC replies

TEST_F(MCPClientTest, RepliesAreReadAsTheProtocolSays)
{
    // `unreadable` and `invalidResponse` are kept apart because more is asked of the former: a
    // fixed wording, and proof that the request was posted once only.
    enum class Outcome { result, unauthorized, rpc, missingResult, invalidResponse, unreadable };
    struct Case {
        const char *reply;
        Outcome outcome;
        const char *result = nullptr;
    };
    // The pairs to watch are the close ones. Code -32001 and an error whose message says
    // unauthorized count as a refused sign-in, whereas -32601 stays an ordinary RPC error. An
    // error wins over a result beside it. A null result is treated as none, just like an empty
    // 200, but an error without a message makes the reply unreadable.
    const Case cases[] = {
        {"sse-progress", Outcome::result, R"({"step":"final"})"},
        {"sse-done-only", Outcome::invalidResponse},
        {"sse-two-replies", Outcome::result, R"({"n":2})"},
        {"sse-upper-type", Outcome::result, R"({"upper":true})"},
        {"sse-leading-space", Outcome::result, R"({"kept":true})"},
        {"sse-separators", Outcome::result, "{\"content\":[{\"type\":\"text\",\"text\":\"a\u2028b\u2029c\u0085d\"}]}"},
        {"error-32001", Outcome::unauthorized},
        {"error-unauthorized-lower", Outcome::unauthorized},
        {"error-32601", Outcome::rpc},
        {"error-no-message", Outcome::unreadable},
        {"error-and-result", Outcome::rpc},
        {"result-null", Outcome::missingResult},
        {"empty-200", Outcome::missingResult},
        {"other-id", Outcome::result, R"({"ok":true})"},
        {"not-json", Outcome::unreadable},
        // A body that ended whole is the server's answer however broken its JSON: brackets that do not match, or a
        // value it stops inside of (never a lost connection, to be sent again).
        {"broken-json-chunked", Outcome::unreadable},
        {"cut-json-chunked", Outcome::unreadable},
    };
    // The log is not reset between cases. Each case has a path of its own, and the count of posts
    // further down asks for that path only.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        auto client = makeClient(https(u"/raw/reply/" + QString::fromLatin1(c.reply)));
        try {
            const JSONValue result = test::run(client->request(QStringLiteral("probe"), JSONValue(JSONValue::Object{})));
            // Reaching this line means that the request returned a value, so the check fails for
            // every case that should have ended in an error.
            EXPECT_EQ(c.outcome, Outcome::result);
            if (c.result) {
                EXPECT_EQ(result, JSONValue::parse(QByteArray(c.result)));
            }
        } catch (const MCPClientError &error) {
            switch (c.outcome) {
            case Outcome::unauthorized: EXPECT_EQ(error.errorCase(), MCPClientError::Case::unauthorized); break;
            case Outcome::rpc:
                EXPECT_EQ(error.errorCase(), MCPClientError::Case::rpc);
                EXPECT_FALSE(error.message().isEmpty());
                break;
            case Outcome::missingResult: EXPECT_EQ(error.errorCase(), MCPClientError::Case::missingResult); break;
            case Outcome::invalidResponse: EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidResponse); break;
            case Outcome::unreadable:
                // Said in the program's words, never the parser's.
                EXPECT_TRUE(error.isUnreadableAnswer());
                EXPECT_EQ(error.message(), QStringLiteral("The server's answer could not be read."));
                // Never taken for a lost connection and sent again.
                EXPECT_EQ(posts(u"/raw/reply/" + QString::fromLatin1(c.reply)).size(), 1) << loggedRequests();
                break;
            // A case that expected a result lands here when the client throws instead, as it has
            // no label of its own in the switch.
            default: ADD_FAILURE() << "unexpected MCPClientError " << error.message().toStdString();
            }
        }
    }
}

TEST_F(MCPClientTest, RequestIdsRiseAndANotificationHasNone)
{
    auto client = makeClient(https(QStringLiteral("/raw/reply/ok")));
    // Without parameters the message has no "params" member at all, whereas the empty object of
    // the next call is sent as "params":{}. The bodies compared below hold that difference.
    test::run(client->request(QStringLiteral("a"), std::nullopt));
    test::run(client->request(QStringLiteral("b"), JSONValue(JSONValue::Object{})));
    // Goes through send() with a message built by hand, because request() gives every message an
    // id. The missing id is what makes it a notification, and the body sent must then have no "id"
    // member, not a null one.
    test::run(client->send(MCPClient::RPCRequest{QStringLiteral("2.0"), std::nullopt, QStringLiteral("notifications/x"),
                                                 JSONValue(JSONValue::Object{})},
                           false, true, 20, true));
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(bodyOf(sent[0]), JSONValue::parse(R"({"jsonrpc":"2.0","id":1,"method":"a"})"));
    EXPECT_EQ(bodyOf(sent[1]), JSONValue::parse(R"({"jsonrpc":"2.0","id":2,"method":"b","params":{}})"));
    EXPECT_EQ(bodyOf(sent[2]).find(u"id"), nullptr);
}

// MARK: - HTTP statuses, redirects, sizes, endpoints

TEST_F(MCPClientTest, HTTPStatusesBecomeTheirErrors)
{
    // `code` is compared only when a transport error is expected, and `text` only when it is not
    // empty, so the rows leave out what does not apply to them.
    struct Case {
        QString path;
        MCPClientError::Case expected;
        qint64 code = 0;
        QString text;
    };
    // A gateway's failure counts as a lost connection, the server's own as a transport error with
    // its status and body. 502, 503 and 504 are of the first sort, as are 520 and 530, while 500
    // and 531 on either side are not. The redirects change the host, the port or the scheme, and
    // each of these alone is enough to refuse them.
    const Case cases[] = {
        {QStringLiteral("/raw/status/401"), MCPClientError::Case::unauthorized},
        {QStringLiteral("/raw/status/403"), MCPClientError::Case::unauthorized},
        {QStringLiteral("/raw/status/404?body=nothing%20here"), MCPClientError::Case::transport, 404, QStringLiteral("nothing here")},
        {QStringLiteral("/raw/status/500"), MCPClientError::Case::transport, 500, QStringLiteral(R"({"detail":"status 500"})")},
        {QStringLiteral("/raw/status/502"), MCPClientError::Case::connectionLost, 0, QStringLiteral("HTTP 502")},
        {QStringLiteral("/raw/status/503"), MCPClientError::Case::connectionLost, 0, QStringLiteral("HTTP 503")},
        {QStringLiteral("/raw/status/504"), MCPClientError::Case::connectionLost, 0, QStringLiteral("HTTP 504")},
        {QStringLiteral("/raw/status/520"), MCPClientError::Case::connectionLost, 0, QStringLiteral("HTTP 520")},
        {QStringLiteral("/raw/status/530"), MCPClientError::Case::connectionLost, 0, QStringLiteral("HTTP 530")},
        {QStringLiteral("/raw/status/531"), MCPClientError::Case::transport, 531, QStringLiteral(R"({"detail":"status 531"})")},
        {QStringLiteral("/raw/redirect/host"), MCPClientError::Case::transport, 307},
        {QStringLiteral("/raw/redirect/port"), MCPClientError::Case::transport, 307},
        {QStringLiteral("/raw/redirect/scheme"), MCPClientError::Case::transport, 307},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        service().reset();
        auto client = makeClient(https(c.path));
        // No resend is asked for here, which is why even the statuses that count as a lost
        // connection leave a single post in the log.
        const MCPClientError error = expectClientError(client->request(QStringLiteral("probe"), std::nullopt));
        EXPECT_EQ(error.errorCase(), c.expected);
        if (c.expected == MCPClientError::Case::transport) {
            EXPECT_EQ(error.statusCode(), c.code);
        }
        if (!c.text.isEmpty()) {
            EXPECT_EQ(error.text(), c.text);
        }
        // Nothing here is retried, and a refused redirect is not followed: it is said as such, with where it led.
        EXPECT_EQ(posts().size(), 1) << loggedRequests();
        if (c.path.startsWith(u"/raw/redirect/")) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("The server sent this request on to another address (")))
                << error.message().toStdString();
            EXPECT_FALSE(error.text().isEmpty());
            EXPECT_TRUE(error.message().contains(error.text()));
        }
    }
}

TEST_F(MCPClientTest, ASameOriginRedirectIsFollowedWithItsHeaders)
{
    auto client = makeClient(https(QStringLiteral("/raw/redirect/same")));
    EXPECT_EQ(test::run(client->request(QStringLiteral("probe"), std::nullopt)), JSONValue::parse(R"({"ok":true})"));
    // posts() keeps POSTs only, so finding one at the target also shows that the redirect was
    // followed with the same method, not turned into a GET.
    const auto followed = posts(QStringLiteral("/raw/reply/ok"));
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed[0].header(QStringLiteral("Authorization")), u"Bearer " + service().key());
    EXPECT_EQ(bodyOf(followed[0])[u"method"].asString(), QStringLiteral("probe"));
}

TEST_F(MCPClientTest, RedirectsOfAPostFollowTheWebRulesWithinTheirLimit)
{
    struct Case {
        int status;
        bool followsAsGet;
    };
    for (const Case c : {Case{301, true}, Case{302, true}, Case{303, true}, Case{307, false}, Case{308, false}}) {
        SCOPED_TRACE(c.status);
        service().reset();
        auto client = makeClient(https(u"/raw/redirect/same?status=" + QString::number(c.status)));
        EXPECT_EQ(test::run(client->request(QStringLiteral("probe"), std::nullopt)), JSONValue::parse(R"({"ok":true})"));
        // The message is posted once; a 301, 302 or 303 is followed by a GET without it, 307 and 308 repost it.
        EXPECT_EQ(posts(QStringLiteral("/raw/redirect/same")).size(), 1) << loggedRequests();
        const auto followed = service().log(0, QStringLiteral("/raw/reply/ok"));
        ASSERT_EQ(followed.size(), 1);
        EXPECT_EQ(followed[0].method, c.followsAsGet ? QStringLiteral("GET") : QStringLiteral("POST"));
        EXPECT_EQ(followed[0].body.isEmpty(), c.followsAsGet);
        // A GET that carries no message must not announce a type for it either, so the header is
        // present exactly when the body is. Authorization stays in both cases, as the origin is
        // the same.
        EXPECT_EQ(followed[0].header(QStringLiteral("Content-Type")).has_value(), !c.followsAsGet);
        EXPECT_EQ(followed[0].header(QStringLiteral("Authorization")), u"Bearer " + service().key());
    }

    // Ten redirects are followed; the eleventh is handed back as the answer.
    service().reset();
    auto looping = makeClient(https(QStringLiteral("/raw/redirect/loop")));
    const MCPClientError error = expectClientError(looping->request(QStringLiteral("probe"), std::nullopt));
    EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
    EXPECT_EQ(error.statusCode(), 307);
    // The first post plus ten followed redirects make 11. The reply to the eleventh is again a
    // 307, and that is the one the caller sees as a transport error.
    EXPECT_EQ(posts().size(), 11) << loggedRequests();
}

TEST_F(MCPClientTest, TheSessionIdIsTakenFromAnyReply)
{
    auto client = makeClient(https(QStringLiteral("/raw/status/401?session=from-401")));
    // The returned error is of no interest here: the request has to fail with its 401 and still
    // leave the session id behind.
    expectClientError(client->request(QStringLiteral("probe"), std::nullopt));
    EXPECT_EQ(client->sessionID(), QStringLiteral("from-401"));
}

// Values the server hands out go back as headers: anything but visible ASCII is refused as an unreadable answer.
TEST_F(MCPClientTest, ServerValuesThatCannotGoBackAsHeadersAreRefused)
{
    // Used by two tables with different meanings of `path`: a full path for the session values,
    // and only a piece of the query for the protocol versions, which is appended to the paging
    // route.
    struct Case {
        const char *name;
        QString path;
    };
    const Case sessions[] = {
        {"a space", QStringLiteral("/raw/status/200?session=a%20b")},
        {"a tab", QStringLiteral("/raw/status/200?session=a%09b")},
        {"a byte past ASCII", QStringLiteral("/raw/status/200?session=caf%C3%A9")},
    };
    for (const Case &c : sessions) {
        SCOPED_TRACE(c.name);
        auto client = makeClient(https(c.path));
        EXPECT_EQ(expectClientError(client->request(QStringLiteral("probe"), std::nullopt)).errorCase(),
                  MCPClientError::Case::invalidResponse);
        // A refused value must not be kept either, or the next request of this client would send
        // it as its Mcp-Session-Id header.
        EXPECT_FALSE(client->sessionID());
    }
    // The version goes back in the MCP-Protocol-Version header of each later request. The first
    // value decodes to a carriage return and line feed followed by "X-Injected: 1"; written out
    // unchecked, it would end that header and add another.
    const Case versions[] = {
        {"a line break with a header after it", QStringLiteral("protocol=2025-11-25%0D%0AX-Injected:%201")},
        {"a control character", QStringLiteral("protocol=2025%0711")},
        {"a space", QStringLiteral("protocol=2025%2011")},
        {"a letter past ASCII", QStringLiteral("protocol=2025-%C3%A9")},
    };
    for (const Case &c : versions) {
        SCOPED_TRACE(c.name);
        service().reset();
        auto client = makeClient(https(u"/paging?tools=1&" + c.path));
        // The version comes in the body of the initialize reply, not in a header, so these cases
        // need the whole handshake, where the session values above show up on a plain request.
        EXPECT_EQ(expectClientError(client->initializeSession()).errorCase(), MCPClientError::Case::invalidResponse);
        EXPECT_FALSE(client->protocolVersion());
        // Nothing more is sent once the answer is refused.
        EXPECT_EQ(posts().size(), 1);
    }
}

TEST_F(MCPClientTest, BodiesPastTheLimitAreRefused)
{
    // 32 MiB, that is 32 × 1024 × 1024 bytes. The limit is inclusive: a body of exactly this size
    // is read and judged by its content, and one byte more is refused on its size alone.
    constexpr qint64 limit = 33'554'432;
    auto atLimit = makeClient(https(u"/raw/oversize?bytes=" + QString::number(limit)));
    // Read in full: a valid object without result or error.
    EXPECT_EQ(expectClientError(atLimit->request(QStringLiteral("probe"), std::nullopt)).errorCase(),
              MCPClientError::Case::missingResult);
    auto overLimit = makeClient(https(u"/raw/oversize?bytes=" + QString::number(limit + 1)));
    const MCPClientError tooLarge = expectClientError(overLimit->request(QStringLiteral("probe"), std::nullopt));
    EXPECT_EQ(tooLarge.errorCase(), MCPClientError::Case::invalidResponse);
    EXPECT_EQ(tooLarge.message(), QStringLiteral("The server's answer is larger than 32 MiB, more than Vemaris reads."));
}

// Addresses that are no MCP server of this transport: a path the stand-in's web server does not know (its HTML
// "Cannot POST" page, as an older event-stream server's address gives), and https to its plain-HTTP port.
TEST_F(MCPClientTest, AnAddressThatIsNoStreamableHTTPServerSaysSoAndShowsNoWebPage)
{
    for (const char *path : {"/sse", "/not-mcp"}) {
        SCOPED_TRACE(path);
        auto client = makeClient(https(QString::fromLatin1(path)));
        // The wording depends on the step that failed. A 404 during the handshake speaks of the
        // address, as nothing has shown that an MCP server is there; the same status on a
        // tools/call further down is reported as a server error.
        const MCPClientError error = expectClientError(client->initializeSession());
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_EQ(error.message(), QStringLiteral("This address does not answer as an MCP server (streamable HTTP). "
                                                  "Check the path; servers using the older SSE transport are not supported."));
    }
    // The same web page on a call of a connected server: the status's phrase stands in for the page.
    auto client = makeClient(https(QStringLiteral("/raw/status/404?body=%3C!DOCTYPE%20html%3E%3Chtml%3ECannot%20POST%3C/html%3E")));
    const MCPClientError page = expectClientError(client->request(QStringLiteral("tools/call"), std::nullopt));
    EXPECT_EQ(page.message(), QStringLiteral("Server error 404: not found"));

    // Keeps the host, port and path of the plain address and changes only the scheme, so the
    // client begins a TLS handshake with a server that answers in HTTP.
    QUrl plain = service().httpEndpoint();
    plain.setScheme(QStringLiteral("https"));
    auto secure = makeClient(plain);
    const MCPClientError tls = expectClientError(secure->initializeSession());
    EXPECT_EQ(tls.errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(tls.message(), QStringLiteral("A secure (TLS) connection to the server could not be made. If the server "
                                            "speaks plain HTTP, its address starts with http://."));
}

TEST_F(MCPClientTest, EndpointsOutsideTheRuleSendNothing)
{
    for (const QString &endpoint : {QStringLiteral("http://example.com/mcp"), QStringLiteral("ftp://localhost/mcp"),
                                    QStringLiteral("file://localhost/etc/passwd"), QStringLiteral("http://127.0.0.2/mcp")}) {
        SCOPED_TRACE(endpoint.toStdString());
        auto client = makeClient(QUrl(endpoint));
        EXPECT_EQ(expectClientError(client->request(QStringLiteral("probe"), std::nullopt)).errorCase(),
                  MCPClientError::Case::invalidEndpoint);
    }
    EXPECT_TRUE(posts().isEmpty());
    // Plain http to the loopback host passes.
    auto local = makeClient(QUrl(service().httpBase().toString() + u"/raw/reply/ok"));
    EXPECT_EQ(test::run(local->request(QStringLiteral("probe"), std::nullopt)), JSONValue::parse(R"({"ok":true})"));
}

// MARK: - Lost connections, time limits, site domains

TEST_F(MCPClientTest, ALostConnectionIsResentOnceWithTheSameId)
{
    auto client = makeClient(https(QStringLiteral("/raw/close")));
    // The last argument allows the one resend. Without it, as most tests here call request(), a
    // lost connection goes straight to the caller.
    const MCPClientError error = expectClientError(client->request(QStringLiteral("probe"), std::nullopt, std::nullopt, true));
    EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
    // The first attempt and the client's one resend: the network stack adds none of its own.
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 2);
    for (const auto &entry : sent)
        EXPECT_EQ(bodyOf(entry)[u"id"], JSONValue(1));
    EXPECT_EQ(client->requestID(), 1);
    // Each lost exchange replaces the network session it ran on: the first attempt takes the
    // generation from 0 to 1, the resend from 1 to 2. The request id stays at 1 meanwhile, because
    // a resend is the same message, not a new one.
    EXPECT_EQ(client->sessionGeneration(), 2);
}

TEST_F(MCPClientTest, AReplyCutShortIsALostConnection)
{
    // A status line, then the connection ends in the middle of the body; or a whole stream ends before its result
    // with no event id to pick it up from.
    for (const char *path : {"/raw/cut/length", "/raw/cut/empty", "/raw/cut/chunked", "/raw/cut/sse", "/raw/reply/sse-no-result"}) {
        // Both ways of calling are tried, since a reply that was cut must follow the same resend
        // rule as a connection that never answered: one post and one replaced session without the
        // resend, two of each with it.
        for (const bool resend : {false, true}) {
            SCOPED_TRACE(std::string(path) + (resend ? ", resent once" : ", not resent"));
            service().reset();
            auto client = makeClient(https(QString::fromLatin1(path)));
            const MCPClientError error
                = expectClientError(client->request(QStringLiteral("probe"), std::nullopt, std::nullopt, resend));
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
            // The same failure is expected for all the paths, so a reply cut after its status line
            // is not told apart from one cut within its body.
            EXPECT_EQ(client->lastConnectionFailure(), URLFailure::networkConnectionLost);
            EXPECT_EQ(client->sessionGeneration(), resend ? 2 : 1);
            EXPECT_EQ(posts().size(), resend ? 2 : 1);
        }
    }
}

TEST_F(MCPClientTest, CancellingAbortsTheExchangeAtOnce)
{
    auto client = makeClient(https(QStringLiteral("/raw/slow?ms=5000")));
    CancellationSource cancellation;
    QString name = QStringLiteral("start_scene");
    // A QCoro task begins to run when it is called, not when it is awaited. The request is
    // therefore already under way during the wait below, and cancelling hits it in the middle.
    auto running = client->callTool(std::move(name), {}, std::nullopt, false, false, cancellation.token());
    ASSERT_TRUE(test::waitUntil([&] { return !posts().isEmpty(); }));
    cancellation.cancel();
    EXPECT_THROW(test::run(std::move(running)), CancellationError);
    // The stand-in saw the connection go, long before its answer was due.
    EXPECT_TRUE(test::waitUntil([&] { return posts().value(0).closedEarly; }));
    // A cancellation is no connection failure.
    EXPECT_EQ(client->lastConnectionFailure(), std::nullopt);
    // The connection was ended by the client itself, so the session is still good and must not be
    // replaced; compare a passed deadline, which does raise the generation.
    EXPECT_EQ(client->sessionGeneration(), 0);
    // The server is told which request was cancelled.
    ASSERT_TRUE(test::waitUntil([&] { return posts().size() == 2; })) << loggedRequests();
    // The notice names the cancelled call by its id, 1 as the only request of this client so far,
    // and has no id itself since it is a notification. It is a second post, sent after the first
    // one was aborted.
    const JSONValue notice = bodyOf(posts().at(1));
    EXPECT_EQ(notice[u"method"], JSONValue(QStringLiteral("notifications/cancelled")));
    EXPECT_EQ(notice[u"params"][u"requestId"], JSONValue(1));
    EXPECT_EQ(notice.find(u"id"), nullptr);

    // A token cancelled beforehand sends nothing.
    service().reset();
    // Reuses the source cancelled above. The token is looked at before anything goes out, so the
    // cancellation comes without a single post, and no notice follows for a request the server
    // never saw.
    EXPECT_THROW(test::run(client->request(QStringLiteral("probe"), std::nullopt, std::nullopt, true, cancellation.token())),
                 CancellationError);
    EXPECT_TRUE(posts().isEmpty());
}

TEST_F(MCPClientTest, TheIdleLimitAndTheWholeExchangeLimitApplyApart)
{
    // Mind the units: the idle limit is in milliseconds, as Qt takes it, and the deadline for the
    // whole exchange in seconds.
    struct Case {
        const char *name;
        QString path;
        int idleMilliseconds;
        double deadline;
        bool answered;
    };
    // In the first row data comes every 100 ms for 1500 ms, so neither the 400 ms of silence nor
    // the 10 s in all is reached. In the second, 1500 ms of silence exceed 400. In the third the
    // idle limit of 10000 ms plays no part, and the 1.0 s for the whole ends a stream that would
    // run for 3000 ms.
    const Case cases[] = {
        {"data keeps coming: the idle limit is never reached", QStringLiteral("/raw/trickle?ms=1500&every=100"), 400, 10, true},
        {"silence past the idle limit", QStringLiteral("/raw/slow?ms=1500"), 400, 10, false},
        {"data keeps coming past the whole limit", QStringLiteral("/raw/trickle?ms=3000&every=100"), 10000, 1.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        auto client = makeClient(https(c.path));
        QNetworkRequest request(https(c.path));
        // Qt aborts the transfer when no data has moved for this long, and each arrival starts the
        // time anew. The request is built by hand and given to exchange() directly so that this
        // limit can be set apart from the deadline.
        request.setTransferTimeout(c.idleMilliseconds);
        try {
            const HTTPResponse response = test::run(client->exchange(request, "{}", c.deadline));
            EXPECT_TRUE(c.answered);
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(JSONValue::parse(response.body)[u"result"][u"trickled"], JSONValue(1500));
        } catch (const MCPClientError &error) {
            EXPECT_FALSE(c.answered);
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
            // Whichever of the two limits is hit, the caller gets the same failure, and the
            // connection is closed on the service's side as well.
            EXPECT_EQ(client->lastConnectionFailure(), URLFailure::timedOut);
            EXPECT_TRUE(test::waitUntil([&] { return posts().value(0).closedEarly; }));
        }
    }
}

TEST_F(MCPClientTest, ExchangesFailingOnOneSessionReplaceItOnce)
{
    auto client = makeClient(https(QStringLiteral("/raw/close")));
    // Kept for comparison only and never dereferenced, because a replaced session may already be
    // deleted by the time the test looks.
    QNetworkAccessManager *const first = client->session();
    // Both requests start on the session of generation 0 before either has failed. The first
    // failure replaces that session; the second belongs to a session that is no longer current, so
    // it must not throw away the new one. That gives generation 1, not 2.
    auto one = client->request(QStringLiteral("a"), std::nullopt);
    auto two = client->request(QStringLiteral("b"), std::nullopt);
    EXPECT_EQ(expectClientError(std::move(one)).errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(expectClientError(std::move(two)).errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(client->sessionGeneration(), 1);
    EXPECT_NE(client->session(), first);
    EXPECT_EQ(client->lastConnectionFailure(), URLFailure::networkConnectionLost);
}

TEST_F(MCPClientTest, ADeadlinePassedIsATimeoutThatReplacesTheSession)
{
    auto client = makeClient(https(QStringLiteral("/raw/slow?ms=5000")));
    // 0.3 s against an answer that takes 5 s, so the deadline always comes first, with room to
    // spare on a slow machine.
    const MCPClientError error = expectClientError(client->request(QStringLiteral("probe"), std::nullopt, 0.3));
    EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(client->lastConnectionFailure(), URLFailure::timedOut);
    EXPECT_EQ(client->sessionGeneration(), 1);
    // The request was aborted, not left to run: the stand-in saw its connection close.
    EXPECT_TRUE(test::waitUntil([&] { return posts().value(0).closedEarly; }));
    // A host that is not a site host is never counted.
    EXPECT_EQ(site.timeoutCount(), 0);
}

TEST_F(MCPClientTest, ATimeoutOnAnInternationalSiteHostIsCounted)
{
    MemoryDefaults store;
    // The first name is the international domain, the second the regional one. Giving the
    // service's own loopback names to these roles makes it count as a site host, which the names
    // of the fixture never do.
    SiteDomain local(store, {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    const QString port = QString::number(service().httpsBase().port());
    auto client = makeClient(QUrl(u"https://localhost:" + port + u"/raw/slow?ms=3000"));
    client->setSiteDomain(&local);
    EXPECT_EQ(expectClientError(client->request(QStringLiteral("probe"), std::nullopt, 0.3)).errorCase(),
              MCPClientError::Case::connectionLost);
    // Polled instead of checked once, as the count need not be there yet at the moment the error
    // reaches the caller.
    EXPECT_TRUE(test::waitUntil([&] { return local.timeoutCount() == 1; }));
    // One timeout is only counted; the domain stays as it was. An unreachable host, in contrast,
    // switches it at once, as the next test shows.
    EXPECT_EQ(local.current(), QStringLiteral("localhost"));
}

TEST_F(MCPClientTest, AnUnreachableSiteHostIsTriedOnceOnTheOtherDomain)
{
    // The regional "domain" is the stand-in's own loopback address, so the repeat lands.
    MemoryDefaults store;
    SiteDomain reachable(store, {QStringLiteral("intl-site.invalid"), QStringLiteral("127.0.0.1")});
    const QString port = QString::number(service().httpsBase().port());
    auto client = makeClient(QUrl(u"https://www.intl-site.invalid:" + port + u"/raw/reply/ok"));
    client->setSiteDomain(&reachable);
    LogCapture log;
    EXPECT_EQ(test::run(client->request(QStringLiteral("probe"), std::nullopt)), JSONValue::parse(R"({"ok":true})"));
    EXPECT_EQ(log.count(QStringLiteral("site unreachable on intl-site.invalid: ")), 1);
    EXPECT_TRUE(log.mentions(QStringLiteral("; trying the other")));
    EXPECT_EQ(reachable.current(), QStringLiteral("127.0.0.1"));
    // The repeat succeeded, and that clears the failure noted for the first attempt: to the caller
    // the request simply worked.
    EXPECT_EQ(client->lastConnectionFailure(), std::nullopt);
    // The first attempt never got past the name lookup, so the service saw the repeat alone.
    EXPECT_EQ(posts().size(), 1);

    // Both unreachable: one switch, one repeat, no third attempt back on the first domain.
    auto lost = makeClient(QUrl(u"https://intl-site.invalid:" + port + u"/raw/reply/ok"));
    const MCPClientError error = expectClientError(lost->request(QStringLiteral("probe"), std::nullopt));
    EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(lost->lastConnectionFailure(), URLFailure::cannotFindHost);
    // The switch stays although the repeat failed too: the client does not return to the first
    // domain within the same request.
    EXPECT_EQ(site.current(), QStringLiteral("regional-site.invalid"));
}

TEST_F(MCPClientTest, AGatewayStatusFromASiteHostKeepsTheDomainAndResetsTheTimeoutCount)
{
    MemoryDefaults store;
    SiteDomain local(store, {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    auto neverAsked = [](QString) -> QCoro::Task<bool> { co_return false; };
    // Two timeouts are put in beforehand, so that the reset can be seen: the count has to go from
    // 2 to 0, where a count of 0 from the start would prove nothing.
    test::run(local.noteTimeout(QStringLiteral("localhost"), neverAsked));
    test::run(local.noteTimeout(QStringLiteral("localhost"), neverAsked));
    ASSERT_EQ(local.timeoutCount(), 2);

    const QString port = QString::number(service().httpsBase().port());
    auto client = makeClient(QUrl(u"https://localhost:" + port + u"/raw/status/502?body=upstream%20down"));
    client->setSiteDomain(&local);
    LogCapture log;
    const MCPClientError error = expectClientError(client->request(QStringLiteral("probe"), std::nullopt));
    EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(error.text(), QStringLiteral("HTTP 502"));
    EXPECT_EQ(local.current(), QStringLiteral("localhost"));
    // A 502 fails the request but is still an answer that came over the connection, so it breaks
    // the run of timeouts and gives no ground to change the domain.
    EXPECT_EQ(local.timeoutCount(), 0);
    EXPECT_EQ(posts().size(), 1);
    EXPECT_TRUE(log.mentions(QStringLiteral("gateway 502 upstream down")));
}

// MARK: - Resumed event streams

class MCPClientResumeTest : public MCPClientTest {
protected:
    // The scenario has to be set before the handshake, which itself leaves no resume in the log.
    // The sleeper is given to the client so that the waits before a resume can be read back from
    // it and compared with the delay the server asked for.
    std::unique_ptr<MCPClient> openClient(const QJsonObject &knobs)
    {
        service().setScenario(knobs);
        auto client = makeClient(service().httpsEndpoint());
        client->setSleeper(&sleeper);
        test::run(client->initializeSession());
        return client;
    }

    // A stream is picked up again with a GET on the endpoint, while messages are posted, so the
    // method alone tells the two apart in the log.
    QList<QAServiceLogEntry> resumes() const
    {
        QList<QAServiceLogEntry> entries;
        for (const QAServiceLogEntry &entry : service().log(0, QStringLiteral("/mcp"))) {
            if (entry.method == u"GET")
                entries.append(entry);
        }
        return entries;
    }

    // Reads the method out of each body, because the handshake's messages go to the same path and
    // would otherwise be counted too.
    int toolCalls() const
    {
        int count = 0;
        for (const auto &entry : posts(QStringLiteral("/mcp")))
            count += bodyOf(entry)[u"method"].asString() == QStringLiteral("tools/call") ? 1 : 0;
        return count;
    }

    // Takes the fixture's clock. As a member of the derived class it is constructed after that
    // clock and destroyed before it.
    TestSleeper sleeper{clock};
};

TEST_F(MCPClientResumeTest, AStreamClosedBeforeItsResultIsResumedFromItsLastEventId)
{
    // The service ends the call's stream before the result and names 250 ms as the delay before a
    // client should come back.
    auto client = openClient(QJsonObject{{QStringLiteral("closeFirstStream"), true}, {QStringLiteral("streamRetryMs"), 250}});
    const MCPCallResult result = test::run(
        client->callTool(QStringLiteral("echo"), JSONValue::Object{{QStringLiteral("text"), JSONValue("after a resume")}}));
    EXPECT_EQ(result.payload[u"content"].at(0)[u"text"].asString(), QStringLiteral("after a resume"));

    // Posted once, picked up once after the server's delay, with the id of the stream's last event.
    EXPECT_EQ(toolCalls(), 1);
    const auto resumed = resumes();
    ASSERT_EQ(resumed.size(), 1);
    const auto eventID = resumed[0].header(QStringLiteral("Last-Event-ID"));
    ASSERT_TRUE(eventID);
    EXPECT_FALSE(eventID->isEmpty());
    EXPECT_EQ(resumed[0].header(QStringLiteral("Accept")), QStringLiteral("text/event-stream"));
    EXPECT_EQ(resumed[0].header(QStringLiteral("Mcp-Session-Id")), *client->sessionID());
    EXPECT_EQ(resumed[0].header(QStringLiteral("MCP-Protocol-Version")), QStringLiteral("2025-11-25"));
    EXPECT_EQ(resumed[0].header(QStringLiteral("Authorization")), u"Bearer " + service().key());
    EXPECT_TRUE(resumed[0].body.isEmpty());
    // One wait of exactly the server's 250 ms. A second entry would mean a further attempt,
    // another value that the client used a delay of its own.
    EXPECT_EQ(sleeper.requested(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250)});
    // A stream that ended early but could be resumed is no connection failure, so the session is
    // not replaced.
    EXPECT_EQ(client->sessionGeneration(), 0);

    // Later calls of the session are read from their own streams.
    test::run(client->callTool(QStringLiteral("echo"), JSONValue::Object{{QStringLiteral("text"), JSONValue("plain")}}));
    EXPECT_EQ(resumes().size(), 1);
}

TEST_F(MCPClientResumeTest, ResumingIsBoundedAndStaysWithinTheDeadline)
{
    // Every resumed stream ends at once: three tries, then the reply is lost.
    auto client = openClient(QJsonObject{{QStringLiteral("closeFirstStream"), true}, {QStringLiteral("streamRetryMs"), 200},
                                         {QStringLiteral("endResumedStreams"), 10}});
    const MCPClientError error = expectClientError(
        client->callTool(QStringLiteral("echo"), JSONValue::Object{{QStringLiteral("text"), JSONValue("lost")}}));
    EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
    EXPECT_EQ(toolCalls(), 1);
    // Each try is one wait and one GET, three of both. The scenario would end ten resumed streams,
    // so it is the client's own bound that stops it. The call itself is posted once: it may have
    // taken effect already, and a resume only fetches its answer.
    EXPECT_EQ(resumes().size(), 3);
    EXPECT_EQ(sleeper.sleepCount(), 3);
    EXPECT_EQ(client->lastConnectionFailure(), URLFailure::networkConnectionLost);
    EXPECT_EQ(client->sessionGeneration(), 1);

    // A delay that would end past the deadline is not waited for.
    service().reset();
    auto hurried = openClient(QJsonObject{{QStringLiteral("closeFirstStream"), true}, {QStringLiteral("streamRetryMs"), 7000}});
    // The sleeper is shared by both clients of this test and already holds the three waits from
    // above, so the check below is for no change, not for zero.
    const int sleepsBefore = sleeper.sleepCount();
    // The server asks for 7000 ms while the whole call has 1.0 s. The client gives up at once: no
    // wait, no GET, and the error does not come later than it must.
    EXPECT_EQ(expectClientError(hurried->callTool(QStringLiteral("echo"),
                                                  JSONValue::Object{{QStringLiteral("text"), JSONValue("late")}}, 1.0))
                  .errorCase(),
              MCPClientError::Case::connectionLost);
    EXPECT_EQ(sleeper.sleepCount(), sleepsBefore);
    EXPECT_TRUE(resumes().isEmpty());
    EXPECT_EQ(toolCalls(), 1);
}

// MARK: - Credential refresh

TEST_F(MCPClientTest, A401OnAnOAuthProviderRefreshesOnceAndRepeatsOnce)
{
    for (const bool renewalAccepted : {true, false}) {
        SCOPED_TRACE(renewalAccepted ? "renewed token accepted" : "renewed token refused too");
        service().reset();
        refreshCalls = 0;
        saved.clear();
        // The refresh callback reads this value when it runs, so it has to be set for each pass
        // before the client sends anything.
        renewedAccessToken = renewalAccepted ? service().key() : QStringLiteral("still-wrong");
        MCPStoredCredential credential;
        // No expiry time is given, so the client has no reason to renew before sending. The
        // refresh can only come from the 401.
        credential.oauth = oauthCredential(QStringLiteral("stale-token"), QStringLiteral("refresh-1"), std::nullopt);
        auto client = makeClient(service().httpsEndpoint(), Kind::oauth, credential);

        if (renewalAccepted) {
            test::run(client->initializeSession());
            EXPECT_EQ(client->credential()->oauth->accessToken, service().key());
            ASSERT_EQ(saved.size(), 1);
            EXPECT_EQ(saved[0].first, QStringLiteral("mcp:6F1C2A9E-0D4B-4C39-9A57-1B2C3D4E5F60"));
            // What was saved must parse back to the very credential the client now holds;
            // otherwise the next start would load something else than what worked.
            EXPECT_EQ(MCPStoredCredential::fromKeychainValue(saved[0].second), client->credential());
        } else {
            EXPECT_EQ(expectClientError(client->initializeSession()).errorCase(), MCPClientError::Case::unauthorized);
        }
        EXPECT_EQ(refreshCalls, 1);
        // initialize refused, initialize repeated, then (when accepted) the notification and the tool listing.
        const auto sent = posts(QStringLiteral("/mcp"));
        ASSERT_EQ(sent.size(), renewalAccepted ? 4 : 2);
        EXPECT_EQ(sent[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer stale-token"));
        EXPECT_EQ(sent[1].header(QStringLiteral("Authorization")), u"Bearer " + renewedAccessToken);
        // The repeat is the same message under the same id with only the Authorization header
        // changed. A second 401 ends it, as the refused pass shows with two posts and one refresh.
        EXPECT_EQ(bodyOf(sent[1])[u"id"], JSONValue(1));
    }
}

TEST_F(MCPClientTest, A401WithoutARefreshableOAuthTokenFailsAtOnce)
{
    MCPStoredCredential wrongKey;
    wrongKey.secret = QStringLiteral("wrong-key");
    MCPStoredCredential noRefreshToken;
    noRefreshToken.oauth = oauthCredential(QStringLiteral("stale-token"), std::nullopt, std::nullopt);
    // Two reasons not to refresh: a wrong key has nothing to renew, and the OAuth token came
    // without a refresh token.
    for (const auto &[kind, credential] : {std::pair{Kind::bearer, wrongKey}, std::pair{Kind::oauth, noRefreshToken}}) {
        service().reset();
        refreshCalls = 0;
        auto client = makeClient(service().httpsEndpoint(), kind, credential);
        EXPECT_EQ(expectClientError(client->initializeSession()).errorCase(), MCPClientError::Case::unauthorized);
        // After a 401 the refresher is not even asked when there is no refresh token. Before
        // sending it is different: there an expiring token without one does reach the refresher,
        // and its refusal goes to the caller.
        EXPECT_EQ(refreshCalls, 0);
        EXPECT_EQ(posts().size(), 1);
    }
}

TEST_F(MCPClientTest, TokensAreRenewedBeforeSendingWhenLessThanAMinuteIsLeft)
{
    struct Case {
        const char *name;
        std::optional<qint64> secondsLeft;
        bool hasRefreshToken;
        bool refreshes;
    };
    // The limit is strict: 59 s left renews, exactly 60 s does not. A token without an expiry time
    // is used as it is. In the last row the refresher is asked and refuses, and that row leaves
    // the loop early, so its `refreshes` value is not compared.
    const Case cases[] = {
        {"59 s left", 59, true, true},
        {"exactly 60 s left", 60, true, false},
        {"expired an hour ago", -3600, true, true},
        {"no expiry time", std::nullopt, true, false},
        {"expiring without a refresh token", 30, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        refreshCalls = 0;
        saved.clear();
        renewedAccessToken = QStringLiteral("renewed-token");
        MCPStoredCredential credential;
        std::optional<QDateTime> expiresAt;
        if (c.secondsLeft)
            expiresAt = clock.currentDateTime().addSecs(*c.secondsLeft);
        credential.oauth = oauthCredential(QStringLiteral("current-token"),
                                           c.hasRefreshToken ? std::optional<QString>(QStringLiteral("refresh-1")) : std::nullopt,
                                           expiresAt);
        auto client = makeClient(https(QStringLiteral("/raw/reply/ok")), Kind::oauth, credential);
        LogCapture log;
        if (!c.hasRefreshToken) {
            // The refresher's own exception comes through unchanged, not wrapped in an
            // MCPClientError. Nothing is sent with the old token, and the stored credential stays
            // as it was.
            EXPECT_THROW(test::run(client->request(QStringLiteral("probe"), std::nullopt)), RefreshRefused);
            EXPECT_TRUE(posts().isEmpty());
            EXPECT_EQ(client->credential(), credential);
            continue;
        }
        test::run(client->request(QStringLiteral("probe"), std::nullopt));
        EXPECT_EQ(refreshCalls, c.refreshes ? 1 : 0);
        const auto sent = posts();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].header(QStringLiteral("Authorization")),
                  c.refreshes ? QStringLiteral("Bearer renewed-token") : QStringLiteral("Bearer current-token"));
        EXPECT_EQ(saved.size(), c.refreshes ? 1 : 0);
        EXPECT_EQ(log.count(QStringLiteral("refresh ok Stand-in")), c.refreshes ? 1 : 0);
        EXPECT_FALSE(log.mentions(QStringLiteral("renewed-token")));
        EXPECT_FALSE(log.mentions(QStringLiteral("refresh-1")));
    }
}

TEST_F(MCPClientTest, AFailedRenewalKeepsTheCredentialAndSendsNothing)
{
    // The token has 10 s left and does have a refresh token, so the refresher is called and gets
    // past its first check before it fails.
    refreshFails = true;
    MCPStoredCredential credential;
    credential.oauth = oauthCredential(QStringLiteral("current-token"), QStringLiteral("refresh-1"),
                                       clock.currentDateTime().addSecs(10));
    auto client = makeClient(https(QStringLiteral("/raw/reply/ok")), Kind::oauth, credential);
    LogCapture log;
    EXPECT_THROW(test::run(client->request(QStringLiteral("probe"), std::nullopt)), std::runtime_error);
    EXPECT_EQ(client->credential(), credential);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(posts().isEmpty());
    // Tells this failure from RefreshRefused, which the EXPECT_THROW above would accept too
    // because it derives from std::runtime_error.
    EXPECT_TRUE(log.mentions(QStringLiteral("refresh failed Stand-in: token endpoint said no")));
}

TEST_F(MCPClientTest, OtherStrategiesNeverRefresh)
{
    for (const Kind kind : {Kind::bearer, Kind::apiKey, Kind::basic, Kind::providerBootstrap, Kind::none}) {
        MCPStoredCredential credential;
        credential.secret = service().key();
        credential.username = QStringLiteral("user");
        credential.password = QStringLiteral("password");
        // Expired and with a refresh token, so everything but the kind of authentication speaks
        // for a refresh. The count of 0 at the end then rests on the kind alone.
        credential.oauth = oauthCredential(QStringLiteral("t"), QStringLiteral("r"), clock.currentDateTime().addSecs(-10));
        auto client = makeClient(https(QStringLiteral("/raw/reply/ok")), kind, credential);
        // Asks for a refresh directly, which for these kinds has to end quietly without calling
        // the refresher, not with an error.
        test::run(client->refreshCredential(true));
        test::run(client->request(QStringLiteral("probe"), std::nullopt));
    }
    EXPECT_EQ(refreshCalls, 0);
}

TEST_F(MCPClientTest, ASessionIsRetiredOnlyOnceItsTokenRefreshHasEnded)
{
    // The refresh talks to the network on the client's session and takes a while; meanwhile an exchange on the
    // same session loses its connection and the session is replaced.
    QPointer<QNetworkAccessManager> refreshedOn;
    // Replaced before makeClient, so the client gets this version. It works on the session the
    // client passes in, which ties a running refresh to that session's lifetime.
    services.refresh = [this, &refreshedOn](MCPOAuthCredential credential,
                                            QNetworkAccessManager *session) -> QCoro::Task<MCPOAuthCredential> {
        refreshedOn = session;
        QNetworkRequest request(https(QStringLiteral("/raw/slow?ms=800")));
        auto exchanged = performHTTPExchange(session, request, "{}", HTTPExchangeLimits{});
        const HTTPResponse response = co_await exchanged;
        if (response.statusCode != 200)
            throw std::runtime_error("token endpoint failed");
        credential.accessToken = QStringLiteral("renewed-token");
        co_return credential;
    };
    MCPStoredCredential credential;
    // Without an expiry time the probe below sends straight away and does not wait for a refresh,
    // so it can fail while the one under way still runs.
    credential.oauth = oauthCredential(QStringLiteral("current-token"), QStringLiteral("refresh-1"), std::nullopt);
    auto client = makeClient(https(QStringLiteral("/raw/close")), Kind::oauth, credential);
    QNetworkAccessManager *const first = client->session();

    auto refreshing = client->refreshCredential(true);
    // The refresh must have its request out on the first session before that session is replaced,
    // or the test would not cover the overlap.
    ASSERT_TRUE(test::waitUntil([&] { return !posts(QStringLiteral("/raw/slow")).isEmpty(); }));
    EXPECT_EQ(expectClientError(client->request(QStringLiteral("probe"), std::nullopt)).errorCase(),
              MCPClientError::Case::connectionLost);
    EXPECT_EQ(client->sessionGeneration(), 1);
    EXPECT_NE(client->session(), first);

    test::run(std::move(refreshing));
    EXPECT_EQ(client->credential()->oauth->accessToken, QStringLiteral("renewed-token"));
    // Deleting a QNetworkAccessManager aborts the replies that run on it. An exchange that was not
    // closed early shows that the old session outlived its replacement until the refresh had its
    // answer.
    EXPECT_FALSE(posts(QStringLiteral("/raw/slow")).value(0).closedEarly);
    // Retired once nothing uses it any more.
    EXPECT_TRUE(test::waitUntil([&] { return refreshedOn.isNull(); }));
}

// MARK: - Paging of the tool list

// A service of 256 tools, each described in a megabyte (and a text of its schema too), is kept with each text cut to
// what the program keeps of a server's text: kept whole, they cost half a gigabyte at every start. The values its
// schema names stay whole.
TEST_F(MCPClientTest, AListingsLongTextsAreKeptCut)
{
    // Two texts of this length per tool make about 2 MiB, so a page of 13 tools comes to some 26
    // MiB, below the 32 MiB the client reads of one answer. All 256 tools need 20 pages (19 × 13 =
    // 247), which is also the most pages a listing may take.
    constexpr int kLong = 1024 * 1024;
    // Pages of 13 tools: each page within what the client reads of one answer.
    auto client = makeClient(https(u"/paging?tools=256&pageSize=13&longTexts=" + QString::number(kLong)));
    const MCPServerInfo info = test::run(client->initializeSession());
    ASSERT_EQ(info.tools.size(), 256u);
    // The expected text comes from the same function the client's result is compared with, so the
    // length is checked separately: it proves that the text really was cut, and exactly to the
    // limit.
    const QString cut = shownToolText(QString(kLong, u'd'), kLongestKeptToolText);
    ASSERT_EQ(cut.size(), kLongestKeptToolText);
    for (const MCPTool &tool : info.tools) {
        EXPECT_EQ(tool.description, cut);
        const JSONValue &words = tool.inputSchema[u"properties"][u"words"];
        EXPECT_EQ(words[u"description"].asString(), cut);
        EXPECT_EQ(words[u"title"].asString(), shownToolText(QString(20000, u'd'), kLongestKeptToolText));
        ASSERT_TRUE(words[u"enum"].isArray());
        // The title and this value are both 20000 letters long. The title goes through the cut,
        // but a value of an enum is something a call has to send back exactly, so it keeps its
        // full length.
        EXPECT_EQ(words[u"enum"].at(0).asString(), QString(20000, u'd'));
    }
}

TEST_F(MCPClientTest, ToolListingFollowsCursorsWithinItsLimits)
{
    // A tool that cannot be offered is left out with why, and the rest serve: the server is never refused for it.
    using Reason = MCPLeftOutTool::Reason;
    struct Case {
        QString query;
        int tools = 0;
        int pages = 0;
        std::vector<MCPLeftOutTool> leftOut;
        // Whether the listing still pointed further after the last page read (it says so on the service's row).
        bool cut = false;
    };
    // For both over-long cases the tool is reported under a name of 128 letters, so a huge name
    // does not reach the list of left-out tools at its full length.
    const QString longName = QString(128, u't');
    // 256 tools at 100 a page take three pages (100, 100, 56); the 257th is left out with its
    // reason. A listing also ends after 20 pages: 25 tools at one a page stop at 20 and are marked
    // cut, while exactly 20 are not, as no cursor follows the last. With endless cursors the 3
    // tools are kept and the page limit ends it. An empty cursor means there is no next page.
    const Case cases[] = {
        {QStringLiteral("tools=256&pageSize=100"), 256, 3, {}},
        {QStringLiteral("tools=257"), 256, 1, {{QStringLiteral("tool_257"), Reason::tooMany}}},
        {QStringLiteral("tools=257&pageSize=100"), 256, 3, {{QStringLiteral("tool_257"), Reason::tooMany}}},
        {QStringLiteral("tools=25&pageSize=1"), 20, 20, {}, true},
        {QStringLiteral("tools=3&pageSize=1&endless=1"), 3, 20, {}, true},
        {QStringLiteral("tools=20&pageSize=1"), 20, 20, {}},
        {QStringLiteral("tools=2&emptyCursor=1"), 2, 1, {}},
        {QStringLiteral("tools=5&pageSize=2&cursor=number"), 5, 3, {}},
        {QStringLiteral("tools=3&names=dup"), 2, 1, {{QStringLiteral("tool_001"), Reason::sameName}}},
        {QStringLiteral("tools=3&names=empty"), 2, 1, {{QString(), Reason::noName}}},
        {QStringLiteral("tools=3&names=long"), 2, 1, {{longName, Reason::nameTooLong}}},
        {QStringLiteral("tools=3&names=huge"), 2, 1, {{longName, Reason::nameTooLong}}},
        {QStringLiteral("tools=3&names=none"), 2, 1, {{QString(), Reason::noName}}},
        {QStringLiteral("tools=3&names=max"), 3, 1, {}},
        {QStringLiteral("tools=3&noSchema=1"), 2, 1, {{QStringLiteral("tool_001"), Reason::noInputSchema}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        service().reset();
        auto client = makeClient(https(u"/paging?" + c.query));
        const MCPServerInfo info = test::run(client->initializeSession());
        EXPECT_EQ(int(info.tools.size()), c.tools);
        EXPECT_EQ(info.leftOut, c.leftOut);
        EXPECT_EQ(info.toolListCut, c.cut);
        QList<JSONValue> pages;
        for (const auto &entry : posts(QStringLiteral("/paging"))) {
            if (bodyOf(entry)[u"method"].asString() == QStringLiteral("tools/list"))
                pages.append(bodyOf(entry)[u"params"]);
        }
        EXPECT_EQ(pages.size(), c.pages);
        // The first request has empty parameters, with no cursor member at all; only the following
        // ones carry the cursor of the page before.
        if (!pages.isEmpty()) {
            EXPECT_EQ(pages[0], JSONValue(JSONValue::Object{}));
        }
        // Number cursors go back as their plain text.
        if (c.query.contains(u"cursor=number") && pages.size() == 3) {
            EXPECT_EQ(pages[1], JSONValue::parse(R"({"cursor":"2"})"));
            EXPECT_EQ(pages[2], JSONValue::parse(R"({"cursor":"4"})"));
        }
    }
}

TEST_F(MCPClientTest, TheHandshakeKeepsWhatTheServerSaysOfItself)
{
    struct Case {
        QString query;
        std::optional<QString> protocolVersion;
        QString name;
        std::optional<QString> version;
        std::optional<QString> instructions;
    };
    const Case cases[] = {
        {QStringLiteral("protocol=2025-06-18&instructions=Be%20brief"), QStringLiteral("2025-06-18"),
         QStringLiteral("paging-standin"), QStringLiteral("2.0.0"), QStringLiteral("Be brief")},
        {QStringLiteral("serverInfo=none"), QStringLiteral("2025-11-25"), QStringLiteral("Stand-in"), std::nullopt, std::nullopt},
        // A failed notification does not stop the listing.
        {QStringLiteral("notifyFail=500"), QStringLiteral("2025-11-25"), QStringLiteral("paging-standin"),
         QStringLiteral("2.0.0"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        service().reset();
        auto client = makeClient(https(u"/paging?tools=1&" + c.query));
        const MCPServerInfo info = test::run(client->initializeSession());
        EXPECT_EQ(client->protocolVersion(), c.protocolVersion);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.instructions, c.instructions);
        const auto sent = posts(QStringLiteral("/paging"));
        // Three posts in every row, the failed notification included: initialize, the
        // notification, and tools/list, whose header then shows the agreed version.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[2].header(QStringLiteral("MCP-Protocol-Version")), c.protocolVersion);
    }

    // A handshake that names no version, or one the client does not speak, opens no session: nothing more is sent.
    const struct {
        const char *query;
        QString message;
    } refused[] = {
        {"protocol=none", QStringLiteral("The server's answer could not be read.")},
        {"protocol=2099-12-31", QStringLiteral("This server speaks MCP 2099-12-31, which this version of Vemaris does not "
                                               "(it speaks MCP 2025-11-25, 2025-06-18, 2025-03-26).")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.query);
        service().reset();
        auto client = makeClient(https(u"/paging?tools=1&" + QString::fromLatin1(c.query)));
        EXPECT_EQ(expectClientError(client->initializeSession()).message(), c.message);
        // Only initialize went out. Neither the notification nor the listing may follow once the
        // version is refused, and the client keeps no version.
        EXPECT_EQ(posts(QStringLiteral("/paging")).size(), 1);
        EXPECT_EQ(client->protocolVersion(), std::nullopt);
    }
}

// MARK: - Shared reads

namespace {

// The arguments are part of the key under which reads are shared, so defaults are left out, not
// sent as 0 or false. It follows that a call with a delay of 400 and one without are different
// reads: to meet an earlier answer, a test has to repeat the same delay.
JSONValue::Object probeArguments(const QString &topic, int delayMs = 0, bool fail = false)
{
    JSONValue::Object arguments{{QStringLiteral("topic"), JSONValue(topic)}};
    if (delayMs > 0)
        arguments.emplace(QStringLiteral("delayMs"), JSONValue(delayMs));
    if (fail)
        arguments.emplace(QStringLiteral("fail"), JSONValue(true));
    return arguments;
}

// The text has the form "a run 1", where the number counts how often the service ran the read for
// that topic. An unchanged number therefore means a reused answer. A result without text gives an
// empty string, which fails the comparison instead of crashing.
QString textOf(const MCPCallResult &result)
{
    return result.payload[u"content"].at(0)[u"text"].asString().value_or(QString());
}

} // namespace

// Checks when the answers of read calls are joined, reused or thrown away, judged from two sides:
// the run number in the answer and the number of tools/call posts. Each test starts with a
// finished handshake and empty tables, and begins calls without awaiting them to make them
// overlap. The client is a member of this derived class, so it is destroyed before the clock and
// site domain it points to.
class MCPClientSharedReadTest : public MCPClientTest {
protected:
    void SetUp() override
    {
        MCPClientTest::SetUp();
        client = makeClient(service().httpsEndpoint());
        test::run(client->initializeSession());
    }

    // The last argument asks for sharing; the tool's name also has to be one that isSharedRead
    // accepts. The task returned is already running, so two calls in a row overlap unless the
    // first is awaited in between.
    QCoro::Task<MCPCallResult> shared(const QString &topic, int delayMs = 0, bool fail = false)
    {
        return client->callTool(QStringLiteral("read_client_probe"), probeArguments(topic, delayMs, fail), std::nullopt,
                                false, true);
    }

    // Leaves out the handshake posts that SetUp made on the same path.
    int toolCalls() const
    {
        int count = 0;
        for (const auto &entry : posts(QStringLiteral("/mcp")))
            count += bodyOf(entry)[u"method"].asString() == QStringLiteral("tools/call") ? 1 : 0;
        return count;
    }

    std::unique_ptr<MCPClient> client;
};

TEST_F(MCPClientSharedReadTest, IdenticalCallsInFlightJoinOneRequest)
{
    LogCapture log;
    // The delay of 300 ms keeps the first call unanswered while the second is made, so the second
    // has to join a running request and cannot be served from a stored answer.
    auto first = shared(QStringLiteral("a"), 300);
    auto second = shared(QStringLiteral("a"), 300);
    const MCPCallResult one = test::run(std::move(first));
    const MCPCallResult two = test::run(std::move(second));
    EXPECT_EQ(textOf(one), QStringLiteral("a run 1"));
    EXPECT_EQ(two, one);
    EXPECT_EQ(toolCalls(), 1);
    EXPECT_EQ(log.count(QStringLiteral("shared join tool=read_client_probe")), 1);
}

TEST_F(MCPClientSharedReadTest, ACallerThatCancelsStopsWaitingWhileTheSharedCallRunsOn)
{
    CancellationSource cancellation;
    // The caller that gives up is the one whose call sent the request. The request therefore must
    // not hang on that caller's token, or the second caller would lose its answer too.
    auto first = client->callTool(QStringLiteral("read_client_probe"), probeArguments(QStringLiteral("c"), 400),
                                  std::nullopt, false, true, cancellation.token());
    auto second = shared(QStringLiteral("c"), 400);
    cancellation.cancel();
    EXPECT_THROW(test::run(std::move(first)), CancellationError);
    EXPECT_EQ(textOf(test::run(std::move(second))), QStringLiteral("c run 1"));
    EXPECT_EQ(toolCalls(), 1);
    // Its answer is kept for the next identical call.
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("c"), 400))), QStringLiteral("c run 1"));
}

TEST_F(MCPClientSharedReadTest, AnswersAreReusedForLessThanThreeSeconds)
{
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 1"));
    clock.advance(std::chrono::milliseconds(2000));
    LogCapture log;
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 1"));
    EXPECT_EQ(log.count(QStringLiteral("shared hit tool=read_client_probe")), 1);
    // 2000 + 999 ms is still below 3000 and reuses the answer; one more millisecond reaches the
    // limit and sends the read again. The age counts from the first answer: the hit at 2000 ms did
    // not start it anew.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 1"));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 2"));
    EXPECT_EQ(toolCalls(), 2);
}

TEST_F(MCPClientSharedReadTest, AWriteClearsTheCacheAndAnUnsharedReadDoesNot)
{
    test::run(shared(QStringLiteral("a")));
    const qint64 generation = client->writeGeneration();
    // An unshared call of a shared-read tool neither reads nor empties the cache.
    test::run(client->callTool(QStringLiteral("read_client_probe"), probeArguments(QStringLiteral("a"))));
    EXPECT_EQ(client->writeGeneration(), generation);
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 1"));

    // A write counts when it is sent and again when it ends.
    LogCapture log;
    test::run(client->callTool(QStringLiteral("start_client_probe"), JSONValue::Object{{QStringLiteral("topic"), JSONValue("a")}}));
    // Raised once on sending and once at the end. Reads compare against this number, so a read
    // that overlaps any part of a write can be recognised.
    EXPECT_EQ(client->writeGeneration(), generation + 2);
    EXPECT_EQ(log.count(QStringLiteral("shared clear by=start_client_probe")), 1);
    // Run 1 was the shared read and run 2 the unshared call; the write is another tool and does
    // not count among the reads. So this is the third run, sent because the write emptied the
    // table.
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 3"));

    // With both tables empty a write still counts, silently.
    test::run(client->callTool(QStringLiteral("start_client_probe"), JSONValue::Object{{QStringLiteral("topic"), JSONValue("b")}}));
    test::run(client->callTool(QStringLiteral("start_client_probe"), JSONValue::Object{{QStringLiteral("topic"), JSONValue("b")}}));
    // Three writes at two each make 6, whether or not there was anything to clear.
    EXPECT_EQ(client->writeGeneration(), generation + 6);
    // The first write cleared run 1 and the second cleared run 3, stored just before it. The third
    // found nothing and logged nothing, so there are two lines.
    EXPECT_EQ(log.count(QStringLiteral("shared clear")), 2);
}

TEST_F(MCPClientSharedReadTest, ForgettingSharedReadsSendsTheNextIdenticalReadAgain)
{
    test::run(shared(QStringLiteral("a")));
    // Left running across the call to forgetSharedReads, so that both tables, the stored answers
    // and the reads under way, have something in them.
    auto running = shared(QStringLiteral("b"), 400);
    const qint64 generation = client->writeGeneration();
    LogCapture log;
    client->forgetSharedReads(QStringLiteral("read_production"));
    // One step, not two: there is no write here that would still have to end. The name passed in
    // only serves to say in the log who asked.
    EXPECT_EQ(client->writeGeneration(), generation + 1);
    EXPECT_EQ(log.count(QStringLiteral("shared clear by=read_production")), 1);
    // The read under way finishes for its caller, but neither it nor the earlier answer is used again.
    EXPECT_EQ(textOf(test::run(std::move(running))), QStringLiteral("b run 1"));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 2"));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("b")))), QStringLiteral("b run 2"));
}

TEST_F(MCPClientSharedReadTest, AWriteDuringASharedCallLeavesItsAnswerUnstored)
{
    // 400 ms leave time for the write to start and end while this read is still waiting. Its
    // caller gets the answer all the same.
    auto running = shared(QStringLiteral("a"), 400);
    test::run(client->callTool(QStringLiteral("start_client_probe"), JSONValue::Object{{QStringLiteral("topic"), JSONValue("w")}}));
    EXPECT_EQ(textOf(test::run(std::move(running))), QStringLiteral("a run 1"));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 2"));
}

TEST_F(MCPClientSharedReadTest, AReadSentWhileAWriteRunsIsNotUsedAfterTheWrite)
{
    // The write takes 600 ms on the service and is not awaited, so the two reads below are sent
    // and served entirely within it.
    auto write = client->callTool(QStringLiteral("start_client_probe"),
        JSONValue::Object{{QStringLiteral("topic"), JSONValue("w")}, {QStringLiteral("delayMs"), JSONValue(600)}});
    // Sent and answered while the write is still running on the service, so its answer may be from before it:
    // reused until the write ends, asked again after.
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 1"));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 1"));
    // The end of the write has to clear the table a second time. Clearing only when it was sent
    // would leave the answer stored in the meantime, which may describe the state before the
    // write.
    test::run(std::move(write));
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("a")))), QStringLiteral("a run 2"));
    // The write, the first read and the read after the write. The one in between was served from
    // the table.
    EXPECT_EQ(toolCalls(), 3);
}

TEST_F(MCPClientSharedReadTest, ErrorsAndFailuresAreNotStored)
{
    // A tool's error is a result with isError set, not an exception, so it passes through the same
    // path as an answer and has to be held back from the table there. The second identical call is
    // run 2.
    const MCPCallResult failed = test::run(shared(QStringLiteral("e"), 0, true));
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("e"), 0, true))), QStringLiteral("e run 2"));

    // Now the request itself fails. Both callers wait on one request, so its exception has to
    // reach each of them.
    service().setScenario(QJsonObject{{QStringLiteral("mcpStatus"), 500}});
    auto first = shared(QStringLiteral("f"), 0);
    auto joined = shared(QStringLiteral("f"), 0);
    EXPECT_EQ(expectClientError(std::move(first)).errorCase(), MCPClientError::Case::transport);
    EXPECT_EQ(expectClientError(std::move(joined)).errorCase(), MCPClientError::Case::transport);
    // Turns the failing status off again. The next read is run 1, since the refused request never
    // got as far as the tool, and no failure was kept for it.
    service().setScenario(QJsonObject{{QStringLiteral("mcpStatus"), 0}});
    EXPECT_EQ(textOf(test::run(shared(QStringLiteral("f")))), QStringLiteral("f run 1"));
}

// MARK: - Pure rules

TEST(MCPClientRules, SharedReadTools)
{
    struct Case {
        const char *name;
        JSONValue::Object arguments;
        bool shared;
    };
    // Names decide, in exact case and in full: "Read_scenes" and "film_status_x" are not shared.
    // agent_run is the one tool here whose arguments matter, being a read only when `action` is
    // the string "status"; a missing action or a number is treated as a write, so that in doubt
    // the cache is emptied and not kept stale.
    const Case cases[] = {
        {"read_scenes", {}, true},
        {"list_styles", {}, true},
        {"storychat_read_thread", {}, true},
        {"storychat_list_threads", {}, true},
        {"film_status", {}, true},
        {"quote_generation", {}, true},
        {"account_profile", {}, true},
        {"storychat_action_schema", {}, true},
        {"storychat_turn_status", {}, true},
        {"storychat_ensure_thread", {}, true},
        {"generation_status", {}, true},
        {"agent_log", {}, true},
        {"film_history", {}, true},
        {"agent_run", {{QStringLiteral("action"), JSONValue("status")}}, true},
        {"agent_run", {{QStringLiteral("action"), JSONValue("start")}}, false},
        {"agent_run", {}, false},
        {"agent_run", {{QStringLiteral("action"), JSONValue(1)}}, false},
        {"start_scene_generation", {}, false},
        {"Read_scenes", {}, false},
        {"film_status_x", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MCPClient::isSharedRead(QString::fromLatin1(c.name), c.arguments), c.shared);
    }
}

TEST(MCPClientRules, SharedReadKeysIgnoreMemberOrderOnly)
{
    const auto key = [](const char *json) {
        // The text has to be a JSON object, as asObject() is dereferenced without a check.
        return MCPClient::sharedReadKey(QStringLiteral("read_x"), *JSONValue::parse(QByteArray(json)).asObject());
    };
    // The order of members is ignored at every depth, also for objects inside an array. The order
    // of array elements stays part of the key, and so does the type of a value: 1 and "1" are
    // different reads.
    EXPECT_EQ(key(R"({"a":1,"b":{"c":[1,{"d":2,"e":3}],"f":true}})"), key(R"({"b":{"f":true,"c":[1,{"e":3,"d":2}]},"a":1})"));
    EXPECT_NE(key(R"({"a":1})"), key(R"({"a":1.5})"));
    EXPECT_NE(key(R"({"a":1})"), key(R"({"a":"1"})"));
    EXPECT_NE(key(R"({"a":[1,2]})"), key(R"({"a":[2,1]})"));
    // Infinity cannot be written as JSON, so there is no text to build a key from. Such arguments
    // get another key each time, even for equal input, so that two of these calls never share an
    // answer.
    const JSONValue::Object unwritable{{QStringLiteral("x"), JSONValue(std::numeric_limits<double>::infinity())}};
    EXPECT_NE(MCPClient::sharedReadKey(QStringLiteral("read_x"), unwritable),
              MCPClient::sharedReadKey(QStringLiteral("read_x"), unwritable));
}

TEST(MCPClientRules, ClientDefaults)
{
    MCPProvider provider;
    provider.id = QUuid::fromString(QStringLiteral("{6f1c2a9e-0d4b-4c39-9a57-1b2c3d4e5f60}"));
    // The callbacks are empty here, which is fine as long as nothing is sent; the test only looks
    // at the state after construction.
    MCPClient client(provider, std::nullopt, MCPCredentialServices{});
    // Made of "mcp:" and the provider's id in capitals without braces. Saved credentials are found
    // again under this name, so a change of its form would leave those already stored out of
    // reach. An account passed in, as below, replaces it entirely.
    EXPECT_EQ(client.credentialAccount(), QStringLiteral("mcp:6F1C2A9E-0D4B-4C39-9A57-1B2C3D4E5F60"));
    EXPECT_NE(client.session(), nullptr);
    EXPECT_EQ(client.sessionGeneration(), 0);
    EXPECT_EQ(client.requestID(), 0);
    EXPECT_FALSE(client.sessionID());
    EXPECT_FALSE(client.protocolVersion());
    MCPClient given(provider, std::nullopt, MCPCredentialServices{}, QStringLiteral("mcp:custom"));
    EXPECT_EQ(given.credentialAccount(), QStringLiteral("mcp:custom"));
}

TEST(MCPClientRules, SameOriginRedirects)
{
    struct Case {
        const char *from;
        const char *to;
        bool follows;
    };
    // The scheme, the host and the port have to agree; the path and the query are free. Capitals
    // in the scheme or host make no difference. The port counts as written, so an explicit 443 is
    // not the same as none, even though https would use it.
    const Case cases[] = {
        {"https://a.example/x", "https://a.example/y?z", true},
        {"https://A.example:8443/x", "HTTPS://a.EXAMPLE:8443/y", true},
        {"https://a.example/x", "http://a.example/x", false},
        {"https://a.example/x", "https://b.example/x", false},
        {"https://a.example:8443/x", "https://a.example:9443/x", false},
        {"https://a.example/x", "https://a.example:443/x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(isSameOriginRedirect(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.follows);
    }
}

TEST_F(MCPClientTest, AClientThatOutlivesItsSiteDomainsEndsItsOperationsWithoutThem)
{
    // A connection attempt can outlive the program part that gave it its site domains: the resend after the lost
    // connection must end as cancelled, not reach the domains that are gone.
    MemoryDefaults store;
    // Held by a unique_ptr so that the test can destroy it at a chosen moment while the client
    // lives on.
    auto sites = std::make_unique<SiteDomain>(store, SiteDomain::Domains{QStringLiteral("intl-site.invalid"),
                                                                         QStringLiteral("regional-site.invalid")});
    // The service waits 300 ms before it closes the connection, which leaves time to destroy the
    // domains after the request has arrived and before the client learns of the loss.
    auto client = makeClient(https(QStringLiteral("/raw/close?ms=300")));
    client->setSiteDomain(sites.get());
    // With the resend allowed, the client would normally look at the site domains and post again.
    // One post and a cancellation show that it stopped before that.
    auto running = client->request(QStringLiteral("initialize"), std::nullopt, std::nullopt, true);
    ASSERT_TRUE(test::waitUntil([&] { return !posts().isEmpty(); }));
    sites.reset();
    EXPECT_THROW(test::run(std::move(running)), CancellationError);
    EXPECT_EQ(posts().size(), 1);
}

TEST_F(MCPClientTest, DeletingTheClientEndsItsOperationsAsCancelled)
{
    auto client = makeClient(https(QStringLiteral("/raw/slow?ms=3000")));
    auto running = client->request(QStringLiteral("probe"), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !posts().isEmpty(); }));
    // The running coroutine outlives its client here. It has to notice that on waking and end with
    // CancellationError without touching the client's members; the task itself stays valid, as the
    // test owns it.
    client.reset();
    EXPECT_THROW(test::run(std::move(running)), CancellationError);
}
