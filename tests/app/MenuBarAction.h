#pragma once

// The item of a window's menu bar with the given object name (a command's name, such as "view.compactCreate").
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tessary::test {

inline QAction *menuBarAction(QMainWindow &window, const QString &name)
{
    for (QAction *menu : window.menuBar()->actions()) {
        for (QAction *item : menu->menu() ? menu->menu()->actions() : QList<QAction *>{}) {
            if (item->objectName() == name)
                return item;
        }
    }
    return nullptr;
}

} // namespace tessary::test
