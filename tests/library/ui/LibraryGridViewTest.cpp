// My work's grid, offscreen over 10,000 pieces: only the cards in and near the view ask for their faces, drawn faces
// stay across filters and scrolls, a click on a card's corner picks that card with the click's modifiers, more pages are asked for once per
// length of the list and never while the library loads; the badge texts; the cards' pictures follow their looks, come
// from workers (a card shows its outline until then) and are dropped when their cards left or the grid went.
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/generation/data/TrackEngine.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "tests/media/support/FakePlayerEngine.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QScrollBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

// The faces and the cards' pictures being drawn off the main thread come in (a loaded picture is handed to a worker
// on the next turn of the event loop, and a card's picture is drawn again once its face is there).
void settle(const LibraryGridView &grid)
{
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor(
            [&grid] { return grid.facesBeingMade() == 0 && grid.cardPicturesBeingDrawn() == 0; }, 5000));
    }
}

// The pieces whose cards are in view or within half a view above or below it.
std::vector<int> piecesNearView(const LibraryGridView &grid, const LibraryQuery &query)
{
    const qreal height = grid.viewport()->height();
    const QRectF band(0, -height / 2, grid.viewport()->width(), height * 2);
    std::vector<int> near;
    for (std::size_t index = 0; index < query.visibleAssets().size(); ++index)
        if (grid.pieceRect(int(index)).intersects(band))
            near.push_back(int(index));
    return near;
}

std::vector<GeneratedAsset> gridPieces(int count)
{
    std::vector<GeneratedAsset> pieces;
    pieces.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.remoteID = QStringLiteral("p-%1").arg(i);
        asset.kind = i % 17 == 5 ? MediaKind::audio : (i % 3 == 0 ? MediaKind::video : MediaKind::image);
        asset.title = QStringLiteral("Piece %1").arg(i);
        asset.thumbnailURL = QUrl(QStringLiteral("https://media.example/%1.jpg").arg(i));
        asset.createdAt = QDateTime::fromSecsSinceEpoch(1'780'000'000 - i * 60, Qt::UTC);
        pieces.push_back(asset);
    }
    return pieces;
}

struct LibraryGridViewTest : ::testing::Test {
    LibraryGridViewTest()
    {
        query.setLibraryAssets(gridPieces(10'000));
        grid = std::make_unique<LibraryGridView>(query, state,
            [](const GeneratedAsset &asset) -> std::optional<double> { return asset.kind == MediaKind::video ? 1.6 : 0.8; },
            [this](QUrl url, double) -> QCoro::Task<std::optional<QImage>> {
                asked.append(url.toString());
                QImage face(8, 8, QImage::Format_RGB32);
                face.fill(Qt::red);
                co_return face;
            });
        grid->resize(1200, 800);
        grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        settle(*grid);
    }

    LibraryQuery query;
    LibraryScreenState state;
    QStringList asked;
    std::unique_ptr<LibraryGridView> grid;
};

TEST_F(LibraryGridViewTest, OnlyCardsNearTheViewAskForFacesAndScrolledAwayOnesAreLetGo)
{
    const std::vector<int> shown = grid->piecesInView();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 60u);
    const std::vector<int> near = piecesNearView(*grid, query);
    EXPECT_GT(near.size(), shown.size());
    std::size_t pictures = 0;
    for (const int index : near)
        pictures += query.visibleAssets()[std::size_t(index)].kind == MediaKind::audio ? 0 : 1;
    EXPECT_EQ(std::size_t(asked.size()), pictures);
    // Each drawn at its card's size, the loaded pictures let go.
    EXPECT_EQ(std::size_t(grid->faceCache().count()), pictures);
    EXPECT_TRUE(grid->pendingFaces().isEmpty());

    const QStringList first = asked;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    settle(*grid);
    const std::vector<int> later = grid->piecesInView();
    ASSERT_FALSE(later.empty());
    EXPECT_GT(later.front(), shown.back());
    // The new cards asked once each; nothing of the first screen asked again.
    EXPECT_LT(asked.size(), qsizetype(2 * first.size() + 120));
    for (const QString &url : first)
        EXPECT_EQ(asked.count(url), 1);
    grid->verticalScrollBar()->setValue(0);
    settle(*grid);
    for (const QString &url : first)
        EXPECT_EQ(asked.count(url), 1);
}

// A keystroke lays the cards out again: the faces drawn for them stay (not asked for nor drawn again) wherever the
// cards move.
TEST_F(LibraryGridViewTest, DrawnFacesStayAcrossAFilterAndItsClearing)
{
    const LibraryPieces &visible = query.visibleAssets();
    std::map<QString, qint64> drawn;
    for (const int index : grid->piecesInView()) {
        const GeneratedAsset &asset = visible[std::size_t(index)];
        if (asset.kind == MediaKind::audio)
            continue;
        const QImage *face = grid->faceCache().staleFace(assetKey(asset), asset.previewURL()->toString());
        ASSERT_NE(face, nullptr) << asset.title.toStdString();
        drawn[assetKey(asset)] = face->cacheKey();
    }
    ASSERT_FALSE(drawn.empty());
    const qsizetype askedBefore = asked.size();

    // "Piece 1" keeps pieces 1, 10-19, 100-199, ...: the first screen's pieces among them move up.
    query.setSearchText(QStringLiteral("Piece 1"));
    settle(*grid);
    query.setSearchText(QString());
    settle(*grid);
    for (const auto &[piece, key] : drawn)
        EXPECT_TRUE(grid->faceCache().contains(piece));
    for (const int index : grid->piecesInView()) {
        const GeneratedAsset &asset = query.visibleAssets()[std::size_t(index)];
        if (asset.kind == MediaKind::audio)
            continue;
        const QImage *face = grid->faceCache().staleFace(assetKey(asset), asset.previewURL()->toString());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->cacheKey(), drawn[assetKey(asset)]) << asset.title.toStdString();
    }
    // Only the faces of pieces the filter brought near the view were asked for.
    for (qsizetype i = askedBefore; i < asked.size(); ++i)
        EXPECT_TRUE(asked[i].contains(QStringLiteral("/1"))) << asked[i].toStdString();
}

