#pragma once

#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModelHooks.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QCoroTask>
#include <QObject>
#include <QDateTime>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace tessary {

class KeychainStore;
class LibraryState;
class MCPClient;
class OpenStoryboard;
class SavedWork;

// The model's own failure: the configuration needed to start could not be read.
class AppModelError : public std::runtime_error {
public:
    enum class Case { configurationUnavailable };
    AppModelError(Case which, QString reason);
    [[nodiscard]] Case which() const { return m_case; }
    // "Tessary configuration could not be loaded: <reason>"
    [[nodiscard]] QString message() const;

private:
    Case m_case;
    QString m_reason;
};

// The configured storyboard workspace: the first enabled workspace of kind "storyboard", else the built-in one for
// the first enabled managed provider with the storyboard role (id and kind "storyboard", title "Storyboards",
// requiring "list_films", "read_scenes" and "film_status"); none when neither exists. The workspace in effect
// follows the selected provider (StoryboardProjects::currentStoryboardWorkspace).
[[nodiscard]] std::optional<WorkspaceConfiguration> storyboardWorkspace(const TessaryRemoteConfiguration &configuration);

// The central state object: the providers and their clients, the configuration, the status line and the
// Create screen's state, with small components for the library (`library()`), the saved work (`savedWork()`)
// and the open storyboard (`openStoryboard()`). Built once by the composition root from an AppEnvironment;
// later parts of the program attach feature objects of their own (`addFeature`, `feature<T>()`, torn down in
// reverse order) and install the operations the core's own steps call in `hooks()`.
// Main thread only; its coroutines interleave only at co_await.
class AppModel final : public QObject {
    Q_OBJECT

public:
    // Builds the model in a fixed order (stores, configuration, providers, selection, welcome decision, launch
    // tasks). Throws AppModelError when neither the cached nor the built-in configuration can be read.
    explicit AppModel(AppEnvironment environment, QObject *parent = nullptr);
    // Cancels the model's long-running tasks, generation and storyboard work first, the refresh loop last.
    ~AppModel() override;

    // The live model, or nothing before it is built and after it is gone.
    [[nodiscard]] static AppModel *current();

