#include "Tessary/storyboard/actions/ScenePaidAction.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tessary {

namespace {

// A paid turn gets a minute before the run leaves it to a later one.
constexpr int kPaidStatusRequests = 60;

ScenePaidAction::ExpectedCostPredicate &installedPredicate()
{
    static ScenePaidAction::ExpectedCostPredicate predicate;
    return predicate;
}

const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

// A reply number that can be a price: finite, not below zero and within the largest price (negative zero reads
// as 0).
std::optional<double> priceNumber(const JSONValue *value)
{
    return value ? priceCredits(*value) : std::nullopt;
}

QString newOperationID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The message of a fixed or server text raised as a transport failure: the text alone, trimmed.
QString transportMessage(QString text)
{
    return MCPClientError::transport(0, std::move(text)).message();
}

constexpr char kPaidRoad[] = "scene.paid";
constexpr char kProductionTool[] = "storychat_production_action";

// A turn that was not followed to its end (its status or its result could not be read, or it still ran after the
// last status request): the request was taken, so its receipt stays and a check follows the same turn again.
class TurnNotFollowed final : public std::runtime_error {
public:
    explicit TurnNotFollowed(QString message)
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
    {
    }
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// What the answer to a confirmed request said, for the run to take in.
struct PaidAnswer {
    std::optional<double> newPrice;
    std::optional<QString> turn;
};

// Why a held request's turn was not followed to its end; none for any other failure.
std::optional<QString> followFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const TurnNotFollowed &notFollowed) {
        return notFollowed.message();
    } catch (...) {
    }
    return std::nullopt;
}

bool receiptNotWritten(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const LocalStoreError &) {
        return true;
    } catch (...) {
    }
    return false;
}

QString refusalText(const std::exception_ptr &failure)
{
    return paidCallRefusalText(failure).value_or(actionFailureMessage(failure));
}

// What a kept receipt carries besides the call, for the action to show and take the answer in.
JSONValue::Object receiptContext(const ScenePaidAction::Receipt &receipt)
{
    JSONValue::Object context{{QStringLiteral("credits"), JSONValue(receipt.credits)}};
    if (receipt.estimate)
        context.emplace(QStringLiteral("estimate"), JSONValue(*receipt.estimate));
    if (receipt.unpriced)
        context.emplace(QStringLiteral("unpriced"), JSONValue(*receipt.unpriced));
    if (receipt.turn)
        context.emplace(QStringLiteral("turn"), JSONValue(*receipt.turn));
    return context;
}

// The action's receipt of a kept call; none when the call names no op_id, parameters or credits.
std::optional<ScenePaidAction::Receipt> heldReceipt(const ConfirmedCallReceipt &kept)
{
    const auto parameters = kept.arguments.find(QStringLiteral("parameters"));
    if (!kept.operationID || !kept.context || parameters == kept.arguments.end() || !parameters->second.isObject())
        return std::nullopt;
    const JSONValue::Object &context = *kept.context;
    const std::optional<double> credits = priceNumber(member(context, "credits"));
    if (!credits)
        return std::nullopt;
    ScenePaidAction::Receipt receipt{*kept.operationID, *parameters->second.asObject(), *credits, std::nullopt,
        std::nullopt, true, std::nullopt};
    if (const JSONValue *estimate = member(context, "estimate"))
        receipt.estimate = estimate->asBool();
    if (const JSONValue *unpriced = member(context, "unpriced"))
        receipt.unpriced = unpriced->asBool();
    if (const JSONValue *turn = member(context, "turn"))
        receipt.turn = turn->plainText();
    return receipt;
}

// The turn a kept call was answered with, as the saved work holds it now (the receipt is kept again with its turn
// once the service named one).
std::optional<QString> answeredTurn(const SavedWork *savedWork, const ConfirmedCallReceipt &receipt)
{
    const ConfirmedCallReceipt *current = &receipt;
    if (savedWork) {
        for (const ConfirmedCallReceipt &kept : savedWork->confirmedCallReceipts()) {
            if (kept.id == receipt.id)
                current = &kept;
        }
    }
    const JSONValue *turn = current->context ? member(*current->context, "turn") : nullptr;
    return turn ? turn->plainText() : std::nullopt;
}

