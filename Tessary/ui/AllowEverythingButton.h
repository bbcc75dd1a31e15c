#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QMessageBox;

namespace tessary {

class TessaryButton;

// Asks, over `over`, whether the chat model may read every page ("Let the model read any page without asking?") or,
// with `files`, every file of the given folders without asking; runs `action` only when the person answers "Allow
// everything". Cancel, Escape or closing the question does nothing. The question shown, deleted when it closes.
QMessageBox *askAllowEverything(QWidget *over, bool files, std::function<void()> action);
// The same with its own question and detail (keys of the text tables).
QMessageBox *askAllowEverything(QWidget *over, const char *questionKey, const char *detailKey,
    std::function<void()> action);

// The widest answer of the chat model's consent sheets: a button "Allow everything…" that first asks "Let the model
// read files without asking?" (with `files`; "…read any page…" otherwise) and runs `action` only after the person
// confirms with "Allow everything". "Cancel", Escape or closing the question does nothing.
class AllowEverythingButton final : public QWidget {
    Q_OBJECT

public:
    AllowEverythingButton(bool files, std::function<void()> action, QWidget *parent = nullptr);
    // The same with its own question and detail (keys of the text tables).
    AllowEverythingButton(const char *questionKey, const char *detailKey, std::function<void()> action,
        QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *button() const { return m_button; }
    // The confirmation while it is shown.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    [[nodiscard]] bool isConfirming() const { return m_confirmation != nullptr; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void confirm();
    void retranslate();

    const char *m_questionKey;
    const char *m_detailKey;
    std::function<void()> m_action;
    TessaryButton *m_button;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace tessary
