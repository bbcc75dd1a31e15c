#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One field of a form built from a tool's input schema. The router reads the name, kind, requirement, default and
// show-when conditions; the tool run sheets draw the control from the rest.
struct ToolFormField {
    // Which control the field is. The kind's details are the members below it names.
    enum class Kind {
        text,        // multiline
        choice,      // options
        number,      // minimum, maximum
        media,       // mediaType
        mediaList,   // mediaType, maxItems
        multiChoice, // options
        toggle,
    };

    // One value a choice offers.
    struct Option {
        // Sent as the field's value (the plain text of the schema's value).
        QString value;
        // Shown (through the application's string tables).
        QString label;
        // A line under the label.
        std::optional<QString> hint;
        // A sample of the option; https addresses only.
        std::optional<QUrl> preview;
        // The schema's own value (a number stays a number); null where the option was not read from a schema.
        JSONValue json;

        bool operator==(const Option &) const = default;
    };

    // The property's key: the field's value is sent under it.
    QString name;
    // The label shown (through the application's string tables).
    QString title;
    Kind kind = Kind::text;
    bool required = false;
    std::optional<JSONValue> defaultValue;
    // The property's description, shown under the control.
    std::optional<QString> help;
    // Shown only when, for every entry, the current value of the named field, as text, is one of the listed texts.
    std::map<QString, QStringList> showWhen;
    // A service tool that supplies the options at run time ("x-options-from").
    std::optional<QString> optionsFrom;
    // The property's type is "integer".
    bool isInteger = false;
    // The property also takes null: a type list with "null" (["number", "null"]) or an anyOf / oneOf of a type and
    // {"type": "null"}. The field is then of the other type; left empty while required, it sends null.
    bool nullable = false;
    // For an option value of this field, the other fields that become required while it is chosen.
    std::map<QString, QStringList> enumRequires;

    // text: a multi-line editor.
    bool multiline = false;
    // choice, multiChoice.
    std::vector<Option> options;
    // number.
    std::optional<double> minimum;
    std::optional<double> maximum;
    // media, mediaList: the kind of media the schema names ("image", "video", "audio", ...).
    QString mediaType;
    // mediaList: at most this many files.
    qint64 maxItems = 0;

    // What JSON a text field stands for where the schema asks for more than a text: a list of items of one plain
    // type, or a value written as JSON text (an object, a list of objects or lists). The service's own sheets read
    // such a field as a text; another service's tool sheet builds the value the schema asks for.
    enum class Shape { plain, list, json };
    Shape shape = Shape::plain;
    // list: the type of each item ("string", "number", "integer" or "boolean"); for a tuple, of the items after its
    // places.
    QString itemType;
    // list: a tuple's type of each place, first to last (the items after them are of itemType).
    QStringList itemTypes;
    // json: what the text must read as ("object", "array", "any" JSON value, or "union": a value of one of
    // jsonTypes).
    QString jsonType;
    // json "union": the types a union of objects or lists and plain values takes (z.union([z.object(…),
    // z.literal(…)]), or a type list such as ["object", "string"]), in the schema's order: "object", "array",
    // "string", "number", "integer", "boolean". A text typed that reads as JSON of none of them is sent as the text
    // where one of them is "string".
    QStringList jsonTypes;
    // The schema leads where the form cannot follow it (references chained past its reach, in a loop or to another
    // document, unions of unions without end): what is typed is sent as the JSON it reads as, and the server is the
    // judge of it.
    bool schemaUnread = false;

    // list: the type of the item at `place` (0 for the first): a tuple's type of that place, else itemType.
    [[nodiscard]] QString itemTypeAt(qsizetype place) const
    {
        return place >= 0 && place < itemTypes.size() ? itemTypes.at(place) : itemType;
    }

    bool operator==(const ToolFormField &) const = default;
};

// The fields of a schema's properties in form order: the names of "x-order" first, then the fields that control
// others, then required ones, then the rest (each group by name), a required long text moved to the front.
// Each property is read as resolved (resolvedSchema): a reference, an "allOf" of one member and a union with null
// read as the schema they stand for, a property that may also be null as its other type (nullable); a union of
// objects is an object, a union of single values ("const", by their titles) a choice, a union of objects or lists
// and plain values JSON of any of their types (jsonType "union"). Properties that are not objects
// and those marked "x-hidden" give no field; a schema that is not an object with a "properties" object gives none. Titles, help texts, labels and hints pass through the application's string
// tables (help, labels and hints of single choices also through the music engine's wording); option previews are
// kept only with https. Never fails.
// With `writtenOrder` (the properties as the schema's author wrote them), the fields follow it after "x-order"'s
// names instead, the properties it does not name last by name: another service's form as its schema lays it out.
[[nodiscard]] std::vector<ToolFormField> parseToolFormFields(const JSONValue &schema,
    const QStringList &writtenOrder = {});
// The JSON Schema type of a value: "object", "array", "boolean", "integer" for a whole number, "number", "string" or
// "null".
[[nodiscard]] QString schemaTypeOf(const JSONValue &value);
// The plain text of a field's current value: its entry in `values`, else the default of the first field of that
// name; none when neither is there or the value has no text (an object, an array, null).
[[nodiscard]] std::optional<QString> currentToolFormText(const QString &name, const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values);
// The fields whose show-when conditions all hold for `values` (a missing value falls back to the controlling
// field's default), in order.
[[nodiscard]] std::vector<ToolFormField> visibleToolFormFields(const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values);

} // namespace tessary