// The action's own arguments of a quoted receipt's confirmed request; the road of paid calls adds "confirm", the
// op_id and the expected cost.
JSONValue::Object actionArguments(const QString &threadID, const QString &action,
    const ScenePaidAction::Receipt &receipt)
{
    return {{QStringLiteral("thread_id"), JSONValue(threadID)}, {QStringLiteral("action"), JSONValue(action)},
        {QStringLiteral("parameters"), JSONValue(receipt.parameters)}};
}

// Whether a receipt's confirmed request sends its price as the expected cost: an exact price or the admission of a
// variable one, when the service takes it; never for an action priced only afterwards.
bool sendsExpectedCost(const ScenePaidAction::Receipt &receipt)
{
    return receipt.unpriced != true && ScenePaidAction::acceptsExpectedCost();
}

// The charge an answer may report for a kept call: the expected cost of an exact price; none for a variable price
// (the work may cost more than its admission) or one that was not sent.
std::optional<double> exactCharge(const ConfirmedCallReceipt &receipt)
{
    if (!paidCallSentCost(receipt))
        return std::nullopt;
    const JSONValue *estimate = receipt.context ? member(*receipt.context, "estimate") : nullptr;
    if (estimate && estimate->asBool() == true)
        return std::nullopt;
    return receipt.expectedCost;
}

