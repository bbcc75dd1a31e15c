#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QStringList>

#include <vector>

// The rules behind a film's narration card and its setup sheet, without a screen: what the scenes' takes add up
// to, what the switch and the level sliders send, the facts the card shows, the track's file name, and the setup
// sheet's providers, values and settings.
namespace tessary {

// --- The scenes' takes

// A narration status that is under way: "processing", "pending" or "queued" (none is not).
[[nodiscard]] bool narrationInProgress(const std::optional<QString> &status);
// The scenes with a take of their own (a slice of the film's track is none).
[[nodiscard]] qsizetype voicedCount(const std::vector<StoryboardScene> &scenes);
// The scenes with narrator lines, no take and no voicing under way.
[[nodiscard]] std::vector<StoryboardScene> waitingScenes(const std::vector<StoryboardScene> &scenes);
// The scenes whose own take is out of date ("stale_text" or marked stale) and not being voiced again.
[[nodiscard]] std::vector<StoryboardScene> outOfDateScenes(const std::vector<StoryboardScene> &scenes);
// The shot clips that speak the narrator's lines themselves: narrator lines, and no take or only a slice.
[[nodiscard]] qsizetype engineVoicedCount(const std::vector<StoryboardScene> &scenes);
// Whether the film's narration is at work: writing, stitching, cleaning up, or a scene being voiced.
[[nodiscard]] bool isWorking(const FilmNarration &film, const std::vector<StoryboardScene> &scenes);

// --- The card's controls

// What turning the switch does: on for a film with scenes opens the setup; everything else saves "enabled".
enum class NarrationSwitch { openSetup, save };
[[nodiscard]] NarrationSwitch narrationSwitch(bool on, bool hasScenes);
// Whether a level slider let go at `value` saves it: only when it moved more than 0.001 from the stored one.
[[nodiscard]] bool narrationLevelMoved(double value, double stored);
// A level as the caption shows it: percent, rounded half away from zero.
[[nodiscard]] int narrationPercent(double level);
// The Voice fact: the voice's name, else its id, else the direction in curly quotes, else the provider's name.
[[nodiscard]] QString narrationVoiceFact(const FilmNarration &film);
// The name a provider id is shown under ("ElevenLabs", "Gemini", "Seed Audio"; any other id, or none, "Grok").
[[nodiscard]] QString narrationProviderLabel(const std::optional<QString> &provider);
// The file name the narration track is saved under: the film's title ("film" without one) cut to 40 characters,
// path separators, colons, control characters and leading dots replaced, then "_narration.mp3".
[[nodiscard]] QString narrationTrackFileName(const QString &title);

// What the track section shows: the track being made (the call under way or the service stitching), the button
// that makes it (no track yet, or the last one failed), or the made track to save; beside it the failure of the
// last attempt (the call's, else the film's track error) or, once made, that the track is ready.
struct NarrationTrackSection {
    enum class Step { hidden, stitching, make, made };
    Step step = Step::hidden;
    std::optional<QString> failure;
    bool ready = false;
    bool operator==(const NarrationTrackSection &) const = default;
};
// For a film with at least one voiced take (`hasTakes`), while the "film.track" call runs (`calling`), with the
// failure of the last call made from the card (`callFailure`).
[[nodiscard]] NarrationTrackSection narrationTrackSection(const FilmNarration &film, bool hasTakes, bool calling,
    const std::optional<QString> &callFailure);

// --- The setup sheet

// The provider ids the sheet offers: "elevenlabs", "grok" and "gemini" when configured, in that order, and always
// "seed_audio".
[[nodiscard]] QStringList narrationProviderChoices(const QStringList &configured);

// What the sheet edits.
struct NarrationSetupValues {
    int density = FilmNarration::kDefaultDensity;
    int length = FilmNarration::kDefaultLength;
    QString provider = QStringLiteral("grok");
    QString voiceID;
    QString voiceName;
    QString direction;
    QString mix = QStringLiteral("over");
    QString language;
    bool keepLines = false;

    // The film's values; its provider (or "grok") when offered, else the first offered one.
    [[nodiscard]] static NarrationSetupValues fromFilm(const FilmNarration &film, const QStringList &offered);
    bool operator==(const NarrationSetupValues &) const = default;
};

// Whether "Save and continue" may be pressed: not while saving, and for "seed_audio" only with a direction (spaces
// and tabs trimmed) or a voice id.
[[nodiscard]] bool narrationSetupCanSave(const NarrationSetupValues &values, bool saving);
// The settings saved: enabled, provider, density, length, mix, the voice (empty for "seed_audio"), then the trimmed
// direction and the language only when not empty.
[[nodiscard]] JSONValue::Object narrationSetupSettings(const NarrationSetupValues &values);

// The languages the narration can be written in: code and the language's own name.
struct NarrationLanguage {
    const char *code;
    const char *name;
};
[[nodiscard]] const std::vector<NarrationLanguage> &narrationLanguages();

} // namespace tessary
