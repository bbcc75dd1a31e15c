/*
 * Places tiles of equal width in columns, each tile going to the column that is shortest so far.
 * The arithmetic sits in free functions that know nothing of widgets: masonryArrange takes its
 * column count from masonryColumnCount and asks a callback for each height. The layout feeds them
 * its visible items, and heightForWidth and setGeometry both go through arrangement, so the height
 * announced for a width agrees with the placement made in it.
 */
#include "Tessary/ui/MasonryLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessary {

int masonryColumnCount(qreal width, qreal minimumColumnWidth, qreal spacing)
{
    // n columns need n minimum widths and n - 1 gaps, so adding one gap to the width makes it a
    // plain division: width 620, minimum 200 and spacing 10 give 630 / 210 = 3.
    const qreal step = minimumColumnWidth + spacing;
    if (!std::isfinite(width) || !std::isfinite(step) || step <= 0)
        return 1;
    const qreal columns = (width + spacing) / step;
    if (!(columns >= 2))
        return 1;
    // A column count beyond any screen would only come from absurd inputs; keep it an int.
    return int(std::min<qreal>(std::floor(columns), 10000));
}

MasonryArrangement masonryArrange(int tileCount, const std::function<qreal(int, qreal)> &heightForWidth, qreal width,
    qreal minimumColumnWidth, qreal spacing)
{
    MasonryArrangement arrangement;
    const int columns = masonryColumnCount(width, minimumColumnWidth, spacing);
    arrangement.columnCount = columns;
    if (tileCount <= 0)
        return arrangement;
    const qreal usableWidth = std::isfinite(width) ? width : 0;
    // The width left over is shared among the columns: 700 wide with 3 columns and spacing 10
    // gives 680 / 3, about 226.7 each. Gaps wider than the container give 0, not a negative width.
    const qreal columnWidth = std::max<qreal>(0, (usableWidth - (columns - 1) * spacing) / columns);
    const qreal step = columnWidth + spacing;
    arrangement.columnWidth = columnWidth;
    std::vector<qreal> columnHeights(std::size_t(columns), 0);
    arrangement.frames.reserve(std::size_t(tileCount));
    for (int tile = 0; tile < tileCount; ++tile) {
        std::size_t chosen = 0;
        for (std::size_t column = 1; column < columnHeights.size(); ++column) {
            // Strictly less, so an equal column further right does not win.
            if (columnHeights[column] < columnHeights[chosen])
                chosen = column;
        }
        const qreal height = std::max<qreal>(0, heightForWidth(tile, columnWidth));
        // With two columns, spacing 10 and heights 100, 50 and 30, the first two tiles start at 0
        // in their own columns; the third goes under the second at 60 and ends at 90, so the total
        // is 100.
        const qreal y = columnHeights[chosen] == 0 ? 0 : columnHeights[chosen] + spacing;
        arrangement.frames.emplace_back(qreal(chosen) * step, y, columnWidth, height);
        columnHeights[chosen] = y + height;
    }
    arrangement.totalHeight = *std::max_element(columnHeights.begin(), columnHeights.end());
    return arrangement;
}

MasonryArrangement masonryArrange(const std::vector<qreal> &heights, qreal width, qreal minimumColumnWidth, qreal spacing)
{
    return masonryArrange(
        int(heights.size()), [&heights](int tile, qreal) { return heights[std::size_t(tile)]; }, width,
        minimumColumnWidth, spacing);
}

MasonryLayout::MasonryLayout(qreal minimumColumnWidth, qreal spacing, QWidget *parent)
    : ItemListLayout(Qt::Orientations(), parent)
    , m_minimumColumnWidth(minimumColumnWidth)
    , m_spacing(spacing)
{
}

MasonryArrangement MasonryLayout::arrangement(qreal width) const
{
    const QList<QLayoutItem *> items = visibleItems();
    return masonryArrange(
        int(items.size()),
        [&items](int tile, qreal columnWidth) {
            const QLayoutItem *item = items.at(tile);
            // Measured at the whole-pixel width that setGeometry will give the tile, so wrapped
            // text gets the height it needs.
            if (item->hasHeightForWidth())
                return qreal(item->heightForWidth(int(std::floor(columnWidth))));
            return qreal(item->sizeHint().height());
        },
        width, m_minimumColumnWidth, m_spacing);
}

int MasonryLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = width - margins.left() - margins.right();
    return int(std::ceil(arrangement(inner).totalHeight)) + margins.top() + margins.bottom();
}

QSize MasonryLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // With a positive spacing no larger than the minimum column width this makes two columns, not
    // three, as the gaps take room too: 600 + 10 over 210 is about 2.9.
    const qreal openWidth = 3 * m_minimumColumnWidth;
    const int width = int(std::ceil(openWidth)) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize MasonryLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // Only the margins: the tiles set no lower limit, so the container may be made narrower than
    // one column's minimum.
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void MasonryLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = visibleItems();
    // Frames are matched to items by index, so both must come from the same visible items; nothing
    // may show or hide a tile between the two calls.
    const MasonryArrangement placed = arrangement(inner.width());
    for (int index = 0; index < items.size(); ++index) {
        // x is rounded but the width floored, so rounding cannot push a tile's right edge into the
        // next column.
        const QRectF frame = placed.frames[std::size_t(index)].translated(inner.topLeft());
        items.at(index)->setGeometry(QRect(QPoint(int(std::round(frame.x())), int(std::round(frame.y()))),
            QSize(int(std::floor(frame.width())), int(std::round(frame.height())))));
    }
}

} // namespace tessary
