/*
 * Drives the agent's report on one scene: it reads the scene's details through a workspace tool,
 * quotes and starts the scene's preparation, and prices and launches a redo of its video.
 * SceneReportServices::of() binds the outside calls to the app model, and the report reaches the
 * rest of the program through them. While the report is shown, startKeyedWork() hands the read and
 * the preparation quote to their tasks with keys built from account, storyboard and scene. A
 * finished read may lead to a new redo price, and redo() does nothing until a price is held.
 * Coroutines hold the report through a QPointer and check it before touching members after a wait,
 * since it can be destroyed meanwhile.
 */
#include "Tessary/storyboard/ui/scenereview/SceneAgentReport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPointer>

namespace tessary {

namespace {

const QString kReadScenes = QStringLiteral("read_scenes");

// An absent part becomes an empty string, so the keys keep their number of parts while no account
// or storyboard is there.
QString keyPart(const std::optional<QString> &part)
{
    return part.value_or(QString());
}

} // namespace

SceneReportServices SceneReportServices::of(AppModel &model)
{
    // The callbacks can outlive the model. They capture this pointer, which turns null when the
    // model is destroyed, and look the needed object up at each call. Reads then answer with
    // nothing or an empty list, the redo and the director request do nothing, and the two
    // coroutines throw an invalid response error.
    QPointer<AppModel> held(&model);
    SceneReportServices services;
    services.accountScope = [held]() -> std::optional<QString> {
        const WorkspaceToolHub *hub = held ? WorkspaceToolHub::of(*held) : nullptr;
        return hub ? hub->accountScope() : std::nullopt;
    };
    services.selectedStoryboardID = [held]() -> std::optional<QString> {
        return held ? held->openStoryboard().selectedStoryboardID() : std::nullopt;
    };
    services.workspaceTools = [held]() -> std::vector<MCPTool> {
        const WorkspaceToolHub *hub = held ? WorkspaceToolHub::of(*held) : nullptr;
        return hub ? hub->workspaceTools() : std::vector<MCPTool>{};
    };
    services.callTool = [held](QString name, JSONValue::Object arguments, QString scope) -> QCoro::Task<JSONValue::Object> {
        WorkspaceToolHub *hub = held ? WorkspaceToolHub::of(*held) : nullptr;
        if (!hub)
            throw MCPClientError::invalidResponse();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    };
    services.quoteRedo = [held](StoryboardScene scene) -> QCoro::Task<double> {
        StoryboardEditing *editing = held ? StoryboardEditing::of(*held) : nullptr;
        if (!editing)
            throw MCPClientError::invalidResponse();
        co_return co_await editing->quoteSceneStart(std::move(scene), StoryboardMediaType::video);
    };
    services.videoSources = [held]() -> std::vector<GenerationSourceOption> {
        const StoryboardRendering *rendering = held ? StoryboardRendering::of(*held) : nullptr;
        return rendering ? rendering->storyboardGenerationSources(CreationKind::video) : std::vector<GenerationSourceOption>{};
    };
    services.redo = [held](StoryboardScene scene, GenerationSourceOption source) {
        if (StoryboardRendering *rendering = held ? StoryboardRendering::of(*held) : nullptr)
            rendering->generateForScene(scene, StoryboardMediaType::video, source, std::nullopt, {}, {}, {}, false);
    };
    services.requestDirectorPicker = [held] {
        if (ShellRequests *requests = held ? ShellRequests::of(*held) : nullptr)
            requests->requestDirectorPicker();
    };
    services.language = [] { return AppLanguage::current(); };
    services.balance = [held]() -> std::optional<double> {
        const Credits *credits = held ? Credits::of(*held) : nullptr;
        return credits ? credits->storyChatBalance() : std::nullopt;
    };
    // Unlike the callbacks, this is taken once, here, because the constructor hands it straight to
    // the ScenePreparation.
    services.savedWork = &model.savedWork();
    return services;
}

// The first project engine in the list wins, so the order of the sources matters. footage() uses
// this to learn whether a redo is possible and redo() to pick the source, which keeps the two in
// agreement.
std::optional<GenerationSourceOption> redoSource(const std::vector<GenerationSourceOption> &sources)
{
    for (const GenerationSourceOption &source : sources) {
        if (source.isProjectEngine())
            return source;
    }
    return std::nullopt;
}

SceneAgentReport::SceneAgentReport(SceneReportServices services, StoryboardScene scene, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_scene(std::move(scene))
    , m_preparation(new ScenePreparation(m_services.savedWork.data(), this))
{
    // The preparation's own signals are passed on as changed(), so a view listens to one signal
    // only. The list needs signals of one and the same signature, or its type can't be deduced.
    for (auto signal : {&ScenePreparation::availabilityChanged, &ScenePreparation::quoteChanged,
             &ScenePreparation::loadingChanged, &ScenePreparation::startingChanged, &ScenePreparation::startedChanged,
             &ScenePreparation::errorChanged})
        connect(m_preparation, signal, this, &SceneAgentReport::changed);
}

SceneAgentReport::~SceneAgentReport()
{
    // The lifetime token covers reads that belong to no keyed slot: those from refresh() and the
    // one that follows startPreparation().
    m_lifetime.cancel();
    m_readTask.cancel();
    m_quoteTask.cancel();
    m_redoPriceTask.cancel();
}

QString SceneAgentReport::language() const
{
    return m_services.language ? m_services.language() : AppLanguage::current();
}

void SceneAgentReport::setScene(StoryboardScene scene)
{
    if (m_scene == scene)
        return;
    // The uid is kept before the move below overwrites m_scene. A redo price is asked for at once
    // only when another scene comes in; an edit of the same scene keeps the price it has.
    const QString uid = m_scene.uid;
    m_scene = std::move(scene);
    if (m_scene.uid != uid)
        askRedoPrice();
    if (m_shown)
        startKeyedWork();
    Q_EMIT changed();
}

AgentReportModel SceneAgentReport::reportModel() const
{
    // Built anew from m_details at each call. Before a read has answered, and after a failed one,
    // the model is the default one.
    return m_details ? agentReportModel(*m_details) : AgentReportModel{};
}

std::optional<FootageRows> SceneAgentReport::footage() const
{
    const std::optional<SceneFootageCheck> check = reportModel().footage;
    if (!check)
        return std::nullopt;
    const bool source = m_services.videoSources && redoSource(m_services.videoSources()).has_value();
    return footageRows(*check, m_redoPrice, source, language());
}

PreparationSection SceneAgentReport::preparationSection() const
{
    PreparationSnapshot state = PreparationSnapshot::of(*m_preparation);
    // The snapshot of the preparation is completed with the balance here, at each call, so the
    // section shows the balance of that moment.
    state.balance = m_services.balance ? m_services.balance() : std::nullopt;
    return tessary::preparationSection(state, m_scene.hasVideo, m_scene.position, language());
}

QString SceneAgentReport::readKey() const
{
    const std::optional<QString> scope = accountScope();
    const std::optional<QString> storyboard = selectedStoryboard();
    // The clip's address is part of the key, so a new clip on the same scene makes a new key. With
    // account "a", storyboard "b", scene "u1" and no clip the key is "a/b/u1/".
    const QString clip = m_scene.videoURL ? m_scene.videoURL->toString(QUrl::FullyEncoded) : QString();
    return QStringList{keyPart(scope), keyPart(storyboard), m_scene.uid, clip}.join(u'/');
}

QString SceneAgentReport::quoteKey() const
{
    const std::optional<QString> scope = accountScope();
    const std::optional<QString> storyboard = selectedStoryboard();
    // Only whether a video exists counts here, not which one, as quotePreparation() quotes nothing
    // for a scene that has one. Example: "a/b/u1/false" becomes "a/b/u1/true" when the first video
    // arrives.
    return QStringList{keyPart(scope), keyPart(storyboard), m_scene.uid,
        m_scene.hasVideo ? QStringLiteral("true") : QStringLiteral("false")}
        .join(u'/');
}

void SceneAgentReport::appear()
{
    m_shown = true;
    startKeyedWork();
}

void SceneAgentReport::disappear()
{
    m_shown = false;
    // The redo price task and the reads held by the lifetime token are left running; only the
    // keyed work stops with the view.
    m_readTask.cancel();
    m_quoteTask.cancel();
}

void SceneAgentReport::inputsChanged()
{
    if (m_shown)
        startKeyedWork();
}

void SceneAgentReport::startKeyedWork()
{
    QPointer<SceneAgentReport> self(this);
    m_readTask.start(readKey(), [self](CancellationToken cancellation) -> QCoro::Task<> {
        if (self)
            co_await self->load(cancellation);
    });
    m_quoteTask.start(quoteKey(), [self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->quotePreparation();
    });
}

void SceneAgentReport::refresh()
{
    // The pointer and the token are passed as parameters, not captured: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    [](QPointer<SceneAgentReport> self, CancellationToken lifetime) -> QCoro::Task<> {
        if (self)
            co_await self->load(lifetime);
    }(QPointer<SceneAgentReport>(this), m_lifetime.token());
}

QCoro::Task<> SceneAgentReport::load(CancellationToken cancellation)
{
    const std::optional<Workplace> place = workplace();
    if (!place)
        co_return;
    QPointer<SceneAgentReport> self(this);
    const QString uid = m_scene.uid;
    // Reads can overlap, for instance a refresh() during a keyed read. With two running, the first
    // to end brings the count to 1 and loading stays true until the second ends.
    ++m_readsRunning;
    m_loading = true;
    m_failure.reset();
    m_details.reset();
    Q_EMIT changed();

    std::optional<JSONValue::Object> reply;
    std::exception_ptr failure;
    try {
        JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(place->storyboard)},
            {QStringLiteral("detail"), JSONValue(QStringLiteral("full"))},
            {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(uid)}})}};
        auto reading = m_services.callTool(kReadScenes, std::move(arguments), place->scope);
        reply = co_await reading;
    } catch (...) {
        // The exception is kept rather than handled here, so that failed reads also pass the count
        // and the signal below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_readsRunning;
    m_loading = m_readsRunning > 0;
    const std::optional<QString> now = selectedStoryboard();
    if (failure) {
        // A cancelled read leaves no failure message, whether its token says so or the call itself
        // threw the cancellation.
        if (!cancellation.isCancelled() && !isCancellation(failure))
            m_failure = reportFailure(failure);
    } else if (!cancellation.isCancelled() && now == place->storyboard && reply && uid == m_scene.uid) {
        // The answer is kept only if storyboard and scene are still those it was asked for. If the
        // read began for "u1" and setScene() has since brought "u2", it is dropped.
        m_details = sceneDetail(*reply, uid);
    }
    Q_EMIT changed();
    // The shortfall row came into view: its redo is priced anew.
    const std::optional<SceneFootageCheck> footage = reportModel().footage;
    if (footage && footageShortfall(*footage))
        askRedoPrice();
}

