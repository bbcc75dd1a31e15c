#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QAbstractButton;
class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace tessary {

// A menu over one item of a list that may be rebuilt while the menu is open (a row, a tile, a card). It is made on
// the heap under `owner` and deleted once it closes; shown with showItemMenu, it returns at once instead of waiting in
// an event loop of its own, so nothing of the caller's is on the stack when the list changes under it. Give it the
// owner that holds the list (the panel, the screen): a row rebuilt meanwhile takes the menu with it otherwise.
[[nodiscard]] QMenu *makeItemMenu(QWidget *owner, const QString &objectName = {});

// Shows `menu` at `global` without waiting for it; an empty menu is deleted instead.
void showItemMenu(QMenu *menu, const QPoint &global);

// The menu a button opens (a tool button's or a push button's), or none.
[[nodiscard]] QMenu *buttonMenu(const QAbstractButton *button);

// Opens `button`'s menu under it (above it where the screen ends first; from its trailing edge right to left) without
// waiting for it, as a screen reader's action must: Qt's own way for a button waits in an event loop of the menu's,
// and the action's answer with it. A click on the button while the menu is open only closes it. False when the
// button has no menu or is dimmed.
bool popupButtonMenu(QAbstractButton *button);

// Runs `work` once the event under way is over (a menu's choice may rebuild the list the menu came from), and only
// while `context` lives.
void afterMenuEvent(QObject *context, std::function<void()> work);

// A menu action's work on one item, found again by its id when chosen: `find()` gives the item as the list holds it
// then (an std::optional, none once it went), `act(item)` acts on it. Runs after the menu's event, while `context`
// lives; an item no longer listed makes the choice do nothing.
template<typename Find, typename Act>
[[nodiscard]] std::function<void()> forListedItem(QObject *context, Find find, Act act)
{
    return [context = QPointer<QObject>(context), find = std::move(find), act = std::move(act)] {
        afterMenuEvent(context, [find, act] {
            if (auto item = find())
                act(*item);
        });
    };
}

} // namespace tessary
