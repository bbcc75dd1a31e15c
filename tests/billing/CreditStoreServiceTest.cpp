// The credit store against the local stand-in: a purchase the service could not check stays unfinished and is
// sent again, and finished, when the next launch signs the account in; the service credits it once.
#include "tests/billing/FakeStore.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/CreditStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct StoreServiceFixture : WorkspaceServiceFixture {
    explicit StoreServiceFixture(std::shared_ptr<FakeStore> store)
    {
        environment.storeBackend = store;
        start();
        StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        credits = Credits::attach(*model);
    }

    void steer(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__purchases"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    [[nodiscard]] double balance() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__billing")))
            .object()[QStringLiteral("balance")]
            .toDouble();
    }

    Credits *credits = nullptr;
};

} // namespace

TEST(CreditStoreService, AnUncheckedPurchaseIsSentAgainAfterTheNextSignInAndCreditedOnce)
{
    auto store = std::make_shared<FakeStore>();
    store->catalogue = FakeStore::standardCatalogue(creditStoreProductIDs());
    {
        StoreServiceFixture first(store);
        first.connectAndSignIn();
        first.steer({{QStringLiteral("verifyForm"), QStringLiteral("failure")}});
        CreditStore &credit = first.credits->creditStore();
        run(credit.loadProducts());
        run(credit.purchase(credit.products().front()));
        EXPECT_EQ(credit.note(), QStringLiteral("The purchase went through; the credits will be added shortly."));
        EXPECT_EQ(first.service.toolCalls(QLatin1String("apple_iap_verify")), 1);
        EXPECT_EQ(first.balance(), 120);
    }
    ASSERT_EQ(store->unfinished.size(), 1u);

    // The next launch: the stand-in checks purchases again; signing in sends the waiting one.
    StoreServiceFixture next(store);
    next.connectAndSignIn();
    next.credits->followAccountScope();
    ASSERT_TRUE(waitUntil([&] { return store->finished.size() == 1; }));
    EXPECT_TRUE(store->unfinished.empty());
    EXPECT_EQ(next.service.toolCalls(QLatin1String("apple_iap_verify")), 1);
    EXPECT_EQ(next.balance(), 620);
    // A later change of the connection does not send anything again.
    next.credits->followAccountScope();
    QCoreApplication::processEvents();
    EXPECT_EQ(next.service.toolCalls(QLatin1String("apple_iap_verify")), 1);
}
