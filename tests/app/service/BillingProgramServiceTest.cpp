// The program put together as main() puts it together, pointed at the stand-in by the QA variables: in a Russian
// interface the plans offer comes in roubles and reads into plans with their allowances and the account's plan; the
// plans sheet buys a plan through the browser and tells when it is active.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanCard.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/billing/WebCreditsPurchase.h"
#include "Tessary/billing/WebCreditsSheet.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/QAOverride.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace tessary;
using namespace tessary::test;

TEST(BillingProgramService, ASignedInProgramReadsTheRoubleOfferIntoPlansAllowancesAndTheCurrentPlan)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    environment.interfaceLanguage = [] { return QStringLiteral("ru"); };
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    Credits *credits = Credits::of(model);
    ASSERT_NE(credits, nullptr);
    ASSERT_TRUE(waitUntil([&] { return credits->supportsBuySubscription(); }, std::chrono::seconds(20)));
    EXPECT_EQ(credits->subscriptionCurrency(), QStringLiteral("rub"));

    const SubscriptionOffer offer = run(credits->loadSubscriptionOffer());
    const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("buy_subscription"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (QJsonObject{{QStringLiteral("currency"), QStringLiteral("rub")}}));
    EXPECT_EQ(offer.currency, QStringLiteral("RUB"));
    EXPECT_EQ(offer.discountPercent, 20);

    // Four plans in the service's order; the one without a monthly price is left out.
    ASSERT_EQ(offer.plans.size(), 4u);
    const SubscriptionPlan &creator = offer.plans[1];
    EXPECT_EQ(creator.id, QStringLiteral("creator"));
    EXPECT_EQ(creator.action, QStringLiteral("current"));
    EXPECT_TRUE(creator.popular);
    EXPECT_EQ(creator.monthly, QStringLiteral("1 990 ₽"));
    EXPECT_EQ(creator.yearlyPerMonth, QStringLiteral("1 590 ₽"));
    EXPECT_EQ(creator.cardMonthly, QStringLiteral("$24"));
    // The allowance with a negative count is skipped; the picture count came as text.
    const std::vector<PlanAllowance> allowances{
        {QStringLiteral("video"), QStringLiteral("grok-video"), QStringLiteral("Grok video"), std::nullopt, 240},
        {QStringLiteral("video"), QStringLiteral("veo31-fast"), QStringLiteral("Veo 3.1 Fast"),
            QStringLiteral("8 s clips with sound"), 15},
        {QStringLiteral("images"), QStringLiteral("nano-banana-2"), QStringLiteral("Nano Banana 2"), std::nullopt, 300},
        {QStringLiteral("lipsync"), QStringLiteral("lipsync"), QStringLiteral("Lip sync"), std::nullopt, 90},
    };
    EXPECT_EQ(creator.allowances, allowances);
    // The pro plan lists its kinds in another order and comes without a name.
    const SubscriptionPlan &pro = offer.plans[2];
    EXPECT_EQ(pro.name, QStringLiteral("Pro"));
    EXPECT_EQ(pro.action, QStringLiteral("upgrade"));
    ASSERT_EQ(pro.allowances.size(), 4u);
    EXPECT_EQ(pro.allowances.front().id, QStringLiteral("grok-video"));
    EXPECT_EQ(pro.allowances.back().kind, QStringLiteral("lipsync"));
    EXPECT_EQ(offer.plans[0].action, QStringLiteral("downgrade"));

    // The account's plan, and the change it has pending.
    ASSERT_TRUE(offer.current);
    EXPECT_EQ(offer.current->status, QStringLiteral("active"));
    EXPECT_EQ(offer.current->plan, QStringLiteral("Creator"));
    EXPECT_EQ(offer.current->period, QStringLiteral("monthly"));
    EXPECT_EQ(offer.current->amount, 1990.0);
    EXPECT_EQ(offer.current->currency, QStringLiteral("rub"));
    EXPECT_EQ(offer.current->renewsAt, QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()));
    EXPECT_EQ(offer.current->manageURL, QUrl(QStringLiteral("https://vemaris.test/account/billing")));
    EXPECT_TRUE(offer.current->managedInPortal);
    EXPECT_EQ(offer.currentPlanKey, QStringLiteral("creator"));
    EXPECT_FALSE(offer.currentIsTrial);
    EXPECT_EQ(offer.pendingChange, QStringLiteral("basic"));
    EXPECT_EQ(planDisplayName(*offer.currentPlanKey, *offer.current->plan, credits->interfaceLanguage()),
        QStringLiteral("Creator"));
    EXPECT_EQ(allowanceAmountText(creator.allowances.back(), credits->interfaceLanguage()), QStringLiteral("≈ 1,5 min"));
}

