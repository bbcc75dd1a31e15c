#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/projects/ClipTitles.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using editlab::EditLabTexts;
namespace lanes = editlab::lanes;

namespace {

using Kind = TimelineLayout::Kind;
using Lane = TimelineLayout::Lane;

template<typename Item>
const QList<Item> &listOf(const std::optional<QList<Item>> &list)
{
    static const QList<Item> none;
    return list ? *list : none;
}

// One lane of `kind` per distinct number, highest first or lowest first.
void appendLanes(QList<Lane> &out, Kind kind, const QSet<qint64> &numbers, bool highestFirst)
{
    QList<qint64> sorted(numbers.cbegin(), numbers.cend());
    if (highestFirst)
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
    else
        std::sort(sorted.begin(), sorted.end());
    for (const qint64 number : sorted)
        out.append(Lane{kind, number});
}

template<typename Item, typename Number>
QSet<qint64> numbersOf(const QList<Item> &items, Number number)
{
    QSet<qint64> numbers;
    for (const Item &item : items)
        numbers.insert(number(item));
    return numbers;
}

TimelineItem mediaItem(EditLabSelection selection, double start, double length, const QString &file,
                       const QString &label)
{
    TimelineItem item;
    item.selection = selection;
    item.start = start;
    item.length = length;
    item.label = label;
    item.file = file;
    return item;
}

} // namespace

QString TimelineLayout::Lane::id() const
{
    switch (kind) {
    case Kind::caption: return QString::fromLatin1(lanes::kCaption);
    case Kind::text: return lanes::numberedLaneKey(lanes::kText, index);
    case Kind::effect: return lanes::numberedLaneKey(lanes::kEffect, index);
    case Kind::filter: return lanes::numberedLaneKey(lanes::kFilter, index);
    case Kind::layer: return lanes::numberedLaneKey(lanes::kLayer, index);
    case Kind::main: return QString::fromLatin1(lanes::kMain);
    case Kind::audio: return lanes::numberedLaneKey(lanes::kAudio, index);
    case Kind::music: return QString::fromLatin1(lanes::kMusic);
    }
    return {};
}

QString TimelineLayout::Lane::title() const
{
    switch (kind) {
    case Kind::caption: return QStringLiteral("Captions");
    case Kind::text: return EditLabTexts::format(QStringLiteral("Text %lld"), {index + 1});
    case Kind::effect: return EditLabTexts::format(QStringLiteral("Effect %lld"), {index + 1});
    case Kind::filter: return EditLabTexts::format(QStringLiteral("Filter %lld"), {index + 1});
    // Layer tracks count from 1.
    case Kind::layer: return EditLabTexts::format(QStringLiteral("Overlay %lld"), {index});
    case Kind::main: return QStringLiteral("Main");
    case Kind::audio: return EditLabTexts::format(QStringLiteral("Audio %lld"), {index + 1});
    case Kind::music: return QStringLiteral("Music");
    }
    return {};
}

QList<TimelineLayout::Lane> TimelineLayout::lanes(const EditRecipe &recipe)
{
    QList<Lane> out;
    const QList<EditRecipe::Overlay> &overlays = listOf(recipe.overlays);
    bool captions = false;
    QSet<qint64> texts;
    for (const EditRecipe::Overlay &overlay : overlays) {
        if (overlay.isCaption())
            captions = true;
        else
            texts.insert(lanes::laneNumber(overlay));
    }
    if (captions)
        out.append(Lane{Kind::caption, 0});
    appendLanes(out, Kind::text, texts, true);
    appendLanes(out, Kind::effect,
                numbersOf(listOf(recipe.effects), [](const auto &effect) { return lanes::laneNumber(effect); }), true);
    appendLanes(out, Kind::filter,
                numbersOf(listOf(recipe.adjustments), [](const auto &adjustment) { return lanes::laneNumber(adjustment); }),
                true);
    appendLanes(out, Kind::layer,
                numbersOf(listOf(recipe.layers), [](const auto &layer) { return lanes::laneNumber(layer); }), true);
    out.append(Lane{Kind::main, 0});
    appendLanes(out, Kind::audio,
                numbersOf(listOf(recipe.audio), [](const auto &cue) { return lanes::laneNumber(cue); }), false);
    if (recipe.music)
        out.append(Lane{Kind::music, 0});
    return out;
}

TimelineItem TimelineLayout::segmentItem(qsizetype index, const EditRecipe::Segment &segment,
                                         const EditRecipe::Placement &placement, const EditLabDocument &document)
{
    TimelineItem item = mediaItem(EditLabSelection::segment(index), placement.start, placement.duration, segment.file,
                                  clipTitle(document, segment.file));
    item.sourceStart = segment.start.value_or(0);
    item.speed = clampedSpeed(segment.speed, kClipSpeedMin, kClipSpeedMax);
    item.fadeIn = segment.fadeIn.value_or(0);
    item.fadeOut = segment.fadeOut.value_or(0);
    item.muted = segment.mute.value_or(false);
    item.badge = badge(segment.speed, kClipSpeedMin, kClipSpeedMax);
    return item;
}

