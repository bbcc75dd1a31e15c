/*
 * Opens a film's chat thread in the workspace: a kept snapshot is shown at once if there is one,
 * then the thread is read through a tool call, shown, kept as the new snapshot and selected. The
 * object is a child of the workspace state and hooks its coroutines into that state's steps.
 * Messages, selection and the busy flag live in the workspace state, so after a read the
 * coroutines check again that the account and film still apply. A counter, raised by an opening,
 * an account change or a return to Create, tells an outdated coroutine from the current one.
 */
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatBriefHandOver.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/ShellRequests.h"

#include <QSet>

#include <algorithm>

namespace tessary {

namespace {

const QString kReadThread = QStringLiteral("storychat_read_thread");
// Names the storyboard load in the navigation state; beginLoading and endLoading must be given the
// same mark.
const QString kProductionMark = QStringLiteral("production");

// A task that finishes at once, for the branches of plain lambdas that must return a task but have
// no work to do.
QCoro::Task<> nothingToAwait()
{
    co_return;
}

// The selected storyboard has no scenes in hand and none on the way: nothing read since launch, or its read failed.
bool storyboardUnread(const StoryboardProjects &projects)
{
    using Case = StoryboardWorkspaceState::Case;
    const Case state = projects.storyboardState().which;
    // An empty storyboard in any other state does not count as unread, so a load under way is not
    // started a second time.
    return projects.storyboardScenes().empty() && (state == Case::idle || state == Case::failed);
}

} // namespace

// Turns a read reply into a page without failing on odd fields: each bad value is dropped or left
// empty. hasMessages tells an empty thread (an array with no entries) from a reply with no
// messages array, which the callers treat as an invalid response.
StoryChatThreadPage StoryChatThreadPage::fromReply(const JSONValue::Object &reply)
{
    StoryChatThreadPage page;
    const auto member = [&reply](const char *name) -> const JSONValue * {
        const auto found = reply.find(QString::fromLatin1(name));
        return found == reply.end() ? nullptr : &found->second;
    };
    if (const JSONValue *messages = member("messages"); messages && messages->asArray()) {
        page.hasMessages = true;
        for (const JSONValue &entry : *messages->asArray()) {
            // An entry that cannot be parsed is skipped, so one bad message does not cost the
            // whole page.
            if (std::optional<StoryChatMessage> message = StoryChatMessage::fromJSON(entry))
                page.snapshot.messages.push_back(std::move(*message));
        }
    }
    // The id is accepted as a string, number or bool and kept as text. Null, an array or an object
    // leaves beforeID empty, and loadEarlierMessages then has nothing to ask for.
    if (const JSONValue *before = member("before_id"); before && (before->isString() || before->isNumber() || before->isBool()))
        page.snapshot.beforeID = before->plainText();
    // A negative count is treated like a missing one; zero is kept.
    const std::optional<qint64> tokens = storyChatOffset(member("context_tokens"));
    if (tokens && *tokens >= 0)
        page.snapshot.contextTokens = tokens;
    const JSONValue *heavy = member("context_heavy");
    page.snapshot.contextHeavy = heavy && heavy->asBool() == true;
    return page;
}

// The state is the QObject parent, so this object is destroyed with it and can be found among its
// direct children.
StoryChatThreadOpening::StoryChatThreadOpening(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatThreadOpening"));
    QPointer<AppModel> model(&state.model());
    // The read goes through a replaceable function. The default looks the lists up at each call,
    // and a model or lists that are gone become an invalid-response failure, which callers handle
    // like a bad reply.
    readTool = [model](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        StoryChatLists *lists = model ? StoryChatLists::of(*model) : nullptr;
        if (!lists)
            throw MCPClientError::invalidResponse();
        co_return co_await lists->callStoryChatReadTool(std::move(name), std::move(arguments));
    };
    // Another account's messages are not this account's shown thread.
    connect(&state, &StoryChatWorkspaceState::accountChanged, this, [this] {
        m_shownThreadID.reset();
        // Raising the counter makes reads still in flight stale: when they resume they change
        // nothing, not even the busy flag, which is why it is cleared here.
        ++m_openings;
        m_stallWatch.cancel();
        m_openingFilm.reset();
        if (m_state) {
            m_state->setBusy(false);
            m_state->setOpeningStalled(false);
        }
    });
}

// Creates the opening once per state; a second call returns the existing one and leaves the steps
// as they are. The steps hold a guarded pointer, so a step called after the opening is gone gives
// a finished task or an empty list.
StoryChatThreadOpening *StoryChatThreadOpening::install(StoryChatWorkspaceState &state)
{
    if (StoryChatThreadOpening *existing = of(state))
        return existing;
    auto *opening = new StoryChatThreadOpening(state);
    QPointer<StoryChatThreadOpening> guard(opening);
    StoryChatWorkspaceSteps &steps = state.steps();
    steps.openThread = [guard](StoryChatConversation film) {
        return guard ? guard->openThread(std::move(film)) : nothingToAwait();
    };
    steps.restoreFilm = [guard]() { return guard ? guard->restoreFilm() : nothingToAwait(); };
    steps.loadSelectedFilm = [guard](StoryChatConversation film,
                                 CancellationToken token) -> QCoro::Task<std::vector<StoryChatMessage>> {
        if (!guard)
            co_return std::vector<StoryChatMessage>{};
        co_return co_await guard->selectedFilmMessages(std::move(film), std::move(token));
    };
    return opening;
}

StoryChatThreadOpening *StoryChatThreadOpening::of(const StoryChatWorkspaceState &state)
{
    // Direct children only, so an object nested deeper in the state's tree is not picked up.
    return state.findChild<StoryChatThreadOpening *>(QString(), Qt::FindDirectChildrenOnly);
}

// True while a film is being opened and is not yet the selected one. With film A selected and B
// opening it is true; once selectOpened has selected B it is false, even though the state stays
// busy until the storyboard is loaded.
bool StoryChatThreadOpening::showsOpening() const
{
    if (!m_state || !m_state->busy() || m_state->makingNewFilm() || !m_state->openingThreadID())
        return false;
    const std::optional<StoryChatConversation> &selected = m_state->selected();
    return !selected || selected->id != *m_state->openingThreadID();
}

void StoryChatThreadOpening::startStallWatch()
{
    if (!m_state)
        return;
    const std::shared_ptr<Sleeper> sleeper = m_state->sleeper();
    QPointer<StoryChatThreadOpening> self(this);
    // When the wait ends the opening is checked again, because the film may have been selected
    // meanwhile. The sleeper is captured by shared pointer, so it outlives the state if the wait
    // is still running.
    m_stallWatch.start(
        [sleeper](CancellationToken token) -> QCoro::Task<> { co_await sleeper->sleepFor(kStallWait, token); },
        [self] {
            if (self && self->m_state && self->showsOpening())
                self->m_state->setOpeningStalled(true);
        });
}

// Clears what belongs to the previous film: idea, director, run, decisions and error. openThread
// calls it before the selection changes and only for a different film, so reading the open film
// again keeps its idea.
void StoryChatThreadOpening::resetForFilm(const StoryChatConversation &film)
{
    StoryChatWorkspaceState &state = *m_state;
    state.idea()->reset();
    state.idea()->presetAspect(film.project.aspectRatio);
    state.agentRun()->reset();
    state.decisions()->reset();
    state.setAgent(std::nullopt);
    state.setAgentError(std::nullopt);
}

void StoryChatThreadOpening::showThread(const StoryChatConversation &film, const StoryChatThreadSnapshot &snapshot)
{
    StoryChatWorkspaceState &state = *m_state;
    // Compares with the film selected so far, so showThread must run before selectOpened. After
    // it, the ids would be equal and the previous film's attachments would stay.
    if (!state.selected() || state.selected()->id != film.id)
        state.setAttachments({});
    // Set before the film is selected, so that selectedFilmMessages finds the thread already shown
    // and does not read it a second time.
    m_shownThreadID = film.id;
    state.setMessages(snapshot.messages);
    state.setBeforeID(snapshot.beforeID);
    state.setContext(snapshot.contextTokens, snapshot.contextHeavy);
}

// sentInRound is the retry round taken before the request was sent, not the one at the time of the
// failure, so a late failure is reported for the round it belongs to.
void StoryChatThreadOpening::reportReadFailure(const std::exception_ptr &failure, quint64 sentInRound)
{
    // A lost connection is the outage banner's (its Retry reads the film again); other failures are the error line's.
    if (!m_state || isCancellation(failure))
        return;
    if (MCPClientError::isConnectionLost(failure))
        m_state->reportLostConnection(sentInRound);
    else
        m_state->setError(actionFailureMessage(failure));
}

// Makes the film the selected one and records its id as the last thread and as the shell's current
// film, then opens it at its stored stage.
void StoryChatThreadOpening::selectOpened(const StoryChatConversation &film)
{
    StoryChatWorkspaceState &state = *m_state;
    state.setSelected(film);
    if (StoryChatLists *lists = StoryChatLists::of(state.model()))
        lists->setLastStoryChatThreadID(film.id);
    if (ShellRequests *requests = ShellRequests::of(state.model()))
        requests->setCurrentFilmID(film.id);
    state.navigationState()->open(film.id, state.storedStage(film.id));
}

// Opens a film in two passes: from the kept snapshot if there is one, then from the read. A second
// request for the film already opening is ignored unless `again` is set, which starts a new read
// that outdates the first.
QCoro::Task<> StoryChatThreadOpening::openThread(StoryChatConversation film, bool again)
{
    QPointer<StoryChatThreadOpening> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state || state->idea()->saving())
        co_return;
    if (!again && state->busy() && state->openingThreadID() == film.id)
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    QPointer<AppModel> model(&state->model());
    // If A opens as 5 and B then as 6, A's read resumes with 5 != 6: current() is false and
    // finish() does nothing, so B keeps its busy flag and stall watch.
    const quint64 opening = ++m_openings;
    // Only the newest opening, under the account it started with, changes anything.
    const auto current = [&] {
        return self && state && model && self->m_openings == opening && state->accountScope() == scope;
    };
    // Checks the counter but not the account, so the newest opening gives the busy flag back even
    // when it may no longer show its result.
    const auto finish = [&] {
        if (self && self->m_openings == opening) {
            self->m_stallWatch.cancel();
            if (state) {
                state->setOpeningStalled(false);
                state->setBusy(false);
            }
        }
    };

