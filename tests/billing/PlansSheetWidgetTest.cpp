// The plans sheet offscreen over the credits feature and a scripted buy_subscription: the header's balance, the
// shortfall notice, the tab switch keeping the Subscription tab's state, the payment-method question and the change
// confirmation, the success panel, and closing, which forgets the paused step.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlanCard.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives a PlansSheet widget against scripted tool answers and reads back its labels, buttons,
// geometry and pixels. The fixture answers the offer, the purchase and the portal request from its
// own fields, so a test steers the flow by changing those fields before the call that reads them.
// What the sheet sends is recorded in planRequests, and the pages it opens in opened. Answers
// arrive through the event loop, so tests wait with waitUntil before checking what an answer
// changes. The offer has to be in place before showSheet(), which waits until the sheet has
// finished loading it.
const char *kOffer = R"({"currency":"%1","discount_percent":20,"plans":[
    {"plan":"basic","name":"Basic","monthly":{"display":"$10"},"yearly":{"per_month_display":"$8"},
     "card":{"monthly_display":"$12"}},
    {"plan":"creator","monthly":{"display":"$20"},"yearly":{"per_month_display":"$16"},"popular":true,"action":"current"},
    {"plan":"pro","monthly":{"display":"$50"},"yearly":{"per_month_display":"$40"},"action":"upgrade"}],
  "current":{"status":"active","plan":"Creator","plan_key":"creator"}})";

// Adds both sides of a purchase to the credits fixture: the answers a test chooses and a record of
// what the sheet asked for. The currency matters, since a "rub" offer brings up the payment-method
// question on a new plan and a "usd" offer goes straight to the request.
struct PlansSheetFixture : CreditsFixture {
    explicit PlansSheetFixture(const char *currency = "usd")
    {
        offer({tool("buy_subscription"), tool("manage_subscription")});
        offerAnswer = QString::fromUtf8(kOffer).arg(QString::fromLatin1(currency)).toUtf8();
        // One tool serves two purposes, told apart by the "plan" argument: without it the call
        // fetches the offer, with it the call is a purchase step and is recorded. The answers are
        // read when the call comes in, so a test can replace purchaseAnswer between two steps of
        // the same purchase.
        server.handlers[QStringLiteral("buy_subscription")] = [this](const StoryboardToolCall &call) {
            if (call.arguments.count(QStringLiteral("plan"))) {
                planRequests.push_back(call.arguments);
                return jsonResult(purchaseAnswer.constData());
            }
            return jsonResult(offerAnswer.constData());
        };
        answer("manage_subscription", R"({"url":"https://portal.vemaris.test/session/7"})");
        // Stands in for the browser: the address is recorded, and true reports that it was opened.
        credits->openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
    }

    // The balance is spliced in as raw JSON, so it has to be written as a number: "1234.6" gives
    // {"credits":{"balance":1234.6}}. The fetch time is cleared before refresh(), so the refresh
    // starts with no earlier balance fetch on record.
    void publishBalance(const char *balance)
    {
        answer("account_profile", QByteArray(R"({"credits":{"balance":)") + balance + "}}");
        projects->setStoryChatBalanceFetchedAt(std::nullopt);
        refresh();
    }

    // The fixture keeps ownership and the reference stays good until the next call, which replaces
    // the sheet. A load that doesn't finish is reported here but doesn't stop the test.
    PlansSheet &showSheet()
    {
        sheet = std::make_unique<PlansSheet>(*model);
        sheet->show();
        EXPECT_TRUE(waitUntil([&] { return !sheet->purchase().loading(); }));
        return *sheet;
    }

    // Gives nullptr for an id the offer lacks. The rows are looked up afresh on each call, so no
    // button is remembered between clicks.
    TessaryButton *planButton(const char *id) const
    {
        for (const auto &row : sheet->plansTab()->planRows()) {
            if (row.planID == QLatin1String(id))
                return row.button;
        }
        return nullptr;
    }

    QByteArray offerAnswer;
    // The default purchase is a refusal with a note, which the sheet shows as a failure. Tests
    // that need the confirmation or success path replace it.
    QByteArray purchaseAnswer = R"({"success":false,"note":"Not now."})";
    std::vector<JSONValue::Object> planRequests;
    std::vector<QUrl> opened;
    // Declared last so that it is destroyed first, while the recorded requests, the answers and
    // the base fixture's model still exist.
    std::unique_ptr<PlansSheet> sheet;
};

// Sorted, so the expected lists don't depend on the order in which the box holds its buttons.
// Comparing the whole list also catches an extra button.
QStringList buttonTitles(const QMessageBox &box)
{
    QStringList titles;
    for (QAbstractButton *button : box.buttons())
        titles << button->text();
    titles.sort();
    return titles;
}

} // namespace

