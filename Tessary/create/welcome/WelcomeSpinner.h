#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace tessary {

// The small progress indicator of the welcome screens: a turning arc, still when motion is reduced or while hidden.
class WelcomeSpinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 14;

    explicit WelcomeSpinner(QColor color, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QVariantAnimation m_turn;
};

} // namespace tessary
