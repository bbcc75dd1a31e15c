#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"

#include "tests/mcp/CuttingServer.h"
#include "tests/mcp/ScriptedServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace tessary;

namespace {

// The two ways a plain http reply is read: Qt's own unbuffered socket, and the buffered one of the MCP client's
// session. Every fault must end the same way on both.
struct PlainSession {
    const char *name;
    QNetworkAccessManager *(*make)();
};
const PlainSession kPlainSessions[] = {
    {"unbuffered", [] { return new QNetworkAccessManager; }},
    {"buffered (the MCP client's session)", &MCPClient::makeMCPSession},
};

// A server that reads each request whole and drops the connection instead of answering the first `drops` of them;
// the others get a small JSON-RPC result. It counts what it was sent.
class DroppingServer {
public:
    enum class Drop { close, reset };

    DroppingServer(int drops, Drop how)
        : m_server([dropsLeft = drops, how](const test::ScriptedRequest &) mutable -> std::optional<test::ScriptedServer::Answer> {
            if (dropsLeft > 0) {
                --dropsLeft;
                return test::ScriptedServer::Answer{{}, how == Drop::close, how == Drop::reset};
            }
            return test::ScriptedServer::json(R"({"jsonrpc":"2.0","id":1,"result":{"ok":true}})");
        })
    {
    }

    [[nodiscard]] QUrl url() const { return m_server.url(); }
    [[nodiscard]] QList<QByteArray> requestLines() const
    {
        QList<QByteArray> lines;
        for (const test::ScriptedRequest &request : m_server.requests())
            lines.append(request.requestLine());
        return lines;
    }
    [[nodiscard]] int posts() const
    {
        const QList<QByteArray> lines = requestLines();
        return int(std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("POST "); }));
    }

private:
    test::ScriptedServer m_server;
};

} // namespace

// The network stack must not post a request again by itself when the connection drops before an answer: one
// priced call would run twice. Only the client's own, documented repeats may.
TEST(HTTPExchange, AConnectionDroppedBeforeAnAnswerIsNeverPostedAgainByTheStack)
{
    for (const auto how : {DroppingServer::Drop::close, DroppingServer::Drop::reset}) {
        SCOPED_TRACE(how == DroppingServer::Drop::close ? "closed" : "reset");
        for (const PlainSession &plain : kPlainSessions) {
            SCOPED_TRACE(plain.name);
            DroppingServer server(1, how);
            const std::unique_ptr<QNetworkAccessManager> session(plain.make());
            QNetworkRequest request(server.url());
            request.setRawHeader("Content-Type", "application/json");
            try {
                test::run(performHTTPExchange(session.get(), request, R"({"jsonrpc":"2.0","id":1,"method":"x"})",
                                              HTTPExchangeLimits{}));
                ADD_FAILURE() << "the exchange was answered";
            } catch (const URLError &error) {
                EXPECT_EQ(error.failure(), URLFailure::networkConnectionLost);
            }
            EXPECT_EQ(server.posts(), 1);
        }

        MCPCredentialServices services;
        services.credentialHeaders = [](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
            return QList<std::pair<QString, QString>>{};
        };
        for (const bool resend : {false, true}) {
            SCOPED_TRACE(resend ? "the client resends once" : "no resend");
            DroppingServer server(1, how);
            MCPProvider provider;
            provider.id = QUuid::createUuid();
            provider.endpoint = server.url();
            provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::none);
            MCPClient client(provider, std::nullopt, services);
            if (resend) {
                EXPECT_EQ(test::run(client.request(QStringLiteral("tools/call"), std::nullopt, std::nullopt, true)),
                          JSONValue::parse(R"({"ok":true})"));
                EXPECT_EQ(server.posts(), 2);
            } else {
                try {
                    test::run(client.request(QStringLiteral("tools/call"), std::nullopt));
                    ADD_FAILURE() << "the request was answered";
                } catch (const MCPClientError &error) {
                    EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost);
                }
                EXPECT_EQ(server.posts(), 1);
                EXPECT_EQ(client.lastConnectionFailure(), URLFailure::networkConnectionLost);
                EXPECT_EQ(client.sessionGeneration(), 1);
            }
            EXPECT_EQ(server.requestLines().size(), server.posts());
        }
    }
}

