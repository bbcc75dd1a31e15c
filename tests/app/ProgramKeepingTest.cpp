// What the assembled program tells a person about what this computer keeps: a store file it could not read is set
// aside and named, with where it went, in a banner over the window (which the person closes) and in Activity's list;
// a data or configuration folder where nothing can be written is said once at start, naming what is not kept there,
// the folder (from "~" below the home folder) and the cause; a result whose library record could not be written says
// so under the result, and is written once there is room again.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/ProgramRelaunch.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/settings/SettingsPages.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace tessary;
using namespace tessary::test;

namespace {

// The texts of the labels a widget shows.
QString shownText(const QWidget *widget)
{
    QStringList texts;
    if (widget) {
        for (const QLabel *label : widget->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
    }
    return texts.join(u' ');
}

} // namespace

TEST(ProgramKeeping, WhatCannotBeKeptIsNamedInTheWindowUntilClosedAndStaysInActivity)
{
    const QString account = QStringLiteral("acct-1");
    // The home folder a case puts the program's folders below, for as long as that case runs.
    struct HomeFolder {
        QByteArray saved = qgetenv("HOME");
        explicit HomeFolder(const QString &home) { qputenv("HOME", QFile::encodeName(home)); }
        ~HomeFolder() { qputenv("HOME", saved); }
    };
    std::optional<HomeFolder> home;
    struct Case {
        const char *name;
        std::function<void(AppEnvironment &)> prepare;
        // What the person does for the stores to be read (nothing: the start is enough).
        std::function<void(AppModel &)> use;
        // What each notice names, from the environment the program was made with.
        std::function<std::vector<QStringList>(const AppEnvironment &)> named;
    };
    const Case cases[] = {
        {"the library and the account library cache, neither readable",
            [&account](AppEnvironment &environment) {
                const QDir folder(DataFolders(environment.dataRoot, environment.appInfo.bundleId).accountFolder(account));
                for (const char *name : {AssetStore::kMetadataFileName, RemoteLibraryStore::kFileName}) {
                    QFile store(folder.filePath(QString::fromLatin1(name)));
                    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
                    store.write("{ this is not a library");
                }
            },
            [&account](AppModel &model) { model.library().setLibraryAccountID(account); },
            [&account](const AppEnvironment &environment) {
                const QString where = QDir::toNativeSeparators(
                    DataFolders(environment.dataRoot, environment.appInfo.bundleId).accountFolder(account));
                return std::vector<QStringList>{
                    {QStringLiteral("Vemaris could not read library.json and set it aside as library.json.unreadable-"), where},
                    {QStringLiteral("Vemaris could not read account-library-v1.json and set it aside as "
                                    "account-library-v1.json.unreadable-"),
                        where}};
            }},
        {"the settings file, a folder where the file should be (outside the data folder)",
            [](AppEnvironment &environment) {
                const auto *given = dynamic_cast<const SettingsDefaults *>(environment.defaults.get());
                ASSERT_NE(given, nullptr);
                const QString path = given->filePath();
                environment.defaults.reset();
                QFile::remove(path);
                ASSERT_TRUE(QDir().mkpath(path));
                environment.defaults = std::make_shared<SettingsDefaults>(path);
                ASSERT_FALSE(QFileInfo(path).isDir()) << "set aside before the settings were read";
            },
            [](AppModel &) {},
            [](const AppEnvironment &environment) {
                const QString path = dynamic_cast<const SettingsDefaults &>(*environment.defaults).filePath();
                return std::vector<QStringList>{{QStringLiteral("Vemaris could not read %1 and set it aside as %1.")
                                                     .arg(QFileInfo(path).fileName()),
                    QDir::toNativeSeparators(QFileInfo(path).absolutePath())}};
            }},
        {"a configuration folder where nothing can be written",
            [](AppEnvironment &environment) {
                // The settings' folder would be below a file: no setting can be kept.
                QFile blocker(environment.dataRoot + QStringLiteral("-config"));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                const QString folder = blocker.fileName() + QStringLiteral("/config");
                environment.defaults = std::make_shared<SettingsDefaults>(folder + QStringLiteral("/defaults.ini"));
                environment.standardDefaults = std::make_shared<SettingsDefaults>(folder + QStringLiteral("/standard.ini"));
            },
            [](AppModel &) {},
            [](const AppEnvironment &environment) {
                // Only the settings are not kept: the work and its receipts still are.
                const QString path = dynamic_cast<const SettingsDefaults &>(*environment.defaults).filePath();
                return std::vector<QStringList>{{QStringLiteral("Your settings will not be kept on this computer: the folder"),
                    QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QStringLiteral(" cannot be written"),
                    QStringLiteral("Not a directory")}};
            }},
        {"a data folder where nothing can be written, below the home folder",
            [&home](AppEnvironment &environment) {
                // The data folder would be below a file: nothing can be made there.
                QFile blocker(environment.dataRoot + QStringLiteral("-blocked"));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                environment.dataRoot = blocker.fileName() + QStringLiteral("/data");
                home.emplace(QFileInfo(blocker.fileName()).absolutePath());
            },
            [](AppModel &) {},
            [](const AppEnvironment &environment) {
                // The folder from "~", as the person's own folders are named.
                const QString folder = DataFolders(environment.dataRoot, environment.appInfo.bundleId)
                                           .applicationSupportFolder();
                return std::vector<QStringList>{
                    {QStringLiteral("Your work and its receipts will not be kept on this computer: the folder ~/")
                            + QDir(QDir::homePath()).relativeFilePath(folder) + QStringLiteral(" cannot be written"),
                        QStringLiteral("Not a directory")}};
            }},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        home.reset();
        ProgramOnTestFolder stand(item.prepare);
        ASSERT_NE(stand.program.model(), nullptr);
        AppModel &model = *stand.program.model();
        stand.program.start();
        model.setRequiresWelcome(false);
        item.use(model);
        const std::vector<QStringList> named = item.named(stand.environment);
        KeepingNotices &keeping = *KeepingNotices::of(model);
        const auto said = [&](const QString &text, const QStringList &parts) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString &part) { return text.contains(part); });
        };
        ASSERT_TRUE(waitUntil([&] { return keeping.notices().size() == named.size(); }, std::chrono::seconds(10)))
            << keeping.notices().size() << " notices";
        for (const QStringList &parts : named) {
            EXPECT_TRUE(std::any_of(keeping.notices().begin(), keeping.notices().end(),
                [&](const KeepingNotices::Notice &notice) { return said(notice.text, parts); }))
                << parts.join(u" … ").toStdString();
        }

        // Activity lists them all; each banner names one until the person closes it, and Activity keeps them.
        RootView &root = stand.program.window().root();
        root.navigator().open(AppTool::activity);
        ActivityView *activity = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (activity = qobject_cast<ActivityView *>(root.detail())) != nullptr; }));
        EXPECT_EQ(activity->cards(QStringLiteral("activity.keepingNotice")).size(), qsizetype(named.size()));
        for (std::size_t closed = 0; closed < named.size(); ++closed) {
            ASSERT_TRUE(waitUntil([&] { return root.keepingBanner() != nullptr; }));
            const QString banner = shownText(root.keepingBanner());
            EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](const QStringList &parts) { return said(banner, parts); }))
                << banner.toStdString();
            auto *close = root.keepingBanner()->findChild<QAbstractButton *>(QStringLiteral("keepingBanner.close"));
            ASSERT_NE(close, nullptr);
            QPointer<QWidget> shown = root.keepingBanner();
            close->click();
            ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
        }
        EXPECT_EQ(root.keepingBanner(), nullptr);
        EXPECT_EQ(activity->cards(QStringLiteral("activity.keepingNotice")).size(), qsizetype(named.size()));
    }
}

