// The cut model of a scene clip: what each edit does to the kept windows at its thresholds, the drag ranges and
// snapping, the undo history of edits and drag sessions, the queries at split points and the list that is saved.
#include "Tessary/storyboard/ui/scenecard/SceneCutEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

using Windows = SceneCutEditor::Windows;

// The clip's length in seconds. Windows in the cases below are start and end times on this 10 s
// clip.
constexpr double kClip = 10;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string shown(const Windows &windows)
{
    std::string text = "[";
    for (const StoryboardCut &window : windows)
        text += "(" + std::to_string(window.start) + ", " + std::to_string(window.end) + ")";
    return text + "]";
}

// The sizes are asserted before any indexing; a mismatch ends this helper but not the test that
// called it. The tolerance of 1e-9 absorbs rounding and is far below the smallest threshold
// tested, one millisecond.
void expectWindows(const Windows &actual, const Windows &expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << shown(actual);
    for (size_t index = 0; index < actual.size(); ++index) {
        EXPECT_NEAR(actual[index].start, expected[index].start, 1e-9) << shown(actual);
        EXPECT_NEAR(actual[index].end, expected[index].end, 1e-9) << shown(actual);
    }
}

} // namespace

TEST(SceneCutEditor, TheSavedListIsNormalisedAndTheWholeClipIsEmpty)
{
    struct Case {
        const char *name;
        Windows windows;
        Windows saved;
    };
    // In the second case the gap is 0.0005 s, so the windows merge into (0, 10). That is the whole
    // clip, which is saved as an empty list. A gap of 0.5 s is a real cut and is kept.
    const Case cases[] = {
        {"whole clip", {{0, kClip}}, {}},
        {"touching within a millisecond merges into the whole clip", {{0, 2}, {2.0005, kClip}}, {}},
        {"a real gap stays", {{0, 2}, {2.5, kClip}}, {{0, 2}, {2.5, kClip}}},
        {"split points never reach the server", {{0, 3}, {3, 6}, {7, 9}}, {{0, 6}, {7, 9}}},
        {"not finite, reversed and empty windows are dropped",
            {{kNaN, 2}, {1, kInfinity}, {5, 4}, {3, 3}, {6, 8}}, {{6, 8}}},
        {"bounds past the clip are held to it", {{-1, 2}, {8, 14}}, {{0, 2}, {8, kClip}}},
        {"a window wholly past the clip is dropped", {{0, 4}, {11, 12}}, {{0, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectWindows(SceneCutEditor::normalized(c.windows, kClip), c.saved);
    }

    // The reverse of the saving rule: an empty saved list opens as one window over the whole clip.
    // Resetting that changes nothing, so it leaves no undo step.
    SceneCutEditor editor(kClip, {});
    expectWindows(editor.windows(), {{0, kClip}});
    EXPECT_TRUE(SceneCutEditor::droppedPieces(editor.windows(), kClip).empty());
    editor.resetToWholeClip();
    EXPECT_FALSE(editor.canUndo());

    // Saved cuts are taken as received, unsorted and unmerged.
    const Windows received{{6, 8}, {0, 2}, {2, 3}};
    // Compared exactly, because the constructor must not sort or merge. Windows (0, 2) and (2, 3)
    // stay apart here, though normalized() would join them.
    EXPECT_EQ(SceneCutEditor(kClip, received).windows(), received);
}

TEST(SceneCutEditor, SplitNeedsRoomOnBothSidesAndChangesNothingSaved)
{
    SceneCutEditor editor(kClip, {{2, 6}});
    // 2.05 and 5.95 lie inside the window but leave only 0.05 s on one side; 1.0 and 7.0 lie
    // outside it. A refused split adds no undo step.
    for (const double tooClose : {2.05, 5.95, 1.0, 7.0, kNaN}) {
        editor.split(tooClose);
        EXPECT_EQ(editor.windows(), (Windows{{2, 6}})) << tooClose;
    }
    EXPECT_FALSE(editor.canUndo());

    // This leaves 0.15 s on the left, which is enough room. The two halves touch, so they are
    // joined again on saving and the saved list is the same as before.
    editor.split(2.15);
    expectWindows(editor.windows(), {{2, 2.15}, {2.15, 6}});
    EXPECT_EQ(editor.undoStack().size(), 1u);
    expectWindows(SceneCutEditor::normalized(editor.windows(), kClip), {{2, 6}});
    EXPECT_EQ(SceneCutEditor::splitPoints(editor.windows()), (std::vector<double>{2.15}));
}

TEST(SceneCutEditor, RemovingKeepsTheLastWindow)
{
    SceneCutEditor editor(kClip, {});
    // Index 0 is the only window and must stay, while -1 and 3 name no window. All three calls are
    // ignored without an undo step.
    editor.removeWindow(0);
    editor.removeWindow(-1);
    editor.removeWindow(3);
    expectWindows(editor.windows(), {{0, kClip}});
    EXPECT_FALSE(editor.canUndo());

    // One of two touching halves goes: exactly that half is a dropped piece.
    editor.split(4);
    editor.removeWindow(0);
    expectWindows(editor.windows(), {{4, kClip}});
    expectWindows(SceneCutEditor::droppedPieces(editor.windows(), kClip), {{0, 4}});
    editor.removeWindow(0);
    expectWindows(editor.windows(), {{4, kClip}});
}

TEST(SceneCutEditor, CutsActOnRangesOfAtLeastAFifthOfASecond)
{
    struct Case {
        const char *name;
        Windows start;
        double from;
        double to;
        Windows expected;
    };
    // The range is put in order and held to the clip first, so 8 to 12 acts as 8 to 10. Cutting 3
    // to 7 from (0, 4) and (6, 10) trims both windows. Cutting 0.15 to 4 would leave a sliver of
    // 0.15 s at the start, which is dropped as well.
    const Case cases[] = {
        {"0.19 s does nothing", {{0, kClip}}, 3, 3.19, {{0, kClip}}},
        {"a range inside a window", {{0, kClip}}, 3, 5, {{0, 3}, {5, kClip}}},
        {"reversed acts like forward", {{0, kClip}}, 5, 3, {{0, 3}, {5, kClip}}},
        {"past the end is held to the clip", {{0, kClip}}, 8, 12, {{0, 8}}},
        {"the whole clip would leave nothing", {{0, kClip}}, -1, 11, {{0, kClip}}},
        {"a 0.15 s remainder goes too", {{0, kClip}}, 0.15, 4, {{4, kClip}}},
        {"across two windows", {{0, 4}, {6, kClip}}, 3, 7, {{0, 3}, {7, kClip}}},
        {"a window wholly inside goes", {{0, 2}, {3, 4}, {6, kClip}}, 2.5, 5, {{0, 2}, {6, kClip}}},
        {"not a number does nothing", {{0, kClip}}, kNaN, 5, {{0, kClip}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneCutEditor editor(kClip, c.start);
        editor.cut(c.from, c.to);
        expectWindows(editor.windows(), c.expected);
        // An undo step exists exactly when the windows changed, so a cut that was refused cannot
        // leave an empty step behind.
        EXPECT_EQ(editor.canUndo(), editor.windows() != c.start);
    }
}

TEST(SceneCutEditor, RestoreJoinsNeighboursWithinFiveHundredthsAndKeepsTheOrder)
{
    SceneCutEditor between(kClip, {{0, 3}, {5, kClip}});
    between.restore(3, 5);
    expectWindows(between.windows(), {{0, kClip}});

    // Each end of the range is 0.04 s from a window, within the 0.05 s limit, so both small gaps
    // close and all three parts become one window.
    SceneCutEditor nearBoth(kClip, {{0, 3}, {5, kClip}});
    nearBoth.restore(3.04, 4.96);
    expectWindows(nearBoth.windows(), {{0, kClip}});

    // The windows start out of order and the range touches neither of them. It becomes a window of
    // its own, and the result comes out sorted by start.
    SceneCutEditor alone(kClip, {{6, 8}, {0, 2}});
    alone.restore(3, 4);
    expectWindows(alone.windows(), {{0, 2}, {3, 4}, {6, 8}});

    SceneCutEditor reversed(kClip, {{0, 2}});
    reversed.restore(kClip, 2);
    expectWindows(reversed.windows(), {{0, kClip}});
    reversed.restore(kNaN, 1);
    // The one step comes from the reversed restore before it; the call with a value that is not a
    // number adds none.
    EXPECT_EQ(reversed.undoStack().size(), 1u);
}

TEST(SceneCutEditor, DragRangesKeepGapsAndHalfASecond)
{
    SceneCutEditor editor(kClip, {{0, 4}, {4, 6}, {7, kClip}});
    struct Case {
        const char *name;
        CutEdgeRef edge;
        std::optional<CutDragRange> range;
    };
    // The limits come from half a second of window and a 0.05 s gap. For the end of (4, 6) the low
    // is 4 + 0.5 = 4.5 and the high is 7 - 0.05 = 6.95. For the start of the last window they are
    // 6 + 0.05 = 6.05 and 10 - 0.5 = 9.5.
    const Case cases[] = {
        {"the first start reaches 0", {0, CutEdge::start}, CutDragRange{0, 3.5}},
        {"an end touching the next window cannot move towards it", {0, CutEdge::end}, CutDragRange{0.5, 4}},
        {"a start touching the previous window cannot move towards it", {1, CutEdge::start}, CutDragRange{4, 5.5}},
        {"towards a separate window it stops 0.05 s before", {1, CutEdge::end}, CutDragRange{4.5, 6.95}},
        {"the separate window's start keeps the same gap", {2, CutEdge::start}, CutDragRange{6.05, 9.5}},
        {"the last end reaches the clip's end", {2, CutEdge::end}, CutDragRange{7.5, kClip}},
        {"a stale index", {3, CutEdge::start}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto range = editor.dragRange(c.edge);
        // Once both are known to agree on having a value, testing one of them is enough before
        // both are read.
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_NEAR(range->low, c.range->low, 1e-9);
            EXPECT_NEAR(range->high, c.range->high, 1e-9);
        }
    }
    // A window shorter than half a second between two it touches has no room at all.
    SceneCutEditor narrow(kClip, {{0, 2}, {2, 2.4}, {2.4, kClip}});
    // The end would have to be at least 2 + 0.5 = 2.5 but may not pass 2.4, so the range is empty.
    // The start has the same trouble, with 2 as its low and 1.9 as its high.
    EXPECT_FALSE(narrow.dragRange({1, CutEdge::end}));
    EXPECT_FALSE(narrow.dragRange({1, CutEdge::start}));
    EXPECT_FALSE(narrow.drag({1, CutEdge::end}, 3, {}, false));
    EXPECT_FALSE(narrow.canUndo());
}

TEST(SceneCutEditor, DragsSnapWithinATenthThenClampToTheRange)
{
    struct Case {
        const char *name;
        CutEdgeRef edge;
        double wanted;
        bool snapping;
        double applied;
    };
    // Windows (0.3, 4) and (4.6, 9.7) of a 10 s clip; the extra snap time is 2.
    const Case cases[] = {
        {"onto 0", {0, CutEdge::start}, 0.08, true, 0},
        {"onto the extra time", {0, CutEdge::start}, 2.07, true, 2},
        {"no snap without the switch", {0, CutEdge::start}, 2.07, false, 2.07},
        {"beyond a tenth no snap", {0, CutEdge::start}, 2.15, true, 2.15},
        {"onto the clip's end", {1, CutEdge::end}, 9.93, true, kClip},
        {"onto the neighbour's start, then held 0.05 s before it", {0, CutEdge::end}, 4.55, true, 4.55},
        {"past the range without snapping", {0, CutEdge::end}, 6, false, 4.55},
        {"below half a second of window", {1, CutEdge::start}, 9.5, false, 9.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneCutEditor editor(kClip, {{0.3, 4}, {4.6, 9.7}});
        const auto applied = editor.drag(c.edge, c.wanted, {2}, c.snapping);
        ASSERT_TRUE(applied);
        EXPECT_NEAR(*applied, c.applied, 1e-9);
        // The returned time must be the one that was stored, not the one asked for, since the
        // caller learns of snapping and clamping from it.
        EXPECT_NEAR(*editor.time(c.edge), c.applied, 1e-9);
        // Outside a session each move is its own step.
        EXPECT_EQ(editor.undoStack().size(), 1u);
    }
    SceneCutEditor editor(kClip, {});
    EXPECT_FALSE(editor.drag({0, CutEdge::end}, kNaN, {}, true));
    EXPECT_FALSE(editor.drag({1, CutEdge::end}, 5, {}, true));
}

TEST(SceneCutEditor, ADragSessionIsOneUndoStepAndAReturnToItsStartIsNone)
{
    SceneCutEditor editor(kClip, {});
    // Opens a session that remembers the windows as they are now. Moves change the windows at
    // once, but the undo step waits for endDrag().
    editor.beginDrag();
    for (const double time : {9.0, 8.0, 7.5, 7.0})
        (void)editor.drag({0, CutEdge::end}, time, {}, false);
    EXPECT_FALSE(editor.canUndo());
    editor.endDrag();
    EXPECT_FALSE(editor.dragOrigin());
    expectWindows(editor.windows(), {{0, 7}});
    ASSERT_EQ(editor.undoStack().size(), 1u);
    // The step holds the windows from before the first move, so one undo skips the positions in
    // between at 9, 8 and 7.5.
    expectWindows(editor.undoStack().back(), {{0, kClip}});

    // The end goes from 7 to 5 and back to 7. The windows then equal the remembered ones, so
    // endDrag() adds nothing and the history stays at one step.
    editor.beginDrag();
    (void)editor.drag({0, CutEdge::end}, 5, {}, false);
    (void)editor.drag({0, CutEdge::end}, 7, {}, false);
    editor.endDrag();
    EXPECT_EQ(editor.undoStack().size(), 1u);
    // Ending again with no session open is harmless and adds no step.
    editor.endDrag();
    EXPECT_EQ(editor.undoStack().size(), 1u);
}

TEST(SceneCutEditor, UndoAndRedoStepThroughTheHistoryAndANewEditClearsRedo)
{
    SceneCutEditor editor(kClip, {});
    editor.cut(2, 4);
    editor.cut(6, 8);
    const Windows twoCuts = editor.windows();

    editor.undo();
    expectWindows(editor.windows(), {{0, 2}, {4, kClip}});
    EXPECT_TRUE(editor.canRedo());
    editor.redo();
    EXPECT_EQ(editor.windows(), twoCuts);
    EXPECT_FALSE(editor.canRedo());

    editor.undo();
    editor.undo();
    expectWindows(editor.windows(), {{0, kClip}});
    // A third undo finds the history empty and changes nothing; the two undone cuts stay available
    // to redo.
    editor.undo();
    expectWindows(editor.windows(), {{0, kClip}});
    EXPECT_EQ(editor.redoStack().size(), 2u);

    // The split starts a new branch, so both undone cuts are forgotten and the redo after it has
    // no effect.
    editor.split(5);
    EXPECT_FALSE(editor.canRedo());
    editor.redo();
    expectWindows(editor.windows(), {{0, 5}, {5, kClip}});
}

TEST(SceneCutEditor, AtASplitPointTheEarlierWindowIsNamed)
{
    SceneCutEditor editor(kClip, {});
    editor.split(5);
    // At 5 the end of the first window and the start of the second are equally near, and the tie
    // goes to the end.
    EXPECT_EQ(editor.edge(5, 0.2), (CutEdgeRef{0, CutEdge::end}));
    EXPECT_EQ(editor.windowIndex(5), 0);
    // Within a millisecond past the split the earlier window still answers, so 5.0009 gives 0
    // while 5.2 gives 1.
    EXPECT_EQ(editor.windowIndex(5.0009), 0);
    EXPECT_EQ(editor.windowIndex(5.2), 1);
    EXPECT_EQ(editor.edge(5.15, 0.2), (CutEdgeRef{0, CutEdge::end}));
    EXPECT_EQ(editor.edge(9.9, 0.2), (CutEdgeRef{1, CutEdge::end}));
    // 2.5 is 2.5 s away from the nearest edges, at 0 and 5, well outside the reach of 0.2 s.
    EXPECT_FALSE(editor.edge(2.5, 0.2));

    // The earlier window's end dragged back leaves exactly that piece dropped.
    (void)editor.drag(*editor.edge(5, 0.2), 4, {}, false);
    expectWindows(editor.windows(), {{0, 4}, {5, kClip}});
    expectWindows(SceneCutEditor::droppedPieces(editor.windows(), kClip), {{4, 5}});
    // 4.5 now lies in the dropped piece between 4 and 5, so no window is found there.
    EXPECT_FALSE(editor.windowIndex(4.5));
}

TEST(SceneCutEditor, AClipWithoutALengthChangesNothing)
{
    // Zero, negative and not finite values do not count as a length. Even the window passed to the
    // constructor is not kept, and reset, cut and split then leave the list empty and the history
    // untouched.
    for (const double length : {0.0, -3.0, kNaN, kInfinity}) {
        SceneCutEditor editor(length, {{0, 2}});
        editor.resetToWholeClip();
        editor.cut(0, 1);
        editor.split(1);
        EXPECT_TRUE(editor.windows().empty()) << length;
        EXPECT_FALSE(editor.canUndo()) << length;
    }
}
