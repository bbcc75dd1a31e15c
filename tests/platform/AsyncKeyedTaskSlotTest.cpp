/*
 * Tests a slot that holds one task together with the key it was started for. Starting the held key
 * again is refused, a new key replaces the task, and cancelling clears the key. The operations
 * ignore their token and end when a gate opens, so the tests choose which task ends first and then
 * drain the event loop to see which results arrive.
 */
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

using namespace tessary;

namespace {

void drainKeyedSlotEvents()
{
    // A fixed number of turns, because the tests check that something does not arrive and there is
    // no condition to wait for.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

// Finishes when its gate opens, whatever its token says: only the slot can keep its result out.
auto gatedKeyedOperation(Completion<> gate, QString value, int &starts)
{
    // The gate and value are copied into the closure, while starts is a reference and must outlive
    // the task. It is counted before the first suspension, so it tells whether the slot called the
    // operation at all.
    return [gate, value, &starts](CancellationToken) -> QCoro::Task<QString> {
        ++starts;
        co_await gate.wait();
        co_return value;
    };
}

} // namespace

TEST(KeyedTaskSlot, SameKeyDoesNothingAndNewKeyReplacesWithoutTheLateResult)
{
    KeyedTaskSlot<QString> slot;
    QStringList delivered;
    const auto deliver = [&delivered](QString value) { delivered.append(value); };
    int starts = 0;
    Completion<> filmsGate;
    Completion<> musicGate;

    EXPECT_TRUE(slot.start(QStringLiteral("films"), gatedKeyedOperation(filmsGate, QStringLiteral("films"), starts), deliver));
    // Refused while films is running: the operation is not called, so starts stays 1 and "again"
    // is never delivered.
    EXPECT_FALSE(slot.start(QStringLiteral("films"), gatedKeyedOperation(filmsGate, QStringLiteral("again"), starts), deliver));
    drainKeyedSlotEvents();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(slot.isRunning());

    EXPECT_TRUE(slot.start(QStringLiteral("music"), gatedKeyedOperation(musicGate, QStringLiteral("music"), starts), deliver));
    EXPECT_EQ(slot.key(), QStringLiteral("music"));
    // The new task ends first, so the old result comes when the slot has already finished its
    // current work.
    musicGate.complete();
    drainKeyedSlotEvents();
    // The replaced task ends last; its result must not arrive.
    filmsGate.complete();
    drainKeyedSlotEvents();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(delivered, QStringList{QStringLiteral("music")});
    EXPECT_FALSE(slot.isRunning());

    // An ended task still holds its key: the same key does not run it twice.
    EXPECT_FALSE(slot.start(QStringLiteral("music"), gatedKeyedOperation(musicGate, QStringLiteral("twice"), starts), deliver));
    drainKeyedSlotEvents();
    EXPECT_EQ(starts, 2);
}

TEST(KeyedTaskSlot, CancelDropsTheResultAndForgetsTheKey)
{
    // The template argument is the key's type; the result type, here QString, comes from the
    // operation.
    KeyedTaskSlot<int> slot;
    int delivered = 0;
    int starts = 0;
    Completion<> gate;
    slot.start(7, gatedKeyedOperation(gate, QStringLiteral("seven"), starts), [&delivered](QString) { ++delivered; });
    slot.cancel();
    EXPECT_FALSE(slot.key().has_value());
    gate.complete();
    drainKeyedSlotEvents();
    EXPECT_EQ(delivered, 0);

    Completion<> second;
    // Since the key was forgotten, 7 counts as new and runs a second time: starts reaches 2 while
    // delivered reaches 1.
    EXPECT_TRUE(slot.start(7, gatedKeyedOperation(second, QStringLiteral("seven"), starts), [&delivered](QString) { ++delivered; }));
    second.complete();
    drainKeyedSlotEvents();
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(delivered, 1);
}
