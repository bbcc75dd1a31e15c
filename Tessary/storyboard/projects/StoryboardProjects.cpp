/*
 * Runs the storyboard workspace: it finds the connected service, reads the project list, opens and
 * closes a film, and creates or renames one through tool calls. A request resolves the workspace,
 * obtains a client that has the required tools, makes the call, and turns the answer into member
 * state announced by signals. The coroutines can outlive the object, so they hold a guarded
 * pointer and test it after a wait before touching members. The selected id lives in the model's
 * open storyboard, which also receives the scenes, characters and reference slots.
 * ProviderConnections must be attached to the model before this feature.
 */
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/TextRules.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/StateAssign.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardToolResults.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"

#include <QScopeGuard>

#include <algorithm>
#include <stdexcept>

namespace tessary {

namespace sj = storyboardjson;

namespace {

// Written and removed by rememberSelection; under another key, a selection saved earlier would no
// longer be found.
constexpr char kSelectedStoryboardKey[] = "tessary.selectedStoryboard";

// One page of the project list: the projects this program can open, in server order, and the number of raw
// entries (which decides the next page when the server names none).
struct ProjectPage {
    std::vector<StoryboardProject> projects;
    // Counts unsupported and unreadable entries too, so a full page with few usable projects does
    // not end the paging early.
    qint64 rawEntryCount = 0;
    std::optional<qint64> nextOffset;
};

// An answer without a "films" array gives an empty page with a count of 0, which ends the list
// unless the server names a next offset.
ProjectPage readProjectPage(const JSONValue::Object &object, qint64 requestedOffset)
{
    ProjectPage page;
    if (const auto *films = sj::arrayMember(object, u"films")) {
        page.rawEntryCount = qint64(films->size());
        for (const JSONValue &entry : *films) {
            auto project = StoryboardProject::fromJSON(entry);
            if (project && project->supported)
                page.projects.push_back(std::move(*project));
        }
    }
    page.nextOffset = nextProjectsOffset(object, page.rawEntryCount, requestedOffset);
    return page;
}

// The result points into the given vector, so it must not be used after that vector grows, is
// replaced or is moved from.
const StoryboardProject *findProject(const std::vector<StoryboardProject> &projects, const QString &id)
{
    const auto found = std::find_if(projects.begin(), projects.end(), [&](const auto &project) { return project.id == id; });
    return found == projects.end() ? nullptr : &*found;
}

// Wraps a plain sentence in the client's error type, so failures found here take the same catch
// and message path as connection failures.
MCPClientError failure(const QString &text)
{
    return MCPClientError::transport(0, text);
}

QString newOperationID()
{
    return uuidText(QUuid::createUuid());
}

// The list of films, one page of kStoryboardProjectsPageSize: the first page, or the one from `offset` on.
StoryboardToolCall projectPageCall(const WorkspaceConfiguration &workspace, std::optional<qint64> offset)
{
    // JSON numbers are held as doubles here; the page size of 50 is represented exactly.
    JSONValue::Object arguments{{QStringLiteral("limit"), JSONValue(double(kStoryboardProjectsPageSize))}};
    if (offset)
        arguments.emplace(QStringLiteral("offset"), JSONValue(double(*offset)));
    return StoryboardToolCall{
        storyboardToolName(workspace, QStringLiteral("listProjects"), QStringLiteral("list_films")), std::move(arguments)};
}

} // namespace

StoryboardProjects::StoryboardProjects(AppModel &model, ProviderConnections &connections)
    : QObject(nullptr)
    , m_model(&model)
    , m_connections(&connections)
{
    // The client is a by-value parameter, so the coroutine's own frame keeps it alive for the
    // whole call.
    callTool = [](std::shared_ptr<MCPClient> client, StoryboardToolCall call,
                   CancellationToken cancellation) -> QCoro::Task<MCPCallResult> {
        auto calling = client->callTool(call.name, call.arguments, call.timeout, call.retryOnLostConnection,
            call.shared, cancellation);
        co_return co_await calling;
    };
    reconnectProvider = [connections = QPointer<ProviderConnections>(&connections)](QUuid providerID) -> QCoro::Task<> {
        // The captured pointer belongs to the lambda object rather than to the coroutine frame, so
        // it is read only before the wait below.
        if (!connections)
            co_return;
        auto connecting = connections->setProviderSecret(std::nullopt, providerID);
        co_await connecting;
    };
    // An owed batch save is tried again whenever the saved work reports a change. Code that
    // changes the saved work must therefore read m_batchSaveOwed first if it wants to avoid saving
    // twice.
    connect(&model.savedWork(), &SavedWork::changed, this, [this] {
        if (m_batchSaveOwed)
            saveStoryboardBatch();
    });
}

// Can be called repeatedly: a feature already attached is returned as it is, and the hook on the
// connections is set only for a new one.
StoryboardProjects *StoryboardProjects::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *connections = ProviderConnections::of(model);
    if (!connections)
        throw std::logic_error("StoryboardProjects needs ProviderConnections attached first");
    auto *feature = new StoryboardProjects(model, *connections);
    model.addFeature(feature);
    // The features are torn down in reverse order, so this one is gone before the connections that ask it.
    connections->isStoryboardWorkspaceProvider = [feature = QPointer<StoryboardProjects>(feature)](const QUuid &id) {
        if (!feature)
            return false;
        // The workspace is worked out anew for each question, so the answer follows changes of
        // selection and connection.
        const auto workspace = feature->currentStoryboardWorkspace();
        return workspace && workspace->providerId == id;
    };
    return feature;
}

StoryboardProjects *StoryboardProjects::of(const AppModel &model)
{
    return model.feature<StoryboardProjects>();
}

// --- Workspace and client

