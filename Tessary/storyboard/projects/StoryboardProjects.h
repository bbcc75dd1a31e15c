#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/data/StoryboardScenePage.h"
#include "Tessary/storyboard/projects/StoryboardWorkspaceState.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class MCPClient;
class PaidCall;
class ProviderConnections;

// One storyboard tool call as the client gets it.
struct StoryboardToolCall {
    QString name;
    JSONValue::Object arguments;
    // None: the client's default timeout.
    std::optional<double> timeout;
    bool retryOnLostConnection = false;
    bool shared = false;

    bool operator==(const StoryboardToolCall &) const = default;
};

// The storyboard workspace client: which workspace is in effect and the client of its provider, the project list
// and the open project, creating projects, the wizard's server styles and script-model prices, renaming and web
// links. Every storyboard operation of later parts starts from `currentStoryboardWorkspace()` and
// `storyboardClient()`. The open project's id stays in the core (`model.openStoryboard()`); its loaded content
// lives here and is handed to the core so that the batch runner reads it. A feature object attached after the
// connection features. Main thread only.
class StoryboardProjects final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and tells ProviderConnections which provider is the workspace's
    // (std::logic_error when ProviderConnections is not attached).
    static StoryboardProjects *attach(AppModel &model);
    [[nodiscard]] static StoryboardProjects *of(const AppModel &model);

    // --- Workspace and client
    // The configured workspace, following the selected provider while it is connected and lists every required
    // tool.
    [[nodiscard]] std::optional<WorkspaceConfiguration> currentStoryboardWorkspace() const;
    // Whether the workspace provider's last tool list names the tool of a role; false without a workspace.
    [[nodiscard]] bool storyboardHasTool(const QString &role, const QString &defaultName) const;
    // Where a call of the tool of a role on the open project goes: the workspace, the project's id and the tool's
    // name. None without a workspace or an open project, or when the tool is not listed.
    struct ToolDestination {
        WorkspaceConfiguration workspace;
        QString storyboardID;
        QString toolName;
    };
    [[nodiscard]] std::optional<ToolDestination> toolDestination(const QString &role, const QString &defaultName) const;
    // The client of the workspace's provider, reconnecting once with the kept credential when it changed.
    // Throws MCPClientError::transport(0, text): "The storyboard MCP is missing: ...", "The <title> MCP connection
    // could not be refreshed.", "Connect the <title> MCP service first." (which also selects the workspace
    // provider when no selected provider is connected, and asks for the connection screen when none is), or the
    // recorded connection failure when the credential changed.
    QCoro::Task<std::shared_ptr<MCPClient>> storyboardClient(WorkspaceConfiguration workspace);
    // The same, for background reads that give up quietly: no client instead of an error.
    QCoro::Task<std::shared_ptr<MCPClient>> storyboardClientOrNone(WorkspaceConfiguration workspace);
    // The provider id of the current workspace with the client of storyboardClient; MCPClientError::invalidResponse
    // without a workspace.
    QCoro::Task<std::pair<QUuid, std::shared_ptr<MCPClient>>> currentWorkspaceClient();
    // The tools the provider's server listed last; none before it has answered.
    [[nodiscard]] const std::vector<MCPTool> *serverTools(const QUuid &providerID) const;
    // Whether the keychain holds a credential for the workspace provider; false without a workspace.
    [[nodiscard]] bool storyboardCredentialSaved() const;
    // Whether the keychain's credential of a provider that signs in differs from the one its client was made
    // with (a provider without a client uses none); false for unknown providers and those without authentication.
    [[nodiscard]] bool credentialChanged(const QUuid &providerID) const;

    // --- Project list and selection
    [[nodiscard]] const std::vector<StoryboardProject> &storyboardProjects() const { return m_projects; }
    [[nodiscard]] std::optional<qint64> storyboardProjectsNextOffset() const { return m_nextOffset; }
    // Whether the list has been read from the service: a project opened before that (a film from the sidebar) is
    // listed alone, which is not the service's list.
    [[nodiscard]] bool storyboardProjectsRead() const { return m_projectsRead; }
    // Whether a read of the list's first page is under way.
    [[nodiscard]] bool storyboardProjectsReading() const { return m_projectReads > 0; }
    [[nodiscard]] const StoryboardWorkspaceState &storyboardState() const { return m_state; }
    void setStoryboardState(StoryboardWorkspaceState state);
    [[nodiscard]] std::optional<QString> selectedStoryboardID() const;
    // The loaded project whose id is the open one.
    [[nodiscard]] const StoryboardProject *selectedStoryboardProject() const;
    [[nodiscard]] std::vector<StoryboardProject> storyboardProjects(ProjectOrigin origin) const;
    // Where a project was made: its own origin, else the story chat when it has a thread or is one of the story
    // chat's films, else the storyboard editor.
    [[nodiscard]] ProjectOrigin origin(const StoryboardProject &project) const;
    // The project the storyboard screens show: the open project when it was made as a storyboard, or a story-chat
    // film the person opened as a storyboard; none otherwise (the storyboard home shows).
    [[nodiscard]] const StoryboardProject *storyboardWorkspaceProject() const;
    // The story-chat film the person opened as a storyboard (its project id); the shell sets it and clears it
    // when the storyboards screen is left.
    [[nodiscard]] const std::optional<QString> &storyboardViewOfFilm() const { return m_storyboardViewOfFilm; }
    void setStoryboardViewOfFilm(std::optional<QString> filmID);

    // Loads the first page, keeps or drops the selection and opens the selected project when its scenes are not
    // loaded. Never throws: a cancellation leaves the state idle without a message, other failures show.
    QCoro::Task<> loadStoryboardProjects(CancellationToken cancellation = {});
    // Appends the next page. Never throws; failures show in the status line only.
    QCoro::Task<> loadMoreStoryboardProjects();
    // Opens a project (only refreshes it quietly when it is already open, loaded and ready).
    QCoro::Task<> selectStoryboard(StoryboardProject project);
    void closeStoryboard();
    [[nodiscard]] bool isStoryboardBeingWritten() const;
    // (Re)starts the watch of a storyboard that is still being written.
    void startWatchingStoryboard(const QString &storyboardID);

    // --- The open storyboard's loaded content
    [[nodiscard]] const std::vector<StoryboardScene> &storyboardScenes() const { return m_scenes; }
    [[nodiscard]] const std::vector<StoryboardCharacter> &storyboardCharacters() const { return m_characters; }
    [[nodiscard]] const StoryboardReferenceBoard &storyboardReferenceBoard() const { return m_referenceBoard; }
    [[nodiscard]] const std::vector<StoryboardReferenceCard> &storyboardLibraryReferences() const
    {
        return m_libraryReferences;
    }
    [[nodiscard]] const std::optional<StoryboardProjectSnapshot> &storyboardSnapshot() const { return m_snapshot; }
    [[nodiscard]] const JSONValue::Object &storyboardProjectMetadata() const { return m_projectMetadata; }
    [[nodiscard]] const std::optional<QString> &selectedStoryboardSceneID() const { return m_selectedSceneID; }
    void setStoryboardScenes(std::vector<StoryboardScene> scenes);
    void setStoryboardCharacters(std::vector<StoryboardCharacter> characters);
    void setStoryboardReferenceBoard(StoryboardReferenceBoard board);
    void setStoryboardLibraryReferences(std::vector<StoryboardReferenceCard> references);
    void setStoryboardSnapshot(std::optional<StoryboardProjectSnapshot> snapshot);
    void setStoryboardProjectMetadata(JSONValue::Object metadata);
    void setSelectedStoryboardSceneID(std::optional<QString> sceneID);

    // --- Creation
    // Decides a creation the service prices before it starts (its answer asks for confirmation with
    // "cost_credits"): given the credits that will be sent (the quote as the service named it), true to go on.
    using CreationConfirmation = std::function<QCoro::Task<bool>(double credits)>;
    // Creates a project from the wizard's values under the caller's operation id, reloads the list and opens
    // it. True when created and opened; failures show in the state and the status line. When the service asks for
    // confirmation first, `confirm` decides: the confirmed call repeats the arguments and the operation id with
    // "confirm" and those credits as "expected_cost"; a refusal ends it with the state idle and nothing more sent. An
    // answer asking for confirmation without a readable price, or one no `confirm` can decide, is a failure.
    // The confirmed call goes through `paid` (road "storyboard.create"; none: one keyed by the operation id): its
    // receipt is kept before it is sent, and a lost answer leaves it lost there, the state failed with its text. A
    // lost call held by `paid` is sent again as it was (Check again), with no price asked and no question.
    //
    // With `unpriced`, a creation tool that lists "confirm" (creationAsksPriceFirst) is asked first with "confirm"
    // false, which starts nothing: the service's quote is then the one question (`confirm`); where it names none and
    // makes nothing, `unpriced` decides before the creation itself is sent.
    using UnpricedCreation = std::function<QCoro::Task<bool>()>;
    QCoro::Task<bool> createStoryboard(JSONValue::Object arguments, QString operationID,
        CreationConfirmation confirm = {}, PaidCall *paid = nullptr, UnpricedCreation unpriced = {});
    // Whether the workspace's creation tool lists "confirm": asked with it false, it names its price and starts nothing.
    [[nodiscard]] bool creationAsksPriceFirst() const;
    [[nodiscard]] const std::vector<StoryboardCreationOptionConfiguration> &serverStyles() const { return m_serverStyles; }
    [[nodiscard]] const std::map<QString, ScriptModelPrice> &scriptModelPrices() const { return m_scriptModelPrices; }
    // Reads the server's styles and script-model prices when it lists their tools. Never throws.
    QCoro::Task<> loadCreationOptions();

    // --- Title and web link
    // Renames a project and reloads the list. Throws MCPClientError (invalidResponse without a workspace).
    QCoro::Task<> saveProjectTitle(QString projectID, QString title);
    // The project's page on the service's site, or none.
    [[nodiscard]] std::optional<QUrl> webProjectURL(const StoryboardProject &project) const;

    // --- Opening a storyboard (StoryboardLoading.cpp)
    // Pages the scenes while the status, cast and board are read beside them, publishes what changed, selects a
    // scene and re-reads it in full, then starts the generation polling and continues a saved batch. A quiet load
    // keeps the screen (no loading state, failures only in the status line). A project that is no longer open
    // when the load returns gets nothing published. Never throws.
    QCoro::Task<> loadStoryboard(QString id, std::optional<QString> selectingSceneID, bool quietly);
    // Reloads the open storyboard (not quietly) with its selected scene, then the project list.
    QCoro::Task<> refreshStoryboards();
    // The three side reads of a load, on its client. None when the server does not offer the tool (and, for
    // status and cast, when it answers with an error). Call errors pass on; the board read also fails with the
    // reply's text and with MCPClientError::invalidResponse for a page offset that cannot be followed.
    QCoro::Task<std::optional<JSONValue::Object>> loadProjectStatus(std::shared_ptr<MCPClient> client,
        WorkspaceConfiguration workspace, QString storyboardID, CancellationToken cancellation = {});
    QCoro::Task<std::optional<std::vector<StoryboardCharacter>>> loadStoryboardCharacters(
        std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace, QString storyboardID,
        CancellationToken cancellation = {});
    QCoro::Task<std::optional<StoryboardReferenceBoard>> loadReferenceBoard(std::shared_ptr<MCPClient> client,
        WorkspaceConfiguration workspace, QString storyboardID, CancellationToken cancellation = {});
    // Re-reads one scene in full and puts it in place of the scene with its id. Never throws; failures show.
    QCoro::Task<> reloadScene(StoryboardScene scene);
    // Whether anything of the open storyboard is still being written, assembled, imported or rendered.
    [[nodiscard]] bool hasActiveStoryboardWork() const;
    // Whether a scene's medium is being made or imported (its status, the started generations, the imports).
    [[nodiscard]] bool isSceneBusy(const StoryboardScene &scene, StoryboardMediaType media) const;

    // --- Generation polling and batch completion (StoryboardPolling.cpp)
    // Starts the one polling loop for a storyboard whose loaded scenes have a frame or clip being made; a loop
    // already polling that storyboard goes on, one of another storyboard is replaced. `startedSceneUID` names the
    // scene whose render the caller has just seen started: it is followed whatever the loaded scenes say (a reload
    // answered before the start may have replaced them), and a loop already polling reads the statuses at least
    // once more before it ends.
    void startStoryboardGenerationPolling(const QString &storyboardID, const std::optional<QString> &startedSceneUID = std::nullopt);
    [[nodiscard]] const std::optional<QString> &storyboardGenerationPollingID() const { return m_pollingID; }
    // How many renders have been handed to the polling as started (startedSceneUID above): a loop that finds this
    // changed over its reading and reload reads again rather than end with a render it has not seen.
    [[nodiscard]] quint64 startedRenderCount() const { return m_startedRenders; }
    // Takes the batch's active item off when its generation ended for this target, saves the batch and goes on
    // with the next item after a short pause, or says the batch is complete. Never throws.
    QCoro::Task<> completeStoryboardBatchItem(StoryboardAttachmentTarget target);
    // Writes the batch queue as it is. A failure is logged and said once on the status line ("Vemaris could not save
    // its storyboard batch: " + reason); the queue in memory stays and is written again at its next change.
    void saveStoryboardBatch();
    // The credits the person approved for the running batch (cleared when the batch completes).
    [[nodiscard]] std::optional<double> batchApprovedCredits() const { return m_batchApprovedCredits; }
    void setBatchApprovedCredits(std::optional<double> credits) { m_batchApprovedCredits = credits; }

    // --- Story-chat balance
    // When the story-chat balance was last read; none makes the next refresh ask the service.
    [[nodiscard]] const std::optional<QDateTime> &storyChatBalanceFetchedAt() const { return m_storyChatBalanceFetchedAt; }
    void setStoryChatBalanceFetchedAt(std::optional<QDateTime> at) { m_storyChatBalanceFetchedAt = std::move(at); }

    // --- Seams (later parts and tests replace them)
    // Every storyboard tool call passes here (the client's own callTool when unchanged).
    std::function<QCoro::Task<MCPCallResult>(std::shared_ptr<MCPClient> client, StoryboardToolCall call,
        CancellationToken cancellation)>
        callTool;
    // Reconnects a provider with its kept credential (ProviderConnections' setProviderSecret when unchanged).
    std::function<QCoro::Task<>(QUuid providerID)> reconnectProvider;
    // Stands in for the whole storyboard load (tests of its callers). Empty: the load above.
    std::function<QCoro::Task<>(QString id, std::optional<QString> selectingSceneID, bool quietly)> storyboardLoader;
    // Watches a storyboard while it is written, until done or cancelled. Empty: returns at once.
    std::function<QCoro::Task<>(QString storyboardID, CancellationToken cancellation)> storyboardWatcher;
    // Starts reading the references of these scenes in the background. Empty: nothing is read.
    std::function<void(QString storyboardID, QStringList sceneUIDs)> prefetchSceneReferences;
    // Polls the generation status of a storyboard's busy scenes until they are done or it is cancelled. Empty:
    // returns at once.
    std::function<QCoro::Task<>(QString storyboardID, QSet<QString> sceneUIDs, QString filmTitle,
        CancellationToken cancellation)>
        pollStoryboardGenerations;
    // Whether a project id is one of the story chat's loaded films. Empty: only a thread id tells.
    std::function<bool(const QString &projectID)> isStoryChatFilm;
    // The title of the film open in story chat, handed to the polling (the program installs it). Empty: no title,
    // and a warning in the log.
    std::function<QString()> currentFilmTitle;

