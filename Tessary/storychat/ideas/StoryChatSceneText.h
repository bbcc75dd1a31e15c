#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

namespace tessary {

// The summary text of one scene of a film, as a scene card shows it and as the scene loading tells a scene
// without text: the first non-blank of "scene_text", "text_preview", "description", "action", "summary",
// "image_prompt" (trimmed); else the lines of its "dialogue" ("speaker: text", or the text alone); else the first
// 600 characters of its trimmed "prompt_preview"; else empty (always for a value that is not an object). Pure;
// any thread.
[[nodiscard]] QString storyChatSceneText(const JSONValue &scene);

} // namespace tessary
