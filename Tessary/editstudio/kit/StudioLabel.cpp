/*
 * Draws a single line of text found through a key, sized to the text and elided when the widget is
 * narrower. The text is looked up anew whenever it is measured or painted, so only the accessible
 * name is a stored copy. A new key or language therefore refreshes that name, the geometry and the
 * picture, while colour, ground and alignment need just a repaint.
 */
#include "Tessary/editstudio/kit/StudioLabel.h"

#include "Tessary/editstudio/kit/StudioColors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessary::editstudio {

StudioLabel::StudioLabel(const QString &key, const QFont &font, NamedColor color, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
    , m_font(font)
    , m_color(color)
{
    setAccessibleName(text());
}

void StudioLabel::setKey(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString StudioLabel::text() const
{
    return studioText(m_key);
}

void StudioLabel::setColor(NamedColor color)
{
    m_color = color;
    update();
}

void StudioLabel::setGround(std::optional<Ground> ground)
{
    m_ground = ground;
    update();
}

void StudioLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize StudioLabel::sizeHint() const
{
    // Rounded up: a hint a fraction of a point short of the text would have it drawn cut short.
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

// The minimum equals the full text size, so a layout that honours it does not squeeze the label;
// eliding in paintEvent covers a smaller size forced on it.
QSize StudioLabel::minimumSizeHint() const
{
    return sizeHint();
}

void StudioLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(text());
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void StudioLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled before the text is drawn, otherwise the ground would cover it.
    if (m_ground) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_ground->radius, m_ground->radius);
        painter.fillPath(shape, studioColor(m_ground->color, this, m_ground->opacity));
    }
    painter.setFont(m_font);
    painter.setPen(studioColor(m_color, this));
    painter.drawText(rect(), int(m_alignment), QFontMetrics(m_font).elidedText(text(), Qt::ElideRight, width()));
}

} // namespace tessary::editstudio
