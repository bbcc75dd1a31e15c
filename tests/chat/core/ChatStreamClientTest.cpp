// The chat stream client over a hand-driven socket and a manual sleeper: subscribing, going live, the silence limit,
// the back-off pauses and what a lost connection does to the draft. The socket over a real websocket: its messages
// as text and its end.
#include "Tessary/chat/core/ChatStreamClient.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace std::chrono_literals;
using State = ChatStreamClient::State;
using Action = ChatStreamDraft::Action;

namespace {

const QString kChat = QStringLiteral("c1");

// The identifier is itself JSON carried inside a JSON string, so its quotes are escaped:
// {"chat_id":"c1"} has to travel as "{\"chat_id\":\"c1\"}". Quotes are the one thing escaped here,
// so pass plain ids such as "c1" that need no escapes of their own.
QString confirmFor(const QString &chatID)
{
    return QStringLiteral(R"({"type":"confirm_subscription","identifier":%1})")
        .arg(QStringLiteral("\"") + chatStreamIdentifier(chatID).replace("\"", "\\\"") + QStringLiteral("\""));
}

// The frame names neither a chat nor a source. The client takes it for the chat it follows, and
// the source reads as "app", so seq has to start at 1 and rise by one to avoid a gap. The text is
// inserted as it is and must need no JSON escapes.
QString deltaFrame(qint64 seq, const QString &text)
{
    return QStringLiteral(R"({"message":{"type":"delta","turn_id":"t1","seq":%1,"text":"%2"}})").arg(seq).arg(text);
}

// Runs a fixed number of event loop passes so that queued coroutine steps can finish. It does not
// move the test clock; a waiting sleep ends through sleeper->advance().
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The client is declared last because it is built from the sleeper and the clock, and so that it
// is destroyed before the lists its callbacks write to. Those callbacks capture this, so a Fixture
// must stay where it was created.
struct Fixture {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    std::vector<std::shared_ptr<FakeChatSocket>> sockets;
    // How many of the next connection attempts fail; each failure uses one up.
    int failingConnects = 0;
    std::vector<Action> reads;
    ChatStreamClient client{sleeper, clock};

    Fixture()
    {
        // The exception is thrown inside a coroutine, so it reaches the client when it awaits the
        // task, as a failed handshake would. Each success adds a new socket and leaves the earlier
        // ones in place, so tests can count connections.
        client.setConnect([this]() -> QCoro::Task<std::shared_ptr<ChatStreamSocket>> {
            if (failingConnects > 0) {
                --failingConnects;
                throw std::runtime_error("handshake refused (401)");
            }
            auto socket = std::make_shared<FakeChatSocket>();
            sockets.push_back(socket);
            co_return socket;
        });
        client.setOnRead([this](Action action) { reads.push_back(action); });
    }

    ~Fixture()
    {
        // Stopping alone is not enough: the settle lets suspended steps unwind while the sockets
        // and lists they use still exist.
        client.stop();
        settle();
    }

    // The newest socket. At least one connection must have succeeded, since back() on an empty
    // vector is undefined.
    FakeChatSocket &last() { return *sockets.back(); }

    // Needs an open socket whose subscription is still unconfirmed. The welcome makes the client
    // send its subscribe command, and the confirmation for the same chat makes it live.
    void goLive()
    {
        last().push(QStringLiteral(R"({"type":"welcome"})"));
        last().push(confirmFor(kChat));
        settle();
    }

    // Moves time by the next pause and reports it; the loop must be waiting.
    std::chrono::milliseconds nextPause()
    {
        // The pause is read before time moves, because the settle lets the loop connect again and
        // ask for further sleeps, which would change back().
        const auto pause = sleeper->requested().back();
        sleeper->advance(pause);
        settle();
        return pause;
    }
};

} // namespace

