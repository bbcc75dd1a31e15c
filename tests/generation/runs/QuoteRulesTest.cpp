// Quotes without a provider call: which ones go on without asking, stopping with its three texts and the batch,
// the project engine's scene start and the prompt improvement through the storyboard tool seam.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <variant>

using namespace tessary;
using namespace tessary::test;

namespace {

// Credits whose rule allows one kind up to a ceiling, with a balance; every question is kept.
struct RuleCredits final : GenerationCreditsAccess {
    // Relaxed generation is switched off throughout these tests, so the outcomes come from the
    // price rules alone.
    bool relaxedAllowed() const override { return false; }
    bool allowsWithoutAsking(SpendKind kind, std::optional<double> cost, std::optional<double> balance) const override
    {
        // The kind is noted before the decision, so a refused question is recorded as well.
        asked.push_back(kind);
        // An empty ruleKind equals no kind, so the default object allows nothing. A missing, zero
        // or negative cost and an unknown balance refuse too. With a ceiling of 60 and a balance
        // of 1000, a cost of 50.4 passes; a balance equal to the cost is still enough.
        return ruleKind == kind && cost && *cost > 0 && paidPriceWithinAgreed(*cost, ceiling) && balance && *balance >= *cost;
    }
    // Kind and exact amount are kept in order, so a test can tell both that a notice was posted
    // and for how much.
    void postSpendNotice(SpendKind kind, double credits) override { notices.emplace_back(kind, credits); }
    std::optional<double> balance() const override { return knownBalance; }

    std::optional<SpendKind> ruleKind;
    double ceiling = 0;
    // Empty means the balance is unknown, which is not the same as zero: the rule above then
    // refuses whatever the cost is.
    std::optional<double> knownBalance;
    // Mutable because allowsWithoutAsking is const and still has to record the question.
    mutable std::vector<SpendKind> asked;
    std::vector<std::pair<SpendKind, double>> notices;
};

// Keeps each low-credits notice as a pair, balance first and cost second; the expected values in
// the tests rely on that order.
struct LowCreditNotices final : GenerationNotices {
    void notifyLowCredits(double balance, double lastCost) override { lowCredits.emplace_back(balance, lastCost); }
    std::vector<std::pair<double, double>> lowCredits;
};

// Adds the generation runs to the storyboard fixture. The base part is constructed first, so model
// already exists when the runs attach to it. The fixture shares both recorders with the runs and
// can read afterwards what they were told.
struct QuoteFixture : StoryboardFixture {
    QuoteFixture()
        : runs(GenerationRuns::attach(*model))
        , credits(std::make_shared<RuleCredits>())
        , notices(std::make_shared<LowCreditNotices>())
    {
        runs->setCredits(credits);
        runs->setNotices(notices);
    }

    // A quote of the current draft's provider (which has no client, so a confirmation fails at once).
    GenerationQuote quote(std::optional<double> cost, std::optional<double> balance = std::nullopt)
    {
        GenerationQuote made;
        made.tool = MCPTool{QStringLiteral("make_video"), std::nullopt, JSONValue::object({})};
        made.expectedCost = cost;
        // The tests leave this empty and set knownBalance on the credits instead, so the balance a
        // rule or the low-credits check works with is the one the credits report.
        made.balanceCredits = balance;
        return made;
    }

    // A project-engine start of scene-1 of "sb-1" priced at `cost` under the operation id.
    GenerationQuote sceneStartQuote(StoryboardMediaType kind, const char *operation, std::optional<double> cost)
    {
        // Starts from the plain quote and replaces the tool name, so cost and balance are filled
        // in the same way as for a provider quote.
        GenerationQuote made = quote(cost);
        made.tool.name = QStringLiteral("start_scene_generation");
        // The operation id travels among the tool's arguments. Two quotes of the same scene under
        // different ids therefore differ only here, which lets the tests see which of them was
        // sent.
        made.arguments = {{QStringLiteral("scene_uid"), JSONValue(QStringLiteral("scene-1"))},
            {QStringLiteral("op_id"), JSONValue(QString::fromLatin1(operation))}};
        // The media kind is part of the target, and with it part of the key a kept start is found
        // under, such as "sb-1|scene-1|video".
        made.storyboardTarget = sceneTarget("sb-1", "scene-1", kind);
        return made;
    }

    // Whether the quote went on (the state left the confirmation) rather than opening the sheet.
    bool wentOn() const { return model->generationState().which != GenerationState::Case::needsConfirmation; }

    // The fixture uses this pointer but does not delete it.
    GenerationRuns *runs;
    std::shared_ptr<RuleCredits> credits;
    std::shared_ptr<LowCreditNotices> notices;
};

} // namespace

