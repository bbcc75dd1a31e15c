#pragma once

#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModelHooks.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWorkRecords.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace tessary {

class KeychainStore;
class MCPClient;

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

// One page of a provider's account library.
struct ProviderLibraryPage {
    std::vector<GeneratedAsset> assets;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    std::optional<qint64> totalCount;
    std::optional<ConnectedAccountProfile> profile;
    bool operator==(const ProviderLibraryPage &) const = default;
};

// The storyboard workspace in effect: the first enabled workspace of kind "storyboard", else one made for the
// first enabled managed provider with the storyboard role (id and kind "storyboard", title "Storyboards");
// none when neither exists.
[[nodiscard]] std::optional<WorkspaceConfiguration> currentStoryboardWorkspace(const TessaryRemoteConfiguration &configuration);

// A running task the model may cancel: the cancelling end of its token and which start it was.
struct ModelTask {
    std::uint64_t serial = 0;
    CancellationSource source;
};

// The central state object: the providers and their clients, the configuration, the local stores, saved work
// and the status line. Built once by the application from an AppEnvironment; later parts of the program attach
// feature objects of their own (`addFeature`, `feature<T>()`) and install their operations in `hooks()`.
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

    // Feature objects of later parts of the program, owned by the model and deleted in reverse order of adding.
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

    // --- Library
    [[nodiscard]] AssetStore &assetStore() { return *m_assetStore; }
    [[nodiscard]] const std::vector<GeneratedAsset> &assets() const { return m_assets; }
    void setAssets(std::vector<GeneratedAsset> assets);
    [[nodiscard]] std::optional<QUuid> selectedAssetID() const { return m_selectedAssetID; }
    void setSelectedAssetID(std::optional<QUuid> id);
    [[nodiscard]] const std::vector<GeneratedAsset> &remoteLibraryAssets() const { return m_remoteLibraryAssets; }
    [[nodiscard]] const std::map<QUuid, ConnectedAccountProfile> &connectedAccounts() const { return m_connectedAccounts; }
    [[nodiscard]] const std::map<QUuid, qint64> &libraryTotals() const { return m_libraryTotals; }
    [[nodiscard]] qint64 libraryRemoteTotal() const { return m_libraryRemoteTotal; }
    [[nodiscard]] std::optional<QDateTime> libraryLastSyncedAt() const { return m_libraryLastSyncedAt; }
    [[nodiscard]] const QSet<QString> &hiddenAssetKeys() const { return m_hiddenAssetKeys; }
    [[nodiscard]] const QSet<QString> &favoriteAssetKeys() const { return m_favoriteAssetKeys; }
    [[nodiscard]] RemoteLibraryStore &remoteLibraryStore() { return *m_remoteLibraryStore; }
    // The account whose library is shown (none: signed out). Changing it moves the asset store to that
    // account's folder, empties the shown library and its selection and loads the account's "library.json";
    // the saved-work queues stay in the signed-out folder.
    [[nodiscard]] const std::optional<QString> &libraryAccountID() const { return m_libraryAccountID; }
    void setLibraryAccountID(std::optional<QString> account);
    [[nodiscard]] const std::map<QUuid, QString> &libraryCursors() const { return m_libraryCursors; }
    [[nodiscard]] const QSet<QUuid> &libraryProvidersWithMore() const { return m_libraryProvidersWithMore; }
    [[nodiscard]] bool libraryHasMore() const { return m_libraryHasMore; }
    [[nodiscard]] const std::optional<QString> &librarySyncError() const { return m_librarySyncError; }
    // Keeps a library page's paging: its cursor while it has more, its total; the sum of totals and whether any
    // provider has more. The page's assets are the caller's.
    void applyLibraryPage(const ProviderLibraryPage &page, const QUuid &providerID);
    // Ends a library sync: the sync time on success, the problems (joined by new lines) as the sync error, and
    // the library cache saved from the event loop.
    void finishLibrarySync(bool succeeded, const QStringList &problems);
    void setRemoteLibraryAssets(std::vector<GeneratedAsset> assets);
    // Writes the remote library cache; throws LocalStoreError.
    void saveLibraryCache();

    // --- Saved work
    [[nodiscard]] PendingGenerationStore &pendingGenerationStore() { return *m_pendingGenerationStore; }
    [[nodiscard]] PendingStoryboardImportStore &pendingStoryboardImportStore() { return *m_pendingStoryboardImportStore; }
    [[nodiscard]] StoryboardBatchStore &storyboardBatchStore() { return *m_storyboardBatchStore; }
    [[nodiscard]] const std::vector<PendingGeneration> &pendingGenerations() const { return m_pendingGenerations; }
    void setPendingGenerations(std::vector<PendingGeneration> pending);
    [[nodiscard]] const std::vector<StoryboardImportRecord> &pendingStoryboardImports() const
    {
        return m_pendingStoryboardImports;
    }
    void setPendingStoryboardImports(std::vector<StoryboardImportRecord> pending);
    [[nodiscard]] const std::vector<StoryboardBatchRecord> &storyboardBatchItems() const { return m_storyboardBatchItems; }
    void setStoryboardBatchItems(std::vector<StoryboardBatchRecord> items);
    [[nodiscard]] std::optional<QUuid> activeStoryboardBatchItemID() const { return m_activeStoryboardBatchItemID; }
    void setActiveStoryboardBatchItemID(std::optional<QUuid> id);
    [[nodiscard]] const QSet<QUuid> &activeTrackingIDs() const { return m_activeTrackingIDs; }
    [[nodiscard]] const QSet<QUuid> &activeStoryboardImportIDs() const { return m_activeStoryboardImportIDs; }

    // --- The open storyboard (what the batch reads)
    [[nodiscard]] const std::optional<QString> &selectedStoryboardID() const { return m_selectedStoryboardID; }
    void setSelectedStoryboardID(std::optional<QString> id);
    [[nodiscard]] const std::vector<StoryboardContentItem> &storyboardScenes() const { return m_storyboardScenes; }
    [[nodiscard]] const std::vector<StoryboardContentItem> &storyboardCharacters() const { return m_storyboardCharacters; }
    [[nodiscard]] const std::vector<ReferenceSlotRecord> &storyboardReferenceSlots() const { return m_referenceSlots; }
    void setStoryboardContent(std::vector<StoryboardContentItem> scenes, std::vector<StoryboardContentItem> characters,
        std::vector<ReferenceSlotRecord> referenceSlots);

    // --- Restore and resume
    // The first launch task: the earlier build's data, the library snapshot, the three queues, one refresh, the
    // providers saved work needs, the resumes, then every other kept connection. Never throws.
    QCoro::Task<> restoreSavedWork();
    // "Restoring a saved generation", or "Restoring <n> saved generations".
    [[nodiscard]] QString restoringGenerationsText() const;
    [[nodiscard]] bool shouldResumeGeneration(const PendingGeneration &pending, const std::optional<QUuid> &providerID) const;
    // Start tracking saved work whose provider has a client; they skip what already runs.
    void resumeSavedGenerations(const std::optional<QUuid> &providerID = std::nullopt);
    void resumePendingStoryboardImports(const std::optional<QUuid> &providerID = std::nullopt);
    void resumeStoryboardBatch();
    void completeStoryboardBatchItem(const StoryboardBatchRecord &item);

    // --- Tasks (cancelled at teardown in this order)
    void setGenerationTask(std::optional<CancellationSource> task);
    void setStoryboardRefreshTask(std::optional<CancellationSource> task);
    void setStoryboardGenerationPollingTask(std::optional<CancellationSource> task);
    [[nodiscard]] const std::map<QUuid, ModelTask> &recoveryTasks() const { return m_recoveryTasks; }
    [[nodiscard]] const std::map<QUuid, ModelTask> &storyboardImportTasks() const { return m_storyboardImportTasks; }
    // The refresh loop's token while the loop is kept (none under the test flag until launch tasks start).
    [[nodiscard]] std::optional<CancellationToken> configurationRefreshToken() const
    {
        return m_configurationRefreshTask ? std::optional(m_configurationRefreshTask->token()) : std::nullopt;
    }

    // --- Quit
    // Whether a quit has to wait for pending work (a chat deletion, a credential revocation).
    [[nodiscard]] const std::optional<QString> &pendingChatDeleteID() const { return m_pendingChatDeleteID; }
    void setPendingChatDeleteID(std::optional<QString> id);
    QCoro::Task<> finishPendingWork();

