// What a plan card and the current plan line write: the price block of each period, the button's title and when it
// can be pressed, badges and emphasis, the allowance rows with their video estimates, the subscription's status
// line, and the grid's columns.
#include "Tessary/billing/PlanCardTexts.h"
#include "Tessary/billing/WebPurchases.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tessary;

namespace {

// Checks by table the strings and flags that a plan card shows. Most tests build a plan with
// cardPlan, change the few fields that matter, then run each row of a local case table under
// SCOPED_TRACE, so a failure names its row. Expected values are complete English texts or whole
// structs, so a changed word, separator or rounding rule shows up here. The tests share only this
// language code and the two builders, and can run in any order.
const QString en = QStringLiteral("en");

// The yearly price per month is lower than the monthly one and a yearly total is set, so both
// periods have a note under the price unless a test removes it. Credits, allowances, relaxed
// models and features stay at their defaults; tests that need them set them on the returned copy.
SubscriptionPlan cardPlan(const char *action = "subscribe", bool popular = false)
{
    SubscriptionPlan plan;
    plan.id = QStringLiteral("creator");
    plan.name = QStringLiteral("Creator");
    plan.monthly = QStringLiteral("$20");
    plan.yearlyPerMonth = QStringLiteral("$16");
    plan.yearlyTotal = QStringLiteral("$192");
    plan.action = QString::fromLatin1(action);
    plan.popular = popular;
    return plan;
}

// The id is passed for the third field as well, since the rows are expected to take their wording
// from the id. What count measures depends on that id: 240 for grok-video reads as 4 minutes,
// while 15 for veo31-fast reads as 15 clips.
PlanAllowance cardAllowance(const char *id, qint64 count)
{
    return PlanAllowance{QStringLiteral("video"), QString::fromLatin1(id), QString::fromLatin1(id), std::nullopt, count};
}

} // namespace

TEST(PlanCardTexts, ThePriceBlockFollowsThePeriod)
{
    const SubscriptionPlan plan = cardPlan();
    SubscriptionPlan flat = plan;
    // With equal prices there is no saving to announce, so the monthly block must have no note.
    // Clearing the total takes away the yearly note too, which leaves just the price in both
    // periods.
    flat.yearlyPerMonth = flat.monthly;
    flat.yearlyTotal.clear();
    const struct {
        const char *what;
        SubscriptionPlan plan;
        bool yearly;
        PlanPriceBlock block;
    } cases[] = {
        {"monthly, cheaper yearly", plan, false, {QStringLiteral("$20"), QStringLiteral("$16 a month when paid yearly")}},
        {"yearly with its total", plan, true, {QStringLiteral("$16"), QStringLiteral("$192 once a year")}},
        {"monthly, the same yearly", flat, false, {QStringLiteral("$20"), std::nullopt}},
        {"yearly without a total", flat, true, {QStringLiteral("$20"), std::nullopt}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(planPriceBlock(each.plan, each.yearly, en), each.block);
    }
}

TEST(PlanCardTexts, ActionTitlesBadgesEmphasisAndEnabledButtons)
{
    // The badge and the emphasis are decided separately: a popular current plan shows "Your plan"
    // instead of "Most popular" but stays emphasised, and a recommended plan is emphasised without
    // any badge. Actions match by exact case, so "Upgrade" is treated like the unknown "gift":
    // both read "Subscribe" and can be pressed.
    const struct {
        const char *action;
        bool popular;
        bool recommended;
        QString title;
        PlanBadge badge;
        bool emphasised;
        bool enabledWhenIdle;
    } cases[] = {
        {"current", true, false, QStringLiteral("Your plan"), PlanBadge::yourPlan, true, false},
        {"current", false, false, QStringLiteral("Your plan"), PlanBadge::yourPlan, false, false},
        {"apple", true, false, QStringLiteral("Change where you subscribed"), PlanBadge::mostPopular, true, false},
        {"upgrade", false, true, QStringLiteral("Upgrade"), PlanBadge::none, true, true},
        {"downgrade", false, false, QStringLiteral("Switch"), PlanBadge::none, false, true},
        {"subscribe", true, false, QStringLiteral("Subscribe"), PlanBadge::mostPopular, true, true},
        {"Upgrade", false, false, QStringLiteral("Subscribe"), PlanBadge::none, false, true},
        {"gift", false, false, QStringLiteral("Subscribe"), PlanBadge::none, false, true},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.action);
        const SubscriptionPlan plan = cardPlan(each.action, each.popular);
        EXPECT_EQ(planActionTitle(plan, en), each.title);
        EXPECT_EQ(planBadge(plan), each.badge);
        EXPECT_EQ(planEmphasised(plan, each.recommended), each.emphasised);
        // Both flags false is the idle state, where the action alone decides: "current" and
        // "apple" cannot be pressed, the other actions can.
        EXPECT_EQ(planActionEnabled(plan, false, false), each.enabledWhenIdle);
        // Any purchase sent or awaited disables every button.
        EXPECT_FALSE(planActionEnabled(plan, true, false));
        EXPECT_FALSE(planActionEnabled(plan, false, true));
    }
    EXPECT_EQ(planBadgeText(PlanBadge::yourPlan, en), QStringLiteral("Your plan"));
    EXPECT_EQ(planBadgeText(PlanBadge::mostPopular, en), QStringLiteral("Most popular"));
    EXPECT_TRUE(planBadgeText(PlanBadge::none, en).isEmpty());
}

