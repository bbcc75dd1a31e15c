// The credits feature against the local stand-in: a priced step that a rule lets through once the balance is
// known, the quote that stands in for a missing balance, a price probe that the server turns into a start, and a
// profile answer that arrives after the account was switched.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

using namespace tessary;
using namespace tessary::test;

namespace {

// Brings up the workspace service and attaches the projects, the tool hub and the credits to one
// model, so a test can steer the server, run a credits call and then read what was sent.
struct CreditsServiceFixture : WorkspaceServiceFixture {
    CreditsServiceFixture()
    {
        start();
        projects = StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        credits = Credits::attach(*model);
    }

    // Signed in, with the spend rules following the account's scope.
    void connectAndSignIn()
    {
        // The qualified name is needed: this method hides the one of the base, and a plain call
        // would call itself without end.
        WorkspaceServiceFixture::connectAndSignIn();
        // Comes after the sign-in, when there is an account for the spend rules to follow. Tests
        // that set a limit rely on it.
        credits->followAccountScope();
    }


    // Posts a setting to one of the service's control routes and ignores the answer. It has to run
    // before the call it is meant to change.
    void steer(const char *route, const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QString::fromLatin1(route), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    [[nodiscard]] QJsonObject billingState() const
    {
        // Text that is no JSON object reads as an empty object, whose counters come out as 0.
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__billing"))).object();
    }

    // The arguments of every call of a tool, in order.
    [[nodiscard]] std::vector<QJsonObject> toolCalls(const char *name) const
    {
        std::vector<QJsonObject> calls;
        // The log holds other requests too, so an entry counts only if it is a tools/call with
        // this tool's name. A call sent without arguments is kept as an empty object, so the size
        // of the result is the number of calls.
        for (const auto &entry : service.log()) {
            const auto body = QJsonDocument::fromJson(entry.body).object();
            const auto params = body.value(QStringLiteral("params")).toObject();
            if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
                && params.value(QStringLiteral("name")).toString() == QLatin1String(name))
                calls.push_back(params.value(QStringLiteral("arguments")).toObject());
        }
        return calls;
    }

    // The three pointers are what the attach calls return; the fixture uses them and does not
    // delete them.
    StoryboardProjects *projects = nullptr;
    WorkspaceToolHub *hub = nullptr;
    Credits *credits = nullptr;
};

} // namespace

TEST(CreditsService, AQuoteWithinTheVideoRuleGoesOnWithoutAskingOnlyOnceTheBalanceIsKnown)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    fixture.steer("/__billing", {{QStringLiteral("balance"), 500}, {QStringLiteral("quoteCost"), 80}});
    fixture.credits->spendRules().setLimit(100, SpendKind::video);

    // The quote is fetched first and its price of 80 is then given to the decision by hand, so the
    // same price can be judged before and after the balance is known.
    const JSONValue::Object quote = run(fixture.credits->callAccountTool(QStringLiteral("quote_generation"),
        {{QStringLiteral("storyboard_id"), JSONValue(QStringLiteral("sb-1"))}}));
    const auto cost = accountAmount(quote, QStringLiteral("total_credits"));
    ASSERT_EQ(cost, 80.0);

    // The balance is not known yet: the step asks.
    EXPECT_FALSE(fixture.credits->goesOnWithoutAsking(SpendKind::video, cost));
    // A step that has to ask posts no notice, since nothing went through on the rule.
    EXPECT_EQ(fixture.credits->spendNotice(), std::nullopt);

    run(fixture.credits->refreshStoryChatBalance());
    ASSERT_EQ(fixture.credits->storyChatBalance(), 500.0);
    // Both conditions now hold: 80 is within the rule of 100 and within the balance of 500. Saying
    // yes also posts the notice, so this call is more than a plain question.
    EXPECT_TRUE(fixture.credits->goesOnWithoutAsking(SpendKind::video, cost));
    ASSERT_TRUE(fixture.credits->spendNotice());
    EXPECT_EQ(fixture.credits->spendNotice()->text, QStringLiteral("Videos · 80 cr, as you allowed"));
    // Deciding charges nothing.
    EXPECT_EQ(fixture.billingState().value(QStringLiteral("charges")).toInt(), 0);
    EXPECT_EQ(fixture.toolCalls("account_profile").size(), 2u); // the sign-in's and the balance read
}

