// One run of the draft: the first call, the quote or the start answer, and stopping. Money rule: a start call that
// was sent is never abandoned. Stopping or a new start only stops the waiting: the answer is still read, media
// still reach the library and a job still enters the recovery queue; only the state turns idle at once.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/runs/CreateAnswers.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/ThrownText.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace tessary {

namespace {

// The text a run checks before it starts: the one the draft's kind and music mode send.
QString textToCheck(const GenerationDraft &draft)
{
    if (draft.kind == CreationKind::music && draft.musicMode == MusicMode::advanced)
        return draft.advancedMusicPrompt();
    if (draft.kind == CreationKind::music && draft.musicMode == MusicMode::sounds)
        return draft.soundPrompt;
    return draft.prompt;
}

bool isSoundKind(CreationKind kind)
{
    return kind == CreationKind::music || kind == CreationKind::speech;
}

} // namespace

QString fillName(const QString &format, const QString &name)
{
    QString text = format;
    return text.replace(QLatin1String("%@"), name);
}

QString runErrorText(const std::exception_ptr &error)
{
    return thrownText<RouterError, MCPClientError>(error, QStringLiteral("Unknown error."));
}

QString refusalText(const QString &errorText)
{
    // A result that names no words (none, or a JSON document naming none) is no reason a person can read.
    if (MCPClientError::bodyText(errorText).isEmpty())
        return applicationText(QStringLiteral("Vemaris refused the request."));
    const GenerationFailure failure =
        classifyFailure(std::make_exception_ptr(MCPClientError::transport(0, errorText)));
    const QString said = failure.message.trimmed();
    // A JSON document that names no sentence is no reason a person can read.
    const bool document = (said.startsWith(u'{') || said.startsWith(u'[')) && JSONValue::tryParse(said.toUtf8());
    if (said.isEmpty() || document || !MCPClientError::isShowableBody(said))
        return applicationText(QStringLiteral("Vemaris refused the request."));
    return said;
}

bool schemaDeclaresProperty(const JSONValue &schema, const QString &name)
{
    const auto *properties = schema[QStringLiteral("properties")].asObject();
    return properties && properties->count(name) > 0;
}

JSONValue costValue(const std::optional<double> &cost)
{
    return cost ? JSONValue(*cost) : JSONValue();
}

CancellationToken GenerationRuns::beginRunTask()
{
    CancellationSource source;
    m_runTask = source;
    model().setGenerationTask(source);
    return source.token();
}

void GenerationRuns::startGeneration(std::optional<double> priceShownOnButton, KeptReceiptChoice choice)
{
    m_queuedTarget.reset();
    model().setGenerationOwner(model().draft().kind);
    const QUuid providerID = model().selectedProviderID();
    if (choice == KeptReceiptChoice::makeAnother) {
        // Set aside only what is kept now: a receipt kept later holds the next start again. One the disk refuses to
        // set aside still holds its work: nothing new is sent, and the person is told.
        while (const auto standing = standingReceipt(providerID, model().draft())) {
            if (setAsidePaidReceipt(&model().savedWork(), *standing))
                continue;
            if (m_runTask)
                m_runTask->cancel();
            m_runTask.reset();
            m_priceShownOnButton.reset();
            const QString text = paidCallNotSetAsideText(heldCallGoesOn(*standing));
            m_lostLineReceipt = standing->id;
            model().setGenerationState(GenerationState::failed(text));
            model().setActivityText(text);
            return;
        }
    } else if (const auto standing = standingReceipt(providerID, model().draft())) {
        // The same paid work may already be under way: nothing is asked or sent until the person checks on it.
        if (m_runTask)
            m_runTask->cancel();
        m_runTask.reset();
        m_priceShownOnButton.reset();
        const QString text = keptCallText(*standing);
        m_lostLineReceipt = standing->id;
        model().setGenerationState(GenerationState::failed(text));
        model().setActivityText(text);
        return;
    }
    if (m_runTask)
        m_runTask->cancel();
    const CancellationToken token = beginRunTask();
    // The price travels with its own run: a quote of another run or of a scene render never sees it.
    const quint64 run = ++m_buttonRuns;
    m_priceShownOnButton = priceShownOnButton;
    [](QPointer<GenerationRuns> self, std::optional<double> button, quint64 run, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto running = self->runGeneration(self->model().draft(), self->model().selectedProviderID(), std::nullopt,
            button, run, token);
        co_await std::move(running);
    }(QPointer<GenerationRuns>(this), priceShownOnButton, run, token);
}

QCoro::Task<> GenerationRuns::generate(CancellationToken token)
{
    return runGeneration(model().draft(), model().selectedProviderID(), std::exchange(m_queuedTarget, std::nullopt),
        std::nullopt, 0, std::move(token));
}

