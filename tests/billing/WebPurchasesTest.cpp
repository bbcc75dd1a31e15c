// Reading the web checkout's answers and choosing its currency: packs, the catalogue, the plans offer, the six
// purchase outcomes, and the currency tables.
#include "Tessary/billing/WebPurchases.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

JSONValue::Object webObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

TEST(WebCreditPackReading, PacksReadLenientlyAndSkipWhatHasNoId)
{
    struct Case {
        const char *json;
        std::optional<WebCreditPack> pack;
    };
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
    EXPECT_EQ(webCreditPackFromJSON(JSONValue(QStringLiteral("pack"))), std::nullopt);

    const WebCreditCatalogue catalogue = webCreditCatalogue(
        webObject(R"({"packs":[{"pack":"a"},7,{"pack":"b"}],"pricing_url":"HTTPS://vemaris.test/pricing"})"));
    ASSERT_EQ(catalogue.packs.size(), 2u);
    EXPECT_EQ(catalogue.packs[1].id, QStringLiteral("b"));
    // The pricing link takes only the exact scheme.
    EXPECT_EQ(catalogue.pricingURL, std::nullopt);
    EXPECT_EQ(webCreditCatalogue(webObject(R"({"pricing_url":"https://vemaris.test/pricing"})")).pricingURL,
        QUrl(QStringLiteral("https://vemaris.test/pricing")));
    EXPECT_TRUE(webCreditCatalogue(webObject(R"({"packs":{}})")).packs.empty());
}

TEST(SubscriptionReading, OfferReadsTheCurrentPlanKeys)
{
    const SubscriptionOffer offer = SubscriptionOffer::fromJSON(webObject(
        R"({"currency":"rub","discount_percent":"20","plans":[{"plan":"creator"}],
            "current":{"status":"trial","plan_key":"creator","is_trial":true,"pending_change":{"plan":"team","period":"yearly"}}})"));
    EXPECT_EQ(offer.currency, QStringLiteral("RUB"));
    EXPECT_EQ(offer.discountPercent, 20);
    EXPECT_EQ(offer.plans.size(), 1);
    ASSERT_TRUE(offer.current);
    EXPECT_EQ(offer.current->status, QStringLiteral("trial"));
    EXPECT_EQ(offer.currentPlanKey, QStringLiteral("creator"));
    EXPECT_TRUE(offer.currentIsTrial);
    EXPECT_EQ(offer.pendingChange, QStringLiteral("team:yearly"));
    EXPECT_EQ(SubscriptionOffer::fromJSON({}), SubscriptionOffer());
}

TEST(SubscriptionReading, PurchaseOutcomesInTheirOrder)
{
    using Case_ = SubscriptionPurchase::Case;
    struct Case {
        const char *json;
        std::optional<SubscriptionPurchase> outcome;
    };
    const auto purchase = [](Case_ which) {
        SubscriptionPurchase value;
        value.which = which;
        return value;
    };
    SubscriptionPurchase checkout = purchase(Case_::checkout);
    checkout.url = QUrl(QStringLiteral("HTTPS://pay.test/1"));
    checkout.provider = QStringLiteral("stripe");
    SubscriptionPurchase confirm = purchase(Case_::confirm);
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
    const Case cases[] = {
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

TEST(CheckoutCurrency, FollowsTheChoiceTheLanguageAndTheRegion)
{
    const QStringList both{QStringLiteral("usd"), QStringLiteral("rub")};
    struct Case {
        const char *name;
        CheckoutCurrencyInputs inputs;
        QString checkout;
        std::optional<QString> other;
    };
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
    EXPECT_EQ(subscriptionCurrency(both, QStringLiteral("ru")), QStringLiteral("rub"));
    EXPECT_EQ(subscriptionCurrency(both, QStringLiteral("en")), QStringLiteral("usd"));
    EXPECT_EQ(subscriptionCurrency({QStringLiteral("usd")}, QStringLiteral("ru")), QStringLiteral("usd"));
}
