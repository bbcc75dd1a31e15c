/*
 * Drives the video player widget with a fake engine, so that play, pause, mute and seek requests
 * can be read back without decoding a film. Input goes in from two sides: hover events, slider
 * moves and controller calls act as the user, while the fake reports running, duration and the end
 * as an engine would. The checks then read the widget's visible state and the engine's recorded
 * calls. Two tests need no widget and cover the pure rules for bar layout, time text and control
 * visibility.
 */
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QSlider>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace tessary;
using tessary::test::FakePlayerEngine;

namespace {

// Hands the player an engine it owns while the test keeps a QPointer to it, which turns null by
// itself when the engine is destroyed. The factory captures this rig's address, so the rig is
// declared before the player and must stay where it is.
struct PlayerViewRig {
    QPointer<FakePlayerEngine> engine;

    TessaryVideoPlayer::Services services()
    {
        TessaryVideoPlayer::Services made;
        made.makeEngine = [this] {
            auto fake = std::make_unique<FakePlayerEngine>();
            // Taken before the return, which moves ownership out of `fake`.
            engine = fake.get();
            return fake;
        };
        return made;
    }
};

// sendEvent delivers synchronously, so a test can check the result on its next line with no real
// pointer and no event loop.
void hover(QWidget &widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

} // namespace

TEST(VideoPlayerView, ControlBarFitsItsWidth)
{
    struct Case {
        double width;
        ControlBarItems items;
    };
    // The rows sit on both sides of each switch. The second flag drops between 410 and 400; the
    // first drops between 330 and 320, where the two numbers also shrink from 10 and 13 to 7 and
    // 9; the third drops between 285 and 260; the last is still there at 235 and gone at 234.
    for (const Case &row : {Case{500, {true, true, true, true, 10, 13}}, Case{410, {true, true, true, true, 10, 13}},
                            Case{400, {true, false, true, true, 10, 13}}, Case{330, {true, false, true, true, 10, 13}},
                            Case{320, {false, false, true, true, 7, 9}}, Case{285, {false, false, true, true, 7, 9}},
                            Case{260, {false, false, false, true, 7, 9}}, Case{235, {false, false, false, true, 7, 9}},
                            Case{234, {false, false, false, false, 7, 9}}, Case{230, {false, false, false, false, 7, 9}}})
        EXPECT_EQ(controlBarItems(row.width), row.items) << row.width;
    // A sound's bar keeps everything else at every width, never full screen.
    for (const double width : {1000.0, 500.0, 300.0, 235.0, 200.0}) {
        // The expected value is built from the video result for the same width, so full screen is
        // the one field allowed to differ.
        ControlBarItems sound = controlBarItems(width);
        sound.fullScreen = false;
        EXPECT_EQ(controlBarItems(width, true), sound) << width;
    }
}

// A sound plays in the same bar: named a sound player, with play, position and mute, and no full screen at any width.
TEST(VideoPlayerView, ASoundPlayerIsNamedSoAndOffersNoFullScreen)
{
    PlayerViewRig rig;
    TessaryVideoPlayer player(QUrl(QStringLiteral("https://media.vemaris.com/u/tune.mp3")), TessaryVideoPlayerStyle::full,
        false, {}, std::nullopt, nullptr, rig.services());
    player.resize(480, 44);
    player.show();
    EXPECT_EQ(player.accessibleName(), QStringLiteral("Video player"));
    EXPECT_TRUE(player.fullScreenOffered());
    player.setSound(true);
    EXPECT_EQ(player.accessibleName(), QStringLiteral("Sound player"));
    EXPECT_FALSE(player.fullScreenOffered());
    player.resize(900, 44);
    QCoreApplication::processEvents();
    // Playing without a hover would hide a video's controls, which makes this the state where a
    // sound's bar has to stay.
    player.controller().togglePlayPause();
    EXPECT_FALSE(player.fullScreenOffered());
    EXPECT_TRUE(player.controlsShown()) << "the bar is the whole of a sound's player";
}

TEST(VideoPlayerView, TimesReadAsMinutesOrHours)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // Seconds are cut, not rounded: 59.9 stays 0:59 and 3599.99 stays 59:59. Minutes get two
    // digits once there are hours, so 3725 s, which is 1 h 2 min 5 s, reads 1:02:05. Negative, NaN
    // and infinite input falls back to 0:00.
    for (const Case row : {Case{59.9, "0:59"}, Case{600, "10:00"}, Case{3599.99, "59:59"}, Case{3600, "1:00:00"},
                           Case{65.9, "1:05"}, Case{3725, "1:02:05"}, Case{0, "0:00"}, Case{-4, "0:00"},
                           Case{std::nan(""), "0:00"}, Case{std::numeric_limits<double>::infinity(), "0:00"}})
        EXPECT_EQ(timeText(row.seconds), QString::fromLatin1(row.text)) << row.seconds;
    // Of these four combinations, the controls hide just when the second flag is set and the other
    // two are not.
    EXPECT_TRUE(showsControls(true, true, false));
    EXPECT_TRUE(showsControls(false, false, false));
    EXPECT_TRUE(showsControls(false, true, true));
    EXPECT_FALSE(showsControls(false, true, false));
}

