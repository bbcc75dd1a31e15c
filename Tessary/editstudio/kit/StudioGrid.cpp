#include "Tessary/editstudio/kit/StudioGrid.h"

#include <QWidget>

#include <algorithm>

namespace tessary::editstudio {

StudioGridArrangement studioGridArrange(const std::vector<QSize> &sizes, int width, int minimum)
{
    StudioGridArrangement arrangement;
    const int least = std::clamp(minimum, 1, kStudioGridMaximumColumn);
    const int available = std::max(width, 0);
    arrangement.columns = std::max(1, (available + kStudioGridColumnSpacing) / (least + kStudioGridColumnSpacing));
    const int share = (available - kStudioGridColumnSpacing * (arrangement.columns - 1)) / arrangement.columns;
    arrangement.columnWidth = std::clamp(share, least, kStudioGridMaximumColumn);
    int y = 0;
    int rowHeight = 0;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const int column = int(index) % arrangement.columns;
        if (column == 0 && index > 0) {
            y += rowHeight + kStudioGridRowSpacing;
            rowHeight = 0;
        }
        const int x = column * (arrangement.columnWidth + kStudioGridColumnSpacing);
        arrangement.frames.emplace_back(x, y, arrangement.columnWidth, sizes[index].height());
        rowHeight = std::max(rowHeight, sizes[index].height());
    }
    arrangement.height = sizes.empty() ? 0 : y + rowHeight;
    return arrangement;
}

StudioGrid::StudioGrid(int minimum, QWidget *parent)
    : QLayout(parent)
    , m_minimum(minimum)
{
    setContentsMargins(0, 0, 0, 0);
}

StudioGrid::~StudioGrid()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void StudioGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *StudioGrid::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *StudioGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

std::vector<QSize> StudioGrid::cellSizes(std::vector<QLayoutItem *> *visible) const
{
    std::vector<QSize> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        sizes.push_back(item->sizeHint());
        if (visible)
            visible->push_back(item);
    }
    return sizes;
}

int StudioGrid::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return studioGridArrange(cellSizes(), width - margins.left() - margins.right(), m_minimum).height
        + margins.top() + margins.bottom();
}

QSize StudioGrid::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = std::max(m_minimum, 1);
    return {width + margins.left() + margins.right(),
        studioGridArrange(cellSizes(), width, m_minimum).height + margins.top() + margins.bottom()};
}

QSize StudioGrid::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return {std::max(m_minimum, 1) + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void StudioGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    std::vector<QLayoutItem *> visible;
    const std::vector<QSize> sizes = cellSizes(&visible);
    const StudioGridArrangement arrangement = studioGridArrange(sizes, area.width(), m_minimum);
    for (std::size_t index = 0; index < visible.size(); ++index)
        visible[index]->setGeometry(arrangement.frames[index].translated(area.topLeft()));
}

} // namespace tessary::editstudio
