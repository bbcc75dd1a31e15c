/*
 * Runs the open storyboard's production work as tool calls made for the current account. Scene
 * details pass through a cache and a gate before the hub is asked; free actions go from the film's
 * thread through SceneFreeAction to a refresh of the projects; one status reply fills the engine
 * properties and fires their signals. These paths are coroutines, and the object, the account or
 * the open project can change while one is suspended. Code that needs members after such a wait
 * therefore checks a QPointer to the object first, and account and project are captured before a
 * call so its result is not mixed with another project's.
 */
#include "Tessary/storyboard/actions/StoryboardProduction.h"

#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/ProjectVideoSettingsReading.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <stdexcept>

namespace tessary {

StoryboardProduction *StoryboardProduction::attach(AppModel &model)
{
    // A second call returns the feature already attached, so one model does not get two caches and
    // two gates.
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    auto *hub = WorkspaceToolHub::of(model);
    // Both lookups must succeed, because the constructor takes references; either one missing ends
    // in the logic_error before anything is added to the model.
    if (!projects || !hub)
        throw std::logic_error("StoryboardProduction needs WorkspaceToolHub attached first");
    auto *production = new StoryboardProduction(model, *projects, *hub);
    model.addFeature(production);
    return production;
}

StoryboardProduction *StoryboardProduction::of(const AppModel &model)
{
    return model.feature<StoryboardProduction>();
}

StoryboardProduction::StoryboardProduction(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub)
    : m_model(&model), m_projects(&projects), m_hub(&hub)
{
}

// None when the hub has been destroyed, which callers treat the same as having no account.
std::optional<QString> StoryboardProduction::currentScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

std::optional<QString> StoryboardProduction::openStoryboardID() const
{
    return m_projects ? m_projects->selectedStoryboardID() : std::nullopt;
}

// --- Scene details

const StoryboardProduction::SceneDetailEntry *StoryboardProduction::cachedEntry(const StoryboardScene &scene,
    const QString &fingerprint) const
{
    // The pointer returned points into m_sceneDetails, so it holds until that entry is overwritten
    // or erased. Callers copy the value out at once and do not keep the pointer across a co_await.
    const auto scope = currentScope();
    const auto storyboardID = openStoryboardID();
    if (!scope || !storyboardID)
        return nullptr;
    const auto found = m_sceneDetails.find({*scope, *storyboardID, scene.uid});
    // An entry with another fingerprint counts as a miss but stays in the map; the next successful
    // read of that scene overwrites it.
    if (found == m_sceneDetails.end() || found->second.fingerprint != fingerprint)
        return nullptr;
    return &found->second;
}

// The scene is taken by value because the coroutine still uses its uid after waiting, when a
// caller's reference could be gone. With `force` both cache checks are skipped, but the read still
// takes its turn at the gate and still refreshes the cache.
QCoro::Task<std::optional<JSONValue::Object>> StoryboardProduction::sceneDetails(StoryboardScene scene, bool force)
{
    QPointer<StoryboardProduction> self(this);
    const QString fingerprint = sceneMediaFingerprint(scene);
    if (!force) {
        if (const auto *entry = cachedEntry(scene, fingerprint))
            co_return entry->value;
    }
    try {
        co_await m_sceneDetailGate.enter();
    } catch (const CancellationError &) {
        // The gate went with its owner while this read waited in line: there is nothing left to leave.
        co_return std::nullopt;
    }
    if (!self) {
        // The gate went with its owner: there is nothing left to leave.
        co_return std::nullopt;
    }
    WorkGate::Place place(m_sceneDetailGate);
    // The cache is checked again because another read may have filled it during the wait. With a
    // gate of two and three requests for the same uncached scene, two go to the service; the third
    // gets in when one of them leaves and, if that read succeeded with the same fingerprint, is
    // answered from here without a call.
    if (!force) {
        if (const auto *entry = cachedEntry(scene, fingerprint))
            co_return entry->value;
    }
    // Account and project are taken after the wait, so they are those current when the read
    // starts. The same two values form the cache key below, so a project switched during the read
    // does not get this reply filed under its own id.
    const auto scope = currentScope();
    const auto storyboardID = openStoryboardID();
    if (!scope || !storyboardID || !m_hub)
        co_return std::nullopt;

    const JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(*storyboardID)},
        {QStringLiteral("detail"), JSONValue(QStringLiteral("full"))},
        {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(scene.uid)}})}};
    JSONValue::Object reply;
    try {
        const QString tool = QStringLiteral("read_scenes");
        reply = co_await m_hub->callWorkspaceTool(tool, arguments, *scope);
    } catch (...) {
        if (!self)
            place.release(); // the gate went with its owner during the read
        co_return std::nullopt;
    }
    if (!self) {
        // The gate went with its owner during the read: there is nothing left to leave.
        place.release();
        co_return std::nullopt;
    }
    // A reply without an object under "scene" counts as a failed read and returns before the cache
    // is written.
    const auto found = reply.find(QStringLiteral("scene"));
    if (found == reply.end() || !found->second.asObject())
        co_return std::nullopt;
    JSONValue::Object details = *found->second.asObject();
    m_sceneDetails[{*scope, *storyboardID, scene.uid}] = {fingerprint, details};
    co_return details;
}

