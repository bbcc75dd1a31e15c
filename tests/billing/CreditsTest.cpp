// The credits feature against scripted replies: the balance and its fallbacks, freshness and late answers, rates
// and plan, the account-tool road, the rate probe, the spend decision with its notice, and the purchase follow-up.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// The text has to be a JSON object: the result of asObject() is dereferenced without a check, so
// broken text or an array would leave nothing to return.
JSONValue::Object creditsObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

// A candidate that cannot be read as a number does not end the search here. In the third case "12
// credits" is refused and the 7 from balance_credits is taken, and in the sixth credits is a bare
// number instead of an object, so "3e2" is read as 300. In the first case both candidates are
// readable and the 120 inside credits wins over the 5 beside it.
TEST(CreditsBalance, ProfileBalanceIsChosenInOrderAndReadLeniently)
{
    struct Case {
        const char *profile;
        std::optional<double> balance;
    };
    // A string counts as a number when the whole of it is one: "12.5" and "3e2" pass, while a
    // trailing word or a leading space refuses it. The values nan and inf are refused as well,
    // although common number parsers take them, so a balance is finite or absent.
    const Case cases[] = {
        {R"({"credits":{"balance":120},"balance_credits":5})", 120.0},
        {R"({"credits":{"balance":"12.5"}})", 12.5},
        {R"({"credits":{"balance":"12 credits"},"balance_credits":7})", 7.0},
        {R"({"credits":{"balance":" 12"},"balance_credits":8})", 8.0},
        {R"({"credits":{"balance":true},"account":{"balance_credits":"9"}})", 9.0},
        {R"({"credits":5,"balance_credits":"3e2"})", 300.0},
        {R"({"credits":{"balance":"nan"}})", std::nullopt},
        {R"({"balance_credits":"inf"})", std::nullopt},
        {R"({"account":{"balance_credits":null}})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        // Each case gets its own fixture. With a shared one, the balance of one case would still
        // be fresh in the next, and its profile would not be asked for.
        CreditsFixture fixture;
        fixture.answer("account_profile", c.profile);
        fixture.refresh();
        EXPECT_EQ(fixture.credits->storyChatBalance(), c.balance);
        // The read time is set exactly when a balance was found. A profile without one therefore
        // does not count as a fresh read, and the next refresh asks again.
        EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt().has_value(), c.balance.has_value());
        // Without an open storyboard no quote is asked for a missing balance.
        EXPECT_EQ(fixture.sent("quote_generation"), 0);
    }
}

TEST(CreditsBalance, ProfileCallIsTwentySecondsWithOneRetryAndUnshared)
{
    CreditsFixture fixture;
    fixture.answer("account_profile", R"({"credits":{"balance":40}})");
    fixture.refresh();
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    // After the empty arguments come the timeout in seconds, the retry after a lost connection and
    // the sharing flag. Loading the subscription calls the same tool with 60 seconds and no retry,
    // so a change to one of the two reads should not slip into the other.
    EXPECT_EQ(fixture.server.calls[0],
        (StoryboardToolCall{QStringLiteral("account_profile"), {}, 20.0, true, false}));
}

TEST(CreditsBalance, AFreshBalanceIsReusedForSixtySeconds)
{
    CreditsFixture fixture;
    fixture.answer("account_profile", R"({"credits":{"balance":40}})");
    fixture.refresh();
    // Time moves by hand on the test clock. At 59 seconds the balance of 40 is still reused; 2
    // seconds more make 61 and the profile is read again. That second read starts a new period,
    // which is why the third one below needs the read time cleared.
    fixture.clock->advance(59s);
    fixture.refresh();
    EXPECT_EQ(fixture.sent("account_profile"), 1);
    fixture.clock->advance(2s);
    fixture.refresh();
    EXPECT_EQ(fixture.sent("account_profile"), 2);
    // A call that may have charged forgets the read time: the next refresh asks again.
    fixture.projects->setStoryChatBalanceFetchedAt(std::nullopt);
    fixture.refresh();
    EXPECT_EQ(fixture.sent("account_profile"), 3);
}

