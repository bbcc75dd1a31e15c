#include "Tessary/model/LibraryState.h"

#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/StateAssign.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>

namespace tessary {

namespace {

constexpr char kHiddenAssetsKey[] = "library.hidden";
constexpr char kFavoriteAssetsKey[] = "library.favorites";
// The account whose library was shown last, so that its cache is shown at the next launch before any answer.
constexpr char kLibraryAccountKey[] = "library.account";
const QString kCacheFailureText = QStringLiteral("Vemaris could not cache the account library: ");

// Encodes and writes one cache snapshot (on the writer's thread); the failure text, empty on success.
QString writeCache(const QString &fileURL, const RemoteLibraryCacheSnapshot &snapshot)
{
    try {
        RemoteLibraryStore::write(fileURL, snapshot);
        return QString();
    } catch (const LocalStoreError &error) {
        return error.message();
    }
}

// A stored list of texts; anything else (a number, a map, a list holding other values) reads as empty. A list of
// one text may come back from the settings file as that text alone.
QSet<QString> stringSet(const Defaults &defaults, const char *key)
{
    const QVariant value = defaults.value(QString::fromLatin1(key));
    QSet<QString> set;
    switch (value.typeId()) {
    case QMetaType::QString:
        set.insert(value.toString());
        return set;
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        return QSet<QString>(list.begin(), list.end());
    }
    case QMetaType::QVariantList:
        for (const QVariant &member : value.toList()) {
            if (member.typeId() != QMetaType::QString)
                return {};
            set.insert(member.toString());
        }
        return set;
    default:
        return set;
    }
}

void writeStringSet(Defaults &defaults, const char *key, const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    defaults.setValue(QString::fromLatin1(key), list);
    (void)defaults.sync();
}

} // namespace

LibraryState::LibraryState(AppModel &model)
    : m_model(&model)
{
    m_cacheWriter.setMaxThreadCount(1);
    const QString signedOut = model.folders().accountFolder();
    m_assetStore = std::make_unique<AssetStore>(signedOut, model.storeClock());
    QFile::remove(QDir(signedOut).filePath(QLatin1String(RemoteLibraryStore::kFileName)));
    if (const auto &standard = model.environment().standardDefaults) {
        m_hiddenAssetKeys = stringSet(*standard, kHiddenAssetsKey);
        m_favoriteAssetKeys = stringSet(*standard, kFavoriteAssetsKey);
    }
    callListTool = [](std::shared_ptr<MCPClient> client, QString tool,
                       JSONValue::Object arguments) -> QCoro::Task<MCPCallResult> {
        co_return co_await client->callTool(std::move(tool), std::move(arguments));
    };
}

LibraryState::~LibraryState()
{
    // The model is going: nothing is shown any more, so a failure here is only logged.
    if (std::exchange(m_cacheSaveDue, false) && m_remoteLibraryStore) {
        finishSnapshotNow();
        try {
            m_remoteLibraryStore->checkBeforeSave();
            (void)QtConcurrent::run(&m_cacheWriter, [fileURL = m_remoteLibraryStore->fileURL(), snapshot = cacheSnapshot()] {
                if (const QString failure = writeCache(fileURL, snapshot); !failure.isEmpty())
                    qCWarning(lcModel).noquote() << kCacheFailureText + failure;
            });
        } catch (const LocalStoreError &error) {
            qCWarning(lcModel).noquote() << kCacheFailureText + error.message();
        }
    }
    m_cacheWriter.waitForDone();
}

void LibraryState::setHiddenAssetKeys(QSet<QString> keys)
{
    if (keys == m_hiddenAssetKeys)
        return;
    m_hiddenAssetKeys = std::move(keys);
    if (const auto &standard = m_model->environment().standardDefaults)
        writeStringSet(*standard, kHiddenAssetsKey, m_hiddenAssetKeys);
    emit changed();
}

void LibraryState::setFavoriteAssetKeys(QSet<QString> keys)
{
    if (keys == m_favoriteAssetKeys)
        return;
    m_favoriteAssetKeys = std::move(keys);
    if (const auto &standard = m_model->environment().standardDefaults)
        writeStringSet(*standard, kFavoriteAssetsKey, m_favoriteAssetKeys);
    emit changed();
}

void LibraryState::setAssets(std::vector<GeneratedAsset> assets)
{
    if (assignChanged(m_assets, std::move(assets)))
        emit changed();
}

void LibraryState::setSelectedAssetID(std::optional<QUuid> id)
{
    if (assignChanged(m_selectedAssetID, id))
        emit changed();
}

