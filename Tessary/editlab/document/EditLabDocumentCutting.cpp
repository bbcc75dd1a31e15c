// The commands that act on the selection or at the playhead: delete, copy and paste, split and trim to the
// playhead, reorder, seek and extracting a clip's sound. Items are copied out of the recipe before each change, as
// every change replaces the recipe.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editlab/recipe/EditRecipeOperations.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"

#include <cmath>
#include <type_traits>

namespace tessary::editlab {

using items::itemAt;
using items::lastIndex;
using items::segmentAt;

namespace {

// The playhead must lie this far inside an item to split or trim it.
constexpr double kCutMargin = 0.05;
// The preview players' time base: a seek lands on a 1/600 s step.
constexpr double kSeekTimescale = 600;

// Both bounds are strict. An item from 2.0 to 5.0 accepts times after 2.05 and before 4.95, and an
// item of 0.1 s or less accepts none, so a cut cannot leave a sliver on either side.
bool isInside(double time, double start, double end)
{
    return start + kCutMargin < time && time < end - kCutMargin;
}

} // namespace

// Handles three cases: a multiple selection goes out in one change, a transition is cleared in
// place, and a single item is removed by its kind. With the project selected there is nothing to
// delete.
void EditLabDocument::deleteSelection()
{
    using Kind = EditLabSelection::Kind;
    // m_also holds what is selected besides m_selection. All of it goes to a single operation,
    // because removing items one at a time by index would shift the indexes of those after them in
    // the same list.
    if (!m_also.isEmpty()) {
        QList<EditLabSelection> listed{m_selection};
        for (const EditLabSelection &item : std::as_const(m_also))
            listed.append(item);
        removeItems([&listed](EditRecipe &recipe) { ops::removeSelectedItems(recipe, listed); });
        setSelection(EditLabSelection::project());
        return;
    }
    // Each removal changes the recipe, and the tail of a commit clamps m_selection, so kind and
    // index are read from a copy.
    const EditLabSelection selected = m_selection;
    const qsizetype index = selected.index();
    switch (selected.kind()) {
    case Kind::project:
        return;
    case Kind::transition:
        // The two empty values clear the transition. This case returns instead of breaking, so the
        // reset to the project at the end is skipped.
        setTransition(index, std::nullopt, std::nullopt);
        return;
    case Kind::segment:
        removeSegment(index);
        break;
    case Kind::layer:
        removeLayer(index);
        break;
    case Kind::overlay:
        removeOverlay(index);
        break;
    case Kind::cue:
        removeCue(index);
        break;
    case Kind::effect:
        removeEffect(index);
        break;
    case Kind::adjustment:
        removeAdjustment(index);
        break;
    case Kind::music:
        removeMusic();
        break;
    }
    // The removed index now names the following item or nothing at all, so the selection falls
    // back to the project.
    setSelection(EditLabSelection::project());
}

// Takes only m_selection, not the further items in m_also. When the selection yields no item, the
// clipboard keeps what it held.
void EditLabDocument::copySelection()
{
    if (std::optional<EditLabClipboard> copied = itemCopy(m_recipe, m_selection))
        setClipboard(copied);
}

// Without a given time the item lands at the playhead. Each branch sets the new time on a copy,
// hands it to the matching paste method and then selects the result, so the clipboard item stays
// unchanged and can be pasted again.
void EditLabDocument::paste(std::optional<double> time)
{
    if (!m_clipboard)
        return;
    const double at = time.value_or(m_currentTime);
    const EditLabClipboard item = *m_clipboard;
    std::visit(
        [&](const auto &value) {
            using Item = std::decay_t<decltype(value)>;
            Item copy = value;
            if constexpr (std::is_same_v<Item, EditRecipe::Segment>) {
                // Clips have no time of their own, only an order. A selected clip takes the new
                // one right behind it, whatever the time: with clip 2 selected, the index is 3.
                // Otherwise the time is turned into an index through the placements.
                const qsizetype index = m_selection.kind() == EditLabSelection::Kind::segment
                    ? m_selection.index() + 1
                    : insertionIndexAt(m_placements, at);
                pasteSegment(copy, index);
                // The size is read after the paste, so the new clip already counts when the index
                // is held to the end of the list.
                setSelection(EditLabSelection::segment(std::min(index, m_recipe.segments.size() - 1)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Layer>) {
                copy.at = at;
                // The copied track may be taken at the new time, so a free one is looked up for
                // the layer's whole length from there.
                copy.track = freeLayerTrack(m_recipe, m_sourceDurations, at, layerLength(copy));
                pasteLayer(copy);
                setSelection(EditLabSelection::layer(lastIndex(m_recipe.layers)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Overlay>) {
                copy.start = at;
                // Captions keep the track they were copied with; other overlays get a free title
                // track.
                if (!copy.isCaption())
                    copy.track = freeTitleTrack(m_recipe, at, copy.duration, 0);
                pasteOverlay(copy);
                setSelection(EditLabSelection::overlay(lastIndex(m_recipe.overlays)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::AudioCue>) {
                copy.at = at;
                // A cue's length can depend on its media file, so the search for a free lane is
                // given the known media lengths too.
                copy.track = freeSoundLane(m_recipe, mediaLengths(), at, cueLength(copy));
                pasteCue(copy);
                setSelection(EditLabSelection::cue(lastIndex(m_recipe.audio)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Effect>) {
                copy.at = at;
                pasteEffect(copy);
                setSelection(EditLabSelection::effect(lastIndex(m_recipe.effects)));
            } else {
                // The last kind left in the clipboard variant is the adjustment.
                copy.at = at;
                pasteAdjustment(copy);
                setSelection(EditLabSelection::adjustment(lastIndex(m_recipe.adjustments)));
            }
        },
        item);
}

// Gives start and end in timeline seconds: a layer at 4 with a length of 3 gives 4 to 7. A clip
// gives an empty span, as its place is kept in m_placements and not in the item; isInside refuses
// every time for such a span.
std::pair<double, double> EditLabDocument::timelineSpan(const EditLabClipboard &item) const
{
    return std::visit(
        [this](const auto &value) -> std::pair<double, double> {
            using Item = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Item, EditRecipe::Segment>)
                return {0, 0};
            else if constexpr (std::is_same_v<Item, EditRecipe::Layer>)
                return {value.at, value.at + layerLength(value)};
            else if constexpr (std::is_same_v<Item, EditRecipe::Overlay>)
                return {value.start, value.start + value.duration};
            else if constexpr (std::is_same_v<Item, EditRecipe::AudioCue>)
                return {value.at, value.at + cueLength(value)};
            else
                return {value.at, value.at + value.duration};
        },
        item);
}

// Trimming to the playhead asks here as well, so split and trim at the playhead pick the same
// item.
std::optional<EditLabSelection> EditLabDocument::splitTarget() const
{
    return splitTargetAt(m_currentTime);
}

// A selected item other than a clip comes first if the time lies inside it. Otherwise the clip
// under the time is taken, even if another item is selected.
std::optional<EditLabSelection> EditLabDocument::splitTargetAt(double t) const
{
    if (m_selection.kind() != EditLabSelection::Kind::segment) {
        if (const std::optional<EditLabClipboard> selected = itemCopy(m_recipe, m_selection)) {
            const auto [start, end] = timelineSpan(*selected);
            if (isInside(t, start, end))
                return m_selection;
        }
    }
    // A quiet gesture replaces the recipe without refreshing the placements, so the two lists can
    // differ in length.
    const qsizetype count = std::min(m_placements.size(), m_recipe.segments.size());
    for (qsizetype i = 0; i < count; ++i) {
        const EditRecipe::Placement &placement = m_placements.at(i);
        // Near a cut no clip qualifies: with clips from 0 to 4 and 4 to 8, the time 4.03 is past
        // the first and within the margin of the second.
        if (isInside(t, placement.start, placement.start + placement.duration))
            return EditLabSelection::segment(i);
    }
    return std::nullopt;
}

void EditLabDocument::splitAtPlayhead()
{
    splitAt(m_currentTime);
}

// The item is copied out first, then the method for its kind does the split and the second half
// becomes the selection.
void EditLabDocument::splitAt(double t)
{
    const std::optional<EditLabSelection> target = splitTargetAt(t);
    const std::optional<EditLabClipboard> item = target ? itemCopy(m_recipe, *target) : std::nullopt;
    if (!item)
        return;
    const qsizetype i = target->index();
    // Kept to find out afterwards whether the split changed anything.
    const EditRecipe before = m_recipe;
    // Each split puts its second half last in its list, except a clip's, which follows the first.
    const EditLabSelection second = std::visit(
        [&](const auto &value) -> EditLabSelection {
            using Item = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Item, EditRecipe::Segment>) {
                // Turns the timeline time into a time in the source file. A clip that begins at
                // source second 2, is placed at 10 and runs at speed 2 is cut for t = 13 at 2 + 3
                // * 2 = 8.
                splitSegment(value, i, value.start.value_or(0) + (t - m_placements.at(i).start) * segmentSpeed(value));
                return EditLabSelection::segment(i + 1);
            } else if constexpr (std::is_same_v<Item, EditRecipe::Layer>) {
                // A layer is given both the offset from its own start and the timeline time: at 4
                // and split at 6, these are 2 and 6.
                splitLayer(value, i, t - value.at, t);
                return EditLabSelection::layer(lastIndex(m_recipe.layers));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Overlay>) {
                splitOverlay(value, i, t);
                return EditLabSelection::overlay(lastIndex(m_recipe.overlays));
            } else if constexpr (std::is_same_v<Item, EditRecipe::AudioCue>) {
                splitCue(value, i, value.start.value_or(0) + (t - value.at) * value.effectiveSpeed(), t);
                return EditLabSelection::cue(lastIndex(m_recipe.audio));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Effect>) {
                splitEffect(value, i, t);
                return EditLabSelection::effect(lastIndex(m_recipe.effects));
            } else {
                splitAdjustment(value, i, t);
                return EditLabSelection::adjustment(lastIndex(m_recipe.adjustments));
            }
        },
        *item);
    // A split that was refused (nothing left on one side) selects nothing new.
    if (!(m_recipe == before))
        setSelection(second);
}

// The flag picks the edge that moves to the playhead: true for the start, false for the end. Does
// nothing if no item holds the playhead.
void EditLabDocument::trimToPlayhead(bool start)
{
    const std::optional<EditLabSelection> target = splitTarget();
    const std::optional<EditLabClipboard> item = target ? itemCopy(m_recipe, *target) : std::nullopt;
    if (!item)
        return;
    const double t = m_currentTime;
    const qsizetype i = target->index();
    std::visit(
        [&](const auto &value) {
            using Item = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Item, EditRecipe::Segment>) {
                // Read before the trim, which may lay the placements out anew.
                const double placementStart = m_placements.at(i).start;
                trimSegment(i, start, value.start.value_or(0) + (t - placementStart) * segmentSpeed(value));
                // After a trim of the start, the playhead goes back to where the clip began: from
                // 13 to 10 for a clip placed at 10.
                if (start)
                    seek(placementStart);
            } else if constexpr (std::is_same_v<Item, EditRecipe::Layer>) {
                trimLayer(value, start, i, t - value.at, t);
            } else if constexpr (std::is_same_v<Item, EditRecipe::Overlay>) {
                trimOverlay(start, i, value, t);
            } else if constexpr (std::is_same_v<Item, EditRecipe::AudioCue>) {
                trimCue(i, start, value.start.value_or(0) + (t - value.at) * value.effectiveSpeed(), t);
            } else if constexpr (std::is_same_v<Item, EditRecipe::Effect>) {
                trimEffect(start, i, t, value.at, value.duration);
            } else {
                trimAdjustment(start, i, value, t);
            }
        },
        *item);
}

void EditLabDocument::reorderSegment(qsizetype from, qsizetype to)
{
    if (from == to || !items::names(m_recipe.segments, from))
        return;
    moveSegment(from, to);
    // Only the selection is clamped here; the move gets the index as passed. With four clips, a
    // target of 9 selects clip 3.
    setSelection(EditLabSelection::segment(std::clamp<qsizetype>(to, 0, m_recipe.segments.size() - 1)));
}

void EditLabDocument::seek(double seconds)
{
    // NaN needs its own case, since std::min would return the total duration for it and the seek
    // would land at the end. Zero is applied last, so the result is never negative.
    const double time = std::isnan(seconds) ? 0 : std::max(0.0, std::min(m_totalDuration, seconds));
    m_scrubPending.reset();
    if (time != m_currentTime) {
        m_currentTime = time;
        emit previewChanged();
    }
    // The player is sent the seek even if the time did not change. Only its time is rounded: 1.001
    // becomes 601/600, while m_currentTime keeps 1.001.
    m_preview->seek(std::round(time * kSeekTimescale) / kSeekTimescale, 0);
}

// Needs both the clip and its placement, since the new cue starts where the clip lies on the
// timeline. The lane must be free for the clip's whole duration.
void EditLabDocument::extractAudio(qsizetype segment)
{
    if (!segmentAt(m_recipe, segment) || segment >= m_placements.size())
        return;
    const EditRecipe::Segment copy = m_recipe.segments.at(segment);
    const EditRecipe::Placement placement = m_placements.at(segment);
    const qint64 lane = freeSoundLane(m_recipe, mediaLengths(), placement.start, placement.duration);
    detachSound(segment, copy, lane, placement.start);
    setSelection(EditLabSelection::cue(lastIndex(m_recipe.audio)));
    // The lanes and the waveform view learn of the new sound's file.
    emit mediaFactsChanged();
    // Differing counts mean the placements lag behind the recipe.
    if (m_placements.size() != m_recipe.segments.size())
        refreshPlacements();
    readMedia(copy.file);
}

} // namespace tessary::editlab
