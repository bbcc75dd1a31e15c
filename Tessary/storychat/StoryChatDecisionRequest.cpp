/*
 * Tells whether a session is free for a new request and builds the intent that carries a
 * decision's command; neither function changes the session.
 */
#include "Tessary/storychat/StoryChatDecisionRequest.h"

#include "Tessary/storychat/StoryChatSession.h"

namespace tessary {

bool storyChatSessionCanTakeRequest(const StoryChatSession &session, const std::optional<QString> &scope)
{
    // Without a scope the last test passes by itself, so only the pending and running states
    // count.
    return !session.pending() && !session.running() && (!scope || session.scope() == scope);
}

StoryChatIntent decisionCommandIntent(const QString &scope, const QString &threadID, const QString &command,
    const std::optional<QString> &model, const std::optional<QString> &creativity)
{
    StoryChatIntent intent;
    intent.scope = scope;
    intent.content = command;
    intent.threadID = threadID;
    intent.model = model;
    intent.creativity = creativity;
    return intent;
}

} // namespace tessary
