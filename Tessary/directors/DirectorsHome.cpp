/*
 * Keeps what the directors home works with apart from its widgets: the pending hand-over fields,
 * the lazily made catalogue and the loop that retries during an outage. Other screens fill the
 * fields and a signal tells the view, which calls takeDirectorRequest to turn them into a
 * selection and clear them. Loads run as coroutines that may outlast this object, so load and
 * watchOutage hold it through a QPointer and test it after a wait. The catalogue's progress signal
 * starts the outage loop, which in turn calls load.
 */
#include "Tessary/directors/DirectorsHome.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

// An error hides a list that is there, while a list hides a running load: with an account,
// directors and loading set, the answer is list, so a reload doesn't blank the page.
DirectorsHomeState directorsHomeState(bool hasScope, bool hasError, bool hasAgents, bool reconnecting, bool loading)
{
    if (!hasScope)
        return DirectorsHomeState::connect;
    if (hasError)
        return DirectorsHomeState::error;
    if (hasAgents)
        return DirectorsHomeState::list;
    if (reconnecting)
        return DirectorsHomeState::reconnecting;
    if (loading)
        return DirectorsHomeState::loading;
    return DirectorsHomeState::empty;
}

std::optional<AccountDirector> preferredDirector(const std::vector<AccountDirector> &agents,
    const std::optional<QString> &chosenID)
{
    // An id that is no longer in the list is no failure; the search falls through to the default
    // director and then to the first.
    if (chosenID) {
        const auto chosen = std::find_if(agents.begin(), agents.end(), [&](const auto &agent) { return agent.id == *chosenID; });
        if (chosen != agents.end())
            return *chosen;
    }
    const auto standard = std::find_if(agents.begin(), agents.end(), [](const auto &agent) { return agent.isDefault; });
    if (standard != agents.end())
        return *standard;
    if (!agents.empty())
        return agents.front();
    return std::nullopt;
}

StoryChatBrief briefWithoutDirector()
{
    StoryChatBrief brief;
    brief.draft = DirectorBriefDraft{};
    brief.draft.idea.clear();
    brief.draft.duration = QStringLiteral("60");
    brief.draft.aspectRatio = QStringLiteral("9:16");
    brief.draft.language = QStringLiteral("ru");
    return brief;
}

DirectorsHome::DirectorsHome(AppModel &model)
    : QObject(nullptr)
    , m_model(&model)
{
}

DirectorsHome *DirectorsHome::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *home = new DirectorsHome(model);
    model.addFeature(home);
    return home;
}

DirectorsHome *DirectorsHome::of(const AppModel &model)
{
    return model.feature<DirectorsHome>();
}

void DirectorsHome::requestDirector(std::optional<QString> request, std::optional<QString> idea,
    std::optional<qint64> seconds, std::optional<QString> style)
{
    // Repeating a pending request is silent; after a clear the same values count as new and are
    // signalled again.
    if (request == m_directorRequest && idea == m_directorIdea && seconds == m_directorSeconds
        && style == m_directorStyle)
        return;
    m_directorRequest = std::move(request);
    m_directorIdea = std::move(idea);
    m_directorSeconds = seconds;
    m_directorStyle = std::move(style);
    emit directorRequestChanged();
}

