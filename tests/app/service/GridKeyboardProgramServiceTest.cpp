// The Create gallery and the Studio's grid without a mouse, in the program as main() puts it together over the
// stand-in's libraries (as My work's grid in LibraryKeyboardProgramServiceTest): Tab brings the keyboard into the
// grid, the arrows move it among the pieces, Return opens the chosen one; a screen reader finds every piece shown,
// named by its title and kind.
#include "Tessary/app/RootNavigator.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/SettingsKeys.h"
#include "tests/app/service/KeyboardProgram.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Moves the keyboard with the arrows until it leaves its first item; the item it came to.
int arrowAway(TileGrid &grid)
{
    const int first = grid.currentItem();
    for (int press = 0; press < 8 && grid.currentItem() == first; ++press)
        QTest::keyClick(&grid, press % 2 == 0 ? Qt::Key_Right : Qt::Key_Down);
    return grid.currentItem();
}

// Every piece of the grid is an item of its list, named as the grid names it.
void expectListOfPieces(TileGrid &grid, const QStringList &names)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), int(names.size()));
    for (int index = 0; index < list->childCount(); ++index)
        EXPECT_EQ(list->child(index)->text(QAccessible::Name), names[index]) << index;
}

} // namespace

TEST(GridKeyboardProgramService, CreateTabIntoTheGalleryArrowsAndReturnOpenTheViewerOnThePieceChosen)
{
    KeyboardProgram keyboard;
    ASSERT_TRUE(keyboard.start());
    RootView &root = keyboard.root();
    root.navigator().open(AppTool::image);
    CreateHomeView *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<CreateHomeView *>(root.detail())) != nullptr; }));
    CreationGallery *gallery = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (gallery = screen->gallery()) != nullptr && gallery->isVisible(); }));
    TileGrid *grid = gallery->grid();
    // The pieces read and laid out (the library's pages may still be coming in).
    const LibrarySync *sync = LibrarySync::of(keyboard.model());
    ASSERT_TRUE(waitUntil([&] {
        if (gallery->cells().size() < 2 || keyboard.model().library().libraryIsLoading()
            || (sync && !sync->libraryKindLoading().isEmpty()))
            return false;
        for (int index = 0; index < grid->itemCount(); ++index) {
            if (grid->itemRect(index).isEmpty())
                return false;
        }
        return true;
    }, std::chrono::seconds(20))) << gallery->cells().size();
    ASSERT_TRUE(keyboard.settle());

    QStringList names;
    for (CreationGalleryCell *cell : gallery->cells())
        names << spokenName(cell->item().asset);
    expectListOfPieces(*grid, names);

    // From the gallery's header, Tab brings the keyboard into the grid, on its first piece in view.
    ASSERT_TRUE(KeyboardProgram::tabUntil(gallery->seeAllButton(), grid))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(grid->currentItem(), 0);
    const int chosen = arrowAway(*grid);
    ASSERT_NE(chosen, 0);
    const GeneratedAsset piece = gallery->cells()[std::size_t(chosen)]->item().asset;
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(grid)->child(chosen)->state().focused);

    QTest::keyClick(grid, Qt::Key_Return);
    AssetViewer *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = screen->viewer()) != nullptr && viewer->isVisible(); }));
    ASSERT_TRUE(viewer->current().has_value());
    EXPECT_EQ(viewer->current()->id, piece.id);
}

TEST(GridKeyboardProgramService, StudioTabIntoTheGridArrowsAndReturnOpenThePieceChosen)
{
    KeyboardProgram keyboard([](AppEnvironment &environment) {
        environment.defaults->setValue(QString::fromLatin1(kCompactCreateScreenKey), true);
    });
    ASSERT_TRUE(keyboard.start());
    // The hero holds the three newest pieces, the grid the others: more pages are read until it has some.
    LibraryState &library = keyboard.model().library();
    for (int page = 0; page < 8 && library.libraryHasMore() && library.remoteLibraryAssets().size() < 7; ++page)
        run(library.loadMoreLibrary());
    ASSERT_GE(library.remoteLibraryAssets().size(), 5u);
    RootView &root = keyboard.root();
    root.navigator().open(AppTool::image);
    StudioView *studio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (studio = qobject_cast<StudioView *>(root.detail())) != nullptr; }));
    TileGrid *grid = studio->grid();
    ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->itemCount() >= 2; }, std::chrono::seconds(20)))
        << grid->itemCount();
    ASSERT_TRUE(keyboard.settle());

    QStringList names;
    for (int index = 0; index < grid->itemCount(); ++index)
        names << grid->itemName(index);
    expectListOfPieces(*grid, names);
    for (const QString &name : names)
        EXPECT_TRUE(name.endsWith(QStringLiteral(", Image")) || name.endsWith(QStringLiteral(", Video"))
            || name.endsWith(QStringLiteral(", Sound")) || name.endsWith(QStringLiteral(", Song"))) << name.toStdString();

    // From the hero's last tile, Tab brings the keyboard into the grid.
    ASSERT_TRUE(KeyboardProgram::tabUntil(studio->heroFrames().back(), grid))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    const int chosen = arrowAway(*grid);
    ASSERT_GE(chosen, 0);
    ASSERT_NE(chosen, 0);
    const QString key = grid->itemKey(chosen);

    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(root.notifiedAsset().has_value());
    EXPECT_EQ(root.notifiedAsset()->id.toString(), key);
    EXPECT_EQ(keyboard.model().library().selectedAssetID(), std::optional(root.notifiedAsset()->id));
}