// Sends one confirmed request (or, when the service answered it with a turn before, follows that turn) and reads
// its answer to the end of the turn. Throws what the paid call ends with: a refusal (an error result, a turn that
// failed or stopped), a mismatch (an answer that is no turn of this request), TurnNotFollowed, or the call's failure.
QCoro::Task<> sendConfirmedAction(ConfirmedCallReceipt receipt, WorkspaceToolCaller call, Sleeper *sleeper,
    QPointer<SavedWork> savedWork, std::shared_ptr<PaidAnswer> answer, QPointer<QObject> road)
{
    std::optional<QString> turn = answeredTurn(savedWork, receipt);
    // A turn kept from an earlier answer; else the one this very call names.
    const bool keptTurn = turn.has_value();
    if (!turn) {
        JSONValue::Object reply;
        try {
            auto sending = call(QString::fromLatin1(kProductionTool), receipt.arguments);
            reply = co_await sending;
        } catch (const StoryChatRemoteError &error) {
            // The service already took this op_id: follow the turn it names. Without one the request can never be
            // answered, so it ends rather than being sent again for ever.
            if (!paidCallTakenBefore(error.code()) || !error.turnID())
                throw PaidCallRefusal(error.message());
            turn = error.turnID();
        }
        if (!turn) {
            // Read by the road's one rule, as Activity reads it (the charge checked against an exact price only).
            ConfirmedCallReceipt checked = receipt;
            checked.expectedCost = exactCharge(receipt);
            const PaidAnswerReading reading = readPaidAnswer(checked, reply);
            switch (reading.said) {
            case PaidAnswerReading::Said::priceMoved:
                // Nothing was started: the new price is confirmed under a new op_id.
                answer->newPrice = reading.newPrice;
                co_return;
            case PaidAnswerReading::Said::notStarted:
            case PaidAnswerReading::Said::failed:
            case PaidAnswerReading::Said::unreadable:
                endUnlessTaken(reading);
                break;
            case PaidAnswerReading::Said::tookIt:
                break;
            }
            // The rule took it only for a turn named by a text or a number; anything else names no work and stays
            // held.
            const JSONValue *named = member(reply, "turn_id");
            turn = named ? named->plainText() : std::nullopt;
            if (!turn)
                throw PaidAnswerMismatch(paidAnswerNamesNothingText());
        }
        if (savedWork) {
            // Kept with its turn: a check after a lost end follows the turn instead of asking again.
            ConfirmedCallReceipt answered = receipt;
            JSONValue::Object context = answered.context.value_or(JSONValue::Object{});
            context.insert_or_assign(QStringLiteral("turn"), JSONValue(*turn));
            answered.context = std::move(context);
            try {
                savedWork->keepReceipt(answered);
            } catch (const LocalStoreError &error) {
                qCWarning(lcStoryboard) << "The turn of a paid request could not be kept with its receipt:"
                                        << error.message();
            }
        }
    }
    answer->turn = turn;
    // An action that went away (its view closed, the program quitting) stops following: the receipt stays with its
    // turn for the next one to follow.
    const WorkspaceToolCaller follow = [call, road](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!road)
            throw CancellationError();
        co_return co_await call(std::move(name), std::move(arguments));
    };
    JSONValue::Object last;
    // The service's words when it knows no such turn.
    std::optional<QString> unknownTurn;
    try {
        auto following = followTurnToEnd(*turn, follow, sleeper, kPaidStatusRequests);
        last = co_await following;
    } catch (const StoryChatRemoteError &error) {
        if (error.code() != QLatin1String("NOT_FOUND"))
            throw TurnNotFollowed(actionFailureMessage(std::current_exception()));
        unknownTurn = error.message();
    } catch (...) {
        throw TurnNotFollowed(actionFailureMessage(std::current_exception()));
    }
    if (unknownTurn) {
        // Never asked again the same way: the turn goes from the receipt. One kept from before is asked for again as
        // the call, under its op_id (a repeat names the work the service took); one this very call named is said in
        // the service's words, held, and its next check asks the call again.
        answer->turn.reset();
        ConfirmedCallReceipt unfollowed = receipt;
        if (unfollowed.context)
            unfollowed.context->erase(QStringLiteral("turn"));
        if (savedWork) {
            try {
                savedWork->keepReceipt(unfollowed);
            } catch (const LocalStoreError &error) {
                qCWarning(lcStoryboard) << "The unknown turn of a paid request could not be let go of:" << error.message();
            }
        }
        if (keptTurn && !answeredTurn(savedWork, unfollowed)) {
            auto asking = sendConfirmedAction(std::move(unfollowed), std::move(call), sleeper, savedWork, answer, road);
            co_await asking;
            co_return;
        }
        throw PaidAnswerMismatch(applicationText(QStringLiteral("Vemaris does not know the work it named: “%1” It may "
                                                                "have been charged; Check again asks for it without paying twice."))
                                     .arg(unknownTurn->trimmed()));
    }
    if (const std::optional<QString> stop = turnStopText(last))
        throw PaidCallRefusal(transportMessage(*stop));
    JSONValue::Object result;
    try {
        auto reading = actionResult(*turn, follow);
        result = co_await reading;
    } catch (...) {
        throw TurnNotFollowed(actionFailureMessage(std::current_exception()));
    }
    if (actionResultFailed(result))
        throw PaidCallRefusal(transportMessage(actiontext::failed()));
}

// The kept requests a check away from their buttons followed to their end, by receipt: a button that showed one held
// takes it as gone through rather than pricing it anew. Main thread only.
QSet<QUuid> &wentThroughElsewhere()
{
    static QSet<QUuid> receipts;
    return receipts;
}

} // namespace

QCoro::Task<PaidCallOutcome> ScenePaidAction::checkKept(QPointer<SavedWork> savedWork, ConfirmedCallReceipt receipt,
    WorkspaceToolCaller call, std::shared_ptr<Sleeper> sleeper, QPointer<QObject> owner)
{
    auto answer = std::make_shared<PaidAnswer>();
    const PaidCall::Sender sender = [call, sleeper, savedWork, answer, owner](const ConfirmedCallReceipt &sent) -> QCoro::Task<> {
        auto sending = sendConfirmedAction(sent, call, sleeper.get(), savedWork, answer, owner);
        co_await sending;
        // Nothing was started at the old price: said so, and its button prices it anew.
        if (answer->newPrice)
            throw PaidCallRefusal(paidCallPriceMovedText(answer->newPrice), true);
        // Noted before the receipt goes, so that a button following it reads how it ended.
        wentThroughElsewhere().insert(sent.id);
    };
    auto checking = sendPaidReceipt(savedWork, std::move(receipt), sender);
    co_return co_await checking;
}

