#include "Tessary/editlab/recipe/EditLabLanes.h"

#include <algorithm>

namespace tessary::editlab::lanes {

namespace {

QString key(const char *family, qint64 number)
{
    return QString::fromLatin1(family) + QLatin1Char('.') + QString::number(number);
}

} // namespace

qint64 laneNumber(const EditRecipe::AudioCue &cue)
{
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
    return std::max<qint64>(effect.track.value_or(0), 0);
}

qint64 laneNumber(const EditRecipe::Adjustment &adjustment)
{
    return std::max<qint64>(adjustment.track.value_or(0), 0);
}

QString laneKey(const EditRecipe::AudioCue &cue)
{
    return key("audio", laneNumber(cue));
}

QString laneKey(const EditRecipe::Overlay &overlay)
{
    if (overlay.isCaption())
        return QString::fromLatin1(kCaption);
    return key("text", laneNumber(overlay));
}

QString laneKey(const EditRecipe::Layer &layer)
{
    return key("layer", laneNumber(layer));
}

QString laneKey(const EditRecipe::Effect &effect)
{
    return key("effect", laneNumber(effect));
}

QString laneKey(const EditRecipe::Adjustment &adjustment)
{
    return key("filter", laneNumber(adjustment));
}

} // namespace tessary::editlab::lanes
