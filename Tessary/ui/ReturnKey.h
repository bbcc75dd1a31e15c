#pragma once

#include <QLabel>
#include <Qt>

#include <functional>

namespace tessary {

// What the Return key does in a message or prompt composer.
enum class ReturnKeyDecision {
    send,    // the content goes out
    newLine, // a line break is inserted
    ignore,  // the key goes on to the text field
    swallow, // nothing happens and the field never sees the key
};

// The first rule that applies: an input method composing → ignore; Control (the Command key elsewhere) → ignore;
// Shift → new line; Alt (Option) → new line; `canSend` → send; otherwise swallow.
[[nodiscard]] ReturnKeyDecision returnKeyDecision(Qt::KeyboardModifiers modifiers, bool composing, bool canSend);

// Whether the key press was consumed or goes on to the text field.
enum class KeyPressResult { handled, ignored };

// Acts on the decision: send → `send`, handled; new line → `newLine`, handled, or ignored when there is no
// `newLine`; ignore → ignored; swallow → handled without doing anything.
KeyPressResult handleReturnKey(Qt::KeyboardModifiers modifiers, bool composing, bool canSend,
    const std::function<void()> &send, const std::function<void()> &newLine = {});

// Attaches the Return key rule to a text field (QLineEdit, QTextEdit, QPlainTextEdit...): Return and keypad Enter
// presses are decided as above, other keys pass. The field counts as composing while the last input-method event it
// received left a non-empty pre-edit string. The handler lives as long as the field.
void installReturnKeyHandler(QWidget *textWidget, std::function<bool()> canSend, std::function<void()> send,
    std::function<void()> newLine = {});

// The key hint "↩ Send · ⇧↩ New line" in 10 px in the tertiary text colour.
class SubmitOnReturnHint final : public QLabel {
    Q_OBJECT

public:
    explicit SubmitOnReturnHint(QWidget *parent = nullptr);

    static constexpr char kText[] = "↩ Send · ⇧↩ New line";

    // Where the text is set, so a language switch can set it again.
    void retranslate();

private:
    void applyColor();
};

} // namespace tessary