// Four plan buttons read four different things: which plan, and its price in the period chosen; the note under the
// price is the button's description.
TEST(PlanCardTexts, APlanButtonSaysWhichPlanAndItsPrice)
{
    // The yearly rows still speak a price per month, $16, and leave the $192 total to the
    // description. The joining words depend on the action: "to" after a verb, a comma after "Your
    // plan", a colon after the store text.
    const struct {
        const char *action;
        bool yearly;
        PlanActionSpeech speech;
    } cases[] = {
        {"subscribe", false, {QStringLiteral("Subscribe to Creator, $20 a month"), QStringLiteral("$16 a month when paid yearly")}},
        {"subscribe", true, {QStringLiteral("Subscribe to Creator, $16 a month"), QStringLiteral("$192 once a year")}},
        {"upgrade", false, {QStringLiteral("Upgrade to Creator, $20 a month"), QStringLiteral("$16 a month when paid yearly")}},
        {"downgrade", false, {QStringLiteral("Switch to Creator, $20 a month"), QStringLiteral("$16 a month when paid yearly")}},
        {"current", false, {QStringLiteral("Your plan, Creator, $20 a month"), QStringLiteral("$16 a month when paid yearly")}},
        {"apple", false, {QStringLiteral("Change where you subscribed: Creator, $20 a month"), QStringLiteral("$16 a month when paid yearly")}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.action);
        EXPECT_EQ(planActionSpeech(cardPlan(each.action), each.yearly, en), each.speech);
    }
    SubscriptionPlan unpriced = cardPlan();
    // With both prices empty the spoken name must end at the plan, without a dangling comma or "a
    // month".
    unpriced.monthly.clear();
    unpriced.yearlyPerMonth.clear();
    EXPECT_EQ(planActionSpeech(unpriced, false, en).name, QStringLiteral("Subscribe to Creator"));
}

TEST(PlanCardTexts, TheVideoEstimateComesFromTheGrokAllowanceElseFromTheRate)
{
    SubscriptionPlan plan = cardPlan();
    plan.creditsPerMonth = 10000;
    // Up to 120 s the estimate stays in seconds; above that it is cut down to whole minutes, so
    // 179 s reads 2 min, not 3. That row also has a rate, which would give 13 min, so it shows
    // that the allowance wins. From the rate: 10000 credits / 12.5 = 800 s, which is 13 whole
    // minutes. A rate of 0 gives no estimate, as there is nothing to divide by.
    const struct {
        qint64 grokSeconds;
        std::optional<double> rate;
        std::optional<QString> estimate;
    } cases[] = {
        {120, std::nullopt, QStringLiteral("≈ 120 s of video on Grok")},
        {121, std::nullopt, QStringLiteral("≈ 2 min of video on Grok")},
        {179, 12.5, QStringLiteral("≈ 2 min of video on Grok")},
        // No allowance (or none above 0): the credits at the Grok rate, 800 s.
        {0, 12.5, QStringLiteral("≈ 13 min of video on Grok")},
        {0, std::nullopt, std::nullopt},
        {0, 0.0, std::nullopt},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.grokSeconds);
        // The list is replaced for each row, so no earlier count remains. A count of 0 is an
        // allowance that is present but empty, and it must act like a missing one.
        plan.allowances = {cardAllowance("grok-video", each.grokSeconds)};
        EXPECT_EQ(planVideoEstimate(plan, each.rate, en), each.estimate);
    }
}