TEST(QuoteRules, BatchAllowanceLetsAQuoteGoOnOnlyWithinItsLimit)
{
    const struct {
        const char *name;
        std::optional<double> cost;
        // None means that no batch is set up at all, which differs from a batch whose approval is
        // used up.
        std::optional<double> batchApproved;
        bool wentOn;
        // What is left of the approval: 12.5 less 12.4375 gives 0.0625. These fractions are exact
        // in binary, so comparing the doubles for equality is sound.
        std::optional<double> approvedAfter;
    } cases[] = {
        {"batch budget, 0.4 over: asked", 100.4, 100, false, 100},
        {"batch budget too small", 101, 100, false, 100},
        {"batch 10 of 10 taken, nothing left", 10, 10, true, 0},
        {"batch 12.4375 of 12.5 left (as written, 12.5) taken", 12.4375, 12.5, true, 0.0625},
        {"batch 10.4 of 10 asked", 10.4, 10, false, 10},
        {"batch 10.6 of 10 asked", 10.6, 10, false, 10},
        {"batch: a negative cost asks and raises nothing", -1, 10, false, 10},
        {"no cost passes nothing", std::nullopt, 1000, false, 1000},
        {"no batch, no button: the sheet", 40.4, std::nullopt, false, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        // There is plenty of balance but no spend rule, so the batch is the one thing that can let
        // a quote go on. The last case costs 40.4, below 5 % of 1000, and still opens the sheet
        // because no button press stands behind it.
        fixture.credits->knownBalance = 1000;
        if (testCase.batchApproved) {
            auto item = batchItem("sb-1", StoryboardBatchTargetKind::sceneImage, "scene-1");
            fixture.model->savedWork().setStoryboardBatchItems({item});
            // The approval counts for a running batch, so an item has to be listed and marked
            // active; an amount alone would not be drawn on.
            fixture.model->savedWork().setActiveStoryboardBatchItemID(item.id);
            fixture.projects->setBatchApprovedCredits(*testCase.batchApproved);
        }
        fixture.runs->presentQuote(fixture.quote(testCase.cost));
        EXPECT_EQ(fixture.wentOn(), testCase.wentOn);
        // The sheet and the state have to agree: a quote that went on must not leave the sheet
        // open.
        EXPECT_EQ(fixture.model->showingQuote(), !testCase.wentOn);
        EXPECT_EQ(fixture.projects->batchApprovedCredits(), testCase.approvedAfter);
        // Going on under a batch approval posts no spend notice; that notice belongs to the spend
        // rules.
        EXPECT_TRUE(fixture.credits->notices.empty());
    }
}

// A price seen on the button counts as agreed for the run it started. If it outlived a run that
// failed early, a later quote of the same amount would go through without a question.
TEST(QuoteRules, AButtonPriceEndsWithARunThatFailsBeforeQuoting)
{
    const struct {
        const char *name;
        const char *prompt;
        const char *failure;
    } cases[] = {
        {"nothing to create", "", "Describe what you want to create first."},
        {"the provider is not connected", "a lighthouse", "Connect Boards before creating."},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        // 40 is below 5 % of 1000, which is 50, so a press at this price would be small enough to
        // spend without asking. That makes a leftover price visible in the second half of the
        // test.
        fixture.credits->knownBalance = 1000;
        // Both cases use this unconnected provider. The empty prompt still gets its own message,
        // which shows that the prompt is checked before the connection.
        fixture.model->setSelectedProviderID(fixture.workspaceProvider());
        GenerationDraft draft = fixture.model->draft();
        draft.prompt = QString::fromUtf8(testCase.prompt);
        fixture.model->setDraft(draft);
        // The argument is the price the button showed at the press.
        fixture.runs->startGeneration(40);
        EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(QString::fromUtf8(testCase.failure)));
        EXPECT_EQ(fixture.runs->priceShownOnButton(), std::nullopt) << "the price ended with its run";

        // A scene render quotes the same amount afterwards: nobody saw that price on a button.
        auto quote = fixture.quote(40);
        quote.storyboardTarget = sceneTarget("sb-1", "scene-1", StoryboardMediaType::video);
        // Presented directly, without a press. The amount equals the earlier button price, so the
        // sheet opens here only if that price has been forgotten.
        fixture.runs->presentQuote(quote);
        EXPECT_FALSE(fixture.wentOn());
        EXPECT_TRUE(fixture.model->showingQuote());
    }
}

// The spend kind follows the storyboard target when there is one, and the draft's kind otherwise.
// An image target counts as sceneFrame and an audio target as sceneAnimate, whatever the draft
// creates.
TEST(QuoteRules, SpendRuleOfTheQuotesKindPostsItsNotice)
{
    const struct {
        const char *name;
        std::optional<StoryboardMediaType> target;
        SpendKind kind;
    } cases[] = {
        {"a video draft", std::nullopt, SpendKind::video},
        {"a picture for a scene", StoryboardMediaType::image, SpendKind::sceneFrame},
        {"a sound for a scene animates it", StoryboardMediaType::audio, SpendKind::sceneAnimate},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        GenerationDraft draft = fixture.model->draft();
        // The draft makes video in each case, so a scene quote judged by its draft would ask about
        // the wrong kind and be stopped.
        draft.kind = CreationKind::video;
        fixture.model->setDraft(draft);
        // The rule covers just the expected kind; a quote classed as another kind would open the
        // sheet and fail the case.
        fixture.credits->ruleKind = testCase.kind;
        fixture.credits->ceiling = 60;
        fixture.credits->knownBalance = 1000;
        // 50.4 lies under the ceiling of 60 and the balance of 1000. The fraction also shows that
        // the notice carries the amount unrounded.
        auto quote = fixture.quote(50.4);
        if (testCase.target)
            quote.storyboardTarget = sceneTarget("sb-1", "scene-1", *testCase.target);
        fixture.runs->presentQuote(quote);
        EXPECT_TRUE(fixture.wentOn());
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_EQ(fixture.credits->notices.size(), 1u);
        EXPECT_EQ(fixture.credits->notices[0], std::make_pair(testCase.kind, 50.4));
    }
}