QByteArray ScenePaidAction::Receipt::encoded() const
{
    JSONValue::Object object = ActionReceipt{id, parameters, turn}.toObject();
    object.emplace(QStringLiteral("credits"), JSONValue(credits));
    object.emplace(QStringLiteral("confirmed"), JSONValue(confirmed));
    if (estimate)
        object.emplace(QStringLiteral("estimate"), JSONValue(*estimate));
    if (unpriced)
        object.emplace(QStringLiteral("unpriced"), JSONValue(*unpriced));
    return JSONValue(std::move(object)).serialized();
}

std::optional<ScenePaidAction::Receipt> ScenePaidAction::Receipt::decoded(const QByteArray &data)
{
    const std::optional<JSONValue> value = JSONValue::tryParse(data);
    if (!value || !value->isObject())
        return std::nullopt;
    const JSONValue::Object &object = *value->asObject();
    const std::optional<ActionReceipt> common = ActionReceipt::fromObject(object);
    const JSONValue *credits = member(object, "credits");
    const JSONValue *confirmed = member(object, "confirmed");
    if (!common || !credits || !credits->isNumber() || !confirmed || !confirmed->isBool())
        return std::nullopt;
    // An edited or damaged store must not resume a request at an amount no quote could have named: it would be
    // sent as the expected cost.
    if (!isUsablePrice(*credits->asNumber())) {
        qCWarning(lcStoryboard) << "A stored paid receipt names no usable price; it is ignored.";
        return std::nullopt;
    }
    Receipt receipt{common->id, common->parameters, *credits->asNumber() + 0.0, std::nullopt, std::nullopt,
        *confirmed->asBool(), common->turn};
    // Optional flags may be missing or null; any other kind makes the record unreadable.
    const auto optionalFlag = [&object](const char *key, std::optional<bool> &into) {
        const JSONValue *flag = member(object, key);
        if (!flag || flag->isNull())
            return true;
        into = flag->asBool();
        return into.has_value();
    };
    if (!optionalFlag("estimate", receipt.estimate) || !optionalFlag("unpriced", receipt.unpriced))
        return std::nullopt;
    return receipt;
}

ScenePaidAction::ScenePaidAction(Defaults &defaults, Sleeper &sleeper, SavedWork *savedWork, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
    , m_savedWork(savedWork)
{
}

const QStringList &ScenePaidAction::knownActions()
{
    static const QStringList actions{
        QStringLiteral("generate_draft_sheet"), QStringLiteral("generate_scene_board"), QStringLiteral("export_film"),
        QStringLiteral("upscale_film"), QStringLiteral("generate_trailer"), QStringLiteral("rewrite_scene"),
        QStringLiteral("translate_project"), QStringLiteral("regenerate_script"), QStringLiteral("generate_all"),
        QStringLiteral("generate_reference"), QStringLiteral("remake_scene"), QStringLiteral("advanced_scene"),
        QStringLiteral("narration"),
    };
    return actions;
}

const QSet<QString> &ScenePaidAction::unpricedActions()
{
    static const QSet<QString> actions{QStringLiteral("export_film")};
    return actions;
}

QString ScenePaidAction::receiptKey(const QString &action, const QString &threadID, const QString &scope,
    const QString &key)
{
    return QStringLiteral("scene.paid.") + scope + u'.' + threadID + u'.' + key + u'.' + action;
}

bool ScenePaidAction::holdsRequest(const SavedWork *savedWork, const QString &action, const QString &threadID,
    const QString &scope, const QString &key)
{
    const std::optional<ConfirmedCallReceipt> kept = savedWork
        ? savedWork->keptReceipt(QString::fromLatin1(kPaidRoad), receiptKey(action, threadID, scope, key))
        : std::nullopt;
    return kept && paidReceiptHolds(savedWork, *kept);
}

void ScenePaidAction::setAcceptsExpectedCost(ExpectedCostPredicate predicate)
{
    installedPredicate() = std::move(predicate);
}

bool ScenePaidAction::acceptsExpectedCost()
{
    const ExpectedCostPredicate &predicate = installedPredicate();
    return predicate && predicate();
}

bool ScenePaidAction::hasAcceptsExpectedCostPredicate()
{
    return bool(installedPredicate());
}

bool ScenePaidAction::toolsAcceptExpectedCost(const std::vector<MCPTool> &tools)
{
    // The first tool of that name decides, as it is the one a call reaches.
    const auto found = std::find_if(tools.begin(), tools.end(),
        [](const MCPTool &tool) { return tool.name == QLatin1String("storychat_production_action"); });
    if (found == tools.end() || !found->inputSchema.isObject())
        return false;
    const JSONValue *properties = found->inputSchema.find("properties");
    return properties && properties->isObject() && properties->find("expected_cost");
}

QString ScenePaidAction::priceChangedText(double credits)
{
    return mcp::fillFormat(mcp::clientText("The price changed to %@ cr. Confirm again to go on."),
        {paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, AppLanguage::current())});
}

