/*
 * Covers the cancellation primitives and the one-shot completion that coroutines wait on. The
 * tests link sources into parent and child, count callback runs, and then let several coroutines
 * wait on one completion with or without a token. The helpers record an id after their wait
 * returned a value, so the order vector shows who was resumed and when. test::run drives the event
 * loop until a task ends and hands back its value or its error.
 */
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>
#include <vector>

using namespace tessary;

namespace {

QCoro::Task<int> waitAndRecord(Completion<int> completion, CancellationToken token, std::vector<int> &order, int id)
{
    // A cancelled or failed wait throws here, so the id below is recorded for delivered values
    // alone.
    const int value = co_await completion.wait(std::move(token));
    order.push_back(id);
    co_return value;
}

QCoro::Task<> failsAfterATurn()
{
    // QCoro tasks start running when called, so without this turn the error would already be
    // raised inside the call and not while test::run is waiting.
    co_await yieldToEventLoop();
    throw std::runtime_error("boom");
}

} // namespace

TEST(Cancellation, TokenStatesCallbacksAndLinkedSources)
{
    const CancellationToken none;
    EXPECT_FALSE(none.canBeCancelled());
    EXPECT_FALSE(none.isCancelled());
    EXPECT_NO_THROW(none.throwIfCancelled());

    CancellationSource parent;
    CancellationSource child(parent.token());
    CancellationSource unrelated;
    int calls = 0;
    int droppedCalls = 0;
    // The returned registration must be kept: its lifetime is the callback's. The one in the inner
    // block ends before the cancel, which is why droppedCalls stays 0.
    const auto registration = child.token().onCancel([&] { ++calls; });
    {
        const auto dropped = child.token().onCancel([&] { ++droppedCalls; });
    }

    child.cancel(); // a child never cancels its parent
    EXPECT_TRUE(child.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    // Cancelling again has no effect, so calls stays at 1.
    child.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(droppedCalls, 0);
    EXPECT_THROW(child.token().throwIfCancelled(), CancellationError);

    CancellationSource secondChild(parent.token());
    CancellationSource copy = secondChild; // copies share one state
    // The parent reaches secondChild, and the copy sees it through the shared state.
    parent.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_FALSE(unrelated.isCancelled());

    // A callback registered on a cancelled token runs at once.
    int late = 0;
    const auto lateRegistration = parent.token().onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);

    // A child made from an already cancelled token starts out cancelled.
    EXPECT_TRUE(CancellationSource(parent.token()).isCancelled());
}

TEST(Cancellation, IsCancellationTellsCancellationFromFailures)
{
    EXPECT_TRUE(isCancellation(std::make_exception_ptr(CancellationError())));
    EXPECT_FALSE(isCancellation(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_FALSE(isCancellation(nullptr));
}

TEST(Completion, DeliversOnceOnALaterTurnInOrderOfWaiting)
{
    Completion<int> completion;
    std::vector<int> order;
    auto first = waitAndRecord(completion, {}, order, 1);
    auto second = waitAndRecord(completion, {}, order, 2);

    // The first outcome settles it: 7 is kept, while the later 8 and the late error are refused
    // with false.
    EXPECT_TRUE(completion.complete(7));
    EXPECT_FALSE(completion.complete(8));
    EXPECT_FALSE(completion.fail(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_TRUE(order.empty()) << "waiters must not run inside complete()";

    EXPECT_EQ(test::run(std::move(first)), 7);
    EXPECT_EQ(test::run(std::move(second)), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Awaiting a finished completion does not suspend.
    EXPECT_EQ(test::run(waitAndRecord(completion, {}, order, 3)), 7);
}

TEST(Completion, CancelledWaiterLeavesWhileOthersStillGetTheOutcome)
{
    Completion<int> completion;
    CancellationSource source;
    std::vector<int> order;
    auto leaving = waitAndRecord(completion, source.token(), order, 1);
    auto staying = waitAndRecord(completion, {}, order, 2);

    source.cancel();
    EXPECT_THROW(test::run(std::move(leaving)), CancellationError);
    EXPECT_FALSE(completion.isDone());
    // Neither waiter gets a value, one being cancelled and one failed, so order stays empty.
    completion.fail(std::make_exception_ptr(std::runtime_error("failed")));
    EXPECT_THROW(test::run(std::move(staying)), std::runtime_error);
    EXPECT_TRUE(order.empty());

    // Once cancelled, even a finished outcome is not handed to this caller.
    Completion<int> done;
    done.complete(1);
    EXPECT_THROW(test::run(waitAndRecord(done, source.token(), order, 3)), CancellationError);
}

TEST(TestSupportRun, RethrowsTheErrorOfTheTask)
{
    EXPECT_THROW(test::run(failsAfterATurn()), std::runtime_error);
}
