// The inline cut strip's editing state fed with strip coordinates: edge grabs within reach, clicks against ranges at
// the 3-point travel, picks at split points, what enables Reset and Save, removing pieces and ranges, the list a save
// sends, and the kept-length and edge-time labels in the interface locale.
#include "Tessary/storyboard/ui/scenecard/CutStripInteraction.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using Windows = std::vector<StoryboardCut>;

// A 600-point strip over a 6 s clip: 100 points a second, an edge reach of 0.06 s.
constexpr double kStripWidth = 600;
constexpr double kStripClip = 6;

CutStripInteraction loadedStrip(const Windows &saved = {})
{
    CutStripInteraction strip;
    strip.load(kStripClip, saved);
    return strip;
}

void clickStrip(CutStripInteraction &strip, double x)
{
    strip.dragChanged(x, x, kStripWidth);
    strip.dragEnded();
}

} // namespace

TEST(CutStripInteraction, GeometryMapsTimesAndPointsBothWays)
{
    EXPECT_DOUBLE_EQ(cutstrip::xForTime(2.5, kStripWidth, kStripClip), 250);
    EXPECT_DOUBLE_EQ(cutstrip::timeForX(250, kStripWidth, kStripClip), 2.5);
    EXPECT_DOUBLE_EQ(cutstrip::timeForX(-40, kStripWidth, kStripClip), 0);
    EXPECT_DOUBLE_EQ(cutstrip::timeForX(900, kStripWidth, kStripClip), kStripClip);
    EXPECT_DOUBLE_EQ(cutstrip::edgeTolerance(kStripWidth, kStripClip), 0.06);
    // Nothing is known of an empty strip or a clip without length.
    EXPECT_DOUBLE_EQ(cutstrip::timeForX(10, 0, kStripClip), 0);
    EXPECT_DOUBLE_EQ(cutstrip::xForTime(2, kStripWidth, 0), 0);
    EXPECT_DOUBLE_EQ(cutstrip::edgeTolerance(0, kStripClip), 0);
}

TEST(CutStripInteraction, APressWithinReachGrabsTheEdgeAndMovesIt)
{
    CutStripInteraction strip = loadedStrip({{0, 4}});
    // 5 points left of the end at 4 s: the edge is grabbed and the press point (3.95 s) applied at once.
    strip.dragChanged(395, 395, kStripWidth);
    ASSERT_EQ(strip.dragging(), (CutEdgeRef{0, CutEdge::end}));
    EXPECT_FALSE(strip.cursor().has_value());
    EXPECT_NEAR(strip.editor()->windows().front().end, 3.95, 1e-9);
    strip.dragChanged(395, 300, kStripWidth);
    EXPECT_NEAR(*strip.draggedTime(), 3.0, 1e-9);
    strip.dragEnded();
    EXPECT_FALSE(strip.dragging().has_value());
    // The whole drag is one undo step.
    EXPECT_EQ(strip.editor()->undoStack().size(), 1u);
    strip.undo();
    EXPECT_EQ(strip.editor()->windows(), (Windows{{0, 4}}));

    // 7 points away is out of reach: a click that sets the cursor.
    clickStrip(strip, 393);
    EXPECT_FALSE(strip.dragging().has_value());
    EXPECT_NEAR(*strip.cursor(), 3.93, 1e-9);
    EXPECT_TRUE(strip.reachesEdge(396, kStripWidth));
    EXPECT_FALSE(strip.reachesEdge(393, kStripWidth));
}

