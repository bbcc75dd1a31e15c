// The grid's column planner and layout: blocks counted from the end, columns that stay put when pieces are added
// before them, the memory emptied at every change of the column count, the weights, ties to the leftmost column,
// and the card rectangles (inside the width, never overlapping, caption included).
#include "Tessary/library/core/LibraryMasonryLayout.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/core/MasonryPlanner.h"

#include "Tessary/generation/data/AssetTitles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace tessary;

namespace {

GeneratedAsset gridPiece(const QString &key, MediaKind kind = MediaKind::image)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.remoteID = key;
    asset.kind = kind;
    asset.providerName = QStringLiteral("Vemaris");
    return asset;
}

std::vector<GeneratedAsset> pieces(int count, const QString &prefix = QStringLiteral("p"))
{
    std::vector<GeneratedAsset> result;
    for (int index = 0; index < count; ++index)
        result.push_back(gridPiece(prefix + QString::number(index)));
    return result;
}

// Shapes by key; a key not listed is unknown.
MasonryPlanner::ShapeLookup shapes(std::map<QString, double> table)
{
    return [table = std::move(table)](const GeneratedAsset &asset) -> std::optional<double> {
        const auto found = table.find(asset.remoteID.value_or(QString()));
        return found == table.end() ? std::nullopt : std::optional<double>(found->second);
    };
}

std::map<QString, int> columnsByKey(const std::vector<std::vector<GeneratedAsset>> &columns)
{
    std::map<QString, int> result;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        for (const GeneratedAsset &asset : columns[column])
            result[*asset.remoteID] = int(column);
    }
    return result;
}

QStringList keys(const std::vector<GeneratedAsset> &assets)
{
    QStringList result;
    for (const GeneratedAsset &asset : assets)
        result << *asset.remoteID;
    return result;
}

} // namespace

TEST(MasonryPlanner, TheLayoutCutsBlocksFromTheEndAsTheLibraryDoes)
{
    // 65 pieces: block 2 holds pieces 0–4, block 1 pieces 5–34, block 0 pieces 35–64 (LibraryMasonry::blocks).
    // The layout cuts the list the same way.
    LibraryMasonryLayout layout(shapes({}));
    const LibraryMasonryLayout::Result result = layout.compute(pieces(65), 1000, 300);
    for (const auto &[index, block] : std::vector<std::pair<int, qsizetype>>{{0, 2}, {4, 2}, {5, 1}, {34, 1}, {35, 0}, {64, 0}})
        EXPECT_EQ(result.cards[std::size_t(index)].block, block) << index;
}

