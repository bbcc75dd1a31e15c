#pragma once

#include "Tessary/billing/AccountDeletion.h"
#include "Tessary/model/AppModelTypes.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tessary {

class AppModel;
class Credits;

// `text` without the blanks (spaces and tabs, never line breaks) at either end.
[[nodiscard]] QString trimmedOfBlanks(const QString &text);
// Whether what the person typed confirms the deletion: the terms are loaded, name an e-mail address, and the typed
// text without its outer blanks is that address in any letter case. Blanks inside count; nothing else is folded.
[[nodiscard]] bool deletionConfirms(const QString &typed, const std::optional<AccountDeletionTerms> &terms);

// The sheet that deletes the account on the service: it loads and shows what a deletion takes away, asks for the
// account's e-mail address, and only then sends the deletion. A deletion the service confirms signs the program out
// (the credits feature does that) and closes the sheet; a failure shows its message and changes nothing. The
// deletion is not tied to the sheet: closing it while the request runs lets the request finish.
class DeleteAccountSheet final : public QWidget {
    Q_OBJECT

public:
    // `dismiss` closes the sheet.
    DeleteAccountSheet(AppModel &model, std::function<void()> dismiss, QWidget *parent = nullptr);

    [[nodiscard]] bool canConfirm() const;
    // Run each time the sheet comes on screen.
    QCoro::Task<> loadTerms();
    // What "Delete account" runs.
    QCoro::Task<> confirmDeletion();

    [[nodiscard]] const std::optional<AccountDeletionTerms> &terms() const { return m_terms; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool isWorking() const { return m_working; }
    [[nodiscard]] QWidget *termsGroup() const { return m_termsGroup; }
    [[nodiscard]] QLabel *lossLabel() const { return m_loss; }
    [[nodiscard]] QLabel *instructionLabel() const { return m_instruction; }
    [[nodiscard]] QLineEdit *emailField() const { return m_field; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    [[nodiscard]] QWidget *loadingIndicator() const { return m_loading; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTerms();
    void refresh();

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    std::function<void()> m_dismiss;
    std::optional<AccountDeletionTerms> m_terms;
    bool m_working = false;
    std::optional<QString> m_failure;
    QWidget *m_termsGroup;
    QWidget *m_list;
    QLabel *m_loss;
    QLabel *m_instruction;
    QLineEdit *m_field;
    QWidget *m_loading;
    QLabel *m_failureLabel;
    QPushButton *m_cancel;
    QWidget *m_deleting;
    QPushButton *m_delete;
};

// One reason a report can give: the value the service reads and the label the picker shows.
struct ReportReason {
    const char *wireValue;
    const char *label;
};

// The reasons in the picker's order; a new report starts on the last ("other").
inline constexpr ReportReason kReportReasons[] = {{"sexual", "Sexual content"}, {"violent", "Violence"},
    {"hateful", "Hate"}, {"harassment", "Harassment"}, {"self_harm", "Self-harm"}, {"illegal", "Illegal content"},
    {"copyright", "Copyright"}, {"misleading", "Misleading"}, {"other", "Something else"}};

// The sheet that tells the service a media item or a chat answer breaks its rules: a reason, optional words, and a
// thank-you once the service took the report. A failure shows its message and keeps the form as it was.
class ReportContentSheet final : public QWidget {
    Q_OBJECT

public:
    ReportContentSheet(AppModel &model, ReportTarget target, std::function<void()> dismiss, QWidget *parent = nullptr);

    // What "Send report" runs.
    QCoro::Task<> send();

    [[nodiscard]] const ReportTarget &target() const { return m_target; }
    // The chosen reason's wire value.
    [[nodiscard]] QString reason() const;
    [[nodiscard]] bool isWorking() const { return m_working; }
    [[nodiscard]] bool isSent() const { return m_sent; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] QComboBox *reasonPicker() const { return m_reason; }
    [[nodiscard]] QPlainTextEdit *detailsField() const { return m_details; }
    [[nodiscard]] QWidget *form() const { return m_form; }
    [[nodiscard]] QWidget *thanks() const { return m_thanks; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *sendButton() const { return m_send; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }

signals:
    void changed();

private:
    void refresh();

    QPointer<Credits> m_credits;
    ReportTarget m_target;
    std::function<void()> m_dismiss;
    bool m_working = false;
    bool m_sent = false;
    std::optional<QString> m_failure;
    QWidget *m_form;
    QComboBox *m_reason;
    QPlainTextEdit *m_details;
    QLabel *m_failureLabel;
    QPushButton *m_cancel;
    QWidget *m_sending;
    QPushButton *m_send;
    QWidget *m_thanks;
    QPushButton *m_done;
};

} // namespace tessary
