/*
 * Keeps the state of one film workspace (selected film, messages, composer, health, director, new
 * film) and announces changes through signals shared by groups of values. The work itself is done
 * by callbacks in m_steps, each checked for presence before it is called. After start(), four
 * keyed tasks run the brief hand-over, the film load, the decisions read and the outage retry, and
 * setters start them again when their input changes. Selecting a film starts its load, the loaded
 * messages go through setMessages, and that starts the decisions read. Coroutines hold a QPointer
 * to this object, because it can be destroyed while they are suspended.
 */
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatEnvironment.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"

namespace tessary {

StoryChatWorkspaceState::StoryChatWorkspaceState(AppModel &model, StoryChatWorkspaceInputs inputs, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_inputs(std::move(inputs))
{
    const AppEnvironment &environment = model.environment();
    // The one store every feature of the program writes to (the brief hand-over, spend rules and directors too).
    m_defaults = environmentDefaults(environment);
    // The helpers built below receive *m_defaults and *m_sleeper, so both have to be set before
    // the first of them is created.
    m_sleeper = environmentSleeper(environment);
    m_bootClock = environmentBootClock(environment);

    m_navigationState = new StoryChatNavigationState(this);
    m_session = new StoryChatSession(*m_defaults, *m_sleeper, this);
    m_session->setSavedWork(&model.savedWork());
    m_compacting = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    m_agentRun = new AgentRunState(this);
    m_idea = new StoryChatIdeaState(*m_defaults, m_bootClock, *m_sleeper, this);
    m_decisions = new DirectorDecisions(*m_defaults, *m_sleeper, this);
    m_decisions->setSavedWork(&model.savedWork());
    // A held decision resolved elsewhere (Activity): the film's decisions are read again.
    connect(m_decisions, &DirectorDecisions::resolvedElsewhere, this, [this] {
        // The step may not be installed; then the resolved decision changes nothing here.
        if (!m_steps.refreshDecisions)
            return;
        QStringList ids;
        for (const StoryChatMessage &message : m_messages)
            ids << message.id;
        // Runs detached with a default token, so cancelling m_decisionsTask does not stop this
        // read.
        QCoro::connect(m_steps.refreshDecisions(ids, {}), this, [] {});
    });
    m_scopeWatch = new AccountScopeWatch(model, this);
    // Listeners hear of the new account before its hand-over task starts. Before start() has run,
    // only the signal has an effect.
    connect(m_scopeWatch, &AccountScopeWatch::scopeChanged, this, [this] {
        emit accountChanged();
        startAccountTask();
    });
}

// Reloads the thread list first, then looks the film up in it, so the answer reflects the list
// after the reload. Gives nothing when this object went away during the reload, when there are no
// lists, or when the lookup finds no film. The id is taken by value because a reference could
// dangle across the suspension.
QCoro::Task<std::optional<StoryChatConversation>> StoryChatWorkspaceState::relistedFilm(QString threadID)
{
    QPointer<StoryChatWorkspaceState> self(this);
    if (m_steps.reloadThreads)
        co_await m_steps.reloadThreads();
    if (!self)
        co_return std::nullopt;
    const StoryChatLists *lists = StoryChatLists::of(model());
    co_return lists ? lists->storyChatFilm(threadID) : std::nullopt;
}

StoryChatWorkspaceState::~StoryChatWorkspaceState()
{
    m_accountTask.cancel();
    m_filmTask.cancel();
    m_decisionsTask.cancel();
    m_outageTask.cancel();
}

void StoryChatWorkspaceState::start()
{
    if (m_started)
        return;
    // Must be set before the four calls below, since each of them returns at once while it is
    // false.
    m_started = true;
    startAccountTask();
    startFilmTask();
    startDecisionsTask();
    startOutageTask();
}

void StoryChatWorkspaceState::startAccountTask()
{
    if (!m_started)
        return;
    QPointer<StoryChatWorkspaceState> self(this);
    m_accountTask.start(accountScope(), [self](CancellationToken token) -> QCoro::Task<> {
        if (!self || !self->m_steps.handOverBrief)
            co_return;
        // The callback is copied into the coroutine's frame, so it stays alive through the await
        // even if m_steps is replaced or this object is destroyed. The other tasks do the same.
        const auto step = self->m_steps.handOverBrief;
        co_await step(token);
    });
}

void StoryChatWorkspaceState::startFilmTask()
{
    if (!m_started)
        return;
    // With no film there is nothing to load: a running load is cancelled, and the messages already
    // held are left as they are.
    if (!m_selected) {
        m_filmTask.cancel();
        return;
    }
    // A copy, because the selection can change while the load is running.
    const StoryChatConversation opened = *m_selected;
    QPointer<StoryChatWorkspaceState> self(this);
    m_filmTask.start(
        opened.id,
        [self, opened](CancellationToken token) -> QCoro::Task<std::vector<StoryChatMessage>> {
            // Without a loader the result is an empty list, handled by the callback below like a
            // loaded one.
            if (!self || !self->m_steps.loadSelectedFilm)
                co_return std::vector<StoryChatMessage>{};
            const auto load = self->m_steps.loadSelectedFilm;
            co_return co_await load(opened, token);
        },
        [self](std::vector<StoryChatMessage> messages) {
            if (self)
                self->setMessages(std::move(messages));
        });
}

void StoryChatWorkspaceState::startDecisionsTask()
{
    if (!m_started)
        return;
    QStringList ids;
    for (const StoryChatMessage &message : m_messages)
        ids << message.id;
    // Keyed by the film as well as by its messages' ids.
    QStringList key = ids;
    // Two films that both have no messages yet would otherwise share one key. Film "f1" with
    // messages "a" and "b" gives the key f1, a, b, while the step itself still receives only a, b.
    key.prepend(m_selected ? m_selected->id : QString());
    QPointer<StoryChatWorkspaceState> self(this);
    m_decisionsTask.start(key, [self, ids](CancellationToken token) -> QCoro::Task<> {
        if (!self || !self->m_steps.refreshDecisions)
            co_return;
        const auto step = self->m_steps.refreshDecisions;
        co_await step(ids, token);
    });
}

void StoryChatWorkspaceState::startOutageTask()
{
    if (!m_started)
        return;
    QPointer<StoryChatWorkspaceState> self(this);
    // Read once, so the task's key and the value given to the step agree. The step is started for
    // false as well as true and is told which it is.
    const bool outage = m_outage;
    m_outageTask.start(outage, [self, outage](CancellationToken token) -> QCoro::Task<> {
        if (!self || !self->m_steps.retryWhileOutage)
            co_return;
        const auto step = self->m_steps.retryWhileOutage;
        co_await step(outage, token);
    });
}

// Both saveStage overloads and storedStage build their key here; a change to the format makes
// stages stored earlier unreadable.
QString StoryChatWorkspaceState::stageKey(const QString &threadID)
{
    return QStringLiteral("storychat.stage.") + defaultsKeyPart(threadID);
}

// Empty when the model is gone, when it has no hub, or when the hub has no account. Sending,
// loading the idea and saving its settings all stop on an empty scope.
std::optional<QString> StoryChatWorkspaceState::accountScope() const
{
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    return hub ? hub->accountScope() : std::nullopt;
}

void StoryChatWorkspaceState::setSelected(std::optional<StoryChatConversation> film)
{
    // Compared before the move below overwrites the old film. Selecting an equal film still calls
    // both task starters, but emits no filmChanged.
    const bool changed = film != m_selected;
    m_selected = std::move(film);
    startFilmTask();
    // The cards of the messages shown belong to the film: a film selected after its messages were shown (its first
    // opening) reads them now.
    startDecisionsTask();
    if (changed)
        emit filmChanged();
}

// There is no equality check: each call starts the decisions task and emits, even for the same
// list.
void StoryChatWorkspaceState::setMessages(std::vector<StoryChatMessage> messages)
{
    m_messages = std::move(messages);
    startDecisionsTask();
    emit messagesChanged();
}

void StoryChatWorkspaceState::setBeforeID(std::optional<QString> beforeID)
{
    if (beforeID == m_beforeID)
        return;
    m_beforeID = std::move(beforeID);
    emit threadChanged();
}

// Both values are compared and stored together, so a change to both gives one threadChanged.
void StoryChatWorkspaceState::setContext(std::optional<qint64> tokens, bool heavy)
{
    if (tokens == m_contextTokens && heavy == m_contextHeavy)
        return;
    m_contextTokens = tokens;
    m_contextHeavy = heavy;
    emit threadChanged();
}

void StoryChatWorkspaceState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit openingChanged();
}

void StoryChatWorkspaceState::setOpeningThreadID(std::optional<QString> threadID)
{
    if (threadID == m_openingThreadID)
        return;
    m_openingThreadID = std::move(threadID);
    emit openingChanged();
}

void StoryChatWorkspaceState::setOpeningStalled(bool stalled)
{
    if (stalled == m_openingStalled)
        return;
    m_openingStalled = stalled;
    emit openingChanged();
}

void StoryChatWorkspaceState::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    // An error stored here did not come from a Retry; retryAfterOutage sets this flag itself.
    m_errorFromRetry = false;
    emit healthChanged();
}

