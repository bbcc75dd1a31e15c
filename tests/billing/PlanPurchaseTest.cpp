// The plans sheet's purchase flow without a screen, over the credits feature and a scripted buy_subscription: how a
// plan's button routes by currency, period and action and what each request carries, what each answer does, the wait
// for a browser payment on a test clock, and a checkout that answers after the sheet closed.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/PlanPurchase.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

const char *kUsdOffer = R"({"currency":"usd","plans":[
    {"plan":"basic","name":"Basic","monthly":{"display":"$10"},"yearly":{"per_month_display":"$8"},"action":"subscribe"},
    {"plan":"pro","monthly":{"display":"$50"},"action":"upgrade"},
    {"plan":"lite","monthly":{"display":"$5"},"action":"downgrade"},
    {"plan":"creator","monthly":{"display":"$20"},"action":"current"},
    {"plan":"store","monthly":{"display":"$30"},"action":"apple"}],
  "current":{"status":"active","plan":"Creator","plan_key":"creator"}})";

const char *kRubOffer = R"({"currency":"rub","plans":[
    {"plan":"basic","name":"Basic","monthly":{"display":"990 ₽"},"yearly":{"per_month_display":"790 ₽"},
     "card":{"monthly_display":"$12","yearly_per_month_display":"$10"}},
    {"plan":"pro","monthly":{"display":"4 990 ₽"},"action":"downgrade"}],
  "current":{"status":"active","plan_key":"creator"}})";

QByteArray withPlanKey(const char *key)
{
    return QByteArray(R"({"currency":"usd","plans":[],"current":{"status":"active","plan_key":")") + key + "\"}}";
}

// The service's terms for the upgrade to Pro, answered to its unconfirmed request.
const char *kProTerms = R"({"confirm_required":true,"note":"You pay the difference today.","amount":12,"currency":"USD"})";

// The credits feature with buy_subscription listed: the offer, the terms of an unconfirmed change and the answer to a
// plan are scripted apart, every page handed to the browser is recorded, and a request can be held until the test
// lets it answer.
struct PlanFixture : CreditsFixture {
    explicit PlanFixture(bool manualTime = false)
        : CreditsFixture(storyboardConfiguration(), manualTime)
    {
        offer({tool("buy_subscription")});
        server.handlers[QStringLiteral("buy_subscription")] = [this](const StoryboardToolCall &call) {
            if (const auto plan = call.arguments.find(QStringLiteral("plan")); plan != call.arguments.end()) {
                const auto confirm = call.arguments.find(QStringLiteral("confirm"));
                const auto terms = termsAnswers.find(plan->second.asString().value_or(QString()));
                if ((confirm == call.arguments.end() || confirm->second != JSONValue(true)) && terms != termsAnswers.end())
                    return jsonResult(terms->second.constData());
                return jsonResult(purchaseAnswer.constData());
            }
            ++offerReads;
            if (failOfferReads)
                return textResult(QStringLiteral("The offer is not available."), true);
            return jsonResult(offerAnswer.constData());
        };
        server.handlers[QStringLiteral("account_profile")] = [this](const StoryboardToolCall &) {
            ++profileReads;
            if (failProfileReads)
                return textResult(QStringLiteral("The account is not available."), true);
            return jsonResult(profileAnswer(profileReads).constData());
        };
        credits->openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        auto scripted = projects->callTool;
        projects->callTool = [this, scripted](std::shared_ptr<MCPClient> client, StoryboardToolCall call,
                                 CancellationToken token) -> QCoro::Task<MCPCallResult> {
            if (hold && call.name == QLatin1String("buy_subscription") && call.arguments.count(QStringLiteral("plan"))) {
                const Completion<> held = *hold;
                co_await held.wait();
            }
            if (loseAnswers && call.name == QLatin1String("buy_subscription") && call.arguments.count(QStringLiteral("plan"))) {
                --loseAnswers;
                throw std::runtime_error("connection lost");
            }
            co_return co_await scripted(std::move(client), std::move(call), std::move(token));
        };
    }

    // The sheet's flow, opened, with the offer read.
    PlanPurchase &openSheet(const char *offerJSON = kUsdOffer)
    {
        offerAnswer = offerJSON;
        purchase = std::make_unique<PlanPurchase>(*model);
        purchase->open();
        EXPECT_TRUE(waitUntil([&] { return !purchase->loading(); }));
        return *purchase;
    }

