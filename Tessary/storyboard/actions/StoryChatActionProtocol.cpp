/*
 * Runs one production action through workspace tools and turns its reply or failure into a result
 * object or a text a person can read. An action passes through a schema check, a saved receipt,
 * the send, polling of the turn the service names, and finally a read of that turn's result. The
 * receipt is what ties these steps together: its id goes out as the op_id, and once it holds a
 * turn, a later run with it follows that turn instead of sending again. Failures leave as
 * exceptions, which actionFailureMessage turns into words.
 */
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/ActionSchemaCheck.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <QUuid>

#include <algorithm>

namespace tessary {

namespace {

// With the one-second interval below, the default gives up after 45 status requests and 45 waits,
// so about 45 seconds plus the time the calls take.
constexpr int kStatusRequests = 45;
constexpr std::chrono::milliseconds kPollInterval{1000};

// The pointer refers into the object, so it must not outlive it. Null means the key is missing; a
// key that holds a JSON null still gives a pointer, and callers that care test for it.
const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

[[noreturn]] void failWith(QString text)
{
    throw MCPClientError::transport(0, std::move(text));
}

JSONValue::Object arguments(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    return JSONValue::Object(members.begin(), members.end());
}

void checkSchema(const JSONValue::Object &reply, const JSONValue::Object &parameters)
{
    if (!actionSchemaAccepts(reply, parameters))
        failWith(actiontext::unsupported());
}

} // namespace

namespace actiontext {
QString unsupported() { return mcp::clientText("The server does not support this action's parameters."); }
QString paymentRequested() { return mcp::clientText("The server requested payment. Nothing was confirmed."); }
QString stillProcessing() { return mcp::clientText("Still processing. Resume checking to use the same request."); }
QString stopped() { return mcp::clientText("The action stopped. Inspect the project before retrying."); }
QString failed() { return mcp::clientText("The action failed. Inspect the project before retrying."); }
QString notSaved() { return mcp::clientText("The request could not be saved. Nothing was sent."); }
} // namespace actiontext

// A new id makes a new request to the service, so a retry must reuse the existing receipt rather
// than call this again.
ActionReceipt ActionReceipt::fresh(JSONValue::Object parameters)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), std::move(parameters), std::nullopt};
}

JSONValue::Object ActionReceipt::toObject() const
{
    JSONValue::Object object{{QStringLiteral("id"), JSONValue(id)}, {QStringLiteral("parameters"), JSONValue(parameters)}};
    if (turn)
        object.emplace(QStringLiteral("turn"), JSONValue(*turn));
    return object;
}

QByteArray ActionReceipt::encoded() const
{
    return JSONValue(toObject()).serialized();
}

// A missing or mistyped id or parameters rejects the whole receipt. A turn of null reads as no
// turn, while a turn of another type, such as a number, rejects the receipt instead of being
// dropped, which would cause the action to be sent again.
std::optional<ActionReceipt> ActionReceipt::fromObject(const JSONValue::Object &object)
{
    const JSONValue *id = member(object, "id");
    const JSONValue *parameters = member(object, "parameters");
    const JSONValue *turn = member(object, "turn");
    if (!id || !id->isString() || !parameters || !parameters->isObject())
        return std::nullopt;
    if (turn && !turn->isString() && !turn->isNull())
        return std::nullopt;
    ActionReceipt receipt{*id->asString(), *parameters->asObject(), std::nullopt};
    if (turn && turn->isString())
        receipt.turn = turn->asString();
    return receipt;
}

std::optional<ActionReceipt> ActionReceipt::decoded(const QByteArray &data)
{
    const std::optional<JSONValue> value = JSONValue::tryParse(data);
    if (!value || !value->isObject())
        return std::nullopt;
    return fromObject(*value->asObject());
}

// Only an explicit false in "available" refuses; a missing or non-boolean value goes on to the
// schema. A reply without "input_schema" is never accepted.
bool actionSchemaAccepts(const JSONValue::Object &reply, const JSONValue::Object &parameters)
{
    if (reply.empty())
        return false;
    const JSONValue *available = member(reply, "available");
    if (available && available->asBool() == false)
        return false;
    const JSONValue *schema = member(reply, "input_schema");
    return schema && parametersMatch(parameters, *schema);
}

// One sign of failure is enough: success false, a non-empty errors array, or a non-null error. A
// missing success is no failure, and neither is an empty errors array.
bool actionResultFailed(const JSONValue::Object &result)
{
    const JSONValue *success = member(result, "success");
    if (success && success->asBool() == false)
        return true;
    const JSONValue *errors = member(result, "errors");
    if (errors && errors->isArray() && !errors->asArray()->empty())
        return true;
    const JSONValue *error = member(result, "error");
    return error && !error->isNull();
}

std::optional<QString> turnErrorWords(const JSONValue *error)
{
    const std::optional<QString> plain = error ? error->plainText() : std::nullopt;
    const QString text = plain ? plain->trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    // A code ("INSUFFICIENT_CREDITS", "engine_timeout") or a JSON document is no sentence a person can read.
    const bool code = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    // "INSUFFICIENT_CREDITS" has no whitespace and contains "credit", so it becomes the credits
    // sentence; "engine_timeout" falls through to none. A sentence about credits has spaces, so it
    // isn't replaced here.
    if (code && text.contains(QLatin1String("credit"), Qt::CaseInsensitive))
        return mcp::clientText("Not enough credits for this action.");
    if (code || text.startsWith(u'{') || text.startsWith(u'[') || !MCPClientError::isShowableBody(text))
        return std::nullopt;
    return text;
}