TEST(VideoPlayerView, PosterStaysUntilPlaybackRunsAndNeverReturns)
{
    // Holds both the poster and the pipeline's cache, so it is declared first and removed last.
    QTemporaryDir folder;
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = folder.filePath(QStringLiteral("poster.png"));
    ASSERT_TRUE(picture.save(path));
    ImagePipeline::Settings pictures;
    pictures.cache.folder = folder.filePath(QStringLiteral("images"));
    ImagePipeline pipeline(pictures);

    PlayerViewRig rig;
    // Declared after the pipeline it is given a pointer to, so the player is destroyed first.
    TessaryVideoPlayer player(QUrl(QStringLiteral("https://media.vemaris.com/u/clip.mp4")),
                              TessaryVideoPlayerStyle::full, false, {}, QUrl::fromLocalFile(path), nullptr,
                              rig.services());
    player.setImagePipeline(&pipeline);
    player.resize(480, 270);
    player.show();
    EXPECT_EQ(player.accessibleName(), QStringLiteral("Video player"));
    EXPECT_TRUE(player.posterShown());
    EXPECT_FALSE(player.started());
    EXPECT_TRUE(player.controlsShown()) << "paused: the controls show";

    player.controller().togglePlayPause();
    EXPECT_TRUE(player.started());
    EXPECT_FALSE(player.posterShown());
    EXPECT_FALSE(player.controlsShown()) << "playing and not hovered";
    hover(player, true);
    EXPECT_TRUE(player.controlsShown());
    hover(player, false);
    // The end leaves the player paused again, as it was at the start, yet the poster stays away:
    // it depends on playback having started, not on being paused.
    rig.engine->reachEnd();
    EXPECT_FALSE(player.posterShown()) << "never again";
    EXPECT_TRUE(player.controlsShown()) << "the end pauses, and a paused player shows its controls";

    // Leaving the screen pauses a full player.
    player.controller().togglePlayPause();
    player.hide();
    EXPECT_FALSE(rig.engine->isPlayRequested());
    // Lets picture loads still in flight finish before the pipeline and its folder go away.
    test::waitUntil([&] { return pipeline.inFlightCount() == 0; });
}