QCoro::Task<> GenerationRuns::generate(GenerationDraft draft, QUuid providerID,
    std::optional<StoryboardAttachmentTarget> target, CancellationToken token)
{
    return runGeneration(std::move(draft), providerID, std::move(target), std::nullopt, 0, std::move(token));
}

QCoro::Task<> GenerationRuns::runGeneration(GenerationDraft draft, QUuid providerID,
    std::optional<StoryboardAttachmentTarget> target, std::optional<double> button, quint64 buttonRun,
    CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    // However the run ends (a check, a failure, a quote, a start, a cancellation), the button's price goes with
    // it, unless a newer press has set its own meanwhile.
    const auto forgetButtonPrice = qScopeGuard([self, buttonRun] {
        if (self && buttonRun != 0 && self->m_buttonRuns == buttonRun)
            self->m_priceShownOnButton.reset();
    });
    if (target)
        model().setGenerationOwner(std::nullopt);
    const MCPProvider *provider = model().provider(providerID);
    if (!provider && providerID == model().selectedProviderID())
        provider = selectedProvider();
    const QString providerName = provider ? provider->name : QString();

    if (textToCheck(draft).trimmed().isEmpty() && draft.videoShots.empty()) {
        model().setGenerationState(GenerationState::failed(model().localized(QStringLiteral("Describe what you want to create first."))));
        co_return;
    }
    const auto client = model().clients().find(providerID);
    if (client == model().clients().end()) {
        model().setGenerationState(GenerationState::failed(
            fillName(model().localized(QStringLiteral("Connect %@ before creating.")), providerName)));
        model().setShowingConnection(true);
        co_return;
    }
    StartContext context{providerID, providerName, providerTools(providerID), client->second, draft, target};
    model().setGenerationState(GenerationState::preparing(
        fillName(model().localized(QStringLiteral("Reading what %@ can do")), providerName)));
    try {
        const GenerationRouter router = generationRouter(providerID);
        const MCPTool tool = router.chooseTool(draft, context.tools);
        // Nothing of the draft is uploaded or priced that its call would then go without or refuse.
        router.checkArguments(draft, tool);
        auto uploading = router.uploadReferences(draft.allReferences(), context.tools, *context.client);
        const auto uploads = co_await std::move(uploading);
        if (!self)
            co_return;
        token.throwIfCancelled();
        const JSONValue::Object arguments = router.arguments(draft, tool, uploads);
        model().setGenerationState(GenerationState::quoting(model().localized(QStringLiteral("Checking cost and availability"))));

        // A tool that takes a confirmation is asked its price in so many words: a service that would take a call
        // naming no confirmation for a yes starts nothing, and the work itself goes only as a confirmed paid call.
        JSONValue::Object asked = arguments;
        const QString &confirmField = model().configuration().routing.confirmation.confirmField;
        if (!confirmField.isEmpty() && schemaDeclaresProperty(tool.inputSchema, confirmField))
            asked.insert_or_assign(confirmField, JSONValue(false));
        // No cancellation: once sent, the call's answer is read whatever happens to the run.
        auto calling = context.client->callTool(tool.name, asked);
        const MCPCallResult result = co_await std::move(calling);
        if (!self)
            co_return;
        if (result.isError)
            throw MCPClientError::transport(0, result.text());
        const RoutingConfiguration &routing = model().configuration().routing;
        if (auto quote = ResultInspector::quote(result, tool, arguments, routing)) {
            if (token.isCancelled())
                co_return; // a quote charges nothing
            quote->storyboardTarget = target;
            quote->providerID = providerID;
            quote->draft = draft;
            if (recordEvent)
                recordEvent(QStringLiteral("generation_quoted"), {{QStringLiteral("kind"), rawValue(draft.kind)},
                                                                    {QStringLiteral("credits"), costValue(quote->expectedCost)}});
            presentQuote(std::move(*quote), button);
            co_return;
        }
        GenerationOutput output = model().library().assetStore().importToolResult(
            result.payload, draft.kind, providerName, draft.prompt, std::nullopt, routing.results, routing.media);
        auto handling = handleStartOutput(std::move(output), std::move(context), token);
        co_await std::move(handling);
    } catch (...) {
        if (self)
            failRun(std::current_exception(), std::nullopt, token);
    }
}

void GenerationRuns::failRun(const std::exception_ptr &error, std::optional<CreationKind> classifiedKind,
    const CancellationToken &token)
{
    // A stopped or replaced run leaves the state to whoever set it since.
    if (token.isCancelled())
        return;
    if (isCancellation(error)) {
        model().setGenerationState(GenerationState::idle());
        return;
    }
    if (classifiedKind && recordEvent) {
        const GenerationFailure failure = classifyFailure(error);
        recordEvent(QStringLiteral("generation_failed"), {{QStringLiteral("kind"), rawValue(*classifiedKind)},
                                                           {QStringLiteral("errorCode"), GenerationFailure::code(failure.kind)}});
    }
    const QString text = runErrorText(error);
    model().setGenerationState(GenerationState::failed(text));
    model().setActivityText(text);
    model().savedWork().setActiveStoryboardBatchItemID(std::nullopt);
}

