/*
 * Adds Return and Enter to the keys that click a QAbstractButton, and paints nothing itself.
 */
#include "Tessary/ui/TileButton.h"

#include <QKeyEvent>

namespace tessary {

TileButton::TileButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TileButton::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeat is ignored so that a held key clicks once. The keypad's Enter carries
    // KeypadModifier, so that flag is masked out.
    if (returnKey && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TileButton::paintEvent(QPaintEvent *)
{
}

} // namespace tessary
