/*
 * Shows menus without blocking and keeps track of which button a menu belongs to. showButtonMenu
 * records the pair as two dynamic properties, one on the menu and one on the button, before it
 * pops the menu up; menuShownFor and menuShownBy read them back, and passShownMenu rewrites them
 * for another button. Both properties hold a QPointer, so a menu or button deleted meanwhile reads
 * as none. popupArea gives the bounds a button's menu is kept in.
 */
#include "Tessary/ui/ItemMenu.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace tessary {

namespace {

// On a menu shown by showButtonMenu: the button it was shown for; on the button: the menu.
constexpr char kShownForProperty[] = "tessaryMenuShownFor";
constexpr char kShownMenuProperty[] = "tessaryShownMenu";

} // namespace

QMenu *makeItemMenu(QWidget *owner, const QString &objectName)
{
    auto *menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!objectName.isEmpty())
        menu->setObjectName(objectName);
    return menu;
}

void showItemMenu(QMenu *menu, const QPoint &global)
{
    if (!menu)
        return;
    if (menu->isEmpty()) {
        // A menu that is never shown never closes, so WA_DeleteOnClose would not free it.
        menu->deleteLater();
        return;
    }
    menu->popup(global);
}

QMenu *buttonMenu(const QAbstractButton *button)
{
    if (const auto *tool = qobject_cast<const QToolButton *>(button))
        return tool->menu();
    if (const auto *push = qobject_cast<const QPushButton *>(button))
        return push->menu();
    return nullptr;
}

bool popupButtonMenu(QAbstractButton *button)
{
    QMenu *menu = button ? buttonMenu(button) : nullptr;
    return menu && showButtonMenu(button, menu);
}

QAbstractButton *menuShownFor(const QMenu *menu)
{
    if (!menu || !menu->isVisible())
        return nullptr;
    return qobject_cast<QAbstractButton *>(menu->property(kShownForProperty).value<QPointer<QObject>>().data());
}

QMenu *menuShownBy(const QAbstractButton *button)
{
    auto *menu = button ? qobject_cast<QMenu *>(button->property(kShownMenuProperty).value<QPointer<QObject>>().data()) : nullptr;
    // The two records must agree: after passShownMenu the earlier button still names the menu, but
    // the menu names the new button, so the earlier one gets none.
    return menu && menu->isVisible() && menuShownFor(menu) == button ? menu : nullptr;
}

void passShownMenu(QMenu *menu, QAbstractButton *button)
{
    if (!menu || !button || !menu->isVisible())
        return;
    menu->setProperty(kShownForProperty, QVariant::fromValue(QPointer<QObject>(button)));
    button->setProperty(kShownMenuProperty, QVariant::fromValue(QPointer<QObject>(menu)));
    menu->setNoReplayFor(button);
}

QRect popupArea(const QWidget *anchor, const QSize &size)
{
    const QScreen *screen = anchor ? anchor->screen() : nullptr;
    const QRect free = screen ? screen->availableGeometry() : QRect();
    const QWidget *window = anchor ? anchor->window() : nullptr;
    QRect inside = window ? window->frameGeometry() : QRect();
    if (!free.isNull())
        inside = inside.intersected(free);
    // A window 300 wide cannot hold a menu 400 wide, so that menu gets the screen's free area;
    // without a screen this is a null rectangle, which showButtonMenu takes as no bounds.
    if (!inside.isEmpty() && inside.width() >= size.width() && inside.height() >= size.height())
        return inside;
    return free;
}

void bringIntoView(QWidget *widget)
{
    if (!widget)
        return;
    for (QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(around); area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 8, 8);
        if (around->isWindow())
            break;
    }
}

bool showButtonMenu(QAbstractButton *button, QMenu *menu)
{
    if (!button || !menu || !button->isEnabled())
        return false;
    if (menu->isVisible())
        return true;
    // An empty menu that is kept goes on, since its aboutToShow may still fill it.
    if (menu->isEmpty() && menu->testAttribute(Qt::WA_DeleteOnClose)) {
        menu->deleteLater();
        return false;
    }
    menu->setProperty(kShownForProperty, QVariant::fromValue(QPointer<QObject>(button)));
    button->setProperty(kShownMenuProperty, QVariant::fromValue(QPointer<QObject>(menu)));
    menu->setNoReplayFor(button);
    // Scrolling moves the button, so it comes before the button's place is read.
    bringIntoView(button);
    const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
    const auto placeFor = [&](const QSize &size) {
        const QRect area = popupArea(button, size);
        QPoint at(place.left(), place.bottom() + 1);
        // A button from y 700 to 729 in an area from 0 to 799 would have a menu 200 high at 730,
        // ending at 930, so it goes above, at 500. With too little room above as well it stays
        // below, and the clamp moves it up.
        if (!area.isNull() && at.y() + size.height() > area.bottom() + 1 && place.top() - size.height() >= area.top())
            at.setY(place.top() - size.height());
        if (button->isRightToLeft())
            at.setX(place.right() + 1 - size.width());
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow; a menu wider than the area starts at its left edge.
        if (!area.isNull())
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        if (!area.isNull())
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
        return at;
    };
    menu->popup(placeFor(menu->sizeHint()));
    // A menu filled as it opens (its aboutToShow) has its size only now: it is placed again with it.
    if (menu->isVisible()) {
        const QPoint settled = placeFor(menu->size());
        if (menu->pos() != settled)
            menu->move(settled);
    }
    return true;
}

void afterMenuEvent(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace tessary
