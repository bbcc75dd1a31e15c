/*
 * Fills a rounded rectangle behind other widgets; setFill stores a colour function and asks for a
 * repaint, and paintEvent calls that function for the current scheme.
 */
#include "Tessary/storyboard/ui/workspace/RoundedGround.h"

#include "Tessary/ui/TessaryStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tessary {

RoundedGround::RoundedGround(qreal radius, Fill fill, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(std::move(fill))
{
}

void RoundedGround::setFill(Fill fill)
{
    m_fill = std::move(fill);
    update();
}

void RoundedGround::paintEvent(QPaintEvent *)
{
    // An empty fill leaves the widget unpainted; calling it would throw.
    if (!m_fill)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill(colorSchemeOf(this)));
}

} // namespace tessary