QCoro::Task<> SceneAgentReport::quotePreparation()
{
    // A scene with a video needs no preparation, so an earlier quote is cleared instead of
    // renewed.
    if (m_scene.hasVideo) {
        m_preparation->reset();
        co_return;
    }
    const std::optional<Workplace> place = workplace();
    if (!place) {
        m_preparation->reset();
        co_return;
    }
    const std::vector<MCPTool> tools = m_services.workspaceTools ? m_services.workspaceTools() : std::vector<MCPTool>{};
    co_await m_preparation->quote(place->storyboard, m_scene.uid, tools, toolCaller(place->scope));
}

void SceneAgentReport::confirmPreparation(double expectedCost)
{
    [](QPointer<SceneAgentReport> self, double cost) -> QCoro::Task<> {
        if (self)
            co_await self->startPreparation(cost);
    }(QPointer<SceneAgentReport>(this), expectedCost);
}

QCoro::Task<> SceneAgentReport::startPreparation(double expectedCost)
{
    const std::optional<Workplace> place = workplace();
    if (!place)
        co_return;
    QPointer<SceneAgentReport> self(this);
    co_await m_preparation->start(place->storyboard, m_scene.uid, expectedCost, toolCaller(place->scope), m_scene.position);
    if (!self)
        co_return;
    // Whatever came of the start, the report shows what the agent has done since.
    co_await load(m_lifetime.token());
}

