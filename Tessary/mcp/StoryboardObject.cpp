/*
 * Reads one JSON object out of a tool result, payload first and text second, and throws only when
 * neither gives one.
 */
#include "Tessary/mcp/StoryboardObject.h"

#include "Tessary/mcp/MCPTexts.h"

namespace tessary {

JSONValue::Object storyboardObject(const MCPCallResult &result)
{
    if (const auto *object = storyboardPayloadObject(result))
        return *object;
    if (const auto parsed = JSONValue::tryParse(storyboardText(result)); parsed && parsed->isObject())
        return *parsed->asObject();
    throw unreadableStoryboardResponse();
}

const JSONValue::Object *storyboardPayloadObject(const MCPCallResult &result)
{
    // The pointer is borrowed from the payload, so it must not outlive `result`; storyboardObject
    // copies the object instead.
    const auto *object = result.payload.asObject();
    return object && !object->contains(QStringLiteral("content")) ? object : nullptr;
}

QByteArray storyboardText(const MCPCallResult &result)
{
    return result.text().toUtf8();
}

MCPClientError unreadableStoryboardResponse()
{
    return MCPClientError::transport(0, QString::fromUtf8(mcp::texts::kUnreadableStoryboardResponse));
}

} // namespace tessary
