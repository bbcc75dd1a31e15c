/*
 * Passes each repaint to the stored callback, which must not be empty because it is called
 * unchecked.
 */
#include "Tessary/ui/PaintedWidget.h"

#include <QPainter>

namespace tessary {

PaintedWidget::PaintedWidget(Paint paint, QWidget *parent)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
}

void PaintedWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, *this);
}

} // namespace tessary
