/*
 * Runs a loop that opens a socket, listens on it and pauses before the next try, and supplies the
 * real and the hand-driven socket behind it. Following a chat starts the loop; each message taken
 * from the socket's queue is parsed and may change the state, the draft or the pause counter.
 * Beside each listener a second task polls the times and the confirmed flag they share, and closes
 * a quiet socket, which reaches the loop as an exception. To stop, the client cancels the loop
 * before it closes the socket.
 */
#include "Tessary/chat/core/ChatStreamClient.h"

#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ChatServices.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QWebSocket>

#include <stdexcept>

namespace tessary::GeneralChat {

namespace {

class ChatSocketClosed final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Waits for the next message of a hand-fed queue; shared by both sockets.
QCoro::Task<QString> nextMessage(std::deque<QString> &messages, std::optional<QString> &failure,
    std::optional<Completion<>> &arrival, CancellationToken token)
{
    // Queued messages go out before the failure is looked at, so text that arrived ahead of a
    // close is still read. Only one receive may wait at a time, since a second would replace the
    // arrival that wake() completes. The references point into the socket, which must outlive the
    // task.
    for (;;) {
        token.throwIfCancelled();
        if (!messages.empty()) {
            QString text = std::move(messages.front());
            messages.pop_front();
            co_return text;
        }
        if (failure)
            throw ChatSocketClosed(failure->toStdString());
        arrival.emplace();
        const Completion<> waiting = *arrival;
        co_await waiting.wait(token);
    }
}

void wake(std::optional<Completion<>> &arrival)
{
    // Empty until a receive has found nothing to read; what was stored before that is picked up
    // without a wake-up.
    if (arrival)
        arrival->complete();
}

// Closes the socket once it has been silent too long: after the limit without any message, and, until the
// subscription is confirmed, also after the limit since listening began. Closing makes the pending receive throw.
QCoro::Task<> watchSilence(std::shared_ptr<ChatStreamSocket> socket, std::shared_ptr<void> heardKeeper,
    const std::chrono::steady_clock::time_point *opened, const std::chrono::steady_clock::time_point *last,
    const bool *confirmed, std::shared_ptr<Sleeper> sleeper, std::shared_ptr<const Clock> clock,
    ChatStreamTimings timings, CancellationToken token)
{
    // The raw pointers aim into the object that heardKeeper owns, so they hold as long as this
    // task. Silence shows only at a check: with the default 12000 ms limit and 500 ms period, a
    // socket can stay quiet for about 12.5 s.
    for (;;) {
        co_await sleeper->sleepFor(timings.watchPeriod, token);
        const auto now = clock->now();
        const bool silent = now - *last > timings.silenceLimit;
        // Pings keep the first test quiet, so this one catches a server that pings but never
        // confirms: opened at 0 s, the socket goes at the first check after 12 s.
        const bool unconfirmed = !*confirmed && now - *opened > timings.silenceLimit;
        if (silent || unconfirmed) {
            qCInfo(lcChatStream, "closing a silent socket");
            socket->close();
            co_return;
        }
    }
}

// A binary message as text: its bytes read as UTF-8; bytes that are not UTF-8 give the empty text, which reads as
// no frame at all.
QString binaryMessageText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

// Why a socket ended, for the log: its close code and reason, or its error. Never a header.
QString closedReason(const QWebSocket &socket)
{
    const QString reason = socket.closeReason().isEmpty() ? socket.errorString() : socket.closeReason();
    // The reason is filled in last, so a percent sign and digit inside it are not taken for a
    // placeholder.
    return QStringLiteral("socket closed (%1): %2").arg(int(socket.closeCode())).arg(reason);
}

QCoro::Task<std::shared_ptr<ChatStreamSocket>> openThroughServices(QPointer<ChatServices> services)
{
    if (!services)
        throw ChatSocketClosed("the chat services are gone");
    std::unique_ptr<QWebSocket> socket = co_await services->openChatSocket();
    if (!socket)
        throw ChatSocketClosed("no chat socket");
    co_return std::make_shared<QtChatSocket>(std::move(socket));
}

} // namespace

ChatStreamClient::Connect chatServicesConnect(QPointer<ChatServices> services)
{
    // The lambda is not a coroutine: it copies the pointer into the task's own frame, so the task
    // does not depend on the captures.
    return [services] { return openThroughServices(services); };
}

// One connection's record, made anew by listen() and read by watchSilence() through pointers.
struct ChatStreamClient::Heard {
    std::chrono::steady_clock::time_point opened;
    std::chrono::steady_clock::time_point last;
    bool confirmed = false;
};

// --- QtChatSocket ---

QtChatSocket::QtChatSocket(std::unique_ptr<QWebSocket> socket) : m_socket(std::move(socket))
{
    QWebSocket *raw = m_socket.get();
    QObject::connect(raw, &QWebSocket::textMessageReceived, raw, [this](const QString &text) { deliver(text); });
    QObject::connect(raw, &QWebSocket::binaryMessageReceived, raw,
        [this](const QByteArray &bytes) { deliver(binaryMessageText(bytes)); });
    QObject::connect(raw, &QWebSocket::disconnected, raw, [this] { fail(closedReason(*m_socket)); });
    // A socket that failed before it was handed over (a refused address, say) has nothing more to announce.
    if (raw->state() == QAbstractSocket::UnconnectedState)
        fail(closedReason(*raw));
}

QtChatSocket::~QtChatSocket()
{
    // Dropping the signal connections first keeps abort() from calling back into this object while
    // it is being destroyed.
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
    }
}

