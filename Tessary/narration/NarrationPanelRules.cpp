/*
 * Turns a film's narration data and its scenes into the counts, choices, captions and settings
 * that a card and a setup sheet work with. The scene functions share two tests, for narrator lines
 * and for a status under way, so that their answers agree. For the sheet, narrationProviderChoices
 * gives the provider ids, fromFilm fits the film's values to that list, narrationSetupCanSave
 * gates the save, and narrationSetupSettings builds the object to store. The code keeps no state
 * of its own but the constant language list.
 */
#include "Tessary/narration/NarrationPanelRules.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

bool hasLines(const StoryboardScene &scene)
{
    return !narratorLines(scene).isEmpty();
}

} // namespace

// The match is exact and case-sensitive. waitingScenes, outOfDateScenes and isWorking all rely on
// this test, so a status added here changes all three.
bool narrationInProgress(const std::optional<QString> &status)
{
    return status
        && (*status == QLatin1String("processing") || *status == QLatin1String("pending")
            || *status == QLatin1String("queued"));
}

// Takes that are out of date count too, so a scene can be both here and in outOfDateScenes.
qsizetype voicedCount(const std::vector<StoryboardScene> &scenes)
{
    return std::count_if(scenes.begin(), scenes.end(),
        [](const StoryboardScene &scene) { return scene.narration.hasOwnTrack(); });
}

std::vector<StoryboardScene> waitingScenes(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> waiting;
    for (const StoryboardScene &scene : scenes) {
        // The test is on the url, not on hasOwnTrack, so a scene with a url does not wait,
        // whatever kind of track it is. A status outside the three in-progress ones, with no url,
        // leaves the scene waiting.
        if (hasLines(scene) && !scene.narration.url && !narrationInProgress(scene.narration.status))
            waiting.push_back(scene);
    }
    return waiting;
}

std::vector<StoryboardScene> outOfDateScenes(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> stale;
    for (const StoryboardScene &scene : scenes) {
        const SceneNarration &take = scene.narration;
        if (take.hasOwnTrack() && !narrationInProgress(take.status)
            && (take.status == QLatin1String("stale_text") || take.stale))
            stale.push_back(scene);
    }
    return stale;
}

qsizetype engineVoicedCount(const std::vector<StoryboardScene> &scenes)
{
    return std::count_if(scenes.begin(), scenes.end(), [](const StoryboardScene &scene) {
        return scene.hasVideo && hasLines(scene) && !scene.narration.hasOwnTrack();
    });
}

bool isWorking(const FilmNarration &film, const std::vector<StoryboardScene> &scenes)
{
    if (film.writing || film.trackBuilding || film.repairing)
        return true;
    return std::any_of(scenes.begin(), scenes.end(),
        [](const StoryboardScene &scene) { return narrationInProgress(scene.narration.status); });
}

NarrationTrackSection narrationTrackSection(const FilmNarration &film, bool hasTakes, bool calling,
    const std::optional<QString> &callFailure)
{
    NarrationTrackSection section;
    // Without takes the section stays hidden, even if the film reports a track being built.
    if (!hasTakes)
        return section;
    // Returning here leaves the failure unset, so an earlier error is not shown while a new
    // attempt runs.
    if (calling || film.trackBuilding) {
        section.step = NarrationTrackSection::Step::stitching;
        return section;
    }
    // With an existing track and a failure, the step is still made, so the track stays available,
    // but ready is false and the failure is shown beside it.
    section.failure = callFailure ? callFailure : film.trackError;
    if (film.trackURL) {
        section.step = NarrationTrackSection::Step::made;
        section.ready = !section.failure;
    } else {
        section.step = NarrationTrackSection::Step::make;
    }
    return section;
}

NarrationSwitch narrationSwitch(bool on, bool hasScenes)
{
    return on && hasScenes ? NarrationSwitch::openSetup : NarrationSwitch::save;
}

bool narrationLevelMoved(double value, double stored)
{
    // With 0.8 stored, 0.8005 counts as unmoved and 0.81 as moved. NaN and infinities are never
    // saved.
    return std::isfinite(value) && std::abs(value - stored) > 0.001;
}

int narrationPercent(double level)
{
    // 0.125 becomes 12.5 and then 13. The finite check matters because converting NaN or infinity
    // to int is undefined.
    return std::isfinite(level) ? int(std::round(level * 100)) : 0;
}

QString narrationProviderLabel(const std::optional<QString> &provider)
{
    const QString id = provider.value_or(QStringLiteral("grok"));
    if (id == QLatin1String("elevenlabs"))
        return QStringLiteral("ElevenLabs");
    if (id == QLatin1String("gemini"))
        return QStringLiteral("Gemini");
    if (id == QLatin1String("seed_audio"))
        return QStringLiteral("Seed Audio");
    return QStringLiteral("Grok");
}