TEST(MasonryPlanner, NewPiecesInEqualColumnsFillFromTheLeftAndTiesGoLeftmost)
{
    MasonryPlanner planner(shapes({}));
    const auto columns = planner.columns(pieces(4), 3);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(keys(columns[0]), (QStringList{"p0", "p3"}));
    EXPECT_EQ(keys(columns[1]), (QStringList{"p1"}));
    EXPECT_EQ(keys(columns[2]), (QStringList{"p2"}));

    // A count of 0 or less is one column, in list order.
    MasonryPlanner single(shapes({}));
    const auto one = single.columns(pieces(3), 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(keys(one[0]), (QStringList{"p0", "p1", "p2"}));
    EXPECT_EQ(single.count(), 1);
    // No pieces: empty columns.
    EXPECT_EQ(single.columns({}, 2), std::vector<std::vector<GeneratedAsset>>(2));
}

TEST(MasonryPlanner, PrependingPiecesKeepsEveryOtherPieceInItsColumn)
{
    // Mixed shapes so that the balance would move pieces if they were placed afresh.
    MasonryPlanner planner(shapes({{"p0", 0.5}, {"p1", 2}, {"p2", 1}, {"p3", 0.4}, {"p4", 2.5}, {"p5", 0.8},
        {"new0", 0.4}, {"new1", 0.4}}));
    std::vector<GeneratedAsset> list = pieces(6);
    const std::map<QString, int> before = columnsByKey(planner.columns(list, 3));

    list.insert(list.begin(), {gridPiece(QStringLiteral("new0")), gridPiece(QStringLiteral("new1"))});
    const std::map<QString, int> after = columnsByKey(planner.columns(list, 3));
    for (const auto &[key, column] : before)
        EXPECT_EQ(after.at(key), column) << key.toStdString();
    // The new pieces balance against the columns as they are: 0 holds p0 (2.3), 1 p1 + p3 (3.6), 2 p2 + p4 + p5
    // (3.55); a tall new piece (2.8) goes to column 0, the next to column 2.
    EXPECT_EQ(before, (std::map<QString, int>{{"p0", 0}, {"p1", 1}, {"p2", 2}, {"p3", 1}, {"p4", 2}, {"p5", 2}}));
    EXPECT_EQ(after.at(QStringLiteral("new0")), 0);
    EXPECT_EQ(after.at(QStringLiteral("new1")), 2);

    // A block whose pieces all have columns comes back exactly as before, whatever the weights are now.
    MasonryPlanner reshaped(shapes({}));
    const auto first = reshaped.columns(list, 3);
    EXPECT_EQ(reshaped.columns(list, 3), first);
}

TEST(MasonryPlanner, TheMemoryEmptiesAtEveryChangeOfTheColumnCount)
{
    MasonryPlanner planner(shapes({}));
    (void)planner.columns(pieces(5), 3);
    EXPECT_EQ(planner.count(), 3);
    EXPECT_EQ(planner.columnOf().size(), 5);

    (void)planner.columns(pieces(2, QStringLiteral("q")), 4);
    EXPECT_EQ(planner.count(), 4);
    EXPECT_EQ(planner.columnOf().size(), 2);
    EXPECT_FALSE(planner.columnOf().contains(QStringLiteral("p0")));

    (void)planner.columns(pieces(1, QStringLiteral("r")), 3);
    EXPECT_EQ(planner.count(), 3);
    EXPECT_EQ(planner.columnOf().keys(), QStringList{QStringLiteral("r0")});

    // The same count keeps growing the memory.
    (void)planner.columns(pieces(2), 3);
    EXPECT_EQ(planner.columnOf().size(), 3);
}

TEST(MasonryPlanner, Weights)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        MediaKind kind;
        std::optional<double> shape;
        double weight;
    };
    const Case cases[] = {
        {"a sound, whatever its shape", MediaKind::audio, 0.2, 0.3},
        {"unknown shape counts as square", MediaKind::image, std::nullopt, 1.3},
        {"square", MediaKind::video, 1.0, 1.3},
        {"very tall", MediaKind::image, 0.2, 2.8},
        {"very wide", MediaKind::image, 5.0, 0.7},
        {"not a number counts as the tallest", MediaKind::image, nan, 2.8},
        {"infinite counts as unknown", MediaKind::image, infinity, 1.3},
        {"negative", MediaKind::image, -1.0, 2.8},
        {"16:9", MediaKind::video, 16.0 / 9.0, 1 / (16.0 / 9.0) + 0.3},
        {"unknown kind", MediaKind::unknown, 2.0, 0.8},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(MasonryPlanner::weight(test.kind, test.shape), test.weight);
        GeneratedAsset asset = gridPiece(QStringLiteral("k"), test.kind);
        MasonryPlanner planner([&test](const GeneratedAsset &) { return test.shape; });
        EXPECT_DOUBLE_EQ(planner.weight(asset), test.weight);
    }
}

TEST(LibraryMasonryLayout, ColumnCount)
{
    struct Case {
        qsizetype pieces;
        qreal width;
        qreal tileWidth;
        int columns;
    };
    const Case cases[] = {
        {10, 1000, 300, 3}, {2, 1000, 300, 2}, {1, 1000, 300, 1}, {0, 1000, 300, 1},
        {100, 1600, 180, 7}, {100, 4000, 180, 7}, {100, 1600, 420, 3}, {100, 60, 300, 1}, {100, 20, 180, 1},
        {100, 4000, 170, 8}, {100, std::numeric_limits<qreal>::quiet_NaN(), 300, 1},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(LibraryMasonryLayout::columnCount(test.pieces, test.width, test.tileWidth), test.columns)
            << test.pieces << " pieces, width " << test.width << ", card " << test.tileWidth;
    }
}

