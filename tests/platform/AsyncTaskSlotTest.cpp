/*
 * Tests slots that own a running task, both a single slot and a set of slots told apart by key.
 * Starting again, cancelling or destroying a slot makes its earlier task stale: its token is
 * cancelled and its result is dropped, even if the operation takes no notice. One helper operation
 * ignores its token to test the dropping, the other honours it to test that the cancellation
 * arrives. Results come through a callback with start() and through an awaitable task with run().
 */
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <map>
#include <memory>
#include <stdexcept>

using namespace tessary;

namespace {

void drainSlotEvents()
{
    // Gives a stale result enough turns to turn up, as its absence cannot be waited for.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

// An operation that ignores its token and finishes whenever its gate opens, like a request that cannot be
// stopped: only the slot can keep its result from arriving. A coroutine lambda, so the slot must keep
// its captures alive.
auto stubbornOperation(Completion<> gate, QString value)
{
    return [gate, value](CancellationToken) -> QCoro::Task<QString> {
        co_await gate.wait();
        co_return value;
    };
}

auto politeOperation(Completion<> gate, bool &sawCancellation)
{
    // The flag is held by reference, so it must outlive the task, which may see its cancellation
    // some turns after the slot let go of it.
    return [gate, &sawCancellation](CancellationToken token) -> QCoro::Task<> {
        try {
            co_await gate.wait(token);
        } catch (const CancellationError &) {
            sawCancellation = true;
            throw;
        }
    };
}

} // namespace

TEST(KeyedTaskSlots, ReplacingAKeysTaskDropsTheStaleResult)
{
    KeyedTaskSlots<QString> scenes;
    std::multimap<QString, QString> delivered;
    // The key is copied into the callback, because the QString passed in is a temporary that is
    // gone when the result arrives.
    auto deliverTo = [&](const QString &key) { return [&delivered, key](QString value) { delivered.emplace(key, value); }; };

    Completion<> oldGate;
    Completion<> otherGate;
    Completion<> newGate;
    scenes.start(QStringLiteral("scene-1"), stubbornOperation(oldGate, QStringLiteral("old")), deliverTo(QStringLiteral("scene-1")));
    scenes.start(QStringLiteral("scene-2"), stubbornOperation(otherGate, QStringLiteral("other")), deliverTo(QStringLiteral("scene-2")));
    scenes.start(QStringLiteral("scene-1"), stubbornOperation(newGate, QStringLiteral("new")), deliverTo(QStringLiteral("scene-1")));
    // Three tasks were started but the replaced one no longer counts, although its operation still
    // waits at oldGate.
    EXPECT_EQ(scenes.runningCount(), 2u);

    // The stale task finishes last of all; its result must still not arrive.
    newGate.complete();
    otherGate.complete();
    drainSlotEvents();
    oldGate.complete();
    drainSlotEvents();

    // A multimap keeps repeated keys, so a stale "old" would show up as an extra entry; a plain
    // map would hide it.
    const std::multimap<QString, QString> expected{{QStringLiteral("scene-1"), QStringLiteral("new")},
                                                   {QStringLiteral("scene-2"), QStringLiteral("other")}};
    EXPECT_EQ(delivered, expected);
    EXPECT_FALSE(scenes.isRunning(QStringLiteral("scene-1")));
    EXPECT_EQ(scenes.runningCount(), 0u);
}

TEST(KeyedTaskSlots, CancelStopsOnlyThatKey)
{
    KeyedTaskSlots<int> scenes;
    Completion<> gate;
    bool firstCancelled = false;
    bool secondCancelled = false;
    // No callback is given: a task may be started for its effect alone.
    scenes.start(1, politeOperation(gate, firstCancelled));
    scenes.start(2, politeOperation(gate, secondCancelled));
    scenes.cancel(1);
    // The key stops counting as running at once, while the operation learns of its cancellation on
    // a later turn, hence the wait below.
    EXPECT_FALSE(scenes.isRunning(1));
    EXPECT_TRUE(scenes.isRunning(2));
    EXPECT_TRUE(test::waitUntil([&] { return firstCancelled; }));
    // Both operations were given this gate, but the first has already left it, so opening it ends
    // the second normally.
    gate.complete();
    EXPECT_TRUE(test::waitUntil([&] { return !scenes.isRunning(2); }));
    EXPECT_FALSE(secondCancelled);
}

TEST(TaskSlot, RunReportsAReplacedTaskAsCancellation)
{
    TaskSlot slot;
    Completion<> firstGate;
    Completion<> secondGate;
    auto first = slot.run(stubbornOperation(firstGate, QStringLiteral("first")));
    auto second = slot.run(stubbornOperation(secondGate, QStringLiteral("second")));
    EXPECT_TRUE(slot.isRunning());
    // Opening both gates lets the first operation finish with a value, so the CancellationError
    // comes from its having been replaced.
    firstGate.complete();
    secondGate.complete();
    EXPECT_THROW(test::run(std::move(first)), CancellationError);
    EXPECT_EQ(test::run(std::move(second)), QStringLiteral("second"));
    EXPECT_FALSE(slot.isRunning());

    // cancel() drops the outcome even when the operation finished regardless.
    Completion<> thirdGate;
    auto third = slot.run(stubbornOperation(thirdGate, QStringLiteral("third")));
    slot.cancel();
    thirdGate.complete();
    EXPECT_THROW(test::run(std::move(third)), CancellationError);
}

TEST(TaskSlot, ErrorsReachTheAwaiterButNeverAStaleOne)
{
    TaskSlot slot;
    const auto failing = [](CancellationToken) -> QCoro::Task<int> {
        // Suspends before failing, so the slot can be given another task while this one is still
        // under way.
        co_await yieldToEventLoop();
        throw std::runtime_error("failed");
    };
    EXPECT_THROW(test::run(slot.run(failing)), std::runtime_error);

    auto replaced = slot.run(failing);
    // Replaces the failing task before it throws; its awaiter must then see a cancellation and not
    // the runtime_error.
    slot.start([](CancellationToken) -> QCoro::Task<> { co_return; });
    EXPECT_THROW(test::run(std::move(replaced)), CancellationError);
}

TEST(TaskSlot, DestroyingTheSlotCancelsItsTaskAndDeliversNothing)
{
    auto slot = std::make_unique<TaskSlot>();
    Completion<> gate;
    bool sawCancellation = false;
    bool delivered = false;
    // The flags are locals captured by reference and the task can outlive the slot, so the test
    // waits for its end before returning.
    slot->start(politeOperation(gate, sawCancellation), [&] { delivered = true; });
    slot.reset();
    // Opened after the cancel, so the operation could now succeed; the cancelled wait must still
    // end with CancellationError.
    gate.complete();
    EXPECT_TRUE(test::waitUntil([&] { return sawCancellation; }));
    drainSlotEvents();
    EXPECT_FALSE(delivered);
}