    state->setBusy(true);
    state->setError(std::nullopt);
    if (!state->selected() || state->selected()->id != film.id)
        resetForFilm(film);
    StoryChatLists *lists = StoryChatLists::of(*model);
    if (const std::optional<StoryChatThreadSnapshot> kept = lists ? lists->storyChatThreadSnapshot(*scope, film.id)
                                                                    : std::nullopt) {
        // Selecting from the snapshot makes showsOpening false below, so a film with a snapshot
        // gets neither the placeholder nor a stall watch; the read then only renews what is shown.
        showThread(film, *kept);
        selectOpened(film);
    }
    // Remembered for retryOpening, which reads it to know what to open again. It stays set after
    // the opening ends, until another opening, an account change or backToCreate.
    m_openingFilm = film;
    state->setOpeningStalled(false);
    state->setOpeningThreadID(film.id);
    if (showsOpening())
        startStallWatch();
    else
        m_stallWatch.cancel();

    // The film's storyboard loads beside the thread read: when another is open, and when this one is selected but
    // nothing of it was read (the selection kept from the last launch) or its read failed.
    SharedTask<> storyboard;
    if (StoryboardProjects *projects = StoryboardProjects::of(*model);
        projects && (projects->selectedStoryboardID() != film.project.id || storyboardUnread(*projects))) {
        storyboard = SharedTask<>(PerfSignposts::measure("storyboard.open", projects->selectStoryboard(film.project)));
    }