void StoryChatWorkspaceState::setOutage(bool outage)
{
    // Noted before the equality check. During a Retry m_outage is usually still true, so a new
    // loss would return below unnoticed; this flag is how retryAfterOutage learns of it.
    if (outage)
        m_sawOutage = true;
    if (outage == m_outage)
        return;
    m_outage = outage;
    startOutageTask();
    emit healthChanged();
}

void StoryChatWorkspaceState::setSawOutage(bool saw)
{
    m_sawOutage = saw;
}

void StoryChatWorkspaceState::reportLostConnection(quint64 sentInRound)
{
    // A failure of a request sent before the latest Retry says nothing about the connection now.
    // With m_retryRound at 3, a request sent in round 2 is ignored and one sent in round 3 reports
    // an outage.
    if (sentInRound < m_retryRound)
        return;
    setOutage(true);
}

void StoryChatWorkspaceState::setMessageText(QString text)
{
    if (text == m_messageText)
        return;
    m_messageText = std::move(text);
    emit composerChanged();
}

void StoryChatWorkspaceState::setAttachments(std::vector<StoryChatAttachment> attachments)
{
    if (attachments == m_attachments)
        return;
    m_attachments = std::move(attachments);
    emit composerChanged();
}

void StoryChatWorkspaceState::setQuotingMessage(std::optional<PendingChatMessage> message)
{
    // Only the first message takes its thread from the selection and counts as the composer's.
    // Replacing a message that is already waiting keeps its thread and source, even if another
    // film has been selected since.
    if (message && !m_quotingMessage) {
        m_quotingThreadID = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt;
        m_quotingSource = StoryChatTextSource::composer;
    }
    if (!message)
        m_quotingThreadID.reset();
    m_quotingMessage = std::move(message);
    emit composerChanged();
}