std::optional<WorkspaceConfiguration> StoryboardProjects::currentStoryboardWorkspace() const
{
    // Two steps decide the provider: the selected one takes over if it qualifies, otherwise
    // another connected one may stand in for an unconnected configured one. Only the returned copy
    // changes; the configuration stays as it is.
    const AppModel &model = *m_model;
    const QUuid selected = model.selectedProviderID();
    const auto &info = m_connections->serverInfo();
    const auto found = info.find(selected);
    std::optional<WorkspaceConfiguration> workspace = followSelectedProvider(storyboardWorkspace(model.configuration()),
        selected, model.hasClient(selected), found == info.end() ? nullptr : &found->second);
    // A chosen service that is connected but keeps no films (another service's engine picked on Create) leaves the
    // films, the account and its paid calls with the connected service that keeps them, not with one that is not
    // connected at all.
    if (workspace && workspace->providerId != selected && !workspace->requiredTools.isEmpty() && model.hasClient(selected)
        && !model.hasClient(workspace->providerId)) {
        // The first match in the model's provider order wins. With A selected but lacking the
        // tools, B configured but not connected, and C connected with all the tools, the films go
        // to C.
        for (const MCPProvider &provider : model.providers()) {
            const auto listed = info.find(provider.id);
            // The selected provider is left out because followSelectedProvider has already turned
            // it down.
            if (provider.id != selected && model.hasClient(provider.id) && listed != info.end()
                && missingRequiredTools(*workspace, &listed->second).isEmpty()) {
                workspace->providerId = provider.id;
                break;
            }
        }
    }
    return workspace;
}

// False also covers a missing workspace and a provider whose tool list has not been read, so a
// true result means that the server names the tool.
bool StoryboardProjects::storyboardHasTool(const QString &role, const QString &defaultName) const
{
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        return false;
    const std::vector<MCPTool> *tools = serverTools(workspace->providerId);
    if (!tools)
        return false;
    const QString name = storyboardToolName(*workspace, role, defaultName);
    return std::any_of(tools->begin(), tools->end(), [&](const MCPTool &tool) { return tool.name == name; });
}

std::optional<StoryboardProjects::ToolDestination> StoryboardProjects::toolDestination(const QString &role,
    const QString &defaultName) const
{
    const auto workspace = currentStoryboardWorkspace();
    const std::optional<QString> storyboardID = selectedStoryboardID();
    if (!workspace || !storyboardID || !storyboardHasTool(role, defaultName))
        return std::nullopt;
    // The workspace, film and tool name are copied together, so a caller can wait and still
    // address the film that was selected when it asked.
    return ToolDestination{*workspace, *storyboardID, storyboardToolName(*workspace, role, defaultName)};
}

// Points into the connections' map, so the result should be used at once and not kept across a
// wait, during which a reconnect may change the map.
const std::vector<MCPTool> *StoryboardProjects::serverTools(const QUuid &providerID) const
{
    const auto &info = m_connections->serverInfo();
    const auto found = info.find(providerID);
    return found == info.end() ? nullptr : &found->second.tools;
}

