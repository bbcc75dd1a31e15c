#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace tessary {

// The redirect address of one OAuth sign-in attempt: a small HTTP listener on 127.0.0.1 (never another
// interface) on a free port. It answers the browser's request for /callback with a confirmation page and
// hands the callback URL (its query holds code and state, or error) to the waiting sign-in. One receiver
// serves one attempt; its owner stops it on every way out. Main thread only.
class LoopbackOAuthReceiver final : public QObject {
    Q_OBJECT

public:
    // Longest request line read, and how long a connection may take to send it.
    static constexpr qsizetype kMaximumRequestBytes = 65536;
    static constexpr int kRequestTimeLimitMilliseconds = 5000;

    // Listens on 127.0.0.1 on a free port for the callback of the attempt that sent `expectedState`. Only a
    // callback carrying exactly that state is delivered; any other (a forged one, one without a state, one that
    // arrives from another attempt) is answered with the refusal page and the wait goes on, so another local
    // program cannot end the sign-in. Throws MCPAuthorizationError::oauthCallbackListenerFailed.
    [[nodiscard]] static std::unique_ptr<LoopbackOAuthReceiver> start(QString expectedState);
    ~LoopbackOAuthReceiver() override;

    // "http://127.0.0.1:<port>/callback".
    [[nodiscard]] QUrl redirectURL() const { return m_redirectURL; }

    // The first delivered callback URL (http://127.0.0.1/callback?…, without the port): at once when it has
    // arrived already. Throws CancellationError when `token` is cancelled or the receiver is stopped.
    // At most one wait at a time.
    [[nodiscard]] QCoro::Task<QUrl> waitForCallback(CancellationToken token = {});

    // Ends a pending wait with CancellationError.
    void cancelWaiting();
    // Closes the listener and every open connection, then ends a pending wait. Idempotent.
    void stop();

    [[nodiscard]] bool isListening() const;

    // The answer to one request, as sent: status line, headers and page. Exposed for tests.
    struct Answer {
        QByteArray bytes;
        std::optional<QUrl> delivered; // the callback URL to deliver, for a /callback request
    };
    [[nodiscard]] static Answer answerFor(const QByteArray &requestLine);
    [[nodiscard]] static QByteArray page(const QByteArray &statusText, const QString &message);

private:
    explicit LoopbackOAuthReceiver(QString expectedState);

    void accept();
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &requestLine);
    void deliver(const QUrl &callback);

    QTcpServer *m_server = nullptr;
    QUrl m_redirectURL;
    const QString m_expectedState;
    std::optional<QUrl> m_received;
    Completion<QUrl> m_callback;
    CancellationSource m_waitSource;
    bool m_stopped = false;
};

} // namespace tessary
