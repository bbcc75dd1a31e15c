/*
 * Assembles the JSON description of one tool from its name, description, parameter schemas and
 * required names.
 */
#include "Tessary/mcp/ClientToolDefinition.h"

namespace tessary {

JSONValue clientToolDefinition(const QString &name, const QString &description, JSONValue::Object properties,
    const QStringList &required)
{
    JSONValue::Array requiredNames;
    for (const QString &each : required)
        requiredNames.emplace_back(each);
    // Names in `required` are not checked against the keys of `properties`; keeping the two in
    // step is the caller's job.
    return JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue(name)},
        {QStringLiteral("description"), JSONValue(description)},
        {QStringLiteral("input_schema"),
            JSONValue(JSONValue::Object{{QStringLiteral("type"), JSONValue("object")},
                {QStringLiteral("properties"), JSONValue(std::move(properties))},
                {QStringLiteral("required"), JSONValue(std::move(requiredNames))}})}});
}

} // namespace tessary
