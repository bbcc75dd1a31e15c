/*
 * Holds the choices and progress of the hand-off card and runs its operations as coroutines. A
 * press of the main button goes through create, which either passes a brief to DirectorChanges at
 * once or awaits createInStoryboard; that one has the price confirmed, creates, links, re-reads
 * and then opens the film. The setters compare before they store, and a view follows the one
 * changed signal. m_working keeps create, createInStoryboard and open from overlapping. Coroutines
 * that use the card after a wait hold a QPointer to it and check that first, since the card may be
 * deleted meanwhile.
 */
#include "Tessary/films/FilmHandoffCardState.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/ShellRequests.h"

#include <algorithm>

namespace tessary {

FilmHandoffCardState::FilmHandoffCardState(AppModel &model, GeneralChat::FilmHandoff handoff, ChatHandoffLink link,
    Host host, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_handoff(std::move(handoff))
    , m_link(std::move(link))
    , m_host(std::move(host))
{
    // Link failures are kept in ChatServices, not in the card, so its signal is repeated as the
    // card's own. There is no filter by message here; markFailure looks up this card's message
    // when it is asked.
    if (ChatServices *services = ChatServices::of(model))
        connect(services, &ChatServices::handoffMarkFailuresChanged, this, &FilmHandoffCardState::changed);
    // Signing in or out decides whether the director can be asked.
    auto *watch = new AccountScopeWatch(model, this);
    // No scope is stored in the card: accountScope asks the hub each time, so repeating the signal
    // is enough for canCreate to be read anew.
    connect(watch, &AccountScopeWatch::scopeChanged, this, &FilmHandoffCardState::changed);
}

void FilmHandoffCardState::setHandoff(GeneralChat::FilmHandoff handoff)
{
    // An equal value returns before the signal, here and in the setters below, so a view that
    // writes its own value back while handling changed does not set off another round.
    if (handoff == m_handoff)
        return;
    m_handoff = std::move(handoff);
    emit changed();
}

void FilmHandoffCardState::setOwnScript(bool own)
{
    if (own == m_ownScript)
        return;
    m_ownScript = own;
    emit changed();
}

void FilmHandoffCardState::setScriptText(const QString &text)
{
    if (text == m_scriptText)
        return;
    m_scriptText = text;
    emit changed();
}

void FilmHandoffCardState::setPlace(FilmHandoffPlace place)
{
    if (place == m_place)
        return;
    m_place = place;
    emit changed();
}

void FilmHandoffCardState::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    emit changed();
}

void FilmHandoffCardState::setFailure(std::optional<QString> failure, bool shortOfCredits)
{
    // The text and the credits flag are compared and stored together, so listeners get one signal
    // and never see a new text with the old flag.
    if (failure == m_failure && shortOfCredits == m_shortOfCredits)
        return;
    m_failure = std::move(failure);
    m_shortOfCredits = shortOfCredits;
    emit changed();
}

std::optional<QString> FilmHandoffCardState::scriptToSend() const
{
    return handoffScriptToSend(m_handoff, m_ownScript, m_scriptText);
}

bool FilmHandoffCardState::canCreate() const
{
    // Having an account scope counts as being signed in. Without one the agent place gives false,
    // while the storyboard place does not depend on it.
    return canCreateFilm(m_handoff, m_ownScript, m_scriptText, m_place, m_working, accountScope().has_value());
}

QString FilmHandoffCardState::summary() const
{
    return filmHandoffSummary(m_handoff, language());
}

// Gives a copy, so the caller can hand it to retryLink and does not depend on the map entry
// staying in place.
std::optional<HandoffMarkFailure> FilmHandoffCardState::markFailure() const
{
    const ChatServices *services = m_model ? ChatServices::of(*m_model) : nullptr;
    if (!services)
        return std::nullopt;
    const auto &failures = services->handoffMarkFailures();
    const auto found = failures.find(m_link.messageID);
    return found == failures.end() ? std::nullopt : std::optional<HandoffMarkFailure>(found->second);
}

std::optional<QString> FilmHandoffCardState::accountScope() const
{
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    return hub ? hub->accountScope() : std::nullopt;
}

bool FilmHandoffCardState::hasPricingPage() const
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    return production && production->hasPricingPage();
}

QString FilmHandoffCardState::language() const
{
    // The language comes from a callback that may be unset, and calling an empty std::function
    // throws, so it is tested along with the model.
    if (!m_model || !m_model->environment().interfaceLanguage)
        return QStringLiteral("en");
    return m_model->environment().interfaceLanguage();
}

