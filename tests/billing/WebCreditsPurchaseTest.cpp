// The web credits sheet's work without a screen, over the credits feature and a scripted buy_credits: the packs and
// their Grok lines, a checkout handed to the browser, the wait for the balance on a test clock, the currency switch,
// an empty list with a pricing page, a checkout that answers after the sheet closed, and what closing drops.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/WebCreditsPurchase.h"
#include "Tessary/platform/async/Completion.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// The sizes run 500, 100, 250, so the service's order differs from an order by credits, and the
// popular pack is neither the first nor the smallest.
const char *kThreePacks = R"({"packs":[
    {"pack":"large","name":"Large","credits":500,"price":"$40"},
    {"pack":"small","name":"Small","credits":100,"price":"$10"},
    {"pack":"medium","name":"Medium","credits":250,"price":"$22","popular":true}],
  "pricing_url":"https://vemaris.test/pricing"})";

// The credits feature with buy_credits listed (currencies rub and usd): the pack list and the checkout answer are
// scripted apart, the balance follows `balance`, every page handed to the browser is recorded, and a checkout can be
// held until the test lets it answer.
struct WebCreditsFixture : CreditsFixture {
    // With manualTime a sleep lasts until the test advances the clock, as tick does. Without it
    // each sleep ends at once and the wait runs through its checks by itself.
    explicit WebCreditsFixture(bool manualTime = false)
        : CreditsFixture(storyboardConfiguration(), manualTime)
    {
        MCPTool buy = tool("buy_credits", JSONValue::parse(R"({"type":"object","properties":{
            "pack":{"type":"string"},"currency":{"type":"string","enum":["rub","usd"]}}})"));
        offer({buy});
        // One tool serves both requests, and a "pack" argument makes it a checkout. The currency
        // is noted when the call is answered, so a held request is missing from the list until it
        // is released. A request without a currency is noted as an empty text.
        server.handlers[QStringLiteral("buy_credits")] = [this](const StoryboardToolCall &call) {
            const auto currency = call.arguments.find(QStringLiteral("currency"));
            currencies.push_back(currency != call.arguments.end() ? currency->second.asString().value_or(QString()) : QString());
            if (call.arguments.count(QStringLiteral("pack")))
                return jsonResult(checkoutAnswer.constData());
            return jsonResult(packsAnswer.constData());
        };
        // The balance is read at the time of each call, so a test can change it between two checks
        // of the same wait.
        server.handlers[QStringLiteral("account_profile")] = [this](const StoryboardToolCall &) {
            return jsonResult(QByteArray("{\"credits\":{\"balance\":" + QByteArray::number(balance) + "}}").constData());
        };
        // Returning true reports the page as opened, which lets the sheet go on to its wait
        // without a real browser.
        credits->openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        // The earlier function is copied before it is replaced. Reading projects->callTool inside
        // the new one would make it call itself. The captures live in the stored function object,
        // so callTool must not be replaced while a request is still suspended in it.
        auto scripted = projects->callTool;
        projects->callTool = [this, scripted](std::shared_ptr<MCPClient> client, StoryboardToolCall call,
                                 CancellationToken token) -> QCoro::Task<MCPCallResult> {
            // Worked out before the call is moved into the scripted function further down.
            const bool checkout = call.arguments.count(QStringLiteral("pack")) > 0;
            // The comparison picks the kind to hold: with holdList false a checkout is held (true
            // != false) and a list passes, and with holdList true it is the other way round.
            if (hold && call.name == QLatin1String("buy_credits") && checkout != holdList) {
                // Raised before the wait begins, so a test can tell that a request has arrived and
                // is stuck. It is not lowered on release and counts across the whole test.
                ++held;
                // A copy of its own, sharing the completion's state. A test may reset or replace
                // hold while this request is suspended, and the request must still wake when the
                // original is completed.
                const Completion<> release = *hold;
                co_await release.wait();
            }
            // The script runs after the release, so a held request gets the answer text set at
            // that moment, not the one from when it was sent.
            co_return co_await scripted(std::move(client), std::move(call), std::move(token));
        };
    }

    // Replaces any earlier sheet and destroys it, so references from a previous call are no longer
    // valid. It returns after the first list is read, which means a held list would keep it from
    // finishing.
    WebCreditsPurchase &openSheet(bool embedded = false)
    {
        sheet = std::make_unique<WebCreditsPurchase>(*model, embedded);
        sheet->open();
        EXPECT_TRUE(waitUntil([&] { return !sheet->loading(); }));
        return *sheet;
    }

    // Lets the wait's next 5 s pass once it sleeps.
    void tick()
    {
        // The clock is advanced only once something sleeps on it. Advancing earlier would pass
        // before the wait had set its sleep, and the step would be lost. This needs a fixture
        // built with manualTime.
        EXPECT_TRUE(waitUntil([&] { return sleeper->pendingCount() > 0; }));
        sleeper->advance(WebCreditsPurchase::kWaitInterval);
    }

    // Buys a pack and waits until the checkout page went to the browser (or failed).
    void buy(const char *packID)
    {
        sheet->buy(QString::fromLatin1(packID));
        // Relies on buy raising opening() before it returns, as otherwise this would be satisfied
        // at once. A held checkout keeps it waiting, so tests that hold one call the sheet's buy
        // directly.
        EXPECT_TRUE(waitUntil([&] { return !sheet->opening(); }));
    }

    QByteArray packsAnswer = kThreePacks;
    QByteArray checkoutAnswer = R"({"checkout_url":"https://pay.vemaris.test/checkout/1"})";
    int balance = 100;
    std::vector<QString> currencies;
    std::vector<QUrl> opened;
    // Holds checkout requests, or with holdList the next pack list requests.
    std::optional<Completion<>> hold;
    bool holdList = false;
    int held = 0;
    // Being in the derived fixture, the sheet is destroyed before the base and the model it works
    // on.
    std::unique_ptr<WebCreditsPurchase> sheet;
};