    [[nodiscard]] const SubscriptionPlan &plan(const char *id) const
    {
        for (const SubscriptionPlan &each : purchase->offer()->plans) {
            if (each.id == QLatin1String(id))
                return each;
        }
        throw std::logic_error("no such plan");
    }

    // The arguments of every buy_subscription request for a plan, in order.
    [[nodiscard]] std::vector<JSONValue::Object> purchases() const
    {
        std::vector<JSONValue::Object> sent;
        for (const StoryboardToolCall &call : server.calls) {
            if (call.name == QLatin1String("buy_subscription") && call.arguments.count(QStringLiteral("plan")))
                sent.push_back(call.arguments);
        }
        return sent;
    }

    // The upgrade's button pressed: its terms asked, its question up.
    void askUpgrade(const char *id = "pro")
    {
        purchase->planAction(plan(id));
        EXPECT_TRUE(waitUntil([&] { return purchase->confirmingChange().has_value(); }));
    }

    void settle() const
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    QByteArray offerAnswer = kUsdOffer;
    QByteArray purchaseAnswer = R"({"success":false,"note":"Not now."})";
    // Plan id → the answer to its unconfirmed request (the terms of an upgrade).
    std::map<QString, QByteArray> termsAnswers{{QStringLiteral("pro"), kProTerms}};
    std::function<QByteArray(int read)> profileAnswer = [](int) { return QByteArray(R"({"credits":{"balance":50}})"); };
    int offerReads = 0;
    int profileReads = 0;
    std::vector<QUrl> opened;
    std::optional<Completion<>> hold;
    // How many of the next plan requests throw instead of answering.
    int loseAnswers = 0;
    bool failOfferReads = false;
    bool failProfileReads = false;
    std::unique_ptr<PlanPurchase> purchase;
};

JSONValue::Object request(const char *plan, const char *period, std::optional<const char *> method = std::nullopt,
    bool confirm = false)
{
    JSONValue::Object sent{{QStringLiteral("plan"), JSONValue(QString::fromLatin1(plan))},
        {QStringLiteral("period"), JSONValue(QString::fromLatin1(period))},
        {QStringLiteral("currency"), JSONValue(QStringLiteral("usd"))}};
    if (method)
        sent.emplace(QStringLiteral("method"), JSONValue(QString::fromLatin1(*method)));
    if (confirm)
        sent.emplace(QStringLiteral("confirm"), JSONValue(true));
    return sent;
}

} // namespace