namespace {

struct RecordingOpener final : BrowserOpener {
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// A signed-in program on the stand-in (its purchases steered by `purchases`) whose "Buy credits" opens the plans
// sheet over the main window; pages handed to the browser are recorded.
struct PlansOnStandIn {
    void start(const char *purchases)
    {
        qa.reset();
        (void)qa.controlRequest("POST", QStringLiteral("/__purchases"), purchases);
        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
        environment.browserOpener = opener;
        program = std::make_unique<Program>(environment);
        ASSERT_NE(program->model(), nullptr);
        AppModel &model = *program->model();
        QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
        program->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
        model.setRequiresWelcome(false);
        credits = Credits::of(model);
        ASSERT_TRUE(waitUntil([&] { return credits->supportsBuySubscription(); }, std::chrono::seconds(20)));
    }

    // Shows the plans sheet and waits for its offer.
    void showPlans()
    {
        credits->showBuyCredits();
        for (SheetBinding *binding : program->window().root().sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<PlansSheet *>(binding->sheet()->view()) : nullptr)
                sheet = view;
        }
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->purchase().offer().has_value(); }, std::chrono::seconds(20)));
    }

    // The button of a plan's card.
    [[nodiscard]] TessaryButton *planButton(const char *plan) const
    {
        for (const auto &row : sheet->plansTab()->planRows()) {
            if (row.planID == QLatin1String(plan))
                return row.button;
        }
        return nullptr;
    }

    QAService qa;
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::unique_ptr<Program> program;
    Credits *credits = nullptr;
    PlansSheet *sheet = nullptr;
};

} // namespace

