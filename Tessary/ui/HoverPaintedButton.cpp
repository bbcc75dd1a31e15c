/*
 * Asks for a repaint when the pointer enters or leaves, then lets QAbstractButton handle the
 * event.
 */
#include "Tessary/ui/HoverPaintedButton.h"

#include <QEvent>

namespace tessary {

bool HoverPaintedButton::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        update();
    return QAbstractButton::event(event);
}

} // namespace tessary