// Unlike the other overload, this one overwrites the thread and source even when a message is
// already waiting.
void StoryChatWorkspaceState::setQuotingMessage(PendingChatMessage message, std::optional<QString> threadID,
    StoryChatTextSource source)
{
    m_quotingMessage = std::move(message);
    m_quotingThreadID = std::move(threadID);
    m_quotingSource = source;
    emit composerChanged();
}

void StoryChatWorkspaceState::dropQuotingMessage()
{
    if (!m_quotingMessage)
        return;
    // A button's text was never the composer's: the composer stays as the person left it.
    if (m_quotingSource == StoryChatTextSource::composer && m_messageText.isEmpty())
        m_messageText = m_quotingMessage->content;
    m_quotingMessage.reset();
    m_quotingThreadID.reset();
    emit composerChanged();
}

void StoryChatWorkspaceState::setAgent(std::optional<AccountDirector> agent)
{
    m_agent = std::move(agent);
    emit directorChanged();
}

void StoryChatWorkspaceState::setAgentError(std::optional<QString> error)
{
    m_agentError = std::move(error);
    emit directorChanged();
}

void StoryChatWorkspaceState::setAgentLoading(bool loading)
{
    if (loading == m_agentLoading)
        return;
    m_agentLoading = loading;
    emit directorChanged();
}

void StoryChatWorkspaceState::setDraft(std::optional<DirectorBriefDraft> draft)
{
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    emit newFilmChanged();
}

void StoryChatWorkspaceState::setDirectionStyle(std::optional<QString> style)
{
    if (style == m_directionStyle)
        return;
    m_directionStyle = std::move(style);
    emit newFilmChanged();
}

