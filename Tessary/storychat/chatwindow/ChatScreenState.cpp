/*
 * Keeps the state behind a story chat window and runs its requests: the thread list, the open
 * conversation, the composer and the director's decisions. Once started, it reads the signed-in
 * account's threads and models, opens one thread, and from then on each setter signals the view
 * only when a value really changed. A message travels from send() through quoteAndSend(), which
 * prices it and may wait for confirmSend(), to submitOutgoing() and runSession(); the command a
 * decision returns joins that path at submitCommand(). Work that waits on the service checks
 * afterwards that this object still exists, and where an answer could reach the wrong conversation
 * it also compares the account serial, thread or intent. The busy flag keeps an opening, a page of
 * earlier messages and the rest of a long message from overlapping.
 */
#include "Tessary/storychat/chatwindow/ChatScreenState.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storychat/StoryChatDecisionRequest.h"
#include "Tessary/storychat/StoryChatEnvironment.h"
#include "Tessary/storychat/StoryChatSendDecision.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/ui/ShellRequests.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

// One page of a thread as the read tool gives it; throws what the call throws.
QCoro::Task<StoryChatThreadPage> readThreadPage(StoryChatLists &lists, JSONValue::Object arguments)
{
    // The lists are held by reference across the wait, so the caller has to pass an object that
    // outlives the call.
    const JSONValue::Object reply
        = co_await lists.callStoryChatReadTool(QStringLiteral("storychat_read_thread"), std::move(arguments));
    co_return StoryChatThreadPage::fromReply(reply);
}

} // namespace

