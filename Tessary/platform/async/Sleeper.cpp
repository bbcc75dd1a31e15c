#include "Tessary/platform/async/Sleeper.h"

#include "Tessary/platform/async/Completion.h"

#include <QTimer>

namespace tessary {

QCoro::Task<> SystemSleeper::doSleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    Completion<> elapsed;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [elapsed]() mutable { elapsed.complete(); });
    timer.start(std::max(duration, std::chrono::milliseconds::zero()));
    co_await elapsed.wait(token);
}

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

Sleeper &systemSleeper()
{
    static SystemSleeper sleeper;
    return sleeper;
}

} // namespace tessary