std::optional<QString> SceneAgentReport::accountScope() const
{
    return m_services.accountScope ? m_services.accountScope() : std::nullopt;
}

std::optional<QString> SceneAgentReport::selectedStoryboard() const
{
    return m_services.selectedStoryboardID ? m_services.selectedStoryboardID() : std::nullopt;
}

std::optional<SceneAgentReport::Workplace> SceneAgentReport::workplace() const
{
    std::optional<QString> scope = accountScope();
    if (!scope)
        return std::nullopt;
    std::optional<QString> storyboard = selectedStoryboard();
    if (!storyboard)
        return std::nullopt;
    // Both parts or nothing: callers start no tool call without an account and an open storyboard.
    return Workplace{std::move(*scope), std::move(*storyboard)};
}

std::function<QCoro::Task<JSONValue::Object>(QString, JSONValue::Object)> SceneAgentReport::toolCaller(QString scope) const
{
    // The function and the scope are copied, so the caller keeps working without this object and
    // stays bound to the account it was made for, even if another is chosen during the run.
    auto call = m_services.callTool;
    return [call, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!call)
            throw MCPClientError::invalidResponse();
        co_return co_await call(std::move(name), std::move(arguments), scope);
    };
}

void SceneAgentReport::askRedoPrice()
{
    QPointer<SceneAgentReport> self(this);
    m_redoPriceTask.start([self](CancellationToken cancellation) -> QCoro::Task<> {
        if (self)
            co_await self->loadRedoPrice(cancellation);
    });
}