QCoro::Task<std::pair<QUuid, std::shared_ptr<MCPClient>>> StoryboardProjects::currentWorkspaceClient()
{
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        throw MCPClientError::invalidResponse();
    // Copied before the wait, so that the result can be built without reading this object
    // afterwards.
    const QUuid providerID = workspace->providerId;
    auto connecting = storyboardClient(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    // Nothing of this object is read after the wait: it may be gone by then.
    co_return std::make_pair(providerID, std::move(client));
}

// Compares the stored credential with the one the running client uses. Without a client the one in
// use is empty, so a stored credential counts as changed, while nothing stored and no client
// counts as unchanged. Unknown providers and those without authentication report no change.
bool StoryboardProjects::credentialChanged(const QUuid &providerID) const
{
    const MCPProvider *provider = m_model->provider(providerID);
    if (!provider || provider->authentication.type == MCPProvider::Authentication::Kind::none)
        return false;
    std::optional<MCPStoredCredential> inUse;
    const auto &clients = m_model->clients();
    if (const auto found = clients.find(providerID); found != clients.end() && found->second)
        inUse = found->second->credential();
    return m_model->storedCredential(providerID) != inUse;
}

QCoro::Task<> StoryboardProjects::reconnect(QUuid providerID)
{
    // Without the hook this does nothing, and the caller carries on with the connection state it
    // already has.
    if (!reconnectProvider)
        co_return;
    auto reconnecting = reconnectProvider(providerID);
    co_await reconnecting;
}

// Turns every failure, cancellation included, into a null client, for reads the program can do
// without. The side effects of storyboardClient on selection and connection display still take
// place.
QCoro::Task<std::shared_ptr<MCPClient>> StoryboardProjects::storyboardClientOrNone(WorkspaceConfiguration workspace)
{
    std::shared_ptr<MCPClient> client;
    try {
        auto connecting = storyboardClient(std::move(workspace));
        client = co_await connecting;
    } catch (...) {
    }
    co_return client;
}

// Returns a client whose server lists every required tool, or throws. An unused stored credential
// earns one reconnect when there is no client, and one more try when tools are missing; after that
// the failure is worded for the person.
QCoro::Task<std::shared_ptr<MCPClient>> StoryboardProjects::storyboardClient(WorkspaceConfiguration workspace)
{
    QPointer<StoryboardProjects> self(this);
    const QUuid providerID = workspace.providerId;
    // Reads members through this, so it may be called only after the guarded pointer has been
    // tested following a wait.
    const auto serverInfo = [this, &providerID]() -> const MCPServerInfo * {
        const auto &info = m_connections->serverInfo();
        const auto found = info.find(providerID);
        return found == info.end() ? nullptr : &found->second;
    };

    if (!m_model->hasClient(providerID) && credentialChanged(providerID)) {
        co_await reconnect(providerID);
        // An object that went away during the reconnect ends the work as a cancellation, which
        // callers handle without showing an error.
        if (!self || !m_model || !m_connections)
            throw CancellationError();
    }
    if (m_model->hasClient(providerID)) {
        QStringList missing = missingRequiredTools(workspace, serverInfo());
        // Missing tools lead to a reconnect only when the credential differs from the one in use;
        // otherwise the list stands and is reported.
        if (!missing.isEmpty() && credentialChanged(providerID)) {
            co_await reconnect(providerID);
            if (!self || !m_model || !m_connections)
                throw CancellationError();
            // Worked out again, because the list computed before the reconnect may no longer
            // describe the server.
            missing = missingRequiredTools(workspace, serverInfo());
        }
        // Names the tools in the workspace's order: with "a" and "b" missing, the text ends in "a,
        // b.".
        if (!missing.isEmpty())
            throw failure(u"The storyboard service is missing: " + missing.join(u", ") + u'.');
        const auto &clients = m_model->clients();
        // Looked up again rather than assumed, since the reconnect above may have left the
        // provider without a client.
        if (const auto found = clients.find(providerID); found != clients.end())
            co_return found->second;
        throw failure(u"The " + workspace.title + u" connection could not be refreshed.");
    }

    const auto &failures = m_connections->connectionFailures();
    // There is no client at this point, so a changed credential means that one is stored. The real
    // connection error then says more than the request to connect, which is kept for a provider
    // with nothing stored.
    if (const auto found = failures.find(providerID); found != failures.end() && credentialChanged(providerID))
        std::rethrow_exception(found->second);
    // Only the person chooses the service the program works with: one that cannot connect now stays chosen (the
    // page says the road cannot connect, with Connect), and is theirs again once connected. Only where none was
    // made yet does the storyboard service become the choice.
    const QUuid selected = m_model->selectedProviderID();
    if (selected.isNull() && m_model->provider(providerID))
        m_model->setSelectedProviderID(providerID);
    // The connection view is asked for only when no provider at all has a client; otherwise the
    // person stays where they are and sees the message.
    if (m_model->clients().empty())
        m_model->setShowingConnection(true);
    throw failure(u"Connect the " + workspace.title + u" service first.");
}

bool StoryboardProjects::storyboardCredentialSaved() const
{
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        return false;
    // Tells only that a credential is stored for the provider, not that the service accepts it.
    return m_model->keychain().read(KeychainStore::providerAccount(workspace->providerId)).has_value();
}

QCoro::Task<MCPCallResult> StoryboardProjects::call(std::shared_ptr<MCPClient> client, StoryboardToolCall request,
    CancellationToken cancellation)
{
    // Logged before the request is moved away; the line holds the tool name and leaves the
    // arguments out.
    qCDebug(lcStoryboard).noquote() << "call" << request.name;
    auto calling = callTool(std::move(client), std::move(request), cancellation);
    MCPCallResult result = co_await calling;
    // A tool may report its failure inside a normal answer. Throwing here lets callers treat
    // whatever is returned as a success.
    if (result.isError)
        throw failure(result.text());
    co_return result;
}

// Joins the connection and the call. An empty result means only that this object went away during
// a wait; connection and tool failures are thrown.
QCoro::Task<std::optional<MCPCallResult>> StoryboardProjects::callOnWorkspace(WorkspaceConfiguration workspace,
    StoryboardToolCall request, CancellationToken cancellation)
{
    QPointer<StoryboardProjects> self(this);
    auto connecting = storyboardClient(std::move(workspace));
    std::shared_ptr<MCPClient> client = co_await connecting;
    // The next step is a member call, so it must not run once the object is gone.
    if (!self)
        co_return std::nullopt;
    auto calling = call(std::move(client), std::move(request), std::move(cancellation));
    MCPCallResult result = co_await calling;
    if (!self)
        co_return std::nullopt;
    co_return result;
}

// --- Project list and selection

void StoryboardProjects::setStoryboardState(StoryboardWorkspaceState state)
{
    // The signal goes out only when assignChanged reports a change, so setting the same state
    // again does not wake listeners.
    if (assignChanged(m_state, std::move(state)))
        emit stateChanged();
}

std::optional<QString> StoryboardProjects::selectedStoryboardID() const
{
    return m_model->openStoryboard().selectedStoryboardID();
}

// Null both without a selection and when the selected film is not in the loaded list. The pointer
// is into m_projects and ends with the next change to that list.
const StoryboardProject *StoryboardProjects::selectedStoryboardProject() const
{
    const auto selected = selectedStoryboardID();
    return selected ? findProject(m_projects, *selected) : nullptr;
}

ProjectOrigin StoryboardProjects::origin(const StoryboardProject &project) const
{
    // The story chat is asked only when the project has neither an origin nor a thread id;
    // whatever the project says about itself comes first.
    if (!project.origin && !project.storychatThreadID && isStoryChatFilm)
        return isStoryChatFilm(project.id) ? ProjectOrigin::storychat : ProjectOrigin::storyboard;
    return projectOrigin(project);
}

const StoryboardProject *StoryboardProjects::storyboardWorkspaceProject() const
{
    const StoryboardProject *project = selectedStoryboardProject();
    if (!project || origin(*project) == ProjectOrigin::storyboard)
        return project;
    // A film of the story chat shows as a storyboard only when the person opened it as one.
    return m_storyboardViewOfFilm == project->id ? project : nullptr;
}

void StoryboardProjects::setStoryboardViewOfFilm(std::optional<QString> filmID)
{
    if (m_storyboardViewOfFilm == filmID)
        return;
    m_storyboardViewOfFilm = std::move(filmID);
    emit storyboardViewOfFilmChanged();
}

std::vector<StoryboardProject> StoryboardProjects::storyboardProjects(ProjectOrigin wanted) const
{
    std::vector<StoryboardProject> projects;
    std::copy_if(m_projects.begin(), m_projects.end(), std::back_inserter(projects),
        [&](const StoryboardProject &project) { return origin(project) == wanted; });
    return projects;
}

// Stores the selection for later and then sets it in the model. The model is updated even without
// a settings store, and last, because the id is moved there.
void StoryboardProjects::rememberSelection(std::optional<QString> id)
{
    const auto &defaults = m_model->environment().defaults;
    if (defaults) {
        if (id)
            defaults->setValue(QString::fromLatin1(kSelectedStoryboardKey), *id);
        else
            defaults->remove(QString::fromLatin1(kSelectedStoryboardKey));
    }
    m_model->openStoryboard().setSelectedStoryboardID(std::move(id));
}

void StoryboardProjects::showActivity(const QString &text)
{
    m_model->setActivityText(text);
}

// Reads the first page and replaces the whole list with it, then checks the selection against the
// result and loads the open film if it has no scenes yet. Failures end up in the state and the
// activity text instead of being thrown.
QCoro::Task<> StoryboardProjects::loadStoryboardProjects(CancellationToken cancellation)
{
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace) {
        setStoryboardState(StoryboardWorkspaceState::failed(
            m_model->localized(QStringLiteral("This app configuration does not expose a storyboard workspace."))));
        co_return;
    }
    setStoryboardState(StoryboardWorkspaceState::loading(QStringLiteral("Loading storyboards")));

    // Page and error are declared outside the try block so that the outcome is handled after it; a
    // coroutine cannot wait inside a catch handler.
    ProjectPage page;
    std::exception_ptr error;
    // Counted while under way, whichever way the read ends.
    ++m_projectReads;
    // The guard holds its own guarded pointer, because the coroutine may finish after the object
    // is gone; the count then needs no correction.
    const auto reading = qScopeGuard([self] {
        if (self)
            --self->m_projectReads;
    });
    try {
        auto calling = callOnWorkspace(*workspace, projectPageCall(*workspace, std::nullopt), cancellation);
        const std::optional<MCPCallResult> result = co_await calling;
        if (!result)
            co_return;
        // Offset 0 is the base for the fallback rule: a page of 50 raw entries without
        // "next_offset" makes the next offset 50.
        page = readProjectPage(storyboardObject(*result), 0);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // A cancelled read goes back to idle and leaves the activity text alone, since nothing
        // failed that the person should hear about.
        if (isCancellation(error)) {
            setStoryboardState(StoryboardWorkspaceState::idle());
            co_return;
        }
        const QString text = connectionErrorText(error);
        setStoryboardState(StoryboardWorkspaceState::failed(text));
        showActivity(text);
        co_return;
    }

    // Read again after the waits: the selection may have changed meanwhile.
    const auto selected = selectedStoryboardID();
    if (selected && !findProject(page.projects, *selected)) {
        // The open project stays visible while it lies on a later page.
        if (const StoryboardProject *previous = findProject(m_projects, *selected))
            page.projects.push_back(*previous);
    }
    const bool listed = selected && findProject(page.projects, *selected);
    // Replacing the list ends earlier pointers into it. The offset and the read mark are set
    // before the signal, so listeners see all three in step.
    m_projects = std::move(page.projects);
    m_nextOffset = page.nextOffset;
    m_projectsRead = true;
    emit projectsChanged();
    setStoryboardState(StoryboardWorkspaceState::ready());

    if (!selected)
        co_return;
    if (!listed && !m_nextOffset) {
        // The project is gone from the service.
        rememberSelection(std::nullopt);
        setStoryboardScenes({});
        setSelectedStoryboardSceneID(std::nullopt);
        co_return;
    }
    // Scenes already on hand are kept, so refreshing the list does not reload the open film.
    if (m_scenes.empty()) {
        const QString id = *selected;
        co_await loadStoryboard(id, std::nullopt, false);
        if (!self)
            co_return;
        // A film without scenes is watched as well as one still being written, so scenes that
        // arrive later can be picked up.
        if (m_scenes.empty() || isStoryboardBeingWritten())
            startWatchingStoryboard(id);
    }
}

