/*
 * Checks a TessaryVideoPlayerController through the commands it gives a fake engine, which logs
 * them as text, and through the state it reports itself. PlayerRig stands in for the services
 * around it: it makes the engine, answers the lookup of a local copy, notes fetched clips, and
 * holds each requested cut open until the test finishes or fails it. Tests clear the engine's log
 * just before the step they look at, so an expected list also shows that nothing else was sent.
 */
#include "Tessary/media/TessaryVideoPlayerController.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>

using namespace tessary;
using tessary::test::FakePlayerEngine;
using Controller = TessaryVideoPlayerController;
using Windows = QList<StoryboardCut>;

namespace {

const QUrl kStorageClip(QStringLiteral("https://storage.vemaris.com/vemaris/u/clip.mp4"));
// The same clip as on the storage host, without that address's leading folder; the failure test
// expects the controller to turn one into the other.
const QUrl kContentClip(QStringLiteral("https://media.vemaris.com/u/clip.mp4"));
const QUrl kLocalClip(QStringLiteral("file:///cache/clips/clip.mp4"));

// The name depends on the windows, so comparing sources also tells which windows were cut. It is
// always built from kContentClip and so fits only controllers of that clip.
QUrl cutFile(const Windows &windows)
{
    return QUrl::fromLocalFile(QStringLiteral("/cache/cuts/") + FinalCut::fileNameFor(kContentClip, windows));
}

// Services around one fake engine; cuts are made when the test says so.
struct PlayerRig {
    // The controller owns the engine, and this pointer turns null when the engine is destroyed.
    QPointer<FakePlayerEngine> engine;
    // One entry for each request, in order. The Completion kept here belongs to the one the
    // controller's task awaits, so completing it resumes that task.
    QList<std::pair<Windows, Completion<FinalCut>>> cuts;
    QList<QUrl> fetched;
    // Read at the time of the lookup, so a test that wants another answer sets it before building
    // the controller.
    QUrl lookup = kLocalClip;

    // The services capture the rig, which therefore has to outlive the controller; the tests
    // declare it first.
    Controller::Services services()
    {
        Controller::Services made;
        made.makeEngine = [this] {
            auto fake = std::make_unique<FakePlayerEngine>();
            engine = fake.get();
            return fake;
        };
        made.localClipURL = [this](const QUrl &) { return lookup; };
        made.makeCut = [this](QUrl, Windows windows) -> QCoro::Task<FinalCut> {
            Completion<FinalCut> done;
            cuts.append({windows, done});
            return waitForCut(done);
        };
        made.fetchClip = [this](const QUrl &clip) { fetched << clip; };
        return made;
    }
    // Taking the Completion by value gives the suspended coroutine its own handle, independent of
    // the lambda that started it.
    static QCoro::Task<FinalCut> waitForCut(Completion<FinalCut> done)
    {
        FinalCut cut = co_await done;
        co_return cut;
    }
    // The event loop turn lets the waiting controller take up the cut before the test looks at it.
    void finishCut(int index)
    {
        cuts[index].second.complete(FinalCut{cutFile(cuts[index].first), cuts[index].first});
        QCoreApplication::processEvents();
    }
    // The error is thrown at the co_await in waitForCut and reaches the controller through the
    // task it awaits.
    void failCut(int index)
    {
        cuts[index].second.fail(std::make_exception_ptr(FinalCutError(QStringLiteral("unreadable"))));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(VideoPlayerController, SeeksAreClampedToTheKnownLength)
{
    PlayerRig rig;
    Controller controller(kContentClip, false, {}, rig.services());
    // Without autoplay the constructor only loads the clip, and it loads the local copy rather
    // than the remote address.
    EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("source ") + kLocalClip.toString()});
    struct Case {
        double duration;
        double asked;
        double sought;
    };
    // A duration of 0 means no length is reported, so 42 passes and only the lower bound holds.
    // These rows come first because a reported length stays for the rows after it.
    for (const Case row : {Case{0, -3, 0}, Case{0, 42, 42}, Case{10, 42, 10}, Case{10, -3, 0}, Case{10, 4.5, 4.5}}) {
        if (row.duration > 0)
            rig.engine->reportDuration(row.duration);
        rig.engine->calls.clear();
        controller.seek(row.asked);
        EXPECT_EQ(controller.currentTime(), row.sought) << row.asked;
        EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("seek ") + QString::number(row.sought)}) << row.asked;
    }
}

