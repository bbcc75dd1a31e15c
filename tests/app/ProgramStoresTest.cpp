// The program started on a home whose stores are not files it can read (FIFOs, links, a file far over its limit,
// an empty or damaged file): its window shows at once, every store's place is set aside, the person is told, and
// no link's target is written by the saves that follow.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HostileStoreFiles.h"
#include "tests/support/TestSupport.h"
#include "Tessary/platform/async/TestSleeper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(ProgramStores, AHomeWhoseStoresAreNotFilesStartsShowsItsWindowAndSetsThemAside)
{
    for (const HostileFile kind : kHostileFiles) {
        SCOPED_TRACE(hostileFileName(kind));
        const RuntimeFolder runtime;
        QTemporaryDir home;
        QTemporaryDir outside;
        AppEnvironment environment = AppEnvironment::forTests(home.path());
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
        // The launch restore reads the stores; its refresh loop waits for a clock nobody moves.
        environment.doNotStartLaunchTasks = false;
        auto testClock = std::make_shared<TestClock>();
        environment.clock = testClock;
        environment.sleeper = std::make_shared<TestSleeper>(*testClock, TestSleeper::Mode::Manual);
        environment.defaults->setValue(QStringLiteral("library.account"), QStringLiteral("acct"));
        const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
        const QString account = folders.accountFolder(QStringLiteral("acct"));
        const QString signedOut = folders.accountFolder();
        const struct {
            QString path;
            qint64 limit;
        } places[] = {
            {QDir(account).filePath(QLatin1String(AssetStore::kMetadataFileName)), AssetStore::kLargestFileBytes},
            {QDir(account).filePath(QLatin1String(RemoteLibraryStore::kFileName)), RemoteLibraryStore::kLargestFileBytes},
            {QDir(signedOut).filePath(QLatin1String(PendingGenerationStore::kFileName)), kLargestQueueFileBytes},
            {QDir(signedOut).filePath(QLatin1String(ConfirmedCallReceiptStore::kFileName)), kLargestQueueFileBytes},
            {QDir(signedOut).filePath(QLatin1String(PendingStoryboardImportStore::kFileName)), kLargestQueueFileBytes},
            {QDir(signedOut).filePath(QLatin1String(StoryboardBatchStore::kFileName)), kLargestQueueFileBytes},
        };
        std::vector<QString> targets;
        int index = 0;
        for (const auto &place : places) {
            // Each link to a file outside has a target of its own.
            const QString apart = QDir(outside.path()).filePath(QString::number(index++));
            QDir().mkpath(apart);
            if (const auto target = placeHostileFile(kind, place.path, place.limit, apart))
                targets.push_back(*target);
        }

        QElapsedTimer clock;
        clock.start();
        Program program(environment);
        ASSERT_NE(program.model(), nullptr);
        program.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window(), 5000));
        EXPECT_TRUE(program.window().isVisible());
        AppModel &model = *program.model();
        ASSERT_TRUE(waitUntil([&] {
            for (const auto &place : places) {
                if (pathOccupied(place.path))
                    return false;
            }
            return true;
        }, std::chrono::seconds(5))) << [&] {
            std::string left;
            for (const auto &place : places)
                left += pathOccupied(place.path) ? " " + place.path.toStdString() : std::string();
            return left;
        }();
        EXPECT_LT(clock.elapsed(), 5000);
        for (const auto &place : places)
            EXPECT_TRUE(setAsidePath(place.path).has_value()) << place.path.toStdString();
        // The person is told (the last of the messages stays in the activity line).
        EXPECT_FALSE(model.activityText().isEmpty());

        // Saves write files of their own in the stores' places.
        model.savedWork().confirmedCallReceiptStore().save({});
        model.library().assetStore().save({});
        for (const QString &target : targets)
            EXPECT_EQ(fileBytes(target), kOutsideFileBytes);
    }
}