    JSONValue::Object reply;
    // The exception is kept rather than handled in the catch, so that the staleness check comes
    // first and an outdated opening reports no error.
    std::exception_ptr failure;
    // The arguments in a local of their own: GCC 12 cannot keep a braced list inside a co_await in a coroutine frame.
    const JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(film.id)}};
    const quint64 sentInRound = m_state ? m_state->retryRound() : 0;
    try {
        reply = co_await PerfSignposts::measure("director.thread", readTool(kReadThread, arguments));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current()) {
        finish();
        co_return;
    }
    StoryChatThreadPage page = StoryChatThreadPage::fromReply(reply);
    // A failed read also leaves the reply empty, hence the check for an earlier failure: it must
    // not be replaced by the invalid-response one.
    if (!failure && !page.hasMessages)
        failure = std::make_exception_ptr(MCPClientError::invalidResponse());
    // If a snapshot was shown, it stays on screen with the film selected, and the failure is
    // reported beside it.
    if (failure) {
        reportReadFailure(failure, sentInRound);
        finish();
        co_return;
    }
    // The lists are looked up again, since the pointer taken before the read may no longer be
    // valid.
    if ((lists = StoryChatLists::of(*model)))
        lists->keepStoryChatThreadSnapshot(*scope, film.id, page.snapshot);
    showThread(film, page.snapshot);
    selectOpened(film);
    // The thread is on screen, so slowness from here on is not a stalled opening. The busy flag
    // stays set until finish().
    m_stallWatch.cancel();
    state->setOpeningStalled(false);

    if (storyboard.isValid()) {
        StoryChatNavigationState *navigation = state->navigationState();
        // The generation identifies this load. Another opening may begin a load under the same
        // mark during the wait, and endLoading is told which one has ended.
        const QUuid generation = navigation->beginLoading(kProductionMark);
        try {
            co_await storyboard;
        } catch (...) {
            // The storyboard screens show their own failures.
        }
        if (!state)
            co_return;
        state->navigationState()->endLoading(kProductionMark, generation);
    }
    // The refresh is not awaited, so the busy flag is released without waiting for the balance.
    if (Credits *credits = model ? Credits::of(*model) : nullptr)
        QCoro::connect(credits->refreshStoryChatBalance(), credits, [] {});
    finish();
}