TEST(CreditsBalance, TheLibraryRefreshsProfileCallServesTheRead)
{
    CreditsFixture fixture;
    // This task plays the profile call that a library refresh already has under way. The balance
    // refresh awaits it instead of sending its own, so 64 arrives while the server has recorded no
    // call.
    fixture.credits->setStoryChatProfileTask(SharedTask<MCPCallResult>(
        []() -> QCoro::Task<MCPCallResult> { co_return jsonResult(R"({"credits":{"balance":64}})"); }()));
    fixture.refresh();
    EXPECT_EQ(fixture.credits->storyChatBalance(), 64.0);
    EXPECT_TRUE(fixture.server.calls.empty());

    // A failed profile call leaves everything as it was.
    CreditsFixture failing;
    failing.credits->setStoryChatProfileTask(SharedTask<MCPCallResult>([]() -> QCoro::Task<MCPCallResult> {
        throw MCPClientError::invalidResponse();
        // This line is not reached but has to stay: the co_return is what makes the lambda a
        // coroutine. Without it the exception would leave the lambda at once, here in the test,
        // instead of being kept in the task until somebody awaits it.
        co_return MCPCallResult();
    }()));
    failing.refresh();
    EXPECT_EQ(failing.credits->storyChatBalance(), std::nullopt);
    // The failed shared call is not replaced by a call of the refresh's own.
    EXPECT_TRUE(failing.server.calls.empty());
}

TEST(CreditsBalance, ConcurrentRefreshesShareOneFetch)
{
    CreditsFixture fixture;
    fixture.answer("account_profile", R"({"credits":{"balance":40}})");
    // A QCoro task starts running when its function is called, so both refreshes have begun before
    // the test waits for either. Running the first to its end before calling the second would test
    // the sixty-second reuse instead of the sharing.
    auto first = fixture.credits->refreshStoryChatBalance();
    auto second = fixture.credits->refreshStoryChatBalance();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(fixture.sent("account_profile"), 1);
}

TEST(CreditsBalance, WithoutABalanceTheFirstSceneIsQuotedOnceAndTheReadTimeStays)
{
    CreditsFixture fixture;
    fixture.openStoryboardWithScenes();
    // The profile is readable but holds no balance, which is what leads to the quote. From the
    // quote the balance_credits string gives 310; total_credits is the price of the scene and must
    // not be taken for the balance.
    fixture.answer("account_profile", R"({"relaxed_mode":true})");
    fixture.answer("quote_generation", R"({"balance_credits":"310","total_credits":25})");
    fixture.refresh();
    EXPECT_EQ(fixture.credits->storyChatBalance(), 310.0);
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);
    ASSERT_EQ(fixture.server.names(),
        (std::vector<QString>{QStringLiteral("account_profile"), QStringLiteral("quote_generation")}));
    // This reference points into the list of recorded calls, so it is used up before the refresh
    // further down adds to that list.
    const StoryboardToolCall &quote = fixture.server.calls[1];
    // Two scenes are open, yet the request names the first alone. The quote is wanted for the
    // balance that comes with it, and one scene is enough for that.
    EXPECT_EQ(JSONValue(quote.arguments),
        JSONValue::parse(R"({"storyboard_id":"sb-1","scenes":[{"uid":"scene-a"}],"include":["video"]})"));
    // Unlike the profile call, the quote sets no timeout of its own and asks for no retry.
    EXPECT_EQ(quote.timeout, std::nullopt);
    EXPECT_FALSE(quote.retryOnLostConnection);

    // The quote is no profile read: shortly after, the profile is asked again.
    fixture.clock->advance(5s);
    fixture.refresh();
    EXPECT_EQ(fixture.sent("account_profile"), 2);
}

