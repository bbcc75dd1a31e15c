/*
 * Holds what the provider bar shows and has pending for one film, and carries its choices to the
 * service. Setting writes end in writeThenReload(), which sends the value, reads the settings
 * document again and asks for new video prices; an engine switch goes through EngineSwitcher and
 * then reloads in the same way. Outside access runs through the functions in ProviderBarServices,
 * so the logic here does not reach into the model directly. The object can be destroyed or moved
 * to another film while a coroutine waits, so code after an await checks a guarded pointer and,
 * where it matters, the project before touching members.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"

#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/FilmDocuments.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/workspace/ProjectSettingWriter.h"

namespace tessary {

namespace {

constexpr char kSettingsResource[] = "project_settings";

} // namespace

// Gathers the model's objects as guarded pointers, because the returned functions may be called
// after one of them is gone. The coroutine lambdas take their arguments by value, as a reference
// could dangle once they suspend.
ProviderBarServices ProviderBarServices::of(AppModel &model, ProjectSettingWriter *writer)
{
    const QPointer<WorkspaceToolHub> hub = WorkspaceToolHub::of(model);
    const QPointer<StoryboardProjects> projects = StoryboardProjects::of(model);
    const QPointer<StoryboardRendering> rendering = StoryboardRendering::of(model);
    const QPointer<ProjectSettingWriter> heldWriter = writer;
    ProviderBarServices services;
    services.accountScope = hubAccountScope(hub);
    services.callTool = [hub](QString name, JSONValue::Object arguments, QString scope) -> QCoro::Task<JSONValue::Object> {
        // Thrown inside the coroutine, so the failure reaches the caller at its co_await;
        // loadMetadata() catches it and keeps the old settings.
        if (!hub)
            throw MCPClientError::invalidResponse();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    };
    services.clock = model.environment().bootClock;
    services.write = [heldWriter](QString key, JSONValue value, QString storyboardID) -> QCoro::Task<> {
        // Without a writer the call finishes quietly and nothing is written.
        if (heldWriter)
            co_await heldWriter->write(std::move(key), std::move(value), std::move(storyboardID));
    };
    services.setSettings = [heldWriter](JSONValue::Object settings, QString key, QString storyboardID) -> QCoro::Task<> {
        if (heldWriter)
            co_await heldWriter->setProjectSettings(std::move(settings), std::move(key), std::move(storyboardID));
    };
    const QPointer<StoryboardProduction> production = StoryboardProduction::of(model);
    services.reloadProject = [projects, production](QString storyboardID) -> QCoro::Task<> {
        // The refresh works on the selected storyboard, so a film that is no longer selected is
        // left alone.
        if (!projects || projects->selectedStoryboardID() != storyboardID)
            co_return;
        co_await projects->refreshStoryboards();
        if (production)
            co_await production->loadProjectSettings(storyboardID);
    };
    services.reprice = [rendering]() -> QCoro::Task<> {
        if (rendering)
            co_await rendering->refreshStoryboardPricing(StoryboardMediaType::video);
    };
    services.publishMetadata = [projects](QString storyboardID, JSONValue::Object metadata) {
        // The model keeps the open storyboard's metadata only.
        if (projects && projects->selectedStoryboardID() == storyboardID)
            projects->setStoryboardProjectMetadata(std::move(metadata));
    };
    return services;
}

ProviderBarState::ProviderBarState(AppModel &model, QString projectID, QObject *parent)
    : QObject(parent)
    , m_projectID(std::move(projectID))
    , m_writer(new ProjectSettingWriter(model, this))
    , m_switcher(new EngineSwitcher(this))
{
    // The writer has to exist by now, since the write functions hold a pointer to it.
    m_services = ProviderBarServices::of(model, m_writer);
    followWriter();
    followSwitcher();
}

ProviderBarState::ProviderBarState(QString projectID, ProviderBarServices services, QObject *parent)
    : QObject(parent)
    , m_projectID(std::move(projectID))
    , m_services(std::move(services))
    , m_switcher(new EngineSwitcher(this))
{
    // No writer is made on this path; writes go wherever the given services lead, and busyKey()
    // then rests on m_roadKey.
    followSwitcher();
}

ProviderBarState::~ProviderBarState() = default;

void ProviderBarState::followWriter()
{
    // Busy and error changes share one signal, so its listeners should read both busyKey() and
    // writeError() again.
    connect(m_writer, &ProjectSettingWriter::busyKeyChanged, this, &ProviderBarState::writingChanged);
    connect(m_writer, &ProjectSettingWriter::errorChanged, this, &ProviderBarState::writingChanged);
}

void ProviderBarState::followSwitcher()
{
    connect(m_switcher, &EngineSwitcher::errorChanged, this, &ProviderBarState::writingChanged);
    connect(m_switcher, &EngineSwitcher::clampChanged, this, &ProviderBarState::pendingChanged);
    connect(m_switcher, &EngineSwitcher::busyChanged, this, &ProviderBarState::switchingChanged);
}

void ProviderBarState::setProjectID(QString projectID)
{
    if (projectID == m_projectID)
        return;
    // Set before anything is announced. A loadMetadata() still waiting for the last film compares
    // its project with this one and drops its answer.
    m_projectID = std::move(projectID);
    setOpen(false);
    // An edit of the last film's style is not carried to this one.
    m_styleSaves.cancel();
    // Needed because a canceled save returns without clearing the flag. Left at true, it would
    // keep editStyle() from starting a save and syncStyle() from taking the new film's style.
    m_savingStyle = false;
    m_savedStyle.reset();
    // The last film's settings must not show for this one; they stay empty until loadMetadata()
    // succeeds.
    if (!m_metadata.empty()) {
        m_metadata = {};
        Q_EMIT metadataChanged();
    }
}

void ProviderBarState::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}

void ProviderBarState::setStyle(QString style)
{
    // Stops the circle between field and state: typing sets the style, the signal reaches the
    // field, and an equal text goes no further.
    if (style == m_style)
        return;
    m_style = std::move(style);
    Q_EMIT styleChanged();
}

void ProviderBarState::syncStyle(const QString &filmStyle, bool fieldFocused)
{
    // Typing is never overwritten by an outside change, nor is an edit still being saved.
    if (fieldFocused || m_savingStyle)
        return;
    // The film's style has just been read again, so it replaces the last saved one as the basis
    // for comparison.
    m_savedStyle.reset();
    setStyle(filmStyle);
}

void ProviderBarState::editStyle(QString style, std::optional<QString> filmStyle)
{
    setStyle(std::move(style));
    // A save already running looks at m_style again when it finishes, so storing the new text is
    // enough and two saves never overlap.
    if (m_savingStyle)
        return;
    m_savingStyle = true;
    // Compared with what this bar saved last: the film's style shown may not have been read again since.
    std::optional<QString> film = m_savedStyle ? m_savedStyle : std::move(filmStyle);
    m_styleSaves.start([self = QPointer<ProviderBarState>(this), film](CancellationToken token) mutable -> QCoro::Task<> {
        QString saved;
        // Typing "ab" while "a" is being saved leaves m_style different from `saved`, so the loop
        // runs once more with "a" as the film's style and sends "ab". Texts that came and went
        // during a save are skipped.
        do {
            saved = self->m_style;
            // Worked out before the wait, because m_style may change meanwhile. saveStyle() reads
            // m_style before it first suspends and so arrives at the same text.
            const std::optional<QString> sent = providerbar::styleToSave(saved, film);
            co_await self->saveStyle(film);
            // After a cancel the flag may already belong to a save for the next film, so it is not
            // touched here.
            if (!self || token.isCancelled())
                co_return;
            // A blank or unchanged text sends nothing, and the basis for comparison stays as it
            // was.
            if (sent)
                film = self->m_savedStyle = sent;
        } while (self->m_style != saved);
        self->m_savingStyle = false;
    });
}

std::optional<QString> ProviderBarState::busyKey() const
{
    // The writer's key comes first; m_roadKey also covers the reload and new prices that follow a
    // write.
    if (m_writer && m_writer->busyKey())
        return m_writer->busyKey();
    return m_roadKey;
}

std::optional<QString> ProviderBarState::writeError() const
{
    return m_writer ? m_writer->error() : std::nullopt;
}

void ProviderBarState::clearPendingEngine()
{
    if (!m_pendingEngine)
        return;
    m_pendingEngine.reset();
    Q_EMIT pendingChanged();
}

void ProviderBarState::clearPendingRussianEngine()
{
    if (!m_pendingRussianEngine)
        return;
    m_pendingRussianEngine.reset();
    Q_EMIT pendingChanged();
}

void ProviderBarState::clearPendingClamp()
{
    // The clamp lives in the switcher, whose clampChanged is passed on as pendingChanged, so no
    // signal is sent here.
    m_switcher->setClamp(std::nullopt);
}

void ProviderBarState::clearPendingAspect()
{
    if (!m_pendingAspect)
        return;
    m_pendingAspect.reset();
    Q_EMIT pendingChanged();
}

// Only records the pick for an alert or a confirmation; the switch itself starts with
// requestEngineSwitch(). A pick judged as nothing leaves earlier pending values in place and sends
// no signal.
void ProviderBarState::chooseEngine(const VideoEngineChoice &engine, const std::optional<QString> &currentEngine,
    const ProjectVideoSettings &video)
{
    switch (providerbar::pickEngine(engine, currentEngine, video)) {
    case providerbar::EnginePick::nothing:
        return;
    case providerbar::EnginePick::russianAlert:
        m_pendingRussianEngine = engine;
        break;
    case providerbar::EnginePick::confirmation:
        m_pendingEngine = engine;
        break;
    }
    Q_EMIT pendingChanged();
}

void ProviderBarState::chooseAspect(QString aspect, bool hasGeneratedMedia)
{
    if (!hasGeneratedMedia) {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
        // without being awaited.
        writeAspect(std::move(aspect));
        return;
    }
    // Nothing is written until writeAspect() is called. That call does not clear the pending
    // ratio; clearPendingAspect() does.
    m_pendingAspect = std::move(aspect);
    Q_EMIT pendingChanged();
}

QCoro::Task<> ProviderBarState::writeAspect(QString aspect)
{
    const QString key = QStringLiteral("aspect_ratio");
    co_await writeSetting(key, JSONValue(std::move(aspect)));
}

void ProviderBarState::requestEngineSwitch(QString engine, QString label, bool clamp,
    const JSONValue::Object &engineSettings)
{
    switchEngine(engineSwitchRequest(std::move(engine), std::move(label), clamp, engineSettings));
}

QCoro::Task<> ProviderBarState::switchEngine(EngineSwitchRequest request)
{
    QPointer<ProviderBarState> self(this);
    // The film is fixed at the start, so the switch and its follow-up write stay with it even if
    // setProjectID() runs in between.
    const QString project = m_projectID;
    EngineSwitcher::Services services;
    services.accountScope = m_services.accountScope;
    services.callTool = m_services.callTool;
    // Copied out of m_services so that the callback below does not depend on this object still
    // existing.
    const auto write = m_services.write;
    const auto reload = m_services.reloadProject;
    services.switched = [write, reload, project](QString engine) -> QCoro::Task<> {
        // Grok shoots from first frames; the writer reloads the film after its write.
        if (engine == u"grok") {
            const QString key = QStringLiteral("video_ref_mode");
            const JSONValue mode(QStringLiteral("first_frame"));
            if (write)
                co_await write(key, mode, project);
        } else if (reload) {
            co_await reload(project);
        }
    };
    co_await m_switcher->switchEngine(std::move(request), project, std::move(services));
    if (!self)
        co_return;
    co_await reloadAndReprice();
}

QCoro::Task<> ProviderBarState::chooseMode(QString key, QString value)
{
    if (providerbar::isMetadataMode(key)) {
        co_await writeSetting(std::move(key), JSONValue(std::move(value)));
        co_return;
    }
    // Has to read the key before the next line moves it away.
    JSONValue::Object settings = providerbar::engineSettingChoice(key, value);
    co_await setEngineSettings(std::move(settings), std::move(key));
}

QCoro::Task<> ProviderBarState::setAudio(bool on)
{
    // (Texts and objects made outside the awaited expressions: GCC mishandles literals inside them.)
    const QString key = QStringLiteral("audio");
    JSONValue::Object settings;
    settings.emplace(key, JSONValue(on));
    co_await setEngineSettings(std::move(settings), key);
}

QCoro::Task<> ProviderBarState::setResolution(QString resolution)
{
    const QString key = QStringLiteral("video_resolution");
    JSONValue::Object settings;
    settings.emplace(key, JSONValue(std::move(resolution)));
    co_await setEngineSettings(std::move(settings), key);
}

QCoro::Task<> ProviderBarState::saveStyle(std::optional<QString> filmStyle)
{
    const std::optional<QString> style = providerbar::styleToSave(m_style, filmStyle);
    if (!style)
        co_return;
    const QString key = QStringLiteral("style");
    JSONValue::Object settings;
    settings.emplace(key, JSONValue(*style));
    co_await setEngineSettings(std::move(settings), key);
}

QCoro::Task<> ProviderBarState::writeAnimationSpeed(double speed)
{
    // The slider's 7 arrives as 0.7; rounding here keeps any other caller to one decimal as well.
    const QString key = QStringLiteral("image_animation_intensity");
    co_await writeSetting(key, JSONValue(providerbar::roundedAnimationSpeed(speed)));
}

QCoro::Task<> ProviderBarState::setEngineSettings(JSONValue::Object settings, QString key)
{
    std::function<QCoro::Task<>(QString)> send;
    if (const auto setSettings = m_services.setSettings) {
        // The function is copied into `send`, which writeThenReload() holds for the whole wait.
        // That keeps the captures of a coroutine lambda inside it alive until it finishes. The key
        // is copied because it is moved into the call below.
        send = [setSettings, settings = std::move(settings), key](QString project) {
            return setSettings(settings, key, std::move(project));
        };
    }
    co_await writeThenReload(std::move(key), std::move(send));
}

QCoro::Task<> ProviderBarState::writeThenReload(QString key, std::function<QCoro::Task<>(QString storyboardID)> send)
{
    QPointer<ProviderBarState> self(this);
    const QString project = m_projectID;
    // Counts writes under way. If a second starts before the first ends, the count goes to 2 and
    // the key changes to the newer one; the first to finish brings it to 1 and leaves the key, and
    // the last clears it.
    ++m_roads;
    setRoadKey(key);
    // An empty function would throw when called; without one, only the reload and the prices run.
    if (send) {
        try {
            co_await send(project);
        } catch (...) {
            // The writer shows its own failures; the reload and the new prices follow all the same.
        }
    }
    if (!self)
        co_return;
    // Runs after a failed write too, so that the bar shows what the service really holds.
    co_await reloadAndReprice();
    if (!self)
        co_return;
    if (--m_roads == 0)
        setRoadKey(std::nullopt);
}

QCoro::Task<> ProviderBarState::reloadAndReprice()
{
    QPointer<ProviderBarState> self(this);
    // Awaited first, so the settings have been read and published before new prices are asked for.
    co_await loadMetadata();
    if (!self)
        co_return;
    if (m_services.reprice)
        co_await m_services.reprice();
}

void ProviderBarState::setRoadKey(std::optional<QString> key)
{
    if (key == m_roadKey)
        return;
    m_roadKey = std::move(key);
    Q_EMIT writingChanged();
}

// Unlike syncStyle(), this takes the film's style whether or not the field has focus or a save is
// running.
QCoro::Task<> ProviderBarState::refreshSettings(QString filmStyle)
{
    setOpen(false);
    m_savedStyle.reset();
    setStyle(std::move(filmStyle));
    co_await reloadAndReprice();
}

QCoro::Task<> ProviderBarState::loadMetadata()
{
    QPointer<ProviderBarState> self(this);
    const QString project = m_projectID;
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    // Without an account scope or a tool to call, the last metadata stays and no signal is sent.
    if (!scope || !m_services.callTool)
        co_return;
    const QString resource = QString::fromLatin1(kSettingsResource);
    JSONValue document;
    try {
        document = co_await readFilmDocument(m_services.callTool, *scope, project, resource, m_services.clock);
    } catch (...) {
        // No thread or no document: the last metadata stays, and nothing is said.
        co_return;
    }
    // The film may have changed during the read; settings of the old one must not be stored under
    // the new one.
    if (!self || m_projectID != project)
        co_return;
    m_metadata = providerbar::projectSettingsMetadata(document);
    // Published before the signal, so a listener that reads the model finds the same settings as
    // here.
    if (m_services.publishMetadata)
        m_services.publishMetadata(project, m_metadata);
    Q_EMIT metadataChanged();
}

QCoro::Task<> ProviderBarState::writeSetting(QString key, JSONValue value)
{
    std::function<QCoro::Task<>(QString)> send;
    if (const auto write = m_services.write) {
        // The lambda passes copies on and keeps its own key and value, while the outer key is
        // still needed as the busy key below.
        send = [write, key, value = std::move(value)](QString project) {
            return write(key, value, std::move(project));
        };
    }
    co_await writeThenReload(std::move(key), std::move(send));
}

} // namespace tessary