QStringList packIDs(const std::vector<WebCreditPack> &packs)
{
    QStringList ids;
    for (const WebCreditPack &pack : packs)
        ids << pack.id;
    return ids;
}

} // namespace

TEST(WebCreditsPurchase, PacksKeepTheServicesOrderAndTheShortfallPicksTheOutlinedPack)
{
    WebCreditsFixture fixture;
    fixture.refresh(); // balance 100
    auto &sheet = fixture.openSheet();
    EXPECT_EQ(packIDs(sheet.packs()), QStringList({"large", "small", "medium"}));
    EXPECT_EQ(sheet.pricing(), QUrl(QStringLiteral("https://vemaris.test/pricing")));
    EXPECT_FALSE(sheet.failure());

    struct Case {
        std::optional<double> shortfall;
        std::optional<QString> outlined;
    };
    const Case cases[] = {{180, QStringLiteral("medium")}, {600, QStringLiteral("large")}, {100, QStringLiteral("small")},
        {std::nullopt, std::nullopt}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.shortfall.value_or(-1));
        // The shortfall is the need less the balance of 100. A need of 280 lacks 180, and the
        // smallest pack that covers it is the one of 250. A lack of 600 exceeds every pack and
        // gives the largest, and a lack of exactly 100 is met by the small one. Without a need
        // nothing is outlined, although the medium pack is marked popular.
        fixture.credits->setPurchaseNeed(each.shortfall ? std::optional<double>(100 + *each.shortfall) : std::nullopt);
        EXPECT_EQ(sheet.recommendedPackID(), each.outlined);
    }
}

