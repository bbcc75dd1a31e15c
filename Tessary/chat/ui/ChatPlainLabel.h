#pragma once

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace tessary {

// A chat's words as a label: plain text, wrapped, selectable with the mouse.
inline QLabel *chatPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A label that wraps its text but asks for the width of its longest line, up to a limit, so a short message makes
// a small bubble and a long one wraps at the limit; where its column is narrower it wraps to the column (its least
// width is its longest word's, as any wrapped label's).
class WrappingLabel final : public QLabel {
public:
    WrappingLabel(int widthLimit, QWidget *parent)
        : QLabel(parent), m_widthLimit(widthLimit)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        int longest = 0;
        for (const QString &line : text().split(u'\n'))
            longest = std::max(longest, metrics.horizontalAdvance(line));
        const QMargins margins = contentsMargins();
        const int width = std::min(longest + 2 + margins.left() + margins.right(), m_widthLimit);
        return {width, heightForWidth(width)};
    }

private:
    int m_widthLimit;
};

} // namespace tessary
