#include "Tessary/editlab/recipe/EditRecipeOperations.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab::ops {

using items::appendTo;
using items::itemAt;
using items::keyframesOf;
using items::names;
using items::removeFrom;
using items::segmentAt;

namespace {

constexpr double kMarkerWindow = 0.1;
constexpr double kUnitSpeedTolerance = 0.01;
constexpr double kDefaultTransitionDuration = 0.5;
constexpr double kNewEffectIntensity = 0.6;
constexpr double kNewLayerScale = 0.5;
constexpr double kMusicGainDB = -16;
constexpr double kMusicDuckDB = -12;
constexpr double kMusicFadeIn = 1;
constexpr double kMusicFadeOut = 3;

// The music controls store their values to a tenth; without music there is nothing to set.
void setMusicValue(EditRecipe &recipe, std::optional<double> EditRecipe::Music::*field, double value)
{
    if (recipe.music)
        (*recipe.music).*field = roundedToStep(value, kCoarseStep);
}

void toggleTrackFlag(EditRecipe &recipe, const QString &laneKey, std::optional<bool> EditRecipe::TrackState::*flag)
{
    QMap<QString, EditRecipe::TrackState> tracks = recipe.tracks.value_or(QMap<QString, EditRecipe::TrackState>{});
    EditRecipe::TrackState state = tracks.value(laneKey);
    if (state.*flag == true)
        (state.*flag).reset();
    else
        state.*flag = true;
    if (!state.locked && !state.hidden && !state.muted)
        tracks.remove(laneKey);
    else
        tracks.insert(laneKey, state);
    if (tracks.isEmpty())
        recipe.tracks.reset();
    else
        recipe.tracks = std::move(tracks);
}

} // namespace

double timeNotBelowZero(double time)
{
    return time > 0 ? time : 0;
}

void removeSegment(EditRecipe &recipe, qsizetype index)
{
    if (names(recipe.segments, index))
        recipe.segments.removeAt(index);
}

void removeLayer(EditRecipe &recipe, qsizetype index)
{
    removeFrom(recipe.layers, index);
}

void removeOverlay(EditRecipe &recipe, qsizetype index)
{
    removeFrom(recipe.overlays, index);
}

void removeCue(EditRecipe &recipe, qsizetype index)
{
    removeFrom(recipe.audio, index);
}

void removeEffect(EditRecipe &recipe, qsizetype index)
{
    removeFrom(recipe.effects, index);
}

void removeAdjustment(EditRecipe &recipe, qsizetype index)
{
    removeFrom(recipe.adjustments, index);
}

void moveSegment(EditRecipe &recipe, qsizetype from, qsizetype to)
{
    if (!names(recipe.segments, from))
        return;
    EditRecipe::Segment segment = recipe.segments.takeAt(from);
    recipe.segments.insert(std::clamp<qsizetype>(to, 0, recipe.segments.size()), std::move(segment));
}

void duplicateSegment(EditRecipe &recipe, qsizetype index)
{
    if (!names(recipe.segments, index))
        return;
    const EditRecipe::Segment copy = recipe.segments.at(index);
    recipe.segments.insert(index + 1, copy);
}

void trimSegment(EditRecipe &recipe, qsizetype index, bool start, double sourceTime)
{
    if (auto *segment = segmentAt(recipe, index))
        (start ? segment->start : segment->end) = sourceTime;
}

void trimCue(EditRecipe &recipe, qsizetype index, bool start, double sourceTime, double timelineTime)
{
    auto *cue = itemAt(recipe.audio, index);
    if (!cue)
        return;
    if (start) {
        cue->start = sourceTime;
        cue->at = timelineTime;
    } else {
        cue->end = sourceTime;
    }
}

