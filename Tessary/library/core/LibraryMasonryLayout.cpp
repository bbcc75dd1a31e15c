/*
 * Turns a list of pieces and a content width into card rectangles, and finds cards in the result
 * by band or by point. Both compute overloads run one template, which fixes the columns first and
 * then works a block at a time: identity numbers, then shapes, weights and heights, then the
 * planner's choice of columns, then rectangles. The planner member lives as long as the layout
 * object, and the identity numbers come from a shared table. A finished Result needs neither of
 * them: its lookups read only its own cards and blocks.
 */
#include "Tessary/library/core/LibraryMasonryLayout.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/PieceIdentities.h"
#include "Tessary/media/ShapeCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <tuple>
#include <type_traits>

namespace tessary {

namespace {

// The program's own service: its pieces need no line naming it.
constexpr char kOwnServiceName[] = "Vemaris";

// A cell's height for a piece of this kind, with or without the service line, and its shape already limited.
qreal cellHeightOf(MediaKind kind, bool serviceLine, double limitedShape, qreal columnWidth)
{
    if (kind == MediaKind::audio)
        return LibraryMasonryLayout::kAudioRowHeight;
    // The shape is width over height and must not be zero. A column 240 wide and a shape of 1.5
    // give a face of 160, so 236 with the caption and 256 with the service line.
    return columnWidth / limitedShape + LibraryMasonryLayout::kCaptionHeight
        + (serviceLine ? LibraryMasonryLayout::kServiceLineHeight : 0);
}

} // namespace

LibraryMasonryLayout::LibraryMasonryLayout(MasonryPlanner::ShapeLookup shapeOf)
    : m_planner(std::move(shapeOf))
{
}

// One extra spacing is added to the usable width because n tiles need only n - 1 gaps. For 100
// pieces, width 1000 and tiles of 200: 940 usable, 958 / 218 = 4.39, so 4 columns.
int LibraryMasonryLayout::columnCount(qsizetype pieceCount, qreal width, qreal tileWidth)
{
    const qreal inner = width - 2 * kSidePadding;
    // A width that is not finite, or leaves 1 point or less, becomes a span of 19, which holds a
    // single column at ordinary tile widths.
    const qreal span = inner <= 1 || !std::isfinite(inner) ? kSpacing + 1 : std::min(inner, kMaximumContentWidth) + kSpacing;
    const qreal fit = std::floor(span / (tileWidth + kSpacing));
    // The limit is applied before the conversion to int, since converting a floating-point value
    // beyond int's range is undefined.
    const int fitting = std::isfinite(fit) && fit >= 1 ? int(std::min<qreal>(fit, kMaximumColumns)) : 1;
    return int(std::min<qsizetype>({qsizetype(fitting), std::max<qsizetype>(pieceCount, 1), qsizetype(kMaximumColumns)}));
}

bool LibraryMasonryLayout::hasServiceLine(const GeneratedAsset &asset)
{
    const QLatin1String own(kOwnServiceName);
    // The match is exact and case-sensitive, so an empty service name gets the line too. Comparing
    // sizes first settles names of another length without reading their text.
    return asset.providerName.size() != own.size() || asset.providerName != own;
}

qreal LibraryMasonryLayout::cellHeight(const GeneratedAsset &asset, std::optional<double> shape, qreal columnWidth)
{
    if (asset.kind == MediaKind::audio)
        return kAudioRowHeight;
    return cellHeightOf(asset.kind, hasServiceLine(asset), MasonryPlanner::limitedShape(shape), columnWidth);
}

LibraryMasonryLayout::Result LibraryMasonryLayout::compute(const std::vector<GeneratedAsset> &items, qreal width,
    qreal tileWidth)
{
    return computeOf(items, width, tileWidth);
}

LibraryMasonryLayout::Result LibraryMasonryLayout::compute(const LibraryPieces &items, qreal width, qreal tileWidth)
{
    return computeOf(items, width, tileWidth);
}

// The identity is passed in so that callers can number keys one by one, as LibraryQuery does, or a
// block at a time, as computeOf does.
PieceFacts LibraryMasonryLayout::factsOf(const GeneratedAsset &asset, std::uint32_t identity)
{
    PieceFacts facts{identity, asset.kind, hasServiceLine(asset)};
    // A sound, or a piece without a size of its own, keeps the default NaN in ownShape; computeOf
    // tests for it to decide on a lookup.
    if (asset.kind != MediaKind::audio) {
        if (const std::optional<double> own = ShapeCache::ownShape(asset))
            facts.ownShape = *own;
    }
    return facts;
}

template<typename Pieces>
LibraryMasonryLayout::Result LibraryMasonryLayout::computeOf(const Pieces &items, qreal width, qreal tileWidth)
{
    Result result;
    const auto count = qsizetype(items.size());
    result.columnCount = columnCount(count, width, tileWidth);
    const int columns = result.columnCount;
    // Width 1000 gives 940 inside and a left edge of 30; width 2000 gives the full 1520 and a left
    // edge of 240. A width that is not finite gives 0, and the column width below is then held at
    // 0 instead of going negative.
    const qreal inner = std::isfinite(width) ? std::clamp<qreal>(width - 2 * kSidePadding, 0, kMaximumContentWidth) : 0;
    const qreal left = std::isfinite(width) ? (width - inner) / 2 : kSidePadding;
    result.columnWidth = std::max<qreal>((inner - kSpacing * (columns - 1)) / columns, 0);
    result.cards.reserve(items.size());
    result.blocks.reserve(items.size() / kBlockSize + 1);
    m_planner.useColumnCount(columns);

    // A list read where a query holds it comes with its pieces' facts; for any other the keys are numbered here, a
    // block at a time (a piece without a service id has its key made).
    bool factsGiven = false;
    // Decided at compile time because a plain vector has no hasFacts().
    if constexpr (std::is_same_v<Pieces, LibraryPieces>)
        factsGiven = items.hasFacts();
    PieceIdentities &identities = PieceIdentities::shared();
    // These point at the assets' own ids or into madeKeys, whose slots are reused by the next
    // block, so they hold only until the block is numbered.
    std::array<const QString *, kBlockSize> keys{};
    std::array<QString, kBlockSize> madeKeys;
    std::array<std::uint32_t, kBlockSize> numbers{};
    std::array<double, kBlockSize> weights{};
    std::array<qreal, kBlockSize> heights{};
    std::array<int, kBlockSize> placed{};
    std::array<Card, kBlockSize> blockCards;
    const qreal columnWidth = result.columnWidth;
    std::vector<qreal> columnHeights(static_cast<std::size_t>(columns), 0.0);
    const qreal step = result.columnWidth + kSpacing;
    qreal top = kTopPadding;
    // Blocks are counted from the end: the first holds the remainder.
    qsizetype start = 0;
    while (start < count) {
        // With 65 pieces the blocks hold 5, 30 and 30 and are numbered 2, 1, 0. A piece added at
        // the front joins the block of 5 and leaves the members and numbers of the others as they
        // were.
        const qsizetype block = (count - 1 - start) / kBlockSize;
        const qsizetype end = count - block * kBlockSize;
        const std::size_t size = std::size_t(end - start);
        if (!factsGiven) {
            std::size_t made = 0;
            for (std::size_t inBlock = 0; inBlock < size; ++inBlock) {
                const GeneratedAsset &asset = items[std::size_t(start) + inBlock];
                if (asset.remoteID) {
                    keys[inBlock] = &*asset.remoteID;
                } else {
                    madeKeys[made] = assetKey(asset);
                    keys[inBlock] = &madeKeys[made++];
                }
            }
            identities.of(std::span(keys.data(), size), std::span(numbers.data(), size));
        }
        for (std::size_t inBlock = 0; inBlock < size; ++inBlock) {
            const std::size_t index = std::size_t(start) + inBlock;
            const GeneratedAsset &asset = items[index];
            PieceFacts facts;
            if constexpr (std::is_same_v<Pieces, LibraryPieces>) {
                if (factsGiven)
                    facts = items.facts(index);
                else
                    facts = factsOf(asset, numbers[inBlock]);
            } else {
                facts = factsOf(asset, numbers[inBlock]);
            }
            // When the facts came with the list nothing has filled this slot yet, and
            // assignColumns reads it.
            numbers[inBlock] = facts.identity;
            // A sound's row has no face: its shape is not asked for. A piece with its own size is not read again.
            double shape = 1;
            if (facts.kind != MediaKind::audio) {
                shape = MasonryPlanner::limitedShape(
                    std::isnan(facts.ownShape) ? m_planner.lookedUpShape(asset) : std::optional<double>(facts.ownShape));
            }
            weights[inBlock] = MasonryPlanner::weightOfLimited(facts.kind, shape);
            heights[inBlock] = cellHeightOf(facts.kind, facts.serviceLine, shape, columnWidth);
        }
        m_planner.assignColumns(std::span(numbers.data(), size), std::span(weights.data(), size), columns,
            std::span(placed.data(), size));
        // The block's cards are made here and added to the result together.
        std::fill(columnHeights.begin(), columnHeights.end(), 0);
        for (std::size_t inBlock = 0; inBlock < size; ++inBlock) {
            const int column = placed[inBlock];
            // The planner's column is used as an index unchecked, so it must lie between 0 and
            // columns - 1.
            qreal &columnHeight = columnHeights[std::size_t(column)];
            if (columnHeight > 0)
                columnHeight += kSpacing;
            // The gap is added only above a card that follows another. In a block at 22, heights
            // of 100 and 56 in one column start at 22 and 140 and leave the column 174 long.
            blockCards[inBlock]
                = Card{QRectF(left + column * step, top + columnHeight, columnWidth, heights[inBlock]), column, block};
            columnHeight += heights[inBlock];
        }
        result.cards.insert(result.cards.end(), blockCards.begin(), blockCards.begin() + std::ptrdiff_t(size));
        // There is at least one column, so the maximum exists.
        const qreal blockHeight = *std::max_element(columnHeights.begin(), columnHeights.end());
        result.blocks.push_back(Result::Block{std::size_t(start), top, top + blockHeight});
        top += blockHeight + kSpacing;
        start = end;
    }
    // Takes back the gap added after the last block. An empty list is 62 high, the two paddings
    // alone.
    result.height = (count > 0 ? top - kSpacing : top) + kBottomPadding;
    return result;
}

std::vector<int> LibraryMasonryLayout::Result::cardsWithin(qreal top, qreal bottom, qreal width) const
{
    std::vector<int> shown;
    // Qt's intersects is false for rectangles that merely touch and for those without width or
    // height, so an empty band yields no cards.
    const QRectF band(0, top, width, bottom - top);
    const qreal from = std::min(top, bottom);
    const qreal to = std::max(top, bottom);
    // The blocks are stacked in list order and each holds its cards within its band: only the blocks that reach
    // into this band have their cards tested.
    const auto reaching = std::partition_point(
        blocks.begin(), blocks.end(), [from](const Block &block) { return block.bottom < from; });
    for (auto block = reaching; block != blocks.end() && block->top <= to; ++block) {
        // A block stores only its first card; it ends where the next begins, or at the end of the
        // list.
        const std::size_t end = std::next(block) != blocks.end() ? std::next(block)->first : cards.size();
        for (std::size_t index = block->first; index < end; ++index)
            if (cards[index].rect.intersects(band))
                shown.push_back(int(index));
    }
    return shown;
}

int LibraryMasonryLayout::Result::cardAt(QPointF point) const
{
    const qreal y = point.y();
    // The bands of the blocks follow one another down the list without overlapping, so a point is in one at most.
    const auto reaching
        = std::partition_point(blocks.begin(), blocks.end(), [y](const Block &block) { return block.bottom < y; });
    // For a point in the gap between two blocks the search lands on the lower one, whose top is
    // below the point, so the loop does not run and the answer is -1.
    for (auto block = reaching; block != blocks.end() && block->top <= y; ++block) {
        const std::size_t end = std::next(block) != blocks.end() ? std::next(block)->first : cards.size();
        for (std::size_t index = block->first; index < end; ++index)
            if (cards[index].rect.contains(point))
                return int(index);
    }
    return -1;
}

} // namespace tessary
