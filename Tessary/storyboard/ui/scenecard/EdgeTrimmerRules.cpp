/*
 * Keeps the two handles of a trimmer within the clip and saves the window they mark.
 * EdgeTrimmerModel derives the handles from the clip length and the cuts, moves them on drags and
 * nudges, and reports the result through dragEnded or committedCut. TrimSaveQueue takes such a
 * result and runs the saves one after another. In both, an empty cut is a real value, the whole
 * clip, which is why an outer optional tells it apart from having nothing to commit or save.
 */
#include "Tessary/storyboard/ui/scenecard/EdgeTrimmerRules.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tessary {

void EdgeTrimmerModel::setDuration(double duration)
{
    // A zero, negative, NaN or infinite length leaves the earlier length and handles in place.
    if (!(duration > 0) || !std::isfinite(duration))
        return;
    m_duration = duration;
    syncHandles();
}

void EdgeTrimmerModel::setCuts(std::vector<StoryboardCut> cuts)
{
    m_cuts = std::move(cuts);
    syncHandles();
}

void EdgeTrimmerModel::syncHandles()
{
    if (!(m_duration > 0))
        return;
    m_start = 0;
    m_end = m_duration;
    // Two or more cuts leave the handles on the whole clip. For a 6 s clip, one cut of 1 to 9 s
    // gives handles at 1 and 6, while 7 to 9 s gives start 7 and end 6 and falls back to the whole
    // clip.
    if (m_cuts.size() == 1) {
        const double start = std::max(0.0, m_cuts.front().start);
        const double end = std::min(m_duration, m_cuts.front().end);
        // A cut that gives no forward range inside the clip shows as the whole clip.
        if (std::isfinite(start) && std::isfinite(end) && start <= end) {
            m_start = start;
            m_end = end;
        }
    }
}

bool EdgeTrimmerModel::isTrimmed() const
{
    // On a 6 s clip, handles at 0.04 and 5.97 still count as the whole clip; an end at 5.94 counts
    // as trimmed.
    return m_duration > 0 && (m_start > kWholeClipTolerance || m_end < m_duration - kWholeClipTolerance);
}

double EdgeTrimmerModel::keptLength() const
{
    if (hasSeveralCuts()) {
        double sum = 0;
        for (const StoryboardCut &cut : m_cuts)
            sum += std::max(0.0, cut.end - cut.start);
        return sum;
    }
    return std::max(0.0, m_end - m_start);
}

std::vector<TimeRange> EdgeTrimmerModel::removedRanges() const
{
    if (!(m_duration > 0))
        return {};
    std::vector<TimeRange> kept;
    if (!hasSeveralCuts()) {
        kept.push_back({m_start, m_end});
    } else {
        for (const StoryboardCut &cut : m_cuts) {
            const double end = std::min(cut.end, m_duration);
            // A cut that runs backwards within the clip keeps nothing.
            if (cut.start <= end)
                kept.push_back({cut.start, end});
        }
    }
    // The sweep below needs the ranges in order of their start, and the cuts may come in any
    // order.
    std::stable_sort(kept.begin(), kept.end(), [](const TimeRange &a, const TimeRange &b) { return a.lower < b.lower; });
    std::vector<TimeRange> removed;
    double cursor = 0;
    for (const TimeRange &range : kept) {
        if (range.lower > cursor)
            removed.push_back({cursor, range.lower});
        // The larger end is kept so that a range lying inside an earlier one does not move the
        // cursor back. For 6 s with 1 to 2 and 3 to 5 kept, the gaps are 0 to 1, 2 to 3 and 5 to
        // 6.
        cursor = std::max(cursor, range.upper);
    }
    if (m_duration > cursor)
        removed.push_back({cursor, m_duration});
    return removed;
}

std::optional<TimeRange> EdgeTrimmerModel::heldWindow() const
{
    if (hasSeveralCuts() || !isTrimmed())
        return std::nullopt;
    return TimeRange{m_start, m_end};
}

double EdgeTrimmerModel::shownStart() const
{
    return std::max(0.0, hasSeveralCuts() ? m_cuts.front().start : m_start);
}

double EdgeTrimmerModel::shownEnd() const
{
    return std::max(0.0, hasSeveralCuts() ? m_cuts.back().end : m_end);
}

double EdgeTrimmerModel::position(double time, double width) const
{
    return m_duration > 0 ? width * time / m_duration : 0;
}

