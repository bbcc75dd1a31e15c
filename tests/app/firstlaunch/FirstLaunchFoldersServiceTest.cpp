// A first launch on an empty home, signed in to the stand-in and shown Home with the service's trends: every folder
// and file the program made under its configuration, data and cache folders is the person's alone. In a process of
// its own: the cache root follows HOME, and the program's shared caches keep the first one they are given.
#include "Tessary/app/MainWindow.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/platform/async/Sleeper.h"
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Every path at and below `root` (links not followed) with its mode.
std::vector<std::pair<QString, mode_t>> modesBelow(const QString &root)
{
    std::vector<std::pair<QString, mode_t>> found;
    const auto note = [&found](const QString &path) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
            found.emplace_back(path, status.st_mode);
    };
    note(root);
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext())
        note(entries.next());
    return found;
}

} // namespace

TEST(FirstLaunchFoldersService, AFirstLaunchWithHomesTrendsLeavesNothingOfTheProgramReadableByOthers)
{
    // An empty home: the cache root (in the tests' own form of the standard folders) is made under it by this run.
    QTemporaryDir home;
    const QByteArray earlierHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString cacheRoot = AppInfo::current().cacheDirectory();
    ASSERT_TRUE(cacheRoot.startsWith(home.path())) << cacheRoot.toStdString();
    ASSERT_FALSE(QFileInfo::exists(cacheRoot));

    {
        // Real time: the catalogue's reads wait for the stand-in's answers.
        ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
        Program &program = *standIn.program;
        HomeView *view = startOnHome(program);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !view->trendCards().empty(); }, std::chrono::seconds(20)));
        const QString trends = CatalogueService::of(*program.model())->trendsCacheFolder;
        const QString kept = QDir(trends).filePath(QStringLiteral("en.json"));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(kept); }, std::chrono::seconds(20))) << kept.toStdString();
        ASSERT_TRUE(trends.startsWith(cacheRoot)) << trends.toStdString();

        // The folders the program makes: the configuration (the settings files), its folder in the data folder, its
        // cache folder (the usage queue) and the cache root.
        const QString configuration = standIn.folder.path();
        const AppEnvironment &environment = program.environment();
        const QStringList roots{QDir(environment.dataRoot).filePath(environment.appInfo.bundleId),
            environment.cacheFolder(), cacheRoot};
        std::vector<std::pair<QString, mode_t>> table;
        for (const QString &root : roots) {
            const auto below = modesBelow(root);
            table.insert(table.end(), below.begin(), below.end());
        }
        for (const QString &settings : {QStringLiteral("defaults.ini"), QStringLiteral("standard.ini")}) {
            const QString path = QDir(configuration).filePath(settings);
            struct stat status {};
            if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
                table.emplace_back(path, status.st_mode);
        }
        bool sawTrends = false;
        for (const auto &[path, mode] : table) {
            sawTrends = sawTrends || path == kept;
            if (S_ISLNK(mode))
                continue;
            EXPECT_EQ(mode & (S_IRWXG | S_IRWXO), 0u)
                << path.toStdString() << " is " << std::oct << (mode & 07777);
        }
        EXPECT_TRUE(sawTrends);
        EXPECT_GT(table.size(), 5u);
    }
    qputenv("HOME", earlierHome);
}