TEST(LibraryMasonryLayout, CardsStayInsideTheWidthNeverOverlapAndCarryTheirCaption)
{
    std::vector<GeneratedAsset> list = pieces(70);
    std::map<QString, double> table;
    for (int index = 0; index < 70; ++index)
        table[QStringLiteral("p%1").arg(index)] = 0.3 + (index % 7) * 0.4;
    list[3].kind = MediaKind::audio;
    list[8].providerName = QStringLiteral("Studio B");
    LibraryMasonryLayout layout(shapes(table));
    const qreal width = 1280;
    const LibraryMasonryLayout::Result result = layout.compute(list, width, 300);

    ASSERT_EQ(result.cards.size(), list.size());
    EXPECT_EQ(result.columnCount, 3);
    EXPECT_DOUBLE_EQ(result.columnWidth, (1280 - 60 - 2 * 18) / 3.0);
    for (std::size_t index = 0; index < result.cards.size(); ++index) {
        const QRectF &rect = result.cards[index].rect;
        EXPECT_GE(rect.left(), 30 - 1e-9) << index;
        EXPECT_LE(rect.right(), width - 30 + 1e-9) << index;
        EXPECT_GE(rect.top(), 22) << index;
        EXPECT_LE(rect.bottom(), result.height - 40 + 1e-9) << index;
        for (std::size_t other = index + 1; other < result.cards.size(); ++other)
            EXPECT_FALSE(rect.intersects(result.cards[other].rect)) << index << " and " << other;
    }
    // A card is its face (width ÷ shape, limited) over its caption; another service adds its line; a sound is a row.
    const qreal column = result.columnWidth;
    EXPECT_DOUBLE_EQ(result.cards[0].rect.height(), column / 0.4 + LibraryMasonryLayout::kCaptionHeight);
    EXPECT_DOUBLE_EQ(result.cards[2].rect.height(), column / 1.1 + LibraryMasonryLayout::kCaptionHeight);
    EXPECT_DOUBLE_EQ(result.cards[3].rect.height(), LibraryMasonryLayout::kAudioRowHeight);
    EXPECT_DOUBLE_EQ(result.cards[8].rect.height(),
        column / 0.7 + LibraryMasonryLayout::kCaptionHeight + LibraryMasonryLayout::kServiceLineHeight);

    // The columns the layout uses are the planner's, and a second layout of the same list changes nothing.
    EXPECT_EQ(layout.planner().columnOf().size(), 70);
    EXPECT_EQ(layout.compute(list, width, 300), result);

    // Beyond 1520 points of content the grid is centred.
    LibraryMasonryLayout wide(shapes({}));
    const auto centred = wide.compute(pieces(3), 2000, 420);
    EXPECT_DOUBLE_EQ(centred.cards[0].rect.left(), (2000 - 1520) / 2.0);
    // Nothing to lay out: the padding alone.
    EXPECT_EQ(wide.compute(std::vector<GeneratedAsset>(), 1000, 300).height, 62);
}