void StoryChatWorkspaceState::setMakingNewFilm(bool making)
{
    if (making == m_makingNewFilm)
        return;
    m_makingNewFilm = making;
    emit newFilmChanged();
}

void StoryChatWorkspaceState::consumeBrief()
{
    if (!m_inputs.brief)
        return;
    // Cleared before the callback runs, so a nested call finds no brief and the callback runs once
    // per brief.
    m_inputs.brief.reset();
    if (m_inputs.onBriefConsumed)
        m_inputs.onBriefConsumed();
}

void StoryChatWorkspaceState::setWindowActive(bool active)
{
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    emit windowStateChanged();
}

void StoryChatWorkspaceState::saveStage(StoryChatStage stage)
{
    // The thread open in navigation and the selected film are handled separately: either can be
    // absent, and the stage is stored under the selected film's id.
    if (const std::optional<QString> &thread = m_navigationState->threadID())
        m_navigationState->open(*thread, stage);
    if (m_selected)
        m_defaults->setValue(stageKey(m_selected->id), storyChatStageRawValue(stage));
}

void StoryChatWorkspaceState::saveStage(const QString &threadID, StoryChatStage stage)
{
    // Navigation moves only if this thread is the one open, but the stage is stored in either
    // case, ready for the thread's next opening.
    if (m_navigationState->threadID() == threadID)
        m_navigationState->open(threadID, stage);
    m_defaults->setValue(stageKey(threadID), storyChatStageRawValue(stage));
}

StoryChatStage StoryChatWorkspaceState::storedStage(const QString &threadID) const
{
    // A thread with no stored stage, or with a value that matches no stage, starts at idea.
    return storyChatStageFromRawValue(m_defaults->string(stageKey(threadID))).value_or(StoryChatStage::idea);
}

// Reconnects, then fills in only what is lacking, and clears the outage only if no step threw and
// no loss was reported on the way. m_recovering is true throughout, so a second call meanwhile
// returns at once.
QCoro::Task<> StoryChatWorkspaceState::retryAfterOutage()
{
    if (m_recovering)
        co_return;
    QPointer<StoryChatWorkspaceState> self(this);
    // Raised before any step runs, so late failures of older requests fall below the round and
    // reportLostConnection drops them.
    ++m_retryRound;
    m_recovering = true;
    // Cleared so that only losses seen during this attempt count at the checks below.
    m_sawOutage = false;
    emit healthChanged();
    const StoryChatWorkspaceSteps steps = m_steps;
    std::exception_ptr failure;
    try {
        if (steps.reconnectWorkspace)
            co_await steps.reconnectWorkspace();
        if (!self)
            co_return;
        const StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
        // Films already listed are kept; the threads are read again only when there is no list or
        // it is empty.
        if ((!lists || lists->storyChatFilms().empty()) && steps.reloadThreads) {
            co_await steps.reloadThreads();
            if (!self)
                co_return;
        }
        // Skipped once a loss has been seen, and when a director is held without an error.
        if (!m_sawOutage && (!m_agent || m_agentError) && steps.loadAgent) {
            co_await steps.loadAgent();
            if (!self)
                co_return;
        }
    } catch (...) {
        // Only stored here: the object may be gone when a step throws, so self is checked before
        // any member is touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A step that failed ends the Retry as a lost connection does: the banner stays and Retry can be pressed
        // again. Its text goes to the error line, unless the connection was lost or the Retry was cancelled.
        if (!isCancellation(failure) && !MCPClientError::isConnectionLost(failure)) {
            // Written directly, because setError would clear the retry flag and emit while
            // m_recovering is still true.
            m_error = actionFailureMessage(failure);
            m_errorFromRetry = true;
        }
        m_recovering = false;
        emit healthChanged();
        co_return;
    }
    // A step can report a loss without throwing. m_outage is left untouched, so the Retry ends
    // without declaring recovery.
    if (m_sawOutage) {
        m_recovering = false;
        emit healthChanged();
        co_return;
    }
    // Not awaited: the Retry finishes without waiting for the film to be restored.
    if (steps.restoreFilm)
        QCoro::connect(steps.restoreFilm(), this, [] {});
    m_error.reset();
    m_errorFromRetry = false;
    m_outage = false;
    m_recovering = false;
    // Comes after m_outage is cleared, because the task takes its key and argument from that
    // value.
    startOutageTask();
    emit healthChanged();
}