PaidCallQuote ScenePaidAction::paidQuote() const
{
    if (!m_receipt)
        return {};
    std::optional<double> upTo;
    if (m_receipt->estimate == true && m_usuallyUpTo && std::isfinite(*m_usuallyUpTo))
        upTo = m_usuallyUpTo;
    return PaidCallQuote{m_receipt->credits, m_receipt->id, upTo};
}

QCoro::Task<> ScenePaidAction::quote(QString action, JSONValue::Object parameters, QString threadID, QString scope,
    QString key, WorkspaceToolCaller call)
{
    if (!knownActions().contains(action) || m_busy)
        co_return;
    // This quote's token: a reply to an older quote (other parameters, another price) arriving later changes
    // nothing, so the receipt always belongs to the newest question.
    const quint64 serial = ++m_quoteSerial;
    setError(std::nullopt);
    setComplete(false);

    m_lastQuote = QuoteRequest{action, parameters, threadID, scope, key, call};
    const QString storedKey = receiptKey(action, threadID, scope, key);
    usePaidCall(storedKey);
    if (!takeUpStoredReceipt(storedKey, action, threadID)) {
        setPrice(Price::unavailableBecause(actiontext::notSaved()));
        co_return;
    }
    if (m_paid->isLost() || m_paid->pickUpKept()) {
        // A confirmed request that has not ended: show what it was confirmed at and let the run check it again.
        showHeld();
        co_return;
    }
    setPending(false);

    setPrice(Price::of(Price::Kind::loading));
    QPointer<ScenePaidAction> self(this);
    auto checking = askForQuote(call, QStringLiteral("storychat_action_schema"),
        {{QStringLiteral("action"), JSONValue(action)}}, serial);
    const std::optional<JSONValue::Object> schemaReply = co_await checking;
    if (!self || !schemaReply || serial != m_quoteSerial)
        co_return;
    if (!actionSchemaAccepts(*schemaReply, parameters)) {
        setPrice(Price::unavailableBecause(actiontext::unsupported()));
        co_return;
    }

    const QString operationID = newOperationID();
    auto pricing = askForQuote(call, QStringLiteral("storychat_production_action"),
        {{QStringLiteral("thread_id"), JSONValue(threadID)}, {QStringLiteral("action"), JSONValue(action)},
            {QStringLiteral("parameters"), JSONValue(parameters)}, {QStringLiteral("confirm"), JSONValue(false)},
            {QStringLiteral("op_id"), JSONValue(operationID)}},
        serial);
    const std::optional<JSONValue::Object> answer = co_await pricing;
    if (!self || !answer || serial != m_quoteSerial)
        co_return;
    const JSONValue::Object &reply = *answer;
    // A price answer asks for confirmation and has started nothing: any turn id, null included, says otherwise.
    const JSONValue *confirmRequired = member(reply, "confirm_required");
    if (!confirmRequired || confirmRequired->asBool() != true || member(reply, "turn_id")) {
        setPrice(Price::unavailableBecause(MCPClientError::invalidResponse().message()));
        co_return;
    }

    const JSONValue *typicalHigh = member(reply, "typical_high_credits");
    setUsuallyUpTo(typicalHigh ? typicalHigh->doubleValue() : std::nullopt);

    const JSONValue *variable = member(reply, "variable_cost");
    const std::optional<bool> variableCost = variable ? variable->asBool() : std::nullopt;
    if (variableCost == true) {
        if (const std::optional<double> admission = priceNumber(member(reply, "estimated_admission_credits"))) {
            m_receipt = Receipt{operationID, parameters, *admission, true, std::nullopt, false, std::nullopt};
            setPrice(Price::estimated(*admission));
            co_return;
        }
    } else if (variableCost == false) {
        if (const std::optional<double> exact = priceNumber(member(reply, "estimated_credits"))) {
            m_receipt = Receipt{operationID, parameters, *exact, std::nullopt, std::nullopt, false, std::nullopt};
            setPrice(Price::exactly(*exact));
            co_return;
        }
    }
    if (unpricedActions().contains(action)) {
        // An action offered without a price never goes out as free when the service did name one that cannot be
        // read (negative, not finite, not a number).
        for (const char *key : {"estimated_credits", "estimated_admission_credits"}) {
            const JSONValue *named = member(reply, key);
            if (named && !named->isNull() && !priceNumber(named)) {
                setPrice(Price::unavailableBecause(MCPClientError::invalidResponse().message()));
                co_return;
            }
        }
        m_receipt = Receipt{operationID, parameters, 0, std::nullopt, true, false, std::nullopt};
        setPrice(Price::of(Price::Kind::unpriced));
        co_return;
    }
    setPrice(Price::of(Price::Kind::notNamed));
}