signals:
    void providersChanged();
    void connectionStatusChanged();
    void configurationChanged();
    void configurationStatusChanged();
    void activityTextChanged();
    void welcomeChanged();
    void generationChanged();
    void libraryChanged();
    void savedWorkChanged();
    void storyboardChanged();

private:
    void loadProviders();
    void selectInitialProvider();
    void applyLibrarySnapshot(const RemoteLibraryCacheSnapshot &snapshot);
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] ModelTask newTask();
    [[nodiscard]] QString localized(const QString &text) const;

    AppEnvironment m_environment;
    AppModelHooks m_hooks;
    QList<QObject *> m_features;
    std::unique_ptr<KeychainStore> m_keychain;
    DataFolders m_folders;

    std::unique_ptr<AssetStore> m_assetStore;
    std::unique_ptr<RemoteLibraryStore> m_remoteLibraryStore;
    std::unique_ptr<PendingGenerationStore> m_pendingGenerationStore;
    std::unique_ptr<PendingStoryboardImportStore> m_pendingStoryboardImportStore;
    std::unique_ptr<StoryboardBatchStore> m_storyboardBatchStore;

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

    std::vector<GeneratedAsset> m_assets;
    std::optional<QUuid> m_selectedAssetID;
    std::vector<GeneratedAsset> m_remoteLibraryAssets;
    std::map<QUuid, ConnectedAccountProfile> m_connectedAccounts;
    std::map<QUuid, qint64> m_libraryTotals;
    qint64 m_libraryRemoteTotal = 0;
    std::optional<QDateTime> m_libraryLastSyncedAt;
    std::optional<QString> m_libraryAccountID;
    std::map<QUuid, QString> m_libraryCursors;
    QSet<QUuid> m_libraryProvidersWithMore;
    bool m_libraryHasMore = false;
    std::optional<QString> m_librarySyncError;
    QSet<QString> m_hiddenAssetKeys;
    QSet<QString> m_favoriteAssetKeys;

    std::vector<PendingGeneration> m_pendingGenerations;
    std::vector<StoryboardImportRecord> m_pendingStoryboardImports;
    std::vector<StoryboardBatchRecord> m_storyboardBatchItems;
    std::optional<QUuid> m_activeStoryboardBatchItemID;
    QSet<QUuid> m_activeTrackingIDs;
    QSet<QUuid> m_activeStoryboardImportIDs;

    std::optional<QString> m_selectedStoryboardID;
    std::vector<StoryboardContentItem> m_storyboardScenes;
    std::vector<StoryboardContentItem> m_storyboardCharacters;
    std::vector<ReferenceSlotRecord> m_referenceSlots;

    std::optional<QString> m_pendingChatDeleteID;

    std::uint64_t m_taskSerial = 0;
    std::optional<CancellationSource> m_generationTask;
    std::map<QUuid, ModelTask> m_recoveryTasks;
    std::map<QUuid, ModelTask> m_storyboardImportTasks;
    std::optional<CancellationSource> m_storyboardRefreshTask;
    std::optional<CancellationSource> m_storyboardGenerationPollingTask;
    std::optional<CancellationSource> m_configurationRefreshTask;
};

} // namespace tessary
