/*
 * Builds a subscription plan from the service's JSON. A plan needs an id and a monthly price text;
 * without either there is none, while other members fall back to a default or stay empty.
 * Allowances are read kind by kind from the nested "includes" object, and an unreadable one is
 * left out without costing the plan.
 */
#include "Tessary/billing/SubscriptionPlan.h"

#include "Tessary/billing/AccountReading.h"

#include <cmath>

namespace tessary {

namespace {

// Treats an empty text like a missing one, so callers can reject it or use their fallback with a
// single check.
std::optional<QString> nonEmptyText(const JSONValue::Object &object, const char *key)
{
    auto text = accountText(object, key);
    return text && !text->isEmpty() ? text : std::nullopt;
}

// An amount that is a finite number; "nan" or "inf" texts read as numbers but are no price or credit figure.
std::optional<double> finiteAmount(const JSONValue::Object &object, const char *key)
{
    const auto amount = accountAmount(object, QString::fromLatin1(key));
    return amount && std::isfinite(*amount) ? amount : std::nullopt;
}

// The texts of an array's elements in order, elements without a text left out; empty unless an array.
QStringList textList(const JSONValue::Object &object, const char *key)
{
    QStringList texts;
    const JSONValue *value = accountMember(object, key);
    if (!value || !value->asArray())
        return texts;
    for (const JSONValue &element : *value->asArray()) {
        if (auto text = element.stringValue())
            texts.append(*text);
    }
    return texts;
}

// The id, name and count are required, the note is optional. The kind comes from the list the item
// stood in, not from the item itself.
std::optional<PlanAllowance> allowanceFromJSON(const QString &kind, const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto id = accountText(*object, "id");
    const auto name = nonEmptyText(*object, "name");
    const JSONValue *countValue = accountMember(*object, "count");
    // The test below is written as !(count >= 0) because a comparison with NaN is false: NaN is
    // turned away too, which count < 0 would let through.
    const auto count = countValue ? accountAmount(*countValue) : std::nullopt;
    // A count below zero, not a number or past any whole number is no allowance worth showing.
    if (!id || !name || !count || !(*count >= 0))
        return std::nullopt;
    const auto whole = accountWholeNumber(*countValue);
    if (!whole)
        return std::nullopt;
    return PlanAllowance{kind, *id, *name, accountText(*object, "note"), *whole};
}

// Items keep the service's order within their kind. A kind that planAllowanceKinds() does not name
// is not read at all.
std::vector<PlanAllowance> allowancesFromJSON(const JSONValue::Object &plan)
{
    std::vector<PlanAllowance> allowances;
    const JSONValue *includes = accountMember(plan, "includes");
    if (!includes || !includes->asObject())
        return allowances;
    // The kinds in their fixed order, whatever order the service wrote them in.
    for (const QString &kind : planAllowanceKinds()) {
        const auto items = includes->asObject()->find(kind);
        if (items == includes->asObject()->end() || !items->second.asArray())
            continue;
        for (const JSONValue &item : *items->second.asArray()) {
            if (auto allowance = allowanceFromJSON(kind, item))
                allowances.push_back(std::move(*allowance));
        }
    }
    return allowances;
}

} // namespace

// This order is also the order of the kinds in a plan's allowances. The list is built on the first
// call and lives until the program ends, so the reference may be kept.
const QStringList &planAllowanceKinds()
{
    static const QStringList kinds{QStringLiteral("video"), QStringLiteral("images"), QStringLiteral("lipsync")};
    return kinds;
}

// Only white space starts a new word, and the letters after the first are lowered: "pro MAX"
// becomes "Pro Max", but "pro_max" becomes "Pro_max".
QString capitalizedWords(const QString &text)
{
    QString words = text;
    bool wordStart = true;
    for (QChar &character : words) {
        if (character.isSpace()) {
            wordStart = true;
            continue;
        }
        character = wordStart ? character.toUpper() : character.toLower();
        wordStart = false;
    }
    return words;
}

std::optional<SubscriptionPlan> SubscriptionPlan::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    // The id goes back to the service as the "plan" argument: its plain form, never the locale's.
    const JSONValue *idValue = accountMember(*object, "plan");
    const auto id = idValue ? idValue->plainText() : std::nullopt;
    if (!id || id->isEmpty())
        return std::nullopt;
    const JSONValue *monthlyValue = accountMember(*object, "monthly");
    const JSONValue::Object *monthly = monthlyValue ? monthlyValue->asObject() : nullptr;
    // The price text is required because it is shown as written and also serves as the yearly
    // fallback below. The numeric amount may be missing.
    const auto monthlyDisplay = monthly ? nonEmptyText(*monthly, "display") : std::nullopt;
    if (!monthlyDisplay)
        return std::nullopt;

    SubscriptionPlan plan;
    plan.id = *id;
    // A plan without a name is called after its id: "studio pro" becomes "Studio Pro".
    plan.name = nonEmptyText(*object, "name").value_or(capitalizedWords(*id));
    plan.creditsPerMonth = finiteAmount(*object, "credits_per_month").value_or(0);
    const JSONValue *popular = accountMember(*object, "popular");
    // A missing or unreadable flag counts as not popular.
    plan.popular = popular && popular->asBool().value_or(false);
    plan.features = textList(*object, "features");
    if (const JSONValue *seconds = accountMember(*object, "approx_video_seconds"))
        plan.approxVideoSeconds = accountWholeNumber(*seconds);
    plan.monthly = *monthlyDisplay;
    plan.monthlyAmount = finiteAmount(*monthly, "amount");
    // Set before the yearly object is looked at, so a plan without one still has a per-month
    // figure, namely the monthly price. A yearly object without its own per-month text falls back
    // to the same.
    plan.yearlyPerMonth = plan.monthly;
    if (const JSONValue *yearly = accountMember(*object, "yearly"); yearly && yearly->asObject()) {
        plan.yearlyPerMonth = accountText(*yearly->asObject(), "per_month_display").value_or(plan.monthly);
        plan.yearlyTotal = accountText(*yearly->asObject(), "total_display").value_or(QString());
    }
    // Without a non-empty action the member keeps the default its type gives it.
    if (auto action = nonEmptyText(*object, "action"))
        plan.action = *action;
    if (const JSONValue *card = accountMember(*object, "card"); card && card->asObject()) {
        plan.cardMonthly = accountText(*card->asObject(), "monthly_display");
        plan.cardYearlyPerMonth = accountText(*card->asObject(), "yearly_per_month_display");
    }
    plan.allowances = allowancesFromJSON(*object);
    plan.relaxed = textList(*object, "relaxed");
    return plan;
}

// Returns a copy of the first match. Should two kinds use the same id, the kind that comes first
// in planAllowanceKinds() wins.
std::optional<PlanAllowance> SubscriptionPlan::allowance(const QString &allowanceID) const
{
    for (const PlanAllowance &item : allowances) {
        if (item.id == allowanceID)
            return item;
    }
    return std::nullopt;
}

} // namespace tessary
