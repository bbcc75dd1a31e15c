/*
 * Sizes the pixmap in device pixels but paints in logical ones: diameter 8 at ratio 2 gives a 16
 * by 16 pixmap.
 */
#include "Tessary/ui/DotPixmap.h"

#include <QPainter>
#include <QRectF>
#include <QSize>

namespace tessary {

QPixmap dotPixmap(int diameter, const QColor &colour, qreal pixelRatio)
{
    QPixmap dot(QSize(diameter, diameter) * pixelRatio);
    dot.setDevicePixelRatio(pixelRatio);
    dot.fill(Qt::transparent);
    {
        // Scoped so that painting has ended before the pixmap is returned.
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    }
    return dot;
}

} // namespace tessary