void moveItem(EditRecipe &recipe, qsizetype index, double time, std::optional<qint64> track,
              EditLabSelection::Kind kind)
{
    using Kind = EditLabSelection::Kind;
    const auto floored = [&track](qint64 lowest) { return std::max(*track, lowest); };
    switch (kind) {
    case Kind::layer:
        if (auto *layer = itemAt(recipe.layers, index)) {
            layer->at = time;
            if (track)
                layer->track = floored(1);
        }
        return;
    case Kind::overlay:
        if (auto *overlay = itemAt(recipe.overlays, index)) {
            overlay->start = time;
            if (track && !overlay->isCaption())
                overlay->track = floored(0);
        }
        return;
    case Kind::cue:
        if (auto *cue = itemAt(recipe.audio, index)) {
            cue->at = time;
            if (track)
                cue->track = floored(0);
        }
        return;
    case Kind::effect:
        if (auto *effect = itemAt(recipe.effects, index)) {
            effect->at = time;
            if (track)
                effect->track = floored(0);
        }
        return;
    case Kind::adjustment:
        if (auto *adjustment = itemAt(recipe.adjustments, index)) {
            adjustment->at = time;
            if (track)
                adjustment->track = floored(0);
        }
        return;
    default:
        return;
    }
}

void setKeyframe(EditRecipe &recipe, const EditRecipe::Keyframe &keyframe, bool remove, double localTime,
                 double tolerance, const EditLabSelection &item)
{
    auto *stored = keyframesOf(recipe, item);
    if (!stored)
        return;
    QList<EditRecipe::Keyframe> keyframes = stored->value_or(QList<EditRecipe::Keyframe>{});
    if (remove) {
        keyframes.removeIf([&](const EditRecipe::Keyframe &k) { return std::abs(k.t - localTime) < tolerance; });
    } else {
        keyframes.append(keyframe);
    }
    keyframes = keyframesInTimeOrder(std::move(keyframes));
    if (keyframes.isEmpty())
        stored->reset();
    else
        *stored = std::move(keyframes);
}

void placeOverlay(EditRecipe &recipe, qsizetype index, double x, double y)
{
    if (auto *overlay = itemAt(recipe.overlays, index)) {
        overlay->x = x;
        overlay->y = y;
    }
}

void toggleMarker(EditRecipe &recipe, double time)
{
    // A time that is not a number would break the sorted order of the list.
    if (!std::isfinite(time))
        return;
    QList<double> markers = recipe.markers.value_or(QList<double>{});
    const auto near = std::find_if(markers.cbegin(), markers.cend(),
                                   [time](double marker) { return std::abs(marker - time) < kMarkerWindow; });
    if (near != markers.cend()) {
        markers.removeAt(near - markers.cbegin());
    } else {
        markers.append(time);
        std::stable_sort(markers.begin(), markers.end());
    }
    if (markers.isEmpty())
        recipe.markers.reset();
    else
        recipe.markers = std::move(markers);
}

void clearMarkers(EditRecipe &recipe)
{
    recipe.markers.reset();
}

void setDuckUnder(EditRecipe &recipe, double value, qsizetype segment)
{
    if (auto *item = segmentAt(recipe, segment))
        item->duckUnder = roundedToStep(value, kFineStep);
}

void applySpeedToAllClips(EditRecipe &recipe, double speed)
{
    const std::optional<double> stored =
        std::abs(speed - 1) < kUnitSpeedTolerance ? std::nullopt : std::optional<double>(speed);
    for (auto &segment : recipe.segments) {
        if (!isStillImagePath(segment.file))
            segment.speed = stored;
    }
}

void setAdjustmentDuration(EditRecipe &recipe, double value, qsizetype index)
{
    if (auto *adjustment = itemAt(recipe.adjustments, index))
        adjustment->duration = roundedToStep(value, kCoarseStep);
}

void setCaptionsLinked(EditRecipe &recipe, bool linked)
{
    recipe.captionsLinked = linked ? std::nullopt : std::optional<bool>(false);
}

void setMusicGain(EditRecipe &recipe, double value)
{
    setMusicValue(recipe, &EditRecipe::Music::gainDB, value);
}

void setMusicDuck(EditRecipe &recipe, double value)
{
    setMusicValue(recipe, &EditRecipe::Music::duckDB, value);
}

void setMusicFadeIn(EditRecipe &recipe, double value)
{
    setMusicValue(recipe, &EditRecipe::Music::fadeIn, value);
}

void setMusicFadeOut(EditRecipe &recipe, double value)
{
    setMusicValue(recipe, &EditRecipe::Music::fadeOut, value);
}

void removeMusic(EditRecipe &recipe)
{
    recipe.music.reset();
}

