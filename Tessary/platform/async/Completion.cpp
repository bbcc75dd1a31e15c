#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Resumptions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace tessary::detail {

namespace {

// Every resumption is posted to this object, so that the ones still due can be told from other posted calls. It
// lives as long as the application (its posted calls go with it).
QObject *resumptions(QCoreApplication *application)
{
    static QPointer<QObject> target;
    if (!target) {
        target = new QObject(application);
        target->setObjectName(QStringLiteral("tessary.resumptions"));
    }
    return target;
}

// Resumptions posted and not yet run.
int pendingResumptions = 0;

} // namespace

void resumeLater(std::coroutine_handle<> handle)
{
    QCoreApplication *application = QCoreApplication::instance();
    // The application's own children are destroyed after it has gone (a shared image pipeline takes its network
    // replies down then): no loop will run again, so the waiter resumes at once and unwinds.
    if (!application) {
        handle.resume();
        return;
    }
    Q_ASSERT_X(QThread::currentThread() == application->thread(), "resumeLater",
               "the async toolkit runs on the main thread's event loop");
    ++pendingResumptions;
    QMetaObject::invokeMethod(resumptions(application), [handle] {
        --pendingResumptions;
        handle.resume();
    }, Qt::QueuedConnection);
}

} // namespace tessary::detail

namespace tessary {

int finishPendingResumptions(int rounds)
{
    QCoreApplication *application = QCoreApplication::instance();
    int resumed = 0;
    for (int round = 0; application && round < rounds && detail::pendingResumptions > 0; ++round) {
        const int before = detail::pendingResumptions;
        QCoreApplication::sendPostedEvents(detail::resumptions(application), QEvent::MetaCall);
        resumed += std::max(0, before - detail::pendingResumptions);
    }
    return resumed;
}

} // namespace tessary

namespace tessary::detail {

void CompletionStateBase::addWaiter(std::shared_ptr<CompletionWaiter> waiter)
{
    m_waiters.push_back(std::move(waiter));
}

void CompletionStateBase::cancelWaiter(const std::shared_ptr<CompletionWaiter> &waiter)
{
    if (waiter->resumed)
        return;
    waiter->resumed = true;
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
    resumeLater(waiter->handle);
}

bool CompletionStateBase::finish(std::exception_ptr error)
{
    if (m_done)
        return false;
    m_done = true;
    m_error = std::move(error);
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto &waiter : waiters) {
        if (waiter->resumed)
            continue;
        waiter->resumed = true;
        resumeLater(waiter->handle);
    }
    return true;
}

} // namespace tessary::detail
