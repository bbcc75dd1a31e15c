#pragma once

#include "Tessary/chat/core/ChatStreamProtocol.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tessary {
class ChatServices;
class Clock;
class Sleeper;
} // namespace tessary

namespace tessary::GeneralChat {

// One open chat stream socket. receive() waits for the next text message and throws once the socket has closed or
// failed; close() ends it with "going away" (1001), which makes a pending receive throw.
class ChatStreamSocket {
public:
    virtual ~ChatStreamSocket() = default;
    virtual QCoro::Task<QString> receive(CancellationToken token) = 0;
    virtual QCoro::Task<> send(QString text) = 0;
    virtual void close() = 0;
};

// The socket that ChatServices::openChatSocket opened. Binary messages are read as UTF-8; one that is not UTF-8
// reads as no frame.
class QtChatSocket final : public ChatStreamSocket {
public:
    explicit QtChatSocket(std::unique_ptr<QWebSocket> socket);
    ~QtChatSocket() override;

    QCoro::Task<QString> receive(CancellationToken token) override;
    QCoro::Task<> send(QString text) override;
    void close() override;

private:
    void deliver(const QString &text);
    void fail(const QString &reason);

    std::unique_ptr<QWebSocket> m_socket;
    std::deque<QString> m_messages;
    std::optional<QString> m_failure;
    std::optional<Completion<>> m_arrival;
};

// A socket a test drives by hand: it pushes messages and failures and reads what the client sent.
class FakeChatSocket final : public ChatStreamSocket {
public:
    QCoro::Task<QString> receive(CancellationToken token) override;
    QCoro::Task<> send(QString text) override;
    void close() override;

    void push(const QString &text);
    // Makes the pending and every later receive throw, as a dropped connection does.
    void drop(const QString &reason = QStringLiteral("connection dropped"));

    [[nodiscard]] const QStringList &sent() const { return m_sent; }
    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] bool isWaiting() const { return m_arrival.has_value() && !m_arrival->isDone(); }

private:
    std::deque<QString> m_messages;
    std::optional<QString> m_failure;
    std::optional<Completion<>> m_arrival;
    QStringList m_sent;
    bool m_closed = false;
};

struct ChatStreamTimings {
    std::vector<std::chrono::milliseconds> backoff{std::chrono::seconds(1), std::chrono::seconds(2),
        std::chrono::seconds(4), std::chrono::seconds(8), std::chrono::seconds(15), std::chrono::seconds(30),
        std::chrono::seconds(60)};
    std::chrono::milliseconds silenceLimit{12000};
    std::chrono::milliseconds watchPeriod{500};
};

// Keeps one chat's answer stream alive: opens a socket with the owner's connect operation, subscribes when welcomed,
// folds the chat's events into the draft, tells the owner when to read the thread again, gives a silent socket up
// and reconnects after the back-off pauses. Main thread only.
class ChatStreamClient final : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Live, Waiting };
    using Connect = std::function<QCoro::Task<std::shared_ptr<ChatStreamSocket>>()>;
    using OnRead = std::function<void(ChatStreamDraft::Action)>;

    ChatStreamClient(std::shared_ptr<Sleeper> sleeper, std::shared_ptr<const Clock> clock,
        ChatStreamTimings timings = {}, QObject *parent = nullptr);
    ~ChatStreamClient() override;

    void setConnect(Connect connect) { m_connect = std::move(connect); }
    void setOnRead(OnRead onRead) { m_onRead = std::move(onRead); }

    // Follows that chat's stream; none stops. The chat already followed changes nothing.
    void follow(const std::optional<QString> &chatID);
    void stop();
    // Empties the draft when its turn has finished, and only then.
    void resetFinishedDraft();

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] const ChatStreamDraft &draft() const { return m_draft; }
    void setDraft(ChatStreamDraft draft);
    [[nodiscard]] const std::optional<QString> &chatID() const { return m_chatID; }

signals:
    void stateChanged();
    void draftChanged();

private:
    struct Heard;

    QCoro::Task<> run(CancellationToken token);
    QCoro::Task<bool> listen(std::shared_ptr<ChatStreamSocket> socket, CancellationToken token);
    void loseLiveConnection();
    void setState(State state);
    void closeSocket();

    std::shared_ptr<Sleeper> m_sleeper;
    std::shared_ptr<const Clock> m_clock;
    ChatStreamTimings m_timings;
    Connect m_connect;
    OnRead m_onRead;
    State m_state = State::Idle;
    ChatStreamDraft m_draft;
    std::optional<QString> m_chatID;
    std::shared_ptr<ChatStreamSocket> m_socket;
    std::size_t m_attempt = 0;
    TaskSlot m_loop;
};

// The owner's connect operation over the chat services: renews the credential, opens the chat socket and wraps it.
// Throws once the services are gone.
[[nodiscard]] ChatStreamClient::Connect chatServicesConnect(QPointer<ChatServices> services);

} // namespace tessary::GeneralChat
