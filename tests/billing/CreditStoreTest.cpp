// The credit store over a scripted platform store and scripted service answers: the credited reading, the account
// token, loading and sorting, purchases of every outcome (finished only once the service confirms), a failed check
// sent again at the next launch, and restoring.
#include "tests/billing/CreditsTestSupport.h"
#include "tests/billing/FakeStore.h"

#include "Tessary/billing/CreditStore.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The literal must hold a JSON object, because the result of asObject is dereferenced with no
// check. The object is returned by value, so it does not depend on the parsed value, which is a
// temporary.
JSONValue::Object storeObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// The credits fixture with a store of its own over a fake platform store and the service's answers scripted.
struct StoreFixture : CreditsFixture {
    // The body runs after the member initialisers, so the store already exists when the catalogue
    // is filled. That works because the store and the fixture share one fake and the products are
    // read at loadProducts, not at construction.
    StoreFixture()
    {
        fake->catalogue = FakeStore::standardCatalogue(creditStoreProductIDs());
        offer({tool("apple_iap_verify")});
        // These are the answers for the good path. A test that needs another outcome calls answer
        // again for the same tool before it buys.
        answer("apple_iap_verify", R"({"credited":500})");
        answer("account_profile", R"({"apple_account_token":"6F9619FF-8B86-D011-B42D-00C04FC964FF","credits":{"balance":700}})");
    }

    // Must stay declared above the store: members are initialised in declaration order, and the
    // store's initialiser takes this pointer.
    std::shared_ptr<FakeStore> fake = std::make_shared<FakeStore>();
    CreditStore store{*credits, fake};
};

// Builds an entitlement for the restore test. The value after the id is one less than it, so id 13
// carries 12 and the two can be told apart; an id of 0 would wrap round, so pass at least 1.
StoreVerification transactionOf(const char *product, quint64 id, bool verified = true,
    std::optional<QDateTime> revoked = std::nullopt)
{
    return StoreVerification{verified, StoreTransaction{QString::fromLatin1(product), id, id - 1, revoked}};
}

} // namespace

// The cases fix an order of rules: already_processed being true settles it, then a numeric
// credited, then a numeric added_now, and last a boolean credited. Each amount counts as credited
// when it is above zero, and an object with none of these is not credited.
TEST(CreditStoreRules, CreditedReadingFollowsTheFirstRuleThatApplies)
{
    struct Case {
        const char *json;
        bool credited;
    };
    // Tracing three rows: credited 0 with added_now 5 is false because the numeric credited is
    // read first; credited true with added_now 0 is false because the number outranks the boolean;
    // credited true with "many" is true because unreadable text is passed over. Numbers in strings
    // count, but " 5" with its leading space does not, and the string "true" is not a boolean.
    const Case cases[] = {
        {R"({"already_processed":true,"credited":0})", true},
        {R"({"credited":0,"added_now":5})", false},
        {R"({"credited":"5"})", true},
        {R"({"credited":" 5"})", false},
        {R"({"credited":true})", true},
        {R"({"credited":true,"added_now":0})", false},
        {R"({"credited":true,"added_now":"many"})", true},
        {R"({"credited":false,"added_now":2})", true},
        {R"({"credited":"lots"})", false},
        {R"({"added_now":"3"})", true},
        {R"({"already_processed":"true"})", false},
        {R"({})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(appStorePurchaseCredited(storeObject(c.json)), c.credited);
    }
}

// A null at the top level counts as absent and the account object is read next. A top-level string
// that is not a UUID ends the search instead, so a malformed token yields none even when the
// account holds a good one. Letter case does not matter.
TEST(CreditStoreRules, AccountTokenIsAUuidAtTheTopLevelElseInTheAccount)
{
    const QUuid token = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    struct Case {
        const char *json;
        std::optional<QUuid> token;
    };
    const Case cases[] = {
        {R"({"apple_account_token":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})", token},
        {R"({"account":{"apple_account_token":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})", token},
        {R"({"apple_account_token":null,"account":{"apple_account_token":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})", token},
        {R"({"apple_account_token":"not-a-uuid","account":{"apple_account_token":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})",
            std::nullopt},
        {R"({"apple_account_token":12})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(appleAccountTokenOf(storeObject(c.json)), c.token);
    }
}

TEST(CreditStoreRules, PeriodSuffixNamesOnlyTheUnit)
{
    const auto product = [](std::optional<StoreProduct::PeriodUnit> unit) {
        StoreProduct value;
        value.periodUnit = unit;
        return value;
    };
    using Unit = StoreProduct::PeriodUnit;
    EXPECT_EQ(storePeriodSuffix(product(Unit::week), QStringLiteral("en")), QStringLiteral(" / week"));
    EXPECT_EQ(storePeriodSuffix(product(Unit::month), QStringLiteral("en")), QStringLiteral(" / month"));
    EXPECT_EQ(storePeriodSuffix(product(Unit::year), QStringLiteral("en")), QStringLiteral(" / year"));
    // A daily period and a missing period both give an empty suffix, so the caller can append the
    // result to the price without a check.
    EXPECT_EQ(storePeriodSuffix(product(Unit::day), QStringLiteral("en")), QString());
    EXPECT_EQ(storePeriodSuffix(product(std::nullopt), QStringLiteral("en")), QString());
    // A price is a whole number of digits and a count of decimals: {399, 1} is 39.9 and {3999, 2}
    // is 39.99. Comparing the digits alone would put 3990 with two decimals above 399 with one,
    // though both are 39.9, and the second check needs equal prices to be not less.
    EXPECT_TRUE(StorePrice({399, 1}) < StorePrice({3999, 2}));
    EXPECT_FALSE(StorePrice({3990, 2}) < StorePrice({399, 1}));
}

TEST(CreditStore, ProductsAreSortedByDecimalPriceAndLoadedOnce)
{
    StoreFixture fixture;
    run(fixture.store.loadProducts());
    // The store asks for the whole list of product ids in one request and splits the reply into
    // packs and subscriptions itself.
    EXPECT_EQ(fixture.fake->requestedIDs, creditStoreProductIDs());
    QStringList packs;
    for (const auto &product : fixture.store.products())
        packs << product.displayName;
    EXPECT_EQ(packs, (QStringList{QStringLiteral("500 credits"), QStringLiteral("2000 credits"), QStringLiteral("6000 credits")}));
    QStringList plans;
    for (const auto &product : fixture.store.subscriptions())
        plans << product.displayName;
    // Plans are ordered by price alone and not grouped by name, so the three monthly plans come
    // before the yearly ones.
    EXPECT_EQ(plans, (QStringList{QStringLiteral("Creator monthly"), QStringLiteral("Studio monthly"),
                         QStringLiteral("Team monthly"), QStringLiteral("Creator yearly"), QStringLiteral("Studio yearly"),
                         QStringLiteral("Team yearly")}));
    EXPECT_FALSE(fixture.store.loading());
    EXPECT_EQ(fixture.store.note(), std::nullopt);
    // With packs already held, a second load returns without asking the platform store, and the
    // request count stays at 1.
    run(fixture.store.loadProducts());
    EXPECT_EQ(fixture.fake->productRequests, 1);
}

// Three loads run on one store, each with less to work with than the one before: plans without
// packs, an empty catalogue, then a request that fails. The order matters, since a load that
// brought packs would stop the later ones from asking.
TEST(CreditStore, LoadingNotes)
{
    StoreFixture fixture;
    // Plans but no packs: no note, and the next load asks again.
    std::erase_if(fixture.fake->catalogue,
        [](const StoreProduct &product) { return product.type == StoreProduct::Type::consumable; });
    run(fixture.store.loadProducts());
    EXPECT_EQ(fixture.store.subscriptions().size(), 6u);
    EXPECT_EQ(fixture.store.note(), std::nullopt);
    fixture.fake->catalogue.clear();
    run(fixture.store.loadProducts());
    // The second request shows that the first load was not taken as complete: held plans do not
    // stop a reload, only held packs do. The note about missing packs appears once the plans are
    // gone as well.
    EXPECT_EQ(fixture.fake->productRequests, 2);
    EXPECT_EQ(fixture.store.note(), QStringLiteral("The store has no credit packs for this app yet."));
    fixture.fake->productsFail = true;
    run(fixture.store.loadProducts());
    EXPECT_EQ(fixture.store.note(), QStringLiteral("The store could not be reached. Try again in a moment."));
    // The failure path has to clear the loading flag too, or the view would stay busy after an
    // error.
    EXPECT_FALSE(fixture.store.loading());
}

TEST(CreditStore, AConfirmedPurchaseIsFinishedOnceAfterTheServiceCheck)
{
    StoreFixture fixture;
    run(fixture.store.loadProducts());
    // Products are sorted by price, so the front one is the 500-credit pack that the arguments
    // below name.
    run(fixture.store.purchase(fixture.store.products().front()));
    ASSERT_EQ(fixture.fake->purchaseTokens.size(), 1u);
    // The token handed to the platform store is the one in the account_profile answer, so the
    // profile has to be read before the purchase starts.
    EXPECT_EQ(fixture.fake->purchaseTokens.front(), QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    EXPECT_EQ(fixture.sent("apple_iap_verify"), 1);
    const auto &verify = *std::find_if(fixture.server.calls.begin(), fixture.server.calls.end(),
        [](const auto &call) { return call.name == QLatin1String("apple_iap_verify"); });
    // Whole values are compared, so an extra or missing argument fails as well. Both ids travel as
    // strings, and for a first purchase the original id equals the transaction id.
    EXPECT_EQ(JSONValue(verify.arguments), JSONValue::parse(QByteArray(R"({"product_id":"com.vemaris.tessary.credits.500",
        "transaction_id":"2000000001","original_transaction_id":"2000000001"})")));
    ASSERT_EQ(fixture.fake->finished.size(), 1u);
    EXPECT_TRUE(fixture.fake->unfinished.empty());
    EXPECT_EQ(fixture.store.note(), QStringLiteral("Thank you. The credits are on your balance."));
    // The 700 is the balance in the account_profile answer. It is not a sum worked out from the
    // 500 credits that the check reported.
    EXPECT_EQ(fixture.credits->storyChatBalance(), 700.0);
    EXPECT_FALSE(fixture.store.buying());
}

TEST(CreditStore, OutcomesThatAreNotConfirmedFinishNothing)
{
    using Kind = FakeStore::Outcome::Kind;
    struct Case {
        const char *name;
        FakeStore::Outcome outcome;
        const char *verifyAnswer;
        std::optional<QString> note;
        int checks;
        size_t unfinished;
    };
    // The first four rows would be credited by the service, yet they expect no check at all,
    // because no verified transaction comes out of the purchase. Only the last row reaches the
    // service; its refusal leaves one transaction unfinished, which is what a later resend works
    // from.
    const Case cases[] = {
        {"unverified", {Kind::unverified, {}}, R"({"credited":500})",
            QStringLiteral("The store could not confirm this purchase."), 0, 0},
        {"pending", {Kind::pending, {}}, R"({"credited":500})",
            QStringLiteral("The purchase is waiting for approval. The credits come when it is approved."), 0, 0},
        {"cancelled", {Kind::cancelled, {}}, R"({"credited":500})", std::nullopt, 0, 0},
        {"thrown", {Kind::thrown, QStringLiteral("Payments are not allowed.")}, R"({"credited":500})",
            QStringLiteral("Payments are not allowed."), 0, 0},
        {"not credited", {Kind::verified, {}}, R"({"credited":0,"added_now":5})",
            QStringLiteral("The purchase went through; the credits will be added shortly."), 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own fixture, so the counts of checks and transactions start at zero.
        StoreFixture fixture;
        fixture.answer("apple_iap_verify", c.verifyAnswer);
        fixture.fake->outcomes.push_back(c.outcome);
        run(fixture.store.loadProducts());
        run(fixture.store.purchase(fixture.store.subscriptions().front()));
        // A cancelled purchase leaves no note, since the buyer already knows; a thrown error shows
        // its own message unchanged.
        EXPECT_EQ(fixture.store.note(), c.note);
        EXPECT_EQ(fixture.sent("apple_iap_verify"), c.checks);
        EXPECT_TRUE(fixture.fake->finished.empty());
        EXPECT_EQ(fixture.fake->unfinished.size(), c.unfinished);
        EXPECT_FALSE(fixture.store.buying());
    }
}

TEST(CreditStore, AFailedCheckIsSentAgainAtTheNextLaunchAndThenFinished)
{
    // This fake is shared by both stores below and outlives the first one. It plays the platform
    // store, which keeps unfinished transactions from one launch to the next, while each fixture
    // brings its own service answers.
    auto fake = std::make_shared<FakeStore>();
    fake->catalogue = FakeStore::standardCatalogue(creditStoreProductIDs());
    {
        StoreFixture first;
        // An error answer counts as not credited, so the purchase keeps its place among the
        // unfinished transactions.
        first.answer("apple_iap_verify", R"({"error":"busy"})");
        CreditStore store(*first.credits, fake);
        run(store.loadProducts());
        run(store.purchase(store.products().back()));
        EXPECT_EQ(store.note(), QStringLiteral("The purchase went through; the credits will be added shortly."));
    }
    ASSERT_EQ(fake->unfinished.size(), 1u);
    EXPECT_TRUE(fake->finished.empty());

    StoreFixture next;
    CreditStore store(*next.credits, fake);
    // No products are loaded in this launch: resending works from the unfinished transactions
    // alone. This fixture has the default answer, which credits 500, so the check now succeeds and
    // the transaction can be finished.
    run(store.resendUnfinished());
    EXPECT_EQ(next.sent("apple_iap_verify"), 1);
    EXPECT_TRUE(fake->unfinished.empty());
    ASSERT_EQ(fake->finished.size(), 1u);
    // The last pack by price is the third id in the list, which ties the finished transaction to
    // the purchase made in the first launch.
    EXPECT_EQ(fake->finished.front().productID, creditStoreProductIDs()[2]);
    // Nothing left: a second resend asks nothing.
    run(store.resendUnfinished());
    EXPECT_EQ(next.sent("apple_iap_verify"), 1);
}

TEST(CreditStore, RestoreCountsVerifiedUnrevokedEntitlements)
{
    StoreFixture fixture;
    run(fixture.store.restore());
    EXPECT_EQ(fixture.store.note(), QStringLiteral("No subscription to restore for this account."));

    // One entitlement is unverified, one is verified but revoked, and one is good. Only the third,
    // id 13, may be sent to the service and finished.
    fixture.fake->entitlements = {transactionOf("a", 11, false), transactionOf("b", 12, true, QDateTime::currentDateTimeUtc()),
        transactionOf("c", 13)};
    run(fixture.store.restore());
    EXPECT_EQ(fixture.sent("apple_iap_verify"), 1);
    ASSERT_EQ(fixture.fake->finished.size(), 1u);
    EXPECT_EQ(fixture.fake->finished.front().id, 13u);
    EXPECT_EQ(fixture.store.note(), QStringLiteral("Your purchases are restored."));
    EXPECT_FALSE(fixture.store.restoring());

    // The entitlements are still in place here, so the note shows that a failed sync ends the
    // restore with an error instead of reporting what was known before.
    fixture.fake->syncFails = true;
    run(fixture.store.restore());
    EXPECT_EQ(fixture.store.note(), QStringLiteral("The store could not be reached. Try again in a moment."));
    EXPECT_FALSE(fixture.store.restoring());
}

TEST(CreditStore, TheLinuxStoreOffersNothing)
{
    CreditsFixture fixture;
    // This is the store that the credits object owns, not one built over the fake, so the test
    // sees what the platform gives: empty lists, no management link and no checks sent.
    CreditStore &store = fixture.credits->creditStore();
    run(store.loadProducts());
    EXPECT_TRUE(store.products().empty());
    EXPECT_TRUE(store.subscriptions().empty());
    EXPECT_EQ(store.note(), QStringLiteral("The store has no credit packs for this app yet."));
    EXPECT_EQ(store.manageSubscriptionsURL(), std::nullopt);
    run(store.restore());
    EXPECT_EQ(fixture.sent("apple_iap_verify"), 0);
    EXPECT_FALSE(fixture.credits->showingCreditStore());
}