TEST(WebCreditsPurchase, TheGrokLineComesFromItsSecondsOrFromTheCreditsAtTheKnownRate)
{
    const auto pack = [](std::optional<double> credits, std::optional<qint64> grok) {
        WebCreditPack made;
        made.id = QStringLiteral("p");
        made.credits = credits;
        made.grokSeconds = grok;
        return made;
    };
    struct Case {
        WebCreditPack pack;
        std::optional<double> rate;
        std::optional<QString> line;
    };
    // Seconds sent with the pack win, and otherwise they are credits divided by the rate: 500 at
    // 10 is 50 s, and 500 at 2 is 250 s, shown as 4 min. Up to 120 s the line stays in seconds,
    // and 121 s becomes 2 min. With 121 s sent and a rate of 10 the result is 2 min and not 50 s.
    // A rate of 0 or none gives no line, so nothing is divided by zero.
    const Case cases[] = {
        {pack(500, std::nullopt), 10, QStringLiteral("≈ 50 s of video on Grok")},
        {pack(500, std::nullopt), 2, QStringLiteral("≈ 4 min of video on Grok")},
        {pack(500, std::nullopt), std::nullopt, std::nullopt},
        {pack(500, std::nullopt), 0, std::nullopt},
        {pack(500, 120), std::nullopt, QStringLiteral("≈ 120 s of video on Grok")},
        {pack(500, 121), 10, QStringLiteral("≈ 2 min of video on Grok")},
        {pack(std::nullopt, 180), std::nullopt, QStringLiteral("≈ 3 min of video on Grok")},
        {pack(std::nullopt, std::nullopt), 10, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.line.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(webPackGrokLine(each.pack, each.rate, QStringLiteral("en")), each.line);
    }
    WebCreditPack seedance = pack(std::nullopt, std::nullopt);
    EXPECT_EQ(webPackSeedanceLine(seedance, QStringLiteral("en")), std::nullopt);
    // 600 seconds are shown as 10 minutes. Without this field the line is absent, as checked just
    // above.
    seedance.approxVideoSeconds = 600;
    EXPECT_EQ(webPackSeedanceLine(seedance, QStringLiteral("en")), QStringLiteral("≈ 10 min on Seedance 2.5"));
}

TEST(WebCreditsPurchase, ABoughtPackWaitsInTheBrowserUntilTheBalanceRisesAboveTheStart)
{
    WebCreditsFixture fixture(true);
    auto &sheet = fixture.openSheet();

    fixture.buy("small");
    EXPECT_FALSE(sheet.failure());
    EXPECT_EQ(fixture.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://pay.vemaris.test/checkout/1"))});
    EXPECT_EQ(sheet.startBalance(), 100.0);
    EXPECT_TRUE(sheet.waiting());
    // Counted after the purchase, so that reads made before the wait do not count as checks.
    const int readsBefore = fixture.sent("account_profile");

    // A balance that stays is no credit, check after check.
    for (int check = 1; check <= 3; ++check) {
        fixture.tick();
        ASSERT_TRUE(waitUntil([&] { return fixture.sent("account_profile") == readsBefore + check; }));
        // The request is counted when it reaches the server, before the sheet has handled the
        // answer. This second wait makes sure the check is complete before the state is examined.
        EXPECT_TRUE(waitUntil([&] { return sheet.checksMade() == check; }));
        EXPECT_TRUE(sheet.waiting());
        EXPECT_FALSE(sheet.credited());
    }

    // A second checkout compares with the balance from before the first one.
    fixture.balance = 150;
    // The service already holds 150 at this point. If the second checkout took that as its start,
    // the next read of 150 would not be above it and the purchase would not be noticed.
    fixture.buy("medium");
    EXPECT_EQ(sheet.startBalance(), 100.0);
    EXPECT_EQ(fixture.opened.size(), 2u);

    fixture.tick();
    ASSERT_TRUE(waitUntil([&] { return sheet.credited(); }));
    EXPECT_FALSE(sheet.waiting());
    EXPECT_EQ(fixture.credits->storyChatBalance(), 150.0);
    // Crediting charged nothing: the only checkout requests are the two presses.
    EXPECT_EQ(std::count(fixture.currencies.begin(), fixture.currencies.end(), QStringLiteral("usd")), 3);
}

TEST(WebCreditsPurchase, TheWaitEndsAfterThreeHundredSixtyChecksAndKeepsWaiting)
{
    WebCreditsFixture fixture;
    auto &sheet = fixture.openSheet();
    fixture.buy("small");
    const int readsBefore = fixture.sent("account_profile");
    // The automatic test sleeper lets every 5 s pass at once.
    ASSERT_TRUE(waitUntil([&] { return sheet.checksMade() == WebCreditsPurchase::kWaitChecks; }));
    // Turning the event loop gives a surplus check the chance to run, so the exact count below
    // shows that the checks have stopped.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(fixture.sent("account_profile"), readsBefore + WebCreditsPurchase::kWaitChecks);
    // The checks are limited to 360 at 5 s each, half an hour, but the sheet goes on showing that
    // it waits, because a late payment is not a failure.
    EXPECT_TRUE(sheet.waiting());
    EXPECT_FALSE(sheet.credited());
}

TEST(WebCreditsPurchase, ACreditedBalanceResumesThePausedStepThroughTheModel)
{
    WebCreditsFixture fixture(true);
    fixture.refresh();
    int resumed = 0;
    // The need, the step and the shown sheet are set before the sheet opens, since what it was
    // opened for is settled at that moment.
    fixture.credits->setPurchaseNeed(200);
    fixture.credits->setAfterPurchase([&resumed] { ++resumed; });
    fixture.credits->setShowingWebCredits(true);
    auto &sheet = fixture.openSheet();
    fixture.buy("medium");
    fixture.balance = 350;
    fixture.tick();
    ASSERT_TRUE(waitUntil([&] { return sheet.credited(); }));
    EXPECT_FALSE(fixture.credits->showingWebCredits());
    // The paused step does not run in the same turn as the crediting. It follows after a short
    // sleep, so the clock has to move once more, and then the step must have run exactly once.
    EXPECT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() > 0; }));
    fixture.sleeper->advance(1s);
    EXPECT_TRUE(waitUntil([&] { return resumed == 1; }));
}

