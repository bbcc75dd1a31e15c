// The balance watch a checkout starts: each activation re-reads the balance until 30 minutes have passed; an
// activation at the end itself clears the watch without a read.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// The balance read is asynchronous, so a count checked straight after an activation would prove
// nothing. Several turns are run because handling one event can queue the next.
void spinWatchEvents()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(BalanceWatch, ActivationsWithinThirtyMinutesReadTheBalanceAndTheEndClearsIt)
{
    CreditsFixture fixture;
    fixture.offer({tool("buy_credits")});
    fixture.answer("buy_credits", R"({"checkout_url":"https://pay.vemaris.test/1"})");
    fixture.answer("account_profile", R"({"credits":{"balance":10}})");

    // Before a checkout no activation reads anything.
    fixture.credits->checkBalanceWatch();
    spinWatchEvents();
    EXPECT_EQ(fixture.sent("account_profile"), 0);

    EXPECT_EQ(run(fixture.credits->buyCreditPack(QStringLiteral("starter"))), QUrl(QStringLiteral("https://pay.vemaris.test/1")));
    // The fixture's clock stands still until advanced, so the end is exactly 1800 s after the
    // checkout. The steps below rest on that, hence the assertion that stops the test.
    ASSERT_EQ(fixture.credits->balanceWatchUntil(), fixture.clock->currentDateTime().addSecs(1800));

    struct Step {
        std::chrono::seconds after;
        int reads;
        bool watching;
    };
    // Each read is within the 60 s freshness of the last one: the watch forgets the fetch time first.
    const Step steps[] = {{10s, 1, true}, {1789s, 2, true}, {1s, 2, false}, {1s, 2, false}};
    // The waits add up while the read counts are running totals: the checks fall at 10, 1799, 1800
    // and 1801 s. The second still reads, the third clears the watch with the total staying at 2,
    // and the fourth finds no watch.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.after.count());
        fixture.clock->advance(step.after);
        fixture.credits->checkBalanceWatch();
        spinWatchEvents();
        EXPECT_EQ(fixture.sent("account_profile"), step.reads);
        EXPECT_EQ(fixture.credits->balanceWatchUntil().has_value(), step.watching);
    }
    // Shows that the answers were taken into the credits, not merely requested.
    EXPECT_EQ(fixture.credits->storyChatBalance(), 10.0);
}

TEST(BalanceWatch, TheApplicationBecomingActiveChecksTheWatch)
{
    CreditsFixture fixture;
    fixture.offer({tool("buy_credits")});
    fixture.answer("buy_credits", R"({"checkout_url":"https://pay.vemaris.test/1"})");
    fixture.answer("account_profile", R"({"credits":{"balance":10}})");
    (void)run(fixture.credits->buyCreditPack(QStringLiteral("starter")));
    // The cast gives null if the test program runs on a plain QCoreApplication, which has no
    // application state signal.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    // The signal is emitted by hand, so no real window has to gain or lose focus. Going inactive
    // must not read even though a watch is running.
    emit application->applicationStateChanged(Qt::ApplicationInactive);
    spinWatchEvents();
    EXPECT_EQ(fixture.sent("account_profile"), 0);
    emit application->applicationStateChanged(Qt::ApplicationActive);
    spinWatchEvents();
    EXPECT_EQ(fixture.sent("account_profile"), 1);
}

TEST(BalanceWatch, AnHttpCheckoutIsRefusedAndStartsNoWatch)
{
    CreditsFixture fixture;
    fixture.offer({tool("buy_credits")});
    fixture.answer("buy_credits", R"({"checkout_url":"http://pay.vemaris.test/1"})");
    try {
        (void)run(fixture.credits->buyCreditPack(QStringLiteral("starter")));
        // Reached only if the purchase returns normally; the failure is recorded and the checks
        // below still run.
        ADD_FAILURE() << "an http checkout was taken";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The server's answer could not be read."));
    }
    EXPECT_FALSE(fixture.credits->balanceWatchUntil());
    // Without the tool nothing is asked.
    fixture.offer({});
    EXPECT_THROW((void)run(fixture.credits->buyCreditPack(QStringLiteral("starter"))), MCPClientError);
    // The one call is from the refused http checkout, whose address could only be judged after the
    // tool answered. The second attempt stopped before calling.
    EXPECT_EQ(fixture.sent("buy_credits"), 1);
}
