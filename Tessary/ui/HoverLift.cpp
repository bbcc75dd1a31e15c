#include "Tessary/ui/HoverLift.h"

#include "Tessary/ui/Appearance.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

HoverFade::HoverFade(QObject *parent)
    : QObject(parent)
{
    m_animation.setDuration(kDurationMs);
    m_animation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toReal();
        emit changed(m_value);
    });
}

void HoverFade::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    const qreal target = hovered ? 1 : 0;
    m_animation.stop();
    if (Appearance::instance().reduceMotion()) {
        m_value = target;
        emit changed(m_value);
        return;
    }
    // From wherever a reversed hover left it, in the share of the time that distance takes.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(std::max(1, int(kDurationMs * std::abs(target - m_value))));
    m_animation.start();
}

CardLiftEffect::CardLiftEffect(qreal cornerRadius, qreal shadowOpacity, QObject *parent)
    : QGraphicsEffect(parent)
    , m_cornerRadius(cornerRadius)
    , m_shadowOpacity(shadowOpacity)
{
}

void CardLiftEffect::setAmount(qreal amount)
{
    amount = std::clamp(amount, 0.0, 1.0);
    if (qFuzzyCompare(amount + 1, m_amount + 1))
        return;
    m_amount = amount;
    update();
}

void CardLiftEffect::setRoundsAtRest(bool rounds)
{
    if (rounds == m_roundsAtRest)
        return;
    m_roundsAtRest = rounds;
    update();
}

QRectF CardLiftEffect::boundingRectFor(const QRectF &rect) const
{
    return rect.adjusted(-kBlur, -kBlur - kLift, kBlur, kBlur + kDrop);
}

void CardLiftEffect::draw(QPainter *painter)
{
    if (m_amount <= 0 && !m_roundsAtRest) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap card = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (card.isNull())
        return;
    const qreal dpr = card.devicePixelRatio();
    const QRectF box(QPointF(offset), QSizeF(card.size()) / dpr);
    const QRectF lifted = box.translated(0, -kLift * m_amount);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The shadow: the card's shape grown ring by ring to the blur's width; each ring adds the same faint black, so
    // the rings pile up to the full opacity under the card and thin out towards the edge of the blur.
    const QRectF shadow = box.translated(0, kDrop - kLift * m_amount);
    const int rings = m_amount > 0 ? int(kBlur) : -1;
    const qreal full = m_shadowOpacity * m_amount;
    const qreal layer = 1 - std::pow(1 - full, 1.0 / (rings + 1));
    painter->setBrush(QColor::fromRgbF(0, 0, 0, float(layer)));
    for (int ring = rings; ring >= 0; --ring) {
        QPainterPath path;
        path.addRoundedRect(shadow.adjusted(-ring, -ring, ring, ring), m_cornerRadius + ring, m_cornerRadius + ring);
        painter->drawPath(path);
    }
    // The card on its rounded shape, with smooth corners.
    QPainterPath shape;
    shape.addRoundedRect(lifted, m_cornerRadius, m_cornerRadius);
    QBrush brush(card);
    QTransform place;
    place.translate(lifted.left(), lifted.top());
    place.scale(1 / dpr, 1 / dpr);
    brush.setTransform(place);
    painter->setBrush(brush);
    painter->drawPath(shape);
    painter->restore();
}

} // namespace tessary
