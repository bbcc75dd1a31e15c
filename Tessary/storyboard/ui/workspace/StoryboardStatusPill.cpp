/*
 * Paints a status as a small capsule with its label in the status colour over a faint fill of the
 * same colour. m_status is the only state: shown() supplies label and colour whenever they are
 * needed, so no text is cached, and a new status or language only has to renew the accessible
 * name, the size and the picture.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardStatusPill.h"

#include "Tessary/ui/Fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessary {

namespace {

constexpr qreal kHorizontalPadding = 7;
constexpr qreal kVerticalPadding = 2.5;

QFont pillFont()
{
    return uiFont(10, QFont::Bold);
}

} // namespace

StoryboardStatusPill::StoryboardStatusPill(QString status, QWidget *parent)
    : QWidget(parent)
    , m_status(std::move(status))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shown().label);
}

void StoryboardStatusPill::setStatus(QString status)
{
    // Setting the same status again triggers no layout or repaint.
    if (m_status == status)
        return;
    m_status = std::move(status);
    setAccessibleName(shown().label);
    updateGeometry();
    update();
}

QSize StoryboardStatusPill::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    // Padding is added before rounding up: a label 40.2 px wide gives 54.2, hence 55.
    return QSize(int(std::ceil(metrics.horizontalAdvance(shown().label) + 2 * kHorizontalPadding)),
        int(std::ceil(metrics.height() + 2 * kVerticalPadding)));
}

void StoryboardStatusPill::paintEvent(QPaintEvent *)
{
    const StoryboardStatusLabel label = shown();
    const QColor color = storyboardColor(label.color);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QColor fill = color;
    // Relative to the colour's own opacity: 0.5 becomes 0.07.
    fill.setAlphaF(color.alphaF() * 0.14f);
    QPainterPath capsule;
    const qreal radius = bounds.height() / 2;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, fill);
    painter.setFont(pillFont());
    painter.setPen(color);
    painter.drawText(bounds, Qt::AlignCenter, label.label);
}

void StoryboardStatusPill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(shown().label);
        updateGeometry();
        update();
    }
}

} // namespace tessary
