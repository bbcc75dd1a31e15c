// The generation polling and the storyboard watch against scripted replies, on the test sleeper: how many
// readings and reloads they make, what they say and announce, and when they stop.
#include "RenderingTestSupport.h"

#include "Tessary/model/DockBadge.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The fixture joins a scripted server, the dock badge and a sleeper that counts its sleeps, so a
// whole polling loop can be run and then judged by counts. A test scripts the status replies with
// statuses(), sets onLoad to decide what each reload brings into the projects, and then starts the
// loop through poll() or through the projects themselves. Afterwards it compares server calls,
// loads, sleeps, notices, activity text and badge. The replies and the loaded scenes are scripted
// apart, so a test that needs them to agree has to keep them in step itself.
struct PollingFixture : RenderingFixture {
    // The default list offers generation_status. A test that passes a list without it makes the
    // loop judge progress from the loaded scenes instead.
    explicit PollingFixture(std::vector<MCPTool> extras = {sceneStartTool(), tool("quote_generation"), tool("generation_status")})
        : RenderingFixture(std::move(extras))
        , badge(DockBadge::attach(*model))
        , sleeper(std::dynamic_pointer_cast<TestSleeper>(model->environment().sleeper))
    {
    }

    // Answers generation_status with these replies in turn (the last one again when they run out).
    void statuses(std::vector<QString> replies)
    {
        // The handler keeps its own copy of the replies but counts in the fixture's statusCalls,
        // so the fixture must stay alive and in place while the server can call it. The list needs
        // at least one reply, because size() - 1 on an empty one wraps around. With three replies,
        // calls one to three take indexes 0, 1 and 2, and a fourth takes 2 again.
        server.handlers[QStringLiteral("generation_status")] = [this, replies](const auto &) {
            // The count goes up before the reply is returned, so a reload that follows the first
            // reading sees 1.
            const QString reply = replies[std::min(statusCalls++, replies.size() - 1)];
            // A leading "!" marks a failed tool result; the mark is cut off, so only the message
            // after it reaches the loop.
            return reply.startsWith(QLatin1String("!")) ? textResult(reply.mid(1), true) : textResult(reply);
        };
    }

    void poll(QSet<QString> uids)
    {
        run(rendering->pollStoryboardGenerations(QStringLiteral("sb-1"), std::move(uids), QStringLiteral("Harbour"), {}));
    }

    DockBadge *badge;
    // This is the same object as the environment's sleeper, which is why sleeps made inside the
    // loop show up in its count here.
    std::shared_ptr<TestSleeper> sleeper;
    std::size_t statusCalls = 0;
};

// One active status is enough to keep a scene working: the ready image does not outweigh the
// video. The capital letter also checks that case is ignored.
const QString kWorking = QStringLiteral(R"({"scenes":[{"image_status":"ready","video_status":"Generating"}]})");
const QString kDone = QStringLiteral(R"({"scenes":[{"image_status":"ready","video_status":"ready"}]})");

} // namespace

TEST(SceneStatusActive, Table)
{
    // Either status can make an entry active, whatever its case, and so can composing, but only as
    // a real boolean: the string "true" does not count. Statuses of another type, and entries that
    // are not objects, read as inactive rather than failing.
    struct Case {
        const char *entry;
        bool active;
    } cases[] = {
        {R"({"image_status":"Queued"})", true},
        {R"({"video_status":"processing"})", true},
        {R"({"video_status":"RUNNING","image_status":"ready"})", true},
        {R"({"image_status":"generating"})", true},
        {R"({"video_status":"done","composing":true})", true},
        {R"({"video_status":"done","composing":"true"})", false},
        {R"({"video_status":1})", false},
        {R"({"video_status":true})", false},
        {R"({"image_status":"ready","video_status":"failed"})", false},
        {R"({})", false},
        {R"("queued")", false},
        {R"(["queued"])", false},
        {R"(null)", false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.entry);
        EXPECT_EQ(isSceneStatusActive(renderingJSON(each.entry)), each.active);
    }
}