// Appends the next page to the list. The workspace state is left untouched, so a failure shows
// only in the activity text and the projects already listed stay usable.
QCoro::Task<> StoryboardProjects::loadMoreStoryboardProjects()
{
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace || !m_nextOffset)
        co_return;
    // Copied before the wait, so the page is read against the offset that was really asked for:
    // from 50, another full page leads to 100.
    const qint64 offset = *m_nextOffset;

    ProjectPage page;
    std::exception_ptr error;
    try {
        auto calling = callOnWorkspace(*workspace, projectPageCall(*workspace, offset));
        const std::optional<MCPCallResult> result = co_await calling;
        if (!result)
            co_return;
        page = readProjectPage(storyboardObject(*result), offset);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        showActivity(connectionErrorText(error));
        co_return;
    }
    for (auto &project : page.projects) {
        // A project already listed is skipped and the earlier entry stays, which covers a selected
        // film carried over from a later page and entries that moved between pages.
        if (!findProject(m_projects, project.id))
            m_projects.push_back(std::move(project));
    }
    // Reached only after a successful read; after a failure the old offset remains, and the same
    // page can be asked for again.
    m_nextOffset = page.nextOffset;
    emit projectsChanged();
}

// Choosing the film that is already open and ready refreshes it with its current scene; any other
// choice stops the old watch, clears the old content and loads anew.
QCoro::Task<> StoryboardProjects::selectStoryboard(StoryboardProject project)
{
    QPointer<StoryboardProjects> self(this);
    if (selectedStoryboardID() == project.id && !m_scenes.empty() && m_state == StoryboardWorkspaceState::ready()) {
        // Copied before the load, which can change the member while it runs.
        const auto scene = m_selectedSceneID;
        co_await loadStoryboard(project.id, scene, true);
        co_return;
    }
    // The refresh registered with the model and the running watch belong to the previous film, so
    // both are dropped before the selection moves.
    m_model->setStoryboardRefreshTask(std::nullopt);
    if (m_watch) {
        m_watch->cancel();
        m_watch.reset();
    }
    // A film that is not in the list is added, because selectedStoryboardProject finds the open
    // film only there.
    if (!findProject(m_projects, project.id)) {
        m_projects.push_back(project);
        emit projectsChanged();
    }
    rememberSelection(project.id);
    // Comes after the new selection and before the load, so the previous film's scenes do not show
    // under the new film while it loads.
    resetOpenStoryboard();
    co_await loadStoryboard(project.id, std::nullopt, false);
    if (!self)
        co_return;
    if (m_scenes.empty() || isStoryboardBeingWritten())
        startWatchingStoryboard(project.id);
}