TEST(VideoPlayerController, PlayAtTheEndRestartsAndTheEndRewindsAndPauses)
{
    PlayerRig rig;
    Controller controller(kContentClip, false, {}, rig.services());
    rig.engine->reportDuration(10);
    EXPECT_EQ(controller.duration(), 10);
    struct Case {
        double at;
        QStringList calls;
    };
    // Of 10 s, 0.05 s are left in the first row, which counts as the end and restarts; 0.15 s are
    // left in the second, which plays on from there.
    for (const Case &row : {Case{9.95, {QStringLiteral("seek 0"), QStringLiteral("play")}},
                            Case{9.85, {QStringLiteral("play")}}}) {
        controller.seek(row.at);
        rig.engine->calls.clear();
        controller.togglePlayPause();
        EXPECT_EQ(rig.engine->calls, row.calls) << row.at;
        EXPECT_TRUE(controller.isPlaying());
        rig.engine->calls.clear();
        controller.togglePlayPause();
        EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("pause")});
        EXPECT_FALSE(controller.isPlaying());
    }

    controller.togglePlayPause();
    // The tick follows the player while it plays.
    rig.engine->reportPosition(3.25);
    ASSERT_TRUE(test::waitUntil([&] { return controller.currentTime() == 3.25; }));
    rig.engine->calls.clear();
    // Outside a preview the end rewinds and stops, so the next play begins at the start.
    rig.engine->reachEnd();
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_EQ(controller.currentTime(), 0);
    EXPECT_EQ(rig.engine->calls, (QStringList{QStringLiteral("seek 0"), QStringLiteral("pause")}));

    // Buffering: asked to play, frames not moving.
    rig.engine->runsWhenPlayed = false;
    controller.togglePlayPause();
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_TRUE(rig.engine->isPlayRequested());
}

TEST(VideoPlayerController, PreviewLoopsMutedAndRestoresTheMuteFlag)
{
    // Both flags are tried because a stop that simply unmuted would pass with false alone.
    for (const bool mutedBefore : {false, true}) {
        PlayerRig rig;
        Controller controller(kContentClip, false, {}, rig.services());
        rig.engine->reportDuration(10);
        if (mutedBefore)
            controller.toggleMute();
        EXPECT_EQ(controller.isMuted(), mutedBefore);
        // With 0.02 s left the clip counts as finished, so the preview must not start here.
        controller.seek(9.98);
        controller.startPreview();
        EXPECT_TRUE(controller.isMuted());
        EXPECT_TRUE(rig.engine->isMuted());
        EXPECT_EQ(controller.currentTime(), 0) << "a finished clip previews from its start";
        EXPECT_TRUE(controller.isPlaying());
        // The preview itself has muted the clip by now; storing that state would leave a clip that
        // had sound muted after the stop.
        controller.startPreview(); // twice: the flag stored first stays
        rig.engine->calls.clear();
        rig.engine->reachEnd();
        EXPECT_EQ(rig.engine->calls, (QStringList{QStringLiteral("seek 0"), QStringLiteral("play")})) << "loops";
        EXPECT_TRUE(controller.isPlaying());
        controller.stopPreview();
        EXPECT_FALSE(controller.isPlaying());
        EXPECT_EQ(controller.isMuted(), mutedBefore);
        EXPECT_EQ(rig.engine->isMuted(), mutedBefore);
        EXPECT_EQ(controller.currentTime(), 0);
        // A stop without a running preview must not send the pause and rewind that would disturb
        // ordinary playback.
        rig.engine->calls.clear();
        controller.stopPreview();
        EXPECT_TRUE(rig.engine->calls.isEmpty());
    }
}

