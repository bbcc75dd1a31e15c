#pragma once

#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// The limits of the music form's texts, in user-perceived characters.
inline constexpr int kSongDescriptionLimit = 500;
inline constexpr int kLyricsLimit = 5000;
inline constexpr int kStylesLimit = 1000;
inline constexpr int kSongTitleLimit = 80;
inline constexpr int kExcludedStylesLimit = 1000;
inline constexpr int kSoundDescriptionLimit = 500;
inline constexpr qint64 kLowestTempo = 1;
inline constexpr qint64 kHighestTempo = 300;

// The "properties" object of a tool's input schema: empty without a tool, when the schema is no object or its
// properties are missing or no object.
[[nodiscard]] JSONValue::Object schemaProperties(const std::optional<MCPTool> &tool);
// The same for the sound tool, where no tool is told apart from a tool without properties: none without a tool.
[[nodiscard]] std::optional<JSONValue::Object> soundSchemaProperties(const std::optional<MCPTool> &tool);

// The modes the music tool offers, in order: Simple always, Advanced with "lyrics" or "style", Sounds always.
[[nodiscard]] std::vector<MusicMode> availableModes(const JSONValue::Object &musicProperties);
// The mode to keep: the current one when it is offered, else Simple.
[[nodiscard]] MusicMode ensureAvailableMode(MusicMode current, const std::vector<MusicMode> &modes);
// The voice menu: the tool takes "persona_id" and the service lists music_voices.
[[nodiscard]] bool takesVoice(const JSONValue::Object &musicProperties, bool serviceListsVoices);
// Inspirations of a kind: the tool takes "<kind>_urls".
[[nodiscard]] bool takesInspo(const JSONValue::Object &musicProperties, MusicInspo::Kind kind);
[[nodiscard]] bool takesAnyInspo(const JSONValue::Object &musicProperties);
// The "More Options" of the Advanced mode: any of vocal_gender, weirdness_constraint, style_weight, negative_tags.
[[nodiscard]] bool hasMoreOptions(const JSONValue::Object &musicProperties);

// A text as stored: its first `limit` user-perceived characters (an emoji with its modifiers, a letter with its
// accents count as one and are never split).
[[nodiscard]] QString limitedText(const QString &text, int limit);
// The counter's count.
[[nodiscard]] int textCount(const QString &text);

// The style suggestions, in order.
[[nodiscard]] const QStringList &styleSuggestions();
// A suggestion counts as chosen when the styles hold it, in any letter case.
[[nodiscard]] bool isStyleChosen(const QString &styles, const QString &suggestion);
// The styles with a suggestion added after ", "; none when that would pass the limit.
[[nodiscard]] std::optional<QString> stylesAdding(const QString &styles, const QString &suggestion);

// The vocal gender options ("m", "f") and an option's label: the schema's "x-enum-labels" entry (a text as it is, a
// number in the interface language's form, a flag as "true"/"false") through `localize`, else "Male"/"Female".
[[nodiscard]] const QStringList &vocalGenderOptions();
[[nodiscard]] QString vocalGenderLabel(const JSONValue::Object &musicProperties, const QString &option,
    const std::function<QString(const QString &)> &localize);
// A 0…1 slider's value as a percentage, halves away from zero ("38%").
[[nodiscard]] QString percentText(double value);

// The BPM field: what it shows for the tempo, and what a typed text gives. Its digits are read (the first three; a
// minus sign or a letter is dropped): none left means automatic (no tempo is sent); a number within 1…300 is the
// tempo; any other number is refused, and the tempo stays as it was.
struct TempoEntry {
    bool accepted = true;
    std::optional<qint64> tempo;

    bool operator==(const TempoEntry &) const = default;
};
[[nodiscard]] QString tempoText(const std::optional<qint64> &tempo);
[[nodiscard]] TempoEntry tempoFromText(const QString &text);

} // namespace tessary