// Follows a confirmation that cannot be sent: the sheet closes, the run fails with the connection
// message and the connection view opens.
TEST(QuoteRules, ConfirmingWithoutTheProvidersClientFailsAndOpensTheConnection)
{
    QuoteFixture fixture;
    const auto provider = fixture.workspaceProvider();
    fixture.model->setSelectedProviderID(provider);
    auto quote = fixture.quote(80);
    quote.providerID = provider;
    // The balance lies below the price of 80, so the low-credits check has something to report
    // even though the call fails.
    fixture.credits->knownBalance = 60;
    fixture.runs->presentQuote(quote);
    // Confirming acts on a waiting quote, so the rest would prove nothing if the sheet had not
    // opened.
    ASSERT_TRUE(fixture.model->showingQuote());
    fixture.runs->confirmQuote();
    EXPECT_FALSE(fixture.model->showingQuote());
    EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(QStringLiteral("Connect Boards before creating.")));
    EXPECT_TRUE(fixture.model->showingConnection());
    EXPECT_EQ(fixture.notices->lowCredits, (std::vector<std::pair<double, double>>{{60, 80}}))
        << "the low-credits check follows every confirmed call";
    // A second confirmation finds no quote and must do nothing; otherwise the low-credits notice
    // would be posted twice.
    fixture.runs->confirmQuote();
    EXPECT_EQ(fixture.notices->lowCredits.size(), 1u) << "nothing waits for confirmation any more";
}

// Stopping ends the waiting and not the work: pending generations stay saved, and the text depends
// on how many there are. A storyboard batch is different, since its items not yet started are
// dropped.
TEST(QuoteRules, StoppingSaysWhatStillRunsAndDropsTheBatch)
{
    for (const auto &[count, text] : std::vector<std::pair<int, QString>>{
             {0, QStringLiteral("Stopped waiting. The work still finishes on the server and is charged.")},
             {1, QStringLiteral("Stopped waiting. The work still finishes and is charged; it appears in My work.")},
             {3, QStringLiteral("Stopped waiting. 3 pieces still finish and are charged; they appear in My work.")}}) {
        SCOPED_TRACE(count);
        QuoteFixture fixture;
        std::vector<PendingGeneration> pending;
        for (int index = 0; index < count; ++index)
            pending.push_back(pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards")));
        fixture.model->savedWork().setPendingGenerations(pending);
        // An approval without batch items. It is neither drawn on by the quote of 10 nor cleared
        // by stopping.
        fixture.projects->setBatchApprovedCredits(30);
        // Leaves a quote waiting for confirmation, so that reaching idle below is a real change of
        // state.
        fixture.runs->presentQuote(fixture.quote(10));
        fixture.runs->stopWaiting();
        EXPECT_EQ(fixture.model->generationState(), GenerationState::idle());
        EXPECT_EQ(fixture.model->activityText(), text);
        // The list must come through unchanged, since these pieces are still charged and have to
        // be found again.
        EXPECT_EQ(fixture.model->savedWork().pendingGenerations(), pending);
        EXPECT_EQ(fixture.projects->batchApprovedCredits(), 30) << "no batch, nothing of it touched";
    }

    // The second half has a running batch with two items and no pending generation. The batch text
    // is then shown in place of the one for nothing pending.
    QuoteFixture fixture;
    auto item = batchItem("sb-1", StoryboardBatchTargetKind::sceneImage, "scene-1");
    fixture.model->savedWork().setStoryboardBatchItems({item, batchItem("sb-1", StoryboardBatchTargetKind::sceneImage, "scene-2")});
    fixture.model->savedWork().setActiveStoryboardBatchItemID(item.id);
    fixture.projects->setBatchApprovedCredits(30);
    fixture.runs->stopWaiting();
    EXPECT_TRUE(fixture.model->savedWork().storyboardBatchItems().empty());
    EXPECT_EQ(fixture.model->savedWork().activeStoryboardBatchItemID(), std::nullopt);
    // The approval is removed rather than set to zero, so nothing of it can carry over to a later
    // batch.
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), std::nullopt);
    // The batch is cleared in the store too; left there, the dropped items would come back with
    // the next load.
    EXPECT_EQ(fixture.model->savedWork().storyboardBatchStore().load(), std::vector<StoryboardBatchItem>{});
    // The file has to exist, which shows that the empty list was written and that the load above
    // did not come back empty for want of a file.
    EXPECT_TRUE(QFile::exists(fixture.model->savedWork().storyboardBatchStore().fileURL()));
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("The remaining storyboard batch was cancelled. Submitted generations are still saved."));
}

