#include "Tessary/ui/SquareGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace tessary {

SquareGridColumns squareGridColumns(int width, int minimumColumn, int spacing)
{
    const int least = std::max(1, minimumColumn);
    const int gap = std::max(0, spacing);
    const int count = std::max(1, (std::max(0, width) + gap) / (least + gap));
    const int side = std::max(1, (width - gap * (count - 1)) / count);
    return {count, side};
}

SquareGridLayout::SquareGridLayout(int minimumColumn, int spacing, QWidget *parent)
    : QLayout(parent), m_minimumColumn(minimumColumn)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

SquareGridLayout::~SquareGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void SquareGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *SquareGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *SquareGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int SquareGridLayout::heightForWidth(int width) const
{
    if (m_items.isEmpty())
        return 0;
    const SquareGridColumns columns = squareGridColumns(width, m_minimumColumn, spacing());
    const int lines = int((m_items.size() + columns.count - 1) / columns.count);
    return lines * columns.side + (lines - 1) * spacing();
}

QSize SquareGridLayout::sizeHint() const
{
    const int width = 2 * m_minimumColumn + spacing();
    return {width, heightForWidth(width)};
}

QSize SquareGridLayout::minimumSize() const
{
    return {m_minimumColumn, m_items.isEmpty() ? 0 : m_minimumColumn};
}

void SquareGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const SquareGridColumns columns = squareGridColumns(rect.width(), m_minimumColumn, spacing());
    for (int index = 0; index < m_items.size(); ++index) {
        const int column = index % columns.count;
        const int line = index / columns.count;
        m_items[index]->setGeometry(QRect(rect.x() + column * (columns.side + spacing()),
            rect.y() + line * (columns.side + spacing()), columns.side, columns.side));
    }
}

} // namespace tessary
