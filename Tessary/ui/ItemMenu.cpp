#include "Tessary/ui/ItemMenu.h"

#include <QMenu>
#include <QMetaObject>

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

void afterMenuEvent(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace tessary
