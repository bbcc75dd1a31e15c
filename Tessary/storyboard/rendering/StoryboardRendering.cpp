// Scene renders on the project engine: the shoot sheet's priced re-shoot, the capability tests of the start tool
// and the project-engine road that prices a render and hands the price over as a quote. Money rules: every
// pricing call says "confirm": false; a price is finite and not negative; a reply that says it started is never
// taken as a price.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/projects/ProjectVideoSettingsReading.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace tessary {

namespace {

const QString kStartRole = QStringLiteral("startSceneGeneration");
const QString kStartDefault = QStringLiteral("start_scene_generation");
const QString kQuoteRole = QStringLiteral("quoteGeneration");
const QString kQuoteDefault = QStringLiteral("quote_generation");
const QString kLastFrame = QStringLiteral("last_frame");

const JSONValue &memberOf(const JSONValue::Object &object, const char *name)
{
    static const JSONValue none;
    const auto found = object.find(QString::fromLatin1(name));
    return found == object.end() ? none : found->second;
}

// A member read as text for a person: a string unchanged, a number formatted, a bool "true"/"false".
std::optional<QString> displayText(const JSONValue &value)
{
    if (value.asString() || value.asNumber() || value.asBool())
        return value.stringValue();
    return std::nullopt;
}

// A number or numeric text (read whole, no leading blank), finite; none otherwise.
std::optional<double> lenientNumber(const JSONValue &value)
{
    if (const auto number = value.asNumber())
        return std::isfinite(*number) ? number : std::nullopt;
    const auto text = value.asString();
    if (!text || text->isEmpty() || text->front().isSpace())
        return std::nullopt;
    const auto number = value.doubleValue();
    return number && std::isfinite(*number) ? number : std::nullopt;
}

} // namespace

std::optional<double> projectEnginePrice(const JSONValue::Object &reply)
{
    return priceCredits(memberOf(reply, "cost_credits"));
}

std::optional<double> batchApprovalRemainder(std::optional<double> cost, std::optional<double> approved)
{
    // A negative cost would pass "at most" and raise the allowance; one that is not a price passes nothing, nor
    // does an allowance beyond any price; a cost above what is left of the approval is asked about.
    if (!cost || !approved || !isUsablePrice(*cost) || !isUsablePrice(*approved) || !paidPriceWithinAgreed(*cost, *approved))
        return std::nullopt;
    return std::max(*approved - *cost, 0.0);
}

StoryboardRendering::StoryboardRendering(AppModel &model, StoryboardProjects &projects)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
{
}

StoryboardRendering *StoryboardRendering::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    if (!projects)
        throw std::logic_error("StoryboardRendering needs StoryboardProjects attached first");
    auto *rendering = new StoryboardRendering(model, *projects);
    model.addFeature(rendering);
    QPointer<StoryboardRendering> self(rendering);
    projects->pollStoryboardGenerations = [self](QString id, QSet<QString> uids, QString title,
                                              CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto polling = self->pollStoryboardGenerations(std::move(id), std::move(uids), std::move(title), token);
        co_await polling;
    };
    model.hooks().followStoryboardImport = [self](PendingStoryboardImport pending, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto following = self->followStoryboardImport(std::move(pending), token);
        co_await following;
    };
    // A batch's frame and clip items start as a scene start on the item's source would.
    model.hooks().generateForScene = [self](const StoryboardScene &scene, CreationKind kind,
                                         const GenerationSourceOption &source, const QString &prompt) {
        if (self)
            self->generateForScene(scene, kind == CreationKind::video ? StoryboardMediaType::video : StoryboardMediaType::image,
                source, prompt, {}, {}, {}, false);
    };
    projects->storyboardWatcher = [self](QString id, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto watching = self->watchStoryboard(std::move(id), token);
        co_await watching;
    };
    return rendering;
}

StoryboardRendering *StoryboardRendering::of(const AppModel &model)
{
    return model.feature<StoryboardRendering>();
}

