#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRect>

class QPainter;
class QWidget;

namespace tessary {

// Shapes the views paint again and again, in the painter they give.

// A rectangle rounded by `radius` and inset by half a pixel, so that a 1 px outline along it stays sharp.
[[nodiscard]] QPainterPath insetRoundedRect(const QRect &rect, qreal radius);
// `shape` filled with `fill` and outlined 1 px in `line`.
void paintOutlined(QPainter &painter, const QPainterPath &shape, const QColor &fill, const QColor &line);
// A capsule over `bounds` (its ends rounded by half its height) filled with `fill`.
void fillCapsule(QPainter &painter, const QRectF &bounds, const QColor &fill);
// While `widget` has the keyboard focus: a ring of `pen` drawn `inset` px inside its rectangle, its corners rounded
// by `radius` (in a painter of its own, antialiased).
void paintFocusRing(QWidget *widget, const QPen &pen, qreal inset, qreal radius);

} // namespace tessary
