#include "Tessary/ui/ItemMenu.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace tessary {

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
    if (!menu || !button->isEnabled())
        return false;
    if (menu->isVisible())
        return true;
    menu->setNoReplayFor(button);
    const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QScreen *screen = button->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize size = menu->sizeHint();
    QPoint at(place.left(), place.bottom() + 1);
    if (!area.isNull() && at.y() + size.height() > area.bottom() + 1 && place.top() - size.height() >= area.top())
        at.setY(place.top() - size.height());
    if (button->isRightToLeft())
        at.setX(place.right() + 1 - size.width());
    if (!area.isNull())
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    menu->popup(at);
    return true;
}

void afterMenuEvent(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace tessary
