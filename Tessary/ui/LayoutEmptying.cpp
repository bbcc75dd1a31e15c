/*
 * Empties a layout from the front, deleting each item now but leaving its widget to deleteLater.
 */
#include "Tessary/ui/LayoutEmptying.h"

#include <QLayout>
#include <QWidget>

namespace tessary {

void emptyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace tessary
