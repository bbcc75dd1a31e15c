/*
 * Turns the JSON answers about credit packs and plans into plain value structs, then applies the
 * rules for which plan and currency to put forward. Reading is lenient member by member: a missing
 * or wrongly typed member leaves its field at the default or empty, and an unreadable list element
 * is dropped without losing its neighbours. The functions keep no state between calls; each result
 * depends on the arguments, or on the offer it is asked of. The order of the checks matters in the
 * purchase reader, where one answer can fit several outcomes.
 */
#include "Tessary/billing/WebPurchases.h"

#include <algorithm>

namespace tessary {

namespace {

// Takes a pointer so that the null accountMember() gives for a missing member can be passed
// straight in and comes out as no amount.
std::optional<qint64> wholeAmount(const JSONValue *value)
{
    return value ? accountWholeNumber(*value) : std::nullopt;
}

// Three-way: true, false, or none when the member is missing or not a boolean.
// SubscriptionPurchase::fromJSON relies on the difference between a written false and silence.
std::optional<bool> flagOf(const JSONValue::Object &object, const char *key)
{
    const JSONValue *value = accountMember(object, key);
    return value ? value->asBool() : std::nullopt;
}

bool isCurrency(const QString &text, const char *code)
{
    return text == QLatin1String(code);
}

// Only the start of the code counts, in any letter case: "ru", "ru-RU" and "RU" all hold.
bool russianInterface(const QString &language)
{
    return language.toLower().startsWith(QLatin1String("ru"));
}

// Flattens the two shapes of a pending change into one text. An object with plan "pro" and period
// "year" gives "pro:year", without a period just "pro", and without a plan nothing; any other
// value goes through stringValue().
std::optional<QString> pendingChangeText(const JSONValue &value)
{
    if (const JSONValue::Object *object = value.asObject()) {
        const auto plan = accountText(*object, "plan");
        if (!plan)
            return std::nullopt;
        const auto period = accountText(*object, "period");
        return period ? *plan + QLatin1Char(':') + *period : *plan;
    }
    return value.stringValue();
}

} // namespace

std::optional<WebCreditPack> webCreditPackFromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    // The id goes back to the service as the "pack" argument: its plain form, never the locale's.
    const JSONValue *packValue = accountMember(*object, "pack");
    const auto id = packValue ? packValue->plainText() : std::nullopt;
    if (!id || id->isEmpty())
        return std::nullopt;
    WebCreditPack pack;
    pack.id = *id;
    // The id stands in for a missing name, so a readable pack has something to show.
    pack.name = accountText(*object, "name").value_or(*id);
    pack.credits = accountAmount(*object, QStringLiteral("credits"));
    pack.popular = flagOf(*object, "popular").value_or(false);
    // The price is taken only from the "display" text of a price object; a bare number or string
    // under "price" leaves the pack's price as it was.
    if (const JSONValue *price = accountMember(*object, "price"); price && price->asObject())
        pack.price = accountText(*price->asObject(), "display").value_or(QString());
    pack.approxVideoSeconds = wholeAmount(accountMember(*object, "approx_video_seconds"));
    if (const JSONValue *includes = accountMember(*object, "includes"); includes && includes->asObject()) {
        if (const JSONValue *video = accountMember(*includes->asObject(), "video"); video && video->asArray()) {
            for (const JSONValue &entry : *video->asArray()) {
                const JSONValue::Object *item = entry.asObject();
                // The first matching entry ends the search even when its count can't be read,
                // which leaves grokSeconds empty. An entry without an id compares unequal and is
                // passed over.
                if (item && accountText(*item, "id") == QStringLiteral("grok-video")) {
                    pack.grokSeconds = wholeAmount(accountMember(*item, "count"));
                    break;
                }
            }
        }
    }
    return pack;
}

// An answer without a "packs" array gives an empty list, not a failure, and the readable packs
// keep the order of the answer.
WebCreditCatalogue webCreditCatalogue(const JSONValue::Object &answer)
{
    WebCreditCatalogue catalogue;
    if (const JSONValue *packs = accountMember(answer, "packs"); packs && packs->asArray()) {
        for (const JSONValue &element : *packs->asArray()) {
            if (auto pack = webCreditPackFromJSON(element))
                catalogue.packs.push_back(std::move(*pack));
        }
    }
    catalogue.pricingURL = webPageLink(answer, "pricing_url", true);
    return catalogue;
}

