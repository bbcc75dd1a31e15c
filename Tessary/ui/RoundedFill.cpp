/*
 * Paints one antialiased rounded rectangle over the widget's whole area; the capsule radius is
 * worked out at each paint, so a height of 30 gives corners of 15.
 */
#include "Tessary/ui/RoundedFill.h"

#include <QPainter>

namespace tessary {

RoundedFill::RoundedFill(std::function<QColor()> fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_radius(radius)
{
}

void RoundedFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill());
    const qreal radius = m_radius == kCapsule ? height() / 2.0 : m_radius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace tessary
