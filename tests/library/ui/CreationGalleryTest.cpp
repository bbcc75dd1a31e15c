// The Create screen's gallery offscreen over a model with the generation runs: the running tile stands first and
// tells its status, time and prompt; "Show more" appears once the feed is cut and adds the next 36; clicks open over
// the gallery's list, or select while anything is selected; "Use as reference" only in the picture gallery and the
// selection kept in the order of the clicks; the empty state's sample prompts.
#include "Tessary/library/ui/CreationGallery.h"

#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/ui/MagicTile.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/MagicBackdrop.h"
#include "tests/generation/runs/RunsTestSupport.h"
#include "tests/ui/ItemGridChecks.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The index settles the title, prompt, remote id and age, but the id is new on every call, so two
// pieces made with the same index are still different pieces to anything that compares ids.
GeneratedAsset picture(int index, MediaKind kind = MediaKind::image)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.remoteID = QStringLiteral("piece-%1").arg(index);
    asset.title = QStringLiteral("Piece %1").arg(index);
    asset.prompt = QStringLiteral("Prompt %1").arg(index);
    // A higher index is older: piece 0 is one minute old, piece 2 three minutes. The tests count
    // on this order when they take cells[0] to be piece 0.
    asset.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * (index + 1));
    return asset;
}

// A shown gallery over the model of RunsFixture, with each service replaced by a lambda that
// records its call in the fields below. The lambdas hold the fixture's address, so the fixture
// must stay where it is and outlive the gallery.
struct GalleryFixture : RunsFixture {
    explicit GalleryFixture(CreationKind kind = CreationKind::image)
    {
        CreationGallery::Services services;
        services.open = [this](const GeneratedAsset &asset, const std::vector<GeneratedAsset> &list) {
            opened.push_back(asset);
            openedList = list;
        };
        services.usePrompt = [this](const QString &prompt) { prompts.append(prompt); };
        services.useAsReferences = [this](const std::vector<GeneratedAsset> &pieces) { references.push_back(pieces); };
        // No piece has a known shape here, and a learned one is dropped, so no test depends on the
        // proportions of a picture.
        services.shapeOf = [](const GeneratedAsset &) { return std::optional<double>(); };
        services.learnShape = [](const GeneratedAsset &, double) {};
        // Read at the moment of the call, so a test can flip the flag between two clicks.
        services.justScrolled = [this] { return scrolled; };
        services.loadLibrary = [this](const QString &key) { loads.append(key); };
        gallery = std::make_unique<CreationGallery>(*model, kind, services);
        gallery->resize(900, 700);
        gallery->show();
        drain();
    }
    // The gallery goes first, while the model and the recording fields still exist. Left to the
    // members' own order it would go last of them, since it is declared before them, and a late
    // call would write into destroyed lists.
    ~GalleryFixture()
    {
        gallery.reset();
        drain();
    }
    // Handling one event may post another, as a model change leads to a relayout, so several turns
    // are run. They don't wait: a timer that isn't due yet stays pending.
    static void drain()
    {
        for (int turn = 0; turn < 6; ++turn)
            QCoreApplication::processEvents();
    }
    // Replaces the whole library rather than adding to it, and every call makes new ids: 36 pieces
    // followed by 37 leaves 37. The events are handled before it returns, so the cells can be read
    // at once.
    void pieces(int count, MediaKind kind = MediaKind::image)
    {
        std::vector<GeneratedAsset> assets;
        for (int index = 0; index < count; ++index)
            assets.push_back(picture(index, kind));
        model->library().setAssets(assets);
        drain();
    }

    std::unique_ptr<CreationGallery> gallery;
    std::vector<GeneratedAsset> opened;
    // Holds just the list of the latest opening, while opened grows with every one.
    std::vector<GeneratedAsset> openedList;
    QStringList prompts;
    // One entry per call, each holding the pieces handed over together.
    std::vector<std::vector<GeneratedAsset>> references;
    QStringList loads;
    bool scrolled = false;
};

} // namespace