// The balance label and the notice are hidden until there is something to say, and both follow
// later balance changes while the sheet stays open.
TEST(PlansSheetView, TheHeaderShowsTheBalanceAndTheNoticeWhatAStartedStepLacks)
{
    PlansSheetFixture fixture;
    PlansSheet &sheet = fixture.showSheet();
    EXPECT_EQ(sheet.width(), PlansSheet::kWidth);
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Plans and credits"));
    // No balance known: only the title; no need: no notice.
    EXPECT_FALSE(sheet.balanceLabel()->isVisible());
    EXPECT_FALSE(sheet.shortfallNotice()->isVisible());

    fixture.publishBalance("1234.6");
    EXPECT_TRUE(sheet.balanceLabel()->isVisible());
    EXPECT_EQ(sheet.balanceLabel()->text(), QStringLiteral("Balance: 1,234.6 credits"));

    fixture.publishBalance("120");
    // The notice names the gap and not the whole need: 300 needed less a balance of 120 leaves
    // 180.
    fixture.credits->setPurchaseNeed(300);
    EXPECT_TRUE(sheet.shortfallNotice()->isVisible());
    EXPECT_EQ(sheet.shortfallText()->text(),
        QStringLiteral("Not enough credits: 180 more are needed. A plan or a pack covers it, and what you started "
                       "carries on after your confirmation."));
    saveUiScreenshot(sheet, QStringLiteral("PlansSheet-shortfall"));
    // A balance equal to the need is enough: 300 against 300 leaves nothing lacking, so the notice
    // goes without the need being cleared.
    fixture.publishBalance("300");
    EXPECT_FALSE(sheet.shortfallNotice()->isVisible());
}

// The two tabs live differently: the Subscription tab is hidden and shown again, while the packs
// tab exists just while it is selected. The reference to the plans tab therefore stays usable
// across the switch.
TEST(PlansSheetView, SwitchingTabsKeepsTheSubscriptionTabsState)
{
    PlansSheetFixture fixture;
    PlansSheet &sheet = fixture.showSheet();
    PlansTab &plans = *sheet.plansTab();
    ASSERT_EQ(plans.planRows().size(), 3u);
    EXPECT_TRUE(plans.planRows()[0].button->isEnabled());
    EXPECT_FALSE(plans.planRows()[1].button->isEnabled()); // the current plan
    // Switches the prices in place: Basic goes from "$10" a month to its yearly per-month "$8".
    plans.yearlyButton()->click();
    EXPECT_EQ(plans.planRows()[0].price->text(), QStringLiteral("$8"));
    fixture.planButton("basic")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.purchase().failure().has_value(); }));
    EXPECT_EQ(plans.failureLabel()->text(), QStringLiteral("Not now."));

    sheet.packsTabButton()->click();
    EXPECT_EQ(sheet.tab(), PlansSheet::Tab::packs);
    ASSERT_NE(sheet.packsTab(), nullptr);
    EXPECT_TRUE(sheet.packsTab()->isVisible());
    EXPECT_FALSE(plans.isVisible());
    sheet.subscriptionTabButton()->click();
    // Returning removes the packs tab altogether, so a pointer taken from packsTab() must not be
    // kept past this click.
    EXPECT_EQ(sheet.packsTab(), nullptr);
    EXPECT_TRUE(plans.isVisible());
    // The period, the offer and the failure are as they were.
    EXPECT_TRUE(sheet.purchase().yearly());
    EXPECT_EQ(plans.planRows().size(), 3u);
    EXPECT_EQ(plans.planRows()[0].price->text(), QStringLiteral("$8"));
    EXPECT_TRUE(plans.failureLabel()->isVisible());
    EXPECT_EQ(plans.failureLabel()->text(), QStringLiteral("Not now."));
    // Still the one request from the click on Basic: coming back to the tab repeats the failure
    // text without asking the service again.
    EXPECT_EQ(fixture.planRequests.size(), 1u);
}

