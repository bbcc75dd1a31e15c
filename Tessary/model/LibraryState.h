#pragma once

#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/model/ProviderLibraryParser.h"

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class AssetStore;
class MCPClient;
class RemoteLibraryStore;

// The library the model shows: the local assets and their store, the cached remote library with its paging,
// and the person's hidden and favourite marks. Owned by AppModel (`model.library()`); main thread only.
class LibraryState final : public QObject {
    Q_OBJECT

public:
    // Opens the asset store of the signed-out folder and reads the hidden and favourite keys from the standard
    // settings, where they always live whatever store the model was given. A cached remote library that an
    // earlier build left in the signed-out folder is deleted: it belongs to an account nobody can name now.
    explicit LibraryState(AppModel &model);
    ~LibraryState() override;

    [[nodiscard]] AssetStore &assetStore() { return *m_assetStore; }
    // The cache of the remote library ("account-library-v1.json" in the account's folder); none while no
    // account is known, when nothing is cached.
    [[nodiscard]] RemoteLibraryStore *remoteLibraryStore() { return m_remoteLibraryStore.get(); }

    [[nodiscard]] const std::vector<GeneratedAsset> &assets() const { return m_assets; }
    void setAssets(std::vector<GeneratedAsset> assets);
    [[nodiscard]] std::optional<QUuid> selectedAssetID() const { return m_selectedAssetID; }
    void setSelectedAssetID(std::optional<QUuid> id);
    [[nodiscard]] const std::vector<GeneratedAsset> &remoteLibraryAssets() const { return m_remoteLibraryAssets; }
    void setRemoteLibraryAssets(std::vector<GeneratedAsset> assets);
    [[nodiscard]] const std::map<QUuid, ConnectedAccountProfile> &connectedAccounts() const { return m_connectedAccounts; }
    // Keeps the account behind a provider's connection (none forgets it).
    void setConnectedAccount(const QUuid &providerID, std::optional<ConnectedAccountProfile> profile);
    [[nodiscard]] const std::map<QUuid, qint64> &libraryTotals() const { return m_libraryTotals; }
    [[nodiscard]] qint64 libraryRemoteTotal() const { return m_libraryRemoteTotal; }
    [[nodiscard]] std::optional<QDateTime> libraryLastSyncedAt() const { return m_libraryLastSyncedAt; }
    // The keys of the pieces hidden on this computer and of those marked favourite here, kept in the standard
    // settings ("library.hidden", "library.favorites": string arrays in no order, for every account alike). A
    // stored value that is not a list of texts reads as empty.
    [[nodiscard]] const QSet<QString> &hiddenAssetKeys() const { return m_hiddenAssetKeys; }
    [[nodiscard]] const QSet<QString> &favoriteAssetKeys() const { return m_favoriteAssetKeys; }
    // Replace a set and write it whole to the standard settings.
    void setHiddenAssetKeys(QSet<QString> keys);
    void setFavoriteAssetKeys(QSet<QString> keys);
    [[nodiscard]] const std::map<QUuid, QString> &libraryCursors() const { return m_libraryCursors; }
    [[nodiscard]] const QSet<QUuid> &libraryProvidersWithMore() const { return m_libraryProvidersWithMore; }
    [[nodiscard]] bool libraryHasMore() const { return m_libraryHasMore; }
    [[nodiscard]] const std::optional<QString> &librarySyncError() const { return m_librarySyncError; }
    // How many refreshes have begun.
    [[nodiscard]] quint64 libraryRefreshes() const { return m_libraryRefreshes; }
    // A refresh or a load of further pages is running; the one guard that keeps two library loads apart.
    [[nodiscard]] bool libraryIsLoading() const { return m_libraryIsLoading; }
    void setLibraryIsLoading(bool loading);