void StoryboardRendering::showActivity(const QString &text)
{
    m_model->setActivityText(text);
}

// --- The shoot sheet

QCoro::Task<std::pair<double, QString>> StoryboardRendering::quoteSceneGeneration(StoryboardScene scene,
    JSONValue::Object extras)
{
    QPointer<StoryboardRendering> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!workspace || !storyboardID)
        throw MCPClientError::invalidResponse();
    auto connecting = m_projects->storyboardClient(*workspace);
    const std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self || !m_projects)
        throw CancellationError();

    JSONValue::Object arguments = sceneGenerationArguments(*storyboardID, scene.uid, StoryboardMediaType::video);
    const QString operationID = uuidText(QUuid::createUuid());
    arguments[QStringLiteral("op_id")] = JSONValue(operationID);
    for (auto &[key, value] : extras)
        arguments[key] = value;
    // A price question never starts the render, whatever the extras say.
    arguments[QStringLiteral("confirm")] = JSONValue(false);
    auto calling = jobCall(client,
        StoryboardToolCall{storyboardToolName(*workspace, kStartRole, kStartDefault), arguments, std::nullopt}, {});
    const std::optional<MCPCallResult> result = co_await calling;
    if (!self || !result)
        throw CancellationError();
    const JSONValue::Object reply = storyboardObject(*result);
    const auto price = priceCredits(memberOf(reply, "cost_credits"));
    if (memberOf(reply, "confirm_required") != JSONValue(true) || !price)
        throw MCPClientError::transport(0, m_model->localized(QStringLiteral("The server did not name a price for this tool")));
    const auto named = memberOf(reply, "op_id").plainText();
    co_return std::make_pair(*price, named.value_or(operationID));
}

QCoro::Task<std::optional<MCPCallResult>> StoryboardRendering::jobCall(std::shared_ptr<MCPClient> client,
    StoryboardToolCall call, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    auto calling = m_projects->callTool(std::move(client), std::move(call), token);
    MCPCallResult result = co_await calling;
    if (!self || !m_projects)
        co_return std::nullopt;
    token.throwIfCancelled();
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return result;
}

PaidCallRequest StoryboardRendering::sceneShootRequest(const StoryboardScene &scene, const JSONValue::Object &extras) const
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!workspace || !storyboardID)
        throw MCPClientError::invalidResponse();
    JSONValue::Object arguments = sceneGenerationArguments(*storyboardID, scene.uid, StoryboardMediaType::video);
    for (const auto &[key, value] : extras)
        arguments[key] = value;
    // The price question's own paid members are not the request's: the road of paid calls writes them.
    for (const QString &paid : paidCallMemberNames())
        arguments.erase(paid);
    PaidCallRequest request;
    request.toolName = storyboardToolName(*workspace, kStartRole, kStartDefault);
    request.arguments = std::move(arguments);
    return request;
}

QCoro::Task<> StoryboardRendering::sendSceneShoot(QString toolName, JSONValue::Object arguments)
{
    QPointer<StoryboardRendering> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        throw MCPClientError::invalidResponse();
    // Whatever happens from here, the next balance refresh asks the service: a charge may have been made.
    QPointer<StoryboardProjects> projects = m_projects;
    struct ForgetBalance {
        QPointer<StoryboardProjects> projects;
        ~ForgetBalance()
        {
            if (projects)
                projects->setStoryChatBalanceFetchedAt(std::nullopt);
        }
    } forget{projects};

    auto connecting = m_projects->storyboardClient(*workspace);
    const std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self || !m_projects)
        throw CancellationError();
    const JSONValue::Object sent = arguments;
    auto calling = m_projects->callTool(client, StoryboardToolCall{std::move(toolName), std::move(arguments), std::nullopt}, {});
    const MCPCallResult result = co_await calling;
    if (!self || !m_projects)
        throw CancellationError();
    if (result.isError) {
        // The service took this shot's operation id before: it started then. Any other error result refused it.
        const std::optional<JSONValue> said = JSONValue::tryParse(result.text().toUtf8());
        if (!said || !said->asObject() || !paidCallTakenBefore(*said->asObject()))
            throw MCPClientError::transport(0, result.text());
    } else {
        // Read by the road's one rule, as Activity reads it: a shot not taken, a moved price or a failure is said as
        // it is, nothing charged; an answer that names no started work may have been charged and stays held.
        std::optional<JSONValue::Object> answer;
        try {
            answer = storyboardObject(result);
        } catch (const MCPClientError &) {
        }
        endUnlessTaken(readPaidAnswer(QStringLiteral("scene.shoot"), sent, answer));
    }
    auto refreshing = m_projects->refreshStoryboards();
    co_await refreshing;
}