// A search that keeps every piece in its place leaves the cards as they were, without laying them out again; any
// other list, card size or a relayout asked for lays them out.
TEST_F(LibraryGridViewTest, AListMadeAgainWithTheSamePiecesKeepsItsCards)
{
    const LibraryMasonryLayout::Result before = grid->layoutResult();
    const quint64 laidOut = grid->layoutCount();
    // Every title holds "Piece".
    query.setSearchText(QStringLiteral("Piece"));
    settle(*grid);
    EXPECT_EQ(grid->layoutCount(), laidOut);
    EXPECT_EQ(grid->layoutResult(), before);
    // 5, 50-59, 500-599 and 5000-5999.
    query.setSearchText(QStringLiteral("Piece 5"));
    settle(*grid);
    EXPECT_EQ(grid->layoutCount(), laidOut + 1);
    EXPECT_EQ(grid->layoutResult().cards.size(), 1111u);
    query.setSearchText(QStringLiteral("Piece"));
    settle(*grid);
    EXPECT_EQ(grid->layoutCount(), laidOut + 2);
    EXPECT_EQ(grid->layoutResult(), before);
    query.setTileWidth(400);
    settle(*grid);
    EXPECT_EQ(grid->layoutCount(), laidOut + 3);
    EXPECT_NE(grid->layoutResult().columnCount, before.columnCount);
    grid->relayout();
    EXPECT_EQ(grid->layoutCount(), laidOut + 4);
}