TEST(CreditsBalance, AnAnswerForAnotherAccountChangesNothing)
{
    CreditsFixture fixture;
    fixture.answer("account_profile", R"({"credits":{"balance":40}})");
    fixture.refresh();
    ASSERT_EQ(fixture.credits->storyChatBalance(), 40.0);

    // The account changes while the next read is under way.
    fixture.projects->setStoryChatBalanceFetchedAt(std::nullopt);
    // Signing in inside the handler puts the account change between the sending of the request and
    // the reading of its answer. The whole answer is then dropped: the balance of 999, relaxed
    // mode and the plan. The read time had to be cleared first, or the refresh would have reused
    // the 40 without a call and this handler would not have run.
    fixture.server.handlers[QStringLiteral("account_profile")] = [&](const auto &) {
        fixture.signIn("acct-2");
        return jsonResult(R"({"credits":{"balance":999},"relaxed_mode":true,"subscription":{"plan":"pro"}})");
    };
    fixture.refresh();
    EXPECT_EQ(fixture.credits->storyChatBalance(), 40.0);
    EXPECT_FALSE(fixture.credits->relaxedAllowed());
    EXPECT_EQ(fixture.credits->accountSubscription(), std::nullopt);

    // The next refresh sees the new account: the old balance goes before anything is read.
    fixture.answer("account_profile", R"({"credits":{"balance":7}})");
    fixture.refresh();
    EXPECT_EQ(fixture.credits->storyChatBalance(), 7.0);
    // The balance carries the scope it was read for. After this refresh that must be the scope of
    // acct-2, otherwise the 7 would be filed under the account that has left.
    EXPECT_EQ(fixture.credits->storyChatBalanceScope(), fixture.hub->accountScope());
}

TEST(CreditsBalance, ErrorsAndUnreadableAnswersLeaveEverythingAsItWas)
{
    // The first text does not parse at all, while the second is valid JSON but no object. Both end
    // without a balance, and neither lets an exception out of the refresh.
    for (const char *answer : {"not json", "[1,2]"}) {
        SCOPED_TRACE(answer);
        CreditsFixture fixture;
        fixture.answer("account_profile", answer);
        fixture.refresh();
        EXPECT_EQ(fixture.credits->storyChatBalance(), std::nullopt);
    }
    CreditsFixture fixture;
    fixture.refresh(); // unscripted: an error answer
    EXPECT_EQ(fixture.credits->storyChatBalance(), std::nullopt);
    // A failed read sets no read time, so it cannot pass for a fresh one and hold back the next
    // attempt for a minute.
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);
}

TEST(CreditsRates, OnlyFieldsThatArePresentAreWritten)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    // The key budget sits inside credits here and at the top level further down, so both places
    // are read. Its total comes as the string "500" and is stored as 500; the last part of the
    // budget stays empty because the answer has nothing for it.
    credits.applyRates(creditsObject(
        R"({"relaxed_mode":true,"credits":{"film_credits_per_second":2.5,"key_budget_unlimited":false,"key_budget_total":"500"}})"));
    EXPECT_TRUE(credits.relaxedAllowed());
    EXPECT_EQ(credits.filmCreditsPerSecond(), 2.5);
    EXPECT_EQ(credits.keyBudget(), (KeyBudget{false, 500.0, std::nullopt}));

    // Absent, mistyped or out-of-range values leave what was there.
    for (const char *account : {R"({})", R"({"relaxed_mode":"false"})", R"({"credits":{"film_credits_per_second":0}})",
             R"({"credits":{"film_credits_per_second":-3}})", R"({"credits":{"film_credits_per_second":"inf"}})",
             R"({"key_budget_unlimited":"yes"})"}) {
        SCOPED_TRACE(account);
        // The accounts are applied one after another to the same object, so a value wrongly let
        // through by one also shows in the checks after it. Text is not taken for a boolean:
        // "false" leaves relaxed mode on. A film rate has to be finite and above zero, since it
        // later divides a credit amount.
        credits.applyRates(creditsObject(account));
        EXPECT_TRUE(credits.relaxedAllowed());
        EXPECT_EQ(credits.filmCreditsPerSecond(), 2.5);
        EXPECT_EQ(credits.keyBudget(), (KeyBudget{false, 500.0, std::nullopt}));
    }
    // A readable key_budget_unlimited replaces the budget as one value. The earlier total of 500
    // goes with it instead of staying beside the new flag, although this account does not mention
    // a total.
    credits.applyRates(creditsObject(R"({"relaxed_mode":false,"key_budget_unlimited":true})"));
    EXPECT_FALSE(credits.relaxedAllowed());
    EXPECT_EQ(credits.keyBudget(), (KeyBudget{true, std::nullopt, std::nullopt}));
}

