// Confirmed calls whose answer was lost. Money rule: a paid call goes out only once its receipt (the call exactly
// as sent, with its operation id) is on disk, and the receipt is forgotten only once an answer to the call has
// been read. Sending a kept call again repeats the operation id, so the service hands back the work it already took
// instead of charging it twice.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/runs/CreateAnswers.h"
#include "Tessary/generation/runs/CreatePaidWork.h"
#include "Tessary/generation/runs/KeptCalls.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/platform/Logging.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace tessary {

namespace {

// The members of an answer that is a JSON object; none for another answer (media, plain text).
JSONValue::Object answerMembers(const MCPCallResult &result)
{
    try {
        return storyboardObject(result);
    } catch (const MCPClientError &) {
        return {};
    }
}

// The answer's JSON object; none for another answer (media, plain text).
std::optional<JSONValue::Object> answerObject(const MCPCallResult &result)
{
    try {
        return storyboardObject(result);
    } catch (const MCPClientError &) {
        return std::nullopt;
    }
}

// The draft values a kept call's answer is taken in with.
GenerationDraft draftOf(const ConfirmedCallReceipt &receipt)
{
    GenerationDraft draft;
    draft.kind = receipt.kind;
    draft.prompt = receipt.prompt;
    draft.model = receipt.modelName.value_or(QString());
    if (receipt.aspectRatio)
        draft.aspectRatio = *receipt.aspectRatio;
    return draft;
}

} // namespace