TEST(CutStripInteraction, TwoPointsOfTravelIsAClickAndThreeARange)
{
    CutStripInteraction strip = loadedStrip();
    strip.dragChanged(200, 202, kStripWidth);
    EXPECT_NEAR(*strip.cursor(), 2.0, 1e-9);
    EXPECT_EQ(strip.selectedPiece(), 0);
    EXPECT_DOUBLE_EQ(strip.to() - strip.from(), 0);
    strip.dragChanged(200, 203, kStripWidth);
    EXPECT_FALSE(strip.selectedPiece().has_value());
    EXPECT_NEAR(strip.from(), 2.0, 1e-9);
    EXPECT_NEAR(strip.to(), 2.03, 1e-9);
    // Dragging leftwards gives the same ordered range.
    strip.dragChanged(200, 100, kStripWidth);
    EXPECT_NEAR(strip.from(), 1.0, 1e-9);
    EXPECT_NEAR(strip.to(), 2.0, 1e-9);
    strip.dragEnded();
    EXPECT_FALSE(strip.selecting());
    // The range survives the end of the gesture.
    EXPECT_NEAR(strip.to() - strip.from(), 1.0, 1e-9);
}

TEST(CutStripInteraction, ClicksPickTheWindowUnderTheCursor)
{
    // Windows 0-2.5 and 4-6 (a dropped piece between), and split point at 1.5 in the first.
    CutStripInteraction strip = loadedStrip({{0, 1.5}, {1.5, 2.5}, {4, 6}});
    struct Case {
        const char *name;
        double x;
        std::optional<int> picked;
    };
    const Case cases[] = {
        {"inside the first window", 100, 0},
        {"inside the second window", 200, 1},
        {"in the dropped piece", 320, std::nullopt},
        {"inside the last window", 500, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clickStrip(strip, c.x);
        EXPECT_EQ(strip.selectedPiece(), c.picked);
        EXPECT_NEAR(*strip.cursor(), c.x / 100, 1e-9);
    }
    // A click on a split point is within reach of the shared edge: it holds the earlier window's end, and the
    // window picked at that time is the earlier one.
    CutStripInteraction split = loadedStrip({{0, 1.5}, {1.5, 6}});
    split.dragChanged(150, 150, kStripWidth);
    EXPECT_EQ(split.dragging(), (CutEdgeRef{0, CutEdge::end}));
    split.dragEnded();
    EXPECT_FALSE(split.editor()->canUndo()) << "pressing without moving changes nothing";
    EXPECT_EQ(split.editor()->windowIndex(1.5), 0);
}

TEST(CutStripInteraction, ResetAndSaveFollowTheUnsavedChange)
{
    CutStripInteraction strip = loadedStrip();
    EXPECT_FALSE(strip.hasUnsavedChange()) << "right after a load";
    clickStrip(strip, 300);
    strip.splitAtCursor();
    EXPECT_EQ(strip.editor()->windows().size(), 2u);
    EXPECT_FALSE(strip.selectedPiece().has_value());
    EXPECT_FALSE(strip.hasUnsavedChange()) << "a split normalises away";
    clickStrip(strip, 100);
    strip.removePiece();
    EXPECT_TRUE(strip.hasUnsavedChange()) << "after a removal";
    EXPECT_EQ(strip.cutsToSave(), (Windows{{3, 6}}));
    strip.undo();
    EXPECT_FALSE(strip.hasUnsavedChange()) << "undone back to the saved list";
    strip.redo();
    strip.markSaved(strip.cutsToSave());
    EXPECT_FALSE(strip.hasUnsavedChange()) << "after a save";
    strip.reset();
    EXPECT_TRUE(strip.hasUnsavedChange()) << "a reset is a change to save";
    EXPECT_EQ(strip.cutsToSave(), Windows{}) << "the whole clip is saved as the empty list";

    // A scene saved with cuts loads with them as its saved list.
    CutStripInteraction cut = loadedStrip({{1, 5}});
    EXPECT_EQ(cut.saved(), (Windows{{1, 5}}));
    EXPECT_EQ(cut.editor()->windows(), (Windows{{1, 5}}));
    EXPECT_FALSE(cut.hasUnsavedChange());
    // Cuts stored out of order are compared in time order: opening them is no change to save.
    CutStripInteraction unordered = loadedStrip({{4, 5}, {1, 2}});
    EXPECT_FALSE(unordered.hasUnsavedChange());
    EXPECT_EQ(unordered.cutsToSave(), (Windows{{1, 2}, {4, 5}}));
}

TEST(CutStripInteraction, RemovePieceTakesThePickOrARangeOfAtLeastAFifthOfASecond)
{
    CutStripInteraction strip = loadedStrip({{0, 3}, {3, 6}});
    EXPECT_FALSE(strip.canRemove());
    strip.removePiece(); // nothing picked, no range: nothing happens
    EXPECT_EQ(strip.editor()->windows().size(), 2u);
    EXPECT_FALSE(strip.canUndo());

    // A range of 0.19 s is too short; 0.2 s cuts.
    strip.dragChanged(100, 119, kStripWidth);
    strip.dragEnded();
    EXPECT_FALSE(strip.canRemove());
    strip.removePiece();
    EXPECT_FALSE(strip.canUndo());
    strip.dragChanged(100, 120, kStripWidth);
    strip.dragEnded();
    EXPECT_TRUE(strip.canRemove());
    strip.removePiece();
    const Windows dropped = SceneCutEditor::droppedPieces(strip.editor()->windows(), kStripClip);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NEAR(dropped[0].start, 1, 1e-9);
    EXPECT_NEAR(dropped[0].end, 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(strip.to() - strip.from(), 0);

    // A picked piece goes, whatever range was dragged before.
    clickStrip(strip, 450);
    ASSERT_TRUE(strip.selectedPiece().has_value());
    strip.removePiece();
    EXPECT_FALSE(strip.selectedPiece().has_value());
    const Windows kept = strip.cutsToSave();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NEAR(kept[0].end, 1, 1e-9);
    EXPECT_NEAR(kept[1].start, 1.2, 1e-9);
    EXPECT_NEAR(kept[1].end, 3, 1e-9);
}

TEST(CutStripInteraction, LabelsUseTheInterfaceLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(cutstrip::keptText({{0, 2.5}, {4, 5.7}}, 6, english), QStringLiteral("Kept 4.2s of 6.0s · 2 cuts"));
    EXPECT_EQ(cutstrip::keptText({{0, 2.5}, {4, 5.7}}, 6, german), QStringLiteral("Kept 4,2s of 6,0s · 2 cuts"));
    EXPECT_EQ(cutstrip::keptText({{0, 2}, {2, 4}, {4, 6}}, 6, english), QStringLiteral("Kept 6.0s of 6.0s · 0 cuts"))
        << "split points are not cuts";
    EXPECT_EQ(cutstrip::formatSeconds(2.5, english), QStringLiteral("2.50 s"));
    EXPECT_EQ(cutstrip::formatSeconds(2.5, german), QStringLiteral("2,50 s"));
    EXPECT_EQ(cutstrip::formatSeconds(-1, english), QStringLiteral("0.00 s"));
}

TEST(CutStripInteraction, ThePreviewFrameIsTheNearestAndStaysOnTheStrip)
{
    EXPECT_EQ(cutstrip::previewFrame(0, kStripClip, 10), 0);
    EXPECT_EQ(cutstrip::previewFrame(3.05, kStripClip, 10), 5);
    EXPECT_EQ(cutstrip::previewFrame(kStripClip, kStripClip, 10), 9);
    EXPECT_FALSE(cutstrip::previewFrame(2, kStripClip, 0).has_value());
    EXPECT_FALSE(cutstrip::previewFrame(2, 0, 10).has_value());
    EXPECT_DOUBLE_EQ(cutstrip::previewLeft(0, kStripWidth, kStripClip), 0);
    EXPECT_DOUBLE_EQ(cutstrip::previewLeft(3, kStripWidth, kStripClip), 240);
    EXPECT_DOUBLE_EQ(cutstrip::previewLeft(kStripClip, kStripWidth, kStripClip), 480);
    EXPECT_DOUBLE_EQ(cutstrip::previewLeft(3, 80, kStripClip), 0) << "a strip narrower than the preview";
}