// Follows two paths on one sheet: a new plan, which needs a payment method first, and an upgrade,
// which skips that question but needs its terms confirmed.
TEST(PlansSheetView, TheQuestionsOpenOverTheSheetAndTheirAnswersGoToTheFlow)
{
    PlansSheetFixture fixture("rub");
    PlansSheet &sheet = fixture.showSheet();
    EXPECT_TRUE(sheet.plansTab()->isVisible());

    // A rouble offer asks for the method: the card prices of the chosen period.
    fixture.planButton("basic")->click();
    // Read without waiting: the question is put up by the click itself, before any purchase
    // request goes out.
    QMessageBox *question = sheet.paymentQuestion();
    ASSERT_NE(question, nullptr);
    // The two prices come from different fields of the same plan: "$12" is card.monthly_display
    // and "$10" is monthly.display. The sheet is still on the monthly period, so no yearly price
    // appears.
    EXPECT_EQ(buttonTitles(*question), (QStringList{QStringLiteral("Cancel"),
                                           QStringLiteral("International card · $12 a month"),
                                           QStringLiteral("Russian card or SBP · $10 a month")}));
    // Matched by its beginning, because the rest of the title carries the price.
    for (QAbstractButton *button : question->buttons()) {
        if (button->text().startsWith(QStringLiteral("International")))
            button->click();
    }
    ASSERT_TRUE(waitUntil([&] { return fixture.planRequests.size() == 1u; }));
    EXPECT_EQ(fixture.planRequests[0].at(QStringLiteral("method")), JSONValue(QStringLiteral("card")));
    // The first purchase has to finish before the next plan is clicked. It ends in the default
    // refusal, which leaves the sheet open for another try.
    ASSERT_TRUE(waitUntil([&] { return !sheet.purchase().working(); }));
    EXPECT_EQ(sheet.paymentQuestion(), nullptr);

    // The plan's own upgrade asks the service's terms (without a method and unconfirmed), and its question names them.
    fixture.purchaseAnswer = R"({"confirm_required":true,"note":"You pay the difference today.","amount":12,"currency":"USD"})";
    fixture.planButton("pro")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.changeConfirmation() != nullptr; }));
    QMessageBox *confirmation = sheet.changeConfirmation();
    // The offer gives this plan an id but no name, yet the question reads "Pro".
    EXPECT_EQ(confirmation->text(), QStringLiteral("Upgrade to Pro?"));
    // The service's note comes last but one, then a blank line and the charge built from amount
    // and currency: 12 and "USD" give "Charged now: 12 USD". Text may stand before the note, so
    // the end alone is compared.
    EXPECT_TRUE(confirmation->informativeText().endsWith(QStringLiteral("You pay the difference today.\n\nCharged now: 12 USD")))
        << confirmation->informativeText().toStdString();
    EXPECT_EQ(buttonTitles(*confirmation), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Upgrade now")}));
    // Declining sends nothing more. The two requests counted below are the card purchase and the
    // request for terms, so no confirmed change went out.
    confirmation->reject();
    EXPECT_FALSE(sheet.purchase().confirmingChange());
    ASSERT_EQ(fixture.planRequests.size(), 2u);
    EXPECT_EQ(fixture.planRequests[1].count(QStringLiteral("method")), 0u);
    EXPECT_EQ(fixture.planRequests[1].count(QStringLiteral("confirm")), 0u);
}

