#pragma once

#include "Tessary/directors/AccountDirector.h"

#include <QDialog>

namespace tessary {

class AppModel;
class Defaults;
class Sleeper;

// Closes the dialog when the signed-in account changes (another account or signing out).
void closeWhenAccountChanges(QDialog *dialog, AppModel &model);

// The read-only card of a director offered by task: its name, its manner and its rule count. No service call.
class AvailableAgentRulesView final : public QDialog {
    Q_OBJECT

public:
    explicit AvailableAgentRulesView(AccountDirector agent, QWidget *parent = nullptr);

    // The card's content: {"manner": the director's manner, or empty}.
    [[nodiscard]] const JSONValue::Object &payload() const { return m_payload; }

private:
    AccountDirector m_agent;
    JSONValue::Object m_payload;
};

// The rules sheet of a director: the read-only card for one offered by task, the passport editor (with its training
// sheet) for one of the account's own. Both close when the account changes. `defaults` and `sleeper` carry the
// training conversation's saved requests and waits; all three must outlive the sheet.
QDialog *makeAgentRulesSheet(AppModel &model, Defaults &defaults, Sleeper &sleeper,
    AccountDirector agent, QString language, QWidget *parent = nullptr);

} // namespace tessary