// Sorts the engine's answer to a confirmed start. A boolean true in "started" completes the run,
// "confirm_required" puts up a new quote, and the other answers fail. The text "true" or a status
// alone is not taken as a start, because the scene may not be rendering although it may have been
// charged.
TEST(QuoteRules, ProjectEngineSceneStart)
{
    const struct {
        const char *name;
        const char *answer;
        // None means the quote had no price, and then no expected cost is sent.
        std::optional<double> oldCost;
        GenerationState::Case state;
        // The price of the new quote. The text "12.5" is read as 12.5, while " 12.5" with a blank,
        // -25 and "inf" are not taken as prices, so the old 10 stays. With no old price it remains
        // unknown instead of becoming zero.
        std::optional<double> newCost;
        // A detail of 3 is shown as "3", while a null or missing detail gives the standard
        // sentence about the changed price.
        QString text; // the new quote's message, or the failure
        bool errorResult = false; // the answer is the tool's error result
        // The answer named no start and said nothing of one: it may have been charged, and is held under its op id.
        bool held = false;
    } cases[] = {
        {"started", R"({"started":true})", 12, GenerationState::Case::completed, std::nullopt, {}},
        {"started as text names no start", R"({"started":"true"})", 12, GenerationState::Case::failed, std::nullopt,
            paidAnswerNamesNothingText(), false, true},
        {"a status alone names no start", R"({"status":"queued"})", 12, GenerationState::Case::failed, std::nullopt,
            paidAnswerNamesNothingText(), false, true},
        {"a failed status", R"({"status":"failed","error":"the engine is away"})", 12, GenerationState::Case::failed,
            std::nullopt, QStringLiteral("It did not go through: the engine is away."), false},
        {"a new price", R"({"started":false,"confirm_required":true,"cost_credits":"12.5","detail":3})", 10,
            GenerationState::Case::needsConfirmation, 12.5, QStringLiteral("3")},
        {"no price keeps the old one", R"({"confirm_required":true,"detail":null})", 10,
            GenerationState::Case::needsConfirmation, 10, QStringLiteral("The project engine price changed.")},
        {"a price behind a blank keeps the old one", R"({"confirm_required":true,"cost_credits":" 12.5"})", 10,
            GenerationState::Case::needsConfirmation, 10, QStringLiteral("The project engine price changed.")},
        {"a negative price keeps the old one", R"({"confirm_required":true,"cost_credits":-25})", 10,
            GenerationState::Case::needsConfirmation, 10, QStringLiteral("The project engine price changed.")},
        {"a negative price in a text keeps the old one", R"({"confirm_required":true,"cost_credits":"-25"})", 10,
            GenerationState::Case::needsConfirmation, 10, QStringLiteral("The project engine price changed.")},
        {"an endless price keeps the old one", R"({"confirm_required":true,"cost_credits":"inf"})", 10,
            GenerationState::Case::needsConfirmation, 10, QStringLiteral("The project engine price changed.")},
        {"a negative price and none before stays unknown", R"({"confirm_required":true,"cost_credits":-25})", std::nullopt,
            GenerationState::Case::needsConfirmation, std::nullopt, QStringLiteral("The project engine price changed.")},
        {"no price at all stays unknown", R"({"confirm_required":true})", std::nullopt,
            GenerationState::Case::needsConfirmation, std::nullopt, QStringLiteral("The project engine price changed.")},
        {"neither", R"({"ok":true})", 10, GenerationState::Case::failed, std::nullopt, paidAnswerNamesNothingText(), false, true},
        {"not accepted", R"({"accepted":false})", 12.5, GenerationState::Case::failed, std::nullopt, paidCallNotStartedText()},
        {"refused in an error result", R"({"error":"INSUFFICIENT_CREDITS","detail":"You need 12.5 credits."})", 12.5,
            GenerationState::Case::failed, std::nullopt, GenerationFailure::creditsText(12.5), true},
        {"refused in an error result of no sentence", R"({"accepted":false})", 12.5, GenerationState::Case::failed,
            std::nullopt, QStringLiteral("Vemaris refused the request."), true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        fixture.connectWorkspace({"start_scene_generation"});
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = [&](const StoryboardToolCall &) {
            // A tool's error result carries its JSON as text, an ordinary answer as structured
            // JSON, so both ways of reading a refusal are covered.
            return testCase.errorResult ? textResult(QString::fromUtf8(testCase.answer), true) : jsonResult(testCase.answer);
        };
        const auto workspace = fixture.projects->currentStoryboardWorkspace();
        ASSERT_TRUE(workspace);
        auto quote = fixture.quote(testCase.oldCost);
        quote.tool.name = QStringLiteral("start_scene_generation");
        // Unlike sceneStartQuote, this leaves out the operation id; the check below then shows
        // that the sent call is not given one.
        quote.arguments = {{QStringLiteral("scene_uid"), JSONValue(QStringLiteral("scene-1"))}};
        auto target = sceneTarget("sb-1", "scene-1", StoryboardMediaType::video);
        quote.storyboardTarget = target;
        // Goes straight to the confirmed call, past the sheet and the spend rules, and waits for
        // it to end.
        run(fixture.runs->runConfirmedQuote(quote));

        // One call even when the price changed: the new price has to be confirmed first, and
        // nothing is sent again by itself.
        ASSERT_EQ(fixture.server.calls.size(), 1u);
        const auto &sent = fixture.server.calls[0].arguments;
        // The confirmation and the expected cost are added for sending. The quote's own arguments
        // do not contain them.
        EXPECT_EQ(sent.at(QStringLiteral("confirm")), JSONValue(true));
        EXPECT_EQ(sent.count(QStringLiteral("expected_cost")), testCase.oldCost ? 1u : 0u);
        EXPECT_EQ(sent.count(QStringLiteral("op_id")), 0u);
        const auto &state = fixture.model->generationState();
        EXPECT_EQ(state.which, testCase.state);
        if (testCase.state == GenerationState::Case::completed) {
            EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Scene 1 is rendering with the Vemaris project engine."));
            // A start loads the storyboard once, for the scene that was started; the other two
            // outcomes load nothing.
            EXPECT_EQ(fixture.loads, (std::vector<StoryboardFixture::Load>{{QStringLiteral("sb-1"), QStringLiteral("scene-1"), true}}));
        } else if (testCase.state == GenerationState::Case::needsConfirmation) {
            ASSERT_TRUE(state.quote);
            EXPECT_EQ(state.quote->expectedCost, testCase.newCost);
            EXPECT_EQ(state.quote->message, testCase.text);
            // Had the added fields stayed in the new quote, its next confirmation would begin with
            // the old expected cost among its arguments.
            EXPECT_EQ(state.quote->arguments, quote.arguments) << "without the confirmation fields";
            EXPECT_TRUE(fixture.model->showingQuote());
            EXPECT_TRUE(fixture.loads.empty());
        } else {
            EXPECT_EQ(state.text, testCase.text);
            EXPECT_EQ(fixture.model->activityText(), testCase.text);
            EXPECT_TRUE(fixture.loads.empty());
            // A receipt remains only where a charge is possible but unproven. A clear refusal,
            // such as "accepted" being false or an error result, leaves none, so the scene can be
            // started afresh.
            EXPECT_EQ(fixture.model->savedWork().confirmedCallReceipts().size(), testCase.held ? 1u : 0u)
                << (testCase.held ? "held under its op id" : "nothing started, nothing held");
        }
    }
}

TEST(QuoteRules, AProjectEngineStartWhoseAnswerWasLostIsKeptAndTheNextStartOfTheSceneSendsItAgain)
{
    // The first start: lost, or answered naming no start (it may have been charged): kept; or answered that it did
    // not start: said so, and nothing is held. The scene's next start, priced anew under another op_id, sends the kept
    // call as it was and charges nothing new; after an answer that started nothing it goes under the new price's op_id.
    const struct {
        const char *name;
        // True also for an answer that arrived but named no start: what counts is that the outcome
        // is unknown and the call is kept.
        bool lost;
        QString text;
        const char *answer; // none: the answer is lost
    } cases[] = {
        {"lost", true, paidCallLostText(), nullptr},
        {"answered naming no start", true, paidAnswerNamesNothingText(), R"({"ok":true})"},
        {"answered that it did not start", false, paidCallNotStartedText(), R"({"accepted":false})"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        fixture.connectWorkspace({"start_scene_generation"});
        int calls = 0;
        fixture.server.handlers[QStringLiteral("start_scene_generation")] = [&](const StoryboardToolCall &) -> MCPCallResult {
            // The first call ends as the case says and later ones start the scene, so the second
            // attempt succeeds whichever operation id it carries.
            if (++calls > 1)
                return jsonResult(R"({"started":true})");
            if (!testCase.answer)
                throw MCPClientError::connectionLost(QStringLiteral("reset"));
            return jsonResult(testCase.answer);
        };
        const auto target = sceneTarget("sb-1", "scene-1", StoryboardMediaType::video);
        // The cost is the same both times, so the two quotes differ in their operation id alone.
        const auto quoteUnder = [&](const char *operation) { return fixture.sceneStartQuote(StoryboardMediaType::video, operation, 12); };
        run(fixture.runs->runConfirmedQuote(quoteUnder("OP-1")));
        EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(testCase.text));
        // Kept starts are found by storyboard, scene and media kind, not by operation id. That is
        // how the quote under OP-2 finds the call sent under OP-1.
        const auto kept = fixture.model->savedWork().keptReceipt(QStringLiteral("scene.start"), QStringLiteral("sb-1|scene-1|video"));
        ASSERT_EQ(kept.has_value(), testCase.lost);
        if (kept) {
            EXPECT_EQ(kept->operationID, QStringLiteral("OP-1"));
            EXPECT_EQ(kept->expectedCost, 12.0);
            EXPECT_EQ(kept->storyboardTarget, target);
        }

        run(fixture.runs->runConfirmedQuote(quoteUnder("OP-2")));
        ASSERT_EQ(fixture.server.calls.size(), 2u);
        // Equality of the whole argument set also covers the expected cost and the confirmation.
        // Sending the same operation again, rather than a new one, is what keeps the scene from
        // being charged twice.
        if (testCase.lost)
            EXPECT_EQ(fixture.server.calls[1].arguments, fixture.server.calls[0].arguments);
        EXPECT_EQ(fixture.server.calls[1].arguments.at(QStringLiteral("op_id")),
            JSONValue(QString::fromLatin1(testCase.lost ? "OP-1" : "OP-2")));
        EXPECT_EQ(fixture.model->generationState().which, GenerationState::Case::completed);
        // The start that succeeded settles the kept call; a receipt left behind would be sent
        // again with the scene's next start.
        EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
    }
}

// A scene whose start was lost and is kept, priced again (a batch's next try of its item, a button pressed anew): no
// question opens and the batch's approval stays whole for the items still to start; the kept call goes again as it
// was (its op_id, its cost), never under the new price.
TEST(QuoteRules, APricedStartOfASceneWhoseStartIsKeptAsksNothingAndSpendsNoneOfTheBatchApproval)
{
    QuoteFixture fixture;
    fixture.connectWorkspace({"start_scene_generation"});
    int calls = 0;
    fixture.server.handlers[QStringLiteral("start_scene_generation")] = [&](const StoryboardToolCall &) -> MCPCallResult {
        // The first call loses its answer after reaching the server, and the repeat is answered
        // with a start.
        if (++calls > 1)
            return jsonResult(R"({"started":true})");
        throw MCPClientError::connectionLost(QStringLiteral("reset"));
    };
    const auto quoteUnder = [&](const char *operation, double cost) {
        return fixture.sceneStartQuote(StoryboardMediaType::image, operation, cost);
    };
    // Priced at 4 under OP-1; the new quote below asks 6 under OP-2, so the arguments of the
    // second call show which of the two was used.
    run(fixture.runs->runConfirmedQuote(quoteUnder("OP-1", 4)));
    // The test depends on this receipt: without it the later quote would be an ordinary new start.
    ASSERT_TRUE(fixture.model->savedWork().keptReceipt(QStringLiteral("scene.start"), QStringLiteral("sb-1|scene-1|image")));

    auto item = batchItem("sb-1", StoryboardBatchTargetKind::sceneImage, "scene-1");
    fixture.model->savedWork().setStoryboardBatchItems({item, batchItem("sb-1", StoryboardBatchTargetKind::sceneImage, "scene-2")});
    fixture.model->savedWork().setActiveStoryboardBatchItemID(item.id);
    // The approval of 4 is less than the new price of 6, so a new start would have to ask. That no
    // sheet opens shows that the kept call is looked up before the price is judged.
    fixture.projects->setBatchApprovedCredits(4);
    fixture.runs->presentQuote(quoteUnder("OP-2", 6));
    EXPECT_FALSE(fixture.model->showingQuote());
    // presentQuote returns before the run it began has ended, so the test waits for both the
    // second call and the completed state.
    ASSERT_TRUE(waitUntil([&] { return fixture.server.calls.size() == 2u
                                    && fixture.model->generationState().which == GenerationState::Case::completed; }));
    EXPECT_EQ(fixture.server.calls[1].arguments, fixture.server.calls[0].arguments);
    EXPECT_EQ(fixture.server.calls[1].arguments.at(QStringLiteral("op_id")), JSONValue(QStringLiteral("OP-1")));
    EXPECT_EQ(fixture.server.calls[1].arguments.at(QStringLiteral("expected_cost")), JSONValue(4.0));
    // Had the repeat been counted as a new start, 4 or 6 credits would have been taken from what
    // scene-2 still needs.
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), 4.0) << "the other item's share is still approved";
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
}

