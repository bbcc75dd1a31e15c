#include "Tessary/directors/AccountDirectorPicker.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString countText(const char *label, const std::optional<qint64> &count)
{
    return mcp::fillFormat(mcp::clientText(label), {count ? QString::number(*count) : QStringLiteral("—")});
}

} // namespace

QString agentCountsText(const AccountDirector &director)
{
    QStringList parts{countText("Rules: %@", director.rules)};
    if (!director.isAvailable)
        parts << countText("Lessons: %@", director.lessons) << countText("Films: %@", director.films);
    return parts.join(QStringLiteral("   "));
}

AgentRulesSheet agentRulesSheet(const AccountDirector &director)
{
    return director.isAvailable ? AgentRulesSheet::availableCard : AgentRulesSheet::passportEditor;
}

AccountDirectorPickerState::AccountDirectorPickerState(std::function<std::optional<QString>()> currentScope,
    ToolCall call, Select select, std::optional<QString> currentID, QObject *parent)
    : QObject(parent)
    , m_currentScope(std::move(currentScope))
    , m_call(std::move(call))
    , m_select(std::move(select))
    , m_currentID(std::move(currentID))
{
}

QCoro::Task<> AccountDirectorPickerState::load()
{
    QPointer<AccountDirectorPickerState> self(this);
    const int generation = ++m_generation;
    m_agents.clear();
    m_failure.reset();
    m_loading = true;
    emit changed();
    const auto scope = m_currentScope();
    if (!scope) {
        m_failure = mcp::clientText("Connect your Vemaris account to choose a director.");
        m_loading = false;
        emit changed();
        co_return;
    }
    std::optional<JSONValue::Object> answer;
    std::exception_ptr failure;
    try {
        auto listing = m_call(QStringLiteral("list_agents"), {}, *scope);
        answer = co_await listing;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load owns the sheet; an answer for another account never reaches it.
    if (!self || generation != m_generation)
        co_return;
    const bool sameAccount = m_currentScope() == scope;
    if (sameAccount && answer) {
        if (const JSONValue::Array *entries = JSONValue(*answer)["agents"].asArray()) {
            for (const JSONValue &entry : *entries) {
                if (auto director = AccountDirector::fromJSON(entry, false))
                    m_agents.push_back(std::move(*director));
            }
        }
    }
    if (sameAccount && failure && !isCancellation(failure))
        m_failure = actionFailureMessage(failure);
    m_loading = false;
    emit changed();
}

QCoro::Task<bool> AccountDirectorPickerState::choose(AccountDirector director)
{
    if (m_saving)
        co_return false;
    QPointer<AccountDirectorPickerState> self(this);
    m_saving = true;
    m_failure.reset();
    emit changed();
    std::exception_ptr failure;
    try {
        auto selecting = m_select(std::move(director));
        co_await selecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure)
        m_failure = actionFailureMessage(failure);
    m_saving = false;
    emit changed();
    co_return !failure;
}

AccountDirectorPicker::AccountDirectorPicker(AppModel &model, std::optional<QString> currentID,
    std::optional<QString> direction, AccountDirectorPickerState::Select select, QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    resize(560, 560);
    m_state = new AccountDirectorPickerState(
        accountScopeReader(model), workspaceToolCall(model), std::move(select), std::move(currentID), this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *header = new QHBoxLayout();
    auto *title = new QLabel(mcp::clientText("Choose a director"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(17);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    m_close = new QPushButton(mcp::clientText("Close"), this);
    header->addWidget(m_close);
    layout->addLayout(header);
    if (direction) {
        layout->addWidget(new QLabel(*direction, this));
        auto *hint = new QLabel(mcp::clientText("No specialist agent is assigned to this direction yet. Choose a director "
                                                "from your account; we will not substitute one automatically."),
            this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    m_failure = new QLabel(this);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_failure);
    m_retry = new QPushButton(mcp::clientText("Retry"), this);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    m_list = new QListWidget(this);
    m_list->setSpacing(4);
    layout->addWidget(m_list, 1);
    m_notice = new QLabel(this);
    m_notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_notice);

    connect(m_close, &QPushButton::clicked, this, &AccountDirectorPicker::reject);
    connect(m_retry, &QPushButton::clicked, this, &AccountDirectorPicker::startLoad);
    connect(m_state, &AccountDirectorPickerState::changed, this, &AccountDirectorPicker::refresh);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const size_t index = size_t(m_list->row(item));
        if (m_state->saving() || index >= m_state->agents().size())
            return;
        AccountDirectorPickerState *state = m_state;
        m_choice.start([state, director = m_state->agents()[index]](CancellationToken) { return state->choose(director); },
            [this](bool chosen) {
                if (chosen)
                    done(QDialog::Accepted);
            });
    });
    auto *watch = new AccountScopeWatch(model, this);
    connect(watch, &AccountScopeWatch::scopeChanged, this, &AccountDirectorPicker::startLoad);
    refresh();
}

void AccountDirectorPicker::startLoad()
{
    AccountDirectorPickerState *state = m_state;
    m_load.start([state](CancellationToken) { return state->load(); });
}

void AccountDirectorPicker::refresh()
{
    m_list->clear();
    for (const AccountDirector &director : m_state->agents()) {
        QString text = director.name + u'\n' + agentCountsText(director);
        if (director.isDefault)
            text += u'\n' + mcp::clientText("Account default");
        if (director.id == m_state->currentID())
            text += QStringLiteral("  ✓");
        auto *item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, director.id);
    }
    m_list->setEnabled(!m_state->saving());
    m_close->setEnabled(!m_state->saving());
    m_retry->setEnabled(!m_state->saving());
    m_retry->setVisible(m_state->failure().has_value());
    m_failure->setVisible(m_state->failure().has_value());
    m_failure->setText(m_state->failure().value_or(QString()));
    if (m_state->loading())
        m_notice->setText(mcp::clientText("Loading account agents…"));
    else if (m_state->saving())
        m_notice->setText(mcp::clientText("Connecting director…"));
    else if (m_state->showsEmptyNotice())
        m_notice->setText(mcp::clientText("No agents are available in this account yet."));
    else
        m_notice->clear();
}

void AccountDirectorPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    startLoad();
}

void AccountDirectorPicker::reject()
{
    if (!m_state->saving())
        QDialog::reject();
}

void AccountDirectorPicker::closeEvent(QCloseEvent *event)
{
    if (m_state->saving()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tessary
