#pragma once

#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace tessary {

// The frosted panel of the welcome screens. Widgets cannot blur what lies behind them, so the glass is a dark veil
// (black at 55 %) with a 1 px white edge (12 %) along the shape it is clipped to.
void paintWelcomeGlass(QPainter &painter, const QPainterPath &shape);

// A panel lying on the glass: the glass in a rounded rectangle (a capsule with a radius of half the height), then
// black at `tint` in the same shape, then its edge of white at `edge` opacity.
class WelcomeGlass final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kCapsule = -1;

    WelcomeGlass(qreal radius, qreal tint, qreal edge, QWidget *parent = nullptr);

    [[nodiscard]] QPainterPath shape() const;
    // The rounded rectangle of `radius` (kCapsule: half the height) inside `rect`, on whole pixels for a 1 px edge.
    [[nodiscard]] static QPainterPath shapeIn(const QRect &rect, qreal radius);
    // The glass, the tint and the edge in `shape`.
    static void paint(QPainter &painter, const QPainterPath &shape, qreal tint, qreal edge);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    qreal m_tint;
    qreal m_edge;
};

} // namespace tessary
