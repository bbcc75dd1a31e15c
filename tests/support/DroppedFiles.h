#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tessary::test {

// Files dropped at the middle of `target` as a file manager drops them (their addresses, text/uri-list): the drag's
// entry, then the drop, each passed up from `target` to whichever view takes it.
inline void dropFiles(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData dragged;
    dragged.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace tessary::test