// Clears the members directly and announces once; going through the setters would send a signal
// for each part and expose half-cleared content.
void StoryboardProjects::resetOpenStoryboard()
{
    m_projectMetadata = {};
    m_scenes.clear();
    m_characters.clear();
    m_libraryReferences.clear();
    m_referenceBoard = StoryboardReferenceBoard::empty();
    m_snapshot.reset();
    m_selectedSceneID.reset();
    // Handed over before the signal, so listeners that read the model's copy find it cleared as
    // well.
    handContentToCore();
    emit openStoryboardChanged();
}

void StoryboardProjects::closeStoryboard()
{
    // The watch is stopped first, so that it is not left running for a film that is no longer
    // selected.
    m_model->setStoryboardRefreshTask(std::nullopt);
    if (m_watch) {
        m_watch->cancel();
        m_watch.reset();
    }
    // Also removes the stored selection, so the closed film is not remembered.
    rememberSelection(std::nullopt);
    m_selectedSceneID.reset();
    m_scenes.clear();
    m_characters.clear();
    m_libraryReferences.clear();
    m_referenceBoard = StoryboardReferenceBoard::empty();
    m_snapshot.reset();
    handContentToCore();
    emit openStoryboardChanged();
    // The project list is still loaded after closing, so the workspace returns to ready and not to
    // idle.
    setStoryboardState(StoryboardWorkspaceState::ready());
}

bool StoryboardProjects::isStoryboardBeingWritten() const
{
    // Without a snapshot the status is unknown, which counts as not being written.
    return m_snapshot && isStatusBeingWritten(m_snapshot->status);
}

// Keeps a single watch: the previous one is cancelled before the new one is registered. The
// registration takes place even without a watcher hook, in which case nothing runs.
void StoryboardProjects::startWatchingStoryboard(const QString &storyboardID)
{
    if (m_watch)
        m_watch->cancel();
    CancellationSource watch;
    m_watch = watch;
    // The model receives the same source as m_watch, and its token goes to the watcher below.
    m_model->setStoryboardRefreshTask(watch);
    if (!storyboardWatcher)
        return;
    // The hook and the id are passed as parameters, so they live in the coroutine frame and last
    // even if this object goes away.
    [](std::function<QCoro::Task<>(QString, CancellationToken)> watcher, QString id,
        CancellationToken token) -> QCoro::Task<> {
        try {
            auto watching = watcher(std::move(id), token);
            co_await watching;
        } catch (const std::exception &error) {
            // Nobody waits for this coroutine, so a failure is logged here; no caller could
            // receive it.
            qCWarning(lcStoryboard).noquote() << "the storyboard watch ended:" << QString::fromUtf8(error.what());
        }
    }(storyboardWatcher, storyboardID, watch.token());
}

// --- The open storyboard's loaded content

void StoryboardProjects::handContentToCore()
{
    // Passes on only the parts the model keeps. The setters for library references, snapshot,
    // metadata and selected scene therefore skip this step.
    m_model->openStoryboard().setStoryboardContent(m_scenes, m_characters, m_referenceBoard.referenceSlots);
}

void StoryboardProjects::setStoryboardScenes(std::vector<StoryboardScene> scenes)
{
    // An unchanged list stops here, so a repeated read with the same scenes neither updates the
    // model nor redraws listeners.
    if (!assignChanged(m_scenes, std::move(scenes)))
        return;
    handContentToCore();
    emit openStoryboardChanged();
}

void StoryboardProjects::setStoryboardCharacters(std::vector<StoryboardCharacter> characters)
{
    if (!assignChanged(m_characters, std::move(characters)))
        return;
    // The model is updated before the signal, the order the scene and reference board setters also
    // keep.
    handContentToCore();
    emit openStoryboardChanged();
}

void StoryboardProjects::setStoryboardReferenceBoard(StoryboardReferenceBoard board)
{
    if (!assignChanged(m_referenceBoard, std::move(board)))
        return;
    handContentToCore();
    emit openStoryboardChanged();
}

void StoryboardProjects::setStoryboardLibraryReferences(std::vector<StoryboardReferenceCard> references)
{
    if (assignChanged(m_libraryReferences, std::move(references)))
        emit openStoryboardChanged();
}

void StoryboardProjects::setStoryboardSnapshot(std::optional<StoryboardProjectSnapshot> snapshot)
{
    if (assignChanged(m_snapshot, std::move(snapshot)))
        emit openStoryboardChanged();
}

