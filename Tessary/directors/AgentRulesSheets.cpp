/*
 * Builds the sheet that shows a director's rules, choosing between a read-only card and the
 * passport editor. The passport route also carries a callback that opens a training window, whose
 * estimates, tool calls and saved receipts all go through the same app model. The sheet and the
 * training window both close when the account scope changes. The sheet is returned without being
 * shown, while the training window shows itself.
 */
#include "Tessary/directors/AgentRulesSheets.h"

#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/AgentPassportView.h"
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/directors/AgentTrainingView.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSendDecision.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

// The watch is the dialog's child and the dialog is also the connection's context, so both end
// with the dialog and the captured pointer is never used after it. A scope change ends the dialog
// as Rejected, the same result as its Close button on the read-only card.
void closeWhenAccountChanges(QDialog *dialog, AppModel &model)
{
    auto *watch = new AccountScopeWatch(model, dialog);
    QObject::connect(watch, &AccountScopeWatch::scopeChanged, dialog, [dialog] { dialog->done(QDialog::Rejected); });
}

// The payload is read from m_agent because the parameter has already been moved from. A missing
// manner becomes an empty string there.
AvailableAgentRulesView::AvailableAgentRulesView(AccountDirector agent, QWidget *parent)
    : QDialog(parent)
    , m_agent(std::move(agent))
    , m_payload{{QStringLiteral("manner"), JSONValue(m_agent.manner.value_or(QString()))}}
{
    setWindowModality(Qt::WindowModal);
    // Named by its title, the director's name (a screen reader reads it as the sheet's name).
    setWindowTitle(m_agent.name);
    resize(640, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *header = new QHBoxLayout();
    auto *name = new QLabel(m_agent.name, this);
    name->setFont(uiFont(17, QFont::DemiBold));
    name->setWordWrap(true);
    header->addWidget(name, 1);
    auto *close = new TessaryButton(ButtonKind::secondary, mcp::clientText("Close"), this);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    // A missing manner and an empty one are treated alike: no label is added, so the counts follow
    // the header directly.
    if (const QString manner = m_agent.manner.value_or(QString()); !manner.isEmpty()) {
        auto *text = new QLabel(manner, this);
        text->setFont(uiFont(13));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }
    auto *counts = new QLabel(agentCountsText(m_agent), this);
    counts->setFont(uiFont(12));
    counts->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(counts);
    layout->addStretch(1);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The defaults and sleeper are captured by reference for later training windows, so they must
// outlive the sheet and those windows. The language is used only by the passport editor.
QDialog *makeAgentRulesSheet(AppModel &model, Defaults &defaults, Sleeper &sleeper, AccountDirector agent,
    QString language, QWidget *parent)
{
    QDialog *sheet = nullptr;
    // The kind is decided before either branch moves the agent away.
    if (agentRulesSheet(agent) == AgentRulesSheet::availableCard) {
        sheet = new AvailableAgentRulesView(std::move(agent), parent);
    } else {
        // The callback runs long after this function returns, so it holds the model weakly and
        // opens nothing once the model is gone.
        QPointer<AppModel> modelPointer(&model);
        // The training window is the window's, as the sheet is: it goes with it.
        QPointer<QWidget> owner(parent ? parent->window() : nullptr);
        auto openTraining = [modelPointer, owner, &defaults, &sleeper](const QString &agentID, const QString &name) -> QDialog * {
            if (!modelPointer)
                return nullptr;
            // This is a plain function handing on the lists' task, not a coroutine, so with no
            // model or lists the cancellation is thrown at the call itself, before there is a task
            // to await.
            auto estimate = [modelPointer](QString threadID, QString content, QString opID) -> QCoro::Task<MessageEstimate> {
                StoryChatLists *lists = modelPointer ? StoryChatLists::of(*modelPointer) : nullptr;
                if (!lists)
                    throw CancellationError();
                return lists->estimateMessageAdmission(threadID, content, std::nullopt, std::nullopt, {}, opID);
            };
            auto *conversation = new AgentTrainingConversation(agentID, name, defaults, sleeper,
                accountScopeReader(*modelPointer), workspaceToolCall(*modelPointer), estimate);
            // A message is delivered at the estimate confirmed for it where the service's message tool takes one.
            conversation->setExpectedCostRule([modelPointer] {
                // The 1.0 is only a probe: the rule asks whether the current tools yield an
                // expected cost at all and discards the amount. Without a hub the answer is no.
                const WorkspaceToolHub *hub = modelPointer ? WorkspaceToolHub::of(*modelPointer) : nullptr;
                return hub && directorMessageExpectedCost(1.0, hub->workspaceTools()).has_value();
            });
            // Its paid message's receipt is kept with the program's others (Activity, across a quit).
            conversation->session().setSavedWork(&modelPointer->savedWork());
            auto *training = new AgentTrainingView(conversation, owner.data());
            training->setAttribute(Qt::WA_DeleteOnClose);
            closeWhenAccountChanges(training, *modelPointer);
            training->show();
            return training;
        };
        sheet = new AgentPassportView(makePassportEditor(model, std::move(agent), std::move(language)), openTraining, parent);
    }
    closeWhenAccountChanges(sheet, model);
    keepWithinRoom(sheet);
    return sheet;
}

} // namespace tessary
