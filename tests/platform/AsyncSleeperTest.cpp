/*
 * Tests sleeping behind an interface, on a test clock and on the real system, and the clock that
 * counts from boot. By default the test sleeper moves its clock on for each sleep by itself; in
 * manual mode sleeps stay pending until advance() reaches their end. That lets a polling loop of
 * twelve minutes be checked without waiting.
 */
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <time.h>

using namespace std::chrono_literals;
using namespace tessary;

namespace {

// The shape of the program's status polling: ask, and if not ready wait and ask again, up to a limit.
QCoro::Task<int> pollUntilReady(Sleeper &sleeper, std::function<bool(int)> ready, int limit,
                                std::chrono::milliseconds interval, CancellationToken token)
{
    for (int poll = 0; poll < limit; ++poll) {
        // Asks before sleeping, so a poll that is ready at once costs no sleep. If nothing is ever
        // ready, there is also a sleep after the last question: limit 240 gives 240 sleeps.
        if (ready(poll))
            co_return poll;
        // A cancelled token makes this throw, which is what ends the loop early.
        co_await sleeper.sleepFor(interval, token);
    }
    co_return limit;
}

QCoro::Task<int> sleepThenMark(Sleeper &sleeper, std::chrono::milliseconds duration, int mark, std::vector<int> &order)
{
    co_await sleeper.sleepFor(duration);
    order.push_back(mark);
    co_return mark;
}

} // namespace

TEST(TestSleeper, PollingLimitOf240TimesThreeSecondsRunsOnTheTestClock)
{
    TestClock clock;
    TestSleeper sleeper(clock);
    const QDateTime start = clock.currentDateTime();
    const auto startTime = clock.now();

    const int polls = test::run(pollUntilReady(sleeper, [](int) { return false; }, 240, 3s, {}));

    EXPECT_EQ(polls, 240);
    EXPECT_EQ(sleeper.sleepCount(), 240);
    // 240 sleeps of 3s make 720s, and both the steady time and the calendar time must have moved
    // by that much.
    EXPECT_EQ(clock.elapsed(), 720s);
    EXPECT_EQ(clock.now() - startTime, 720s);
    EXPECT_EQ(start.secsTo(clock.currentDateTime()), 720);
}

TEST(TestSleeper, CancellingAPollingLoopStopsItWhereItIs)
{
    TestClock clock;
    TestSleeper sleeper(clock);
    CancellationSource source;
    auto polling = pollUntilReady(
        sleeper,
        [&](int poll) {
            // Polls 0 to 9 have each slept 3s, giving 10 sleeps and 30s. The cancel comes before
            // the eleventh sleep, which throws without being counted or moving the clock.
            if (poll == 10)
                source.cancel();
            return false;
        },
        240, 3s, source.token());
    EXPECT_THROW(test::run(std::move(polling)), CancellationError);
    EXPECT_EQ(sleeper.sleepCount(), 10);
    EXPECT_EQ(clock.elapsed(), 30s);
}

TEST(TestSleeper, ManualModeWakesSleepsInOrderOfTheirEnd)
{
    TestClock clock;
    TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
    std::vector<int> order;
    // Started in the order 5s, 2s, 3s, so that waking by start order and waking by end time give
    // different results.
    auto late = sleepThenMark(sleeper, 5s, 5, order);
    auto early = sleepThenMark(sleeper, 2s, 2, order);
    auto middle = sleepThenMark(sleeper, 3s, 3, order);
    EXPECT_EQ(sleeper.pendingCount(), 3);

    EXPECT_EQ(sleeper.advance(1s), 0);
    // The clock goes from 1s to 3s, which ends the sleeps of 2s and 3s, the latter exactly on its
    // limit.
    EXPECT_EQ(sleeper.advance(2s), 2);
    // Collected in the reverse order on purpose: the order vector depends on when the sleeps woke,
    // not on which task is awaited first.
    EXPECT_EQ(test::run(std::move(middle)), 3);
    EXPECT_EQ(test::run(std::move(early)), 2);
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_EQ(sleeper.pendingCount(), 1);

    // From 3s to 5s, the end of the last sleep.
    EXPECT_EQ(sleeper.advance(2s), 1);
    EXPECT_EQ(test::run(std::move(late)), 5);
    EXPECT_EQ(clock.elapsed(), 5s);
    // Requests are listed in the order they were made, not in the order they ended.
    EXPECT_EQ(sleeper.requested(), (std::vector<std::chrono::milliseconds>{5s, 2s, 3s}));
}

TEST(SystemSleeper, SleepsAndStopsEarlyWhenCancelled)
{
    EXPECT_NO_THROW(test::run(systemSleeper().sleepFor(1ms)));

    CancellationSource source;
    auto hourLong = systemSleeper().sleepFor(1h, source.token());
    source.cancel();
    EXPECT_THROW(test::run(std::move(hourLong)), CancellationError);

    // The source is already cancelled here, so the sleep must not begin its hour.
    EXPECT_THROW(test::run(systemSleeper().sleepFor(1h, source.token())), CancellationError);
}

TEST(BootClock, CountsFromTheMachinesStartIncludingItsSleepAndNeverGoesBack)
{
    const BootClock clock;
    // Steady time is CLOCK_MONOTONIC, which stops while the machine sleeps: boot time is never behind it.
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    // Read between the steady reading above and the direct CLOCK_BOOTTIME reading below. The two
    // comparisons hold because time moves on between the readings; in another order they could
    // fail.
    const auto first = clock.now();
    EXPECT_GE(first.time_since_epoch(), steady);
    timespec boot{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
    EXPECT_LE(first.time_since_epoch(), std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec));
    const auto second = clock.now();
    EXPECT_GE(second, first);
    // Repeated calls must return the same shared object.
    EXPECT_EQ(&bootClock(), &bootClock());
    EXPECT_NE(dynamic_cast<BootClock *>(&bootClock()), nullptr);
}
