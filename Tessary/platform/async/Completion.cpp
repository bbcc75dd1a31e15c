#include "Tessary/platform/async/Completion.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace tessary::detail {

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
    QMetaObject::invokeMethod(application, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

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