TEST(PlanCardTexts, AllowanceRowsLeaveOutWhatTheyHaveNoDataFor)
{
    SubscriptionPlan plan = cardPlan();
    // The Seedance note is worked out from these credits at the film rate passed below: 3000 / 10
    // = 300 s, or 5 min. The Grok figure beside it comes from the allowance, 240 s or 4 min, so no
    // Grok rate is needed.
    plan.creditsPerMonth = 3000;
    plan.allowances = {cardAllowance("grok-video", 240), cardAllowance("veo31-fast", 15),
        PlanAllowance{QStringLiteral("images"), QStringLiteral("nano-banana-2"), QStringLiteral("Nano"), {}, 1500}};
    plan.relaxed = {QStringLiteral("veo31-fast")};
    // "teleport" is a feature without a text and must be dropped silently: four features go in,
    // three checkmark rows come out, in the same order.
    plan.features = {QStringLiteral("HD"), QStringLiteral("styles"), QStringLiteral("teleport"), QStringLiteral("API")};
    const std::vector<PlanAllowanceLine> full = planAllowanceLines(plan, std::nullopt, 10.0, en);
    const std::vector<PlanAllowanceLine> expected{
        {QStringLiteral("sparkles"), QStringLiteral("3,000 credits every month"), true, {}},
        {QStringLiteral("film"), QStringLiteral("≈ 4 min of video on Grok"), false, QStringLiteral("≈ 5 min on Seedance 2.5")},
        {QStringLiteral("video"), QStringLiteral("≈ 15 Veo 3.1 clips of 8 s with sound"), false, {}},
        {QStringLiteral("photo"), QStringLiteral("≈ 1,500 Nano Banana 2 pictures"), false, {}},
        {QStringLiteral("infinity"), QStringLiteral("Veo 3.1 and Grok (up to 5 s): unlimited in the slow queue"), false, {}},
        {QStringLiteral("checkmark"), QStringLiteral("HD export"), false, {}},
        {QStringLiteral("checkmark"), QStringLiteral("Every style"), false, {}},
        {QStringLiteral("checkmark"), QStringLiteral("API access"), false, {}},
    };
    // Comparing the vectors also fixes the order of the rows, not just their content.
    EXPECT_EQ(full, expected);

    // No Grok figure: the plain video row at the film rate, without a Seedance line; no rate either: no video row.
    SubscriptionPlan bare = cardPlan();
    bare.creditsPerMonth = 1200;
    // Neither allowance may produce a row: the first has a count of 0, the second an id without a
    // text. The video row then comes from 1200 / 10 = 120 s, still written in seconds.
    bare.allowances = {cardAllowance("veo31-fast", 0), cardAllowance("other", 9)};
    const auto filmOnly = planAllowanceLines(bare, std::nullopt, 10.0, en);
    // Must stop the test on a wrong size, because the next line reads the second element.
    ASSERT_EQ(filmOnly.size(), 2u);
    EXPECT_EQ(filmOnly[1], (PlanAllowanceLine{QStringLiteral("film"), QStringLiteral("≈ 120 s of video"), false, {}}));
    EXPECT_EQ(planAllowanceLines(bare, std::nullopt, std::nullopt, en).size(), 1u);
}

