#include "Tessary/model/PaidAnswers.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/PaidCall.h"

#include <cmath>

namespace tessary {

namespace {

const JSONValue *member(const JSONValue::Object &object, const char *name)
{
    const auto found = object.find(QString::fromLatin1(name));
    return found == object.end() || found->second.isNull() ? nullptr : &found->second;
}

// A figure a price answer names (a number, or a text that reads as one).
std::optional<double> namedPrice(const JSONValue::Object &answer)
{
    for (const char *name : {"estimated_credits", "estimated_admission_credits", "cost_credits"}) {
        const JSONValue *value = member(answer, name);
        if (!value)
            continue;
        std::optional<double> figure = value->doubleValue();
        if (!figure) {
            if (const std::optional<QString> text = value->asString()) {
                bool read = false;
                const double parsed = text->trimmed().toDouble(&read);
                figure = read ? std::optional(parsed) : std::nullopt;
            }
        }
        if (figure && std::isfinite(*figure) && *figure >= 0)
            return figure;
    }
    return std::nullopt;
}

// The roads whose answer takes the call only when it says so in so many words ("started": true): a start of a scene's
// frame or clip, a scene's preparation. Anything else started nothing.
bool saysStartedOnly(const std::optional<QString> &road)
{
    return road == QLatin1String("scene.start") || road == QLatin1String("scene.prepare");
}

// The roads whose call is taken as a turn of the film's thread: an answer names the turn ("turn_id"), or it took
// nothing that could be followed.
bool answersWithTurn(const std::optional<QString> &road)
{
    return road == QLatin1String("scene.paid");
}

} // namespace

PaidAnswerReading readPaidAnswer(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer)
{
    using Said = PaidAnswerReading::Said;
    if (!answer) {
        // Media or words: only a road whose work is a turn or a start needs its answer to name it.
        return {answersWithTurn(sent.road) || saysStartedOnly(sent.road) ? Said::unreadable : Said::tookIt, {}};
    }
    checkPaidAnswer(*answer, sent.operationID, sent.expectedCost);
    const auto isTrue = [&answer](const char *name) {
        const JSONValue *value = member(*answer, name);
        return value && value->asBool() == true;
    };
    const std::optional<double> figure = namedPrice(*answer);
    const bool priceAsked = isTrue("price_changed") || isTrue("confirm_required");
    if (answersWithTurn(sent.road)) {
        // A moved price with the figure to confirm; else the turn it names is followed (its end says what came of
        // it). A price answer without a usable figure cannot be read: held, asked again under the same op_id.
        if (isTrue("price_changed") && figure)
            return {Said::priceMoved, figure};
        const JSONValue *turn = member(*answer, "turn_id");
        const std::optional<QString> named = turn ? turn->plainText() : std::nullopt;
        if (named && !named->isEmpty())
            return {Said::tookIt, {}};
        if (!priceAsked && paidAnswerDeclined(*answer))
            return {Said::notStarted, {}};
        return {Said::unreadable, {}};
    }
    if (priceAsked)
        return {Said::priceMoved, figure};
    if (saysStartedOnly(sent.road))
        return {isTrue("started") ? Said::tookIt : Said::notStarted, {}};
    if (paidAnswerDeclined(*answer))
        return {Said::notStarted, {}};
    // Any other road: an answer that names nothing at all took nothing that can be shown, and may have been charged.
    return {answer->empty() ? Said::unreadable : Said::tookIt, {}};
}

QString paidCallPriceMovedText()
{
    return applicationText(QStringLiteral("Vemaris did not start it; nothing was charged. Its price changed: its button "
                                          "asks the new price before anything is charged."));
}

} // namespace tessary