void setOutputSize(EditRecipe &recipe, qint64 width, qint64 height)
{
    EditRecipe::Output output = recipe.output.value_or(EditRecipe::Output{});
    output.width = width;
    output.height = height;
    recipe.output = std::move(output);
}

void setOutputFrameRate(EditRecipe &recipe, qint64 fps)
{
    EditRecipe::Output output = recipe.output.value_or(EditRecipe::Output{});
    output.fps = fps;
    recipe.output = std::move(output);
}

void setLoudnessTarget(EditRecipe &recipe, double target)
{
    recipe.loudness = target == 0 ? std::nullopt : std::optional<double>(target);
}

void editFilmLook(EditRecipe &recipe, const std::function<void(EditRecipe::Look &)> &change)
{
    EditRecipe::Look look = recipe.look.value_or(EditRecipe::Look{});
    change(look);
    if (look.isNeutral() && !look.preset)
        recipe.look.reset();
    else
        recipe.look = std::move(look);
}

void resetFilmLook(EditRecipe &recipe)
{
    editFilmLook(recipe, [](EditRecipe::Look &look) { look = EditRecipe::Look{}; });
}

void removeFilmLUT(EditRecipe &recipe)
{
    editFilmLook(recipe, [](EditRecipe::Look &look) {
        look.lut.reset();
        look.lutAmount.reset();
    });
}

EditRecipe::Segment mirroredSegment(const EditRecipe::Segment &segment, const QString &path, double duration)
{
    EditRecipe::Segment mirrored = segment;
    mirrored.file = path;
    mirrored.start = segment.end ? std::optional<double>(std::max(duration - *segment.end, 0.0)) : std::nullopt;
    mirrored.end = segment.start && *segment.start > 0 ? std::optional<double>(duration - *segment.start)
                                                       : std::nullopt;
    return mirrored;
}

void restoreSourceClip(EditRecipe &recipe, const QString &path, double duration, qsizetype index)
{
    auto *segment = segmentAt(recipe, index);
    if (!segment || !(duration > 0))
        return;
    EditRecipe::Segment restored = mirroredSegment(*segment, path, duration);
    restored.reversedFrom.reset();
    *segment = std::move(restored);
}

void adoptReversedClip(EditRecipe &recipe, const QString &path, double duration, qsizetype index,
                       const EditRecipe::Segment &source)
{
    auto *segment = segmentAt(recipe, index);
    if (!segment || !(duration > 0))
        return;
    EditRecipe::Segment reversed = mirroredSegment(*segment, path, duration);
    reversed.reversedFrom = source.file;
    *segment = std::move(reversed);
}

void appendCue(EditRecipe &recipe, const QString &path, const QString &role, double time, qint64 track)
{
    EditRecipe::AudioCue cue;
    cue.file = path;
    cue.at = timeNotBelowZero(time);
    cue.role = role;
    cue.track = track;
    appendTo(recipe.audio, cue);
    addMediaPaths(recipe, {path});
}

void addMediaPaths(EditRecipe &recipe, const QList<QString> &paths)
{
    if (!recipe.media)
        recipe.media.emplace();
    for (const QString &path : paths) {
        if (!recipe.media->contains(path))
            recipe.media->append(path);
    }
}

void appendOverlay(EditRecipe &recipe, const EditRecipe::Overlay &overlay)
{
    appendTo(recipe.overlays, overlay);
}

void appendEffect(EditRecipe &recipe, const QString &kind, double time, qint64 track)
{
    EditRecipe::Effect effect;
    effect.kind = kind;
    effect.at = timeNotBelowZero(time);
    effect.duration = kNewItemDuration;
    effect.intensity = kNewEffectIntensity;
    effect.track = track;
    appendTo(recipe.effects, effect);
}

void appendAdjustment(EditRecipe &recipe, const std::optional<QString> &name, const EditRecipe::Look &look,
                      double time, qint64 track)
{
    EditRecipe::Adjustment adjustment;
    adjustment.name = name;
    adjustment.at = timeNotBelowZero(time);
    adjustment.duration = kNewItemDuration;
    adjustment.look = look;
    adjustment.track = track;
    appendTo(recipe.adjustments, adjustment);
}

