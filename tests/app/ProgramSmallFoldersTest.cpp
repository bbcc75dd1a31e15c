// The program on a disk that is full and on a home that is read-only, as tests/support/in-small-folders.sh gives them
// (a small tmpfs and a read-only one in a private mount namespace; these cases skip themselves elsewhere). A data
// folder that is full at start is named once in the window, with the system's reason, and so is the first store write
// the disk refuses later; on a read-only home the data and configuration folders are named, and a result the library
// cannot keep says why, in the system's own words.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/DataFolderLock.h"
#include "Tessary/platform/Defaults.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The folder the namespace gives, or none outside it.
std::optional<QString> namespaceFolder(const char *variable)
{
    const QString folder = qEnvironmentVariable(variable);
    return folder.isEmpty() ? std::nullopt : std::optional(folder);
}

// Fills the file system of `path`'s folder with the file at `path` until a write is refused; true when the refusal
// was "No space left on device".
bool fillDisk(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const QByteArray chunk(64 * 1024, 'x');
    int error = 0;
    while (error == 0) {
        if (::write(descriptor, chunk.constData(), size_t(chunk.size())) < 0 && errno != EINTR)
            error = errno;
    }
    // What is left below a whole chunk goes too.
    while (::write(descriptor, chunk.constData(), 1) == 1) {
    }
    ::close(descriptor);
    return error == ENOSPC;
}

// The Create screen's image page, and its run line's sentence and reason; none (a failure said) when it does not come.
CreateControls *imagePage(RootView &root)
{
    root.navigator().open(AppTool::image);
    CreateControls *controls = nullptr;
    if (!waitUntil([&] {
            controls = root.detail() ? root.detail()->findChild<CreateControls *>() : nullptr;
            return controls && controls->isVisible();
        })) {
        ADD_FAILURE() << "no image page";
        return nullptr;
    }
    return controls;
}

// A finished picture handed to the library, as a generation's end hands it.
void finishPicture(AppModel &model)
{
    GeneratedAsset picture;
    picture.id = QUuid::createUuid();
    picture.kind = MediaKind::image;
    picture.providerName = QStringLiteral("Vemaris");
    picture.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/harbour.png"));
    QCoro::waitFor(GenerationRuns::of(model)->completeGeneration({picture}, QStringLiteral("Image ready"), std::nullopt,
        std::nullopt, QStringLiteral("Vemaris"), QStringLiteral("image-1"), std::nullopt));
}

// What an unwritable folder's notice says: what is not kept for it ("Your settings"), the folder and why.
QString unwritableFolderNotice(const char *what, const QString &folder, const QString &reason)
{
    return QStringLiteral("%1 will not be kept on this computer: the folder %2 cannot be written (%3).")
        .arg(QString::fromLatin1(what), QDir::toNativeSeparators(folder), reason);
}

QStringList noticeTexts(const KeepingNotices &keeping)
{
    QStringList texts;
    for (const KeepingNotices::Notice &notice : keeping.notices())
        texts << notice.text;
    return texts;
}

} // namespace

