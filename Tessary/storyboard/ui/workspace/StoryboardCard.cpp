#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tessary {

QPainterPath storyboardCardShape(const QRectF &rect, qreal radius)
{
    const qreal held = std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    if (held > 0)
        path.addRoundedRect(rect, held, held);
    else
        path.addRect(rect);
    return path;
}

QRectF storyboardCardHighlightRect(const QRectF &rect, qreal inset)
{
    const qreal width = rect.width() - 2 * inset;
    if (width <= 0 || rect.height() <= 0)
        return {};
    return QRectF(rect.left() + inset, rect.top(), width, std::min(qreal(1), rect.height()));
}

void paintStoryboardCardBack(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(storyboardCardShape(rect, radius), StoryboardPalette::cardFill());
    painter.restore();
}

void paintStoryboardCardHighlight(QPainter &painter, const QRectF &rect, qreal inset)
{
    const QRectF line = storyboardCardHighlightRect(rect, inset);
    if (line.isEmpty())
        return;
    // Clear is transparent white here, so the fade does not pass through grey.
    QColor clear(Qt::white);
    clear.setAlphaF(0);
    QColor bright(Qt::white);
    bright.setAlphaF(0.08f);
    QLinearGradient gradient(line.left(), line.top(), line.right(), line.top());
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, bright);
    gradient.setColorAt(1, clear);
    painter.fillRect(line, gradient);
}

void paintStoryboardCardFront(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px line is drawn half a pixel inside the edge, so it covers whole pixels of the card.
    QPen pen(StoryboardPalette::hairline(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(storyboardCardShape(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(qreal(0), radius - 0.5)));
    paintStoryboardCardHighlight(painter, rect, radius);
    painter.restore();
}

void paintStoryboardCard(QPainter &painter, const QRectF &rect, qreal radius)
{
    paintStoryboardCardBack(painter, rect, radius);
    paintStoryboardCardFront(painter, rect, radius);
}

// The outline and the highlight, in a child kept above every other child and transparent to the mouse.
class StoryboardCardFrame::Front final : public QWidget {
public:
    explicit Front(StoryboardCardFrame *frame)
        : QWidget(frame)
        , m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintStoryboardCardFront(painter, QRectF(rect()), m_frame->cornerRadius());
    }

private:
    StoryboardCardFrame *m_frame;
};

StoryboardCardFrame::StoryboardCardFrame(qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_front(nullptr)
{
    m_front = new Front(this);
    m_front->setGeometry(rect());
}

void StoryboardCardFrame::setCornerRadius(qreal radius)
{
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    update();
    m_front->update();
}

void StoryboardCardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStoryboardCardBack(painter, QRectF(rect()), m_cornerRadius);
}

void StoryboardCardFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_front->setGeometry(rect());
}

void StoryboardCardFrame::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (m_front && event->type() == QEvent::ChildAdded && event->child() != m_front)
        m_front->raise();
}

} // namespace tessary