// Builds the helpers and their connections but reads nothing from the service; that waits for
// start(). The store and the sleeper are fetched first because the session, the decisions, the
// idea state and the compaction are all constructed from them.
ChatScreenState::ChatScreenState(AppModel &model, std::optional<QString> initialThreadID, Actions actions,
    QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_initialThreadID(std::move(initialThreadID))
    , m_actions(std::move(actions))
{
    // An empty id counts as no id, so that loadAccount() needs only the one test before it
    // searches the list for the thread.
    if (m_initialThreadID && m_initialThreadID->isEmpty())
        m_initialThreadID.reset();
    const AppEnvironment &environment = model.environment();
    // The program's one store: the pins, the session's saved request and the receipts are shared with every window.
    m_defaults = environmentDefaults(environment);
    m_sleeper = environmentSleeper(environment);
    m_bootClock = environmentBootClock(environment);

    // Its saved requests are its threads' own, apart from the film screen's and from other windows' threads.
    m_session = new StoryChatSession(*m_defaults, *m_sleeper, StoryChatSession::Records::perThread, this);
    m_session->setSavedWork(&model.savedWork());
    // The held message answered with its turn elsewhere (Activity): followed here as after its own delivery.
    connect(m_session, &StoryChatSession::deliveredElsewhere, this, [this] {
        // The coroutine is started without being awaited, since a signal handler cannot wait; its
        // result needs no handling because runSession() puts what happened into this object's
        // state.
        if (const std::optional<QString> scope = accountScope())
            QCoro::connect(runSession(*scope), this, [] {});
    });
    m_decisions = new DirectorDecisions(*m_defaults, *m_sleeper, this);
    m_decisions->setSavedWork(&model.savedWork());
    // A held decision resolved elsewhere (Activity): the thread's decisions are read again.
    connect(m_decisions, &DirectorDecisions::resolvedElsewhere, this, [this] {
        // Before start() nothing has been read, so there are no decisions on screen to bring up to
        // date.
        if (m_started)
            QCoro::connect(refreshDecisions({}), this, [] {});
    });
    // A priced choice names its price to a service that takes it, so that a changed price is refused, not charged.
    m_decisions->acceptsExpectedCost = [model = QPointer<AppModel>(&model)] {
        // The tools are looked up each time the question is asked, so the answer follows the tools
        // the hub has at that moment. Without a model or a hub the answer is no, and no price is
        // named.
        const WorkspaceToolHub *hub = model ? WorkspaceToolHub::of(*model) : nullptr;
        return hub && productionActionAcceptsExpectedCost(hub->workspaceTools());
    };
    m_idea = new StoryChatIdeaState(*m_defaults, m_bootClock, *m_sleeper, this);
    m_compacting = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    m_scopeWatch = new AccountScopeWatch(model, this);
    connect(m_scopeWatch, &AccountScopeWatch::scopeChanged, this, &ChatScreenState::accountChanged);

    // The director finished a turn in the open thread: its first page again (another thread's turn reloads nothing).
    connect(m_session, &StoryChatSession::completionChanged, this, [this] {
        // The completed thread is compared by id, because the selected value may since have been
        // replaced by a renamed copy of the same thread.
        const std::optional<QString> &completed = m_session->completedThreadID();
        if (completed && m_selected && *completed == m_selected->id)
            QCoro::connect(reloadSelected(), this, [] {});
    });
    // Uploading is a replaceable callable, so uploadAttachments() knows nothing of the storyboard.
    // The model is held weakly: when it or its editing object is gone, the upload fails with an
    // error that reaches the person like any other failure.
    uploadPicture = [model = QPointer<AppModel>(&model)](QString path) -> QCoro::Task<QString> {
        StoryboardEditing *editing = model ? StoryboardEditing::of(*model) : nullptr;
        if (!editing)
            throw MCPClientError::invalidResponse();
        const StoryboardEditing::UploadedPicture uploaded = co_await editing->uploadReferencePicture(std::move(path));
        co_return uploaded.imageID;
    };
    // Both signals change what canSend() answers, so they are passed on as the one signal the
    // composer listens to.
    for (const auto signal : {&StoryChatSession::pendingChanged, &StoryChatSession::runningChanged})
        connect(m_session, signal, this, &ChatScreenState::sendingChanged);
    // On a film's thread the Creativity of its settings is the manner the window sends.
    connect(m_idea, &StoryChatIdeaState::settingsChanged, this, [this] {
        // An empty creativity means the settings hold none, and the window keeps its own. The
        // comparison also avoids a needless signal when the change began in setCreativity() here
        // and the two values already agree.
        if (m_selected && m_selected->filmID && !m_idea->creativity().isEmpty() && m_creativity != m_idea->creativity()) {
            m_creativity = m_idea->creativity();
            emit composerChanged();
        }
    });
    if (StoryChatLists *chatLists = lists()) {
        connect(chatLists, &StoryChatLists::chatThreadsChanged, this, &ChatScreenState::listChanged);
        connect(chatLists, &StoryChatLists::archivedChatThreadsChanged, this, &ChatScreenState::listChanged);
    }
}

ChatScreenState::~ChatScreenState()
{
    // Cancelling tells both tasks to stop at their next check. They also hold this object through
    // a guarded pointer, which they test before they touch it.
    m_accountTask.cancel();
    m_decisionsTask.cancel();
}

// Gives null once the model is gone or has no lists, so each caller tests the result.
// loadAccount(), newChat() and rename() ask again after a wait instead of keeping the raw pointer
// across it.
StoryChatLists *ChatScreenState::lists() const
{
    return m_model ? StoryChatLists::of(*m_model) : nullptr;
}

// Without a value there is no account to act for, and the methods that call the service return
// without doing anything. A copy taken before a wait can be compared with a fresh one afterwards,
// as runSession() does.
std::optional<QString> ChatScreenState::accountScope() const
{
    return m_model ? AccountScopeWatch::currentScope(*m_model) : std::nullopt;
}

// The caller is made for one scope and passed along with the request, so work begun for an account
// keeps that account's scope even if another signs in while it runs.
WorkspaceToolCaller ChatScreenState::toolCaller(const QString &scope) const
{
    return hubToolCaller(QPointer<WorkspaceToolHub>(m_model ? WorkspaceToolHub::of(*m_model) : nullptr), scope);
}

void ChatScreenState::start()
{
    // A second call does nothing. The flag has to be set before the two tasks are started, because
    // both of them return at once while it is false.
    if (m_started)
        return;
    m_started = true;
    startAccountTask();
    startDecisionsTask();
}

void ChatScreenState::accountChanged()
{
    // Nothing of the account that was signed in stays on screen: the open thread, its messages, the price, the
    // error and the decisions go before the new account's list is read. An opening under way leaves what it reads.
    ++m_accountSerial;
    // Reads under way return without touching the flag once the serial has moved on, so it is
    // cleared here. Left set, it would make open() turn away the new account's first thread.
    setBusy(false);
    // The selection goes before the messages: emptying the messages starts a refresh of the
    // decisions, which must already find no thread selected. When there were no messages,
    // setMessages() returns early and starts none, which is why the decisions are also reset
    // directly below.
    setSelected(std::nullopt);
    setMessages({});
    // These fields are written directly and announced by the one threadChanged below, so the view
    // never draws a mixture of old and new values.
    m_beforeID.reset();
    m_contextTokens.reset();
    m_contextHeavy = false;
    m_compactNote.reset();
    m_estimate.reset();
    emit threadChanged();
    setError(std::nullopt);
    m_decisions->reset();
    m_idea->reset();
    setOutgoing(std::nullopt);
    setLastSent(std::nullopt);
    // A choice waiting for confirmation and a command not yet sent both belong to the earlier
    // account's thread, so neither may be confirmed or retried under the new one.
    m_pendingDecision.reset();
    m_heldCommand.reset();
    emit decisionChanged();
    // A message priced for the other account is not this one's to send.
    m_outgoingIntent.reset();
    m_confirming = false;
    m_spendNotice.clear();
    emit sendingChanged();
    // This comes last because loadAccount() opens a thread only while none is selected; with the
    // old selection still in place the new account would be left without an open conversation.
    startAccountTask();
}

void ChatScreenState::startAccountTask()
{
    // An account change before start() still clears the state, but reads nothing.
    if (!m_started)
        return;
    QPointer<ChatScreenState> self(this);
    m_accountTask.start(accountScope(), [self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->loadAccount(std::move(token));
    });
}

void ChatScreenState::startDecisionsTask()
{
    if (!m_started)
        return;
    // The ids of all messages are handed over with the task, whereas refreshDecisions() picks out
    // for itself the few that can carry a decision.
    QStringList ids;
    for (const StoryChatMessage &message : m_messages)
        ids << message.id;
    QPointer<ChatScreenState> self(this);
    m_decisionsTask.start(ids, [self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->refreshDecisions(std::move(token));
    });
}

// Reads the thread list, then the models, then opens a thread. After each wait it stops if the
// window is gone or the task was cancelled, so that a newer run for another account is not
// disturbed.
QCoro::Task<> ChatScreenState::loadAccount(CancellationToken token)
{
    QPointer<ChatScreenState> self(this);
    StoryChatLists *chatLists = lists();
    if (!chatLists)
        co_return;
    // The session learns the account before a thread is opened, because selecting a thread makes
    // it look for that thread's saved request.
    m_session->setScope(accountScope());
    co_await chatLists->loadChatThreads(false);
    if (!self || token.isCancelled())
        co_return;
    if ((chatLists = lists()))
        co_await chatLists->loadChatModels();
    // If the person has opened a thread while the lists were loading, that choice stands and no
    // other thread is opened over it.
    if (!self || token.isCancelled() || !(chatLists = lists()) || m_selected)
        co_return;
    // The initial id is kept after use, so it is searched for again after an account change. If
    // the new account's list does not have it, the default thread is opened instead.
    if (m_initialThreadID) {
        const std::vector<ChatThread> &threads = chatLists->chatThreads();
        const auto found = std::find_if(threads.begin(), threads.end(),
            [this](const ChatThread &thread) { return thread.id == *m_initialThreadID; });
        if (found != threads.end()) {
            co_await open(*found);
            co_return;
        }
    }
    co_await openDefaultThread();
}

QCoro::Task<> ChatScreenState::openDefaultThread()
{
    StoryChatLists *chatLists = lists();
    if (!chatLists)
        co_return;
    // The lists' last used thread is offered as a candidate; with no thread to open, the window
    // stays without a selection and canSend() stays false.
    const std::optional<ChatThread> thread =
        firstChatThreadToOpen(chatLists->chatThreads(), std::nullopt, chatLists->lastStoryChatThreadID());
    if (thread)
        co_await open(*thread);
}

// Shows the thread at once with no messages, then fills in its first page and, for a film's
// thread, the film's settings. The busy flag stays set through both reads, so a second call
// meanwhile returns without effect.
QCoro::Task<> ChatScreenState::open(ChatThread thread)
{
    if (m_busy)
        co_return;
    QPointer<ChatScreenState> self(this);
    // The serial is noted before the wait. If it is 4 here and an account change makes it 5 during
    // the read, the page is dropped even when the same thread happens to be selected again.
    const quint64 serial = m_accountSerial;
    setBusy(true);
    setError(std::nullopt);
    // The selection comes before the messages, since clearing the messages refreshes the decisions
    // of whichever thread is selected at that moment.
    setSelected(thread);
    setMessages({});
    setEstimate(std::nullopt);

    std::optional<StoryChatThreadPage> page;
    std::exception_ptr failure;
    try {
        StoryChatLists *chatLists = lists();
        if (!chatLists)
            throw MCPClientError::invalidResponse();
        // The arguments (made outside the awaited expression: GCC mishandles braced literals inside it).
        JSONValue::Object arguments{{QStringLiteral("thread_id"), thread.id}};
        page = co_await readThreadPage(*chatLists, std::move(arguments));
    } catch (...) {
        // C++ allows no co_await inside a handler, and the failure must not be shown before the
        // check for a changed account, so it is stored and judged further down.
        failure = std::current_exception();
    }
    // Another account signed in meanwhile: what was read is not its conversation.
    if (!self || serial != m_accountSerial)
        co_return;
    if (page) {
        setMessages(std::move(page->snapshot.messages));
        m_beforeID = page->snapshot.beforeID;
        m_contextTokens = page->snapshot.contextTokens;
        m_contextHeavy = page->snapshot.contextHeavy;
        m_compactNote.reset();
        emit threadChanged();
        // The thread is remembered as the last one only after its page was read, so one that fails
        // to open does not become the next window's default.
        if (StoryChatLists *chatLists = lists())
            chatLists->setLastStoryChatThreadID(thread.id);
    } else if (!isCancellation(failure)) {
        setError(actionFailureMessage(failure));
    }

    // The settings of the thread shown before are dropped in every case, also when the page could
    // not be read or the new thread has no film.
    m_idea->reset();
    const std::optional<QString> scope = accountScope();
    if (scope && thread.filmID)
        co_await m_idea->load(*scope, thread.id, thread.filmID, false, toolCaller(*scope));
    // Loading the settings was another wait, so the check is repeated. Returning without clearing
    // the busy flag is right here: accountChanged() has cleared it, and by now it may belong to
    // the new account's opening.
    if (!self || serial != m_accountSerial)
        co_return;
    // A film's thread keeps its own manner for the next replies.
    if (thread.filmID && !m_idea->creativity().isEmpty() && m_creativity != m_idea->creativity()) {
        m_creativity = m_idea->creativity();
        emit composerChanged();
    }
    setBusy(false);
}

// Reads the first page again through open(), so earlier pages that loadEarlier() had added leave
// the screen until they are asked for again.
QCoro::Task<> ChatScreenState::reloadSelected()
{
    if (m_selected)
        co_await open(*m_selected);
}

QCoro::Task<> ChatScreenState::loadMoreThreads()
{
    if (StoryChatLists *chatLists = lists())
        co_await chatLists->loadChatThreads(true);
}

// Collects the messages whose card is an agent_stop and loads the decisions for those alone. With
// messages a, b and c, where only b has such a card, it asks for b. No thread, no account or no
// such card clears the decisions instead, so none of an earlier state remain.
QCoro::Task<> ChatScreenState::refreshDecisions(CancellationToken token)
{
    const std::optional<QString> scope = accountScope();
    if (!m_selected || !scope) {
        m_decisions->reset();
        co_return;
    }
    QStringList ids;
    for (const StoryChatMessage &message : m_messages) {
        if (message.cardType == QLatin1String("agent_stop"))
            ids << message.id;
    }
    if (ids.isEmpty()) {
        m_decisions->reset();
        co_return;
    }
    if (token.isCancelled())
        co_return;
    co_await m_decisions->load(m_selected->id, ids, toolCaller(*scope));
}

QCoro::Task<> ChatScreenState::loadEarlier()
{
    StoryChatLists *chatLists = lists();
    // Without a before id there is nothing earlier to read, which is how paging ends once a page
    // comes back without one.
    if (m_busy || !m_selected || !m_beforeID || !chatLists)
        co_return;
    QPointer<ChatScreenState> self(this);
    const QString threadID = m_selected->id;
    const quint64 serial = m_accountSerial;
    setBusy(true);
    std::optional<StoryChatThreadPage> page;
    std::exception_ptr failure;
    try {
        // The arguments (made outside the awaited expression: GCC mishandles braced literals inside it).
        JSONValue::Object arguments{{QStringLiteral("thread_id"), threadID}, {QStringLiteral("before_id"), *m_beforeID}};
        page = co_await readThreadPage(*chatLists, std::move(arguments));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || serial != m_accountSerial)
        co_return;
    setBusy(false);
    // The page may only be joined to the thread it was asked for; under another one it would mix
    // two conversations.
    if (!m_selected || m_selected->id != threadID)
        co_return;
    if (!page) {
        if (!isCancellation(failure))
            setError(actionFailureMessage(failure));
        co_return;
    }
    // Pages can overlap, so a message already on screen is not added again. With 5, 6 and 7 shown
    // and a page of 3, 4 and 5, only 3 and 4 are taken and the result is 3 to 7 in order.
    // Inserting each new id into the set also removes duplicates within the page itself.
    QSet<QString> listed;
    for (const StoryChatMessage &message : m_messages)
        listed.insert(message.id);
    std::vector<StoryChatMessage> joined;
    for (StoryChatMessage &message : page->snapshot.messages) {
        if (!listed.contains(message.id)) {
            listed.insert(message.id);
            joined.push_back(std::move(message));
        }
    }
    // The messages on screen are read after the wait and not from a copy made before it, so
    // changes made to them in the meantime are kept.
    joined.insert(joined.end(), m_messages.begin(), m_messages.end());
    setMessages(std::move(joined));
    // The new position is stored last. It may be empty, which closes the paging.
    setBeforeID(page->snapshot.beforeID);
}

// Fetches the next piece of a message that came shortened and appends it to the text on screen.
// One call reads one piece; the message keeps a next offset as long as there is more.
QCoro::Task<> ChatScreenState::readRest(QString messageID)
{
    StoryChatLists *chatLists = lists();
    if (m_busy || !m_selected || !chatLists)
        co_return;
    const auto found = std::find_if(m_messages.begin(), m_messages.end(),
        [&messageID](const StoryChatMessage &message) { return message.id == messageID; });
    if (found == m_messages.end() || !found->nextOffset)
        co_return;
    QPointer<ChatScreenState> self(this);
    const QString threadID = m_selected->id;
    const quint64 serial = m_accountSerial;
    // The offset is copied because the iterator into the messages may no longer be valid after the
    // wait; the message is searched for again by its id below.
    const qint64 offset = *found->nextOffset;
    setBusy(true);
    std::optional<JSONValue::Object> reply;
    std::exception_ptr failure;
    try {
        // The arguments (made outside the awaited expression: GCC mishandles braced literals inside it).
        JSONValue::Object arguments{{QStringLiteral("thread_id"), threadID}, {QStringLiteral("message_id"), messageID},
            {QStringLiteral("offset"), JSONValue(double(offset))}};
        reply = co_await chatLists->callStoryChatReadTool(QStringLiteral("storychat_read_message"), std::move(arguments));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || serial != m_accountSerial)
        co_return;
    setBusy(false);
    if (!reply) {
        if (!isCancellation(failure))
            setError(actionFailureMessage(failure));
        co_return;
    }
    // The thread or the message is gone meanwhile: the piece belongs to nothing shown.
    if (!m_selected || m_selected->id != threadID)
        co_return;
    // The change is made on a copy and handed to setMessages(), which compares it with the current
    // list. Edited in place, the two would be equal and no signal would go out.
    std::vector<StoryChatMessage> messages = m_messages;
    const auto message = std::find_if(messages.begin(), messages.end(),
        [&messageID](const StoryChatMessage &shown) { return shown.id == messageID; });
    if (message == messages.end())
        co_return;
    const auto member = [&reply](const char *name) -> const JSONValue * {
        const auto entry = reply->find(QString::fromLatin1(name));
        return entry == reply->end() ? nullptr : &entry->second;
    };
    // A reply without plain content adds nothing to the text, but its next offset is still judged.
    const JSONValue *content = member("content");
    if (content && (content->isString() || content->isNumber() || content->isBool()))
        message->content += content->plainText().value_or(QString());
    // A next offset is taken only beyond the one just read, so that a service repeating itself ends the reading.
    const std::optional<qint64> next = storyChatOffset(member("next_offset"));
    // For example, after reading from 4000 an answer of 8000 is kept, while 4000 or 3000 is
    // dropped and the message counts as fully read.
    message->nextOffset = next && *next > offset ? next : std::nullopt;
    setMessages(std::move(messages));
}

QCoro::Task<> ChatScreenState::stopTurn()
{
    const std::optional<QString> scope = accountScope();
    if (!scope)
        co_return;
    co_await m_session->cancel(toolCaller(*scope));
}

// Carries out the session's request and then looks at how it ended. It does nothing if the account
// is no longer the one the request was meant for.
QCoro::Task<> ChatScreenState::runSession(QString scope)
{
    if (accountScope() != scope)
        co_return;
    QPointer<ChatScreenState> self(this);
    co_await m_session->perform(toolCaller(scope));
    // A refused message may take the bubble only while it is free: if the person has another
    // message waiting there, it must not be overwritten.
    if (!self || m_outgoing || accountScope() != scope)
        co_return;
    // A message the service refused for credits before its turn comes back to the bubble: Retry prices it and asks
    // again, Discard gives the text back; it is never sent on unasked.
    if (std::optional<StoryChatSession::Refused> refused = m_session->withdrawRefused()) {
        PendingChatMessage failed = PendingChatMessage::make(refused->intent.content);
        failed.markFailed(refused->failure);
        // Restoring the intent is what sends Retry back through pricing; without it retryPending()
        // would just run the session again. The last sent bubble is cleared so that the same text
        // is not shown as sent and as failed at once.
        m_outgoingIntent = std::move(refused->intent);
        setLastSent(std::nullopt);
        setOutgoing(failed);
        emit sendingChanged();
    }
}

void ChatScreenState::pickDecisionOption(const DirectorDecisions::Card &card, int option)
{
    // The option is an index into the card's options: a card with three accepts 0, 1 and 2, and
    // anything else is ignored.
    if (option < 0 || option >= int(card.options.size()))
        return;
    // A held resolution is the same request: checked again, never asked about a second time.
    if (heldDecisionOption(card) == option) {
        QCoro::connect(resolveDecision(card, option, false), this, [] {});
        return;
    }
    // The first press only records the choice; nothing reaches the service until
    // confirmDecision().
    m_pendingDecision = PendingDecision{card, option};
    emit decisionChanged();
}

std::optional<int> ChatScreenState::heldDecisionOption(const DirectorDecisions::Card &card) const
{
    // A held choice is looked up by card, thread and account together, so with no thread or no
    // account there can be none.
    const std::optional<QString> scope = accountScope();
    if (!m_selected || !scope)
        return std::nullopt;
    return m_decisions->heldOption(card, m_selected->id, *scope);
}

void ChatScreenState::cancelDecision()
{
    if (!m_pendingDecision)
        return;
    m_pendingDecision.reset();
    emit decisionChanged();
}

QCoro::Task<> ChatScreenState::confirmDecision()
{
    if (!m_pendingDecision)
        co_return;
    // Copied out because resolveDecision() begins by clearing the pending decision.
    const PendingDecision chosen = *m_pendingDecision;
    co_await resolveDecision(chosen.card, chosen.option, false);
}

QCoro::Task<> ChatScreenState::dismissDecision(DirectorDecisions::Card card)
{
    // The option number has no effect here: with the dismiss flag set, resolveDecision() passes no
    // option on.
    co_await resolveDecision(std::move(card), 0, true);
}

// Sends a choice or a dismissal to the service and, if a command comes back, submits it to the
// director as a request in the same thread. An empty command or none at all ends the matter here.
QCoro::Task<> ChatScreenState::resolveDecision(DirectorDecisions::Card card, int option, bool dismiss)
{
    cancelDecision();
    const std::optional<QString> scope = accountScope();
    if (!m_selected || !scope)
        co_return;
    // The command a choice returns must find the session free: a choice is not resolved while a request runs.
    if (!dismiss && (!storyChatSessionCanTakeRequest(*m_session) || m_heldCommand)) {
        setError(AppLanguage::localized(
            QStringLiteral("The director is still busy with another request. Choose again when it has finished.")));
        co_return;
    }
    QPointer<ChatScreenState> self(this);
    // The thread id is noted before the wait, so the command goes to the thread the decision
    // belongs to even if another has been opened by then.
    const QString threadID = m_selected->id;
    const std::optional<QString> command = co_await m_decisions->resolve(std::move(card),
        dismiss ? std::nullopt : std::optional<int>(option), threadID, *scope, toolCaller(*scope));
    if (!self || !command || command->trimmed().isEmpty())
        co_return;
    const StoryChatLists *chatLists = lists();
    submitCommand(decisionCommandIntent(*scope, threadID, *command,
                      chatLists ? chatLists->selectedChatModel() : std::nullopt, m_creativity),
        *scope);
}

// Hands a command to the session, or keeps it for retryHeldCommand() when that fails. The intent
// is kept whole, so that a retry sends the same request and does not resolve the decision a second
// time.
void ChatScreenState::submitCommand(StoryChatIntent intent, QString scope)
{
    try {
        // A changed account is turned into a cancellation, so that it goes through the same
        // handler as a refused submission and gets the sentence saying that the choice was
        // recorded.
        if (accountScope() != scope)
            throw CancellationError();
        m_session->submit(intent);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The decision is resolved on the service: its command is kept until the session takes it.
        m_heldCommand = intent;
        emit decisionChanged();
        setError(isCancellation(failure)
                ? AppLanguage::localized(QStringLiteral("Your choice was recorded, but its request was not sent yet."))
                : actionFailureMessage(failure));
        return;
    }
    // The held command and the error about it are cleared only after the session has accepted the
    // request. With no held command, an error on screen is left as it is.
    if (m_heldCommand) {
        m_heldCommand.reset();
        emit decisionChanged();
        setError(std::nullopt);
    }
    QCoro::connect(runSession(scope), this, [] {});
}

QCoro::Task<> ChatScreenState::retryHeldCommand()
{
    if (!m_heldCommand)
        co_return;
    // Tested beforehand so that a busy session gives a clear sentence while the held command stays
    // in place for the next try.
    if (!storyChatSessionCanTakeRequest(*m_session)) {
        setError(AppLanguage::localized(
            QStringLiteral("The director is still busy with another request. Try again when it has finished.")));
        co_return;
    }
    const StoryChatIntent intent = *m_heldCommand;
    submitCommand(intent, intent.scope);
}

QCoro::Task<> ChatScreenState::newChat()
{
    QPointer<ChatScreenState> self(this);
    StoryChatLists *chatLists = lists();
    if (!chatLists)
        co_return;
    QString threadID;
    try {
        threadID = co_await chatLists->createFilmThread();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && !isCancellation(failure))
            setError(actionFailureMessage(failure));
        co_return;
    }
    if (!self)
        co_return;
    // The service returns only an id, so the thread itself is looked up in the list. If it is not
    // there yet, the open thread stays, and the composer still receives the focus.
    if ((chatLists = lists())) {
        const std::vector<ChatThread> &threads = chatLists->chatThreads();
        const auto found = std::find_if(threads.begin(), threads.end(),
            [&threadID](const ChatThread &thread) { return thread.id == threadID; });
        if (found != threads.end())
            co_await open(*found);
    }
    if (self)
        emit composerFocusRequested();
}

