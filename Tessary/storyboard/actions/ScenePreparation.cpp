#include "Tessary/storyboard/actions/ScenePreparation.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

const QString kPrepareScene = QStringLiteral("prepare_scene");

JSONValue::Object sceneArguments(const QString &storyboardID, const QString &sceneUID)
{
    return {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
        {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(sceneUID)}})}};
}

// A reply number that is finite; none for anything else (a text such as "nan" included).
std::optional<double> finiteNumber(const JSONValue *value)
{
    const std::optional<double> number = value ? value->doubleValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// The text of a breakdown entry's scalar form; none for objects, arrays and null.
std::optional<QString> scalarText(const JSONValue &value)
{
    if (value.isString())
        return value.asString();
    if (value.isBool())
        return *value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNumber()) {
        const double number = *value.asNumber();
        if (!std::isfinite(number))
            return std::nullopt;
        return interfaceLocale().toString(number, 'f', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

[[noreturn]] void refuse(const char *text)
{
    throw MCPClientError::transport(0, mcp::clientText(text));
}

} // namespace

constexpr char kPaidRoad[] = "scene.prepare";

ScenePreparation::ScenePreparation(SavedWork *savedWork, QObject *parent)
    : QObject(parent)
    , m_savedWork(savedWork)
{
}

QString ScenePreparation::receiptKey(const QString &storyboardID, const QString &sceneUID)
{
    return storyboardID + u'|' + sceneUID;
}

bool ScenePreparation::held() const
{
    return m_paid && m_paid->isLost();
}

bool ScenePreparation::usePaidCall(const QString &storyboardID, const QString &sceneUID)
{
    const QString key = receiptKey(storyboardID, sceneUID);
    if (!m_paid || m_paid->roadKey() != key) {
        // Another scene's call: a start held there stays kept under its own key for the next quote of that scene.
        delete m_paid;
        m_paid = new PaidCall(m_savedWork, QString::fromLatin1(kPaidRoad), key, this);
        // The held start answered with its work elsewhere (Activity): started, as after its own start.
        if (PaidFollowers *followers = PaidFollowers::of(m_savedWork)) {
            connect(followers, &PaidFollowers::handedOver, m_paid, [this, paid = m_paid](const ConfirmedCallReceipt &sent, const auto &) {
                if (!m_starting && sent.road == paid->road() && sent.roadKey == paid->roadKey()) {
                    setError(std::nullopt);
                    setStarted(true);
                    Q_EMIT errorChanged();
                }
            });
        }
        connect(m_paid, &PaidCall::followedElsewhere, this, [this] {
            if (m_starting)
                return;
            if (m_paid->isLost()) {
                showHeld();
                return;
            }
            // Settled elsewhere (Activity): the next start is priced anew.
            m_identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
            setQuote(std::nullopt);
            setError(std::nullopt);
            Q_EMIT errorChanged();
        });
    }
    return m_paid->isLost() || m_paid->pickUpKept();
}

void ScenePreparation::showHeld()
{
    // What the held start was sent at: nothing is asked of the service, and the start checks it again.
    const ConfirmedCallReceipt &kept = *m_paid->receipt();
    m_operationID = kept.operationID.value_or(QString());
    setAvailability(Availability::ready);
    setLoading(false);
    setStarted(false);
    setQuote(Quote{kept.expectedCost.value_or(0), {}, std::nullopt, std::nullopt});
    setError(m_paid->lostText());
    // The held state changed even when the quote and the text did not.
    Q_EMIT errorChanged();
}

void ScenePreparation::reset()
{
    m_identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
    setAvailability(Availability::unknown);
    setQuote(std::nullopt);
    setLoading(false);
    setError(std::nullopt);
    // A start in flight may already be charged: it keeps `starting` and its answer is applied, and until then no
    // new quote or start goes out.
    if (!m_starting)
        setStarted(false);
}

bool ScenePreparation::availability(const std::vector<MCPTool> &tools)
{
    const auto tool = std::find_if(tools.begin(), tools.end(), [](const MCPTool &each) { return each.name == kPrepareScene; });
    if (tool == tools.end())
        return false;
    const JSONValue *properties = tool->inputSchema.find("properties");
    return properties && properties->isObject() && properties->find("estimate_only");
}

QCoro::Task<> ScenePreparation::quote(QString storyboardID, QString sceneUID, std::vector<MCPTool> tools,
    WorkspaceToolCaller call)
{
    // A new token would drop the reply of a start the service may already have charged.
    if (m_starting)
        co_return;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_identity = token;
    m_lastQuote = QuoteRequest{storyboardID, sceneUID, tools, call};
    if (usePaidCall(storyboardID, sceneUID)) {
        showHeld();
        co_return;
    }
    m_operationID = token.toUpper();
    setQuote(std::nullopt);
    setError(std::nullopt);
    setStarted(false);
    if (!availability(tools)) {
        setAvailability(Availability::unsupported);
        co_return;
    }
    setAvailability(Availability::ready);
    setLoading(true);

    QPointer<ScenePreparation> self(this);
    std::optional<Quote> priced;
    std::exception_ptr failure;
    try {
        JSONValue::Object arguments = sceneArguments(storyboardID, sceneUID);
        arguments.emplace(QStringLiteral("estimate_only"), JSONValue(true));
        auto asking = call(kPrepareScene, std::move(arguments));
        JSONValue::Object answer = co_await asking;
        const JSONValue reply(std::move(answer));
        const JSONValue *estimateOnly = reply.find("estimate_only");
        const JSONValue *started = reply.find("started");
        const JSONValue *estimate = reply.find("estimate_credits");
        const std::optional<double> credits = estimate ? priceCredits(*estimate) : std::nullopt;
        if (!estimateOnly || estimateOnly->asBool() != true || (started && started->asBool() == true) || !credits)
            refuse("The server did not return a price");
        Quote quote{*credits, {}, finiteNumber(reply.find("share_of_balance_pct")),
            finiteNumber(reply.find("budget_remaining"))};
        if (const JSONValue::Array *breakdown = reply["breakdown"].asArray()) {
            for (const JSONValue &entry : *breakdown) {
                if (std::optional<QString> line = breakdownLine(entry))
                    quote.lines.append(*line);
            }
        }
        priced = std::move(quote);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_identity != token)
        co_return;
    if (priced)
        setQuote(std::move(priced));
    else
        setError(message(failure));
    setLoading(false);
}

QCoro::Task<> ScenePreparation::start(QString storyboardID, QString sceneUID, double expectedCost,
    WorkspaceToolCaller call, std::optional<qint64> scenePosition)
{
    // Only the price the person was shown goes out: a held quote, and exactly its credits.
    if (m_starting || m_started || !m_quote || !(m_quote->credits == expectedCost) || !isUsablePrice(expectedCost))
        co_return;
    const bool held = usePaidCall(storyboardID, sceneUID);
    setStarting(true);
    setError(std::nullopt);

    QPointer<ScenePreparation> self(this);
    // The confirmed call as its receipt holds it, its answer read by the road's one rule, as Activity reads it: a
    // start not taken, a moved price or a failure is said as it is, nothing charged; an answer that says neither that
    // it started nor that it did not may have been charged, and the start stays held under its op_id.
    const PaidCall::Sender sender = [call](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        JSONValue::Object answer;
        try {
            auto starting = call(receipt.toolName, receipt.arguments);
            answer = co_await starting;
        } catch (const StoryChatRemoteError &error) {
            // The service took this start's operation id before: the preparation went through then.
            if (paidCallTakenBefore(error.code()))
                co_return;
            // The service refused it for sure (no budget, already running): nothing was started.
            throw PaidCallRefusal(message(std::current_exception()));
        }
        endUnlessTaken(readPaidAnswer(receipt, answer));
    };
    PaidCallEnd end = PaidCallEnd::refused;
    if (held) {
        auto checking = m_paid->checkAgain(sender);
        end = co_await checking;
    } else {
        m_paid->setQuote(PaidCallQuote{expectedCost + 0.0, m_operationID, std::nullopt});
        PaidCallRequest request{kPrepareScene, sceneArguments(storyboardID, sceneUID)};
        // The scene by its place in the film, never by its id: the person knows "Scene 3".
        if (scenePosition)
            request.details.context = JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(double(*scenePosition))}};
        auto sending = m_paid->send(std::move(request), sender, PaidWorkPlace{storyboardID, sceneUID, std::nullopt});
        end = co_await sending;
    }
    // Neither a newer quote (refused meanwhile) nor a reset supersedes a start: its answer always counts.
    if (!self)
        co_return;
    switch (end) {
    case PaidCallEnd::answered:
        setStarted(true);
        break;
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched:
    case PaidCallEnd::onItsWay:
        // It may have started and been charged: the same start is checked again, never paid for twice.
        setError(end == PaidCallEnd::onItsWay ? paidCallOnItsWayText() : m_paid->lostText());
        break;
    case PaidCallEnd::refused: {
        // Its operation id is spent: the scene is priced anew under a new one, the refusal stays in sight.
        const std::exception_ptr failure = m_paid->lastFailure();
        const QString refusal = paidCallRefusalText(failure).value_or(failure ? message(failure) : QString());
        setQuote(std::nullopt);
        setStarting(false);
        if (m_lastQuote && m_lastQuote->storyboardID == storyboardID && m_lastQuote->sceneUID == sceneUID) {
            const QuoteRequest again = *m_lastQuote;
            auto quoting = quote(again.storyboardID, again.sceneUID, again.tools, again.call);
            co_await quoting;
            if (!self)
                co_return;
        }
        setError(refusal);
        co_return;
    }
    }
    setStarting(false);
}

