#include "Tessary/create/welcome/GoogleSignInMark.h"

#include "Tessary/ui/NamedColors.h"

#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

struct Arc {
    NamedColor color;
    qreal start; // degrees, towards y pointing down
    qreal end;
};

// Each arc starts where the one before ends; the blue one closes the ring.
constexpr Arc kArcs[] = {
    {NamedColor::systemGreen, 45, 135},
    {NamedColor::systemYellow, 135, 195},
    {NamedColor::systemRed, 195, 315},
    {NamedColor::systemBlue, -45, 45},
};

} // namespace

GoogleSignInMark::GoogleSignInMark(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void GoogleSignInMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    constexpr qreal radius = 7.5;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    for (const Arc &arc : kArcs) {
        // QPainterPath counts angles anticlockwise with y up: an angle towards y-down is its negative.
        QPainterPath path;
        path.arcMoveTo(circle, -arc.start);
        path.arcTo(circle, -arc.start, -(arc.end - arc.start));
        painter.setPen(QPen(namedColor(arc.color, ColorScheme::dark), 4, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.fillRect(QRectF(10, 8, 9, 4), namedColor(NamedColor::systemBlue, ColorScheme::dark));
}

} // namespace tessary
