#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace tessary {

class StoryChatWorkspaceState;

// The open film has no director yet: a film is open and its run state says no director is assigned (unknown is not
// "no").
[[nodiscard]] bool filmHasNoDirector(const StoryChatWorkspaceState &state);
// The director the picker marks as the current one: none when the film has no director, else the one shown.
[[nodiscard]] std::optional<QString> pickerCurrentDirector(const StoryChatWorkspaceState &state);
// The ids of the messages that are a director's open question ("agent_stop"), in message order.
[[nodiscard]] QStringList decisionMessageIDs(const StoryChatWorkspaceState &state);

// Who directs the film on the film screen: the director picked for the open film (set_film_agent, confirmed by the
// reply) or for the film about to be made (into the brief, kept for the account), and the refresh of the director's
// open decision cards whenever the loaded messages change. Installed into its state's steps (install()); the
// picker itself is the screen's. A child of the state; main thread only.
class StoryChatDirectorAssignment final : public QObject {
    Q_OBJECT

public:
    // Makes the assignment of `state` and makes its refreshDecisions the state's step.
    static StoryChatDirectorAssignment *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatDirectorAssignment *of(const StoryChatWorkspaceState &state);

    // The picker's choice. Without an account: MCPClientError::invalidResponse, nothing changed. Without a film:
    // the director is shown, and the brief (when there is one) names it for this account and is kept under
    // "storychat.agentBrief.<scope>"; nothing is sent. With a film: set_film_agent; its errors pass on; a reply that
    // does not name the chosen director is invalidResponse and changes nothing. When the film was closed or
    // switched meanwhile the service made the assignment all the same: no error, nothing changed here (the film's
    // director is read again when it opens).
    QCoro::Task<> applyPickedDirector(AccountDirector director);
    // The open decision cards of the open film's "agent_stop" messages; reset without a film or an account.
    QCoro::Task<> refreshDecisions(CancellationToken token);
    // Makes the shown director the open film's own (the director card's Assign).
    QCoro::Task<> assignShownDirector();

private:
    explicit StoryChatDirectorAssignment(StoryChatWorkspaceState &state);

    QPointer<StoryChatWorkspaceState> m_state;
};

} // namespace tessary