QString ChatScreenState::pinnedRaw() const
{
    // The pins are read from the store at each call and not cached, because other windows write to
    // the same value.
    return m_defaults->value(QString::fromLatin1(kPinnedKey)).toString();
}

QSet<QString> ChatScreenState::pinnedIDs() const
{
    return pinnedThreadIDs(pinnedRaw());
}

std::vector<ChatThread::Section> ChatScreenState::sections(const QDateTime &now) const
{
    StoryChatLists *chatLists = lists();
    if (!chatLists)
        return {};
    return ChatThread::sections(chatLists->chatThreads(), m_query, pinnedIDs(), now);
}

void ChatScreenState::togglePin(const ChatThread &thread)
{
    const QString before = pinnedRaw();
    const QString after = togglePinnedThread(before, thread.id);
    // An unchanged value is neither written nor announced.
    if (after == before)
        return;
    m_defaults->setValue(QString::fromLatin1(kPinnedKey), after);
    m_defaults->sync();
    emit listChanged();
}

// Marks a thread as being renamed or archived. While the mark is set, rename() and setArchived()
// turn away a second change to the same thread, so each of them has to remove it after its wait,
// also on failure.
void ChatScreenState::setChanging(const QString &threadID, bool changing)
{
    if (changing)
        m_changing.insert(threadID);
    else
        m_changing.remove(threadID);
    emit listChanged();
}

