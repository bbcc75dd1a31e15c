#include "Tessary/ui/WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace tessary {

namespace {

// Qt's own classes (QLineEdit, QFrame, QMenu…) have faces of their own; only the program's classes are taken here.
bool isQtClass(const QString &className)
{
    return className.startsWith(u'Q') && !className.contains(QLatin1String("::"));
}

// A top-level window of a window's, a dialog's or a tool's type at this moment.
bool isProgramWindow(const QWidget &widget)
{
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

// The face of a window of the program's own: a window while it is one when asked, a plain part once it is put inside
// another widget (a part made without a parent and placed later keeps the face made for it first).
class ProgramWindowAccessible final : public QAccessibleWidget {
public:
    explicit ProgramWindowAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {
    }

    QAccessible::Role role() const override
    {
        return isProgramWindow(*widget()) ? QAccessible::Window : QAccessible::Client;
    }
};

// Asked first for the object's own class: a window whose class comes straight from QWidget (Qt would give it the
// face of a plain part) is taken while it is that class, not once its destruction has gone below it.
QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || isQtClass(className))
        return nullptr;
    const QMetaObject *meta = object->metaObject();
    if (meta->superClass() != &QWidget::staticMetaObject || className != QLatin1String(meta->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!isProgramWindow(*widget))
        return nullptr;
    return new ProgramWindowAccessible(widget);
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