TEST_F(LibraryGridViewTest, AClickOnACardsCornerPicksThatCardWithItsModifiers)
{
    QSignalSpy clicks(grid.get(), &LibraryGridView::pieceClicked);
    const std::vector<int> shown = grid->piecesInView();
    const int index = shown[shown.size() / 2];
    const QRectF rect = grid->pieceRect(index);
    const QPoint corner = (rect.bottomRight() - QPointF(2, 2)).toPoint();
    EXPECT_EQ(grid->pieceAt(corner), index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, corner);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), index);
    EXPECT_EQ(clicks[0][1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    // The gap between two cards picks nothing.
    EXPECT_EQ(grid->pieceAt((rect.topRight() + QPointF(LibraryMasonryLayout::kSpacing / 2, 4)).toPoint()), -1);

    // Pressed and moved far enough, the card is dragged out instead: no click at the release.
    QSignalSpy drags(grid.get(), &LibraryGridView::pieceDragStarted);
    const QPoint centre = rect.center().toPoint();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(QApplication::startDragDistance() + 4, 0)),
        grid->viewport()->mapToGlobal(QPointF(centre + QPoint(QApplication::startDragDistance() + 4, 0))), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0][0].toInt(), index);
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(LibraryGridViewTest, TheKeyboardMovesAmongTheCardsOpensThemAndOpensTheirMenus)
{
    QSignalSpy clicks(grid.get(), &LibraryGridView::pieceClicked);
    QSignalSpy menus(grid.get(), &LibraryGridView::pieceContextMenu);
    // The focus comes on the first card in view (the grid, alone in its window, took it as it was shown).
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex(), grid->piecesInView().front());

    // Each arrow goes where the layout's rule says, Home and End to the ends (the last one scrolled into view).
    const auto press = [this](Qt::Key key) {
        const int from = grid->currentIndex();
        const auto step = key == Qt::Key_Right ? GridStep::right
            : key == Qt::Key_Down              ? GridStep::down
            : key == Qt::Key_Left              ? GridStep::left
            : key == Qt::Key_Up                ? GridStep::up
            : key == Qt::Key_End               ? GridStep::last
                                               : GridStep::first;
        const std::vector<QRectF> rects = grid->itemRects();
        QTest::keyClick(grid.get(), key);
        EXPECT_EQ(grid->currentIndex(), gridNeighbour(rects, from, step)) << key;
        EXPECT_NE(grid->currentIndex(), from) << key;
    };
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    press(Qt::Key_Up);
    press(Qt::Key_End);
    EXPECT_EQ(grid->currentIndex(), 9'999);
    const QRectF last = grid->pieceRect(9'999);
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), grid->viewport()->height());
    press(Qt::Key_Home);
    press(Qt::Key_Right);
    const int chosen = grid->currentIndex();

    // Return opens it as a plain click; the menu key and Shift+F10 open its menu by its card.
    QTest::keyClick(grid.get(), Qt::Key_Return);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), chosen);
    EXPECT_EQ(clicks[0][1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::NoModifier));
    QTest::keyClick(grid.get(), Qt::Key_Menu);
    QTest::keyClick(grid.get(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 2);
    for (const QList<QVariant> &menu : menus) {
        EXPECT_EQ(menu[0].toInt(), chosen);
        EXPECT_TRUE(QRectF(grid->viewport()->mapToGlobal(grid->pieceRect(chosen).topLeft()), grid->pieceRect(chosen).size())
                        .contains(menu[1].toPoint()));
    }

    // The list changes under the keyboard: it stays on its piece.
    const QUuid piece = grid->piece(chosen)->id;
    std::vector<GeneratedAsset> more = gridPieces(1);
    more.front().createdAt = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
    std::vector<GeneratedAsset> all(query.visibleAssets().begin(), query.visibleAssets().end());
    all.insert(all.begin(), more.front());
    query.setLibraryAssets(all);
    grid->relayout();
    ASSERT_NE(grid->piece(grid->currentIndex()), nullptr);
    EXPECT_EQ(grid->piece(grid->currentIndex())->id, piece);
}

TEST_F(LibraryGridViewTest, AScreenReaderFindsEveryPieceNamedByTitleAndKindAndActsOnIt)
{
    grid->setAccessibleName(QStringLiteral("My work"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("My work"));
    ASSERT_EQ(list->childCount(), 10'000);
    const std::vector<int> shown = grid->piecesInView();
    for (const int index : {shown.front(), shown.back(), 5, 9'999}) {
        QAccessibleInterface *item = list->child(index);
        ASSERT_NE(item, nullptr) << index;
        const GeneratedAsset &asset = query.visibleAssets()[std::size_t(index)];
        // The kind as the card's badge says it.
        const QString kind = asset.kind == MediaKind::audio ? (isSong(asset) ? QStringLiteral("Song") : QStringLiteral("Sound"))
            : asset.kind == MediaKind::video                ? QStringLiteral("Video")
                                                            : QStringLiteral("Image");
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), asset.title + QStringLiteral(", ") + kind);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), index);
        EXPECT_EQ(list->child(index), item) << "the same item each time";
        // Where its card is drawn; off screen when scrolled away.
        const QRectF rect = grid->pieceRect(index);
        EXPECT_EQ(item->rect().topLeft(), grid->viewport()->mapToGlobal(rect.toAlignedRect().topLeft()));
        EXPECT_EQ(item->state().offscreen, index == 9'999);
    }
    QAccessibleInterface *chosen = list->child(shown[1]);
    EXPECT_EQ(list->childAt(chosen->rect().center().x(), chosen->rect().center().y()), chosen);

    // Its actions: focus (the keyboard goes there), press (opens as a click), menu.
    QAccessibleActionInterface *actions = chosen->actionInterface();
    ASSERT_NE(actions, nullptr);
    QSignalSpy clicks(grid.get(), &LibraryGridView::pieceClicked);
    QSignalSpy menus(grid.get(), &LibraryGridView::pieceContextMenu);
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(grid->currentIndex(), shown[1]);
    EXPECT_TRUE(chosen->state().focused);
    EXPECT_EQ(list->focusChild(), chosen);
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), shown[1]);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0][0].toInt(), shown[1]);

    // Selected with the screen's selection; gone from the list, the item is no longer valid.
    state.click(assetKey(*grid->piece(shown[1])), Qt::ControlModifier, query.visibleKeys());
    EXPECT_TRUE(chosen->state().selected);
    query.setLibraryAssets(gridPieces(3));
    grid->relayout();
    EXPECT_EQ(list->childCount(), 3);
    EXPECT_FALSE(chosen->isValid());
}

