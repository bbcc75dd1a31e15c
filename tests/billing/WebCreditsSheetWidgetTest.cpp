// The web credits sheet offscreen over the credits feature and a scripted buy_credits: the two forms, the rows in the
// service's order with the outlined pack, a pressed row turning into the waiting line and then "Credits added", the
// currency switch, an empty list's pricing button, and what closing each form leaves of the paused step.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/WebCreditsPurchase.h"
#include "Tessary/billing/WebCreditsSheet.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// The service's order here is 500, 100, 250 credits, so rows sorted by size or price would fail
// the order check. Only medium is marked popular, and the optional fields are present on some
// packs and absent on others, which lets the tests check the lines a row must leave out as well as
// those it shows.
const char *kPacks = R"({"packs":[
    {"pack":"large","name":"Large","credits":500,"price":{"display":"$40"},"approx_video_seconds":600},
    {"pack":"small","name":"Small","credits":100,"price":{"display":"$10"}},
    {"pack":"medium","name":"Medium","credits":250,"price":{"display":"$22"},"popular":true,
     "includes":{"video":[{"id":"grok-video","count":121}]}}],
  "pricing_url":"https://vemaris.test/pricing"})";

// Scripts the two tools these tests rely on and records what the sheet asks for. The handlers
// capture this and read packsAnswer and balance at the moment of each call, so a test can change
// either field between calls to change the next answer. The captured pointer also means the
// fixture must stay where it was built.
struct WebCreditsSheetFixture : CreditsFixture {
    explicit WebCreditsSheetFixture(bool manualTime = false)
        : CreditsFixture(storyboardConfiguration(), manualTime)
    {
        offer({tool("buy_credits", JSONValue::parse(R"({"type":"object","properties":{
            "pack":{"type":"string"},"currency":{"type":"string","enum":["rub","usd"]}}})"))});
        // One tool serves two requests: a call without a pack asks for the list, a call with one
        // starts a purchase and gets a checkout link. The currency is recorded before that choice,
        // so currencies gets one entry for each call of either kind, and an empty string when none
        // was sent.
        server.handlers[QStringLiteral("buy_credits")] = [this](const StoryboardToolCall &call) {
            const auto currency = call.arguments.find(QStringLiteral("currency"));
            currencies.push_back(currency != call.arguments.end() ? currency->second.asString().value_or(QString())
                                                                  : QString());
            if (call.arguments.count(QStringLiteral("pack")))
                return jsonResult(R"({"checkout_url":"https://pay.vemaris.test/checkout/1"})");
            return jsonResult(packsAnswer.constData());
        };
        server.handlers[QStringLiteral("account_profile")] = [this](const StoryboardToolCall &) {
            // The concatenated bytes are a temporary that lives to the end of the full expression,
            // so constData() stays valid while jsonResult runs.
            return jsonResult(QByteArray("{\"credits\":{\"balance\":" + QByteArray::number(balance) + "}}").constData());
        };
        // Replaces the real opener, so no browser starts during the tests. Returning true reports
        // the page as opened.
        credits->openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
    }

    // Builds a new sheet in the chosen form, replacing an earlier one, and returns once its pack
    // list has finished loading. References from a previous call dangle after that.
    WebCreditsSheet &showSheet(bool embedded = false)
    {
        sheet = std::make_unique<WebCreditsSheet>(*model, embedded);
        sheet->show();
        // A fatal ASSERT needs a function returning void, so a timeout here is recorded and the
        // test carries on.
        EXPECT_TRUE(waitUntil([&] { return !sheet->purchase().loading(); }));
        return *sheet;
    }

    QByteArray packsAnswer = kPacks;
    int balance = 100;
    std::vector<QString> currencies;
    std::vector<QUrl> opened;
    // Declared last so that it is destroyed first: the sheet holds on to the model from the base
    // fixture, and its handlers read the fields above.
    std::unique_ptr<WebCreditsSheet> sheet;
};

QStringList rowIDs(const WebCreditsSheet &sheet)
{
    QStringList ids;
    for (const WebCreditPackRow *row : sheet.packRows())
        ids << row->pack().id;
    return ids;
}

// Finds a row by pack id, or gives nullptr. The tests dereference the result directly, so the id
// must be one that the scripted list contains.
WebCreditPackRow *row(const WebCreditsSheet &sheet, const char *id)
{
    for (WebCreditPackRow *each : sheet.packRows()) {
        if (each->pack().id == QLatin1String(id))
            return each;
    }
    return nullptr;
}

} // namespace

TEST(WebCreditsSheetWidget, TheFormsDifferInWidthTitleAndShortfallNotice)
{
    WebCreditsSheetFixture fixture;
    fixture.refresh();
    // The balance is 100, so a need of 280 leaves the 180 credits named in the notice below.
    fixture.credits->setPurchaseNeed(280);

    auto &standalone = fixture.showSheet(false);
    EXPECT_EQ(standalone.width(), WebCreditsSheet::kStandaloneWidth);
    ASSERT_TRUE(standalone.titleLabel());
    EXPECT_EQ(standalone.titleLabel()->text(), QStringLiteral("Buy credits"));
    ASSERT_TRUE(standalone.closeButton());
    EXPECT_TRUE(standalone.shortfallText()->isVisible());
    EXPECT_EQ(standalone.shortfallText()->text(),
        QStringLiteral("Not enough credits: 180 more are needed. Once they arrive, it carries on after your confirmation."));
    fixture.sheet.reset();

    // The need is set again so that one surely exists after the first sheet is gone. The hidden
    // notice below then comes from the embedded form and not from the lack of a shortfall.
    fixture.credits->setPurchaseNeed(280);
    auto &embedded = fixture.showSheet(true);
    EXPECT_EQ(embedded.width(), WebCreditsSheet::kEmbeddedWidth);
    EXPECT_FALSE(embedded.titleLabel());
    EXPECT_FALSE(embedded.closeButton());
    EXPECT_FALSE(embedded.shortfallText()->isVisible());
}

TEST(WebCreditsSheetWidget, RowsKeepTheServicesOrderAndOutlineThePackForTheShortfall)
{
    WebCreditsSheetFixture fixture;
    fixture.refresh();
    fixture.credits->setPurchaseNeed(280); // 180 short
    auto &sheet = fixture.showSheet();
    EXPECT_FALSE(sheet.loadingSpinner()->isVisible());
    // Fatal on a mismatch, because the lookups by id further down need all three rows to exist.
    ASSERT_EQ(rowIDs(sheet), QStringList({"large", "small", "medium"}));
    // Comparing the flag with the id test checks both sides at once: medium must be outlined and
    // the others must not. Of the packs that cover 180 credits, medium with 250 is the smallest;
    // small has 100 and large 500.
    for (const WebCreditPackRow *each : sheet.packRows())
        EXPECT_EQ(each->recommended(), each->pack().id == QLatin1String("medium")) << each->pack().id.toStdString();

    const WebCreditPackRow *medium = row(sheet, "medium");
    EXPECT_EQ(medium->priceLabel()->text(), QStringLiteral("$22"));
    ASSERT_TRUE(medium->popularBadge());
    EXPECT_EQ(medium->creditsLine()->text(), QStringLiteral("250 credits"));
    EXPECT_EQ(medium->grokLine()->text(), QStringLiteral("≈ 2 min of video on Grok"));
    const WebCreditPackRow *large = row(sheet, "large");
    EXPECT_FALSE(large->popularBadge());
    EXPECT_FALSE(large->grokLine()); // no Grok rate known
    // 600 seconds divided by 60 gives the 10 minutes shown.
    EXPECT_EQ(large->seedanceLine()->text(), QStringLiteral("≈ 10 min on Seedance 2.5"));

    // A bigger shortfall than any pack outlines the largest; none outlines nothing.
    fixture.credits->setPurchaseNeed(800);
    // A need of 800 against a balance of 100 is 700 short, more than the 500 of the largest pack.
    // The rows are read straight after the setter, with no reload and no event loop turn, so the
    // outline has to follow the need at once.
    EXPECT_TRUE(row(sheet, "large")->recommended());
    fixture.credits->setPurchaseNeed(std::nullopt);
    for (const WebCreditPackRow *each : sheet.packRows())
        EXPECT_FALSE(each->recommended());
}

TEST(WebCreditsSheetWidget, APressedRowWaitsInTheBrowserAndTurnsIntoCreditsAdded)
{
    // Manual time: the wait between balance checks ends only when the test advances the sleeper.
    WebCreditsSheetFixture fixture(true);
    fixture.credits->setWebCheckoutCurrencyChoice(QStringLiteral("rub"));
    auto &sheet = fixture.showSheet();
    EXPECT_TRUE(sheet.currencySwitch()->isVisible());

    // While the checkout page is asked for, every row is disabled and the pressed one shows a spinner.
    bool sawOpening = false;
    // The opening state is short and could be over before waitUntil looks, so it is caught from
    // inside the change signal. Qt calls slots in connection order, so this one runs after any
    // that the sheet connected while it was being built.
    QObject::connect(&sheet.purchase(), &WebCreditsPurchase::changed, &sheet, [&] {
        if (sheet.purchase().opening() == QStringLiteral("small")) {
            WebCreditPackRow *small = row(sheet, "small");
            // isVisibleTo(small) asks whether the child would show inside its row, whatever the
            // state of the windows around it.
            sawOpening = !row(sheet, "large")->isEnabled() && !small->isEnabled()
                && small->spinner()->isVisibleTo(small) && !small->priceLabel()->isVisibleTo(small);
        }
    });
    row(sheet, "small")->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.purchase().opening(); }));
    EXPECT_TRUE(sawOpening);
    ASSERT_TRUE(waitUntil([&] { return sheet.waitingLine()->isVisible(); }));
    EXPECT_EQ(fixture.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://pay.vemaris.test/checkout/1"))});
    EXPECT_TRUE(row(sheet, "large")->isEnabled());
    EXPECT_FALSE(sheet.currencySwitch()->isVisible());
    EXPECT_FALSE(sheet.creditedPanel()->isVisible());

    // Stands for a paid small pack: 100 credits on top of 100. The next profile read returns 200.
    fixture.balance = 200;
    // The watch must already be asleep before time moves, otherwise the advance would have no
    // sleeper to wake.
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() > 0; }));
    fixture.sleeper->advance(WebCreditsPurchase::kWaitInterval);
    ASSERT_TRUE(waitUntil([&] { return sheet.creditedPanel()->isVisible(); }));
    // Rows may be either removed or merely hidden once the credits arrive; both count as gone.
    EXPECT_TRUE(sheet.packRows().empty() || !sheet.packRows().front()->isVisible());
    EXPECT_EQ(sheet.creditedBalance()->text(), QStringLiteral("Balance: 200 credits"));

    // The test built the sheet itself, so the flag is raised by hand to give the Done button
    // something to clear.
    fixture.credits->setShowingWebCredits(true);
    sheet.doneButton()->click();
    EXPECT_FALSE(fixture.credits->showingWebCredits());
}