void QtChatSocket::deliver(const QString &text)
{
    m_messages.push_back(text);
    wake(m_arrival);
}

void QtChatSocket::fail(const QString &reason)
{
    // The first reason stays, so a disconnected signal that follows close() does not replace it.
    if (!m_failure)
        m_failure = reason;
    wake(m_arrival);
}

QCoro::Task<QString> QtChatSocket::receive(CancellationToken token)
{
    return nextMessage(m_messages, m_failure, m_arrival, std::move(token));
}

QCoro::Task<> QtChatSocket::send(QString text)
{
    if (m_failure)
        throw ChatSocketClosed(m_failure->toStdString());
    // sendTextMessage reports bytes, not characters, so the UTF-8 size is compared: "é" is one
    // character but two bytes.
    if (m_socket->sendTextMessage(text) != text.toUtf8().size())
        throw ChatSocketClosed("the subscribe command could not be sent");
    co_return;
}

void QtChatSocket::close()
{
    m_socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    // Failing at once frees the pending receive without waiting for the peer to answer the close.
    fail(QStringLiteral("closed"));
}

// --- FakeChatSocket ---

QCoro::Task<QString> FakeChatSocket::receive(CancellationToken token)
{
    return nextMessage(m_messages, m_failure, m_arrival, std::move(token));
}

QCoro::Task<> FakeChatSocket::send(QString text)
{
    // Sending after a drop throws as on the real socket, so a test can drive a failed subscribe
    // too.
    if (m_failure)
        throw ChatSocketClosed(m_failure->toStdString());
    m_sent.push_back(std::move(text));
    co_return;
}

void FakeChatSocket::close()
{
    m_closed = true;
    drop(QStringLiteral("closed"));
}

void FakeChatSocket::push(const QString &text)
{
    m_messages.push_back(text);
    wake(m_arrival);
}

void FakeChatSocket::drop(const QString &reason)
{
    if (!m_failure)
        m_failure = reason;
    wake(m_arrival);
}

// --- ChatStreamClient ---

ChatStreamClient::ChatStreamClient(std::shared_ptr<Sleeper> sleeper, std::shared_ptr<const Clock> clock,
    ChatStreamTimings timings, QObject *parent)
    : QObject(parent), m_sleeper(std::move(sleeper)), m_clock(std::move(clock)), m_timings(std::move(timings))
{
    // run() takes size() - 1 as the last index, which would wrap to a huge number for an empty
    // list.
    if (m_timings.backoff.empty())
        m_timings.backoff.push_back(std::chrono::seconds(1));
}

ChatStreamClient::~ChatStreamClient()
{
    // Cancelled first, because closing wakes the pending receive, and the loop must then see a
    // cancelled token and leave the client alone.
    m_loop.cancel();
    closeSocket();
}

void ChatStreamClient::follow(const std::optional<QString> &chatID)
{
    if (chatID == m_chatID)
        return;
    // Clears the old chat's draft and state as well. The new ID is set before the loop starts,
    // because run() ends at once without one.
    stop();
    m_chatID = chatID;
    if (!m_chatID)
        return;
    m_attempt = 0;
    m_loop.start([this](CancellationToken token) { return run(std::move(token)); });
}

void ChatStreamClient::stop()
{
    m_loop.cancel();
    closeSocket();
    m_chatID.reset();
    setState(State::Idle);
    setDraft(ChatStreamDraft{});
}

void ChatStreamClient::resetFinishedDraft()
{
    if (m_draft.finished)
        setDraft(ChatStreamDraft{});
}

void ChatStreamClient::setDraft(ChatStreamDraft draft)
{
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    emit draftChanged();
}

void ChatStreamClient::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void ChatStreamClient::closeSocket()
{
    // The member is emptied before close(), so code that close() wakes no longer finds this socket
    // there.
    if (const std::shared_ptr<ChatStreamSocket> socket = std::exchange(m_socket, nullptr))
        socket->close();
}

void ChatStreamClient::loseLiveConnection()
{
    // After a live connection the pauses start over. The owner is told to read last, when the
    // draft already reflects the loss.
    m_attempt = 0;
    ChatStreamDraft draft = m_draft;
    applyChatStreamLoss(draft);
    setDraft(std::move(draft));
    if (m_onRead)
        m_onRead(ChatStreamDraft::Action::Read);
}

