#pragma once

#include "Tessary/directors/DirectorTools.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tessary {

class Clock;

// One production document of a film (its "project_settings", say) read whole: the film's story-chat thread
// (storychat_ensure_thread), then the document through the production reader in that thread. `call` reaches the
// workspace tools for `scope`; `clock` times the read (the system clock when none is given); `parameters` and
// `token` go to the reader. Throws what the thread's call or the reader throws, and MCPClientError::invalidResponse
// for an answer without a thread id of a readable kind (text, a number or a Boolean).
[[nodiscard]] QCoro::Task<JSONValue> readFilmDocument(ScopedToolCall call, QString scope, QString storyboardID,
    QString resource, std::shared_ptr<const Clock> clock, JSONValue::Object parameters = {},
    CancellationToken token = {});

} // namespace tessary