    // The account whose library is shown (none: signed out). Changing it moves the asset store and the remote
    // library's cache to that account's folder, empties the shown library and its selection and loads the
    // account's "library.json"; the remote library shown so far (assets, accounts, totals, paging, sync time and
    // error) is cleared at once, so nothing of one account is shown to another. The account's own cache is then
    // read on a worker thread (a large library takes a while) and installed when the read ends, unless another
    // switch came meanwhile; what was fetched for the account before it ends wins: a provider whose page or
    // profile arrived, or that was forgotten, keeps what it has, and the cache fills in only the others. A cache
    // save asked for while the read runs waits for it, so the file is never replaced by the half that is in. A
    // running refresh stays marked. The account is remembered in the settings ("library.account") for the next
    // launch. The saved-work queues stay in the signed-out folder.
    [[nodiscard]] const std::optional<QString> &libraryAccountID() const { return m_libraryAccountID; }
    void setLibraryAccountID(std::optional<QString> account);
    // The cache of the account switched to is still being read.
    [[nodiscard]] bool isReadingAccountCache() const { return m_accountCacheRead != nullptr; }
    // At launch: takes the account remembered from the last run (nothing when none is), moving both stores to
    // its folder and loading its "library.json", so that its cached remote library can be read before any
    // server has answered. The cache itself is left to the launch restore.
    void restoreLibraryAccount();

    // Counts every change of the remote library's state (pages, profiles, account switches); a cache read that
    // started before a change must not be installed over it.
    [[nodiscard]] quint64 remoteLibraryRevision() const { return m_remoteLibraryRevision; }
    // Installs the cached remote library read at launch: accounts, totals, their sum and the sync time at once, the
    // assets kSnapshotSlice at a time, the first slice at once and each further one from its own turn of the event
    // loop, so that a library of tens of thousands of pieces never holds the window up for long; `changed` follows
    // every slice. Any other change of the remote library (and a cache save) installs the slices still due first,
    // so it meets the whole snapshot, as if it had been installed at once.
    void applySnapshot(RemoteLibraryCacheSnapshot snapshot);
    static constexpr std::size_t kSnapshotSlice = 2000;
    // Slices of a snapshot are still to be installed.
    [[nodiscard]] bool isApplyingSnapshot() const { return m_snapshotRest != nullptr; }
#ifdef TESSARY_TEST_HOOKS
    // Test build only: runs on the worker thread just before a read of the library cache (the launch restore's or
    // an account switch's), so that a test can hold the read there.
    std::function<void()> beforeCacheRead;
#endif
    // What runs on the worker before a read of the library cache: the test's hold, or nothing.
    [[nodiscard]] std::function<void()> cacheReadHook() const;
    // Starts a refresh: marks the library loading, clears the sync error and forgets every cursor and provider
    // with more pages. Assets, accounts and totals stay until the new pages replace them.
    void beginLibraryRefresh();
    // Keeps a library page's paging: its cursor while it has more, its total; the sum of totals and whether any
    // provider has more. The page's assets are the caller's.
    void applyLibraryPage(const ProviderLibraryPage &page, const QUuid &providerID);
    // Ends a library sync: the sync time on success, the problems (joined by new lines) as the sync error, and
    // the library cache saved from the event loop. A refresh's problems stand until the next refresh: the further
    // pages asked for after it never ask a source that failed again.
    void finishLibrarySync(bool succeeded, const QStringList &problems);
    // Writes the remote library cache of the account shown: the state is taken now, encoded and written on the
    // cache's own writer thread, after any save started before (the last one started is what the file holds).
    // Without an account nothing is written. Never throws: a failure shows in the activity line.
    QCoro::Task<> saveLibraryCache();
    // Saves the cache from the event loop (several requests before it turns make one save). A save still due when
    // the library goes is written then, and every write under way is waited for, so the file holds the last
    // state and nothing is left running.
    void saveLibraryCacheLater();

    // --- Signing out
    // Shows the signed-out library: no account (none remembered either), the asset store over the folder for no
    // account, no cache of the remote library, no local assets and no selection. The remote library shown stays
    // for the callers to trim. Nothing on disk is deleted.
    void showSignedOutLibrary();
    // Drops a provider's part of the remote library: its assets (those without a source provider stay), its
    // cursor, its more-to-load mark and its total; the sum and whether any provider has more are recomputed.
    void forgetProvider(const QUuid &providerID);

