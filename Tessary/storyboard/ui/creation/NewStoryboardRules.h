#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The rules of the new-storyboard wizard's frame, apart from any screen: which configured field a section shows,
// which fields are visible, the usable options of a field, the starting answers and the hand-overs of a style and an
// idea from other screens. The answers are one object keyed by the configured field's id (never its argument).
namespace tessary {

using StoryboardCreationField = StoryboardCreationFieldConfiguration;
using StoryboardCreationOption = StoryboardCreationOptionConfiguration;

// The fixed key of the chosen style (written by the style strip, a preset and a showcase example); the sections
// find their other fields by id ("idea", "language") or by type.
inline constexpr char kStyleAnswer[] = "style";

// The first field with this id, fields taken in step order; none when none has it.
[[nodiscard]] const StoryboardCreationField *creationField(const std::vector<StoryboardCreationField> &fields,
    QStringView id);
// The first field of this type in step order (the style strip and the video upload find theirs so).
[[nodiscard]] const StoryboardCreationField *creationFieldOfType(const std::vector<StoryboardCreationField> &fields,
    StoryboardCreationFieldType type);

// A field is visible without a condition, or when the answer under the condition's field equals the condition's
// value as JSON (same kind and value: the number 10 is not the text "10"); a missing answer hides it.
[[nodiscard]] bool isCreationFieldVisible(const StoryboardCreationField &field, const JSONValue::Object &answers);
// The visible fields, in order.
[[nodiscard]] std::vector<StoryboardCreationField> visibleCreationFields(
    const std::vector<StoryboardCreationField> &fields, const JSONValue::Object &answers);

// The field's usable options, in order: without those whose value has no text (object, array, null) or whose text,
// trimmed of spaces and tabs, is empty, and without the option "auto" unless it is asked for.
[[nodiscard]] std::vector<StoryboardCreationOption> creationFieldOptions(const StoryboardCreationField &field,
    bool includeAuto);

// The person's language among the field's usable options (without "auto"): the first preferred language the options
// hold, else an English one, else the first option; none when the field has no usable option.
[[nodiscard]] std::optional<QString> preferredLanguageAnswer(const StoryboardCreationField &field,
    const QStringList &preferredLanguages);

// The starting answers: every field's default under its id (the first field of an id wins), then the preferred
// language under the id of the first field "language" when it has usable options.
[[nodiscard]] JSONValue::Object initialCreationAnswers(const std::vector<StoryboardCreationField> &fields,
    const QStringList &preferredLanguages);

// The key the chosen style is kept (and sent) under: the style strip's field id, else "style".
[[nodiscard]] QString styleAnswerKey(const std::vector<StoryboardCreationField> &fields);

// A style and an idea handed over by another screen: the style goes under styleAnswerKey; a non-empty idea goes
// under the field "idea" when the form has one.
[[nodiscard]] JSONValue::Object answersWithPreset(JSONValue::Object answers,
    const std::vector<StoryboardCreationField> &fields, const JSONValue &style, const QString &idea);

// A showcase example tried from the section introduction: its "style" setting (when it has one) and its prompt
// (when not empty and the form has a field "idea"); other settings are ignored. `styleSet` tells whether the style
// was set (the strip then shows it).
[[nodiscard]] JSONValue::Object answersWithShowcaseItem(JSONValue::Object answers,
    const std::vector<StoryboardCreationField> &fields, const ShowcaseItem &item, bool *styleSet = nullptr);

} // namespace tessary