TEST(CreditsService, AProfileWithoutABalanceIsAnsweredByOneQuoteOfTheFirstScene)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    // The account has 310 credits but its profile does not say so, which means the 310 checked
    // below must have come out of a quote.
    fixture.steer("/__billing", {{QStringLiteral("balance"), 310}, {QStringLiteral("profileShape"), QStringLiteral("none")}});
    // The quote needs a storyboard and a scene to price, so one is selected and two scenes are put
    // in place; with two, the test can tell that just the first is sent.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
    std::vector<StoryboardScene> scenes(2);
    scenes[0].uid = scenes[0].id = QStringLiteral("first");
    scenes[1].uid = scenes[1].id = QStringLiteral("second");
    fixture.projects->setStoryboardScenes(std::move(scenes));

    run(fixture.credits->refreshStoryChatBalance());
    EXPECT_EQ(fixture.credits->storyChatBalance(), 310.0);
    // A balance learned from a quote leaves no fetch time, so it is not taken for one read from
    // the profile.
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);
    const auto quotes = fixture.toolCalls("quote_generation");
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0].value(QStringLiteral("scenes")).toArray(),
        (QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("first")}}}));
    // The quote asks for the video price alone, which keeps the request as small as the balance
    // needs.
    EXPECT_EQ(quotes[0].value(QStringLiteral("include")).toArray(), (QJsonArray{QStringLiteral("video")}));
}

TEST(CreditsService, AProbeTheServerStartedIsNoRateAndIsNotSentTwice)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    fixture.steer("/__billing", {{QStringLiteral("videoMode"), QStringLiteral("started")}});
    std::vector<QString> jobs;
    // Receives the result when a price question turned into a running job, so the job is handed on
    // and not lost. The test keeps its job id.
    fixture.credits->handleStartedOutput = [&](const MCPCallResult &result, const GenerationDraft &, const QUuid &) {
        jobs.push_back(storyboardObject(result).at(QStringLiteral("job_id")).plainText().value_or(QString()));
    };
    run(fixture.credits->loadVideoRate());
    // The second call must not reach the server. The first one cost a charge without giving a
    // rate, and asking again could start and charge another job.
    run(fixture.credits->loadVideoRate());

    const auto probes = fixture.toolCalls("generate_video");
    ASSERT_EQ(probes.size(), 1u);
    // The probe said confirm: false and the server started the job all the same, hence the one
    // charge. The answer is therefore judged by its content and not by what was asked.
    EXPECT_EQ(probes[0].value(QStringLiteral("confirm")), QJsonValue(false));
    EXPECT_EQ(fixture.billingState().value(QStringLiteral("charges")).toInt(), 1);
    EXPECT_EQ(fixture.credits->grokCreditsPerSecond(), std::nullopt);
    EXPECT_EQ(jobs, (std::vector<QString>{QStringLiteral("job-1")}));

    // A server that only prices gives the rate.
    CreditsServiceFixture pricing;
    // A fresh fixture is used because the first one has already had its probe and would not send
    // another.
    pricing.connectAndSignIn();
    run(pricing.credits->loadVideoRate());
    EXPECT_EQ(pricing.credits->grokCreditsPerSecond(), 2.5);
    EXPECT_EQ(pricing.billingState().value(QStringLiteral("charges")).toInt(), 0);
}

