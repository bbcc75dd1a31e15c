/*
 * Keeps the film screen's director and run state in step with the service. Opening a film starts
 * its refreshes beside its messages, and loadAgent() asks for the directors and the film's
 * assignment and lets resolveDirector() decide whom to show. refreshAgentRun() reads the run and,
 * if it is going, has followRun() poll until it ends, when filmAfterRun() reads the film again.
 * Any wait can outlast the film, the account or these objects, so code that resumes checks weak
 * pointers, ids and a check counter before it writes to the shared state.
 */
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/WhenAll.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"
#include "Tessary/ui/ShellRequests.h"

namespace tessary {

namespace {

// A task that is already done, for callers that must return one although the object that would do
// the work is gone.
QCoro::Task<> noRefresh()
{
    co_return;
}

// The entries of one list of a list_agents reply that read as directors, in reply order.
std::vector<AccountDirector> listedDirectors(const JSONValue::Object &reply, const char *key, bool available)
{
    std::vector<AccountDirector> directors;
    const auto found = reply.find(QString::fromLatin1(key));
    // A missing list, or one that is not an array, counts as empty. A director looked for in it
    // then shows as unavailable instead of the whole check failing.
    if (found == reply.end())
        return directors;
    const JSONValue::Array *entries = found->second.asArray();
    if (!entries)
        return directors;
    for (const JSONValue &entry : *entries) {
        if (auto director = AccountDirector::fromJSON(entry, available))
            directors.push_back(std::move(*director));
    }
    return directors;
}

// The film's director as the assignment names it: a string as it is, a number or a Boolean as plain text.
std::optional<QString> assignedDirectorID(const JSONValue::Object &assignment)
{
    const auto found = assignment.find(QStringLiteral("agent_id"));
    return found == assignment.end() ? std::nullopt : found->second.plainText();
}

// Runs one refresh of the open film with its name in the navigation's loading set; the name goes again only
// when no navigation happened meanwhile (the new film's refreshes own the set then).
QCoro::Task<> namedRefresh(QPointer<StoryChatNavigationState> navigation, QString name,
    std::function<QCoro::Task<>()> refresh)
{
    // The generation handed out here goes back to endLoading(), which is how a refresh that
    // outlasted a navigation is told from a current one.
    const QUuid generation = navigation ? navigation->beginLoading(name) : QUuid();
    // Nothing may escape: endLoading() below must be reached, and one failed refresh should not
    // fail the group that loadSelectedFilm() waits for.
    try {
        co_await refresh();
    } catch (...) {
        // Each refresh shows its own failures.
    }
    if (navigation)
        navigation->endLoading(name, generation);
}

// The selected film's step: its refreshes start beside the messages, which are handed on as soon as they came.
QCoro::Task<std::vector<StoryChatMessage>> selectedFilmWithRefreshes(QPointer<StoryChatDirectorCheck> check,
    std::function<QCoro::Task<std::vector<StoryChatMessage>>(StoryChatConversation, CancellationToken)> messages,
    StoryChatConversation film, CancellationToken token)
{
    // Started but not awaited, so a slow director or balance request does not hold back the
    // messages. The check is the context object of the connection.
    if (check)
        QCoro::connect(check->loadSelectedFilm(), check.data(), [] {});
    if (!messages)
        co_return std::vector<StoryChatMessage>{};
    co_return co_await messages(std::move(film), token);
}

} // namespace

QString unavailableDirectorText()
{
    return mcp::clientText("The assigned agent is unavailable. Choose another director.");
}

// Decides from replies already received, without asking anything itself. A film's assignment wins
// and the brief is then ignored; otherwise the brief counts if it belongs to this account. With
// neither, the result has no director and no error, which is different from a director that was
// named but not found.
DirectorResolution resolveDirector(const JSONValue::Object &directors,
    const std::optional<JSONValue::Object> &filmAssignment, const std::optional<DirectorBriefDraft> &draft,
    const QString &scope)
{
    DirectorResolution resolution;
    // Only a brief whose director was chosen in this account says anything about it.
    const bool briefOfAccount = !filmAssignment && draft && draft->agentScope == scope;
    std::optional<QString> wanted;
    if (filmAssignment)
        wanted = assignedDirectorID(*filmAssignment);
    else if (briefOfAccount)
        wanted = draft->agentID;

    const std::vector<AccountDirector> own = listedDirectors(directors, "agents", false);
    // Ids are searched among the person's own directors, not among those on offer.
    if (wanted) {
        const auto match = std::find_if(own.begin(), own.end(), [&](const AccountDirector &each) { return each.id == *wanted; });
        if (match != own.end())
            resolution.agent = *match;
    }

    // A task outranks the id, and whatever the id found is replaced. Take a brief with the task
    // "t". If "t" is on offer, that director is shown and the brief stays. If "t" is found only
    // among the own directors, with id "9", that one is shown and the brief is changed to name
    // "9". If it is in neither list, the director is reported as unavailable.
    if (briefOfAccount && draft->agentTask) {
        const QString &task = *draft->agentTask;
        const std::vector<AccountDirector> offered = listedDirectors(directors, "available", true);
        const auto byTask = [&](const AccountDirector &each) { return each.task == task; };
        const auto offeredMatch = std::find_if(offered.begin(), offered.end(), byTask);
        resolution.agent = offeredMatch == offered.end() ? std::nullopt : std::optional(*offeredMatch);
        if (!resolution.agent) {
            const auto ownMatch = std::find_if(own.begin(), own.end(), byTask);
            if (ownMatch != own.end()) {
                resolution.agent = *ownMatch;
                DirectorBriefDraft pointed = *draft;
                pointed.agentID = ownMatch->id;
                // With the task cleared, the next check finds this director by id and no longer
                // goes through the offers.
                pointed.agentTask.reset();
                pointed.agentScope = scope;
                resolution.draft = std::move(pointed);
            }
        }
        if (!resolution.agent)
            resolution.error = unavailableDirectorText();
    }
    // Reached with wanted set when a film's or a brief's director is no longer in the list. A film
    // that names no director leaves wanted empty and gets no error.
    if (wanted && !resolution.agent)
        resolution.error = unavailableDirectorText();
    return resolution;
}

// The step that loads messages must be in place before this call, because it is captured here and
// wrapped. Call it once per state: a second call would wrap the wrapper and start the refreshes
// twice.
StoryChatDirectorCheck *StoryChatDirectorCheck::install(StoryChatWorkspaceState &state)
{
    auto *check = new StoryChatDirectorCheck(state);
    QPointer<StoryChatDirectorCheck> guard(check);
    StoryChatWorkspaceSteps &steps = state.steps();
    steps.loadAgent = [guard]() { return guard ? guard->loadAgent() : noRefresh(); };
    // The capture copies the old step before the assignment replaces it, so the new step calls the
    // old one and not itself.
    steps.loadSelectedFilm = [guard, messages = steps.loadSelectedFilm](StoryChatConversation film,
                                 CancellationToken token) {
        return selectedFilmWithRefreshes(guard, messages, std::move(film), token);
    };
    return check;
}

StoryChatDirectorCheck::StoryChatDirectorCheck(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
    , m_model(&state.model())
{
    // Both sources are looked up once, here. If one is not there yet when the check is installed,
    // its signal stays unconnected.
    if (DirectorChanges *directors = DirectorChanges::of(state.model())) {
        connect(directors, &DirectorChanges::agentRevisionChanged, this,
            [this] { QCoro::connect(reloadDirectorAndRun(), this, [] {}); });
    }
    if (ShellRequests *requests = ShellRequests::of(state.model()))
        connect(requests, &ShellRequests::directorPickerRequested, this, &StoryChatDirectorCheck::openDirectorPicker);
}

QString StoryChatDirectorCheck::interfaceLanguage() const
{
    // The environment's own language function, when set, takes precedence over the application's
    // language.
    if (m_model && m_model->environment().interfaceLanguage)
        return m_model->environment().interfaceLanguage();
    return AppLanguage::current();
}

QCoro::Task<> StoryChatDirectorCheck::loadAgent()
{
    QPointer<StoryChatDirectorCheck> self(this);
    StoryChatWorkspaceState *state = m_state;
    // Each call takes a new number. After the waits, a call whose number is no longer the latest
    // leaves the fields alone, so with checks 1 and 2 under way a late answer to 1 cannot
    // overwrite that of 2.
    const quint64 check = ++m_checks;
    // The old director goes before the request is sent, so the previous film's director is not
    // shown for the new one while it loads.
    state->setAgent(std::nullopt);
    state->setAgentError(std::nullopt);
    state->setAgentLoading(true);

    const std::optional<QString> scope = state->accountScope();
    WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    if (!scope || !hub) {
        state->setAgentLoading(false);
        co_return;
    }
    const std::optional<QString> storyboardID =
        state->selected() ? std::optional<QString>(state->selected()->project.id) : std::nullopt;

    // Both questions go out at once; the list's failure is the one reported when both fail.
    const quint64 sentInRound = state->retryRound();
    QCoro::Task<JSONValue::Object> listing = hub->callWorkspaceTool(QStringLiteral("list_agents"),
        {{QStringLiteral("lang"), JSONValue(interfaceLanguage())}}, *scope);
    std::optional<QCoro::Task<JSONValue::Object>> assignment;
    // Without a film there is no assignment to read; filmAssignment stays empty and
    // resolveDirector() turns to the brief.
    if (storyboardID) {
        assignment = hub->callWorkspaceTool(QStringLiteral("read_agent_complexity"),
            {{QStringLiteral("storyboard_id"), JSONValue(*storyboardID)}}, *scope);
    }
    JSONValue::Object directors;
    std::optional<JSONValue::Object> filmAssignment;
    std::exception_ptr failure;
    // The failure is kept instead of handled here: the second task must still be awaited, and C++
    // allows no co_await inside a handler.
    try {
        directors = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (assignment) {
        try {
            filmAssignment = co_await std::move(*assignment);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // The state is this object's parent, so the plain state pointer is usable as long as self is
    // still there.
    if (!self)
        co_return;

    // A newer check owns the fields; an account or film changed meanwhile makes this one's answer another's.
    if (check != m_checks)
        co_return;
    const std::optional<StoryChatConversation> &selected = state->selected();
    // A check sent for film A does not fit once B is open, and one sent without a film does not
    // fit once any film is open.
    const bool sameSelection = storyboardID ? selected && selected->project.id == *storyboardID : !selected;
    // This is still the latest check, so nobody else would end the loading display; it is ended
    // here without a director or an error. A cancelled request is treated the same way, as it is
    // no failure to show.
    if (state->accountScope() != scope || !sameSelection || (failure && isCancellation(failure))) {
        state->setAgentLoading(false);
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const MCPClientError &error) {
            if (error.errorCase() == MCPClientError::Case::connectionLost)
                state->reportLostConnection(sentInRound);
            else
                state->setAgentError(error.message());
        } catch (...) {
            state->setAgentError(actionFailureMessage(failure));
        }
        state->setAgentLoading(false);
        co_return;
    }

    // The brief is read now and not before the requests, so a choice made during the wait counts.
    DirectorResolution resolution = resolveDirector(directors, filmAssignment, state->draft(), *scope);
    if (resolution.draft)
        state->setDraft(std::move(resolution.draft));
    state->setAgent(std::move(resolution.agent));
    state->setAgentError(std::move(resolution.error));
    // Loading ends last. Ended first, it could let the card say "No agent selected" for a moment
    // before the director is set.
    state->setAgentLoading(false);
}

QCoro::Task<> StoryChatDirectorCheck::loadSelectedFilm()
{
    if (!m_state->selected())
        co_return;
    QPointer<StoryChatDirectorCheck> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    QPointer<StoryChatNavigationState> navigation(m_state->navigationState());
    QPointer<AppModel> model(m_model);
    // The tasks are collected first and awaited together, so the refreshes overlap instead of
    // queuing. Their closures hold weak pointers and fall back to noRefresh() when an object is
    // gone.
    std::vector<QCoro::Task<>> refreshes;
    refreshes.push_back(namedRefresh(navigation, QStringLiteral("idea"),
        [state] { return state ? state->loadIdea(false) : noRefresh(); }));
    refreshes.push_back(namedRefresh(navigation, QStringLiteral("agent"),
        [self] { return self ? self->loadAgent() : noRefresh(); }));
    refreshes.push_back(namedRefresh(navigation, QStringLiteral("balance"), [model] {
        Credits *credits = model ? Credits::of(*model) : nullptr;
        return credits ? credits->refreshStoryChatBalance() : noRefresh();
    }));
    // The run has no name in the navigation's loading set, unlike the three refreshes before it.
    refreshes.push_back(refreshAgentRun());
    co_await whenAll(std::move(refreshes));
}

QCoro::Task<> StoryChatDirectorCheck::refreshAgentRun()
{
    const std::optional<QString> scope = m_state->accountScope();
    if (!m_state->selected() || !scope || !m_model)
        co_return;
    QPointer<StoryChatDirectorCheck> self(this);
    QPointer<AgentRunState> run(m_state->agentRun());
    // The id is copied before the wait, since another film may be selected by the time the read
    // returns.
    const QString storyboardID = m_state->selected()->project.id;
    // A start of this film lost before is held again (until the status read shows the run going).
    if (const StoryChatShootAll *shootAll = StoryChatShootAll::of(*m_state)) {
        // This must come before the refresh, whose status read settles whether the lost start did
        // set the run going.
        if (const std::optional<AgentRunState::StartRepeat> repeat = shootAll->startRepeat())
            run->pickUpLostStart(storyboardID, *repeat);
    }
    try {
        co_await run->refresh(storyboardID, hubToolCaller(WorkspaceToolHub::of(*m_model), *scope));
    } catch (...) {
        // The run state shows its own failures.
    }
    // The object may have gone during the read, so self is tested before the member call.
    if (self && run && run->isRunning())
        followRun(storyboardID);
}

void StoryChatDirectorCheck::followRun(const QString &storyboardID)
{
    // A repeated refresh of the same film keeps the poll already running rather than restarting
    // its interval.
    if (m_follow.isRunning() && m_followedFilm == storyboardID)
        return;
    m_followedFilm = storyboardID;
    QPointer<StoryChatDirectorCheck> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    // The shared pointer is captured, so the sleeper lives as long as the poll that sleeps on it.
    // Without one the system's sleeper is used.
    const std::shared_ptr<Sleeper> held = m_state->sleeper();
    m_follow.start([self, state, held, storyboardID](CancellationToken token) -> QCoro::Task<> {
        Sleeper &sleeper = held ? *held : systemSleeper();
        const auto stillOpen = [&] {
            return self && state && state->selected() && state->selected()->project.id == storyboardID
                && !token.isCancelled();
        };
        for (;;) {
            // The wait comes first because the refresh that led here has just read the status.
            co_await sleeper.sleepFor(kRunFollowInterval, token);
            // Tested after the sleep and again after the status read: the film can be closed or
            // switched during either, and the poll then ends without touching the new film.
            if (!stillOpen() || !self->m_model)
                co_return;
            // The account is read at each turn, so a poll ends once nobody is signed in.
            const std::optional<QString> scope = state->accountScope();
            if (!scope)
                co_return;
            QPointer<AgentRunState> run(state->agentRun());
            const bool read =
                co_await run->pollStatus(storyboardID, hubToolCaller(WorkspaceToolHub::of(*self->m_model), *scope));
            if (!stillOpen() || !run)
                co_return;
            // A status that cannot be read now is asked again at the next turn; only an ended run stops this.
            if (!read || run->isRunning())
                continue;
            co_await self->filmAfterRun(storyboardID);
            co_return;
        }
    });
}

QCoro::Task<> StoryChatDirectorCheck::filmAfterRun(QString storyboardID)
{
    // The run ended: the film's scenes, counts and state are the service's now, not what the start left behind.
    QPointer<StoryChatDirectorCheck> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    QPointer<AppModel> model(m_model);
    if (!state || !model)
        co_return;
    std::vector<QCoro::Task<>> reads;
    // The storyboard is reloaded only while it is still the selected one there, so another film
    // the person has moved to is not replaced. The selected scene is passed along to the reload.
    if (StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr;
        projects && projects->selectedStoryboardID() == storyboardID) {
        reads.push_back(projects->loadStoryboard(storyboardID, projects->selectedStoryboardSceneID(), true));
    }
    if (StoryChatFilmList *films = StoryChatFilmList::of(*state))
        reads.push_back(films->reloadThreads());
    if (Credits *credits = Credits::of(*model))
        reads.push_back(credits->refreshStoryChatBalance());
    // What is left to shoot and its price, for Shoot all.
    if (AgentRunState *run = state->agentRun()) {
        // Asked of the run state directly and not through refreshAgentRun(), which could start a
        // new poll from within the one that is just ending.
        if (const std::optional<QString> scope = state->accountScope())
            reads.push_back(run->refresh(storyboardID, hubToolCaller(WorkspaceToolHub::of(*model), *scope)));
    }
    co_await whenAll(std::move(reads));
}

QCoro::Task<> StoryChatDirectorCheck::reloadDirectorAndRun()
{
    QPointer<StoryChatDirectorCheck> self(this);
    // The director comes first and the run second, one after the other. The object may be deleted
    // during the first wait, hence the test before the next member call.
    co_await loadAgent();
    if (!self)
        co_return;
    co_await refreshAgentRun();
}

void StoryChatDirectorCheck::openDirectorPicker()
{
    // The request comes from the shell and not from the card's button, so the button's disabled
    // state does not stop it and the pending session is checked here.
    if (m_state->session()->pending())
        return;
    if (const auto choose = m_state->steps().chooseDirector)
        choose();
}

} // namespace tessary