double EdgeTrimmerModel::timeAt(double x, double width) const
{
    // At least 1, so a strip not yet laid out does not divide by zero.
    const double w = std::max(1.0, width);
    return std::clamp(x, 0.0, w) / w * m_duration;
}

bool EdgeTrimmerModel::dragChanged(double startX, double currentX, double width)
{
    if (!isEditable())
        return false;
    if (!m_grab) {
        // The handles sit inside the window, so their centres lie half a handle inward from the
        // time positions. For 300 points, 6 s and handles at 1 and 5 s, the centres are 57 and
        // 243; a press at 150 is 93 from both and grabs nothing.
        const double startCentre = position(m_start, width) + kHandleWidth / 2;
        const double endCentre = position(m_end, width) - kHandleWidth / 2;
        const double toStart = std::abs(startX - startCentre);
        const double toEnd = std::abs(startX - endCentre);
        if (toStart > kGrabRadius && toEnd > kGrabRadius)
            return false;
        Edge edge;
        if (toEnd < toStart)
            edge = Edge::end;
        else if (toStart < toEnd)
            edge = Edge::start;
        else
            edge = startX >= (startCentre + endCentre) / 2 ? Edge::end : Edge::start;
        // Keeps the handle from jumping to the pointer: a start handle at x = 50 pressed at 60 has
        // offset 10, so moving to 110 puts it at x = 100.
        m_grab = Grab{edge, startX - position(edge == Edge::start ? m_start : m_end, width)};
    }
    const double time = timeAt(currentX - m_grab->offset, width);
    // The other handle stays put and limits this one: with the start at 1 s, the end stops at 1.5
    // s.
    if (m_grab->edge == Edge::end)
        m_end = std::max(std::min(time, m_duration), m_start + kShortestWindow);
    else
        m_start = std::min(std::max(time, 0.0), m_end - kShortestWindow);
    return true;
}

std::optional<std::optional<StoryboardCut>> EdgeTrimmerModel::dragEnded()
{
    if (!m_grab)
        return std::nullopt;
    m_grab.reset();
    // The outer optional is filled even when the cut is empty, so returning to the whole clip is
    // still committed.
    return committedCut();
}

void EdgeTrimmerModel::nudge(Edge edge, int steps)
{
    if (!isEditable() || steps == 0)
        return;
    const double step = steps > 0 ? kNudgeStep : -kNudgeStep;
    if (edge == Edge::start)
        m_start = std::min(std::max(m_start + step, 0.0), m_end - kShortestWindow);
    else
        m_end = std::max(std::min(m_end + step, m_duration), m_start + kShortestWindow);
}

std::optional<StoryboardCut> EdgeTrimmerModel::committedCut() const
{
    if (!isTrimmed())
        return std::nullopt;
    return StoryboardCut{roundToHundredth(m_start), roundToHundredth(m_end)};
}

void EdgeTrimmerModel::applyCommit(const std::optional<StoryboardCut> &cut)
{
    if (!cut) {
        m_start = 0;
        m_end = m_duration;
    }
}

double EdgeTrimmerModel::roundToHundredth(double seconds)
{
    return std::round(seconds * 100) / 100;
}

TrimSaveQueue::TrimSaveQueue(Save save, QObject *parent)
    : QObject(parent)
    , m_save(std::move(save))
{
}

void TrimSaveQueue::submit(std::optional<StoryboardCut> cut)
{
    m_failed = false;
    m_pending = std::move(cut);
    // A running drain picks up m_pending by itself; starting another would let two saves overlap.
    if (!m_running)
        drain();
    Q_EMIT changed();
}

QCoro::Task<> TrimSaveQueue::drain()
{
    // The queue may be destroyed while a save is awaited, so members are touched again only after
    // this pointer is checked.
    QPointer<TrimSaveQueue> self(this);
    m_running = true;
    while (m_pending) {
        std::optional<StoryboardCut> cut = *m_pending;
        // Cleared before the await, so a commit made meanwhile shows up as new. If B and then C
        // arrive while A is saving, C overwrites B and is saved next.
        m_pending.reset();
        bool stored = false;
        if (m_save)
            stored = co_await m_save(cut);
        if (!self)
            co_return;
        // A newer commit waiting replaces this outcome with its own.
        if (!m_pending)
            m_failed = !stored;
    }
    m_running = false;
    Q_EMIT changed();
}

} // namespace tessary