QCoro::Task<> ChatScreenState::rename(ChatThread thread, QString title)
{
    // The title is checked first; one that gives no usable result ends the call before anything is
    // marked or sent.
    const std::optional<QString> sent = renamedChatTitle(title);
    StoryChatLists *chatLists = lists();
    if (!sent || !chatLists || isChangingThread(thread.id))
        co_return;
    QPointer<ChatScreenState> self(this);
    setChanging(thread.id, true);
    std::exception_ptr failure;
    try {
        co_await chatLists->renameThread(thread.id, *sent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setChanging(thread.id, false);
    if (failure) {
        if (!isCancellation(failure))
            setError(actionFailureMessage(failure));
        co_return;
    }
    // The selected thread is a copy of its own, so it has to be replaced by the renamed one from
    // the list or the open conversation would keep its old title. The id is compared after the
    // wait, because another thread may be open by now.
    if (m_selected && m_selected->id == thread.id && (chatLists = lists())) {
        const std::vector<ChatThread> &threads = chatLists->chatThreads();
        const auto found = std::find_if(threads.begin(), threads.end(),
            [&thread](const ChatThread &listed) { return listed.id == thread.id; });
        if (found != threads.end())
            setSelected(*found);
    }
}

QCoro::Task<> ChatScreenState::archive(ChatThread thread)
{
    co_await setArchived(std::move(thread), true);
}

QCoro::Task<> ChatScreenState::unarchive(ChatThread thread)
{
    co_await setArchived(std::move(thread), false);
}

// Serves both archiving and restoring, and leaves the open conversation as it is.
QCoro::Task<> ChatScreenState::setArchived(ChatThread thread, bool archived)
{
    StoryChatLists *chatLists = lists();
    if (!chatLists || isChangingThread(thread.id))
        co_return;
    QPointer<ChatScreenState> self(this);
    setChanging(thread.id, true);
    std::exception_ptr failure;
    try {
        co_await chatLists->setThreadArchived(thread.id, archived);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setChanging(thread.id, false);
    if (failure && !isCancellation(failure))
        setError(actionFailureMessage(failure));
}

void ChatScreenState::toggleArchived()
{
    m_showArchived = !m_showArchived;
    emit listChanged();
    // The archived threads are read each time the section is opened, and not while it stays
    // closed.
    if (m_showArchived) {
        if (StoryChatLists *chatLists = lists())
            QCoro::connect(chatLists->loadArchivedChatThreads(), this, [] {});
    }
}

void ChatScreenState::openInNewWindow(const ChatThread &thread)
{
    if (m_actions.openWindow)
        m_actions.openWindow(thread.id);
}

bool ChatScreenState::canOpenFilm(const ChatThread &thread) const
{
    return thread.filmID.has_value() && bool(m_actions.openFilm);
}

void ChatScreenState::openFilm(const ChatThread &thread)
{
    if (canOpenFilm(thread))
        m_actions.openFilm(thread);
}

bool ChatScreenState::takeMenuCommand(bool windowActive)
{
    ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr;
    // A window that is not active leaves the request alone, so that with several windows only the
    // one in front answers the menu.
    if (!requests || !windowActive)
        return false;
    // One command is handled per call. If a search and a new chat are both waiting, the search is
    // taken and the new chat is left for a later call.
    if (requests->take(AppCommand::find)) {
        emit searchFocusRequested();
        return true;
    }
    if (requests->take(AppCommand::newChat)) {
        QCoro::connect(newChat(), this, [] {});
        return true;
    }
    return false;
}

void ChatScreenState::setSelected(std::optional<ChatThread> thread)
{
    // Whole threads are compared, not just ids, so a new title on the same thread still counts as
    // a change.
    if (m_selected == thread)
        return;
    m_selected = std::move(thread);
    // The request saved for the thread now shown (a restart's), if nothing runs.
    m_session->showThread(m_selected ? std::optional<QString>(m_selected->id) : std::nullopt);
    emit selectionChanged();
    // The list is announced too, because its rows show which thread is selected.
    emit listChanged();
}

void ChatScreenState::setMessages(std::vector<StoryChatMessage> messages)
{
    if (m_messages == messages)
        return;
    const bool countChanged = messages.size() != m_messages.size();
    m_messages = std::move(messages);
    emit messagesChanged();
    // A different number of messages is taken as a sign that the conversation moved on, so the
    // bubble of the last sent message is dropped, unless the session still has a request pending.
    // readRest() lengthens a text without changing the count, and leaves the bubble alone.
    if (countChanged && !m_session->pending())
        setLastSent(std::nullopt);
    startDecisionsTask();
}

void ChatScreenState::setOutgoing(std::optional<PendingChatMessage> outgoing)
{
    if (m_outgoing == outgoing)
        return;
    m_outgoing = std::move(outgoing);
    emit pendingChanged();
}

void ChatScreenState::setLastSent(std::optional<LastSentChatMessage> lastSent)
{
    if (m_lastSent == lastSent)
        return;
    m_lastSent = std::move(lastSent);
    emit pendingChanged();
}

// Works out the one bubble shown below the conversation from the message still in this window, the
// session's request and the last message sent. It stores nothing and may be called at any time.
std::optional<PendingChatMessage> ChatScreenState::pendingMessage() const
{
    // A request saved before the program ended waits, not running, until the person carries it on: its bubble says
    // so and offers Retry, as a failed one does.
    std::optional<QString> waiting = m_session->error();
    // An error of the session comes first; its status is used only for a request that is pending
    // but not running, and only while no message of this window is waiting.
    if (!waiting && !m_outgoing && m_session->pending() && !m_session->running() && !m_session->status().isEmpty())
        waiting = m_session->status();
    std::optional<PendingChatMessage> message = chatPendingMessage(m_outgoing, m_session->pending(), waiting,
        m_lastSent, m_selected ? std::optional<QString>(m_selected->id) : std::nullopt, m_messages);
    // The session's request whose paid message was lost: its Retry is Check again (the same call, nothing new charged).
    if (message && !m_outgoing && message->failure && m_session->lostMessage())
        message->checkAgain = true;
    return message;
}

void ChatScreenState::setBeforeID(std::optional<QString> beforeID)
{
    if (m_beforeID == beforeID)
        return;
    m_beforeID = std::move(beforeID);
    emit threadChanged();
}

void ChatScreenState::setCompactNote(std::optional<QString> note)
{
    if (m_compactNote == note)
        return;
    m_compactNote = std::move(note);
    emit threadChanged();
}

void ChatScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ChatScreenState::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void ChatScreenState::setEstimate(std::optional<double> estimate)
{
    if (m_estimate == estimate)
        return;
    m_estimate = estimate;
    emit threadChanged();
}

void ChatScreenState::setText(QString text)
{
    if (m_text == text)
        return;
    m_text = std::move(text);
    emit composerChanged();
}

void ChatScreenState::setCreativity(QString creativity)
{
    // In a film's thread the choice is also passed to the film's settings, and before the
    // comparison, so that they receive it even when the window already has the same value.
    if (m_selected && m_selected->filmID)
        m_idea->setCreativity(creativity);
    if (m_creativity == creativity)
        return;
    m_creativity = std::move(creativity);
    emit composerChanged();
}

QCoro::Task<> ChatScreenState::attach(QUrl file)
{
    // Attaching only checks the file and lists it. Addresses that are not local files are ignored,
    // and a refused picture leaves its reason as the error.
    if (!file.isLocalFile())
        co_return;
    QPointer<ChatScreenState> self(this);
    const QString path = file.toLocalFile();
    const ChosenFileJudgement judged = co_await checkChosenFile(path, ChosenFileKind::picture);
    if (!self)
        co_return;
    if (!judged.file) {
        setError(judged.refusal);
        co_return;
    }
    StoryChatAttachment attachment;
    attachment.file = file;
    m_attachments.push_back(attachment);
    emit sendingChanged();
}

// Uploads the pictures that have no id yet and answers whether all of them succeeded. If the
// second of three fails, the first keeps its id, so the next Send starts again with the second.
QCoro::Task<bool> ChatScreenState::uploadAttachments()
{
    QPointer<ChatScreenState> self(this);
    const auto waitingOne = [this] {
        return std::find_if(m_attachments.begin(), m_attachments.end(),
            [](const StoryChatAttachment &each) { return !each.uploadedID; });
    };
    // One after another until none waits: a picture attached while the others go up goes with them, one removed
    // meanwhile does not.
    for (auto next = waitingOne(); next != m_attachments.end(); next = waitingOne()) {
        // The id is kept instead of the iterator, because pictures may be added or removed during
        // the upload and the iterator would then be invalid.
        const QUuid id = next->id;
        std::optional<QString> uploaded;
        std::exception_ptr failure;
        try {
            if (!uploadPicture)
                throw MCPClientError::invalidResponse();
            // A coroutine lambda reads its captures from the closure object, not from its own
            // frame. This local copy keeps them alive until the upload ends, even if the member is
            // replaced or this object is destroyed meanwhile.
            const auto upload = uploadPicture;
            uploaded = co_await upload(next->file.toLocalFile());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        // An empty id is treated as a failure too, since it could not name a picture in the
        // message.
        if (!uploaded || uploaded->isEmpty()) {
            if (!isCancellation(failure))
                setError(failure ? actionFailureMessage(failure) : MCPClientError::invalidResponse().message());
            co_return false;
        }
        const auto found = std::find_if(m_attachments.begin(), m_attachments.end(),
            [&id](const StoryChatAttachment &each) { return each.id == id; });
        if (found != m_attachments.end())
            found->uploadedID = uploaded;
    }
    co_return true;
}

void ChatScreenState::removeAttachment(const QUuid &id)
{
    const auto before = m_attachments.size();
    std::erase_if(m_attachments, [&id](const StoryChatAttachment &each) { return each.id == id; });
    if (m_attachments.size() != before)
        emit sendingChanged();
}

bool ChatScreenState::canSend() const
{
    // One message at a time: the composer stays closed while an earlier one is being priced,
    // awaits confirmation, has failed and awaits Retry, or is with the session.
    if (m_session->running() || m_session->pending() || m_outgoing || m_busy || !m_selected)
        return false;
    // Pictures alone cannot be sent; there has to be some text besides spaces.
    if (m_text.trimmed().isEmpty())
        return false;
    // A message over its limit is held back, with its sentence, before it is priced or sent.
    if (!StoryChatComposerRules::textLimit(m_text).holds())
        return false;
    return !m_uploadingPictures;
}

QString ChatScreenState::sendLabel() const
{
    return m_estimate ? directorSendLabel(m_estimate, AppLanguage::current())
                      : AppLanguage::localized(QStringLiteral("Send"));
}

QString ChatScreenState::confirmationLabel() const
{
    return directorSendLabel(m_estimate, AppLanguage::current());
}

// Uploads what is still missing, builds the intent, moves the text from the composer to the bubble
// and then has it priced.
QCoro::Task<> ChatScreenState::send()
{
    if (!canSend())
        co_return;
    // The pictures leave the computer now, not when they were attached.
    if (std::any_of(m_attachments.begin(), m_attachments.end(),
            [](const StoryChatAttachment &each) { return !each.uploadedID; })) {
        QPointer<ChatScreenState> self(this);
        // The flag makes canSend() false during the upload, so a second press does nothing. It
        // must be cleared before canSend() is asked again below, or the message would never go
        // out.
        m_uploadingPictures = true;
        emit sendingChanged();
        const bool uploaded = co_await uploadAttachments();
        if (!self)
            co_return;
        m_uploadingPictures = false;
        emit sendingChanged();
        // The text could still be edited and the thread changed during the upload, so the
        // conditions are tested once more; the content and thread id are read only after this.
        if (!uploaded || !canSend())
            co_return;
    }
    const std::optional<QString> scope = accountScope();
    if (!scope)
        co_return;
    const QString content = m_text.trimmed();
    StoryChatIntent intent;
    intent.scope = *scope;
    intent.content = content;
    intent.threadID = m_selected->id;
    if (const StoryChatLists *chatLists = lists())
        intent.model = chatLists->selectedChatModel();
    intent.creativity = m_creativity;
    QStringList imageIDs;
    for (const StoryChatAttachment &attachment : m_attachments) {
        if (attachment.uploadedID)
            imageIDs << *attachment.uploadedID;
    }
    if (!imageIDs.isEmpty())
        intent.imageIDs = imageIDs;
    m_spendNotice.clear();
    // The intent is stored before pricing starts, because quoteAndSend() compares it with its own
    // copy to see whether the message is still wanted.
    m_outgoingIntent = intent;
    setOutgoing(PendingChatMessage::make(content));
    setText(QString());
    // The pictures that went leave the composer; one attached meanwhile stays for the next message.
    std::erase_if(m_attachments, [&imageIDs](const StoryChatAttachment &each) {
        return each.uploadedID && imageIDs.contains(*each.uploadedID);
    });
    emit sendingChanged();
    co_await quoteAndSend(std::move(intent));
}

// Asks the service for the price of the message and then submits it, stops for confirmation or
// marks the bubble as failed. On failure the stored intent stays, so that retryPending() can price
// it again.
QCoro::Task<> ChatScreenState::quoteAndSend(StoryChatIntent intent)
{
    StoryChatLists *chatLists = lists();
    if (!chatLists)
        co_return;
    QPointer<ChatScreenState> self(this);
    const quint64 serial = m_accountSerial;
    setQuoting(true);
    std::optional<MessageEstimate> priced;
    std::exception_ptr failure;
    try {
        // The key is made from the intent's id, so a retry of the same intent asks under the same
        // key. That is how the service can answer that the message has already started.
        priced = co_await chatLists->estimateMessageAdmission(intent.threadID.value_or(QString()), intent.content,
            intent.model, intent.creativity, intent.imageIDs.value_or(QStringList()), intent.id + QStringLiteral(".message"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the check for an outdated answer, so that the sign of pricing does not stay
    // on after a discard or an account change.
    setQuoting(false);
    // A discarded message leaves the stored intent empty, and an empty optional never equals a
    // value, so its price is dropped here and nothing is sent.
    if (serial != m_accountSerial || m_outgoingIntent != intent)
        co_return;
    if (!priced) {
        if (m_outgoing && !isCancellation(failure)) {
            PendingChatMessage failed = *m_outgoing;
            failed.failure = actionFailureMessage(failure);
            setOutgoing(failed);
        }
        co_return;
    }
    // The service started the message already: it is followed under its turn, never sent again.
    if (priced->started) {
        if (priced->turnID)
            m_outgoingIntent->messageTurnID = priced->turnID;
        submitOutgoing();
        co_return;
    }
    setEstimate(priced->credits);
    // The price the person sees (or the rule allows) is the one the delivery names.
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(*m_model);
    m_outgoingIntent->messageCost =
        directorMessageExpectedCost(priced->credits, hub ? hub->workspaceTools() : std::vector<MCPTool>{});
    const Credits *credits = Credits::of(*m_model);
    const DirectorSendDecision decision = credits
        ? directorSendDecision(priced->credits, credits->spendRules(), credits->storyChatBalance(), AppLanguage::current())
        : DirectorSendDecision{};
    // The method ends here and the intent waits in its field. confirmSend() picks it up with the
    // price already in it, or discardPending() drops it.
    if (decision.confirm) {
        setConfirming(true);
        co_return;
    }
    m_spendNotice = decision.spendNotice;
    emit sendingChanged();
    submitOutgoing();
}

// Hands the stored intent to the session. Until the session has taken it, neither the intent nor
// the bubble is cleared, so a failure loses no text.
void ChatScreenState::submitOutgoing()
{
    if (!m_outgoingIntent)
        return;
    const std::optional<QString> scope = accountScope();
    if (!scope)
        return;
    try {
        // Thrown inside the try block so that a message priced for another account ends as a
        // failed bubble like any refused one.
        if (m_outgoingIntent->scope != *scope)
            throw MCPClientError::invalidResponse();
        m_session->submit(*m_outgoingIntent);
    } catch (...) {
        if (m_outgoing) {
            PendingChatMessage failed = *m_outgoing;
            failed.failure = actionFailureMessage(std::current_exception());
            setOutgoing(failed);
        }
        return;
    }
    // A copy marked as sent takes the place of the waiting bubble, so the text does not vanish
    // before the conversation is read again. It is made before the intent is cleared, since it
    // takes the thread id from there.
    if (m_outgoing && m_outgoingIntent->threadID) {
        PendingChatMessage sent = *m_outgoing;
        sent.id = QUuid::createUuid();
        sent.images.clear();
        sent.failure.reset();
        sent.failureKind.reset();
        sent.sent = true;
        setLastSent(LastSentChatMessage{*m_outgoingIntent->threadID, sent});
    }
    m_outgoingIntent.reset();
    setEstimate(std::nullopt);
    // The bubble is cleared before the session runs, because runSession() hands back a refused
    // message only while this place is empty.
    setOutgoing(std::nullopt);
    emit sendingChanged();
    QCoro::connect(runSession(*scope), this, [] {});
}

void ChatScreenState::confirmSend()
{
    // The question is closed before the message goes out, so a second press finds nothing to
    // confirm and cannot send it twice.
    if (!m_confirming)
        return;
    setConfirming(false);
    submitOutgoing();
}

void ChatScreenState::discardPending()
{
    setConfirming(false);
    // The text returns only to an empty composer; something typed in the meantime is not
    // overwritten.
    if (m_outgoing && m_text.isEmpty())
        setText(m_outgoing->content);
    m_outgoingIntent.reset();
    setEstimate(std::nullopt);
    setOutgoing(std::nullopt);
    emit sendingChanged();
}

void ChatScreenState::retryPending()
{
    // Without an intent of its own the window has already given the message to the session, so
    // Retry continues that request and does not price a new one.
    if (!m_outgoingIntent) {
        if (const std::optional<QString> scope = accountScope())
            QCoro::connect(runSession(*scope), this, [] {});
        return;
    }
    if (m_outgoing && m_outgoing->failure) {
        PendingChatMessage cleared = *m_outgoing;
        cleared.clearFailure();
        setOutgoing(cleared);
    }
    // The price is asked again and not reused, because it or the balance may have changed since
    // the first attempt.
    QCoro::connect(quoteAndSend(*m_outgoingIntent), this, [] {});
}

void ChatScreenState::setQuoting(bool quoting)
{
    if (m_quoting == quoting)
        return;
    m_quoting = quoting;
    emit sendingChanged();
}

void ChatScreenState::setConfirming(bool confirming)
{
    if (m_confirming == confirming)
        return;
    m_confirming = confirming;
    emit sendingChanged();
}

QCoro::Task<> ChatScreenState::saveFilmSettings()
{
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_selected)
        co_return;
    co_await m_idea->saveSettings(m_selected->id, toolCaller(*scope));
}

QCoro::Task<> ChatScreenState::reloadFilmSettings()
{
    const std::optional<QString> scope = accountScope();
    // Only a film's thread has settings to read again.
    if (!scope || !m_selected || !m_selected->filmID)
        co_return;
    co_await m_idea->load(*scope, m_selected->id, m_selected->filmID, true, toolCaller(*scope));
}

QCoro::Task<> ChatScreenState::chooseChatModel(QString modelID)
{
    StoryChatLists *chatLists = lists();
    if (!chatLists)
        co_return;
    QPointer<ChatScreenState> self(this);
    // With a thread open the preference is passed together with its id, otherwise without one. A
    // failure comes back as a sentence and not as an exception, so there is nothing to catch.
    const std::optional<QString> thread = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt;
    const std::optional<QString> failure = co_await chatLists->setChatModelPreference(std::move(modelID), thread);
    if (self && failure)
        setError(*failure);
}

// Has the service compact the open thread's context and shows a short note about the result. The
// action, thread, account and key must be the same in run() and acknowledge(), since together they
// name the operation.
QCoro::Task<> ChatScreenState::compactContext()
{
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_selected || m_compacting->busy())
        co_return;
    QPointer<ChatScreenState> self(this);
    const QString thread = m_selected->id;
    const QString action = QStringLiteral("compact_context");
    const QString key = QStringLiteral("thread");
    setCompactNote(std::nullopt);
    co_await m_compacting->run(action, JSONValue::Object{}, thread, *scope, key, toolCaller(*scope));
    if (!self)
        co_return;
    if (!m_compacting->complete()) {
        // The receipt stays: the next press continues the same operation.
        if (const std::optional<QString> &failed = m_compacting->error())
            setError(*failed);
        co_return;
    }
    // The result is copied before the operation is acknowledged, so the note does not depend on
    // what acknowledging clears.
    const JSONValue::Object result = m_compacting->lastResult().value_or(JSONValue::Object{});
    m_compacting->acknowledge(action, thread, *scope, key);
    // The old token count describes the context before it was compacted, so it is dropped until a
    // page brings a new one.
    m_contextTokens.reset();
    m_contextHeavy = false;
    setCompactNote(compactionNote(result));
    // The note stays a few seconds; a later compaction's note is its own.
    const quint64 serial = ++m_compactions;
    QTimer::singleShot(std::chrono::seconds(6), this, [this, serial] {
        if (serial == m_compactions)
            setCompactNote(std::nullopt);
    });
}

void ChatScreenState::setQuery(QString query)
{
    if (m_query == query)
        return;
    m_query = std::move(query);
    // The filter is applied when sections() is next asked, so announcing the change is enough.
    emit listChanged();
}

} // namespace tessary
