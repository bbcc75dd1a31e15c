/*
 * Turns key presses inside the face widget into editing calls on the open document, and offers six
 * of those commands as menu actions. Setting a document puts an event filter on the application
 * and ties the actions' enabled state to the document's selection, clipboard and history signals;
 * setting null undoes both. A key press passes the filter, which leaves text inputs alone, and
 * then goes to a handler that returns true only for keys it has taken. Menu actions and the
 * clipboard and undo keys meet in one function, so both routes make the same document calls.
 */
#include "Tessary/editstudio/studio/EditStudioKeys.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioColors.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

namespace tessary::editstudio {

namespace {

// The modifiers that tell one shortcut from another. Others, such as the keypad flag, are masked
// out, so an arrow or Delete that arrives with that flag still counts as plain.
constexpr Qt::KeyboardModifiers kCounted = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
    | Qt::MetaModifier;

// The output's frame rate, or 30 when the recipe sets none. The floor of 1 keeps a rate of 0 or
// less from making the Shift+arrow step zero or turning it round.
qint64 framesPerSecond(const editlab::EditLabDocument &document)
{
    const auto &output = document.recipe().output;
    const qint64 fps = output && output->fps ? *output->fps : 30;
    return std::max<qint64>(fps, 1);
}

} // namespace

EditStudioKeys::EditStudioKeys(QWidget *face)
    : QObject(face)
    , m_face(face)
{
    struct Entry {
        Command command;
        const char *name;
        const char *title;
        QKeySequence shortcut;
    };
    // The order here must match the command list in updateEnabled, which pairs actions with
    // commands by index.
    const Entry entries[] = {
        {Command::cut, "studio.cut", "Cut", QKeySequence(QKeySequence::Cut)},
        {Command::copy, "studio.copy", "Copy", QKeySequence(QKeySequence::Copy)},
        {Command::paste, "studio.paste", "Paste", QKeySequence(QKeySequence::Paste)},
        {Command::remove, "studio.delete", "Delete", QKeySequence(QKeySequence::Delete)},
        {Command::undo, "studio.undo", "Undo", QKeySequence(QKeySequence::Undo)},
        {Command::redo, "studio.redo", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
    };
    for (const Entry &entry : entries) {
        auto *action = new QAction(studioText(QString::fromLatin1(entry.title)), this);
        action->setObjectName(QString::fromLatin1(entry.name));
        // The key is shown in the menu; the key itself is read by the filter, which knows about text inputs.
        action->setShortcut(entry.shortcut);
        // The default context would let the shortcut fire anywhere in the window, before the key
        // press reaches the filter.
        action->setShortcutContext(Qt::WidgetShortcut);
        // Nothing can run until setDocument has refreshed the states.
        action->setEnabled(false);
        // The command is captured by value because the entry is gone once the constructor returns.
        // Its state is asked again at the trigger, since the action's own flag is only as fresh as
        // the last signal.
        connect(action, &QAction::triggered, this, [this, command = entry.command] {
            if (enabled(command))
                run(command);
        });
        m_actions.append(action);
    }
}

EditStudioKeys::~EditStudioKeys()
{
    uninstall();
}

// The old connections go first, so a replaced document no longer refreshes the actions. With null,
// the closing refresh disables them all, because enabled is false without a document.
void EditStudioKeys::setDocument(editlab::EditLabDocument *document)
{
    disconnect(m_selection);
    disconnect(m_clipboard);
    disconnect(m_history);
    m_document = document;
    if (document) {
        m_selection = connect(document, &editlab::EditLabDocument::selectionChanged, this,
                              &EditStudioKeys::updateEnabled);
        m_clipboard = connect(document, &editlab::EditLabDocument::clipboardChanged, this,
                              &EditStudioKeys::updateEnabled);
        m_history = connect(document, &editlab::EditLabDocument::historyChanged, this,
                            &EditStudioKeys::updateEnabled);
        install();
    } else {
        uninstall();
    }
    updateEnabled();
}

void EditStudioKeys::install()
{
    if (m_installed || !qApp)
        return;
    // Keys go to the focused widget first; read at the application, those of widgets inside the face are seen before
    // any of them (a button would take Space) and the rest are let through untouched.
    qApp->installEventFilter(this);
    m_installed = true;
}

void EditStudioKeys::uninstall()
{
    if (!m_installed)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

// Spin boxes are listed themselves because they hold the focus for their inner line edit. A combo
// box counts only while it can be typed into; a plain list leaves its keys to the editor.
bool EditStudioKeys::isTextInput(const QObject *object)
{
    if (qobject_cast<const QLineEdit *>(object) || qobject_cast<const QTextEdit *>(object)
        || qobject_cast<const QPlainTextEdit *>(object) || qobject_cast<const QAbstractSpinBox *>(object))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(object))
        return combo->isEditable();
    return false;
}

bool EditStudioKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_document || !m_face)
        return false;
    // The application filter also sees the press on its way to the window object, which is no
    // widget; the cast drops that pass, so one press is not handled twice. Dialogs parented to the
    // face are left out too, as isAncestorOf stops at window borders.
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (!widget || (widget != m_face && !m_face->isAncestorOf(widget)))
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    // A key a text input let go travels on to its parents as a copy: it still belongs to the input.
    if (isTextInput(watched)) {
        m_textKey = TextKey{key.key(), key.modifiers(), key.timestamp(), widget};
        return false;
    }
    // A press counts as the same one when key, modifiers and timestamp all match and the receiver
    // is an ancestor of the input. For example, an Up that a line edit ignored reaches its parent
    // with the same timestamp and is let through; a later Up on that parent differs in time and
    // runs as a command.
    if (m_textKey && m_textKey->key == key.key() && m_textKey->modifiers == key.modifiers()
        && m_textKey->timestamp == key.timestamp() && m_textKey->input && widget->isAncestorOf(m_textKey->input))
        return false;
    m_textKey.reset();
    return handle(key, watched);
}

