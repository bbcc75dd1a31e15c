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
#include <utility>

namespace tessary {

namespace {

constexpr char kHiddenAssetsKey[] = "library.hidden";
constexpr char kFavoriteAssetsKey[] = "library.favorites";
// The account whose library was shown last, so that its cache is shown at the next launch before any answer.
constexpr char kLibraryAccountKey[] = "library.account";
const QString kCacheFailureText = QStringLiteral("Vemaris could not cache the account library: ");
const QString kLibraryUnreadableText =
    QStringLiteral("Vemaris could not read the library kept on this computer and set the file aside: ");

using CacheReadWatcher = QFutureWatcher<std::shared_ptr<RemoteLibraryStore::ReadOutcome>>;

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
    // Saves that waited for the account's cache: their waiters resume later, with nothing written. So does a save
    // still due while that read runs: written now, the file would lose what was still being read.
    const bool readUnfinished = m_accountCacheRead != nullptr;
    if (m_writesAfterRead) {
        for (Completion<> &waiting : *m_writesAfterRead)
            waiting.complete();
    }
    // The model is going: nothing is shown any more, so a failure here is only logged.
    if (std::exchange(m_cacheSaveDue, false) && m_remoteLibraryStore && !readUnfinished) {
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
    m_fetchedSinceSwitch.insert(providerID);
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

void LibraryState::loadLocalLibrary()
{
    m_assets = m_assetStore->load();
    if (const std::optional<QString> reason = m_assetStore->takeUnreadableReason())
        m_model->setActivityText(kLibraryUnreadableText + *reason);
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
    m_refreshProblems.clear();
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
    loadLocalLibrary();
    clearRemoteLibrary();
    readAccountCache();
    emit changed();
}

std::function<void()> LibraryState::cacheReadHook() const
{
#ifdef TESSARY_TEST_HOOKS
    return beforeCacheRead;
#else
    return {};
#endif
}

void LibraryState::readAccountCache()
{
    // The read of an earlier switch goes with its watcher: its outcome is never taken.
    if (QObject *earlier = std::exchange(m_accountCacheRead, nullptr)) {
        earlier->disconnect(this);
        earlier->deleteLater();
    }
    m_fetchedSinceSwitch.clear();
    if (!m_remoteLibraryStore) {
        // Nothing to write to now: saves that waited for the read are done.
        if (auto waiting = std::exchange(m_writesAfterRead, std::nullopt))
            (void)queueCacheWrite(std::move(*waiting));
        return;
    }
    auto *watcher = new CacheReadWatcher(this);
    m_accountCacheRead = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { takeAccountCacheRead(watcher); });
    watcher->setFuture(RemoteLibraryStore::readInBackground(m_remoteLibraryStore->fileURL(), cacheReadHook()));
}

void LibraryState::takeAccountCacheRead(QObject *read)
{
    if (m_accountCacheRead != read)
        return; // replaced by a later switch, or taken already
    auto *watcher = static_cast<CacheReadWatcher *>(read);
    m_accountCacheRead = nullptr;
    std::shared_ptr<RemoteLibraryStore::ReadOutcome> outcome = watcher->result();
    watcher->disconnect(this);
    watcher->deleteLater(); // from the next turn: this may be one of its own signals
    std::optional<RemoteLibraryCacheSnapshot> cached;
    if (outcome && m_remoteLibraryStore)
        cached = m_remoteLibraryStore->finishLoad(std::move(*outcome));
    installAccountCache(std::move(cached));
    // The saves asked for meanwhile, as one write of the whole library.
    if (auto waiting = std::exchange(m_writesAfterRead, std::nullopt))
        (void)queueCacheWrite(std::move(*waiting));
}

void LibraryState::installAccountCache(std::optional<RemoteLibraryCacheSnapshot> cached)
{
    if (cached) {
        // What was fetched since the switch stays as it is; the cache fills in the providers not fetched yet,
        // before the fetched pieces, as if it had been in place when they came.
        const QSet<QUuid> &fetched = m_fetchedSinceSwitch;
        const auto cachedPart = [&fetched](const std::optional<QUuid> &provider) {
            return !provider || !fetched.contains(*provider);
        };
        finishSnapshotNow();
        RemoteLibraryCacheSnapshot merged;
        QSet<QUuid> shownIDs;
        for (const GeneratedAsset &asset : m_remoteLibraryAssets)
            shownIDs.insert(asset.id);
        merged.assets.reserve(cached->assets.size() + m_remoteLibraryAssets.size());
        for (GeneratedAsset &asset : cached->assets) {
            if (cachedPart(asset.sourceProviderID) && !shownIDs.contains(asset.id))
                merged.assets.push_back(std::move(asset));
        }
        std::move(m_remoteLibraryAssets.begin(), m_remoteLibraryAssets.end(), std::back_inserter(merged.assets));
        for (auto &[provider, profile] : cached->accounts) {
            if (cachedPart(provider))
                merged.accounts.emplace(provider, std::move(profile));
        }
        for (const auto &[provider, profile] : m_connectedAccounts)
            merged.accounts.insert_or_assign(provider, profile);
        for (const auto &[provider, total] : cached->totals) {
            if (cachedPart(provider))
                merged.totals.emplace(provider, total);
        }
        for (const auto &[provider, total] : m_libraryTotals)
            merged.totals.insert_or_assign(provider, total);
        merged.syncedAt = m_libraryLastSyncedAt ? m_libraryLastSyncedAt : cached->syncedAt;
        applySnapshot(std::move(merged));
    }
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
    loadLocalLibrary();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::beginLibraryRefresh()
{
    finishSnapshotNow();
    m_libraryIsLoading = true;
    ++m_libraryRefreshes;
    m_librarySyncError.reset();
    m_refreshProblems.clear();
    m_libraryCursors.clear();
    m_libraryProvidersWithMore.clear();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::applyLibraryPage(const ProviderLibraryPage &page, const QUuid &providerID)
{
    finishSnapshotNow();
    m_fetchedSinceSwitch.insert(providerID);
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
    m_refreshProblems = problems;
    finishPages(succeeded, problems);
}

void LibraryState::finishPages(bool succeeded, const QStringList &problems)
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
    readAccountCache(); // none for no account: a read still running is dropped
    m_assets.clear();
    m_selectedAssetID.reset();
    ++m_remoteLibraryRevision;
    emit changed();
}

void LibraryState::forgetProvider(const QUuid &providerID)
{
    finishSnapshotNow();
    m_fetchedSinceSwitch.insert(providerID);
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
    if (m_accountCacheRead && m_remoteLibraryStore) {
        // Written once the account's cache is in: written now, the file would lose what is still being read.
        if (!m_writesAfterRead)
            m_writesAfterRead.emplace();
        Completion<> written;
        m_writesAfterRead->push_back(written);
        return written;
    }
    return queueCacheWrite({});
}

std::optional<Completion<>> LibraryState::queueCacheWrite(std::vector<Completion<>> alsoWritten)
{
    const auto completeAlso = [&alsoWritten] {
        for (Completion<> &waiting : alsoWritten)
            waiting.complete();
    };
    if (finishSnapshotNow())
        emit changed();
    if (!m_remoteLibraryStore) {
        completeAlso();
        return std::nullopt;
    }
    try {
        m_remoteLibraryStore->checkBeforeSave();
    } catch (const LocalStoreError &error) {
        m_model->setActivityText(kCacheFailureText + error.message());
        completeAlso();
        return std::nullopt;
    }
    const QFuture<QString> writing = QtConcurrent::run(&m_cacheWriter,
        [fileURL = m_remoteLibraryStore->fileURL(), snapshot = cacheSnapshot()] { return writeCache(fileURL, snapshot); });
    // The watcher is this state's own: it goes with it, and the destructor waits for the write itself.
    auto *watcher = new QFutureWatcher<QString>(this);
    Completion<> written;
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, written, alsoWritten = std::move(alsoWritten)]() mutable {
            const QString failure = watcher->result();
            watcher->deleteLater();
            if (!failure.isEmpty())
                m_model->setActivityText(kCacheFailureText + failure);
            written.complete();
            for (Completion<> &waiting : alsoWritten)
                waiting.complete();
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
    emit changed();

    QPointer<LibraryState> self(this);
    // The refresh's own problems stay: a source it could not read is not asked here.
    QStringList problems = m_refreshProblems;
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
    finishPages(succeeded, problems);
    setLibraryIsLoading(false);
}

} // namespace tessary