TEST(HTTPExchange, QtReplyErrorsMapToConnectionFailureKinds)
{
    using E = QNetworkReply::NetworkError;
    struct Case {
        E error;
        URLFailure failure;
        bool connectionFailure;
        bool siteUnreachable;
    };
    const Case cases[] = {
        {E::ConnectionRefusedError, URLFailure::cannotConnectToHost, true, true},
        {E::HostNotFoundError, URLFailure::cannotFindHost, true, true},
        {E::SslHandshakeFailedError, URLFailure::secureConnectionFailed, true, true},
        {E::TimeoutError, URLFailure::timedOut, true, false},
        {E::RemoteHostClosedError, URLFailure::networkConnectionLost, true, false},
        {E::TemporaryNetworkFailureError, URLFailure::notConnectedToInternet, true, false},
        {E::UnknownNetworkError, URLFailure::notConnectedToInternet, true, false},
        {E::ProtocolFailure, URLFailure::badServerResponse, true, false},
        {E::ContentReSendError, URLFailure::networkConnectionLost, true, false},
        {E::OperationCanceledError, URLFailure::cancelled, false, false},
        {E::ProtocolUnknownError, URLFailure::unsupportedURL, false, false},
        {E::ContentNotFoundError, URLFailure::unknown, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(urlFailureFromReplyError(c.error), c.failure);
        EXPECT_EQ(isConnectionFailure(c.failure), c.connectionFailure);
        EXPECT_EQ(isSiteUnreachableFailure(c.failure), c.siteUnreachable);
    }
    EXPECT_TRUE(isSiteUnreachableFailure(URLFailure::dnsLookupFailed));
    for (const URLFailure failure : {URLFailure::resourceUnavailable, URLFailure::internationalRoamingOff,
                                     URLFailure::dataNotAllowed, URLFailure::dnsLookupFailed})
        EXPECT_TRUE(isConnectionFailure(failure));
}

// A failure keeps the network stack's words for the log; a person is told the program's sentence only, whatever
// the error is caught as.
TEST(HTTPExchange, AFailureTellsAPersonTheProgramsSentenceAndKeepsTheStacksWordsForTheLog)
{
    const std::pair<URLFailure, const char *> cases[] = {
        {URLFailure::unknown, "error:0A00010B:SSL routines::wrong version number"},
        {URLFailure::badServerResponse, "Error transferring https://example.test/mcp - server replied: "},
        {URLFailure::secureConnectionFailed, "error:0A000086:SSL routines::certificate verify failed"},
    };
    for (const auto &[failure, stack] : cases) {
        SCOPED_TRACE(stack);
        const URLError error(failure, describe(failure) + u" (" + QString::fromUtf8(stack) + u')');
        EXPECT_EQ(error.message(), describe(failure));
        EXPECT_FALSE(error.message().contains(QStringLiteral("SSL routines")));
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(stack)));
        EXPECT_TRUE(error.description().contains(QString::fromUtf8(stack)));
        EXPECT_EQ(MCPClientError::messageOf(error), describe(failure));
    }
}

TEST(HTTPExchange, HeadersMatchWithoutCaseAndPhrasesCoverEveryStatus)
{
    HTTPResponse response;
    response.headers = {{"Content-Type", "text/event-stream"}, {"mcp-session-id", "abc"}};
    EXPECT_EQ(response.header("MCP-SESSION-ID"), QByteArray("abc"));
    EXPECT_EQ(response.header("content-type"), QByteArray("text/event-stream"));
    EXPECT_FALSE(response.header("Location"));

    EXPECT_EQ(httpReasonPhrase(404), QStringLiteral("not found"));
    for (const int status : {302, 418, 531, 599})
        EXPECT_FALSE(httpReasonPhrase(status).isEmpty());
}

