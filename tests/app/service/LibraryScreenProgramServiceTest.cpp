// My work in the program as main() puts it together, against the stand-in's two providers: Ctrl+9 opens the screen in
// the main window over both synced libraries and the header says "Synced …"; a failing provider turns the
// line into "Library sync needs attention" with the problem as plain text in the tooltip; Ctrl+A then Delete hides
// the pieces with one command in the window's undo stack, and undoing it brings them back.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/library/ui/LibraryToolbar.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowUndo.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/app/service/StandInLibraries.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;

namespace {

MCPStoredCredential screenKey(const QAService &service)
{
    MCPStoredCredential credential;
    credential.secret = service.key();
    return credential;
}

} // namespace

TEST(LibraryScreenProgramService, CtrlNineOpensMyWorkWhichSyncsShowsProblemsAndHidesTheSelectionWithUndo)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInLibraries(qa));
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    ProviderConnections &connections = *ProviderConnections::of(model);
    const QUuid main = QUuid::fromString(QString::fromLatin1(kStandInLibraryService));
    const QUuid notes = QUuid::fromString(QString::fromLatin1(kStandInLibraryNotes));
    connections.selectProvider(main);
    run(connections.connect(main, screenKey(qa), false));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading(); }))
        << qa.toolCalls(QLatin1String("list_library")) << " loading " << library.libraryIsLoading();
    run(connections.connect(notes, screenKey(qa), false));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_media")) == 1 && !library.libraryIsLoading(); }));
    ASSERT_EQ(library.remoteLibraryAssets().size(), 4u);

    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    RootView &root = program.window().root();
    // The usage question, asked once the account is read, lies over the window and would take the clicks and keys.
    // The sheets opened meanwhile give the window back as they close; keys go to it once it is active again.
    const auto answerUsageQuestion = [&program] {
        if (auto *consent = program.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")); consent && consent->isVisible())
            QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
        program.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    };

    // Ctrl+9 from the window: My work, whose header tells the sync the connections just made.
    // What the Go menu's Ctrl+9 posts (offscreen windows take no key presses as shortcuts).
    ShellRequests::of(model)->requestTool(AppTool::library);
    LibraryScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<LibraryScreen *>(root.detail())) != nullptr; }))
        << (root.detail() ? root.detail()->metaObject()->className() : "none");
    EXPECT_EQ(screen->objectName(), QStringLiteral("library.screen"));
    auto *status = screen->findChild<QLabel *>(QStringLiteral("library.header.status"));
    auto *refresh = screen->findChild<TessaryButton *>(QStringLiteral("library.header.refresh"));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(waitUntil([&] { return status->isVisible() && status->text().startsWith(QStringLiteral("Synced ")); }))
        << status->text().toStdString() << " visible " << status->isVisible() << " tip " << status->toolTip().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !screen->query().visibleKeys().isEmpty(); }));

    // One source fails: the line needs attention, the problem is the tooltip, as plain text; it stays so while the
    // grid brings the other source's further pages, which do not ask the failed source again.
    // The grid has asked for every further page by then.
    ASSERT_TRUE(waitUntil([&] { return !library.libraryIsLoading() && !library.libraryHasMore() && refresh->isEnabled(); }));
    EXPECT_EQ(screen->query().visibleKeys().size(), 8);
    qa.setScenario(QJsonObject{{"libraryFailingPages", QJsonArray{"list_media"}}});
    std::optional<std::pair<QString, QString>> shownOnFailure;
    QObject::connect(&library, &LibraryState::changed, screen, [&] {
        if (!shownOnFailure && library.librarySyncError() && !library.libraryIsLoading())
            shownOnFailure.emplace(status->text(), status->toolTip());
    });
    refresh->click();
    ASSERT_TRUE(waitUntil([&] { return shownOnFailure.has_value(); }));
    EXPECT_EQ(shownOnFailure->first, QStringLiteral("Library sync needs attention"));
    EXPECT_TRUE(shownOnFailure->second.contains(QStringLiteral("Notes: The library is not available right now.")))
        << shownOnFailure->second.toStdString();
    // The refresh left the other source with its first page; its end in view, the grid asks for the further pages
    // as the sync ends, page after page, until all eight pieces are back (the sound among them).
    ASSERT_TRUE(waitUntil([&] { return !library.libraryIsLoading() && !library.libraryHasMore(); }))
        << screen->query().visibleKeys().size() << " pieces shown";
    EXPECT_EQ(screen->query().visibleKeys().size(), 8);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(status->text(), QStringLiteral("Library sync needs attention"));
    EXPECT_TRUE(status->toolTip().contains(QStringLiteral("Notes: The library is not available right now.")));

    // Ctrl+A selects every visible piece, Delete removes them with one undo command.
    // A piece's context menu: Open (the viewer over the screen), Copy and Reuse prompt, the file actions, and Open original
    // only for a web source.
    for (const GeneratedAsset &piece : screen->query().visibleAssets()) {
        QMenu menu;
        screen->fillPieceMenu(menu, piece);
        QStringList names;
        for (const QAction *action : menu.actions())
            names << action->objectName();
        EXPECT_TRUE(names.contains(QStringLiteral("library.piece.open")));
        const bool web = piece.sourceURL && (piece.sourceURL->scheme() == u"https" || piece.sourceURL->scheme() == u"http");
        EXPECT_EQ(names.contains(QStringLiteral("library.piece.openOriginal")), web) << piece.title.toStdString();
        EXPECT_EQ(names.contains(QStringLiteral("library.piece.copyPrompt")), !piece.prompt.trimmed().isEmpty());
        EXPECT_GT(menu.actions().size(), 4) << "the file actions follow";
    }
    {
        QMenu menu;
        const GeneratedAsset first = screen->query().visibleAssets().front();
        screen->fillPieceMenu(menu, first);
        menu.findChild<QAction *>(QStringLiteral("library.piece.open"))
            ? menu.findChild<QAction *>(QStringLiteral("library.piece.open"))->trigger()
            : menu.actions().front()->trigger();
        // The viewer over the screen, on the visible pieces; the root's sheet stays down.
        AssetViewer *viewer = screen->viewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->geometry(), screen->rect());
        ASSERT_TRUE(viewer->current().has_value());
        EXPECT_EQ(viewer->current()->id, first.id);
        EXPECT_EQ(viewer->state().assets().size(), screen->query().visibleAssets().size());
        EXPECT_FALSE(root.notifiedAsset().has_value());
        // While it is open, Ctrl+A selects nothing; Escape first clears a selection, then closes the viewer.
        answerUsageQuestion();
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(screen->state().selection().isEmpty());
        screen->state().selectAll(screen->query().visibleKeys());
        QTest::keyClick(viewer, Qt::Key_Escape);
        EXPECT_TRUE(screen->state().selection().isEmpty());
        EXPECT_NE(screen->viewer(), nullptr);
        QTest::keyClick(viewer, Qt::Key_Escape);
        EXPECT_EQ(screen->viewer(), nullptr);
        // The shell's Find (Ctrl+F) is taken by the screen: the keyboard goes to its search field.
        ShellRequests::of(model)->post(AppCommand::find);
        EXPECT_TRUE(screen->toolbar()->searchField()->hasFocus());
        screen->grid()->setFocus();
    }

    // A plain click on a sound plays it in the bar under the grid (the root's sheet stays down); the bar's close ends it.
    {
        const LibraryPieces &pieces = screen->query().visibleAssets();
        const auto sound = std::find_if(pieces.begin(), pieces.end(), [](const GeneratedAsset &each) { return each.kind == MediaKind::audio; });
        ASSERT_NE(sound, pieces.end());
        const int index = int(sound - pieces.begin());
        const GeneratedAsset played = *sound;
        // On a loaded machine the grid may still be laying out the pieces after the menu closed; the sound may lie
        // below the fold once the pictures' shapes are known (the viewer opened above loaded them), so it is
        // scrolled into view.
        ASSERT_TRUE(waitUntil([&] {
            const QRectF card = screen->grid()->pieceRect(index);
            if (screen->grid()->viewport()->rect().contains(card.center().toPoint()))
                return true;
            QScrollBar *bar = screen->grid()->verticalScrollBar();
            bar->setValue(bar->value() + int(card.top()) - 16);
            return false;
        }, std::chrono::seconds(10)));
        answerUsageQuestion();
        QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, Qt::NoModifier, screen->grid()->pieceRect(index).center().toPoint());
        ASSERT_TRUE(screen->player().current().has_value());
        EXPECT_EQ(screen->player().current()->id, played.id);
        // Its row is marked as the one playing.
        EXPECT_EQ(screen->grid()->playingPiece(), std::optional(played.id));
        EXPECT_TRUE(screen->playerBar()->isVisible());
        EXPECT_FALSE(root.notifiedAsset().has_value());
        screen->playerBar()->closeButton()->click();
        EXPECT_FALSE(screen->playerBar()->isVisible());
        screen->state().clearSelection();
    }

    const QStringList visible = screen->query().visibleKeys();
    // One selected piece is shared through its menu; several are not (Save copies them together).
    screen->state().click(visible.front(), Qt::ControlModifier, visible);
    ASSERT_TRUE(screen->shareButton()->isEnabled());
    ASSERT_NE(screen->shareButton()->menu(), nullptr);
    QStringList shareEntries;
    for (const QAction *action : screen->shareButton()->menu()->actions())
        shareEntries << action->text();
    EXPECT_TRUE(shareEntries.contains(QStringLiteral("Copy file"))) << shareEntries.join(u'|').toStdString();
    screen->state().clearSelection();
    answerUsageQuestion();
    screen->grid()->setFocus();
    QTest::keyClick(screen->grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(screen->state().selection().size(), visible.size());
    EXPECT_TRUE(screen->selectionBar()->isVisible());
    EXPECT_FALSE(screen->shareButton()->isEnabled());
    QUndoStack *stack = windowUndoStack(screen);
    ASSERT_NE(stack, nullptr);
    const int commandsBefore = stack->count();
    QTest::keyClick(screen->grid(), Qt::Key_Delete);
    EXPECT_TRUE(screen->state().selection().isEmpty());
    EXPECT_EQ(stack->count(), commandsBefore + 1);
    const QString title = LibraryActions::of(model)->supportsDeleteMedia() ? QStringLiteral("Delete")
                                                                          : QStringLiteral("Hide from My work");
    EXPECT_EQ(stack->undoText(), title);
    for (const QString &key : visible)
        EXPECT_TRUE(library.hiddenAssetKeys().contains(key)) << key.toStdString();
    ASSERT_TRUE(waitUntil([&] { return screen->query().visibleKeys().isEmpty(); }));
    stack->undo();
    for (const QString &key : visible)
        EXPECT_FALSE(library.hiddenAssetKeys().contains(key)) << key.toStdString();
    EXPECT_TRUE(LibraryActions::of(model)->pendingDeletes().isEmpty());
}