TEST(VideoPlayerView, DragMovesTheTimeAndSeeksOnceOnRelease)
{
    PlayerViewRig rig;
    TessaryVideoPlayer player(QUrl(QStringLiteral("https://media.vemaris.com/u/clip.mp4")),
                              TessaryVideoPlayerStyle::full, false, {}, std::nullopt, nullptr, rig.services());
    player.resize(500, 280);
    player.show();
    QSlider *slider = player.positionSlider();
    EXPECT_EQ(slider->maximum(), 1000) << "one second before the length is known";
    // The slider counts milliseconds, so 20 s becomes a maximum of 20,000.
    rig.engine->reportDuration(20);
    EXPECT_EQ(slider->maximum(), 20'000);
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("Playback position"));

    // Drops the calls made during setup, so the exact comparison after the release sees the drag
    // alone.
    rig.engine->calls.clear();
    // Stands in for pressing the handle. While it is down, values change the time text but not the
    // engine: 6500 is 6.5 s, shown cut to 0:06.
    slider->setSliderDown(true);
    slider->setValue(5000);
    slider->setValue(6500);
    EXPECT_TRUE(player.isScrubbing());
    EXPECT_EQ(player.currentTimeText(), QStringLiteral("0:06"));
    EXPECT_EQ(slider->accessibleDescription(), QStringLiteral("0:06 of 0:20"));
    EXPECT_TRUE(rig.engine->calls.isEmpty()) << "the picture stays while dragging";
    EXPECT_TRUE(player.controlsShown());
    // The release sends the last value as a single seek; the 5000 passed on the way never reaches
    // the engine.
    slider->setSliderDown(false);
    EXPECT_FALSE(player.isScrubbing());
    EXPECT_EQ(rig.engine->calls, QStringList{QStringLiteral("seek 6.5")});
    EXPECT_EQ(player.controller().currentTime(), 6.5);

    // A change without a drag seeks at once.
    rig.engine->calls.clear();
    // Moves the value as a page key would, with the slider never down. The target depends on the
    // page step, so just the kind of call is checked.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(rig.engine->calls.size(), 1);
    EXPECT_TRUE(rig.engine->calls.first().startsWith(QStringLiteral("seek ")));
}

TEST(VideoPlayerView, ThumbnailPreviewsSilentlyWhileHovered)
{
    PlayerViewRig rig;
    TessaryVideoPlayer player(QUrl(QStringLiteral("https://media.vemaris.com/u/clip.mp4")),
                              TessaryVideoPlayerStyle::thumbnail, false, {}, std::nullopt, nullptr, rig.services());
    player.resize(200, 120);
    player.show();
    EXPECT_TRUE(player.playMarkShown());
    EXPECT_FALSE(player.silentPreviewBadgeShown());
    EXPECT_FALSE(player.controlsShown());

    // Separates being asked to play from actually running, which holds the player in its loading
    // state until setRunning(true).
    rig.engine->runsWhenPlayed = false; // the preview is loading
    hover(player, true);
    EXPECT_TRUE(rig.engine->isMuted());
    EXPECT_TRUE(player.playMarkShown()) << "still loading";
    // The badge replaces the play mark when pictures run, not when the hover begins.
    rig.engine->setRunning(true);
    EXPECT_TRUE(player.silentPreviewBadgeShown());
    EXPECT_EQ(player.silentPreviewBadgeText(), QStringLiteral("Silent preview"));
    EXPECT_FALSE(player.playMarkShown());

    // Leaving undoes the whole preview: the earlier mute flag comes back and the position returns
    // to 0.
    hover(player, false);
    EXPECT_FALSE(player.silentPreviewBadgeShown());
    EXPECT_TRUE(player.playMarkShown());
    EXPECT_FALSE(rig.engine->isMuted()) << "the mute flag from before the preview";
    EXPECT_EQ(player.controller().currentTime(), 0) << "rests on its first frame";
}

TEST(VideoPlayerView, AroundACallersPlayer)
{
    // Lives on the stack and outlives the inner block, since the player borrows it and must not
    // delete it.
    FakePlayerEngine shared;
    PlayerViewRig rig;
    {
        TessaryVideoPlayer player(&shared, TessaryVideoPlayerStyle::full, nullptr, rig.services());
        EXPECT_EQ(player.controller().player(), &shared);
        player.show();
        // Called on the engine directly, past the controller, so the widget has to notice playback
        // that it did not start.
        shared.play();
        EXPECT_TRUE(player.started());
        player.hide();
        EXPECT_FALSE(shared.isPlayRequested()) << "a full player pauses the caller's player when it leaves";
    }
    EXPECT_FALSE(rig.engine) << "no engine of its own";
}
