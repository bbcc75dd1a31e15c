#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace tessary {

class AgentPassportEditor;
class AppModel;

// The passport editor over the account's workspace: read_agent and edit_agent through the hub with the scope read
// when each operation starts, every readable save counted on DirectorChanges.
[[nodiscard]] AgentPassportEditor *makePassportEditor(AppModel &model, AccountDirector agent, QString language,
    QObject *parent = nullptr);

// The window-modal passport sheet of one director: Rules, Lessons and Settings over an AgentPassportEditor, the
// shared and copy notices, the unconfirmed-save lock with "Reload passport", the save and discard confirmations,
// and "Teach agent". Entry cards are bound to their entry by id. It cannot be closed while busy or with changes
// (Close asks first).
class AgentPassportView final : public QDialog {
    Q_OBJECT

public:
    // Opens the training sheet for an agent id and name; the passport is read again when it closes.
    using OpenTraining = std::function<QDialog *(const QString &agentID, const QString &name)>;

    // Takes the editor (it becomes the sheet's child) and reads the passport when first shown.
    AgentPassportView(AgentPassportEditor *editor, OpenTraining openTraining, QWidget *parent = nullptr);

    [[nodiscard]] AgentPassportEditor &editor() const { return *m_editor; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *teachButton() const { return m_teach; }
    [[nodiscard]] QPushButton *reloadButton() const { return m_reload; }
    [[nodiscard]] QFrame *saveConfirmation() const { return m_saveConfirmation; }
    [[nodiscard]] QFrame *discardConfirmation() const { return m_discardConfirmation; }
    [[nodiscard]] QLabel *lockedNotice() const { return m_lockedNotice; }
    [[nodiscard]] QLabel *copyNotice() const { return m_copyNotice; }
    [[nodiscard]] QTabBar *sections() const { return m_sections; }
    [[nodiscard]] QWidget *sectionContent() const { return m_content; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void rebuildSection();
    [[nodiscard]] QString layoutSignature() const;
    QWidget *entryCard(bool lesson, const QString &id);
    void startLoad();

    AgentPassportEditor *m_editor;
    OpenTraining m_openTraining;
    QLabel *m_name;
    QLabel *m_lockedNotice;
    QLabel *m_copyNotice;
    QLabel *m_failure;
    QFrame *m_unconfirmed;
    QPushButton *m_reload;
    QTabBar *m_sections;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QLabel *m_loading;
    QPushButton *m_retry;
    QPushButton *m_teach;
    QPushButton *m_save;
    QPushButton *m_close;
    QFrame *m_saveConfirmation;
    QLabel *m_saveConfirmationText;
    QFrame *m_discardConfirmation;
    QString m_signature;
    bool m_opened = false;
    // A quit was refused for the unsaved changes: Discard carries it on.
    bool m_quitHeld = false;
    TaskSlot m_task;
};

} // namespace tessary
