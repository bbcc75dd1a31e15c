#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tessary {

// A wrapped label (see WrappedLabel.h) that shows its text as plain text, in the interface font at `px`.
[[nodiscard]] QLabel *plainWrappedLabel(const QString &content, qreal px, QWidget *parent,
    QFont::Weight weight = QFont::Normal, bool secondary = false);
// An empty one in `font`, named `name` when one is given.
[[nodiscard]] QLabel *plainWrappedLabel(const QFont &font, QWidget *parent, const char *name = nullptr);

} // namespace tessary