TEST(ProgramKeeping, AResultTheLibraryCouldNotKeepSaysSoUnderItAndIsWrittenOnceThereIsRoom)
{
    ProgramOnTestFolder stand;
    ASSERT_NE(stand.program.model(), nullptr);
    AppModel &model = *stand.program.model();
    stand.program.start();
    model.setRequiresWelcome(false);
    RootView &root = stand.program.window().root();
    root.navigator().open(AppTool::image);
    CreateControls *controls = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        controls = root.detail() ? root.detail()->findChild<CreateControls *>() : nullptr;
        return controls && controls->isVisible();
    }));
    auto *line = controls->runLine()->findChild<QLabel *>(QStringLiteral("CreateControls.runLine.text"));
    auto *detail = controls->runLine()->findChild<QLabel *>(QStringLiteral("CreateControls.runLine.detail"));
    ASSERT_TRUE(line && detail);

    // The disk has no room for the library's record: a folder stands where the file goes, so every write fails.
    const QString stored = model.library().assetStore().metadataURL();
    const QString record = QUrl(stored).isLocalFile() ? QUrl(stored).toLocalFile() : stored;
    ASSERT_TRUE(QDir().mkpath(QDir(record).filePath(QStringLiteral("taken"))));
    GeneratedAsset picture;
    picture.id = QUuid::createUuid();
    picture.kind = MediaKind::image;
    picture.providerName = QStringLiteral("Vemaris");
    picture.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/harbour.png"));
    QCoro::waitFor(GenerationRuns::of(model)->completeGeneration({picture}, QStringLiteral("Image ready"), std::nullopt,
        std::nullopt, QStringLiteral("Vemaris"), QStringLiteral("image-1"), std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return controls->runLine()->isVisible(); }));
    EXPECT_EQ(line->text(), QStringLiteral("Not kept on this computer yet: the library could not be written. Vemaris "
                                           "writes it again when there is room."));
    EXPECT_TRUE(detail->isVisible() && !detail->text().isEmpty()) << "why";

    // Room again: the record is written without anything else happening, and the line goes.
    ASSERT_TRUE(QDir(record).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return !controls->runLine()->isVisible(); }));
    const std::vector<GeneratedAsset> kept = model.library().assetStore().load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().id, picture.id);
}