QCoro::Task<PaidCallOutcome> GenerationRuns::sendConfirmedCall(ConfirmedCallReceipt receipt, MCPTool tool,
    StartContext context, std::optional<CreationKind> classifiedKind, CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    // On the paid road: while it is on its way "Check again" leaves it alone (two answers would queue the same job
    // twice); any answer settles the receipt, a lost one keeps it.
    auto result = std::make_shared<std::optional<MCPCallResult>>();
    // The Create road's rule for what its answer says (readCreateStartAnswer): a job is followed only where the
    // provider lists a status tool for it.
    const bool followsJobs = generationRouter(context.providerID).statusTool(context.draft.kind, context.tools).has_value();
    auto nothingToFollow = std::make_shared<bool>(false);
    auto sending = sendPaidReceipt(&model().savedWork(), receipt,
        [self, client = context.client, result, tool, followsJobs, nothingToFollow,
            providerName = context.providerName](const ConfirmedCallReceipt &sent) -> QCoro::Task<> {
            // No cancellation: once sent, the call's answer is read whatever happens to the run.
            auto calling = client->callTool(sent.toolName, sent.arguments);
            *result = co_await std::move(calling);
            // Gone meanwhile (the program quits): nothing takes the answer in, so the receipt stays for the next
            // launch.
            if (!self)
                throw CancellationError();
            // An answer for another request or cost is no answer to this one (a new price is taken in as one).
            const MCPCallResult &answer = **result;
            const RoutingConfiguration &routing = self->model().configuration().routing;
            if (answer.isError || ResultInspector::newPrice(answer, tool, sent.arguments, routing))
                co_return;
            checkPaidAnswer(answerMembers(answer), sent.operationID, sent.expectedCost);
            switch (readCreateStartAnswer(answer, followsJobs, routing)) {
            case CreateStartAnswer::takenIn:
                break;
            case CreateStartAnswer::notStarted:
                throw PaidCallRefusal(paidCallNotStartedText());
            case CreateStartAnswer::nothingToFollow:
                *nothingToFollow = true;
                throw PaidAnswerMismatch(createNothingToFollowText(providerName));
            }
        });
    const PaidCallOutcome outcome = co_await std::move(sending);
    const auto &[end, failure] = outcome;
    if (!self)
        co_return outcome;
    forgetStoryChatBalance();
    // What the piece was charged, said once it is ready: the cost the call confirmed.
    context.charged = paidCallSentCost(receipt, model().configuration().routing.confirmation.costField);
    if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched) {
        qCWarning(lcGeneration) << "the answer to a paid request to" << receipt.providerName << "was lost; its receipt is kept:"
                                << runErrorText(failure);
        if (classifiedKind && recordEvent) {
            const GenerationFailure classified = classifyFailure(failure);
            recordEvent(QStringLiteral("generation_failed"), {{QStringLiteral("kind"), rawValue(*classifiedKind)},
                                                               {QStringLiteral("errorCode"), GenerationFailure::code(classified.kind)}});
        }
        QString text = keptCallText(receipt);
        if (end == PaidCallEnd::mismatched) {
            try {
                std::rethrow_exception(failure);
            } catch (const PaidAnswerMismatch &mismatch) {
                text = mismatch.message();
            } catch (...) {
            }
        }
        // Taken with nothing to follow: never sent again (it would be answered the same); the page says where to
        // look, and Put away lets it go.
        if (*nothingToFollow)
            (void)holdPaidReceiptWithNothingToFollow(&model().savedWork(), receipt);
        // A stopped run leaves the state to whoever set it since, but the person still learns what happened.
        m_lostLineReceipt = receipt.id;
        if (!token.isCancelled()) {
            model().setGenerationState(GenerationState::failed(text));
            model().savedWork().setActiveStoryboardBatchItemID(std::nullopt);
        }
        model().setActivityText(text);
        co_return outcome;
    }
    // Any answer: the call is settled, whatever it says.
    try {
        if (failure)
            std::rethrow_exception(failure);
        if ((*result)->isError)
            throw MCPClientError::transport(0, (*result)->text());
        const RoutingConfiguration &routing = model().configuration().routing;
        if (auto again = ResultInspector::newPrice(**result, tool, receipt.arguments, routing)) {
            again->storyboardTarget = context.target;
            again->providerID = context.providerID;
            again->draft = context.draft;
            // The same work priced again: where the tool takes an operation id it keeps its own, unless the provider
            // named a new one; where it takes none, only an id this new quote names goes with its confirmation.
            const QString &operationField = routing.confirmation.operationIDField;
            if (!again->operationID && !operationField.isEmpty() && schemaDeclaresProperty(tool.inputSchema, operationField))
                again->operationID = receipt.operationID;
            if (!token.isCancelled()) {
                model().setGenerationState(GenerationState::needsConfirmation(std::move(*again)));
                model().setShowingQuote(true);
            }
            co_return PaidCallOutcome{PaidCallEnd::refused, std::make_exception_ptr(PaidCallRefusal(model().localized(
                QStringLiteral("The service priced it again and asks for a confirmation first."))))};
        }
        GenerationOutput output = model().library().assetStore().importToolResult((*result)->payload, context.draft.kind,
            context.providerName, context.draft.prompt, std::nullopt, routing.results, routing.media);
        auto handling = handleStartOutput(std::move(output), std::move(context), token);
        co_await std::move(handling);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            failRun(error, classifiedKind, token);
        // An error result: refused, nothing charged. An answer the run could not take in was still an answer.
        if (!failure && (*result)->isError)
            co_return PaidCallOutcome{PaidCallEnd::refused, error};
    }
    co_return outcome;
}

QCoro::Task<> GenerationRuns::resendConfirmedCall(ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client,
    CancellationToken token)
{
    // Only a call under its operation id goes again (the service hands back the work it took under it), and only
    // one the person did not set aside.
    if (keptCallBar(&model().savedWork(), receipt) != KeptCallBar::none)
        co_return;
    const MCPProvider *provider = model().provider(receipt.providerID);
    StartContext context{receipt.providerID, provider ? provider->name : receipt.providerName,
        providerTools(receipt.providerID), std::move(client), draftOf(receipt), receipt.storyboardTarget};
    // The tool as the server lists it now (a new price is read against it); its name alone when it is gone.
    const auto listed = std::find_if(context.tools.begin(), context.tools.end(),
        [&](const MCPTool &candidate) { return candidate.name == receipt.toolName; });
    MCPTool tool = listed != context.tools.end() ? *listed : MCPTool{receipt.toolName, std::nullopt, JSONValue()};
    if (!token.isCancelled())
        model().setGenerationState(GenerationState::running(
            fillName(model().localized(QStringLiteral("Checking on the request sent to %@")), context.providerName)));
    auto sending = sendConfirmedCall(std::move(receipt), std::move(tool), std::move(context), std::nullopt, token);
    (void)co_await std::move(sending);
}