void removeFromMedia(EditRecipe &recipe, const QString &path)
{
    if (recipe.media)
        recipe.media->removeAll(path);
}

void appendLayer(EditRecipe &recipe, const QString &path, double time, qint64 track)
{
    EditRecipe::Layer layer;
    layer.file = path;
    layer.at = timeNotBelowZero(time);
    if (isStillImagePath(path))
        layer.duration = kDefaultLayerLength;
    layer.track = track;
    layer.transform = EditRecipe::Transform{.scale = kNewLayerScale};
    appendTo(recipe.layers, layer);
    addMediaPaths(recipe, {path});
}

void insertClipSegments(EditRecipe &recipe, const QList<QString> &paths, std::optional<qsizetype> index)
{
    if (paths.isEmpty())
        return;
    qsizetype at = index && *index >= 0 && *index <= recipe.segments.size() ? *index : recipe.segments.size();
    for (const QString &path : paths) {
        EditRecipe::Segment segment;
        segment.file = path;
        segment.role = QStringLiteral("voice");
        recipe.segments.insert(at++, segment);
    }
    addMediaPaths(recipe, paths);
}

void setMusic(EditRecipe &recipe, const QString &path)
{
    const std::optional<EditRecipe::Music> &old = recipe.music;
    const auto kept = [&old](std::optional<double> EditRecipe::Music::*field, double fallback) {
        return old && (*old).*field ? *((*old).*field) : fallback;
    };
    recipe.music = EditRecipe::Music{
        .file = path,
        .gainDB = kept(&EditRecipe::Music::gainDB, kMusicGainDB),
        .duckDB = kept(&EditRecipe::Music::duckDB, kMusicDuckDB),
        .fadeIn = kept(&EditRecipe::Music::fadeIn, kMusicFadeIn),
        .fadeOut = kept(&EditRecipe::Music::fadeOut, kMusicFadeOut),
    };
}

void applyTransitionToAllCuts(EditRecipe &recipe, const EditRecipe::Transition &transition)
{
    for (qsizetype i = 0; i + 1 < recipe.segments.size(); ++i)
        recipe.segments[i].transition = transition;
}

void toggleTrackLocked(EditRecipe &recipe, const QString &laneKey)
{
    toggleTrackFlag(recipe, laneKey, &EditRecipe::TrackState::locked);
}

void toggleTrackHidden(EditRecipe &recipe, const QString &laneKey)
{
    toggleTrackFlag(recipe, laneKey, &EditRecipe::TrackState::hidden);
}

void toggleTrackMuted(EditRecipe &recipe, const QString &laneKey)
{
    toggleTrackFlag(recipe, laneKey, &EditRecipe::TrackState::muted);
}

void applyTransition(EditRecipe &recipe, qsizetype index, const std::optional<QString> &kind,
                     std::optional<double> duration)
{
    auto *segment = segmentAt(recipe, index);
    if (!segment)
        return;
    if (!kind || *kind == QStringLiteral("none")) {
        segment->transition.reset();
        return;
    }
    double kept = kDefaultTransitionDuration;
    if (segment->transition && segment->transition->duration)
        kept = *segment->transition->duration;
    segment->transition = EditRecipe::Transition{
        .kind = *kind,
        .duration = duration.value_or(kept),
    };
}

void pasteSegment(EditRecipe &recipe, const EditRecipe::Segment &segment, qsizetype index)
{
    if (index < 0)
        return;
    recipe.segments.insert(std::min(index, recipe.segments.size()), segment);
}

void pasteLayer(EditRecipe &recipe, const EditRecipe::Layer &layer)
{
    appendTo(recipe.layers, layer);
}

void pasteOverlay(EditRecipe &recipe, const EditRecipe::Overlay &overlay)
{
    appendTo(recipe.overlays, overlay);
}

void pasteCue(EditRecipe &recipe, const EditRecipe::AudioCue &cue)
{
    appendTo(recipe.audio, cue);
}

void pasteEffect(EditRecipe &recipe, const EditRecipe::Effect &effect)
{
    appendTo(recipe.effects, effect);
}

void pasteAdjustment(EditRecipe &recipe, const EditRecipe::Adjustment &adjustment)
{
    appendTo(recipe.adjustments, adjustment);
}

} // namespace tessary::editlab::ops