// Follows one running generation from its arrival to its end, with a clip's beside it to show that
// the gallery takes up its own kind alone.
TEST(CreationGalleryWidget, ARunningGenerationStandsFirstAsALivingTile)
{
    GalleryFixture fixture;
    fixture.pieces(3);
    // Comparing the whole list also proves that the library was asked for once, not repeatedly.
    EXPECT_EQ(fixture.loads, QStringList{QStringLiteral("image")}) << "the kind's library is read when the gallery shows";
    PendingGeneration pending = runsPendingJob(fixture.provider.id, CreationKind::image, "job-1");
    // Counted back from the model's clock, which gives the timer text below: 83 seconds is 1:23.
    pending.createdAt = fixture.model->now().addSecs(-83);
    pending.aspectRatio = QStringLiteral("4:3");
    pending.prompt = QStringLiteral("A lighthouse on a cliff during a violent storm at night");
    PendingGeneration clip = runsPendingJob(fixture.provider.id, CreationKind::video, "job-2");
    // The ticker is shared, so other followers may exist already. The count before is the base,
    // and just the difference is checked.
    const int followers = ElapsedTicker::shared().followers();
    fixture.model->savedWork().setPendingGenerations({pending, clip});
    fixture.drain();
    EXPECT_EQ(ElapsedTicker::shared().followers(), followers + 1) << "the shown tile follows the shared ticker";

    const std::vector<QWidget *> tiles = fixture.gallery->tilesInOrder();
    ASSERT_EQ(tiles.size(), 4u) << "one running tile (the clip is not this gallery's) and three pieces";
    // The cast gives null for any other widget, and the check after it stops the test before the
    // tile is used.
    auto *tile = qobject_cast<MagicTile *>(tiles.front());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->statusText(), QStringLiteral("Creating… · 4:3"));
    EXPECT_EQ(tile->timerText(), QStringLiteral("1:23 · usually about 1 min"));
    // Of the prompt's eleven words the first eight, 40 characters, are kept and the cut is marked
    // with an ellipsis.
    EXPECT_EQ(tile->captionText(), QStringLiteral("A lighthouse on a cliff during a violent…"));
    EXPECT_DOUBLE_EQ(tile->aspect(), 4.0 / 3.0);
    EXPECT_TRUE(tile->backdrop()->working());
    EXPECT_FALSE(fixture.gallery->emptyState()->isVisible());

    // Finished: the tile leaves.
    fixture.model->savedWork().setPendingGenerations({});
    fixture.drain();
    EXPECT_TRUE(fixture.gallery->runningTiles().empty());
    EXPECT_EQ(fixture.gallery->tilesInOrder().size(), 3u);
    EXPECT_EQ(ElapsedTicker::shared().followers(), followers) << "a tile that left lets the ticker go";
}

// The button depends on the limit, not on a known total. With 36 pieces a limit of 36 is filled,
// so it shows; at 72 the same 36 fall short and it goes.
TEST(CreationGalleryWidget, ShowMoreAppearsOnceTheFeedIsCutAndAddsTheNextPage)
{
    GalleryFixture fixture;
    fixture.pieces(36);
    EXPECT_EQ(fixture.gallery->cells().size(), 36u);
    EXPECT_TRUE(fixture.gallery->showMoreButton()->isVisible()) << "exactly 36: there may be more";
    fixture.gallery->showMoreButton()->click();
    fixture.drain();
    EXPECT_EQ(fixture.gallery->shown(), 72);
    EXPECT_EQ(fixture.gallery->cells().size(), 36u);
    EXPECT_FALSE(fixture.gallery->showMoreButton()->isVisible()) << "nothing more to show";

    fixture.gallery->hide();
    fixture.gallery->show();
    fixture.drain();
    EXPECT_EQ(fixture.gallery->shown(), 36) << "on screen anew, 36 again";
    // One piece past the limit: 36 cells at first, then all 37 under the limit of 72.
    fixture.pieces(37);
    EXPECT_EQ(fixture.gallery->cells().size(), 36u);
    ASSERT_TRUE(fixture.gallery->showMoreButton()->isVisible());
    fixture.gallery->showMoreButton()->click();
    fixture.drain();
    EXPECT_EQ(fixture.gallery->cells().size(), 37u);
    EXPECT_FALSE(fixture.gallery->showMoreButton()->isVisible());
}