// Brings a film back on screen. With none selected it picks one from the list, or just refreshes
// the balance when there is none, a session is pending or a new film is being made. With one
// selected it reads that film again.
QCoro::Task<> StoryChatThreadOpening::restoreFilm()
{
    QPointer<StoryChatThreadOpening> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state)
        co_return;
    QPointer<AppModel> model(&state->model());
    // Not a coroutine itself: it returns the task of the call it makes, so its captured references
    // are used only during the call.
    const auto refreshBalance = [&]() -> QCoro::Task<> {
        Credits *credits = model ? Credits::of(*model) : nullptr;
        return credits ? credits->refreshStoryChatBalance() : nothingToAwait();
    };
    if (!state->selected()) {
        if (state->session()->pending() || state->makingNewFilm()) {
            co_await refreshBalance();
            co_return;
        }
        const StoryChatLists *lists = StoryChatLists::of(*model);
        const ShellRequests *requests = ShellRequests::of(*model);
        const std::optional<StoryChatConversation> film = lists
            ? filmToOpen(lists->storyChatFilms(), requests ? requests->currentFilmID() : std::nullopt,
                  lists->lastStoryChatThreadID())
            : std::nullopt;
        if (film)
            co_await PerfSignposts::measure("director.open", openThread(*film));
        else
            co_await refreshBalance();
        co_return;
    }
    // The open film is read again, in place of a read still under way from before the outage (whose lost
    // connection must not raise the outage again); an idea that never loaded is loaded now, with the director's run.
    co_await PerfSignposts::measure("director.open", openThread(*state->selected(), true));
    if (!self || !state)
        co_return;
    // An opening that did not get through may have left another selection or none, so the
    // selection is tested again before the idea is loaded.
    if (state->selected() && state->idea()->project().empty()) {
        co_await state->loadIdea(false);
        if (!self || !state)
            co_return;
        if (auto *check = state->findChild<StoryChatDirectorCheck *>(QString(), Qt::FindDirectChildrenOnly))
            co_await check->refreshAgentRun();
    }
}