void StoryboardProduction::dropSceneDetails(const QString &sceneUID)
{
    // Matches on the scene uid alone, so the entries of that uid go for every account and project.
    // Pointers from cachedEntry to the erased entries are dead afterwards.
    std::erase_if(m_sceneDetails, [&sceneUID](const auto &entry) { return entry.first.sceneUID == sceneUID; });
}

// --- Free scene actions

QCoro::Task<std::optional<QString>> StoryboardProduction::performFreeAction(QString action,
    JSONValue::Object parameters, QString key, bool &ran)
{
    // `ran` is a reference into the caller's frame, so the caller has to await this coroutine and
    // keep the variable alive until it ends; both callers here do so with a local.
    QPointer<StoryboardProduction> self(this);
    // It turns true on the last path only. An empty result with `ran` still false thus means the
    // action was not started, for want of an account or an open project.
    ran = false;
    const auto scope = currentScope();
    if (!scope)
        co_return std::nullopt;
    const auto storyboardID = openStoryboardID();
    if (!storyboardID)
        co_return std::nullopt;
    // A project switched while the action was on its way must not receive the rest of it.
    const auto stillOpen = [self, storyboardID]() {
        // The QPointer is captured by value, so the check still works after the object is
        // destroyed. A closed project gives an empty id, which differs from the captured one and
        // also counts as no longer open.
        return self && self->m_model && self->m_hub && self->openStoryboardID() == storyboardID;
    };
    // Cancellation is reported to the caller as ordinary failure text, not thrown.
    const QString cancelled = QString::fromUtf8(CancellationError().what());
    if (!stillOpen())
        co_return cancelled;

    QString threadID;
    try {
        threadID = co_await askFilmThread(*m_hub, *storyboardID, *scope);
    } catch (...) {
        co_return actionFailureMessage(std::current_exception());
    }
    if (!self || !m_model)
        co_return cancelled;

    const AppEnvironment &environment = m_model->environment();
    if (!environment.defaults || !environment.sleeper)
        co_return MCPClientError::invalidResponse().message();
    // SceneFreeAction is handed plain references, so these shared pointers keep both objects alive
    // in this frame while the run is suspended, even if the model goes away meanwhile.
    const std::shared_ptr<Defaults> defaults = environment.defaults;
    const std::shared_ptr<Sleeper> sleeper = environment.sleeper;
    SceneFreeAction runner(*defaults, *sleeper);
    const QString capturedScope = *scope;
    // Each tool call the runner makes passes through here, so a project switch stops the action at
    // its next call; a call already sent is not recalled. The captured scope ties the whole run to
    // the account it started with. The lambda is itself a coroutine whose captures live in the
    // closure, so `caller` must outlive the run, which it does as a local of this frame.
    WorkspaceToolCaller caller = [self, stillOpen, capturedScope](QString name,
                                     JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!stillOpen())
            throw CancellationError();
        JSONValue::Object result = co_await self->m_hub->callWorkspaceTool(std::move(name), std::move(arguments),
            capturedScope);
        co_return result;
    };
    // From here on only locals are used, which is why `self` is not checked again after the wait.
    co_await runner.run(action, parameters, threadID, capturedScope, key, caller);
    if (runner.error())
        co_return *runner.error();
    // A run can end without an error and without being complete. Its receipt is then not
    // acknowledged, but `ran` is still set, so the caller refreshes the projects.
    if (runner.complete())
        runner.acknowledge(action, threadID, capturedScope, key);
    ran = true;
    co_return std::nullopt;
}