QCoro::Task<std::optional<JSONValue::Object>> ScenePaidAction::askForQuote(WorkspaceToolCaller call, QString tool,
    JSONValue::Object arguments, quint64 serial)
{
    QPointer<ScenePaidAction> self(this);
    std::optional<JSONValue::Object> answer;
    std::exception_ptr failure;
    try {
        auto asking = call(std::move(tool), std::move(arguments));
        answer = co_await asking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure && serial == m_quoteSerial)
        setPrice(Price::unavailableBecause(actionFailureMessage(failure)));
    co_return answer;
}

bool ScenePaidAction::lost() const
{
    return m_paid && m_paid->isLost();
}

void ScenePaidAction::usePaidCall(const QString &storedKey)
{
    // Not busy, so a call on its way is one sent elsewhere and picked up here: it is looked up again.
    if (m_paid && m_paid->roadKey() == storedKey && !m_paid->isSending())
        return;
    // Another request's call: the held one stays kept under its own key for the next quote of that key.
    delete m_paid;
    m_paid = new PaidCall(m_savedWork, QString::fromLatin1(kPaidRoad), storedKey, this);
    connect(m_paid, &PaidCall::followedElsewhere, this, &ScenePaidAction::followPaidCall);
}

void ScenePaidAction::followPaidCall()
{
    // A run of its own follows the call itself.
    if (m_busy)
        return;
    // A price asked meanwhile is for a request that is no longer the one to confirm.
    ++m_quoteSerial;
    if (m_paid->isLost() || m_paid->isSending()) {
        // Held by another button of the same work: Check again here checks that one.
        setComplete(false);
        showHeld();
        return;
    }
    // Followed to its end where it was checked: it went through, as after this button's own run.
    const std::optional<QUuid> held = std::exchange(m_heldReceiptID, std::nullopt);
    if (held && wentThroughElsewhere().remove(*held)) {
        m_receipt.reset();
        setPending(false);
        setError(std::nullopt);
        setPrice(Price::of(Price::Kind::unknown));
        setComplete(true);
        return;
    }
    // Settled or set aside where it was checked: the next request is priced anew.
    m_receipt.reset();
    setPending(false);
    setError(std::nullopt);
    setPrice(Price::of(Price::Kind::unknown));
    if (!m_lastQuote)
        return;
    [](QPointer<ScenePaidAction> self, QuoteRequest again) -> QCoro::Task<> {
        if (self)
            co_await self->quote(again.action, again.parameters, again.threadID, again.scope, again.key, again.call);
    }(QPointer<ScenePaidAction>(this), *m_lastQuote);
}

