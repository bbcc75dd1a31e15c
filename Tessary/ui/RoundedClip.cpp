/*
 * Clips the widget and its children to a rounded outline by recomputing its mask at each resize;
 * the mask's edge is not antialiased.
 */
#include "Tessary/ui/RoundedClip.h"

#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>

namespace tessary {

RoundedClip::RoundedClip(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void RoundedClip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace tessary
