#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tessary {

// A widget that paints one rounded rectangle of one colour behind its content: a bubble, a capsule, a row's faint
// ground. The colour is asked for at each paint, so it follows the appearance.
class RoundedFill : public QWidget {
public:
    // Corners of half the height.
    static constexpr qreal kCapsule = -1;

    RoundedFill(std::function<QColor()> fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_fill;
    qreal m_radius;
};

} // namespace tessary
