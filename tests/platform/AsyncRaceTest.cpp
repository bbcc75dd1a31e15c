/*
 * Tests racing two tasks, and the timeout built on the same idea. The result is a variant whose
 * index names the winner, 0 for the first contestant and 1 for the second, and an error from the
 * winner is rethrown. Contestants passed as functions receive a token through which the loser is
 * cancelled. Gates and a manually advanced test clock fix the order of finishing; since losers may
 * end after the race has returned, the tests then wait or drain events before looking at them.
 */
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Race.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace tessary;

namespace {

// Lets every pending resumption run.
void drainEvents()
{
    // Several turns, as one resumed coroutine may queue the next.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

QCoro::Task<int> valueAfter(Completion<> gate, int value)
{
    co_await gate.wait();
    co_return value;
}

QCoro::Task<int> failAfter(Completion<> gate)
{
    co_await gate.wait();
    throw std::runtime_error("operation failed");
}

// An operation that honours its token and records how it ended.
QCoro::Task<int> gatedOperation(Completion<> gate, int value, CancellationToken token, bool &sawCancellation)
{
    try {
        co_await gate.wait(token);
    } catch (const CancellationError &) {
        // The flag is set and the error passed on, so the task still ends as cancelled and not
        // with a value.
        sawCancellation = true;
        throw;
    }
    co_return value;
}

QCoro::Task<int> sleepThenValue(Sleeper &sleeper, std::chrono::milliseconds duration, int value, CancellationToken token)
{
    co_await sleeper.sleepFor(duration, std::move(token));
    co_return value;
}

// Counts how often the code awaiting the race is resumed with a result; a race that throws is not
// counted.
template<typename Result>
QCoro::Task<Result> countDelivery(QCoro::Task<Result> race, int &deliveries)
{
    auto result = co_await race;
    ++deliveries;
    co_return result;
}

} // namespace

TEST(Race, TimerWinsAgainstAStalledOperationWhichIsThenCancelled)
{
    // With this gate closed, cancellation is the one way for the operation to end.
    Completion<> neverOpens;
    bool operationCancelled = false;
    auto result = test::run(race(
        [&](CancellationToken token) { return gatedOperation(neverOpens, 1, token, operationCancelled); },
        [](CancellationToken token) { return systemSleeper().sleepFor(1ms, token); }));
    EXPECT_EQ(result.index(), 1u);
    // The loser may notice its cancellation on a later turn than the one that gave the result.
    EXPECT_TRUE(test::waitUntil([&] { return operationCancelled; }));
}

TEST(Race, KeepsALosingCoroutineLambdaAliveUntilItEnds)
{
    // The loser resumes after the race has returned; its captures must still be there (ASan watches).
    Completion<> neverOpens;
    QString endedWith;
    const QString label = QStringLiteral("loser");
    // The captures of a coroutine lambda live in the closure and not in the coroutine frame, so a
    // closure destroyed during the wait would leave label dangling when the catch block reads it.
    auto loser = [neverOpens, label, &endedWith](CancellationToken token) -> QCoro::Task<int> {
        try {
            co_await neverOpens.wait(token);
        } catch (const CancellationError &) {
            endedWith = label;
            throw;
        }
        co_return 0;
    };
    // Yields once, so the loser is already suspended at its gate when the winner finishes.
    auto winner = [](CancellationToken) -> QCoro::Task<> { co_await yieldToEventLoop(); };
    EXPECT_EQ(test::run(race(loser, winner)).index(), 1u);
    EXPECT_TRUE(test::waitUntil([&] { return endedWith == QStringLiteral("loser"); }));
}

TEST(Race, DeliversOnceWhenBothFinishTogether)
{
    // Both contestants are resumed in the same turn of the event loop; the first to report wins and the
    // other is dropped, with the race's awaiter resumed exactly once.
    {
        Completion<> gate;
        int deliveries = 0;
        // Made in this order (argument order is unspecified), so the first is resumed first.
        auto first = valueAfter(gate, 1);
        auto second = valueAfter(gate, 2);
        auto raced = countDelivery(race(std::move(first), std::move(second)), deliveries);
        // Both tasks already wait on this gate, so one call makes both ready.
        gate.complete();
        const auto result = test::run(std::move(raced));
        drainEvents();
        EXPECT_EQ(deliveries, 1);
        ASSERT_EQ(result.index(), 0u);
        EXPECT_EQ(std::get<0>(result), 1);
    }
    {
        TestClock clock;
        TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
        int deliveries = 0;
        // Here the contestants are functions that the race starts itself, and the tie comes from
        // two sleeps of equal length.
        auto raced = countDelivery(
            race([&](CancellationToken token) { return sleepThenValue(sleeper, 1s, 1, token); },
                 [&](CancellationToken token) { return sleepThenValue(sleeper, 1s, 2, token); }),
            deliveries);
        // Both sleeps end at 1s, so this one step wakes 2 of them before the race's awaiter has
        // run.
        EXPECT_EQ(sleeper.advance(1s), 2);
        const auto result = test::run(std::move(raced));
        drainEvents();
        EXPECT_EQ(deliveries, 1);
        ASSERT_EQ(result.index(), 0u);
        EXPECT_EQ(std::get<0>(result), 1);
    }
    {
        // Both already finished when the race begins.
        Completion<> open;
        open.complete();
        int deliveries = 0;
        const auto result = test::run(countDelivery(race(valueAfter(open, 1), valueAfter(open, 2)), deliveries));
        drainEvents();
        EXPECT_EQ(deliveries, 1);
        // With nothing left to wait for, the first argument wins the tie.
        EXPECT_EQ(result.index(), 0u);
    }
}

TEST(Race, WinnersErrorPropagatesAndLaterValueIsDropped)
{
    Completion<> failNow;
    Completion<> succeedLater;
    auto raced = race(failAfter(failNow), valueAfter(succeedLater, 2));
    failNow.complete();
    // The first to finish decides the race even if it failed: the error is thrown and the other
    // contestant is not waited for.
    EXPECT_THROW(test::run(std::move(raced)), std::runtime_error);
    // The value 2 now arrives at a race that is over; draining lets that late resumption run.
    succeedLater.complete();
    drainEvents();
}

TEST(Race, CancellingTheCallerCancelsBothAndReportsCancellation)
{
    Completion<> neverOpens;
    CancellationSource caller;
    bool firstCancelled = false;
    bool secondCancelled = false;
    // The last argument is the caller's token, and cancelling it must reach the separate tokens
    // handed to both contestants.
    auto raced = race([&](CancellationToken token) { return gatedOperation(neverOpens, 1, token, firstCancelled); },
                      [&](CancellationToken token) { return gatedOperation(neverOpens, 2, token, secondCancelled); },
                      caller.token());
    caller.cancel();
    EXPECT_THROW(test::run(std::move(raced)), CancellationError);
    EXPECT_TRUE(test::waitUntil([&] { return firstCancelled && secondCancelled; }));
}

TEST(Race, WithTimeoutGivesTheValueOrNothing)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds operationTakes;
        std::optional<int> expected;
    };
    // The timeout is 2s in each case. An operation of 1s gives 42, one of 5s gives nothing, and
    // one of exactly 2s still gives 42 because its sleep was started before the timer's.
    const Case cases[] = {
        {"operation first", 1s, 42},
        {"timer first", 5s, std::nullopt},
        {"same instant: operation started first", 2s, 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
        // The duration is copied into the closure, while the sleeper is held by reference and
        // outlives the task.
        auto timed = withTimeout(
            [&, duration = c.operationTakes](CancellationToken token) { return sleepThenValue(sleeper, duration, 42, token); },
            2s, sleeper);
        // A single step covers both sleeps of the first case, 1s and 2s; the operation still wins
        // because sleeps wake in order of their end.
        sleeper.advance(2s);
        EXPECT_EQ(test::run(std::move(timed)), c.expected);
        drainEvents();
        // The loser was cancelled: no sleep is left waiting for the clock.
        EXPECT_EQ(sleeper.pendingCount(), 0);
    }
}
