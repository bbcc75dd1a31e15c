#pragma once

#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <vector>

namespace tessary {

// A clock that only moves when told to: by advance() or by a TestSleeper's sleeps. Read and moved from any thread.
class TestClock final : public Clock {
public:
    // Starts at 2026-01-01 00:00 UTC unless told otherwise.
    explicit TestClock(QDateTime start = {});

    [[nodiscard]] std::chrono::steady_clock::time_point now() const override;
    [[nodiscard]] QDateTime currentDateTime() const override;

    void advance(std::chrono::milliseconds by);
    // How far the clock has moved since it was made.
    [[nodiscard]] std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(m_elapsed.load()); }

private:
    QDateTime m_start;
    std::atomic<std::chrono::milliseconds::rep> m_elapsed{0};
};

// A sleeper for tests, driving a TestClock.
// - Automatic: every sleep lasts one turn of the event loop and then moves the clock by its duration, so a
//   polling loop of 240 sleeps of 3 s runs at once and leaves the clock 720 s later. Meant for one flow
//   of sleeps at a time: concurrent sleeps each add their own duration.
// - Manual: sleeps wait until advance() moves the clock past their end; the test decides when time passes,
//   which makes "both finish together" and "the timer wins" cases exact.
class TestSleeper final : public Sleeper {
public:
    enum class Mode { Automatic, Manual };

    explicit TestSleeper(TestClock &clock, Mode mode = Mode::Automatic);

    // Manual mode: moves the clock by `by` and wakes, in order of their end, the sleeps that end by then.
    // Returns how many it woke.
    int advance(std::chrono::milliseconds by);

    // Sleeps begun so far (cancelled ones included) and the durations they asked for.
    [[nodiscard]] int sleepCount() const { return static_cast<int>(m_requested.size()); }
    [[nodiscard]] const std::vector<std::chrono::milliseconds> &requested() const { return m_requested; }
    // Manual mode: sleeps still waiting for the clock (not cancelled).
    [[nodiscard]] int pendingCount() const;

protected:
    QCoro::Task<> doSleep(std::chrono::milliseconds duration, CancellationToken token) override;

private:
    struct Pending {
        std::chrono::steady_clock::time_point end;
        CancellationToken token;
        Completion<> woken;
    };

    TestClock &m_clock;
    Mode m_mode;
    std::vector<std::chrono::milliseconds> m_requested;
    std::vector<Pending> m_pending;
};

} // namespace tessary
