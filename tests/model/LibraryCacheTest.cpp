// The cached remote library follows the account shown: its file lies in the account's folder, a switch shows the
// other account's cache and nothing of the first, writes run off the main thread one after another, and the
// signed-out copy an earlier build left behind is deleted unread.
#include "ModelTestSupport.h"

#include "Tessary/model/DataFolders.h"
#include "Tessary/platform/TextForms.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

const QUuid kCacheProvider = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

GeneratedAsset cachedAsset(const char *title)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = dateFromReferenceSeconds(100);
    asset.sourceProviderID = kCacheProvider;
    asset.title = QString::fromLatin1(title);
    return asset;
}

RemoteLibraryCacheSnapshot cacheSnapshotOf(const char *title, qint64 total, const char *email)
{
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets = {cachedAsset(title)};
    ConnectedAccountProfile profile;
    profile.providerID = kCacheProvider;
    profile.providerName = QStringLiteral("P");
    profile.email = QString::fromLatin1(email);
    snapshot.accounts.emplace(kCacheProvider, profile);
    snapshot.totals = {{kCacheProvider, total}};
    snapshot.syncedAt = dateFromReferenceSeconds(500);
    return snapshot;
}

RemoteLibraryCacheSnapshot shownCacheSnapshot(LibraryState &library)
{
    return RemoteLibraryCacheSnapshot{library.remoteLibraryAssets(), library.connectedAccounts(), library.libraryTotals(),
        library.libraryLastSyncedAt()};
}

QFileDevice::Permissions cacheModeBits(const QString &path)
{
    return QFileInfo(path).permissions()
        & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther);
}

// Keeps every worker of the global thread pool busy until released (at the latest when it goes), so that work
// handed to the pool meanwhile waits in its queue.
class HeldThreadPool {
public:
    HeldThreadPool()
    {
        QThreadPool &pool = *QThreadPool::globalInstance();
        m_workers = pool.maxThreadCount();
        for (int i = 0; i < m_workers; ++i) {
            pool.start([gates = m_gates] {
                gates->started.release();
                gates->released.acquire();
            });
        }
        m_holding = m_gates->started.tryAcquire(m_workers, 10000);
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool &) = delete;
    HeldThreadPool &operator=(const HeldThreadPool &) = delete;

    [[nodiscard]] bool holding() const { return m_holding; }
    void release()
    {
        m_gates->released.release(m_workers);
        m_workers = 0;
    }

private:
    struct Gates {
        QSemaphore started;
        QSemaphore released;
    };
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    int m_workers = 0;
    bool m_holding = false;
};

} // namespace

