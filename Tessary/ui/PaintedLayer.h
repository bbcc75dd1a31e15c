#pragma once

#include <QWidget>

#include <functional>

namespace tessary {

// A layer laid over its parent's content that lets the pointer through and paints with `paint` (antialiased): the
// darkening, caption and frame a card draws above its picture. The parent sizes and raises it.
class PaintedLayer final : public QWidget {
public:
    PaintedLayer(std::function<void(QPainter &painter)> paint, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(QPainter &painter)> m_paint;
};

} // namespace tessary
