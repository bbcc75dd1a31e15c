/*
 * Tests one running operation shared by several awaiters, and the helper that joins callers to it
 * while it runs. Waiting with a token lets one awaiter leave without stopping the operation for
 * the rest. Counters in the operations show how many times they were started, and a gate keeps
 * them running until all awaiters have joined.
 */
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/SharedTask.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <stdexcept>

using namespace tessary;

namespace {

// The shared task is taken by value, so the coroutine frame holds its own handle while suspended.
QCoro::Task<QString> awaitShared(SharedTask<QString> shared, CancellationToken token = {})
{
    co_return co_await shared.wait(std::move(token));
}

} // namespace

TEST(SharedTask, SeveralAwaitersOneOperation)
{
    int started = 0;
    Completion<> gate;
    const auto refresh = [&started, gate]() -> QCoro::Task<QString> {
        ++started;
        co_await gate.wait();
        co_return QStringLiteral("token-2");
    };
    const auto shared = SharedTask<QString>::start(refresh);
    CancellationSource impatient;
    auto first = awaitShared(shared);
    auto second = awaitShared(shared);
    auto leaving = awaitShared(shared, impatient.token());
    // This ends the wait of one awaiter; the operation itself stays at the gate, as isFinished()
    // shows.
    impatient.cancel();
    EXPECT_THROW(test::run(std::move(leaving)), CancellationError);
    EXPECT_FALSE(shared.isFinished());

    gate.complete();
    EXPECT_EQ(test::run(std::move(first)), QStringLiteral("token-2"));
    EXPECT_EQ(test::run(std::move(second)), QStringLiteral("token-2"));
    // A late awaiter gets the same value without another run.
    EXPECT_EQ(test::run(awaitShared(shared)), QStringLiteral("token-2"));
    EXPECT_EQ(started, 1);
}

TEST(SharedTask, AnErrorReachesEveryAwaiter)
{
    Completion<> gate;
    // The gate is a parameter and not a capture: this closure is a temporary that is gone after
    // the statement, while parameters are kept in the coroutine frame.
    const SharedTask<QString> shared([](Completion<> g) -> QCoro::Task<QString> {
        co_await g.wait();
        throw std::runtime_error("refresh failed");
    }(gate));
    auto first = awaitShared(shared);
    auto second = awaitShared(shared);
    gate.complete();
    EXPECT_THROW(test::run(std::move(first)), std::runtime_error);
    EXPECT_THROW(test::run(std::move(second)), std::runtime_error);
}

TEST(InFlight, JoinsTheRunningOperationAndStartsAfreshOnceItEnded)
{
    InFlight<int> refreshing;
    int started = 0;
    Completion<> gate;
    const auto refresh = [&started, &gate]() -> QCoro::Task<int> {
        // Each run returns its own number, so a result tells which run it came from.
        const int run = ++started;
        co_await gate.wait();
        co_return run;
    };
    auto first = refreshing.join(refresh);
    // Joins the run that waits at the gate, so both callers get 1 and started is not raised.
    auto second = refreshing.join(refresh);
    EXPECT_TRUE(refreshing.isRunning());
    gate.complete();
    // Wraps the shared task in a coroutine for test::run; it is passed as a parameter because the
    // closure is a temporary.
    EXPECT_EQ(test::run([](SharedTask<int> a) -> QCoro::Task<int> { co_return co_await a; }(first)), 1);
    EXPECT_EQ(test::run([](SharedTask<int> b) -> QCoro::Task<int> { co_return co_await b; }(second)), 1);
    EXPECT_FALSE(refreshing.isRunning());

    // The previous run has ended, so this starts number 2. The gate is still open, so it passes
    // without suspending.
    auto third = refreshing.join(refresh);
    EXPECT_EQ(test::run([](SharedTask<int> c) -> QCoro::Task<int> { co_return co_await c; }(third)), 2);
    EXPECT_EQ(started, 2);
}
