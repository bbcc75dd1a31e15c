/*
 * Draws a three-quarter arc whose start angle follows an endless animation from 0 to 360 degrees.
 * Each value change requests a repaint, and showing or hiding the widget starts or stops the
 * animation.
 */
#include "Tessary/create/welcome/WelcomeSpinner.h"

#include "Tessary/ui/Appearance.h"

#include <QPainter>

namespace tessary {

WelcomeSpinner::WelcomeSpinner(QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(900);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void WelcomeSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Painter angles are sixteenths of a degree, positive counter-clockwise, so the minus turns
    // the arc clockwise: 90 degrees gives -1440.
    const int start = int(-m_turn.currentValue().toDouble() * 16);
    painter.drawArc(box, start, 270 * 16);
}

void WelcomeSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Read at each show, so a changed setting counts from the next one.
    if (!Appearance::instance().reduceMotion())
        m_turn.start();
}

void WelcomeSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

} // namespace tessary