TEST(GenerationPolling, SleepsFirstThenFinishesWithTheStartSetAnnounced)
{
    PollingFixture fixture;
    fixture.statuses({kWorking, kWorking, kDone});
    // Reloads follow readings, so statusCalls tells which reading this reload belongs to: the
    // first two leave s2 queued, the third makes all clips ready.
    fixture.onLoad = [&](const QString &) {
        // The reload after the third reading finds every clip ready, one of them (s3) outside the start set.
        if (fixture.statusCalls >= 3)
            fixture.projects->setStoryboardScenes({renderScene("s1", 0, "ready", "ready"), renderScene("s2", 1, "ready", "ready"),
                renderScene("s3", 2, "ready", "ready")});
        else
            fixture.projects->setStoryboardScenes({renderScene("s1", 0, "ready", "ready"), renderScene("s2", 1, "ready", "queued"),
                renderScene("s3", 2, "ready", "")});
    };
    // Starting from one unseen item shows that the announcement adds to the count instead of
    // replacing it.
    fixture.badge->addUnseen(1);
    fixture.poll({QStringLiteral("s1"), QStringLiteral("s2")});

    // Three sleeps for three readings: the loop sleeps before each one, the first included, and
    // not again after the one that ends it.
    EXPECT_EQ(fixture.sleeper->sleepCount(), 3);
    EXPECT_EQ(fixture.sleeper->requested().front(), std::chrono::milliseconds(3000));
    EXPECT_EQ(fixture.callsOf("generation_status").size(), 3u);
    EXPECT_EQ(JSONValue(fixture.callsOf("generation_status")[0].arguments), renderingJSON(R"({"storyboard_id":"sb-1"})"));
    ASSERT_EQ(fixture.loads.size(), 3u);
    EXPECT_TRUE(fixture.loads[0].quietly);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Vemaris finished the active scene generations."));
    ASSERT_EQ(fixture.notices.size(), 1u);
    // Scene numbers are the zero-based positions plus one, so s1 and s2 give 1 and 2. The 3 of s3
    // is absent although its clip became ready too, because it was not in the start set.
    EXPECT_EQ(fixture.notices[0].numbers, (std::vector<qint64>{1, 2}));
    EXPECT_EQ(fixture.notices[0].title, QStringLiteral("Harbour"));
    // The progress is gone and the two announced scenes joined the unseen work.
    EXPECT_FALSE(fixture.badge->progress());
    EXPECT_EQ(fixture.badge->unseen(), 3);
}

TEST(GenerationPolling, TwoHundredFortyWorkingReadingsEndSilentlyKeepingTheProgress)
{
    PollingFixture fixture;
    // The single reply is repeated without end, so only the loop's own limit can stop it.
    fixture.statuses({kWorking});
    fixture.onLoad = [&](const QString &) {
        fixture.projects->setStoryboardScenes({renderScene("s1", 0, "ready", "ready"), renderScene("s2", 1, "ready", "queued")});
    };
    fixture.poll({QStringLiteral("s2")});
    EXPECT_EQ(fixture.callsOf("generation_status").size(), 240u);
    EXPECT_EQ(fixture.loads.size(), 240u);
    EXPECT_TRUE(fixture.model->activityText().isEmpty());
    EXPECT_TRUE(fixture.notices.empty());
    // One ready clip out of two: the progress covers both loaded scenes, though the start set
    // names only s2. It stays on the badge because the loop ran out instead of finishing.
    EXPECT_EQ(fixture.badge->progress(), (DockBadgeProgress{1, 2}));
}

TEST(GenerationPolling, AFailedReadingSaysSoAndCountsAsWorking)
{
    PollingFixture fixture;
    fixture.statuses({QStringLiteral("!Status unavailable."), kDone});
    std::vector<QString> shown;
    // The finishing text replaces the failure text, so the final value alone would hide the first
    // message. Each change is recorded as it happens.
    QObject::connect(fixture.model.get(), &AppModel::activityTextChanged, [&] { shown.push_back(fixture.model->activityText()); });
    fixture.poll({QStringLiteral("s1")});
    // The failed reading neither ends the loop nor passes for done, so a second reading follows
    // and takes kDone.
    EXPECT_EQ(fixture.callsOf("generation_status").size(), 2u);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QStringLiteral("Vemaris could not refresh generation progress: Status unavailable."));
    EXPECT_EQ(shown[1], QStringLiteral("Vemaris finished the active scene generations."));
}

TEST(GenerationPolling, AReplyWithoutScenesReadsAsDone)
{
    // Scenes missing, scenes that are not an array, and a status that is not a string all leave
    // nothing active, so one reading ends the loop. Each reply gets a new fixture so that its
    // counts start from zero.
    for (const char *reply : {R"({})", R"({"scenes":"many"})", R"({"scenes":[{"video_status":1}]})"}) {
        SCOPED_TRACE(reply);
        PollingFixture fixture;
        fixture.statuses({QString::fromUtf8(reply)});
        fixture.poll({QStringLiteral("s1")});
        EXPECT_EQ(fixture.callsOf("generation_status").size(), 1u);
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Vemaris finished the active scene generations."));
        // No clip of the start set is ready: nothing is announced.
        EXPECT_TRUE(fixture.notices.empty());
    }
}

