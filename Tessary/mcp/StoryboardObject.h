#pragma once

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"

#include <QByteArray>

namespace tessary {

// The JSON object a storyboard tool answered with: the payload itself when it is an object without "content",
// otherwise the result's text read as JSON, which must be an object. Throws unreadableStoryboardResponse() when it
// is not.
[[nodiscard]] JSONValue::Object storyboardObject(const MCPCallResult &result);

// The two halves of storyboardObject for readers that read the text in place: the payload when it is the answer
// itself (an object without "content"), else nullptr; and the text that is then read, as UTF-8.
[[nodiscard]] const JSONValue::Object *storyboardPayloadObject(const MCPCallResult &result);
[[nodiscard]] QByteArray storyboardText(const MCPCallResult &result);

// MCPClientError::transport(0, "The storyboard MCP returned an unreadable response.")
[[nodiscard]] MCPClientError unreadableStoryboardResponse();

} // namespace tessary
