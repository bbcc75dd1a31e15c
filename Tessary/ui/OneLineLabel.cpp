/*
 * Replaces QLabel's painting so that the shortened text is worked out from the current width at
 * each repaint and never stored.
 */
#include "Tessary/ui/OneLineLabel.h"

#include <QPainter>
#include <QStyle>

namespace tessary {

OneLineLabel::OneLineLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored makes layouts disregard the text's width hint; with the zero minimum width below, a
    // long text cannot widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

OneLineLabel::OneLineLabel(const QString &text, QWidget *parent)
    : OneLineLabel(parent)
{
    setText(text);
}

QSize OneLineLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QString OneLineLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void OneLineLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
        shownText(), foregroundRole());
}

} // namespace tessary
