/*
 * One function shares a width out into square columns, and both the height query and the placing
 * of items go through it with the same spacing, so for a given width the height reported matches
 * the lines laid out.
 */
#include "Tessary/ui/SquareGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace tessary {

SquareGridColumns squareGridColumns(int width, int minimumColumn, int spacing)
{
    const int least = std::max(1, minimumColumn);
    const int gap = std::max(0, spacing);
    // Adding one gap to the width lets each column count as itself plus a gap: 320 wide, least
    // 100, gap 10 gives 330 / 110 = 3 columns, each (320 - 20) / 3 = 100 wide.
    const int count = std::max(1, (std::max(0, width) + gap) / (least + gap));
    const int side = std::max(1, (width - gap * (count - 1)) / count);
    return {count, side};
}

SquareGridLayout::SquareGridLayout(int minimumColumn, int spacing, QWidget *parent)
    : ItemListLayout(Qt::Horizontal, parent), m_minimumColumn(minimumColumn)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

int SquareGridLayout::heightForWidth(int width) const
{
    // Without items the sum below would come to minus one spacing.
    if (items().isEmpty())
        return 0;
    const SquareGridColumns columns = squareGridColumns(width, m_minimumColumn, spacing());
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 lines.
    const int lines = int((items().size() + columns.count - 1) / columns.count);
    return lines * columns.side + (lines - 1) * spacing();
}

QSize SquareGridLayout::sizeHint() const
{
    const int width = 2 * m_minimumColumn + spacing();
    return {width, heightForWidth(width)};
}

QSize SquareGridLayout::minimumSize() const
{
    return {m_minimumColumn, items().isEmpty() ? 0 : m_minimumColumn};
}

void SquareGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const SquareGridColumns columns = squareGridColumns(rect.width(), m_minimumColumn, spacing());
    const QList<QLayoutItem *> &placed = items();
    for (int index = 0; index < placed.size(); ++index) {
        const int column = index % columns.count;
        const int line = index / columns.count;
        placed[index]->setGeometry(QRect(rect.x() + column * (columns.side + spacing()),
            rect.y() + line * (columns.side + spacing()), columns.side, columns.side));
    }
}

} // namespace tessary