QCoro::Task<QString> GenerationRuns::checkKeptCall(QUuid receiptID)
{
    QPointer<GenerationRuns> self(this);
    SavedWork &savedWork = model().savedWork();
    const QString language = model().environment().interfaceLanguage ? model().environment().interfaceLanguage()
                                                                     : QStringLiteral("en");
    const ConfirmedCallReceipt *found = savedWork.receiptWithID(receiptID);
    if (!found)
        co_return model().localized(QStringLiteral("Nothing of that request is kept any more."));
    switch (keptCallBar(&savedWork, *found)) {
    case KeptCallBar::none:
        break;
    case KeptCallBar::gone:
        co_return model().localized(QStringLiteral("Nothing of that request is kept any more."));
    // Another account's call is never sent under this one: it waits for that account's next sign-in.
    case KeptCallBar::anotherAccount:
        co_return paidCallNotSentHereText(&savedWork);
    // The person chose to make another piece in its place: it is never sent again.
    case KeptCallBar::setAside:
        co_return paidCallSetAsideText();
    // Without an operation id the service would take it as new work and charge it again: it is never sent again,
    // only read where it was made.
    case KeptCallBar::withoutOperationID:
        co_return keptCallUnrepeatableText(*found, language);
    }
    if (paidReceiptOnItsWay(&savedWork, receiptID))
        co_return paidCallOnItsWayText();
    const ConfirmedCallReceipt receipt = *found;
    PaidCallOutcome outcome;
    // The answer that named the road's work, once read (its JSON object; none inside for media or words).
    auto named = std::make_shared<std::optional<std::optional<JSONValue::Object>>>();
    if (!receipt.road) {
        const auto client = model().clients().find(receipt.providerID);
        if (client == model().clients().end())
            co_return fillName(model().localized(QStringLiteral("Connect %@ to check on the paid request.")), receipt.providerName);
        const MCPProvider *provider = model().provider(receipt.providerID);
        StartContext context{receipt.providerID, provider ? provider->name : receipt.providerName,
            providerTools(receipt.providerID), client->second, draftOf(receipt), receipt.storyboardTarget};
        const auto listed = std::find_if(context.tools.begin(), context.tools.end(),
            [&](const MCPTool &candidate) { return candidate.name == receipt.toolName; });
        MCPTool tool = listed != context.tools.end() ? *listed : MCPTool{receipt.toolName, std::nullopt, JSONValue()};
        model().setGenerationOwner(receipt.storyboardTarget ? std::nullopt : std::optional(receipt.kind));
        const CancellationToken token = beginRunTask();
        const auto pendingIDs = [&savedWork] {
            QSet<QUuid> ids;
            for (const PendingGeneration &pending : savedWork.pendingGenerations())
                ids.insert(pending.id);
            return ids;
        };
        const QSet<QUuid> pendingBefore = pendingIDs();
        auto sending = sendConfirmedCall(receipt, std::move(tool), std::move(context), std::nullopt, token);
        outcome = co_await std::move(sending);
        if (!self)
            co_return QString();
        // An answer that brought the piece (or that the run could not take in) was said by the run itself: the piece
        // by its prompt and charge. One that started a job goes through the words of a kept call answered.
        if (outcome.end == PaidCallEnd::answered && (pendingIDs() - pendingBefore).isEmpty()
            && !model().activityText().isEmpty())
            co_return model().activityText();
    } else if (receipt.road == QLatin1String("scene.paid")) {
        // A film's production action (a reference draw, the assembly, a scene's tool): asked for again, or its turn
        // followed, to the turn's end, as its button follows it; its button shows the work under way meanwhile and
        // takes it as gone through once it ended so.
        QPointer<WorkspaceToolHub> hub = WorkspaceToolHub::of(model());
        const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
        if (!scope)
            co_return fillName(model().localized(QStringLiteral("Connect %@ to check on the paid request.")), receipt.providerName);
        const WorkspaceToolCaller call = [hub, scope = *scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            if (!hub)
                throw CancellationError();
            co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
        };
        auto checking = ScenePaidAction::checkKept(&savedWork, receipt, call, model().environment().sleeper,
            QPointer<QObject>(this));
        outcome = co_await std::move(checking);
        if (self)
            forgetStoryChatBalance();
        // Its turn was followed to its end by the button's own sender: what the turn made is read by the road's
        // follower (the film read again), as after the button's own run.
        if (outcome.end == PaidCallEnd::answered)
            *named = {JSONValue::Object{}};
    } else {
        // A paid road's call, read for what became of it through the account's own client: its provider's, else
        // the film workspace's (the storyboard road's calls).
        // Sent only where the tool is listed: a server without it would refuse the call, and the receipt of a call
        // that may have been charged would go.
        const QString notHere = model().localized(QStringLiteral(
            "This request cannot be checked from here: open it where it was made to check again without paying twice."));
        const auto lists = [&](const std::vector<MCPTool> &tools) {
            return std::any_of(tools.begin(), tools.end(), [&](const MCPTool &tool) { return tool.name == receipt.toolName; });
        };
        using Caller = std::function<QCoro::Task<MCPCallResult>(const ConfirmedCallReceipt &sent)>;
        Caller call;
        if (const auto own = model().clients().find(receipt.providerID);
            !receipt.providerID.isNull() && own != model().clients().end()) {
            if (!lists(providerTools(receipt.providerID)))
                co_return notHere;
            call = [client = own->second](const ConfirmedCallReceipt &sent) -> QCoro::Task<MCPCallResult> {
                co_return co_await client->callTool(sent.toolName, sent.arguments);
            };
        } else {
            QPointer<StoryboardProjects> projects = StoryboardProjects::of(model());
            if (!projects)
                co_return fillName(model().localized(QStringLiteral("Connect %@ to check on the paid request.")), receipt.providerName);
            std::shared_ptr<MCPClient> client;
            QUuid workspaceProvider;
            try {
                auto connecting = projects->currentWorkspaceClient();
                std::tie(workspaceProvider, client) = co_await std::move(connecting);
            } catch (...) {
                if (!self)
                    co_return QString();
                co_return runErrorText(std::current_exception());
            }
            if (!self || !projects)
                co_return QString();
            const std::vector<MCPTool> *listed = projects->serverTools(workspaceProvider);
            if (!listed || !lists(*listed))
                co_return notHere;
            call = [projects, client](const ConfirmedCallReceipt &sent) -> QCoro::Task<MCPCallResult> {
                if (!projects)
                    throw CancellationError();
                co_return co_await projects->callTool(client, StoryboardToolCall{sent.toolName, sent.arguments, std::nullopt}, {});
            };
        }
        const PaidCall::Sender sender = [call, named](const ConfirmedCallReceipt &sent) -> QCoro::Task<> {
            const MCPCallResult answer = co_await call(sent);
            if (answer.isError) {
                // The service took this operation id before: the call went through then (the roads follow the
                // work it names).
                const std::optional<JSONValue> said = JSONValue::tryParse(answer.text().toUtf8());
                if (said && said->asObject() && paidCallTakenBefore(*said->asObject()))
                    co_return;
                // In the program's words where it names a known kind (not enough credits...), else the service's own
                // sentence rather than its raw answer.
                throw PaidCallRefusal(refusalText(answer.text()));
            }
            // Read by the road's own rule, as its own sender reads it: only an answer that names the work went
            // through; one naming nothing stays held.
            const std::optional<JSONValue::Object> object = answerObject(answer);
            endUnlessTaken(readPaidAnswer(sent, object));
            *named = {object};
        };
        auto sending = sendPaidReceipt(&savedWork, receipt, sender);
        outcome = co_await std::move(sending);
        if (self)
            forgetStoryChatBalance();
    }
    if (!self)
        co_return QString();
    // The work it named goes to its road's follower, as the road's own button hands it: polled, its result taken
    // where the road keeps it, its film read again. Said as being made until the follower ends.
    if (outcome.end == PaidCallEnd::answered && *named) {
        PaidFollowers *followers = PaidFollowers::of(&savedWork);
        if (followers && followers->hasFollower(receipt.road.value_or(QString()))) {
            const QUuid receiptID = receipt.id;
            QPointer<GenerationRuns> runs(this);
            // What the follower says at its end (also when it ends at once, before this returns).
            auto endedWith = std::make_shared<std::optional<QString>>();
            const QMetaObject::Connection told = QObject::connect(followers, &PaidFollowers::workEnded, this,
                [runs, receiptID, endedWith](const QUuid &ended, const QString &said) {
                    if (ended != receiptID || said.isEmpty())
                        return;
                    *endedWith = said;
                    if (runs)
                        runs->model().setActivityText(said);
                });
            (void)followers->handOver(receipt, **named);
            if (*endedWith) {
                QObject::disconnect(told);
                co_return **endedWith;
            }
            co_return keptCallBeingMadeText(receipt, language);
        }
    }
    if (!self)
        co_return QString();
    co_return keptCallOutcomeText(outcome.end, outcome.failure, receipt, language);
}