bool ScenePaidAction::takeUpStoredReceipt(const QString &storedKey, const QString &action, const QString &threadID)
{
    const QByteArray data = m_defaults.data(storedKey);
    if (data.isEmpty() || !m_savedWork)
        return true;
    const std::optional<Receipt> stored = Receipt::decoded(data);
    if (!stored) {
        // Left where it is, never sent: what it held cannot be read.
        qCWarning(lcStoryboard) << "A paid receipt kept by an earlier version cannot be read; it is left in the settings.";
        return true;
    }
    // An unconfirmed one was never sent.
    if (!stored->confirmed)
        return true;
    // Earlier versions sent whole credits as the expected cost; the kept call is the one they sent.
    const std::optional<PaidWork> work = currentPaidWork(m_savedWork, storedKey);
    if (!work)
        return true;
    const bool sentCost = stored->estimate != true && stored->unpriced != true && acceptsExpectedCost();
    ConfirmedCallReceipt kept = confirmedCallReceipt(
        PaidCallRequest{QString::fromLatin1(kProductionTool), actionArguments(threadID, action, *stored), sentCost},
        PaidCallQuote{std::round(stored->credits), stored->id, std::nullopt}, *work, QDateTime::currentDateTimeUtc());
    kept.road = QString::fromLatin1(kPaidRoad);
    kept.context = receiptContext(*stored);
    try {
        m_savedWork->keepReceipt(kept);
    } catch (const LocalStoreError &error) {
        qCWarning(lcStoryboard) << "A paid receipt kept by an earlier version could not be moved:" << error.message();
        return false;
    }
    m_defaults.remove(storedKey);
    m_defaults.sync();
    qCInfo(lcStoryboard) << "A paid request kept by an earlier version was moved into the kept receipts.";
    return true;
}

void ScenePaidAction::showHeld()
{
    const ConfirmedCallReceipt &kept = *m_paid->receipt();
    m_heldReceiptID = kept.id;
    std::optional<Receipt> held = heldReceipt(kept);
    if (!held) {
        // Kept by this road without what it was confirmed at: its expected cost, else the price of an action
        // priced only afterwards.
        const auto parameters = kept.arguments.find(QStringLiteral("parameters"));
        held = Receipt{kept.operationID.value_or(QString()),
            parameters != kept.arguments.end() && parameters->second.isObject() ? *parameters->second.asObject()
                                                                                : JSONValue::Object{},
            kept.expectedCost.value_or(0), std::nullopt, kept.expectedCost ? std::nullopt : std::optional(true), true,
            std::nullopt};
    }
    const Price resumed = held->unpriced == true ? Price::of(Price::Kind::unpriced)
        : held->estimate == true                 ? Price::estimated(held->credits)
                                                 : Price::exactly(held->credits);
    m_receipt = std::move(held);
    setPending(true);
    setPrice(resumed);
    setError(m_paid->isSending() ? paidCallOnItsWayText() : m_paid->lostText());
}

