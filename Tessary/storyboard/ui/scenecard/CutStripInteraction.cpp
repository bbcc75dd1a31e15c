/*
 * Turns pointer positions on a cut strip into edits of the clip it shows. The cutstrip functions
 * convert between points and seconds, and CutStripInteraction passes the resulting times to its
 * SceneCutEditor, which holds the windows. A gesture is a run of dragChanged calls closed by
 * dragEnded; its first step settles whether it moves an edge or marks a range. Until load has made
 * the editor, the editing calls change no windows.
 */
#include "Tessary/storyboard/ui/scenecard/CutStripInteraction.h"

#include "Tessary/config/AppLanguage.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace cutstrip {

double xForTime(double time, double width, double duration)
{
    // Written as !(duration > 0) so that NaN is turned away along with zero and negative lengths.
    if (!(duration > 0) || !std::isfinite(time))
        return 0;
    return time / duration * width;
}

double timeForX(double x, double width, double duration)
{
    if (!(width > 0) || !(duration > 0) || !std::isfinite(x))
        return 0;
    // On a strip 300 wide over 6 s, x = 150 gives 3 s, x = -10 gives 0 and x = 400 gives 6, so a
    // pointer that leaves the strip stays at its ends.
    return std::clamp(x / width * duration, 0.0, duration);
}

double edgeTolerance(double width, double duration)
{
    if (!(width > 0) || !(duration > 0))
        return 0;
    // With width 300 and 6 s this is 6 / 300 * 6 = 0.12 s. A wider strip gives a smaller
    // tolerance, so the reach on screen stays the same.
    return kEdgeReach / width * duration;
}

QString formatSeconds(double seconds, const QLocale &locale)
{
    const double shown = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    return locale.toString(shown, 'f', 2) + QStringLiteral(" s");
}

QString keptText(const SceneCutEditor::Windows &windows, double duration, const QLocale &locale)
{
    double kept = 0;
    for (const StoryboardCut &window : windows)
        kept += std::max(0.0, window.end - window.start);
    const auto dropped = qint64(SceneCutEditor::droppedPieces(windows, duration).size());
    return AppLanguage::localized(QStringLiteral("Kept %1s of %2s · %3 cuts"))
        .arg(locale.toString(kept, 'f', 1), locale.toString(std::max(0.0, duration), 'f', 1))
        .arg(dropped);
}

std::optional<int> previewFrame(double time, double duration, int frameCount)
{
    if (frameCount <= 0 || !(duration > 0) || !std::isfinite(time))
        return std::nullopt;
    // A time at the very end would give frameCount itself, one past the last frame: 6 s of 6 s
    // with 12 frames gives 12, clamped to 11 below. A time of 2.5 s gives frame 5.
    const double at = std::floor(time / duration * frameCount);
    return int(std::clamp(at, 0.0, double(frameCount - 1)));
}

double previewLeft(double time, double width, double duration)
{
    constexpr double kPreviewWidth = 120;
    // With width 300 over 6 s, an edge at 3 s gives 150 - 60 = 90, and one at 6 s gives 240, held
    // to 180. A strip narrower than the preview gives 0.
    return std::min(std::max(0.0, width - kPreviewWidth),
        std::max(0.0, xForTime(time, width, duration) - kPreviewWidth / 2));
}

} // namespace cutstrip

void CutStripInteraction::load(double duration, const std::vector<StoryboardCut> &savedCuts)
{
    // Taken in time order: stored cuts that came out of order are no change of the person's.
    m_saved = savedCuts;
    std::stable_sort(m_saved.begin(), m_saved.end(),
        [](const StoryboardCut &a, const StoryboardCut &b) { return a.start < b.start; });
    m_editor.emplace(duration, m_saved);
    // An edge reference names a window of the editor just replaced, so a gesture under way is
    // dropped and the next dragChanged looks for an edge again.
    m_dragging.reset();
    m_selecting = false;
}

std::optional<double> CutStripInteraction::draggedTime() const
{
    if (!m_editor || !m_dragging)
        return std::nullopt;
    return m_editor->time(*m_dragging);
}

