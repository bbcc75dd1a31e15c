/*
 * Reads characters of other films through a workspace tool caller and imports one of them through
 * a free action. load() asks for the project's thread, reads the library over it and leaves the
 * thread and the account in m_thread and m_scope; importCharacter() does nothing until both are
 * set and the account and open project still match. The key in m_importing names the import's
 * receipt and decides which row may start or resume. Both coroutines hold a guarded pointer to the
 * object and test it after a wait, since the object can be destroyed while a reply is awaited.
 */
#include "Tessary/storyboard/ui/cast/CastLibraryState.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include <QPointer>

namespace tessary {

namespace {

constexpr char kAction[] = "import_character";
constexpr char kResource[] = "cast_library";

} // namespace

CastLibraryServices CastLibraryServices::of(AppModel &model)
{
    const QPointer<WorkspaceToolHub> hub = WorkspaceToolHub::of(model);
    const QPointer<StoryboardProjects> projects = StoryboardProjects::of(model);
    CastLibraryServices services;
    services.accountScope = hubAccountScope(hub);
    services.selectedStoryboardID = openStoryboardID(projects);
    services.callTool = hubScopedToolCaller(hub);
    services.clock = model.environment().bootClock;
    services.refresh = storyboardsRefresh(projects);
    services.defaults = model.environment().defaults;
    services.sleeper = model.environment().sleeper;
    return services;
}

CastLibraryState::CastLibraryState(QString projectID, CastLibraryServices services, QObject *parent)
    : QObject(parent)
    , m_projectID(std::move(projectID))
    , m_services(std::move(services))
{
    // Without both of these no action is made: idle() then stays true, but importCharacter()
    // returns before it sends anything.
    if (m_services.defaults && m_services.sleeper) {
        m_operation = new SceneFreeAction(*m_services.defaults, *m_services.sleeper, this);
        followFreeAction(m_operation, this, &CastLibraryState::changed);
    }
}

// The action refers to the defaults and the sleeper held here: it goes first.
CastLibraryState::~CastLibraryState()
{
    // Left to the parent-child cleanup, the action would be deleted in ~QObject, after m_services
    // and the pointers in it are gone. Deleted here it also leaves the child list, so it is not
    // deleted twice.
    delete m_operation;
}

std::optional<QString> CastLibraryState::message() const
{
    if (m_error)
        return m_error;
    return m_operation ? m_operation->error() : std::nullopt;
}

bool CastLibraryState::idle() const
{
    return !m_operation || !m_operation->busy();
}

bool CastLibraryState::canImport(const JSONValue &character) const
{
    // While the import with key "a.2.0" waits to be resumed, the row with that key takes a press
    // and a row with key "a.3.0" does not.
    return idle() && (!m_importing || *m_importing == cast::importKey(character));
}

bool CastLibraryState::requestUnderWay() const
{
    // The action keeps its receipt (and says pending) after any failure once the request may have gone out; only
    // a turn still running when the action stopped following it waits to be resumed.
    return m_operation && m_operation->pending() && m_operation->error() == actiontext::stillProcessing();
}

bool CastLibraryState::resumes(const JSONValue &character) const
{
    return requestUnderWay() && m_importing && *m_importing == cast::importKey(character);
}

void CastLibraryState::setImporting(std::optional<QString> importing)
{
    if (importing == m_importing)
        return;
    m_importing = std::move(importing);
    Q_EMIT changed();
}

QCoro::Task<> CastLibraryState::load()
{
    QPointer<CastLibraryState> self(this);
    const QString project = m_projectID;
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    // Captures this, so it may be called only while the object is known to be alive. A service
    // that is not set counts as no longer current.
    const auto stillCurrent = [this, project](const QString &scope) {
        return m_services.accountScope && m_services.accountScope() == scope && m_services.selectedStoryboardID
            && m_services.selectedStoryboardID() == project;
    };
    // Signed out, or another project open: an empty list without a word and without a call.
    if (!scope || !m_services.callTool || !stillCurrent(*scope)) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    m_scope = scope;
    // The call and the clock are copied into the coroutine, so the reads still have them if the
    // object goes during a wait.
    const auto call = m_services.callTool;
    const std::shared_ptr<const Clock> clock
        = m_services.clock ? m_services.clock : std::static_pointer_cast<const Clock>(std::make_shared<SystemClock>());
    const QString resource = QString::fromLatin1(kResource);
    std::optional<JSONValue::Array> offered;
    std::optional<QString> failure;
    bool dropped = false;
    try {
        const QString thread = co_await askFilmThread(call, project, *scope);
        if (!self)
            co_return;
        m_thread = thread;
        const ProductionReader reader(callerForScope(call, *scope), clock);
        const JSONValue document = co_await reader.read(resource, thread);
        if (!self)
            co_return;
        // Thrown rather than returned, so that a dropped reply also passes the common end below,
        // which stops the loading state and emits changed().
        if (!stillCurrent(*scope))
            throw CancellationError();
        // An empty array is a good answer with nothing to offer; only a document that is no array
        // counts as an invalid response.
        offered = cast::importableCharacters(document, project);
        if (!offered)
            throw MCPClientError::invalidResponse();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A reply for another account or project is dropped unsaid: nothing of it belongs on this sheet.
        dropped = isCancellation(error);
        if (!dropped)
            failure = actionFailureMessage(error);
    }
    // An exception can leave the block above without passing a test of the guard, so it is tested
    // again before members are written.
    if (!self)
        co_return;
    m_loading = false;
    if (offered)
        m_characters = std::move(*offered);
    m_error = std::move(failure);
    Q_EMIT changed();
}

QCoro::Task<> CastLibraryState::importCharacter(JSONValue character)
{
    QPointer<CastLibraryState> self(this);
    const std::optional<JSONValue::Object> parameters = cast::importParameters(character);
    if (!m_operation || !m_thread || !m_scope || !parameters || !m_services.callTool || !canImport(character))
        co_return;
    // m_scope is known to hold a value here, so a signed-out account, which has no scope, never
    // compares equal to it.
    if (!m_services.accountScope || m_services.accountScope() != m_scope || !m_services.selectedStoryboardID
        || m_services.selectedStoryboardID() != m_projectID)
        co_return;
    const QString key = cast::importKey(character);
    const QString action = QString::fromLatin1(kAction);
    const QString thread = *m_thread;
    const QString scope = *m_scope;
    // Set before the run starts: from here on canImport() refuses the rows with another key, even
    // once the action is idle again.
    setImporting(key);
    const auto call = m_services.callTool;
    WorkspaceToolCaller caller = callerForScope(call, scope);
    QPointer<SceneFreeAction> operation(m_operation);
    co_await operation->run(action, *parameters, thread, scope, key, std::move(caller));
    if (!self || !operation)
        co_return;
    if (operation->complete()) {
        // Takes the same action, thread, scope and key as run(). It comes before the reload,
        // because the object may be destroyed during that wait and the steps after it would then
        // be skipped.
        operation->acknowledge(action, thread, scope, key);
        if (m_services.refresh)
            co_await m_services.refresh();
        if (!self)
            co_return;
        // The key is held until the reload is over, so no other row can start an import in
        // between.
        setImporting(std::nullopt);
        Q_EMIT dismissRequested();
        co_return;
    }
    // Ended without a request still under way (failed or refused): the other rows work again; a retry of this one
    // goes out under the receipt kept for it. A request still under way keeps its row, which resumes it.
    if (!requestUnderWay())
        setImporting(std::nullopt);
}

} // namespace tessary