QCoro::Task<> ScenePaidAction::run(QString action, double credits, QString threadID, QString scope, QString key,
    WorkspaceToolCaller call, PaidWorkPlace place)
{
    // Other credits than the quoted ones (NaN included) were never confirmed by the person.
    if (!knownActions().contains(action) || m_busy || !m_receipt || !(m_receipt->credits == credits))
        co_return;
    const QString storedKey = receiptKey(action, threadID, scope, key);
    const bool pickedUp = m_paid && m_paid->roadKey() == storedKey && m_paid->isSending();
    usePaidCall(storedKey);
    if (pickedUp)
        m_paid->pickUpKept();
    setBusy(true);
    setError(std::nullopt);
    setPriceChanged(false);
    QPointer<ScenePaidAction> self(this);
    auto answer = std::make_shared<PaidAnswer>();
    PaidCall::Sender sender = [call, sleeper = &m_sleeper, savedWork = m_savedWork, answer,
                                  road = QPointer<QObject>(this)](const ConfirmedCallReceipt &receipt) {
        return sendConfirmedAction(receipt, call, sleeper, savedWork, answer, road);
    };
    PaidCallEnd end = PaidCallEnd::refused;
    if (m_paid->isLost() || m_paid->isSending()) {
        auto checking = m_paid->checkAgain(std::move(sender));
        end = co_await checking;
    } else {
        const Receipt &quoted = *m_receipt;
        PaidCallRequest request{QString::fromLatin1(kProductionTool), actionArguments(threadID, action, quoted),
            sendsExpectedCost(quoted)};
        request.details.context = receiptContext(quoted);
        m_paid->setQuote(paidQuote());
        setPending(true);
        auto sending = m_paid->send(std::move(request), std::move(sender), std::move(place));
        end = co_await sending;
    }
    if (!self)
        co_return;

    switch (end) {
    case PaidCallEnd::answered:
        setPending(false);
        if (answer->newPrice) {
            m_receipt = Receipt{newOperationID(), m_receipt->parameters, *answer->newPrice, std::nullopt, std::nullopt,
                false, std::nullopt};
            setPrice(Price::exactly(*answer->newPrice));
            setPriceChanged(true);
            setError(priceChangedText(*answer->newPrice));
        } else {
            // The request ended: the next one is quoted anew.
            m_receipt.reset();
            setComplete(true);
        }
        setBusy(false);
        co_return;
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched:
        // Held: a run checks it again.
        if (answer->turn)
            m_receipt->turn = answer->turn;
        setPending(true);
        fail(followFailure(m_paid->lastFailure()).value_or(m_paid->lostText()));
        co_return;
    case PaidCallEnd::onItsWay:
        setPending(true);
        fail(paidCallOnItsWayText());
        co_return;
    case PaidCallEnd::refused:
        break;
    }

    setPending(false);
    const std::exception_ptr failure = m_paid->lastFailure();
    if (receiptNotWritten(failure)) {
        // Nothing was sent: the quote stands and may be confirmed again.
        fail(actiontext::notSaved());
        co_return;
    }
    // Refused for sure: its op_id is spent, so the action is priced anew; the refusal stays in sight.
    const QString refusal = refusalText(failure);
    m_receipt.reset();
    setBusy(false);
    if (m_lastQuote) {
        const QuoteRequest again = *m_lastQuote;
        auto quoting = quote(again.action, again.parameters, again.threadID, again.scope, again.key, again.call);
        co_await quoting;
        if (!self)
            co_return;
    }
    setError(refusal);
}

void ScenePaidAction::makeAnother()
{
    if (m_busy || !lost())
        return;
    if (!m_paid->makeAnother()) {
        // Still held: the disk refused to set it aside, and nothing new is priced.
        setError(m_paid->lostText());
        return;
    }
    m_receipt.reset();
    setPending(false);
    setError(std::nullopt);
    setPrice(Price::of(Price::Kind::unknown));
}

void ScenePaidAction::fail(QString message)
{
    setError(std::move(message));
    setBusy(false);
}

void ScenePaidAction::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ScenePaidAction::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void ScenePaidAction::setComplete(bool complete)
{
    if (m_complete == complete)
        return;
    m_complete = complete;
    Q_EMIT completeChanged();
}

void ScenePaidAction::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    Q_EMIT pendingChanged();
}

void ScenePaidAction::setPriceChanged(bool changed)
{
    if (m_priceChanged == changed)
        return;
    m_priceChanged = changed;
    Q_EMIT priceChangedChanged();
}

void ScenePaidAction::setPrice(Price price)
{
    if (m_price == price)
        return;
    m_price = std::move(price);
    Q_EMIT currentPriceChanged();
}

void ScenePaidAction::setUsuallyUpTo(std::optional<double> credits)
{
    // The value is taken unchecked, so it may be NaN, which never equals itself: two NaNs count as no change.
    const bool same = m_usuallyUpTo.has_value() == credits.has_value()
        && (!credits || *m_usuallyUpTo == *credits || (std::isnan(*m_usuallyUpTo) && std::isnan(*credits)));
    if (same)
        return;
    m_usuallyUpTo = credits;
    Q_EMIT usuallyUpToChanged();
}

} // namespace tessary
