// The unauthenticated authorization probe against a tiny local HTTP server: what it sends and how each
// answer is read.
#include "Tessary/model/AuthorizationProbe.h"

#include "Tessary/mcp/MCPClientError.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace tessary;

namespace {

// Answers every request with one fixed status line and headers, after reading the whole request: a short body of
// its announced length, or with `chunked` the same body in chunks, the last one included.
class OneAnswerServer : public QObject {
public:
    explicit OneAnswerServer(QByteArray statusLine, QByteArray headers = {}, bool chunked = false)
        : m_statusLine(std::move(statusLine))
        , m_headers(std::move(headers))
        , m_chunked(chunked)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    const qsizetype end = m_request.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype lengthAt = m_request.toLower().indexOf("content-length:");
                    const qsizetype length = lengthAt < 0 ? 0 : m_request.mid(lengthAt + 15, m_request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
                    if (m_request.size() < end + 4 + length)
                        return;
                    if (m_chunked)
                        socket->write(m_statusLine + "\r\n" + m_headers
                            + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n");
                    else
                        socket->write(m_statusLine + "\r\n" + m_headers + "Content-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}");
                    socket->disconnectFromHost();
                });
            }
        });
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_server.serverPort())); }
    [[nodiscard]] const QByteArray &request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_statusLine;
    QByteArray m_headers;
    QByteArray m_request;
    bool m_chunked = false;
};

// Qt's lines while it lives.
struct QtLines {
    QtLines() { previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { lines << line; }); }
    ~QtLines() { qInstallMessageHandler(previous); }
    static inline QStringList lines;
    QtMessageHandler previous = nullptr;
};

} // namespace

// A refusal, whole or in chunks, is read by its status and let end on its own: the network stack ends it once, with
// nothing said of an error reported twice.
TEST(AuthorizationProbe, ARefusalEndsOnce)
{
    QNetworkAccessManager network;
    for (const char *statusLine : {"HTTP/1.1 503 Service Unavailable", "HTTP/1.1 429 Too Many Requests", "HTTP/1.1 502 Bad Gateway"}) {
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(std::string(statusLine) + (chunked ? ", chunked" : ", of a whole length"));
            OneAnswerServer server(statusLine, "Content-Type: application/json\r\n", chunked);
            QtLines said;
            QtLines::lines.clear();
            EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url())), false);
            // The reply let go ends and is deleted; its queued work is done by then.
            ASSERT_TRUE(test::waitUntil([&] { return network.findChildren<QNetworkReply *>().isEmpty(); }));
            EXPECT_EQ(QtLines::lines.join(u'\n').toStdString(), "");
        }
    }
}

TEST(AuthorizationProbe, ReadsOnlyTheStatus)
{
    const struct {
        const char *statusLine;
        const char *headers;
        std::optional<bool> expected;
    } cases[] = {
        {"HTTP/1.1 401 Unauthorized", "Content-Type: text/event-stream\r\n", true},
        {"HTTP/1.1 403 Forbidden", "", true},
        {"HTTP/1.1 200 OK", "", false},
        {"HTTP/1.1 204 No Content", "", false},
        // A server's own error asks for no sign-in.
        {"HTTP/1.1 500 Internal Server Error", "", false},
        {"HTTP/1.1 400 Bad Request", "", false},
    };
    QNetworkAccessManager network;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statusLine);
        OneAnswerServer server(c.statusLine, c.headers);
        EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url())), c.expected);
    }
    // No MCP server there: a path not found or taking no POST, a web page.
    for (const auto &[statusLine, headers] : {std::pair{"HTTP/1.1 404 Not Found", "Content-Type: text/html\r\n"},
             std::pair{"HTTP/1.1 404 Not Found", ""}, std::pair{"HTTP/1.1 405 Method Not Allowed", ""},
             std::pair{"HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8\r\n"}}) {
        SCOPED_TRACE(statusLine);
        OneAnswerServer server(statusLine, headers);
        try {
            (void)test::run(probeRequiresAuthorization(network, server.url()));
            ADD_FAILURE() << "taken for an MCP server";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.message(), MCPClientError::notMCPServer(0).message());
        }
    }
    // A redirection is named with where it leads, never followed nor taken for a question about signing in.
    OneAnswerServer moved("HTTP/1.1 302 Found", "Location: https://elsewhere.example.com/\r\n");
    try {
        (void)test::run(probeRequiresAuthorization(network, moved.url()));
        ADD_FAILURE() << "a redirection was taken for an answer";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("The server sent this request on to another address (https://elsewhere.example.com/). "
                           "Vemaris does not follow it there: if the service has moved, add it under its new address."));
    }
    EXPECT_EQ(moved.request().count("POST "), 1);
}

// A server that opened a session for the probe is told to end it, with its id.
TEST(AuthorizationProbe, EndsTheSessionItOpened)
{
    QNetworkAccessManager network;
    OneAnswerServer server("HTTP/1.1 200 OK", "Content-Type: application/json\r\nMcp-Session-Id: probe-7\r\n");
    EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url())), false);
    ASSERT_TRUE(test::waitUntil([&] { return server.request().contains("DELETE /mcp HTTP/1.1\r\n"); }));
    const QByteArray ending = server.request().mid(server.request().indexOf("DELETE /mcp"));
    EXPECT_TRUE(ending.toLower().contains("mcp-session-id: probe-7\r\n")) << ending.toStdString();
    EXPECT_FALSE(ending.toLower().contains("authorization:"));
}