TEST(CreditsRates, APublishedProfileGivesBalanceAndRatesForTheCurrentAccount)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    // This path takes a profile that was read elsewhere and sends nothing itself. Balance, scope
    // and read time are set together, so a refresh within the next minute treats the 75 as fresh.
    credits.applyBalance(JSONValue::parse(R"({"balance_credits":75,"relaxed_mode":true})"));
    EXPECT_EQ(credits.storyChatBalance(), 75.0);
    EXPECT_EQ(credits.storyChatBalanceScope(), fixture.hub->accountScope());
    EXPECT_TRUE(credits.relaxedAllowed());
    EXPECT_TRUE(fixture.projects->storyChatBalanceFetchedAt().has_value());

    // An account value of another kind stops the search, after the rates were taken.
    credits.applyBalance(JSONValue::parse(R"({"account":{"balance_credits":[1]},"relaxed_mode":false})"));
    EXPECT_EQ(credits.storyChatBalance(), 75.0);
    EXPECT_FALSE(credits.relaxedAllowed());
    // No profile is accepted too, and means that nothing is known: it neither clears the balance
    // nor sets it to zero.
    credits.applyBalance(std::nullopt);
    EXPECT_EQ(credits.storyChatBalance(), 75.0);
}

TEST(CreditsPlan, LoadingTheSubscriptionReadsPlanAndBalanceOnly)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    fixture.answer("account_profile",
        R"({"subscription":{"status":"active","plan":"pro","amount":"19.99"},"credits":{"balance":"250"},"relaxed_mode":true})");
    // The amount arrives as the string "19.99" and is read as a number, with the same leniency as
    // the balance.
    const auto subscription = run(credits.loadAccountSubscription());
    ASSERT_TRUE(subscription);
    EXPECT_EQ(subscription->plan, QStringLiteral("pro"));
    EXPECT_EQ(subscription->amount, 19.99);
    EXPECT_TRUE(credits.accountSubscription() == subscription);
    EXPECT_EQ(credits.storyChatBalance(), 250.0);
    // The answer says true, but this road leaves the rates alone. Relaxed mode is switched by
    // applyRates and applyBalance.
    EXPECT_FALSE(credits.relaxedAllowed());
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    EXPECT_EQ(fixture.server.calls[0], (StoryboardToolCall{QStringLiteral("account_profile"), {}, 60.0, false, false}));

    // A failure keeps the plan; a profile without one clears it.
    fixture.server.handlers.clear();
    EXPECT_TRUE(run(credits.loadAccountSubscription()) == subscription);
    EXPECT_TRUE(credits.accountSubscription() == subscription);
    // An answer that arrives after the account changed publishes nothing.
    fixture.server.handlers[QStringLiteral("account_profile")] = [&](const auto &) {
        fixture.signIn("acct-2");
        return jsonResult(R"({"credits":{"balance":1}})");
    };
    EXPECT_TRUE(run(credits.loadAccountSubscription()) == subscription);
    EXPECT_EQ(credits.storyChatBalance(), 250.0);
    fixture.answer("account_profile", R"({"credits":{"balance":1}})");
    // Now acct-2 is signed in before the call, so the answer counts. It has no subscription, and
    // because the read succeeded that is news about the plan and clears it, whereas the failure
    // above kept it.
    EXPECT_FALSE(run(credits.loadAccountSubscription()).has_value());
    EXPECT_FALSE(credits.accountSubscription().has_value());
    EXPECT_EQ(credits.storyChatBalance(), 1.0);
}

