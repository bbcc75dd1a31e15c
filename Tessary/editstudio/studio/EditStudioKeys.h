#pragma once

#include "Tessary/editlab/document/EditLabDocument.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QKeyEvent;
class QWidget;

namespace tessary::editstudio {

// The Studio's keys and Edit menu commands over the open document. While a document is set, key presses anywhere
// inside the face are read first (an event filter), and the keys of the Studio's table act on the document: playback,
// deletion, stepping, edit jumps, trims, splitting, copy and paste, undo, titles and markers. Ctrl stands where other
// desktops use Command; the shell's own combinations (Ctrl+Q, Ctrl+,) are left alone. Nothing fires while a text
// input has focus (a line edit, text edit, spin box or editable combo box). The Edit actions (Cut, Copy, Paste, Delete,
// Undo, Redo) run the same commands and are enabled by the same rule. Without a document nothing is read and every
// action is disabled. Main thread only.
class EditStudioKeys final : public QObject {
    Q_OBJECT

public:
    enum class Command { cut, copy, paste, remove, undo, redo };

    explicit EditStudioKeys(QWidget *face);
    ~EditStudioKeys() override;

    // Starts (or with none, stops) reading keys for the document; the filter is removed while there is none.
    void setDocument(editlab::EditLabDocument *document);
    [[nodiscard]] editlab::EditLabDocument *document() const { return m_document; }
    [[nodiscard]] bool isInstalled() const { return m_installed; }

    // Acts on one key press; true when a key of the table acted.
    bool handle(const QKeyEvent &event, const QObject *receiver);
    // Whether a command can act now: the selection for cut, copy and delete, the clipboard for paste, the history for
    // undo and redo.
    [[nodiscard]] bool enabled(Command command) const;
    void run(Command command);

    // Cut, Copy, Paste, Delete, Undo, Redo, for the window's Edit menu (object names "studio.cut", ...).
    [[nodiscard]] const QList<QAction *> &editActions() const { return m_actions; }

    // Whether keys typed into this widget belong to it (a field, a text view, a spin box, an editable combo box).
    [[nodiscard]] static bool isTextInput(const QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void install();
    void uninstall();
    void updateEnabled();

    // The last key a text input was given, followed as it travels to the input's parents.
    struct TextKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        QPointer<const QWidget> input;
    };

    QPointer<QWidget> m_face;
    std::optional<TextKey> m_textKey;
    QPointer<editlab::EditLabDocument> m_document;
    QList<QAction *> m_actions;
    QMetaObject::Connection m_selection;
    QMetaObject::Connection m_clipboard;
    QMetaObject::Connection m_history;
    bool m_installed = false;
};

} // namespace tessary::editstudio
