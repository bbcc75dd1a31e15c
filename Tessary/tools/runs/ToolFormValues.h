#pragma once

#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/tools/runs/CatalogEntries.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a schema-built form's values make of its fields, and the one shape each kind of field stores: text and
// choice a JSON string, number a JSON number, toggle a JSON bool, multiple choice a JSON array of strings. Values
// go to the service exactly as stored; the locale's way of writing a number appears only in quoteKey.
namespace tessary {

// The shown fields that still need a value, in form order: required ones and those the chosen option of another
// shown field demands ("x-enum-requires"). Missing means no entry (a default does not count), null, a text that
// is blank, false, or an empty array; numbers (0 too) and objects are filled.
[[nodiscard]] std::vector<ToolFormField> missingRequiredFields(const ToolFormValues &values,
    const std::vector<ToolFormField> &fields);
// The defaults of the fields that have one (a later field of the same name wins).
[[nodiscard]] ToolFormValues initialToolFormValues(const std::vector<ToolFormField> &fields);
// The values of the shown fields: what a quote or a run sends. Hidden fields and names of no field stay home.
[[nodiscard]] JSONValue::Object toolRunParameters(const ToolFormValues &values, const std::vector<ToolFormField> &fields);

// The name shown for a stored media value: the last part of its address' path, else the address.
[[nodiscard]] QString toolMediaName(const QString &url);
// The names of the files a media field holds (one address or a list of them), in order.
[[nodiscard]] QStringList toolMediaNames(const ToolFormValues &values, const ToolFormField &field);

// What the person gave a field that another field's choice now hides, so that it is kept but not sent: the files
// of a media field or the text typed into a text field (a value equal to the field's default is no one's input).
struct UnsentToolInput {
    ToolFormField field;
    // The names of the files (media fields); empty for a text.
    QStringList files;
    // The shown fields whose current value hides it, in the order of its conditions.
    QStringList controllers;
};
// Every such input, in form order, once per name; a name that a shown field of the same name sends is sent.
// Choices, numbers, toggles and voices picked from a list are settings, which follow the schema's visibility alone.
[[nodiscard]] std::vector<UnsentToolInput> unsentHiddenInputs(const ToolFormValues &values,
    const std::vector<ToolFormField> &fields);

// The values a tool run sheet starts from, once per sheet: every field's default, then the tool's built-in preset
// (the lip sync tool "lip_sync" starts on the provider "sync"), then the opener's prefill; each preset or prefill
// entry that names no field is left out. An effect has no preset (no tool id).
[[nodiscard]] ToolFormValues seededToolRunValues(const std::vector<ToolFormField> &fields,
    const std::optional<QString> &toolID, const JSONValue::Object &prefill);

// What the option-sourced fields (a voice list that follows a language) hang on: the names their show conditions
// name, sorted and once each, as "name=text" joined by "&" (the text of a string, number or bool; empty otherwise).
[[nodiscard]] QString optionSourceKey(const std::vector<ToolFormField> &fields, const ToolFormValues &values);
// After that key changed from `previousKey`: the values without those of the option-sourced fields (shown or not;
// no default put back), since their options changed under them. None when nothing is cleared: the key before
// named no value at all (a first choice keeps a prefilled voice).
[[nodiscard]] std::optional<ToolFormValues> clearedOptionSourcedValues(const QString &previousKey,
    const std::vector<ToolFormField> &fields, const ToolFormValues &values);

// A voice field: a text field whose options come from the voice library ("list_voices").
[[nodiscard]] bool isVoiceField(const ToolFormField &field);
// The voice provider whose library a voice field lists: the first of its show conditions whose field's current text
// (its value, else that field's default) is one the condition allows; "elevenlabs" when none is.
[[nodiscard]] QString voiceFieldProvider(const ToolFormField &field, const std::vector<ToolFormField> &fields,
    const ToolFormValues &values);

// The identity of a quote: the parameters by sorted name, each "name=text" joined by "&", then "|" and the
// sheet's id. A value's text is its display form (a number as the interface language writes it), an object, array
// or null its JSON text; so equal parameters give equal keys whatever their order.
[[nodiscard]] QString quoteKey(const JSONValue::Object &parameters, const QString &sheetID);

// A number read strictly: the whole text, in the "C" locale, no leading blank; finite numbers only.
[[nodiscard]] std::optional<double> strictNumber(const QString &text);

// Text fields: the stored value's plain text (empty without one); an empty text removes the value, any other is
// stored as typed.
[[nodiscard]] QString textFieldText(const ToolFormValues &values, const ToolFormField &field);
void setTextFieldText(ToolFormValues &values, const ToolFormField &field, const QString &text);

// Choice fields: the stored value's text, else the default's, else empty; a choice is stored as a JSON string.
[[nodiscard]] QString choiceFieldValue(const ToolFormValues &values, const ToolFormField &field);
void setChoiceFieldValue(ToolFormValues &values, const ToolFormField &field, const QString &value);

// Number fields: a stored number, or a stored text that reads strictly; else the default read the same way (a
// default text that does not read gives 0); else 0. Stored as a JSON number, rounded half away from zero for an
// integer field; a number that is not finite is not stored.
[[nodiscard]] double numberFieldValue(const ToolFormValues &values, const ToolFormField &field);
void setNumberFieldValue(ToolFormValues &values, const ToolFormField &field, double number);

// Multiple choice: the texts of the stored array, else of the default array; a tap adds or removes its value and
// stores the chosen options in option order (values that name no option are dropped); none chosen removes it.
[[nodiscard]] QStringList multiChoiceSelection(const ToolFormValues &values, const ToolFormField &field);
void toggleMultiChoice(ToolFormValues &values, const ToolFormField &field, const QString &value);

// Toggles: a stored bool, else off (the default reaches a toggle only through the initial values).
[[nodiscard]] bool toggleFieldValue(const ToolFormValues &values, const ToolFormField &field);
void setToggleFieldValue(ToolFormValues &values, const ToolFormField &field, bool on);

} // namespace tessary
