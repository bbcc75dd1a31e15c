/*
 * Edits the kept windows of a clip as whole lists: each operation builds a new list and hands it
 * to commit(), which swaps it in and pushes the old one on the undo stack. Edge drags differ:
 * between beginDrag() and endDrag() the moves write the list directly, and endDrag() records them
 * as a single step. The queries read the current list by position, and the static helpers at the
 * end turn a list into split points, gaps or the form to save.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCutEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

namespace {

bool finite(double value)
{
    return std::isfinite(value);
}

// Stable, so windows with equal starts keep their relative order.
void sortByStart(SceneCutEditor::Windows &windows)
{
    std::stable_sort(windows.begin(), windows.end(),
        [](const StoryboardCut &left, const StoryboardCut &right) { return left.start < right.start; });
}

} // namespace

// A NaN, infinite or non-positive length becomes 0 and leaves the list empty; the edits then find
// no window or an empty range and change nothing.
SceneCutEditor::SceneCutEditor(double duration, Windows savedCuts)
    : m_duration(finite(duration) && duration > 0 ? duration : 0)
{
    if (m_duration <= 0)
        return;
    m_windows = savedCuts.empty() ? Windows{{0, m_duration}} : std::move(savedCuts);
}

void SceneCutEditor::commit(Windows windows)
{
    // The comparison comes first, so an edit without effect keeps the redo history. Refusing an
    // empty list here is what stops a cut across every window.
    if (windows == m_windows || windows.empty())
        return;
    m_undoStack.push_back(std::move(m_windows));
    m_redoStack.clear();
    m_windows = std::move(windows);
}

// --- Edits

void SceneCutEditor::split(double time)
{
    if (!finite(time))
        return;
    for (size_t index = 0; index < m_windows.size(); ++index) {
        const StoryboardCut window = m_windows[index];
        // Split at 4 in a single window 0–10 gives 0–4 and 4–10. A second split at 4 has no
        // clearance in either window, so it does nothing.
        if (time - window.start >= kSplitClearance && window.end - time >= kSplitClearance) {
            Windows next = m_windows;
            next[index] = {window.start, time};
            next.insert(next.begin() + std::ptrdiff_t(index) + 1, StoryboardCut{time, window.end});
            commit(std::move(next));
            return;
        }
    }
}

void SceneCutEditor::removeWindow(int index)
{
    if (!holds(index) || m_windows.size() < 2)
        return;
    Windows next = m_windows;
    next.erase(next.begin() + index);
    commit(std::move(next));
}

void SceneCutEditor::cut(double from, double to)
{
    if (!finite(from) || !finite(to))
        return;
    // Holding the range to the clip can leave high below low when both times lie outside it; the
    // length test below catches that too.
    const double low = std::max(0.0, std::min(from, to));
    const double high = std::min(std::max(from, to), m_duration);
    if (high - low < kShortestCut)
        return;
    Windows next;
    for (const StoryboardCut &window : m_windows) {
        if (window.start >= high || window.end <= low) {
            next.push_back(window);
            continue;
        }
        // Each overlapped window leaves up to two remainders. With 0–10, cutting 4 to 6 keeps 0–4
        // and 6–10, while cutting 0.1 to 6 keeps only 6–10, because the 0.1 s before it is too
        // short.
        if (low - window.start >= kShortestCut)
            next.push_back({window.start, low});
        if (window.end - high >= kShortestCut)
            next.push_back({high, window.end});
    }
    commit(std::move(next));
}

void SceneCutEditor::restore(double from, double to)
{
    if (!finite(from) || !finite(to))
        return;
    double start = std::max(0.0, std::min(from, to));
    double end = std::min(std::max(from, to), m_duration);
    if (end <= start)
        return;
    const double pieceStart = start;
    Windows next = m_windows;
    sortByStart(next);
    // Searched from the back, so the latest window ending near the piece is the one joined. With
    // 0–4 and 6–10, restoring 4 to 6 first grows to 0–6 here, then meets the window at 6 below and
    // becomes 0–10.
    for (auto window = next.rbegin(); window != next.rend(); ++window) {
        if (std::abs(window->end - pieceStart) <= kNeighbourGap) {
            start = window->start;
            end = std::max(end, window->end);
            // A reverse iterator's base() points one element further on, so stepping once before
            // converting addresses the matched window itself. The erase invalidates the loop's
            // iterators, hence the break.
            next.erase(std::next(window).base());
            break;
        }
    }
    for (auto window = next.begin(); window != next.end(); ++window) {
        if (std::abs(window->start - end) <= kNeighbourGap) {
            end = std::max(end, window->end);
            next.erase(window);
            break;
        }
    }
    next.push_back({start, end});
    sortByStart(next);
    commit(std::move(next));
}

void SceneCutEditor::resetToWholeClip()
{
    if (m_duration <= 0)
        return;
    commit(Windows{{0, m_duration}});
}

std::optional<double> SceneCutEditor::drag(CutEdgeRef edge, double time, const std::vector<double> &snapTimes,
    bool snapping)
{
    const std::optional<CutDragRange> range = dragRange(edge);
    if (!range || !finite(time))
        return std::nullopt;
    if (snapping) {
        std::vector<double> candidates{0, m_duration};
        for (double extra : snapTimes) {
            if (finite(extra))
                candidates.push_back(extra);
        }
        if (edge.index > 0)
            candidates.push_back(m_windows[size_t(edge.index) - 1].end);
        if (size_t(edge.index) + 1 < m_windows.size())
            candidates.push_back(m_windows[size_t(edge.index) + 1].start);
        std::optional<double> nearest;
        for (double candidate : candidates) {
            if (!nearest || std::abs(candidate - time) < std::abs(*nearest - time))
                nearest = candidate;
        }
        if (nearest && std::abs(*nearest - time) <= kSnapDistance)
            time = *nearest;
    }
    // The limit applies after snapping, so a snap can't push the edge past its range. With 0–4 and
    // 6–10, dragging the first end to 5.97 snaps to 6 and is then held to 5.95.
    time = std::min(std::max(time, range->low), range->high);
    Windows next = m_windows;
    StoryboardCut &window = next[size_t(edge.index)];
    (edge.edge == CutEdge::start ? window.start : window.end) = time;
    // During a drag the history stays untouched, since m_dragOrigin already holds the list to
    // return to.
    if (m_dragOrigin)
        m_windows = std::move(next);
    else
        commit(std::move(next));
    return time;
}

void SceneCutEditor::endDrag()
{
    if (!m_dragOrigin)
        return;
    Windows origin = std::move(*m_dragOrigin);
    m_dragOrigin.reset();
    // A drag that ends where it began adds no undo step and keeps the redo history.
    if (origin == m_windows)
        return;
    m_undoStack.push_back(std::move(origin));
    m_redoStack.clear();
}

void SceneCutEditor::undo()
{
    if (m_undoStack.empty())
        return;
    m_redoStack.push_back(std::move(m_windows));
    m_windows = std::move(m_undoStack.back());
    m_undoStack.pop_back();
}

void SceneCutEditor::redo()
{
    if (m_redoStack.empty())
        return;
    m_undoStack.push_back(std::move(m_windows));
    m_windows = std::move(m_redoStack.back());
    m_redoStack.pop_back();
}

// --- Queries

std::optional<double> SceneCutEditor::time(CutEdgeRef edge) const
{
    if (!holds(edge.index))
        return std::nullopt;
    const StoryboardCut &window = m_windows[size_t(edge.index)];
    return edge.edge == CutEdge::start ? window.start : window.end;
}

std::optional<CutEdgeRef> SceneCutEditor::edge(double time, double tolerance) const
{
    std::optional<CutEdgeRef> best;
    double bestDistance = 0;
    for (size_t index = 0; index < m_windows.size(); ++index) {
        for (const CutEdge side : {CutEdge::start, CutEdge::end}) {
            const double at = side == CutEdge::start ? m_windows[index].start : m_windows[index].end;
            const double distance = std::abs(at - time);
            // The strict comparison lets the first edge found win a tie, which is why a split
            // point yields the earlier window's end.
            if (distance <= tolerance && (!best || distance < bestDistance)) {
                best = CutEdgeRef{int(index), side};
                bestDistance = distance;
            }
        }
    }
    return best;
}

std::optional<CutDragRange> SceneCutEditor::dragRange(CutEdgeRef edge) const
{
    if (!holds(edge.index))
        return std::nullopt;
    const size_t index = size_t(edge.index);
    const StoryboardCut &window = m_windows[index];
    CutDragRange range;
    if (edge.edge == CutEdge::start) {
        if (index == 0) {
            range.low = 0;
        } else {
            const double previousEnd = m_windows[index - 1].end;
            // A touching neighbour may stay touching, so the gap is 0; otherwise the edge stops
            // short. For a window 4–10, a previous end of 4 gives a low of 4, and a previous end
            // of 3 gives 3.05.
            range.low = previousEnd + (std::abs(window.start - previousEnd) < kTouchSlack ? 0 : kNeighbourGap);
        }
        range.high = window.end - kShortestDraggedWindow;
    } else {
        range.low = window.start + kShortestDraggedWindow;
        if (index + 1 == m_windows.size()) {
            range.high = m_duration;
        } else {
            const double nextStart = m_windows[index + 1].start;
            range.high = nextStart - (std::abs(nextStart - window.end) < kTouchSlack ? 0 : kNeighbourGap);
        }
    }
    // Written as a negation so that a NaN bound, possible in saved cuts taken as received, also
    // gives no range. A 0.4 s window filling its clip has no room either: its start would range
    // from 0 to -0.1.
    if (!(range.high >= range.low))
        return std::nullopt;
    return range;
}

std::optional<int> SceneCutEditor::windowIndex(double time) const
{
    for (size_t index = 0; index < m_windows.size(); ++index) {
        if (m_windows[index].start - kTouchSlack <= time && time <= m_windows[index].end + kTouchSlack)
            return int(index);
    }
    return std::nullopt;
}

std::vector<double> SceneCutEditor::splitPoints(const Windows &windows)
{
    std::vector<double> points;
    for (size_t index = 1; index < windows.size(); ++index) {
        if (std::abs(windows[index].start - windows[index - 1].end) < kTouchSlack)
            points.push_back(windows[index - 1].end);
    }
    return points;
}

SceneCutEditor::Windows SceneCutEditor::normalized(const Windows &windows, double duration)
{
    const bool knownLength = finite(duration) && duration > 0;
    Windows result;
    for (StoryboardCut window : windows) {
        // Bounds a server or a stored trim could hold but no save may carry.
        if (!finite(window.start) || !finite(window.end))
            continue;
        window.start = std::max(0.0, window.start);
        if (knownLength)
            window.end = std::min(window.end, duration);
        if (window.end <= window.start)
            continue;
        // With a length of 10, 0–4 and 4.0005–10 merge into 0–10, which the test below turns into
        // the empty list.
        if (!result.empty() && std::abs(window.start - result.back().end) < kTouchSlack)
            result.back().end = window.end;
        else
            result.push_back(window);
    }
    // Exact equality works because the clamping above sets out-of-range bounds to precisely 0 and
    // the duration. The constructor reads an empty list back as the whole clip.
    if (result.size() == 1 && result.front().start == 0 && result.front().end == duration)
        return {};
    return result;
}

SceneCutEditor::Windows SceneCutEditor::droppedPieces(const Windows &windows, double duration)
{
    Windows pieces;
    // The end of the last window passed, so the list must be sorted and free of overlaps. For 1–4
    // and 6–9 in a 10 s clip the pieces are 0–1, 4–6 and 9–10.
    double position = 0;
    for (const StoryboardCut &window : windows) {
        if (window.start > position)
            pieces.push_back({position, window.start});
        position = window.end;
    }
    if (duration > position)
        pieces.push_back({position, duration});
    return pieces;
}

} // namespace tessary
