#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessary {

struct StoryboardScene;

// A film's narration as its project settings describe it: the choices (on or off, the narrator's voice, how much
// and how long the narrator speaks, how the voice sits in the mix, the language) and the state of the service's
// narration work (writing the lines, stitching the track, cleaning up the takes) with their last failures. Read-only
// here: every change goes to the service as a narration action and comes back with the next read.
struct FilmNarration {
    static constexpr int kDefaultDensity = 3;
    static constexpr int kDefaultLength = 2;
    static constexpr double kDefaultVolume = 1.0;
    static constexpr double kDefaultDuck = 0.32;

    bool enabled = false;
    std::optional<QString> provider;
    std::optional<QString> voiceID;
    std::optional<QString> voiceName;
    std::optional<QString> direction;
    QList<QUrl> referenceURLs;
    int density = kDefaultDensity; // 1...5
    int length = kDefaultLength; // 1...5
    QString mix = QStringLiteral("over"); // "over" or "only"
    double volume = kDefaultVolume; // 0...2
    double duck = kDefaultDuck; // 0...1
    std::optional<QString> language;
    bool writing = false;
    std::optional<QString> writeError;
    bool trackBuilding = false;
    std::optional<QUrl> trackURL;
    std::optional<QString> trackError;
    bool repairing = false;
    std::optional<QString> repairError;
    // The settings say anything about narration at all ("narration_mode" or "narrator_voice_provider" present).
    bool known = false;

    // Reads the "metadata" object of the project settings leniently: each key on its own, a missing or unreadable
    // value gives its field's default, numbers are clamped to their ranges. On only for the exact mode "tts".
    // Addresses (voice samples, the track) are kept only when they are https addresses with a host; the others are
    // dropped.
    [[nodiscard]] static FilmNarration fromMetadata(const JSONValue::Object &metadata);

    bool operator==(const FilmNarration &) const = default;
};

// The non-empty text of a key's value: a string as it is, a number in plain form (no grouping, whatever the
// locale: these texts are ids sent back to the service), a boolean as "true"/"false"; none for anything else.
[[nodiscard]] std::optional<QString> narrationText(const JSONValue::Object &object, const QString &key);

// What the narrator says in a scene: its narration text, else the texts of its dialogue lines spoken by the
// narrator or by nobody (speaker trimmed and compared without case), empty texts left out, joined by one space.
[[nodiscard]] QString narratorLines(const StoryboardScene &scene);
// Whether the Video step shows a scene's narration row: narration on and the narrator says something in the scene,
// or the scene's take is cut from the film's master narration ("master_slice"), even with narration off.
[[nodiscard]] bool showsSceneNarrationLane(bool narrationEnabled, const StoryboardScene &scene);

// The labels of the density and length scales, for a value clamped to 1...5, in the interface language.
[[nodiscard]] QString narrationDensityLabel(int density);
[[nodiscard]] QString narrationLengthLabel(int length);

} // namespace tessary
