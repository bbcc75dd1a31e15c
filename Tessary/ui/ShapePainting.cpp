/*
 * Builds and paints rounded shapes; paintFocusRing() opens a painter of its own, so it belongs in
 * the widget's paint event, after any other painter on that widget has ended.
 */
#include "Tessary/ui/ShapePainting.h"

#include <QPainter>
#include <QWidget>

namespace tessary {

QPainterPath insetRoundedRect(const QRect &rect, qreal radius)
{
    QPainterPath shape;
    // A 1 px pen is centred on its path: for a 10 px wide rectangle the path runs from 0.5 to 9.5,
    // so the outline covers whole pixels.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    return shape;
}

void paintOutlined(QPainter &painter, const QPainterPath &shape, const QColor &fill, const QColor &line)
{
    painter.fillPath(shape, fill);
    painter.setPen(QPen(line, 1));
    painter.drawPath(shape);
}

void fillCapsule(QPainter &painter, const QRectF &bounds, const QColor &fill)
{
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fill);
}

void paintFocusRing(QWidget *widget, const QPen &pen, qreal inset, qreal radius)
{
    if (!widget->hasFocus())
        return;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace tessary
