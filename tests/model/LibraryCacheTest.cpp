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
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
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
    EXPECT_EQ(shownCacheSnapshot(library), RemoteLibraryCacheSnapshot{}) << "the first account's library is gone at once";
    ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache(); }));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(shownCacheSnapshot(library), second);
    EXPECT_EQ(library.libraryRemoteTotal(), 2);
    EXPECT_TRUE(library.libraryCursors().empty());
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_EQ(fixture.environment.defaults->value(QStringLiteral("library.account")).toString(),
        QStringLiteral("second@example.com"));

    // An account without a cache shows an empty remote library; back to the first shows its own again.
    library.setLibraryAccountID(QStringLiteral("third"));
    ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache(); }));
    EXPECT_EQ(shownCacheSnapshot(library), RemoteLibraryCacheSnapshot{});
    library.setLibraryAccountID(QStringLiteral("first@example.com"));
    ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache(); }));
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
    // A file where the account folder was: the folder cannot be made again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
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

namespace {

const QUuid kOtherCacheProvider = QUuid::fromString(QStringLiteral("{99999999-2222-3333-4444-555555555555}"));

// An account's cache of `count` pieces, all of the cache provider's but the last, which is the other provider's.
RemoteLibraryCacheSnapshot largeCacheOf(const char *account, int count)
{
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        snapshot.assets.push_back(cachedAsset(account));
        if (i == count - 1)
            snapshot.assets.back().sourceProviderID = kOtherCacheProvider;
    }
    snapshot.totals = {{kCacheProvider, count - 1}, {kOtherCacheProvider, 1}};
    snapshot.syncedAt = dateFromReferenceSeconds(700);
    return snapshot;
}

QSet<QString> shownTitles(const LibraryState &library)
{
    QSet<QString> titles;
    for (const GeneratedAsset &asset : library.remoteLibraryAssets())
        titles.insert(asset.title);
    return titles;
}

} // namespace

