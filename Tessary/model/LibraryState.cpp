#include "Tessary/model/LibraryState.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/StateAssign.h"
#include "Tessary/platform/Defaults.h"

#include <QTimer>

namespace tessary {

namespace {

constexpr char kHiddenAssetsKey[] = "library.hidden";
constexpr char kFavoriteAssetsKey[] = "library.favorites";

QSet<QString> stringSet(const Defaults &defaults, const char *key)
{
    const QStringList list = defaults.value(QString::fromLatin1(key)).toStringList();
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

LibraryState::LibraryState(AppModel &model)
    : m_model(&model)
{
    const QString signedOut = model.folders().accountFolder();
    m_assetStore = std::make_unique<AssetStore>(signedOut, model.storeClock());
    m_remoteLibraryStore = std::make_unique<RemoteLibraryStore>(signedOut, model.storeClock());
    if (const auto &standard = model.environment().standardDefaults) {
        m_hiddenAssetKeys = stringSet(*standard, kHiddenAssetsKey);
        m_favoriteAssetKeys = stringSet(*standard, kFavoriteAssetsKey);
    }
}

LibraryState::~LibraryState() = default;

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
    if (assignChanged(m_remoteLibraryAssets, std::move(assets)))
        emit changed();
}

void LibraryState::sumTotals()
{
    m_libraryRemoteTotal = 0;
    for (const auto &[id, total] : m_libraryTotals)
        m_libraryRemoteTotal += total;
}

void LibraryState::applySnapshot(const RemoteLibraryCacheSnapshot &snapshot)
{
    m_remoteLibraryAssets = snapshot.assets;
    m_connectedAccounts = snapshot.accounts;
    m_libraryTotals = snapshot.totals;
    sumTotals();
    m_libraryLastSyncedAt = snapshot.syncedAt;
    emit changed();
}

void LibraryState::setLibraryAccountID(std::optional<QString> account)
{
    if (m_libraryAccountID == account)
        return;
    m_libraryAccountID = std::move(account);
    m_assetStore = std::make_unique<AssetStore>(m_model->folders().accountFolder(m_libraryAccountID),
        m_model->storeClock());
    m_selectedAssetID.reset();
    m_assets = m_assetStore->load();
    emit changed();
}

void LibraryState::applyLibraryPage(const ProviderLibraryPage &page, const QUuid &providerID)
{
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
    emit changed();
}

void LibraryState::finishLibrarySync(bool succeeded, const QStringList &problems)
{
    if (succeeded)
        m_libraryLastSyncedAt = m_model->now();
    m_librarySyncError = problems.isEmpty() ? std::nullopt : std::optional<QString>(problems.join(u'\n'));
    m_libraryHasMore = !m_libraryProvidersWithMore.isEmpty();
    emit changed();
    QTimer::singleShot(0, this, [this] {
        try {
            saveLibraryCache();
        } catch (const LocalStoreError &error) {
            m_model->setActivityText(QStringLiteral("Vemaris could not cache the account library: ") + error.message());
        }
    });
}

void LibraryState::saveLibraryCache()
{
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets = m_remoteLibraryAssets;
    snapshot.accounts = m_connectedAccounts;
    snapshot.totals = m_libraryTotals;
    snapshot.syncedAt = m_libraryLastSyncedAt;
    m_remoteLibraryStore->save(snapshot);
}

} // namespace tessary