TEST(CreditsService, ABalanceThatArrivesAfterTheAccountWasSwitchedIsDropped)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    fixture.steer("/__billing", {{QStringLiteral("balance"), 999}});
    // The first profile answer is held back for 600 ms, and the service moves to acct-2 along the
    // way, so the 999 belongs to an account that is no longer the current one.
    fixture.steer("/__workspace", {{QStringLiteral("delays"),
        QJsonObject{{QStringLiteral("account_profile"),
            QJsonObject{{QStringLiteral("delayMs"), 600}, {QStringLiteral("switchAccountTo"), QStringLiteral("acct-2")}}}}}});
    // The lambda stays in a named variable because its coroutine reads the captures through it
    // until it ends; a temporary could be gone at the first suspension.
    const auto scenario = [&]() -> QCoro::Task<> {
        // A QCoro task starts when it is called, so the request is under way before it is awaited.
        // The 150 ms give it time to reach the service while the delay still applies.
        auto fetching = fixture.credits->refreshStoryChatBalance();
        co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        // Without this the account refresh would get the same delay, and the old answer might no
        // longer be the later of the two.
        fixture.steer("/__workspace", {{QStringLiteral("delays"), QJsonObject{}}});
        co_await fixture.refreshAccount();
        // Waits for the late answer. Otherwise the checks could pass simply because it had not
        // arrived yet.
        co_await fetching;
    };
    run(scenario());
    EXPECT_EQ(fixture.credits->storyChatBalance(), std::nullopt);
    EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);
}

TEST(CreditsService, KeyBudgetRequestsAlwaysCarryBothCapsAndPublishTheAnsweredBudget)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    struct Case {
        std::optional<double> total;
        std::optional<double> daily;
        QJsonObject sent;
        KeyBudget published;
    };
    // A cap that is not set goes out as an explicit null and is not left out, so each request
    // states both caps and setting one clears the other.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {{QStringLiteral("total"), QJsonValue::Null}, {QStringLiteral("daily"), QJsonValue::Null}},
            {true, std::nullopt, std::nullopt}},
        {std::nullopt, 50, {{QStringLiteral("total"), QJsonValue::Null}, {QStringLiteral("daily"), 50}},
            {true, std::nullopt, 50}},
        {2500, std::nullopt, {{QStringLiteral("total"), 2500}, {QStringLiteral("daily"), QJsonValue::Null}},
            {true, 2500, std::nullopt}},
    };
    size_t sent = 0;
    for (const Case &c : cases) {
        const size_t profilesBefore = fixture.toolCalls("account_profile").size();
        run(fixture.credits->setKeyBudget(c.total, c.daily));
        const auto calls = fixture.toolCalls("set_key_budget");
        // The expected count grows by one with each case, so a request sent twice or not at all
        // fails at the case that caused it.
        ASSERT_EQ(calls.size(), ++sent);
        EXPECT_EQ(calls.back(), c.sent);
        EXPECT_EQ(fixture.credits->keyBudget(), c.published);
        // The balance is read again after each change.
        EXPECT_EQ(fixture.toolCalls("account_profile").size(), profilesBefore + 1);
    }
}