// A layout that reads columns of pieces at their earlier places must give what the planner's memory alone gives:
// after each change of a list (pieces added before, removed, moved, one doubled, a text equal but not shared, a
// change of the column count and back) every piece's column equals a planner's asked block by block without places.
TEST(LibraryMasonryLayout, ColumnsReadAtEarlierPlacesAreTheMemorysColumns)
{
    std::map<QString, double> table;
    for (int index = 0; index < 400; ++index)
        table[QStringLiteral("p%1").arg(index)] = 0.4 + (index * 7 % 11) * 0.2;
    LibraryMasonryLayout layout(shapes(table));
    MasonryPlanner reference(shapes(table));
    const auto check = [&](const std::vector<GeneratedAsset> &list, qreal width, const char *step) {
        const LibraryMasonryLayout::Result result = layout.compute(list, width, 300);
        const auto count = qsizetype(list.size());
        const int columns = result.columnCount;
        std::vector<int> expected(list.size(), -1);
        for (qsizetype start = 0; start < count;) {
            const qsizetype block = (count - 1 - start) / LibraryMasonryLayout::kBlockSize;
            const qsizetype end = count - block * LibraryMasonryLayout::kBlockSize;
            std::vector<QString> blockKeys;
            std::vector<double> weights;
            for (qsizetype index = start; index < end; ++index) {
                blockKeys.push_back(*list[std::size_t(index)].remoteID);
                weights.push_back(reference.weight(list[std::size_t(index)]));
            }
            const std::vector<int> placed = reference.assignColumns(blockKeys, weights, columns);
            std::copy(placed.begin(), placed.end(), expected.begin() + start);
            start = end;
        }
        for (std::size_t index = 0; index < list.size(); ++index)
            ASSERT_EQ(result.cards[index].column, expected[index]) << step << ", piece " << index;
        EXPECT_EQ(layout.planner().columnOf(), reference.columnOf()) << step;
    };
    std::vector<GeneratedAsset> list = pieces(95);
    check(list, 1280, "first layout");
    check(list, 1280, "the same list again");
    std::vector<GeneratedAsset> added = pieces(12, QStringLiteral("n"));
    list.insert(list.begin(), added.begin(), added.end());
    check(list, 1280, "twelve added before");
    list.erase(list.begin() + 40, list.begin() + 47);
    check(list, 1280, "seven removed");
    std::rotate(list.begin() + 10, list.begin() + 11, list.begin() + 60);
    check(list, 1280, "one moved down");
    list.insert(list.begin() + 70, list[5]);
    check(list, 1280, "one piece twice");
    // The same texts in strings of their own.
    for (GeneratedAsset &asset : list)
        asset.remoteID = QString(asset.remoteID->data(), asset.remoteID->size());
    check(list, 1280, "unshared keys");
    check(list, 1800, "another column count");
    check(std::vector<GeneratedAsset>(list.begin() + 3, list.end()), 1280, "back, three fewer");
}

// The grid reads a query's list with its pieces' facts packed as the library was loaded; it must lay it out exactly
// as the same pieces handed over as a list, whose facts are read from the pieces: through new libraries (pieces
// added, a piece twice, one without a service id), another order and another column count. A piece's own pixel
// size is its shape whatever the lookup says, and the memory keeps every column across a new library.
TEST(LibraryMasonryLayout, AQuerysListLaysOutAsTheSamePiecesInHandAcrossNewLibraries)
{
    std::map<QString, double> table;
    const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const auto piece = [&](int index) {
        GeneratedAsset asset = gridPiece(QStringLiteral("p%1").arg(index),
            index % 9 == 4 ? MediaKind::audio : (index % 4 == 1 ? MediaKind::video : MediaKind::image));
        table[*asset.remoteID] = 0.4 + (index * 7 % 11) * 0.2;
        if (index % 5 == 2)
            asset.providerName = QStringLiteral("Studio B");
        if (index % 6 == 3) {
            asset.pixelWidth = 600 + index;
            asset.pixelHeight = 900;
        }
        // Dates out of list order, so that the grid reads the library out of its order.
        asset.createdAt = start.addSecs(qint64(index * 37 % 101) * 60 + index);
        return asset;
    };
    std::vector<GeneratedAsset> library;
    for (int index = 0; index < 95; ++index)
        library.push_back(piece(index));
    library[17].remoteID.reset();

    LibraryQuery query;
    LibraryMasonryLayout viaQuery(shapes(table));
    LibraryMasonryLayout inHand(shapes(table));
    const auto check = [&](qreal width, const char *step) -> LibraryMasonryLayout::Result {
        const LibraryPieces &visible = query.visibleAssets();
        EXPECT_TRUE(visible.hasFacts()) << step;
        const LibraryMasonryLayout::Result result = viaQuery.compute(visible, width, 300);
        EXPECT_EQ(result, inHand.compute(visible.toVector(), width, 300)) << step;
        EXPECT_EQ(viaQuery.planner().columnOf(), inHand.planner().columnOf()) << step;
        return result;
    };
    const auto columnsOf = [&](const LibraryMasonryLayout::Result &result) {
        std::map<QString, int> columns;
        const LibraryPieces &visible = query.visibleAssets();
        for (std::size_t index = 0; index < visible.size(); ++index)
            columns[assetKey(visible[index])] = result.cards[index].column;
        return columns;
    };

    query.setLibraryAssets(library);
    const LibraryMasonryLayout::Result first = check(1280, "first library");
    // p3 has its own size (603 × 900) where the lookup says 1.0.
    const LibraryPieces &visible = query.visibleAssets();
    const auto own = std::find_if(visible.begin(), visible.end(),
        [](const GeneratedAsset &asset) { return asset.remoteID == QStringLiteral("p3"); });
    ASSERT_NE(own, visible.end());
    EXPECT_DOUBLE_EQ(first.cards[std::size_t(own - visible.begin())].rect.height(),
        first.columnWidth / (603.0 / 900.0) + LibraryMasonryLayout::kCaptionHeight);
    const std::map<QString, int> before = columnsOf(first);

    // A new library with twelve newer pieces and one piece twice: every earlier piece keeps its column.
    for (int index = 95; index < 107; ++index) {
        GeneratedAsset asset = piece(index);
        asset.createdAt = start.addDays(1).addSecs(index);
        library.insert(library.begin(), asset);
    }
    library.push_back(library[40]);
    query.setLibraryAssets(library);
    const std::map<QString, int> after = columnsOf(check(1280, "a new library"));
    for (const auto &[key, column] : before)
        EXPECT_EQ(after.at(key), column) << key.toStdString();

    query.setSortOrder(LibrarySortOrder::oldest);
    check(1280, "oldest first");
    check(1800, "another column count");
    check(1280, "back");
    library.erase(library.begin() + 20, library.begin() + 60);
    query.setLibraryAssets(library);
    check(1280, "forty fewer");
}