TEST(CreditsAccountTool, ErrorsOfTheRoad)
{
    CreditsFixture fixture;
    // Turns the outcome of a call into text that can be compared. A call that succeeds gives "(no
    // failure)", which matches none of the expected messages, so a missing error shows up as a
    // readable difference.
    const auto failure = [&](const char *name) -> QString {
        try {
            (void)run(fixture.credits->callAccountTool(QString::fromLatin1(name), {}));
        } catch (const MCPClientError &error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    };
    // The second argument marks the result as an error. Its text then becomes the message of the
    // exception, so what the service wrote reaches the caller word for word; an answer that is not
    // readable gets a fixed sentence instead.
    fixture.server.handlers[QStringLiteral("delete_account")] = [](const auto &) {
        return textResult(QStringLiteral("Not allowed now."), true);
    };
    EXPECT_EQ(failure("delete_account"), QStringLiteral("Not allowed now."));
    fixture.answer("report_content", "oops");
    EXPECT_EQ(failure("report_content"), QStringLiteral("The storyboard service's answer could not be read."));

    // A configuration without a storyboard workspace: nothing is sent.
    CreditsFixture bare(configuration("1"));
    // Checked first, because the fixture offers tools and signs in here as well. If a workspace
    // existed after all, the call below would fail or succeed for some other reason.
    ASSERT_FALSE(bare.projects->currentStoryboardWorkspace().has_value());
    try {
        (void)run(bare.credits->callAccountTool(QStringLiteral("account_profile"), {}));
        // Without this line a call that returned normally would leave the try block unnoticed and
        // the test would pass. ADD_FAILURE records the failure and lets the test go on.
        ADD_FAILURE() << "no failure";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The server's answer could not be read."));
    }
    EXPECT_TRUE(bare.server.calls.empty());
}

TEST(CreditsVideoRate, ProbeIsAskedOnceAndAgainOnlyAfterAFailure)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    run(credits.loadVideoRate()); // unscripted: the call fails
    // After a failed call the question still counts as not asked, which is what allows the next
    // load to try again.
    EXPECT_FALSE(credits.grokRateAsked());
    fixture.answer("generate_video", R"({"cost_credits":"25"})");
    run(credits.loadVideoRate());
    run(credits.loadVideoRate());
    // Three loads make two calls: the failed one and the answered one. The third finds the rate
    // and sends nothing.
    EXPECT_EQ(fixture.sent("generate_video"), 2);
    // The probe asks for 10 seconds of video and the answer is 25 credits, so one second costs
    // 2.5. The divisor is the duration in the arguments below, and the two have to change
    // together.
    EXPECT_EQ(credits.grokCreditsPerSecond(), 2.5);
    EXPECT_EQ(JSONValue(fixture.server.calls.back().arguments),
        JSONValue::parse(R"({"model":"grok-video","prompt":"price check","duration":10,"resolution":"480p","aspect_ratio":"16:9"})"));

    // At 2.5 credits a second, 1000 credits give 400 seconds, shown as 6 whole minutes with the
    // rest cut off. Exactly 120 seconds are still shown in seconds; 305 credits give 122 seconds
    // and are shown as 2 minutes. Rounding down keeps the estimate from promising more than the
    // credits buy.
    EXPECT_EQ(credits.grokDurationEstimate(1000), QStringLiteral("≈ 6 min of video on Grok"));
    EXPECT_EQ(credits.grokDurationEstimate(300), QStringLiteral("≈ 120 s of video on Grok"));
    EXPECT_EQ(credits.grokDurationEstimate(305), QStringLiteral("≈ 2 min of video on Grok"));
    // No film rate has been read yet, so there is no estimate rather than a zero. With a rate of
    // 5, the 100 credits below give 20 seconds.
    EXPECT_EQ(credits.seedanceDurationEstimate(1000), std::nullopt);
    credits.applyRates(creditsObject(R"({"credits":{"film_credits_per_second":5}})"));
    EXPECT_EQ(credits.seedanceDurationEstimate(100), QStringLiteral("≈ 20 s on Seedance 2.5"));
}

