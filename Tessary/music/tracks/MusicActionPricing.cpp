#include "Tessary/music/tracks/MusicActionPricing.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/PaidAnswers.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <cmath>

namespace tessary {

namespace {

constexpr QStringView kOperationIDKey = u"op_id";

} // namespace

std::optional<double> musicPrice(const JSONValue &value)
{
    std::optional<double> read = value.asNumber();
    if (const auto text = value.asString()) {
        static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$)"));
        if (decimal.match(*text).hasMatch())
            read = value.doubleValue();
    }
    // A negative price would pass every "at most" check: it is no price.
    return read && std::isfinite(*read) && *read >= 0 ? read : std::nullopt;
}

std::map<QString, double> musicActionPrices(const JSONValue &inputSchema)
{
    const JSONValue &action = inputSchema[u"properties"][u"action"];
    if (!action.isObject())
        return {};
    QSet<QString> names;
    if (const JSONValue::Array *listed = action[u"enum"].asArray()) {
        for (const JSONValue &element : *listed) {
            if (const auto name = element.plainText())
                names.insert(*name);
        }
    }
    const JSONValue::Object *prices = action[u"x-price-credits"].asObject();
    if (!prices || names.isEmpty())
        return {};
    std::map<QString, double> table;
    for (const auto &[name, price] : *prices) {
        if (!names.contains(name))
            continue;
        if (const auto credits = musicPrice(price))
            table.emplace(name, *credits);
    }
    return table;
}

std::optional<MusicConfirmation> musicConfirmation(const JSONValue::Object &quote)
{
    const auto cost = quote.find(u"cost_credits");
    if (cost == quote.end())
        return std::nullopt;
    const std::optional<double> price = musicPrice(cost->second);
    if (!price)
        return std::nullopt;
    MusicConfirmation confirmation{*price, std::nullopt};
    if (const auto id = quote.find(kOperationIDKey); id != quote.end()) {
        const JSONValue &value = id->second;
        // Only a text or a finite number names an operation; plainText gives numbers without grouping.
        if (value.isString() || (value.isNumber() && std::isfinite(*value.asNumber()))) {
            if (auto text = value.plainText(); text && !text->isEmpty())
                confirmation.opID = std::move(*text);
        }
    }
    return confirmation;
}

std::optional<MusicConfirmation> musicNewPrice(const JSONValue::Object &reply)
{
    if (replyIsTrue(reply, "confirm_required"))
        return musicConfirmation(reply);
    if (!replyIsTrue(reply, "price_changed"))
        return std::nullopt;
    for (const char *name : {"estimated_credits", "cost_credits"}) {
        const auto figure = reply.find(QString::fromLatin1(name));
        const std::optional<double> price = figure == reply.end() ? std::nullopt : musicPrice(figure->second);
        if (!price)
            continue;
        MusicConfirmation confirmation{*price, std::nullopt};
        if (std::optional<QString> id = replyText(reply, "op_id"); id && !id->isEmpty())
            confirmation.opID = std::move(*id);
        return confirmation;
    }
    return std::nullopt;
}

JSONValue::Object musicCallArguments(JSONValue::Object arguments, bool confirmed)
{
    if (confirmed)
        return arguments;
    for (const QString &name : paidCallMemberNames())
        arguments.erase(name);
    return arguments;
}

std::optional<QString> replyText(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    return found == reply.end() ? std::nullopt : found->second.plainText();
}

bool replyIsTrue(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    return found != reply.end() && found->second.asBool() == std::optional<bool>(true);
}

QString musicPriceText(double cost)
{
    return paidPriceText(PaidCallQuote{cost}, AppLanguage::current());
}

QCoro::Task<MusicPaidAnswer> sendMusicPaidCall(PaidCall &paid, QString toolName, JSONValue::Object arguments,
    MusicConfirmation confirmation, MusicConfirmedCall call, QString workTitle)
{
    auto reply = std::make_shared<JSONValue::Object>();
    // The receipt's arguments are sent as they are: Check again repeats the operation id and cost.
    const PaidCall::Sender sender = [call, reply](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        const MusicConfirmation sent{receipt.expectedCost.value_or(0), receipt.operationID};
        // The call goes exactly as its receipt holds it.
        auto calling = call(receipt.arguments, sent);
        *reply = co_await std::move(calling);
        // A new price with its figure names the new quote (and its operation id): nothing started, the road asks it.
        if (musicNewPrice(*reply))
            co_return;
        // Any other answer by the road's one rule, as Activity reads it: only one naming its job, voice or lyrics
        // took the call; one naming nothing stays held, asked for again under the same operation id.
        endUnlessTaken(readPaidAnswer(receipt, *reply));
    };
    PaidCallEnd end;
    if (paid.isLost()) {
        auto checking = paid.checkAgain(sender);
        end = co_await std::move(checking);
    } else {
        paid.setQuote({confirmation.cost, confirmation.opID});
        PaidCallRequest request;
        request.toolName = std::move(toolName);
        request.arguments = std::move(arguments);
        // Only a quote's operation id is sent: the music tools number their starts themselves.
        request.takesOperationID = false;
        request.details.kind = CreationKind::music;
        if (!workTitle.trimmed().isEmpty())
            request.details.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(workTitle.trimmed())}};
        auto sending = paid.send(std::move(request), sender);
        end = co_await std::move(sending);
    }
    co_return MusicPaidAnswer{end, std::move(*reply)};
}

} // namespace tessary