void StoryboardProjects::setStoryboardProjectMetadata(JSONValue::Object metadata)
{
    if (assignChanged(m_projectMetadata, std::move(metadata)))
        emit openStoryboardChanged();
}

void StoryboardProjects::setSelectedStoryboardSceneID(std::optional<QString> sceneID)
{
    if (assignChanged(m_selectedSceneID, std::move(sceneID)))
        emit openStoryboardChanged();
}

// --- Creation

bool StoryboardProjects::creationAsksPriceFirst() const
{
    // Tells whether the creation tool accepts a "confirm" argument, judged by the input schema its
    // server published. Only then can a price be asked for without starting the creation.
    const auto workspace = currentStoryboardWorkspace();
    const std::vector<MCPTool> *tools = workspace ? serverTools(workspace->providerId) : nullptr;
    // A missing workspace leaves the tool list null as well, so the workspace is known to exist
    // below this point.
    if (!tools)
        return false;
    const QString name = storyboardToolName(*workspace, QStringLiteral("createProject"), QStringLiteral("create_film"));
    return std::any_of(tools->begin(), tools->end(), [&](const MCPTool &tool) {
        // A tool without a "properties" object yields null and counts as one that cannot be asked
        // for its price.
        const auto *properties = tool.inputSchema[QStringLiteral("properties")].asObject();
        return tool.name == name && properties && properties->count(QStringLiteral("confirm"));
    });
}

