/*
 * Decides, from stored settings and project data alone, what the image and format columns offer,
 * show and mark as current. The functions keep no state and touch no widgets; most read a JSON
 * object through member() or settingText() and fall back to a fixed default when the value is
 * missing or has no text. The style and speed rules also serve on the way out, where
 * ProviderBarState applies them before writing.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace tessary::providerbar {

namespace {

// Points into the object passed in, so the result must not be kept beyond it; null means the key
// is absent.
const JSONValue *member(const JSONValue::Object &metadata, const QString &key)
{
    const auto found = metadata.find(key);
    return found == metadata.end() ? nullptr : &found->second;
}

// The first `count` characters of `text` as a person counts them (a letter with its marks, an emoji with its joins).
QString firstCharacters(const QString &text, qsizetype count)
{
    // Counting graphemes instead of UTF-16 units keeps the cut from splitting a surrogate pair or
    // separating an accent from its letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count) {
        // A negative result means the end came before `count` characters, so a shorter text is
        // returned whole.
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(finder.position());
}

} // namespace

std::optional<QString> settingText(const JSONValue::Object &metadata, const QString &key)
{
    const JSONValue *value = member(metadata, key);
    return value ? value->plainText() : std::nullopt;
}

bool showsSeedreamTier(const std::optional<QString> &imageProvider)
{
    return imageProvider && imageProvider->contains(u"seedream", Qt::CaseSensitive);
}

bool showsSeedreamResolution(const std::optional<QString> &imageProvider, const JSONValue::Object &metadata)
{
    // An empty optional never equals "pro", so a missing tier hides the row.
    return showsSeedreamTier(imageProvider) && settingText(metadata, QStringLiteral("seedream_tier")) == u"pro";
}

bool showsImageVariant(const std::optional<QString> &imageProvider)
{
    return imageProvider && *imageProvider == u"gpt_image_2_5";
}

QString currentImageVariant(const JSONValue::Object &metadata)
{
    return settingText(metadata, QStringLiteral("gpt_image_2_5_variant")).value_or(QStringLiteral("flare"));
}

std::optional<QString> styleToSave(const QString &fieldText, const std::optional<QString> &filmStyle)
{
    const QString trimmed = fieldText.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the field's text is trimmed, not the film's. Since the cut comes later, a 250-character
    // text is compared in full and then sent as its first 200.
    if (filmStyle && *filmStyle == trimmed)
        return std::nullopt;
    return firstCharacters(trimmed, 200);
}

QStringList aspectOptions(const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    if (snapshot && !snapshot->limits.aspectRatios.isEmpty())
        return snapshot->limits.aspectRatios;
    return {QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1")};
}

QStringList resolutionOptions(const ProjectVideoSettings &video, const std::optional<StoryboardPricingSnapshot> &pricing)
{
    if (!video.resolutions.isEmpty())
        return video.resolutions;
    // Prices of another kind are passed over, as their resolutions do not apply to video.
    if (pricing && pricing->kind == StoryboardMediaType::video)
        return pricing->resolutions;
    return {};
}

std::optional<QString> currentResolution(const ProjectVideoSettings &video,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    if (video.resolution)
        return video.resolution;
    if (snapshot)
        return snapshot->resolution;
    return std::nullopt;
}

bool showsMusic(const std::optional<QString> &currentEngine, const JSONValue::Object &engineSettings)
{
    // With no engine known the group shows.
    if (!currentEngine || *currentEngine != u"seedance15")
        return true;
    const JSONValue *audio = member(engineSettings, QStringLiteral("audio"));
    return audio && audio->asBool() == true;
}

bool showsSeamless(const QString &outputMode)
{
    return outputMode == u"first_last_frame";
}

bool showsImageAnimation(const QString &outputMode)
{
    return outputMode == u"voiceover" || outputMode == u"video_voiceover" || outputMode == u"voice_first";
}

qsizetype frameCount(qsizetype scenes, bool seamless)
{
    // Neighboring scenes share a frame when seamless: 5 scenes need 6 frames, otherwise 5 first
    // and 5 last ones, 10 in all.
    return seamless ? scenes + 1 : 2 * scenes;
}

QString currentAnimation(const JSONValue::Object &metadata)
{
    return settingText(metadata, QStringLiteral("image_animation")).value_or(QStringLiteral("ken_burns"));
}

double roundedAnimationSpeed(double speed)
{
    // Ten times the speed, nudged off the binary fraction (0.55 is stored a little below), rounded half away.
    return std::round(speed * 10.0 + std::copysign(1e-9, speed)) / 10.0;
}

double animationSpeed(const JSONValue::Object &metadata)
{
    constexpr double fallback = 0.3;
    const JSONValue *value = member(metadata, QStringLiteral("image_animation_intensity"));
    if (!value)
        return fallback;
    std::optional<double> number = value->asNumber();
    // Text is tried only when the value is not a number: " 0.5 " reads as 0.5, while "fast" leaves
    // the number empty and ends at the fallback.
    if (!number) {
        if (const std::optional<QString> text = value->asString()) {
            bool ok = false;
            const double parsed = text->trimmed().toDouble(&ok);
            if (ok)
                number = parsed;
        }
    }
    if (!number || !std::isfinite(*number))
        return fallback;
    return roundedAnimationSpeed(*number);
}

} // namespace tessary::providerbar
