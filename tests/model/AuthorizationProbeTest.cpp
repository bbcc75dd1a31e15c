// The unauthenticated authorization probe against a tiny local HTTP server: what it sends and how each
// answer is read.
#include "Tessary/model/AuthorizationProbe.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

using namespace tessary;

namespace {

// Answers every request with one fixed status line and headers, after reading the whole request.
class OneAnswerServer : public QObject {
public:
    explicit OneAnswerServer(QByteArray statusLine, QByteArray headers = {})
        : m_statusLine(std::move(statusLine))
        , m_headers(std::move(headers))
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
};

} // namespace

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
        {"HTTP/1.1 302 Found", "Location: https://elsewhere.example.com/\r\n", std::nullopt},
        {"HTTP/1.1 404 Not Found", "", std::nullopt},
        {"HTTP/1.1 500 Internal Server Error", "", std::nullopt},
    };
    QNetworkAccessManager network;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statusLine);
        OneAnswerServer server(c.statusLine, c.headers);
        EXPECT_EQ(test::run(probeRequiresAuthorization(network, server.url())), c.expected);
    }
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
