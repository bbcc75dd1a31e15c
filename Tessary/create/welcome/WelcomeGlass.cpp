/*
 * Paints the dark glass of the welcome screens, both for a WelcomeGlass widget and for other
 * widgets that pass their own painter to the static paint. The path comes from shapeIn, which a
 * panel calls afresh with its current rectangle at each paint event, so no shape is kept between
 * sizes. The veil goes down first, then the tint, then the edge, so the edge is not darkened by
 * either fill.
 */
#include "Tessary/create/welcome/WelcomeGlass.h"

#include "Tessary/ui/NamedColors.h"

#include <QPainter>

namespace tessary {

namespace {

constexpr qreal kVeil = 0.55;
constexpr qreal kGlassEdge = 0.12;

// Leaves the painter's brush and pen changed, so a caller has to wrap it in save and restore, as
// both callers here do.
void stroke(QPainter &painter, const QPainterPath &shape, qreal opacity)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(QColor(Qt::white), opacity), 1));
    painter.drawPath(shape);
}

} // namespace

void paintWelcomeGlass(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, withOpacity(QColor(Qt::black), kVeil));
    stroke(painter, shape, kGlassEdge);
    painter.restore();
}

WelcomeGlass::WelcomeGlass(qreal radius, qreal tint, qreal edge, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_tint(tint)
    , m_edge(edge)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath WelcomeGlass::shapeIn(const QRect &rect, qreal radius)
{
    // Half a pixel in, so that the 1 px edge falls on whole pixels.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // A capsule 32 px high has a box of 31, so its corner is 15.5 and the ends are half circles.
    const qreal corner = radius == kCapsule ? box.height() / 2 : radius;
    QPainterPath path;
    path.addRoundedRect(box, corner, corner);
    return path;
}

QPainterPath WelcomeGlass::shape() const
{
    return shapeIn(rect(), m_radius);
}

// The two fills add up: with a tint of 0.25 over the veil of 0.55, 0.45 × 0.75, about 34 %, of the
// background still shows through.
void WelcomeGlass::paint(QPainter &painter, const QPainterPath &shape, qreal tint, qreal edge)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintWelcomeGlass(painter, shape);
    painter.fillPath(shape, withOpacity(QColor(Qt::black), tint));
    stroke(painter, shape, edge);
    painter.restore();
}

void WelcomeGlass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, shape(), m_tint, m_edge);
}

} // namespace tessary
