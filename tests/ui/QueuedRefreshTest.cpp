// A queued refresh: asked for many times before the next turn of the event loop it runs once, on that turn; asked
// for again after it ran it runs again; never once its owner is gone.
#include "Tessary/ui/QueuedRefresh.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>

using namespace tessary;

TEST(QueuedRefresh, RunsOnceOnTheNextTurnHoweverOftenAskedAndAgainWhenAskedAfter)
{
    QObject owner;
    int runs = 0;
    QueuedRefresh refresh(&owner, [&runs] { ++runs; });

    refresh.schedule();
    refresh.schedule();
    refresh.schedule();
    EXPECT_EQ(runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    refresh.schedule();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

TEST(QueuedRefresh, NeverRunsOnceItsOwnerIsGone)
{
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    auto refresh = std::make_unique<QueuedRefresh>(owner.get(), [&runs] { ++runs; });
    refresh->schedule();
    owner.reset();
    refresh.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}
