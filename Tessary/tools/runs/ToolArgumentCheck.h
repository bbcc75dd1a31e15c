#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <vector>

namespace tessary {

// One way a value does not fit the JSON Schema it is sent under: where (the members and items on the way from the
// field's own value, "person.age", "[2][1]"; empty for the value itself) and what is wrong, in the program's words
// ("must be a number", "needs its member “age”").
struct ToolArgumentFault {
    QString path;
    QString problem;
    bool operator==(const ToolArgumentFault &) const = default;

    // The fault as a field's note says it: "person.age must be a number.", "Needs its member “age”.".
    [[nodiscard]] QString text() const;
};

// Checks a value against a property's JSON Schema (drafts 4 to 7, as tool schemas are written) with a JSON Schema
// validator, every member and item at any depth; the faults found, the innermost first. A schema the validator cannot
// read (a reference to another document, for one) checks nothing: the server is the judge then.
[[nodiscard]] std::vector<ToolArgumentFault> checkToolArgument(const JSONValue &schema, const JSONValue &value);

// The members an object schema names, with those it requires marked: the line under a JSON field ("Members: name
// (needed), age (needed), nickname"); empty for a schema that names none. For a list of objects, the members of its
// items. Needed ones first, each group in `writtenOrder` (the order the server wrote them in), the members it does
// not name after them by name.
[[nodiscard]] QString toolSchemaMembersText(const JSONValue &schema, const QStringList &writtenOrder = {});

} // namespace tessary