// "Buy credits" in a signed-in program opens the plans sheet over the main window; a plan bought there goes to the
// browser (the recording opener), and once the stand-in reports the plan active the sheet says so.
TEST(BillingProgramService, APlanBoughtFromThePlansSheetEndsInItsSuccessOnceActive)
{
    PlansOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start(R"({"planActiveAfterReads":2})"));
    ASSERT_NO_FATAL_FAILURE(stand.showPlans());
    PlansSheet *sheet = stand.sheet;
    EXPECT_EQ(sheet->window()->parentWidget(), &stand.program->window());
    EXPECT_EQ(sheet->purchase().planBefore(), QStringLiteral("creator"));

    TessaryButton *pro = stand.planButton("pro");
    ASSERT_NE(pro, nullptr);
    pro->click();
    const auto &opener = stand.opener;
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(opener->opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://checkout.vemaris.test/plan/pro-monthly"))}));
    EXPECT_TRUE(sheet->purchase().waitingSince() || sheet->purchase().done());
    ASSERT_TRUE(waitUntil([&] { return sheet->purchase().done().has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(sheet->purchase().done(), QStringLiteral("Your plan is active: Pro"));
    EXPECT_TRUE(sheet->successPanel()->isVisible());
    EXPECT_EQ(sheet->purchase().offer()->currentPlanKey, QStringLiteral("pro"));
    const std::vector<QJsonObject> sent = stand.qa.toolArguments(QLatin1String("buy_subscription"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], (QJsonObject{{QStringLiteral("plan"), QStringLiteral("pro")},
                           {QStringLiteral("period"), QStringLiteral("monthly")},
                           {QStringLiteral("currency"), QStringLiteral("usd")}}));
}

// The plans sheet of a signed-in program whose account has the basic plan: the stand-in's four plans as cards, "Your
// plan" on the basic one and "Most popular" on the popular one, the current plan line, and Manage, which asks the
// service for the portal and hands the page to the browser.
TEST(BillingProgramService, ThePlansSheetShowsTheAccountsPlanAndManagesItInThePortal)
{
    PlansOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start(R"({"activePlan":"basic"})"));
    ASSERT_NO_FATAL_FAILURE(stand.showPlans());
    PlansSheet *sheet = stand.sheet;
    const auto &opener = stand.opener;
    QAService &qa = stand.qa;
    PlansTab *plans = sheet->plansTab();
    QStringList badges;
    for (const auto &row : plans->planRows()) {
        QLabel *badge = row.card->badgeLabel();
        badges << row.planID + u'=' + (badge ? badge->text() : QString());
    }
    EXPECT_EQ(badges, (QStringList{QStringLiteral("basic=Your plan"), QStringLiteral("creator=Most popular"),
                          QStringLiteral("pro="), QStringLiteral("team=")}));
    EXPECT_FALSE(plans->planRows()[0].button->isEnabled());
    EXPECT_TRUE(plans->planRows()[2].button->isEnabled());
    ASSERT_TRUE(plans->currentPlanLine()->isVisible());
    EXPECT_EQ(plans->currentPlanTitleLabel()->text(), QStringLiteral("Your plan: Basic"));
    EXPECT_EQ(plans->currentPlanStatusLabel()->text(), QStringLiteral("monthly · renews on June 1"));

    ASSERT_TRUE(plans->manageButton()->isVisible());
    plans->manageButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(opener->opened, std::vector<QUrl>{QUrl(QStringLiteral("https://vemaris.test/account/billing"))});
    EXPECT_EQ(qa.toolCalls(QLatin1String("manage_subscription")), 1);
}

// A service that sells credit packs only: "Buy credits" opens the web credits sheet alone; a pack bought there goes to
// the browser (the recording opener), and once the stand-in has taken the payment the sheet says the credits arrived.
TEST(BillingProgramService, APackBoughtFromTheWebCreditsSheetEndsInCreditsAdded)
{
    QAService qa;
    qa.reset();
    (void)qa.controlRequest("POST", QStringLiteral("/__purchases"), R"({"subscriptionsListed":false})");
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    auto opener = std::make_shared<RecordingOpener>();
    environment.browserOpener = opener;
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    Credits *credits = Credits::of(model);
    ASSERT_TRUE(waitUntil([&] { return credits->supportsBuyCredits(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(credits->supportsBuySubscription());
    // The account is connected and its balance read (after the window's first paint), as it is by the time a person
    // picks a pack: the purchase compares the balances before and after.
    ASSERT_TRUE(waitUntil([&] { return credits->storyChatBalance().has_value(); }, std::chrono::seconds(20)));

    credits->showBuyCredits();
    WebCreditsSheet *sheet = nullptr;
    for (SheetBinding *binding : program.window().root().sheets()) {
        if (auto *view = binding->sheet() ? qobject_cast<WebCreditsSheet *>(binding->sheet()->view()) : nullptr)
            sheet = view;
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    EXPECT_FALSE(sheet->purchase().embedded());
    ASSERT_TRUE(waitUntil([&] { return !sheet->purchase().loading(); }, std::chrono::seconds(20)));
    // The stand-in's three readable packs in its order; the unreadable elements are left out.
    QStringList ids;
    for (const WebCreditPackRow *row : sheet->packRows())
        ids << row->pack().id;
    ASSERT_EQ(ids, QStringList({"starter", "studio", "pro"}));

    sheet->packRows().front()->click();
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(opener->opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://checkout.vemaris.test/pay/cs_1"))}));
    EXPECT_TRUE(sheet->purchase().waiting());
    ASSERT_TRUE(sheet->purchase().startBalance().has_value());
    const double before = *sheet->purchase().startBalance();

    // The payment goes through on the service: the next balance check sees the pack's credits.
    (void)qa.controlRequest("POST", QStringLiteral("/__purchases"), R"({"completeCheckout":true})");
    ASSERT_TRUE(waitUntil([&] { return sheet->purchase().credited(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(sheet->creditedPanel()->isVisible());
    EXPECT_EQ(credits->storyChatBalance(), before + 500);
    const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("buy_credits"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (QJsonObject{{QStringLiteral("pack"), QStringLiteral("starter")},
                           {QStringLiteral("currency"), QStringLiteral("usd")}}));
}

// A confirmed upgrade that the service carries out but whose answer is lost: the sheet says it is checking, keeps
// every plan disabled, reads the account and the offer again, and then shows the new plan as the current one. The
// card on file was charged once.
TEST(BillingProgramService, ALostAnswerToAConfirmedChangeIsCheckedBeforeAnythingCanBePressedAgain)
{
    PlansOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start(R"({"activePlan":"basic","subscriptionOutcome":"confirm"})"));
    stand.qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_NO_FATAL_FAILURE(stand.showPlans());
    PlansSheet *sheet = stand.sheet;
    QAService &qa = stand.qa;
    PlanPurchase &purchase = sheet->purchase();
    const auto proButton = [&] { return stand.planButton("pro"); };
    ASSERT_NE(proButton(), nullptr);
    proButton()->click();
    ASSERT_TRUE(waitUntil([&] { return purchase.confirmingChange().has_value(); }, std::chrono::seconds(20)));
    // Every redraw while the change and the check run: no plan can be pressed.
    int enabledWhileBusy = 0;
    bool sawChecking = false;
    QObject::connect(&purchase, &PlanPurchase::changed, sheet, [&] {
        if (!purchase.working() && !purchase.checking())
            return;
        sawChecking = sawChecking
            || (purchase.checking() && sheet->plansTab()->checkingLabel()->text() == QStringLiteral("Checking your plan…"));
        for (const auto &row : sheet->plansTab()->planRows())
            enabledWhileBusy += row.button->isEnabled() ? 1 : 0;
    });
    purchase.answerChange(true);
    ASSERT_TRUE(waitUntil([&] { return sawChecking; }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return !purchase.checking() && !purchase.loading(); }, std::chrono::seconds(30)));
    EXPECT_EQ(enabledWhileBusy, 0);
    EXPECT_EQ(purchase.offer()->currentPlanKey, QStringLiteral("pro"));
    EXPECT_FALSE(proButton()->isEnabled());
    EXPECT_FALSE(sheet->plansTab()->checkingLabel()->isVisible());
    const QJsonObject shop = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__purchases"))).object();
    EXPECT_EQ(shop[QStringLiteral("changesApplied")].toInt(), 1);
    int confirmed = 0;
    for (const QJsonObject &each : qa.toolArguments(QLatin1String("buy_subscription")))
        confirmed += each[QStringLiteral("confirm")].toBool() ? 1 : 0;
    EXPECT_EQ(confirmed, 1);
}

// "Upgrade to Pro?" on an account with the basic plan names what the service quotes for the upgrade, asked before the
// question (nothing is charged by asking); a service whose quote cannot be read gets a question that says so and
// names no amount. Cancelled, nothing is changed or charged.
TEST(BillingProgramService, AnUpgradesQuestionNamesTheTermsTheServiceQuotedOrSaysTheyCouldNotBeRead)
{
    struct Case {
        const char *name;
        const char *purchases;
        bool termsRead;
    };
    const Case cases[] = {
        {"the service quotes its terms", R"({"activePlan":"basic","subscriptionOutcome":"confirm"})", true},
        {"the quote cannot be read", R"({"activePlan":"basic","subscriptionOutcome":"unreadable"})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlansOnStandIn stand;
        ASSERT_NO_FATAL_FAILURE(stand.start(c.purchases));
        ASSERT_NO_FATAL_FAILURE(stand.showPlans());
        ASSERT_NE(stand.planButton("pro"), nullptr);
        stand.planButton("pro")->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = stand.sheet->changeConfirmation()) != nullptr; }, std::chrono::seconds(20)));
        EXPECT_EQ(question->text(), QStringLiteral("Upgrade to Pro?"));
        const QString message = question->informativeText();
        EXPECT_EQ(message.contains(QStringLiteral("You pay the difference today.\n\nCharged now: 12 USD")), c.termsRead)
            << message.toStdString();
        EXPECT_EQ(message.contains(QStringLiteral("could not be read, so no amount is named")), !c.termsRead)
            << message.toStdString();
        EXPECT_EQ(message.contains(QStringLiteral("Charged now")), c.termsRead);
        question->reject();
        ASSERT_TRUE(waitUntil([&] { return !stand.sheet->purchase().confirmingChange(); }));
        const std::vector<QJsonObject> sent = stand.qa.toolArguments(QLatin1String("buy_subscription"));
        std::vector<QJsonObject> forPlans;
        for (const QJsonObject &each : sent) {
            if (each.contains(QStringLiteral("plan")))
                forPlans.push_back(each);
        }
        ASSERT_EQ(forPlans.size(), 1u) << "only the terms were asked";
        EXPECT_FALSE(forPlans.front().value(QStringLiteral("confirm")).toBool(false));
        const QJsonObject shop = QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__purchases"))).object();
        EXPECT_EQ(shop[QStringLiteral("changesApplied")].toInt(), 0);
    }
}

// The same lost upgrade while the service cannot say for a while what came of it (its offer reads fail): the sheet
// stays "Checking your plan…" with Check again, no plan can be pressed, and nothing is charged a second time; once
// the reads answer, the new plan shows as the current one.
TEST(BillingProgramService, ALostChangeWhoseCheckCannotReadThePlanStaysCheckingUntilCheckAgainReadsIt)
{
    PlansOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start(R"({"activePlan":"basic","subscriptionOutcome":"confirm","failOfferReadsAfterChange":2})"));
    stand.qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_NO_FATAL_FAILURE(stand.showPlans());
    PlansSheet *sheet = stand.sheet;
    PlanPurchase &purchase = sheet->purchase();
    ASSERT_NE(stand.planButton("pro"), nullptr);
    stand.planButton("pro")->click();
    ASSERT_TRUE(waitUntil([&] { return purchase.confirmingChange().has_value(); }, std::chrono::seconds(20)));
    int enabledWhileChecking = 0;
    QObject::connect(&purchase, &PlanPurchase::changed, sheet, [&] {
        if (!purchase.checking())
            return;
        for (const auto &row : sheet->plansTab()->planRows())
            enabledWhileChecking += row.button->isEnabled() ? 1 : 0;
    });
    purchase.answerChange(true);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(waitUntil([&] { return purchase.canCheckAgain(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(sheet->plansTab()->checkAgainButton()->isVisible());
        EXPECT_TRUE(sheet->plansTab()->checkingLabel()->text().startsWith(QStringLiteral("Checking your plan…")));
        for (const auto &row : sheet->plansTab()->planRows())
            EXPECT_FALSE(row.button->isEnabled());
        // A second press of the old offer sends nothing.
        stand.planButton("pro")->click();
        EXPECT_FALSE(purchase.confirmingChange().has_value());
        sheet->plansTab()->checkAgainButton()->click();
    }
    ASSERT_TRUE(waitUntil([&] { return !purchase.checking(); }, std::chrono::seconds(30)));
    EXPECT_EQ(enabledWhileChecking, 0);
    EXPECT_EQ(purchase.offer()->currentPlanKey, QStringLiteral("pro"));
    const QJsonObject shop = QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__purchases"))).object();
    EXPECT_EQ(shop[QStringLiteral("changesApplied")].toInt(), 1);
    EXPECT_TRUE(stand.program->model()->savedWork().confirmedCallReceipts().empty());
}
