#pragma once

#include "Tessary/directors/DirectorTools.h"
#include "Tessary/directors/AccountDirector.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QDialog>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;

// The counts line of a director: "Rules: n", and for a director of the account also lessons and films; an absent
// count is "—".
[[nodiscard]] QString agentCountsText(const AccountDirector &director);

// Which sheet shows a director's rules: the read-only card for a director offered by task, the passport editor for
// one of the account's own.
enum class AgentRulesSheet { availableCard, passportEditor };
[[nodiscard]] AgentRulesSheet agentRulesSheet(const AccountDirector &director);

// The state of the "Choose a director" sheet: the account's own directors from one list_agents call (no cache, no
// retries), an answer for another account dropped, and the presenter's select operation. Main thread only.
class AccountDirectorPickerState final : public QObject {
    Q_OBJECT

public:
    using ToolCall = ScopedToolCall;
    using Select = std::function<QCoro::Task<>(AccountDirector director)>;

    AccountDirectorPickerState(std::function<std::optional<QString>()> currentScope, ToolCall call, Select select,
        std::optional<QString> currentID, QObject *parent = nullptr);

    [[nodiscard]] const std::vector<AccountDirector> &agents() const { return m_agents; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] const std::optional<QString> &currentID() const { return m_currentID; }
    // The empty-list notice is shown: no load, no failure, no directors.
    [[nodiscard]] bool showsEmptyNotice() const { return !m_loading && !m_failure && m_agents.empty(); }

    QCoro::Task<> load();
    // True when select succeeded (the sheet then closes).
    QCoro::Task<bool> choose(AccountDirector director);

signals:
    void changed();

private:
    std::function<std::optional<QString>()> m_currentScope;
    ToolCall m_call;
    Select m_select;
    std::optional<QString> m_currentID;
    std::vector<AccountDirector> m_agents;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_failure;
    int m_generation = 0;
};

// The window-modal "Choose a director" sheet over the picker state; it reloads when the account changes and cannot
// be closed while a choice is being saved. Each director is a row that chooses it as it is clicked, pressed by a
// screen reader or given Return (Tab and the arrows move among the rows, the arrows within the list; Return never
// closes the sheet instead).
class AccountDirectorPicker final : public QDialog {
    Q_OBJECT

public:
    AccountDirectorPicker(AppModel &model, std::optional<QString> currentID, std::optional<QString> direction,
        AccountDirectorPickerState::Select select, QWidget *parent = nullptr);

    [[nodiscard]] AccountDirectorPickerState &state() const { return *m_state; }
    // The directors' rows, in the list's order.
    [[nodiscard]] const std::vector<QPushButton *> &rows() const { return m_rows; }
    [[nodiscard]] QLabel *notice() const { return m_notice; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildRows();
    void startLoad();
    void choose(const QString &id);

    AccountDirectorPickerState *m_state;
    QWidget *m_list;
    QVBoxLayout *m_listColumn;
    std::vector<QPushButton *> m_rows;
    // What the rows show (the directors and which one is current): they are made again only when it changes.
    QString m_rowsShown;
    QLabel *m_notice;
    QLabel *m_failure;
    QPushButton *m_retry;
    QPushButton *m_close;
    TaskSlot m_load;
    TaskSlot m_choice;
};

} // namespace tessary
