#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneCutEditor.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// Where things sit on a cut strip W points wide over a clip of d seconds: a time t is drawn at x = t / d × W and a
// pointer at x stands for clamp(x / W × d, 0, d).
namespace cutstrip {
// How near (points) the pointer must come to an edge to reach it.
inline constexpr double kEdgeReach = 6;
// A press whose horizontal travel stays under this many points is a click.
inline constexpr double kClickTravel = 3;
// The shortest range "Remove piece" cuts when no piece is picked.
inline constexpr double kShortestRemovedRange = 0.2;
// The range outline shows only for a range longer than this.
inline constexpr double kVisibleRange = 0.01;

[[nodiscard]] double xForTime(double time, double width, double duration);
[[nodiscard]] double timeForX(double x, double width, double duration);
// The edge reach in seconds (0 for an empty strip).
[[nodiscard]] double edgeTolerance(double width, double duration);
// "2.50 s": a time (at least 0) with two fraction digits in `locale`.
[[nodiscard]] QString formatSeconds(double seconds, const QLocale &locale);
// "Kept 4.2s of 6.0s · 2 cuts": the kept length, the clip length (one fraction digit in `locale`) and the number of
// dropped pieces.
[[nodiscard]] QString keptText(const SceneCutEditor::Windows &windows, double duration, const QLocale &locale);
// The filmstrip frame shown while an edge at `time` is dragged, or none without frames or length.
[[nodiscard]] std::optional<int> previewFrame(double time, double duration, int frameCount);
// The left of the 120 pt preview over an edge at `time`, held within the strip.
[[nodiscard]] double previewLeft(double time, double width, double duration);
} // namespace cutstrip

// The editing state of an inline cut strip and what its pointer, buttons and keys do to it, fed with strip
// coordinates (x, W) so no mouse is needed. Holds no editor until the clip's length is known.
class CutStripInteraction {
public:
    // The clip's length arrived: a fresh editor on the saved cuts (the whole clip without them). The cursor, the
    // picked piece and the range stay as they were.
    void load(double duration, const std::vector<StoryboardCut> &savedCuts);

    [[nodiscard]] const std::optional<SceneCutEditor> &editor() const { return m_editor; }
    [[nodiscard]] const std::vector<StoryboardCut> &saved() const { return m_saved; }
    [[nodiscard]] double from() const { return m_from; }
    [[nodiscard]] double to() const { return m_to; }
    [[nodiscard]] std::optional<double> cursor() const { return m_cursor; }
    [[nodiscard]] std::optional<int> selectedPiece() const { return m_selectedPiece; }
    [[nodiscard]] std::optional<CutEdgeRef> dragging() const { return m_dragging; }
    [[nodiscard]] bool selecting() const { return m_selecting; }
    // The edge last grabbed, kept after the drag for the keys that move it; a range drag clears it.
    [[nodiscard]] std::optional<CutEdgeRef> selectedEdge() const { return m_selectedEdge; }
    // The time of the dragged edge, when one is dragged.
    [[nodiscard]] std::optional<double> draggedTime() const;

    // One step of the pointer gesture: pressed at `startX`, now at `currentX`, on a strip `width` points wide.
    void dragChanged(double startX, double currentX, double width);
    void dragEnded();
    // A dragged edge also snaps to where the cursor stood when the drag began.
    void setSnapsToCursor(bool snaps) { m_snapsToCursor = snaps; }
    // Whether the pointer at `x` reaches an edge (the resize pointer).
    [[nodiscard]] bool reachesEdge(double x, double width) const;

    void setCursor(double time) { m_cursor = time; }
    // The range, either order.
    void setRange(double from, double to);
    // Drops the picked piece and the selected edge (they name windows by place, which a new count makes stale).
    void clearPicks();
    // Moves one edge to `time`, held to its drag range, as one undo step; the time applied, or none.
    std::optional<double> moveEdge(CutEdgeRef edge, double time);

    void splitAtCursor();
    void removePiece();
    void restore(double from, double to);
    void undo();
    void redo();
    void reset();

    [[nodiscard]] bool canSplit() const { return m_editor && m_cursor.has_value(); }
    [[nodiscard]] bool canRemove() const;
    [[nodiscard]] bool canUndo() const { return m_editor && m_editor->canUndo(); }
    [[nodiscard]] bool canRedo() const { return m_editor && m_editor->canRedo(); }
    // Reset and Save: only while the normalised windows differ from the saved list.
    [[nodiscard]] bool hasUnsavedChange() const;
    // The list to save (the whole clip as the empty list).
    [[nodiscard]] std::vector<StoryboardCut> cutsToSave() const;
    // The save of `cuts` succeeded.
    void markSaved(std::vector<StoryboardCut> cuts) { m_saved = std::move(cuts); }

private:
    std::optional<SceneCutEditor> m_editor;
    std::vector<StoryboardCut> m_saved;
    double m_from = 0;
    double m_to = 0;
    std::optional<double> m_cursor;
    std::optional<int> m_selectedPiece;
    std::optional<CutEdgeRef> m_dragging;
    std::optional<CutEdgeRef> m_selectedEdge;
    bool m_selecting = false;
    bool m_snapsToCursor = false;
    std::optional<double> m_dragCursor;
};

} // namespace tessary