void DirectorsHome::clearDirectorRequest()
{
    // This signals too, so a listener that takes requests is called again from within its own
    // take; it finds no request and gets nothing.
    requestDirector(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void DirectorsHome::setStoryboardPreset(std::optional<StoryboardPreset> preset)
{
    if (preset == m_storyboardPreset)
        return;
    m_storyboardPreset = std::move(preset);
    emit storyboardPresetChanged();
}

} // namespace tessary

namespace tessary {

std::optional<DirectorSelection> DirectorsHome::takeDirectorRequest(const std::vector<AccountDirector> &agents,
    const std::map<QString, QString> &manners, std::optional<QString> &chosenID, const std::optional<QString> &scope)
{
    if (!m_directorRequest || agents.empty())
        return std::nullopt;
    std::optional<AccountDirector> director;
    if (*m_directorRequest != u"default") {
        const auto asked = std::find_if(agents.begin(), agents.end(),
            [&](const AccountDirector &agent) { return agent.task && *agent.task == *m_directorRequest; });
        if (asked != agents.end())
            director = *asked;
    }
    if (!director)
        director = preferredDirector(agents, chosenID);
    // Copied out first, because clearDirectorRequest empties the fields they come from.
    const QString idea = m_directorIdea.value_or(QString());
    const QString style = m_directorStyle.value_or(QString());
    const std::optional<qint64> seconds = m_directorSeconds;
    clearDirectorRequest();
    if (!director)
        return std::nullopt;
    // The choice is kept even without an account; the request itself is already used up by then.
    chosenID = director->id;
    if (!scope)
        return std::nullopt;
    const auto manner = manners.find(director->id);
    return DirectorSelection{*director, *scope, manner == manners.end() ? QString() : manner->second, idea.trimmed(),
        style, seconds};
}

AccountAgentCatalogue &DirectorsHome::catalogue()
{
    if (!m_catalogue) {
        const AppEnvironment &environment = m_model->environment();
        m_catalogue = new AccountAgentCatalogue(*environment.defaults, *environment.sleeper, this);
        connect(m_catalogue, &AccountAgentCatalogue::progressChanged, this, [this] {
            // Progress signalled during the loop's own loads also arrives here; m_watching keeps
            // it from starting a second loop beside the first.
            if (m_catalogue->outage() && !m_watching)
                watchOutage(++m_outageGeneration);
        });
    }
    return *m_catalogue;
}

std::optional<QString> DirectorsHome::accountScope() const
{
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    return hub ? hub->accountScope() : std::nullopt;
}

bool DirectorsHome::isWorkspaceConnecting() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        return false;
    const auto &statuses = m_model->connectionStatus();
    const auto found = statuses.find(workspace->providerId);
    return found != statuses.end() && found->second.state == ConnectionStatus::State::connecting;
}

QCoro::Task<> DirectorsHome::reconnectWorkspace()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    ProviderConnections *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace || !connections)
        co_return;
    const QUuid providerID = workspace->providerId;
    // Taken away before the new connection is tried, so the old client isn't in use during the
    // try.
    m_model->setClient(providerID, nullptr);
    try {
        co_await connections->connect(providerID, m_model->storedCredential(providerID), false, true);
    } catch (...) {
        // The load that follows reports what is wrong.
    }
}

QCoro::Task<> DirectorsHome::load(bool reconnect)
{
    QPointer<DirectorsHome> self(this);
    AccountAgentCatalogue &list = catalogue();
    // Read once, before any wait: the whole load stays with this account even if another signs in
    // while it reconnects.
    const std::optional<QString> scope = accountScope();
    if (!scope) {
        list.reset();
        co_return;
    }
    if (reconnect) {
        co_await reconnectWorkspace();
        // The home may have gone during the wait, and m_model with it.
        if (!self)
            co_return;
    }
    QPointer<WorkspaceToolHub> hub(WorkspaceToolHub::of(*m_model));
    const QString account = *scope;
    // Carries the account read above, not the one current when the tool is called; a hub that has
    // gone ends the call as a cancellation.
    WorkspaceToolCaller call = [hub, account](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!hub)
            throw CancellationError();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), account);
    };
    AccountAgentCatalogue::Reconnect again = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->reconnectWorkspace();
    };
    co_await list.load(AppLanguage::current(), scope, std::move(again), std::move(call));
}

QCoro::Task<> DirectorsHome::watchOutage(int generation)
{
    QPointer<DirectorsHome> self(this);
    // An own share of the sleeper, so the wait doesn't depend on the home or the model staying
    // alive.
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    m_watching = true;
    while (self && generation == m_outageGeneration && m_catalogue->outage()) {
        try {
            co_await sleeper->sleepFor(outageRetry);
        } catch (...) {
            // An interrupted wait counts as elapsed.
        }
        // After the wait things may have changed: continue leads back to the loop's test, which
        // ends it when the outage is over and otherwise waits once more, as it does while another
        // load runs.
        if (!self || generation != m_outageGeneration || !m_catalogue->outage() || m_catalogue->loading())
            continue;
        ++m_outageRetries;
        if (accountScope())
            co_await load(true);
        else
            m_catalogue->reset();
    }
    // Only the loop of the current generation lowers the flag; an older one would otherwise clear
    // it under its successor.
    if (self && generation == m_outageGeneration)
        m_watching = false;
}

} // namespace tessary