TEST(GenerationPolling, AServerWithoutTheStatusToolIsFollowedThroughTheLoadedScenes)
{
    PollingFixture fixture({sceneStartTool(), tool("quote_generation")});
    // The queued frame keeps the first reading active; with no status tool, this list is what the
    // loop reads.
    fixture.projects->setStoryboardScenes({renderScene("s1", 0, "queued")});
    int loadsSeen = 0;
    fixture.onLoad = [&](const QString &) {
        if (++loadsSeen == 2)
            fixture.projects->setStoryboardScenes({renderScene("s1", 0, "ready")});
    };
    fixture.poll({QStringLiteral("s1")});
    EXPECT_TRUE(fixture.callsOf("generation_status").empty());
    // Each reading comes before its reload: the frame made ready by the second reload is seen by the third.
    EXPECT_EQ(fixture.loads.size(), 3u);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Vemaris finished the active scene generations."));
}

TEST(GenerationPolling, AnotherOpenStoryboardEndsTheLoopAtItsWakeUp)
{
    PollingFixture fixture;
    fixture.statuses({kWorking});
    // The switch happens during the first reload. The loop still goes to sleep again, and notices
    // the other storyboard on waking, before it reads: two sleeps but one reading.
    fixture.onLoad = [&](const QString &) { fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2")); };
    fixture.badge->setProgress(0, 3);
    fixture.poll({QStringLiteral("s1")});
    EXPECT_EQ(fixture.callsOf("generation_status").size(), 1u);
    EXPECT_EQ(fixture.sleeper->sleepCount(), 2);
    EXPECT_TRUE(fixture.model->activityText().isEmpty());

    // Here the other storyboard is open before the loop starts, so it ends without a single call
    // or reload.
    PollingFixture closed;
    closed.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-2"));
    closed.poll({QStringLiteral("s1")});
    EXPECT_TRUE(closed.server.calls.empty());
    EXPECT_TRUE(closed.loads.empty());
}

TEST(GenerationPolling, InstalledAsTheStoryboardsPollingOneLoopPerStoryboard)
{
    PollingFixture fixture;
    fixture.statuses({kWorking, kDone});
    // The queued frame matters: a start that names no scene begins a loop only when a loaded scene
    // is being made.
    fixture.projects->setStoryboardScenes({renderScene("s1", 0, "queued"), renderScene("s2", 1, "ready")});
    fixture.projects->startStoryboardGenerationPolling(QStringLiteral("sb-1"));
    // A second start for the same storyboard keeps the loop that runs.
    fixture.projects->startStoryboardGenerationPolling(QStringLiteral("sb-1"));
    // The start returns while the loop still runs; the polling ID is cleared when it ends, so that
    // is what the test waits for.
    ASSERT_TRUE(waitUntil([&] { return !fixture.projects->storyboardGenerationPollingID(); }));
    // Two replies, two readings. A second loop would have needed at least one reading of its own,
    // making three.
    EXPECT_EQ(fixture.callsOf("generation_status").size(), 2u);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Vemaris finished the active scene generations."));
}

// A frame confirmed while the loop reads and reloads is not in that reading, and its start finds the loop still
// running: the loop reads once more instead of ending with the render unseen. A start whose scenes were replaced by
// a reload answered before it is followed all the same.
TEST(GenerationPolling, ARenderStartedDuringTheLastReadingIsReadAgain)
{
    PollingFixture fixture;
    fixture.statuses({kDone});
    fixture.projects->setStoryboardScenes({renderScene("s1", 0, "queued"), renderScene("s2", 1, "")});
    fixture.onLoad = [&](const QString &) {
        // The load is already recorded when its callback runs, so a size of 1 means the first
        // reload. Starting again on every reload would ask for another reading each time.
        if (fixture.loads.size() == 1)
            fixture.projects->startStoryboardGenerationPolling(QStringLiteral("sb-1"), QStringLiteral("s2"));
    };
    fixture.projects->startStoryboardGenerationPolling(QStringLiteral("sb-1"));
    ASSERT_TRUE(waitUntil([&] { return !fixture.projects->storyboardGenerationPollingID(); }));
    EXPECT_EQ(fixture.callsOf("generation_status").size(), 2u);
    EXPECT_EQ(fixture.loads.size(), 2u);

    PollingFixture stale;
    stale.statuses({kWorking, kDone});
    stale.projects->setStoryboardScenes({renderScene("s1", 0), renderScene("s2", 1, "")});
    stale.projects->startStoryboardGenerationPolling(QStringLiteral("sb-1"));
    EXPECT_FALSE(stale.projects->storyboardGenerationPollingID()) << "nothing is being made";
    // Naming s2 starts the loop although the loaded scenes show no work, which the same call
    // without a scene did not do just before.
    stale.projects->startStoryboardGenerationPolling(QStringLiteral("sb-1"), QStringLiteral("s2"));
    EXPECT_EQ(stale.projects->storyboardGenerationPollingID(), QStringLiteral("sb-1"));
    ASSERT_TRUE(waitUntil([&] { return !stale.projects->storyboardGenerationPollingID(); }));
    EXPECT_EQ(stale.callsOf("generation_status").size(), 2u);
}

TEST(StoryboardWatch, EndsWhenTheStoryboardIsWrittenAndReloadsTheList)
{
    PollingFixture fixture;
    fixture.answer("list_films", R"({"films":[]})");
    int loadsSeen = 0;
    fixture.projects->setStoryboardScenes({});
    fixture.onLoad = [&](const QString &) {
        StoryboardProjectSnapshot snapshot;
        // The passes run "Writing" without scenes, "Writing" with a scene, then "ready". The
        // second shows that scenes alone do not end the watch while the status still says writing,
        // in whatever case.
        snapshot.status = ++loadsSeen < 3 ? QStringLiteral("Writing") : QStringLiteral("ready");
        fixture.projects->setStoryboardSnapshot(snapshot);
        if (loadsSeen >= 2)
            fixture.projects->setStoryboardScenes({renderScene("s1", 0)});
    };
    run(fixture.rendering->watchStoryboard(QStringLiteral("sb-1"), {}));
    EXPECT_EQ(fixture.loads.size(), 3u);
    // Unlike the reloads of the generation polling, those of the watch are not quiet.
    EXPECT_FALSE(fixture.loads[0].quietly);
    EXPECT_EQ(fixture.sleeper->sleepCount(), 3);
    // The film list is read once for three reloads, not on every pass.
    EXPECT_EQ(fixture.callsOf("list_films").size(), 1u);
}

TEST(StoryboardWatch, StopsOnABrokenOrUnsupportedStoryboard)
{
    // Both words end the watch after one reload, again whatever their case, and the film list is
    // not asked for.
    for (const char *status : {"error", "FAILED"}) {
        SCOPED_TRACE(status);
        PollingFixture fixture;
        fixture.projects->setStoryboardScenes({});
        fixture.onLoad = [&](const QString &) {
            StoryboardProjectSnapshot snapshot;
            snapshot.status = QString::fromLatin1(status);
            fixture.projects->setStoryboardSnapshot(snapshot);
        };
        run(fixture.rendering->watchStoryboard(QStringLiteral("sb-1"), {}));
        EXPECT_EQ(fixture.loads.size(), 1u);
        EXPECT_TRUE(fixture.server.calls.empty());
    }
    PollingFixture unsupported;
    unsupported.projects->setStoryboardScenes({});
    unsupported.onLoad = [&](const QString &) {
        // No status is set here: the unsupported state alone is enough to end the watch.
        unsupported.projects->setStoryboardState(StoryboardWorkspaceState::unsupportedMode(QStringLiteral("comic")));
    };
    run(unsupported.rendering->watchStoryboard(QStringLiteral("sb-1"), {}));
    EXPECT_EQ(unsupported.loads.size(), 1u);
}

TEST(StoryboardWatch, EightyPassesEndWithAMessageOnlyWhenThereAreStillNoScenes)
{
    // The failed state is compared together with its message, so this text has to match word for
    // word.
    const QString late = QStringLiteral("Vemaris is taking longer than expected. Your project is safe; refresh to check again.");
    for (const bool withScenes : {false, true}) {
        SCOPED_TRACE(withScenes);
        PollingFixture fixture;
        fixture.projects->setStoryboardScenes(withScenes ? std::vector<StoryboardScene>{renderScene("s1", 0)} : std::vector<StoryboardScene>{});
        fixture.onLoad = [&](const QString &) {
            StoryboardProjectSnapshot snapshot;
            snapshot.status = QStringLiteral("writing");
            fixture.projects->setStoryboardSnapshot(snapshot);
        };
        run(fixture.rendering->watchStoryboard(QStringLiteral("sb-1"), {}));
        EXPECT_EQ(fixture.loads.size(), 80u);
        // After 80 passes still marked as writing, a storyboard that has a scene goes back to idle
        // and stays usable; only an empty one is turned into a failure.
        EXPECT_EQ(fixture.projects->storyboardState(),
            withScenes ? StoryboardWorkspaceState::idle() : StoryboardWorkspaceState::failed(late));
    }
}

TEST(StoryboardWatch, CancelledOrAnotherStoryboardEndsWithoutAReload)
{
    PollingFixture fixture;
    CancellationSource cancelled;
    // The token is cancelled before the watch begins, so even the first pass must not reload.
    cancelled.cancel();
    run(fixture.rendering->watchStoryboard(QStringLiteral("sb-1"), cancelled.token()));
    run(fixture.rendering->watchStoryboard(QStringLiteral("sb-9"), {}));
    // One check covers both runs: the cancelled watch and the one for a storyboard that is not the
    // open one.
    EXPECT_TRUE(fixture.loads.empty());
}
