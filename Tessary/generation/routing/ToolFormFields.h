#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One field of a form built from a tool's input schema: the part the router reads (the tool run sheets add titles,
// help and options on top of it).
struct ToolFormField {
    // Which control the field is.
    enum class Kind { text, choice, number, media, mediaList, multiChoice, toggle };

    QString name;
    Kind kind = Kind::text;
    bool required = false;
    std::optional<JSONValue> defaultValue;
    // Shown only when, for every entry, the current value of the named field, as text, is one of the listed texts.
    std::map<QString, QStringList> showWhen;

    bool operator==(const ToolFormField &) const = default;
};

// The fields of a schema's properties in form order: the names of "x-order" first, then the fields that control
// others, then required ones, then the rest (each group by name), a required long text moved to the front.
// Properties that are not objects and those marked "x-hidden" give no field. Never fails.
[[nodiscard]] std::vector<ToolFormField> parseToolFormFields(const JSONValue &schema);
// The fields whose show-when conditions all hold for `values` (a missing value falls back to the controlling
// field's default), in order.
[[nodiscard]] std::vector<ToolFormField> visibleToolFormFields(const std::vector<ToolFormField> &fields,
    const std::map<QString, JSONValue> &values);

} // namespace tessary