QCoro::Task<> StoryboardProduction::refreshOpenStoryboard()
{
    if (m_projects)
        co_await m_projects->refreshStoryboards();
}

QCoro::Task<std::optional<QString>> StoryboardProduction::runFreeSceneAction(QString action,
    JSONValue::Object parameters, QString key)
{
    QPointer<StoryboardProduction> self(this);
    bool ran = false;
    std::optional<QString> failure = co_await performFreeAction(std::move(action), std::move(parameters),
        std::move(key), ran);
    // The refresh is skipped after a failure and also when nothing was started, as the projects
    // have no change from this action to show.
    if (failure || !ran || !self)
        co_return failure;
    co_await refreshOpenStoryboard();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> StoryboardProduction::stopSceneFrame(StoryboardScene scene)
{
    JSONValue::Object parameters{{QStringLiteral("scene_index"), JSONValue(double(scene.position))}};
    const QString action = QStringLiteral("stop_scene_frame");
    // The request names the scene by position while the key uses its uid, and the suffix keeps
    // this action apart from others on the same scene: uid "s1" gives "s1.frame-stop", while
    // choosing a frame uses "s1.frame".
    const QString key = scene.uid + QStringLiteral(".frame-stop");
    std::optional<QString> result = co_await runFreeSceneAction(action, std::move(parameters), key);
    co_return result;
}

QCoro::Task<std::optional<QString>> StoryboardProduction::stopCharacterPortrait(StoryboardCharacter character)
{
    JSONValue::Object parameters{{QStringLiteral("character_index"), JSONValue(double(character.index))}};
    const QString action = QStringLiteral("stop_character_portrait");
    const QString key = character.id + QStringLiteral(".portrait-stop");
    std::optional<QString> result = co_await runFreeSceneAction(action, std::move(parameters), key);
    co_return result;
}

// Calls performFreeAction directly, not runFreeSceneAction, because the cached details have to go
// between the action and the refresh; details requested during the refresh are then read anew.
QCoro::Task<std::optional<QString>> StoryboardProduction::selectSceneTake(StoryboardScene scene, QString take,
    bool frame)
{
    QPointer<StoryboardProduction> self(this);
    // `frame` decides the parameter name here, the action and the key below, and the three must
    // agree. For uid "s1", true gives "image_url", "select_scene_frame" and "s1.frame"; false
    // gives "video_url", "select_scene_take" and "s1.take".
    JSONValue::Object parameters{{QStringLiteral("scene_index"), JSONValue(double(scene.position))},
        {frame ? QStringLiteral("image_url") : QStringLiteral("video_url"), JSONValue(take)}};
    const QString action = frame ? QStringLiteral("select_scene_frame") : QStringLiteral("select_scene_take");
    const QString key = scene.uid + (frame ? QStringLiteral(".frame") : QStringLiteral(".take"));
    bool ran = false;
    std::optional<QString> failure = co_await performFreeAction(action, std::move(parameters), key, ran);
    if (failure || !ran || !self)
        co_return failure;
    // The chosen medium changes the scene's details, also while the choice is still pending.
    dropSceneDetails(scene.uid);
    co_await refreshOpenStoryboard();
    co_return std::nullopt;
}

// --- The open project's engines

QString StoryboardProduction::imageEngineLabel(const QString &id) const
{
    if (const auto found = m_imageEngineLabels.find(id); found != m_imageEngineLabels.end())
        return found->second;
    // The order matters when an id is in both lists: the scene list's label wins.
    for (const auto *list : {&m_sceneImageEngines, &m_projectImageEngines}) {
        for (const SceneImageEngine &engine : *list) {
            if (engine.value == id)
                return engine.label;
        }
    }
    return engineLabel(id);
}

QString StoryboardProduction::videoEngineLabel(const QString &id) const
{
    for (const VideoEngineChoice &engine : m_projectVideo.engines) {
        if (engine.value == id)
            return engine.label;
    }
    // The project's current engine may be absent from the list of choices; its own label, if the
    // reply carried one, is then used before a label is made from the id.
    if (m_projectVideo.engine == id && m_projectVideo.engineLabel)
        return *m_projectVideo.engineLabel;
    return engineLabel(id);
}

// Used by loadProjectSettings when there is no account or hub to read with, so no reply exists to
// publish.
void StoryboardProduction::clearEngineSettings()
{
    m_sceneImageEngines.clear();
    emit sceneImageEnginesChanged();
    m_projectImageEngines.clear();
    emit projectImageEnginesChanged();
    m_projectImageProvider.reset();
    emit projectImageProviderChanged();
    m_projectImageProviderLabel.reset();
    emit projectImageProviderLabelChanged();
    m_imageEngineLabels.clear();
    emit imageEngineLabelsChanged();
    m_projectVideo = {};
    emit projectVideoChanged();
}

// Each property is written before its own signal, so a directly connected slot reads the new value
// of that property, while those further down still hold the previous reply's. A slot that combines
// several properties has to listen to each of their signals.
void StoryboardProduction::publishSettings(const JSONValue::Object &reply)
{
    SceneImageSettings scene = tessary::sceneImageSettings(reply);
    m_sceneImageEngines = std::move(scene.engines);
    emit sceneImageEnginesChanged();
    m_projectImageProvider = std::move(scene.provider);
    emit projectImageProviderChanged();
    m_projectImageProviderLabel = std::move(scene.providerLabel);
    emit projectImageProviderLabelChanged();
    // The namespace qualifier is needed: inside the class the getter of the same name hides the
    // free function.
    m_projectImageEngines = tessary::projectImageEngines(reply);
    emit projectImageEnginesChanged();
    m_sceneCinematography = tessary::sceneCinematography(reply);
    emit sceneCinematographyChanged();
    m_imageEngineLabels = tessary::imageEngineLabels(reply);
    emit imageEngineLabelsChanged();
    m_projectVideo = readProjectVideoSettings(reply);
    emit projectVideoChanged();
}

QCoro::Task<> StoryboardProduction::loadProjectSettings(QString storyboardID)
{
    QPointer<StoryboardProduction> self(this);
    const auto scope = currentScope();
    if (!scope || !m_hub) {
        clearEngineSettings();
        co_return;
    }
    const JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
        {QStringLiteral("include"), JSONValue(JSONValue::Array{JSONValue(QStringLiteral("settings"))})}};
    JSONValue::Object reply;
    std::optional<QString> failure;
    try {
        const QString tool = QStringLiteral("film_status");
        reply = co_await m_hub->callWorkspaceTool(tool, arguments, *scope);
    } catch (...) {
        // A failed read leaves empty choices rather than another project's or stale ones.
        reply = {};
        failure = actionFailureMessage(std::current_exception());
    }
    // A reply for a project that is no longer open is dropped whole, its error included. `self` is
    // tested first because openStoryboardID reads a member.
    if (!self || openStoryboardID() != storyboardID)
        co_return;
    publishSettings(reply);
    // Compared first, so two reads failing in a row with the same text signal once. It comes after
    // publishing, so a listener to the error already finds the new lists.
    if (m_projectSettingsError != failure) {
        m_projectSettingsError = std::move(failure);
        emit projectSettingsErrorChanged();
    }
}