TEST_F(LibraryGridViewTest, MorePagesAreAskedForOnceNearTheEndAndNotWhileLoading)
{
    bool loading = false;
    int requests = 0;
    grid->setPaging([&] { return !loading; }, [&] { ++requests; });
    EXPECT_EQ(requests, 0);

    loading = true;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0);

    loading = false;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 1);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 1);

    // A longer list (the next page) may ask again once its end is in view.
    std::vector<GeneratedAsset> longer = gridPieces(10'030);
    query.setLibraryAssets(longer);
    grid->relayout();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 2);
}

TEST_F(LibraryGridViewTest, APageThatFailedIsAskedForAgainOnlyAfterARefresh)
{
    // The ask at the end fails: the list keeps its length and the library still has more.
    quint64 refreshes = 0;
    int requests = 0;
    grid->setPaging([] { return true; }, [&] { ++requests; }, [&] { return refreshes; });
    const auto toTheEnd = [&] {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 1);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        grid->relayout();
        QCoreApplication::processEvents();
    };
    toTheEnd();
    EXPECT_EQ(requests, 1);
    // Not again and again against a source that fails.
    toTheEnd();
    toTheEnd();
    EXPECT_EQ(requests, 1);
    // A refresh that ends at the same length: the end in view asks once more.
    ++refreshes;
    toTheEnd();
    toTheEnd();
    EXPECT_EQ(requests, 2);
}

TEST(LibraryBadge, TextByKindAndLength)
{
    struct Case {
        MediaKind kind;
        std::optional<double> duration;
        const char *badge;
        const char *model = nullptr;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {MediaKind::image, 4.0, "Image"},
        {MediaKind::video, 65.4, "1:05"},
        {MediaKind::video, 0.0, "0:00"},
        {MediaKind::video, std::nullopt, "Video"},
        {MediaKind::video, nan, "Video"},
        {MediaKind::audio, 600.0, "10:00"},
        {MediaKind::audio, -3.0, "Sound"},
        {MediaKind::audio, std::nullopt, "Sound", "kie · kie-sounds-v1"},
        {MediaKind::audio, std::nullopt, "Song", "kie · kie-music-v6"},
        {MediaKind::audio, 6.0, "0:06", "kie · kie-music-v6"},
    };
    for (const Case &each : cases) {
        GeneratedAsset asset;
        asset.kind = each.kind;
        asset.duration = each.duration;
        if (each.model)
            asset.modelName = QString::fromUtf8(each.model);
        EXPECT_EQ(libraryBadgeText(asset), QString::fromUtf8(each.badge));
    }
}

} // namespace

