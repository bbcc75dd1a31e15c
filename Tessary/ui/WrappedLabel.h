#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tessary {

// A label whose text wraps, in `font`; in the secondary colour of the appearance in use when `secondary`.
[[nodiscard]] QLabel *wrappedLabel(const QString &text, const QFont &font, QWidget *parent, bool secondary = false);

// The same showing its text as plain text (never as rich text: it may come from the service or the person), in the
// interface font at `px`.
[[nodiscard]] QLabel *plainWrappedLabel(const QString &content, qreal px, QWidget *parent,
    QFont::Weight weight = QFont::Normal, bool secondary = false);
// An empty one in `font`, named `name` when one is given.
[[nodiscard]] QLabel *plainWrappedLabel(const QFont &font, QWidget *parent, const char *name = nullptr);

} // namespace tessary
