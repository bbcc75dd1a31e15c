#include "Tessary/library/core/LibraryMasonryLayout.h"

#include "Tessary/library/core/LibraryActions.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The program's own service: its pieces need no line naming it.
constexpr char kOwnServiceName[] = "Vemaris";

} // namespace

LibraryMasonryLayout::LibraryMasonryLayout(MasonryPlanner::ShapeLookup shapeOf)
    : m_planner(std::move(shapeOf))
{
}

int LibraryMasonryLayout::columnCount(qsizetype pieceCount, qreal width, qreal tileWidth)
{
    const qreal inner = width - 2 * kSidePadding;
    const qreal span = inner <= 1 || !std::isfinite(inner) ? kSpacing + 1 : std::min(inner, kMaximumContentWidth) + kSpacing;
    const qreal fit = std::floor(span / (tileWidth + kSpacing));
    const int fitting = std::isfinite(fit) && fit >= 1 ? int(std::min<qreal>(fit, kMaximumColumns)) : 1;
    return int(std::min<qsizetype>({qsizetype(fitting), std::max<qsizetype>(pieceCount, 1), qsizetype(kMaximumColumns)}));
}

bool LibraryMasonryLayout::hasServiceLine(const GeneratedAsset &asset)
{
    const QLatin1String own(kOwnServiceName);
    return asset.providerName.size() != own.size() || asset.providerName != own;
}

qreal LibraryMasonryLayout::cellHeight(const GeneratedAsset &asset, std::optional<double> shape, qreal columnWidth)
{
    if (asset.kind == MediaKind::audio)
        return kAudioRowHeight;
    return columnWidth / MasonryPlanner::limitedShape(shape) + kCaptionHeight
        + (hasServiceLine(asset) ? kServiceLineHeight : 0);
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

template<typename Pieces>
LibraryMasonryLayout::Result LibraryMasonryLayout::computeOf(const Pieces &items, qreal width, qreal tileWidth)
{
    Result result;
    const auto count = qsizetype(items.size());
    result.columnCount = columnCount(count, width, tileWidth);
    const int columns = result.columnCount;
    const qreal inner = std::isfinite(width) ? std::clamp<qreal>(width - 2 * kSidePadding, 0, kMaximumContentWidth) : 0;
    const qreal left = std::isfinite(width) ? (width - inner) / 2 : kSidePadding;
    result.columnWidth = std::max<qreal>((inner - kSpacing * (columns - 1)) / columns, 0);
    result.cards.resize(items.size());
    m_planner.useColumnCount(columns, count);

    // A block's keys where the pieces hold them (a piece without a service id has its key made here), and the
    // whole list's entries in the planner's memory, which it keeps for the next layout's look-ups by position unless
    // every piece was at its kept place already.
    std::vector<const QString *> keys;
    std::vector<QString> madeKeys;
    madeKeys.reserve(std::size_t(kBlockSize));
    std::size_t matched = 0;
    std::vector<std::uint32_t> entries;
    entries.reserve(items.size());
    std::vector<double> weights;
    std::vector<qreal> heights;
    std::vector<qreal> columnHeights(static_cast<std::size_t>(columns), 0.0);
    qreal top = kTopPadding;
    // Blocks are counted from the end: the first holds the remainder.
    qsizetype start = 0;
    while (start < count) {
        const qsizetype block = (count - 1 - start) / kBlockSize;
        const qsizetype end = count - block * kBlockSize;
        keys.clear();
        madeKeys.clear();
        weights.clear();
        heights.clear();
        for (qsizetype index = start; index < end; ++index) {
            const GeneratedAsset &asset = items[std::size_t(index)];
            const std::optional<double> shape = asset.kind == MediaKind::audio ? std::nullopt : m_planner.shape(asset);
            if (asset.remoteID) {
                keys.push_back(&*asset.remoteID);
            } else {
                madeKeys.push_back(assetKey(asset));
                keys.push_back(&madeKeys.back());
            }
            weights.push_back(MasonryPlanner::weight(asset.kind, shape));
            heights.push_back(cellHeight(asset, shape, result.columnWidth));
        }
        const std::vector<int> placed = m_planner.assignColumns(keys, weights, columns, start, &matched, &entries);
        std::fill(columnHeights.begin(), columnHeights.end(), 0);
        for (qsizetype index = start; index < end; ++index) {
            const std::size_t inBlock = std::size_t(index - start);
            const int column = placed[inBlock];
            qreal &columnHeight = columnHeights[std::size_t(column)];
            if (columnHeight > 0)
                columnHeight += kSpacing;
            Card &card = result.cards[std::size_t(index)];
            card.rect = QRectF(left + column * (result.columnWidth + kSpacing), top + columnHeight, result.columnWidth,
                heights[inBlock]);
            card.column = column;
            card.block = block;
            columnHeight += heights[inBlock];
        }
        top += *std::max_element(columnHeights.begin(), columnHeights.end()) + kSpacing;
        start = end;
    }
    if (matched != items.size() || m_planner.keptPieces() != items.size())
        m_planner.keepLayout(std::move(entries));
    result.height = (count > 0 ? top - kSpacing : top) + kBottomPadding;
    return result;
}

} // namespace tessary