// Every other sentence that names one of the person's folders names it as they know it too: below their home folder
// from "~" ("~/.local/share/…"), anywhere else whole.
TEST(FolderNotices, EveryNoticeNamingAFolderNamesItFromTheHomeFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.filePath(QStringLiteral("ann"));
    ASSERT_TRUE(QDir().mkpath(home));
    struct HomeFolder {
        QByteArray saved = qgetenv("HOME");
        explicit HomeFolder(const QString &folder) { qputenv("HOME", QFile::encodeName(folder)); }
        ~HomeFolder() { qputenv("HOME", saved); }
    } person(home);
    // A file where a folder would have to be made.
    QFile blocker(QDir(home).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));

    struct Case {
        const char *name;
        std::function<QString()> notice;
        QString expected; // a part of the notice
    };
    const Case cases[] = {
        {"the downloads folder, which does not exist",
         [&] { return downloadsFolderProblem(QDir(home).filePath(QStringLiteral("Films"))).value_or(QString()); },
         QStringLiteral("~/Films does not exist.")},
        {"a folder beside the home whose name begins as the home's does",
         [&] { return downloadsFolderProblem(home + QStringLiteral("2/Films")).value_or(QString()); },
         QDir::toNativeSeparators(home + QStringLiteral("2/Films")) + QStringLiteral(" does not exist.")},
        {"the data folder another copy holds",
         [&] {
             return dataFolderInUseMessage(QDir(home).filePath(QStringLiteral(".local/share/com.vemaris.tessary")));
         },
         QStringLiteral("(~/.local/share/com.vemaris.tessary)")},
        {"the Studio's film folder, which cannot be made",
         [&] {
             try {
                 (void)editlab::filmbridge::filmFolder(QDir(home).filePath(QStringLiteral("blocker/data")), QStringLiteral("film-1"));
             } catch (const EditLabError &error) {
                 return error.message();
             }
             return QString();
         },
         QStringLiteral("“~/blocker/data”")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString notice = test.notice();
        EXPECT_TRUE(notice.contains(test.expected)) << notice.toStdString();
        EXPECT_FALSE(notice.contains(root.path() + QStringLiteral("/ann/"))) << notice.toStdString();
    }
    EXPECT_EQ(shownPath(home), QStringLiteral("~"));
    EXPECT_EQ(shownPath(QStringLiteral("/")), QStringLiteral("/"));
}