namespace {

// Runs an improvement to its end: the text and credits, or the failure's text.
std::variant<std::pair<QString, std::optional<double>>, QString> improve(
    QuoteFixture &fixture, GenerationRuns::ImprovementConfirmer confirmer, const char *mode = "image")
{
    // Turns the failure into a value, so one table can hold successes and failures side by side.
    // Other kinds of exception are not caught here and fail the test.
    try {
        return run(fixture.runs->improvePrompt(QStringLiteral("a cat"), QString::fromLatin1(mode), std::move(confirmer)));
    } catch (const MCPClientError &error) {
        return error.message();
    }
}

} // namespace

// An improvement is first requested without confirmation. If the answer already holds the text,
// nothing is paid. If it asks for confirmation, a second, paid call follows, provided the price is
// usable, not too high, and covered by a spend rule or agreed to by the person.
TEST(QuoteRules, PromptImprovementPaysOnlyWithinItsRules)
{
    const QString refusal = QStringLiteral("Improving the prompt costs more than usual; nothing was spent.");
    const struct {
        const char *name;
        // The answer to the first, unconfirmed call. A "confirm_required" of "yes" is not the
        // boolean true, so that answer counts as free and its text is used.
        const char *quoteAnswer;
        // The rule set up below reaches to 500, yet 200 is still refused with it: neither a rule
        // nor a willing person lifts the limit on an improvement's price.
        bool ruleAllows;
        std::optional<bool> personSays; // none: no confirmer
        // Either the improved text with its credits or the message of the failure. An unreadable
        // or negative estimate gives no credits figure, but the text is still accepted.
        std::variant<std::pair<QString, std::optional<double>>, QString> outcome;
        // One call means nothing was paid; the second is the paid one, counted even when its
        // answer is lost.
        size_t calls;
        // A missing, negative or too high price is refused with zero questions, so the person is
        // not asked to agree to something that would be turned down anyway.
        int asks; // how often the person was asked
    } cases[] = {
        {"free with a price text", R"({"enhanced_prompt":"a fluffy cat","estimate_credits":"1.5"})", false, std::nullopt,
            std::make_pair(QStringLiteral("a fluffy cat"), std::optional(1.5)), 1, 0},
        {"free, an unreadable price", R"({"confirm_required":"yes","enhanced_prompt":"cat","estimate_credits":"x"})", false,
            std::nullopt, std::make_pair(QStringLiteral("cat"), std::optional<double>()), 1, 0},
        {"150 under the rule", R"({"confirm_required":true,"cost_credits":150,"op_id":"op-7"})", true, std::nullopt,
            std::make_pair(QStringLiteral("a fluffy cat"), std::optional(150.0)), 2, 0},
        {"150 confirmed by the person", R"({"confirm_required":true,"cost_credits":"150"})", false, true,
            std::make_pair(QStringLiteral("a fluffy cat"), std::optional(150.0)), 2, 1},
        {"150 declined", R"({"confirm_required":true,"cost_credits":150})", false, false, refusal, 1, 1},
        {"150 without anyone to ask", R"({"confirm_required":true,"cost_credits":150})", false, std::nullopt, refusal, 1, 0},
        {"200 refused even under a rule", R"({"confirm_required":true,"cost_credits":200})", true, true, refusal, 1, 0},
        {"no price refused", R"({"confirm_required":true})", true, true, refusal, 1, 0},
        {"a negative price refused", R"({"confirm_required":true,"cost_credits":-25})", true, true, refusal, 1, 0},
        {"a negative price in a text refused", R"({"confirm_required":true,"cost_credits":"-25"})", true, true, refusal, 1, 0},
        {"free, a negative estimate is none", R"({"enhanced_prompt":"cat","estimate_credits":-3})", false, std::nullopt,
            std::make_pair(QStringLiteral("cat"), std::optional<double>()), 1, 0},
        {"an empty improvement", R"({"enhanced_prompt":""})", false, std::nullopt,
            QStringLiteral("The server returned no improved prompt."), 1, 0},
        {"the paid answer lost", R"({"confirm_required":true,"cost_credits":150,"lose":true})", false, true,
            paidCallLostText(), 2, 1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        fixture.connectWorkspace({"enhance_prompt"});
        // Marks the balance as freshly fetched, so that clearing it after a payment can be seen.
        fixture.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
        if (testCase.ruleAllows) {
            // The mode sent is "image", so the improvement is judged by the spend rule for
            // pictures.
            fixture.credits->ruleKind = SpendKind::image;
            fixture.credits->ceiling = 500;
            fixture.credits->knownBalance = 1000;
        }
        fixture.server.handlers[QStringLiteral("enhance_prompt")] = [&](const StoryboardToolCall &call) {
            // The presence of "confirm" tells the paid call from the request for a price; both go
            // to the same tool.
            if (call.arguments.count(QStringLiteral("confirm"))) {
                // "lose" is a mark for this handler alone: it makes the paid call drop its
                // connection.
                if (QByteArray(testCase.quoteAnswer).contains("\"lose\""))
                    throw MCPClientError::connectionLost(QStringLiteral("the line dropped"));
                return jsonResult(R"({"enhanced_prompt":"a fluffy cat"})");
            }
            return jsonResult(testCase.quoteAnswer);
        };
        int asked = 0;
        GenerationRuns::ImprovementConfirmer confirmer;
        // Without a stated answer the confirmer stays empty, which stands for having nobody to
        // ask.
        if (testCase.personSays) {
            confirmer = [&asked, says = *testCase.personSays](double) -> QCoro::Task<bool> {
                ++asked;
                co_return says;
            };
        }
        EXPECT_EQ(improve(fixture, confirmer), testCase.outcome);
        ASSERT_EQ(fixture.server.calls.size(), testCase.calls);
        // The first call carries just the prompt and the mode, so it cannot be taken for an
        // agreement to pay.
        EXPECT_EQ(fixture.server.calls[0].arguments,
            (JSONValue::Object{{QStringLiteral("prompt"), JSONValue(QStringLiteral("a cat"))}, {QStringLiteral("mode"), JSONValue(QStringLiteral("image"))}}));
        if (testCase.calls == 2) {
            const auto &paid = fixture.server.calls[1].arguments;
            EXPECT_EQ(paid.at(QStringLiteral("confirm")), JSONValue(true));
            EXPECT_EQ(paid.at(QStringLiteral("expected_cost")), JSONValue(150.0));
            const QString opID = *paid.at(QStringLiteral("op_id")).asString();
            // The operation id named in the quote must be sent back with the payment, so that both
            // calls speak of the same operation.
            if (testCase.ruleAllows)
                EXPECT_EQ(opID, QStringLiteral("op-7"));
            else
                EXPECT_FALSE(QUuid::fromString(opID).isNull()) << "a fresh id when the quote names none";
            // A paid call makes the fetched balance out of date, also when its answer was lost,
            // since the credits may be gone.
            EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt);
        } else {
            EXPECT_NE(fixture.projects->storyChatBalanceFetchedAt(), std::nullopt) << "nothing was spent";
        }
        // The notice tells of spending nobody was asked about, so it comes with a rule and not
        // when the person confirmed.
        EXPECT_EQ(fixture.credits->notices.size(), testCase.ruleAllows && testCase.calls == 2 ? 1u : 0u);
        EXPECT_EQ(asked, testCase.asks);
    }
}