QCoro::Task<> FilmHandoffCardState::loadDirectors()
{
    const std::optional<QString> scope = accountScope();
    WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    if (!scope || !hub)
        co_return;
    QPointer<FilmHandoffCardState> self(this);
    // Numbers the loads so that only the newest may write. If loads 1 and 2 overlap and 1 answers
    // last, 1 no longer equals m_directorLoads and its list is dropped.
    const quint64 load = ++m_directorLoads;
    // The task the list is for: a list that arrives after the hand-off's task changed is another load's.
    const std::optional<QString> task = m_handoff.agentTask;
    JSONValue::Object answer;
    try {
        auto listing = hub->callWorkspaceTool(QStringLiteral("list_agents"),
            {{QStringLiteral("lang"), JSONValue(language())}}, *scope);
        answer = co_await listing;
    } catch (...) {
        // The option keeps the director it names; the card has nothing to say about a list it could not read.
        co_return;
    }
    // self is tested first because the other two tests read members of the card.
    if (!self || load != m_directorLoads || task != m_handoff.agentTask)
        co_return;
    std::optional<AccountDirector> chosen = chooseHandoffDirector(handoffDirectors(answer), task, m_director);
    if (chosen != m_director) {
        m_director = std::move(chosen);
        emit changed();
    }
}

QCoro::Task<> FilmHandoffCardState::create()
{
    if (m_working)
        co_return;
    setFailure(std::nullopt, false);
    if (m_place == FilmHandoffPlace::agent) {
        continueWithDirector();
        co_return;
    }
    co_await createInStoryboard();
}

void FilmHandoffCardState::continueWithDirector()
{
    const std::optional<QString> scope = accountScope();
    DirectorChanges *directors = m_model ? DirectorChanges::of(*m_model) : nullptr;
    if (!scope || !directors)
        return;
    // Nothing is awaited here, so m_working stays untouched. While no list has arrived m_director
    // is empty, and the brief then names no director.
    directors->setBriefRequest(handoffBrief(m_handoff, m_link, m_director, *scope, scriptToSend()));
}

// Asks the account's spend rules first and the person only when they do not let the price through.
// A host without askToConfirm counts as a refusal, so credits are not spent unasked.
QCoro::Task<bool> FilmHandoffCardState::confirmPrice(double credits)
{
    if (Credits *money = m_model ? Credits::of(*m_model) : nullptr) {
        if (money->goesOnWithoutAsking(SpendKind::production, credits))
            co_return true;
    }
    if (!m_host.askToConfirm)
        co_return false;
    co_return co_await m_host.askToConfirm(credits);
}

QCoro::Task<> FilmHandoffCardState::createInStoryboard()
{
    QPointer<StoryboardProjects> projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects || m_working)
        co_return;
    QPointer<FilmHandoffCardState> self(this);
    // Set before the first wait: a second press during the creation finds m_working true and
    // returns.
    setWorking(true);
    // Lives in this coroutine's frame, which stays suspended while confirm runs. It remains false
    // when no price is asked for, and is what tells a refused price from a failed creation below.
    bool declined = false;
    StoryboardProjects::CreationConfirmation confirm = [self, &declined](double credits) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const bool accepted = co_await self->confirmPrice(credits);
        declined = !accepted;
        co_return accepted;
    };
    auto creating = projects->createStoryboard(handoffStoryboardArguments(m_handoff, scriptToSend()),
        filmHandoffOperationID(m_link.messageID), std::move(confirm));
    const bool created = co_await creating;
    if (!self)
        co_return;
    // createStoryboard answers only yes or no, so the id is taken from the selected storyboard. It
    // is read before the waits below, during which another one could be selected.
    const std::optional<QString> storyboardID = projects ? projects->selectedStoryboardID() : std::nullopt;
    if (!created || !storyboardID) {
        // A price the person turned down is no failure: nothing was made and nothing more is said.
        if (!declined) {
            const auto classified = projects ? handoffCreationFailure(projects->storyboardState(), hasPricingPage())
                                             : std::nullopt;
            if (classified)
                setFailure(classified->text, classified->shortOfCredits);
            else
                setFailure(m_model->localized(QString::fromUtf8(kHandoffCreationFailed)), false);
        }
        setWorking(false);
        co_return;
    }

    // A link that fails shows through the model's link failures; the film exists either way.
    if (ChatServices *services = ChatServices::of(*m_model)) {
        auto linking = services->linkChatFilm(m_link.chatID, m_link.messageID, *storyboardID, QStringLiteral("storyboard"));
        co_await linking;
        if (!self)
            co_return;
    }
    // Follows the linking, so that the chat is read again after the link was attempted. The films
    // are loaded last, because openListedFilm searches that list.
    if (m_host.refresh) {
        co_await m_host.refresh();
        if (!self)
            co_return;
    }
    co_await reloadFilms();
    if (!self)
        co_return;
    openListedFilm(*storyboardID, AppTool::storyboards);
    setWorking(false);
}

