#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tessary {

class WorkspaceToolHub;

// The thread id of a storychat_ensure_thread answer: a string as it is, a number's plain text, a Boolean's word.
// Throws MCPClientError::invalidResponse when it is missing or of another kind.
[[nodiscard]] QString ensuredThreadID(const JSONValue::Object &answer);

// The film's story-chat thread: storychat_ensure_thread asked for `storyboardID` and the thread id read from the
// answer (ensuredThreadID). Throws what the call throws, and MCPClientError::invalidResponse for an answer without
// a readable id.
[[nodiscard]] QCoro::Task<QString> askFilmThread(WorkspaceToolCaller call, QString storyboardID);
// The same through a caller that takes the account scope at each call.
[[nodiscard]] QCoro::Task<QString> askFilmThread(ScopedWorkspaceToolCaller call, QString storyboardID, QString scope);
// The same through the hub, for the account `scope` names. The hub must outlive the call.
[[nodiscard]] QCoro::Task<QString> askFilmThread(WorkspaceToolHub &hub, QString storyboardID, QString scope);

// As askFilmThread through the hub, but none when the call or its answer fails (the caller asks again later).
[[nodiscard]] QCoro::Task<std::optional<QString>> ensureFilmThread(WorkspaceToolHub &hub, QString storyboardID,
    QString scope);

// A caller of `call` for the one account `scope` names.
[[nodiscard]] WorkspaceToolCaller callerForScope(ScopedWorkspaceToolCaller call, QString scope);

} // namespace tessary
