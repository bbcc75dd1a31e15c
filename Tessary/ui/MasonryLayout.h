#pragma once

#include "Tessary/ui/ItemListLayout.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <vector>

namespace tessary {

// Where the tiles of a masonry go: one frame per tile, in tile order, relative to the container's top-left
// corner, and the height of the tallest column.
struct MasonryArrangement {
    std::vector<QRectF> frames;
    qreal totalHeight = 0;
    int columnCount = 1;
    qreal columnWidth = 0;

    bool operator==(const MasonryArrangement &) const = default;
};

// The number of equal columns of at least `minimumColumnWidth` that fit `width` with `spacing` between them;
// always at least one. A width that is not finite, or a minimum width + spacing that is not positive, gives one
// column: there is no finite count to take.
[[nodiscard]] int masonryColumnCount(qreal width, qreal minimumColumnWidth, qreal spacing);

// Shortest-column placement: each tile in order goes to the lowest column (the leftmost among equals), `spacing`
// below the column's last tile (none above the first, nor above a tile of a column still at height 0).
// `heightForWidth` gives a tile's height at the column width.
[[nodiscard]] MasonryArrangement masonryArrange(int tileCount, const std::function<qreal(int tile, qreal width)> &heightForWidth,
    qreal width, qreal minimumColumnWidth, qreal spacing);
// The same for tiles of fixed heights.
[[nodiscard]] MasonryArrangement masonryArrange(const std::vector<qreal> &heights, qreal width, qreal minimumColumnWidth,
    qreal spacing);

// A layout of tiles in shortest-first columns. Each tile is given the column width and its height for that width
// (heightForWidth when it has one, else its size hint's height). Without a width to go by it measures itself
// 3 × the minimum column width wide. Nothing is cached: every pass arranges afresh.
class MasonryLayout final : public ItemListLayout {
    Q_OBJECT

public:
    explicit MasonryLayout(qreal minimumColumnWidth, qreal spacing, QWidget *parent = nullptr);
    [[nodiscard]] qreal minimumColumnWidth() const { return m_minimumColumnWidth; }
    [[nodiscard]] qreal tileSpacing() const { return m_spacing; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The arrangement of the visible tiles in a content width of `width`.
    [[nodiscard]] MasonryArrangement arrangement(qreal width) const;

private:
    qreal m_minimumColumnWidth;
    qreal m_spacing;
};

} // namespace tessary
