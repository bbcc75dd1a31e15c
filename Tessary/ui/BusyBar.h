#pragma once

#include <QProgressBar>

namespace tessary {

// The small busy bar beside a step that is under way: 28 × 6, moving, without a text.
inline QProgressBar *makeBusyBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    return bar;
}

} // namespace tessary