QString GenerationRuns::lostAnswerText(const QString &providerName) const
{
    return fillName(model().localized(QStringLiteral(
                        "The answer from %@ was lost on the way. The work may have started and been charged; "
                        "Check again asks for it without paying twice.")),
        providerName);
}

QString GenerationRuns::keptCallText(const ConfirmedCallReceipt &receipt) const
{
    if (paidReceiptHasNothingToFollow(receipt))
        return createNothingToFollowText(receipt.providerName);
    if (paidCallRepeatable(receipt))
        return lostAnswerText(receipt.providerName);
    const QString language = model().environment().interfaceLanguage ? model().environment().interfaceLanguage()
                                                                     : QStringLiteral("en");
    return model().localized(QStringLiteral("The answer was lost on the way.")) + u' '
        + keptCallUnrepeatableText(receipt, language);
}

namespace {

// A Create screen's kept call of that kind (none: any of the screen's receipts, storyboard renders too).
bool ofCreatePage(const ConfirmedCallReceipt &receipt, const std::optional<CreationKind> &kind)
{
    return !receipt.road && (!kind || (receipt.kind == *kind && !receipt.storyboardTarget));
}

} // namespace

std::vector<ConfirmedCallReceipt> GenerationRuns::keptReceipts(const QUuid &providerID,
    std::optional<CreationKind> kind) const
{
    std::vector<ConfirmedCallReceipt> kept;
    const SavedWork &savedWork = model().savedWork();
    for (const ConfirmedCallReceipt &receipt : savedWork.confirmedCallReceipts()) {
        // Another account's call waits for that account, and one set aside is never offered again.
        if (receipt.providerID == providerID && ofCreatePage(receipt, kind) && paidReceiptHolds(&savedWork, receipt))
            kept.push_back(receipt);
    }
    return kept;
}

bool GenerationRuns::isCheckingAgain(const QUuid &providerID, std::optional<CreationKind> kind) const
{
    const SavedWork &savedWork = model().savedWork();
    const std::vector<ConfirmedCallReceipt> kept = keptReceipts(providerID, kind);
    return std::any_of(kept.begin(), kept.end(),
        [&](const ConfirmedCallReceipt &receipt) { return paidReceiptOnItsWay(&savedWork, receipt.id); });
}

bool GenerationRuns::isKeptCallText(const QString &text) const
{
    if (text.isEmpty())
        return false;
    if (text == paidCallLostText() || text == paidCallUnrepeatableText())
        return true;
    ConfirmedCallReceipt receipt;
    QStringList names;
    for (const MCPProvider &provider : model().providers())
        names << provider.name;
    for (const ConfirmedCallReceipt &kept : model().savedWork().confirmedCallReceipts())
        names << kept.providerName;
    for (const QString &name : names) {
        receipt.providerName = name;
        receipt.operationID = QStringLiteral("op");
        if (text == keptCallText(receipt))
            return true;
        receipt.operationID.reset();
        if (text == keptCallText(receipt) || text == createNothingToFollowText(name))
            return true;
    }
    return false;
}

std::optional<ConfirmedCallReceipt> GenerationRuns::standingReceipt(const QUuid &providerID, const GenerationDraft &draft,
    const QString &toolName, const std::optional<StoryboardAttachmentTarget> &target) const
{
    const SavedWork &savedWork = model().savedWork();
    for (const ConfirmedCallReceipt &receipt : savedWork.confirmedCallReceipts()) {
        // Another account's call holds nothing of this one's: it is that account's to check.
        if (receipt.road || receipt.providerID != providerID || receipt.kind != draft.kind
            || !paidReceiptHolds(&savedWork, receipt))
            continue;
        // The same piece of work: the target as it was, or the same work key (a character named since, a target
        // written with more of its names).
        const bool sameWork = receipt.storyboardTarget == target
            || (target && receipt.roadKey && *receipt.roadKey == createPaidWorkKey(providerID, draft.kind, target));
        if (receipt.prompt.trimmed() != draft.prompt.trimmed() || !sameWork)
            continue;
        if (!toolName.isEmpty() && receipt.toolName != toolName)
            continue;
        return receipt;
    }
    return std::nullopt;
}