TEST_F(LibraryGridViewTest, AVideoUnderThePointerPlaysMutedInTheSharedPlayerAndStopsOnLeave)
{
    // Videos of the first screen get a clip address (the fixture's pieces have none), one of them a local copy.
    std::vector<GeneratedAsset> pieces = gridPieces(60);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].kind == MediaKind::video)
            pieces[i].sourceURL = QUrl(QStringLiteral("https://media.example/%1.mp4").arg(i));
    query.setLibraryAssets(pieces);
    grid->relayout();
    int players = 0;
    bool allowed = true;
    grid->setHoverClip({[&players](QObject *parent) -> PlayerEngine * {
                            ++players;
                            return new FakePlayerEngine(parent);
                        },
        [&allowed] { return allowed; }, [](const QUrl &clip) { return clip; }});
    const LibraryPieces &visible = query.visibleAssets();
    const auto indexOf = [&](MediaKind kind, int skip) {
        for (std::size_t i = 0; i < visible.size(); ++i)
            if (visible[i].kind == kind && skip-- == 0)
                return int(i);
        return -1;
    };
    const int video = indexOf(MediaKind::video, 0);
    const int other = indexOf(MediaKind::video, 1);
    const int picture = indexOf(MediaKind::image, 0);
    ASSERT_GE(video, 0);
    ASSERT_GE(other, 0);
    const auto moveTo = [&](int index, QPoint nudge = {}) {
        QTest::mouseMove(grid->viewport(), grid->pieceRect(index).center().toPoint() + nudge);
        QCoreApplication::processEvents();
    };

    moveTo(video);
    ASSERT_EQ(grid->hoveredIndex(), video);
    auto *player = static_cast<FakePlayerEngine *>(grid->hoverPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source(), *visible[std::size_t(video)].sourceURL);
    EXPECT_TRUE(player->isMuted());
    EXPECT_TRUE(player->isPlayRequested());
    // Another video switches the one player's source; a picture stops it.
    moveTo(other);
    EXPECT_EQ(player->source(), *visible[std::size_t(other)].sourceURL);
    EXPECT_EQ(players, 1);
    moveTo(picture);
    EXPECT_EQ(grid->clipIndex(), -1);
    EXPECT_FALSE(player->isPlayRequested());
    // Right after a wheel event the hover does not change, so no clip starts.
    allowed = false;
    moveTo(video);
    EXPECT_EQ(grid->hoveredIndex(), picture);
    EXPECT_EQ(grid->clipIndex(), -1);
    allowed = true;
    moveTo(video, QPoint(2, 2));
    EXPECT_EQ(grid->clipIndex(), video);
    // Leaving the grid stops it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(grid.get(), &leave);
    EXPECT_EQ(grid->clipIndex(), -1);
    EXPECT_FALSE(player->isPlayRequested());
    EXPECT_TRUE(player->source().isEmpty());
}

TEST(LibraryHoverClip, TheLocalCopyElseAnHttpsAddressOfAVideo)
{
    GeneratedAsset clip;
    clip.kind = MediaKind::video;
    EXPECT_EQ(libraryHoverClipURL(clip), std::nullopt);
    clip.sourceURL = QUrl(QStringLiteral("http://media.example/a.mp4"));
    EXPECT_EQ(libraryHoverClipURL(clip), std::nullopt);
    clip.sourceURL = QUrl(QStringLiteral("https://media.example/a.mp4"));
    EXPECT_EQ(libraryHoverClipURL(clip), clip.sourceURL);
    clip.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp4"));
    EXPECT_EQ(libraryHoverClipURL(clip), clip.localURL);
    clip.kind = MediaKind::image;
    EXPECT_EQ(libraryHoverClipURL(clip), std::nullopt);
}

TEST_F(LibraryGridViewTest, LoadedFacesTellThePiecesShapes)
{
    std::map<QString, double> learnt;
    grid->setShapeLearning([&learnt](const GeneratedAsset &asset, double ratio) { learnt[asset.title] = ratio; });
    asked.clear();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 3);
    QCoreApplication::processEvents();
    ASSERT_FALSE(asked.isEmpty());
    // Each face that came (8 × 8 here) told its piece's shape once; sounds have no face.
    EXPECT_EQ(learnt.size(), std::size_t(asked.size()));
    for (const auto &[title, ratio] : learnt)
        EXPECT_EQ(ratio, 1.0) << title.toStdString();
}

