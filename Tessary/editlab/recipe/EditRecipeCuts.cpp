// The splits, trims, sound detach and multiple removal behind the timeline's cutting tools.

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editlab/recipe/EditRecipeOperations.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"

#include <algorithm>

namespace tessary::editlab::ops {

using items::appendTo;
using items::itemAt;
using items::segmentAt;

namespace {

// A source range that still plays something: its out point (when set) after its in point.
bool isPlayableRange(std::optional<double> start, std::optional<double> end)
{
    // A missing in point counts as 0 and a missing out point leaves the range open, so it passes
    // whatever the in point is. Equal points play nothing and are refused.
    return !end || *end > start.value_or(0);
}

// Both halves of a source range cut at `sourceTime` play something.
bool splitsRange(std::optional<double> start, std::optional<double> end, double sourceTime)
{
    // Strict on both sides, since a cut right on an edge would leave one half empty. For a range
    // from 2 to 10, a cut at 5 passes and gives 2 to 5 and 5 to 10, while cuts at 2 or 10 are
    // refused.
    return sourceTime > start.value_or(0) && (!end || sourceTime < *end);
}

// Splits a timed item whose start and duration live in `startField` and `duration`.
template<typename Item>
void splitTimedItem(std::optional<QList<Item>> &list, const Item &item, qsizetype index, double time,
                    double Item::*startField)
{
    // An index the list does not hold, or an unset list, leaves the recipe as it was.
    if (!itemAt(list, index))
        return;
    // An item starting at 2 with duration 5 and cut at 4 gives first = 2 and second = 3, so the
    // head runs from 2 to 4 and the tail from 4 to 7. The two always add up to the old duration.
    const double first = time - item.*startField;
    const double second = item.*startField + item.duration - time;
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // lengths.
    if (!(first > 0) || !(second > 0))
        return;
    // Both halves start as full copies, so every member other than the start and the duration is
    // the same in each. They are complete before the list changes, as `item` may refer to the
    // entry being replaced.
    Item head = item;
    head.duration = first;
    Item tail = item;
    tail.*startField = time;
    tail.duration = second;
    (*list)[index] = std::move(head);
    // The tail goes to the end of the list, not next to its head, so the indexes of the other
    // items stay valid. splitOverlay relies on this to find it.
    list->append(std::move(tail));
}

// Trims a timed item from its start (which moves to `time`, the end staying) or its end.
template<typename Item>
void trimTimedItem(std::optional<QList<Item>> &list, bool start, qsizetype index, double time, double itemStart,
                   double itemDuration, double Item::*startField)
{
    Item *stored = itemAt(list, index);
    if (!stored)
        return;
    // For an item from 2 to 7, moving the start to 3 leaves 7 - 3 = 4, and moving the end to 6
    // leaves 6 - 2 = 4. A time outside the old span lengthens the item, as only the resulting
    // duration is checked.
    const double duration = start ? itemStart + itemDuration - time : time - itemStart;
    if (!(duration > 0))
        return;
    // The start field changes only when the start is trimmed; an end trim alters the duration
    // alone.
    if (start)
        stored->*startField = time;
    stored->duration = duration;
}

// The indexes of the listed items of one kind, highest first, each once.
QList<qsizetype> indexesOf(const QList<EditLabSelection> &items, EditLabSelection::Kind kind)
{
    QList<qsizetype> indexes;
    for (const EditLabSelection &item : items) {
        if (item.kind() == kind)
            indexes.append(item.index());
    }
    // Removing from the highest index down leaves the lower indexes still to be handled pointing
    // at the same items. Sorting also brings duplicates together, which std::unique needs.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// Removes the listed items of one kind from an optional list; an unset list stays unset.
template<typename Item>
void removeListed(std::optional<QList<Item>> &list, const QList<EditLabSelection> &items, EditLabSelection::Kind kind)
{
    if (!list)
        return;
    for (const qsizetype index : indexesOf(items, kind))
        items::removeFrom(list, index);
}

} // namespace

// Replaces the segment with its head and puts the tail right after it, because the order of
// segments matters here. Every later segment moves up by one index. `sourceTime` is a position in
// the source file, not on the timeline.
void splitSegment(EditRecipe &recipe, const EditRecipe::Segment &segment, qsizetype index, double sourceTime)
{
    if (!segmentAt(recipe, index) || !splitsRange(segment.start, segment.end, sourceTime))
        return;
    EditRecipe::Segment head = segment;
    head.end = sourceTime;
    // What belongs to the end of the segment stays with the tail, and what belongs to its
    // beginning stays with the head. Otherwise fades and animations would also play at the new
    // cut, and the transition would occur twice.
    head.transition.reset();
    head.fadeOut.reset();
    head.animOut.reset();
    EditRecipe::Segment tail = segment;
    tail.start = sourceTime;
    tail.fadeIn.reset();
    tail.animIn.reset();
    recipe.segments[index] = std::move(head);
    recipe.segments.insert(index + 1, std::move(tail));
}

// `offset` is the distance of the cut from the layer's beginning and `time` the same moment on the
// timeline, where the tail is placed. The caller must keep the two in step, as nothing here
// compares them.
void splitLayer(EditRecipe &recipe, const EditRecipe::Layer &layer, qsizetype index, double offset, double time)
{
    if (!itemAt(recipe.layers, index) || !(offset > 0))
        return;
    EditRecipe::Layer head = layer;
    head.animOut.reset();
    EditRecipe::Layer tail = layer;
    tail.at = time;
    tail.animIn.reset();
    if (isStillImagePath(layer.file)) {
        // A still image has no source position, so its duration is shared out: with a duration of
        // 5 and an offset of 2 the head gets 2 and the tail 3. An unset duration counts as
        // kDefaultLayerLength, and both halves then get an explicit one.
        const double rest = layer.duration.value_or(kDefaultLayerLength) - offset;
        if (!(rest > 0))
            return;
        head.duration = offset;
        tail.duration = rest;
    } else {
        // Timeline distance becomes source distance through the speed: with start 10, speed 2 and
        // offset 3 the cut falls at 10 + 3 * 2 = 16 in the source.
        const double sourceTime = layer.start.value_or(0) + offset * layer.effectiveSpeed();
        if (!splitsRange(layer.start, layer.end, sourceTime))
            return;
        head.end = sourceTime;
        tail.start = sourceTime;
    }
    (*recipe.layers)[index] = std::move(head);
    // Reached only when both halves are valid; the early returns above leave the recipe untouched,
    // since only local copies have changed by then.
    recipe.layers->append(std::move(tail));
}

void splitOverlay(EditRecipe &recipe, const EditRecipe::Overlay &overlay, qsizetype index, double time)
{
    if (!itemAt(recipe.overlays, index))
        return;
    // splitTimedItem does not report whether it split, so growth of the list is the sign. Without
    // this check a refused cut would still strip the animations of the overlay at `index` and of
    // the last one.
    const qsizetype before = recipe.overlays->size();
    splitTimedItem(recipe.overlays, overlay, index, time, &EditRecipe::Overlay::start);
    if (recipe.overlays->size() == before)
        return;
    (*recipe.overlays)[index].animOut.reset();
    // The tail was just appended, so it is the last overlay.
    recipe.overlays->last().animIn.reset();
}

// Takes the cut twice: `sourceTime` inside the sound file sets where the head ends and the tail
// begins, and `time` on the timeline sets where the tail is placed.
void splitCue(EditRecipe &recipe, const EditRecipe::AudioCue &cue, qsizetype index, double sourceTime, double time)
{
    if (!itemAt(recipe.audio, index) || !splitsRange(cue.start, cue.end, sourceTime))
        return;
    EditRecipe::AudioCue head = cue;
    head.end = sourceTime;
    head.fadeOut.reset();
    EditRecipe::AudioCue tail = cue;
    tail.at = time;
    tail.start = sourceTime;
    tail.fadeIn.reset();
    (*recipe.audio)[index] = std::move(head);
    recipe.audio->append(std::move(tail));
}

void splitEffect(EditRecipe &recipe, const EditRecipe::Effect &effect, qsizetype index, double time)
{
    splitTimedItem(recipe.effects, effect, index, time, &EditRecipe::Effect::at);
}

void splitAdjustment(EditRecipe &recipe, const EditRecipe::Adjustment &adjustment, qsizetype index, double time)
{
    splitTimedItem(recipe.adjustments, adjustment, index, time, &EditRecipe::Adjustment::at);
}

// Trims a still through its duration and other media through its source range. The values come
// from `layer`, while the result goes to the stored layer at `index`.
void trimLayer(EditRecipe &recipe, const EditRecipe::Layer &layer, bool start, qsizetype index, double offset,
               double time)
{
    EditRecipe::Layer *stored = itemAt(recipe.layers, index);
    if (!stored)
        return;
    if (isStillImagePath(layer.file)) {
        // Trimming the start by 2 of a 5 long still leaves 3, while trimming the end at offset 2
        // leaves 2. Only a start trim moves the layer on the timeline.
        const double duration = start ? layer.duration.value_or(kDefaultLayerLength) - offset : offset;
        if (!(duration > 0))
            return;
        stored->duration = duration;
        if (start)
            stored->at = time;
        return;
    }
    const double sourceTime = layer.start.value_or(0) + offset * layer.effectiveSpeed();
    if (start) {
        // The new in point is tested against the existing out point, and below the new out point
        // against the existing in point, so a trim that would leave nothing to play changes
        // nothing.
        if (!isPlayableRange(sourceTime, layer.end))
            return;
        stored->start = sourceTime;
        stored->at = time;
    } else {
        if (!isPlayableRange(layer.start, sourceTime))
            return;
        stored->end = sourceTime;
    }
}

void trimOverlay(EditRecipe &recipe, bool start, qsizetype index, const EditRecipe::Overlay &overlay, double time)
{
    trimTimedItem(recipe.overlays, start, index, time, overlay.start, overlay.duration, &EditRecipe::Overlay::start);
}

void trimEffect(EditRecipe &recipe, bool start, qsizetype index, double time, double at, double duration)
{
    trimTimedItem(recipe.effects, start, index, time, at, duration, &EditRecipe::Effect::at);
}

void trimAdjustment(EditRecipe &recipe, bool start, qsizetype index, const EditRecipe::Adjustment &adjustment,
                    double time)
{
    trimTimedItem(recipe.adjustments, start, index, time, adjustment.at, adjustment.duration,
                  &EditRecipe::Adjustment::at);
}

// Mutes the stored segment and adds a cue with the same file, source range, speed, gain, role and
// fades, so the sound goes on from the cue instead of the segment.
void detachSound(EditRecipe &recipe, qsizetype index, const EditRecipe::Segment &segment, qint64 track, double time)
{
    EditRecipe::Segment *stored = segmentAt(recipe, index);
    if (!stored)
        return;
    stored->mute = true;
    EditRecipe::AudioCue cue;
    cue.file = segment.file;
    cue.at = time;
    cue.gainDB = segment.gainDB;
    cue.role = segment.role;
    cue.start = segment.start;
    cue.end = segment.end;
    cue.fadeIn = segment.fadeIn;
    cue.fadeOut = segment.fadeOut;
    cue.track = track;
    cue.speed = segment.speed;
    appendTo(recipe.audio, cue);
}

void insertSegment(EditRecipe &recipe, const EditRecipe::Segment &segment, qsizetype index)
{
    // The new segment goes after `index`, so -1 puts it first. With three segments, index 2 gives
    // position 3, the end of the list, and index 3 is refused.
    const qsizetype position = index + 1;
    if (position < 0 || position > recipe.segments.size())
        return;
    recipe.segments.insert(position, segment);
}

void removeSelectedItems(EditRecipe &recipe, const QList<EditLabSelection> &items)
{
    using Kind = EditLabSelection::Kind;
    // Segments from the highest index down, the last one always kept; what went is remembered by its index before
    // the removal, so the listed transitions can follow their segments.
    QList<qsizetype> removedSegments;
    for (const qsizetype index : indexesOf(items, Kind::segment)) {
        // If all three of three segments are listed, 2 and then 1 go and segment 0 stays.
        if (recipe.segments.size() <= 1)
            break;
        // Skipped before it is remembered, since an index that removed nothing must not count in
        // the shift of the transitions below.
        if (!items::names(recipe.segments, index))
            continue;
        recipe.segments.removeAt(index);
        removedSegments.append(index);
    }
    removeListed(recipe.layers, items, Kind::layer);
    removeListed(recipe.overlays, items, Kind::overlay);
    removeListed(recipe.audio, items, Kind::cue);
    removeListed(recipe.effects, items, Kind::effect);
    removeListed(recipe.adjustments, items, Kind::adjustment);
    for (const qsizetype index : indexesOf(items, Kind::transition)) {
        // This transition went with its segment; going on would clear the one of whichever segment
        // has moved into its place.
        if (removedSegments.contains(index))
            continue;
        // Turns an old index into the present one. With segments 1 and 3 removed, the transition
        // listed for segment 4 is now on segment 4 - 2 = 2.
        const qsizetype removedBefore = std::count_if(removedSegments.cbegin(), removedSegments.cend(),
                                                      [index](qsizetype removed) { return removed < index; });
        if (auto *segment = segmentAt(recipe, index - removedBefore))
            segment->transition.reset();
    }
    // Music is a single value, not a list, so one listed item of that kind is enough and its index
    // is not looked at.
    const bool musicListed = std::any_of(items.cbegin(), items.cend(),
                                         [](const EditLabSelection &item) { return item.kind() == Kind::music; });
    if (musicListed)
        recipe.music.reset();
}

} // namespace tessary::editlab::ops
