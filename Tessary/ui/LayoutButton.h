#pragma once

#include <QAbstractButton>
#include <QPen>

#include <functional>

namespace tessary {

// A button whose face is the layout set on it (a whole row to press): the pointing hand and keyboard focus, its size
// hints its layout's (the fallbacks before it has one), and while it has the focus a ring of the pen `ring` gives,
// `inset` px inside its rectangle with corners rounded by `radius`.
class LayoutButton final : public QAbstractButton {
public:
    struct Ring {
        std::function<QPen()> pen;
        qreal inset = 0;
        qreal radius = 0;
    };

    LayoutButton(Ring ring, QSize fallback, QSize minimumFallback, QWidget *parent);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ring m_ring;
    QSize m_fallback;
    QSize m_minimumFallback;
};

} // namespace tessary