// Cards not under the pointer are put down from a picture made once: it must still follow what changes a card's
// look. A face that arrives replaces the placeholder, a selection ring comes and goes, the playing sound's cover turns
// coral, a piece whose title changes is drawn with its new title and one whose picture changes with its new face.
TEST(LibraryGridViewPictures, ACardsPictureFollowsItsFaceSelectionPlayingMarkAndTitle)
{
    installApplicationUi(false);
    TestClock clock;
    const auto sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    LibraryQuery query;
    LibraryScreenState state;
    std::vector<GeneratedAsset> pieces = gridPieces(40);
    query.setLibraryAssets(pieces);
    LibraryGridView grid(query, state,
        [](const GeneratedAsset &asset) -> std::optional<double> { return asset.kind == MediaKind::video ? 1.6 : 0.8; },
        [sleeper](QUrl url, double) -> QCoro::Task<std::optional<QImage>> {
            const std::shared_ptr<TestSleeper> waits = sleeper;
            co_await waits->sleepFor(1s);
            QImage face(8, 8, QImage::Format_RGB32);
            face.fill(url.fileName().startsWith(QStringLiteral("blue")) ? Qt::blue : Qt::red);
            co_return face;
        });
    grid.resize(1200, 800);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();
    const auto shot = [&grid] {
        settle(grid);
        return grid.viewport()->grab().toImage();
    };
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
    };
    // Piece 1 is a picture, piece 5 a sound.
    const QRectF card = grid.pieceRect(1);
    const QRectF row = grid.pieceRect(5);
    ASSERT_FALSE(card.isEmpty());
    ASSERT_FALSE(row.isEmpty());
    const QPoint inFace = (card.topLeft() + QPointF(24, 24)).toPoint();
    const QPoint onRing = QPointF(card.left() + 1.5, card.center().y()).toPoint();
    const QPoint inCover = QPointF(row.left() + 10, row.center().y()).toPoint();

    const QImage placeholder = shot();
    EXPECT_FALSE(near(placeholder.pixelColor(inFace), Qt::red));
    sleeper->advance(1s);
    const QImage loaded = shot();
    EXPECT_TRUE(near(loaded.pixelColor(inFace), Qt::red)) << loaded.pixelColor(inFace).name().toStdString();

    const QColor accent = namedColor(NamedColor::appAccent, currentColorScheme());
    EXPECT_FALSE(near(loaded.pixelColor(onRing), accent));
    state.selectAll(QStringList{assetKey(pieces[1])});
    EXPECT_TRUE(near(shot().pixelColor(onRing), accent));
    state.clearSelection();
    EXPECT_FALSE(near(shot().pixelColor(onRing), accent));

    const QColor cover = shot().pixelColor(inCover);
    grid.setPlayingPiece(pieces[5].id);
    const QColor playing = shot().pixelColor(inCover);
    EXPECT_NE(playing, cover);
    grid.setPlayingPiece(std::nullopt);
    EXPECT_EQ(shot().pixelColor(inCover), cover);

    // A new title: the caption's pixels change once the list is read again.
    const QRect caption = QRectF(card.left(), card.bottom() - 70, card.width(), 22).toAlignedRect();
    const QImage before = shot().copy(caption);
    pieces[1].title = QStringLiteral("A much longer title than before");
    query.setLibraryAssets(pieces);
    sleeper->advance(1s);
    EXPECT_NE(shot().copy(caption), before);
    sleeper->advance(1s);

    // A new picture: the old face goes, the new one is asked for and drawn.
    pieces[1].thumbnailURL = QUrl(QStringLiteral("https://media.example/blue-1.jpg"));
    query.setLibraryAssets(pieces);
    const QImage asking = shot();
    EXPECT_FALSE(near(asking.pixelColor(inFace), Qt::red));
    EXPECT_TRUE(grid.pendingFaces().contains(pieces[1].thumbnailURL->toString()));
    sleeper->advance(1s);
    const QImage changed = shot();
    EXPECT_TRUE(near(changed.pixelColor(inFace), Qt::blue)) << changed.pixelColor(inFace).name().toStdString();
}