// The cards in a band, found through the layout's blocks, are those a test of every card's rectangle finds: bands at
// the top, across a gap between blocks, inside one card, of no height, reversed, past the end and around everything.
TEST(LibraryMasonryLayout, TheCardsInABandAreThoseEveryCardsRectangleMeets)
{
    std::vector<GeneratedAsset> list = pieces(95);
    std::map<QString, double> table;
    for (int index = 0; index < 95; ++index)
        table[QStringLiteral("p%1").arg(index)] = 0.3 + (index % 7) * 0.4;
    for (const int audio : {3, 31, 32, 64})
        list[std::size_t(audio)].kind = MediaKind::audio;
    LibraryMasonryLayout layout(shapes(table));
    const qreal width = 1280;
    const LibraryMasonryLayout::Result result = layout.compute(list, width, 300);
    ASSERT_EQ(result.blocks.size(), 4u);
    const auto scanned = [&result](qreal top, qreal bottom, qreal bandWidth) {
        std::vector<int> shown;
        const QRectF band(0, top, bandWidth, bottom - top);
        for (std::size_t index = 0; index < result.cards.size(); ++index)
            if (result.cards[index].rect.intersects(band))
                shown.push_back(int(index));
        return shown;
    };
    const qreal gapTop = result.blocks[1].bottom;
    const qreal gapBottom = result.blocks[2].top;
    const QRectF inside = result.cards[40].rect;
    struct Band {
        const char *what;
        qreal top;
        qreal bottom;
        qreal width;
    };
    const std::vector<Band> bands{
        {"the top of the grid", 0, 600, width},
        {"one view down", 500, 1400, width},
        {"the gap between two blocks alone", gapTop + 1, gapBottom - 1, width},
        {"across the gap", gapTop - 40, gapBottom + 40, width},
        {"from a block's very bottom", gapTop, gapTop + 300, width},
        {"inside one card", inside.top() + 2, inside.bottom() - 2, width},
        {"a band of no height", inside.center().y(), inside.center().y(), width},
        {"reversed", 1400, 500, width},
        {"past the end", result.height + 10, result.height + 900, width},
        {"around everything", -100, result.height + 100, width},
        {"a narrow band (the left column)", 0, result.height, 200},
    };
    for (const Band &band : bands) {
        const std::vector<int> expected = scanned(band.top, band.bottom, band.width);
        EXPECT_EQ(result.cardsWithin(band.top, band.bottom, band.width), expected) << band.what;
    }
    EXPECT_EQ(result.cardsWithin(-100, result.height + 100, width).size(), list.size());
    EXPECT_TRUE(layout.compute(std::vector<GeneratedAsset>(), width, 300).cardsWithin(0, 1000, width).empty());
}

