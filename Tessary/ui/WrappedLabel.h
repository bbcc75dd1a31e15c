#pragma once

#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace tessary {

// A label whose text wraps, in `font`; in the secondary colour of the appearance in use when `secondary`.
[[nodiscard]] QLabel *wrappedLabel(const QString &text, const QFont &font, QWidget *parent, bool secondary = false);

// A label that shows `text` as it is (never as rich text: it may come from the service or the person), wrapped, in
// `font`.
[[nodiscard]] QLabel *plainWrappedLabel(const QString &text, const QFont &font, QWidget *parent);

} // namespace tessary