TEST(PlanPurchase, APlansButtonRoutesByCurrencyAndActionAndSendsThePeriodMethodAndConfirmation)
{
    enum class Answer { none, firstMethod, secondMethod, cancel, confirm, refuse };
    struct Case {
        const char *name;
        const char *offer;
        bool yearly;
        const char *plan;
        bool asksMethod;
        bool asksConfirmation;
        Answer answer;
        std::vector<JSONValue::Object> sent;
    };
    const Case cases[] = {
        {"another currency buys at once", kUsdOffer, false, "basic", false, false, Answer::none,
            {request("basic", "monthly")}},
        {"yearly is sent as the period", kUsdOffer, true, "basic", false, false, Answer::none,
            {request("basic", "yearly")}},
        {"roubles ask for the method: Russian card", kRubOffer, false, "basic", true, false, Answer::firstMethod,
            {request("basic", "monthly", "tbank")}},
        {"roubles ask for the method: international card, yearly", kRubOffer, true, "basic", true, false,
            Answer::secondMethod, {request("basic", "yearly", "card")}},
        {"the method question cancelled sends nothing", kRubOffer, false, "basic", true, false, Answer::cancel, {}},
        {"an upgrade asks the service's terms, then is confirmed", kUsdOffer, false, "pro", false, true, Answer::confirm,
            {request("pro", "monthly"), request("pro", "monthly", std::nullopt, true)}},
        {"a refused upgrade sends only the ask for its terms", kUsdOffer, false, "pro", false, true, Answer::refuse,
            {request("pro", "monthly")}},
        {"a downgrade on a rouble offer is confirmed, not asked for a method", kRubOffer, true, "pro", false, true,
            Answer::confirm, {request("pro", "yearly", std::nullopt, true)}},
        {"a refused confirmation sends nothing", kUsdOffer, false, "lite", false, true, Answer::refuse, {}},
        {"the current plan does nothing", kUsdOffer, false, "creator", false, false, Answer::none, {}},
        {"a plan of the store does nothing", kUsdOffer, false, "store", false, false, Answer::none, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlanFixture fixture;
        PlanPurchase &purchase = fixture.openSheet(c.offer);
        purchase.setYearly(c.yearly);
        purchase.planAction(fixture.plan(c.plan));
        EXPECT_EQ(purchase.choosingCard().has_value(), c.asksMethod);
        if (c.asksConfirmation)
            EXPECT_TRUE(waitUntil([&] { return purchase.confirmingChange().has_value(); }));
        else
            EXPECT_FALSE(purchase.confirmingChange());
        if (c.asksMethod) {
            const auto choices = planPaymentChoices(*purchase.choosingCard(), c.yearly, purchase.language());
            const std::optional<QString> method = c.answer == Answer::firstMethod ? choices[0].method
                : c.answer == Answer::secondMethod                                 ? choices[1].method
                                                                                   : std::nullopt;
            purchase.choosePaymentMethod(method);
        }
        if (c.asksConfirmation)
            purchase.answerChange(c.answer == Answer::confirm);
        EXPECT_TRUE(waitUntil([&] { return !purchase.working(); }));
        fixture.settle();
        EXPECT_FALSE(purchase.choosingCard());
        EXPECT_FALSE(purchase.confirmingChange());
        EXPECT_EQ(fixture.purchases(), c.sent);
    }
}

TEST(PlanPurchase, TheQuestionsAndTheOutcomeReadAsThePlanAndTheAnswerSay)
{
    const QString en = QStringLiteral("en");
    SubscriptionPlan basic;
    basic.id = QStringLiteral("basic");
    basic.name = QStringLiteral("Basic");
    basic.monthly = QStringLiteral("990 ₽");
    basic.yearlyPerMonth = QStringLiteral("790 ₽");
    SubscriptionPlan withCard = basic;
    withCard.cardMonthly = QStringLiteral("$12");
    withCard.cardYearlyPerMonth = QStringLiteral("$10");
    using Choices = std::vector<PlanPaymentChoice>;
    const PlanPaymentChoice cancel{QStringLiteral("Cancel"), std::nullopt};
    EXPECT_EQ(planPaymentChoices(basic, false, en),
        (Choices{{QStringLiteral("Russian card or SBP · 990 ₽ a month"), QStringLiteral("tbank")}, cancel}));
    EXPECT_EQ(planPaymentChoices(withCard, true, en),
        (Choices{{QStringLiteral("Russian card or SBP · 790 ₽ a month"), QStringLiteral("tbank")},
            {QStringLiteral("International card · $10 a month"), QStringLiteral("card")}, cancel}));

    SubscriptionPlan pro;
    pro.id = QStringLiteral("pro");
    pro.name = QStringLiteral("Pro plan");
    pro.action = QStringLiteral("upgrade");
    SubscriptionPlan lite;
    lite.id = QStringLiteral("lite");
    lite.name = QStringLiteral("Lite");
    lite.action = QStringLiteral("downgrade");
    // A known plan key takes its own display name; another key the service's name.
    EXPECT_EQ(planChangeTitle(pro, en), QStringLiteral("Upgrade to Pro?"));
    EXPECT_EQ(planChangeConfirmTitle(pro, en), QStringLiteral("Upgrade now"));
    EXPECT_EQ(planChangeTitle(lite, en), QStringLiteral("Switch to Lite?"));
    EXPECT_EQ(planChangeConfirmTitle(lite, en), QStringLiteral("Switch at renewal"));
    EXPECT_EQ(planChangeMessage(lite, std::nullopt, en),
        QStringLiteral("Your plan changes at the next renewal; nothing is charged now."));
    const QString upgradeMessage =
        QStringLiteral("Your card on file is charged now for the rest of this period, and the extra credits arrive at once.");
    EXPECT_EQ(planChangeMessage(pro, std::nullopt, en), upgradeMessage);
    // The service's own terms are shown with the amount it charges.
    EXPECT_EQ(planChangeMessage(pro, PlanChangeTerms{QStringLiteral("You pay the difference today."), 12.5,
                                          QStringLiteral("usd")}, en),
        upgradeMessage + QStringLiteral("\n\nYou pay the difference today.\n\nCharged now: 12.50 USD"));
    EXPECT_EQ(planChangeMessage(pro, PlanChangeTerms{QString(), 1200, std::nullopt}, en),
        upgradeMessage + QStringLiteral("\n\nCharged now: 1,200"));
    // Terms that were asked and could not be read are said to be so; no amount is named.
    EXPECT_EQ(planChangeMessage(pro, std::nullopt, en, true),
        upgradeMessage + QStringLiteral("\n\nThe service's price for this change could not be read, so no amount is named here."));

    struct Outcome {
        const SubscriptionPlan *plan;
        const char *action;
        std::optional<double> credits;
        const char *text;
    };
    const Outcome outcomes[] = {
        {&pro, "upgrade", 1000, "Upgraded to Pro · +1,000 credits"},
        {&pro, "upgrade", 0, "Upgraded to Pro"},
        {&pro, "upgrade", std::nullopt, "Upgraded to Pro"},
        {&pro, "upgrade", -5, "Upgraded to Pro"},
        {&lite, "downgrade", 300, "Lite starts at your next renewal"},
        {&lite, "Downgrade", std::nullopt, "Upgraded to Lite"},
    };
    for (const Outcome &o : outcomes) {
        SCOPED_TRACE(o.text);
        EXPECT_EQ(changeOutcomeText(*o.plan, QString::fromLatin1(o.action), o.credits, en), QString::fromUtf8(o.text));
    }
}

TEST(PlanPurchase, EachAnswerLeavesTheSheetAsItShould)
{
    PlanFixture fixture;
    PlanPurchase &purchase = fixture.openSheet();
    EXPECT_EQ(purchase.planBefore(), QStringLiteral("creator"));
    const auto buy = [&](const char *plan, const char *answer) {
        fixture.purchaseAnswer = answer;
        purchase.planAction(fixture.plan(plan));
        EXPECT_TRUE(waitUntil([&] { return !purchase.working(); }));
    };

    // A card needed without a page changes nothing that shows.
    buy("basic", R"({"error_code":"NO_PAYMENT_METHOD","error":"No card."})");
    EXPECT_FALSE(purchase.cardPage());
    EXPECT_FALSE(purchase.failure());
    EXPECT_FALSE(purchase.done());
    EXPECT_FALSE(purchase.waitingSince());
    EXPECT_TRUE(fixture.opened.empty());
    buy("basic", R"({"error_code":"CARD_DECLINED","card_setup_url":"https://pay.test/card"})");
    EXPECT_EQ(purchase.cardPage(), QUrl(QStringLiteral("https://pay.test/card")));
    EXPECT_FALSE(purchase.failure());

    // A refusal without a text takes the fixed one; the next press clears it and the card page.
    buy("basic", R"({"success":false})");
    EXPECT_EQ(purchase.failure(), QStringLiteral("The plan could not be changed. Nothing was charged."));
    EXPECT_FALSE(purchase.cardPage());
    buy("basic", R"({"success":false,"note":"Plans cannot be changed right now."})");
    EXPECT_EQ(purchase.failure(), QStringLiteral("Plans cannot be changed right now."));
    buy("basic", R"({"status":"unknown"})");
    EXPECT_EQ(purchase.failure(), QStringLiteral("The server's answer could not be read."));

    // The service asks to confirm a plain purchase: the confirmation shows its note and amount, and confirming
    // sends the change once with confirm, whatever is pressed while it runs.
    buy("basic", R"({"confirm_required":true,"note":"You pay the difference today.","amount":12,"currency":"USD"})");
    ASSERT_TRUE(purchase.confirmingChange());
    EXPECT_EQ(purchase.confirmingChange()->id, QStringLiteral("basic"));
    EXPECT_EQ(purchase.changeTerms(), (PlanChangeTerms{QStringLiteral("You pay the difference today."), 12.0,
                                          QStringLiteral("USD")}));
    EXPECT_FALSE(purchase.failure());
    fixture.hold = Completion<>();
    fixture.purchaseAnswer = R"({"success":true,"action":"upgrade","credits_added":500})";
    const int reads = fixture.profileReads;
    purchase.answerChange(true);
    ASSERT_EQ(purchase.working(), QStringLiteral("basic"));
    purchase.planAction(fixture.plan("basic"));
    purchase.answerChange(true);
    EXPECT_FALSE(purchase.confirmingChange());
    fixture.hold->complete();
    ASSERT_TRUE(waitUntil([&] { return !purchase.working(); }));
    EXPECT_EQ(fixture.purchases().size(), 7u);
    EXPECT_EQ(fixture.purchases().back(), request("basic", "monthly", std::nullopt, true));
    EXPECT_EQ(purchase.done(), QStringLiteral("Upgraded to Basic · +500 credits"));
    // The applied change re-reads the account (the model's own balance refresh comes on top).
    EXPECT_TRUE(waitUntil([&] { return fixture.profileReads >= reads + 1; }));
}

// An upgrade's question waits for the terms the service quotes (an unconfirmed request) and shows them; an ask that
// fails still opens the question, which then knows no terms.
TEST(PlanPurchase, AnUpgradeAsksItsTermsFirstAndAFailedAskOpensTheQuestionWithoutAnAmount)
{
    PlanFixture fixture;
    PlanPurchase &purchase = fixture.openSheet();
    fixture.hold = Completion<>();
    purchase.planAction(fixture.plan("pro"));
    EXPECT_EQ(purchase.working(), QStringLiteral("pro"));
    EXPECT_FALSE(purchase.confirmingChange()) << "asked before the terms are known";
    fixture.hold->complete();
    ASSERT_TRUE(waitUntil([&] { return purchase.confirmingChange().has_value(); }));
    fixture.hold.reset();
    EXPECT_EQ(purchase.confirmingChange()->id, QStringLiteral("pro"));
    EXPECT_EQ(purchase.changeTerms(), (PlanChangeTerms{QStringLiteral("You pay the difference today."), 12.0,
                                          QStringLiteral("USD")}));
    EXPECT_FALSE(purchase.changeTermsUnread());
    EXPECT_FALSE(purchase.working());
    purchase.answerChange(false);

    fixture.loseAnswers = 1;
    purchase.planAction(fixture.plan("pro"));
    ASSERT_TRUE(waitUntil([&] { return purchase.confirmingChange().has_value(); }));
    EXPECT_FALSE(purchase.changeTerms());
    EXPECT_TRUE(purchase.changeTermsUnread());
    EXPECT_FALSE(purchase.failure());
    purchase.answerChange(false);
    EXPECT_FALSE(purchase.changeTermsUnread());
    // Only the first ask reached the service; nothing was confirmed.
    EXPECT_EQ(fixture.purchases(), (std::vector<JSONValue::Object>{request("pro", "monthly")}));
}

TEST(PlanPurchase, AConfirmAnswerToAConfirmedChangeIsShownAndNothingMoreIsSent)
{
    PlanFixture fixture;
    PlanPurchase &purchase = fixture.openSheet();
    fixture.purchaseAnswer = R"({"confirm_required":true,"note":"Confirm on the site first."})";
    fixture.askUpgrade();
    purchase.answerChange(true);
    ASSERT_TRUE(waitUntil([&] { return !purchase.working(); }));
    EXPECT_EQ(purchase.failure(), QStringLiteral("Confirm on the site first."));
    EXPECT_FALSE(purchase.confirmingChange());
    EXPECT_EQ(fixture.purchases().size(), 2u) << "the terms, then the confirmed change";
}

TEST(PlanPurchase, TheBrowserWaitEndsOnlyOnAnActivePlanWithANewKey)
{
    PlanFixture fixture;
    // Reads 1-2: no subscription, then a cancelled one; 3-4: active, but the offer still names the plan before; 5:
    // the new plan.
    fixture.profileAnswer = [](int read) {
        if (read == 1)
            return QByteArray(R"({"credits":{"balance":50}})");
        if (read == 2)
            return QByteArray(R"({"subscription":{"status":"canceled","plan":"Creator"}})");
        return QByteArray(R"({"subscription":{"status":"active","plan":"Pro plan"},"credits":{"balance":1050}})");
    };
    PlanPurchase &purchase = fixture.openSheet();
    const int offerReadsBefore = fixture.offerReads;
    fixture.purchaseAnswer = R"({"checkout_url":"https://pay.test/checkout/1","provider":"stripe"})";
    fixture.server.handlers[QStringLiteral("buy_subscription")] = [&](const StoryboardToolCall &call) {
        if (call.arguments.count(QStringLiteral("plan")))
            return jsonResult(fixture.purchaseAnswer.constData());
        ++fixture.offerReads;
        const bool changed = fixture.profileReads >= 5;
        return textResult(QString::fromUtf8(withPlanKey(changed ? "pro" : "creator")));
    };
    const int sleepsBefore = fixture.sleeper->sleepCount();
    purchase.planAction(fixture.plan("basic"));
    ASSERT_TRUE(waitUntil([&] { return purchase.done().has_value(); }));
    EXPECT_EQ(fixture.opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://pay.test/checkout/1"))}));
    EXPECT_EQ(purchase.done(), QStringLiteral("Your plan is active: Pro"));
    EXPECT_FALSE(purchase.waitingSince());
    EXPECT_EQ(purchase.offer()->currentPlanKey, QStringLiteral("pro"));
    EXPECT_EQ(purchase.planBefore(), QStringLiteral("creator"));
    EXPECT_EQ(fixture.profileReads, 5);
    // A fresh offer only for the reads that found an active subscription.
    EXPECT_EQ(fixture.offerReads - offerReadsBefore, 3);
    const std::vector<std::chrono::milliseconds> sleeps(fixture.sleeper->requested().begin() + sleepsBefore,
        fixture.sleeper->requested().end());
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(5, 5000ms));
    EXPECT_EQ(fixture.credits->storyChatBalance(), 1050.0);
}

TEST(PlanPurchase, AFailedOfferReadLeavesNoPlanBeforeSoAnyActivePlanEndsTheWait)
{
    PlanFixture fixture;
    fixture.server.handlers[QStringLiteral("buy_subscription")] = [&](const StoryboardToolCall &call) {
        if (call.arguments.count(QStringLiteral("plan")))
            return jsonResult(R"({"checkout_url":"https://pay.test/checkout/3"})");
        // The sheet's own read fails; the reads of the wait name the plan the account had all along.
        if (fixture.offerReads++ == 0)
            return textResult(QStringLiteral("The offer is not available."), true);
        return textResult(QString::fromUtf8(withPlanKey("creator")));
    };
    fixture.profileAnswer = [](int) { return QByteArray(R"({"subscription":{"status":"active","plan":"Creator"}})"); };
    fixture.purchase = std::make_unique<PlanPurchase>(*fixture.model);
    PlanPurchase &purchase = *fixture.purchase;
    purchase.open();
    ASSERT_TRUE(waitUntil([&] { return !purchase.loading(); }));
    EXPECT_EQ(purchase.failure(), QStringLiteral("The offer is not available."));
    EXPECT_FALSE(purchase.offer());
    EXPECT_FALSE(purchase.planBefore());

    SubscriptionPlan creator;
    creator.id = QStringLiteral("creator");
    creator.name = QStringLiteral("Creator");
    creator.monthly = QStringLiteral("$20");
    run(purchase.purchase(creator, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return purchase.done().has_value(); }));
    EXPECT_EQ(purchase.done(), QStringLiteral("Your plan is active: Creator"));
    EXPECT_EQ(fixture.profileReads, 1);
    EXPECT_EQ(purchase.offer()->currentPlanKey, QStringLiteral("creator"));
}

TEST(PlanPurchase, TheWaitStopsAfter360ChecksAndStartsAfreshOnANewCheckout)
{
    PlanFixture fixture(true);
    PlanPurchase &purchase = fixture.openSheet();
    fixture.purchaseAnswer = R"({"payment_url":"https://pay.test/finish/1"})";
    const int sleepsBefore = fixture.sleeper->sleepCount();
    purchase.planAction(fixture.plan("basic"));
    ASSERT_TRUE(waitUntil([&] { return purchase.waitingSince().has_value(); }));
    const QDateTime first = *purchase.waitingSince();
    // One check: the wait's next sleep has begun; 5 s pass; it reads the account once.
    int sleeps = sleepsBefore;
    const auto check = [&] {
        const int before = fixture.profileReads;
        ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->sleepCount() > sleeps; }));
        sleeps = fixture.sleeper->sleepCount();
        EXPECT_EQ(fixture.sleeper->requested().back(), 5000ms);
        fixture.sleeper->advance(5s);
        ASSERT_TRUE(waitUntil([&] { return fixture.profileReads == before + 1; }));
    };
    for (int turn = 0; turn < 3; ++turn)
        check();
    // Buttons are off while waiting; a later checkout answer (here the request itself) restarts the count.
    EXPECT_FALSE(purchase.canAct(fixture.plan("basic")));
    fixture.purchaseAnswer = R"({"checkout_url":"https://pay.test/checkout/2"})";
    run(purchase.purchase(fixture.plan("basic"), std::nullopt));
    ASSERT_TRUE(purchase.waitingSince());
    EXPECT_GT(*purchase.waitingSince(), first);
    for (int turn = 0; turn < PlanPurchase::kWaitChecks - 1; ++turn)
        check();
    EXPECT_TRUE(purchase.waitingSince());
    check();
    ASSERT_TRUE(waitUntil([&] { return !purchase.waitingSince(); }));
    EXPECT_EQ(fixture.profileReads, 3 + PlanPurchase::kWaitChecks);
    EXPECT_FALSE(purchase.done());
    EXPECT_FALSE(purchase.failure());
    EXPECT_EQ(fixture.opened.size(), 2u);
    EXPECT_TRUE(purchase.canAct(fixture.plan("basic")));
    fixture.settle();
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0);
}