TEST(CreationGalleryWidget, TheGridIsOneListAndOneStopOfTheKeyboard)
{
    GalleryFixture fixture;
    fixture.pieces(7);
    fixture.gallery->activateWindow();
    // Keyboard focus needs an active window, so the focus checks can't start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.gallery.get()));
    TileGrid *grid = fixture.gallery->grid();
    // These pointers are used again at the end of the test, so it also needs the cells to live on
    // while a running tile comes and goes.
    const std::vector<CreationGalleryCell *> cells = fixture.gallery->cells();
    ASSERT_EQ(cells.size(), 7u);
    for (CreationGalleryCell *cell : cells)
        EXPECT_EQ(cell->focusPolicy(), Qt::NoFocus) << "the grid takes the keyboard, not each tile";

    GridUnderTest under;
    under.grid = grid;
    under.before = fixture.gallery->seeAllButton();
    for (CreationGalleryCell *cell : cells)
        under.names << QStringLiteral("%1, Image").arg(cell->item().asset.title);
    // Built afresh on each call, so the shared checks see openings made after this point. The keys
    // have the same form as the grid's itemKey.
    under.opened = [&fixture] {
        QStringList keys;
        for (const GeneratedAsset &asset : fixture.opened)
            keys << QStringLiteral("piece ") + asset.id.toString();
        return keys;
    };
    ShownMenus menus(QStringLiteral("create.gallery.menu"));
    // A few turns of the event loop first, so that a menu still on its way is counted.
    under.menus = [&menus] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return menus.count();
    };
    expectKeyboardAndTreeOfGrid(under);

    // A piece's own controls are its item's.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid);
    QAccessibleInterface *first = list->child(0);
    QStringList controls;
    // An accessible child need not have a QObject behind it; such a one adds an empty name instead
    // of a null dereference.
    for (int index = 0; index < first->childCount(); ++index)
        controls << (first->child(index)->object() ? first->child(index)->object()->objectName() : QString());
    EXPECT_TRUE(controls.contains(QStringLiteral("create.gallery.select"))) << controls.join(u',').toStdString();

    // Space selects the keyboard's piece.
    grid->setCurrentItem(2);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(fixture.gallery->selection(), std::vector<QUuid>{cells[2]->item().asset.id});

    // A running tile comes first in the list, named as it is shown, and opens nothing; the keyboard keeps to its
    // piece as the list grows and shrinks before it.
    PendingGeneration pending = runsPendingJob(fixture.provider.id, CreationKind::image, "job-1");
    // The running tile takes place 0 and moves the pieces down by one, so the current item goes
    // from 2 to 3, and back to 2 once the tile leaves.
    fixture.model->savedWork().setPendingGenerations({pending});
    fixture.drain();
    ASSERT_EQ(list->childCount(), 8);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), fixture.gallery->runningTiles().front()->accessibleName());
    EXPECT_FALSE(list->child(0)->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_EQ(grid->currentItem(), 3);
    // The shared checks above may have opened pieces already, so the count is compared with this
    // one and not with zero.
    const std::size_t opened = fixture.opened.size();
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fixture.opened.size(), opened);
    fixture.model->savedWork().setPendingGenerations({});
    fixture.drain();
    EXPECT_EQ(grid->currentItem(), 2);
    EXPECT_EQ(grid->itemKey(2), QStringLiteral("piece ") + cells[2]->item().asset.id.toString());
}

TEST(CreationGalleryWidget, ClicksOpenOrSelectAndReferencesFollowTheSelectionOrder)
{
    GalleryFixture fixture;
    fixture.pieces(3);
    const std::vector<CreationGalleryCell *> cells = fixture.gallery->cells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->objectName(), QStringLiteral("create.gallery.tile.piece-0"));

    fixture.scrolled = true;
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(fixture.opened.empty()) << "a click that ends a scroll opens nothing";
    fixture.scrolled = false;
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(fixture.opened.size(), 1u);
    EXPECT_EQ(fixture.opened[0].id, cells[1]->item().asset.id);
    ASSERT_EQ(fixture.openedList.size(), 3u) << "the viewer steps through the gallery's list";

    // Ctrl+click selects; then every click selects or deselects, and nothing opens.
    QTest::mouseClick(cells[2], Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    // The selection runs from piece 2 to 2, 0, then 2, 0, 1, and the second click on piece 1 takes
    // it out again. What remains is in click order, not in gallery order.
    QTest::mouseClick(cells[0], Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(fixture.opened.size(), 1u);
    const std::vector<GeneratedAsset> selected = fixture.gallery->selectedPieces();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].remoteID, QStringLiteral("piece-2"));
    EXPECT_EQ(selected[1].remoteID, QStringLiteral("piece-0"));
    EXPECT_TRUE(cells[1]->selectButton()->isVisible()) << "with a selection every mark shows";
    EXPECT_FALSE(cells[1]->referenceButton()->isVisible()) << "no reference button while anything is selected";

    fixture.gallery->clearSelection();
    // Hover is set directly, so the check doesn't depend on where the mouse pointer is. The
    // selection had to be cleared first, as it hides the reference button.
    fixture.gallery->setHovered(cells[0]->item().asset.id, true);
    EXPECT_TRUE(cells[0]->referenceButton()->isVisible());
    EXPECT_FALSE(cells[1]->selectButton()->isVisible());
    cells[0]->referenceButton()->click();
    ASSERT_EQ(fixture.references.size(), 1u);
    ASSERT_EQ(fixture.references[0].size(), 1u);
    EXPECT_EQ(fixture.references[0][0].id, cells[0]->item().asset.id);
    cells[0]->selectButton()->click();
    EXPECT_EQ(fixture.gallery->selection(), std::vector<QUuid>{cells[0]->item().asset.id});
}

