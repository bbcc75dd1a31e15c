#pragma once

#include "Tessary/mcp/MCPCallResult.h"

namespace tessary {

// The JSON object a storyboard tool answered with: the payload itself when it is an object without "content",
// otherwise the result's text read as JSON, which must be an object. Throws MCPClientError::transport(0, "The
// storyboard MCP returned an unreadable response.") when it is not.
[[nodiscard]] JSONValue::Object storyboardObject(const MCPCallResult &result);

} // namespace tessary