// None means the turn completed. Any other status, a missing one included, is a stop, with the
// generic text where the error holds no readable words.
std::optional<QString> turnStopText(const JSONValue::Object &lastStatus)
{
    const JSONValue *status = member(lastStatus, "status");
    if (status && status->asString() == QStringLiteral("completed"))
        return std::nullopt;
    return turnErrorWords(member(lastStatus, "error")).value_or(actiontext::stopped());
}

QCoro::Task<JSONValue::Object> followTurnToEnd(QString turnID, WorkspaceToolCaller call, Sleeper *sleeper)
{
    return followTurnToEnd(std::move(turnID), std::move(call), sleeper, kStatusRequests);
}

// Only "queued" and "running" keep the loop going; a reply with another status or none is returned
// for the caller to judge. statusRequests must be at least 1, because the limit is tested by
// equality with statusRequests - 1.
QCoro::Task<JSONValue::Object> followTurnToEnd(QString turnID, WorkspaceToolCaller call, Sleeper *sleeper,
    int statusRequests)
{
    const QString statusTool = QStringLiteral("storychat_turn_status");
    for (int polls = 0;; ++polls) {
        auto asking = call(statusTool, arguments({{QStringLiteral("turn_id"), JSONValue(turnID)}}));
        JSONValue::Object reply = co_await asking;
        const JSONValue *status = member(reply, "status");
        const QString text = status ? status->plainText().value_or(QString()) : QString();
        if (text != QLatin1String("queued") && text != QLatin1String("running"))
            co_return reply;
        auto waiting = sleeper ? sleeper->sleepFor(kPollInterval) : systemSleeper().sleepFor(kPollInterval);
        co_await waiting;
        // Tested after the wait: with a limit of 1 there is one request, one wait, then the
        // still-processing failure.
        if (polls == statusRequests - 1)
            failWith(actiontext::stillProcessing());
    }
}

QCoro::Task<JSONValue::Object> runStoryChatAction(StoryChatActionRequest request, ActionReceipt receipt)
{
    auto checking = request.call(QStringLiteral("storychat_action_schema"),
        arguments({{QStringLiteral("action"), JSONValue(request.action)}}));
    const JSONValue::Object schemaReply = co_await checking;
    checkSchema(schemaReply, receipt.parameters);

    // Saved before sending, so the op_id is on record if the answer is lost. If saving throws, the
    // action is not sent.
    request.saveReceipt(receipt);

    if (!receipt.turn) {
        JSONValue::Object reply;
        std::optional<QString> adoptedTurn;
        try {
            // Sent with confirm false, so a reply that asks for confirmation ends the run below
            // rather than being agreed to.
            auto sending = request.call(QStringLiteral("storychat_production_action"),
                arguments({{QStringLiteral("thread_id"), JSONValue(request.threadID)},
                    {QStringLiteral("action"), JSONValue(request.action)},
                    {QStringLiteral("parameters"), JSONValue(receipt.parameters)},
                    {QStringLiteral("confirm"), JSONValue(false)}, {QStringLiteral("op_id"), JSONValue(receipt.id)}}));
            reply = co_await sending;
        } catch (const StoryChatRemoteError &error) {
            // The service already accepted this op_id: follow the turn it names rather than asking again forever.
            if (!paidCallTakenBefore(error.code()) || !error.turnID())
                throw;
            adoptedTurn = error.turnID();
        }
        if (!adoptedTurn) {
            // Read before the turn id, so a reply carrying both still stops as a payment request.
            const JSONValue *confirmRequired = member(reply, "confirm_required");
            if (confirmRequired && confirmRequired->asBool() == true)
                failWith(actiontext::paymentRequested());
            const JSONValue *turn = member(reply, "turn_id");
            adoptedTurn = turn ? turn->plainText() : std::nullopt;
            if (!adoptedTurn)
                throw MCPClientError::invalidResponse();
        }
        receipt.turn = adoptedTurn;
        // Saved again now that the turn is known: if polling runs out or is interrupted, the next
        // run resumes at this turn.
        request.saveReceipt(receipt);
    }

    auto following = followTurnToEnd(*receipt.turn, request.call, request.sleeper);
    const JSONValue::Object last = co_await following;
    if (const std::optional<QString> stop = turnStopText(last))
        failWith(*stop);

    // A completed turn can still carry a failed result, so the result is checked separately.
    auto reading = actionResult(*receipt.turn, request.call);
    JSONValue::Object result = co_await reading;
    if (actionResultFailed(result))
        failWith(actiontext::failed());
    co_return result;
}

// The pointer must not be null, as rethrowing a null one is undefined. The specific types stand
// before std::exception because the first matching handler wins.
QString actionFailureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPClientError &failure) {
        return failure.message();
    } catch (const StoryChatRemoteError &failure) {
        return failure.message();
    } catch (const URLError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return mcp::clientText("The operation failed.");
    }
}

} // namespace tessary
