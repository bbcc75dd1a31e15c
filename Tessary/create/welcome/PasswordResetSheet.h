#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tessary {

class TessaryButton;
class WelcomeSpinner;

// The sheet that has the service send a link for a new password: "Reset your password", the address (the sign-in
// screen's, trimmed), then the service's confirmation or one fixed failure text. "Send link" (and Return) sends the
// trimmed address when it holds an "@" and no request runs; once confirmed the field is locked and "Cancel"
// becomes "Done". It never changes the sign-in. Asks to close through `closeRequested`.
class PasswordResetSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr char kFailureText[] = "The email could not be sent. Check the address and try again.";

    // Sends the reset for an address; gives the text to show or throws.
    using Request = std::function<QCoro::Task<QString>(QString email)>;

    PasswordResetSheet(Request request, const QString &email, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *emailField() const { return m_field; }
    [[nodiscard]] TessaryButton *sendButton() const { return m_send; }
    [[nodiscard]] TessaryButton *closeButton() const { return m_close; }
    [[nodiscard]] bool isSending() const { return m_sending; }
    [[nodiscard]] const std::optional<QString> &answer() const { return m_answer; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }

    // What "Send link" and Return do.
    void send();

signals:
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> run(QString email);
    void refresh();
    void retranslate();

    Request m_request;
    bool m_sending = false;
    std::optional<QString> m_answer;
    std::optional<QString> m_failure;
    QLabel *m_title;
    QLabel *m_lead;
    QLineEdit *m_field;
    QLabel *m_answerLabel;
    QLabel *m_failureLabel;
    TessaryButton *m_close;
    WelcomeSpinner *m_spinner;
    TessaryButton *m_send;
};

} // namespace tessary