TEST(CreditsService, AnUnreadableKeyBudgetAnswerStillSucceedsAndAFailureKeepsTheOldBudget)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    // Puts a known budget in place first, a daily cap of 50, so the later checks can tell a new
    // budget from a kept one.
    run(fixture.credits->setKeyBudget(std::nullopt, 50));
    const KeyBudget daily{true, std::nullopt, 50};
    ASSERT_EQ(fixture.credits->keyBudget(), daily);

    fixture.steer("/__billing", {{QStringLiteral("keyBudgetAnswer"), QStringLiteral("unreadable")}});
    size_t profiles = fixture.toolCalls("account_profile").size();
    // Must return without throwing although the answer cannot be read: the change was made, and
    // reporting a failure would invite the person to make it again.
    run(fixture.credits->setKeyBudget(300, std::nullopt));
    // The answer carried no account; the balance read that follows brings the new cap.
    const KeyBudget total{true, 300, std::nullopt};
    EXPECT_EQ(fixture.credits->keyBudget(), total);
    EXPECT_EQ(fixture.toolCalls("account_profile").size(), profiles + 1);
    EXPECT_EQ(fixture.toolCalls("set_key_budget").size(), 2u);

    fixture.steer("/__billing", {{QStringLiteral("keyBudgetAnswer"), QStringLiteral("error")}});
    profiles = fixture.toolCalls("account_profile").size();
    try {
        run(fixture.credits->setKeyBudget(std::nullopt, std::nullopt));
        // ADD_FAILURE records the failure without throwing, so the catch below cannot swallow it.
        ADD_FAILURE() << "an error answer must throw";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("The key budget could not be changed."));
    }
    // The budget from before the failed call, a total of 300, stays published. Neither the caps
    // asked for nor an empty budget may replace it.
    EXPECT_EQ(fixture.credits->keyBudget(), total);
    EXPECT_EQ(fixture.toolCalls("account_profile").size(), profiles); // no refresh after a failure
    EXPECT_EQ(fixture.toolCalls("set_key_budget").size(), 3u); // never sent again
}

