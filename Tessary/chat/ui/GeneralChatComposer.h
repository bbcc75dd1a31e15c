#pragma once

#include "Tessary/chat/core/ChatModels.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace tessary {
namespace GeneralChat {

class GeneralChatController;

// The weekly free chat's line over the composer: shown only for a free model while the free chat is known, the
// person is no subscriber and the week's tokens are named; their number, or none.
[[nodiscard]] std::optional<double> freeChatLineTokens(const std::vector<Model> &models,
    const std::optional<QString> &modelID, const std::optional<FreeChat> &freeChat);

// The writing area under the thread: the free-chat line, the field in its rounded box (Return sends, Shift+Return or
// Alt+Return a new line at the end, nothing while an input method composes), Send, or Stop while an answer runs and
// the service can stop it (Escape too), and the status line ("Answering…"). It binds to the controller's draft of the
// chat on screen; sending and stopping are the controller's send road. Texts through retranslate().
class GeneralChatComposer final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralChatComposer(GeneralChatController *controller, std::function<QString(const QString &)> localized = {},
        QWidget *parent = nullptr);

    [[nodiscard]] QPlainTextEdit *field() const { return m_field; }
    [[nodiscard]] QAbstractButton *sendButton() const { return m_send; }
    [[nodiscard]] QAbstractButton *stopButton() const { return m_stop; }
    [[nodiscard]] QLabel *statusLine() const { return m_status; }
    [[nodiscard]] QLabel *freeChatLine() const { return m_freeLine; }

    // Re-reads the controller (its draft, turn, pending messages and models).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] bool canSend() const;
    void send();
    void appendLineBreak();
    void fitHeight();
    void retranslate();

    QPointer<GeneralChatController> m_controller;
    std::function<QString(const QString &)> m_localized;
    QLabel *m_freeLine = nullptr;
    QWidget *m_box = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QAbstractButton *m_send = nullptr;
    QAbstractButton *m_stop = nullptr;
    QLabel *m_status = nullptr;
    bool m_writing = false;
};

} // namespace GeneralChat
} // namespace tessary
