#pragma once

#include <QWidget>

class QPainter;

namespace tessary {

// A mark of a fixed size laid over other content (an emblem, a badge, a play circle): it lets the pointer through
// and draws itself in paintMark, given a painter that is antialiased and has no pen (the mark sets its brush).
class PaintedMark : public QWidget {
public:
    PaintedMark(QSize size, QWidget *parent);

protected:
    virtual void paintMark(QPainter &painter) = 0;
    void paintEvent(QPaintEvent *event) final;
};

} // namespace tessary