void LibraryState::setRemoteLibraryAssets(std::vector<GeneratedAsset> assets)
{
    if (finishSnapshotNow() && m_remoteLibraryAssets == assets) {
        emit changed(); // the rest of the snapshot is in, and the list is as asked
        return;
    }
    if (!assignChanged(m_remoteLibraryAssets, std::move(assets)))
        return;
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::setLibraryIsLoading(bool loading)
{
    if (assignChanged(m_libraryIsLoading, loading))
        emit changed();
}

void LibraryState::setConnectedAccount(const QUuid &providerID, std::optional<ConnectedAccountProfile> profile)
{
    const bool finished = finishSnapshotNow();
    const auto found = m_connectedAccounts.find(providerID);
    if (!profile) {
        if (found == m_connectedAccounts.end()) {
            if (finished)
                emit changed();
            return;
        }
        m_connectedAccounts.erase(found);
    } else if (found == m_connectedAccounts.end()) {
        m_connectedAccounts.emplace(providerID, std::move(*profile));
    } else if (!assignChanged(found->second, std::move(*profile))) {
        if (finished)
            emit changed();
        return;
    }
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::sumTotals()
{
    m_libraryRemoteTotal = 0;
    for (const auto &[id, total] : m_libraryTotals)
        m_libraryRemoteTotal += total;
}

void LibraryState::installSnapshot(const RemoteLibraryCacheSnapshot &snapshot)
{
    m_remoteLibraryAssets = snapshot.assets;
    m_connectedAccounts = snapshot.accounts;
    m_libraryTotals = snapshot.totals;
    sumTotals();
    m_libraryLastSyncedAt = snapshot.syncedAt;
    ++m_remoteLibraryRevision;
}

void LibraryState::applySnapshot(RemoteLibraryCacheSnapshot snapshot)
{
    m_snapshotRest.reset(); // a newer snapshot replaces the rest of an older one
    const std::size_t first = std::min(snapshot.assets.size(), kSnapshotSlice);
    if (first < snapshot.assets.size()) {
        m_snapshotRest = std::make_unique<SnapshotRest>();
        m_snapshotRest->assets = std::move(snapshot.assets);
        m_snapshotRest->installed = first;
        snapshot.assets.clear();
        snapshot.assets.reserve(m_snapshotRest->assets.size());
        std::move(m_snapshotRest->assets.begin(), m_snapshotRest->assets.begin() + std::ptrdiff_t(first),
            std::back_inserter(snapshot.assets));
    }
    m_remoteLibraryAssets = std::move(snapshot.assets);
    m_connectedAccounts = std::move(snapshot.accounts);
    m_libraryTotals = std::move(snapshot.totals);
    sumTotals();
    m_libraryLastSyncedAt = snapshot.syncedAt;
    ++m_remoteLibraryRevision;
    if (m_snapshotRest)
        scheduleNextSnapshotSlice();
    emit changed();
}

void LibraryState::installNextSnapshotSlice()
{
    if (!m_snapshotRest)
        return;
    SnapshotRest &rest = *m_snapshotRest;
    const std::size_t end = std::min(rest.assets.size(), rest.installed + kSnapshotSlice);
    std::move(rest.assets.begin() + std::ptrdiff_t(rest.installed), rest.assets.begin() + std::ptrdiff_t(end),
        std::back_inserter(m_remoteLibraryAssets));
    rest.installed = end;
    if (end == rest.assets.size())
        m_snapshotRest.reset();
    else
        scheduleNextSnapshotSlice();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::scheduleNextSnapshotSlice()
{
    // Only for the snapshot still going in: one that replaced it, or a change that finished it, leaves it be.
    QTimer::singleShot(0, this, [this, rest = m_snapshotRest.get()] {
        if (m_snapshotRest.get() == rest)
            installNextSnapshotSlice();
    });
}

bool LibraryState::finishSnapshotNow()
{
    if (!m_snapshotRest)
        return false;
    SnapshotRest &rest = *m_snapshotRest;
    std::move(rest.assets.begin() + std::ptrdiff_t(rest.installed), rest.assets.end(),
        std::back_inserter(m_remoteLibraryAssets));
    m_snapshotRest.reset();
    ++m_remoteLibraryRevision;
    return true;
}

void LibraryState::openAccountStores()
{
    const QString folder = m_model->folders().accountFolder(m_libraryAccountID);
    m_assetStore = std::make_unique<AssetStore>(folder, m_model->storeClock());
    if (m_libraryAccountID)
        m_remoteLibraryStore = std::make_unique<RemoteLibraryStore>(folder, m_model->storeClock());
    else
        m_remoteLibraryStore.reset();
}

void LibraryState::rememberLibraryAccount()
{
    const auto &defaults = m_model->environment().defaults;
    if (!defaults)
        return;
    const QString key = QString::fromLatin1(kLibraryAccountKey);
    if (m_libraryAccountID)
        defaults->setValue(key, *m_libraryAccountID);
    else
        defaults->remove(key);
}

void LibraryState::clearRemoteLibrary()
{
    finishSnapshotNow();
    m_remoteLibraryAssets.clear();
    m_connectedAccounts.clear();
    m_libraryTotals.clear();
    m_libraryRemoteTotal = 0;
    m_libraryLastSyncedAt.reset();
    m_libraryCursors.clear();
    m_libraryProvidersWithMore.clear();
    m_libraryHasMore = false;
    m_librarySyncError.reset();
    ++m_remoteLibraryRevision;
}

void LibraryState::setLibraryAccountID(std::optional<QString> account)
{
    if (m_libraryAccountID == account)
        return;
    m_libraryAccountID = std::move(account);
    rememberLibraryAccount();
    openAccountStores();
    m_selectedAssetID.reset();
    m_assets = m_assetStore->load();
    // Read here, not on a worker: an account switch is rare, and a read that landed later could put the cache
    // over pages fetched for the account meanwhile.
    clearRemoteLibrary();
    if (m_remoteLibraryStore) {
        if (const auto snapshot = m_remoteLibraryStore->load())
            installSnapshot(*snapshot);
    }
    emit changed();
}

void LibraryState::restoreLibraryAccount()
{
    const auto &defaults = m_model->environment().defaults;
    if (!defaults || m_libraryAccountID)
        return;
    finishSnapshotNow();
    const QString remembered = defaults->value(QString::fromLatin1(kLibraryAccountKey)).toString();
    if (remembered.isEmpty())
        return;
    m_libraryAccountID = remembered;
    openAccountStores();
    m_selectedAssetID.reset();
    m_assets = m_assetStore->load();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::beginLibraryRefresh()
{
    finishSnapshotNow();
    m_libraryIsLoading = true;
    m_librarySyncError.reset();
    m_libraryCursors.clear();
    m_libraryProvidersWithMore.clear();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::applyLibraryPage(const ProviderLibraryPage &page, const QUuid &providerID)
{
    finishSnapshotNow();
    if (page.hasMore && page.nextCursor) {
        m_libraryCursors[providerID] = *page.nextCursor;
        m_libraryProvidersWithMore.insert(providerID);
    } else {
        m_libraryCursors.erase(providerID);
        m_libraryProvidersWithMore.remove(providerID);
    }
    if (page.totalCount)
        m_libraryTotals[providerID] = *page.totalCount;
    sumTotals();
    m_libraryHasMore = !m_libraryProvidersWithMore.isEmpty();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::finishLibrarySync(bool succeeded, const QStringList &problems)
{
    finishSnapshotNow();
    if (succeeded)
        m_libraryLastSyncedAt = m_model->now();
    m_librarySyncError = problems.isEmpty() ? std::nullopt : std::optional<QString>(problems.join(u'\n'));
    m_libraryHasMore = !m_libraryProvidersWithMore.isEmpty();
    ++m_remoteLibraryRevision;
    emit changed();
    saveLibraryCacheLater();
}

void LibraryState::saveLibraryCacheLater()
{
    if (std::exchange(m_cacheSaveDue, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(m_cacheSaveDue, false))
            (void)startCacheWrite();
    });
}

void LibraryState::showSignedOutLibrary()
{
    finishSnapshotNow();
    m_libraryAccountID.reset();
    rememberLibraryAccount();
    openAccountStores();
    m_assets.clear();
    m_selectedAssetID.reset();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::forgetProvider(const QUuid &providerID)
{
    finishSnapshotNow();
    std::erase_if(m_remoteLibraryAssets,
        [&providerID](const GeneratedAsset &asset) { return asset.sourceProviderID == providerID; });
    m_libraryCursors.erase(providerID);
    m_libraryProvidersWithMore.remove(providerID);
    m_libraryTotals.erase(providerID);
    sumTotals();
    m_libraryHasMore = !m_libraryProvidersWithMore.isEmpty();
    ++m_remoteLibraryRevision;
    emit changed();
}

QCoro::Task<> LibraryState::saveLibraryCache()
{
    // This save takes the state as it is now, which is what a save still due would have written.
    m_cacheSaveDue = false;
    if (const std::optional<Completion<>> written = startCacheWrite())
        co_await *written;
}

RemoteLibraryCacheSnapshot LibraryState::cacheSnapshot() const
{
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets = m_remoteLibraryAssets;
    snapshot.accounts = m_connectedAccounts;
    snapshot.totals = m_libraryTotals;
    snapshot.syncedAt = m_libraryLastSyncedAt;
    return snapshot;
}

std::optional<Completion<>> LibraryState::startCacheWrite()
{
    if (finishSnapshotNow())
        emit changed();
    if (!m_remoteLibraryStore)
        return std::nullopt;
    try {
        m_remoteLibraryStore->checkBeforeSave();
    } catch (const LocalStoreError &error) {
        m_model->setActivityText(kCacheFailureText + error.message());
        return std::nullopt;
    }
    const QFuture<QString> writing = QtConcurrent::run(&m_cacheWriter,
        [fileURL = m_remoteLibraryStore->fileURL(), snapshot = cacheSnapshot()] { return writeCache(fileURL, snapshot); });
    // The watcher is this state's own: it goes with it, and the destructor waits for the write itself.
    auto *watcher = new QFutureWatcher<QString>(this);
    Completion<> written;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, written]() mutable {
        const QString failure = watcher->result();
        watcher->deleteLater();
        if (!failure.isEmpty())
            m_model->setActivityText(kCacheFailureText + failure);
        written.complete();
    });
    watcher->setFuture(writing);
    return written;
}

QCoro::Task<> LibraryState::loadMoreLibrary()
{
    if (finishSnapshotNow())
        emit changed();
    // Tested and set before the first wait, so two loads never overlap.
    if (m_libraryIsLoading || m_libraryProvidersWithMore.isEmpty())
        co_return;
    setLibraryIsLoading(true);
    m_librarySyncError.reset();
    emit changed();

    QPointer<LibraryState> self(this);
    QStringList problems;
    bool succeeded = false;
    // Pages fetched for one account are never shown to another: a switch meanwhile ends the load unapplied.
    const std::optional<QString> account = m_libraryAccountID;
    const QList<QUuid> providerIDs = m_libraryProvidersWithMore.values();
    for (const QUuid &providerID : providerIDs) {
        // Looked up afresh for every provider: the configuration and the clients may change while a call waits.
        const auto &configuration = m_model->configuration();
        const auto managed = std::find_if(configuration.providers.begin(), configuration.providers.end(),
            [&](const ManagedProviderConfiguration &provider) { return provider.id == providerID; });
        if (managed == configuration.providers.end() || !managed->library)
            continue;
        const auto cursor = m_libraryCursors.find(providerID);
        const auto client = m_model->clients().find(providerID);
        if (cursor == m_libraryCursors.end() || client == m_model->clients().end() || !client->second)
            continue;

        const ProviderLibraryParser parser{providerID, managed->name, *managed->library,
            ProviderLibraryParser::linkSchemes(configuration.routing.media.allowedSchemes)};
        // The call keeps its own share of the client, so a provider dropped meanwhile cannot free it mid-call.
        std::shared_ptr<MCPClient> heldClient = client->second;
        const JSONValue arguments = parser.configuration.listArguments(cursor->second);
        JSONValue::Object argumentMembers = arguments.asObject() ? *arguments.asObject() : JSONValue::Object();
        QString tool = parser.configuration.listTool;

        std::optional<ProviderLibraryPage> page;
        std::exception_ptr failure;
        try {
            // A copy of the seam: a coroutine lambda reads its captures from the callable, which must outlive
            // the call even when this state goes away meanwhile.
            const auto call = callListTool;
            const MCPCallResult result = co_await call(heldClient, std::move(tool), std::move(argumentMembers));
            page = parser.parse(result);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (m_libraryAccountID != account) {
            setLibraryIsLoading(false);
            co_return;
        }
        if (failure) {
            if (!isCancellation(failure))
                problems.append(parser.providerName + QStringLiteral(": ") + connectionErrorText(failure));
            continue;
        }

        QSet<QUuid> known;
        for (const auto &asset : m_remoteLibraryAssets)
            known.insert(asset.id);
        std::vector<GeneratedAsset> assets = m_remoteLibraryAssets;
        for (auto &asset : page->assets) {
            // A page that repeats an item (or names one twice) adds it once: the library is keyed by id.
            if (!known.contains(asset.id)) {
                known.insert(asset.id);
                assets.push_back(std::move(asset));
            }
        }
        setRemoteLibraryAssets(std::move(assets));
        applyLibraryPage(*page, providerID);
        succeeded = true;
    }
    finishLibrarySync(succeeded, problems);
    setLibraryIsLoading(false);
}

} // namespace tessary
