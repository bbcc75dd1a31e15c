/*
 * Runs the choice of a director from listing to saving. Showing the dialog, pressing Retry or a
 * change of account scope starts the state's load(), and a click on a row starts its choose().
 * Both write into AccountDirectorPickerState and emit changed(), on which refresh() redraws rows,
 * buttons and notice from that state. The saving flag set in choose() locks the list and makes
 * reject() and closeEvent() refuse until the select operation ends; success closes the dialog as
 * accepted.
 */
#include "Tessary/directors/AccountDirectorPicker.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// An absent count becomes a dash while a count of zero is printed as 0, so unknown and none stay
// distinct.
QString countText(const char *label, const std::optional<qint64> &count)
{
    return mcp::fillFormat(mcp::clientText(label), {count ? QString::number(*count) : QStringLiteral("—")});
}

} // namespace

QString agentCountsText(const AccountDirector &director)
{
    QStringList parts{countText("Rules: %@", director.rules)};
    // With rules 3, no lesson count and films 2, the English line reads "Rules: 3   Lessons: —
    // Films: 2"; a director with isAvailable set stops after the rules.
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
    // Raised before the scope is checked, so a load that ends early for want of an account still
    // outdates the one in flight. If load 1 is waiting when load 2 starts, m_generation is 2 and
    // load 1 returns without touching the list.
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
    // The scope is read a second time because it can change during the wait. Asked for one account
    // and answered under another, the load shows neither the directors nor the error.
    const bool sameAccount = m_currentScope() == scope;
    if (sameAccount && answer) {
        if (const JSONValue::Array *entries = JSONValue(*answer)["agents"].asArray()) {
            for (const JSONValue &entry : *entries) {
                if (auto director = AccountDirector::fromJSON(entry, false))
                    m_agents.push_back(std::move(*director));
            }
        }
    }
    // Cancellation is not reported as a failure, so it brings up neither the failure text nor
    // Retry.
    if (sameAccount && failure && !isCancellation(failure))
        m_failure = actionFailureMessage(failure);
    m_loading = false;
    emit changed();
}

// A failed select does not throw out of here: its message goes to m_failure and the result is
// false, which keeps the sheet open for another try.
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
    // The state can be destroyed while select runs. The outcome is then still returned, but no
    // member may be touched.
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
    setAccessibleName(mcp::clientText("Choose a director"));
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
    // Return is a row's (it chooses the row it is on), never Close's.
    m_close->setAutoDefault(false);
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
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_list->setAccessibleName(mcp::clientText("Choose a director"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(4);
    // The stretch stays the last item of the column and pushes the rows to the top; rebuildRows()
    // inserts in front of it.
    m_listColumn->addStretch(1);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);
    m_notice = new QLabel(this);
    m_notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_notice);

    connect(m_close, &QPushButton::clicked, this, &AccountDirectorPicker::reject);
    connect(m_retry, &QPushButton::clicked, this, &AccountDirectorPicker::startLoad);
    connect(m_state, &AccountDirectorPickerState::changed, this, &AccountDirectorPicker::refresh);
    auto *watch = new AccountScopeWatch(model, this);
    connect(watch, &AccountScopeWatch::scopeChanged, this, &AccountDirectorPicker::startLoad);
    // Run once by hand, as no changed() has arrived yet; m_loading starts as true, so the loading
    // notice is set before the first load.
    refresh();
}

void AccountDirectorPicker::startLoad()
{
    AccountDirectorPickerState *state = m_state;
    m_load.start([state](CancellationToken) { return state->load(); });
}

void AccountDirectorPicker::choose(const QString &id)
{
    const std::vector<AccountDirector> &agents = m_state->agents();
    const auto director = std::find_if(agents.begin(), agents.end(), [&](const AccountDirector &each) { return each.id == id; });
    if (m_state->saving() || director == agents.end())
        return;
    AccountDirectorPickerState *state = m_state;
    // The director is copied into the lambda because load() clears m_agents, which would leave a
    // reference into that list dangling while the choice runs.
    m_choice.start([state, chosen = *director](CancellationToken) { return state->choose(chosen); },
        [this](bool chosen) {
            if (chosen)
                done(QDialog::Accepted);
        });
}