// --- Pricing page

std::optional<QUrl> StoryboardProduction::pricingPageURL() const
{
    if (!m_model || !m_projects)
        return std::nullopt;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return std::nullopt;
    // The workspace stores only a provider id here, so the endpoint is looked up in the model; a
    // provider no longer found there gives no page.
    const MCPProvider *provider = m_model->provider(workspace->providerId);
    if (!provider)
        return std::nullopt;
    return pricingPageOf(provider->endpoint);
}

std::optional<QUrl> pricingPageOf(const QUrl &endpoint)
{
    if (endpoint.host().isEmpty())
        return std::nullopt;
    // Built from an empty URL so that nothing else of the endpoint carries over: an https endpoint
    // with port 8443, path /mcp and a query yields the host's /pricing without any of them.
    QUrl page;
    if (endpoint.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        page.setScheme(QStringLiteral("https"));
    } else if (isLoopbackHTTPURL(endpoint)) {
        page.setScheme(QStringLiteral("http"));
        // The port is kept for loopback, where it tells which local service is meant. An endpoint
        // without one gives -1, which setPort takes as no port.
        page.setPort(endpoint.port());
    } else {
        return std::nullopt;
    }
    page.setHost(endpoint.host());
    page.setPath(QStringLiteral("/pricing"));
    return page;
}

} // namespace tessary