TEST(WebCreditsSheetWidget, TheCurrencySwitchReadsThePacksInTheOtherCurrency)
{
    WebCreditsSheetFixture fixture;
    fixture.credits->setWebCheckoutCurrencyChoice(QStringLiteral("rub"));
    auto &sheet = fixture.showSheet();
    EXPECT_EQ(sheet.currencySwitch()->text(), QStringLiteral("Pay with an international card"));
    sheet.currencySwitch()->click();
    // Both conditions are needed. Right after the click loading may not have begun, and the second
    // request is recorded before its answer has been read.
    ASSERT_TRUE(waitUntil([&] { return fixture.currencies.size() == 2 && !sheet.purchase().loading(); }));
    EXPECT_EQ(fixture.currencies, (std::vector<QString>{QStringLiteral("rub"), QStringLiteral("usd")}));
    EXPECT_EQ(fixture.credits->webCheckoutCurrencyChoice(), QStringLiteral("usd"));
    // An English interface outside Russia on the international site is offered no rouble switch.
    EXPECT_FALSE(sheet.currencySwitch()->isVisible());
}

TEST(WebCreditsSheetWidget, AnEmptyListShowsThePricingButtonAndOpensOnlyWhenPressed)
{
    WebCreditsSheetFixture fixture;
    // Set before the sheet is shown, since showing it loads the list.
    fixture.packsAnswer = R"({"packs":[],"pricing_url":"https://vemaris.test/pricing"})";
    fixture.credits->setShowingWebCredits(true);
    auto &sheet = fixture.showSheet();
    EXPECT_TRUE(sheet.packRows().empty());
    EXPECT_TRUE(sheet.pricingButton()->isVisible());
    // An empty list must neither open the pricing page by itself nor dismiss the sheet; only the
    // press below opens the link.
    EXPECT_TRUE(fixture.opened.empty());
    EXPECT_TRUE(fixture.credits->showingWebCredits());
    sheet.pricingButton()->click();
    EXPECT_EQ(fixture.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://vemaris.test/pricing"))});
}

TEST(WebCreditsSheetWidget, ClosingTheStandaloneSheetDropsThePausedStepLeavingTheTabKeepsIt)
{
    WebCreditsSheetFixture fixture;
    fixture.credits->setPurchaseNeed(500);
    // An empty body is enough, as the test only asks whether a continuation is still stored.
    fixture.credits->setAfterPurchase([] {});
    fixture.showSheet(true);
    fixture.sheet->hide();
    EXPECT_TRUE(fixture.credits->purchaseNeed());
    EXPECT_TRUE(fixture.credits->hasAfterPurchase());

    fixture.showSheet(false);
    // Press and hide are both performed here, in contrast to the bare hide of the embedded sheet
    // above, which keeps the paused step.
    fixture.sheet->closeButton()->click();
    fixture.sheet->hide();
    EXPECT_FALSE(fixture.credits->purchaseNeed());
    EXPECT_FALSE(fixture.credits->hasAfterPurchase());
}

TEST(WebCreditsSheetWidget, ThePlansSheetsCreditPacksTabHoldsTheEmbeddedSheet)
{
    WebCreditsSheetFixture fixture;
    fixture.offer({tool("buy_subscription"), tool("buy_credits")});
    // The plans sheet builds its packs tab through this factory. The widget is created with the
    // given parent, which owns it under Qt's rules, so the test never deletes it.
    PlansSheet plans(*fixture.model, [&fixture](QWidget *parent) -> QWidget * {
        return new WebCreditsSheet(*fixture.model, true, parent);
    });
    plans.show();
    plans.setTab(PlansSheet::Tab::packs);
    // The cast yields nullptr if the tab holds another kind of widget, and the fatal check stops
    // the test before it is used.
    auto *tab = qobject_cast<WebCreditsSheet *>(plans.packsTab());
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitUntil([&] { return !tab->purchase().loading(); }));
    EXPECT_TRUE(tab->purchase().embedded());
}
