// The export poller over scripted replies and a sleeper the test moves by hand: a failing thread lookup is asked
// again after 5 and 10 s while "checking again" shows, an export error rests the reloads until it clears, the poll
// ends when the storyboard names another final film, and a poll stopped in the middle of a cycle starts no other.
#include "Tessary/storyboard/ui/workspace/ExportPoller.h"

#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

const QString kFilm = QStringLiteral("film-1");

// The storyboard fixture in manual time with the workspace tool hub, a signed-in account and the film open; the
// film's thread (after `ensureFailures` refusals), its project_settings document (`settings`, JSON text) in one
// page, and the film listed.
struct PollerFixture : StoryboardFixture {
    PollerFixture()
        : StoryboardFixture(storyboardConfiguration(), true)
        , hub(WorkspaceToolHub::attach(*model))
    {
        QByteArrayList storage;
        std::vector<const char *> names{"list_films"};
        for (const QString &name : WorkspaceToolHub::toolNames())
            names.push_back(storage.emplace_back(name.toLatin1()).constData());
        connect(workspaceProvider(), names);
        signIn("acct-1");
        storeWorkspaceKey();
        model->openStoryboard().setSelectedStoryboardID(kFilm);
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &) {
            if (ensureFailures > 0) {
                --ensureFailures;
                return textResult(QStringLiteral(R"({"error": "BUSY", "detail": "Try again."})"), true);
            }
            return jsonResult(R"({"thread_id": "th-9"})");
        };
        server.handlers[QStringLiteral("storychat_read_production")] = [this](const StoryboardToolCall &) {
            if (readFails)
                return textResult(QStringLiteral("unavailable"), true);
            const QJsonObject page{{QStringLiteral("content"), settings}, {QStringLiteral("version"), QStringLiteral("1")}};
            return textResult(QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact)));
        };
        server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"films": [{"storyboard_id": "film-1", "title": "Rain", "status": "exporting",
                "output_mode": "video", "scenes_count": 2}]})");
        };
        poller = std::make_unique<ExportPoller>(*model);
    }

    [[nodiscard]] int reads() const { return sent("storychat_read_production"); }
    [[nodiscard]] int listings() const { return sent("list_films"); }
    // Waits until the poll sleeps (one sleep pending), then returns how long it asked to sleep.
    std::chrono::milliseconds nextSleep()
    {
        EXPECT_TRUE(waitUntil([&] { return sleeper->pendingCount() == 1; }));
        return sleeper->requested().back();
    }

    WorkspaceToolHub *hub;
    int ensureFailures = 0;
    bool readFails = false;
    QString settings = QStringLiteral(R"({"metadata": {"export_step": "animating_images", "export_current": 3, "export_total": 8}})");
    std::unique_ptr<ExportPoller> poller;
};

} // namespace

TEST(ExportPoller, ThreadLookupsAreRetriedAfter5Then10Then30Seconds)
{
    EXPECT_EQ(ExportPoller::threadRetryDelay(1), 5s);
    EXPECT_EQ(ExportPoller::threadRetryDelay(2), 10s);
    EXPECT_EQ(ExportPoller::threadRetryDelay(3), 30s);
    EXPECT_EQ(ExportPoller::threadRetryDelay(9), 30s);
}

TEST(ExportPoller, AFailingThreadLookupChecksAgainThenPolls)
{
    PollerFixture f;
    f.ensureFailures = 2;
    f.poller->start(kFilm, std::nullopt);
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
            EXPECT_EQ(JSONValue(call.arguments)["storyboard_id"], JSONValue(kFilm));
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
    EXPECT_EQ(f.loads.front(), (StoryboardFixture::Load{kFilm, std::nullopt, false}));
    EXPECT_EQ(f.listings(), 1);
    EXPECT_EQ(f.reads(), 2);
    f.poller->stop();
}

TEST(ExportPoller, AnExportErrorRestsTheReloadsUntilItClears)
{
    PollerFixture f;
    f.settings = QStringLiteral(R"({"metadata": {"export_step": "stitching", "stitch_error": "The film could not be stitched."}})");
    f.poller->start(kFilm, std::nullopt);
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
    PollerFixture f;
    // The reload brings the finished film.
    f.onLoad = [&f](const QString &) {
        StoryboardProjectSnapshot snapshot;
        snapshot.status = QStringLiteral("exported");
        snapshot.finalVideoURL = QUrl(QStringLiteral("https://media.example.com/final.mp4"));
        f.projects->setStoryboardSnapshot(snapshot);
    };
    f.poller->start(kFilm, std::nullopt);
    EXPECT_EQ(f.nextSleep(), 5s);
    f.sleeper->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return !f.poller->isRunning(); }));
    EXPECT_EQ(f.reads(), 1);
    EXPECT_EQ(f.listings(), 1);
    EXPECT_EQ(f.sleeper->pendingCount(), 0);
}

TEST(ExportPoller, APollStoppedMidCycleFinishesItsReloadsAndStartsNoOtherCycle)
{
    PollerFixture f;
    f.poller->start(kFilm, std::nullopt);
    EXPECT_EQ(f.nextSleep(), 5s);
    // Starting again for the same film changes nothing.
    f.poller->start(kFilm, std::nullopt);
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
