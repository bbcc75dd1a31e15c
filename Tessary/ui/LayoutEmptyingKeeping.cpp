/*
 * Empties a layout from the front but spares one widget, which loses its layout item yet keeps its
 * parent and visibility.
 */
#include "Tessary/ui/LayoutEmptyingKeeping.h"

#include <QLayout>
#include <QWidget>

namespace tessary {

void emptyLayoutKeeping(QLayout *layout, QWidget *kept)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        QWidget *widget = item->widget();
        delete item;
        if (widget && widget != kept) {
            widget->hide();
            widget->deleteLater();
        }
    }
}

} // namespace tessary