TEST(AuthorizationProbe, SendsTheFixedUnauthenticatedInitialize)
{
    QNetworkAccessManager network;
    OneAnswerServer server("HTTP/1.1 200 OK");
    EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url())), false);
    const QByteArray request = server.request();
    EXPECT_TRUE(request.startsWith("POST /mcp HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("Content-Type: application/json\r\n"));
    EXPECT_TRUE(request.contains("Accept: application/json, text/event-stream\r\n"));
    EXPECT_FALSE(request.toLower().contains("authorization:"));
    EXPECT_FALSE(request.toLower().contains("mcp-protocol-version"));
    EXPECT_TRUE(request.endsWith(authorizationProbeBody()));
    EXPECT_EQ(authorizationProbeBody(),
        QByteArrayLiteral(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"Vemaris","version":"1"}}})"));
}

TEST(AuthorizationProbe, NoAnswerGivesNothing)
{
    QNetworkAccessManager network;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/mcp").arg(closed.serverPort()));
    closed.close();
    EXPECT_EQ(test::run(probeRequiresAuthorization(network, url)), std::nullopt);

    // A server that accepts and never answers: the time-out ends the wait.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    const QUrl silentURL(QStringLiteral("http://127.0.0.1:%1/mcp").arg(silent.serverPort()));
    EXPECT_EQ(test::run(probeRequiresAuthorization(network, silentURL, std::chrono::milliseconds(200))), std::nullopt);
}

namespace {

// Answers with a status line and headers at once, then keeps the body coming, a chunk at a time, for ever; or,
// with `headersFirst` false, trickles the status line itself so slowly that the headers never complete.
class EndlessServer : public QObject {
public:
    EndlessServer(QByteArray head, bool headersFirst)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this, head, headersFirst] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                if (headersFirst) {
                    connect(socket, &QTcpSocket::readyRead, socket, [socket, head] {
                        // Answered once the whole request is in, as a server reading its body would.
                        const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                        socket->setProperty("request", request);
                        if (!request.contains("\r\n\r\n") || !request.endsWith("}}}"))
                            return;
                        if (!socket->property("answered").toBool()) {
                            socket->setProperty("answered", true);
                            socket->write(head + "\r\nContent-Type: text/event-stream\r\n\r\n");
                        }
                    });
                }
            }
        });
        connect(&m_tick, &QTimer::timeout, this, [this, head, headersFirst] {
            for (QTcpSocket *socket : std::as_const(m_sockets)) {
                if (socket->state() != QAbstractSocket::ConnectedState)
                    continue;
                if (headersFirst) {
                    if (socket->property("answered").toBool())
                        socket->write(": keep-alive\n\n");
                } else if (m_written < head.size()) {
                    socket->write(head.mid(m_written, 1));
                    ++m_written;
                }
            }
        });
        m_tick.start(20);
    }
    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_server.serverPort())); }
    [[nodiscard]] bool peerClosed() const
    {
        return !m_sockets.isEmpty() && m_sockets.first()->state() != QAbstractSocket::ConnectedState;
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QTimer m_tick;
    qsizetype m_written = 0;
};

} // namespace

TEST(AuthorizationProbe, DecidesOnTheStatusLineOfAnEndlessStream)
{
    QNetworkAccessManager network;
    for (const auto &[statusLine, expected] : {std::pair{QByteArray("HTTP/1.1 403 Forbidden"), std::optional<bool>(true)},
             std::pair{QByteArray("HTTP/1.1 200 OK"), std::optional<bool>(false)}}) {
        SCOPED_TRACE(statusLine.toStdString());
        EndlessServer server(statusLine, true);
        // The limit is far away: the answer must come from the status line, not from a time-out.
        EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url(), std::chrono::seconds(60))), expected);
        // The stream is let go at once rather than read to its end.
        EXPECT_TRUE(test::waitUntil([&] { return server.peerClosed(); }));
    }
    // Qt holds back a 401 until its body has ended (it reads the body before handling the challenge), so an
    // endless 401 is ended by the overall limit: no answer, and no hang.
    EndlessServer unauthorized("HTTP/1.1 401 Unauthorized", true);
    EXPECT_EQ(test::run(probeRequiresAuthorization(network, unauthorized.url(), std::chrono::milliseconds(400))),
        std::nullopt);
    EXPECT_TRUE(test::waitUntil([&] { return unauthorized.peerClosed(); }));
}

TEST(AuthorizationProbe, ATrickleNeverOutlastsTheOverallLimit)
{
    QNetworkAccessManager network;
    // A byte every 20 ms keeps the idle limit from ever firing; only the overall one ends the wait.
    EndlessServer server(QByteArray("HTTP/1.1 401 Unauthorized") + QByteArray(4096, ' '), false);
    EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url(), std::chrono::milliseconds(400))), std::nullopt);
}
