// The credit store sheet offscreen over a scripted platform store: rows in the store's order with their period
// suffixes, the subscription block only with subscriptions, buttons disabled while buying, the note kept across
// openings, and closing it dropping a paused step's follow-up.
#include "tests/billing/CreditsTestSupport.h"
#include "tests/billing/FakeStore.h"

#include "Tessary/billing/CreditStore.h"
#include "Tessary/billing/CreditStoreSheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Members are built in order and destroyed in reverse: the fake exists before the store that takes
// it, and the sheet goes before the store it shows. The constructor body sets the default
// catalogue and answers, which a test may change before showSheet.
struct SheetFixture : CreditsFixture {
    SheetFixture()
    {
        fake->catalogue = FakeStore::standardCatalogue(creditStoreProductIDs());
        offer({tool("apple_iap_verify")});
        answer("apple_iap_verify", R"({"credited":500})");
        answer("account_profile", R"({"credits":{"balance":700}})");
    }

    // Kept apart from the constructor because ASSERT_TRUE needs a function returning void, and so
    // that a test can open the sheet a second time.
    void showSheet()
    {
        sheet = std::make_unique<CreditStoreSheet>(*model, store);
        sheet->show();
        // An empty catalogue yields a note instead of products, so waiting for products alone
        // would time out there.
        ASSERT_TRUE(waitUntil([&] { return !store.products().empty() || store.note(); }));
    }

    std::shared_ptr<FakeStore> fake = std::make_shared<FakeStore>();
    CreditStore store{*credits, fake};
    std::unique_ptr<CreditStoreSheet> sheet;
};

// Keeps the order of the rows, so comparing the lists checks order and text together.
QStringList priceTitles(const std::vector<CreditStoreSheet::Row> &rows)
{
    QStringList titles;
    for (const auto &row : rows)
        titles << row.price->text();
    return titles;
}

} // namespace

TEST(CreditStoreSheet, RowsFollowTheStoreWithTheirPeriodSuffixes)
{
    SheetFixture fixture;
    fixture.fake->manageURL = QUrl(QStringLiteral("https://store.example/account/subscriptions"));
    fixture.showSheet();
    EXPECT_FALSE(fixture.sheet->subscriptionBlock()->isHidden());
    EXPECT_EQ(priceTitles(fixture.sheet->packRows()),
        (QStringList{QStringLiteral("$4.99"), QStringLiteral("$17.99"), QStringLiteral("$49.99")}));
    // The last price has no suffix, so a subscription without one must still get its row.
    EXPECT_EQ(priceTitles(fixture.sheet->subscriptionRows()),
        (QStringList{QStringLiteral("$19.99 / month"), QStringLiteral("$39.90 / month"), QStringLiteral("$99 / week"),
            QStringLiteral("$199.99 / year"), QStringLiteral("$399 / year"), QStringLiteral("$990")}));
    // isHidden reports the widget's own hidden flag, whatever its parents do.
    EXPECT_FALSE(fixture.sheet->manageButton()->isHidden());
    EXPECT_TRUE(fixture.sheet->noteLabel()->isHidden());
}

TEST(CreditStoreSheet, WithoutSubscriptionsThePacksStandAloneAndNothingShowsWithoutProducts)
{
    SheetFixture fixture;
    fixture.fake->manageURL = QUrl(QStringLiteral("https://store.example/account/subscriptions"));
    // The manage address stays set, so a hidden manage button can only come from the missing
    // subscriptions.
    std::erase_if(fixture.fake->catalogue,
        [](const StoreProduct &product) { return product.type != StoreProduct::Type::consumable; });
    fixture.showSheet();
    EXPECT_TRUE(fixture.sheet->subscriptionBlock()->isHidden());
    EXPECT_TRUE(fixture.sheet->manageButton()->isHidden());
    EXPECT_EQ(fixture.sheet->packRows().size(), 3u);

    SheetFixture empty;
    empty.fake->catalogue.clear();
    empty.showSheet();
    EXPECT_TRUE(empty.sheet->packRows().empty());
    EXPECT_TRUE(empty.sheet->subscriptionBlock()->isHidden());
    EXPECT_EQ(empty.sheet->noteLabel()->text(), QStringLiteral("The App Store has no credit packs for this app yet."));
}

