/*
 * Simulates time with one atomic millisecond offset that drives both monotonic and wall-clock
 * readings, so they move together. Sleeps either advance it themselves or queue until advance()
 * reaches their end.
 */
#include "Tessary/platform/async/TestSleeper.h"

#include <algorithm>

namespace tessary {

TestClock::TestClock(QDateTime start)
    : m_start(start.isValid() ? start.toUTC() : QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC))
{
}

std::chrono::steady_clock::time_point TestClock::now() const
{
    // An arbitrary fixed origin: only differences of monotonic time mean anything.
    return std::chrono::steady_clock::time_point(std::chrono::hours(24)) + elapsed();
}

QDateTime TestClock::currentDateTime() const
{
    return m_start.addMSecs(elapsed().count());
}

void TestClock::advance(std::chrono::milliseconds by)
{
    // Negative steps count as zero, so monotonic time never runs backwards.
    m_elapsed += std::max(by, std::chrono::milliseconds::zero()).count();
}

TestSleeper::TestSleeper(TestClock &clock, Mode mode)
    : m_clock(clock), m_mode(mode)
{
}

QCoro::Task<> TestSleeper::doSleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    duration = std::max(duration, std::chrono::milliseconds::zero());
    // Recorded after the check and the clamp: a token cancelled beforehand leaves no entry, and -5
    // ms is stored as 0.
    m_requested.push_back(duration);
    if (m_mode == Mode::Automatic) {
        co_await yieldToEventLoop();
        // Cancellation during the yield must leave the clock unmoved.
        token.throwIfCancelled();
        m_clock.advance(duration);
        co_return;
    }
    Completion<> woken;
    m_pending.push_back({m_clock.now() + duration, token, woken});
    co_await woken.wait(token);
}

int TestSleeper::advance(std::chrono::milliseconds by)
{
    m_clock.advance(by);
    const auto now = m_clock.now();
    // Stable, so sleeps with equal ends wake in the order they began.
    std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) { return a.end < b.end; });
    int woken = 0;
    auto due = m_pending.begin();
    // With ends 3 s and 5 s away, advancing by 4 s wakes only the first.
    for (; due != m_pending.end() && due->end <= now; ++due) {
        if (!due->token.isCancelled() && due->woken.complete())
            ++woken;
    }
    m_pending.erase(m_pending.begin(), due);
    return woken;
}

int TestSleeper::pendingCount() const
{
    // Cancelled sleeps stay queued until the clock passes their end, so they are filtered out
    // here.
    return static_cast<int>(std::count_if(m_pending.begin(), m_pending.end(),
                                          [](const Pending &pending) { return !pending.token.isCancelled(); }));
}

} // namespace tessary
