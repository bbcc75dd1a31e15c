#pragma once

#include <QWidget>

#include <functional>

namespace tessary {

// A plain widget whose whole look is drawn by `paint`, given an antialiased painter and the widget (its size, its
// pixel ratio): a ground, a card's wash, a frame. Unlike PaintedLayer it takes the pointer like any widget.
class PaintedWidget final : public QWidget {
public:
    using Paint = std::function<void(QPainter &painter, const QWidget &widget)>;

    explicit PaintedWidget(Paint paint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};

} // namespace tessary
