/*
 * Computes a grid of equal-width columns and applies it to the items of a layout.
 * studioGridArrange is plain arithmetic on cell sizes and a width; heightForWidth, sizeHint and
 * setGeometry all go through it, so a measured height and the placed cells follow the same rules.
 * cellSizes prepares its input, and its frames start at (0, 0), with the margins added by the
 * callers.
 */
#include "Tessary/editstudio/kit/StudioGrid.h"

#include <QWidget>

#include <algorithm>

namespace tessary::editstudio {

StudioGridArrangement studioGridArrange(const std::vector<QSize> &sizes, int width, int minimum,
                                        StudioGridSpacing spacing)
{
    StudioGridArrangement arrangement;
    // Keeps the upper bound at 1 or more, because std::clamp is undefined when its upper bound
    // lies below its lower one.
    const int widest = std::max(spacing.maximum, 1);
    const int least = std::clamp(minimum, 1, widest);
    const int available = std::max(width, 0);
    // One spacing is added to the width because n columns have only n - 1 gaps: width 500, minimum
    // 120 and spacing 10 give 510 / 130 = 3 columns. The share is then (500 - 20) / 3 = 160,
    // capped at 150, which leaves 30 px free on the right.
    arrangement.columns = std::max(1, (available + spacing.columns) / (least + spacing.columns));
    const int share = (available - spacing.columns * (arrangement.columns - 1)) / arrangement.columns;
    arrangement.columnWidth = std::clamp(share, least, widest);
    int y = 0;
    int rowHeight = 0;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const int column = int(index) % arrangement.columns;
        // y moves only when a further row begins, so no row spacing trails the last row in the
        // height.
        if (column == 0 && index > 0) {
            y += rowHeight + spacing.rows;
            rowHeight = 0;
        }
        const int x = column * (arrangement.columnWidth + spacing.columns);
        arrangement.frames.emplace_back(x, y, arrangement.columnWidth, sizes[index].height());
        rowHeight = std::max(rowHeight, sizes[index].height());
    }
    arrangement.height = sizes.empty() ? 0 : y + rowHeight;
    return arrangement;
}

StudioGrid::StudioGrid(int minimum, QWidget *parent, StudioGridSpacing spacing)
    : ItemListLayout(Qt::Horizontal, parent)
    , m_minimum(minimum)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The column width depends on the width, minimum and spacing but not on the cells, so a first
// arrangement from the plain hints already gives the width at which to ask for heights.
std::vector<QSize> StudioGrid::cellSizes(int width, std::vector<QLayoutItem *> *visible) const
{
    std::vector<QSize> sizes;
    std::vector<QLayoutItem *> items;
    for (QLayoutItem *item : visibleItems()) {
        sizes.push_back(item->sizeHint());
        items.push_back(item);
    }
    // A cell whose height follows its width is as tall as it wants at its column's width.
    const int column = studioGridArrange(sizes, width, m_minimum, m_spacing).columnWidth;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index]->hasHeightForWidth())
            sizes[index].setHeight(items[index]->heightForWidth(column));
    }
    if (visible)
        *visible = std::move(items);
    return sizes;
}

int StudioGrid::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return studioGridArrange(cellSizes(inner), inner, m_minimum, m_spacing).height + margins.top() + margins.bottom();
}

QSize StudioGrid::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = std::max(m_minimum, 1);
    return {width + margins.left() + margins.right(),
        studioGridArrange(cellSizes(width), width, m_minimum, m_spacing).height + margins.top() + margins.bottom()};
}

// Claims no height for the cells; what they need comes from heightForWidth.
QSize StudioGrid::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return {std::max(m_minimum, 1) + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void StudioGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // contentsRect() derives from the geometry stored by the base call above, so that call has to
    // come first.
    const QRect area = contentsRect();
    std::vector<QLayoutItem *> visible;
    const std::vector<QSize> sizes = cellSizes(area.width(), &visible);
    const StudioGridArrangement arrangement = studioGridArrange(sizes, area.width(), m_minimum, m_spacing);
    for (std::size_t index = 0; index < visible.size(); ++index)
        visible[index]->setGeometry(arrangement.frames[index].translated(area.topLeft()));
}

} // namespace tessary::editstudio
