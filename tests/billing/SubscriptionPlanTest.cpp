// The plans of the subscription offer: what drops a plan, the defaults of its fields, allowances in kind order with
// unusable items skipped, and the plan the sheet puts forward with and without a shortfall.
#include "Tessary/billing/WebPurchases.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {

// An empty result means the plan was dropped, so callers that expect a plan must send an id and a
// monthly display price before using the arrow.
std::optional<SubscriptionPlan> planOf(const char *json)
{
    return SubscriptionPlan::fromJSON(JSONValue::parse(QByteArray(json)));
}

// Builds the record directly, without the reading rules: the monthly price stays empty, which
// fromJSON would refuse. The recommendation cases below need just the id, the credits and the
// popular flag.
SubscriptionPlan offeredPlan(const char *id, double creditsPerMonth, bool popular = false)
{
    SubscriptionPlan plan;
    plan.id = QString::fromLatin1(id);
    plan.creditsPerMonth = creditsPerMonth;
    plan.popular = popular;
    return plan;
}

} // namespace

TEST(SubscriptionPlanReading, APlanNeedsAnIdAndAMonthlyDisplayPrice)
{
    // Each text breaks one requirement: the id is empty, missing or null; the price block is
    // missing or is a plain string; the display text is empty or replaced by an amount; or the
    // root is not an object. An amount alone is not enough, because the price is shown as the
    // service wrote it.
    for (const char *json : {R"({"plan":"","monthly":{"display":"$5"}})", R"({"monthly":{"display":"$5"}})",
             R"({"plan":"basic"})", R"({"plan":"basic","monthly":{"display":""}})", R"({"plan":"basic","monthly":"$5"})",
             R"({"plan":"basic","monthly":{"amount":5}})", R"({"plan":null,"monthly":{"display":"$5"}})", R"("basic")"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(planOf(json), std::nullopt);
    }

    // The least a plan needs; everything else takes its default.
    const auto bare = planOf(R"({"plan":"gold tier","monthly":{"display":"$5"}})");
    ASSERT_TRUE(bare);
    SubscriptionPlan expected;
    expected.id = QStringLiteral("gold tier");
    // Without a name the id is used with each word capitalised.
    expected.name = QStringLiteral("Gold Tier");
    expected.monthly = QStringLiteral("$5");
    // The yearly price per month falls back to the monthly price, while the yearly total stays
    // empty because nothing sent could supply it.
    expected.yearlyPerMonth = QStringLiteral("$5");
    // The whole record is compared, so a field that gained an unexpected value shows up here even
    // though no line names it.
    EXPECT_EQ(*bare, expected);
    EXPECT_EQ(bare->action, QStringLiteral("subscribe"));
    EXPECT_EQ(bare->yearlyTotal, QString());

    // A numeric id keeps its plain form: it goes back to the service.
    EXPECT_EQ(planOf(R"({"plan":12345,"monthly":{"display":"$5"}})")->id, QStringLiteral("12345"));
}

TEST(SubscriptionPlanReading, FieldsReadLeniently)
{
    const auto plan = planOf(R"({"plan":"creator","name":"Creator+","credits_per_month":"3000","popular":true,
        "features":["styles",4,null,{"x":1},"HD"],"approx_video_seconds":-12.9,
        "monthly":{"display":"1 990 ₽","amount":"1990"},"yearly":{"per_month_display":"1 590 ₽","total_display":"19 080 ₽"},
        "action":"upgrade","card":{"monthly_display":"$24"},"relaxed":["veo31-fast"]})");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->name, QStringLiteral("Creator+"));
    // A number sent as text is accepted when it is plain digits.
    EXPECT_EQ(plan->creditsPerMonth, 3000.0);
    EXPECT_TRUE(plan->popular);
    // Numbers in the list become text, null and objects are skipped, and the remaining items keep
    // their order.
    EXPECT_EQ(plan->features, (QStringList{QStringLiteral("styles"), QStringLiteral("4"), QStringLiteral("HD")}));
    // The fraction is cut toward zero, so -12.9 gives -12, and a negative value is kept.
    EXPECT_EQ(plan->approxVideoSeconds, -12);
    EXPECT_EQ(plan->monthly, QStringLiteral("1 990 ₽"));
    // The amount is read from its own field and not from the display text, whose spaces and
    // currency sign are kept as sent.
    EXPECT_EQ(plan->monthlyAmount, 1990.0);
    EXPECT_EQ(plan->yearlyPerMonth, QStringLiteral("1 590 ₽"));
    EXPECT_EQ(plan->yearlyTotal, QStringLiteral("19 080 ₽"));
    EXPECT_EQ(plan->action, QStringLiteral("upgrade"));
    EXPECT_EQ(plan->cardMonthly, QStringLiteral("$24"));
    // The card prices have no fallback: the yearly one stays absent although the card has a
    // monthly price.
    EXPECT_EQ(plan->cardYearlyPerMonth, std::nullopt);
    EXPECT_EQ(plan->relaxed, QStringList{QStringLiteral("veo31-fast")});

    // Unreadable numbers are absent (or 0 where the record has no absence), never a guess; flags are JSON Booleans.
    const auto loose = planOf(R"({"plan":"basic","name":"","credits_per_month":" 3000","popular":"true",
        "approx_video_seconds":"1e300","monthly":{"display":"$10","amount":"10 "},"yearly":{"total_display":"$96"},
        "action":"","card":"$12","features":"styles"})");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->name, QStringLiteral("Basic"));
    // The leading space makes the text unreadable, and this field has no absent state, so it
    // becomes 0. The trailing space in "10 " makes the monthly amount absent instead.
    EXPECT_EQ(loose->creditsPerMonth, 0.0);
    EXPECT_FALSE(loose->popular);
    EXPECT_EQ(loose->approxVideoSeconds, std::nullopt);
    EXPECT_EQ(loose->monthlyAmount, std::nullopt);
    // Fallbacks work field by field: this yearly block has a total but no price per month, so the
    // total is kept and the other takes the monthly "$10".
    EXPECT_EQ(loose->yearlyPerMonth, QStringLiteral("$10"));
    EXPECT_EQ(loose->yearlyTotal, QStringLiteral("$96"));
    EXPECT_EQ(loose->action, QStringLiteral("subscribe"));
    EXPECT_EQ(loose->cardMonthly, std::nullopt);
    // A single string is not treated as a list of one, just as the string sent as "card" above
    // gives no card price.
    EXPECT_TRUE(loose->features.isEmpty());
    EXPECT_EQ(planOf(R"({"plan":"b","credits_per_month":"nan","monthly":{"display":"$1","amount":"inf"}})")->monthlyAmount,
        std::nullopt);
}