void CutStripInteraction::dragChanged(double startX, double currentX, double width)
{
    if (!m_editor)
        return;
    const double duration = m_editor->duration();
    // The edge is looked up once, at the press. After that m_dragging or m_selecting keeps the
    // choice until dragEnded, so passing over another edge does not switch the gesture.
    if (!m_dragging && !m_selecting) {
        std::optional<CutEdgeRef> edge;
        if (width > 0)
            edge = m_editor->edge(cutstrip::timeForX(startX, width, duration),
                cutstrip::edgeTolerance(width, duration));
        if (edge) {
            m_dragging = edge;
            m_selectedEdge = edge;
            // Copied at the press, so setCursor calls during the drag do not move the snap point.
            m_dragCursor = m_snapsToCursor ? m_cursor : std::nullopt;
            m_from = m_to = 0;
            m_editor->beginDrag();
        } else {
            m_selecting = true;
            m_selectedEdge.reset();
        }
    }
    if (m_dragging) {
        std::vector<double> snaps;
        if (m_dragCursor)
            snaps.push_back(*m_dragCursor);
        m_editor->drag(*m_dragging, cutstrip::timeForX(currentX, width, duration), snaps, true);
        return;
    }
    const double pressed = cutstrip::timeForX(startX, width, duration);
    // Travel is measured from the press at every step, so a pointer that comes back within 3
    // points turns the range into a click again.
    if (std::abs(currentX - startX) < cutstrip::kClickTravel) {
        m_cursor = pressed;
        m_selectedPiece = m_editor->windowIndex(pressed);
        m_from = m_to = 0;
    } else {
        m_selectedPiece.reset();
        const double now = cutstrip::timeForX(currentX, width, duration);
        m_from = std::min(pressed, now);
        m_to = std::max(pressed, now);
    }
}

void CutStripInteraction::dragEnded()
{
    // Pairs with the beginDrag made when the edge was grabbed; a range gesture opened none.
    if (m_editor && m_dragging)
        m_editor->endDrag();
    m_dragging.reset();
    m_selecting = false;
}

bool CutStripInteraction::reachesEdge(double x, double width) const
{
    if (!m_editor || !(width > 0))
        return false;
    const double duration = m_editor->duration();
    return m_editor->edge(cutstrip::timeForX(x, width, duration), cutstrip::edgeTolerance(width, duration))
        .has_value();
}

void CutStripInteraction::setRange(double from, double to)
{
    m_from = std::min(from, to);
    m_to = std::max(from, to);
}

void CutStripInteraction::clearPicks()
{
    m_selectedPiece.reset();
    m_selectedEdge.reset();
}

std::optional<double> CutStripInteraction::moveEdge(CutEdgeRef edge, double time)
{
    if (!m_editor)
        return std::nullopt;
    // A lone move outside beginDrag and endDrag, hence false where the gesture passes true.
    return m_editor->drag(edge, time, {}, false);
}

void CutStripInteraction::restore(double from, double to)
{
    if (m_editor)
        m_editor->restore(from, to);
}

void CutStripInteraction::splitAtCursor()
{
    if (m_editor && m_cursor)
        m_editor->split(*m_cursor);
    m_selectedPiece.reset();
}

void CutStripInteraction::removePiece()
{
    if (!m_editor)
        return;
    // A picked piece wins over a range, which then stays as it is.
    if (m_selectedPiece) {
        m_editor->removeWindow(*m_selectedPiece);
        m_selectedPiece.reset();
    } else if (m_to - m_from >= cutstrip::kShortestRemovedRange) {
        m_editor->cut(m_from, m_to);
        // Emptied so that a second call does not cut the same range again.
        m_from = m_to = 0;
    }
}

void CutStripInteraction::undo()
{
    if (m_editor)
        m_editor->undo();
}

void CutStripInteraction::redo()
{
    if (m_editor)
        m_editor->redo();
}

void CutStripInteraction::reset()
{
    if (m_editor)
        m_editor->resetToWholeClip();
}

bool CutStripInteraction::canRemove() const
{
    // Mirrors the two branches of removePiece; change both together.
    return m_editor && (m_selectedPiece.has_value() || m_to - m_from >= cutstrip::kShortestRemovedRange);
}

bool CutStripInteraction::hasUnsavedChange() const
{
    return m_editor && cutsToSave() != m_saved;
}

std::vector<StoryboardCut> CutStripInteraction::cutsToSave() const
{
    if (!m_editor)
        return {};
    return SceneCutEditor::normalized(m_editor->windows(), m_editor->duration());
}

} // namespace tessary