// Creates a film and opens it, returning true only when an id came back and this object survived.
// A kept lost call is checked again; otherwise a request is sent, with up to two questions to the
// person, and a priced creation goes through the paid call. A refusal by the person returns to
// idle, a failure or a lost call sets the failed state, and each of these returns false.
QCoro::Task<bool> StoryboardProjects::createStoryboard(JSONValue::Object arguments, QString operationID,
    CreationConfirmation confirm, PaidCall *paid, UnpricedCreation unpriced)
{
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        co_return false;
    // Without a caller's paid call, one keyed by the operation id: a creation asked again under the same id finds
    // its kept lost call.
    std::unique_ptr<PaidCall> ownPaid;
    if (!paid) {
        ownPaid = std::make_unique<PaidCall>(&m_model->savedWork(), QStringLiteral("storyboard.create"), operationID);
        ownPaid->pickUpKept();
        paid = ownPaid.get();
    }
    // The paid call may belong to the caller and disappear during a wait, so from here on it is
    // reached through a guarded pointer.
    QPointer<PaidCall> paidCall(paid);
    setStoryboardState(StoryboardWorkspaceState::loading(QStringLiteral("Creating your storyboard")));

    // The confirmed call as its receipt holds it, sent as it is; the answer read here.
    auto answer = std::make_shared<JSONValue::Object>();
    // Used for a first send and for a later check alike. It captures by value and writes through
    // the shared answer object, which this coroutine reads once the paid call has ended.
    const PaidCall::Sender sender = [self, workspace = *workspace, answer](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        if (!self)
            throw CancellationError();
        auto connecting = self->storyboardClient(workspace);
        std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self)
            throw CancellationError();
        // Tool name and arguments come from the receipt and are not rebuilt, so a check repeats
        // the call that was recorded.
        auto confirming = self->call(std::move(client), StoryboardToolCall{receipt.toolName, receipt.arguments});
        const MCPCallResult confirmed = co_await confirming;
        JSONValue::Object object = storyboardObject(confirmed);
        // A copy used only for judging the answer: the expected cost is removed from it, while the
        // receipt that was sent stays as it was.
        ConfirmedCallReceipt read = receipt;
        read.expectedCost.reset();
        // Read by the road's one rule, as Activity reads it: a film not taken, a moved price or a failure is said as
        // it is; one naming no film stays held (below).
        if (const PaidAnswerReading reading = readPaidAnswer(read, object); reading.said != PaidAnswerReading::Said::unreadable)
            endUnlessTaken(reading);
        // A film made without its id cannot be opened: the call stays held, so Check again asks for it.
        if (paidAnswerID(object, QStringLiteral("storyboard_id")))
            *answer = std::move(object);
        else
            throw PaidAnswerMismatch(self->m_model->localized(QStringLiteral("Vemaris created the project without returning its id.")));
    };

    QString id;
    bool writingStarted = false;
    std::exception_ptr error;
    std::optional<QString> lostText;
    // How a sent or checked call ended: a lost (or still unsettled) one holds the lost text, a refusal is thrown;
    // true when it ended with an answer or the lost text.
    const auto settle = [&](PaidCallEnd end) {
        // In these three endings the film may already exist, so they yield a text for the person
        // and no new attempt. The general text is used when the paid call object is gone.
        if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched || end == PaidCallEnd::onItsWay) {
            lostText = paidCall ? paidCall->lostText() : paidCallLostText();
            return true;
        }
        // Throwing the recorded failure brings a refused paid call into the same catch block as an
        // ordinary failed call.
        if (end != PaidCallEnd::answered && paidCall && paidCall->lastFailure())
            std::rethrow_exception(paidCall->lastFailure());
        // False means that there was neither an answer nor a recorded failure, which leaves the
        // wording to the caller.
        return end == PaidCallEnd::answered;
    };
    try {
        JSONValue::Object object;
        if (paidCall && paidCall->isLost()) {
            // Check again: the kept call as it was sent, nothing priced or asked anew.
            const PaidCallEnd end = co_await paidCall->checkAgain(sender);
            if (!self)
                co_return false;
            (void)settle(end);
            // Stays empty if the check did not settle the call; the lost text is set in that case
            // and the object is not read.
            object = *answer;
        } else {
            StoryboardToolCall request{
                storyboardToolName(*workspace, QStringLiteral("createProject"), QStringLiteral("create_film")),
                creationArguments(std::move(arguments), operationID)};
            // Its price asked first, starting nothing, where the tool can be asked so and the caller decides an
            // unpriced creation: one question, the service's own.
            const bool priceFirst = unpriced && creationAsksPriceFirst();
            // Must follow creationArguments, which strips any "confirm" from the wizard's values.
            // The false value is put in only when the tool declares the argument and the caller
            // can decide about a missing price.
            if (priceFirst)
                request.arguments.insert_or_assign(QStringLiteral("confirm"), JSONValue(false));
            // The request is passed as a copy, because it may be sent a second time below or
            // become the confirmed call.
            auto calling = callOnWorkspace(*workspace, request);
            std::optional<MCPCallResult> result = co_await calling;
            if (!result)
                co_return false;
            object = storyboardObject(*result);
            const auto asksConfirmation = [](const JSONValue::Object &answer) {
                const JSONValue *asked = sj::member(answer, u"confirm_required");
                // Only a real true value counts; an absent field or a value of another kind asks
                // for nothing.
                return asked && asked->asBool() == true;
            };
            // The answer can hold a price question, a finished film or neither. Only the last case
            // leads here; an answer with "storyboard_id" goes straight on to be opened.
            if (priceFirst && !asksConfirmation(object) && !sj::member(object, u"storyboard_id")) {
                // No price named and nothing made: the person is asked before the creation itself goes.
                auto deciding = unpriced();
                const bool agreed = co_await deciding;
                if (!self)
                    co_return false;
                // Declining is a normal outcome, so the state returns to idle and no error text is
                // shown.
                if (!agreed) {
                    setStoryboardState(StoryboardWorkspaceState::idle());
                    co_return false;
                }
                // With "confirm" gone the second call is the creation itself. The other arguments
                // stay, including "op_id", so both calls carry the same operation id.
                request.arguments.erase(QStringLiteral("confirm"));
                auto creating = callOnWorkspace(*workspace, request);
                result = co_await creating;
                if (!result)
                    co_return false;
                // Replaces the first answer, so a price question that comes only with the real
                // creation is still caught below.
                object = storyboardObject(*result);
            }
            // A service that prices the creation has started nothing yet: the person (or a spend rule) decides, and
            // the confirmed call carries the same op_id, so a repeat never makes a second film.
            if (const JSONValue *asked = sj::member(object, u"confirm_required"); asked && asked->asBool() == true) {
                const JSONValue *cost = sj::member(object, u"cost_credits");
                // The credits the question shows are the credits sent, fraction and all.
                const std::optional<double> credits = cost ? priceCredits(*cost) : std::nullopt;
                // Without a readable price there is nothing to agree to, so the creation stops
                // before any confirmed call.
                if (!credits)
                    throw failure(QStringLiteral("The server did not return a price"));
                // A caller without a confirmation step cannot consent to a charge; the request
                // ends as a failure and nothing is spent.
                if (!confirm)
                    throw failure(QStringLiteral("The server requested payment. Nothing was confirmed."));
                auto deciding = confirm(*credits);
                const bool accepted = co_await deciding;
                if (!self)
                    co_return false;
                // The paid call is tested again after the question: if it disappeared while the
                // person decided, an accepted price cannot be sent either.
                if (!accepted || !paidCall) {
                    setStoryboardState(StoryboardWorkspaceState::idle());
                    co_return false;
                }
                // Adding 0.0 turns a negative zero into a plain zero and leaves other amounts
                // unchanged. The quote must be set before the send below.
                paidCall->setQuote({*credits + 0.0, operationID, std::nullopt});
                PaidCallRequest confirmed{request.name, request.arguments};
                confirmed.details.prompt = sj::text(request.arguments, u"title").value_or(QString());
                const PaidCallEnd end = co_await paidCall->send(std::move(confirmed), sender);
                if (!self)
                    co_return false;
                // A lost call passes this test because settle has stored its text; only an ending
                // without answer, failure or lost text is reported as unconfirmed.
                if (!settle(end))
                    throw failure(QStringLiteral("The server requested payment. Nothing was confirmed."));
                object = *answer;
            }
        }
        // A lost call has no id to read, so it skips this part and is handled after the catch
        // block.
        if (!lostText) {
            // Plain number text: the id goes back to the server, and a grouped "12,345" would name another film. An
            // empty id, or one of another kind (true, an object), names no film: it counts as missing.
            const std::optional<QString> text = paidAnswerID(object, QStringLiteral("storyboard_id"));
            if (!text)
                throw failure(QStringLiteral("Vemaris created the project without returning its id."));
            id = *text;
            // A missing flag counts as no writing in progress; the film is still watched later if
            // it turns out to have no scenes.
            writingStarted = sj::flag(object, u"writing_started").value_or(false);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    if (error) {
        // Cancellation covers a client or sender that stopped because its object went away, so it
        // is not shown as a failed creation.
        if (isCancellation(error)) {
            setStoryboardState(StoryboardWorkspaceState::idle());
            co_return false;
        }
        const QString text = connectionErrorText(error);
        setStoryboardState(StoryboardWorkspaceState::failed(text));
        showActivity(text);
        co_return false;
    }
    if (lostText) {
        // It may have made the film and been charged: the kept call is asked for again, never made anew.
        setStoryboardState(StoryboardWorkspaceState::failed(*lostText));
        co_return false;
    }

    // Reads the list first, so that the new film can be opened with the entry the server gives it.
    co_await loadStoryboardProjects();
    if (!self)
        co_return false;
    if (const StoryboardProject *listed = findProject(m_projects, id)) {
        // The project is copied into the call, which matters because the pointer found here may
        // end when the list changes during the load.
        auto opening = selectStoryboard(*listed);
        auto measured = PerfSignposts::measure("storyboard.open", std::move(opening));
        co_await measured;
    } else {
        // A film outside the first page has no list entry to open, so it is selected and loaded by
        // its id alone.
        rememberSelection(id);
        co_await loadStoryboard(id, std::nullopt, false);
    }
    if (!self)
        co_return false;
    showActivity(writingStarted ? QStringLiteral("Storyboard created. Vemaris is writing its scenes in the background.")
                                : QStringLiteral("Storyboard created. It is ready for your first scene."));
    // A film with no scenes is watched even when "writing_started" was false or absent, because
    // its scenes may still appear.
    if (writingStarted || m_scenes.empty())
        startWatchingStoryboard(id);
    co_return true;
}

// Reads the wizard's optional styles and script-model prices. The two reads are independent: each
// failure is logged only, and whatever was loaded before stays in place.
QCoro::Task<> StoryboardProjects::loadCreationOptions()
{
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        co_return;
    auto connecting = storyboardClientOrNone(*workspace);
    const std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self || !client)
        co_return;
    // The names are copied before the calls, so the second check does not depend on a map that may
    // change during the first wait.
    QStringList names;
    if (const auto found = m_connections->serverInfo().find(workspace->providerId);
        found != m_connections->serverInfo().end()) {
        for (const MCPTool &tool : found->second.tools)
            names.append(tool.name);
    }
    // Fixed names, no role: the wizard's extras exist only on servers that list them.
    const auto optionsRead = [](const char *name) {
        return StoryboardToolCall{QString::fromLatin1(name), {}, 20.0, true, true};
    };
    if (names.contains(QStringLiteral("list_styles"))) {
        try {
            auto calling = call(client, optionsRead("list_styles"));
            const MCPCallResult result = co_await calling;
            if (!self)
                co_return;
            const JSONValue::Object object = storyboardObject(result);
            const JSONValue *styles = sj::member(object, u"styles");
            // A missing "styles" field is passed on as a null value; styleOption then reads each
            // entry, dropping those without a usable name.
            auto options = styleOptions(styles ? *styles : JSONValue(), &styleOption);
            if (assignChanged(m_serverStyles, std::move(options)))
                emit creationOptionsChanged();
        } catch (...) {
            qCDebug(lcStoryboard) << "the server's styles could not be read";
        }
        // Tested outside the try block as well, because a failed call also waited and the object
        // may have gone during it.
        if (!self)
            co_return;
    }
    if (names.contains(QStringLiteral("list_script_models"))) {
        try {
            auto calling = call(client, optionsRead("list_script_models"));
            const MCPCallResult result = co_await calling;
            if (!self)
                co_return;
            // The qualified name selects the free function that reads the answer into a map keyed
            // by model id.
            auto prices = tessary::scriptModelPrices(storyboardObject(result));
            if (assignChanged(m_scriptModelPrices, std::move(prices)))
                emit creationOptionsChanged();
        } catch (...) {
            qCDebug(lcStoryboard) << "the script models' prices could not be read";
        }
    }
}