// --- Capabilities

std::optional<MCPTool> StoryboardRendering::startTool() const
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return std::nullopt;
    const auto *connections = ProviderConnections::of(*m_model);
    if (!connections)
        return std::nullopt;
    const auto info = connections->serverInfo().find(workspace->providerId);
    if (info == connections->serverInfo().end())
        return std::nullopt;
    const QString name = storyboardToolName(*workspace, kStartRole, kStartDefault);
    for (const MCPTool &tool : info->second.tools) {
        if (tool.name == name)
            return tool;
    }
    return std::nullopt;
}

bool StoryboardRendering::startSceneGenerationAccepts(const QString &property) const
{
    const auto tool = startTool();
    if (!tool)
        return false;
    const auto *properties = tool->inputSchema[QStringLiteral("properties")].asObject();
    return properties && properties->count(property) > 0;
}

bool StoryboardRendering::supportsLastFrame() const
{
    const auto tool = startTool();
    return tool && enumValues(tool->inputSchema, u"kind").contains(kLastFrame);
}

// --- The project-engine road

void StoryboardRendering::failRender(const QString &text)
{
    m_model->setGenerationState(GenerationState::failed(text));
    showActivity(text);
}

QString StoryboardRendering::engineLabel(const StoryboardScene &scene, StoryboardMediaType kind,
    const JSONValue::Object &quoteReply) const
{
    const auto &snapshot = m_projects->storyboardSnapshot();
    if (kind == StoryboardMediaType::image) {
        QString engine = displayText(memberOf(scene.cardFields, "image_provider")).value_or(QString());
        if (engine.isEmpty() && snapshot)
            engine = snapshot->imageProvider.trimmed();
        if (!engine.isEmpty())
            return imageEngineLabel ? imageEngineLabel(engine) : engine;
        if (projectImageProviderLabel) {
            if (const auto label = projectImageProviderLabel())
                return *label;
        }
        return m_model->localized(QStringLiteral("the frame engine"));
    }
    if (const auto *engine = memberOf(quoteReply, "engine").asObject()) {
        if (const auto label = displayText(memberOf(*engine, "label")))
            return *label;
        if (const auto name = displayText(memberOf(*engine, "name")))
            return *name;
    }
    if (snapshot && !snapshot->engine.isEmpty())
        return videoEngineLabel ? videoEngineLabel(snapshot->engine) : tessary::engineLabel(snapshot->engine);
    return QStringLiteral("project engine");
}

void StoryboardRendering::startProjectEngineRender(StoryboardScene scene, StoryboardMediaType kind,
    StoryboardAttachmentTarget target, std::optional<QString> toolKind)
{
    // What the generation state says from here is the scene's, not a Create page's.
    m_model->setGenerationOwner(std::nullopt);
    if (kind == StoryboardMediaType::audio) {
        const StoryboardBatchHold batchHold(m_model->savedWork(), target);
        m_model->setGenerationState(GenerationState::failed(m_model->localized(
            QStringLiteral("The project engine currently shoots frames and video; use a speech service for voice tracks."))));
        return;
    }
    // One run at a time: this start replaces the run before, whatever road it took.
    if (auto running = m_model->generationTask())
        running->cancel();
    CancellationSource task;
    m_model->setGenerationTask(task);
    [](QPointer<StoryboardRendering> self, StoryboardScene scene, StoryboardMediaType kind,
        StoryboardAttachmentTarget target, std::optional<QString> toolKind, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto running = self->runProjectEngineRender(std::move(scene), kind, std::move(target), std::move(toolKind), token);
        co_await running;
    }(QPointer<StoryboardRendering>(this), std::move(scene), kind, std::move(target), std::move(toolKind), task.token());
}