TEST(LibraryCache, AnAccountSwitchShowsTheOtherAccountsCacheAndNothingOfTheFirst)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    LibraryState &library = model->library();
    const QString firstFolder = model->folders().accountFolder(QStringLiteral("first@example.com"));
    const QString secondFolder = model->folders().accountFolder(QStringLiteral("second@example.com"));
    const RemoteLibraryCacheSnapshot second = cacheSnapshotOf("second", 2, "second@example.com");
    RemoteLibraryStore(secondFolder, {}).save(second);

    // The first account's library, fetched and saved.
    library.setLibraryAccountID(QStringLiteral("first@example.com"));
    const RemoteLibraryCacheSnapshot first = cacheSnapshotOf("first", 1, "first@example.com");
    library.applySnapshot(first);
    library.applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("c2"), true, 1, {}}, kCacheProvider);
    library.finishLibrarySync(false, {QStringLiteral("P: slow")});
    run(library.saveLibraryCache());
    const QString firstFile = QDir(firstFolder).filePath(QStringLiteral("account-library-v1.json"));
    ASSERT_EQ(library.remoteLibraryStore()->fileURL(), firstFile);
    EXPECT_EQ(RemoteLibraryStore(firstFolder, {}).load(), first);
    EXPECT_EQ(cacheModeBits(firstFile), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(cacheModeBits(firstFolder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    int changes = 0;
    QObject::connect(&library, &LibraryState::changed, [&] { ++changes; });
    library.setLibraryAccountID(QStringLiteral("second@example.com"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shownCacheSnapshot(library), second);
    EXPECT_EQ(library.libraryRemoteTotal(), 2);
    EXPECT_TRUE(library.libraryCursors().empty());
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_EQ(fixture.environment.defaults->value(QStringLiteral("library.account")).toString(),
        QStringLiteral("second@example.com"));

    // An account without a cache shows an empty remote library; back to the first shows its own again.
    library.setLibraryAccountID(QStringLiteral("third"));
    EXPECT_EQ(shownCacheSnapshot(library), RemoteLibraryCacheSnapshot{});
    library.setLibraryAccountID(QStringLiteral("first@example.com"));
    EXPECT_EQ(shownCacheSnapshot(library), first);

    // Signed out: no cache is kept or read, and no account is remembered.
    library.setLibraryAccountID(std::nullopt);
    EXPECT_EQ(library.remoteLibraryStore(), nullptr);
    EXPECT_EQ(shownCacheSnapshot(library), RemoteLibraryCacheSnapshot{});
    EXPECT_FALSE(fixture.environment.defaults->contains(QStringLiteral("library.account")));
}

TEST(LibraryCache, SavesAreWrittenOneAfterAnotherAndTheLastStartedWins)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    LibraryState &library = model->library();
    library.setLibraryAccountID(QStringLiteral("acct"));
    const QString file = library.remoteLibraryStore()->fileURL();

    const RemoteLibraryCacheSnapshot one = cacheSnapshotOf("one", 1, "a@b");
    const RemoteLibraryCacheSnapshot two = cacheSnapshotOf("two", 2, "a@b");
    library.applySnapshot(one);
    auto first = library.saveLibraryCache();
    library.applySnapshot(two);
    auto second = library.saveLibraryCache();
    // The second write waits for the first; the file holds the state of the last save started.
    run(std::move(second));
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(RemoteLibraryStore::read(file).snapshot, two);
    EXPECT_EQ(model->activityText(), QString());

    // A write that fails leaves the file as it was and says so in the activity line.
    const QString folder = QFileInfo(file).path();
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    library.applySnapshot(cacheSnapshotOf("three", 3, "a@b"));
    run(library.saveLibraryCache());
    EXPECT_TRUE(model->activityText().startsWith(QStringLiteral("Vemaris could not cache the account library: ")))
        << model->activityText().toStdString();
}

TEST(LibraryCache, ASignedOutCacheOfAnEarlierBuildIsDeletedNotAdopted)
{
    ModelFixture fixture;
    const DataFolders folders(fixture.environment.dataRoot, fixture.environment.appInfo.bundleId);
    const QString signedOutFile = QDir(folders.accountFolder()).filePath(QStringLiteral("account-library-v1.json"));
    RemoteLibraryStore(folders.accountFolder(), {}).save(cacheSnapshotOf("someone else's", 5, "other@example.com"));
    ASSERT_TRUE(QFileInfo::exists(signedOutFile));

    const auto model = fixture.makeModel();
    EXPECT_FALSE(QFileInfo::exists(signedOutFile));
    model->library().setLibraryAccountID(QStringLiteral("acct"));
    EXPECT_TRUE(model->library().remoteLibraryAssets().empty());
    EXPECT_TRUE(model->library().connectedAccounts().empty());
}

TEST(LibraryCache, ALaunchReadOvertakenByAChangeOfTheLibraryIsNotInstalled)
{
    ModelFixture fixture;
    fixture.environment.defaults->setValue(QStringLiteral("library.account"), QStringLiteral("acct"));
    const DataFolders folders(fixture.environment.dataRoot, fixture.environment.appInfo.bundleId);
    RemoteLibraryStore(folders.accountFolder(QStringLiteral("acct")), {}).save(cacheSnapshotOf("cached", 4, "a@b"));
    fixture.source->queue(std::nullopt);
    const auto model = fixture.makeModel();
    LibraryState &library = model->library();

    // The read runs on a worker thread; a first page lands meanwhile. The workers are held until then: a read
    // that ended before the restore reached it would be installed at once, before any page could land.
    HeldThreadPool workers;
    ASSERT_TRUE(workers.holding());
    auto restore = model->restoreSavedWork();
    EXPECT_EQ(library.libraryAccountID(), QStringLiteral("acct"));
    EXPECT_EQ(library.libraryRemoteTotal(), 0) << "nothing installed while the read waits";
    library.setRemoteLibraryAssets({cachedAsset("fresh")});
    workers.release();
    run(std::move(restore));
    ASSERT_EQ(library.remoteLibraryAssets().size(), 1u);
    EXPECT_EQ(library.remoteLibraryAssets()[0].title, QStringLiteral("fresh"));
    EXPECT_EQ(library.libraryRemoteTotal(), 0);
}

TEST(LibraryCache, ALargeSnapshotGoesInSlicesAndAnyChangeMeanwhileMeetsItWhole)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    LibraryState &library = model->library();
    library.setLibraryAccountID(QStringLiteral("acct"));
    // Two and a half slices, from two providers taking turns.
    const QUuid other = QUuid::createUuid();
    RemoteLibraryCacheSnapshot snapshot = cacheSnapshotOf("first", 7, "a@b");
    const std::size_t count = LibraryState::kSnapshotSlice * 5 / 2;
    for (std::size_t i = 1; i < count; ++i) {
        snapshot.assets.push_back(cachedAsset("piece"));
        if (i % 2)
            snapshot.assets.back().sourceProviderID = other;
    }
    snapshot.totals[other] = 3;
    std::vector<std::size_t> sizesSeen;
    QObject::connect(&library, &LibraryState::changed, &library,
        [&] { sizesSeen.push_back(library.remoteLibraryAssets().size()); });

    // The first slice with everything else at once; the rest one slice per turn of the event loop.
    library.applySnapshot(snapshot);
    EXPECT_EQ(library.remoteLibraryAssets().size(), LibraryState::kSnapshotSlice);
    EXPECT_EQ(library.connectedAccounts(), snapshot.accounts);
    EXPECT_EQ(library.libraryRemoteTotal(), 10);
    EXPECT_EQ(library.libraryLastSyncedAt(), snapshot.syncedAt);
    EXPECT_TRUE(library.isApplyingSnapshot());
    ASSERT_TRUE(waitUntil([&] { return !library.isApplyingSnapshot(); }));
    EXPECT_EQ(shownCacheSnapshot(library), snapshot);
    EXPECT_EQ(sizesSeen, (std::vector<std::size_t>{LibraryState::kSnapshotSlice, 2 * LibraryState::kSnapshotSlice, count}));

    // A change before the last slice is in meets the whole snapshot: forgetting a provider keeps all of the
    // other's pieces, in order.
    library.applySnapshot(snapshot);
    ASSERT_TRUE(library.isApplyingSnapshot());
    library.forgetProvider(other);
    EXPECT_FALSE(library.isApplyingSnapshot());
    std::vector<GeneratedAsset> kept;
    std::copy_if(snapshot.assets.begin(), snapshot.assets.end(), std::back_inserter(kept),
        [](const GeneratedAsset &asset) { return asset.sourceProviderID == kCacheProvider; });
    EXPECT_EQ(library.remoteLibraryAssets(), kept);
    EXPECT_EQ(library.libraryRemoteTotal(), 7);

    // So does a save: the file holds the whole library, never the slices in so far.
    library.applySnapshot(snapshot);
    ASSERT_TRUE(library.isApplyingSnapshot());
    run(library.saveLibraryCache());
    EXPECT_EQ(library.remoteLibraryStore()->load(), snapshot);
    // And a snapshot installed over one still going in replaces it whole.
    library.applySnapshot(snapshot);
    const RemoteLibraryCacheSnapshot small = cacheSnapshotOf("small", 1, "a@b");
    library.applySnapshot(small);
    EXPECT_FALSE(library.isApplyingSnapshot());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownCacheSnapshot(library), small);
}