TEST(WebCreditsPurchase, AFailedCheckoutKeepsTheRowsUsableAndOpensNothing)
{
    WebCreditsFixture fixture;
    // The address is plain http, and the sheet refuses to hand it to the browser. The pages in the
    // other checkouts use https.
    fixture.checkoutAnswer = R"({"checkout_url":"http://pay.vemaris.test/plain"})";
    auto &sheet = fixture.openSheet();
    fixture.buy("small");
    EXPECT_TRUE(sheet.failure());
    EXPECT_FALSE(sheet.opening());
    // No page was opened, so there is no payment to wait for and the wait must not start.
    EXPECT_FALSE(sheet.waiting());
    EXPECT_TRUE(fixture.opened.empty());
}

TEST(WebCreditsPurchase, ACheckoutThatAnswersAfterTheSheetClosedOpensNothing)
{
    WebCreditsFixture fixture;
    auto &sheet = fixture.openSheet();
    fixture.hold.emplace();
    // Called on the sheet itself, because the fixture's buy would wait for an opening that cannot
    // end while the checkout is held.
    sheet.buy(QStringLiteral("small"));
    ASSERT_TRUE(waitUntil([&] { return fixture.held == 1; }));
    sheet.close();
    fixture.hold->complete();
    // The credits feature begins to watch the balance even though the sheet is closed. That also
    // marks the moment the answer was handled, without which an empty list of opened pages would
    // prove nothing.
    EXPECT_TRUE(waitUntil([&] { return fixture.credits->balanceWatchUntil().has_value(); }));
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.opened.empty());
    EXPECT_FALSE(sheet.waiting());

    // Destroyed while a checkout is held: nothing touches the sheet when it answers.
    auto &again = fixture.openSheet();
    // A fresh completion is needed, because the earlier one is already complete and would let the
    // request through at once.
    fixture.hold.emplace();
    again.buy(QStringLiteral("small"));
    // The counter goes on from the first half of the test, so the second held checkout makes it
    // two.
    ASSERT_TRUE(waitUntil([&] { return fixture.held == 2; }));
    // From here on the reference again is dangling, and the checks below use just the fixture.
    fixture.sheet.reset();
    fixture.hold->complete();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.opened.empty());
}

TEST(WebCreditsPurchase, TheCurrencySwitchStoresTheChoiceAndReadsThePacksInIt)
{
    WebCreditsFixture fixture;
    auto &sheet = fixture.openSheet();
    EXPECT_EQ(fixture.currencies, std::vector<QString>{QStringLiteral("usd")});

    sheet.switchCurrency(QStringLiteral("rub"));
    // The size shows that the second list was answered, and loading() that the sheet has taken it
    // in. Neither alone is enough.
    ASSERT_TRUE(waitUntil([&] { return fixture.currencies.size() == 2 && !sheet.loading(); }));
    EXPECT_EQ(fixture.currencies.back(), QStringLiteral("rub"));
    EXPECT_EQ(fixture.credits->webCheckoutCurrencyChoice(), QStringLiteral("rub"));
    EXPECT_EQ(fixture.credits->otherCheckoutCurrency(), QStringLiteral("usd"));

    // The title names the currency the button would switch to, not the one in use.
    EXPECT_EQ(currencySwitchTitle(QStringLiteral("rub"), QStringLiteral("en")), QStringLiteral("Pay with a Russian card or SBP"));
    EXPECT_EQ(currencySwitchTitle(QStringLiteral("usd"), QStringLiteral("en")), QStringLiteral("Pay with an international card"));
}

