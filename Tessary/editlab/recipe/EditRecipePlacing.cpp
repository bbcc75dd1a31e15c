#include "Tessary/editlab/recipe/EditRecipePlacing.h"

#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"

#include <QSet>

#include <algorithm>

#include <cmath>

namespace tessary::editlab {

namespace {

constexpr double kDefaultSnappingRate = 30;
constexpr double kSnappingSlack = 0.000001;

// The seconds of a file between the in and out points; an out point past the file's end counts as its end.
double trimmedSpan(double source, std::optional<double> start, std::optional<double> end)
{
    return std::min(source, end.value_or(source)) - start.value_or(0);
}

double atLeastShortest(double length)
{
    return length > kShortestItemLength ? length : kShortestItemLength;
}

template<typename Item, typename Span>
QList<LaneSpan> spansOf(const std::optional<QList<Item>> &items, Span span)
{
    QList<LaneSpan> spans;
    if (!items)
        return spans;
    spans.reserve(items->size());
    for (const Item &item : *items)
        span(item, spans);
    return spans;
}

} // namespace

double snappingRate(const EditRecipe &recipe)
{
    if (!recipe.output || !recipe.output->fps)
        return kDefaultSnappingRate;
    const qint64 fps = *recipe.output->fps;
    return fps < 2 ? 1 : double(fps);
}

double snappedTime(const EditRecipe &recipe, double time)
{
    const double rate = snappingRate(recipe);
    const double snapped = std::floor(time * rate + kSnappingSlack) / rate;
    return snapped > 0 ? snapped : 0;
}

double segmentSpeed(const EditRecipe::Segment &segment)
{
    const double speed = segment.speed.value_or(1);
    return std::isnan(speed) ? 0.1 : std::clamp(speed, 0.1, 8.0);
}

double layerLength(const EditRecipe::Layer &layer, const QHash<QString, double> &sourceDurations)
{
    if (isStillImagePath(layer.file))
        return layer.duration.value_or(kDefaultLayerLength);
    double span = trimmedSpan(sourceDurations.value(layer.file, kDefaultLayerLength), layer.start, layer.end);
    if (layer.speed) {
        const double speed = *layer.speed;
        if (speed > 8)
            span *= 0.125;
        else if (speed < 0.1)
            span /= 0.1;
        else
            span /= speed;
    }
    return atLeastShortest(span);
}

double cueLength(const EditRecipe::AudioCue &cue, const MediaLengths &lengths)
{
    double source = 0;
    if (const auto duration = lengths.sourceDurations.constFind(cue.file);
        duration != lengths.sourceDurations.cend())
        source = *duration;
    else if (const auto levels = lengths.waveforms.constFind(cue.file); levels != lengths.waveforms.cend())
        source = double(levels->size()) / kWaveformValuesPerSecond;
    double span = trimmedSpan(source, cue.start, cue.end);
    if (cue.speed) {
        const double speed = *cue.speed;
        if (speed > 4)
            span *= 0.25;
        else if (speed < 0.25)
            span *= 4;
        else
            span /= speed;
    }
    return atLeastShortest(span);
}

qint64 lowestFreeTrack(const QList<LaneSpan> &spans, double at, double length, qint64 startTrack)
{
    QSet<qint64> taken;
    for (const LaneSpan &span : spans) {
        if (span.track >= startTrack && at + length - kFreeTrackTolerance > span.start
            && at + kFreeTrackTolerance < span.end)
            taken.insert(span.track);
    }
    qint64 track = startTrack;
    while (taken.contains(track))
        ++track;
    return track;
}

qint64 freeLayerTrack(const EditRecipe &recipe, const QHash<QString, double> &sourceDurations, double at,
                      double length)
{
    const auto spans = spansOf(recipe.layers, [&](const EditRecipe::Layer &layer, QList<LaneSpan> &out) {
        out.append({lanes::laneNumber(layer), layer.at, layer.at + layerLength(layer, sourceDurations)});
    });
    return lowestFreeTrack(spans, at, length, 1);
}

qint64 freeTitleTrack(const EditRecipe &recipe, double at, double length, std::optional<qint64> requested)
{
    const auto spans = spansOf(recipe.overlays, [](const EditRecipe::Overlay &overlay, QList<LaneSpan> &out) {
        if (!overlay.isCaption())
            out.append({lanes::laneNumber(overlay), overlay.start, overlay.start + overlay.duration});
    });
    return lowestFreeTrack(spans, at, length, std::max<qint64>(requested.value_or(0), 0));
}

qint64 freeEffectTrack(const EditRecipe &recipe, double at, double length, std::optional<qint64> requested)
{
    const auto spans = spansOf(recipe.effects, [](const EditRecipe::Effect &effect, QList<LaneSpan> &out) {
        out.append({lanes::laneNumber(effect), effect.at, effect.at + effect.duration});
    });
    return lowestFreeTrack(spans, at, length, std::max<qint64>(requested.value_or(0), 0));
}

qint64 freeAdjustmentTrack(const EditRecipe &recipe, double at, double length, std::optional<qint64> requested)
{
    const auto spans =
        spansOf(recipe.adjustments, [](const EditRecipe::Adjustment &adjustment, QList<LaneSpan> &out) {
            out.append({lanes::laneNumber(adjustment), adjustment.at, adjustment.at + adjustment.duration});
        });
    return lowestFreeTrack(spans, at, length, std::max<qint64>(requested.value_or(0), 0));
}

qint64 freeSoundLane(const EditRecipe &recipe, const MediaLengths &lengths, double at, double length)
{
    const auto spans = spansOf(recipe.audio, [&](const EditRecipe::AudioCue &cue, QList<LaneSpan> &out) {
        out.append({lanes::laneNumber(cue), cue.at, cue.at + cueLength(cue, lengths)});
    });
    return lowestFreeTrack(spans, at, length, 0);
}

QList<QString> mediaFiles(const EditRecipe &recipe)
{
    QList<QString> files = recipe.media.value_or(QList<QString>{});
    QSet<QString> seen(files.cbegin(), files.cend());
    const auto add = [&](const QString &file) {
        if (!seen.contains(file)) {
            seen.insert(file);
            files.append(file);
        }
    };
    for (const auto &segment : recipe.segments)
        add(segment.file);
    for (const auto &layer : recipe.layers.value_or(QList<EditRecipe::Layer>{}))
        add(layer.file);
    for (const auto &cue : recipe.audio.value_or(QList<EditRecipe::AudioCue>{}))
        add(cue.file);
    if (recipe.music)
        add(recipe.music->file);
    return files;
}

void rewriteRecipePaths(EditRecipe &recipe, const std::function<QString(const QString &)> &rewrite)
{
    const auto path = [&](QString &file) { file = rewrite(file); };
    const auto optionalPath = [&](std::optional<QString> &file) {
        if (file)
            *file = rewrite(*file);
    };
    const auto look = [&](std::optional<EditRecipe::Look> &look) {
        if (look)
            optionalPath(look->lut);
    };
    if (recipe.media)
        for (QString &file : *recipe.media)
            path(file);
    for (EditRecipe::Segment &segment : recipe.segments) {
        path(segment.file);
        look(segment.look);
    }
    if (recipe.layers)
        for (EditRecipe::Layer &layer : *recipe.layers) {
            path(layer.file);
            look(layer.look);
        }
    if (recipe.audio)
        for (EditRecipe::AudioCue &cue : *recipe.audio)
            path(cue.file);
    if (recipe.music)
        path(recipe.music->file);
    if (recipe.overlays)
        for (EditRecipe::Overlay &overlay : *recipe.overlays)
            optionalPath(overlay.image);
    if (recipe.adjustments)
        for (EditRecipe::Adjustment &adjustment : *recipe.adjustments)
            optionalPath(adjustment.look.lut);
    look(recipe.look);
    if (recipe.output)
        optionalPath(recipe.output->file);
    if (recipe.mediaLengths) {
        QMap<QString, double> moved;
        for (auto length = recipe.mediaLengths->cbegin(); length != recipe.mediaLengths->cend(); ++length)
            moved.insert(rewrite(length.key()), length.value());
        recipe.mediaLengths = std::move(moved);
    }
}

double missingMediaLength(const EditRecipe &recipe, const QString &path)
{
    if (recipe.mediaLengths) {
        if (const auto stored = recipe.mediaLengths->constFind(path);
            stored != recipe.mediaLengths->cend() && *stored > 0)
            return *stored;
    }
    double furthest = kDefaultLayerLength;
    const auto reach = [&](const QString &file, const std::optional<double> &end) {
        if (file == path && end && *end > furthest)
            furthest = *end;
    };
    for (const EditRecipe::Segment &segment : recipe.segments)
        reach(segment.file, segment.end);
    if (recipe.layers)
        for (const EditRecipe::Layer &layer : *recipe.layers)
            reach(layer.file, layer.end);
    if (recipe.audio)
        for (const EditRecipe::AudioCue &cue : *recipe.audio)
            reach(cue.file, cue.end);
    return furthest;
}

double contentEnd(const EditRecipe &recipe, const MediaLengths &lengths)
{
    double end = 0;
    const auto reach = [&end](double itemEnd) { end = std::max(end, itemEnd); };
    for (const auto &layer : recipe.layers.value_or(QList<EditRecipe::Layer>{}))
        reach(layer.at + layerLength(layer, lengths.sourceDurations));
    for (const auto &overlay : recipe.overlays.value_or(QList<EditRecipe::Overlay>{}))
        reach(overlay.start + overlay.duration);
    for (const auto &cue : recipe.audio.value_or(QList<EditRecipe::AudioCue>{}))
        reach(cue.at + cueLength(cue, lengths));
    for (const auto &effect : recipe.effects.value_or(QList<EditRecipe::Effect>{}))
        reach(effect.at + effect.duration);
    for (const auto &adjustment : recipe.adjustments.value_or(QList<EditRecipe::Adjustment>{}))
        reach(adjustment.at + adjustment.duration);
    return end;
}

std::optional<qsizetype> nearestCut(const QList<EditRecipe::Placement> &placements, double time)
{
    if (placements.size() < 2)
        return std::nullopt;
    qsizetype nearest = 0;
    double nearestDistance = std::abs(placements.at(0).start + placements.at(0).duration - time);
    for (qsizetype i = 1; i + 1 < placements.size(); ++i) {
        const double distance = std::abs(placements.at(i).start + placements.at(i).duration - time);
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

qsizetype insertionIndexAt(const QList<EditRecipe::Placement> &placements, double time)
{
    return std::count_if(placements.cbegin(), placements.cend(), [time](const EditRecipe::Placement &placement) {
        return placement.start + 0.5 * placement.duration < time;
    });
}

} // namespace tessary::editlab
