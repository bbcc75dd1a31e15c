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
    const JSONValue *changed = member(*answer, "price_changed");
    const JSONValue *asked = member(*answer, "confirm_required");
    if ((changed && changed->asBool() == true) || (asked && asked->asBool() == true))
        return {Said::priceMoved, namedPrice(*answer)};
    if (paidAnswerDeclined(*answer))
        return {Said::notStarted, {}};
    if (saysStartedOnly(sent.road)) {
        const JSONValue *started = member(*answer, "started");
        return {started && started->asBool() == true ? Said::tookIt : Said::notStarted, {}};
    }
    if (answersWithTurn(sent.road)) {
        const JSONValue *turn = member(*answer, "turn_id");
        return {turn && turn->plainText() && !turn->plainText()->isEmpty() ? Said::tookIt : Said::unreadable, {}};
    }
    // Any other road: an answer that names nothing at all took nothing that can be shown, and may have been charged.
    return {answer->empty() ? Said::unreadable : Said::tookIt, {}};
}

QString paidCallPriceMovedText()
{
    return applicationText(QStringLiteral("Vemaris did not start it; nothing was charged. Its price changed: its button "
                                          "asks the new price before anything is charged."));
}

} // namespace tessary