// Needs a film and an account, no message still waiting, an idle session, and idea settings that
// are neither being saved, pending nor edited without saving.
bool StoryChatWorkspaceState::canSend() const
{
    if (!m_selected || !accountScope())
        return false;
    if (m_quotingMessage)
        return false;
    if (m_session->pending() || m_session->running())
        return false;
    return !m_idea->saving() && !m_idea->pending() && !m_idea->hasUnsavedChanges();
}

void StoryChatWorkspaceState::setDockPanel(std::optional<StoryChatDockPanel> panel)
{
    if (panel == m_dockPanel)
        return;
    m_dockPanel = panel;
    emit dockChanged();
}

// True means the message was handed to the send step, not that it arrived. On false nothing has
// changed, so the caller's text and attachments remain.
bool StoryChatWorkspaceState::send(const QString &text, StoryChatTextSource source)
{
    const std::optional<QString> scope = accountScope();
    // Without the priced road the text would leave the composer and go nowhere.
    if (!m_steps.sendMessage || !scope || !m_selected || !canSend())
        return false;
    // A copy made before the composer is cleared, so the text survives even if the caller passed
    // m_messageText itself.
    const QString trimmed = text.trimmed();
    QStringList imageIDs;
    // Text from any other source carries no images and leaves the composer's attachments alone.
    if (source == StoryChatTextSource::composer) {
        for (const StoryChatAttachment &attachment : m_attachments) {
            if (attachment.uploadedID)
                imageIDs << *attachment.uploadedID;
        }
    }
    // From here canSend() is false, so a second send is refused while this message waits.
    m_quotingMessage = PendingChatMessage::make(trimmed);
    m_quotingThreadID = m_selected->id;
    m_quotingSource = source;
    if (source == StoryChatTextSource::composer) {
        m_messageText.clear();
        if (!imageIDs.isEmpty()) {
            // Only what was sent is removed. Of three attachments with two uploaded, those two go
            // with the message and the third stays in the composer.
            std::erase_if(m_attachments, [&](const StoryChatAttachment &attachment) {
                return attachment.uploadedID && imageIDs.contains(*attachment.uploadedID);
            });
        }
    }
    emit composerChanged();
    // A message without images passes no list at all rather than an empty one.
    QCoro::connect(m_steps.sendMessage(*m_selected, *scope, trimmed,
                       imageIDs.isEmpty() ? std::nullopt : std::optional<QStringList>(imageIDs)),
        this, [] {});
    return true;
}

WorkspaceToolCaller StoryChatWorkspaceState::workspaceToolCaller(const QString &scope) const
{
    // Dereferences m_model, so callers first check accountScope(), which is empty once the model
    // is gone. The hub is held weakly because the returned function can outlive it.
    QPointer<WorkspaceToolHub> hub(WorkspaceToolHub::of(*m_model));
    return [hub, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        // A vanished hub ends the call as a cancellation, which callers can tell apart from a
        // failed tool call. The scope was fixed when the function was made, so a later account
        // switch does not redirect it.
        if (!hub)
            throw CancellationError();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
}

QCoro::Task<> StoryChatWorkspaceState::loadIdea(bool force)
{
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_selected)
        co_return;
    const QString account = *scope;
    WorkspaceToolCaller call = workspaceToolCaller(account);
    // A film whose project has no id passes no project, rather than an empty id.
    const std::optional<QString> projectID =
        m_selected->project.id.isEmpty() ? std::nullopt : std::optional<QString>(m_selected->project.id);
    // A forced load reads everything again quietly over what is shown; a plain one shows its progress.
    co_await m_idea->load(account, m_selected->id, projectID, force, std::move(call));
}

QCoro::Task<> StoryChatWorkspaceState::saveIdeaSettings()
{
    const std::optional<QString> scope = accountScope();
    // Returns quietly without an account or film; the edited settings are not touched.
    if (!scope || !m_selected)
        co_return;
    co_await m_idea->saveSettings(m_selected->id, workspaceToolCaller(*scope));
}

} // namespace tessary