namespace {

using Cut = test::CuttingServer::Cut;

// HTTP/2 error codes.
constexpr quint32 kNoError = 0x0;
constexpr quint32 kInternalError = 0x2;
constexpr quint32 kCancel = 0x8;
constexpr quint32 kEnhanceYourCalm = 0xb;

struct CutCase {
    const char *name;
    Cut cut;
    quint32 errorCode = kNoError;
};

const CutCase kCutCases[] = {
    {"a body shorter than its Content-Length", Cut::shortContentLength},
    {"a chunked body without its last chunk", Cut::chunkedWithoutLastChunk},
    {"an event stream ending inside an event", Cut::eventStreamMidEvent},
    {"HTTP/2 RST_STREAM NO_ERROR mid-body", Cut::http2StreamReset, kNoError},
    {"HTTP/2 RST_STREAM CANCEL mid-body", Cut::http2StreamReset, kCancel},
    {"HTTP/2 RST_STREAM INTERNAL_ERROR mid-body", Cut::http2StreamReset, kInternalError},
    {"HTTP/2 GOAWAY NO_ERROR mid-body", Cut::http2GoAway, kNoError},
    {"HTTP/2 GOAWAY ENHANCE_YOUR_CALM mid-body", Cut::http2GoAway, kEnhanceYourCalm},
};

// HTTP/2 with prior knowledge for a server that speaks it; otherwise one of the plain http sessions.
QNetworkAccessManager *sessionFor(const test::CuttingServer &server, const PlainSession &plain)
{
    if (server.speaksHTTP2())
        return new test::HTTP2PriorKnowledgeSession;
    return plain.make();
}

// The plain sessions a cut is tried on: an HTTP/2 server meets only the one prior-knowledge session.
std::vector<PlainSession> sessionsFor(Cut cut)
{
    if (test::CuttingServer::speaksHTTP2(cut))
        return {kPlainSessions[0]};
    return {std::begin(kPlainSessions), std::end(kPlainSessions)};
}

} // namespace

// The exchange itself: a body shorter than announced, a chunked body without its last chunk, or an HTTP/2 stream
// reset or given up before its end, is never a whole answer, however the network stack reported its end.
TEST(HTTPExchange, AnAnswerEndedBeforeItsBodyIsNeverAWholeOne)
{
    for (const CutCase &c : kCutCases) {
        // A close-delimited body has nothing to hold its end against: an event stream's reader judges that one.
        if (c.cut == Cut::eventStreamMidEvent)
            continue;
        SCOPED_TRACE(c.name);
        for (const PlainSession &plain : sessionsFor(c.cut)) {
            SCOPED_TRACE(plain.name);
            for (const bool returnCut : {false, true}) {
                test::CuttingServer server(c.cut, c.errorCode);
                const std::unique_ptr<QNetworkAccessManager> session(sessionFor(server, plain));
                HTTPExchangeOptions options;
                options.returnCutReplies = returnCut;
                try {
                    const HTTPResponse response = test::run(performHTTPExchange(
                        session.get(), QNetworkRequest(server.url()), R"({"jsonrpc":"2.0","id":1,"method":"x"})",
                        HTTPExchangeLimits{}, options));
                    EXPECT_TRUE(returnCut) << "a cut answer came back as a whole one";
                    EXPECT_TRUE(response.cutShort);
                    EXPECT_EQ(response.statusCode, 200);
                    EXPECT_LT(response.body.size(), test::CuttingServer::replyBody().size());
                } catch (const URLError &error) {
                    EXPECT_FALSE(returnCut);
                    EXPECT_EQ(error.failure(), URLFailure::networkConnectionLost);
                }
                EXPECT_EQ(server.requests().size(), 1);
            }
        }
    }
}

// A stream the server resets before the answer's head, whatever the reset's code: a lost connection, the request
// sent once; through the MCP client a call that must not be sent twice (a confirmed one) is not sent again.
TEST(HTTPExchange, AnHTTP2StreamResetBeforeItsHeadIsALostConnection)
{
    MCPCredentialServices services;
    services.credentialHeaders = [](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{};
    };
    constexpr quint32 kProtocolError = 0x1;
    constexpr quint32 kRefusedStream = 0x7;
    for (const quint32 code : {kNoError, kProtocolError, kInternalError, kRefusedStream, kCancel, kEnhanceYourCalm}) {
        SCOPED_TRACE(code);
        {
            test::CuttingServer server(Cut::http2ResetBeforeHead, code);
            const std::unique_ptr<QNetworkAccessManager> session(sessionFor(server, kPlainSessions[0]));
            try {
                (void)test::run(performHTTPExchange(session.get(), QNetworkRequest(server.url()),
                    R"({"jsonrpc":"2.0","id":1,"method":"x"})", HTTPExchangeLimits{}, HTTPExchangeOptions{}));
                ADD_FAILURE() << "a reset stream came back as an answer";
            } catch (const URLError &error) {
                EXPECT_EQ(error.failure(), URLFailure::networkConnectionLost) << error.description().toStdString();
            }
            EXPECT_EQ(server.requests().size(), 1);
        }
        test::CuttingServer server(Cut::http2ResetBeforeHead, code);
        MCPProvider provider;
        provider.id = QUuid::createUuid();
        provider.endpoint = server.url();
        provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::none);
        MCPClient client(provider, std::nullopt, services, std::nullopt,
            []() -> QNetworkAccessManager * { return new test::HTTP2PriorKnowledgeSession; });
        try {
            test::run(client.request(QStringLiteral("tools/call"), std::nullopt, std::nullopt, false));
            ADD_FAILURE() << "the reset was read as an answer";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost) << error.message().toStdString();
            EXPECT_EQ(error.message(), QStringLiteral("The server is not answering."));
        }
        EXPECT_EQ(server.requests().size(), 1);
    }
}

