/*
 * Prepares the painter for each repaint and leaves the shapes to the subclass.
 */
#include "Tessary/ui/PaintedMark.h"

#include <QPainter>

namespace tessary {

PaintedMark::PaintedMark(QSize size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaintedMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QPainter's default pen would outline each filled shape.
    painter.setPen(Qt::NoPen);
    paintMark(painter);
}

} // namespace tessary