// Supplies the messages of a film that is already selected. The caller gets the messages to show,
// while beforeID and the context figures are set here. CancellationError is thrown both for an
// outdated read and for a failure already reported.
QCoro::Task<std::vector<StoryChatMessage>> StoryChatThreadOpening::selectedFilmMessages(StoryChatConversation film,
    CancellationToken token)
{
    QPointer<StoryChatThreadOpening> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state)
        co_return std::vector<StoryChatMessage>{};
    // An opening put this film's thread on screen already: its messages are the ones.
    if (m_shownThreadID == film.id)
        co_return state->messages();
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return std::vector<StoryChatMessage>{};
    JSONValue::Object reply;
    std::exception_ptr failure;
    const JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(film.id)}};
    const quint64 sentInRound = m_state ? m_state->retryRound() : 0;
    try {
        reply = co_await readTool(kReadThread, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike openThread, which selects the film after its read, this needs the film to be selected
    // still.
    if (!self || !state || token.isCancelled() || state->accountScope() != scope || !state->selected()
        || state->selected()->id != film.id)
        throw CancellationError();
    StoryChatThreadPage page = StoryChatThreadPage::fromReply(reply);
    if (!failure && !page.hasMessages)
        failure = std::make_exception_ptr(MCPClientError::invalidResponse());
    if (failure) {
        reportReadFailure(failure, sentInRound);
        throw CancellationError();
    }
    if (StoryChatLists *lists = StoryChatLists::of(state->model()))
        lists->keepStoryChatThreadSnapshot(*scope, film.id, page.snapshot);
    m_shownThreadID = film.id;
    state->setBeforeID(page.snapshot.beforeID);
    state->setContext(page.snapshot.contextTokens, page.snapshot.contextHeavy);
    co_return page.snapshot.messages;
}

// Stores the thread as shown now, with earlier pages and longer messages included. The scope comes
// from the caller, which must have checked that it is still the current account.
void StoryChatThreadOpening::keepShownThread(const QString &scope)
{
    if (!m_state || !m_state->selected())
        return;
    if (StoryChatLists *lists = StoryChatLists::of(m_state->model())) {
        lists->keepStoryChatThreadSnapshot(scope, m_state->selected()->id,
            StoryChatThreadSnapshot{m_state->messages(), m_state->beforeID(), m_state->contextTokens(),
                m_state->contextHeavy()});
    }
}

// Puts the page before the oldest shown message in front of the thread. It takes the busy flag but
// does not raise the counter, so an opening can outdate it while it cannot outdate an opening.
QCoro::Task<> StoryChatThreadOpening::loadEarlierMessages()
{
    QPointer<StoryChatThreadOpening> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state || state->busy() || !state->selected() || !state->beforeID())
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    const QString threadID = state->selected()->id;
    const quint64 openings = m_openings;
    state->setBusy(true);
    JSONValue::Object reply;
    std::exception_ptr failure;
    const JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
        {QStringLiteral("before_id"), JSONValue(*state->beforeID())}};
    const quint64 sentInRound = m_state ? m_state->retryRound() : 0;
    try {
        reply = co_await readTool(kReadThread, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !state)
        co_return;
    // An opening started meanwhile owns the busy flag and the thread shown.
    if (self->m_openings != openings)
        co_return;
    // Released before the checks below, so that a changed selection does not leave the workspace
    // busy.
    state->setBusy(false);
    if (!state->selected() || state->selected()->id != threadID || state->accountScope() != scope)
        co_return;
    const StoryChatThreadPage page = StoryChatThreadPage::fromReply(reply);
    if (!failure && !page.hasMessages)
        failure = std::make_exception_ptr(MCPClientError::invalidResponse());
    if (failure) {
        reportReadFailure(failure, sentInRound);
        co_return;
    }
    // Pages may overlap. With m3, m4 shown and a page of m2, m3, only m2 is taken and the result
    // is m2, m3, m4. Adding each id as it is taken also drops repeats within the page.
    QSet<QString> shown;
    for (const StoryChatMessage &message : state->messages())
        shown.insert(message.id);
    std::vector<StoryChatMessage> messages;
    for (const StoryChatMessage &message : page.snapshot.messages) {
        if (!shown.contains(message.id)) {
            shown.insert(message.id);
            messages.push_back(message);
        }
    }
    messages.insert(messages.end(), state->messages().begin(), state->messages().end());
    state->setMessages(std::move(messages));
    // A page without before_id clears it, which ends the paging.
    state->setBeforeID(page.snapshot.beforeID);
    keepShownThread(*scope);
}