// A confirmed improvement through the paid call: how its answer ends it, and what Check again then sends.
TEST(QuoteRules, APaidImprovementKeepsItsReceiptUntilAnAnswerAndChecksAgainUnderTheSameOperation)
{
    const struct {
        const char *name;
        const char *answer; // none: the line drops
        bool refused;       // an error result
        // The expected failure text. It is empty for a success and also for the mismatched
        // operation, whose wording the test leaves open.
        QString shown;
        // Whether the call remains to be checked again. An answer that names another operation or
        // holds no improvement leaves it open, because the payment may still have gone through; a
        // refusal settles it.
        bool held;
    } cases[] = {
        {"answered", R"({"enhanced_prompt":"a fluffy cat","op_id":"op-7"})", false, QString(), false},
        {"refused", nullptr, true, QStringLiteral("Not enough credits"), false},
        {"lost", nullptr, false, paidCallLostText(), true},
        {"another operation named", R"({"enhanced_prompt":"a fluffy cat","op_id":"op-8"})", false, QString(), true},
        {"no improvement in the answer", R"({"op_id":"op-7"})", false,
            QStringLiteral("The server returned no improved prompt."), true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QuoteFixture fixture;
        fixture.connectWorkspace({"enhance_prompt"});
        int confirmed = 0;
        fixture.server.handlers[QStringLiteral("enhance_prompt")] = [&](const StoryboardToolCall &call) {
            if (!call.arguments.count(QStringLiteral("confirm")))
                return jsonResult(R"({"confirm_required":true,"cost_credits":150,"op_id":"op-7"})");
            // The first confirmed call ends as the case says; Check again is answered.
            if (confirmed++ > 0)
                return jsonResult(R"({"enhanced_prompt":"a fluffy cat","op_id":"op-7"})");
            // The refusal is sent with a full stop and expected without one, so the shown text is
            // the server's sentence less its final stop.
            if (testCase.refused)
                return textResult(QStringLiteral("Not enough credits."), true);
            if (!testCase.answer)
                throw MCPClientError::connectionLost(QStringLiteral("the line dropped"));
            return jsonResult(testCase.answer);
        };
        const GenerationRuns::ImprovementConfirmer yes = [](double) -> QCoro::Task<bool> { co_return true; };
        const auto first = improve(fixture, yes);
        // The two fields together name the outcome: no text and not held is a success, a text is
        // that exact failure, and no text but held is the answer for op-8 instead of op-7.
        if (testCase.shown.isEmpty() && !testCase.held) {
            EXPECT_EQ(first, (std::variant<std::pair<QString, std::optional<double>>, QString>(
                                 std::make_pair(QStringLiteral("a fluffy cat"), std::optional(150.0)))));
        } else if (!testCase.shown.isEmpty()) {
            EXPECT_EQ(first, (std::variant<std::pair<QString, std::optional<double>>, QString>(testCase.shown)));
        } else {
            EXPECT_TRUE(std::holds_alternative<QString>(first)) << "a mismatched answer is no improvement";
        }
        const std::vector<ConfirmedCallReceipt> &kept = fixture.model->savedWork().confirmedCallReceipts();
        // The lost state and the saved receipt must agree, as Check again needs the receipt to
        // repeat the call.
        EXPECT_EQ(fixture.runs->improvement().isLost(), testCase.held);
        ASSERT_EQ(kept.size(), testCase.held ? 1u : 0u);
        if (!testCase.held) {
            // One request for the price and one paid call; with nothing held there is nothing to
            // check again, so the case ends here.
            EXPECT_EQ(fixture.server.calls.size(), 2u);
            continue;
        }
        EXPECT_EQ(kept.front().operationID, QStringLiteral("op-7"));
        EXPECT_EQ(kept.front().expectedCost, 150.0);
        // Check again: the same call as sent, whatever the prompt is now; nothing priced or asked again.
        const auto again = run(fixture.runs->improvePrompt(QStringLiteral("a dog"), QStringLiteral("video"), {}));
        EXPECT_EQ(again, std::make_pair(QStringLiteral("a fluffy cat"), std::optional(150.0)));
        ASSERT_EQ(fixture.server.calls.size(), 3u);
        // The calls are the price request, the payment and its repeat. The last two must match
        // fully, operation id included, to be one and the same payment.
        EXPECT_EQ(fixture.server.calls[2].arguments, fixture.server.calls[1].arguments);
        EXPECT_EQ(fixture.server.calls[1].arguments.at(QStringLiteral("expected_cost")), JSONValue(150.0));
        // The answer to the repeat settles the payment, so the receipt and the lost state go
        // together.
        EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
        EXPECT_FALSE(fixture.runs->improvement().isLost());
    }
}

// The notice needs a known cost above zero and a known balance smaller than it. At 40 against 40
// nothing is posted, at 40 against 39 the pair 39 and 40 is; a free call stays silent even with a
// balance of -5.
TEST(QuoteRules, LowCreditsOnlyWhenTheCostIsAboveTheBalance)
{
    const struct {
        const char *label;
        std::optional<double> cost;
        std::optional<double> balance;
        bool posted;
    } cases[] = {
        {"equal", 40, 40, false},
        {"one short", 40, 39, true},
        {"no cost", std::nullopt, 10, false},
        {"free", 0, -5, false},
        {"no known balance", 40, std::nullopt, false},
    };
    for (const auto &item : cases) {
        QuoteFixture fixture;
        fixture.credits->knownBalance = item.balance;
        // Called directly, without a run, so the check is seen apart from confirming and sending.
        fixture.runs->noteCharge(fixture.quote(item.cost));
        // Both optionals are read only for a posted case, where the table gives a cost and a
        // balance.
        const std::vector<std::pair<double, double>> expected = item.posted
            ? std::vector<std::pair<double, double>>{{*item.balance, *item.cost}}
            : std::vector<std::pair<double, double>>{};
        EXPECT_EQ(fixture.notices->lowCredits, expected) << item.label;
    }
}

// What the start button says of its press is what the press does: it spends without another question only under a
// spend rule that covers the price, or for a price below 5 % of the known balance (and below 5,000 credits).
TEST(QuoteRules, TheStartButtonKnowsWhenItsPressSpendsWithoutAQuestion)
{
    // The share must be strictly below 5 %: with a balance of 1000 the bound is 50 and 12.4
    // passes, with 248 it is exactly 12.4 and the press asks. At a balance of 1,000,000 the share
    // would allow 50,000, but a price of 5,000 already reaches the fixed bound.
    const struct {
        const char *name;
        // In the rows with a rule the balance is 100, so 5 % is just 5 and the price of 12.4 can
        // pass by the rule alone.
        std::optional<SpendKind> rule;
        double ceiling;
        std::optional<double> balance;
        double price;
        bool spends;
    } cases[] = {
        {"below 5 % of the balance", std::nullopt, 0, 1000, 12.4, true},
        {"at 5 % of the balance", std::nullopt, 0, 248, 12.4, false},
        {"no balance known", std::nullopt, 0, std::nullopt, 12.4, false},
        {"5,000 or more", std::nullopt, 0, 1000000, 5000, false},
        {"a rule for pictures covers it", SpendKind::image, 20, 100, 12.4, true},
        {"a rule for another kind", SpendKind::video, 20, 100, 12.4, false},
        {"a rule whose ceiling is lower", SpendKind::image, 10, 100, 12.4, false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QuoteFixture fixture;
        fixture.credits->ruleKind = row.rule;
        fixture.credits->ceiling = row.ceiling;
        fixture.credits->knownBalance = row.balance;
        // The press is for a picture, so the rule for video does not count, although its ceiling
        // of 20 would cover 12.4.
        EXPECT_EQ(fixture.runs->pressSpendsWithoutAsking(CreationKind::image, row.price), row.spends);
    }
}
