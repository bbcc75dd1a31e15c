#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QStringList>

namespace tessary {

// The definition of a tool the program runs itself for a chat model: {"name", "description", "input_schema":
// {"type": "object", "properties", "required"}} ("required" an empty array when nothing is).
[[nodiscard]] JSONValue clientToolDefinition(const QString &name, const QString &description,
    JSONValue::Object properties, const QStringList &required);

} // namespace tessary
