// The asset viewer in the program as main() puts it together, on the stand-in's library (the service is the
// workspace, so pieces are deleted there): the palette's piece of work opens the viewer through the root's piece
// sheet over My work's pieces; it steps, deletes a piece from its rail (sent once the undo time is over, after which
// the Edit menu no longer offers the undo) and closes with Escape.
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowUndo.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/StandInLibraries.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace tessary;
using namespace tessary::test;

TEST(AssetViewerProgramService, ThePalettesPieceOpensTheViewerWhichStepsDeletesAndCloses)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInWorkspaceLibrary(qa));

    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    ProviderConnections &connections = *ProviderConnections::of(model);
    const QUuid id = QUuid::fromString(QString::fromLatin1(kStandInLibraryService));
    connections.selectProvider(id);
    MCPStoredCredential key;
    key.secret = qa.key();
    run(connections.connect(id, key, true));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading(); }));
    ASSERT_TRUE(LibraryActions::of(model)->supportsDeleteMedia());
    ASSERT_GE(library.remoteLibraryAssets().size(), 2u);

    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    RootView &root = program.window().root();

    // Ctrl+K, the piece's title, Return: the viewer on that piece, in the root's sheet.
    const GeneratedAsset first = library.remoteLibraryAssets().front();
    ShellRequests::of(model)->post(AppCommand::commandPalette);
    ASSERT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    QTest::keyClicks(palette->searchField(), first.title);
    ASSERT_TRUE(waitUntil([&] {
        return !palette->rows().empty() && palette->rows().front().kind == PaletteRow::Kind::asset;
    })) << first.title.toStdString();
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    AssetViewer *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets())
            if (binding->sheet() && (viewer = qobject_cast<AssetViewer *>(binding->sheet()->view())))
                return true;
        return false;
    }));
    ASSERT_TRUE(viewer->current().has_value());
    EXPECT_EQ(viewer->current()->remoteID, first.remoteID);
    const int listed = int(viewer->state().assets().size());
    ASSERT_GE(listed, 2);
    ASSERT_TRUE(viewer->state().currentIndex().has_value());
    const int at = *viewer->state().currentIndex();
    EXPECT_EQ(viewer->counterLabel()->text(), QStringLiteral("%1 / %2").arg(at + 1).arg(listed));

    // A step to a neighbour, then Delete from the rail: the piece leaves the list, one undo step "Delete".
    viewer->step(at + 1 < listed ? 1 : -1);
    const GeneratedAsset deleted = *viewer->current();
    ASSERT_TRUE(deleted.remoteID.has_value());
    QUndoStack *stack = windowUndoStack(&program.window());
    ASSERT_NE(stack, nullptr);
    TessaryButton *remove = viewer->railButton(QStringLiteral("delete"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_NE(viewer->current()->id, deleted.id);
    EXPECT_EQ(int(viewer->state().assets().size()), listed - 1);
    EXPECT_TRUE(library.hiddenAssetKeys().contains(*deleted.remoteID));
    // The undo time passes (the test sleeper waits no real time): the deletion is sent, and its undo withdrawn.
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("delete_media")) == 1; }));
    EXPECT_EQ(qa.toolArguments(QLatin1String("delete_media")).front(),
        (QJsonObject{{"media_id", *deleted.remoteID}, {"confirm", true}}));
    ASSERT_TRUE(waitUntil([&] { return stack->undoText() != QStringLiteral("Delete"); })) << stack->undoText().toStdString();

    // Escape closes the viewer and lowers the root's piece (once the usage question, asked when the account is
    // read, is answered).
    if (auto *consent = program.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !root.notifiedAsset().has_value(); }));
}
