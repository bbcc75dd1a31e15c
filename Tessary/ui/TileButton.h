#pragma once

#include <QAbstractButton>

namespace tessary {

// A tile or chip that draws itself and acts as a button: a Tab stop, a button to a screen reader (its press action
// clicks it), clicked by a press, Space, Return or Enter. Its owner paints it and reacts to clicked().
class TileButton : public QAbstractButton {
public:
    explicit TileButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessary
