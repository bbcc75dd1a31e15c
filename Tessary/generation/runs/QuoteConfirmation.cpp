// Quotes and their confirmation, the project engine's scene start and the prompt improvement. Money rules: the
// first call never confirms (a tool that takes a confirmation is asked its price with it false); a quote goes on
// without asking only within what the person agreed to (paidPriceWithinAgreed), judged by the balance and the rules
// of the service that named it; the confirmed call goes to the provider that quoted, with the draft it quoted for,
// under the quote's operation id; every confirmed call ends with noteCharge.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/CreatePaidWork.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include <QLocale>
#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

constexpr double kImprovementLimit = 200;

SpendKind spendKindOf(CreationKind kind)
{
    switch (kind) {
    case CreationKind::image:
        return SpendKind::image;
    case CreationKind::video:
        return SpendKind::video;
    case CreationKind::music:
        return SpendKind::music;
    case CreationKind::speech:
        return SpendKind::speech;
    }
    return SpendKind::image;
}

// A price small beside the balance: the start button's own press confirms it (below 5 % of a known balance, and
// below 5,000 credits; a negative price is never one the person saw).
bool smallBesideBalance(const std::optional<double> &cost, const std::optional<double> &balance)
{
    return cost && std::isfinite(*cost) && *cost >= 0 && *cost < 5000 && balance && *balance > 0 && *cost < 0.05 * *balance;
}

// What a check of a held call says while it goes: it is the call sent before, not a new one.
QString heldCallCheckText(const AppModel &model)
{
    return model.localized(QStringLiteral("Checking the paid request that was sent before: nothing new is charged."));
}

} // namespace