// The card under a point, found through the blocks' bands, is the one a scan of every card's rectangle finds first:
// at every card's corners, edges and centre and just outside them, in the gaps between cards, columns and blocks,
// above and below the grid and beside it, in layouts of one column, three, seven and of no column width at all.
TEST(LibraryMasonryLayout, TheCardAtAPointIsTheOneAScanOfEveryCardFinds)
{
    std::vector<GeneratedAsset> list = pieces(95);
    std::map<QString, double> table;
    for (int index = 0; index < 95; ++index)
        table[QStringLiteral("p%1").arg(index)] = 0.3 + (index % 7) * 0.4;
    for (const int audio : {3, 31, 32, 64})
        list[std::size_t(audio)].kind = MediaKind::audio;
    list[10].providerName = QStringLiteral("Studio B");
    struct Case {
        const char *what;
        qreal width;
        qreal tileWidth;
        int columns;
    };
    const Case cases[] = {
        {"one column", 400, 300, 1},
        {"three columns", 1280, 300, 3},
        {"seven columns, centred", 3000, 180, 7},
        {"no room for a column's width", 40, 300, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        LibraryMasonryLayout layout(shapes(table));
        const LibraryMasonryLayout::Result result = layout.compute(list, test.width, test.tileWidth);
        ASSERT_EQ(result.columnCount, test.columns);
        ASSERT_EQ(result.blocks.size(), 4u);
        const auto scanned = [&result](QPointF point) {
            for (std::size_t index = 0; index < result.cards.size(); ++index)
                if (result.cards[index].rect.contains(point))
                    return int(index);
            return -1;
        };
        std::vector<QPointF> points{{test.width / 2, -10}, {test.width / 2, 0}, {test.width / 2, result.height},
            {test.width / 2, result.height + 50}, {-5, 200}, {test.width + 5, 200}};
        for (const LibraryMasonryLayout::Card &card : result.cards) {
            const QRectF &rect = card.rect;
            for (const qreal x : {rect.left() - 0.5, rect.left(), rect.center().x(), rect.right(), rect.right() + 0.5})
                for (const qreal y : {rect.top() - 0.5, rect.top(), rect.center().y(), rect.bottom(), rect.bottom() + 0.5})
                    points.emplace_back(x, y);
            // Halfway to the next column and down the gap under the card.
            points.emplace_back(rect.right() + LibraryMasonryLayout::kSpacing / 2, rect.center().y());
            points.emplace_back(rect.center().x(), rect.bottom() + LibraryMasonryLayout::kSpacing / 2);
        }
        for (const LibraryMasonryLayout::Result::Block &block : result.blocks)
            for (const qreal y : {block.top, block.bottom, block.bottom + LibraryMasonryLayout::kSpacing / 2})
                points.emplace_back(result.cards[block.first].rect.center().x(), y);
        int hits = 0;
        for (const QPointF &point : points) {
            const int expected = scanned(point);
            EXPECT_EQ(result.cardAt(point), expected) << point.x() << ", " << point.y();
            hits += expected >= 0 ? 1 : 0;
        }
        // A grid whose cards have width is hit at most of those points; one without is hit nowhere.
        if (result.columnWidth > 0)
            EXPECT_GE(hits, int(result.cards.size()) * 9);
        else
            EXPECT_EQ(hits, 0);
    }
    LibraryMasonryLayout empty(shapes({}));
    EXPECT_EQ(empty.compute(std::vector<GeneratedAsset>(), 1280, 300).cardAt(QPointF(100, 30)), -1);
}
