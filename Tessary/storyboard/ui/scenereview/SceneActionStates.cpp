/*
 * Holds the logic behind the scene sheets and the board references switch: it checks that account,
 * storyboard and scene are still those the user saw, finds the film's thread and sends the
 * request. SceneActionServices supplies the model's data and calls as functions, so the states
 * never touch the model itself. Most changes run through a SceneFreeAction, which is acknowledged
 * after completion under the same action, thread, account and part it ran with. The coroutines may
 * outlive their object, so they test a QPointer after waiting before they touch members again.
 */
#include "Tessary/storyboard/ui/scenereview/SceneActionStates.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

#include <QUuid>

namespace tessary {

namespace {

// This tool is asked about an action before the action itself is sent; see offeredSchema().
const QString kSchemaTool = QStringLiteral("storychat_action_schema");

// Fills gaps in the caller's services rather than in a copy, because SceneFreeAction is given
// references to the defaults and the sleeper. The services passed in must therefore be the owner's
// member, and must outlive the operation.
SceneFreeAction *makeOperation(SceneActionServices &services, QObject *owner)
{
    // Without given defaults this state gets a store of its own, shared with no other state.
    if (!services.defaults)
        services.defaults = std::make_shared<MemoryDefaults>();
    // The system sleeper is not owned here, so the shared_ptr gets a deleter that does nothing;
    // the usual one would delete an object that others use.
    if (!services.sleeper)
        services.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    return new SceneFreeAction(*services.defaults, *services.sleeper, owner);
}

// Joins four signals of the operation into the owner's one changed(). The emitter is a plain
// function taking QObject because the three owners share no class with that signal; each passes a
// function that casts back to its own type. The owner as context ends the connections with it.
void forwardChanges(SceneFreeAction *operation, QObject *owner, void (*emitChanged)(QObject *))
{
    for (const auto signal : {&SceneFreeAction::busyChanged, &SceneFreeAction::errorChanged,
             &SceneFreeAction::completeChanged, &SceneFreeAction::pendingChanged})
        QObject::connect(operation, signal, owner, [owner, emitChanged] { emitChanged(owner); });
}

// The open storyboard's current value of a scene when it still stands where the sheet saw it; nullptr otherwise.
std::optional<StoryboardScene> sceneInPlace(const SceneActionServices &services, const StoryboardScene &scene)
{
    // Without a source of scenes nothing can be confirmed as unchanged, so the answer is the same
    // as for a scene that is gone.
    if (!services.storyboardScenes)
        return std::nullopt;
    const std::vector<StoryboardScene> scenes = services.storyboardScenes();
    const StoryboardScene *current = sceneWithUID(scenes, scene.uid);
    // The uid finds the scene and the position must match as well, because requests name the scene
    // by its position. If the sheet was opened on position 3 and a scene was inserted before it,
    // it now stands at 4, and a request for 3 would hit its neighbour.
    if (!current || current->position != scene.position)
        return std::nullopt;
    // Returned by value: the pointer leads into the local vector, which ends with this function.
    return *current;
}

// Treats a service that was not supplied like one that has no value at the moment, so callers need
// one check for both.
std::optional<QString> read(const std::function<std::optional<QString>()> &source)
{
    return source ? source() : std::nullopt;
}

// Takes the services by value so that the copy lives in this coroutine's frame. callTool may be a
// coroutine lambda, whose captures stay in the function object; that object has to exist until the
// answer is in, even if the sheet's own services are gone by then.
QCoro::Task<JSONValue::Object> callService(SceneActionServices services, QString name, JSONValue::Object arguments,
    QString scope)
{
    if (!services.callTool)
        throw MCPClientError::invalidResponse();
    JSONValue::Object answer = co_await services.callTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

// The film's thread (invalidResponse without a tool caller or a readable thread).
QCoro::Task<QString> ensureThread(SceneActionServices services, QString storyboardID, QString scope)
{
    // Checked here because askFilmThread() is handed the caller directly and does not pass through
    // callService().
    if (!services.callTool)
        throw MCPClientError::invalidResponse();
    co_return co_await askFilmThread(services.callTool, std::move(storyboardID), std::move(scope));
}

// The schema answer of an action; invalidResponse when it does not offer the action.
QCoro::Task<JSONValue::Object> offeredSchema(SceneActionServices services, QString action, QString scope)
{
    JSONValue::Object arguments{{QStringLiteral("action"), JSONValue(std::move(action))}};
    JSONValue::Object answer = co_await callService(std::move(services), kSchemaTool, std::move(arguments),
        std::move(scope));
    // An answer that arrives but does not offer the action counts as a failure, so callers can go
    // on after the await without looking at the schema again.
    if (!actionSchemaOffered(answer))
        throw MCPClientError::invalidResponse();
    co_return answer;
}

} // namespace

SceneActionServices SceneActionServices::of(AppModel &model)
{
    // The functions hold the model weakly. A sheet's coroutine can still be waiting while the
    // model goes; from then on the reads give no value, an empty list or a cancellation.
    QPointer<AppModel> held(&model);
    SceneActionServices services;
    services.accountScope = [held]() -> std::optional<QString> {
        const WorkspaceToolHub *hub = held ? WorkspaceToolHub::of(*held) : nullptr;
        return hub ? hub->accountScope() : std::nullopt;
    };
    services.selectedStoryboardID = [held]() -> std::optional<QString> {
        return held ? held->openStoryboard().selectedStoryboardID() : std::nullopt;
    };
    services.storyboardScenes = [held]() -> std::vector<StoryboardScene> {
        return held ? held->openStoryboard().storyboardScenes() : std::vector<StoryboardScene>{};
    };
    // A call without a model or hub throws, since its caller expects an answer. refreshStoryboards
    // below simply does nothing in that case, as there is no storyboard left to bring up to date.
    services.callTool = [held](QString name, JSONValue::Object arguments, QString scope) -> QCoro::Task<JSONValue::Object> {
        WorkspaceToolHub *hub = held ? WorkspaceToolHub::of(*held) : nullptr;
        if (!hub)
            throw CancellationError();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    };
    services.refreshStoryboards = [held]() -> QCoro::Task<> {
        StoryboardProjects *projects = held ? StoryboardProjects::of(*held) : nullptr;
        if (projects)
            co_await projects->refreshStoryboards();
    };
    // Unlike the functions above, these are taken once, now. standardDefaults has precedence over
    // defaults; if both are null, makeOperation() supplies a replacement, as it does for a missing
    // sleeper.
    const AppEnvironment &environment = model.environment();
    services.defaults = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    services.sleeper = environment.sleeper;
    services.bootClock = environment.bootClock;
    return services;
}

// --- The take sheet

SceneTakeAction::SceneTakeAction(SceneActionServices services, StoryboardScene scene, std::optional<QString> takeURL,
    QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_scene(std::move(scene))
    , m_takeURL(std::move(takeURL))
{
    // Needs m_services in place, since it may complete them and the operation keeps referring to
    // what they hold.
    m_operation = makeOperation(m_services, this);
    forwardChanges(m_operation, this, [](QObject *owner) { Q_EMIT static_cast<SceneTakeAction *>(owner)->changed(); });
    // What the sheet was opened for: a confirmation sends only while both still hold.
    m_scope = read(m_services.accountScope);
    m_project = read(m_services.selectedStoryboardID);
}

SceneTakeAction::~SceneTakeAction()
{
    // The action refers to the defaults and the sleeper held here: it goes first.
    delete m_operation;
}

// A failure from the steps before the run, that is the schema or the thread, has precedence over
// the operation's own error.
std::optional<QString> SceneTakeAction::shownError() const
{
    return m_failure ? m_failure : m_operation->error();
}

// The operation is idle while schema and thread are fetched and while the storyboards reload;
// m_submitting bridges those stretches, so the sheet does not become free in between.
bool SceneTakeAction::busy() const
{
    return m_submitting || m_operation->busy();
}

// A completed action cannot be confirmed again from the same sheet. A failed or pending one can.
bool SceneTakeAction::canConfirm() const
{
    return !busy() && !m_operation->complete();
}

void SceneTakeAction::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    Q_EMIT changed();
}

void SceneTakeAction::setFailure(QString failure)
{
    m_failure = std::move(failure);
    Q_EMIT changed();
}

// Makes the caller the operation uses for its requests. The account is fixed at the time of
// making, while the storyboard is compared anew at each call, so switching storyboards during a
// run stops the next request.
WorkspaceToolCaller SceneTakeAction::toolCaller(QString scope, bool guardStoryboard)
{
    const QPointer<SceneTakeAction> self(this);
    return [self, scope, guardStoryboard](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        // Once the sheet is gone, or another storyboard is open, nothing more is sent for it.
        if (!self)
            throw CancellationError();
        if (guardStoryboard) {
            const std::optional<QString> open = read(self->m_services.selectedStoryboardID);
            if (!open || open != self->m_project)
                throw CancellationError();
        }
        // The lambda is no coroutine itself: the checks run at the moment of the call, and
        // callService() takes its own copy of the services, so nothing of this object is needed
        // while the answer is awaited.
        return callService(self->m_services, std::move(name), std::move(arguments), scope);
    };
}

QCoro::Task<> SceneTakeAction::confirm()
{
    // A second press while the first confirmation waits must not start a second run.
    if (m_submitting)
        co_return;
    if (!m_scope || !m_project)
        co_return;
    // The sheet may have stood open for a while. If the account, the storyboard or the scene's
    // place differs from what it was opened for, the confirmation ends silently and sends nothing.
    const std::optional<QString> scope = read(m_services.accountScope);
    const std::optional<QString> open = read(m_services.selectedStoryboardID);
    if (scope != m_scope || open != m_project || !sceneInPlace(m_services, m_scene))
        co_return;

    const QPointer<SceneTakeAction> self(this);
    setSubmitting(true);
    const QString action = this->action();
    std::optional<QString> failure;
    try {
        // The schema's content is not needed here, just that the action is offered; otherwise this
        // throws and no request goes out.
        co_await offeredSchema(m_services, action, *m_scope);
        // The thread is kept for later tries: after a failed run, another confirmation asks for
        // the schema again but reuses the thread. close() needs it too.
        if (self && !m_thread) {
            const QString thread = co_await ensureThread(m_services, *m_project, *m_scope);
            if (self)
                m_thread = thread;
        }
    } catch (...) {
        // Worked out inside the handler, where current_exception() is still the one caught. There
        // may be no text for it; the sheet then just becomes free again without a message.
        failure = actionFailureText(std::current_exception());
        if (!self)
            co_return;
        if (failure)
            setFailure(*failure);
        setSubmitting(false);
        co_return;
    }
    if (!self)
        co_return;

    const QString scopeText = *m_scope;
    // The scene's uid tells this run apart from runs of the same action on other scenes. The guard
    // is on, as the request names a position that has meaning in this storyboard alone.
    co_await m_operation->run(action, takeSheetParameters(m_scene.position, m_takeURL), *m_thread, scopeText,
        m_scene.uid, toolCaller(scopeText, true));
    if (!self)
        co_return;
    // The run can return without having completed, so completion is asked for explicitly. A reload
    // is worthwhile only when the film has changed.
    if (m_operation->complete() && m_services.refreshStoryboards) {
        try {
            co_await m_services.refreshStoryboards();
        } catch (...) {
            // The take is in the film; the storyboard shows it with its next reload.
        }
        if (!self)
            co_return;
    }
    setSubmitting(false);
}

// Acknowledges with the same four values the run was started with, so the receipt found is the
// right one. An open or failed run is left alone, so that its request can still be resumed.
void SceneTakeAction::close()
{
    if (m_thread && m_scope && m_operation->complete())
        m_operation->acknowledge(action(), *m_thread, *m_scope, m_scene.uid);
}

// --- The board references switch

SceneBoardReferences::SceneBoardReferences(SceneActionServices services, QString storyboardID, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_storyboardID(std::move(storyboardID))
{
    // No account is recorded here, unlike in the take sheet: the switch lives on through account
    // changes, and each read or change takes the account current at its start.
    m_operation = makeOperation(m_services, this);
    forwardChanges(m_operation, this, [](QObject *owner) { Q_EMIT static_cast<SceneBoardReferences *>(owner)->changed(); });
}

SceneBoardReferences::~SceneBoardReferences()
{
    // The read is cancelled first, so it is not left running for an object on its way out.
    m_readTask.cancel();
    delete m_operation;
}

std::optional<QString> SceneBoardReferences::shownError() const
{
    return m_failure ? m_failure : m_operation->error();
}

// Names what a read depends on: account "a" and storyboard "s1" give "a/s1", no account gives
// "/s1". A change of account therefore gives another key.
QString SceneBoardReferences::readKey() const
{
    return read(m_services.accountScope).value_or(QString()) + u'/' + m_storyboardID;
}

void SceneBoardReferences::inputsChanged()
{
    startRead(false);
}

void SceneBoardReferences::reload()
{
    startRead(true);
}

// A plain start goes by the key alone. A reload wants fresh data for an unchanged key, so it
// cancels the earlier read first.
void SceneBoardReferences::startRead(bool always)
{
    if (always)
        m_readTask.cancel();
    m_readTask.start(readKey(), [self = QPointer<SceneBoardReferences>(this)](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->load(token);
    });
}

void SceneBoardReferences::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT changed();
}

QCoro::Task<> SceneBoardReferences::load(CancellationToken cancellation)
{
    // The old value goes before the new one is asked for, so the setting of a former account is
    // never shown as that of the present one.
    m_enabled.reset();
    m_failure.reset();
    Q_EMIT changed();
    const std::optional<QString> scope = read(m_services.accountScope);
    // Without an account there is nothing to read: the value stays empty, no error is set and
    // loading does not begin.
    if (!scope)
        co_return;
    setLoading(true);
    const QPointer<SceneBoardReferences> self(this);
    std::optional<JSONValue> settings;
    try {
        const QString thread = co_await ensureThread(m_services, m_storyboardID, *scope);
        if (!self)
            co_return;
        // Kept for set(), which refuses to send a change until a read has found the thread.
        m_thread = thread;
        // The caller gets copies of the services and the account, so requests made by the reader
        // do not depend on this object still being there.
        const SceneActionServices services = m_services;
        const WorkspaceToolCaller call = [services, scope = *scope](QString name, JSONValue::Object arguments) {
            return callService(services, std::move(name), std::move(arguments), scope);
        };
        const ProductionReader reader(call, m_services.bootClock);
        settings = co_await reader.read(QStringLiteral("project_settings"), thread, {}, cancellation);
    } catch (...) {
        const std::optional<QString> failure = actionFailureText(std::current_exception());
        if (!self)
            co_return;
        if (failure)
            m_failure = failure;
        setLoading(false);
        // Emitted in addition to setLoading(), which stays silent when the flag is already false;
        // the new message or value has to reach the switch in either case.
        Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;
    // A read overtaken by another account or storyboard (or by the open storyboard moving on) sets no value.
    const std::optional<QString> open = read(m_services.selectedStoryboardID);
    // Without this check the answer for one storyboard could appear under another. If it fails,
    // the value stays empty and the switch stays hidden rather than showing a doubtful setting.
    if (!cancellation.isCancelled() && open == m_storyboardID)
        m_enabled = boardReferencesOn(*settings);
    setLoading(false);
    Q_EMIT changed();
}

QCoro::Task<> SceneBoardReferences::set(bool value)
{
    const std::optional<QString> scope = read(m_services.accountScope);
    // Needs an account and a thread, and does nothing when the value is already the one read: with
    // true shown, set(true) ends here and set(false) goes on.
    if (!scope || !m_thread || m_enabled == value)
        co_return;
    m_failure.reset();
    Q_EMIT changed();
    const QPointer<SceneBoardReferences> self(this);
    // Copied because a read may replace m_thread while the run below waits, and acknowledge() must
    // name the thread the run was started with.
    const QString thread = *m_thread;
    const QString action = QString::fromLatin1(kUpdateProjectSettingsAction);
    const QString part = QString::fromLatin1(kFilmReceiptPart);
    const SceneActionServices services = m_services;
    // Guards against the object being gone but not against another storyboard being open: the
    // setting belongs to the film of m_storyboardID, whichever is on screen.
    WorkspaceToolCaller call = [self, services, scope = *scope](QString name, JSONValue::Object arguments) {
        if (!self)
            throw CancellationError();
        return callService(services, std::move(name), std::move(arguments), scope);
    };
    JSONValue::Object parameters{{QString::fromLatin1(kSceneBoardReferencesKey), JSONValue(value)}};
    co_await m_operation->run(action, std::move(parameters), thread, *scope, part, std::move(call));
    // An unfinished run leaves the value untouched, so the switch keeps showing the last setting
    // read, and the operation's error appears through shownError().
    if (!self || !m_operation->complete())
        co_return;
    // Taken: the next change is a request of its own; the switch shows what the service now holds.
    m_operation->acknowledge(action, thread, *scope, part);
    reload();
}

// Lets the view start a change without waiting for it. The pointer is a coroutine parameter, so it
// lives as long as the change runs.
void SceneBoardReferences::request(bool value)
{
    [](QPointer<SceneBoardReferences> self, bool value) -> QCoro::Task<> {
        if (self)
            co_await self->set(value);
    }(this, value);
}

// --- The reference sheet

SceneReferenceAction::SceneReferenceAction(SceneActionServices services, StoryboardScene scene, QString action,
    QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_scene(std::move(scene))
    , m_action(std::move(action))
    , m_requestID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
    m_operation = makeOperation(m_services, this);
    forwardChanges(m_operation, this, [](QObject *owner) { Q_EMIT static_cast<SceneReferenceAction *>(owner)->changed(); });
}

SceneReferenceAction::~SceneReferenceAction()
{
    // Deleted by hand: as a QObject child it would go in the base class destructor, by which time
    // m_services, with the defaults and sleeper it refers to, would already be destroyed.
    delete m_operation;
}

std::optional<QString> SceneReferenceAction::shownError() const
{
    return m_error ? m_error : m_operation->error();
}

// There are two ways to save: saveFrame() with its own flag, and the operation for the other
// modes. At most one is in use per sheet, and both count here and in saved().
bool SceneReferenceAction::busy() const
{
    return m_savingFrame || m_operation->busy();
}

bool SceneReferenceAction::saved() const
{
    return m_frameSaved || m_operation->complete();
}

bool SceneReferenceAction::pending() const
{
    return m_operation->pending();
}

// m_supported is set by load(), so Save stays off until everything the mode needs is there, and
// for good if that failed. A name of blanks counts as empty.
bool SceneReferenceAction::canSave() const
{
    return m_supported && !m_operation->busy() && !m_operation->complete() && !m_frameSaved && !m_savingFrame
        && !name.trimmed().isEmpty();
}

void SceneReferenceAction::setError(QString error)
{
    // The first message stays for as long as the sheet is open.
    if (m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

// Used for the requests of both load() and the run. It ends them once the sheet is gone, but does
// not look at the open storyboard; save() compares that before it sends.
WorkspaceToolCaller SceneReferenceAction::toolCaller(QString scope)
{
    const QPointer<SceneReferenceAction> self(this);
    const SceneActionServices services = m_services;
    return [self, services, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!self)
            throw CancellationError();
        return callService(services, std::move(name), std::move(arguments), scope);
    };
}

QCoro::Task<> SceneReferenceAction::load(CancellationToken cancellation)
{
    const std::optional<SceneReferenceMode> mode = this->mode();
    const std::optional<QString> scope = read(m_services.accountScope);
    const std::optional<QString> projectID = read(m_services.selectedStoryboardID);
    // Returns before m_supported is set, so a sheet with an unknown action, no account or no
    // storyboard shows its fields but cannot save.
    if (!mode || !scope || !projectID)
        co_return;
    // Remembered as what the sheet was opened for; save() compares both with the current values.
    m_scope = scope;
    m_projectID = projectID;
    // This mode sends one direct request built from the scene's frame, so a present frame is its
    // whole condition; it needs neither schema nor thread.
    if (*mode == SceneReferenceMode::createReference) {
        m_supported = m_scene.imageURL.has_value();
        Q_EMIT changed();
        co_return;
    }

    const QPointer<SceneReferenceAction> self(this);
    try {
        const JSONValue::Object schema = co_await offeredSchema(m_services, m_action, *scope);
        if (!self || cancellation.isCancelled())
            co_return;
        if (*mode == SceneReferenceMode::filmBoardEntitySave) {
            // Qualified because the member entityKinds() would otherwise hide the free function of
            // that name. An empty list counts as an invalid answer, as front() below needs at
            // least one kind.
            QStringList kinds = tessary::entityKinds(schema);
            if (kinds.isEmpty())
                throw MCPClientError::invalidResponse();
            m_entityKinds = std::move(kinds);
            // The first offered kind is preselected before changed() goes out, so the picker is
            // filled with a matching choice.
            entityKind = m_entityKinds.front();
        }
        const QString thread = co_await ensureThread(m_services, *projectID, *scope);
        if (!self || cancellation.isCancelled())
            co_return;
        m_thread = thread;
        if (*mode == SceneReferenceMode::filmBoardEntitySave || *mode == SceneReferenceMode::setSceneReferenceVideos) {
            // These two modes need something from the project itself: the linked world to save
            // into, or the videos the scene already has. A grabbed frame needs neither.
            const ProductionReader reader(toolCaller(*scope), m_services.bootClock);
            const JSONValue::Object project = co_await reader.readProject(thread, cancellation);
            if (!self || cancellation.isCancelled())
                co_return;
            if (*mode == SceneReferenceMode::filmBoardEntitySave) {
                m_worldID = linkedWorldID(project);
                if (!m_worldID)
                    throw MCPClientError::transport(0, mcp::clientText("Link a film world before pinning a frame."));
            } else {
                // The request will carry the present videos along with the new one. Without a
                // known list it could wipe out what is there, so its absence stops the mode
                // instead of being read as "none".
                m_existingVideos = sceneReferenceVideos(project, m_scene.uid);
                if (!m_existingVideos)
                    throw MCPClientError::transport(0,
                        mcp::clientText("The server did not return the current video references. Adding is disabled "
                                        "to avoid replacing unknown data."));
            }
        }
        // Set last, so that any return or exception before this point leaves Save disabled.
        m_supported = true;
        Q_EMIT changed();
    } catch (...) {
        const std::optional<QString> failure = actionFailureText(std::current_exception());
        if (self && failure)
            setError(*failure);
        else if (self)
            Q_EMIT changed();
    }
}

QCoro::Task<> SceneReferenceAction::save()
{
    const std::optional<SceneReferenceMode> mode = this->mode();
    if (!mode || !canSave() || !m_scope || !m_projectID)
        co_return;
    // Compares with the account and storyboard noted by load(); after a switch the save ends
    // silently, as the scene and thread belong to the old ones.
    if (read(m_services.accountScope) != m_scope || read(m_services.selectedStoryboardID) != m_projectID)
        co_return;
    const std::optional<StoryboardScene> current = sceneInPlace(m_services, m_scene);
    if (!current)
        co_return;
    // The user chose the picture on screen. If the scene has been drawn anew since, the addresses
    // differ and the save stops, so that no other picture is stored under the chosen name.
    // sameClip does the same for the video.
    const auto sameFrame = [&] { return m_scene.imageURL && current->imageURL == m_scene.imageURL; };
    const auto sameClip = [&] { return m_scene.videoURL && current->videoURL == m_scene.videoURL; };

    // Handled before the thread check, because load() finds no thread in this mode.
    if (*mode == SceneReferenceMode::createReference) {
        if (!sameFrame())
            co_return;
        co_await saveFrame(*m_projectID, m_scene.imageURL->toString(QUrl::FullyEncoded));
        co_return;
    }

    if (!m_thread)
        co_return;
    JSONValue::Object parameters;
    switch (*mode) {
    case SceneReferenceMode::filmBoardEntitySave:
        if (!m_worldID || !sameFrame())
            co_return;
        parameters = boardEntityParameters(*m_worldID, name, entityKind, m_scene.imageURL->toString(QUrl::FullyEncoded));
        break;
    case SceneReferenceMode::grabVideoReference:
        // The moment is checked along with the clip, since the field limits input in the sheet but
        // timestamp can also be set directly.
        if (!sameClip() || !isSendableTimestamp(timestamp))
            co_return;
        parameters = grabReferenceParameters(current->position, m_scene.videoURL->toString(QUrl::FullyEncoded),
            timestamp, name);
        break;
    case SceneReferenceMode::setSceneReferenceVideos:
        // This failure has a message, unlike the silent returns around it, because the user can
        // put it right in the field.
        if (!isHttpsVideoURL(source) || !m_existingVideos) {
            setError(mcp::clientText("Enter a valid HTTPS video URL."));
            co_return;
        }
        parameters = referenceVideosParameters(current->position, *m_existingVideos, source, name);
        break;
    // Already dealt with above; the case keeps the switch complete over the modes.
    case SceneReferenceMode::createReference:
        co_return;
    }

    const QPointer<SceneReferenceAction> self(this);
    // The action name, thread, account and scene uid used here are the ones close() acknowledges
    // with later.
    co_await m_operation->run(m_action, std::move(parameters), *m_thread, *m_scope, m_scene.uid, toolCaller(*m_scope));
    if (!self || !m_operation->complete() || !m_services.refreshStoryboards)
        co_return;
    try {
        co_await m_services.refreshStoryboards();
    } catch (...) {
        // Saved; the storyboard shows it with its next reload.
    }
}

// Sends a single request past the operation, so nothing becomes pending and there is no receipt to
// acknowledge. m_savingFrame and m_frameSaved stand in for the operation's busy and complete.
QCoro::Task<> SceneReferenceAction::saveFrame(QString projectID, QString frameURL)
{
    const QPointer<SceneReferenceAction> self(this);
    m_savingFrame = true;
    Q_EMIT changed();
    // Every try of this sheet carries the same op_id: the service makes one reference however often it hears it.
    JSONValue::Object arguments{{QStringLiteral("name"), JSONValue(name)},
        {QStringLiteral("image_url"), JSONValue(std::move(frameURL))},
        {QStringLiteral("storyboard_id"), JSONValue(std::move(projectID))},
        {QStringLiteral("op_id"), JSONValue(m_requestID)}};
    std::optional<QString> failure;
    bool done = false;
    try {
        co_await callService(m_services, QString::fromLatin1(kCreateReferenceAction), std::move(arguments), *m_scope);
        done = true;
    } catch (...) {
        // Only noted here; the members are written after the check that the sheet still exists.
        failure = actionFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_savingFrame = false;
    // After a failure this stays false and m_savingFrame is cleared, so Save is available again
    // and the next try goes out with the same m_requestID.
    m_frameSaved = done;
    if (failure)
        setError(*failure);
    Q_EMIT changed();
}

// Does nothing in createReference mode, where no thread is set and the operation never ran. An
// unfinished run keeps its request too, since acknowledging is for completed ones.
void SceneReferenceAction::close()
{
    if (m_thread && m_scope && m_operation->complete())
        m_operation->acknowledge(m_action, *m_thread, *m_scope, m_scene.uid);
}

} // namespace tessary