void AccountDirectorPicker::rebuildRows()
{
    // A text key of what the rows show: the current id, then one line per director with id, name,
    // counts and a star for the default. Anything new that a row displays has to enter this key
    // too, or a change in it would leave the old rows standing.
    QString shown = m_state->currentID().value_or(QString());
    for (const AccountDirector &director : m_state->agents())
        shown += u'\n' + director.id + u'\t' + director.name + u'\t' + agentCountsText(director) + (director.isDefault ? u'*' : u' ');
    if (shown == m_rowsShown)
        return;
    m_rowsShown = shown;
    // A row may be the one whose click is under way: it goes once the event is over.
    for (QPushButton *row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const AccountDirector &director : m_state->agents()) {
        QStringList details{agentCountsText(director)};
        if (director.isDefault)
            details << mcp::clientText("Account default");
        const bool current = director.id == m_state->currentID();
        if (current)
            details << mcp::clientText("Current director");
        auto *row = new QPushButton(director.name + u'\n' + details.first()
                + (director.isDefault ? u'\n' + mcp::clientText("Account default") : QString())
                + (current ? QStringLiteral("  ✓") : QString()),
            m_list);
        row->setAccessibleName(director.name);
        row->setAccessibleDescription(details.join(QStringLiteral(", ")));
        row->setAutoDefault(true);
        row->installEventFilter(this);
        // The id is captured by value, since director refers into a list that the next load
        // clears.
        connect(row, &QPushButton::clicked, this, [this, id = director.id] { choose(id); });
        // The index count() - 1 is the stretch's place, so a row lands after the earlier rows and
        // before the stretch.
        m_listColumn->insertWidget(m_listColumn->count() - 1, row);
        // Shown now (not once the layout gets to it): the keyboard is put on a row at once.
        row->show();
        m_rows.push_back(row);
    }
    // The keyboard starts on the current director's row, else the first.
    const auto current = std::find_if(m_state->agents().begin(), m_state->agents().end(),
        [&](const AccountDirector &each) { return each.id == m_state->currentID(); });
    // m_rows follows the order of agents(), so one index serves both: a current director third in
    // the list gives index 2, a missing one gives index 0. Focus is left alone while the dialog is
    // hidden.
    if (!m_rows.empty() && isVisible())
        m_rows[current == m_state->agents().end() ? 0 : std::size_t(current - m_state->agents().begin())]->setFocus(Qt::OtherFocusReason);
}

void AccountDirectorPicker::refresh()
{
    rebuildRows();
    m_list->setEnabled(!m_state->saving());
    m_close->setEnabled(!m_state->saving());
    m_retry->setEnabled(!m_state->saving());
    m_retry->setVisible(m_state->failure().has_value());
    m_failure->setVisible(m_state->failure().has_value());
    m_failure->setText(m_state->failure().value_or(QString()));
    // The order matters: loading is tested before saving, and the empty notice comes last, so an
    // empty list is not announced while work is under way.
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

// Both the Close button and Escape arrive here, so one check holds the dialog open during a save.
void AccountDirectorPicker::reject()
{
    if (!m_state->saving())
        QDialog::reject();
}

bool AccountDirectorPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down step through the list and stop at its ends (a button's own arrows would leave it for Close).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const auto row = std::find(m_rows.begin(), m_rows.end(), watched);
        if (row != m_rows.end() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            // With three rows, Down on the second goes to the third, and Down on the third gives
            // the focus to that same row. The key counts as handled either way.
            const auto to = key == Qt::Key_Up ? (row == m_rows.begin() ? row : row - 1) : (row + 1 == m_rows.end() ? row : row + 1);
            (*to)->setFocus(key == Qt::Key_Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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
