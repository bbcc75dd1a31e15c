#include "Tessary/mcp/StoryboardObject.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"

namespace tessary {

JSONValue::Object storyboardObject(const MCPCallResult &result)
{
    if (const auto *object = result.payload.asObject(); object && !object->contains(QStringLiteral("content")))
        return *object;
    if (const auto parsed = JSONValue::tryParse(result.text().toUtf8()); parsed && parsed->isObject())
        return *parsed->asObject();
    throw MCPClientError::transport(0, QString::fromUtf8(mcp::texts::kUnreadableStoryboardResponse));
}

} // namespace tessary