TEST(VideoPlayerController, KeptCutIsMadeOnTheFirstPlayAndKeepsTheClipLengthUntilItKnowsItsOwn)
{
    PlayerRig rig;
    // The windows last 2 s and 3 s, which gives the 5 s the cut reports further down.
    const Windows windows{{2, 4}, {6, 9}};
    Controller controller(kContentClip, false, windows, rig.services());
    rig.engine->reportDuration(10);
    EXPECT_TRUE(rig.cuts.isEmpty()) << "nothing is made before playing";
    // A position in the clip's own time, which does not carry over: the cut starts at 0.
    controller.seek(3);
    rig.engine->calls.clear();
    controller.togglePlayPause();
    ASSERT_EQ(rig.cuts.size(), 1);
    EXPECT_EQ(rig.cuts[0].first, windows);
    EXPECT_EQ(rig.fetched, QList<QUrl>{kContentClip}) << "the clip is fetched into the cache meanwhile";
    EXPECT_TRUE(rig.engine->calls.isEmpty()) << "nothing plays until the cut is there";
    // The play asked for earlier is remembered while the cut is made, so the new source is
    // followed by a play without another toggle.
    rig.finishCut(0);
    EXPECT_TRUE(controller.showsFinalCut());
    EXPECT_EQ(rig.engine->calls,
              (QStringList{QStringLiteral("source ") + cutFile(windows).toString(), QStringLiteral("play")}));
    EXPECT_EQ(controller.currentTime(), 0);
    EXPECT_EQ(controller.duration(), 10) << "the clip's length until the cut reports its own";
    rig.engine->reportDuration(5);
    EXPECT_EQ(controller.duration(), 5);

    // The cut on screen plays at once from then on.
    controller.togglePlayPause();
    // The toggle above paused the cut; the next one has to play the file already loaded and
    // request no second cut.
    rig.engine->calls.clear();
    controller.togglePlayPause();
    EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("play")});
    EXPECT_EQ(rig.cuts.size(), 1);
}

TEST(VideoPlayerController, AutoplayWithKeptWindowsWaitsForTheCutOrPlaysTheWholeClip)
{
    PlayerRig made;
    Controller playing(kContentClip, true, {{1, 2}}, made.services());
    // The cut was requested on construction, and the whole clip must not start in its place
    // meanwhile.
    EXPECT_FALSE(made.engine->isPlayRequested());
    made.finishCut(0);
    EXPECT_TRUE(playing.isPlaying());
    EXPECT_EQ(made.engine->source(), cutFile({{1, 2}}));

    PlayerRig failing;
    Controller whole(kContentClip, true, {{1, 2}}, failing.services());
    // A failed cut must not leave the viewer with nothing: the clip that is already loaded plays
    // whole.
    failing.failCut(0);
    EXPECT_FALSE(whole.showsFinalCut());
    EXPECT_TRUE(whole.isPlaying());
    EXPECT_EQ(failing.engine->source(), kLocalClip);

    PlayerRig plain;
    Controller direct(kContentClip, true, {}, plain.services());
    EXPECT_TRUE(direct.isPlaying());
    EXPECT_TRUE(plain.cuts.isEmpty());
}

TEST(VideoPlayerController, NewKeptWindowsAreFollowed)
{
    const Windows two{{2, 4}, {6, 9}};
    const Windows other{{1, 3}};
    {
        // The same windows again: nothing.
        PlayerRig rig;
        Controller controller(kContentClip, false, two, rig.services());
        controller.play();
        rig.finishCut(0);
        rig.engine->calls.clear();
        // Windows are compared by value, so setting an equal list neither reloads nor cuts again.
        controller.setKeep(two);
        EXPECT_TRUE(rig.engine->calls.isEmpty());
        EXPECT_EQ(rig.cuts.size(), 1);

        // None while the cut is shown: the whole clip again.
        controller.setKeep({});
        EXPECT_FALSE(controller.showsFinalCut());
        // The cut was playing, yet going back to the whole clip only sets the source and sends no
        // play.
        EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("source ") + kLocalClip.toString()});
        EXPECT_EQ(rig.cuts.size(), 1);
    }
    {
        // Others while the cut is shown: made at once, without playing.
        PlayerRig rig;
        Controller controller(kContentClip, false, two, rig.services());
        controller.play();
        rig.finishCut(0);
        rig.engine->calls.clear();
        controller.setKeep(other);
        ASSERT_EQ(rig.cuts.size(), 2);
        EXPECT_EQ(rig.cuts[1].first, other);
        rig.finishCut(1);
        EXPECT_TRUE(controller.showsFinalCut());
        EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("source ") + cutFile(other).toString()});
    }
    {
        // Others while the clip is shown: nothing until the next play.
        PlayerRig rig;
        Controller controller(kContentClip, false, two, rig.services());
        // While the clip is shown the new windows are only noted, so changing them costs no cut
        // until someone plays.
        controller.setKeep(other);
        EXPECT_TRUE(rig.cuts.isEmpty());
        controller.play();
        ASSERT_EQ(rig.cuts.size(), 1);
        EXPECT_EQ(rig.cuts[0].first, other);
        rig.finishCut(0);
        EXPECT_TRUE(controller.showsFinalCut());
    }
    {
        // Changed while the cut was being made: that cut is dropped.
        PlayerRig rig;
        Controller controller(kContentClip, false, two, rig.services());
        controller.play();
        controller.setKeep(other);
        // This result is for the first windows while {1, 3} is now wanted; showing it would play
        // parts that are no longer kept.
        rig.finishCut(0);
        EXPECT_FALSE(controller.showsFinalCut());
        EXPECT_EQ(rig.engine->source(), kLocalClip);
    }
}