// The grid over the program's own library of 10,000 pieces (the account's cache, their faces on the stand-in's media
// route): only the cards in and near the view ask the program's image pipeline for their faces; a scroll to the
// middle asks for the cards there and lets the first ones go; every face asked for reaches the media route at most
// once.
TEST(LibraryScreenProgramService, TheGridOverTenThousandPiecesOfTheLibraryLoadsOnlyTheFacesNearTheView)
{
    QAService qa;
    qa.reset();
    QImage face(64, 80, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(face.save(&buffer, "PNG"));
    (void)qa.controlRequest("PUT", QStringLiteral("/__media/objects/grid/face.png"), png);

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInLibraries(qa));
    // The account's cache: 10,000 pieces of a service no server answers for now, so they stay as cached.
    const QUuid elsewhere = QUuid::fromString(QStringLiteral("{9e9e9e9e-0000-4000-8000-00000000000e}"));
    RemoteLibraryCacheSnapshot snapshot;
    for (int i = 0; i < 10000; ++i) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.sourceProviderID = elsewhere;
        asset.remoteID = QStringLiteral("cached-%1").arg(i);
        asset.kind = i % 3 == 0 ? MediaKind::video : MediaKind::image;
        asset.title = QStringLiteral("Cached %1").arg(i);
        asset.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 - qint64(i) * 60, Qt::UTC);
        // Each its own media (the library keeps one piece a media address); the faces one picture under many names.
        asset.sourceURL = QUrl(QStringLiteral("https://media.example.test/cached/%1.mp4").arg(i));
        asset.thumbnailURL = QUrl(qa.httpBase().toString() + QStringLiteral("/media/grid/face.png?piece=%1").arg(i));
        // Each says its size, the face's: the cards keep their places as the faces come, whatever shapes an
        // earlier run left in the shared cache, so "near the view" is the same when a face is asked and when counted.
        asset.pixelWidth = 64;
        asset.pixelHeight = 80;
        snapshot.assets.push_back(std::move(asset));
    }
    snapshot.totals = {{elsewhere, 10000}};
    const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
    RemoteLibraryStore(folders.accountFolder(QStringLiteral("acct-1")), {}).save(snapshot);

    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    ProviderConnections &connections = *ProviderConnections::of(model);
    const QUuid main = QUuid::fromString(QString::fromLatin1(kStandInLibraryService));
    connections.selectProvider(main);
    run(connections.connect(main, screenKey(qa), false));
    ASSERT_TRUE(waitUntil([&] {
        return !library.libraryIsLoading() && !library.isReadingAccountCache() && library.remoteLibraryAssets().size() > 10000;
    }));

    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    ShellRequests::of(model)->requestTool(AppTool::library);
    LibraryScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<LibraryScreen *>(program.window().root().detail())) != nullptr; }));
    LibraryGridView *grid = screen->grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->query().visibleKeys().size() > 10000 && !grid->requestedFaces().isEmpty(); }))
        << screen->query().visibleKeys().size() << " pieces, " << grid->requestedFaces().size() << " faces asked, grid "
        << (grid->isVisible() ? "shown" : "hidden") << ", " << library.remoteLibraryAssets().size() << " in the library";
    const auto settled = [&] { return grid->pendingFaces().isEmpty(); };
    ASSERT_TRUE(waitUntil(settled));
    // The cards in view and those within half a view above and below it ask for their faces.
    const auto nearView = [&] {
        const qreal height = grid->viewport()->height();
        const QRectF band(0, -height / 2, grid->viewport()->width(), height * 2);
        qsizetype near = 0;
        for (qsizetype index = 0; index < screen->query().visibleKeys().size(); ++index)
            near += grid->pieceRect(int(index)).intersects(band) ? 1 : 0;
        return near;
    };
    const std::vector<int> first = grid->piecesInView();
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.size(), 80u);
    const QSet<QString> firstAsked = grid->requestedFaces();
    const qsizetype firstNear = nearView();
    EXPECT_LE(firstAsked.size(), firstNear);

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(waitUntil([&] { return grid->requestedFaces().size() > firstAsked.size() && settled(); }));
    const std::vector<int> middle = grid->piecesInView();
    ASSERT_FALSE(middle.empty());
    EXPECT_GT(middle.front(), 4000);
    // Each card in view comes to be put down from the picture a worker drew of it.
    EXPECT_TRUE(waitUntil([&] {
        return grid->cardPicturesBeingDrawn() == 0
            && std::all_of(middle.begin(), middle.end(),
                [&](int index) { return grid->keepsCardPicture(assetKey(*grid->piece(index))); });
    }));
    EXPECT_LE(grid->requestedFaces().size(), firstAsked.size() + nearView());
    // The media route was asked at most once a face (the pipeline keeps what it fetched).
    const QList<QAServiceLogEntry> fetched = qa.log(0);
    QStringList paths;
    for (const QAServiceLogEntry &entry : fetched) {
        if (entry.path.startsWith(QStringLiteral("/media/grid/"))) {
            paths << entry.path;
            EXPECT_EQ(entry.status, 200) << entry.path.toStdString();
        }
    }
    EXPECT_FALSE(paths.isEmpty());
    EXPECT_LE(paths.size(), grid->requestedFaces().size())
        << paths.size() << " fetched, " << grid->requestedFaces().size() << " asked, " << first.size() << " then "
        << middle.size() << " in view, " << firstNear << " near the view first";
    EXPECT_EQ(paths.removeDuplicates(), 0);
}
