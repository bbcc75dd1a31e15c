/*
 * Implements real waiting and suspend-aware time, and hands out shared clocks and a sleeper as
 * function-local statics, each built on first use.
 */
#include "Tessary/platform/async/Sleeper.h"

#include "Tessary/platform/async/Completion.h"

#include <QTimer>

#include <time.h>

namespace tessary {

QCoro::Task<> SystemSleeper::doSleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    Completion<> elapsed;
    // Lives in the coroutine frame, so a cancelled wait that throws also destroys the timer and
    // stops it.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [elapsed]() mutable { elapsed.complete(); });
    // A duration of -5 ms becomes 0, which still goes through the event loop.
    timer.start(std::max(duration, std::chrono::milliseconds::zero()));
    co_await elapsed.wait(token);
}

std::chrono::steady_clock::time_point BootClock::now() const
{
    timespec time{};
    // CLOCK_BOOTTIME exists on every Linux the program runs on; should the call fail, steady time is the nearest.
    if (clock_gettime(CLOCK_BOOTTIME, &time) != 0)
        return std::chrono::steady_clock::now();
    // For example, tv_sec 2 with tv_nsec 500000000 gives 2.5 s.
    const auto sinceBoot = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(sinceBoot));
}

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

Clock &bootClock()
{
    static BootClock clock;
    return clock;
}

Sleeper &systemSleeper()
{
    static SystemSleeper sleeper;
    return sleeper;
}

} // namespace tessary