TEST(WebCreditsPurchase, AListReadBeforeACurrencySwitchDoesNotOverwriteTheOneAfterIt)
{
    WebCreditsFixture fixture;
    auto &sheet = fixture.openSheet();
    fixture.hold.emplace();
    // Holds the list reads instead of the checkouts. It has to be set before the switch that sends
    // the request.
    fixture.holdList = true;
    fixture.packsAnswer = R"({"packs":[{"pack":"old","name":"Old"}]})";
    sheet.switchCurrency(QStringLiteral("rub"));
    ASSERT_TRUE(waitUntil([&] { return fixture.held == 1; }));
    // The second read answers first.
    Completion<> first = *fixture.hold;
    // With hold empty the next read passes straight through, while the copy taken above can still
    // release the first.
    fixture.hold.reset();
    fixture.packsAnswer = R"({"packs":[{"pack":"new","name":"New"}]})";
    sheet.switchCurrency(QStringLiteral("usd"));
    // The second read ends the loading state although the first is still held, so loading follows
    // the latest request.
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    EXPECT_EQ(packIDs(sheet.packs()), QStringList({"new"}));
    // The held read takes its answer on release, so the outdated list must be in place before it
    // is completed.
    fixture.packsAnswer = R"({"packs":[{"pack":"old","name":"Old"}]})";
    // Releasing the held read: it is answered now, and changes nothing.
    first.complete();
    // The three calls are the list at opening, the second switch, and the released first switch.
    // The turns after it let that late answer reach the sheet before the packs are compared again.
    ASSERT_TRUE(waitUntil([&] { return fixture.sent("buy_credits") == 3; }));
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(packIDs(sheet.packs()), QStringList({"new"}));
    EXPECT_FALSE(sheet.loading());
}

TEST(WebCreditsPurchase, AnEmptyListOffersThePricingPageWithoutOpeningIt)
{
    WebCreditsFixture fixture;
    // Set before the sheet opens, because opening reads the list at once.
    fixture.packsAnswer = R"({"packs":[],"pricing_url":"https://vemaris.test/pricing"})";
    auto &sheet = fixture.openSheet();
    EXPECT_TRUE(sheet.offersPricingPage());
    EXPECT_TRUE(fixture.opened.empty());
    sheet.openPricingPage();
    EXPECT_EQ(fixture.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://vemaris.test/pricing"))});

    // An unreadable list shows none, with the failure; without a page there is no button.
    WebCreditsFixture broken;
    // The packs are not a list here and no pricing address is sent, so there are no rows and no
    // page to offer.
    broken.packsAnswer = R"({"packs":"nothing"})";
    auto &empty = broken.openSheet();
    EXPECT_TRUE(empty.packs().empty());
    EXPECT_FALSE(empty.offersPricingPage());
}

TEST(WebCreditsPurchase, OnlyTheStandaloneFormDropsThePausedStepWhenItCloses)
{
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded);
        WebCreditsFixture fixture;
        fixture.credits->setPurchaseNeed(500);
        // An empty step is enough, because the test looks at whether a step is still stored and
        // not at what it does.
        fixture.credits->setAfterPurchase([] {});
        auto &sheet = fixture.openSheet(embedded);
        sheet.close();
        // The embedded form leaves the need and the step in place when it closes, so both are
        // expected exactly when embedded is true.
        EXPECT_EQ(fixture.credits->purchaseNeed().has_value(), embedded);
        EXPECT_EQ(fixture.credits->hasAfterPurchase(), embedded);
    }
}

TEST(WebCreditsPurchase, ClosingDropsOnlyThePausedStepItWasOpenedFor)
{
    // Opened for a need: closing drops it. Opened without one: a need raised meanwhile stays.
    for (const bool openedForNeed : {true, false}) {
        SCOPED_TRACE(openedForNeed ? "opened for a need" : "need raised later");
        WebCreditsFixture fixture;
        // Set before openSheet, so the sheet finds a need when it opens and drops it on closing.
        if (openedForNeed) {
            fixture.credits->setPurchaseNeed(200);
            fixture.credits->setAfterPurchase([] {});
        }
        auto &sheet = fixture.openSheet();
        // Raised after opening, so this need belongs to something else, and closing the sheet must
        // leave it and its step alone.
        if (!openedForNeed) {
            fixture.credits->setPurchaseNeed(400);
            fixture.credits->setAfterPurchase([] {});
        }
        sheet.close();
        EXPECT_EQ(fixture.credits->purchaseNeed().has_value(), !openedForNeed);
        EXPECT_EQ(fixture.credits->hasAfterPurchase(), !openedForNeed);
    }
}
