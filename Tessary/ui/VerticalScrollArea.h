#pragma once

#include <QScrollArea>

namespace tessary {

// A frameless scroll area whose content takes its width and scrolls only up and down.
inline QScrollArea *makeVerticalScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace tessary