TEST(SubscriptionPlanReading, AllowancesComeVideoPicturesLipSyncAndSkipUnusableItems)
{
    const auto plan = planOf(R"({"plan":"pro","monthly":{"display":"$50"},"includes":{
        "images":[{"id":"nano-banana-2","name":"Nano Banana 2","count":"1500"},
                  {"id":"no-name","count":3},{"id":"empty-name","name":"","count":3}],
        "music":[{"id":"songs","name":"Songs","count":3}],
        "lipsync":[{"id":"lipsync","name":"Lip sync","count":90.9,"note":""}],
        "video":[{"id":"grok-video","name":"Grok video","count":800,"note":"seconds"},
                 {"id":"negative","name":"Negative","count":-1},{"id":"tiny","name":"Tiny","count":-0.5},
                 {"id":"missing","name":"Missing"},{"id":"words","name":"Words","count":"many"},
                 {"id":"nan","name":"NaN","count":"nan"},{"id":"inf","name":"Inf","count":"inf"},
                 {"id":"huge","name":"Huge","count":1e300},{"name":"No id","count":1},"grok",
                 {"id":"veo31-fast","name":"Veo 3.1 Fast","count":0},{"id":"grok-video","name":"Second","count":1}]}})");
    ASSERT_TRUE(plan);
    // Kinds come out as video, images, lipsync although the JSON has them in another order, and
    // the music kind is left out. Within a kind the sent order stays, duplicates included. An item
    // needs an id, a name and a finite count of zero or more that fits. The sign is tested before
    // the fraction is cut: -0.5 would become 0 but is dropped, while 90.9 becomes 90. An empty
    // note stays an empty text, distinct from a missing one.
    const std::vector<PlanAllowance> expected{
        {QStringLiteral("video"), QStringLiteral("grok-video"), QStringLiteral("Grok video"), QStringLiteral("seconds"), 800},
        {QStringLiteral("video"), QStringLiteral("veo31-fast"), QStringLiteral("Veo 3.1 Fast"), std::nullopt, 0},
        {QStringLiteral("video"), QStringLiteral("grok-video"), QStringLiteral("Second"), std::nullopt, 1},
        {QStringLiteral("images"), QStringLiteral("nano-banana-2"), QStringLiteral("Nano Banana 2"), std::nullopt, 1500},
        {QStringLiteral("lipsync"), QStringLiteral("lipsync"), QStringLiteral("Lip sync"), QString(), 90},
    };
    EXPECT_EQ(plan->allowances, expected);
    // The lookup takes the first allowance with the id, compared exactly.
    EXPECT_EQ(plan->allowance(QStringLiteral("grok-video")), expected[0]);
    // Ids are matched with their letter case, so this spelling finds nothing.
    EXPECT_EQ(plan->allowance(QStringLiteral("Grok-Video")), std::nullopt);

    // Two wrong shapes: a list where the kinds should be, and an object where a kind's list should
    // be. Either one costs the allowances but not the plan.
    for (const char *includes : {R"("includes":[{"id":"a","name":"A","count":1}])", R"("includes":{"video":{"id":"a"}})"}) {
        SCOPED_TRACE(includes);
        // The fragment supplies its own key and value, so the opening part ends in a comma and the
        // closing brace is added last.
        const QByteArray json = QByteArray(R"({"plan":"p","monthly":{"display":"$1"},)") + includes + "}";
        EXPECT_TRUE(planOf(json.constData())->allowances.empty());
    }
}

