/*
 * Decides what Return does in a text field and applies it through an event filter. The filter
 * tracks composing from input-method events, asks `canSend` at a Return or Enter press and hands
 * both to handleReturnKey, which turns the decision into a callback and a result. Handled presses
 * stop at the filter, while ignored ones continue to the field. A separate label shows the key
 * hint and follows the colour scheme.
 */
#include "Tessary/ui/ReturnKey.h"

#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace tessary {

ReturnKeyDecision returnKeyDecision(Qt::KeyboardModifiers modifiers, bool composing, bool canSend)
{
    // Comes before the modifiers because Return may be confirming pre-edit text, which must not
    // send a half-composed message.
    if (composing)
        return ReturnKeyDecision::ignore;
    if (modifiers.testFlag(Qt::ControlModifier))
        return ReturnKeyDecision::ignore;
    // Shift and Alt are tested before `canSend`, so Shift+Return breaks the line even when sending
    // is not possible; Control+Shift+Return has already left as ignore.
    if (modifiers.testFlag(Qt::ShiftModifier))
        return ReturnKeyDecision::newLine;
    if (modifiers.testFlag(Qt::AltModifier))
        return ReturnKeyDecision::newLine;
    return canSend ? ReturnKeyDecision::send : ReturnKeyDecision::swallow;
}

KeyPressResult handleReturnKey(Qt::KeyboardModifiers modifiers, bool composing, bool canSend,
    const std::function<void()> &send, const std::function<void()> &newLine)
{
    switch (returnKeyDecision(modifiers, composing, canSend)) {
    case ReturnKeyDecision::send:
        // An empty callback still consumes the key, so the field does not insert a line break.
        if (send)
            send();
        return KeyPressResult::handled;
    case ReturnKeyDecision::newLine:
        if (!newLine)
            return KeyPressResult::ignored;
        newLine();
        return KeyPressResult::handled;
    case ReturnKeyDecision::ignore:
        return KeyPressResult::ignored;
    case ReturnKeyDecision::swallow:
        return KeyPressResult::handled;
    }
    return KeyPressResult::ignored;
}

namespace {

class ReturnKeyHandler final : public QObject {
public:
    ReturnKeyHandler(QWidget *field, std::function<bool()> canSend, std::function<void()> send,
        std::function<void()> newLine)
        : QObject(field)
        , m_canSend(std::move(canSend))
        , m_send(std::move(send))
        , m_newLine(std::move(newLine))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethod) {
            // An empty pre-edit string, as after a commit, ends composing.
            m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field commits or drops the pre-edit text.
            m_composing = false;
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Asked afresh at each press; an empty `canSend` counts as false, so a plain
                // Return is then swallowed.
                const bool canSend = m_canSend && m_canSend();
                if (handleReturnKey(key->modifiers(), m_composing, canSend, m_send, m_newLine)
                    == KeyPressResult::handled) {
                    key->accept();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_canSend;
    std::function<void()> m_send;
    std::function<void()> m_newLine;
    bool m_composing = false;
};

} // namespace

void installReturnKeyHandler(QWidget *textWidget, std::function<bool()> canSend, std::function<void()> send,
    std::function<void()> newLine)
{
    // No pointer is kept because the constructor makes the field the handler's parent, which
    // deletes it.
    new ReturnKeyHandler(textWidget, std::move(canSend), std::move(send), std::move(newLine));
}

SubmitOnReturnHint::SubmitOnReturnHint(QWidget *parent)
    : QLabel(parent)
{
    setFont(uiFont(10));
    retranslate();
    applyColor();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &SubmitOnReturnHint::applyColor);
}

void SubmitOnReturnHint::retranslate()
{
    setText(QString::fromUtf8(kText));
}

void SubmitOnReturnHint::applyColor()
{
    // Edits a copy of the current palette, so the label's other colour roles carry over.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, tertiaryColor(Appearance::instance().colorScheme()));
    setPalette(palette);
}

} // namespace tessary
