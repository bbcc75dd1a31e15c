/*
 * Gives items of five kinds their timeline lane: a lane number first, then the text key built from
 * it. The number comes from the item's optional track, with a default and, for sounds, titles and
 * layers, a lower limit. Each laneKey overload goes through the matching laneNumber, so key and
 * number agree; captions alone skip it.
 */
#include "Tessary/editlab/recipe/EditLabLanes.h"

#include <algorithm>

namespace tessary::editlab::lanes {

QString numberedLaneKey(const char *family, qint64 number)
{
    return QString::fromLatin1(family) + QLatin1Char('.') + QString::number(number);
}

qint64 laneNumber(const EditRecipe::AudioCue &cue)
{
    // An explicit track wins over the role, so a "voice" cue with track 2 lies in "audio.2".
    if (cue.track)
        return std::max<qint64>(*cue.track, 0);
    return cue.role == QStringLiteral("voice") ? 0 : 1;
}

qint64 laneNumber(const EditRecipe::Overlay &overlay)
{
    return std::max<qint64>(overlay.track.value_or(0), 0);
}

qint64 laneNumber(const EditRecipe::Layer &layer)
{
    return std::max<qint64>(layer.track.value_or(1), 1);
}

qint64 laneNumber(const EditRecipe::Effect &effect)
{
    // Not clamped, unlike the kinds above: track -1 gives "effect.-1".
    return effect.track.value_or(0);
}

qint64 laneNumber(const EditRecipe::Adjustment &adjustment)
{
    return adjustment.track.value_or(0);
}

QString laneKey(const EditRecipe::AudioCue &cue)
{
    return numberedLaneKey(kAudio, laneNumber(cue));
}

QString laneKey(const EditRecipe::Overlay &overlay)
{
    if (overlay.isCaption())
        return QString::fromLatin1(kCaption);
    return numberedLaneKey(kText, laneNumber(overlay));
}

QString laneKey(const EditRecipe::Layer &layer)
{
    return numberedLaneKey(kLayer, laneNumber(layer));
}

QString laneKey(const EditRecipe::Effect &effect)
{
    return numberedLaneKey(kEffect, laneNumber(effect));
}

QString laneKey(const EditRecipe::Adjustment &adjustment)
{
    return numberedLaneKey(kFilter, laneNumber(adjustment));
}

} // namespace tessary::editlab::lanes
