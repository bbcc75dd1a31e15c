/*
 * Reads and writes the listed tools as JSON, shortens the long texts servers put in them, and
 * answers simple questions about an input schema. Both kinds of shortening go through
 * shownToolText(), so a text kept cut and a text shown cut end the same way. The schema walk
 * returns a value only where something changed, which spares an ordinary schema the rebuilding of
 * its tree.
 */
#include "Tessary/mcp/MCPTool.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/SchemaResolution.h"

#include <algorithm>

namespace tessary {

namespace {

// Anything but an array gives an empty list. Elements without a plain text are skipped, so a
// position in the result need not be the position in the schema.
QStringList plainTexts(const JSONValue &list)
{
    QStringList texts;
    if (const auto *array = list.asArray()) {
        for (const JSONValue &element : *array) {
            if (auto text = element.plainText())
                texts.append(std::move(*text));
        }
    }
    return texts;
}

} // namespace

QString shownToolText(const QString &text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    // One character is left for the "…", so the result never exceeds a `longest` of 1 or more:
    // with 10, a text of 11 keeps 9 and the mark. With 0 the mark stands alone.
    qsizetype cut = std::max<qsizetype>(longest - 1, 0);
    // A cut after a high surrogate would leave half a character, so that half goes too and the
    // result is one shorter.
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + u'…';
}

namespace {

bool isToolText(QStringView name)
{
    return name == u"description" || name == u"title" || name == u"$comment";
}

// `value` with its long texts cut, or none when it holds none (nothing is copied then).
std::optional<JSONValue> cutWithin(const JSONValue &value, int depth)
{
    // As deep as the listing is read: deeper still, nothing more is cut.
    if (depth > 512)
        return std::nullopt;
    if (const JSONValue::Array *elements = value.asArray()) {
        std::optional<JSONValue::Array> changed;
        for (std::size_t index = 0; index < elements->size(); ++index) {
            std::optional<JSONValue> inner = cutWithin((*elements)[index], depth + 1);
            if (!inner)
                continue;
            // The array is copied at the first change only; its indexes stay those of `elements`,
            // which the loop goes on reading.
            if (!changed)
                changed = *elements;
            (*changed)[index] = std::move(*inner);
        }
        return changed ? std::optional(JSONValue(std::move(*changed))) : std::nullopt;
    }
    const JSONValue::Object *members = value.asObject();
    if (!members)
        return std::nullopt;
    std::optional<JSONValue::Object> changed;
    for (const auto &[name, member] : *members) {
        std::optional<JSONValue> inner;
        // These hold values, not prose: a shortened choice would no longer equal the one the
        // server accepts.
        if (name == u"enum" || name == u"const" || name == u"default" || name == u"examples")
            continue;
        // The member must be a string as well as bear the name: a property called "title" under
        // "properties" has a schema as its value, and is walked like any other.
        if (const auto text = member.asString(); text && isToolText(name)) {
            if (text->size() > kLongestKeptToolText)
                inner = JSONValue(shownToolText(*text, kLongestKeptToolText));
        } else {
            inner = cutWithin(member, depth + 1);
        }
        if (!inner)
            continue;
        if (!changed)
            changed = *members;
        changed->insert_or_assign(name, std::move(*inner));
    }
    return changed ? std::optional(JSONValue(std::move(*changed))) : std::nullopt;
}

} // namespace

JSONValue withToolTextsKeptCut(const JSONValue &schema)
{
    std::optional<JSONValue> cut = cutWithin(schema, 0);
    return cut ? std::move(*cut) : schema;
}

MCPTool MCPTool::fromJSON(const JSONValue &json)
{
    // The two member orders are not read here and stay empty; toJSON() does not write them either,
    // so they do not survive a round trip.
    const json::MemberReader reader(json, "MCPTool");
    MCPTool tool;
    tool.name = reader.string("name");
    tool.description = reader.optionalString("description");
    tool.inputSchema = reader.required("inputSchema");
    return tool;
}

JSONValue MCPTool::toJSON() const
{
    JSONValue::Object object;
    object.emplace(QStringLiteral("name"), name);
    // A missing description writes no member, which keeps it distinct from an empty one when read
    // back.
    if (description)
        object.emplace(QStringLiteral("description"), *description);
    object.emplace(QStringLiteral("inputSchema"), inputSchema);
    return object;
}

QStringList enumValues(const JSONValue &inputSchema, QStringView property)
{
    // The argument as every reader of its schema reads it: a reference followed, a null it may take aside.
    const JSONValue argument = resolvedProperty(inputSchema, property.toString()).schema;
    // `allowed` points into `argument`, so the resolved schema has to stay in a local until the
    // texts are taken.
    const JSONValue *allowed = argument.find(u"enum");
    return allowed ? plainTexts(*allowed) : QStringList();
}

QStringList requiredProperties(const JSONValue &inputSchema)
{
    const JSONValue *required = inputSchema.find(u"required");
    return required ? plainTexts(*required) : QStringList();
}

} // namespace tessary
