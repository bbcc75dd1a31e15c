#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tessary {

class AppModel;

// The small pieces every Connections view draws its texts with.
namespace connectionsui {

// A plain-text, word-wrapped label in the interface font (the secondary colour when asked).
QLabel *label(const QString &content, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal, bool secondary = false);
// A widget's text in `color` (its window text, button text and text roles).
void setInk(QWidget *widget, const QColor &color);
// A fixed sentence of these screens in the interface language (as written without a model).
[[nodiscard]] QString localized(const AppModel *model, const char *key);

} // namespace connectionsui

} // namespace tessary