QCoro::Task<> SceneAgentReport::loadRedoPrice(CancellationToken cancellation)
{
    if (!m_scene.hasVideo || !m_services.quoteRedo) {
        // The signal is sent only if a price was there to clear.
        if (m_redoPrice) {
            m_redoPrice.reset();
            Q_EMIT changed();
        }
        co_return;
    }
    QPointer<SceneAgentReport> self(this);
    std::optional<double> price;
    try {
        auto asking = m_services.quoteRedo(m_scene);
        price = co_await asking;
    } catch (...) {
        // A failed quote counts as no price, which also replaces an older price and so blocks
        // redo().
        price.reset();
    }
    // A cancelled request must not overwrite the price set by a later one.
    if (!self || cancellation.isCancelled())
        co_return;
    if (m_redoPrice != price) {
        m_redoPrice = price;
        Q_EMIT changed();
    }
}

void SceneAgentReport::redo()
{
    // Without a price nothing starts, so no redo runs whose cost could not be quoted.
    if (!m_services.videoSources || !m_services.redo || !m_redoPrice)
        return;
    if (const std::optional<GenerationSourceOption> source = redoSource(m_services.videoSources()))
        m_services.redo(m_scene, *source);
}

void SceneAgentReport::requestDirector()
{
    if (m_services.requestDirectorPicker)
        m_services.requestDirectorPicker();
}

void SceneAgentReport::chooseTake(const QString &url)
{
    if (m_selectedTake == url)
        return;
    m_selectedTake = url;
    Q_EMIT changed();
}

void SceneAgentReport::takeSheetClosed()
{
    // Clearing the choice lets the same take be chosen again, as chooseTake() ignores the address
    // it already holds. The read after it picks up what the sheet may have changed.
    m_selectedTake.reset();
    Q_EMIT changed();
    refresh();
}

} // namespace tessary
