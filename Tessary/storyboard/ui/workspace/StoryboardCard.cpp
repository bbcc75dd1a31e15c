/*
 * Paints the rounded card look and supplies a container widget that wears it. The free functions
 * derive the colours from the scheme and the shape from the rectangle, and paint in two layers,
 * the fill first and the outline with its highlight after. StoryboardCardFrame splits these layers
 * between two widgets: it paints the fill itself, while its Front child paints the edges over the
 * contents. The frame therefore has to keep Front as large as itself and on top whenever it is
 * resized or gains a child.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tessary {

StoryboardCardColors storyboardCardColors(ColorScheme scheme)
{
    if (scheme == ColorScheme::light)
        return {namedColor(NamedColor::appCard, scheme), withOpacity(primaryColor(scheme), 0.08), QColor(Qt::transparent)};
    QColor highlight(Qt::white);
    highlight.setAlphaF(0.08f);
    return {StoryboardPalette::cardFill(), StoryboardPalette::hairline(), highlight};
}

QPainterPath storyboardCardShape(const QRectF &rect, qreal radius)
{
    // A radius beyond half the shorter side is cut down: in a 60 × 20 rectangle a radius of 16
    // becomes 10, which gives a pill. A negative radius becomes 0 and takes the plain rectangle
    // below.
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

void paintStoryboardCardBack(QPainter &painter, const QRectF &rect, qreal radius, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(storyboardCardShape(rect, radius), storyboardCardColors(scheme).fill);
    painter.restore();
}

void paintStoryboardCardHighlight(QPainter &painter, const QRectF &rect, qreal inset, ColorScheme scheme)
{
    const QRectF line = storyboardCardHighlightRect(rect, inset);
    const QColor bright = storyboardCardColors(scheme).highlight;
    if (line.isEmpty() || bright.alpha() == 0)
        return;
    // Clear is the highlight's colour made transparent, so the fade does not pass through grey.
    QColor clear = bright;
    clear.setAlphaF(0);
    QLinearGradient gradient(line.left(), line.top(), line.right(), line.top());
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, bright);
    gradient.setColorAt(1, clear);
    painter.fillRect(line, gradient);
}

void paintStoryboardCardFront(QPainter &painter, const QRectF &rect, qreal radius, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px line is drawn half a pixel inside the edge, so it covers whole pixels of the card.
    QPen pen(storyboardCardColors(scheme).outline, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Path and radius both shrink by 0.5, so the outline's corners stay concentric with the
    // fill's: radius 20 is drawn as 19.5. The max keeps a square card from asking for a negative
    // radius.
    painter.drawPath(storyboardCardShape(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(qreal(0), radius - 0.5)));
    paintStoryboardCardHighlight(painter, rect, radius, scheme);
    painter.restore();
}

void paintStoryboardCard(QPainter &painter, const QRectF &rect, qreal radius, ColorScheme scheme)
{
    paintStoryboardCardBack(painter, rect, radius, scheme);
    paintStoryboardCardFront(painter, rect, radius, scheme);
}

// The outline and the highlight, in a child kept above every other child and transparent to the mouse.
class StoryboardCardFrame::Front final : public QWidget {
public:
    explicit Front(StoryboardCardFrame *frame)
        : QWidget(frame)
        , m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Front paints nothing but the edges, so the contents must keep showing through the rest
        // of it.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintStoryboardCardFront(painter, QRectF(rect()), m_frame->cornerRadius(), colorSchemeOf(this));
    }

private:
    StoryboardCardFrame *m_frame;
};

StoryboardCardFrame::StoryboardCardFrame(qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_front(nullptr)
{
    // Creating Front already sends ChildAdded to this frame, before the assignment is done; the
    // null set above lets childEvent ignore it.
    m_front = new Front(this);
    m_front->setGeometry(rect());
}

void StoryboardCardFrame::setCornerRadius(qreal radius)
{
    if (m_cornerRadius == radius)
        return;
    // The radius is used by both layers, so both widgets repaint; Front reads it back through
    // cornerRadius().
    m_cornerRadius = radius;
    update();
    m_front->update();
}

void StoryboardCardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStoryboardCardBack(painter, QRectF(rect()), m_cornerRadius, colorSchemeOf(this));
}

void StoryboardCardFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_front->setGeometry(rect());
}

void StoryboardCardFrame::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // A new child starts on top of its siblings and would cover the outline, so Front is raised
    // over it again.
    if (m_front && event->type() == QEvent::ChildAdded && event->child() != m_front)
        m_front->raise();
}

} // namespace tessary
