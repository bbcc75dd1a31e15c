// The program put together as main() puts it together, in a Russian interface, pointed at the stand-in by the QA
// variables: the plans offer comes in roubles and reads into plans with their allowances and the account's plan.
#include "Tessary/app/Program.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/QAOverride.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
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

    // Three plans in the service's order; the one without a monthly price is left out.
    ASSERT_EQ(offer.plans.size(), 3u);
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
