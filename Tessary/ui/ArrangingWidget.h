#pragma once

#include <QWidget>

class QResizeEvent;

namespace tessary {

// A widget that lays its children out by a rule of its own for its size, and again each time it is resized.
class ArrangingWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Lays the children out for the widget's present size.
    virtual void arrange() = 0;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace tessary
