#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace tessary {

// One way a value does not fit the JSON Schema it is sent under: where (the members and items on the way from the
// field's own value, "person.age", "[2][1]"; empty for the value itself) and what is wrong, in the program's words
// ("must be a number", "needs its member “age”").
struct ToolArgumentFault {
    QString path;
    QString problem;
    // The value lacks a member its schema requires (the one `problem` names).
    bool missingMember = false;
    bool operator==(const ToolArgumentFault &) const = default;

    // The fault as a field's note says it: "person.age must be a number.", "Needs its member “age”.".
    [[nodiscard]] QString text() const;
    // The fault after its field's title, the sentence going on after the colon: "Owner: needs its member “name”.",
    // "Owner: person.age must be a number.".
    [[nodiscard]] QString textAfter(const QString &title) const;
};

// One fault of a call's arguments: the argument (a member of the arguments object) it lies in and where inside it;
// no argument for a fault of the arguments object itself.
struct ToolArgumentsFault {
    QString argument;
    ToolArgumentFault fault;
    bool operator==(const ToolArgumentsFault &) const = default;
};

// Checks a value against a property's JSON Schema (drafts 4 to 7, as tool schemas are written) with a JSON Schema
// validator, every member and item at any depth; the faults found, the innermost first. A schema the validator cannot
// read (a reference to another document, for one), or one the check cannot finish within its bound, checks nothing:
// the server is the judge then.
[[nodiscard]] std::vector<ToolArgumentFault> checkToolArgument(const JSONValue &schema, const JSONValue &value);

struct PreparedToolSchema;

// The one check of a call's whole arguments against the tool's input schema, every member and item at every depth
// (a reference to another part of the schema, "#/$defs/Owner", is followed): the faults of each argument, innermost
// first, the path of each inside its argument. Every text argument, and every text of a list argument, is held to
// toolTextLimit. A required argument that is missing is left out: a form names its needed fields in its own words.
// The schema is read once, when the check is made, for every check of the arguments a form makes as they change.
// Each check ends within a bound of its own, whatever the schema: it counts every use of a schema on a value and
// stops at 20,000 (a union of unions whose every branch fails multiplies them at every level); a server's pattern is
// matched in time linear in the text, with no recursion (RE2), or left to the server, and the patterns of one schema
// share one bound of the memory (and so of the time) compiling them takes, past which they are left to the server.
// A text the tool leaves unbounded is held to the program's own limit, which a fault names as the program's.
class ToolArgumentsCheck {
public:
    explicit ToolArgumentsCheck(const JSONValue &inputSchema);
    ~ToolArgumentsCheck();
    ToolArgumentsCheck(const ToolArgumentsCheck &) = delete;
    ToolArgumentsCheck &operator=(const ToolArgumentsCheck &) = delete;

    struct Outcome {
        std::vector<ToolArgumentsFault> faults;
        // Not all was checked: the schema cannot be read (no object, references that lead round in a loop or out
        // of the document, more than 256 schemas applied to one value one within another, more than 100,000 schemas
        // once its intersections are merged), the check reached its bound, or a value met a part of the schema left
        // to the server (a pattern the program's matcher cannot match as the server does, pattern properties). The
        // server is the judge of the arguments; a form says so. The faults found are faults all the same.
        bool unchecked = false;
    };
    [[nodiscard]] Outcome check(const JSONValue::Object &arguments) const;
    // Whether a schema is read for the check at once (a few milliseconds): one of more than 20,000 values (a
    // generated schema of thousands of properties, a list of thousands of choices, counted as its intersections
    // merge them), or whose patterns run to more than 20,000 characters, is read on a worker, the check made for it
    // there.
    [[nodiscard]] static bool readsAtOnce(const JSONValue &inputSchema);

private:
    std::unique_ptr<PreparedToolSchema> m_prepared;
};

// The faults of one check of `arguments` (ToolArgumentsCheck made for one check).
[[nodiscard]] std::vector<ToolArgumentsFault> checkToolArguments(const JSONValue &inputSchema,
    const JSONValue::Object &arguments);

// The most characters a text argument (or each text of a list argument) carries: its resolved schema's maxLength,
// else the program's own limit for a text it sends (kMaxPromptLength).
[[nodiscard]] qsizetype toolTextLimit(const JSONValue &inputSchema, const QString &name);

// The members the schema of the input schema's argument `name` names (resolved), with those it requires marked: the
// line under a JSON field ("Members: name (needed), nickname, age (needed)"); empty for a schema that names none.
// For a list of objects, the members of its items; for a union of objects, those of each ("Members: name (needed);
// or: company (needed), vat"). In the order the server wrote them (`schemaOrders`, by place in the input schema, as
// MCPTool::schemaMemberOrders has them), the members it does not name after them by name.
[[nodiscard]] QString toolSchemaMembersText(const JSONValue &inputSchema, const QString &name,
    const std::map<QString, QStringList> &schemaOrders = {});

} // namespace tessary