// Nothing of the client is touched once the token is cancelled: stop() or the client's end may have come at any
// await.
QCoro::Task<> ChatStreamClient::run(CancellationToken token)
{
    for (;;) {
        if (token.isCancelled() || !m_chatID)
            co_return;
        setState(State::Connecting);
        if (!m_connect)
            co_return;
        std::shared_ptr<ChatStreamSocket> socket;
        QString lost;
        try {
            socket = co_await m_connect();
            // The connect operation gets no token, so a stop() during it shows only here. The
            // socket is not in m_socket yet, so closeSocket() could not have closed it.
            if (token.isCancelled()) {
                if (socket)
                    socket->close();
                co_return;
            }
            if (!socket)
                throw ChatSocketClosed("no socket");
            m_socket = socket;
            const bool confirmed = co_await listen(socket, token);
            socket->close();
            if (token.isCancelled())
                co_return;
            m_socket.reset();
            if (m_state == State::Live || confirmed)
                loseLiveConnection();
        } catch (const CancellationError &) {
            co_return;
        } catch (const std::exception &error) {
            lost = QString::fromUtf8(error.what());
        } catch (...) {
            lost = QStringLiteral("unknown failure");
        }
        if (!lost.isNull()) {
            qCInfo(lcChatStream, "stream lost: %s", qUtf8Printable(lost));
            if (socket)
                socket->close();
            if (token.isCancelled())
                co_return;
            m_socket.reset();
            // listen() threw and gave no result, so the state tells whether the stream had been
            // confirmed.
            if (m_state == State::Live)
                loseLiveConnection();
        }
        setState(State::Waiting);
        // By default counter 0 picks 1 s, 3 picks 8 s and 6 picks 60 s; anything higher stays at
        // 60 s.
        const std::size_t index = std::min(m_attempt, m_timings.backoff.size() - 1);
        ++m_attempt;
        try {
            co_await m_sleeper->sleepFor(m_timings.backoff[index], token);
        } catch (const CancellationError &) {
            co_return;
        }
    }
}

// Runs until the token is cancelled, the server rejects or disconnects, or receive() or send()
// throws. The result tells whether the subscription was confirmed; a rejection gives false.
QCoro::Task<bool> ChatStreamClient::listen(std::shared_ptr<ChatStreamSocket> socket, CancellationToken token)
{
    auto heard = std::make_shared<Heard>();
    heard->opened = heard->last = m_clock->now();
    const QString chatID = *m_chatID;
    TaskSlot watch; // cancelled when listening ends, however it ends
    watch.start([socket, heard, sleeper = m_sleeper, clock = m_clock, timings = m_timings](CancellationToken t) {
        return watchSilence(socket, heard, &heard->opened, &heard->last, &heard->confirmed, sleeper, clock, timings,
            std::move(t));
    });
    for (;;) {
        if (token.isCancelled())
            co_return heard->confirmed;
        const QString text = co_await socket->receive(token);
        if (token.isCancelled())
            co_return heard->confirmed;
        // Any message counts as a sign of life, even a ping or text that is no frame.
        heard->last = m_clock->now();
        const ChatStreamFrame frame = parseChatStreamFrame(text);
        // A frame without a readable chat ID counts as ours. While chat 9 is followed, a
        // confirmation, rejection or event that names chat 7 is ignored.
        const bool ours = !frame.chatID || *frame.chatID == chatID;
        switch (frame.kind) {
        case ChatStreamFrame::Kind::Welcome:
            // Nothing of the client is touched between this await and the cancel check at the top
            // of the loop.
            co_await socket->send(chatStreamSubscribeCommand(chatID));
            break;
        case ChatStreamFrame::Kind::Confirmed:
            if (ours) {
                heard->confirmed = true;
                m_attempt = 0;
                setState(State::Live);
            }
            break;
        case ChatStreamFrame::Kind::Rejected:
            if (ours) {
                // Before the stream is live, this skips to the last pause: with the seven default
                // entries the counter becomes 6, so the next try waits 60 s.
                m_attempt = m_timings.backoff.size() - 1;
                co_return false;
            }
            break;
        case ChatStreamFrame::Kind::Disconnect:
            if (!frame.reconnect)
                m_attempt = m_timings.backoff.size() - 1;
            co_return heard->confirmed;
        case ChatStreamFrame::Kind::Event:
            if (ours && frame.event) {
                // Applied to a copy, so that setDraft() can compare it with the old draft and emit
                // only on a change. The callback comes afterwards, when draft() is up to date.
                ChatStreamDraft draft = m_draft;
                const ChatStreamDraft::Action action = applyChatStreamEvent(draft, *frame.event);
                setDraft(std::move(draft));
                if (action != ChatStreamDraft::Action::None && m_onRead)
                    m_onRead(action);
            }
            break;
        case ChatStreamFrame::Kind::Ping:
        case ChatStreamFrame::Kind::Other:
            break;
        }
    }
}

} // namespace tessary::GeneralChat