QCoro::Task<> StoryboardRendering::runProjectEngineRender(StoryboardScene scene, StoryboardMediaType kind,
    StoryboardAttachmentTarget target, std::optional<QString> toolKind, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    // A batch item priced here is tried again by the runner however this run ends, unless its price goes on to
    // the confirmation or its render started.
    StoryboardBatchHold batchHold(m_model->savedWork(), target);
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        co_return;
    try {
        auto connecting = m_projects->storyboardClient(*workspace);
        const std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self || !m_projects)
            co_return;
        token.throwIfCancelled();
        m_model->setGenerationState(GenerationState::quoting(m_model->localized(QStringLiteral("Checking the project engine"))));

        const JSONValue::Object sceneRef{{QStringLiteral("uid"), JSONValue(scene.uid)}};
        const JSONValue::Object labelArguments{
            {QStringLiteral("storyboard_id"), JSONValue(target.storyboardID)},
            {QStringLiteral("scenes"), JSONValue(JSONValue::Array{JSONValue(sceneRef)})},
            {QStringLiteral("include"), JSONValue(JSONValue::Array{JSONValue(storyboardMediaTypeText(kind))})},
            {QStringLiteral("scope"), JSONValue(QStringLiteral("everything"))},
        };
        auto labelling = jobCall(client,
            StoryboardToolCall{storyboardToolName(*workspace, kQuoteRole, kQuoteDefault), labelArguments, std::nullopt}, token);
        const std::optional<MCPCallResult> labelResult = co_await labelling;
        if (!self || !labelResult)
            co_return;
        const JSONValue::Object labelReply = storyboardObject(*labelResult);

        const auto tool = startTool();
        if (!tool)
            throw MCPClientError::transport(0, m_model->localized(QStringLiteral("This Vemaris service does not make scenes itself.")));

        // The pricing call says so itself: a server whose default is to start must not charge here.
        const JSONValue::Object arguments{
            {QStringLiteral("storyboard_id"), JSONValue(target.storyboardID)},
            {QStringLiteral("scene"), JSONValue(sceneRef)},
            {QStringLiteral("kind"), JSONValue(toolKind.value_or(storyboardMediaTypeText(kind)))},
            {QStringLiteral("op_id"), JSONValue(uuidText(QUuid::createUuid()))},
            {QStringLiteral("confirm"), JSONValue(false)},
        };
        auto pricing = jobCall(client, StoryboardToolCall{tool->name, arguments, std::nullopt}, token);
        const std::optional<MCPCallResult> priceResult = co_await pricing;
        if (!self || !priceResult)
            co_return;
        const JSONValue::Object reply = storyboardObject(*priceResult);

        if (memberOf(reply, "started") == JSONValue(true)) {
            // Not a price: the render runs already. A batch item it belongs to is done (pricing it again would
            // start a second render), and the render is followed like a confirmed one. The warning is said after
            // the batch's own words, so that it stays on the status line.
            auto completing = m_projects->completeStoryboardBatchItem(target);
            co_await completing;
            if (!self || !m_projects)
                co_return;
            failRender(m_model->localized(QStringLiteral("The project engine started this render without a price confirmation.")));
            auto loading = m_projects->loadStoryboard(target.storyboardID, target.sceneUID, true);
            co_await loading;
            if (!self || !m_projects)
                co_return;
            m_projects->startStoryboardGenerationPolling(target.storyboardID, target.sceneUID);
            co_return;
        }
        const auto price = projectEnginePrice(reply);
        if (!price)
            throw MCPClientError::transport(0, m_model->localized(QStringLiteral("Vemaris did not return the scene price.")));
        // The price this press asks is the scene's start price from now on: every button of the scene reads it.
        if (!toolKind) {
            const auto engine = projectEngineSource(kind == StoryboardMediaType::image ? CreationKind::image : CreationKind::video);
            const auto key = sceneStartPriceKey(scene, kind, engine);
            if (key && key->storyboardID == target.storyboardID) {
                // A question of the scene still under way is overtaken.
                m_startPriceAsks.cancel(key->placeText());
                m_startPrices.keep(*key, *price);
                emit sceneStartPricesChanged();
            }
        }

        const QString label = engineLabel(scene, kind, labelReply);
        QString format;
        if (toolKind == kLastFrame)
            format = QStringLiteral("Scene %lld · last frame · %@");
        else if (kind == StoryboardMediaType::image)
            format = QStringLiteral("Scene %lld · frame · %@");
        else
            format = QStringLiteral("Scene %lld · %@");
        const QLocale locale(AppLanguage::current());
        const QString message = m_model->localized(format)
                                    .replace(QLatin1String("%lld"), locale.toString(sceneNumber(scene.position)))
                                    .replace(QLatin1String("%@"), label);

        GenerationQuote quote;
        quote.tool = *tool;
        quote.arguments = arguments;
        quote.expectedCost = price;
        // The confirmed start goes under the operation id its price was asked under (or the one the answer named), so
        // that the service knows a repeat of it.
        quote.operationID = memberOf(reply, "op_id").asString();
        if (!quote.operationID || quote.operationID->trimmed().isEmpty())
            quote.operationID = memberOf(arguments, "op_id").asString();
        quote.message = message;
        quote.storyboardTarget = target;
        quote.shareOfBalance = lenientNumber(memberOf(reply, "share_of_balance_pct"));
        quote.balanceCredits = lenientNumber(memberOf(reply, "balance_credits"));
        if (publishStoryChatBalance)
            publishStoryChatBalance(quote.balanceCredits);
        // The confirmation (or the start it lets go on) carries the batch item from here.
        batchHold.handOver();
        if (presentQuote) {
            presentQuote(std::move(quote));
        } else {
            m_model->setGenerationState(GenerationState::needsConfirmation(std::move(quote)));
            m_model->setShowingQuote(true);
        }
    } catch (const CancellationError &) {
        if (self)
            m_model->setGenerationState(GenerationState::idle());
    } catch (...) {
        if (self && !token.isCancelled())
            failRender(connectionErrorText(std::current_exception()));
        else if (self)
            m_model->setGenerationState(GenerationState::idle());
    }
}

void StoryboardRendering::generateLastFrame(const StoryboardScene &scene)
{
    if (!supportsLastFrame())
        return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto *project = m_projects->selectedStoryboardProject();
    if (!workspace || !project)
        return;
    StoryboardAttachmentTarget target;
    target.workspaceID = workspace->id;
    target.workspaceProviderID = workspace->providerId;
    target.storyboardID = project->id;
    target.storyboardTitle = project->title;
    target.sceneUID = scene.uid;
    target.scenePosition = scene.position;
    target.mediaType = StoryboardMediaType::image;
    target.destination = StoryboardAttachmentDestination::scene;
    startProjectEngineRender(scene, StoryboardMediaType::image, std::move(target), kLastFrame);
}

std::optional<StoryboardScene> StoryboardRendering::seamlessSourceScene(const StoryboardScene &scene,
    bool firstLastFrame) const
{
    if (!firstLastFrame || memberOf(m_projects->storyboardProjectMetadata(), "seamless_frames") != JSONValue(true))
        return std::nullopt;
    const auto &scenes = m_projects->storyboardScenes();
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        if (scenes[index].uid == scene.uid)
            return index == 0 ? std::nullopt : std::optional(scenes[index - 1]);
    }
    return std::nullopt;
}

} // namespace tessary
