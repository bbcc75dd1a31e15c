/*
 * Counts the laid-out lines of the text and turns them into a fixed widget height, with a scroll
 * bar once the most lines are passed. Text, width and font changes go through one queued call, so
 * several changes in a row cost one fit, made after the current event is done.
 */
#include "Tessary/ui/GrowingTextField.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace tessary {

GrowingTextField::GrowingTextField(int maxLines, qsizetype sentLimit, QWidget *parent)
    : SentTextField(sentLimit, parent)
    , m_maxLines(std::max(1, maxLines))
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Once the text is laid out again, its lines are known.
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextField::fitHeightLater);
    fitHeight();
}

int GrowingTextField::lineCount() const
{
    int lines = 0;
    // A block that has not been laid out yet can report no lines, so it counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return lines;
}

void GrowingTextField::setVerticalPadding(int padding)
{
    m_padding = std::max(0, padding);
    setViewportMargins(0, m_padding, 0, m_padding);
    fitHeight();
}

QSize GrowingTextField::sizeHint() const
{
    const int line = QFontMetrics(font()).lineSpacing();
    const int lines = std::clamp(lineCount(), 1, m_maxLines);
    const QMargins margins = contentsMargins();
    // With 3 lines of 16 px, a document margin of 4, a padding of 2 and no contents margins: 48 +
    // 8 + 4 + 4 = 64 px.
    return {200, lines * line + int(2 * document()->documentMargin()) + 2 * m_padding + margins.top() + margins.bottom() + 4};
}

void GrowingTextField::fitHeight()
{
    // Cleared before the height is set, so that a resize it causes can queue another fit;
    // resizeEvent queues none once height and hint agree.
    m_fitQueued = false;
    // Up to the most lines the field grows; beyond them it scrolls.
    setVerticalScrollBarPolicy(lineCount() > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFixedHeight(sizeHint().height());
}

void GrowingTextField::fitHeightLater()
{
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QMetaObject::invokeMethod(this, &GrowingTextField::fitHeight, Qt::QueuedConnection);
}

void GrowingTextField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Wrapped lines change with the width.
    if (sizeHint().height() != height())
        fitHeightLater();
}

void GrowingTextField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeightLater();
}

} // namespace tessary