    [[nodiscard]] const AppEnvironment &environment() const { return m_environment; }
    [[nodiscard]] const KeychainStore &keychain() const { return *m_keychain; }
    [[nodiscard]] AppModelHooks &hooks() { return m_hooks; }
    [[nodiscard]] const DataFolders &folders() const { return m_folders; }
    // The current time from the environment's clock, and the same as the stores' clock.
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] std::function<QDateTime()> storeClock() const;
    // A fixed sentence in the interface language (the configuration's table first, then the application's).
    [[nodiscard]] QString localized(const QString &text) const;

    // --- Components
    [[nodiscard]] LibraryState &library() { return *m_library; }
    [[nodiscard]] const LibraryState &library() const { return *m_library; }
    [[nodiscard]] SavedWork &savedWork() { return *m_savedWork; }
    [[nodiscard]] const SavedWork &savedWork() const { return *m_savedWork; }
    [[nodiscard]] OpenStoryboard &openStoryboard() { return *m_openStoryboard; }
    [[nodiscard]] const OpenStoryboard &openStoryboard() const { return *m_openStoryboard; }

    // Feature objects of later parts of the program, owned by the model and deleted in reverse order of
    // attaching.
    void addFeature(QObject *feature);
    template<typename T>
    [[nodiscard]] T *feature() const
    {
        for (QObject *object : m_features) {
            if (auto *found = qobject_cast<T *>(object))
                return found;
        }
        return nullptr;
    }

    // Starts the restore of saved work and the configuration refresh loop (construction does it unless the
    // environment says not to; integration tests call it themselves).
    void startLaunchTasks();
    // Whether the welcome screen is due: false as soon as one provider, in order, has a readable stored
    // credential. Reads the keychain.
    [[nodiscard]] bool decideRequiresWelcome() const;

    // --- Providers
    [[nodiscard]] const std::vector<MCPProvider> &providers() const { return m_providers; }
    void setProviders(std::vector<MCPProvider> providers);
    [[nodiscard]] const MCPProvider *provider(const QUuid &id) const;
    [[nodiscard]] QUuid selectedProviderID() const { return m_selectedProviderID; }
    void setSelectedProviderID(const QUuid &id);
    [[nodiscard]] const std::map<QUuid, ConnectionStatus> &connectionStatus() const { return m_connectionStatus; }
    void setConnectionStatus(const QUuid &id, std::optional<ConnectionStatus> status);
    [[nodiscard]] const std::map<QUuid, std::shared_ptr<MCPClient>> &clients() const { return m_clients; }
    void setClient(const QUuid &id, std::shared_ptr<MCPClient> client);
    [[nodiscard]] bool hasClient(const QUuid &id) const { return m_clients.count(id) > 0; }
    // The provider's keychain item read as a stored credential; none when absent or unreadable.
    [[nodiscard]] std::optional<MCPStoredCredential> storedCredential(const QUuid &providerID) const;
    // Whether a provider can be connected without asking anything: it needs no sign-in, or its credential is
    // kept. Reads the keychain each time.
    [[nodiscard]] bool isConnectable(const QUuid &providerID) const;

    // --- Configuration
    [[nodiscard]] const TessaryRemoteConfiguration &configuration() const { return m_configuration; }
    // Installs a configuration; the memo of generation sources is emptied.
    void setConfiguration(TessaryRemoteConfiguration configuration);
    [[nodiscard]] const ConfigurationStatus &configurationStatus() const { return m_configurationStatus; }
    void setConfigurationStatus(ConfigurationStatus status);
    [[nodiscard]] std::map<CreationKind, std::vector<GenerationSourceOption>> &generationSourcesMemo()
    {
        return m_generationSourcesMemo;
    }

    // Fetches the server's configuration and installs it unless its revision is older than the one in use.
    // Never throws.
    QCoro::Task<> refreshConfiguration();
    // Sleeps max(refresh interval, 60 s) on the environment's sleeper, refreshes, and again, until `token` is
    // cancelled or the model is gone.
    static QCoro::Task<> configurationRefreshLoop(QPointer<AppModel> model, CancellationToken token);

    // --- Status line and welcome
    [[nodiscard]] const QString &activityText() const { return m_activityText; }
    // Shows a sentence, translated when the configuration or the application's tables know it.
    void setActivityText(const QString &text);
    [[nodiscard]] bool requiresWelcome() const { return m_requiresWelcome; }
    void setRequiresWelcome(bool value);
    [[nodiscard]] bool showsFirstFilmIntro() const { return m_showsFirstFilmIntro; }
    void setShowsFirstFilmIntro(bool value);
    [[nodiscard]] bool showingConnection() const { return m_showingConnection; }
    void setShowingConnection(bool value);
    [[nodiscard]] bool showingQuote() const { return m_showingQuote; }
    void setShowingQuote(bool value);

    // --- Create
    [[nodiscard]] const GenerationDraft &draft() const { return m_draft; }
    void setDraft(GenerationDraft draft);
    [[nodiscard]] const GenerationState &generationState() const { return m_generationState; }
    void setGenerationState(GenerationState state);
    // Whose work the generation state tells of, named by each run as it begins: a Create page's run of `createPage`,
    // or (none) the storyboard's own work (a scene's frame or clip, a portrait, a reference), which no Create page
    // shows as its own. Before any run has named itself, every page shows the state.
    void setGenerationOwner(std::optional<CreationKind> createPage);
    // Whether the Create page of `page` shows the generation state as its own.
    [[nodiscard]] bool generationStateIsOfPage(CreationKind page) const;
    // Whether the generation state tells of the storyboard's own work (a run named itself so).
    [[nodiscard]] bool generationStateIsStoryboardWork() const;

    // --- Restore and resume
    // The first launch task: the earlier build's data, the library snapshot, the three queues, one refresh, the
    // providers saved work needs, the resumes, then every other kept connection. Never throws.
    QCoro::Task<> restoreSavedWork();

    // --- Tasks (cancelled at teardown in this order)
    // The one generation run in progress (a new start cancels it).
    [[nodiscard]] const std::optional<CancellationSource> &generationTask() const { return m_generationTask; }
    void setGenerationTask(std::optional<CancellationSource> task);
    void setStoryboardRefreshTask(std::optional<CancellationSource> task);
    void setStoryboardGenerationPollingTask(std::optional<CancellationSource> task);
    // The refresh loop's token while the loop is kept (none under the test flag until launch tasks start).
    [[nodiscard]] std::optional<CancellationToken> configurationRefreshToken() const
    {
        return m_configurationRefreshTask ? std::optional(m_configurationRefreshTask->token()) : std::nullopt;
    }

    // --- Quit
    // The general chat removed from the list whose deletion has not reached the service yet.
    [[nodiscard]] const std::optional<QString> &pendingChatDeleteID() const { return m_pendingChatDeleteID; }
    void setPendingChatDeleteID(std::optional<QString> id);
    // Work a feature wants finished before the program ends (a chat deletion, a credential revocation): whether
    // some is pending now, and the task that finishes it. Both are asked only while the model lives.
    struct QuitWork {
        std::function<bool()> pending;
        std::function<QCoro::Task<>()> finish;
        // Finished once every other work has ended (what still relies on the others' last messages going out).
        bool last = false;
    };
    // Adds a feature's quit work; it is asked at every quit for the model's life.
    void addQuitWork(QuitWork work);
    // Whether any feature has work pending that a quit should wait for.
    [[nodiscard]] bool hasPendingQuitWork() const;
    // Finishes every pending quit work side by side and returns once all have ended (a failure of one ends only
    // that one). Unbounded: the quit bounds its wait.
    QCoro::Task<> finishPendingWork();

    // --- Settings window
    // The selected tab of the settings window ("general", "account", "spending", "notifications", "defaults",
    // "connections"); setting it selects that tab, also while the window is open.
    [[nodiscard]] const QString &settingsTab() const { return m_settingsTab; }
    void setSettingsTab(const QString &tab);
    // Asks the shell to bring its settings window forward (showing `tab` when given).
    void openSettingsWindow(const std::optional<QString> &tab = std::nullopt);