TEST(CreditsService, SpendingHistoryPagesThroughTheLedgerWithTheDeclaredArguments)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    ASSERT_TRUE(fixture.credits->supportsSpendingHistory());
    const SpendingHistoryPage first = run(fixture.credits->loadSpendingHistory(0));
    EXPECT_EQ(first.entries.size(), 45u); // every tenth movement of the 50 has no credits
    // The offset counts movements and not the entries shown: 45 entries came out of 50 movements,
    // so going on from 45 would repeat some of them.
    ASSERT_EQ(first.nextOffset, 50);
    fixture.steer("/__billing", {{QStringLiteral("historyNextOffsetForm"), QStringLiteral("text")}});
    const SpendingHistoryPage second = run(fixture.credits->loadSpendingHistory(*first.nextOffset));
    EXPECT_EQ(second.entries.size(), 9u);
    EXPECT_EQ(second.nextOffset, std::nullopt);
    // The second page begins at movement 51, directly after the 50 already read, so nothing is
    // repeated or skipped.
    EXPECT_EQ(second.entries.front().id, QStringLiteral("sp-51"));

    const auto calls = fixture.toolCalls("spending_history");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value(QStringLiteral("limit")), QJsonValue(50));
    EXPECT_EQ(calls[0].value(QStringLiteral("offset")), QJsonValue(0));
    EXPECT_EQ(calls[1].value(QStringLiteral("offset")), QJsonValue(50));
    EXPECT_EQ(calls[0].value(QStringLiteral("lang")), QJsonValue(QStringLiteral("en")));
    EXPECT_EQ(calls[0].value(QStringLiteral("time_zone")),
        QJsonValue(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
}

TEST(CreditsService, SpendingHistorySendsNoLanguageOrZoneTheToolDoesNotDeclare)
{
    CreditsServiceFixture fixture;
    // Steered before signing in, unlike in the other tests, because what a tool declares has to be
    // in place when the client connects and learns of it.
    fixture.steer("/__billing", {{QStringLiteral("historyDeclaresLocale"), false}});
    fixture.connectAndSignIn();
    (void)run(fixture.credits->loadSpendingHistory(0));
    const auto calls = fixture.toolCalls("spending_history");
    ASSERT_EQ(calls.size(), 1u);
    // The whole object is compared, so an extra language or zone would fail the test as surely as
    // a missing limit.
    EXPECT_EQ(calls[0], (QJsonObject{{QStringLiteral("limit"), 50}, {QStringLiteral("offset"), 0}}));
}

TEST(CreditsService, OnlyADeletionTheServiceConfirmsSignsOutAndIsRecordedOnce)
{
    struct Case {
        // A QJsonValue, so that the boolean true and the text "true" reach the service as
        // different answers. Just the boolean counts as a confirmation.
        QJsonValue deletedAnswer;
        bool signsOut;
    };
    const Case cases[] = {
        {true, true},
        {false, false},
        {QStringLiteral("absent"), false},
        {QStringLiteral("true"), false},
    };
    for (const Case &c : cases) {
        // Each case gets its own fixture, so the events and calls of one deletion cannot be
        // counted in the next.
        CreditsServiceFixture fixture;
        fixture.connectAndSignIn();
        fixture.steer("/__billing", {{QStringLiteral("deletedAnswer"), c.deletedAnswer}});
        std::vector<QString> events;
        std::vector<QUuid> signedOut;
        fixture.credits->recordEvent = [&](const QString &event) { events.push_back(event); };
        // Takes the place of the real sign-out and just notes the provider, so the test sees
        // whether it was asked for without the model leaving the account.
        fixture.credits->signOutProvider = [&](const QUuid &provider) { signedOut.push_back(provider); };

        const AccountDeletionTerms terms = run(fixture.credits->loadDeletionTerms());
        EXPECT_EQ(terms.balance, 120.0);
        EXPECT_EQ(terms.whatIsDeleted.size(), 3u);
        bool failed = false;
        try {
            run(fixture.credits->deleteAccount(QStringLiteral("DELETE")));
        } catch (const MCPClientError &) {
            failed = true;
        }
        EXPECT_EQ(failed, !c.signsOut) << c.deletedAnswer.toVariant().toString().toStdString();
        EXPECT_EQ(events, c.signsOut ? std::vector<QString>{QStringLiteral("sign_out")} : std::vector<QString>());
        EXPECT_EQ(signedOut.size(), c.signsOut ? 1u : 0u);
        const auto calls = fixture.toolCalls("delete_account");
        // Loading the terms and deleting use the same tool. The call without arguments asks for
        // the terms; the one with confirm and the typed text deletes.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], QJsonObject());
        EXPECT_EQ(calls[1], (QJsonObject{{QStringLiteral("confirm"), true},
                                {QStringLiteral("confirmation_text"), QStringLiteral("DELETE")}}));
    }
}

TEST(CreditsService, DeletingTheAccountOnTheStandInReturnsToTheWelcomeScreen)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    int signOuts = 0;
    // The comparison adds 1 for a sign_out event and 0 for any other.
    fixture.credits->recordEvent = [&](const QString &event) { signOuts += event == QLatin1String("sign_out"); };
    ASSERT_FALSE(fixture.model->requiresWelcome());
    // signOutProvider is left alone here, unlike in the test above, so the sign-out runs its
    // normal course down to the model's welcome state.
    run(fixture.credits->deleteAccount(QStringLiteral("DELETE")));
    EXPECT_EQ(fixture.billingState().value(QStringLiteral("deletions")).toInt(), 1);
    EXPECT_EQ(signOuts, 1);
    EXPECT_TRUE(fixture.model->requiresWelcome());
    EXPECT_FALSE(fixture.model->showingConnection());
}

TEST(CreditsService, AReportOfAChatMessageSendsItsIdAndTheDetails)
{
    CreditsServiceFixture fixture;
    fixture.connectAndSignIn();
    // The target's kind decides the name of the id argument, message_id here. The spaces before
    // the details and the line break after them are trimmed before sending.
    run(fixture.credits->reportContent({ReportTarget::Kind::message, QStringLiteral("msg-4")}, QStringLiteral("spam"),
        QStringLiteral("  repeated links\n")));
    const auto calls = fixture.toolCalls("report_content");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (QJsonObject{{QStringLiteral("reason"), QStringLiteral("spam")},
                            {QStringLiteral("message_id"), QStringLiteral("msg-4")},
                            {QStringLiteral("details"), QStringLiteral("repeated links")}}));
}