// A confirmed change takes two requests for the same plan: the first brings back terms, the second
// repeats it with "confirm" set to true.
TEST(PlansSheetView, AChangeTheServiceWantsConfirmedShowsItsTermsAndEndsInTheSuccessPanel)
{
    PlansSheetFixture fixture;
    PlansSheet &sheet = fixture.showSheet();
    fixture.purchaseAnswer = R"({"confirm_required":true,"note":"You pay the difference today.","amount":12,"currency":"USD"})";
    fixture.planButton("basic")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.changeConfirmation() != nullptr; }));
    QMessageBox *confirmation = sheet.changeConfirmation();
    EXPECT_EQ(confirmation->text(), QStringLiteral("Upgrade to Basic?"));
    EXPECT_TRUE(confirmation->informativeText().endsWith(
        QStringLiteral("You pay the difference today.\n\nCharged now: 12 USD")));
    // Swapped before the button is clicked, since the handler reads the answer when the confirmed
    // request arrives. Left as it was, the service would ask for confirmation again and done()
    // would stay empty.
    fixture.purchaseAnswer = R"({"success":true,"action":"upgrade","credits_added":1000})";
    for (QAbstractButton *button : confirmation->buttons()) {
        if (button->text() == QLatin1String("Upgrade now"))
            button->click();
    }
    ASSERT_TRUE(waitUntil([&] { return sheet.purchase().done().has_value(); }));
    ASSERT_EQ(fixture.planRequests.size(), 2u);
    EXPECT_EQ(fixture.planRequests.back().at(QStringLiteral("confirm")), JSONValue(true));
    EXPECT_EQ(fixture.planRequests.back().count(QStringLiteral("method")), 0u);

    // The success panel takes the place of the notice, the switch and the tabs.
    EXPECT_TRUE(sheet.successPanel()->isVisible());
    // Put together from three sources: the verb from the answer's action, "Basic" from the offer's
    // name, and the grouped "+1,000" from credits_added.
    EXPECT_EQ(sheet.successText()->text(), QStringLiteral("Upgraded to Basic · +1,000 credits"));
    EXPECT_FALSE(sheet.plansTab()->isVisible());
    EXPECT_FALSE(sheet.subscriptionTabButton()->isVisible());
}

// The need and the continuation are set before the sheet is shown and must outlast a change of
// tabs. They are dropped when the sheet goes away, so a later purchase can't resume a step the
// person has left.
TEST(PlansSheetView, ClosingForgetsThePausedStepAndLowersTheFlag)
{
    PlansSheetFixture fixture;
    fixture.credits->setShowingWebCredits(true);
    fixture.credits->setPurchaseNeed(500);
    fixture.credits->setAfterPurchase([] {});
    PlansSheet &sheet = fixture.showSheet();
    // Switching tabs keeps the paused step.
    sheet.packsTabButton()->click();
    sheet.subscriptionTabButton()->click();
    EXPECT_EQ(fixture.credits->purchaseNeed(), 500.0);
    EXPECT_TRUE(fixture.credits->hasAfterPurchase());
    int closes = 0;
    QObject::connect(&sheet, &PlansSheet::closeRequested, [&] { ++closes; });
    // The button lowers the flag and emits closeRequested once. The test then hides the sheet
    // itself, as the receiver of that signal would.
    sheet.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(fixture.credits->showingWebCredits());
    sheet.hide();
    EXPECT_FALSE(fixture.credits->purchaseNeed());
    EXPECT_FALSE(fixture.credits->hasAfterPurchase());
}