TEST(PlanPurchase, ACheckoutThatAnswersAfterTheSheetClosedIsNotOpened)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "sheet gone" : "sheet closed");
        PlanFixture fixture;
        fixture.credits->setPurchaseNeed(300);
        fixture.credits->setAfterPurchase([] {});
        PlanPurchase &purchase = fixture.openSheet();
        fixture.hold = Completion<>();
        fixture.purchaseAnswer = R"({"checkout_url":"https://pay.test/checkout/late"})";
        purchase.planAction(fixture.plan("basic"));
        ASSERT_TRUE(purchase.working());
        if (deleted)
            fixture.purchase.reset();
        else
            purchase.close();
        // Leaving the screen drops the paused step's need and follow-up.
        EXPECT_FALSE(fixture.credits->purchaseNeed());
        EXPECT_FALSE(fixture.credits->hasAfterPurchase());
        fixture.hold->complete();
        ASSERT_TRUE(waitUntil([&] { return fixture.purchases().size() == 1u; }));
        fixture.settle();
        EXPECT_TRUE(fixture.opened.empty());
        if (!deleted) {
            EXPECT_FALSE(purchase.waitingSince());
            EXPECT_FALSE(purchase.canAct(fixture.plan("basic")));
        }
    }
}

TEST(PlanPurchase, ClosingKeepsANeedRaisedAfterTheSheetOpened)
{
    PlanFixture fixture;
    fixture.credits->setPurchaseNeed(300);
    fixture.credits->setAfterPurchase([] {});
    PlanPurchase &purchase = fixture.openSheet();
    fixture.credits->setPurchaseNeed(800);
    fixture.credits->setAfterPurchase([] {});
    purchase.close();
    EXPECT_EQ(fixture.credits->purchaseNeed(), 800.0);
    EXPECT_TRUE(fixture.credits->hasAfterPurchase());
}

