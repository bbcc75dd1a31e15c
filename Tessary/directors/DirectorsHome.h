#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AccountAgentCatalogue;
class AppModel;

// What the directors home shows, by the first that holds: no account, an error (also over a list), the list, the
// reconnecting note, the loading note, the empty state.
enum class DirectorsHomeState { connect, error, list, reconnecting, loading, empty };
[[nodiscard]] DirectorsHomeState directorsHomeState(bool hasScope, bool hasError, bool hasAgents, bool reconnecting,
    bool loading);

// The director the home prefers: the one last picked there, else the account's default one, else the first.
[[nodiscard]] std::optional<AccountDirector> preferredDirector(const std::vector<AccountDirector> &agents,
    const std::optional<QString> &chosenID);

// A director picked on the home with what goes into its brief; its identity keys the brief sheet.
struct DirectorSelection {
    AccountDirector agent;
    QString scope;
    QString manner;
    QString idea; // trimmed
    QString style;
    std::optional<qint64> seconds;

    [[nodiscard]] QString identity() const { return scope + u'.' + agent.id; }
};

// A film without a director: an empty direction and the standard brief.
[[nodiscard]] StoryChatBrief briefWithoutDirector();

// What the style sheet hands to the new-storyboard wizard: the chosen style and the idea, told apart by its id.
struct StoryboardPreset {
    QUuid id;
    JSONValue style;
    QString idea;
    bool operator==(const StoryboardPreset &) const = default;
};

// The hand-over fields through which other screens ask the directors home for a director's brief (the director's
// task, or "default" for the home's preferred director) with an idea, a length and a visual style, and through
// which the style sheet hands a preset to the new-storyboard wizard. The receiving screen takes a request up and
// clears it. It also owns the account's directors (one catalogue for the program) and loads them: on request, again
// after a reconnect of the workspace, and every 30 s during an outage until the outage ends. A feature object.
// Main thread only.
class DirectorsHome final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once.
    static DirectorsHome *attach(AppModel &model);
    [[nodiscard]] static DirectorsHome *of(const AppModel &model);

    [[nodiscard]] const std::optional<QString> &directorRequest() const { return m_directorRequest; }
    [[nodiscard]] const std::optional<QString> &directorIdea() const { return m_directorIdea; }
    [[nodiscard]] const std::optional<qint64> &directorSeconds() const { return m_directorSeconds; }
    [[nodiscard]] const std::optional<QString> &directorStyle() const { return m_directorStyle; }
    // Sets the four director fields at once (one `directorRequestChanged`).
    void requestDirector(std::optional<QString> request, std::optional<QString> idea, std::optional<qint64> seconds,
        std::optional<QString> style);
    // The directors home took the request: the four fields are cleared together.
    void clearDirectorRequest();

    [[nodiscard]] const std::optional<StoryboardPreset> &storyboardPreset() const { return m_storyboardPreset; }
    void setStoryboardPreset(std::optional<StoryboardPreset> preset);

    // Takes up a pending director request for the directors listed (none: it waits for them): the asked director
    // (by task; "default" or an unknown task: the preferred one) becomes `chosenID`, and with an account the
    // selection of its brief comes back. The four request fields are cleared once taken.
    std::optional<DirectorSelection> takeDirectorRequest(const std::vector<AccountDirector> &agents,
        const std::map<QString, QString> &manners, std::optional<QString> &chosenID,
        const std::optional<QString> &scope);

    // The account's directors; made on first use.
    [[nodiscard]] AccountAgentCatalogue &catalogue();
    // The signed-in account's scope; none without one.
    [[nodiscard]] std::optional<QString> accountScope() const;
    [[nodiscard]] bool isWorkspaceConnecting() const;
    // Loads the directors of the signed-in account (reconnecting the workspace first when asked); without an
    // account the catalogue is emptied. Never throws.
    QCoro::Task<> load(bool reconnect);
    // Connects the workspace provider again with its stored credential.
    QCoro::Task<> reconnectWorkspace();
    // How long the outage loop waits between tries.
    std::chrono::milliseconds outageRetry{30000};
    // The number of loads the outage loop started (for the tests).
    [[nodiscard]] int outageRetries() const { return m_outageRetries; }

signals:
    void directorRequestChanged();
    void storyboardPresetChanged();

private:
    explicit DirectorsHome(AppModel &model);
    // While the catalogue reports an outage: waits, reconnects and loads again, until the outage ends.
    QCoro::Task<> watchOutage(int generation);

    QPointer<AppModel> m_model;
    std::optional<QString> m_directorRequest;
    std::optional<QString> m_directorIdea;
    std::optional<qint64> m_directorSeconds;
    std::optional<QString> m_directorStyle;
    std::optional<StoryboardPreset> m_storyboardPreset;
    AccountAgentCatalogue *m_catalogue = nullptr;
    // Counts the outage's starts: a loop of an earlier outage ends.
    int m_outageGeneration = 0;
    bool m_watching = false;
    int m_outageRetries = 0;
};

} // namespace tessary