TEST(ChatStreamClient, SubscribesOnceAndGoesLive)
{
    Fixture f;
    f.client.follow(kChat);
    settle();
    ASSERT_EQ(f.sockets.size(), 1u);
    EXPECT_EQ(f.client.state(), State::Connecting);
    // The command is sent on the welcome, and the ping after it must not cause a second one:
    // sent() is compared with a list of exactly one command.
    f.last().push(QStringLiteral(R"({"type":"welcome"})"));
    f.last().push(QStringLiteral(R"({"type":"ping"})"));
    settle();
    EXPECT_EQ(f.last().sent(), QStringList{chatStreamSubscribeCommand(kChat)});
    f.last().push(confirmFor(kChat));
    settle();
    EXPECT_EQ(f.client.state(), State::Live);

    f.last().push(deltaFrame(1, "Hel"));
    f.last().push(deltaFrame(2, "lo"));
    // Neither of these two frames may touch the draft. The second would fit as number 3 and turn
    // "Hello" into "Hello!", but its identifier names chat c2.
    f.last().push(QStringLiteral("not json"));
    f.last().push(QStringLiteral(R"({"identifier":"{\"channel\":\"McpChatStreamChannel\",\"chat_id\":\"c2\"}","message":{"type":"delta","turn_id":"t1","seq":3,"text":"!"}})"));
    settle();
    EXPECT_EQ(f.client.draft().text, QStringLiteral("Hello"));
    // Deltas without a gap are complete in themselves, so no read of the chat is requested.
    EXPECT_TRUE(f.reads.empty());

    // Following the same chat again changes nothing.
    f.client.follow(kChat);
    settle();
    EXPECT_EQ(f.sockets.size(), 1u);
    EXPECT_EQ(f.client.state(), State::Live);
}

// Without setConnect there is nothing to try: the client stays in Connecting and asks for no
// sleep, so no retry loop runs. Following no chat leaves it Idle.
TEST(ChatStreamClient, NoConnectStaysConnecting)
{
    auto clock = std::make_shared<TestClock>();
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    ChatStreamClient client(sleeper, clock);
    client.follow(std::nullopt);
    EXPECT_EQ(client.state(), State::Idle);
    client.follow(kChat);
    settle();
    EXPECT_EQ(client.state(), State::Connecting);
    EXPECT_EQ(sleeper->sleepCount(), 0);
}

// A confirmation for another chat does not count, so the subscription stays open but unconfirmed
// until the limit.
TEST(ChatStreamClient, ForeignConfirmationIsClosedAtTheSilenceLimit)
{
    Fixture f;
    f.client.follow(kChat);
    settle();
    f.last().push(QStringLiteral(R"({"type":"welcome"})"));
    f.last().push(confirmFor(QStringLiteral("c2")));
    settle();
    EXPECT_EQ(f.client.state(), State::Connecting);
    // Pings keep arriving, yet an unconfirmed subscription is given up 12 s after opening.
    for (int i = 0; i < 24; ++i) {
        f.last().push(QStringLiteral(R"({"type":"ping"})"));
        settle();
        f.sleeper->advance(500ms);
        settle();
    }
    // 24 steps of 500 ms make exactly 12 s, and the socket is still open. The next step, at 12.5
    // s, closes it, although a ping came just before.
    EXPECT_FALSE(f.last().isClosed());
    f.last().push(QStringLiteral(R"({"type":"ping"})"));
    settle();
    f.sleeper->advance(500ms);
    settle();
    EXPECT_TRUE(f.last().isClosed());
    EXPECT_EQ(f.client.state(), State::Waiting);
    EXPECT_EQ(f.sleeper->requested().back(), 1000ms);
    // The client was never live, so no text can have been missed and no read is requested.
    EXPECT_TRUE(f.reads.empty());
}

TEST(ChatStreamClient, BackoffGrowsAndResetsAfterLive)
{
    Fixture f;
    f.failingConnects = 5;
    f.client.follow(kChat);
    settle();
    std::vector<std::chrono::milliseconds> pauses;
    // The first attempt runs at once, and the pauses after failures 1 to 5 are collected. The
    // sixth attempt, after the 15 s pause, succeeds, which is why exactly one socket exists
    // afterwards. The pause doubles from 1 s, but the fifth is capped at 15 s instead of 16 s.
    for (int i = 0; i < 5; ++i)
        pauses.push_back(f.nextPause());
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 15s}));
    ASSERT_EQ(f.sockets.size(), 1u);
    f.goLive();
    EXPECT_EQ(f.client.state(), State::Live);
    f.last().drop();
    settle();
    EXPECT_EQ(f.client.state(), State::Waiting);
    // Having been live resets the back-off: the pause is 1 s again, not another 15 s.
    EXPECT_EQ(f.sleeper->requested().back(), 1s);
    EXPECT_EQ(f.reads, std::vector<Action>{Action::Read});
}

