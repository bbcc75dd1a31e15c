#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <chrono>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class StoryChatWorkspaceState;

// "The assigned agent is unavailable. Choose another director." in the interface language.
[[nodiscard]] QString unavailableDirectorText();

// Who directs the open film, or the new film of the brief, as the two director replies tell it.
struct DirectorResolution {
    std::optional<AccountDirector> agent;
    // The unavailable-director text when a director was asked for and none of the account's fits.
    std::optional<QString> error;
    // The brief pointed at the account's own director made for its task (that task is no longer offered).
    std::optional<DirectorBriefDraft> draft;
    bool operator==(const DirectorResolution &) const = default;
};

// The director from a list_agents reply (own directors under "agents", offered ones under "available"; entries
// that do not read are skipped) and, with a film, its read_agent_complexity reply ("agent_id" as plain text).
// With a film: the own director whose id the film names; none and no text when it names none. Without a film:
// only a brief chosen in `scope` counts: the own director its id names, else (for a brief made for a task) the
// offered director of that task, else the first own director of that task, to which the brief is then pointed.
[[nodiscard]] DirectorResolution resolveDirector(const JSONValue::Object &directors,
    const std::optional<JSONValue::Object> &filmAssignment, const std::optional<DirectorBriefDraft> &draft,
    const QString &scope);

// The director check of the film screen, installed into its state's steps (install()). It fills the state's agent,
// agentLoading and agentError: for the open film from the film's assigned director, without a film from the brief's.
// Only the newest check changes anything, and only while the account and the open film are the ones it started
// with; a lost connection raises the outage instead of a text. It also runs the open film's refreshes whenever
// another film is selected (idea, director, balance, director run), checks again when the account's directors
// change, and answers the shell's request for the director picker while no request is pending. Lives as a child of
// the state. Main thread only.
class StoryChatDirectorCheck final : public QObject {
    Q_OBJECT

public:
    // How often a director run that goes on is asked for its status.
    static constexpr std::chrono::milliseconds kRunFollowInterval{5000};

    // Makes the check for `state` and puts loadAgent and the selected film's refreshes into its steps (wrapping
    // the selected-film step already there, whose messages it passes on).
    static StoryChatDirectorCheck *install(StoryChatWorkspaceState &state);

    // Never throws.
    QCoro::Task<> loadAgent();
    // The idea, the director and the balance (each named in the navigation's loading set while it runs) and the
    // director run of the selected film, side by side. Never throws.
    QCoro::Task<> loadSelectedFilm();
    // The director run of the selected film under the current account. Never throws. A run that goes on is then
    // followed: asked again every kRunFollowInterval for as long as the film stays open (on every page of the
    // film screen) until it ends, and then the film, its place in the film list and the balance are read again.
    QCoro::Task<> refreshAgentRun();
    // Whether a run is being followed.
    [[nodiscard]] bool followingRun() const { return m_follow.isRunning(); }
    // The check and then the director run (the account's directors changed).
    QCoro::Task<> reloadDirectorAndRun();
    // The picker, unless a request is pending.
    void openDirectorPicker();

    // How many checks have started.
    [[nodiscard]] quint64 checksStarted() const { return m_checks; }

private:
    explicit StoryChatDirectorCheck(StoryChatWorkspaceState &state);

    [[nodiscard]] QString interfaceLanguage() const;
    void followRun(const QString &storyboardID);
    QCoro::Task<> filmAfterRun(QString storyboardID);

    StoryChatWorkspaceState *m_state;
    QPointer<AppModel> m_model;
    quint64 m_checks = 0;
    TaskSlot m_follow;
    QString m_followedFilm;
};

} // namespace tessary
