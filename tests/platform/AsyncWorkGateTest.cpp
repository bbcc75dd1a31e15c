/*
 * Checks a gate that admits a limited number of coroutines and queues the rest. A coroutine awaits
 * enter() and then builds a Place, whose destructor gives the place back on a normal return or a
 * throw; code without a Place must call leave() itself. The cases follow the holder and waiter
 * counts through a full queue, a failure inside, and the gate's destruction with a waiter queued.
 */
#include "Tessary/platform/async/WorkGate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

using namespace tessary;

namespace {

// The Place comes after enter() has returned, since before that there is no place to give back.
// `gate` and `entered` are references and must outlive the coroutine.
QCoro::Task<> holdGate(WorkGate &gate, int id, std::vector<int> &entered, Completion<> release)
{
    co_await gate.enter();
    WorkGate::Place place(gate);
    entered.push_back(id);
    co_await release.wait();
}

} // namespace

TEST(WorkGate, LetsInTheLimitAndThenWaitersInArrivalOrder)
{
    WorkGate gate(2);
    std::vector<int> entered;
    std::vector<Completion<>> releases(4);
    std::vector<QCoro::Task<>> holders;
    for (int i = 0; i < 4; ++i)
        holders.push_back(holdGate(gate, i, entered, releases[i]));
    // The holders started in index order with a limit of 2, so 0 and 1 are in while 2 and 3 queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(entered, (std::vector<int>{0, 1}));
    EXPECT_EQ(gate.holders(), 2);
    EXPECT_EQ(gate.waiting(), 2);

    // The second holder leaves first: the oldest waiter (2) gets its place, not the newest.
    releases[1].complete();
    ASSERT_TRUE(test::waitUntil([&] { return entered.size() == 3; }));
    EXPECT_EQ(entered.back(), 2);
    EXPECT_EQ(gate.holders(), 2);

    releases[0].complete();
    ASSERT_TRUE(test::waitUntil([&] { return entered.size() == 4; }));
    EXPECT_EQ(entered.back(), 3);

    releases[2].complete();
    releases[3].complete();
    for (auto &holder : holders)
        test::run(std::move(holder));
    EXPECT_EQ(gate.holders(), 0);
    EXPECT_EQ(gate.waiting(), 0);
}

TEST(WorkGate, ALeaveOnAnErrorPathFreesThePlace)
{
    WorkGate gate(1);
    // The lambda captures by reference and is named so that it outlives the coroutine, which reads
    // the capture after it resumes.
    const auto failing = [&gate]() -> QCoro::Task<> {
        co_await gate.enter();
        WorkGate::Place place(gate);
        throw std::runtime_error("read failed");
    };
    auto first = failing();
    EXPECT_THROW(test::run(std::move(first)), std::runtime_error);
    EXPECT_EQ(gate.holders(), 0);
    // With a limit of 1, this enter() could not finish if the failed task had kept its place.
    auto second = gate.enter();
    test::run(std::move(second));
    EXPECT_EQ(gate.holders(), 1);
    gate.leave();
    EXPECT_EQ(gate.holders(), 0);
}

TEST(WorkGate, AWaiterIsLetGoWithCancellationWhenTheGateIsDestroyed)
{
    auto gate = std::make_unique<WorkGate>(1);
    auto holding = gate->enter();
    test::run(std::move(holding));
    bool cancelled = false;
    bool entered = false;
    const auto waiting = [&]() -> QCoro::Task<> {
        try {
            co_await gate->enter();
            entered = true;
        } catch (const CancellationError &) {
            cancelled = true;
        }
    };
    auto waiter = waiting();
    QCoreApplication::processEvents();
    EXPECT_EQ(gate->waiting(), 1);
    // The waiter is suspended inside enter() here. Once resumed it must not touch `gate`, which is
    // now null.
    gate.reset();
    test::run(std::move(waiter));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(entered);
}