TEST(ChatStreamClient, RejectionOrNoReconnectBeforeConfirmationWaitsTheLongestPause)
{
    for (const QString &frame : {QStringLiteral(R"({"type":"reject_subscription"})"),
             QStringLiteral(R"({"type":"disconnect","reconnect":false})")}) {
        Fixture f;
        f.client.follow(kChat);
        settle();
        f.last().push(QStringLiteral(R"({"type":"welcome"})"));
        f.last().push(frame);
        settle();
        EXPECT_EQ(f.client.state(), State::Waiting) << frame.toStdString();
        EXPECT_EQ(f.sleeper->requested().back(), 60s) << frame.toStdString();
        // Ends the 60 s pause, so last() is now the second socket. That one drops without a
        // refusal, yet the pause stays at 60 s, because the new connection was not confirmed
        // either.
        f.nextPause();
        f.last().drop();
        settle();
        EXPECT_EQ(f.sleeper->requested().back(), 60s) << frame.toStdString();
        EXPECT_TRUE(f.reads.empty());
    }
}

TEST(ChatStreamClient, LossWhileStreamingHoldsTheTextAndAsksForOneRead)
{
    Fixture f;
    f.client.follow(kChat);
    settle();
    f.goLive();
    f.last().push(deltaFrame(1, "Hel"));
    settle();
    f.last().drop();
    settle();
    // The text moves from text to held, so it can still be shown while the read is under way. The
    // draft is marked broken because deltas may have been missed.
    EXPECT_EQ(f.client.draft().held, QStringLiteral("Hel"));
    EXPECT_EQ(f.client.draft().text, QString());
    EXPECT_TRUE(f.client.draft().broken);
    EXPECT_EQ(f.reads, std::vector<Action>{Action::Read});
    EXPECT_EQ(f.client.state(), State::Waiting);

    // The next connection subscribes again.
    f.nextPause();
    ASSERT_EQ(f.sockets.size(), 2u);
    f.goLive();
    // The subscription belongs to a connection, so the new socket gets its own subscribe command,
    // and just one.
    EXPECT_EQ(f.last().sent().size(), 1);
    EXPECT_EQ(f.client.state(), State::Live);
}

TEST(ChatStreamClient, SilenceWhileLiveIsALoss)
{
    Fixture f;
    f.client.follow(kChat);
    settle();
    f.goLive();
    // No frames arrive at all here. The loop ends as soon as the client leaves Live and gives up
    // after 15 s, so this test sets an upper bound and not the exact limit.
    for (int i = 0; i < 30 && f.client.state() == State::Live; ++i) {
        f.sleeper->advance(500ms);
        settle();
    }
    EXPECT_TRUE(f.last().isClosed());
    EXPECT_EQ(f.client.state(), State::Waiting);
    EXPECT_EQ(f.reads, std::vector<Action>{Action::Read});
}

TEST(ChatStreamClient, StopDuringAReceiveChangesNothing)
{
    Fixture f;
    f.client.follow(kChat);
    settle();
    f.goLive();
    f.last().push(deltaFrame(1, "Hel"));
    settle();
    // The case is only tested if the client is really suspended in a receive at the moment stop()
    // is called.
    ASSERT_TRUE(f.last().isWaiting());
    const int sleeps = f.sleeper->sleepCount();
    f.client.stop();
    // State and draft are cleared inside stop() itself, before the event loop runs. The settle
    // then lets the interrupted receive end, which must not be treated as a loss: no read, no
    // pause and no new connection may follow.
    EXPECT_EQ(f.client.state(), State::Idle);
    EXPECT_EQ(f.client.draft(), ChatStreamDraft{});
    settle();
    EXPECT_EQ(f.client.state(), State::Idle);
    EXPECT_EQ(f.client.draft(), ChatStreamDraft{});
    EXPECT_TRUE(f.reads.empty());
    EXPECT_EQ(f.sockets.size(), 1u);
    EXPECT_TRUE(f.last().isClosed());
    EXPECT_EQ(f.sleeper->sleepCount(), sleeps);
}

