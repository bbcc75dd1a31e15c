#pragma once

#include "Tessary/storychat/StoryChatIntent.h"

#include <QString>

#include <optional>

namespace tessary {

class StoryChatSession;

// Whether the session can take a new request now: none is pending and none runs. A director's decision is resolved
// only then, so that the command its resolution returns never meets a session that must refuse it.
// With a scope, the session must also be in that scope (a request of another account would be refused).
[[nodiscard]] bool storyChatSessionCanTakeRequest(const StoryChatSession &session,
    const std::optional<QString> &scope = std::nullopt);

// The request that sends a resolved decision's command to the director of a thread: a fresh id (its op_id, kept
// across retries of the same command), the scope and thread captured when the resolution began, the command as its
// text, and the chat model and creativity the screen uses now; nothing else.
[[nodiscard]] StoryChatIntent decisionCommandIntent(const QString &scope, const QString &threadID,
    const QString &command, const std::optional<QString> &model, const std::optional<QString> &creativity);

} // namespace tessary
