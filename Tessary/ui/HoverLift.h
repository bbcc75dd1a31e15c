#pragma once

#include <QGraphicsEffect>
#include <QObject>
#include <QVariantAnimation>

namespace tessary {

// How far a hover has gone, 0 (at rest) to 1 (hovered): it eases out over 0.15 s when the pointer enters or leaves,
// and jumps at once while motion is reduced. Drives a card's outline, shadow, lift and badges.
class HoverFade final : public QObject {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 150;

    explicit HoverFade(QObject *parent = nullptr);

    void setHovered(bool hovered);
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] qreal value() const { return m_value; }
    [[nodiscard]] bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

signals:
    void changed(qreal value);

private:
    QVariantAnimation m_animation;
    bool m_hovered = false;
    qreal m_value = 0;
};

// Lifts a rounded card by up to `lift` pixels and casts a soft shadow of black beneath it (at most `shadowOpacity`,
// `blur` pixels soft, `drop` pixels down), both in proportion to `setAmount`. While it draws, the card is clipped
// to its rounded shape with smooth corners. At an amount of 0 it draws nothing of its own, unless it rounds the card
// at rest as well (a picture with a clip over it, which cannot clip itself).
class CardLiftEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    CardLiftEffect(qreal cornerRadius, qreal shadowOpacity, QObject *parent = nullptr);

    void setAmount(qreal amount);
    [[nodiscard]] qreal amount() const { return m_amount; }
    void setRoundsAtRest(bool rounds);

    static constexpr qreal kLift = 2;
    static constexpr qreal kBlur = 10;
    static constexpr qreal kDrop = 5;

protected:
    [[nodiscard]] QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    qreal m_cornerRadius;
    qreal m_shadowOpacity;
    qreal m_amount = 0;
    bool m_roundsAtRest = false;
};

} // namespace tessary
