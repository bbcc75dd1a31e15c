/*
 * Finds a window's undo stack again by its object name among the window's direct children, so the
 * window itself serves as the registry and deletes the stack with it.
 */
#include "Tessary/ui/WindowUndo.h"

#include <QUndoStack>
#include <QWidget>

namespace tessary {

namespace {

constexpr char kStackName[] = "window.undoStack";

} // namespace

QUndoStack *windowUndoStack(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    if (auto *stack = window->findChild<QUndoStack *>(QLatin1String(kStackName), Qt::FindDirectChildrenOnly))
        return stack;
    auto *stack = new QUndoStack(window);
    stack->setObjectName(QLatin1String(kStackName));
    return stack;
}

void withdrawUndo(QUndoStack &stack, QUndoCommand &command)
{
    // Set before undo(), which would otherwise run the command; `command` may be deleted on
    // return.
    command.setObsolete(true);
    // An obsolete command that undo() reaches is deleted without being run.
    if (stack.index() > 0 && stack.command(stack.index() - 1) == &command)
        stack.undo();
}

} // namespace tessary