TEST(PlanPurchase, ALostAnswerKeepsThePlansDisabledOnlyAfterAConfirmedChange)
{
    // A plain purchase charges nothing before the browser page: its error leaves the buttons usable at once. A
    // confirmed change may have been charged: the account and the offer are read again first.
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "confirmed change" : "plain purchase");
        PlanFixture fixture;
        PlanPurchase &purchase = fixture.openSheet();
        if (confirmed)
            fixture.askUpgrade();
        const int offersBefore = fixture.offerReads;
        const int profilesBefore = fixture.profileReads;
        const size_t sentBefore = fixture.purchases().size();
        fixture.loseAnswers = 1;
        // What the buttons allow at each change once the request has gone out.
        std::vector<bool> usable;
        bool sent = false;
        QObject::connect(&purchase, &PlanPurchase::changed, [&] {
            sent = sent || purchase.working().has_value();
            if (sent && !purchase.working())
                usable.push_back(purchase.canAct(fixture.plan("basic")));
        });
        if (confirmed)
            purchase.answerChange(true);
        else
            purchase.planAction(fixture.plan("basic"));
        ASSERT_TRUE(waitUntil([&] { return !purchase.working() && !purchase.checking() && !purchase.loading(); }));
        ASSERT_FALSE(usable.empty());
        EXPECT_TRUE(usable.back());
        if (confirmed) {
            EXPECT_FALSE(usable.front());
            EXPECT_EQ(fixture.offerReads, offersBefore + 1);
            EXPECT_GE(fixture.profileReads, profilesBefore + 1);
            // The old plan read as still in force: the sheet says that the change was not made, not charged.
            ASSERT_TRUE(purchase.failure());
            EXPECT_TRUE(purchase.failure()->startsWith(QStringLiteral("The change to Pro did not go through")))
                << purchase.failure()->toStdString();
            EXPECT_TRUE(purchase.failure()->contains(QStringLiteral("nothing was charged for the change")));
        } else {
            EXPECT_TRUE(usable.front());
            EXPECT_EQ(fixture.offerReads, offersBefore);
            EXPECT_TRUE(purchase.failure());
        }
        EXPECT_EQ(fixture.purchases().size(), sentBefore) << "the lost request reached nothing, and went once";
    }
}

