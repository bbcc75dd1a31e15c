/*
 * Picks the brief the film screen starts with and the film it opens, then runs the screen's
 * loading steps in a fixed order. The free functions hold the rules for choosing; handOverBrief
 * applies them as one coroutine, which install() sets as the state's handOverBrief step. Its
 * awaits give other code time to delete the object, cancel the token or select a film. Hence it
 * tests for a stop after an await and asks mayOpenFilm again before the second opening.
 */
#include "Tessary/storychat/workspace/StoryChatBriefHandOver.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/directors/DirectorBriefRules.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/ShellRequests.h"

namespace tessary {

namespace {

QCoro::Task<> noHandOverStep()
{
    co_return;
}

// An exception from the parser or from the conversion becomes nullopt, so an unreadable record
// leaves the screen without a draft instead of ending handOverBrief.
std::optional<DirectorBriefDraft> decodedDraft(const QByteArray &data)
{
    try {
        return DirectorBriefDraft::fromJSON(JSONValue::parse(data));
    } catch (...) {
        return std::nullopt;
    }
}

// The store the briefs are written to (the brief screen writes into the model's settings store).
const Defaults *briefStore(const AppModel &model)
{
    // The environment's own store wins over the standard one. The pointer is borrowed and null
    // when neither is set; handOverBrief then uses an empty SavedBrief.
    const AppEnvironment &environment = model.environment();
    return environment.defaults ? environment.defaults.get() : environment.standardDefaults.get();
}

// Selects the film and notes it as the open one: the least opening, until the thread is read with it.
void selectFilm(StoryChatWorkspaceState &state, const StoryChatConversation &film)
{
    // Selected before the shell is told: if followOpenFilmRequest runs on the new current film, it
    // finds that film already open and returns.
    state.setSelected(film);
    if (StoryChatLists *lists = StoryChatLists::of(state.model()))
        lists->setLastStoryChatThreadID(film.id);
    if (ShellRequests *requests = ShellRequests::of(state.model()))
        requests->setCurrentFilmID(film.id);
}

} // namespace

QString directionBriefKey(const QString &directionID)
{
    return QStringLiteral("director.brief.") + defaultsKeyPart(directionID) + QStringLiteral(".v2");
}

bool briefBelongsTo(const StoryChatBrief &brief, const std::optional<QString> &scope)
{
    // A draft scoped to "a" passes for scope "a" and fails for "b" or for no account; a draft
    // without a scope passes for all three.
    return !brief.draft.agentScope || brief.draft.agentScope == scope;
}

SavedBrief savedBrief(const Defaults &defaults, const std::optional<QString> &scope)
{
    SavedBrief saved;
    // Once the account has a record, that record alone decides: if it does not decode, the draft
    // stays empty and the direction's brief is not tried.
    if (scope && defaults.contains(storyChatBriefKey(*scope))) {
        saved.draft = decodedDraft(defaults.data(storyChatBriefKey(*scope)));
        saved.directionStyle = QString();
        return saved;
    }
    const QString key = directionBriefKey(defaults.string(QString::fromLatin1(kSelectedDirectionKey)));
    if (defaults.contains(key)) {
        saved.draft = decodedDraft(defaults.data(key));
        // Stricter than briefBelongsTo: the two optionals must be equal, so a saved draft without
        // a scope is dropped when an account is signed in.
        if (saved.draft && saved.draft->agentScope != scope)
            saved.draft.reset();
    }
    return saved;
}

std::optional<StoryChatConversation> listedFilm(const std::vector<StoryChatConversation> &films,
    const std::optional<QString> &threadID)
{
    if (!threadID)
        return std::nullopt;
    const auto found = std::find_if(films.begin(), films.end(),
        [&](const StoryChatConversation &film) { return film.id == *threadID; });
    return found == films.end() ? std::nullopt : std::optional(*found);
}

std::optional<StoryChatConversation> filmToOpen(const std::vector<StoryChatConversation> &films,
    const std::optional<QString> &asked, const std::optional<QString> &last)
{
    // An id that is set but not listed falls through like a missing one: with films a and b, asked
    // "x" and last "b", the result is b.
    if (auto film = listedFilm(films, asked))
        return film;
    if (auto film = listedFilm(films, last))
        return film;
    return StoryChatConversation::newestCreated(films);
}

StoryChatBriefHandOver *StoryChatBriefHandOver::install(StoryChatWorkspaceState &state)
{
    auto *handOver = new StoryChatBriefHandOver(state);
    QPointer<StoryChatBriefHandOver> guard(handOver);
    // The state keeps this function, so it holds a guarded pointer; once the object is gone, the
    // step returns a task that does nothing.
    state.steps().handOverBrief = [guard](CancellationToken token) {
        return guard ? guard->handOverBrief(std::move(token)) : noHandOverStep();
    };
    return handOver;
}

StoryChatBriefHandOver::StoryChatBriefHandOver(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
    , m_model(&state.model())
{
}

const std::vector<StoryChatConversation> &StoryChatBriefHandOver::films() const
{
    // The function returns a reference, so the empty result needs storage that outlives the call.
    static const std::vector<StoryChatConversation> none;
    const StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
    return lists ? lists->storyChatFilms() : none;
}

std::optional<QString> StoryChatBriefHandOver::askedFilm() const
{
    const ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr;
    return requests ? requests->currentFilmID() : std::nullopt;
}

std::optional<QString> StoryChatBriefHandOver::lastFilm() const
{
    const StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
    return lists ? lists->lastStoryChatThreadID() : std::nullopt;
}

bool StoryChatBriefHandOver::mayOpenFilm() const
{
    // Evaluated anew at each call, since a film may be selected or a request become pending while
    // handOverBrief waits.
    return !m_state->selected() && !m_state->makingNewFilm() && !m_state->session()->pending();
}

QCoro::Task<> StoryChatBriefHandOver::openFilm(StoryChatConversation film)
{
    // A copy of the step, so that the function being run stays alive through the await even if the
    // state's step is replaced meanwhile.
    const auto openThread = m_state->steps().openThread;
    if (!openThread) {
        selectFilm(*m_state, film);
        co_return;
    }
    co_await PerfSignposts::measure("director.open", openThread(std::move(film)));
}

QCoro::Task<> StoryChatBriefHandOver::handOverBrief(CancellationToken token)
{
    // The raw state pointer is used after an await only once `stopped` has found `self` alive; as
    // this object is a child of the state, that covers the state too.
    QPointer<StoryChatBriefHandOver> self(this);
    StoryChatWorkspaceState *state = m_state;
    const std::optional<QString> scope = state->accountScope();
    const auto stopped = [&] { return !self || token.isCancelled(); };

    state->setAgent(std::nullopt);
    state->setAgentError(std::nullopt);
    // A copy, so the draft and the style do not depend on what consumeBrief does to the inputs.
    const std::optional<StoryChatBrief> brief = state->inputs().brief;
    if (brief && briefBelongsTo(*brief, scope)) {
        state->setDraft(brief->draft);
        state->setDirectionStyle(brief->style);
        // Set before the film steps: it makes mayOpenFilm false, so a handed-over brief is not
        // replaced by an existing film. The thread list is still reloaded.
        state->setMakingNewFilm(true);
        state->consumeBrief();
    } else {
        // A brief of another account stays with the root: it is taken over once its account is signed in.
        const Defaults *store = m_model ? briefStore(*m_model) : nullptr;
        const SavedBrief saved = store ? savedBrief(*store, scope) : SavedBrief{};
        state->setDraft(saved.draft);
        state->setDirectionStyle(saved.directionStyle);
        state->setMakingNewFilm(false);
    }
    // The session gets its scope before mayOpenFilm asks it for a pending request.
    state->session()->setScope(scope);

    Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    // A QCoro task starts when it is called, so the refresh runs alongside the steps below. It is
    // awaited after them and does not hold up the opening of the film.
    QCoro::Task<> balance = credits ? credits->refreshStoryChatBalance() : noHandOverStep();

    // Only the film asked for is tried here, because the list may still be old; the last and the
    // newest film wait for the reload.
    if (mayOpenFilm()) {
        if (std::optional<StoryChatConversation> film = listedFilm(films(), askedFilm())) {
            co_await openFilm(std::move(*film));
            if (stopped())
                co_return;
        }
    }
    if (const auto reloadThreads = state->steps().reloadThreads) {
        co_await reloadThreads();
        if (stopped())
            co_return;
    }
    // Skipped when the first attempt has selected a film. Otherwise a film asked for that was not
    // listed before the reload gets its second chance here.
    if (mayOpenFilm()) {
        if (std::optional<StoryChatConversation> film = filmToOpen(films(), askedFilm(), lastFilm())) {
            co_await openFilm(std::move(*film));
            if (stopped())
                co_return;
        }
    }
    if (const auto loadAgent = state->steps().loadAgent) {
        co_await loadAgent();
        if (stopped())
            co_return;
    }
    co_await std::move(balance);
    if (stopped())
        co_return;
    // Read again at the end, as the steps above may have changed it.
    if (state->session()->pending()) {
        if (const auto resume = state->steps().resumePendingRequest)
            co_await resume();
    }
}

} // namespace tessary
