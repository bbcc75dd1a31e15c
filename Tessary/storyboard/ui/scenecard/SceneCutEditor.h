#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <optional>
#include <vector>

namespace tessary {

// One edge of a kept window.
enum class CutEdge { start, end };

// One edge of one window, by the window's place in the list. A reference goes stale when the list changes: every
// operation that takes one checks the index against the current list.
struct CutEdgeRef {
    int index = 0;
    CutEdge edge = CutEdge::start;

    bool operator==(const CutEdgeRef &) const = default;
};

// Where a dragged edge may go, both ends included.
struct CutDragRange {
    double low = 0;
    double high = 0;

    bool operator==(const CutDragRange &) const = default;
};

// The cut model of one scene clip: the kept windows while the person edits them, with an undo and a redo history.
// A plain value kept as view state by the cut strip, the trimmer and the trim sheet; nothing is ever re-encoded,
// the owner saves `normalized(windows(), duration())`. Edits silently ignore what they cannot apply and record no
// history then. What the edits keep: a list sorted by start without overlaps stays so; `windows()` is never left
// empty; an edge drag never leaves its window shorter than kShortestDraggedWindow; a cut never leaves a remainder
// shorter than kShortestCut.
class SceneCutEditor {
public:
    // Two edges closer than this touch: they merge when saved, make a split point, and count as inside a window.
    static constexpr double kTouchSlack = 0.001;
    // The gap a dragged edge keeps from a neighbour it does not touch; the join distance of a restore.
    static constexpr double kNeighbourGap = 0.05;
    // The room a split needs from both edges of its window.
    static constexpr double kSplitClearance = 0.1;
    // How close a dragged edge must come to a snap time to land on it.
    static constexpr double kSnapDistance = 0.1;
    // The shortest range a cut acts on, and the shortest remainder it leaves.
    static constexpr double kShortestCut = 0.2;
    // The shortest window an edge drag leaves.
    static constexpr double kShortestDraggedWindow = 0.5;

    using Windows = std::vector<StoryboardCut>;

    // An editor for a clip of `duration` seconds (made once the length is known; a length that is not a positive
    // finite number gives an editor that changes nothing). Saved cuts are taken exactly as received; without
    // them the one window is the whole clip.
    SceneCutEditor(double duration, Windows savedCuts);

    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] const Windows &windows() const { return m_windows; }
    [[nodiscard]] const std::vector<Windows> &undoStack() const { return m_undoStack; }
    [[nodiscard]] const std::vector<Windows> &redoStack() const { return m_redoStack; }
    [[nodiscard]] const std::optional<Windows> &dragOrigin() const { return m_dragOrigin; }
    [[nodiscard]] bool canUndo() const { return !m_undoStack.empty(); }
    [[nodiscard]] bool canRedo() const { return !m_redoStack.empty(); }

    // --- Edits
    // Divides the first window with kSplitClearance of room on both sides of `time` into two touching windows.
    void split(double time);
    // Drops one kept window, never the last one.
    void removeWindow(int index);
    // Drops the range between two times (either order, held to the clip) across the windows it overlaps; a
    // remainder shorter than kShortestCut goes too. Nothing for a range shorter than kShortestCut or one that
    // would leave nothing.
    void cut(double from, double to);
    // Puts a dropped piece back, joined with the windows within kNeighbourGap of its ends.
    void restore(double from, double to);
    void resetToWholeClip();
    // The start of an edge drag: every move until endDrag() is one undo step.
    void beginDrag() { m_dragOrigin = m_windows; }
    // Moves one edge towards `time` (with snapping: onto 0, the clip's end, an extra time or the neighbours'
    // edges within kSnapDistance), held to its drag range. The time applied, or none when the edge has no room.
    // Outside a drag each move is an undo step of its own.
    std::optional<double> drag(CutEdgeRef edge, double time, const std::vector<double> &snapTimes, bool snapping);
    // Closes a drag; records one undo step when the windows differ from where it began.
    void endDrag();
    void undo();
    void redo();

    // --- Queries
    [[nodiscard]] std::optional<double> time(CutEdgeRef edge) const;
    // The edge nearest `time` within `tolerance`; at a split point the earlier window's end.
    [[nodiscard]] std::optional<CutEdgeRef> edge(double time, double tolerance) const;
    [[nodiscard]] std::optional<CutDragRange> dragRange(CutEdgeRef edge) const;
    // The first window holding `time` (with kTouchSlack); at a split point the earlier one.
    [[nodiscard]] std::optional<int> windowIndex(double time) const;

    // The times where consecutive windows touch, in list order.
    [[nodiscard]] static std::vector<double> splitPoints(const Windows &windows);
    // The list to save: bounds that are not finite dropped, each window held to the clip and dropped when nothing
    // is left of it, touching windows merged, and the whole clip as the empty list.
    [[nodiscard]] static Windows normalized(const Windows &windows, double duration);
    // The stretches no window covers, in order; any positive gap counts.
    [[nodiscard]] static Windows droppedPieces(const Windows &windows, double duration);

    bool operator==(const SceneCutEditor &) const = default;

private:
    // The edit's new list takes effect as one undo step, unless it equals the current one.
    void commit(Windows windows);
    [[nodiscard]] bool holds(int index) const { return index >= 0 && size_t(index) < m_windows.size(); }

    double m_duration = 0;
    Windows m_windows;
    std::vector<Windows> m_undoStack;
    std::vector<Windows> m_redoStack;
    std::optional<Windows> m_dragOrigin;
};

} // namespace tessary