// After a lost "Upgrade now" the sheet reads the account and the offer: only reads that both answer settle it, and
// only a reading that shows the old plan still in force lets the offer be pressed again.
TEST(PlanPurchase, ALostChangeIsSettledOnlyByReadsThatAnswer)
{
    struct Check {
        const char *name;
        bool failOffer;
        bool failAccount;
        const char *offerAfter; // the offer the check reads
        bool done;
        bool pressable;
    };
    const QByteArray upgraded = withPlanKey("pro");
    const std::vector<Check> checks{
        {"the plan asked for is current", false, false, upgraded.constData(), true, false},
        {"the offer cannot be read", true, false, kUsdOffer, false, false},
        {"the account cannot be read", false, true, kUsdOffer, false, false},
        {"neither can be read", true, true, kUsdOffer, false, false},
        {"the old plan is still in force", false, false, kUsdOffer, false, true},
    };
    for (const Check &check : checks) {
        SCOPED_TRACE(check.name);
        PlanFixture fixture;
        PlanPurchase &purchase = fixture.openSheet();
        const SubscriptionPlan basic = fixture.plan("basic");
        fixture.askUpgrade();
        fixture.loseAnswers = 1;
        fixture.failOfferReads = check.failOffer;
        fixture.failProfileReads = check.failAccount;
        fixture.offerAnswer = check.offerAfter;
        purchase.answerChange(true);
        ASSERT_TRUE(waitUntil([&] { return !purchase.working() && (!purchase.checking() || purchase.canCheckAgain()); }));
        EXPECT_EQ(purchase.done().has_value(), check.done);
        const bool settled = check.done || check.pressable;
        EXPECT_EQ(purchase.checking().has_value(), !settled);
        // Each ending says what it means for a charge: made (done), not made and not charged, or not known yet and so
        // perhaps charged.
        EXPECT_EQ(purchase.failure().has_value(), check.pressable);
        if (check.pressable)
            EXPECT_EQ(*purchase.failure(), planChangeNotMadeText(fixture.plan("pro"), QStringLiteral("Creator"),
                                               QStringLiteral("en")));
        if (!settled)
            EXPECT_TRUE(purchase.checking()->contains(QStringLiteral("may have been charged")))
                << purchase.checking()->toStdString();
        EXPECT_EQ(purchase.canCheckAgain(), !settled);
        if (check.done) {
            // The offer read afresh: the plan asked for is the current one.
            ASSERT_TRUE(purchase.offer().has_value());
            EXPECT_EQ(purchase.offer()->currentPlanKey, QStringLiteral("pro"));
        } else {
            EXPECT_EQ(purchase.canAct(basic), check.pressable);
            // A press on the old offer sends nothing unless the old plan is known to be in force.
            const size_t before = fixture.purchases().size();
            purchase.planAction(basic);
            fixture.settle();
            EXPECT_EQ(fixture.purchases().size(), before + (check.pressable ? 1u : 0u));
        }
        EXPECT_EQ(fixture.model->savedWork().confirmedCallReceipts().empty(), settled);
        if (!settled) {
            // Check again once the service answers: settled by what it reads.
            fixture.failOfferReads = fixture.failProfileReads = false;
            fixture.offerAnswer = upgraded;
            purchase.checkAgain();
            ASSERT_TRUE(waitUntil([&] { return !purchase.checking().has_value(); }));
            EXPECT_TRUE(purchase.done().has_value());
            EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
        }
    }
}