std::optional<double> decimalNumber(const JSONValue &value)
{
    if (const auto number = value.asNumber())
        return std::isfinite(*number) ? number : std::nullopt;
    const auto text = value.asString();
    if (!text || text->isEmpty() || text->front().isSpace() || text->back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(*text, &ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::optional<double> priceNumber(const JSONValue &value)
{
    const auto number = decimalNumber(value);
    return number && *number >= 0 ? number : std::nullopt;
}

void GenerationRuns::giveOperationID(GenerationQuote &quote) const
{
    const QString &field = model().configuration().routing.confirmation.operationIDField;
    quote.operationID = paidCallOperationID(quote.operationID,
        !field.isEmpty() && schemaDeclaresProperty(quote.tool.inputSchema, field));
}

std::optional<double> GenerationRuns::knownBalance(const GenerationQuote &quote) const
{
    // The account's balance is the service's whose account it is; another service's price is judged by the
    // balance that service named, or none.
    if (m_credits && m_credits->isAccountOf(quote.providerID.value_or(model().selectedProviderID()))) {
        if (const auto balance = m_credits->balance())
            return balance;
    }
    return quote.balanceCredits;
}

bool GenerationRuns::ruleAllows(SpendKind kind, const QUuid &providerID, std::optional<double> cost,
    std::optional<double> balance) const
{
    // The person's rules are those of the account they were set for: they let nothing of another service go.
    return cost && m_credits && m_credits->isAccountOf(providerID) && m_credits->allowsWithoutAsking(kind, cost, balance);
}

void GenerationRuns::presentQuote(GenerationQuote quote)
{
    presentQuote(std::move(quote), std::nullopt);
}

void GenerationRuns::presentQuote(GenerationQuote quote, std::optional<double> button)
{
    // A storyboard render's price is the storyboard's, not a Create page's.
    model().setGenerationOwner(quote.storyboardTarget ? std::nullopt
                                                      : std::optional(quote.draft ? quote.draft->kind : model().draft().kind));
    // The scene's earlier start was lost and is kept: that call goes again as it was sent (its cost, its operation
    // id), never under this price or behind its question, and a batch's allowance is not spent on it twice.
    if (const auto start = projectEngineSceneStart(quote)) {
        const StoryboardAttachmentTarget &target = start->first;
        if (const auto kept = keptSceneStart(target.storyboardID, target.sceneUID, target.mediaType)) {
            if (!checkAgainSceneStart(target.storyboardID, target.sceneUID, target.mediaType)) {
                model().setGenerationState(GenerationState::failed(paidCallOnItsWayText()));
                model().setActivityText(paidCallOnItsWayText());
                return;
            }
            // Said as what it is: a check of the call sent before, not a new one.
            model().setActivityText(
                heldCallCheckText(model()));
            return;
        }
    }
    // A storyboard render whose earlier call was lost and is kept (a portrait, a reference, a scene's picture on
    // another service): that call is asked for again as it was sent, never a new price behind a question.
    if (quote.storyboardTarget) {
        const QUuid providerID = quote.providerID.value_or(model().selectedProviderID());
        if (const auto standing = standingReceipt(providerID, quote.draft.value_or(model().draft()), quote.tool.name,
                quote.storyboardTarget)) {
            checkHeldCall(*standing, beginRunTask());
            return;
        }
    }
    giveOperationID(quote);
    const std::optional<double> cost = quote.expectedCost;
    model().setGenerationState(GenerationState::needsConfirmation(quote));

    auto *projects = StoryboardProjects::of(model());
    const auto approved = projects ? projects->batchApprovedCredits() : std::nullopt;
    const auto remainder = batchApprovalRemainder(cost, approved);
    if (model().savedWork().activeStoryboardBatchItemID() && remainder) {
        projects->setBatchApprovedCredits(*remainder);
        confirmQuote();
        return;
    }

    SpendKind kind = spendKindOf(quote.draft ? quote.draft->kind : model().draft().kind);
    if (quote.storyboardTarget)
        kind = quote.storyboardTarget->mediaType == StoryboardMediaType::image ? SpendKind::sceneFrame : SpendKind::sceneAnimate;
    if (ruleAllows(kind, quote.providerID.value_or(model().selectedProviderID()), cost, knownBalance(quote))) {
        m_credits->postSpendNotice(kind, *cost);
        confirmQuote();
        return;
    }

    // The button's press confirms only the price it showed: a dearer quote is asked about with its own figure.
    const auto balance = knownBalance(quote);
    if (smallBesideBalance(cost, balance) && button && paidPriceWithinAgreed(*cost, *button)) {
        confirmQuote();
        return;
    }
    model().setShowingQuote(true);
}

void GenerationRuns::checkHeldCall(const ConfirmedCallReceipt &receipt, CancellationToken token)
{
    model().setGenerationOwner(receipt.storyboardTarget ? std::nullopt : std::optional(receipt.kind));
    const auto said = [this, &token](const QString &text, bool failed) {
        if (token.isCancelled())
            return;
        model().setGenerationState(failed ? GenerationState::failed(text) : GenerationState::running(text));
        model().setActivityText(text);
    };
    if (paidReceiptOnItsWay(&model().savedWork(), receipt.id)) {
        said(paidCallOnItsWayText(), true);
        return;
    }
    // One the rule of kept calls does not let go says so, rather than checking nothing in silence.
    switch (keptCallBar(&model().savedWork(), receipt)) {
    case KeptCallBar::none:
        break;
    case KeptCallBar::withoutOperationID:
        m_lostLineReceipt = receipt.id;
        said(keptCallText(receipt), true);
        return;
    case KeptCallBar::setAside:
        said(paidCallSetAsideText(), true);
        return;
    case KeptCallBar::anotherAccount:
        said(paidCallOfAnotherAccountText(), true);
        return;
    case KeptCallBar::gone:
        return;
    }
    const auto client = model().clients().find(receipt.providerID);
    if (client == model().clients().end()) {
        said(fillName(model().localized(QStringLiteral("Connect %@ to check on the paid request.")), receipt.providerName), true);
        return;
    }
    said(heldCallCheckText(model()), false);
    [](QPointer<GenerationRuns> self, ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client,
        CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto sending = self->resendConfirmedCall(std::move(receipt), std::move(client), token);
        co_await std::move(sending);
    }(QPointer<GenerationRuns>(this), receipt, client->second, token);
}

std::optional<ConfirmedCallReceipt> GenerationRuns::heldCharacterPicture(const QString &characterUID, bool mainPicture) const
{
    const StoryboardProjects *projects = StoryboardProjects::of(model());
    const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
    if (!film)
        return std::nullopt;
    const QString &storyboardID = *film;
    const SavedWork &savedWork = model().savedWork();
    for (const ConfirmedCallReceipt &receipt : savedWork.confirmedCallReceipts()) {
        if (receipt.road || !receipt.storyboardTarget || !paidReceiptHolds(&savedWork, receipt))
            continue;
        const StoryboardAttachmentTarget &target = *receipt.storyboardTarget;
        if (target.destination != StoryboardAttachmentDestination::characterPortrait || target.storyboardID != storyboardID
            || target.characterUID != characterUID)
            continue;
        if ((target.characterImageField == QStringLiteral("image_url")) == mainPicture)
            return receipt;
    }
    return std::nullopt;
}

bool GenerationRuns::pressSpendsWithoutAsking(CreationKind kind, double price) const
{
    // The press starts a run on the service chosen now: only that service's balance and rules can let it go.
    const QUuid providerID = model().selectedProviderID();
    const std::optional<double> balance =
        m_credits && m_credits->isAccountOf(providerID) ? m_credits->balance() : std::nullopt;
    if (ruleAllows(spendKindOf(kind), providerID, price, balance))
        return true;
    return smallBesideBalance(price, balance);
}

void GenerationRuns::confirmQuote()
{
    const GenerationState &state = model().generationState();
    if (state.which != GenerationState::Case::needsConfirmation || !state.quote)
        return;
    GenerationQuote quote = *state.quote;
    model().setShowingQuote(false);
    // Leave the confirmation state at once, so that a second press confirms nothing.
    const CreationKind kind = quote.draft ? quote.draft->kind : model().draft().kind;
    model().setGenerationOwner(quote.storyboardTarget ? std::nullopt : std::optional(kind));
    model().setGenerationState(GenerationState::running(fillName(model().localized(QStringLiteral("Starting: %@")),
        localizedText(rawValue(kind), &model().configuration()))));
    if (quote.expectedCost && *quote.expectedCost > 0 && m_notices) {
        [](QPointer<GenerationRuns> self, std::shared_ptr<GenerationNotices> notices) -> QCoro::Task<> {
            auto asking = notices->prepareReadyNotifications();
            const bool allowed = co_await std::move(asking);
            if (self)
                self->m_announcesReady = allowed;
        }(QPointer<GenerationRuns>(this), m_notices);
    }
    // The task before is not cancelled: a call it sent is still taken in.
    const CancellationToken token = beginRunTask();
    [](QPointer<GenerationRuns> self, GenerationQuote quote, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto confirming = self->runConfirmedQuote(std::move(quote), token);
        co_await std::move(confirming);
    }(QPointer<GenerationRuns>(this), std::move(quote), token);
}

QCoro::Task<> GenerationRuns::runConfirmedQuote(GenerationQuote quote, CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    if (const auto start = projectEngineSceneStart(quote)) {
        auto starting = startSceneWithProjectEngine(quote, start->first, start->second, token);
        co_await std::move(starting);
        if (self)
            noteCharge(quote);
        co_return;
    }
    auto calling = confirmedCall(quote, token);
    co_await std::move(calling);
    if (self)
        noteCharge(quote);
}

QCoro::Task<> GenerationRuns::confirmedCall(GenerationQuote quote, CancellationToken token)
{
    // The provider and draft the quote was made for, never the ones selected since.
    const QUuid providerID = quote.providerID.value_or(model().selectedProviderID());
    const GenerationDraft draft = quote.draft.value_or(model().draft());
    const MCPProvider *provider = model().provider(providerID);
    const QString providerName = provider ? provider->name : QString();
    const auto client = model().clients().find(providerID);
    if (client == model().clients().end()) {
        if (!token.isCancelled()) {
            model().setGenerationState(GenerationState::failed(
                fillName(model().localized(QStringLiteral("Connect %@ before creating.")), providerName)));
            model().setShowingConnection(true);
        }
        co_return;
    }
    // A kept receipt of the same work on the same tool: its answer may bring the piece; a second paid call waits
    // until the person checks on it (or chose to make another before this run started).
    if (const auto standing = standingReceipt(providerID, draft, quote.tool.name, quote.storyboardTarget)) {
        // A storyboard render's held call is what the confirmed question comes to: it is asked for again, said so.
        if (quote.storyboardTarget) {
            checkHeldCall(*standing, token);
            co_return;
        }
        if (!token.isCancelled()) {
            // Still on its way: said so, not lost (its answer settles it).
            const QString text = paidReceiptOnItsWay(&model().savedWork(), standing->id) ? paidCallOnItsWayText()
                                                                                       : keptCallText(*standing);
            model().setGenerationState(GenerationState::failed(text));
            model().setActivityText(text);
        }
        co_return;
    }
    // Written down before it goes out: an answer lost on the way (or a quit meanwhile) leaves the exact call to be
    // sent again under the same operation id, by the account it was made under only. Without the receipt, or while
    // no account is signed in, nothing is sent.
    const std::optional<PaidWork> work = currentPaidWork(&model().savedWork(),
        createPaidWorkKey(providerID, draft.kind, quote.storyboardTarget), createPaidWorkPlace(quote.storyboardTarget));
    const QString notSent =
        model().localized(QStringLiteral("Vemaris could not keep a receipt of this paid request, so it was not sent and nothing was charged: "));
    if (!work) {
        failRun(std::make_exception_ptr(MCPClientError::transport(0, paidCallSignedOutText())), std::nullopt, token);
        co_return;
    }
    PaidCallRequest request;
    request.toolName = quote.tool.name;
    request.arguments = quote.arguments;
    request.sendsExpectedCost = quote.expectedCost.has_value();
    // Under the names the configuration gives them.
    const ConfirmationConfiguration &confirmation = model().configuration().routing.confirmation;
    // An operation id goes only where the tool takes one, or where this request's own quote named it (the quote's
    // operation id is none otherwise): a call that carries one the service never asked for is no repeatable call.
    const bool declaresOperationID = !confirmation.operationIDField.isEmpty()
        && schemaDeclaresProperty(quote.tool.inputSchema, confirmation.operationIDField);
    request.takesOperationID = quote.operationID.has_value() || declaresOperationID;
    request.confirmField = confirmation.confirmField;
    request.costField = confirmation.costField;
    request.operationIDField = confirmation.operationIDField;
    request.details.providerID = providerID;
    request.details.providerName = providerName;
    request.details.kind = draft.kind;
    request.details.prompt = draft.prompt;
    request.details.modelName = draft.model;
    if (isVisual(draft.kind))
        request.details.aspectRatio = draft.aspectRatio;
    request.details.storyboardTarget = quote.storyboardTarget;
    // A quote naming the operation id of another request sent before: a new one where the tool declares the member;
    // otherwise the call is refused unsent (sendPaidReceipt) and the person told the price cannot be used.
    ConfirmedCallReceipt receipt = confirmedCallReceipt(std::move(request),
        PaidCallQuote{quote.expectedCost.value_or(0), quote.operationID}, *work, model().now(),
        declaresOperationID ? &model().savedWork() : nullptr);
    // A quote that named no figure confirms none: the answer's charge is not checked against one.
    if (!quote.expectedCost)
        receipt.expectedCost.reset();
    try {
        model().savedWork().keepReceipt(receipt);
    } catch (const LocalStoreError &error) {
        qCWarning(lcGeneration) << "a paid request was not sent: its receipt could not be written:" << error.message();
        failRun(std::make_exception_ptr(MCPClientError::transport(0, notSent + error.personMessage() + u'.')), std::nullopt,
            token);
        co_return;
    }

    if (recordEvent)
        recordEvent(QStringLiteral("generation_started"), {{QStringLiteral("kind"), rawValue(draft.kind)},
                                                            {QStringLiteral("engine"), draft.model},
                                                            {QStringLiteral("credits"), costValue(quote.expectedCost)}});
    if (!token.isCancelled())
        model().setGenerationState(GenerationState::running(fillName(model().localized(QStringLiteral("Starting: %@")),
            localizedText(rawValue(draft.kind), &model().configuration()))));
    StartContext context{providerID, providerName, {}, client->second, draft, quote.storyboardTarget};
    if (const auto *connections = ProviderConnections::of(model()); connections && connections->serverInfo().count(providerID))
        context.tools = connections->serverInfo().at(providerID).tools;
    auto sending = sendConfirmedCall(std::move(receipt), quote.tool, std::move(context), draft.kind, token);
    (void)co_await std::move(sending);
}

void GenerationRuns::forgetStoryChatBalance()
{
    if (auto *projects = StoryboardProjects::of(model()))
        projects->setStoryChatBalanceFetchedAt(std::nullopt);
}

void GenerationRuns::forgetBalanceReading()
{
    forgetStoryChatBalance();
    model().savedWork().noteConfirmedCharge();
}

void GenerationRuns::noteCharge(const GenerationQuote &quote)
{
    forgetBalanceReading();
    const double cost = quote.expectedCost.value_or(0);
    // Another service's charge says nothing of this account's balance.
    if (cost <= 0 || !m_credits || !m_notices || !m_credits->isAccountOf(quote.providerID.value_or(model().selectedProviderID())))
        return;
    if (const std::optional<double> balance = m_credits->balance(); balance && cost > *balance)
        m_notices->notifyLowCredits(*balance, cost);
}

QCoro::Task<> GenerationRuns::startSceneWithProjectEngine(GenerationQuote quote, StoryboardAttachmentTarget target,
    WorkspaceConfiguration workspace, CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    QPointer<StoryboardProjects> projects = StoryboardProjects::of(model());
    // However the start ends, cancelled included, a batch item it belongs to is free for the runner again, unless
    // its price is asked for once more or its render started (which completes the item).
    StoryboardBatchHold batchHold(model().savedWork(), target);
    const QString scene = QString::number(sceneNumber(target.scenePosition));
    // One paid start per scene and kind: a start whose answer was lost is kept, and the next start of that scene
    // (a press again, the batch runner's next try, after a quit too) sends it again as it was instead of a new one.
    PaidCall paid(&model().savedWork(), QStringLiteral("scene.start"),
        sceneStartKey(target.storyboardID, target.sceneUID, target.mediaType));
    const bool held = paid.pickUpKept();
    auto answer = std::make_shared<JSONValue::Object>();
    const PaidCall::Sender sender = [self, projects, workspace, answer](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        if (!self || !projects)
            throw CancellationError();
        auto connecting = projects->storyboardClient(workspace);
        const std::shared_ptr<MCPClient> client = co_await std::move(connecting);
        if (!self || !projects)
            throw CancellationError();
        // No cancellation: once sent, the call's answer is read whatever happens to the run.
        auto calling = projects->callTool(client, StoryboardToolCall{receipt.toolName, receipt.arguments, std::nullopt}, {});
        const MCPCallResult result = co_await std::move(calling);
        if (result.isError) {
            // The service took this start's operation id before: it started then.
            const std::optional<JSONValue> said = JSONValue::tryParse(result.text().toUtf8());
            if (said && said->asObject() && paidCallTakenBefore(*said->asObject())) {
                *answer = JSONValue::Object{{QStringLiteral("started"), JSONValue(true)}};
                co_return;
            }
            // Refused: nothing started, nothing charged; said in the program's words.
            throw PaidCallRefusal(refusalText(result.text()));
        }
        JSONValue::Object object = storyboardObject(result);
        // Read by the road's one rule, as Activity reads it: a moved price is priced again below; a start not taken
        // or failed is said as it is, nothing charged; one that names no start may have been charged and stays held.
        const PaidAnswerReading reading = readPaidAnswer(receipt, object);
        if (reading.said != PaidAnswerReading::Said::priceMoved)
            endUnlessTaken(reading);
        *answer = std::move(object);
    };
    try {
        if (!projects)
            throw MCPClientError::invalidResponse();
        token.throwIfCancelled();
        model().setGenerationState(GenerationState::running(
            model().localized(QStringLiteral("Starting scene %lld with the project engine")).replace(QLatin1String("%lld"), scene)));
        PaidCallEnd end = PaidCallEnd::onItsWay;
        if (held && paid.isLost()) {
            end = co_await paid.checkAgain(sender);
        } else if (!held) {
            const auto named = quote.arguments.find(QStringLiteral("op_id"));
            std::optional<QString> operationID = quote.operationID;
            if (!operationID && named != quote.arguments.end())
                operationID = named->second.plainText();
            paid.setQuote({quote.expectedCost.value_or(0), operationID});
            PaidCallRequest request;
            request.toolName = quote.tool.name;
            request.arguments = quote.arguments;
            request.sendsExpectedCost = quote.expectedCost.has_value();
            // The engine's start takes the operation id its quote named, and none of its own making.
            request.takesOperationID = operationID.has_value();
            request.details.kind = target.mediaType == StoryboardMediaType::video ? CreationKind::video : CreationKind::image;
            request.details.prompt = quote.message;
            request.details.storyboardTarget = target;
            end = co_await paid.send(std::move(request), sender, createPaidWorkPlace(target));
        }
        if (!self || !projects)
            co_return;
        if (end == PaidCallEnd::onItsWay) {
            if (!token.isCancelled()) {
                model().setGenerationState(GenerationState::failed(paidCallOnItsWayText()));
                model().setActivityText(paidCallOnItsWayText());
            }
            co_return;
        }
        if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched) {
            // It may have started and been charged: kept, and the next start of this scene asks for it again.
            if (paid.receipt())
                m_lostLineReceipt = paid.receipt()->id;
            if (!token.isCancelled()) {
                model().setGenerationState(GenerationState::failed(paid.lostText()));
                model().setActivityText(paid.lostText());
            }
            co_return;
        }
        if (end != PaidCallEnd::answered) {
            // Not sent (signed out, another account's call) or refused: said in the paid road's words.
            if (const std::optional<QString> refusal = paidCallRefusalText(paid.lastFailure()))
                throw MCPClientError::transport(0, *refusal);
            std::rethrow_exception(paid.lastFailure() ? paid.lastFailure() : std::make_exception_ptr(MCPClientError::invalidResponse()));
        }
        const JSONValue::Object &reply = *answer;
        const auto member = [&reply](const char *name) -> const JSONValue & {
            static const JSONValue none;
            const auto found = reply.find(QString::fromLatin1(name));
            return found == reply.end() ? none : found->second;
        };
        if (member("started").asBool() == true) {
            if (!token.isCancelled()) {
                model().setGenerationState(GenerationState::completed());
                model().setActivityText(QStringLiteral("Scene ") + scene + QStringLiteral(" is rendering with the Vemaris project engine."));
            }
            auto following = followSceneStart(target);
            co_await std::move(following);
            co_return;
        }
        GenerationQuote again;
        again.tool = quote.tool;
        again.arguments = quote.arguments;
        // A price the answer does not give stays the old one, or stays unknown: never 0.
        again.expectedCost = priceNumber(member("cost_credits"));
        if (!again.expectedCost)
            again.expectedCost = quote.expectedCost;
        const JSONValue &detail = member("detail");
        const auto detailText = detail.asNumber() || detail.asBool() || detail.asString() ? detail.stringValue() : std::nullopt;
        again.message = detailText ? *detailText : QStringLiteral("The project engine price changed.");
        again.storyboardTarget = target;
        again.shareOfBalance = decimalNumber(member("share_of_balance_pct"));
        again.balanceCredits = decimalNumber(member("balance_credits"));
        if (!token.isCancelled()) {
            batchHold.handOver();
            model().setGenerationState(GenerationState::needsConfirmation(std::move(again)));
            model().setShowingQuote(true);
        }
    } catch (...) {
        if (self)
            failRun(std::current_exception(), std::nullopt, token);
    }
}

QCoro::Task<> GenerationRuns::followSceneStart(StoryboardAttachmentTarget target, std::optional<QUuid> receiptID)
{
    QPointer<GenerationRuns> self(this);
    QPointer<StoryboardProjects> projects = StoryboardProjects::of(model());
    if (!projects)
        co_return;
    // The film as it is now: the scene reads as being shot (never "Not shot yet" with a paid button over it).
    auto loading = projects->loadStoryboard(target.storyboardID, target.sceneUID, true);
    co_await std::move(loading);
    if (!self || !projects)
        co_return;
    projects->startStoryboardGenerationPolling(target.storyboardID, target.sceneUID);
    if (receiptID) {
        if (PaidFollowers *followers = PaidFollowers::of(&model().savedWork()))
            followers->ended(*receiptID, model().localized(QStringLiteral("Scene %1 is being shot: it shows in its film once it is done."))
                .arg(sceneNumber(target.scenePosition)));
    }
    auto completing = projects->completeStoryboardBatchItem(target);
    co_await std::move(completing);
}

std::optional<std::pair<StoryboardAttachmentTarget, WorkspaceConfiguration>> GenerationRuns::projectEngineSceneStart(
    const GenerationQuote &quote) const
{
    const auto *projects = StoryboardProjects::of(model());
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    const auto &target = quote.storyboardTarget;
    if (!target || (target->destination && *target->destination != StoryboardAttachmentDestination::scene) || !workspace)
        return std::nullopt;
    const auto role = workspace->tools.find(QStringLiteral("startSceneGeneration"));
    const QString sceneStart = role != workspace->tools.end() ? role->second : QStringLiteral("start_scene_generation");
    if (quote.tool.name != sceneStart)
        return std::nullopt;
    return std::pair{*target, *workspace};
}

QString GenerationRuns::sceneStartKey(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind)
{
    return storyboardID + u'|' + sceneUID + u'|' + storyboardMediaTypeText(kind);
}

std::optional<ConfirmedCallReceipt> GenerationRuns::keptSceneStart(const QString &storyboardID, const QString &sceneUID,
    StoryboardMediaType kind) const
{
    return model().savedWork().keptReceipt(QStringLiteral("scene.start"), sceneStartKey(storyboardID, sceneUID, kind));
}

bool GenerationRuns::checkAgainSceneStart(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind)
{
    const std::optional<ConfirmedCallReceipt> kept = keptSceneStart(storyboardID, sceneUID, kind);
    const auto *projects = StoryboardProjects::of(model());
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!kept || !kept->storyboardTarget || !workspace || model().savedWork().sendingReceiptIDs().contains(kept->id))
        return false;
    // The start takes the kept call as it is; the quote only names its tool and cost.
    GenerationQuote quote;
    quote.tool.name = kept->toolName;
    quote.arguments = kept->arguments;
    quote.expectedCost = kept->expectedCost;
    quote.storyboardTarget = kept->storyboardTarget;
    model().setGenerationOwner(std::nullopt);
    const CancellationToken token = beginRunTask();
    [](QPointer<GenerationRuns> self, GenerationQuote quote, StoryboardAttachmentTarget target,
        WorkspaceConfiguration workspace, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto starting = self->startSceneWithProjectEngine(std::move(quote), std::move(target), std::move(workspace), token);
        co_await std::move(starting);
    }(QPointer<GenerationRuns>(this), std::move(quote), *kept->storyboardTarget, *workspace, token);
    return true;
}

std::optional<ConfirmedCallReceipt> GenerationRuns::heldSceneMedia(const QString &storyboardID, const QString &sceneUID,
    StoryboardMediaType kind) const
{
    if (std::optional<ConfirmedCallReceipt> start = keptSceneStart(storyboardID, sceneUID, kind))
        return start;
    const SavedWork &savedWork = model().savedWork();
    for (const ConfirmedCallReceipt &receipt : savedWork.confirmedCallReceipts()) {
        if (receipt.road || !receipt.storyboardTarget || !paidReceiptHolds(&savedWork, receipt))
            continue;
        const StoryboardAttachmentTarget &target = *receipt.storyboardTarget;
        if (target.destination.value_or(StoryboardAttachmentDestination::scene) == StoryboardAttachmentDestination::scene
            && target.storyboardID == storyboardID && target.sceneUID == sceneUID && target.mediaType == kind)
            return receipt;
    }
    return std::nullopt;
}

bool GenerationRuns::checkHeldSceneMedia(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind)
{
    const std::optional<ConfirmedCallReceipt> held = heldSceneMedia(storyboardID, sceneUID, kind);
    if (!held || paidReceiptOnItsWay(&model().savedWork(), held->id))
        return false;
    if (held->road) {
        if (!checkAgainSceneStart(storyboardID, sceneUID, kind))
            return false;
        model().setActivityText(
            heldCallCheckText(model()));
        return true;
    }
    checkHeldCall(*held);
    return true;
}

void GenerationRuns::makeAnotherSceneStart(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind)
{
    PaidCall paid(&model().savedWork(), QStringLiteral("scene.start"), sceneStartKey(storyboardID, sceneUID, kind));
    bool setAside = true;
    HeldCallGoesOn goesOn = HeldCallGoesOn::atCheckAgain;
    if (paid.pickUpKept()) {
        setAside = paid.makeAnother();
    } else if (const std::optional<ConfirmedCallReceipt> held = heldSceneMedia(storyboardID, sceneUID, kind)) {
        // A render of the scene on another service: set aside the same way.
        setAside = setAsidePaidReceipt(&model().savedWork(), *held);
        goesOn = heldCallGoesOn(*held);
    }
    // Still held when the disk refused: its button stays Check again, and the person is told what comes of it.
    if (!setAside)
        model().setActivityText(paidCallNotSetAsideText(goesOn));
}

PaidCall &GenerationRuns::improvement()
{
    if (!m_improvement)
        m_improvement = new PaidCall(&model().savedWork(), QStringLiteral("create.improvePrompt"), QStringLiteral("prompt"), this);
    // A lost improvement kept from before a quit is held again once the saved work is back.
    (void)m_improvement->pickUpKept();
    return *m_improvement;
}

QCoro::Task<std::pair<QString, std::optional<double>>> GenerationRuns::improvePrompt(
    QString prompt, QString mode, ImprovementConfirmer confirmer)
{
    QPointer<GenerationRuns> self(this);
    QPointer<StoryboardProjects> projects = StoryboardProjects::of(model());
    QPointer<PaidCall> paid = &improvement();
    if (paid->isSending())
        throw MCPClientError::transport(0, paidCallOnItsWayText());
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        throw MCPClientError::invalidResponse();
    auto connecting = projects->storyboardClient(*workspace);
    const std::shared_ptr<MCPClient> client = co_await std::move(connecting);
    if (!self || !projects || !paid)
        throw CancellationError();
    const auto member = [](const JSONValue::Object &object, const char *name) -> const JSONValue & {
        static const JSONValue none;
        const auto found = object.find(QString::fromLatin1(name));
        return found == object.end() ? none : found->second;
    };
    const auto improved = [member](const JSONValue::Object &object) -> std::optional<QString> {
        const JSONValue &value = member(object, "enhanced_prompt");
        const auto text = value.asNumber() || value.asBool() || value.asString() ? value.stringValue() : std::nullopt;
        if (!text || text->isEmpty())
            return std::nullopt;
        return *text;
    };
    const QString noImprovement = model().localized(QStringLiteral("The server returned no improved prompt."));
    // The confirmed call, sent as its receipt holds it: an answer without the better prompt, or naming another
    // operation or cost, is no success of it.
    auto answer = std::make_shared<QString>();
    const PaidCall::Sender sender = [self, projects, client, answer, improved, noImprovement](
                                        const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        if (!self || !projects)
            throw CancellationError();
        auto paying = projects->callTool(client, StoryboardToolCall{receipt.toolName, receipt.arguments, 90.0}, {});
        const MCPCallResult result = co_await std::move(paying);
        if (result.isError)
            throw PaidCallRefusal(refusalText(result.text()));
        const JSONValue::Object object = storyboardObject(result);
        // Read by the road's one rule, as Activity reads it: an improvement not taken, a moved price or a failure is
        // said as it is; one naming no better prompt stays held (below).
        if (const PaidAnswerReading reading = readPaidAnswer(receipt, object); reading.said != PaidAnswerReading::Said::unreadable)
            endUnlessTaken(reading);
        const std::optional<QString> text = improved(object);
        if (!text)
            throw PaidAnswerMismatch(noImprovement);
        *answer = *text;
    };
    // What the person reads of how the paid call ended; the credits of an answered one. Whatever it was, the story
    // chat's balance is read again too.
    const auto ended = [&](PaidCallEnd end, std::optional<double> cost) -> std::pair<QString, std::optional<double>> {
        forgetStoryChatBalance();
        if (end == PaidCallEnd::answered)
            return {*answer, cost};
        if (end == PaidCallEnd::onItsWay)
            throw MCPClientError::transport(0, paidCallOnItsWayText());
        if (end == PaidCallEnd::refused) {
            try {
                if (paid->lastFailure())
                    std::rethrow_exception(paid->lastFailure());
            } catch (const PaidCallRefusal &refused) {
                throw MCPClientError::transport(0, refused.message());
            }
            throw MCPClientError::invalidResponse();
        }
        throw MCPClientError::transport(0, paid->lostText());
    };
    if (paid->isLost()) {
        const std::optional<double> cost = paid->receipt() ? paid->receipt()->expectedCost : std::nullopt;
        auto checking = paid->checkAgain(sender);
        const PaidCallEnd end = co_await std::move(checking);
        if (!self || !paid)
            throw CancellationError();
        co_return ended(end, cost);
    }

    const QString tool = QStringLiteral("enhance_prompt");
    JSONValue::Object arguments{{QStringLiteral("prompt"), JSONValue(prompt)}, {QStringLiteral("mode"), JSONValue(mode)}};
    auto asking = projects->callTool(client, StoryboardToolCall{tool, arguments, 60.0}, {});
    const MCPCallResult first = co_await std::move(asking);
    if (!self || !projects || !paid)
        throw CancellationError();
    if (first.isError)
        throw MCPClientError::transport(0, first.text());
    JSONValue::Object quoted = storyboardObject(first);
    if (member(quoted, "confirm_required").asBool() != true) {
        const std::optional<QString> text = improved(quoted);
        if (!text)
            throw MCPClientError::transport(0, noImprovement);
        co_return std::make_pair(*text, priceNumber(member(quoted, "estimate_credits")));
    }

    const QString refusal = model().localized(QStringLiteral("Improving the prompt costs more than usual; nothing was spent."));
    const auto price = priceNumber(member(quoted, "cost_credits"));
    if (!price || *price >= kImprovementLimit)
        throw MCPClientError::transport(0, refusal);
    const JSONValue &quotedID = member(quoted, "op_id");
    const auto operationID = quotedID.asNumber() || quotedID.asBool() || quotedID.asString() ? quotedID.plainText() : std::nullopt;
    // The price asked about is the expected cost sent, under the quote's operation id.
    paid->setQuote({*price, operationID});
    // Below the limit it is paid only under the person's rule for the kind, or after they said yes.
    const SpendKind kind = mode == QLatin1String("video") ? SpendKind::video : SpendKind::image;
    if (m_credits && m_credits->allowsWithoutAsking(kind, price, m_credits->balance())) {
        m_credits->postSpendNotice(kind, *price);
    } else {
        if (!confirmer)
            throw MCPClientError::transport(0, refusal);
        auto confirming = confirmer(*price);
        const bool agreed = co_await std::move(confirming);
        if (!self || !projects || !paid)
            throw CancellationError();
        if (!agreed)
            throw MCPClientError::transport(0, refusal);
    }
    if (!paid->canSend() || !paid->quote())
        throw MCPClientError::transport(0, paid->isSending() ? paidCallOnItsWayText() : refusal);
    const std::optional<double> cost = paid->quote()->cost;
    PaidCallRequest request;
    request.toolName = tool;
    request.arguments = std::move(arguments);
    request.details.kind = mode == QLatin1String("video") ? CreationKind::video : CreationKind::image;
    request.details.prompt = prompt;
    auto sending = paid->send(std::move(request), sender);
    const PaidCallEnd end = co_await std::move(sending);
    if (!self || !paid)
        throw CancellationError();
    co_return ended(end, cost);
}

} // namespace tessary
