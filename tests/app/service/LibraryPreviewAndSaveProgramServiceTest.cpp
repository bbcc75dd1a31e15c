// My work in the program as main() starts it, on the seeded stand-in: a picture opened in the viewer is shown by its
// rail's Preview while the window keeps answering (the picture is decoded off the main thread), and three pieces
// chosen with Ctrl+click are saved together into Downloads, one of them unreachable: two files under free names and
// the line "Saved 2 of 3" with the first failure.
#include "Tessary/app/RootView.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

namespace previewAndSave {

// The seed's media on the stand-in's plain http listener of this computer, as `make run` serves them.
void seedOnPlainHTTP(QAService &qa)
{
    (void)qa.controlRequest("POST", QStringLiteral("/__seed"),
        QJsonDocument(QJsonObject{{"mediaBase", qa.httpBase().toString(QUrl::RemovePath | QUrl::StripTrailingSlash)}}).toJson());
}

// The piece of the screen's grid titled `title`, by its index among the visible pieces; -1 when not listed.
int pieceIndex(const LibraryScreen &screen, const QString &title)
{
    const LibraryPieces &pieces = screen.query().visibleAssets();
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (pieces[index].title == title)
            return int(index);
    }
    return -1;
}

LibraryScreen *openMyWork(StartedProgramOnStandIn &started)
{
    ShellRequests::of(started.model())->requestTool(AppTool::library);
    LibraryScreen *screen = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        screen = qobject_cast<LibraryScreen *>(started.window().root().detail());
        return screen && pieceIndex(*screen, QStringLiteral("Deep water")) >= 0;
    }, std::chrono::seconds(30)));
    return screen;
}

void clickPiece(LibraryScreen &screen, int index, Qt::KeyboardModifiers modifiers)
{
    LibraryGridView *grid = screen.grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !grid->pieceRect(index).isEmpty(); }));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->pieceRect(index).center().toPoint());
}

} // namespace previewAndSave

using namespace previewAndSave;

TEST(LibraryPreviewAndSaveProgramService, ThePreviewShowsASeededPictureWhileTheWindowAnswers)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start(seedOnPlainHTTP));
    LibraryScreen *screen = openMyWork(started);
    ASSERT_NE(screen, nullptr);
    const int index = pieceIndex(*screen, QStringLiteral("Deep water"));
    ASSERT_NO_FATAL_FAILURE(clickPiece(*screen, index, Qt::NoModifier));
    ASSERT_TRUE(waitUntil([&] { return screen->viewer() && screen->viewer()->isVisible(); }, std::chrono::seconds(10)));
    TessaryButton *preview = screen->viewer()->railButton(QStringLiteral("quickLook"));
    ASSERT_NE(preview, nullptr);

    preview->click();
    MediaPreviewDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = started.window().findChild<MediaPreviewDialog *>();
        return dialog != nullptr;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(dialog->kind(), MediaPreviewKind::picture);
    // The window's own timers still run while the picture is read.
    bool answered = false;
    QTimer::singleShot(16, [&answered] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return dialog->isReady(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(waitUntil([&] { return answered; }, std::chrono::seconds(5)));
    QPixmap shown;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            shown = label->pixmap();
    }
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(shown.width(), 720);
    EXPECT_LE(shown.height(), 480);
    const QPointer<MediaPreviewDialog> alive(dialog);
    dialog->close();
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }, std::chrono::seconds(5)));
}

TEST(LibraryPreviewAndSaveProgramService, SaveCopiesTheReachablePiecesOfTheSelectionAndNamesTheFirstFailure)
{
    QTemporaryDir downloads;
    // A file already under the first picture's name: its copy takes the next free name.
    {
        QFile taken(QDir(downloads.path()).filePath(QStringLiteral("Dusk over the harbour.png")));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("kept");
    }
    StartedProgramOnStandIn started;
    started.prepare = [&downloads](AppEnvironment &environment) {
        environment.standardDefaults->setValue(QStringLiteral("downloads.folder"), downloads.path());
    };
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        seedOnPlainHTTP(qa);
        (void)qa.controlRequest("POST", QStringLiteral("/__media/rules"),
            QJsonDocument(QJsonObject{{"path", "/media/seed/still-2.png"}, {"status", 404}}).toJson());
    }));
    LibraryScreen *screen = openMyWork(started);
    ASSERT_NE(screen, nullptr);
    for (const char *title : {"Dusk over the harbour", "Deep water", "Keeper\u2019s portrait"}) {
        const int index = pieceIndex(*screen, QString::fromUtf8(title));
        ASSERT_GE(index, 0) << title;
        ASSERT_NO_FATAL_FAILURE(clickPiece(*screen, index, Qt::ControlModifier));
    }
    ASSERT_EQ(screen->selectedAssets().size(), 3u);
    auto *save = screen->selectionBar()->findChild<TessaryButton *>(QStringLiteral("library.selection.save"));
    ASSERT_NE(save, nullptr);
    save->click();
    QLabel *status = screen->saveStatus();
    ASSERT_TRUE(waitUntil([&] { return status->isVisibleTo(screen); }, std::chrono::seconds(30)));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Saved 2 of 3: "))) << status->text().toStdString();

    QStringList files = QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("Dusk over the harbour 2.png"), QStringLiteral("Dusk over the harbour.png"),
                                  QString::fromUtf8("Keeper\u2019s portrait.png")}));
    EXPECT_EQ(fileBytes(QDir(downloads.path()).filePath(QStringLiteral("Dusk over the harbour.png"))), QByteArray("kept"));
    EXPECT_GT(QFileInfo(QDir(downloads.path()).filePath(QStringLiteral("Dusk over the harbour 2.png"))).size(), 100);
}