TEST(CreditsVideoRate, AProbeThatStartedWorkIsNoRateAndItsOutputIsHandedOn)
{
    CreditsFixture fixture;
    // The server's generate_video takes a confirmation: the probe says plainly that it is not one.
    fixture.offer({tool("generate_video", JSONValue::parse(R"({"type":"object","properties":{"confirm":{"type":"boolean"}}})"))});
    Credits &credits = *fixture.credits;
    std::vector<MCPCallResult> handedOn;
    std::vector<std::pair<GenerationDraft, QUuid>> asked;
    // The handler is set before the load because it is called while the load runs. It copies what
    // it is given, so the checks can look at it afterwards.
    credits.handleStartedOutput = [&](const MCPCallResult &result, const GenerationDraft &draft, const QUuid &providerID) {
        handedOn.push_back(result);
        asked.emplace_back(draft, providerID);
    };
    // The answer names a cost and also says that work has started. The started work decides: the
    // 25 is not used as a rate, yet the question counts as asked, so the second load does not send
    // a request that could start another job.
    fixture.answer("generate_video", R"({"cost_credits":25,"started":true,"job_id":"job-9"})");
    run(credits.loadVideoRate());
    run(credits.loadVideoRate());
    EXPECT_EQ(fixture.sent("generate_video"), 1);
    // The confirm argument is sent because the offered schema has that property. In the test
    // before this one the tool is not offered with a schema, and the arguments there hold no
    // confirm.
    EXPECT_EQ(fixture.server.calls.back().arguments.at(QStringLiteral("confirm")), JSONValue(false));
    EXPECT_EQ(credits.grokCreditsPerSecond(), std::nullopt);
    EXPECT_TRUE(credits.grokRateAsked());
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_EQ(storyboardObject(handedOn[0]).at(QStringLiteral("job_id")), JSONValue(QStringLiteral("job-9")));
    // What the probe asked for and where, so that the job is followed with the right tools.
    EXPECT_EQ(asked[0].first.kind, CreationKind::video);
    EXPECT_EQ(asked[0].first.prompt, QStringLiteral("price check"));
    EXPECT_EQ(asked[0].first.model, QStringLiteral("grok-video"));
    EXPECT_EQ(asked[0].second, fixture.projects->currentStoryboardWorkspace()->providerId);
}

TEST(CreditsSpend, ARuleLetsAPricedStepThroughWithANotice)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    credits.spendRules().setLimit(100, SpendKind::video);
    // Balance unknown: the step asks.
    EXPECT_FALSE(credits.goesOnWithoutAsking(SpendKind::video, 80.0));
    EXPECT_EQ(credits.spendNotice(), std::nullopt);

    fixture.answer("account_profile", R"({"credits":{"balance":500}})");
    fixture.refresh();
    // The rule and the price are the same as in the refused attempt; the balance of 500 is what
    // has changed. The decision posts the notice itself, so a caller that goes on has nothing more
    // to announce.
    EXPECT_TRUE(credits.goesOnWithoutAsking(SpendKind::video, 80.0));
    ASSERT_TRUE(credits.spendNotice());
    EXPECT_EQ(credits.spendNotice()->kind, SpendKind::video);
    EXPECT_EQ(credits.spendNotice()->text, QStringLiteral("Videos · 80 cr, as you allowed"));
    const QUuid first = credits.spendNotice()->id;
    // A new notice replaces the one before and gets its own id, by which the two can be told
    // apart. The half credit stays visible: rounding 1234.5 down would name less than was charged.
    credits.postSpendNotice(SpendKind::production, 1234.5);
    EXPECT_EQ(credits.spendNotice()->text, QStringLiteral("Film actions · 1,234.5 cr, as you allowed"))
        << "never less than was spent";
    EXPECT_NE(credits.spendNotice()->id, first);
    // The balance of 500 would cover this step, but 120 is above the ceiling of 100, so it asks.
    EXPECT_FALSE(credits.goesOnWithoutAsking(SpendKind::video, 120.0));
    credits.clearSpendNotice();
    EXPECT_EQ(credits.spendNotice(), std::nullopt);
}

