// Web purchases against the local stand-in: the packs in the checkout currency, an http checkout refused without a
// watch, plan outcomes, and a pack bought end to end: the checkout opens in the (recorded) browser, the payment
// raises the balance, the activation re-reads it and the waiting quote comes back.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Takes the place of the system browser: it keeps each link in the order opened and reports
// success.
struct RecordingBrowser final : BrowserOpener {
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Runs the program against the local service, signed in and with credits attached. The
// constructor's order matters: the opener is placed in the environment before start(), the attach
// calls need the model, and the account scope is followed only after sign-in has finished.
struct PurchaseServiceFixture : WorkspaceServiceFixture {
    PurchaseServiceFixture()
    {
        environment.browserOpener = browser;
        start();
        StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        credits = Credits::attach(*model);
        connectAndSignIn();
        credits->followAccountScope();
    }

    // Changes how the service behaves from now on, by posting to its control address rather than
    // through the program's tools. The answer is discarded, so a body the service does not accept
    // shows up only in later expectations.
    void steer(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__purchases"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // Reads the service's own record of purchases. Its calls array lists tool requests in the
    // order received, which lets a test check what was really sent.
    [[nodiscard]] QJsonObject shop() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__purchases"))).object();
    }

    // Shared with the environment, so links opened by the program can be read here. Default member
    // values are set before the constructor body runs, so the pointer is ready when it is handed
    // over.
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    // Plain pointers to what attach returned; the fixture uses them and never deletes them.
    WorkspaceToolHub *hub = nullptr;
    Credits *credits = nullptr;
};

// Gives queued work a chance to run when a test expects nothing to happen and so has no condition
// to wait for. Several turns are used because handling one event may post another.
void spinPurchaseEvents()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(WebPurchasesService, PacksComeInTheCheckoutCurrencyAndAnHttpCheckoutStartsNoWatch)
{
    PurchaseServiceFixture fixture;
    ASSERT_TRUE(fixture.credits->supportsBuyCredits());
    EXPECT_EQ(fixture.credits->buyCreditsCurrencies(), (QStringList{QStringLiteral("usd"), QStringLiteral("rub")}));
    // No currency has been chosen yet, so this first list is asked for in usd, as calls[0]
    // confirms below.
    const WebCreditCatalogue catalogue = run(fixture.credits->loadWebCreditPacks());
    ASSERT_EQ(catalogue.packs.size(), 3u);
    // Whole-value comparison: the last two fields are the video seconds, which this pack does not
    // give, and the video count of 40.
    EXPECT_EQ(catalogue.packs[1], (WebCreditPack{QStringLiteral("studio"), QStringLiteral("Studio"), 2000.0, true,
                                      QStringLiteral("$18"), std::nullopt, 40}));
    EXPECT_EQ(catalogue.pricingURL, QUrl(QStringLiteral("https://vemaris.test/pricing")));

    fixture.credits->setWebCheckoutCurrencyChoice(QStringLiteral("rub"));
    EXPECT_EQ(run(fixture.credits->loadWebCreditPacks()).packs[0].price, QStringLiteral("450 ₽"));

    fixture.steer({{QStringLiteral("checkoutForm"), QStringLiteral("http")}});
    // The refusal concerns the answer, not the request: the purchase reaches the service as the
    // third call, and the plain http link that comes back raises the error. No balance watch may
    // start, as there is no checkout to wait for.
    EXPECT_THROW(run(fixture.credits->buyCreditPack(QStringLiteral("starter"))), MCPClientError);
    EXPECT_FALSE(fixture.credits->balanceWatchUntil());
    const QJsonArray calls = fixture.shop()[QStringLiteral("calls")].toArray();
    // Two lists and one purchase. The control request made by steer is not part of this record.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].toObject()[QStringLiteral("currency")].toString(), QStringLiteral("usd"));
    EXPECT_EQ(calls[2].toObject()[QStringLiteral("pack")].toString(), QStringLiteral("starter"));
    EXPECT_EQ(calls[2].toObject()[QStringLiteral("currency")].toString(), QStringLiteral("rub"));
}

TEST(WebPurchasesService, PlanOutcomesStartTheWatchOrReReadTheBalance)
{
    PurchaseServiceFixture fixture;
    const SubscriptionOffer offer = run(fixture.credits->loadSubscriptionOffer());
    EXPECT_EQ(offer.currency, QStringLiteral("USD"));
    EXPECT_EQ(offer.pendingChange, QStringLiteral("team:yearly"));
    // The account is on a trial: a plan key and no subscription. The plan without a monthly price is left out.
    EXPECT_EQ(offer.current, std::nullopt);
    EXPECT_EQ(offer.currentPlanKey, QStringLiteral("creator"));
    EXPECT_TRUE(offer.currentIsTrial);
    ASSERT_EQ(offer.plans.size(), 4u);
    EXPECT_EQ(offer.plans[1].creditsPerMonth, 3000.0);
    EXPECT_EQ(offer.plans[1].yearlyTotal, QStringLiteral("$192"));
    EXPECT_EQ(offer.plans[2].name, QStringLiteral("Pro"));
    EXPECT_EQ(offer.plans[2].monthlyAmount, 50.0);
    // Without a known need the offer suggests creator; a need of 5000 credits moves the suggestion
    // up to pro.
    EXPECT_EQ(offer.recommendedPlanID(std::nullopt), QStringLiteral("creator"));
    EXPECT_EQ(offer.recommendedPlanID(5000.0), QStringLiteral("pro"));

    // The arguments after the plan are yearly, the payment method and whether the change is
    // already confirmed. A checkout result is paid outside the program, so the balance watch has
    // to start.
    const SubscriptionPurchase checkout = run(fixture.credits->buySubscription(QStringLiteral("creator"), true,
        QStringLiteral("card"), false));
    EXPECT_EQ(checkout.which, SubscriptionPurchase::Case::checkout);
    EXPECT_EQ(checkout.url, QUrl(QStringLiteral("https://checkout.vemaris.test/plan/creator-yearly")));
    EXPECT_TRUE(fixture.credits->balanceWatchUntil());
    const QJsonObject sent = fixture.shop()[QStringLiteral("calls")].toArray().last().toObject();
    // The whole object is compared, so an extra field would fail too. An unconfirmed request
    // therefore carries no confirmation member at all.
    EXPECT_EQ(sent, (QJsonObject{{QStringLiteral("tool"), QStringLiteral("buy_subscription")},
                        {QStringLiteral("plan"), QStringLiteral("creator")}, {QStringLiteral("period"), QStringLiteral("yearly")},
                        {QStringLiteral("currency"), QStringLiteral("usd")}, {QStringLiteral("method"), QStringLiteral("card")}}));

    // One setting covers both of the next calls: the unconfirmed one is answered with a question,
    // and the same request with the last argument true goes through as changed.
    fixture.steer({{QStringLiteral("subscriptionOutcome"), QStringLiteral("confirm")}});
    const SubscriptionPurchase asked = run(fixture.credits->buySubscription(QStringLiteral("creator"), false, std::nullopt, false));
    EXPECT_EQ(asked.which, SubscriptionPurchase::Case::confirm);
    // Counted just before the confirmed call, so the difference measures only the read which that
    // call causes.
    const int profileReads = fixture.service.toolCalls(QLatin1String("account_profile"));
    const SubscriptionPurchase changed = run(fixture.credits->buySubscription(QStringLiteral("creator"), false, std::nullopt, true));
    EXPECT_EQ(changed.which, SubscriptionPurchase::Case::changed);
    EXPECT_EQ(changed.creditsAdded, 1000.0);
    // The re-read runs on its own after buySubscription has returned, so it has to be waited for.
    // A change applied at once needs a fresh balance rather than a watch on a browser payment.
    ASSERT_TRUE(waitUntil([&] { return fixture.service.toolCalls(QLatin1String("account_profile")) == profileReads + 1; }));

    // An answer that matches no known outcome must raise an error instead of passing as success.
    fixture.steer({{QStringLiteral("subscriptionOutcome"), QStringLiteral("unreadable")}});
    EXPECT_THROW(run(fixture.credits->buySubscription(QStringLiteral("creator"), false, std::nullopt, false)), MCPClientError);
    EXPECT_EQ(run(fixture.credits->manageSubscription()), QUrl(QStringLiteral("https://vemaris.test/account/billing")));
}

TEST(WebPurchasesService, ABoughtPackRaisesTheBalanceAndBringsTheWaitingQuoteBack)
{
    PurchaseServiceFixture fixture;
    // The balance has to be known before the quote view is built, since its status line is worked
    // out from it: 600 needed less 120 held is 480 short.
    run(fixture.credits->refreshStoryChatBalance());
    ASSERT_EQ(fixture.credits->storyChatBalance(), 120.0);

    // A priced step the balance does not cover waits for confirmation; the person goes to buy credits.
    GenerationQuote quote;
    quote.tool.name = QStringLiteral("generate_video");
    quote.expectedCost = 600;
    quote.message = QStringLiteral("A long clip");
    fixture.model->setGenerationState(GenerationState::needsConfirmation(quote));
    fixture.model->setShowingQuote(true);
    // Counts confirmations, to show at the end that buying credits never starts the paid step by
    // itself.
    int confirms = 0;
    QuoteConfirmationView view(*fixture.model, {[&] { ++confirms; }, {}});
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Your balance is 480 cr short."));
    // Leaves the quote for the purchase: the quote is hidden while its generation state is kept,
    // ready to return once the credits arrive.
    view.buyAndShoot(600);
    EXPECT_FALSE(fixture.model->showingQuote());
    // The service sells credits on the web: the web credits sheet is asked for.
    EXPECT_TRUE(fixture.credits->showingWebCredits());

    // What the web credits sheet does with the chosen pack.
    const QUrl checkout = run(fixture.credits->buyCreditPack(QStringLiteral("studio")));
    ASSERT_TRUE(fixture.credits->openURL(checkout));
    ASSERT_EQ(fixture.browser->opened.size(), 1u);
    EXPECT_EQ(fixture.browser->opened.front().host(), QStringLiteral("checkout.vemaris.test"));
    // The watch must be running before the payment is completed, because the check below works
    // through it.
    ASSERT_TRUE(fixture.credits->balanceWatchUntil());

    // The payment happens in the browser; coming back to the program re-reads the balance.
    fixture.steer({{QStringLiteral("completeCheckout"), true}});
    // Asks for the check directly instead of waiting for its timer. The new balance is the old 120
    // plus the 2000 of the studio pack, which covers the 600 needed.
    fixture.credits->checkBalanceWatch();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->showingQuote(); }));
    EXPECT_EQ(fixture.credits->storyChatBalance(), 2120.0);
    EXPECT_FALSE(fixture.credits->showingWebCredits());
    // The quote returns in the same state it was left in, and the existing view now offers the
    // confirm button in place of the shortfall.
    EXPECT_EQ(fixture.model->generationState().which, GenerationState::Case::needsConfirmation);
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Confirm and create"));
    // Nothing was confirmed by the purchase itself.
    EXPECT_EQ(confirms, 0);
    // A second opening could still be queued, so events are run before checking that the browser
    // was used just once.
    spinPurchaseEvents();
    EXPECT_EQ(fixture.browser->opened.size(), 1u);
}
