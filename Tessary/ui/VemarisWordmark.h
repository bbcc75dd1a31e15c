#pragma once

#include <QFont>
#include <QWidget>

namespace tessary {

// The wordmark's proportions at a height: the orb is height × height, the gap 0.4 × height, the name set at
// 0.68 × height with letters drawn 0.035 of that closer together.
struct WordmarkMetrics {
    qreal orbSize = 0;
    qreal gap = 0;
    qreal textSize = 0;
    qreal tracking = 0;
};
[[nodiscard]] WordmarkMetrics wordmarkMetrics(qreal height);
// The wordmark's face at a height (League Spartan ExtraBold, tracked).
[[nodiscard]] QFont wordmarkFont(qreal height);

// The product's wordmark: the brand orb beside the product name. Scales completely with its height. One element
// for accessibility tools, named after the product.
class VemarisWordmark final : public QWidget {
    Q_OBJECT

public:
    explicit VemarisWordmark(qreal height = 20, QWidget *parent = nullptr);

    [[nodiscard]] qreal wordmarkHeight() const { return m_height; }
    void setWordmarkHeight(qreal height);
    // The product name as shown.
    [[nodiscard]] QString text() const;
    // Where the orb and the name are drawn, in the widget's coordinates.
    [[nodiscard]] QRectF orbRect() const;
    [[nodiscard]] QRectF textRect() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] qreal contentWidth() const;

    qreal m_height;
};

} // namespace tessary