    // Fetches the next page of every managed provider that has more, one provider after the other, appends the
    // assets not yet in the library and ends like a sync. Returns at once while a library load runs or when no
    // provider has more. A provider without library settings, cursor or client is skipped; one whose call or
    // answer fails adds "<name>: <message>" to the sync error and the others go on. When the account shown
    // changes meanwhile, the load ends there and what it fetched is dropped. Never throws.
    QCoro::Task<> loadMoreLibrary();

    // Seam: calls a provider's library list tool (the client's tool call with default options to begin with).
    std::function<QCoro::Task<MCPCallResult>(std::shared_ptr<MCPClient> client, QString tool,
        JSONValue::Object arguments)>
        callListTool;

signals:
    void changed();

private:
    // Ends a sync or a load of further pages with these problems as the sync error.
    void finishPages(bool succeeded, const QStringList &problems);
    void sumTotals();
    // Puts both stores over the folder of `m_libraryAccountID` (the remote cache only for an account).
    void openAccountStores();
    // The local library of the open account's folder; an unreadable file (set aside) is told in the activity line.
    void loadLocalLibrary();
    void rememberLibraryAccount();
    void clearRemoteLibrary();
    void scheduleNextSnapshotSlice();
    void installNextSnapshotSlice();
    // Installs every slice of the snapshot still due, without a signal of its own (the caller's change sends one);
    // whether there were any.
    bool finishSnapshotNow();
    // Reads the cache of the account just switched to on a worker thread; installAccountCache takes what it gave.
    void readAccountCache();
    // Takes the outcome of the read watched by `read` when it is still the current one.
    void takeAccountCacheRead(QObject *read);
    void installAccountCache(std::optional<RemoteLibraryCacheSnapshot> cached);

    AppModel *m_model;
    std::unique_ptr<AssetStore> m_assetStore;
    std::unique_ptr<RemoteLibraryStore> m_remoteLibraryStore;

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
    // What the last refresh could not read, kept under the further pages' own problems.
    QStringList m_refreshProblems;
    quint64 m_libraryRefreshes = 0;
    bool m_libraryIsLoading = false;
    quint64 m_remoteLibraryRevision = 0;
    // The assets of a snapshot being installed slice by slice, and how many of them are in already.
    struct SnapshotRest {
        std::vector<GeneratedAsset> assets;
        std::size_t installed = 0;
    };
    std::unique_ptr<SnapshotRest> m_snapshotRest;
    // Takes the state now and queues its write; the completion follows the failure shown (none without an
    // account or when the file may not be written over). While the account's cache is still being read the write
    // waits for it (the file would lose what is still being read), and so does the completion.
    std::optional<Completion<>> startCacheWrite();
    [[nodiscard]] RemoteLibraryCacheSnapshot cacheSnapshot() const;
    // Queues the write itself; `alsoWritten` complete with it.
    std::optional<Completion<>> queueCacheWrite(std::vector<Completion<>> alsoWritten);

    // The cache's writes, one at a time in the order started: the last one started is what the file holds.
    QThreadPool m_cacheWriter;
    // saveLibraryCacheLater() asked for a save that has not started yet.
    bool m_cacheSaveDue = false;
    // The read of the account's cache since the last switch (none once it ended, or for no account); replaced,
    // and with it the older read's outcome dropped, by every switch. (The watcher of the read, a child of this
    // state.)
    QObject *m_accountCacheRead = nullptr;
    // The providers whose part of the remote library was fetched, or forgotten, since the last switch: the
    // account's cache, when it arrives, leaves their part as it is.
    QSet<QUuid> m_fetchedSinceSwitch;
    // Saves asked for while the account's cache is read: written, and completed, once it is in.
    std::optional<std::vector<Completion<>>> m_writesAfterRead;
    QSet<QString> m_hiddenAssetKeys;
    QSet<QString> m_favoriteAssetKeys;
};

} // namespace tessary