signals:
    void projectsChanged();
    void stateChanged();
    void openStoryboardChanged();
    void creationOptionsChanged();
    void storyboardViewOfFilmChanged();

private:
    StoryboardProjects(AppModel &model, ProviderConnections &connections);

    // One call of the common road: an error result throws transport(0, its text).
    QCoro::Task<MCPCallResult> call(std::shared_ptr<MCPClient> client, StoryboardToolCall request,
        CancellationToken cancellation = {});
    // The workspace's client, then `request` on it through call(); none when this object went away during a wait
    // (nothing of it is read then).
    QCoro::Task<std::optional<MCPCallResult>> callOnWorkspace(WorkspaceConfiguration workspace,
        StoryboardToolCall request, CancellationToken cancellation = {});
    QCoro::Task<> reconnect(QUuid providerID);
    void rememberSelection(std::optional<QString> id);
    void resetOpenStoryboard();
    void handContentToCore();
    void showActivity(const QString &text);

    QPointer<AppModel> m_model;
    QPointer<ProviderConnections> m_connections;

    std::vector<StoryboardProject> m_projects;
    std::optional<QString> m_storyboardViewOfFilm;
    std::optional<qint64> m_nextOffset;
    bool m_projectsRead = false;
    int m_projectReads = 0;
    StoryboardWorkspaceState m_state;

    std::vector<StoryboardScene> m_scenes;
    std::vector<StoryboardCharacter> m_characters;
    StoryboardReferenceBoard m_referenceBoard;
    std::vector<StoryboardReferenceCard> m_libraryReferences;
    std::optional<StoryboardProjectSnapshot> m_snapshot;
    JSONValue::Object m_projectMetadata;
    std::optional<QString> m_selectedSceneID;

    std::vector<StoryboardCreationOptionConfiguration> m_serverStyles;
    std::map<QString, ScriptModelPrice> m_scriptModelPrices;
    std::optional<QDateTime> m_storyChatBalanceFetchedAt;
    // The running watch (the core keeps a copy so that teardown cancels it too).
    std::optional<CancellationSource> m_watch;

    // --- Opening a storyboard and polling (StoryboardLoading.cpp, StoryboardPolling.cpp)
    struct SideReads;
    QCoro::Task<> runLoad(QString id, std::optional<QString> selectingSceneID, bool quietly,
        WorkspaceConfiguration workspace, std::shared_ptr<SideReads> reads);
    QCoro::Task<std::vector<StoryboardScene>> readScenePages(std::shared_ptr<MCPClient> client,
        WorkspaceConfiguration workspace, QString id);
    void failLoad(const std::exception_ptr &error, bool quietly);
    // The scenes of the last completed paging and their project: a quiet load that finds them again is unchanged.
    std::vector<StoryboardScene> m_lastBriefScenes;
    std::optional<QString> m_lastBriefStoryboardID;
    // The media links of the scene lists read lately, which a reload mostly finds again.
    SceneLinkMemo m_sceneLinks;
    // The storyboard the polling loop polls (the core keeps its task) and which start it was.
    std::optional<QString> m_pollingID;
    std::optional<CancellationSource> m_pollingTask;
    quint64 m_pollingSerial = 0;
    quint64 m_startedRenders = 0;
    // A batch that could not be saved is saved again at the next change; its failure is shown once.
    bool m_batchSaveOwed = false;
    std::optional<double> m_batchApprovedCredits;
};

} // namespace tessary
