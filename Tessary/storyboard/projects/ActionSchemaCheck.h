#pragma once

#include "Tessary/mcp/JSONValue.h"

namespace tessary {

// Whether a production action's parameters, exactly as they will be sent, fit the action's current input schema
// (the "input_schema" of a `storychat_action_schema` answer). A strict subset of JSON Schema: "required", no
// parameter the schema does not name (whatever additionalProperties says), "enum", "type" with its bounds
// (maxItems, minItems, items, maxLength in Unicode scalar values, minimum, maximum) and nested objects. A schema
// shape it cannot apply counts against the parameters; keywords it does not know are ignored. Nesting deeper than
// 32 levels (objects in objects, items in items) gives false, so a hostile schema cannot exhaust the stack. Pure;
// any thread.
[[nodiscard]] bool parametersMatch(const JSONValue::Object &parameters, const JSONValue &schema);

} // namespace tessary
