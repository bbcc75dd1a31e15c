#pragma once

#include <QAbstractButton>

namespace tessary {

// A button that draws itself (its paintEvent reads underMouse()) and draws again as the pointer comes and goes.
class HoverPaintedButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    bool event(QEvent *event) override;
};

} // namespace tessary
