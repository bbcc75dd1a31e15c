/*
 * Keeps a layout's items in one list, which owns them: addItem takes an item over, takeAt hands it
 * back to the caller, and the destructor deletes what is left.
 */
#include "Tessary/ui/ItemListLayout.h"

namespace tessary {

ItemListLayout::ItemListLayout(Qt::Orientations expanding, QWidget *parent)
    : QLayout(parent)
    , m_expanding(expanding)
{
}

ItemListLayout::~ItemListLayout()
{
    // takeAt(0) gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *ItemListLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem *> ItemListLayout::visibleItems() const
{
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    return visible;
}

} // namespace tessary
