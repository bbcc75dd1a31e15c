/*
 * Turns a catalogue entry's price into one line of interface text. The entry point sorts the value
 * by its JSON type first and, for an object, by its kind, then hands it to the builder for that
 * tariff. The builders take their figures from amountOf and creditRange, which report an
 * unreadable amount as nothing, and in that case they choose a wording without figures. The
 * English wordings serve as lookup keys, so changing one here also means changing it in the string
 * tables.
 */
#include "Tessary/tools/runs/ToolPriceTexts.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessary {

namespace {

// A finite amount from a number or a numeric text.
std::optional<double> amountOf(const JSONValue &value)
{
    const auto number = value.doubleValue();
    return number && std::isfinite(*number) ? number : std::nullopt;
}

QString line(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// Takes one or two amounts, as many as the key has placeholders and in the same order: 2 and 5
// fill the range wording as "2–5".
QString line(const char *key, std::initializer_list<double> amounts)
{
    QStringList texts;
    for (const double amount : amounts)
        texts.append(creditAmountText(amount));
    const QString format = AppLanguage::localized(QString::fromUtf8(key));
    switch (texts.size()) {
    case 1:
        return mcp::fillFormat(format, {texts[0]});
    default:
        return mcp::fillFormat(format, {texts[0], texts[1]});
    }
}

QString rateLine(const JSONValue &price)
{
    const auto range = creditRange(price.find("credits_per_second"));
    if (!range)
        return line("Priced by length");
    // The spread is tested before the singular wording, since a range of 1 to 3 also starts at 1
    // and would otherwise read as one credit a second.
    if (range->first != range->second)
        return line("%@\u2013%@ credits a second", {range->first, range->second});
    if (range->first == 1)
        return line("1 credit a second");
    return line("%@ credits a second", {range->first});
}

QString tiersLine(const JSONValue &price)
{
    std::vector<double> amounts;
    if (const auto *tiers = price["tiers"].asArray()) {
        for (const JSONValue &tier : *tiers) {
            const auto *members = tier.asObject();
            if (!members || members->empty())
                continue;
            const auto credits = members->find(QStringLiteral("credits"));
            if (credits == members->end())
                continue;
            // Leaving out tiers that are zero, negative or unreadable keeps them from becoming the
            // lowest figure: tiers of 0, 4 and 9 credits read "From 4 credits, by size".
            if (const auto amount = amountOf(credits->second); amount && *amount > 0)
                amounts.push_back(*amount);
        }
    }
    if (amounts.empty())
        return line("Priced by size");
    return line("From %@ credits, by size", {*std::min_element(amounts.begin(), amounts.end())});
}

QString fixedLine(const JSONValue &price)
{
    const JSONValue *credits = price.find("credits");
    // A single amount is settled here, where zero or less reads as free. An object of amounts goes
    // on to the range below, so 0 and 5 give "Free, or 5 credits".
    if (credits && !credits->isObject()) {
        if (const auto amount = amountOf(*credits))
            return *amount > 0 ? line("%@ credits", {*amount}) : line("Free");
    }
    const auto range = creditRange(credits);
    if (!range)
        return line("Price shown before it runs");
    if (range->first == 0)
        return line("Free, or %@ credits", {range->second});
    if (range->first != range->second)
        return line("%@\u2013%@ credits", {range->first, range->second});
    return line("%@ credits", {range->first});
}

} // namespace

QString creditAmountText(double credits)
{
    return formatCredits(credits, AppLanguage::current());
}

std::optional<std::pair<double, double>> creditRange(const JSONValue *value)
{
    if (!value || value->isBool() || value->isArray() || value->isNull())
        return std::nullopt;
    if (const auto *members = value->asObject()) {
        std::optional<std::pair<double, double>> range;
        for (const auto &[key, member] : *members) {
            // Members of other types are passed over without spoiling the range: 2, "5" and true
            // give (2, 5). If no member can be read, the range stays empty.
            const auto amount = member.isString() || member.isNumber() ? amountOf(member) : std::nullopt;
            if (!amount)
                continue;
            range = range ? std::make_pair(std::min(range->first, *amount), std::max(range->second, *amount))
                          : std::make_pair(*amount, *amount);
        }
        return range;
    }
    if (const auto amount = amountOf(*value))
        return std::make_pair(*amount, *amount);
    return std::nullopt;
}

std::optional<QString> toolPriceText(const JSONValue *price)
{
    if (!price || price->isArray() || price->isNull())
        return std::nullopt;
    if (const auto flag = price->asBool())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto number = price->asNumber()) {
        // Only a positive number gets the credits wording. Zero and below are shown as their bare
        // text and not called free, a word kept for the tariff kinds.
        if (*number > 0)
            return line("%@ credits", {*number});
        return price->stringValue();
    }
    if (const auto text = price->asString()) {
        if (const auto amount = amountOf(*price); amount && *amount > 0)
            return line("%@ credits", {*amount});
        return *text;
    }
    // Every other JSON type has returned by now, so the price is an object here.
    const QString kind = (*price)["kind"].plainText().value_or(QString());
    if (kind == QLatin1String("free"))
        return line("Free");
    if (kind == QLatin1String("per_second") || kind == QLatin1String("per_second_of_audio"))
        return rateLine(*price);
    if (kind == QLatin1String("by_output_size"))
        return tiersLine(*price);
    if (kind == QLatin1String("fixed"))
        return fixedLine(*price);
    // No kind, one without text, "estimate" or a kind this program does not know.
    return line("Price shown before it runs");
}

} // namespace tessary