QString ScenePreparation::message(const std::exception_ptr &failure)
{
    const QString description = actionFailureMessage(failure);
    // A workspace tool's refusal names its code apart from the words shown; other failures carry it in their text.
    QString named = description;
    try {
        std::rethrow_exception(failure);
    } catch (const StoryChatRemoteError &refusal) {
        named = refusal.code();
    } catch (...) {
    }
    if (named.contains(QLatin1String("NO_BUDGET")))
        return mcp::clientText("This key has no spending budget. The owner sets it in the key's access settings.");
    if (named.contains(QLatin1String("ALREADY_RUNNING")))
        return mcp::clientText("This scene is already being prepared or shot.");
    return description;
}

std::optional<QString> ScenePreparation::breakdownLine(const JSONValue &entry)
{
    if (!entry.isObject())
        return scalarText(entry);
    const JSONValue *item = entry.find("item");
    const std::optional<QString> itemText = item ? scalarText(*item) : std::nullopt;
    if (!itemText)
        return std::nullopt;
    const std::optional<double> credits = finiteNumber(entry.find("credits"));
    if (!credits)
        return itemText;
    return *itemText + QStringLiteral(": ") + formatCredits(*credits, AppLanguage::current());
}

void ScenePreparation::setAvailability(Availability availability)
{
    if (m_availability == availability)
        return;
    m_availability = availability;
    Q_EMIT availabilityChanged();
}

void ScenePreparation::setQuote(std::optional<Quote> quote)
{
    if (m_quote == quote)
        return;
    m_quote = std::move(quote);
    Q_EMIT quoteChanged();
}

void ScenePreparation::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ScenePreparation::setStarting(bool starting)
{
    if (m_starting == starting)
        return;
    m_starting = starting;
    Q_EMIT startingChanged();
}

void ScenePreparation::setStarted(bool started)
{
    if (m_started == started)
        return;
    m_started = started;
    Q_EMIT startedChanged();
}

void ScenePreparation::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

} // namespace tessary