QString narrationVoiceFact(const FilmNarration &film)
{
    // An empty string counts as missing at each step, so it falls through to the next choice
    // instead of showing a blank fact.
    if (film.voiceName && !film.voiceName->isEmpty())
        return *film.voiceName;
    if (film.voiceID && !film.voiceID->isEmpty())
        return *film.voiceID;
    if (film.direction && !film.direction->isEmpty())
        return QStringLiteral("\u201C%1\u201D").arg(*film.direction);
    return narrationProviderLabel(film.provider);
}

QString narrationTrackFileName(const QString &title)
{
    QString name = title.isEmpty() ? QStringLiteral("film") : title.left(40);
    for (QChar &each : name) {
        if (each == u'/' || each == u'\\' || each == u':' || each.category() == QChar::Other_Control)
            each = u'_';
    }
    // Leading dots are swapped one for one after the separators, so the length is unchanged:
    // "../x" becomes ".._x", then "___x", and is saved as "___x_narration.mp3".
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == u'.')
        ++dots;
    name.replace(0, dots, QString(dots, u'_'));
    return name + QStringLiteral("_narration.mp3");
}

QStringList narrationProviderChoices(const QStringList &configured)
{
    QStringList offered;
    // The order comes from this list, not from the configured one, and fromFilm depends on it when
    // it falls back to the first entry.
    for (const char *id : {"elevenlabs", "grok", "gemini"}) {
        if (configured.contains(QLatin1String(id)))
            offered << QString::fromLatin1(id);
    }
    offered << QStringLiteral("seed_audio");
    return offered;
}

NarrationSetupValues NarrationSetupValues::fromFilm(const FilmNarration &film, const QStringList &offered)
{
    NarrationSetupValues values;
    values.density = film.density;
    values.length = film.length;
    values.mix = film.mix;
    const QString provider = film.provider.value_or(QStringLiteral("grok"));
    // The isEmpty test also guards front(), which needs a non-empty list. A film without a
    // provider, offered "gemini" and "seed_audio", starts on "gemini".
    values.provider = offered.contains(provider) || offered.isEmpty() ? provider : offered.front();
    values.voiceID = film.voiceID.value_or(QString());
    values.voiceName = film.voiceName.value_or(QString());
    values.direction = film.direction.value_or(QString());
    values.language = film.language.value_or(QString());
    return values;
}

bool narrationSetupCanSave(const NarrationSetupValues &values, bool saving)
{
    if (saving)
        return false;
    if (values.provider != QLatin1String("seed_audio"))
        return true;
    QString direction = values.direction;
    while (!direction.isEmpty() && (direction.front() == u' ' || direction.front() == u'\t'))
        direction.remove(0, 1);
    while (!direction.isEmpty() && (direction.back() == u' ' || direction.back() == u'\t'))
        direction.chop(1);
    return !direction.isEmpty() || !values.voiceID.isEmpty();
}

JSONValue::Object narrationSetupSettings(const NarrationSetupValues &values)
{
    // For "seed_audio" both voice keys are still sent, as empty strings, whereas an empty
    // direction or language is left out altogether. keepLines is not part of the settings.
    const bool designed = values.provider == QLatin1String("seed_audio");
    JSONValue::Object settings{
        {QStringLiteral("enabled"), JSONValue(true)},
        {QStringLiteral("provider"), JSONValue(values.provider)},
        {QStringLiteral("density"), JSONValue(double(values.density))},
        {QStringLiteral("length"), JSONValue(double(values.length))},
        {QStringLiteral("mix"), JSONValue(values.mix)},
        {QStringLiteral("voice_id"), JSONValue(designed ? QString() : values.voiceID)},
        {QStringLiteral("voice_name"), JSONValue(designed ? QString() : values.voiceName)},
    };
    if (const QString direction = values.direction.trimmed(); !direction.isEmpty())
        settings.emplace(QStringLiteral("direction"), JSONValue(direction));
    if (!values.language.isEmpty())
        settings.emplace(QStringLiteral("language"), JSONValue(values.language));
    return settings;
}

const std::vector<NarrationLanguage> &narrationLanguages()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<NarrationLanguage> languages{{"en", "English"}, {"ru", "Русский"},
        {"es", "Español"}, {"de", "Deutsch"}, {"fr", "Français"}, {"pt", "Português"}, {"it", "Italiano"},
        {"pl", "Polski"}, {"tr", "Türkçe"}, {"hi", "हिन्दी"}, {"ar", "العربية"}, {"zh", "中文"},
        {"ja", "日本語"}, {"ko", "한국어"}};
    return languages;
}

} // namespace tessary
