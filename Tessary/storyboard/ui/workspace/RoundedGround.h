#pragma once

#include "Tessary/ui/Appearance.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace tessary {

// A plain rounded ground under other widgets: a rectangle of `radius` filled with what `fill` gives for the
// appearance in effect (read at every paint, so it follows a switch of appearance).
class RoundedGround : public QWidget {
public:
    using Fill = std::function<QColor(ColorScheme scheme)>;
    RoundedGround(qreal radius, Fill fill, QWidget *parent = nullptr);

    void setFill(Fill fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    Fill m_fill;
};

} // namespace tessary