TEST(CreditsSpend, RulesFollowTheAccountScope)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    const auto scopeA = fixture.hub->accountScope();
    ASSERT_TRUE(scopeA);
    EXPECT_EQ(credits.spendRules().scope(), scopeA);
    credits.spendRules().setLimit(100, SpendKind::video);
    // Signing in to another account is enough: the rules follow without being told.
    fixture.signIn("acct-2");
    EXPECT_NE(credits.spendRules().scope(), scopeA);
    EXPECT_TRUE(credits.spendRules().limits().empty());
    // The limit was not lost when the other account came in, merely out of sight: limits are kept
    // by scope, and going back to acct-1 brings its 100 back.
    fixture.signIn("acct-1");
    EXPECT_EQ(credits.spendRules().limits(), (std::map<SpendKind, double>{{SpendKind::video, 100}}));
}

TEST(CreditsPurchase, FollowUpRunsOnceWhenTheBalanceCoversTheNeed)
{
    struct Case {
        const char *name;
        std::optional<double> need;
        bool withAction;
        double balance;
        int runs;
    };
    // The follow-up needs a stated need, an action and a balance of at least the need, so 100 for
    // a need of 100 is enough and 99 is not. Each of the other rows leaves out one of these
    // conditions.
    const Case cases[] = {
        {"short by one", 100.0, true, 99, 0},
        {"exactly covered", 100.0, true, 100, 1},
        {"no action", 100.0, false, 500, 0},
        {"no need", std::nullopt, true, 500, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CreditsFixture fixture;
        Credits &credits = *fixture.credits;
        int runs = 0;
        credits.setPurchaseNeed(c.need);
        if (c.withAction)
            credits.setAfterPurchase([&runs] { ++runs; });
        credits.setShowingWebCredits(true);
        credits.setShowingCreditStore(true);
        // Taken just before the balance is applied, so that sleeps from setting up the fixture are
        // not counted as the follow-up's own.
        const int sleepsBefore = fixture.sleeper->sleepCount();
        credits.applyBalance(JSONValue(JSONValue::object({{"balance_credits", c.balance}})));
        // The follow-up runs after a pause and is not awaited by applyBalance. The empty coroutine
        // and the event pass give it the chance to finish; the fixture was made without manual
        // time, so the pause does not wait for the clock to be moved.
        run([]() -> QCoro::Task<> { co_return; }());
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, c.runs);
        // Both purchase views close together with the follow-up. While the need is not covered or
        // there is nothing to follow, they stay open.
        EXPECT_EQ(credits.showingWebCredits(), c.runs == 0);
        EXPECT_EQ(credits.showingCreditStore(), c.runs == 0);
        if (c.runs == 1) {
            // Need and action are both given up once the follow-up has run. That is what makes it
            // happen once: the balance of 900 applied below finds nothing left to do.
            EXPECT_EQ(credits.purchaseNeed(), std::nullopt);
            EXPECT_FALSE(credits.hasAfterPurchase());
            ASSERT_EQ(fixture.sleeper->sleepCount(), sleepsBefore + 1);
            EXPECT_EQ(fixture.sleeper->requested().back(), 400ms);
            // A later balance runs nothing again.
            credits.applyBalance(JSONValue(JSONValue::object({{"balance_credits", 900.0}})));
            QCoreApplication::processEvents();
            EXPECT_EQ(runs, 1);
        } else {
            // A need that did not lead to a run is kept, so that a later, larger balance can still
            // be measured against it.
            EXPECT_EQ(credits.purchaseNeed(), c.need);
        }
    }
}

