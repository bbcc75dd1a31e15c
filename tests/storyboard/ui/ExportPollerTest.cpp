// The export poller over scripted replies and a sleeper the test moves by hand: a failing thread lookup is asked
// again after 5 and 10 s while "checking again" shows, an export error rests the reloads until it clears, the poll
// ends when the storyboard names another final film, and a poll stopped in the middle of a cycle starts no other.
#include "tests/storyboard/ui/ExportPollerFixture.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

TEST(ExportPoller, ThreadLookupsAreRetriedAfter5Then10Then30Seconds)
{
    EXPECT_EQ(ExportPoller::threadRetryDelay(1), 5s);
    EXPECT_EQ(ExportPoller::threadRetryDelay(2), 10s);
    EXPECT_EQ(ExportPoller::threadRetryDelay(3), 30s);
    EXPECT_EQ(ExportPoller::threadRetryDelay(9), 30s);
}

TEST(ExportPoller, AFailingThreadLookupChecksAgainThenPolls)
{
    ExportPollerFixture f;
    f.ensureFailures = 2;
    f.poller->start(kExportFilm, std::nullopt);
    EXPECT_EQ(f.nextSleep(), 5s);
    EXPECT_TRUE(f.poller->checkingAgain());
    EXPECT_EQ(f.sent("storychat_ensure_thread"), 1);
    EXPECT_EQ(f.reads(), 0);

    f.sleeper->advance(5s);
    EXPECT_EQ(f.nextSleep(), 10s);
    EXPECT_EQ(f.sent("storychat_ensure_thread"), 2);
    EXPECT_TRUE(f.poller->checkingAgain());

    f.sleeper->advance(10s);
    EXPECT_EQ(f.nextSleep(), 5s);
    EXPECT_EQ(f.sent("storychat_ensure_thread"), 3);
    EXPECT_FALSE(f.poller->checkingAgain());
    EXPECT_EQ(f.reads(), 1);
    EXPECT_EQ(f.poller->metadata(), (ExportMetadata{QStringLiteral("animating_images"), 3, 8, std::nullopt}));
    // Every request went for the film, for the account read at the start.
    for (const StoryboardToolCall &call : f.server.calls) {
        if (call.name == u"storychat_ensure_thread") {
            EXPECT_EQ(JSONValue(call.arguments)["storyboard_id"], JSONValue(kExportFilm));
        }
        if (call.name == u"storychat_read_production") {
            EXPECT_EQ(JSONValue(call.arguments)["resource"], JSONValue(QStringLiteral("project_settings")));
            EXPECT_EQ(JSONValue(call.arguments)["thread_id"], JSONValue(QStringLiteral("th-9")));
        }
    }

    // A cycle: the wait, then the storyboard and the project list reloaded, then the next reading.
    f.sleeper->advance(5s);
    EXPECT_EQ(f.nextSleep(), 5s);
    // (The list's reload opens the film again as well, since the fixture's loads fill no scenes.)
    ASSERT_FALSE(f.loads.empty());
    EXPECT_EQ(f.loads.front(), (StoryboardFixture::Load{kExportFilm, std::nullopt, false}));
    EXPECT_EQ(f.listings(), 1);
    EXPECT_EQ(f.reads(), 2);
    f.poller->stop();
}

TEST(ExportPoller, AnExportErrorRestsTheReloadsUntilItClears)
{
    ExportPollerFixture f;
    f.settings = QStringLiteral(R"({"metadata": {"export_step": "stitching", "stitch_error": "The film could not be stitched."}})");
    f.poller->start(kExportFilm, std::nullopt);
    EXPECT_EQ(f.nextSleep(), 15s);
    EXPECT_EQ(f.poller->metadata().failure, QStringLiteral("The film could not be stitched."));
    f.sleeper->advance(15s);
    EXPECT_EQ(f.nextSleep(), 15s);
    EXPECT_EQ(f.reads(), 2);
    EXPECT_TRUE(f.loads.empty());
    EXPECT_EQ(f.listings(), 0);

    // A failed read keeps the error shown, and the rest.
    f.readFails = true;
    f.sleeper->advance(15s);
    EXPECT_EQ(f.nextSleep(), 15s);
    EXPECT_TRUE(f.poller->metadata().failure.has_value());
    EXPECT_EQ(f.listings(), 0);

    // The error clears: the reloads come back after the usual 5 s.
    f.readFails = false;
    f.settings = QStringLiteral(R"({"metadata": {"export_step": "stitching"}})");
    f.sleeper->advance(15s);
    EXPECT_EQ(f.nextSleep(), 5s);
    EXPECT_FALSE(f.poller->metadata().failure);
    f.sleeper->advance(5s);
    EXPECT_EQ(f.nextSleep(), 5s);
    EXPECT_FALSE(f.loads.empty());
    EXPECT_EQ(f.listings(), 1);
    f.poller->stop();
}

TEST(ExportPoller, ThePollEndsWhenTheStoryboardNamesAnotherFinalFilm)
{
    ExportPollerFixture f;
    // The reload brings the finished film.
    f.onLoad = [&f](const QString &) {
        StoryboardProjectSnapshot snapshot;
        snapshot.status = QStringLiteral("exported");
        snapshot.finalVideoURL = QUrl(QStringLiteral("https://media.example.com/final.mp4"));
        f.projects->setStoryboardSnapshot(snapshot);
    };
    f.poller->start(kExportFilm, std::nullopt);
    EXPECT_EQ(f.nextSleep(), 5s);
    f.sleeper->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return !f.poller->isRunning(); }));
    EXPECT_EQ(f.reads(), 1);
    EXPECT_EQ(f.listings(), 1);
    EXPECT_EQ(f.sleeper->pendingCount(), 0);
}

TEST(ExportPoller, APollStoppedMidCycleFinishesItsReloadsAndStartsNoOtherCycle)
{
    ExportPollerFixture f;
    f.poller->start(kExportFilm, std::nullopt);
    EXPECT_EQ(f.nextSleep(), 5s);
    // Starting again for the same film changes nothing.
    f.poller->start(kExportFilm, std::nullopt);
    EXPECT_EQ(f.sent("storychat_ensure_thread"), 1);

    f.poller->stop();
    ASSERT_TRUE(waitUntil([&] { return f.listings() == 1; }));
    EXPECT_FALSE(f.loads.empty());
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.reads(), 1);
    EXPECT_EQ(f.listings(), 1);
    EXPECT_EQ(f.sleeper->pendingCount(), 0);
    EXPECT_FALSE(f.poller->isRunning());
}