// Returns true when the key was taken, which stops the filter from passing it on. Modifiers are
// compared exactly, so Ctrl+Alt+Z matches nothing and goes on to the widget.
bool EditStudioKeys::handle(const QKeyEvent &event, const QObject *receiver)
{
    editlab::EditLabDocument *document = m_document;
    if (!document)
        return false;
    // The focused widget is checked as well as the receiver, so typing is protected even when the
    // event is delivered to some other widget.
    if (isTextInput(receiver) || isTextInput(QApplication::focusWidget()))
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & kCounted;
    const bool plain = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool control = modifiers == Qt::ControlModifier;
    const bool controlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    const int key = event.key();

    if (plain) {
        switch (key) {
        case Qt::Key_Space:
            document->togglePlayback();
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            document->deleteSelection();
            return true;
        case Qt::Key_Escape:
            // With nothing selected Escape is the window's: it leaves the editor.
            if (document->selection() == EditLabSelection::project())
                return false;
            document->setSelection(EditLabSelection::project());
            return true;
        case Qt::Key_Home:
            document->seek(0);
            return true;
        case Qt::Key_End:
            document->seek(document->totalDuration());
            return true;
        case Qt::Key_Left:
            document->step(-1);
            return true;
        case Qt::Key_Right:
            document->step(1);
            return true;
        case Qt::Key_Down:
            document->jumpToEdit(true);
            return true;
        case Qt::Key_Up:
            document->jumpToEdit(false);
            return true;
        case Qt::Key_Q:
            document->trimToPlayhead(true);
            return true;
        case Qt::Key_W:
            document->trimToPlayhead(false);
            return true;
        case Qt::Key_T:
            document->addText(std::nullopt, QStringLiteral("Default text"), std::nullopt, document->currentTime());
            return true;
        case Qt::Key_M:
            // The time is rounded to hundredths of a second: 12.3456 becomes 12.35. Presses at
            // nearly the same playhead position therefore name the same marker time.
            document->toggleMarker(std::round(document->currentTime() * 100) / 100);
            return true;
        default:
            return false;
        }
    }
    if (shift && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        const qint64 frames = framesPerSecond(*document);
        // One second's worth of frames: at 25 frames per second, Shift+Left steps by -25.
        document->step(key == Qt::Key_Left ? -frames : frames);
        return true;
    }
    if (control) {
        switch (key) {
        case Qt::Key_B:
            document->splitAtPlayhead();
            return true;
        case Qt::Key_D:
            // Duplicating goes by way of the document's copy and paste, so the copy must come
            // first.
            document->copySelection();
            document->paste(std::nullopt);
            return true;
        case Qt::Key_C:
            // From here the keys call run directly and count as taken whatever enabled would say;
            // the menu actions ask it first.
            run(Command::copy);
            return true;
        case Qt::Key_X:
            run(Command::cut);
            return true;
        case Qt::Key_V:
            run(Command::paste);
            return true;
        case Qt::Key_Z:
            run(Command::undo);
            return true;
        default:
            return false;
        }
    }
    if (controlShift && key == Qt::Key_Z) {
        run(Command::redo);
        return true;
    }
    return false;
}

bool EditStudioKeys::enabled(Command command) const
{
    const editlab::EditLabDocument *document = m_document;
    if (!document)
        return false;
    switch (command) {
    case Command::cut:
    case Command::copy:
    case Command::remove:
        // A selection of kind project stands for nothing selected, the same state Escape returns
        // to.
        return document->selection().kind() != EditLabSelection::Kind::project;
    case Command::paste:
        return document->clipboard().has_value();
    case Command::undo:
        return document->canUndo();
    case Command::redo:
        return document->canRedo();
    }
    return false;
}

void EditStudioKeys::run(Command command)
{
    editlab::EditLabDocument *document = m_document;
    if (!document)
        return;
    switch (command) {
    case Command::cut:
        // Copied first, while the selected items are still there to copy.
        document->copySelection();
        document->deleteSelection();
        break;
    case Command::copy:
        document->copySelection();
        break;
    case Command::paste:
        document->paste(std::nullopt);
        break;
    case Command::remove:
        document->deleteSelection();
        break;
    case Command::undo:
        document->undo();
        break;
    case Command::redo:
        document->redo();
        break;
    }
}

void EditStudioKeys::updateEnabled()
{
    // Same order as the entries in the constructor: index 3, for instance, is Delete in both. A
    // command added to one list needs the same place in the other.
    const Command commands[] = {Command::cut, Command::copy, Command::paste, Command::remove, Command::undo,
        Command::redo};
    for (qsizetype i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setEnabled(enabled(commands[i]));
}

} // namespace tessary::editstudio
