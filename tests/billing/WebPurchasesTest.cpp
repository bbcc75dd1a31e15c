// Reading the web checkout's answers and choosing its currency: packs, the catalogue, the account's subscription,
// the plans offer, the six purchase outcomes, and the currency tables.
#include "Tessary/billing/WebPurchases.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <utility>
#include <vector>

using namespace tessary;

namespace {

// Parses a literal into an object. The result of asObject() is dereferenced unchecked, so the text
// must be a JSON object; arrays, plain values and malformed text do not belong here.
JSONValue::Object webObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

// Optional fields fall back when they cannot be read, while a pack without a usable id is dropped,
// since a purchase names its pack by that id.
TEST(WebCreditPackReading, PacksReadLenientlyAndSkipWhatHasNoId)
{
    struct Case {
        const char *json;
        std::optional<WebCreditPack> pack;
    };
    // Credits given as text are read as a number, a missing name falls back to the id, and the
    // numeric id 2 becomes the text "2". 12.9 seconds are cut to 12, not rounded to 13. "yes" does
    // not count as true, a price that is not an object gives an empty text, and 1e300 seconds is
    // too large for a whole number and is left out. An empty, null or absent id gives no pack.
    const Case cases[] = {
        {R"({"pack":"starter","credits":"500","price":{"display":"$5"}})",
            WebCreditPack{QStringLiteral("starter"), QStringLiteral("starter"), 500.0, false, QStringLiteral("$5"), {}, {}}},
        {R"({"pack":2,"name":"Two","popular":true,"approx_video_seconds":12.9,
             "includes":{"video":[{"id":"other","count":1},"x",{"id":"grok-video","count":40}]}})",
            WebCreditPack{QStringLiteral("2"), QStringLiteral("Two"), std::nullopt, true, QString(), 12, 40}},
        {R"({"pack":"p","popular":"yes","price":"$5","includes":{"video":[{"id":"other","count":1}]},
             "approx_video_seconds":"1e300"})",
            WebCreditPack{QStringLiteral("p"), QStringLiteral("p"), std::nullopt, false, QString(), {}, {}}},
        {R"({"pack":""})", std::nullopt},
        {R"({"pack":null,"name":"x"})", std::nullopt},
        {R"({"name":"x"})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(webCreditPackFromJSON(JSONValue::parse(QByteArray(c.json))), c.pack);
    }
    // A bare text is not a pack, even where it could pass for an id.
    EXPECT_EQ(webCreditPackFromJSON(JSONValue(QStringLiteral("pack"))), std::nullopt);

    const WebCreditCatalogue catalogue = webCreditCatalogue(
        webObject(R"({"packs":[{"pack":"a"},7,{"pack":"b"}],"pricing_url":"HTTPS://vemaris.test/pricing"})"));
    // The 7 between the two packs is skipped without ending the list, and the order of the others
    // is kept.
    ASSERT_EQ(catalogue.packs.size(), 2u);
    EXPECT_EQ(catalogue.packs[1].id, QStringLiteral("b"));
    // The pricing link takes only the exact scheme.
    EXPECT_EQ(catalogue.pricingURL, std::nullopt);
    EXPECT_EQ(webCreditCatalogue(webObject(R"({"pricing_url":"https://vemaris.test/pricing"})")).pricingURL,
        QUrl(QStringLiteral("https://vemaris.test/pricing")));
    // An object where the list should be reads as no packs, not as an error.
    EXPECT_TRUE(webCreditCatalogue(webObject(R"({"packs":{}})")).packs.empty());
}

TEST(SubscriptionReading, ASubscriptionNeedsAnAcceptedStatusAndReadsNumbersDatesAndLinksStrictly)
{
    // fromJSON takes a pointer so that an absent member, nullptr, can be told from a JSON null;
    // both read as no subscription. The parsed value is a local that outlives the call.
    const auto read = [](const char *json) {
        const JSONValue value = JSONValue::parse(QByteArray(json));
        return AccountSubscription::fromJSON(&value);
    };
    // Only the two statuses, exactly as written.
    for (const char *json : {R"({"status":"trial","plan":"pro"})", R"({"status":"Active"})", R"({"plan":"pro"})",
             R"({"status":true})", R"("active")", R"(null)"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(read(json), std::nullopt);
    }
    EXPECT_EQ(AccountSubscription::fromJSON(nullptr), std::nullopt);
    // Canceled is the other accepted status besides active. With nothing else given, every
    // remaining field must equal its default.
    EXPECT_EQ(read(R"({"status":"canceled"})"), (AccountSubscription{QStringLiteral("canceled")}));

    // Every field at once. The two dates are written in different zones: 13:00:00.250 at +03:00 is
    // 10:00:00.250 in UTC, a quarter of a second after renews_at.
    const auto full = read(R"({"status":"active","plan":"Creator","period":"yearly","amount":"12.5","currency":"eur",
        "renews_at":"2025-04-01T10:00:00Z","ends_at":"2025-04-01T13:00:00.250+03:00","source":"apple",
        "manage":{"via":"stripe_portal","url":"https://vemaris.test/portal"}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->plan, QStringLiteral("Creator"));
    EXPECT_EQ(full->period, QStringLiteral("yearly"));
    EXPECT_EQ(full->amount, 12.5);
    // A subscription's currency keeps its case (an offer's is upper-cased).
    EXPECT_EQ(full->currency, QStringLiteral("eur"));
    EXPECT_EQ(full->renewsAt, QDateTime(QDate(2025, 4, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(full->endsAt, QDateTime(QDate(2025, 4, 1), QTime(10, 0, 0, 250), QTimeZone::utc()));
    // QDateTime compares moments in time, so the equality above would also hold for a value kept
    // at +03:00. The stored zone needs this check of its own.
    EXPECT_EQ(full->endsAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(full->source, QStringLiteral("apple"));
    EXPECT_EQ(full->manageURL, QUrl(QStringLiteral("https://vemaris.test/portal")));
    EXPECT_TRUE(full->managedInPortal);

    // Amounts: a number or a whole C-locale numeric text; dates: internet date-times only; the manage link: exactly
    // "https"; the portal only by its "via".
    struct Case {
        const char *member;
        std::optional<double> amount;
        bool date;
        bool manageURL;
        bool portal;
    };
    // Spaces around a number, an empty text, a comma as decimal sign and a boolean all leave the
    // amount empty. A date needs both a time and a zone, so a bare day, a time without an offset
    // and a number of seconds are refused. The link and the portal flag are read apart: either can
    // be present without the other, and only inside the manage object.
    const Case cases[] = {
        {R"("amount":12.5)", 12.5, false, false, false},
        {R"("amount":" 12")", std::nullopt, false, false, false},
        {R"("amount":"12 ")", std::nullopt, false, false, false},
        {R"("amount":"")", std::nullopt, false, false, false},
        {R"("amount":true)", std::nullopt, false, false, false},
        {R"("amount":"1,5")", std::nullopt, false, false, false},
        {R"("renews_at":"2025-04-01T10:00:00.250Z")", std::nullopt, true, false, false},
        {R"("renews_at":"2025-04-01T10:00:00+03:00")", std::nullopt, true, false, false},
        {R"("renews_at":"2025-04-01")", std::nullopt, false, false, false},
        {R"("renews_at":"2025-04-01T10:00:00")", std::nullopt, false, false, false},
        {R"("renews_at":1743501600)", std::nullopt, false, false, false},
        {R"("manage":{"via":"stripe_portal"})", std::nullopt, false, false, true},
        {R"("manage":{"url":"https://vemaris.test/m"})", std::nullopt, false, true, false},
        {R"("manage":{"url":"HTTPS://vemaris.test/m","via":"portal"})", std::nullopt, false, false, false},
        {R"("manage":{"url":"http://vemaris.test/m"})", std::nullopt, false, false, false},
        {R"("manage":"https://vemaris.test/m")", std::nullopt, false, false, false},
        {R"("manage_url":"https://vemaris.test/m","managed_on_web":true)", std::nullopt, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        // The status always comes first and is valid, so a bad member can empty only its own field
        // and never the whole subscription, which the fatal check below depends on.
        const QByteArray json = QByteArray(R"({"status":"active",)") + c.member + "}";
        const auto subscription = read(json.constData());
        ASSERT_TRUE(subscription);
        EXPECT_EQ(subscription->amount, c.amount);
        EXPECT_EQ(subscription->renewsAt.has_value(), c.date);
        EXPECT_EQ(subscription->manageURL.has_value(), c.manageURL);
        EXPECT_EQ(subscription->managedInPortal, c.portal);
    }
}

TEST(SubscriptionReading, OfferReadsPlansAndTheCurrentPlanKeysWhateverTheStatus)
{
    const SubscriptionOffer offer = SubscriptionOffer::fromJSON(webObject(
        R"({"currency":"rub","discount_percent":"20","plans":[{"plan":"creator","monthly":{"display":"1 990 ₽"}},
             {"plan":"legacy"},"basic",{"plan":"pro","monthly":{"display":"4 990 ₽"}}],
            "current":{"status":"trial","plan_key":"creator","is_trial":true,"pending_change":{"plan":"team","period":"yearly"}},
            "pricing_url":"https://vemaris.test/pricing"})"));
    EXPECT_EQ(offer.currency, QStringLiteral("RUB"));
    EXPECT_EQ(offer.discountPercent, 20);
    // Four entries come in and two remain: legacy has no monthly price and "basic" is not an
    // object. The others keep their order.
    ASSERT_EQ(offer.plans.size(), 2u);
    EXPECT_EQ(offer.plans[0].id, QStringLiteral("creator"));
    EXPECT_EQ(offer.plans[1].id, QStringLiteral("pro"));
    // A trial is no subscription, but its plan key, trial flag and pending change still count.
    EXPECT_EQ(offer.current, std::nullopt);
    EXPECT_EQ(offer.currentPlanKey, QStringLiteral("creator"));
    EXPECT_TRUE(offer.currentIsTrial);
    EXPECT_EQ(offer.pendingChange, QStringLiteral("team:yearly"));
    EXPECT_EQ(offer.pricingURL, QUrl(QStringLiteral("https://vemaris.test/pricing")));
    // An empty object must equal a default offer, so an absent currency reads as USD and not as an
    // empty text.
    EXPECT_EQ(SubscriptionOffer::fromJSON({}), SubscriptionOffer());
    EXPECT_EQ(SubscriptionOffer().currency, QStringLiteral("USD"));

    // The same reader with awkward types. The number 7 becomes the text "7", a discount of "12 "
    // with its trailing space counts as 0, and plans given as an object read as none.
    const SubscriptionOffer active = SubscriptionOffer::fromJSON(webObject(
        R"({"currency":7,"discount_percent":"12 ","plans":{"plan":"x"},"pricing_url":"HTTPS://vemaris.test/pricing",
            "current":{"status":"active","plan":"Pro","plan_key":12345,"is_trial":"true","pending_change":{"period":"yearly"}}})"));
    EXPECT_EQ(active.currency, QStringLiteral("7"));
    EXPECT_EQ(active.discountPercent, 0);
    EXPECT_TRUE(active.plans.empty());
    ASSERT_TRUE(active.current);
    EXPECT_EQ(active.current->plan, QStringLiteral("Pro"));
    // A numeric plan key stays comparable with plan ids, whatever the locale groups digits with.
    EXPECT_EQ(active.currentPlanKey, QStringLiteral("12345"));
    // Only a real boolean sets the flag; the text "true" does not.
    EXPECT_FALSE(active.currentIsTrial);
    // A period without a plan names nothing to change to, so there is no pending change.
    EXPECT_EQ(active.pendingChange, std::nullopt);
    // The scheme must be written in lower case. QUrl lower-cases the scheme while parsing, so such
    // a check has to look at the raw text.
    EXPECT_EQ(active.pricingURL, std::nullopt);

    // The pending change: text, a plan alone, or a plan with its period.
    for (const auto &[pending, text] : std::vector<std::pair<const char *, std::optional<QString>>>{
             {R"("basic")", QStringLiteral("basic")}, {R"({"plan":"basic"})", QStringLiteral("basic")},
             {R"(true)", QStringLiteral("true")}, {R"(["basic"])", std::nullopt}, {R"(null)", std::nullopt}}) {
        SCOPED_TRACE(pending);
        // Kept in a named array so that the pointer given to webObject stays valid through the
        // parse.
        const QByteArray json = QByteArray(R"({"current":{"pending_change":)") + pending + "}}";
        EXPECT_EQ(SubscriptionOffer::fromJSON(webObject(json.constData())).pendingChange, text);
    }
}

// An answer can carry signs of several outcomes at once, so the order in which they are tested
// decides. The rows show a usable checkout link winning over success, a confirmation request
// winning over success, and an unusable link falling through to what follows.
TEST(SubscriptionReading, PurchaseOutcomesInTheirOrder)
{
    using Case_ = SubscriptionPurchase::Case;
    // A row of the table. The name hides nothing needed here, because the outcome enum is reached
    // through the alias Case_.
    struct Case {
        const char *json;
        std::optional<SubscriptionPurchase> outcome;
    };
    // Sets only the kind of outcome and leaves the other fields at their defaults. Whole values
    // are compared below, so a field filled in by mistake fails as surely as an absent one.
    const auto purchase = [](Case_ which) {
        SubscriptionPurchase value;
        value.which = which;
        return value;
    };
    SubscriptionPurchase checkout = purchase(Case_::checkout);
    // Purchase links accept the scheme in any case, unlike the pricing and manage links above.
    // QUrl stores it in lower case, so both spellings compare equal.
    checkout.url = QUrl(QStringLiteral("HTTPS://pay.test/1"));
    // The provider expected when the answer names none; the row that does name one uses
    // checkoutElsewhere.
    checkout.provider = QStringLiteral("stripe");
    SubscriptionPurchase confirm = purchase(Case_::confirm);
    // An absent action reads as an upgrade, for a confirmation and for a completed change alike.
    confirm.action = QStringLiteral("upgrade");
    SubscriptionPurchase changed = purchase(Case_::changed);
    changed.action = QStringLiteral("downgrade");
    changed.creditsAdded = 1000;
    changed.currency = QStringLiteral("usd");
    SubscriptionPurchase finish = purchase(Case_::finishInBrowser);
    finish.url = QUrl(QStringLiteral("https://pay.test/2"));
    SubscriptionPurchase card = purchase(Case_::needsCard);
    card.message = QStringLiteral("Add a card.");
    SubscriptionPurchase failed = purchase(Case_::failed);
    // The variants below are copies, so each starts from the fields its base has at that point.
    // Changing a base changes the expectations derived from it too.
    SubscriptionPurchase checkoutElsewhere = checkout;
    checkoutElsewhere.provider = QStringLiteral("yookassa");
    SubscriptionPurchase confirmWithNote = confirm;
    confirmWithNote.action = QStringLiteral("downgrade");
    confirmWithNote.message = QStringLiteral("Applies at renewal.");
    SubscriptionPurchase confirmWithAmount = confirm;
    confirmWithAmount.message = QStringLiteral("You pay the difference today.");
    // A confirmation takes this from "amount", whereas a completed change takes it from
    // "amount_charged".
    confirmWithAmount.amountCharged = 12.5;
    confirmWithAmount.currency = QStringLiteral("usd");
    // The matching answer also sends credits_added as " 1000"; the leading space makes it
    // unreadable, so creditsAdded stays empty here.
    SubscriptionPurchase charged = purchase(Case_::changed);
    charged.action = QStringLiteral("upgrade");
    charged.amountCharged = 12.5;
    SubscriptionPurchase finishAnyCase = purchase(Case_::finishInBrowser);
    finishAnyCase.url = QUrl(QStringLiteral("HTTPS://pay.test/3"));
    SubscriptionPurchase cardPage = purchase(Case_::needsCard);
    cardPage.url = QUrl(QStringLiteral("https://pay.test/card"));
    // When an answer has both an error and a note, the error is the message shown. The note is
    // used only when there is no error.
    cardPage.message = QStringLiteral("No card on file.");
    SubscriptionPurchase refused = purchase(Case_::failed);
    refused.message = QStringLiteral("Not now.");
    // Flags must be real booleans: "true" does not ask for confirmation, and "false" is no
    // refusal, so that answer has no outcome. The card codes match only in upper case, which is
    // why card_declined ends as a plain failure. An http card page is dropped while the needs-card
    // outcome stays, and an ftp payment link leaves nothing to act on.
    const Case cases[] = {
        {R"({"checkout_url":"HTTPS://pay.test/1","provider":"yookassa"})", checkoutElsewhere},
        {R"({"confirm_required":true,"action":"downgrade","note":"Applies at renewal.","success":true})", confirmWithNote},
        {R"({"confirm_required":true,"note":"You pay the difference today.","amount":"12.5","currency":"usd"})",
            confirmWithAmount},
        {R"({"success":true,"amount_charged":"12.5","credits_added":" 1000"})", charged},
        {R"({"payment_url":"HTTPS://pay.test/3"})", finishAnyCase},
        {R"({"error_code":"NO_PAYMENT_METHOD","card_setup_url":"https://pay.test/card","error":"No card on file.","note":"n"})",
            cardPage},
        {R"({"error_code":"CARD_DECLINED","card_setup_url":"http://pay.test/card","note":"Add a card."})", card},
        {R"({"success":false,"error":"Not now."})", refused},
        {R"({"success":"false","error":"Not now."})", std::nullopt},
        {R"({"checkout_url":"HTTPS://pay.test/1","success":true})", checkout},
        {R"({"checkout_url":"http://pay.test/1","confirm_required":true})", confirm},
        {R"({"confirm_required":"true","success":true,"action":"downgrade","credits_added":"1000","currency":"usd"})", changed},
        {R"({"payment_url":"https://pay.test/2","success":"maybe"})", finish},
        {R"({"error_code":"CARD_DECLINED","note":"Add a card."})", card},
        {R"({"error_code":"card_declined","success":false})", failed},
        {R"({"success":false})", failed},
        {R"({})", std::nullopt},
        {R"({"payment_url":"ftp://pay.test/2"})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(SubscriptionPurchase::fromJSON(webObject(c.json)), c.outcome);
    }
}

// Two questions are answered from the same inputs: which currency the checkout uses, and which
// other one, if any, the switch offers.
TEST(CheckoutCurrency, FollowsTheChoiceTheLanguageAndTheRegion)
{
    const QStringList both{QStringLiteral("usd"), QStringLiteral("rub")};
    // The inputs are, in order, the currencies the service allows, the person's choice, the
    // interface language, the region, and whether the regional site is used.
    struct Case {
        const char *name;
        CheckoutCurrencyInputs inputs;
        QString checkout;
        std::optional<QString> other;
    };
    // An allowed choice wins; without one, a Russian interface gets rub and others usd. Region and
    // site do not alter the checkout itself, they only let an English interface switch to rub. A
    // currency the service does not allow is never used or offered: with usd alone, a rub choice,
    // a Russian interface and the RU region together still give usd and no switch.
    const Case cases[] = {
        {"Russian interface, no choice", {both, std::nullopt, QStringLiteral("ru-RU"), QStringLiteral("DE"), false},
            QStringLiteral("rub"), QStringLiteral("usd")},
        {"Russian interface, usd picked", {both, QStringLiteral("usd"), QStringLiteral("ru"), QStringLiteral("DE"), false},
            QStringLiteral("usd"), QStringLiteral("rub")},
        {"English interface, region RU", {both, std::nullopt, QStringLiteral("en"), QStringLiteral("RU"), false},
            QStringLiteral("usd"), QStringLiteral("rub")},
        {"English interface, regional site", {both, std::nullopt, QStringLiteral("en"), QStringLiteral("US"), true},
            QStringLiteral("usd"), QStringLiteral("rub")},
        {"English elsewhere", {both, std::nullopt, QStringLiteral("en"), QStringLiteral("US"), false},
            QStringLiteral("usd"), std::nullopt},
        {"rub not allowed", {{QStringLiteral("usd")}, QStringLiteral("rub"), QStringLiteral("ru"), QStringLiteral("RU"), true},
            QStringLiteral("usd"), std::nullopt},
        {"a choice no longer allowed is ignored", {both, QStringLiteral("eur"), QStringLiteral("en"), QStringLiteral("US"), false},
            QStringLiteral("usd"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkoutCurrency(c.inputs), c.checkout);
        EXPECT_EQ(otherCheckoutCurrency(c.inputs), c.other);
    }
    // Subscriptions take only the allowed list and the language. An earlier choice for credit
    // packs and the region have no say, and rub again gives way to usd when it is not allowed.
    EXPECT_EQ(subscriptionCurrency(both, QStringLiteral("ru")), QStringLiteral("rub"));
    EXPECT_EQ(subscriptionCurrency(both, QStringLiteral("en")), QStringLiteral("usd"));
    EXPECT_EQ(subscriptionCurrency({QStringLiteral("usd")}, QStringLiteral("ru")), QStringLiteral("usd"));
}
