#include "Tessary/platform/async/WorkGate.h"

#include <algorithm>

namespace tessary {

WorkGate::WorkGate(int limit) : m_limit(std::max(1, limit)) {}

WorkGate::~WorkGate()
{
    // A waiter resumes on a later turn of the event loop and touches nothing of the gate after its wait.
    for (Completion<> &waiter : m_waiters)
        waiter.fail(std::make_exception_ptr(CancellationError()));
}

QCoro::Task<> WorkGate::enter()
{
    if (m_holders < m_limit && m_waiters.empty()) {
        ++m_holders;
        co_return;
    }
    Completion<> turn;
    m_waiters.push_back(turn);
    // The place is handed over by leave(): the holder count already includes this one when it resumes.
    co_await turn;
}

void WorkGate::leave()
{
    if (!m_waiters.empty()) {
        Completion<> next = m_waiters.front();
        m_waiters.pop_front();
        next.complete();
        return;
    }
    if (m_holders > 0)
        --m_holders;
}

} // namespace tessary
