#pragma once

class QUndoCommand;
class QUndoStack;
class QWidget;

namespace tessary {

// The undo stack of the window `widget` is in: one per top-level window (its Edit menu offers Undo and Redo),
// made on first use as a child of the window; none without a widget.
[[nodiscard]] QUndoStack *windowUndoStack(QWidget *widget);

// Withdraws a command of `stack` that can no longer be taken back: it is marked obsolete, and taken off the stack
// at once when it is the next one to undo (so the Edit menu no longer offers it); deeper in the stack it goes when
// it is reached, doing nothing.
void withdrawUndo(QUndoStack &stack, QUndoCommand &command);

} // namespace tessary
