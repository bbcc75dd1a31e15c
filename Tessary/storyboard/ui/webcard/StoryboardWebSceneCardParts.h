#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QLayout;
class QPainter;
class QToolButton;
class QWidget;

// The small drawing and row pieces the web scene card's files share.
namespace tessary::webscenecard {

[[nodiscard]] QColor atOpacity(QColor color, qreal opacity);
void drawSymbol(QPainter &painter, const QWidget *widget, const QString &name, const QColor &color, const QRectF &box);
// Hides a widget of a row made again and deletes it once the events under way are over.
void discard(QWidget *widget);
// Empties a row made again, discarding its widgets.
void discardRow(QLayout *row);
[[nodiscard]] QToolButton *symbolButton(const QString &symbol, QWidget *parent);

} // namespace tessary::webscenecard