TEST(ProgramSmallFolders, AFullDataFolderIsNamedAtStartOrAtTheFirstStoreWriteItRefuses)
{
    const std::optional<QString> small = namespaceFolder("TESSARY_TEST_SMALL_FOLDER");
    if (!small)
        GTEST_SKIP() << "needs the folders of tests/support/in-small-folders.sh";
    const QString filler = QDir(*small).filePath(QStringLiteral("filler"));
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool fullAtStart : {true, false}) {
        SCOPED_TRACE(fullAtStart ? "full at start" : "full once started");
        const QString dataRoot = QDir(*small).filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(dataRoot));
        if (fullAtStart)
            ASSERT_TRUE(fillDisk(filler));
        ProgramOnTestFolder stand([&dataRoot](AppEnvironment &environment) { environment.dataRoot = dataRoot; });
        ASSERT_NE(stand.program.model(), nullptr);
        AppModel &model = *stand.program.model();
        stand.program.start();
        model.setRequiresWelcome(false);
        KeepingNotices &keeping = *KeepingNotices::of(model);
        const QString named =
            unwritableFolderNotice("Your work and its receipts", model.folders().applicationSupportFolder(), noSpace);
        if (!fullAtStart) {
            // The start's check found room; then the disk fills, and the library's record is refused.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            ASSERT_EQ(noticeTexts(keeping), QStringList());
            ASSERT_TRUE(fillDisk(filler));
            finishPicture(model);
        }
        ASSERT_TRUE(waitUntil([&] { return !keeping.notices().empty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(noticeTexts(keeping), QStringList{named});
        RootView &root = stand.program.window().root();
        ASSERT_TRUE(waitUntil([&] { return root.keepingBanner() != nullptr; }));
        QStringList shown;
        for (const QLabel *label : root.keepingBanner()->findChildren<QLabel *>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(named)) << shown.join(u'|').toStdString();

        // Another refused write says nothing new.
        finishPicture(model);
        QCoreApplication::processEvents();
        EXPECT_EQ(noticeTexts(keeping), QStringList{named});
        ASSERT_TRUE(QFile::remove(filler));
        ASSERT_TRUE(QDir(dataRoot).removeRecursively());
    }
}

TEST(ProgramSmallFolders, AReadOnlyHomeIsNamedWithTheSystemsOwnReason)
{
    const std::optional<QString> readOnly = namespaceFolder("TESSARY_TEST_READ_ONLY_FOLDER");
    if (!readOnly)
        GTEST_SKIP() << "needs the folders of tests/support/in-small-folders.sh";
    const QString reason = QString::fromLocal8Bit(std::strerror(EROFS));
    const QDir home(*readOnly);
    const QString configuration = home.filePath(QStringLiteral(".config/com.vemaris.tessary"));
    ProgramOnTestFolder stand([&](AppEnvironment &environment) {
        environment.dataRoot = home.filePath(QStringLiteral(".local/share"));
        environment.defaults = std::make_shared<SettingsDefaults>(QDir(configuration).filePath(QStringLiteral("defaults.ini")));
        environment.standardDefaults =
            std::make_shared<SettingsDefaults>(QDir(configuration).filePath(QStringLiteral("standard.ini")));
    });
    ASSERT_NE(stand.program.model(), nullptr);
    AppModel &model = *stand.program.model();
    stand.program.start();
    model.setRequiresWelcome(false);

    // What the launch says on stderr when the data folder cannot be held.
    EXPECT_EQ(DataFolderLock::take(model.folders().applicationSupportFolder()).failure(), reason);

    // The window names both folders.
    KeepingNotices &keeping = *KeepingNotices::of(model);
    ASSERT_TRUE(waitUntil([&] { return keeping.notices().size() >= 2; }, std::chrono::seconds(10)))
        << noticeTexts(keeping).join(u'|').toStdString();
    QStringList expected{unwritableFolderNotice("Your work and its receipts", model.folders().applicationSupportFolder(), reason),
                         unwritableFolderNotice("Your settings", configuration, reason)};
    QStringList texts = noticeTexts(keeping);
    expected.sort();
    texts.sort();
    EXPECT_EQ(texts, expected);

    // A result the library cannot keep says why as the system does.
    CreateControls *controls = imagePage(stand.program.window().root());
    ASSERT_NE(controls, nullptr);
    finishPicture(model);
    ASSERT_TRUE(waitUntil([&] { return controls->runLine()->isVisible(); }));
    auto *detail = controls->runLine()->findChild<QLabel *>(QStringLiteral("CreateControls.runLine.detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->text().contains(reason)) << detail->text().toStdString();
    EXPECT_FALSE(detail->text().contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << detail->text().toStdString();
}

// A piece made while the data folder is full is not lost at Quit: the library's write is refused (it is far larger
// than the room left), a small note beside it still fits and holds the piece. File › Quit says so and offers to wait
// (Wait keeps the program open); quit anyway, room made, the next start has the piece in its library once, written
// to its file, with nothing left to follow or send again. For a piece whose job was followed to its end, and for one
// the start's answer carried.
TEST(ProgramSmallFolders, APieceMadeWhileTheLibraryCannotBeWrittenIsInTheLibraryAfterAQuitAndAStart)
{
    const std::optional<QString> small = namespaceFolder("TESSARY_TEST_SMALL_FOLDER");
    if (!small)
        GTEST_SKIP() << "needs the folders of tests/support/in-small-folders.sh";
    const QString filler = QDir(*small).filePath(QStringLiteral("filler"));
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool followedJob : {true, false}) {
        SCOPED_TRACE(followedJob ? "a job followed to its end" : "an answer that carried the piece");
        const QString dataRoot = QDir(*small).filePath(QStringLiteral("data"));
        const QString bundle = QStringLiteral("com.vemaris.tessary.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto prepare = [&](AppEnvironment &environment) {
            environment.dataRoot = dataRoot;
            environment.appInfo.bundleId = bundle;
        };
        // The account's library of 300 pieces before: some 450 KB.
        const QString account = QStringLiteral("account-1");
        const QString library = QDir(DataFolders(dataRoot, bundle).accountFolder(account)).filePath(
            QString::fromLatin1(AssetStore::kMetadataFileName));
        std::vector<GeneratedAsset> before;
        for (int index = 0; index < 300; ++index) {
            GeneratedAsset asset;
            asset.id = QUuid::createUuid();
            asset.kind = MediaKind::image;
            asset.providerName = QStringLiteral("Vemaris");
            asset.prompt = QStringLiteral("a harbour at dusk, boat %1, ").arg(index).repeated(50);
            asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/before-%1.png").arg(index));
            before.push_back(asset);
        }
        storefiles::writeJSON(library, toJSON(before), true);
        GeneratedAsset piece;
        piece.id = QUuid::createUuid();
        piece.kind = MediaKind::image;
        piece.providerName = QStringLiteral("Vemaris");
        piece.prompt = QStringLiteral("a lighthouse at dawn");
        piece.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/lighthouse.png"));

        {
            ProgramOnTestFolder stand(prepare);
            ASSERT_NE(stand.program.model(), nullptr);
            AppModel &model = *stand.program.model();
            stand.program.start();
            model.setRequiresWelcome(false);
            model.library().setLibraryAccountID(account);
            ASSERT_EQ(model.library().assetStore().metadataURL(), library);
            ASSERT_EQ(model.library().assets().size(), before.size());
            std::optional<QUuid> generationID;
            if (followedJob) {
                PendingGeneration pending;
                pending.id = QUuid::createUuid();
                pending.createdAt = model.now();
                pending.providerID = model.selectedProviderID();
                pending.providerName = QStringLiteral("Vemaris");
                pending.prompt = piece.prompt;
                pending.jobID = QStringLiteral("job-lighthouse");
                pending.statusToolName = QStringLiteral("get_generation_status");
                pending.statusArguments = {{QStringLiteral("job_id"), JSONValue(pending.jobID)}};
                pending.configurationRevision = QStringLiteral("1");
                pending.chargedCredits = 8;
                model.savedWork().setPendingGenerations({pending});
                model.savedWork().pendingGenerationStore().save({pending});
                generationID = pending.id;
                piece.generationID = pending.id;
            }
            // The disk fills, and gives back some 96 KB: a small file fits, the library does not.
            ASSERT_TRUE(fillDisk(filler));
            QFile room(filler);
            ASSERT_TRUE(room.resize(room.size() - 96 * 1024));
            GenerationRuns &runs = *GenerationRuns::of(model);
            QCoro::waitFor(runs.completeGeneration({piece}, QStringLiteral("Image ready"), generationID, std::nullopt,
                QStringLiteral("Vemaris"), QStringLiteral("image-1"), std::nullopt, {}, 8.0));
            ASSERT_TRUE(runs.libraryWriteFailure().has_value());
            EXPECT_TRUE(runs.libraryWriteFailure()->contains(noSpace)) << runs.libraryWriteFailure()->toStdString();
            EXPECT_TRUE(QFile::exists(model.library().assetStore().unwrittenPiecesURL()));
            // The note holds the piece: nothing is left to follow.
            EXPECT_TRUE(model.savedWork().pendingGenerations().empty());

            // File › Quit says so; Wait keeps the program as it was.
            MainWindow &window = stand.program.window();
            AppController &controller = stand.program.controller();
            QSignalSpy ending(&controller, &AppController::applicationEnding);
            const auto question = [&window]() -> QMessageBox * {
                QMessageBox *shown = nullptr;
                if (!waitUntil([&] {
                        shown = window.findChild<QMessageBox *>(QStringLiteral("quit.unkeptWork"));
                        return shown && shown->isVisible();
                    }))
                    return nullptr;
                return shown;
            };
            window.quitAction()->trigger();
            QMessageBox *asked = question();
            ASSERT_NE(asked, nullptr);
            EXPECT_EQ(asked->text(), QStringLiteral("Some of your work is not in the library on this computer yet."));
            EXPECT_TRUE(asked->informativeText().contains(noSpace)) << asked->informativeText().toStdString();
            asked->findChild<QPushButton *>(QStringLiteral("quit.unkeptWork.wait"))->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(ending.count(), 0);
            EXPECT_FALSE(controller.isQuitting());
            EXPECT_TRUE(window.isVisible());
            window.quitAction()->trigger();
            asked = question();
            ASSERT_NE(asked, nullptr);
            asked->findChild<QPushButton *>(QStringLiteral("quit.unkeptWork.quit"))->click();
            ASSERT_TRUE(waitUntil([&] { return ending.count() == 1; }));
        }

        // Room made, the next start.
        ASSERT_TRUE(QFile::remove(filler));
        {
            ProgramOnTestFolder next(prepare);
            ASSERT_NE(next.program.model(), nullptr);
            AppModel &model = *next.program.model();
            model.library().setLibraryAccountID(account);
            ASSERT_EQ(model.library().assets().size(), before.size() + 1);
            const auto &assets = model.library().assets();
            EXPECT_EQ(std::count_if(assets.begin(), assets.end(), [&](const GeneratedAsset &asset) { return asset.id == piece.id; }), 1);
            EXPECT_EQ(assets.front().id, piece.id);
            QFile written(library);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const std::vector<GeneratedAsset> onDisk = generatedAssetsFromJSON(JSONValue::parse(written.readAll()));
            EXPECT_EQ(onDisk.size(), before.size() + 1);
            EXPECT_FALSE(QFile::exists(model.library().assetStore().unwrittenPiecesURL()));
            EXPECT_TRUE(model.savedWork().pendingGenerations().empty());
            EXPECT_TRUE(model.savedWork().confirmedCallReceipts().empty());
        }
        ASSERT_TRUE(QDir(dataRoot).removeRecursively());
    }
}
