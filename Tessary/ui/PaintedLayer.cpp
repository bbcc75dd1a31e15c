/*
 * Passes each repaint to the stored callback.
 */
#include "Tessary/ui/PaintedLayer.h"

#include <QPainter>

namespace tessary {

PaintedLayer::PaintedLayer(std::function<void(QPainter &painter)> paint, QWidget *parent)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaintedLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Called unchecked: an empty std::function would throw here, so the constructor needs a real
    // one.
    m_paint(painter);
}

} // namespace tessary
