/*
 * Connects signals of the shell and of the screen's state to reactions on that state: opening a
 * film, retrying, reloading or clearing. install() does the wiring once per state, and the
 * handlers live as the state's child. Reactions that load something start a coroutine and return
 * without waiting for it. The outage loop is instead handed to the state as a step, with a token
 * that ends it.
 */
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/ShellRequests.h"

#include <algorithm>

namespace tessary {

StoryChatChangeHandlers::StoryChatChangeHandlers(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatChangeHandlers"));
}

StoryChatChangeHandlers *StoryChatChangeHandlers::install(StoryChatWorkspaceState &state)
{
    // A second install returns the first handlers, so no signal is connected twice.
    if (StoryChatChangeHandlers *existing = of(state))
        return existing;
    auto *handlers = new StoryChatChangeHandlers(state);
    // `requests` may be captured raw, as it is the sender and the lambda runs only on its signal;
    // `handlers` as context ends the connection when they are deleted.
    if (ShellRequests *requests = ShellRequests::of(state.model())) {
        connect(requests, &ShellRequests::currentFilmChanged, handlers,
            [handlers, requests] { handlers->followOpenFilmRequest(requests->currentFilmID()); });
        connect(requests, &ShellRequests::filmReloadRequested, handlers,
            &StoryChatChangeHandlers::reloadIdeaOnFilmRefresh);
    }
    connect(&state, &StoryChatWorkspaceState::windowStateChanged, handlers,
        [handlers, &state] { handlers->windowStateChanged(state.windowActive()); });
    // Before the account's task starts again, which then loads the new account's films.
    connect(&state, &StoryChatWorkspaceState::accountChanged, handlers,
        &StoryChatChangeHandlers::resetForAccountChange);
    // The flag is ignored because the loop reads the outage from the state itself.
    state.steps().retryWhileOutage = [handlers = QPointer<StoryChatChangeHandlers>(handlers)](
                                         bool, CancellationToken token) -> QCoro::Task<> {
        if (handlers)
            co_await handlers->retryWhileOutage(std::move(token));
    };
    return handlers;
}

StoryChatChangeHandlers *StoryChatChangeHandlers::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatChangeHandlers *>(QString(), Qt::FindDirectChildrenOnly);
}

void StoryChatChangeHandlers::followOpenFilmRequest(const std::optional<QString> &request)
{
    if (!request || !m_state)
        return;
    if (m_state->selected() && m_state->selected()->id == *request)
        return;
    const StoryChatLists *lists = StoryChatLists::of(m_state->model());
    if (!lists)
        return;
    const auto &films = lists->storyChatFilms();
    const auto film = std::find_if(films.begin(), films.end(),
        [&](const StoryChatConversation &each) { return each.id == *request; });
    // Without a thread step nothing happens here, whereas StoryChatBriefHandOver::openFilm would
    // still select the film.
    const auto openThread = m_state->steps().openThread;
    if (film == films.end() || !openThread)
        return;
    QCoro::connect(PerfSignposts::measure("director.open", openThread(*film)), this, [] {});
}

QCoro::Task<> StoryChatChangeHandlers::retryWhileOutage(CancellationToken token)
{
    // After this line the loop uses only locals, not members, so it can resume even when the
    // handlers have been deleted during a wait.
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state)
        co_return;
    // Kept with the loop: a wait may still be under way when the screen has gone.
    const std::shared_ptr<Sleeper> sleeper = state->sleeper();
    // The next wait begins when a retry has finished: if the first retry starts at 30 s and takes
    // 5 s, the second starts at 65 s.
    while (state && state->outage() && !token.isCancelled()) {
        try {
            co_await sleeper->sleepFor(kOutageRetryInterval, token);
        } catch (const CancellationError &) {
            // The outage ended or the screen went: the checks below end the loop.
        }
        // Checked between the wait and the retry, so that a wait cut short by cancellation does
        // not lead to one more retry.
        if (!state || !state->outage() || token.isCancelled())
            co_return;
        co_await state->retryAfterOutage();
    }
}

void StoryChatChangeHandlers::windowStateChanged(bool active)
{
    if (!active || !m_state || !m_state->outage())
        return;
    // This retry comes on top of the loop's and does not itself restart the 30-second wait under
    // way.
    QCoro::connect(m_state->retryAfterOutage(), this, [] {});
}

void StoryChatChangeHandlers::reloadIdeaOnFilmRefresh()
{
    if (!m_state || !m_state->selected())
        return;
    // Reloading now could replace settings the person has edited but not yet stored, so this
    // refresh is dropped, not postponed.
    const StoryChatIdeaState *idea = m_state->idea();
    if (idea->hasUnsavedChanges() || idea->saving())
        return;
    QCoro::connect(m_state->loadIdea(true), this, [] {});
}

void StoryChatChangeHandlers::resetForAccountChange()
{
    if (!m_state)
        return;
    // Unlike the reload above, this does not look for unsaved changes: edits made under the
    // previous account are discarded. With no film selected, mayOpenFilm no longer holds back the
    // next handOverBrief on that ground.
    StoryChatWorkspaceState &state = *m_state;
    state.idea()->reset();
    state.setSelected(std::nullopt);
    state.setAgent(std::nullopt);
    // The list and its next offset together; the open film the shell names is then no longer among the films.
    if (StoryChatLists *lists = StoryChatLists::of(state.model()))
        lists->clearStoryChatFilms();
    state.setMessages({});
    state.navigationState()->reset();
}

} // namespace tessary
