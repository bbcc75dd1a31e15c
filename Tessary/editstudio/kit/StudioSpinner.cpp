/*
 * Turns an arc endlessly while the widget is shown. The animation supplies just the angle: each
 * change requests a repaint, and paintEvent reads the current value. Showing starts it and hiding
 * stops it, so a hidden spinner causes no repaints.
 */
#include "Tessary/editstudio/kit/StudioSpinner.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QPainter>

namespace tessary::editstudio {

StudioSpinner::StudioSpinner(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(14, 14);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(900);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void StudioSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void StudioSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

void StudioSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(secondaryColor(colorSchemeOf(this)), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the ring clockwise: 90 degrees gives -1440.
    const int start = int(-m_turn.currentValue().toDouble() * 16);
    painter.drawArc(ring, start, 270 * 16);
}

} // namespace tessary::editstudio
