#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One tool a server lists.
struct MCPTool {
    QString name;
    std::optional<QString> description;
    // The JSON Schema of the arguments as the server sent it (any JSON value).
    JSONValue inputSchema;
    // The names of the schema's properties in the order the server wrote them (a JSON value keeps an object's
    // members sorted); empty when it was not told.
    QStringList propertyOrder;
    // The order the server wrote every object of the schema in, by place ("/properties" the properties themselves,
    // "/properties/person/properties" those of an object property); empty when it was not told.
    std::map<QString, QStringList> schemaMemberOrders;

    bool operator==(const MCPTool &) const = default;
    friend size_t qHash(const MCPTool &tool, size_t seed = 0)
    {
        return qHashMulti(seed, tool.name, tool.description.value_or(QString()), tool.description.has_value(),
                          tool.inputSchema);
    }

    // Throws JSONDecodeError ("inputSchema" is required, of any kind).
    static MCPTool fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// The most characters of a server's own text (a tool's description, a field's title, help or choice) a view shows: a
// listing may hold a description of megabytes, which a label would lay out for many seconds at every showing.
inline constexpr qsizetype kLongestShownToolText = 2000;

// A server's text as a view shows it: as written up to `longest` characters, else cut there (never inside a
// character) and ended with "…".
[[nodiscard]] QString shownToolText(const QString &text, qsizetype longest = kLongestShownToolText);

// The most characters of a server's own text (a tool's description, the descriptions and titles in its schema) the
// program keeps of a listing: a service of hundreds of tools may describe each in a megabyte, which kept whole would
// cost hundreds of megabytes at every start. A longer text is kept cut (as shownToolText cuts it).
inline constexpr qsizetype kLongestKeptToolText = 10000;
// An input schema with every description, title and comment longer than kLongestKeptToolText cut (the values it
// holds as data, "enum", "const", "default", "examples", as they are); the schema itself when none is.
[[nodiscard]] JSONValue withToolTextsKeptCut(const JSONValue &schema);

// A tool of a server's listing that cannot be offered, with why: it is no readable description, has no name or one
// longer than 128 characters, another tool has its name, it says nothing of what it takes (no input schema object),
// it runs only as a task, the listing holds more than 256 tools, or it nests deeper than the listing can be read
// with it (its schema, as a rule). `name` is as the server gave it, cut to 128 characters; empty for none.
struct MCPLeftOutTool {
    enum class Reason { unreadable, noName, nameTooLong, sameName, noInputSchema, taskOnly, tooMany, tooDeep };
    QString name;
    Reason reason = Reason::unreadable;
    bool operator==(const MCPLeftOutTool &) const = default;
};

// What the handshake and the tool listing tell about a server.
struct MCPServerInfo {
    QString name;
    std::optional<QString> version;
    std::optional<QString> instructions;
    std::vector<MCPTool> tools;
    // The tools of the listing that could not be read, in the listing's order: the server is still used without them.
    std::vector<MCPLeftOutTool> leftOut;
    // Whether the listing still pointed to a further page after the last one read (20 at most): only the tools of the
    // pages read are offered.
    bool toolListCut = false;

    bool operator==(const MCPServerInfo &) const = default;
    friend size_t qHash(const MCPServerInfo &info, size_t seed = 0)
    {
        seed = qHashMulti(seed, info.name, info.version.value_or(QString()), info.version.has_value(),
                          info.instructions.value_or(QString()), info.instructions.has_value());
        return qHashRange(info.tools.begin(), info.tools.end(), seed);
    }
};

// The allowed values of one argument of an input schema: schema.properties[property].enum (resolved, as
// resolvedProperty reads it: through a reference or a union with null), each element in its
// plain text form (strings as they are, numbers without grouping, bools "true"/"false"; objects, arrays and null
// left out). They are sent back as argument values, so they never take the locale's number form. Empty when the
// schema names none.
[[nodiscard]] QStringList enumValues(const JSONValue &inputSchema, QStringView property);
// The names of the required arguments (schema.required, plain text as above); empty when none.
[[nodiscard]] QStringList requiredProperties(const JSONValue &inputSchema);

} // namespace tessary