TEST(ChatStreamClient, ResetFinishedDraftOnlyWhenFinished)
{
    Fixture f;
    f.client.follow(kChat);
    settle();
    f.goLive();
    f.last().push(deltaFrame(1, "Hi"));
    settle();
    // The draft is still streaming, so the call must leave "Hi" alone.
    f.client.resetFinishedDraft();
    EXPECT_EQ(f.client.draft().text, QStringLiteral("Hi"));
    // The finish needs number 2, one above the delta; with number 1 it would be ignored as old.
    f.last().push(QStringLiteral(R"({"message":{"type":"finished","turn_id":"t1","seq":2}})"));
    settle();
    EXPECT_EQ(f.reads, std::vector<Action>{Action::Finish});
    f.client.resetFinishedDraft();
    EXPECT_EQ(f.client.draft(), ChatStreamDraft{});
}

TEST(QtChatSocket, MessagesArriveAsTextAndTheEndMakesReceivingThrow)
{
    // A real server on the loopback address; port 0 lets the system choose a free one.
    QWebSocketServer server(QStringLiteral("stream"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Declared after the server so that it is deleted first: the server is the QObject parent of
    // its pending connections and would otherwise delete the socket too.
    std::unique_ptr<QWebSocket> peer;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] { peer.reset(server.nextPendingConnection()); });
    auto opened = std::make_unique<QWebSocket>();
    opened->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/cable").arg(server.serverPort())));
    QtChatSocket socket(std::move(opened));
    ASSERT_TRUE(tessary::test::waitUntil([&] { return peer != nullptr; }));

    peer->sendTextMessage(QStringLiteral(R"({"type":"welcome"})"));
    peer->sendBinaryMessage(QByteArrayLiteral(R"({"type":"ping"})"));
    // Bytes that are not UTF-8 read as no frame.
    peer->sendBinaryMessage(QByteArrayLiteral("{\"type\":\"ping\xff\"}"));
    EXPECT_EQ(tessary::test::run(socket.receive({})), QStringLiteral(R"({"type":"welcome"})"));
    EXPECT_EQ(tessary::test::run(socket.receive({})), QStringLiteral(R"({"type":"ping"})"));
    // The undecodable message is delivered as an empty string, neither skipped nor thrown, and the
    // parser then reads it as Other. A bad message therefore does not end the connection.
    EXPECT_EQ(tessary::test::run(socket.receive({})), QString());
    EXPECT_EQ(parseChatStreamFrame(QString()).kind, ChatStreamFrame::Kind::Other);

    tessary::test::run(socket.send(chatStreamSubscribeCommand(kChat)));
    QStringList heard;
    QObject::connect(peer.get(), &QWebSocket::textMessageReceived, [&](const QString &text) { heard << text; });
    ASSERT_TRUE(tessary::test::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{chatStreamSubscribeCommand(kChat)});

    peer->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    // The end has to be an exception, because an empty string already stands for an unreadable
    // message.
    EXPECT_ANY_THROW(tessary::test::run(socket.receive({})));
}

TEST(QtChatSocket, ASocketThatFailedBeforeItWasHandedOverThrowsAtOnce)
{
    QWebSocketServer server(QStringLiteral("closed"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    // The server is opened just to obtain a port and closed again, so that connecting to that port
    // is refused.
    server.close();
    auto opened = std::make_unique<QWebSocket>();
    // The raw pointer is for the wait below; ownership moves into QtChatSocket afterwards. By then
    // the socket has already failed and sends no further signal, so receive() has to notice the
    // state itself instead of waiting.
    QWebSocket *raw = opened.get();
    opened->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/cable").arg(port)));
    ASSERT_TRUE(tessary::test::waitUntil([&] { return raw->state() == QAbstractSocket::UnconnectedState; }));
    QtChatSocket socket(std::move(opened));
    EXPECT_ANY_THROW(tessary::test::run(socket.receive({})));
}
