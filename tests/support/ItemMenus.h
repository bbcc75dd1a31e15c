#pragma once

// A menu over a row, a tile or a card, opened and answered as a person does: the context-menu event a right click
// sends, then a choice from the keyboard.
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tessary::test {

// The menu named `name` that the context-menu event on `target` opens; null when none shows.
inline QMenu *openContextMenuOn(QWidget *target, const QString &name)
{
    if (!target)
        return nullptr;
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QMenu *menu = nullptr;
    (void)waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->objectName() == name;
    }, std::chrono::seconds(10));
    return menu && menu->objectName() == name ? menu : nullptr;
}

// The menu's action whose object name or text is `name`, in its submenus too; null when there is none.
inline QAction *menuActionNamed(const QMenu &menu, const QString &name)
{
    for (QAction *action : menu.findChildren<QAction *>()) {
        if (action->objectName() == name || action->text() == name)
            return action;
    }
    return nullptr;
}

// `action` chosen from the keyboard in the open `menu`.
inline void chooseFromKeyboard(QMenu &menu, QAction &action)
{
    menu.setActiveAction(&action);
    QTest::keyClick(&menu, Qt::Key_Return);
}

// Runs `change` from the event loop, as a list's changes come in the program (a reply, a timer, another window's
// signal), and returns once it ran: rows the change lets go with deleteLater then go on the next turns.
inline void changeFromAnEvent(const std::function<void()> &change)
{
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        change();
        ran = true;
    });
    (void)waitUntil([&] { return ran; }, std::chrono::seconds(10));
}

} // namespace tessary::test