QList<TimelineItem> TimelineLayout::items(const Lane &lane, const EditLabDocument &document)
{
    const EditRecipe &recipe = document.recipe();
    QList<TimelineItem> out;
    switch (lane.kind) {
    case Kind::caption:
    case Kind::text: {
        const QList<EditRecipe::Overlay> &overlays = listOf(recipe.overlays);
        for (qsizetype i = 0; i < overlays.size(); ++i) {
            const EditRecipe::Overlay &overlay = overlays[i];
            const bool kept = lane.kind == Kind::caption
                ? overlay.isCaption()
                : !overlay.isCaption() && lanes::laneNumber(overlay) == lane.index;
            if (!kept)
                continue;
            TimelineItem item;
            item.selection = EditLabSelection::overlay(i);
            item.start = overlay.start;
            item.length = overlay.duration;
            item.label = overlayLabel(overlay);
            out.append(item);
        }
        break;
    }
    case Kind::effect: {
        const QList<EditRecipe::Effect> &effects = listOf(recipe.effects);
        for (qsizetype i = 0; i < effects.size(); ++i) {
            if (lanes::laneNumber(effects[i]) != lane.index)
                continue;
            TimelineItem item;
            item.selection = EditLabSelection::effect(i);
            item.start = effects[i].at;
            item.length = effects[i].duration;
            item.label = editlab::EditLabEffects::effectName(effects[i].kind);
            out.append(item);
        }
        break;
    }
    case Kind::filter: {
        const QList<EditRecipe::Adjustment> &adjustments = listOf(recipe.adjustments);
        for (qsizetype i = 0; i < adjustments.size(); ++i) {
            if (lanes::laneNumber(adjustments[i]) != lane.index)
                continue;
            TimelineItem item;
            item.selection = EditLabSelection::adjustment(i);
            item.start = adjustments[i].at;
            item.length = adjustments[i].duration;
            item.label = adjustments[i].name.value_or(QStringLiteral("Adjustment"));
            out.append(item);
        }
        break;
    }
    case Kind::layer: {
        const QList<EditRecipe::Layer> &layers = listOf(recipe.layers);
        for (qsizetype i = 0; i < layers.size(); ++i) {
            const EditRecipe::Layer &layer = layers[i];
            if (lanes::laneNumber(layer) != lane.index)
                continue;
            TimelineItem item = mediaItem(EditLabSelection::layer(i), layer.at, document.layerLength(layer),
                                          layer.file, clipTitle(document, layer.file));
            item.sourceStart = layer.start.value_or(0);
            item.speed = clampedSpeed(layer.speed, kClipSpeedMin, kClipSpeedMax);
            item.fadeIn = layer.fadeIn.value_or(0);
            item.fadeOut = layer.fadeOut.value_or(0);
            item.muted = layer.mute.value_or(false);
            item.badge = badge(layer.speed, kClipSpeedMin, kClipSpeedMax);
            out.append(item);
        }
        break;
    }
    case Kind::main: {
        const QList<EditRecipe::Placement> &placements = document.placements();
        // Placements that have not caught up with an edit would put clips in the wrong places.
        if (placements.size() != recipe.segments.size())
            break;
        for (qsizetype i = 0; i < recipe.segments.size(); ++i)
            out.append(segmentItem(i, recipe.segments[i], placements[i], document));
        break;
    }
    case Kind::audio: {
        const QList<EditRecipe::AudioCue> &cues = listOf(recipe.audio);
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const EditRecipe::AudioCue &cue = cues[i];
            if (lanes::laneNumber(cue) != lane.index)
                continue;
            TimelineItem item = mediaItem(EditLabSelection::cue(i), cue.at, document.cueLength(cue), cue.file,
                                          clipTitle(document, cue.file));
            item.sourceStart = cue.start.value_or(0);
            item.speed = clampedSpeed(cue.speed, kSoundSpeedMin, kSoundSpeedMax);
            item.fadeIn = cue.fadeIn.value_or(0);
            item.fadeOut = cue.fadeOut.value_or(0);
            item.badge = badge(cue.speed, kSoundSpeedMin, kSoundSpeedMax);
            out.append(item);
        }
        break;
    }
    case Kind::music: {
        if (!recipe.music || !(document.totalDuration() > 0))
            break;
        const EditRecipe::Music &music = *recipe.music;
        TimelineItem item = mediaItem(EditLabSelection::music(), 0, document.totalDuration(), music.file,
                                      clipTitle(document, music.file));
        item.fadeIn = music.fadeIn.value_or(kMusicFadeIn);
        item.fadeOut = music.fadeOut.value_or(kMusicFadeOut);
        out.append(item);
        break;
    }
    }
    return out;
}

double TimelineLayout::clampedSpeed(std::optional<double> speed, double lower, double upper)
{
    if (!speed)
        return 1;
    if (std::isnan(*speed))
        return lower;
    return std::clamp(*speed, lower, upper);
}

std::optional<QString> TimelineLayout::badge(std::optional<double> speed, double lower, double upper)
{
    if (!speed)
        return std::nullopt;
    if (*speed > upper)
        return speedBadge(upper);
    if (*speed == 1)
        return std::nullopt;
    return speedBadge(clampedSpeed(speed, lower, upper));
}

QString TimelineLayout::speedBadge(double speed)
{
    QString text = QString::asprintf("%.2f", speed);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QLatin1Char('x');
}

QString TimelineLayout::overlayLabel(const EditRecipe::Overlay &overlay)
{
    if (overlay.symbol)
        return QStringLiteral("\u25C6 ") + *overlay.symbol;
    if (overlay.text)
        return overlay.text->section(QLatin1Char('\n'), 0, 0);
    return QStringLiteral("Text");
}

} // namespace tessary::editstudio
