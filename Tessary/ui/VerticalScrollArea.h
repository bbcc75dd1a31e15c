#pragma once

#include <QScrollArea>
#include <QString>

namespace tessary {

// A scroll area over content that holds its own Tab stops: the focus moving through the content brings each into
// view, so the area is no stop of its own (one a screen reader could only call "scroll area").
inline void scrollWithContent(QAbstractScrollArea &area)
{
    area.setFocusPolicy(Qt::NoFocus);
}

// A scroll area over content that is only read (a transcript, a command line): the keyboard scrolls it itself, so it
// is a stop of its own, named for what it shows.
inline void scrollAsReadingArea(QAbstractScrollArea &area, const QString &name)
{
    area.setFocusPolicy(Qt::StrongFocus);
    area.setAccessibleName(name);
}

// A frameless scroll area whose content takes its width and scrolls only up and down; the content's Tab stops
// bring it along (scrollWithContent).
inline QScrollArea *makeVerticalScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollWithContent(*scroll);
    return scroll;
}

} // namespace tessary
