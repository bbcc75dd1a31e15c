#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

namespace tessary {

class StoryChatWorkspaceState;

// What the film screen does on changes that come from outside its own buttons: another screen asks for a film,
// the service stops answering, the window comes to the front again, the open film is to be reloaded, the account
// changes. A child of the screen's state; main thread only.
class StoryChatChangeHandlers final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kOutageRetryInterval{30};

    // Makes the handlers of `state`, follows the shell's open film and film reloads, the state's window and
    // account, and makes retryWhileOutage the state's outage step.
    static StoryChatChangeHandlers *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatChangeHandlers *of(const StoryChatWorkspaceState &state);

    // A film asked for by its thread id: opened when the film list holds it and it is not the open film already;
    // nothing otherwise (the list has not loaded it yet).
    void followOpenFilmRequest(const std::optional<QString> &request);
    // While the outage lasts and `token` is not cancelled: waits 30 seconds (on the environment's sleeper), then
    // Retries. The state starts it again, cancelling it, whenever the outage begins or ends.
    QCoro::Task<> retryWhileOutage(CancellationToken token);
    // The window became active (or inactive): during an outage an active window Retries at once.
    void windowStateChanged(bool active);
    // The open film is to be read again: its idea state is reloaded, unless the person's film settings are unsaved
    // or being saved.
    void reloadIdeaOnFilmRefresh();
    // Another account: the idea state, the open film, its director, the film list with its next offset, the
    // messages and the navigation are cleared, in that order.
    void resetForAccountChange();

private:
    explicit StoryChatChangeHandlers(StoryChatWorkspaceState &state);

    QPointer<StoryChatWorkspaceState> m_state;
};

} // namespace tessary
