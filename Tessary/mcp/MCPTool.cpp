#include "Tessary/mcp/MCPTool.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/SchemaResolution.h"

#include <algorithm>

namespace tessary {

namespace {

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
    qsizetype cut = std::max<qsizetype>(longest - 1, 0);
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + u'…';
}

MCPTool MCPTool::fromJSON(const JSONValue &json)
{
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
    if (description)
        object.emplace(QStringLiteral("description"), *description);
    object.emplace(QStringLiteral("inputSchema"), inputSchema);
    return object;
}

QStringList enumValues(const JSONValue &inputSchema, QStringView property)
{
    // The argument as every reader of its schema reads it: a reference followed, a null it may take aside.
    const JSONValue argument = resolvedProperty(inputSchema, property.toString()).schema;
    const JSONValue *allowed = argument.find(u"enum");
    return allowed ? plainTexts(*allowed) : QStringList();
}

QStringList requiredProperties(const JSONValue &inputSchema)
{
    const JSONValue *required = inputSchema.find(u"required");
    return required ? plainTexts(*required) : QStringList();
}

} // namespace tessary