TEST(VideoPlayerController, StorageHostFailureMovesToTheContentHostOnce)
{
    PlayerRig rig;
    // The lookup answers with the remote address, as if there were no local copy, so the engine
    // really plays from the storage host.
    rig.lookup = kStorageClip;
    Controller controller(kStorageClip, true, {}, rig.services());
    rig.engine->calls.clear();
    rig.engine->reportFailure();
    EXPECT_EQ(rig.engine->calls, (QStringList{QStringLiteral("source ") + kContentClip.toString(), QStringLiteral("play")}));
    rig.engine->calls.clear();
    // The source is now the content host, which has no further address to move to; reloading here
    // could repeat without end.
    rig.engine->reportFailure();
    EXPECT_TRUE(rig.engine->calls.isEmpty()) << "a content-host clip that fails stays failed";

    // Paused: repaired without playing.
    PlayerRig paused;
    paused.lookup = kStorageClip;
    Controller still(kStorageClip, false, {}, paused.services());
    paused.engine->calls.clear();
    paused.engine->reportFailure();
    EXPECT_EQ(paused.engine->calls, QStringList{QStringLiteral("source ") + kContentClip.toString()});
}

TEST(VideoPlayerController, SharedPlayerIsObservedNotOwned)
{
    FakePlayerEngine shared;
    shared.setSource(kContentClip);
    shared.setMuted(true);
    shared.play();
    PlayerRig rig;
    {
        // Given a player, the controller takes over its mute and play state as found and does not
        // ask the services for an engine.
        Controller controller(&shared, rig.services());
        EXPECT_EQ(controller.player(), &shared);
        EXPECT_TRUE(controller.isMuted());
        EXPECT_TRUE(controller.isPlaying());
        // The engine has a source, but the controller was given only the player and reports no
        // address of its own.
        EXPECT_FALSE(controller.sourceURL());
        EXPECT_TRUE(controller.keep().isEmpty());
        shared.reportDuration(7);
        EXPECT_EQ(controller.duration(), 7);
    }
    EXPECT_TRUE(shared.isPlaying()) << "leaving the screen does not stop another's player";

    {
        // A caller's player that goes first leaves a controller that does nothing.
        auto gone = std::make_unique<FakePlayerEngine>();
        Controller controller(gone.get(), rig.services());
        // The controller is still alive here, so each call below has to cope with a player that
        // has vanished.
        gone.reset();
        controller.togglePlayPause();
        controller.seek(3);
        controller.toggleMute();
        controller.startPreview();
        controller.stopPreview();
        EXPECT_EQ(controller.player(), nullptr);
    }

    // With no player given at all the controller makes its own through the services, whereas one
    // that lost its player above stays without.
    Controller empty(nullptr, rig.services());
    ASSERT_TRUE(rig.engine);
    EXPECT_TRUE(rig.engine->source().isEmpty());
    EXPECT_EQ(empty.duration(), 0);
}
