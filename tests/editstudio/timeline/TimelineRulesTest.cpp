// The timeline pane's rules: zoom, fit and canvas length, ruler ticks and labels, lane rows, following the
// playhead, scroll nudges, where dropped files and Studio items go, and the keyframe tool's mark.
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include <gtest/gtest.h>

namespace tessary::editstudio::timeline {
namespace {

using Lane = TimelineLayout::Lane;
using Kind = TimelineLayout::Kind;

TEST(TimelineRules, ZoomStaysWithinItsLimits)
{
    // One step multiplies or divides by 1.4, as 10 → 14 and 14 → 10 show. 250 × 1.4 = 350 stops at
    // 300, and 0.6 / 1.4 ≈ 0.43 stops at 0.5.
    EXPECT_DOUBLE_EQ(zoomedIn(250), 300);
    EXPECT_DOUBLE_EQ(zoomedIn(10), 14);
    EXPECT_DOUBLE_EQ(zoomedOut(0.6), 0.5);
    EXPECT_DOUBLE_EQ(zoomedOut(14), 10);
    // A wheel delta is an exponent of 1.01, so 10 and -10 undo each other. A pinch scales by its
    // factor directly: 200 × 3 = 600 ends at 300.
    EXPECT_NEAR(wheelZoomed(14, 10), 14 * std::pow(1.01, 10), 1e-9);
    EXPECT_NEAR(wheelZoomed(14, -10), 14 / std::pow(1.01, 10), 1e-9);
    EXPECT_DOUBLE_EQ(wheelZoomed(299, 50), 300);
    EXPECT_DOUBLE_EQ(pinchZoomed(200, 3), 300);
    EXPECT_DOUBLE_EQ(pinchZoomed(1, 0.1), 0.5);
    // NaN compares false with both limits, so a plain clamp could let it through; it has to become
    // the default instead.
    EXPECT_DOUBLE_EQ(clampedPps(std::nan("")), 14);
    // A stored zoom that does not read as a number is the default; one out of range is clamped.
    EXPECT_DOUBLE_EQ(storedPps(QVariant()), 14);
    EXPECT_DOUBLE_EQ(storedPps(QVariant(QStringLiteral("wide"))), 14);
    // Infinity counts as unreadable and gives the default 14, whereas the finite 900 is clamped to
    // 300.
    EXPECT_DOUBLE_EQ(storedPps(QVariant(std::numeric_limits<double>::infinity())), 14);
    EXPECT_DOUBLE_EQ(storedPps(QVariant(900.0)), 300);
    EXPECT_DOUBLE_EQ(storedPps(QVariant(QStringLiteral("40"))), 40);

    // Fit: the film in the pane minus the header column and the margin.
    EXPECT_NEAR(fittedPps(900, 60).value(), (900.0 - 122 - 90) / 60, 1e-9);
    // (1000 - 122 - 90) / 60 = 788 / 60. For half a second the same 788 points would give 1576,
    // hence the limit of 300 below.
    EXPECT_NEAR(fittedPps(1000, 60).value(), 13.1333, 1e-4);
    EXPECT_DOUBLE_EQ(fittedPps(1000, 0.5).value(), 300);
    // An empty film has no fit, so the caller gets no value rather than a division by zero.
    EXPECT_EQ(fittedPps(1000, 0), std::nullopt);

    // The canvas: the later end plus 30 % of the pane, at least 8 s.
    EXPECT_DOUBLE_EQ(contentSeconds(60, 20, 1000, 14), 60 + 1000 / 14.0 * 0.3);
    // The later end is 20 s here; 30 % of the pane is just 3 s at this zoom, so the 8 s minimum
    // applies: 20 + 8.
    EXPECT_DOUBLE_EQ(contentSeconds(0, 20, 1000, 100), 28);
}

TEST(TimelineRules, RulerTicksAndLabels)
{
    struct Case {
        double pps;
        qint64 fps;
        double step;
    };
    // Ticks 80 points apart are far enough: 80 × 1 s, or 480 × 5 frames of 1/30 s. At 0.05 the
    // answer is 1200 s although that spans just 60 points.
    const Case cases[] = {{14, 30, 10}, {300, 30, 0.5}, {0.5, 30, 300}, {0.05, 30, 1200}, {20, 1, 5},
                          {480, 30, 5.0 / 30}, {80, 30, 1}, {100, 30, 1}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(tickStep(c.pps, c.fps), c.step) << c.pps << " pps at " << c.fps;

    // Minutes run on past 59 without an hours field. With a step below one second a third field
    // counts frames: 0.5 s at 30 fps is frame 15.
    EXPECT_EQ(tickLabel(0, 10, 30), QStringLiteral("00:00"));
    EXPECT_EQ(tickLabel(20, 10, 30), QStringLiteral("00:20"));
    EXPECT_EQ(tickLabel(74 * 60, 60, 30), QStringLiteral("74:00"));
    EXPECT_EQ(tickLabel(101 * 60 + 5, 60, 30), QStringLiteral("101:05"));
    EXPECT_EQ(tickLabel(0.5, 0.5, 30), QStringLiteral("00:00:15"));
    EXPECT_EQ(tickLabel(1.5, 0.5, 30), QStringLiteral("00:01:15"));
}

TEST(TimelineRules, LaneRowsStackUnderTheRuler)
{
    // Row heights in this order are 30, 50, 68, 42 and 46 under a ruler of 24, so the tops are 24,
    // 54, 104, 172 and 214, and the last row ends at 260.
    const QList<Lane> lanes{{Kind::text, 0}, {Kind::layer, 1}, {Kind::main, 0}, {Kind::audio, 0}, {Kind::music, 0}};
    EXPECT_DOUBLE_EQ(laneTop(lanes, 0), 24);
    EXPECT_DOUBLE_EQ(laneTop(lanes, 2), 24 + 30 + 50);
    EXPECT_DOUBLE_EQ(mainLaneTop(lanes), 104);
    EXPECT_DOUBLE_EQ(canvasHeight(lanes), 24 + 30 + 50 + 68 + 42 + 46 + 30);
    EXPECT_EQ(laneAt(lanes, 10), std::nullopt);
    // A row owns its top edge but not its bottom edge: 103.9 is still row 1, 104 is already row 2.
    EXPECT_EQ(laneAt(lanes, 24), 0);
    EXPECT_EQ(laneAt(lanes, 103.9), 1);
    EXPECT_EQ(laneAt(lanes, 104), 2);
    EXPECT_EQ(laneAt(lanes, 259.9), 4);
    EXPECT_EQ(laneAt(lanes, 260), std::nullopt);
    // Inside the 30 points of canvas left below the last row, which belong to no lane.
    EXPECT_EQ(laneAt(lanes, 270), std::nullopt);
    // Without a main lane the answer is the bottom of the rows there are, or of the ruler when
    // there are none.
    EXPECT_DOUBLE_EQ(mainLaneTop({}), 24);
    EXPECT_DOUBLE_EQ(mainLaneTop({{Kind::text, 0}}), 54);
}

TEST(TimelineRules, FollowingThePlayheadAndScrollNudges)
{
    // Pages of 85 % of the visible canvas: (1122 - 122) / 100 × 0.85 = 8.5 s.
    EXPECT_EQ(followPage(8.4, 1122, 100), 0);
    EXPECT_EQ(followPage(8.5, 1122, 100), 1);
    EXPECT_EQ(followPage(20, 1122, 100), 2);
    // Never shorter than 1 s.
    EXPECT_EQ(followPage(2.5, 200, 300), 2);
    // The playhead is put 80 points from the left edge: 10 s × 100 - 80. At 0.2 s that would be
    // -60, so the scroll stays at 0.
    EXPECT_DOUBLE_EQ(followScroll(10, 100, 1000, 5000), 1000 - 80);
    EXPECT_DOUBLE_EQ(followScroll(0.2, 100, 1000, 5000), 0);
    EXPECT_DOUBLE_EQ(nudgedScroll(100, 40, 2000, 1000), 140);
    // The furthest scroll is content minus pane, 2000 - 1000. Content narrower than the pane, as
    // in the last case, leaves no room and gives 0.
    EXPECT_DOUBLE_EQ(nudgedScroll(980, 40, 2000, 1000), 1000);
    EXPECT_DOUBLE_EQ(nudgedScroll(10, -40, 2000, 1000), 0);
    EXPECT_DOUBLE_EQ(nudgedScroll(10, 40, 500, 1000), 0);
}

TEST(TimelineRules, DroppedFilesGoByKindAndLane)
{
    using Placed = FilePlacement::Kind;
    struct Case {
        const char *file;
        std::optional<Lane> lane;
        bool belowMain;
        Placed kind;
        std::optional<qint64> track;
    };
    // The extension is matched in either case. A track is kept just where the lane suits the file,
    // such as a sound on an audio lane. belowMain decides for a movie without a lane; over the
    // music lane the movie becomes a layer even with belowMain set.
    const Case cases[] = {
        {"a.WAV", Lane{Kind::audio, 2}, true, Placed::sound, 2},
        {"a.mp3", Lane{Kind::music, 0}, true, Placed::music, std::nullopt},
        {"a.m4a", Lane{Kind::main, 0}, true, Placed::sound, std::nullopt},
        {"a.m4a", std::nullopt, false, Placed::sound, std::nullopt},
        {"a.mov", Lane{Kind::layer, 3}, false, Placed::layer, 3},
        {"a.MP4", Lane{Kind::main, 0}, true, Placed::clip, std::nullopt},
        {"a.png", Lane{Kind::main, 0}, true, Placed::layer, std::nullopt},
        {"a.mp4", std::nullopt, true, Placed::clip, std::nullopt},
        {"a.mp4", std::nullopt, false, Placed::layer, std::nullopt},
        {"a.mp4", Lane{Kind::music, 0}, true, Placed::layer, std::nullopt},
        {"a.mp4", Lane{Kind::caption, 0}, false, Placed::layer, std::nullopt},
    };
    for (const Case &c : cases) {
        const FilePlacement placed = filePlacement(QString::fromLatin1(c.file), c.lane, c.belowMain);
        EXPECT_EQ(placed.kind, c.kind) << c.file;
        EXPECT_EQ(placed.track, c.track) << c.file;
    }

    // A clip lands before the clips whose middle lies after the drop time.
    EditRecipe recipe;
    recipe.segments.resize(3);
    // Start and length of the three clips, so their middles lie at 2, 6 and 9 s.
    const QList<EditRecipe::Placement> placements{{0, 4}, {4, 4}, {8, 2}};
    EXPECT_EQ(clipInsertIndex(recipe, placements, 1.9), 0);
    EXPECT_EQ(clipInsertIndex(recipe, placements, 6.1), 2);
    // A drop exactly on a clip's middle still goes in front of that clip.
    EXPECT_EQ(clipInsertIndex(recipe, placements, 6), 1);
    EXPECT_EQ(clipInsertIndex(recipe, placements, 50), 3);
    EXPECT_EQ(clipInsertIndex(EditRecipe(), {}, 5), std::nullopt);

    // Studio items: the lane's kind, else "main" at or below the main lane.
    EXPECT_EQ(studioItemLane(Lane{Kind::text, 2}, false).lane, QStringLiteral("text"));
    EXPECT_EQ(studioItemLane(Lane{Kind::text, 2}, false).track, 2);
    EXPECT_EQ(studioItemLane(Lane{Kind::caption, 0}, false).lane, std::nullopt);
    EXPECT_EQ(studioItemLane(Lane{Kind::audio, 1}, true).lane, QStringLiteral("main"));
    // The track number survives even though the lane was replaced by "main".
    EXPECT_EQ(studioItemLane(Lane{Kind::audio, 1}, true).track, 1);
    EXPECT_EQ(studioItemLane(std::nullopt, false).lane, std::nullopt);
}

TEST(TimelineRules, TheKeyframeToolLightsWithinItsTolerance)
{
    const QList<EditRecipe::Keyframe> keys{EditRecipe::Keyframe{.t = 1}};
    // The tolerance at 24 fps lies between 0.03 and 0.032 s; without a frame rate it is tighter,
    // between 0.024 and 0.026 s.
    EXPECT_TRUE(keyframeAt(keys, 1.03, qint64(24)));
    EXPECT_FALSE(keyframeAt(keys, 1.032, qint64(24)));
    EXPECT_TRUE(keyframeAt(keys, 1.024, std::nullopt));
    EXPECT_FALSE(keyframeAt(keys, 1.026, std::nullopt));
    EXPECT_FALSE(keyframeAt({}, 1, qint64(30)));
}

} // namespace
} // namespace tessary::editstudio::timeline