TEST(CreditStoreSheet, ButtonsAreDisabledWhileBuyingAndTheNoteStaysForTheNextOpening)
{
    SheetFixture fixture;
    fixture.showSheet();
    std::vector<std::pair<bool, bool>> whileBuying; // price button, restore button
    // Connected after the sheet opened: Qt calls slots in connection order, so direct connections
    // the sheet has already made run before this sample. The sheet pointer is touched only while
    // buying, so the later reset does not matter to it.
    QObject::connect(&fixture.store, &CreditStore::changed, [&] {
        if (fixture.store.buying())
            whileBuying.emplace_back(fixture.sheet->packRows().back().price->isEnabled(),
                fixture.sheet->restoreButton()->isEnabled());
    });
    // The first row is clicked but the last one is sampled, which shows that buying disables more
    // than the clicked button.
    fixture.sheet->packRows().front().price->click();
    // Waits for both, since the platform store finishing the purchase and the buying flag dropping
    // are separate events.
    ASSERT_TRUE(waitUntil([&] { return fixture.fake->finished.size() == 1 && !fixture.store.buying(); }));
    // With no samples the loop below would pass without checking anything.
    ASSERT_FALSE(whileBuying.empty());
    for (const auto &[price, restore] : whileBuying) {
        EXPECT_FALSE(price);
        EXPECT_FALSE(restore);
    }
    EXPECT_TRUE(fixture.sheet->packRows().front().price->isEnabled());
    EXPECT_EQ(fixture.sheet->noteLabel()->text(), QStringLiteral("Thank you. The credits are on your balance."));

    fixture.sheet.reset();
    fixture.showSheet();
    // Still one request after two openings: the products, like the note, live in the store and
    // outlast the sheet.
    EXPECT_EQ(fixture.fake->productRequests, 1);
    EXPECT_EQ(fixture.sheet->noteLabel()->text(), QStringLiteral("Thank you. The credits are on your balance."));
}

TEST(CreditStoreSheet, ClosingDropsThePausedStepsFollowUp)
{
    SheetFixture fixture;
    fixture.credits->setShowingCreditStore(true);
    fixture.credits->setPurchaseNeed(300);
    int resumed = 0;
    fixture.credits->setAfterPurchase([&] { ++resumed; });
    fixture.showSheet();
    fixture.sheet->closeButton()->click();
    EXPECT_FALSE(fixture.credits->showingCreditStore());
    EXPECT_FALSE(fixture.credits->purchaseNeed());
    EXPECT_FALSE(fixture.credits->hasAfterPurchase());
    // The follow-up has to be discarded, not run, when the user closes without buying.
    EXPECT_EQ(resumed, 0);
}

// Closing may drop only the need the sheet was opened for. Here 300 is replaced by 500 while it is
// open, so both the new need and its follow-up must survive.
TEST(CreditStoreSheet, ClosingLeavesANeedRaisedAfterItOpened)
{
    SheetFixture fixture;
    int resumedFirst = 0;
    int resumedSecond = 0;
    fixture.credits->setPurchaseNeed(300);
    fixture.credits->setAfterPurchase([&] { ++resumedFirst; });
    fixture.showSheet();
    // Another paid step pauses while the sheet is still open.
    fixture.credits->setPurchaseNeed(500);
    fixture.credits->setAfterPurchase([&] { ++resumedSecond; });
    fixture.sheet->closeButton()->click();
    // Destroys the sheet as well, so the checks cover its teardown and not just the click.
    fixture.sheet.reset();
    EXPECT_EQ(fixture.credits->purchaseNeed(), 500.0);
    EXPECT_TRUE(fixture.credits->hasAfterPurchase());

    // The balance covers it: the second step comes back, once, after the pause.
    fixture.refresh();
    // The fixture's profile answer of 700 covers the need of 500. It would cover 300 too, yet the
    // first follow-up was replaced and must never run.
    ASSERT_TRUE(waitUntil([&] { return resumedSecond == 1; }));
    EXPECT_EQ(resumedFirst, 0);
    EXPECT_FALSE(fixture.credits->purchaseNeed());
}
