#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tessary::editstudio {

// A small indicator that turns while it is shown: a three-quarter ring in the secondary colour, 14 px square.
class StudioSpinner final : public QWidget {
    Q_OBJECT

public:
    explicit StudioSpinner(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_turn;
};

} // namespace tessary::editstudio
