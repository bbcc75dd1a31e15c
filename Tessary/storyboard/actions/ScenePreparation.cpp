#include "Tessary/storyboard/actions/ScenePreparation.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/LocaleFormat.h"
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

ScenePreparation::ScenePreparation(QObject *parent)
    : QObject(parent)
{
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
    WorkspaceToolCaller call)
{
    // Only the price the person was shown goes out: a held quote, and exactly its credits.
    if (m_starting || m_started || !m_quote || !(m_quote->credits == expectedCost) || !isUsablePrice(expectedCost))
        co_return;
    setStarting(true);
    setError(std::nullopt);

    QPointer<ScenePreparation> self(this);
    bool started = false;
    std::exception_ptr failure;
    try {
        JSONValue::Object arguments = sceneArguments(storyboardID, sceneUID);
        arguments.emplace(QStringLiteral("confirm"), JSONValue(true));
        arguments.emplace(QStringLiteral("expected_cost"), JSONValue(expectedCost + 0.0));
        arguments.emplace(QStringLiteral("op_id"), JSONValue(m_operationID));
        auto starting = call(kPrepareScene, std::move(arguments));
        JSONValue::Object answer = co_await starting;
        const JSONValue reply(std::move(answer));
        // Anything but a plain "started": true means the service wants another price; nothing was started.
        if (reply["started"].asBool() != true)
            refuse("The price changed and nothing was started. Check the new price.");
        started = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Neither a newer quote (refused meanwhile) nor a reset supersedes a start: its answer always counts.
    if (!self)
        co_return;
    if (started)
        setStarted(true);
    else
        setError(message(failure));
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
        return mcp::clientText("This key has no spending budget. The owner sets it in the MCP access settings.");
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
    return *itemText + QStringLiteral(": ") + localeformat::wholeNumber(*credits, AppLanguage::current());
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
