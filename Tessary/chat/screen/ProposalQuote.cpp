/*
 * Reads the price and the operation ID from the JSON reply to a quote, words the question put
 * before a repeat run, and checks a new quote against the price shown. Both readers have a
 * fallback for a value that is missing or unusable.
 */
#include "Tessary/chat/screen/ProposalQuote.h"

#include "Tessary/model/PaidCall.h"

#include <cmath>

namespace tessary::GeneralChat {

namespace {

// NaN, infinity and -1 give nullopt just as a missing key does, so quotedPrice goes on to its
// second key; 0 passes as a price.
std::optional<double> priceIn(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    if (found == reply.end())
        return std::nullopt;
    const std::optional<double> price = found->second.doubleValue();
    if (!price || !std::isfinite(*price) || *price < 0)
        return std::nullopt;
    return price;
}

} // namespace

std::optional<double> quotedPrice(const JSONValue::Object &reply)
{
    if (const std::optional<double> price = priceIn(reply, "cost_credits"))
        return price;
    return priceIn(reply, "expected_cost");
}

QString quotedOperationID(const JSONValue::Object &reply)
{
    const auto found = reply.find(QStringLiteral("op_id"));
    if (found != reply.end()) {
        if (const std::optional<QString> id = found->second.plainText(); id && !id->isEmpty())
            return *id;
    }
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString repeatQuestionTitle(double cost, const QString &language)
{
    if (!std::isfinite(cost) || cost < 0)
        return QStringLiteral("Price unknown");
    return QStringLiteral("Create again for %1 cr?").arg(paidPriceText(PaidCallQuote{cost}, language));
}

bool quoteWithinShownPrice(double quoted, std::optional<double> shown)
{
    // Without a shown price the answer is false before *shown is read.
    return shown && paidPriceWithinAgreed(quoted, *shown);
}

} // namespace tessary::GeneralChat