namespace {

// Calls `seen` at each event of one type reaching `watched`, before it is handled.
class EventCounter final : public QObject {
public:
    EventCounter(QObject *watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// A grid of 2,000 pieces with long prompts (a sound in seven), small cards, whose faces (red, 8 × 8) load at once, shown and settled.
struct PictureGrid {
    PictureGrid()
    {
        installApplicationUi(false);
        pieces = gridPieces(2000);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            pieces[i].prompt = QStringLiteral("A harbour at dawn, fishing boats leaving under a low sun, gulls over "
                                              "the water and the town still asleep behind the quay");
            if (i % 7 == 3)
                pieces[i].kind = MediaKind::audio;
        }
        query.setLibraryAssets(pieces);
        query.setTileWidth(180);
        grid = std::make_unique<LibraryGridView>(query, state,
            [](const GeneratedAsset &asset) -> std::optional<double> { return asset.kind == MediaKind::video ? 1.6 : 0.8; },
            [](QUrl, double) -> QCoro::Task<std::optional<QImage>> {
                QImage face(8, 8, QImage::Format_RGB32);
                face.fill(Qt::red);
                co_return face;
            });
        grid->resize(1200, 800);
        grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        settle(*grid);
    }

    // Far down the list, where no card was ever drawn: their pictures are on their way when this returns (the grid
    // hands them out once it has painted the frame of the scroll; none of the workers' answers is taken yet).
    std::vector<int> scrollToTheMiddle()
    {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
        QCoreApplication::sendPostedEvents(grid.get());
        std::vector<int> shown = grid->piecesInView();
        EXPECT_FALSE(shown.empty());
        EXPECT_GT(grid->cardPicturesBeingDrawn(), 0);
        for (const int index : shown)
            EXPECT_FALSE(grid->keepsCardPicture(assetKey(pieces[std::size_t(index)]))) << index;
        return shown;
    }

    std::vector<GeneratedAsset> pieces;
    LibraryQuery query;
    LibraryScreenState state;
    std::unique_ptr<LibraryGridView> grid;
};

// The first card of a kind wholly in view.
int firstWhollyShown(const LibraryGridView &grid, const std::vector<int> &shown, bool audio)
{
    for (const int index : shown)
        if ((grid.piece(index)->kind == MediaKind::audio) == audio
            && QRectF(grid.viewport()->rect()).contains(grid.pieceRect(index)))
            return index;
    return -1;
}

} // namespace

// A card that comes into view is put down at once as its outline, with none of its texts shaped on the main thread;
// the picture a worker drew of it replaces the outline on a later turn of the event loop, pixel for pixel what the
// card looks like drawn in place: a picture with its face, and a sound's row.
TEST(LibraryGridViewPictures, ACardIsItsOutlineUntilThePictureAWorkerDrewComes)
{
    PictureGrid fixture;
    LibraryGridView &grid = *fixture.grid;
    const std::vector<int> shown = fixture.scrollToTheMiddle();
    const ColorScheme scheme = currentColorScheme();
    const QImage outline = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    settle(grid);
    const QImage drawn = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = grid.viewport()->devicePixelRatioF();
    ASSERT_EQ(ratio, 1.0);

    for (const bool audio : {false, true}) {
        SCOPED_TRACE(audio ? "a sound's row" : "a picture's card");
        const int index = firstWhollyShown(grid, shown, audio);
        ASSERT_GE(index, 0);
        const GeneratedAsset &asset = *grid.piece(index);
        const QRectF rect = grid.pieceRect(index);
        // The outline: the card's ground all across its caption (or the row's middle), no letter in it.
        const QRect plain = audio ? rect.adjusted(60, 8, -40, -8).toAlignedRect()
                                  : QRectF(rect.left() + 8, rect.bottom() - 60, rect.width() - 16, 50).toAlignedRect();
        const QRgb ground = namedColor(NamedColor::appCard, scheme).rgb();
        qsizetype others = 0;
        for (int y = plain.top(); y <= plain.bottom(); ++y)
            for (int x = plain.left(); x <= plain.right(); ++x)
                others += outline.pixel(x, y) == ground ? 0 : 1;
        EXPECT_EQ(others, 0);
        EXPECT_NE(drawn.copy(plain), outline.copy(plain));

        // Then the card as drawn in place, with the face drawn for it.
        EXPECT_TRUE(grid.keepsCardPicture(assetKey(asset)));
        const QImage *face = audio ? nullptr
                                   : grid.faceCache().staleFace(assetKey(asset), asset.previewURL()->toString());
        ASSERT_TRUE(audio || face);
        const QImage expected = libraryCardPicture(asset, rect.size(), ratio, face).convertToFormat(QImage::Format_RGB32);
        const QRect at(QPoint(int(std::round(rect.left())), int(std::round(rect.top()))), expected.size());
        EXPECT_EQ(drawn.copy(at), expected);
    }
}

// A picture whose card left before it came is not kept nor painted: the card was scrolled away, or filtered out of
// the list. The cards shown meanwhile keep theirs.
TEST(LibraryGridViewPictures, APictureWhoseCardLeftBeforeItCameIsDropped)
{
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered out" : "scrolled away");
        PictureGrid fixture;
        LibraryGridView &grid = *fixture.grid;
        QStringList left;
        for (const int index : fixture.scrollToTheMiddle())
            left.append(assetKey(fixture.pieces[std::size_t(index)]));
        if (filtered) {
            // Pieces 5 and 50-59 and 500-599: none of those in the middle.
            fixture.query.setSearchText(QStringLiteral("Piece 5"));
            grid.relayout();
            for (const GeneratedAsset &asset : fixture.query.visibleAssets())
                ASSERT_FALSE(left.contains(assetKey(asset)));
        } else {
            grid.verticalScrollBar()->setValue(0);
        }
        settle(grid);
        EXPECT_EQ(grid.cardPicturesBeingDrawn(), 0);
        for (const QString &piece : left)
            EXPECT_FALSE(grid.keepsCardPicture(piece)) << piece.toStdString();
        const std::vector<int> shown = grid.piecesInView();
        ASSERT_FALSE(shown.empty());
        for (const int index : shown)
            EXPECT_TRUE(grid.keepsCardPicture(assetKey(*grid.piece(index)))) << index;
    }
}

