/*
 * Turns the drag of an item's edge into an edit of the recipe, and into the numbers needed to draw
 * the item meanwhile. trimOrigin takes a snapshot of the item, trimChange turns that snapshot and
 * the drag distance into a closure that writes the final values, and trimPreview runs the closure
 * on a copy of the recipe to read back the resulting span. Because the limits are computed from
 * the snapshot, delta has to be the whole distance since the trim began, not the step since the
 * last move. trimEdgeFrame works on a recipe that is already trimmed.
 */
#include "Tessary/editstudio/timeline/TimelineTrims.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"

#include <algorithm>
#include <limits>

namespace tessary::editstudio::timeline {

using Kind = EditLabSelection::Kind;

namespace {

// A missing speed counts as 1. NaN fails every comparison, so a clamp alone would hand it on into
// the times computed from it; it and the infinities become the lowest speed instead. The result is
// above zero for the ranges used here, which leftShift needs because it divides by it.
double clampedSpeed(std::optional<double> speed, double lowest, double highest)
{
    const double value = speed.value_or(1);
    return std::isfinite(value) ? std::clamp(value, lowest, highest) : lowest;
}

std::optional<double> durationOf(const editlab::EditLabDocument &document, const QString &file)
{
    const auto found = document.sourceDurations().constFind(file);
    if (found == document.sourceDurations().constEnd())
        return std::nullopt;
    return *found;
}

// A clip's or a sound's left edge: the shift keeps 0.1 s of timeline, never reaches before the source's beginning nor
// before the film's; its right edge keeps 0.1 s of source and never passes the source's end.
double leftShift(const TrimOrigin &origin, double delta, double speed)
{
    const double source = origin.source.value_or(0);
    // delta is in timeline seconds and source in seconds of the file, so the source limit is
    // divided by the speed. With start 2, length 5, source 1 and speed 2, a drag of -3 is held at
    // -0.5, where the in-point reaches 0; a drag of 6 stops at 4.9.
    return std::max({std::min(origin.length - 0.1, delta), -source / speed, -origin.start});
}

double rightEnd(const TrimOrigin &origin, double delta, double speed)
{
    // Without a known file length the limit is the largest double, which in effect lifts the cap.
    const double known = origin.sourceDuration.value_or(std::numeric_limits<double>::max());
    const double end = origin.sourceEnd.value_or(known);
    // The file's length is applied last, so it wins over the 0.1 s minimum. With an out-point of
    // 4, speed 2 and a file of 7 s, a drag of 2 asks for 8 and gets 7.
    return std::min(std::max(end + delta * speed, origin.source.value_or(0) + 0.1), known);
}

// Titles, effects and adjustments keep 0.2 s and never start before the film.
std::pair<double, double> spanTrim(const TrimOrigin &origin, bool leading, double delta)
{
    if (!leading)
        return {origin.start, std::max(origin.length + delta, 0.2)};
    const double start = std::max(0.0, origin.start + std::min(origin.length - 0.2, delta));
    // The length gives up exactly the distance the start really moved, so the right edge stays
    // put. From start 1 and length 3, a drag of -2 ends at start 0 with length 4, and a drag of 5
    // at start 3.8 with length 0.2.
    return {start, origin.length - (start - origin.start)};
}

} // namespace

std::optional<TrimOrigin> trimOrigin(const editlab::EditLabDocument &document, const TimelineItem &item)
{
    const EditRecipe &recipe = document.recipe();
    const EditLabSelection &selection = item.selection;
    // The timeline item's own span is the first value; layers and sounds replace it below with
    // what the recipe and the document say.
    TrimOrigin origin{item.start, item.length, std::nullopt, std::nullopt, std::nullopt};
    switch (selection.kind()) {
    case Kind::segment: {
        if (selection.index() < 0 || selection.index() >= recipe.segments.size())
            return std::nullopt;
        const EditRecipe::Segment &segment = recipe.segments[selection.index()];
        origin.source = segment.start.value_or(0);
        origin.sourceDuration = durationOf(document, segment.file);
        // Without an out-point the clip runs to the file's end, or to 1 s when that length is
        // unknown. sourceDuration stays empty in that case, which is how trimChange knows to
        // refuse the right edge.
        origin.sourceEnd = segment.end ? *segment.end : origin.sourceDuration.value_or(1.0);
        return origin;
    }
    case Kind::layer: {
        const EditRecipe::Layer *layer = editlab::items::itemAt(recipe.layers, selection.index());
        if (!layer)
            return std::nullopt;
        origin.start = layer->at;
        origin.length = document.layerLength(*layer);
        origin.source = layer->start.value_or(0);
        origin.sourceDuration = durationOf(document, layer->file);
        // Unlike for a main-track clip, no number is filled in here: with neither an out-point nor
        // a known file length, sourceEnd stays empty and rightEnd falls back by itself.
        origin.sourceEnd = layer->end ? layer->end : origin.sourceDuration;
        return origin;
    }
    case Kind::cue: {
        const EditRecipe::AudioCue *cue = editlab::items::itemAt(recipe.audio, selection.index());
        if (!cue)
            return std::nullopt;
        origin.start = cue->at;
        origin.length = document.cueLength(*cue);
        origin.source = cue->start.value_or(0);
        origin.sourceDuration = durationOf(document, cue->file);
        origin.sourceEnd = cue->end ? cue->end : origin.sourceDuration;
        return origin;
    }
    // These kinds have no window in a source, so only the index is checked and the source fields
    // stay empty.
    case Kind::overlay:
        return editlab::items::itemAt(recipe.overlays, selection.index()) ? std::optional(origin) : std::nullopt;
    case Kind::effect:
        return editlab::items::itemAt(recipe.effects, selection.index()) ? std::optional(origin) : std::nullopt;
    case Kind::adjustment:
        return editlab::items::itemAt(recipe.adjustments, selection.index()) ? std::optional(origin) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The closures capture finished values and an index, not a distance or a pointer into this recipe,
// so running one twice gives the same result as running it once. Each looks its item up again in
// the recipe it is handed, which may be a copy, and changes nothing if the index no longer fits.
std::optional<TrimChange> trimChange(const EditRecipe &recipe, const EditLabSelection &item, bool leading, double delta,
                                     const TrimOrigin &origin)
{
    const qsizetype i = item.index();
    switch (item.kind()) {
    case Kind::segment: {
        if (i < 0 || i >= recipe.segments.size())
            return std::nullopt;
        const double speed = clampedSpeed(recipe.segments[i].speed, 0.1, 8);
        const double a = origin.source.value_or(0);
        const double b = origin.sourceEnd.value_or(1.0);
        if (leading) {
            // Only the in-point is written, since a main-track clip's place in the film comes from
            // the computed placements. The drag is scaled to source seconds and 0.1 s of source is
            // kept: with in-point 2, out-point 6 and speed 2, a drag of 1.5 gives 5 and a drag of
            // 3 gives 5.9.
            const double start = std::max(0.0, std::min(b - 0.1, a + delta * speed));
            return TrimChange([i, start](EditRecipe &changed) {
                if (i < changed.segments.size())
                    changed.segments[i].start = start;
            });
        }
        // Without the file's length the end is not known: a trim would guess it.
        if (!origin.sourceDuration)
            return std::nullopt;
        // With in-point 2, out-point 6, speed 2 and a file of 9 s, a drag of 1 gives 8, a drag of
        // 2 stops at 9 and a drag of -4 stops at 2.1.
        const double end = std::min(std::max(b + delta * speed, a + 0.1), *origin.sourceDuration);
        return TrimChange([i, end](EditRecipe &changed) {
            if (i < changed.segments.size())
                changed.segments[i].end = end;
        });
    }
    case Kind::layer: {
        const EditRecipe::Layer *layer = editlab::items::itemAt(recipe.layers, i);
        if (!layer)
            return std::nullopt;
        // A still image has no running source to cut into, so its trim sets place and duration
        // instead of in-point and out-point, and speed plays no part.
        if (editlab::isStillImagePath(layer->file)) {
            double at = origin.start;
            double duration = std::max(origin.length + delta, 0.2);
            if (leading) {
                // f is how far the left edge really moves: no closer than 0.2 s to the right edge
                // and no further back than the film's beginning. Adding it to the start and taking
                // it from the length keeps the right edge still.
                const double f = std::max(std::min(origin.length - 0.2, delta), -origin.start);
                at = origin.start + f;
                duration = origin.length - f;
            }
            return TrimChange([i, at, duration](EditRecipe &changed) {
                if (auto *trimmed = editlab::items::itemAt(changed.layers, i)) {
                    trimmed->at = at;
                    trimmed->duration = duration;
                }
            });
        }
        const double speed = clampedSpeed(layer->speed, 0.1, 8);
        if (leading) {
            const double shift = leftShift(origin, delta, speed);
            const double at = origin.start + shift;
            // The in-point moves by the same shift, converted to source seconds, so the pictures
            // that remain keep their time in the film. From start 2, source 1 and speed 2, a shift
            // of 0.5 gives start 2.5 and source 2.
            const double source = origin.source.value_or(0) + shift * speed;
            return TrimChange([i, at, source](EditRecipe &changed) {
                if (auto *trimmed = editlab::items::itemAt(changed.layers, i)) {
                    trimmed->at = at;
                    trimmed->start = source;
                }
            });
        }
        const double end = rightEnd(origin, delta, speed);
        return TrimChange([i, end](EditRecipe &changed) {
            if (auto *trimmed = editlab::items::itemAt(changed.layers, i))
                trimmed->end = end;
        });
    }
    case Kind::cue: {
        const EditRecipe::AudioCue *cue = editlab::items::itemAt(recipe.audio, i);
        if (!cue)
            return std::nullopt;
        // Sounds have a narrower speed range than clips and layers: a stored 6 counts as 4 here
        // but stays 6 there.
        const double speed = clampedSpeed(cue->speed, 0.25, 4);
        if (leading) {
            const double shift = leftShift(origin, delta, speed);
            const double at = origin.start + shift;
            const double source = origin.source.value_or(0) + shift * speed;
            return TrimChange([i, at, source](EditRecipe &changed) {
                if (auto *trimmed = editlab::items::itemAt(changed.audio, i)) {
                    trimmed->at = at;
                    trimmed->start = source;
                }
            });
        }
        const double end = rightEnd(origin, delta, speed);
        return TrimChange([i, end](EditRecipe &changed) {
            if (auto *trimmed = editlab::items::itemAt(changed.audio, i))
                trimmed->end = end;
        });
    }
    case Kind::overlay:
    case Kind::effect:
    case Kind::adjustment: {
        const bool named = item.kind() == Kind::overlay  ? editlab::items::itemAt(recipe.overlays, i) != nullptr
                           : item.kind() == Kind::effect ? editlab::items::itemAt(recipe.effects, i) != nullptr
                                                         : editlab::items::itemAt(recipe.adjustments, i) != nullptr;
        // An index that names nothing yields none, so the caller can tell it from a closure that
        // would silently do nothing.
        if (!named)
            return std::nullopt;
        const auto [start, length] = spanTrim(origin, leading, delta);
        const Kind kind = item.kind();
        // start and length are structured bindings, which a lambda could not capture by plain name
        // before C++20; the init-captures make ordinary copies. The branches differ because an
        // overlay keeps its beginning in start, the other two in at.
        return TrimChange([kind, i, start = start, length = length](EditRecipe &changed) {
            if (kind == Kind::overlay) {
                if (auto *trimmed = editlab::items::itemAt(changed.overlays, i)) {
                    trimmed->start = start;
                    trimmed->duration = length;
                }
            } else if (kind == Kind::effect) {
                if (auto *trimmed = editlab::items::itemAt(changed.effects, i)) {
                    trimmed->at = start;
                    trimmed->duration = length;
                }
            } else if (auto *trimmed = editlab::items::itemAt(changed.adjustments, i)) {
                trimmed->at = start;
                trimmed->duration = length;
            }
        });
    }
    default:
        return std::nullopt;
    }
}

std::optional<editlab::EditStudioTrimLive::State> trimPreview(const editlab::EditLabDocument &document,
                                                              const EditLabSelection &item, bool leading,
                                                              const TrimChange &change, double itemSourceStart)
{
    // The change runs on a copy, so previewing leaves the document's recipe as it was.
    EditRecipe copy = document.recipe();
    change(copy);
    editlab::EditStudioTrimLive::State state;
    state.selection = item;
    const qsizetype i = item.index();
    switch (item.kind()) {
    case Kind::layer: {
        const EditRecipe::Layer *layer = editlab::items::itemAt(std::as_const(copy.layers), i);
        if (!layer)
            return std::nullopt;
        state.start = layer->at;
        // The document measures the changed layer the same way trimOrigin measured the original
        // one, so preview and origin are comparable.
        state.length = document.layerLength(*layer);
        state.sourceStart = layer->start.value_or(0);
        return state;
    }
    case Kind::cue: {
        const EditRecipe::AudioCue *cue = editlab::items::itemAt(std::as_const(copy.audio), i);
        if (!cue)
            return std::nullopt;
        state.start = cue->at;
        state.length = document.cueLength(*cue);
        state.sourceStart = cue->start.value_or(0);
        return state;
    }
    case Kind::overlay: {
        const EditRecipe::Overlay *overlay = editlab::items::itemAt(std::as_const(copy.overlays), i);
        if (!overlay)
            return std::nullopt;
        state.start = overlay->start;
        state.length = overlay->duration;
        // There is no in-point to read from a title, an effect or an adjustment, so the caller's
        // value is passed through.
        state.sourceStart = itemSourceStart;
        return state;
    }
    case Kind::effect: {
        const EditRecipe::Effect *effect = editlab::items::itemAt(std::as_const(copy.effects), i);
        if (!effect)
            return std::nullopt;
        state.start = effect->at;
        state.length = effect->duration;
        state.sourceStart = itemSourceStart;
        return state;
    }
    case Kind::adjustment: {
        const EditRecipe::Adjustment *adjustment = editlab::items::itemAt(std::as_const(copy.adjustments), i);
        if (!adjustment)
            return std::nullopt;
        state.start = adjustment->at;
        state.length = adjustment->duration;
        state.sourceStart = itemSourceStart;
        return state;
    }
    case Kind::segment: {
        const QList<EditRecipe::Placement> &old = document.placements();
        // The whole trimmed recipe is placed anew, because one clip's length can move the others.
        // The index must exist in both the old and the new list before they are compared.
        const std::optional<QList<EditRecipe::Placement>> now = copy.placements(document.sourceDurations());
        if (!now || i < 0 || i >= old.size() || i >= now->size() || i >= copy.segments.size())
            return std::nullopt;
        state.index = i;
        state.sourceStart = copy.segments[i].start.value_or(0);
        state.length = (*now)[i].duration;
        if (leading) {
            // The difference in length becomes a move of the left edge, so the right edge stays
            // where it was. A clip at 10 that shrinks from 4 s to 3 s gets shiftBefore 1 and start
            // 11, and still ends at 14.
            state.shiftBefore = old[i].duration - (*now)[i].duration;
            state.start = old[i].start + state.shiftBefore;
        } else {
            state.start = (*now)[i].start;
            // The next clip tells how far the following ones move: if it began at 14 and now
            // begins at 13, the shift is -1. The last clip has none after it, hence 0.
            state.shiftAfter = i + 1 < old.size() && i + 1 < now->size() ? (*now)[i + 1].start - old[i + 1].start : 0;
        }
        return state;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::pair<QString, double>> trimEdgeFrame(const EditRecipe &trimmed, qsizetype index, bool leading,
                                                        const QHash<QString, double> &sourceDurations)
{
    if (index < 0 || index >= trimmed.segments.size())
        return std::nullopt;
    const EditRecipe::Segment &segment = trimmed.segments[index];
    if (leading)
        return std::pair{segment.file, segment.start.value_or(0)};
    // The rate is held at 1 or more so the division below cannot be by zero; without an output
    // rate 30 is used.
    const double fps = trimmed.output && trimmed.output->fps ? double(std::max<qint64>(*trimmed.output->fps, 1)) : 30.0;
    const double out = segment.end ? *segment.end : sourceDurations.value(segment.file, 1.0);
    // An out-point of 5 at 25 frames per second gives 4.96.
    return std::pair{segment.file, out - 1.0 / fps};
}

} // namespace tessary::editstudio::timeline
