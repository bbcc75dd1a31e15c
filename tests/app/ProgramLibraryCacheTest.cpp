// At launch the program reads the cached account library on a worker thread: the main window shows and paints while
// the read is still held, and the library arrives once the read ends, a slice at a time.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/HeldCacheRead.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

const QUuid kCachedProvider = QUuid::fromString(QStringLiteral("{31313131-2222-3333-4444-555555555555}"));

RemoteLibraryCacheSnapshot cachedLibrary(int count)
{
    RemoteLibraryCacheSnapshot snapshot;
    for (int i = 0; i < count; ++i) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.createdAt = dateFromReferenceSeconds(1000 - i);
        asset.sourceProviderID = kCachedProvider;
        asset.title = QStringLiteral("piece %1").arg(i);
        snapshot.assets.push_back(std::move(asset));
    }
    snapshot.totals = {{kCachedProvider, count}};
    snapshot.syncedAt = dateFromReferenceSeconds(2000);
    return snapshot;
}

class PaintWatch final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
};

} // namespace

TEST(ProgramLibraryCache, TheWindowPaintsWhileTheCacheIsReadAndTheLibraryArrivesInSlices)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    environment.doNotStartLaunchTasks = false;
    // The refresh loop waits for a clock nobody moves.
    auto clock = std::make_shared<TestClock>();
    environment.clock = clock;
    environment.sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.defaults->setValue(QStringLiteral("library.account"), QStringLiteral("acct"));
    // Two and a half slices.
    const int count = int(LibraryState::kSnapshotSlice * 5 / 2);
    const RemoteLibraryCacheSnapshot saved = cachedLibrary(count);
    const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
    RemoteLibraryStore(folders.accountFolder(QStringLiteral("acct")), {}).save(saved);

    HeldCacheRead read;
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    LibraryState &library = program.model()->library();
    // Set before the event loop runs: the launch restore starts from its first turn.
    library.beforeCacheRead = read.hook();
    std::vector<std::size_t> sizesSeen;
    QObject::connect(&library, &LibraryState::changed, &library,
        [&] { sizesSeen.push_back(library.remoteLibraryAssets().size()); });
    PaintWatch paints;
    program.window().installEventFilter(&paints);
    program.start();

    ASSERT_TRUE(waitUntil([&] { return paints.painted && read.entered(); }));
    EXPECT_TRUE(program.window().isVisible());
    EXPECT_TRUE(library.remoteLibraryAssets().empty()) << "nothing of the library before its read ends";
    EXPECT_EQ(library.libraryRemoteTotal(), 0);

    read.release();
    ASSERT_TRUE(waitUntil([&] { return library.remoteLibraryAssets().size() == std::size_t(count); }));
    EXPECT_FALSE(library.isApplyingSnapshot());
    EXPECT_EQ(library.remoteLibraryAssets(), saved.assets);
    EXPECT_EQ(library.libraryRemoteTotal(), count);
    // Each slice arrived on its own turn of the event loop, with its own signal.
    std::vector<std::size_t> slices;
    for (const std::size_t size : sizesSeen) {
        if (size > 0 && (slices.empty() || slices.back() != size))
            slices.push_back(size);
    }
    const std::vector<std::size_t> expected{
        LibraryState::kSnapshotSlice, 2 * LibraryState::kSnapshotSlice, std::size_t(count)};
    EXPECT_EQ(slices, expected);
}
