#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QDateTime>

#include <chrono>

namespace tessary {

// Where time comes from. Code that measures elapsed time, deadlines or expiry takes a Clock so that tests
// can substitute a TestClock and move time by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time, for intervals and deadlines.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const = 0;
    // Wall-clock time in UTC, for stored dates and expiry instants.
    [[nodiscard]] virtual QDateTime currentDateTime() const = 0;
};

// How code waits. Polling loops and retry delays sleep through a Sleeper so that tests run them in
// milliseconds with a TestSleeper.
class Sleeper {
public:
    virtual ~Sleeper() = default;

    // Suspends for `duration` (negative counts as zero). Throws CancellationError as soon as `token` is
    // cancelled, without waiting out the rest. The sleeper must outlive its pending sleeps.
    [[nodiscard]] QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationToken token = {})
    {
        return doSleep(duration, std::move(token));
    }

protected:
    virtual QCoro::Task<> doSleep(std::chrono::milliseconds duration, CancellationToken token) = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    [[nodiscard]] QDateTime currentDateTime() const override { return QDateTime::currentDateTimeUtc(); }
};

// Time since the machine started, counting the time it slept (CLOCK_BOOTTIME): for deadlines and "seconds since"
// that must not stretch while a laptop is suspended, as steady time (CLOCK_MONOTONIC) does. Its time points share
// no epoch with SystemClock's: compare them only with others of the same clock.
class BootClock final : public Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override;
    [[nodiscard]] QDateTime currentDateTime() const override { return QDateTime::currentDateTimeUtc(); }
};

// Sleeps on a QTimer of the current thread's event loop.
class SystemSleeper final : public Sleeper {
protected:
    QCoro::Task<> doSleep(std::chrono::milliseconds duration, CancellationToken token) override;
};

// The process-wide real clocks and sleeper, for code that is not given others.
[[nodiscard]] Clock &systemClock();
[[nodiscard]] Clock &bootClock();
[[nodiscard]] Sleeper &systemSleeper();

} // namespace tessary
