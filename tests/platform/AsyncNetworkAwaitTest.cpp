/*
 * Checks how awaiting a network reply ends when it is answered, cancelled or destroyed. A local
 * server on the same thread records its sockets and the bytes it received, and the tests poll
 * these through test::waitUntil to act at a known stage of the request. Cancellation has to end
 * the wait with CancellationError and also abort the reply itself, which is read afterwards
 * through its error and finished state.
 */
#include "Tessary/platform/async/NetworkAwait.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

using namespace tessary;

namespace {

// A server on the loopback interface that accepts connections and, unless told to answer, never replies:
// a request to it stays pending until the client gives up.
class LoopbackServer {
public:
    explicit LoopbackServer(bool answers = false)
    {
        // The handler captures this, so the object must stay where it was built.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, answers] {
            // One newConnection signal can stand for several connections, so the queue is emptied
            // until it gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.emplace_back(socket);
                // The socket is also the context object, so the handler is disconnected when the
                // socket goes.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answers] {
                    // A request head may come in pieces, so bytes are gathered until the blank
                    // line that ends it. The buffer is shared by all sockets, which suits tests
                    // that send one request each.
                    m_received += socket->readAll();
                    if (answers && m_received.contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back, so parallel runs
        // do not collide.
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] bool isListening() const { return m_listening; }
    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/status").arg(m_server.serverPort())); }
    [[nodiscard]] std::size_t connectionCount() const { return m_sockets.size(); }
    // Whether a whole request head has arrived: from then on the request is on the wire.
    [[nodiscard]] bool receivedRequest() const { return m_received.contains("\r\n\r\n"); }
    // A socket that has been destroyed counts as closed. With no connection at all this is true as
    // well, so it says something only after a request has arrived.
    [[nodiscard]] bool allConnectionsClosed() const
    {
        for (const auto &socket : m_sockets) {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                return false;
        }
        return true;
    }

private:
    QTcpServer m_server;
    bool m_listening = false;
    // The sockets belong to m_server as its children; QPointer turns null when one is deleted,
    // leaving no dangling entry.
    std::vector<QPointer<QTcpSocket>> m_sockets;
    QByteArray m_received;
};

struct ReplyDeleter {
    // Deletion waits for the event loop, since Qt does not allow a reply to be deleted inside a
    // slot connected to its own signals.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

} // namespace

TEST(AwaitReply, CancellationAbortsAPendingRequestAndIsReportedAsCancellation)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    QNetworkAccessManager manager;
    // Declared after the manager so that it is released first: the manager owns its replies and
    // deletes those left when it goes.
    const ReplyPointer reply(manager.get(QNetworkRequest(server.url())));
    CancellationSource source;
    auto waiting = awaitReply(reply.get(), source.token());
    // Cancelling before the head has arrived could stop the request before it was sent, and the
    // closed connection checked below would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return server.receivedRequest(); }));

    source.cancel();
    EXPECT_THROW(test::run(std::move(waiting)), CancellationError);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    // The abort really dropped the connection.
    EXPECT_TRUE(test::waitUntil([&] { return server.allConnectionsClosed(); }));
}

TEST(AwaitReply, ATokenCancelledBeforehandAbortsAtOnce)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    QNetworkAccessManager manager;
    const ReplyPointer reply(manager.get(QNetworkRequest(server.url())));
    CancellationSource source;
    // The token is cancelled before awaitReply sees it, so no callback registered in time can be
    // relied on.
    source.cancel();
    EXPECT_THROW(test::run(awaitReply(reply.get(), source.token())), CancellationError);
    EXPECT_TRUE(reply->isFinished());
}

TEST(AwaitReply, AnsweredRequestFinishesNormallyAndLaterCancellationIsHarmless)
{
    LoopbackServer server(/*answers=*/true);
    ASSERT_TRUE(server.isListening());
    QNetworkAccessManager manager;
    const ReplyPointer reply(manager.get(QNetworkRequest(server.url())));
    CancellationSource source;
    EXPECT_NO_THROW(test::run(awaitReply(reply.get(), source.token())));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), QByteArray("ok"));
    // The reply has finished, so a late cancel must not turn its outcome into an error.
    source.cancel();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
}

TEST(AwaitReply, AReplyDestroyedWhilePendingEndsTheWaitAsCancellation)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    QNetworkAccessManager manager;
    // A raw pointer, because the test deletes the reply itself while the wait is pending.
    QNetworkReply *reply = manager.get(QNetworkRequest(server.url()));
    // No token is passed, so the CancellationError below can come from the destroyed reply alone.
    auto waiting = awaitReply(reply);
    ASSERT_TRUE(test::waitUntil([&] { return server.connectionCount() == 1; }));
    delete reply;
    EXPECT_THROW(test::run(std::move(waiting)), CancellationError);
}
