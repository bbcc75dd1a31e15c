// My work without a mouse, in the program as main() puts it together over the stand-in's libraries: Tab brings the
// keyboard from the search field into the grid, the arrows move it among the cards, Return opens the viewer on the
// chosen piece, and the menu key opens the piece's menu; a screen reader finds every piece shown, named by its
// title and kind.
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/library/ui/LibraryToolbar.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/KeyboardProgram.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

TEST(LibraryKeyboardProgramService, TabArrowsAndReturnOpenThePieceChosenAndTheMenuKeyItsMenu)
{
    KeyboardProgram keyboard;
    ASSERT_TRUE(keyboard.start());
    AppModel &model = keyboard.model();
    LibraryState &library = model.library();
    RootView &root = keyboard.root();
    ShellRequests::of(model)->requestTool(AppTool::library);
    LibraryScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<LibraryScreen *>(root.detail())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->query().visibleKeys().isEmpty() && !library.libraryIsLoading(); }));
    LibraryGridView *grid = screen->grid();
    // The screen shows on the turn of the event loop after it was placed.
    ASSERT_TRUE(waitUntil([&] { return grid->isVisible(); }));
    grid->relayout();
    ASSERT_TRUE(keyboard.settle());

    // A screen reader finds every piece shown, each named by its title and kind.
    const LibraryPieces &pieces = screen->query().visibleAssets();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    ASSERT_EQ(list->childCount(), int(pieces.size()));
    for (int index = 0; index < list->childCount(); ++index)
        EXPECT_EQ(list->child(index)->text(QAccessible::Name), spokenName(pieces[std::size_t(index)]));

    // From the search field, Tab goes on until the grid has the keyboard, on its first piece in view.
    QLineEdit *search = screen->toolbar()->searchField();
    ASSERT_TRUE(KeyboardProgram::tabUntil(search, grid, 30)) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(grid->currentIndex(), grid->piecesInView().front());

    // The arrows move it, to the first picture or clip past the first card (a sound plays in the bar instead).
    const int first = grid->currentIndex();
    for (int presses = 0; presses < 20; ++presses) {
        QTest::keyClick(grid, presses % 2 == 0 ? Qt::Key_Right : Qt::Key_Down);
        const GeneratedAsset *piece = grid->piece(grid->currentIndex());
        ASSERT_NE(piece, nullptr);
        if (grid->currentIndex() != first && piece->kind != MediaKind::audio)
            break;
    }
    const GeneratedAsset chosen = *grid->piece(grid->currentIndex());
    ASSERT_NE(grid->currentIndex(), first);
    ASSERT_NE(chosen.kind, MediaKind::audio);
    EXPECT_TRUE(list->child(grid->currentIndex())->state().focused);

    // Return opens the viewer on it; Escape closes it, and the keyboard is back on the same piece.
    QTest::keyClick(grid, Qt::Key_Return);
    AssetViewer *viewer = screen->viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    ASSERT_TRUE(viewer->current().has_value());
    EXPECT_EQ(viewer->current()->id, chosen.id);
    // The grid it covers takes neither Tab nor a screen reader's press while it is open.
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_TRUE(viewer->isEnabled());
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_EQ(screen->viewer(), nullptr);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->piece(grid->currentIndex())->id, chosen.id);

    // The menu key opens the piece's menu by its card.
    QStringList entries;
    QSignalSpy asked(grid, &LibraryGridView::pieceContextMenu);
    // Where the card was when its menu was asked for: the cards move when a face that has come tells its shape.
    QRectF cardWhenAsked;
    QObject::connect(grid, &LibraryGridView::pieceContextMenu, grid, [&](int index, QPoint) {
        const QRectF card = grid->pieceRect(index);
        cardWhenAsked = QRectF(grid->viewport()->mapToGlobal(card.topLeft()), card.size());
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != u"library.piece.menu")
            return;
        for (const QAction *action : menu->actions())
            entries << action->objectName();
        menu->close();
    });
    poll.start(20);
    QTest::keyClick(grid, Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return !entries.isEmpty(); }));
    poll.stop();
    EXPECT_TRUE(entries.contains(QStringLiteral("library.piece.open"))) << entries.join(u',').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toInt(), grid->currentIndex());
    EXPECT_TRUE(cardWhenAsked.contains(asked[0][1].toPoint()));
}
