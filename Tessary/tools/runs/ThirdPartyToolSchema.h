#pragma once

#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/tools/runs/ToolFormValues.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

// How another service's tool sheet reads the tool's schema: the tool as the sheet lays it out (one object for an
// intersection of objects, fields or one box for the whole arguments), and what each field's controls read and send.
namespace tessary {

// A tool whose input schema is an intersection of objects ("allOf" of several, as a generator writes a model made
// of several) as the one object they make, for the sheet to lay out and check: the members' properties and needed
// names joined (shapedSchema), the properties in the members' order, and the orders the members wrote their objects
// in moved to the places those objects take in the one object. Any other tool as it is, and one whose intersections,
// merged, would hold more than the check reads (kMostMergedSchemas).
[[nodiscard]] MCPTool toolAsOneObject(MCPTool tool);
// The parameters a tool's input schema names.
[[nodiscard]] std::size_t toolParameterCount(const MCPTool &tool);
// Whether a tool takes arguments its input schema names no property for, in a shape a form cannot lay out (a union
// of objects for the whole arguments, an intersection holding a union, a reference, a map or an object open to members
// of any name): the sheet gives one box for the whole arguments then, never "no parameters".
[[nodiscard]] bool toolTakesUnlistedArguments(const MCPTool &tool);

// The form of another service's tool, read and written as its controls show it: every kind as one text, a list of
// files or of choices as its first element (an edit stores a list of that one text), a number as itself or a text
// that reads strictly (else the minimum, else 0), a switch as a stored bool. An empty text removes the value; a
// chosen option is always stored.
[[nodiscard]] QString providerFieldText(const ToolFormValues &values, const ToolFormField &field);
void setProviderFieldText(ToolFormValues &values, const ToolFormField &field, const QString &text);
void setProviderFieldChoice(ToolFormValues &values, const ToolFormField &field, const QString &value);
[[nodiscard]] double providerFieldNumber(const ToolFormValues &values, const ToolFormField &field);
// A number field's text as the number it sends: the whole text (blanks around it aside) as a plain number, with "."
// or the language's decimal sign and never a digit grouping; none when it does not read so.
[[nodiscard]] std::optional<double> readProviderNumber(const QString &text);
// A number as a number field writes it after a step: its shortest plain form ("2.5", "1234567", "-3").
[[nodiscard]] QString providerNumberText(double value);
// What keeps a number field's text from being sent: not a number, not whole for an integer field, or outside the
// field's own bounds (a field without bounds has none). An empty text is no problem: it sends nothing.
enum class ProviderNumberProblem { none, notANumber, notWhole, outOfRange };
[[nodiscard]] ProviderNumberProblem providerNumberProblem(const ToolFormField &field, const QString &text);
// The note under a number field for its problem ("Enter a number.", "Enter a whole number.", "Enter a number from
// 1 to 5.", "… of at least 1.", "… of at most 5."); empty for none.
[[nodiscard]] QString providerNumberNote(const ToolFormField &field, ProviderNumberProblem problem);

// What a list field's rows or a JSON field's text send: a value of the type the schema asks for, or the problem
// that keeps Run waiting. Empty rows are skipped and an empty text sends nothing; items are read by the item type (a
// number strictly, as a number field reads it; a truth value as "true" or "false"), and the first item that does not
// read is named by its place ("Item 2 is not a number."). JSON text must read as the object or list the field takes;
// a union box's text as JSON of a type the union takes, else as the text typed where it takes a text.
struct ProviderFieldReading {
    std::optional<JSONValue> value;
    QString problem;
    bool operator==(const ProviderFieldReading &) const = default;
};
[[nodiscard]] ProviderFieldReading readProviderList(const ToolFormField &field, const QStringList &rows);
[[nodiscard]] ProviderFieldReading readProviderJSON(const ToolFormField &field, const QString &text);
// The types a union box takes, in words: "an object or a text".
[[nodiscard]] QString providerUnionWords(const ToolFormField &field);
// A stored value as the field's schema takes it, or none where it is of no type the field takes (never a value of
// the wrong type): a number given as a text sends the number, a chosen option the schema's own value (1, not "1"),
// a list its items of the item type.
[[nodiscard]] std::optional<JSONValue> providerSentValue(const ToolFormField &field, const JSONValue &value);
// The arguments a call sends: every stored value as providerSentValue makes it; a switch without one false, a
// required field that takes null and holds nothing null.
[[nodiscard]] JSONValue::Object providerArguments(const std::vector<ToolFormField> &fields, const ToolFormValues &values);
// The order "What will be sent" shows the arguments in (places as prettyJSONInOrder takes them): the form's fields
// as laid out, and inside what a JSON box holds the members as the person typed them (`typedJSON`: a box's text by
// its field's name).
[[nodiscard]] std::map<QString, QStringList> providerArgumentOrders(const std::vector<ToolFormField> &fields,
    const std::map<QString, QString> &typedJSON);
// An optional switch that also takes null (["boolean", "null"]): the sheet offers "Not set" beside true and false,
// and sends nothing for it.
[[nodiscard]] bool providerToggleMayBeUnset(const ToolFormField &field);
// The values a form starts with: the schema's defaults, and every switch its default or false (it always has one,
// unless it may be left unset).
[[nodiscard]] ToolFormValues providerInitialValues(const std::vector<ToolFormField> &fields);
// Whether a required field keeps Run waiting while empty: not a switch (never empty) nor one that takes null.
[[nodiscard]] bool providerFieldIsNeeded(const ToolFormField &field);

} // namespace tessary