// --- Title and web link

QCoro::Task<> StoryboardProjects::saveProjectTitle(QString projectID, QString title)
{
    // Failures are thrown to the caller here, unlike in the list reads, so whoever edits the title
    // has to handle them.
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        throw MCPClientError::invalidResponse();
    auto connecting = storyboardClient(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    // Before the call this ends as a cancellation, since no title was sent; after the call the
    // same test simply returns, because the service has already answered.
    if (!self)
        throw CancellationError();
    // Each save carries a fresh operation id, so two edits of the same title count as separate
    // operations.
    StoryboardToolCall request{
        storyboardToolName(*workspace, QStringLiteral("setProjectSettings"), QStringLiteral("set_project_settings")),
        JSONValue::Object{{QStringLiteral("storyboard_id"), JSONValue(projectID)},
            {QStringLiteral("title"), JSONValue(title)}, {QStringLiteral("op_id"), JSONValue(newOperationID())}}};
    auto calling = call(std::move(client), std::move(request));
    co_await calling;
    if (!self)
        co_return;
    // The list is read again instead of being edited locally, so the title shown is the one the
    // service returns.
    co_await loadStoryboardProjects();
}

// Prefers the address the workspace configuration builds and otherwise composes one on the
// service's own site. It returns nothing when no trustworthy address can be formed, so callers
// must cope with a film that has no link.
std::optional<QUrl> StoryboardProjects::webProjectURL(const StoryboardProject &project) const
{
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        return std::nullopt;
    const auto &siteDomain = m_model->environment().siteDomain;
    // A configured address is passed through the site domain's rewrite when there is one, and used
    // unchanged otherwise.
    if (const auto url = workspace->projectURL(project.id, project.outputMode))
        return siteDomain ? siteDomain->rewrite(*url) : *url;
    const MCPProvider *provider = m_model->provider(workspace->providerId);
    if (!provider || !siteDomain)
        return std::nullopt;
    const auto &domains = siteDomain->domains();
    // A composed address makes sense only for the service's own site, so a provider hosted
    // elsewhere gets none.
    if (!isHostOnDomains(provider->endpoint.host(), {domains.international, domains.regional}))
        return std::nullopt;
    // The same id rule as the templates': an id with "/", "?" or "#" would name another address.
    if (!hasLength(project.id, 1, 200) || !isNameToken(project.id))
        return std::nullopt;
    // The output mode picks the path: id "42" with mode "music_clip" gives "/create/clipboard/42",
    // and an unlisted mode gives "/create/storyboard/42".
    return siteDomain->url(u"/create/" + webProjectKind(project.outputMode) + u'/' + project.id);
}

} // namespace tessary