TEST(CreditsPurchase, ShortfallAndOutOfCredits)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    // An unknown balance does not count as empty.
    EXPECT_FALSE(credits.isOutOfCredits());
    credits.setPurchaseNeed(100.0);
    credits.applyBalance(JSONValue(JSONValue::object({{"balance_credits", 40.0}})));
    // The shortfall is the need less the balance, 100 - 40 = 60. With 120 the need is covered and
    // there is no value at all, not a negative one.
    EXPECT_EQ(credits.creditShortfall(), 60.0);
    credits.applyBalance(JSONValue(JSONValue::object({{"balance_credits", 120.0}})));
    EXPECT_EQ(credits.creditShortfall(), std::nullopt);

    credits.applyBalance(JSONValue(JSONValue::object({{"balance_credits", 0.0}})));
    EXPECT_TRUE(credits.isOutOfCredits());
    // As long as no image price is known, any balance above zero counts as enough. Once the price
    // of 6 is noted below, the same 5 credits no longer buy an image and count as out of credits.
    credits.applyBalance(JSONValue(JSONValue::object({{"balance_credits", 5.0}})));
    EXPECT_FALSE(credits.isOutOfCredits());
    // Prices of zero or less are ignored. Taken as the cheapest, they would make every balance
    // look sufficient.
    credits.noteImagePrice(0);
    credits.noteImagePrice(-2);
    EXPECT_EQ(credits.cheapestImagePrice(), std::nullopt);
    credits.noteImagePrice(6);
    EXPECT_TRUE(credits.isOutOfCredits());
    // The lowest price noted is kept, so the 8 that follows does not replace the 5. A balance
    // equal to that price is enough.
    credits.noteImagePrice(5);
    credits.noteImagePrice(8);
    EXPECT_EQ(credits.cheapestImagePrice(), 5.0);
    EXPECT_FALSE(credits.isOutOfCredits());
}

TEST(CreditsPurchase, BuyingGoesToTheWebSheetOrThePricingPageWithABalanceWatch)
{
    CreditsFixture fixture;
    Credits &credits = *fixture.credits;
    std::vector<QString> events;
    std::vector<QUrl> opened;
    credits.recordEvent = [&](const QString &event) { events.push_back(event); };
    // Returning true tells the credits that the page was opened; the list shows which address was
    // asked for.
    credits.openURL = [&](const QUrl &url) {
        opened.push_back(url);
        return true;
    };

    // Nothing advertised, a page that is not https: only the event.
    credits.pricingPageURL = [] { return std::optional<QUrl>(QUrl(QStringLiteral("http://boards.example.com/pricing"))); };
    credits.showBuyCredits();
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("buy_credits_opened")}));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(credits.balanceWatchUntil(), std::nullopt);

    credits.pricingPageURL = [] { return std::optional<QUrl>(QUrl(QStringLiteral("https://boards.example.com/pricing"))); };
    credits.showBuyCredits();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(credits.showingWebCredits());
    // 1800 seconds are 30 minutes from the model's own time, which stands still in this test, so
    // the comparison can be exact.
    EXPECT_EQ(credits.balanceWatchUntil(), fixture.model->now().addSecs(1800));

    // While the watch runs, an activation reads the balance again; after 30 minutes it does not.
    fixture.answer("account_profile", R"({"credits":{"balance":10}})");
    credits.checkBalanceWatch();
    run([]() -> QCoro::Task<> { co_return; }());
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.sent("account_profile"), 1);
    // One second past the end of the watch. The balance is just as old by now and no longer fresh,
    // so the missing second call shows that the watch has ended and not that the 10 was reused.
    fixture.clock->advance(1801s);
    credits.checkBalanceWatch();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.sent("account_profile"), 1);
    EXPECT_EQ(credits.balanceWatchUntil(), std::nullopt);

    fixture.offer({tool("buy_credits")});
    // The pricing page is still set and valid, but once the service offers buy_credits the web
    // sheet is used and no further page is opened.
    credits.showBuyCredits();
    EXPECT_TRUE(credits.showingWebCredits());
    EXPECT_EQ(opened.size(), 1u);
}
