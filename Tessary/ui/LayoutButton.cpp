/*
 * Lends a layout's size to a button that paints nothing but its focus ring, leaving the rest of
 * its face to the widgets in the layout.
 */
#include "Tessary/ui/LayoutButton.h"

#include "Tessary/ui/ShapePainting.h"

#include <QLayout>

namespace tessary {

LayoutButton::LayoutButton(Ring ring, QSize fallback, QSize minimumFallback, QWidget *parent)
    : QAbstractButton(parent)
    , m_ring(std::move(ring))
    , m_fallback(fallback)
    , m_minimumFallback(minimumFallback)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize LayoutButton::sizeHint() const
{
    // Asked afresh at each call, so the fallback stops counting once a layout is set.
    return layout() ? layout()->sizeHint() : m_fallback;
}

QSize LayoutButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : m_minimumFallback;
}

void LayoutButton::paintEvent(QPaintEvent *)
{
    if (hasFocus())
        paintFocusRing(this, m_ring.pen(), m_ring.inset, m_ring.radius);
}

} // namespace tessary