signals:
    void providersChanged();
    void connectionStatusChanged();
    void configurationChanged();
    void configurationStatusChanged();
    void activityTextChanged();
    void welcomeChanged();
    void generationChanged();
    void settingsTabChanged();
    void settingsWindowRequested();

private:
    void loadProviders();
    void selectInitialProvider();

    AppEnvironment m_environment;
    AppModelHooks m_hooks;
    QList<QObject *> m_features;
    std::unique_ptr<KeychainStore> m_keychain;
    DataFolders m_folders;

    std::unique_ptr<LibraryState> m_library;
    std::unique_ptr<SavedWork> m_savedWork;
    std::unique_ptr<OpenStoryboard> m_openStoryboard;

    std::vector<MCPProvider> m_providers;
    QUuid m_selectedProviderID;
    std::map<QUuid, ConnectionStatus> m_connectionStatus;
    std::map<QUuid, std::shared_ptr<MCPClient>> m_clients;

    TessaryRemoteConfiguration m_configuration;
    ConfigurationStatus m_configurationStatus;
    std::map<CreationKind, std::vector<GenerationSourceOption>> m_generationSourcesMemo;

    QString m_activityText;
    bool m_requiresWelcome = true;
    bool m_showsFirstFilmIntro = false;
    bool m_showingConnection = false;
    bool m_showingQuote = false;

    GenerationDraft m_draft;
    GenerationState m_generationState;
    // Unset: no run has named itself; set to none: the storyboard's work.
    std::optional<std::optional<CreationKind>> m_generationOwner;

    std::optional<QString> m_pendingChatDeleteID;
    std::vector<QuitWork> m_quitWork;
    QString m_settingsTab = QStringLiteral("general");

    std::optional<CancellationSource> m_generationTask;
    std::optional<CancellationSource> m_storyboardRefreshTask;
    std::optional<CancellationSource> m_storyboardGenerationPollingTask;
    std::optional<CancellationSource> m_configurationRefreshTask;
    // Every configuration fetch of this model listens to it; cancelled at teardown so that no fetch writes the
    // cache for a model that is gone.
    CancellationSource m_configurationFetch;
};

} // namespace tessary