SubscriptionOffer SubscriptionOffer::fromJSON(const JSONValue::Object &answer)
{
    SubscriptionOffer offer;
    // An answer that names no currency keeps the member's default; "eur" becomes "EUR".
    if (const auto currency = accountText(answer, "currency"))
        offer.currency = currency->toUpper();
    offer.discountPercent = wholeAmount(accountMember(answer, "discount_percent")).value_or(0);
    if (const JSONValue *plans = accountMember(answer, "plans"); plans && plans->asArray()) {
        for (const JSONValue &element : *plans->asArray()) {
            if (auto plan = SubscriptionPlan::fromJSON(element))
                offer.plans.push_back(std::move(*plan));
        }
    }
    if (const JSONValue *current = accountMember(answer, "current")) {
        offer.current = AccountSubscription::fromJSON(current);
        if (const JSONValue::Object *object = current->asObject()) {
            // Compared with plan ids, which keep their plain form.
            if (const JSONValue *key = accountMember(*object, "plan_key"))
                offer.currentPlanKey = key->plainText();
            offer.currentIsTrial = flagOf(*object, "is_trial").value_or(false);
            if (const JSONValue *pending = accountMember(*object, "pending_change"))
                offer.pendingChange = pendingChangeText(*pending);
        }
    }
    offer.pricingURL = webPageLink(answer, "pricing_url", true);
    return offer;
}

// None when there is no plan to name, or no popular one when no shortfall is given. With plans of
// 1000, 5000 and 2000 credits and a shortfall of 1500, the sorted order is 1000, 2000, 5000 and
// the 2000 plan is returned; a shortfall of 9000 falls through to the 5000 plan.
std::optional<QString> SubscriptionOffer::recommendedPlanID(std::optional<double> shortfall) const
{
    if (!shortfall) {
        const auto popular = std::find_if(plans.begin(), plans.end(), [](const SubscriptionPlan &plan) { return plan.popular; });
        return popular == plans.end() ? std::nullopt : std::optional<QString>(popular->id);
    }
    // Has to come before plans.front() below, which needs at least one plan.
    if (plans.empty())
        return std::nullopt;
    // Pointers are sorted instead of the plans, so the offer keeps the service's order for display
    // and for the tie rule in the last loop.
    std::vector<const SubscriptionPlan *> sorted;
    for (const SubscriptionPlan &plan : plans)
        sorted.push_back(&plan);
    // The stable sort keeps plans with equal credits in offer order; a plain sort could put
    // forward either of them.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const SubscriptionPlan *a, const SubscriptionPlan *b) { return a->creditsPerMonth < b->creditsPerMonth; });
    for (const SubscriptionPlan *plan : sorted) {
        if (plan->creditsPerMonth >= *shortfall)
            return plan->id;
    }
    // None covers it (or the shortfall is no number): the largest plan, the first in offer order among equals.
    const SubscriptionPlan *largest = &plans.front();
    for (const SubscriptionPlan &plan : plans) {
        // Strictly greater, so a later plan with the same credits doesn't displace the earlier
        // one.
        if (plan.creditsPerMonth > largest->creditsPerMonth)
            largest = &plan;
    }
    return largest->id;
}

