#include "Tessary/storyboard/actions/ScenePaidAction.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>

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

bool isDuplicate(const StoryChatRemoteError &error)
{
    return error.code() == QLatin1String("DUPLICATE");
}

} // namespace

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

ScenePaidAction::ScenePaidAction(Defaults &defaults, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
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

double ScenePaidAction::sentCredits(double credits)
{
    return std::round(credits);
}

double ScenePaidAction::shownCredits(double credits)
{
    return shownPrice(std::max(credits, sentCredits(credits)));
}

QString ScenePaidAction::priceChangedText(double credits)
{
    return mcp::fillFormat(mcp::clientText("The price changed to %@ cr. Confirm again to go on."),
        {formatPrice(shownCredits(credits), AppLanguage::current())});
}

void ScenePaidAction::saveReceipt(const Receipt &receipt, const QString &key)
{
    const QByteArray data = receipt.encoded();
    m_defaults.setValue(key, data);
    // A confirmed op_id must be on disk before the service can charge it, or a crash after sending would lose it.
    if (!m_defaults.sync())
        throw std::runtime_error(actiontext::notSaved().toStdString());
    m_receipt = receipt;
    setPending(true);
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

    std::optional<Receipt> saved = Receipt::decoded(m_defaults.data(receiptKey(action, threadID, scope, key)));
    if (saved && saved->confirmed) {
        // A confirmed request that has not ended: show what it was confirmed at and let the run resume it.
        const Price resumed = saved->unpriced == true ? Price::of(Price::Kind::unpriced)
            : saved->estimate == true                 ? Price::estimated(saved->credits)
                                                      : Price::exactly(saved->credits);
        m_receipt = std::move(saved);
        setPending(true);
        setPrice(resumed);
        co_return;
    }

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

QCoro::Task<> ScenePaidAction::run(QString action, double credits, QString threadID, QString scope, QString key,
    WorkspaceToolCaller call)
{
    // Other credits than the quoted ones (NaN included) were never confirmed by the person.
    if (!knownActions().contains(action) || m_busy || !m_receipt || !(m_receipt->credits == credits))
        co_return;
    setBusy(true);
    setError(std::nullopt);
    setPriceChanged(false);
    const QString storedKey = receiptKey(action, threadID, scope, key);
    Receipt receipt = *m_receipt;

    if (!receipt.turn) {
        receipt.confirmed = true;
        try {
            saveReceipt(receipt, storedKey);
        } catch (...) {
            fail(actionFailureMessage(std::current_exception()));
            co_return;
        }
        JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
            {QStringLiteral("action"), JSONValue(action)}, {QStringLiteral("parameters"), JSONValue(receipt.parameters)},
            {QStringLiteral("confirm"), JSONValue(true)}, {QStringLiteral("op_id"), JSONValue(receipt.id)}};
        if (receipt.estimate != true && receipt.unpriced != true && acceptsExpectedCost())
            arguments.emplace(QStringLiteral("expected_cost"), JSONValue(sentCredits(receipt.credits)));

        QPointer<ScenePaidAction> self(this);
        JSONValue::Object reply;
        std::optional<QString> adoptedTurn;
        std::optional<QString> failure;
        bool forgetRequest = false;
        try {
            auto sending = call(QStringLiteral("storychat_production_action"), std::move(arguments));
            reply = co_await sending;
        } catch (const StoryChatRemoteError &error) {
            // The service already took this op_id: follow the turn it names; without one the request can never be
            // answered, so it is dropped rather than repeated (and resumed by every quote) for ever.
            if (isDuplicate(error) && error.turnID())
                adoptedTurn = error.turnID();
            else
                failure = error.message();
            forgetRequest = isDuplicate(error) && !error.turnID();
        } catch (...) {
            failure = actionFailureMessage(std::current_exception());
        }
        if (!self)
            co_return;
        if (failure) {
            if (forgetRequest)
                endRequest(storedKey);
            fail(*failure);
            co_return;
        }

        if (!adoptedTurn) {
            const JSONValue *changed = member(reply, "price_changed");
            const std::optional<double> newPrice =
                changed && changed->asBool() == true ? priceNumber(member(reply, "estimated_credits")) : std::nullopt;
            if (newPrice) {
                endRequest(storedKey);
                m_receipt = Receipt{newOperationID(), receipt.parameters, *newPrice, std::nullopt, std::nullopt, false,
                    std::nullopt};
                setPrice(Price::exactly(*newPrice));
                setPriceChanged(true);
                setError(priceChangedText(*newPrice));
                setBusy(false);
                co_return;
            }
            const JSONValue *turn = member(reply, "turn_id");
            adoptedTurn = turn ? turn->plainText() : std::nullopt;
            if (!adoptedTurn) {
                fail(MCPClientError::invalidResponse().message());
                co_return;
            }
        }
        receipt.turn = adoptedTurn;
        try {
            saveReceipt(receipt, storedKey);
        } catch (...) {
            fail(actionFailureMessage(std::current_exception()));
            co_return;
        }
    }

    auto following = follow(std::move(receipt), storedKey, std::move(call));
    co_await following;
}

QCoro::Task<> ScenePaidAction::follow(Receipt receipt, QString storedKey, WorkspaceToolCaller call)
{
    QPointer<ScenePaidAction> self(this);
    const QString turn = *receipt.turn;
    JSONValue::Object last;
    try {
        auto following = followTurnToEnd(turn, call, &m_sleeper, kPaidStatusRequests);
        last = co_await following;
    } catch (...) {
        if (self)
            self->fail(actionFailureMessage(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (const std::optional<QString> stop = turnStopText(last)) {
        endRequest(storedKey);
        fail(transportMessage(*stop));
        co_return;
    }

    JSONValue::Object result;
    try {
        auto reading = actionResult(turn, call);
        result = co_await reading;
    } catch (...) {
        if (self)
            self->fail(actionFailureMessage(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (actionResultFailed(result)) {
        endRequest(storedKey);
        fail(transportMessage(actiontext::failed()));
        co_return;
    }
    setComplete(true);
    setPending(false);
    m_defaults.remove(storedKey);
    m_defaults.sync();
    setBusy(false);
}

void ScenePaidAction::endRequest(const QString &storedKey)
{
    m_defaults.remove(storedKey);
    m_defaults.sync();
    setPending(false);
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
