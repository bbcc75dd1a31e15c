#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QAbstractButton;
class QMenu;
class QObject;
class QPoint;
class QRect;
class QSize;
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

// Shows `menu` for `button` as popupButtonMenu shows a button's own menu: a menu the button makes at each opening (a
// row's "…", a picker's choices) or keeps, which a screen reader then finds as the button's. An empty menu deleted on
// close is deleted instead. False when the button is dimmed.
bool showButtonMenu(QAbstractButton *button, QMenu *menu);

// The button `menu` was shown for by showButtonMenu while it is open, or none.
[[nodiscard]] QAbstractButton *menuShownFor(const QMenu *menu);
// The menu showButtonMenu shows for `button` while it is open, or none.
[[nodiscard]] QMenu *menuShownBy(const QAbstractButton *button);
// A list made again while a row's menu is open gives the menu to the new row's button for the same item: from now
// on the menu is that button's, as if shown for it (a screen reader finds it under the button on the list).
void passShownMenu(QMenu *menu, QAbstractButton *button);

// Where a popup of `size` (a menu, a popover) opening beside `anchor` may lie, in global coordinates: within the
// anchor's window (and the screen's free area) where it fits there, else within the screen's free area.
[[nodiscard]] QRect popupArea(const QWidget *anchor, const QSize &size);

// Scrolls every scroll area `widget` lies in so that it is in view (a control a screen reader acts on may be
// scrolled out of sight; what it opens goes beside it).
void bringIntoView(QWidget *widget);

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