TEST(SubscriptionRecommendation, TheSmallestPlanThatCoversTheShortfallElseTheLargestElseThePopularOne)
{
    SubscriptionOffer offer;
    // The largest plan comes first and two plans share the smallest size, so taking the first
    // plan, or the last of equals, would give a wrong id below.
    offer.plans = {offeredPlan("large", 300), offeredPlan("first-small", 100), offeredPlan("second-small", 100)};
    struct Case {
        std::optional<double> shortfall;
        std::optional<QString> plan;
    };
    // A plan covers a shortfall when its credits are equal or greater: 100 is met by a plan of
    // 100, but 100.5 needs the one of 300. At 1000 nothing covers it and the largest is taken. NaN
    // compares false with every number, so it also ends at the largest. Without a shortfall the
    // answer is none, because no plan here is marked popular.
    const Case cases[] = {
        {50.0, QStringLiteral("first-small")},
        {100.0, QStringLiteral("first-small")},
        {100.5, QStringLiteral("large")},
        {300.0, QStringLiteral("large")},
        {1000.0, QStringLiteral("large")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("large")},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shortfall ? std::to_string(*c.shortfall) : std::string("no shortfall"));
        EXPECT_EQ(offer.recommendedPlanID(c.shortfall), c.plan);
    }

    // Among equally large plans the first in offer order; without a shortfall the first popular one.
    offer.plans = {offeredPlan("a", 500), offeredPlan("b", 900, true), offeredPlan("c", 900, true)};
    // 5000 is beyond all three plans, and b and c tie at 900, so the earlier one wins.
    EXPECT_EQ(offer.recommendedPlanID(5000.0), QStringLiteral("b"));
    EXPECT_EQ(offer.recommendedPlanID(std::nullopt), QStringLiteral("b"));
    // An empty offer has no largest plan to fall back on, so even a shortfall gives no id.
    EXPECT_EQ(SubscriptionOffer().recommendedPlanID(10.0), std::nullopt);
    EXPECT_EQ(SubscriptionOffer().recommendedPlanID(std::nullopt), std::nullopt);
}