namespace {

// The colour of a pixel of the card's top edge, halfway along.
QColor topEdge(QWidget *card)
{
    // grab() renders the widget into a pixmap. Taking the width from that picture and not from the
    // widget keeps the middle right on screens with a higher pixel ratio, and the middle is clear
    // of the corners.
    const QImage picture = card->grab().toImage();
    return picture.pixelColor(picture.width() / 2, 0);
}

// Sums the differences of the three channels and ignores alpha, from 0 for equal colours to 765
// for black against white. For example (250, 100, 90) and (240, 110, 95) are 10 + 10 + 5 = 25
// apart.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// Column width is what remains after the 12-pixel gaps, shared equally: (880 - 36) / 4 = 211 and
// (600 - 12) / 2 = 294. At 880 there are four columns for three cards, so the cards keep the
// column width and leave the last place empty.
TEST(PlansSheetView, PlansAreCardsInAGridOfAsManyColumnsAsTheWidthHolds)
{
    PlansSheetFixture fixture;
    PlansSheet &sheet = fixture.showSheet();
    PlanGrid *grid = sheet.plansTab()->planGrid();
    ASSERT_EQ(grid->cards().size(), 3u);
    for (const auto &[width, columns] : {std::pair{880, 4}, std::pair{600, 2}}) {
        SCOPED_TRACE(width);
        // The height has to be asked for the same width, because fewer columns mean more rows.
        grid->resize(width, grid->heightForWidth(width));
        EXPECT_EQ(grid->columns(), columns);
        const int column = (width - (columns - 1) * 12) / columns;
        EXPECT_EQ(grid->cards()[0]->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(grid->cards()[1]->geometry().topLeft(), QPoint(column + 12, 0));
        EXPECT_EQ(grid->cards()[0]->width(), column);
        EXPECT_GE(grid->cards()[0]->height(), 300);
    }
    // Two columns: the third card starts the second row.
    EXPECT_EQ(grid->cards()[2]->x(), 0);
    EXPECT_EQ(grid->cards()[2]->y(), grid->cards()[0]->height() + 12);

    // The person's plan has its badge and a disabled button; the popular plan is emphasised.
    PlanCard *basic = grid->cards()[0];
    PlanCard *creator = grid->cards()[1];
    ASSERT_NE(creator->badgeLabel(), nullptr);
    EXPECT_EQ(creator->badgeLabel()->text(), QStringLiteral("Your plan"));
    EXPECT_FALSE(creator->actionButton()->isEnabled());
    // Popular decides the kind of button and current decides whether it is enabled; Creator is
    // both, so its button is primary and disabled.
    EXPECT_EQ(creator->actionButton()->kind(), ButtonKind::primary);
    EXPECT_EQ(basic->badgeLabel(), nullptr);
    EXPECT_EQ(basic->actionButton()->kind(), ButtonKind::secondary);
    EXPECT_EQ(basic->priceLabel()->text(), QStringLiteral("$10"));
    EXPECT_EQ(basic->noteLabel()->text(), QStringLiteral("$8 a month when paid yearly"));
}

// Looks at painted pixels and not just the flag. The bounds leave a gap, under 60 for coral and
// over 120 for not coral, so blending at the edge doesn't tip the result.
TEST(PlansSheetView, TheRecommendedPlansCardIsOutlinedInCoral)
{
    PlansSheetFixture fixture;
    PlansSheet &sheet = fixture.showSheet();
    PlanGrid *grid = sheet.plansTab()->planGrid();
    grid->resize(880, grid->heightForWidth(880));
    const QColor coral = namedColor(NamedColor::appCoral);
    // Without a shortfall only the popular plan stands out.
    EXPECT_GT(distance(topEdge(grid->cards()[0]), coral), 120);
    EXPECT_LT(distance(topEdge(grid->cards()[1]), coral), 60);

    // A shortfall no plan covers (the plans name no credits) puts the first of the largest forward.
    fixture.publishBalance("120");
    fixture.credits->setPurchaseNeed(300);
    // The cards are read again and the grid laid out again after the need changes, so nothing here
    // rests on card pointers taken before it.
    ASSERT_EQ(grid->cards().size(), 3u);
    grid->resize(880, grid->heightForWidth(880));
    PlanCard *basic = grid->cards()[0];
    EXPECT_TRUE(basic->emphasised());
    EXPECT_EQ(basic->actionButton()->kind(), ButtonKind::primary);
    EXPECT_LT(distance(topEdge(basic), coral), 60);
    EXPECT_GT(distance(topEdge(grid->cards()[2]), coral), 120);
}

// The manage button depends on the "manage" entry: an https address is opened as it is, "via" the
// portal takes precedence over the address beside it and asks manage_subscription for one, and a
// plain http address or no entry leaves the button hidden.
TEST(PlansSheetView, TheCurrentPlanLineManagesThePlanInTheBrowser)
{
    const struct {
        const char *what;
        const char *manage;
        bool shown;
        std::vector<QUrl> opened;
    } cases[] = {
        {"its own page", R"("manage":{"url":"https://billing.vemaris.test/plan"})", true,
            {QUrl(QStringLiteral("https://billing.vemaris.test/plan"))}},
        {"the portal, asked for", R"("manage":{"via":"stripe_portal","url":"https://billing.vemaris.test/plan"})", true,
            {QUrl(QStringLiteral("https://portal.vemaris.test/session/7"))}},
        {"a plain http page", R"("manage":{"url":"http://billing.vemaris.test/plan"})", false, {}},
        {"none", R"("source":"web")", false, {}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        PlansSheetFixture fixture;
        // The JSON is left open inside "current" so that each case can add its own member; the
        // "}}" closes "current" and the whole answer. "Gold" isn't among the offered plans, so the
        // title must come from "current".
        fixture.offerAnswer = QByteArray(R"({"currency":"usd","plans":[{"plan":"pro","monthly":{"display":"$50"}}],
            "current":{"status":"active","plan":"Gold","period":"yearly","renews_at":"2026-05-01T12:00:00Z",)")
            + each.manage + "}}";
        PlansSheet &sheet = fixture.showSheet();
        PlansTab &plans = *sheet.plansTab();
        ASSERT_TRUE(plans.currentPlanLine()->isVisible());
        EXPECT_EQ(plans.currentPlanTitleLabel()->text(), QStringLiteral("Your plan: Gold"));
        EXPECT_EQ(plans.currentPlanStatusLabel()->text(), QStringLiteral("yearly · renews on May 1"));
        EXPECT_EQ(plans.manageButton()->isVisible(), each.shown);
        if (each.shown) {
            plans.manageButton()->click();
            // The portal's address arrives with a tool answer, so the page may open some time
            // after the click.
            ASSERT_TRUE(waitUntil([&] { return !fixture.opened.empty(); }));
        }
        // Checked for hidden buttons too, where the expected list is empty: showing the sheet must
        // not open a page by itself.
        EXPECT_EQ(fixture.opened, each.opened);
    }
    // Without a current subscription there is no line.
    PlansSheetFixture fixture;
    fixture.offerAnswer = R"({"currency":"usd","plans":[{"plan":"pro","monthly":{"display":"$50"}}]})";
    EXPECT_FALSE(fixture.showSheet().plansTab()->currentPlanLine()->isVisible());
}

// Needs no fixture, as a card is built straight from a plan and a context. Two allowances give one
// row on the card, while the list behind the link has headings for both kinds.
TEST(PlansSheetView, AllLimitsOpensThePlansLimitsGroupedByKind)
{
    SubscriptionPlan plan;
    plan.id = QStringLiteral("creator");
    plan.name = QStringLiteral("Creator");
    plan.monthly = QStringLiteral("$20");
    plan.yearlyPerMonth = QStringLiteral("$16");
    plan.allowances = {{QStringLiteral("video"), QStringLiteral("other"), QStringLiteral("Other engine"), {}, 7},
        {QStringLiteral("lipsync"), QStringLiteral("lipsync"), QStringLiteral("Lip sync"), {}, 90}};
    PlanCard card(plan, false, PlanCardContext{});
    card.resize(220, 400);
    card.show();
    // No Veo or picture row of other ids, but the link.
    ASSERT_NE(card.limitsLink(), nullptr);
    EXPECT_EQ(card.allowanceLabels().size(), 1u);
    // Emits the label's signal directly, which spares the test from finding where the link text
    // lies. The list is then found as a child of the card.
    Q_EMIT card.limitsLink()->linkActivated(QStringLiteral("limits"));
    auto *list = card.findChild<PlanLimitsList *>();
    ASSERT_NE(list, nullptr);
    QStringList texts;
    for (QLabel *label : list->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Creator in a month, about")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Video")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Lip sync")));
    // The lip-sync amount counts seconds: 90 / 60 = 1.5 minutes.
    EXPECT_TRUE(texts.contains(QStringLiteral("≈ 1.5 min")));
    list->close();

    // With no allowances there is nothing to list, so the link isn't created at all.
    plan.allowances.clear();
    const PlanCard bare(plan, false, PlanCardContext{});
    EXPECT_EQ(bare.limitsLink(), nullptr);
}
