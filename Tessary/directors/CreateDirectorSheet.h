#pragma once

#include "Tessary/platform/async/TaskSlot.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QProgressBar;

namespace tessary {

class AppModel;
class CreateDirectorFlow;
class Defaults;

// The window-modal sheet in which the person creates a director: a name and a directing approach, one free
// create_agent call, blocked after an unconfirmed creation until the person says they checked. It cannot be closed
// while the request runs, and closes itself when the signed-in account changes.
class CreateDirectorSheet final : public QDialog {
    Q_OBJECT

public:
    // `defaults` (the standard store, where the pending marks live) and `model` must outlive the sheet.
    CreateDirectorSheet(AppModel &model, Defaults &defaults, QWidget *parent = nullptr);

    [[nodiscard]] CreateDirectorFlow &flow() const { return *m_flow; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *checkedButton() const { return m_checked; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QPlainTextEdit *mannerField() const { return m_manner; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void startCreation();

    CreateDirectorFlow *m_flow;
    QLineEdit *m_name;
    QPlainTextEdit *m_manner;
    QLabel *m_error;
    QLabel *m_warning;
    QPushButton *m_checked;
    QPushButton *m_cancel;
    QPushButton *m_create;
    QProgressBar *m_progress;
    TaskSlot m_creation;
};

} // namespace tessary