QCoro::Task<> FilmHandoffCardState::reloadFilms()
{
    StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
    if (!lists)
        co_return;
    try {
        co_await lists->loadStoryChatFilms(false);
    } catch (...) {
        // The films already listed stay; the film opens from them or from its destination.
    }
}

void FilmHandoffCardState::openListedFilm(const QString &storyboardID, AppTool fallback)
{
    const StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
    if (lists) {
        const auto &films = lists->storyChatFilms();
        // Matches project.id, the storyboard's id, and not the conversation's own id, which the
        // rows of the film section go by.
        const auto film = std::find_if(films.begin(), films.end(),
            [&](const StoryChatConversation &each) { return each.project.id == storyboardID; });
        if (film != films.end() && m_host.openFilm) {
            // Copied before the callback runs: opening a film may change the list that the
            // iterator points into.
            const StoryChatConversation chosen = *film;
            m_host.openFilm(chosen);
            return;
        }
    }
    if (m_host.openTool)
        m_host.openTool(fallback);
}

// Takes the id by value because the coroutine goes on using it after its waits, when a caller's
// string could be gone.
QCoro::Task<> FilmHandoffCardState::open(QString storyboardID)
{
    if (m_working || !m_model)
        co_return;
    QPointer<FilmHandoffCardState> self(this);
    setWorking(true);
    if (m_handoff.mode == QLatin1String("storyboard")) {
        QPointer<StoryboardProjects> projects = StoryboardProjects::of(*m_model);
        // Searches the current list on each call and returns a copy, so the result from before a
        // load is not a pointer into a list the load replaced.
        const auto find = [&]() -> std::optional<StoryboardProject> {
            if (!projects)
                return std::nullopt;
            const auto &listed = projects->storyboardProjects();
            const auto found = std::find_if(listed.begin(), listed.end(),
                [&](const StoryboardProject &project) { return project.id == storyboardID; });
            return found == listed.end() ? std::nullopt : std::optional<StoryboardProject>(*found);
        };
        std::optional<StoryboardProject> project = find();
        // The list is loaded only when the storyboard is not in it yet. If it is still missing
        // afterwards, the storyboard section opens without a selection being made here.
        if (!project && projects) {
            co_await projects->loadStoryboardProjects();
            if (!self)
                co_return;
            project = find();
        }
        if (project && projects) {
            auto opening = projects->selectStoryboard(*project);
            co_await PerfSignposts::measure("storyboard.open", std::move(opening));
            if (!self)
                co_return;
        }
        if (m_host.openTool)
            m_host.openTool(AppTool::storyboards);
    } else {
        const StoryChatLists *lists = StoryChatLists::of(*m_model);
        const bool listed = lists
            && std::any_of(lists->storyChatFilms().begin(), lists->storyChatFilms().end(),
                [&](const StoryChatConversation &film) { return film.project.id == storyboardID; });
        if (!listed) {
            co_await reloadFilms();
            if (!self)
                co_return;
        }
        // A film the list does not know opens the film section itself.
        openListedFilm(storyboardID, AppTool::films);
    }
    setWorking(false);
}

QCoro::Task<> FilmHandoffCardState::retryLink(HandoffMarkFailure failure)
{
    ChatServices *services = m_model ? ChatServices::of(*m_model) : nullptr;
    if (!services)
        co_return;
    QPointer<FilmHandoffCardState> self(this);
    auto linking = services->linkChatFilm(m_link.chatID, m_link.messageID, failure.storyboardID, failure.mode);
    const bool linked = co_await linking;
    // The chat is read again only after a successful link; otherwise nothing about the hand-off
    // has changed.
    if (!self || !linked || !m_host.refresh)
        co_return;
    co_await m_host.refresh();
}

void FilmHandoffCardState::buyCredits()
{
    if (Credits *money = m_model ? Credits::of(*m_model) : nullptr)
        money->showBuyCredits();
}

} // namespace tessary
