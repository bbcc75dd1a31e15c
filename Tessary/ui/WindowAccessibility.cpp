#include "Tessary/ui/WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QFrame>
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

// A divider or a bar: a frame with nothing inside, drawn as a line or at most two pixels across.
bool isSeparatorFrame(const QFrame &frame)
{
    if (!frame.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
        return false;
    const QFrame::Shape shape = frame.frameShape();
    return shape == QFrame::HLine || shape == QFrame::VLine || std::min(frame.width(), frame.height()) <= 2;
}

// The face of a frame: Qt reads a QFrame, and each of the program's classes built on one, with the Border role, which
// the accessibility bus hands a screen reader as "frame", a window's word. A frame is a window while it is one when
// asked, a separator when it is a divider or a bar, else a part (as a plain widget is).
class FrameAccessible final : public QAccessibleWidget {
public:
    explicit FrameAccessible(QFrame *frame)
        : QAccessibleWidget(frame, QAccessible::Client)
    {
    }

    QAccessible::Role role() const override
    {
        const auto *frame = static_cast<const QFrame *>(widget());
        if (isProgramWindow(*frame))
            return QAccessible::Window;
        return isSeparatorFrame(*frame) ? QAccessible::Separator : QAccessible::Client;
    }
};

// Asked for "QFrame" once the object's more derived classes found no face of their own (a label, a scroll area and
// the program's own faces come first).
QAccessibleInterface *frameFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QFrame"))
        return nullptr;
    auto *frame = qobject_cast<QFrame *>(object);
    return frame ? new FrameAccessible(frame) : nullptr;
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tessary
