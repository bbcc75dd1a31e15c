#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"

#include <QString>

#include <optional>

// How the wizard's sections read and write one answer: a value as text, a field's current number, the whole-number
// bounds of a configured field, the custom scene count typed by the person and the directives' length.
namespace tessary {

// An answer as text: a string unchanged, a number in plain decimal form ("60", "2.5"), a boolean as "true" or
// "false"; an object, an array, null or nothing as empty text.
[[nodiscard]] QString creationValueText(const JSONValue &value);
// The field's answer as text (creationValueText of the stored answer).
[[nodiscard]] QString creationAnswerText(const StoryboardCreationField &field, const JSONValue::Object &answers);

// A value as a number: a number, or a text that reads as a decimal number as a whole (no blank around it); none
// otherwise.
[[nodiscard]] std::optional<double> creationNumber(const JSONValue &value);
// The field's current number: its answer when that reads as a number, else its default read the same way, else 0.
[[nodiscard]] double creationNumberValue(const StoryboardCreationField &field, const JSONValue::Object &answers);

// A configured bound as a whole number, its fraction dropped; `fallback` when there is none, or when it is not a
// finite number within the range of whole numbers this form uses (a bound the form cannot honour is no bound).
[[nodiscard]] int creationWholeBound(std::optional<double> bound, int fallback);

// The custom scene-count entry after the person typed `typed`: the text the entry keeps (numerals only, at most
// three) and, when that text reads as a count of at least 1, the count to store, cut to `maximum` (the entry then
// shows the maximum). A text that is not a usable count stores nothing: the stored count stays as it was.
struct CustomScenesEntry {
    QString text;
    std::optional<int> count;
    bool operator==(const CustomScenesEntry &) const = default;
};
[[nodiscard]] CustomScenesEntry customScenesEntry(const QString &typed, int maximum);

// The numerals of a text (every character Unicode counts as a number, not only 0-9), in order, at most `limit`.
[[nodiscard]] QString creationNumerals(const QString &text, int limit);

// Characters as a person counts them (extended grapheme clusters: an emoji or a letter with its marks is one).
[[nodiscard]] int graphemeCount(const QString &text);
// The first `limit` characters of a text, counted so: firstGraphemes (the scene card's rules hold it).

// The seconds of one picture scene worked out from the target length (60 when unreadable) and the scene count (5
// when unreadable, at least 1): half the scenes at 15 s and the rest of the time spread over the others, within the
// field's bounds (5 and 120 when absent; no upper bound when every scene is 15 s or shorter).
[[nodiscard]] double suggestedImageSceneDuration(const StoryboardCreationField &field, const JSONValue::Object &answers);

// An option's value as text for its colour and price: its value's text, or its id when the value is no text.
[[nodiscard]] QString creationOptionText(const StoryboardCreationOption &option);

// The directives are kept to this many characters.
inline constexpr int kDirectivesLimit = 2000;

} // namespace tessary