// An account switch reads the account's cache on a worker thread: the switch returns at once with the remote
// library empty, the cache arrives later, and a read overtaken by another switch or by fetched pages never puts
// one account's pieces, or stale ones, over what is shown.
TEST(LibraryCache, AnAccountSwitchReadsTheCacheOffTheMainThreadAndDropsReadsItOutlived)
{
    // A library of real size where the read's length shows; the rules the other cases show need no more than a few.
    constexpr int kLarge = 10000;
    constexpr int kCount = 40;
    const RemoteLibraryCacheSnapshot largeB = largeCacheOf("B", kLarge);
    const RemoteLibraryCacheSnapshot cacheA = largeCacheOf("A", kCount);
    const RemoteLibraryCacheSnapshot cacheB = largeCacheOf("B", kCount);
    const auto settled = [](LibraryState &library) {
        return waitUntil([&] { return !library.isReadingAccountCache() && !library.isApplyingSnapshot(); });
    };

    struct Case {
        const char *what;
        bool large;
        // Switches (and whatever else the case does before the event loop turns).
        std::function<void(LibraryState &)> act;
        std::function<void(AppModel &, LibraryState &)> check;
    };
    const std::vector<Case> cases{
        {"the switch returns before the read ends", true,
            [](LibraryState &library) {
                library.setLibraryAccountID(QStringLiteral("B"));
                EXPECT_TRUE(library.remoteLibraryAssets().empty());
                EXPECT_EQ(library.libraryRemoteTotal(), 0);
                EXPECT_TRUE(library.isReadingAccountCache());
            },
            [&](AppModel &, LibraryState &library) {
                EXPECT_EQ(shownCacheSnapshot(library), largeB);
                EXPECT_EQ(library.libraryRemoteTotal(), kLarge);
            }},
        {"A, B and back to A within one turn shows only A's pieces", false,
            [](LibraryState &library) {
                library.setLibraryAccountID(QStringLiteral("A"));
                library.setLibraryAccountID(QStringLiteral("B"));
                library.setLibraryAccountID(QStringLiteral("A"));
            },
            [&](AppModel &, LibraryState &library) {
                EXPECT_EQ(shownTitles(library), QSet<QString>{QStringLiteral("A")});
                EXPECT_EQ(shownCacheSnapshot(library), cacheA);
            }},
        {"a page of B that came before B's read keeps its pieces; the cache fills in the other provider", false,
            [](LibraryState &library) {
                library.setLibraryAccountID(QStringLiteral("B"));
                library.setRemoteLibraryAssets({cachedAsset("fresh")});
                library.applyLibraryPage(ProviderLibraryPage{{}, std::nullopt, false, 1, {}}, kCacheProvider);
                library.finishLibrarySync(true, {});
            },
            [&](AppModel &model, LibraryState &library) {
                ASSERT_EQ(library.remoteLibraryAssets().size(), 2u);
                EXPECT_EQ(library.remoteLibraryAssets()[0], cacheB.assets.back()) << "the other provider's cached piece";
                EXPECT_EQ(library.remoteLibraryAssets()[1].title, QStringLiteral("fresh"));
                EXPECT_EQ(library.libraryTotals(), (std::map<QUuid, qint64>{{kCacheProvider, 1}, {kOtherCacheProvider, 1}}));
                EXPECT_EQ(library.libraryRemoteTotal(), 2);
                EXPECT_EQ(library.libraryLastSyncedAt(), model.now()) << "the sync's own time, not the cache's";
            }},
        {"a provider forgotten before the read does not come back from the cache", false,
            [](LibraryState &library) {
                library.setLibraryAccountID(QStringLiteral("B"));
                library.forgetProvider(kOtherCacheProvider);
            },
            [&](AppModel &, LibraryState &library) {
                EXPECT_EQ(library.remoteLibraryAssets().size(), std::size_t(kCount - 1));
                EXPECT_EQ(library.libraryTotals(), (std::map<QUuid, qint64>{{kCacheProvider, kCount - 1}}));
            }},
        {"a save asked for while the read runs waits for it and writes the whole library", false,
            [](LibraryState &library) {
                library.setLibraryAccountID(QStringLiteral("B"));
                run(library.saveLibraryCache());
                EXPECT_FALSE(library.isReadingAccountCache());
            },
            [&](AppModel &, LibraryState &library) {
                EXPECT_EQ(RemoteLibraryStore::read(library.remoteLibraryStore()->fileURL()).snapshot, cacheB);
            }},
        {"an unreadable cache shows nothing and no error, and is kept aside", false,
            [](LibraryState &library) {
                library.setLibraryAccountID(QStringLiteral("broken"));
            },
            [&](AppModel &model, LibraryState &library) {
                EXPECT_TRUE(library.remoteLibraryAssets().empty());
                EXPECT_EQ(library.libraryRemoteTotal(), 0);
                EXPECT_EQ(model.activityText(), QString());
                const QStringList aside = QDir(model.folders().accountFolder(QStringLiteral("broken")))
                                              .entryList({QStringLiteral("account-library-v1.json.unreadable-*")});
                EXPECT_EQ(aside.size(), 1) << "set aside, not deleted";
            }},
    };
    // Both caches written once, copied into each case's folders.
    QTemporaryDir written;
    const QString fileA = QDir(written.path()).filePath(QStringLiteral("A.json"));
    const QString fileB = QDir(written.path()).filePath(QStringLiteral("B.json"));
    const QString fileLargeB = QDir(written.path()).filePath(QStringLiteral("large-B.json"));
    RemoteLibraryStore::write(fileA, cacheA);
    RemoteLibraryStore::write(fileB, cacheB);
    RemoteLibraryStore::write(fileLargeB, largeB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        const auto model = fixture.makeModel();
        for (const auto &[account, file] : {std::pair{"A", fileA}, std::pair{"B", c.large ? fileLargeB : fileB}}) {
            const QString folder = model->folders().accountFolder(QString::fromLatin1(account));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::copy(file, QDir(folder).filePath(QStringLiteral("account-library-v1.json"))));
        }
        const QString broken = model->folders().accountFolder(QStringLiteral("broken"));
        ASSERT_TRUE(QDir().mkpath(broken));
        QFile file(QDir(broken).filePath(QStringLiteral("account-library-v1.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"assets": [{"id": "not a uuid"}], "accounts": [], "totals": [)");
        file.close();

        LibraryState &library = model->library();
        c.act(library);
        ASSERT_TRUE(settled(library));
        c.check(*model, library);
        // What the cache gave stays: nothing later puts another read over it.
        QCoreApplication::processEvents();
        EXPECT_FALSE(library.isReadingAccountCache());
    }
}