TEST(CreationGalleryWidget, TheClipGalleryOffersNoReferenceAndShowsOnlyClips)
{
    GalleryFixture fixture(CreationKind::video);
    std::vector<GeneratedAsset> assets{picture(0), picture(1, MediaKind::video)};
    fixture.model->library().setAssets(assets);
    fixture.drain();
    ASSERT_EQ(fixture.gallery->cells().size(), 1u);
    CreationGalleryCell *clip = fixture.gallery->cells().front();
    fixture.gallery->setHovered(clip->item().asset.id, true);
    EXPECT_FALSE(clip->referenceButton()->isVisible());
    // Called past the hidden button, to show that the gallery itself refuses and doesn't rely on
    // the button being out of reach.
    fixture.gallery->useAsReference(clip->item().asset);
    EXPECT_TRUE(fixture.references.empty());
    EXPECT_EQ(fixture.gallery->titleLabel()->text(), QStringLiteral("My videos"));
}

TEST(CreationGalleryWidget, WithNothingMadeTheSamplePromptsGoToTheField)
{
    GalleryFixture fixture;
    ASSERT_TRUE(fixture.gallery->emptyState()->isVisible());
    EXPECT_FALSE(fixture.gallery->grid()->isVisible());
    EXPECT_FALSE(fixture.gallery->showMoreButton()->isVisible());
    ASSERT_EQ(fixture.gallery->sampleChips().size(), 3u);
    fixture.gallery->sampleChips()[1]->click();
    EXPECT_EQ(fixture.prompts, QStringList{QStringLiteral("A cozy café on a rainy evening, film look")});
    EXPECT_EQ(fixture.gallery->sampleChips()[1]->toolTip(), QStringLiteral("Put this into the field below"));

    // A hidden piece stays out, and with only that the empty state stays.
    GeneratedAsset hidden = picture(0);
    // The key is hidden before the piece arrives, so the piece is never in the feed.
    fixture.model->library().setHiddenAssetKeys({assetKey(hidden)});
    fixture.model->library().setAssets({hidden});
    fixture.drain();
    EXPECT_TRUE(fixture.gallery->emptyState()->isVisible());
}

TEST(CreationGalleryWidget, OnlyTilesNearTheVisiblePartAskForTheirPictures)
{
    GalleryFixture fixture;
    fixture.gallery->hide();
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(700, 400);
    // The scroll area owns its widget, so the fixture has to give the gallery up or it would be
    // deleted twice. The area is declared after the fixture and goes first, taking the gallery
    // while the model still lives. From here on the fixture's own pointer is null.
    CreationGallery *gallery = fixture.gallery.release();
    area.setWidget(gallery);
    area.show();
    fixture.pieces(36);
    GalleryFixture::drain();
    const std::vector<CreationGalleryCell *> cells = gallery->cells();
    ASSERT_EQ(cells.size(), 36u);
    EXPECT_TRUE(cells.front()->isInView());
    EXPECT_FALSE(cells.back()->isInView()) << "far below the page's visible part";
    // Jumps to the very bottom of a page much taller than the 400 pixel area, which brings the
    // last cell into view and leaves the first far above.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    GalleryFixture::drain();
    EXPECT_TRUE(cells.back()->isInView());
    EXPECT_FALSE(cells.front()->isInView()) << "scrolled away: its load is dropped";
}