// A scroll's frame (or a keystroke's) is painted before the cards it brought are handed to the workers, with their
// outlines; then they are handed out.
TEST(LibraryGridViewPictures, TheFrameOfAScrollIsPaintedBeforeItsCardsAreHandedOut)
{
    PictureGrid fixture;
    LibraryGridView &grid = *fixture.grid;
    ASSERT_EQ(grid.cardPicturesBeingDrawn(), 0);
    std::vector<qsizetype> drawingAtPaints;
    EventCounter paints(grid.viewport(), QEvent::Paint, [&] { drawingAtPaints.push_back(grid.cardPicturesBeingDrawn()); });
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    EXPECT_EQ(grid.cardPicturesBeingDrawn(), 0);
    QCoreApplication::sendPostedEvents(&grid);
    ASSERT_FALSE(drawingAtPaints.empty());
    EXPECT_EQ(drawingAtPaints.front(), 0);
    EXPECT_GT(grid.cardPicturesBeingDrawn(), 0);
    settle(grid);
    for (const int index : grid.piecesInView())
        EXPECT_TRUE(grid.keepsCardPicture(assetKey(*grid.piece(index)))) << index;
}

// The grid goes while its cards' pictures are being drawn: the workers finish and their answers reach nothing.
TEST(LibraryGridViewPictures, AGridDestroyedWithPicturesBeingDrawnTakesNoAnswer)
{
    PictureGrid fixture;
    fixture.scrollToTheMiddle();
    fixture.grid.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A piece made with an automatic title ("Music at 18:20:31") has one title: its card shows the prompt's start, the
// same words a screen reader reads, drawn as a piece titled so by the person would be.
TEST(LibraryGridViewPictures, AnAutomaticTitleGivesWayToThePromptOnTheCardAsOnTheTree)
{
    installApplicationUi(false);
    const auto cardOf = [](const QString &title, QStringList *read) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.remoteID = QStringLiteral("p-1");
        asset.kind = MediaKind::image;
        asset.title = title;
        asset.prompt = QStringLiteral("Rain over the harbour at night");
        asset.createdAt = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);
        LibraryQuery query;
        LibraryScreenState state;
        query.setLibraryAssets({asset});
        LibraryGridView grid(query, state, [](const GeneratedAsset &) -> std::optional<double> { return 1.0; },
            [](QUrl, double) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; });
        grid.resize(600, 500);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        settle(grid);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&grid);
        if (list && list->childCount() == 1)
            read->append(list->child(0)->text(QAccessible::Name));
        const QRectF card = grid.pieceRect(0);
        return grid.viewport()->grab().toImage().copy(card.toAlignedRect());
    };
    QStringList read;
    const QImage automatic = cardOf(QStringLiteral("Image at 18:20:31"), &read);
    const QImage own = cardOf(QStringLiteral("Rain over the harbour at night"), &read);
    EXPECT_EQ(read, (QStringList{QStringLiteral("Rain over the harbour at night, Image"),
                        QStringLiteral("Rain over the harbour at night, Image")}));
    EXPECT_FALSE(automatic.isNull());
    EXPECT_EQ(automatic, own);
}
