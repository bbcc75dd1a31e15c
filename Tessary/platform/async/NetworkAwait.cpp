/*
 * Bridges Qt's reply signals to a coroutine: finishing and destruction complete the same
 * Completion, while cancellation also aborts the reply through a guarded pointer.
 */
#include "Tessary/platform/async/NetworkAwait.h"

#include "Tessary/platform/async/Completion.h"

#include <QNetworkReply>
#include <QPointer>

namespace tessary {

QCoro::Task<> awaitReply(QNetworkReply *reply, CancellationToken token)
{
    Q_ASSERT(reply);
    QPointer<QNetworkReply> guard(reply);
    if (token.isCancelled()) {
        if (!reply->isFinished())
            reply->abort();
        throw CancellationError();
    }
    // A reply that has already finished will not emit the signal again, so waiting for it here
    // could hang.
    if (reply->isFinished())
        co_return;

    Completion<> finished;
    // The connections live as long as this wait: `context` ends them however the wait ends.
    QObject context;
    QObject::connect(reply, &QNetworkReply::finished, &context, [finished]() mutable { finished.complete(); });
    QObject::connect(reply, &QObject::destroyed, &context, [finished]() mutable { finished.complete(); });
    const CancellationRegistration abortOnCancel = token.onCancel([guard] {
        if (guard && !guard->isFinished())
            guard->abort();
    });
    co_await finished.wait(token);
    // Destruction completes the wait just as finishing does; the cleared guard tells the two
    // apart.
    if (!guard)
        throw CancellationError();
}

} // namespace tessary