bool GenerationRuns::checkAgain(std::optional<CreationKind> kind, std::optional<QUuid> only)
{
    auto &savedWork = model().savedWork();
    // Saved work whose status could not be read is asked after again, on its provider's client.
    bool resumed = false;
    for (const PendingGeneration &pending : savedWork.pendingGenerations()) {
        if (savedWork.stalledGenerationIDs().contains(pending.id) && model().hasClient(pending.providerID)) {
            savedWork.markStalled(pending.id, false);
            resumed = true;
        }
    }
    if (resumed) {
        if (model().generationState().which == GenerationState::Case::failed)
            model().setGenerationState(GenerationState::idle());
        savedWork.resumeSavedGenerations();
    }
    std::vector<std::pair<ConfirmedCallReceipt, std::shared_ptr<MCPClient>>> due;
    QStringList unconnected;
    for (const auto &receipt : savedWork.confirmedCallReceipts()) {
        // A paid road's own receipt is checked again on its road, a page checks only its own. What the rule of kept
        // calls bars is never sent: another account's call (it waits for that account's next sign-in), one set aside
        // by "Make another", one without an operation id (the page says so and where to look).
        if ((only && receipt.id != *only) || !ofCreatePage(receipt, kind) || paidReceiptOnItsWay(&savedWork, receipt.id)
            || keptCallBar(&savedWork, receipt) != KeptCallBar::none)
            continue;
        const auto client = model().clients().find(receipt.providerID);
        if (client != model().clients().end())
            due.emplace_back(receipt, client->second);
        else if (!unconnected.contains(receipt.providerName))
            unconnected.append(receipt.providerName);
    }
    if (due.empty()) {
        if (resumed)
            return true;
        if (!unconnected.isEmpty()) {
            model().setGenerationState(GenerationState::failed(fillName(
                model().localized(QStringLiteral("Connect %@ to check on the paid request.")), unconnected.join(QStringLiteral(", ")))));
            model().setShowingConnection(true);
        }
        return false;
    }
    // A run of its own, which stopping ends like any other: the calls' answers are still taken in.
    if (kind)
        model().setGenerationOwner(*kind);
    const CancellationToken token = beginRunTask();
    for (auto &[receipt, client] : due) {
        // Marked as on its way before this returns (the send starts at once).
        [](QPointer<GenerationRuns> self, ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client,
            CancellationToken token) -> QCoro::Task<> {
            if (!self)
                co_return;
            auto resending = self->resendConfirmedCall(std::move(receipt), std::move(client), token);
            co_await std::move(resending);
        }(QPointer<GenerationRuns>(this), receipt, client, token);
    }
    return true;
}

} // namespace tessary