// Fetches the next piece of a message shown in part and appends it. A message without nextOffset
// is complete, so nothing is asked.
QCoro::Task<> StoryChatThreadOpening::loadMoreOfMessage(QString messageID)
{
    QPointer<StoryChatThreadOpening> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state || state->busy() || !state->selected())
        co_return;
    const std::vector<StoryChatMessage> &shown = state->messages();
    const auto message = std::find_if(shown.begin(), shown.end(),
        [&](const StoryChatMessage &each) { return each.id == messageID; });
    if (message == shown.end() || !message->nextOffset)
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    const QString threadID = state->selected()->id;
    // Copied before the await: the reference to the messages and the iterator into them may be
    // invalid once the list is replaced.
    const qint64 offset = *message->nextOffset;
    const quint64 openings = m_openings;
    state->setBusy(true);
    JSONValue::Object reply;
    std::exception_ptr failure;
    const JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
        {QStringLiteral("message_id"), JSONValue(messageID)}, {QStringLiteral("offset"), JSONValue(double(offset))}};
    const quint64 sentInRound = m_state ? m_state->retryRound() : 0;
    try {
        reply = co_await readTool(QStringLiteral("storychat_read_message"), arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !state || self->m_openings != openings)
        co_return;
    state->setBusy(false);
    if (!state->selected() || state->selected()->id != threadID || state->accountScope() != scope)
        co_return;
    if (failure) {
        reportReadFailure(failure, sentInRound);
        co_return;
    }
    const auto content = reply.find(QStringLiteral("content"));
    const std::optional<QString> piece = content == reply.end() ? std::nullopt : content->second.asString();
    if (!piece) {
        reportReadFailure(std::make_exception_ptr(MCPClientError::invalidResponse()), sentInRound);
        co_return;
    }
    // The message as shown now: gone (the page was replaced meanwhile) means the piece has nowhere to go.
    std::vector<StoryChatMessage> messages = state->messages();
    const auto target = std::find_if(messages.begin(), messages.end(),
        [&](const StoryChatMessage &each) { return each.id == messageID; });
    // The offset must still be the one asked for. Had the message been replaced or extended
    // meanwhile, appending would repeat or misplace text.
    if (target == messages.end() || target->nextOffset != offset)
        co_return;
    target->content += *piece;
    const auto next = reply.find(QStringLiteral("next_offset"));
    const std::optional<qint64> nextOffset = storyChatOffset(next == reply.end() ? nullptr : &next->second);
    // The next offset must move forward. After a piece at 4000, a reply of 8000 is kept, while
    // 4000, 3000 or none ends the message, so the same piece cannot be requested over and over.
    target->nextOffset = nextOffset && *nextOffset > offset ? nextOffset : std::nullopt;
    state->setMessages(std::move(messages));
    keepShownThread(*scope);
}

void StoryChatThreadOpening::retryOpening()
{
    if (!m_state)
        return;
    m_state->setOpeningStalled(false);
    QCoro::connect(reopenStalledFilm(), this, [] {});
}

QCoro::Task<> StoryChatThreadOpening::reopenStalledFilm()
{
    QPointer<StoryChatThreadOpening> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state || !m_openingFilm)
        co_return;
    // A copy, because m_openingFilm can be reset or replaced while the thread list reloads.
    const StoryChatConversation stalled = *m_openingFilm;
    // The step is copied into a local, so the callable stays alive while its task is awaited.
    if (const auto reloadThreads = state->steps().reloadThreads) {
        co_await reloadThreads();
        if (!self || !state)
            co_return;
    }
    // Back to Create, or another film asked for meanwhile: nothing to open again.
    if (!self->m_openingFilm || self->m_openingFilm->id != stalled.id)
        co_return;
    const StoryChatLists *lists = StoryChatLists::of(state->model());
    // The reloaded list may hold newer details of the film; if it is not listed, the remembered
    // copy is used.
    const StoryChatConversation film =
        (lists ? listedFilm(lists->storyChatFilms(), stalled.id) : std::nullopt).value_or(stalled);
    // `again` is needed here: the stalled opening still holds the busy flag for this same film,
    // and without it openThread would return at once.
    co_await PerfSignposts::measure("director.open", self->openThread(film, true));
}

void StoryChatThreadOpening::backToCreate()
{
    // The opening under way is dropped, and so is a Try again still reading the list.
    ++m_openings;
    m_stallWatch.cancel();
    m_openingFilm.reset();
    if (!m_state)
        return;
    m_state->setOpeningStalled(false);
    // The dropped opening will not clear the flag itself, since its number is no longer the
    // newest.
    m_state->setBusy(false);
    if (const auto newFilm = m_state->inputs().onNewFilm)
        newFilm();
}

} // namespace tessary