QCoro::Task<> GenerationRuns::handleStartOutput(GenerationOutput output, StartContext context, CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    if (!output.assets.empty()) {
        auto completing = completeGeneration(std::move(output.assets), output.rawText, std::nullopt, context.target,
            context.providerName, context.draft.model, std::nullopt, token, context.charged);
        co_await std::move(completing);
        co_return;
    }
    const std::optional<MCPTool> statusTool = output.jobID
        ? generationRouter(context.providerID).statusTool(context.draft.kind, context.tools)
        : std::nullopt;
    if (!statusTool) {
        // Read by the Create road's rule (readCreateStartAnswer), in the program's words and never the raw answer.
        const std::optional<JSONValue> said = JSONValue::tryParse(output.rawText.toUtf8());
        if (said && said->asObject() && paidAnswerDeclined(*said->asObject()))
            throw MCPClientError::transport(0, paidCallNotStartedText());
        throw MCPClientError::transport(0, context.charged ? createNothingToFollowText(context.providerName)
                                                           : createFreeNothingToFollowText(context.providerName));
    }
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = model().now();
    pending.providerID = context.providerID;
    pending.providerName = context.providerName;
    pending.kind = context.draft.kind;
    pending.prompt = context.draft.prompt;
    pending.jobID = *output.jobID;
    pending.statusToolName = statusTool->name;
    pending.statusArguments = generationRouter(context.providerID).statusArguments(statusTool->inputSchema, *output.jobID);
    pending.configurationRevision = model().configuration().revision;
    pending.storyboardTarget = context.target;
    pending.modelName = context.draft.model;
    if (isVisual(context.draft.kind))
        pending.aspectRatio = context.draft.aspectRatio;
    pending.chargedCredits = context.charged;
    addPendingGeneration(pending);

    if (!context.target && isSoundKind(context.draft.kind) && !token.isCancelled()) {
        auto tracking = trackInRun(pending, context.client, token);
        co_await std::move(tracking);
        co_return;
    }
    if (context.target && !token.isCancelled()) {
        auto &savedWork = model().savedWork();
        const auto active = savedWork.activeStoryboardBatchItemID();
        auto *projects = StoryboardProjects::of(model());
        const auto &items = savedWork.storyboardBatchItems();
        const auto item = std::find_if(items.begin(), items.end(),
            [&](const StoryboardBatchItem &candidate) { return active && candidate.id == *active; });
        if (projects && item != items.end() && item->matches(*context.target)) {
            auto completing = projects->completeStoryboardBatchItem(*context.target);
            co_await std::move(completing);
            if (!self)
                co_return;
        }
    }
    if (!token.isCancelled())
        model().setGenerationState(GenerationState::completed());
    model().savedWork().resumeSavedGenerations(context.providerID);
}

void GenerationRuns::stopWaiting()
{
    if (m_runTask)
        m_runTask->cancel();
    m_runTask.reset();
    model().setGenerationTask(std::nullopt);
    model().savedWork().cancelRecoveryTasks();
    model().setGenerationState(GenerationState::idle());
    const auto count = qint64(model().savedWork().pendingGenerations().size());
    QString message;
    if (count == 0)
        message = QStringLiteral("Stopped waiting. The work still finishes on the server and is charged.");
    else if (count == 1)
        message = QStringLiteral("Stopped waiting. The work still finishes and is charged; it appears in My work.");
    else
        message = model()
                      .localized(QStringLiteral("Stopped waiting. %lld pieces still finish and are charged; they appear in My work."))
                      .replace(QLatin1String("%lld"), QString::number(count));
    model().setActivityText(message);
    if (!model().savedWork().storyboardBatchItems().empty())
        cancelStoryboardBatch();
}

void GenerationRuns::cancelStoryboardBatch()
{
    if (auto *projects = StoryboardProjects::of(model()))
        projects->setBatchApprovedCredits(std::nullopt);
    auto &savedWork = model().savedWork();
    savedWork.setStoryboardBatchItems({});
    savedWork.setActiveStoryboardBatchItemID(std::nullopt);
    try {
        savedWork.storyboardBatchStore().save({});
    } catch (const std::exception &error) {
        qCWarning(lcGeneration) << "the storyboard batch could not be cleared:" << error.what();
    }
    model().setActivityText(QStringLiteral("The remaining storyboard batch was cancelled. Submitted generations are still saved."));
}

} // namespace tessary
