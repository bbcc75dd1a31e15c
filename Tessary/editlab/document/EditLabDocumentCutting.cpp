// The commands that act on the selection or at the playhead: delete, copy and paste, split and trim to the
// playhead, reorder, seek and extracting a clip's sound. Items are copied out of the recipe before each change, as
// every change replaces the recipe.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/document/EditLabPreview.h"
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

bool isInside(double time, double start, double end)
{
    return start + kCutMargin < time && time < end - kCutMargin;
}

// A segment's speed limited as its picture plays (1 when absent; not a number plays at the slowest).
double segmentSpeed(const EditRecipe::Segment &segment)
{
    const double speed = segment.speed.value_or(1);
    return std::isnan(speed) ? 0.1 : std::clamp(speed, 0.1, 8.0);
}

} // namespace

void EditLabDocument::deleteSelection()
{
    using Kind = EditLabSelection::Kind;
    if (!m_also.isEmpty()) {
        QList<EditLabSelection> listed{m_selection};
        for (const EditLabSelection &item : std::as_const(m_also))
            listed.append(item);
        removeItems([&listed](EditRecipe &recipe) { ops::removeSelectedItems(recipe, listed); });
        setSelection(EditLabSelection::project());
        return;
    }
    const EditLabSelection selected = m_selection;
    const qsizetype index = selected.index();
    switch (selected.kind()) {
    case Kind::project:
        return;
    case Kind::transition:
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
    setSelection(EditLabSelection::project());
}

void EditLabDocument::copySelection()
{
    using Kind = EditLabSelection::Kind;
    const qsizetype index = m_selection.index();
    std::optional<EditLabClipboard> copied;
    switch (m_selection.kind()) {
    case Kind::segment:
        if (const auto *segment = segmentAt(m_recipe, index))
            copied = *segment;
        break;
    case Kind::layer:
        if (const auto *layer = itemAt(m_recipe.layers, index))
            copied = *layer;
        break;
    case Kind::overlay:
        if (const auto *overlay = itemAt(m_recipe.overlays, index))
            copied = *overlay;
        break;
    case Kind::cue:
        if (const auto *cue = itemAt(m_recipe.audio, index))
            copied = *cue;
        break;
    case Kind::effect:
        if (const auto *effect = itemAt(m_recipe.effects, index))
            copied = *effect;
        break;
    case Kind::adjustment:
        if (const auto *adjustment = itemAt(m_recipe.adjustments, index))
            copied = *adjustment;
        break;
    default:
        break;
    }
    if (copied)
        setClipboard(copied);
}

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
                const qsizetype index = m_selection.kind() == EditLabSelection::Kind::segment
                    ? m_selection.index() + 1
                    : insertionIndexAt(m_placements, at);
                pasteSegment(copy, index);
                setSelection(EditLabSelection::segment(std::min(index, m_recipe.segments.size() - 1)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Layer>) {
                copy.at = at;
                copy.track = freeLayerTrack(m_recipe, m_sourceDurations, at, layerLength(copy));
                pasteLayer(copy);
                setSelection(EditLabSelection::layer(lastIndex(m_recipe.layers)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Overlay>) {
                copy.start = at;
                if (!copy.isCaption())
                    copy.track = freeTitleTrack(m_recipe, at, copy.duration, 0);
                pasteOverlay(copy);
                setSelection(EditLabSelection::overlay(lastIndex(m_recipe.overlays)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::AudioCue>) {
                copy.at = at;
                copy.track = freeSoundLane(m_recipe, mediaLengths(), at, cueLength(copy));
                pasteCue(copy);
                setSelection(EditLabSelection::cue(lastIndex(m_recipe.audio)));
            } else if constexpr (std::is_same_v<Item, EditRecipe::Effect>) {
                copy.at = at;
                pasteEffect(copy);
                setSelection(EditLabSelection::effect(lastIndex(m_recipe.effects)));
            } else {
                copy.at = at;
                pasteAdjustment(copy);
                setSelection(EditLabSelection::adjustment(lastIndex(m_recipe.adjustments)));
            }
        },
        item);
}

std::optional<EditLabSelection> EditLabDocument::splitTarget() const
{
    using Kind = EditLabSelection::Kind;
    const double t = m_currentTime;
    const qsizetype index = m_selection.index();
    bool selectedHolds = false;
    switch (m_selection.kind()) {
    case Kind::layer:
        if (const auto *layer = itemAt(m_recipe.layers, index))
            selectedHolds = isInside(t, layer->at, layer->at + layerLength(*layer));
        break;
    case Kind::overlay:
        if (const auto *overlay = itemAt(m_recipe.overlays, index))
            selectedHolds = isInside(t, overlay->start, overlay->start + overlay->duration);
        break;
    case Kind::cue:
        if (const auto *cue = itemAt(m_recipe.audio, index))
            selectedHolds = isInside(t, cue->at, cue->at + cueLength(*cue));
        break;
    case Kind::effect:
        if (const auto *effect = itemAt(m_recipe.effects, index))
            selectedHolds = isInside(t, effect->at, effect->at + effect->duration);
        break;
    case Kind::adjustment:
        if (const auto *adjustment = itemAt(m_recipe.adjustments, index))
            selectedHolds = isInside(t, adjustment->at, adjustment->at + adjustment->duration);
        break;
    default:
        break;
    }
    if (selectedHolds)
        return m_selection;
    const qsizetype count = std::min(m_placements.size(), m_recipe.segments.size());
    for (qsizetype i = 0; i < count; ++i) {
        const EditRecipe::Placement &placement = m_placements.at(i);
        if (isInside(t, placement.start, placement.start + placement.duration))
            return EditLabSelection::segment(i);
    }
    return std::nullopt;
}

void EditLabDocument::splitAtPlayhead()
{
    using Kind = EditLabSelection::Kind;
    const std::optional<EditLabSelection> target = splitTarget();
    if (!target)
        return;
    const double t = m_currentTime;
    const qsizetype i = target->index();
    const EditRecipe before = m_recipe;
    std::optional<EditLabSelection> second;
    switch (target->kind()) {
    case Kind::segment: {
        const EditRecipe::Segment segment = m_recipe.segments.at(i);
        const double sourceTime = segment.start.value_or(0) + (t - m_placements.at(i).start) * segmentSpeed(segment);
        splitSegment(segment, i, sourceTime);
        second = EditLabSelection::segment(i + 1);
        break;
    }
    case Kind::layer: {
        const EditRecipe::Layer layer = m_recipe.layers->at(i);
        splitLayer(layer, i, t - layer.at, t);
        second = EditLabSelection::layer(lastIndex(m_recipe.layers));
        break;
    }
    case Kind::overlay: {
        const EditRecipe::Overlay overlay = m_recipe.overlays->at(i);
        splitOverlay(overlay, i, t);
        second = EditLabSelection::overlay(lastIndex(m_recipe.overlays));
        break;
    }
    case Kind::cue: {
        const EditRecipe::AudioCue cue = m_recipe.audio->at(i);
        splitCue(cue, i, cue.start.value_or(0) + (t - cue.at) * cue.effectiveSpeed(), t);
        second = EditLabSelection::cue(lastIndex(m_recipe.audio));
        break;
    }
    case Kind::effect: {
        const EditRecipe::Effect effect = m_recipe.effects->at(i);
        splitEffect(effect, i, t);
        second = EditLabSelection::effect(lastIndex(m_recipe.effects));
        break;
    }
    case Kind::adjustment: {
        const EditRecipe::Adjustment adjustment = m_recipe.adjustments->at(i);
        splitAdjustment(adjustment, i, t);
        second = EditLabSelection::adjustment(lastIndex(m_recipe.adjustments));
        break;
    }
    default:
        break;
    }
    // A split that was refused (nothing left on one side) selects nothing new.
    if (second && !(m_recipe == before))
        setSelection(*second);
}

void EditLabDocument::trimToPlayhead(bool start)
{
    using Kind = EditLabSelection::Kind;
    const std::optional<EditLabSelection> target = splitTarget();
    if (!target)
        return;
    const double t = m_currentTime;
    const qsizetype i = target->index();
    switch (target->kind()) {
    case Kind::segment: {
        const EditRecipe::Segment segment = m_recipe.segments.at(i);
        const double placementStart = m_placements.at(i).start;
        trimSegment(i, start, segment.start.value_or(0) + (t - placementStart) * segmentSpeed(segment));
        if (start)
            seek(placementStart);
        return;
    }
    case Kind::layer: {
        const EditRecipe::Layer layer = m_recipe.layers->at(i);
        trimLayer(layer, start, i, t - layer.at, t);
        return;
    }
    case Kind::overlay: {
        const EditRecipe::Overlay overlay = m_recipe.overlays->at(i);
        trimOverlay(start, i, overlay, t);
        return;
    }
    case Kind::cue: {
        const EditRecipe::AudioCue cue = m_recipe.audio->at(i);
        trimCue(i, start, cue.start.value_or(0) + (t - cue.at) * cue.effectiveSpeed(), t);
        return;
    }
    case Kind::effect: {
        const EditRecipe::Effect effect = m_recipe.effects->at(i);
        trimEffect(start, i, t, effect.at, effect.duration);
        return;
    }
    case Kind::adjustment: {
        const EditRecipe::Adjustment adjustment = m_recipe.adjustments->at(i);
        trimAdjustment(start, i, adjustment, t);
        return;
    }
    default:
        return;
    }
}

void EditLabDocument::reorderSegment(qsizetype from, qsizetype to)
{
    if (from == to || !items::names(m_recipe.segments, from))
        return;
    moveSegment(from, to);
    setSelection(EditLabSelection::segment(std::clamp<qsizetype>(to, 0, m_recipe.segments.size() - 1)));
}

void EditLabDocument::seek(double seconds)
{
    const double time = std::isnan(seconds) ? 0 : std::max(0.0, std::min(m_totalDuration, seconds));
    m_scrubPending.reset();
    if (time != m_currentTime) {
        m_currentTime = time;
        emit previewChanged();
    }
    m_preview->seek(std::round(time * kSeekTimescale) / kSeekTimescale, 0);
}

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
    if (m_placements.size() != m_recipe.segments.size())
        refreshPlacements();
    readMedia(copy.file);
}

} // namespace tessary::editlab