TEST(PlanCardTexts, TheStatusLineJoinsPeriodDateAndStore)
{
    // Noon UTC keeps the calendar day the same in any zone less than twelve hours away, so the
    // expected dates don't hang on where the test runs.
    const QDateTime renews(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    const QDateTime ends(QDate(2026, 7, 14), QTime(12, 0), QTimeZone::utc());
    // An empty optional stands for a field the service did not send. The status is "active" in
    // every row, so "cancelled" in the expected text comes from an end date without a renewal
    // date. The manage fields keep their defaults, which the checks at the end of this test start
    // from.
    const auto subscription = [](std::optional<QString> period, std::optional<QDateTime> renewsAt,
                                  std::optional<QDateTime> endsAt, std::optional<QString> source) {
        AccountSubscription value;
        value.status = QStringLiteral("active");
        value.period = std::move(period);
        value.renewsAt = std::move(renewsAt);
        value.endsAt = std::move(endsAt);
        value.source = std::move(source);
        return value;
    };
    // When both dates are known the renewal date wins and the end date is not shown. Only the
    // "apple" source adds the store part; "web" and a missing source add nothing. Parts without
    // data leave no separator behind, and a period in another case, "Yearly", is left out rather
    // than shown as sent.
    const struct {
        const char *what;
        AccountSubscription subscription;
        QString text;
    } cases[] = {
        {"yearly, renewing", subscription(QStringLiteral("yearly"), renews, ends, QStringLiteral("web")),
            QStringLiteral("yearly · renews on May 1")},
        {"cancelled, another store", subscription(QStringLiteral("yearly"), {}, ends, QStringLiteral("apple")),
            QStringLiteral("yearly · cancelled, runs until July 14 · billed by another store")},
        {"monthly, renewing", subscription(QStringLiteral("monthly"), renews, {}, {}),
            QStringLiteral("monthly · renews on May 1")},
        {"nothing known", subscription({}, {}, {}, QStringLiteral("web")), QString()},
        {"a period in capitals", subscription(QStringLiteral("Yearly"), {}, {}, {}), QString()},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(subscriptionStatusText(each.subscription, en), each.text);
    }
    // The date in the interface language: day, then month name.
    EXPECT_TRUE(subscriptionStatusText(subscription({}, renews, {}, {}), QStringLiteral("de")).contains(QStringLiteral("1. Mai"))
        || subscriptionStatusText(subscription({}, renews, {}, {}), QStringLiteral("de")).contains(QStringLiteral("1 Mai")));

    AccountSubscription manage = subscription({}, {}, {}, {});
    EXPECT_FALSE(offersManage(manage));
    manage.managedInPortal = true;
    EXPECT_TRUE(offersManage(manage));
    // Switched off again so that the address alone has to make the offer appear; either one is
    // enough.
    manage.managedInPortal = false;
    manage.manageURL = QUrl(QStringLiteral("https://billing.example/manage"));
    EXPECT_TRUE(offersManage(manage));
}

TEST(PlanCardTexts, TheCurrentPlanIsNamedByItsKeyElseByTheSubscription)
{
    SubscriptionOffer offer;
    AccountSubscription current;
    current.status = QStringLiteral("active");
    current.plan = QStringLiteral("Gold tier");
    offer.current = current;
    EXPECT_EQ(currentPlanTitle(offer, en), QStringLiteral("Your plan: Gold tier"));
    // The subscription still says "Gold tier", so this shows that the key takes precedence once it
    // is set. The key is recognised in capitals too and gives the display name "Creator", although
    // the offer lists no plans to take a name from.
    offer.currentPlanKey = QStringLiteral("CREATOR");
    EXPECT_EQ(currentPlanTitle(offer, en), QStringLiteral("Your plan: Creator"));
}

TEST(PlanCardTexts, TheGridTakesAsManyColumnsOf196AsFit)
{
    // The widths sit on the edges of a 196 column with a gap of 12: four columns need 4 × 196 + 3
    // × 12 = 820, so 819 gives three, and two need 2 × 196 + 12 = 404, so 403 gives one. Three
    // would need 612, hence two at 600. A width too small for one column, even 0, still gives one.
    const struct {
        int width;
        int columns;
    } cases[] = {{880, 4}, {832, 4}, {820, 4}, {819, 3}, {600, 2}, {404, 2}, {403, 1}, {100, 1}, {0, 1}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.width);
        EXPECT_EQ(planGridColumns(each.width), each.columns);
    }
}