// The first test that holds decides, from a checkout page down to a plain failure. An answer with
// both a "checkout_url" and success true is therefore a checkout, and its other members are not
// read. Each outcome fills only its own fields; the rest keep their defaults.
std::optional<SubscriptionPurchase> SubscriptionPurchase::fromJSON(const JSONValue::Object &answer)
{
    using Case = SubscriptionPurchase::Case;
    // A missing and an empty "action" both read as "upgrade", so the confirm and changed outcomes
    // have an action to name.
    const auto action = [&] {
        const auto text = accountText(answer, "action");
        return text && !text->isEmpty() ? *text : QStringLiteral("upgrade");
    };
    SubscriptionPurchase purchase;
    if (const auto checkout = webPageLink(answer, "checkout_url", false)) {
        purchase.which = Case::checkout;
        purchase.url = checkout;
        const auto provider = accountText(answer, "provider");
        purchase.provider = provider ? *provider : QStringLiteral("stripe");
        return purchase;
    }
    // Tested before "success", so an answer that still asks for agreement is not taken for a
    // finished change. Comparing the optional with true fails for a missing flag.
    if (flagOf(answer, "confirm_required") == true) {
        purchase.which = Case::confirm;
        purchase.action = action();
        purchase.message = accountText(answer, "note").value_or(QString());
        // What the change will cost, when the service says so: shown before the person agrees to it.
        purchase.amountCharged = accountAmount(answer, QStringLiteral("amount"));
        // "amount" wins; "amount_charged" is consulted only when "amount" gave no number. An
        // amount of 0 is a number and is kept.
        if (!purchase.amountCharged)
            purchase.amountCharged = accountAmount(answer, QStringLiteral("amount_charged"));
        purchase.currency = accountText(answer, "currency");
        return purchase;
    }
    if (flagOf(answer, "success") == true) {
        purchase.which = Case::changed;
        purchase.action = action();
        purchase.creditsAdded = accountAmount(answer, QStringLiteral("credits_added"));
        purchase.amountCharged = accountAmount(answer, QStringLiteral("amount_charged"));
        purchase.currency = accountText(answer, "currency");
        return purchase;
    }
    // Stands between the two "success" tests: success false together with a "payment_url" sends
    // the person to the browser to finish instead of reporting a failure.
    if (const auto payment = webPageLink(answer, "payment_url", false)) {
        purchase.which = Case::finishInBrowser;
        purchase.url = payment;
        return purchase;
    }
    const auto code = accountText(answer, "error_code");
    if (code == QStringLiteral("NO_PAYMENT_METHOD") || code == QStringLiteral("CARD_DECLINED")) {
        purchase.which = Case::needsCard;
        // The link may be missing; the outcome is still needsCard, with an empty url that callers
        // must check for.
        purchase.url = webPageLink(answer, "card_setup_url", false);
        // Here "error" is preferred and "note" is the fallback; the failed outcome below reads
        // them the other way round.
        purchase.message = accountText(answer, "error").value_or(accountText(answer, "note").value_or(QString()));
        return purchase;
    }
    // Needs a written false. With no "success" flag at all the answer fits nothing and the result
    // is empty.
    if (flagOf(answer, "success") == false) {
        purchase.which = Case::failed;
        purchase.message = accountText(answer, "note").value_or(accountText(answer, "error").value_or(QString()));
        return purchase;
    }
    return std::nullopt;
}

// The person's choice counts only while the service allows it; otherwise the interface language
// decides, and "usd" is the fallback.
QString checkoutCurrency(const CheckoutCurrencyInputs &inputs)
{
    if (inputs.choice && inputs.allowed.contains(*inputs.choice))
        return *inputs.choice;
    if (inputs.allowed.contains(QStringLiteral("rub")) && russianInterface(inputs.language))
        return QStringLiteral("rub");
    return QStringLiteral("usd");
}

// Starts from the currency in use, so the two functions must be given the same inputs. With
// language "en", region "RU", both currencies allowed and no choice, checkout uses "usd" and "rub"
// is offered; once "rub" is chosen, "usd" is offered back.
std::optional<QString> otherCheckoutCurrency(const CheckoutCurrencyInputs &inputs)
{
    if (isCurrency(checkoutCurrency(inputs), "rub"))
        return QStringLiteral("usd");
    // Wider than the rule in checkoutCurrency(): the region or the site domain is enough to offer
    // roubles, though only the language selects them unasked.
    const bool russian = inputs.systemRegion == QLatin1String("RU") || inputs.regionalSiteDomain
        || russianInterface(inputs.language);
    if (russian && inputs.allowed.contains(QStringLiteral("rub")))
        return QStringLiteral("rub");
    return std::nullopt;
}

QString subscriptionCurrency(const QStringList &allowed, const QString &language)
{
    return allowed.contains(QStringLiteral("rub")) && russianInterface(language) ? QStringLiteral("rub")
                                                                                 : QStringLiteral("usd");
}

} // namespace tessary
