#include "Tessary/ui/WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace tessary {

namespace {

// Asked first for the object's own class: a window whose class comes straight from QWidget (Qt would give it the
// face of a plain part) is taken while it is that class, not once its destruction has gone below it.
QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QMetaObject *meta = object->metaObject();
    if (meta->superClass() != &QWidget::staticMetaObject || className != QLatin1String(meta->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tessary
