/*
 * Runs whenAll over lists and a tuple of coroutines that are parked on Completion gates, so each
 * case decides when its tasks go on. A Completion is passed by value and its copies share one
 * state: completing the gate in the test body wakes the tasks holding a copy. The cases check the
 * order of results, which exception wins, whether the siblings are cancelled, and that whenAll
 * ends only after its tasks have ended.
 */
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/WhenAll.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <stdexcept>
#include <vector>

using namespace tessary;

namespace {

QCoro::Task<int> valueWhenOpened(Completion<> gate, int value, CancellationToken token = {})
{
    co_await gate.wait(std::move(token));
    co_return value;
}

QCoro::Task<> failWhenOpened(Completion<> gate)
{
    co_await gate.wait();
    throw std::runtime_error("failed");
}

// Records that the task ended by either way out. The exception is thrown on, so whenAll still sees
// the cancellation as this task's result.
QCoro::Task<int> markWhenCancelled(Completion<> gate, CancellationToken token, bool &ended)
{
    try {
        co_await gate.wait(std::move(token));
    } catch (...) {
        ended = true;
        throw;
    }
    ended = true;
    co_return 0;
}

} // namespace

TEST(WhenAll, ValuesComeInTheOrderGivenWhateverOrderTheyFinish)
{
    std::vector<Completion<>> gates(3);
    std::vector<QCoro::Task<int>> tasks;
    for (int index = 0; index < 3; ++index)
        tasks.push_back(valueWhenOpened(gates[index], index * 10));
    auto all = whenAll(std::move(tasks));
    // Finishing order is 2, 1, 0, yet the result is 0, 10, 20: values are placed by index, not by
    // arrival.
    for (int index = 2; index >= 0; --index)
        gates[index].complete();
    EXPECT_EQ(test::run(std::move(all)), (std::vector<int>{0, 10, 20}));

    EXPECT_TRUE(test::run(whenAll(std::vector<QCoro::Task<int>>{})).empty());
}

TEST(WhenAll, AFailureWaitsForTheRestAndBeatsTheCancellationsItCaused)
{
    CancellationSource group;
    Completion<> failNow;
    Completion<> never;
    bool siblingEnded = false;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(markWhenCancelled(never, group.token(), siblingEnded));
    // The gate is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this temporary lambda.
    tasks.push_back([](Completion<> gate) -> QCoro::Task<int> {
        co_await failWhenOpened(gate);
        co_return 1;
    }(failNow));
    auto all = whenAll(std::move(tasks), group);
    failNow.complete();
    // The first task is cancelled by the failure, and its CancellationError (at a lower index) must not
    // hide the real error.
    EXPECT_THROW(test::run(std::move(all)), std::runtime_error);
    // Nothing completes `never`, so only the cancelled token can have ended the sibling, and it
    // did so before whenAll gave its result.
    EXPECT_TRUE(siblingEnded);
    EXPECT_TRUE(group.isCancelled());
}

TEST(WhenAll, WithoutASourceTheOthersRunToTheirEnd)
{
    Completion<> gate;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(failWhenOpened(gate));
    bool otherFinished = false;
    tasks.push_back([](Completion<> g, bool &finished) -> QCoro::Task<> {
        co_await g.wait();
        finished = true;
    }(gate, otherFinished));
    // With no source passed, the failure at index 0 cancels nothing; the exception is held back
    // until the second task has finished too.
    auto all = whenAll(std::move(tasks));
    gate.complete();
    EXPECT_THROW(test::run(std::move(all)), std::runtime_error);
    EXPECT_TRUE(otherFinished);
}

TEST(WhenAll, TupleOfMixedTasks)
{
    Completion<> gate;
    auto text = [](Completion<> g) -> QCoro::Task<QString> {
        co_await g.wait();
        co_return QStringLiteral("text");
    };
    auto nothing = [](Completion<> g) -> QCoro::Task<> { co_await g.wait(); };
    auto all = whenAll(valueWhenOpened(gate, 3), nothing(gate), text(gate));
    gate.complete();
    const auto [number, none, word] = test::run(std::move(all));
    EXPECT_EQ(number, 3);
    // A task without a value fills its position with std::monostate, so later results keep their
    // index.
    EXPECT_EQ(none, std::monostate{});
    EXPECT_EQ(word, QStringLiteral("text"));
}
