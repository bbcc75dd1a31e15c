/*
 * Turns a project's loosely typed narration settings into a FilmNarration, and answers what a
 * scene's narrator says and whether its narration row shows. Reading goes key by key through small
 * helpers: one looks the key up, one converts the value, and the last falls back, clamps or drops
 * it. No step reports an error, so one bad value costs only its own field. The scene functions
 * read the storyboard scene instead, and the row's visibility builds on the same narrator lines.
 */
#include "Tessary/narration/FilmNarration.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary {

namespace {

const JSONValue *valueOf(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

// An empty string counts as no value, so a setting that was cleared and one that was never written
// read the same.
std::optional<QString> textOf(const JSONValue &value)
{
    std::optional<QString> text = value.plainText();
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> text(const JSONValue::Object &object, const char *key)
{
    return narrationText(object, QString::fromLatin1(key));
}

std::optional<double> number(const JSONValue::Object &object, const char *key)
{
    const JSONValue *value = valueOf(object, key);
    return value ? value->doubleValue() : std::nullopt;
}

// A missing key and a value that does not read as true both give false.
bool flag(const JSONValue::Object &object, const char *key)
{
    const JSONValue *value = valueOf(object, key);
    return value && value->asBool() == true;
}

// A step of a 1...5 scale: the number truncated toward zero and clamped; a value that is no finite number keeps the
// default.
int scaleStep(const std::optional<double> &value, int fallback)
{
    // This must come before the cast: NaN would pass through the clamp, and converting it to int
    // is undefined. Infinity takes the default too, not 5. Finite numbers go on: 4.9 gives 4, 0.7
    // truncates to 0 and is raised to 1.
    if (!value || !std::isfinite(*value))
        return fallback;
    return int(std::clamp(std::trunc(*value), 1.0, 5.0));
}

// A level within 0...top: NaN gives 0, infinities their bound.
double level(const std::optional<double> &value, double fallback, double top)
{
    if (!value)
        return fallback;
    // NaN compares false with both bounds, so the clamp would let it through, and a film holding
    // it would not equal even itself.
    if (std::isnan(*value))
        return 0;
    return std::clamp(*value, 0.0, top);
}

// Only links the media rule fetches: these are downloaded or handed to the service to fetch.
std::optional<QUrl> secureAddress(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Strict parsing makes a malformed address invalid instead of repairing it, and the link rule
    // then judges the very URL that is returned.
    const QUrl url(*text, QUrl::StrictMode);
    if (!isFetchableMediaLink(url))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QString> narrationText(const JSONValue::Object &object, const QString &key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : textOf(found->second);
}

FilmNarration FilmNarration::fromMetadata(const JSONValue::Object &metadata)
{
    FilmNarration film;
    film.enabled = text(metadata, "narration_mode") == QStringLiteral("tts");
    film.provider = text(metadata, "narrator_voice_provider");
    film.voiceID = text(metadata, "narrator_voice_id");
    film.voiceName = text(metadata, "narrator_voice_name");
    film.direction = text(metadata, "narrator_voice");
    // A value that is no array leaves the list empty. Refused elements are skipped, so a position
    // in the list need not match the one in the settings.
    if (const JSONValue *samples = valueOf(metadata, "narrator_voice_ref_urls")) {
        if (const JSONValue::Array *array = samples->asArray()) {
            for (const JSONValue &element : *array) {
                if (std::optional<QUrl> url = secureAddress(textOf(element)))
                    film.referenceURLs.append(*url);
            }
        }
    }
    film.density = scaleStep(number(metadata, "narration_density"), kDefaultDensity);
    film.length = scaleStep(number(metadata, "narration_length"), kDefaultLength);
    // Any other value, or none, becomes "over", so the field holds one of two words.
    film.mix = text(metadata, "narration_mix") == QStringLiteral("only") ? QStringLiteral("only") : QStringLiteral("over");
    film.volume = level(number(metadata, "narration_volume"), kDefaultVolume, 2);
    film.duck = level(number(metadata, "narration_duck"), kDefaultDuck, 1);
    film.language = text(metadata, "narration_language");
    film.writing = flag(metadata, "narration_writing");
    film.writeError = text(metadata, "narration_write_error");
    film.trackBuilding = flag(metadata, "narration_track_building");
    film.trackURL = secureAddress(text(metadata, "narration_track_url"));
    film.trackError = text(metadata, "narration_track_error");
    film.repairing = flag(metadata, "narration_repairing");
    film.repairError = text(metadata, "narration_repair_error");
    // Presence of the key is what counts, not its value: an empty provider leaves the field unset
    // but still makes the settings known.
    film.known = valueOf(metadata, "narration_mode") || valueOf(metadata, "narrator_voice_provider");
    return film;
}

QString narratorLines(const StoryboardScene &scene)
{
    if (!scene.narration.text.isEmpty())
        return scene.narration.text;
    QStringList spoken;
    for (const StoryboardDialogueLine &line : scene.dialogue) {
        const QString speaker = line.speaker.trimmed().toLower();
        // With the speakers " Narrator ", "Anna" and "", the first and third lines are kept, in
        // scene order.
        if ((speaker.isEmpty() || speaker == QLatin1String("narrator")) && !line.text.isEmpty())
            spoken.append(line.text);
    }
    return spoken.join(u' ');
}

QString narrationDensityLabel(int density)
{
    static constexpr std::array<const char *, 5> labels{"Almost none", "Sparse", "Measured", "Frequent", "Throughout"};
    // Clamping before subtracting keeps the index within 0...4: a density of 0 gives "Almost
    // none", 9 gives "Throughout".
    return mcp::clientText(labels[size_t(std::clamp(density, 1, 5) - 1)]);
}

QString narrationLengthLabel(int length)
{
    static constexpr std::array<const char *, 5> labels{
        "A few words", "One line", "A sentence", "Most of the shot", "Fills the shot"};
    return mcp::clientText(labels[size_t(std::clamp(length, 1, 5) - 1)]);
}

bool showsSceneNarrationLane(bool narrationEnabled, const StoryboardScene &scene)
{
    // Tested first, so that neither narration being off nor a scene without lines hides the row.
    if (scene.narration.source == QLatin1String("master_slice"))
        return true;
    // Trimmed here because the lines come back as written: blanks alone do not count as something
    // said.
    return narrationEnabled && !narratorLines(scene).trimmed().isEmpty();
}

} // namespace tessary