// Through the MCP client: every cut is a lost connection, the call's one resend goes out with the same id, and
// the second cut ends the call. The server cuts at a fixed byte, so nothing here depends on timing.
TEST(HTTPExchange, ARequestCutAtAFixedByteIsALostConnectionAndSentExactlyTwice)
{
    MCPCredentialServices services;
    services.credentialHeaders = [](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{};
    };
    for (const CutCase &c : kCutCases) {
        SCOPED_TRACE(c.name);
        for (const PlainSession &plain : sessionsFor(c.cut)) {
            SCOPED_TRACE(plain.name);
            test::CuttingServer server(c.cut, c.errorCode);
            MCPProvider provider;
            provider.id = QUuid::createUuid();
            provider.endpoint = server.url();
            provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::none);
            const bool http2 = server.speaksHTTP2();
            MCPClient client(provider, std::nullopt, services, std::nullopt, [http2, plain]() -> QNetworkAccessManager * {
                return http2 ? new test::HTTP2PriorKnowledgeSession : plain.make();
            });
            try {
                test::run(client.request(QStringLiteral("tools/call"), std::nullopt, std::nullopt, true));
                ADD_FAILURE() << "the cut reply was read as an answer";
            } catch (const MCPClientError &error) {
                EXPECT_EQ(error.errorCase(), MCPClientError::Case::connectionLost) << error.message().toStdString();
            }
            ASSERT_EQ(server.requests().size(), 2);
            for (const QByteArray &body : server.requests())
                EXPECT_EQ(JSONValue::parse(body)[u"id"], JSONValue(1));
            EXPECT_EQ(client.lastConnectionFailure(), URLFailure::networkConnectionLost);
        }
    }
}

// Reading plain http buffered keeps the application's proxy: a request goes to the proxy it names, in the proxy's
// form, and without one straight to the server in the server's form.
TEST(HTTPExchange, BufferedPlainHTTPKeepsTheApplicationsProxy)
{
    test::ScriptedServer proxy([](const test::ScriptedRequest &) { return test::ScriptedServer::json(R"({"via":"proxy"})"); });
    test::ScriptedServer server([](const test::ScriptedRequest &) { return test::ScriptedServer::json(R"({"via":"server"})"); });
    const std::unique_ptr<QNetworkAccessManager> session(MCPClient::makeMCPSession());
    struct RestoreApplicationProxy {
        ~RestoreApplicationProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
    } restore;
    // Qt never proxies a loopback host, so the proxied request names another one (never looked up: the proxy answers).
    const QUrl remote(QStringLiteral("http://service.invalid/mcp"));

    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxy.url().port())));
    HTTPResponse response = test::run(performHTTPExchange(session.get(), QNetworkRequest(remote), "{}", HTTPExchangeLimits{}));
    EXPECT_EQ(response.body, QByteArray(R"({"via":"proxy"})"));
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests().front().requestLine(), QByteArray("POST http://service.invalid/mcp HTTP/1.1"));

    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    response = test::run(performHTTPExchange(session.get(), QNetworkRequest(server.url()), "{}", HTTPExchangeLimits{}));
    EXPECT_EQ(response.body, QByteArray(R"({"via":"server"})"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().requestLine(), QByteArray("POST /mcp HTTP/1.1"));
    EXPECT_EQ(proxy.requests().size(), 1);
}