TEST(PlanPurchase, ALostChangeStaysPendingAcrossClosingTheSheet)
{
    PlanFixture fixture;
    PlanPurchase &purchase = fixture.openSheet();
    fixture.askUpgrade();
    fixture.loseAnswers = 1;
    fixture.failProfileReads = true;
    purchase.answerChange(true);
    ASSERT_TRUE(waitUntil([&] { return purchase.canCheckAgain(); }));
    purchase.close();
    fixture.purchase.reset();

    // Opened again: still checking, the old offer out of reach, until a read settles it.
    fixture.purchase = std::make_unique<PlanPurchase>(*fixture.model);
    fixture.purchase->open();
    ASSERT_TRUE(waitUntil([&] { return fixture.purchase->canCheckAgain(); }));
    EXPECT_TRUE(fixture.purchase->checking().has_value());
    ASSERT_TRUE(fixture.purchase->offer().has_value());
    EXPECT_FALSE(fixture.purchase->canAct(fixture.plan("basic")));
    fixture.failProfileReads = false;
    fixture.purchase->checkAgain();
    ASSERT_TRUE(waitUntil([&] { return !fixture.purchase->checking().has_value(); }));
    EXPECT_TRUE(fixture.purchase->canAct(fixture.plan("basic")));
    // The lost request was the only one after the terms: nothing was sent again.
    EXPECT_EQ(fixture.purchases(), (std::vector<JSONValue::Object>{request("pro", "monthly")}));
}
