// The narration voice batch and the voicing of a film's scenes against scripted replies through the workspace tool
// hub: prices asked scene by scene and offered only when every scene has one, the run stopping at the first failure
// with the film refreshed, a request resent under its op_id after a lost answer, and the voicing going on at once
// only when the rule for narration voicing and the known balance allow the total.
#include "Tessary/model/PaidCall.h"
#include "tests/narration/NarrationVoiceFixture.h"

#include "Tessary/storyboard/actions/ScenePaidAction.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

// Each case prepares a fresh batch against its own scripted prices. When one scene has no price,
// no partial offer is left: the items are empty and the failure says why.
TEST(NarrationVoiceBatch, PricingOffersABatchOnlyWhenEveryScenePriced)
{
    struct Case {
        const char *what;
        int scenes;
        std::map<int, double> prices;
        // Indices the fixture answers with variable_cost true and estimated_admission_credits
        // instead of estimated_credits, so both forms of a price are read.
        QSet<int> estimated;
        // Without a value the fixture gives its usual thread id, "th-" and the film.
        std::optional<QString> threadAnswer;
        bool ready;
        std::vector<double> credits;
        // Scene indices in the order their price requests arrived. With scene 2 unpriced this is
        // 0, 1, 2: scenes 3 and 4 have prices but are never asked, since pricing stops at the
        // first gap.
        std::vector<int> quoted;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"an empty list", 0, {}, {}, std::nullopt, false, {}, {}, std::nullopt},
        {"an exact and an estimated price", 2, {{0, 12}, {1, 12.5}}, {1}, std::nullopt, true, {12, 12.5}, {0, 1},
            std::nullopt},
        {"the third of five without a price", 5, {{0, 10}, {1, 10}, {3, 10}, {4, 10}}, {}, std::nullopt, false, {},
            {0, 1, 2}, NarrationVoiceBatch::unpricedText()},
        {"a thread answer without an id", 2, {{0, 10}, {1, 10}}, {}, QStringLiteral(R"({"thread": "th-f2"})"), false,
            {}, {},
            QStringLiteral("The server's answer could not be read.")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        VoiceFixture f;
        f.prices = each.prices;
        f.estimated = each.estimated;
        NarrationVoiceBatch &batch = f.batch();
        // Set after f.batch(), which loads film f1, so that this load still gets the usual thread
        // answer and only prepare meets the scripted one.
        f.threadAnswer = each.threadAnswer;
        // Another film than the state's, whose thread has not been asked for yet.
        EXPECT_EQ(run(batch.prepare(VoiceFixture::scenes(each.scenes), QStringLiteral("f2"))), each.ready);
        std::vector<double> credits;
        for (const NarrationVoiceBatch::Item &item : batch.items())
            credits.push_back(item.credits);
        EXPECT_EQ(credits, each.credits);
        EXPECT_EQ(f.quoted, each.quoted);
        EXPECT_EQ(batch.failure(), each.failure);
        EXPECT_FALSE(batch.busy());
        EXPECT_TRUE(f.confirmed.empty());
    }

    VoiceFixture f;
    f.prices = {{0, 12}, {1, 12.5}};
    NarrationVoiceBatch &batch = f.batch();
    ASSERT_TRUE(run(batch.prepare(VoiceFixture::scenes(2), QStringLiteral("f1"))));
    // 12 exact plus 12.5 estimated: an estimate counts in full and the sum is not rounded.
    EXPECT_EQ(batch.total(), 24.5);
    EXPECT_EQ(batch.items()[1].target, QStringLiteral("narration-voice:s1"));
    EXPECT_EQ(batch.thread(), QStringLiteral("th-f1"));
    // Price requests and confirmed requests share this tool, so two calls for two scenes also mean
    // that nothing was confirmed.
    EXPECT_EQ(f.sent("storychat_production_action"), 2);
}

TEST(NarrationVoiceBatch, RunStopsAtTheFirstFailureAndRefreshesTheFilm)
{
    VoiceFixture f;
    f.prices = {{0, 10}, {1, 11}, {2, 12}};
    f.failing = {1};
    NarrationVoiceBatch &batch = f.batch();
    ASSERT_TRUE(run(batch.prepare(VoiceFixture::scenes(3), QStringLiteral("f1"))));
    // Counted after prepare, so that only the refresh made by the run shows in the difference.
    const int refreshes = f.sent("list_films");
    run(batch.run());
    // Scene 0 is voiced, scene 1 answers with an error, and scene 2 is never sent although it was
    // priced at 12.
    EXPECT_EQ(batch.done(), 1);
    EXPECT_EQ(batch.failure(), QStringLiteral("No voice for this scene."));
    // The unsent scene is dropped too, so voicing it takes a new prepare.
    EXPECT_TRUE(batch.items().empty());
    EXPECT_FALSE(batch.busy());
    EXPECT_EQ(f.sent("list_films"), refreshes + 1);
    // The fixture records a confirmed request before it decides to fail it, so the failed scene 1
    // counts here.
    ASSERT_EQ(f.confirmed.size(), 2u);
    EXPECT_EQ(f.confirmed[0].index, 0);
    EXPECT_EQ(f.confirmed[1].index, 1);

    // A run with nothing priced sends nothing and still refreshes.
    run(batch.run());
    EXPECT_EQ(f.confirmed.size(), 2u);
    EXPECT_EQ(f.sent("list_films"), refreshes + 2);
    EXPECT_FALSE(batch.busy());
}

TEST(NarrationVoiceBatch, ARequestWhoseAnswerWasLostIsResentUnderItsOpIDAndChargedOnce)
{
    VoiceFixture f;
    f.prices = {{0, 10}, {1, 11}};
    NarrationVoiceBatch &batch = f.batch();
    ASSERT_TRUE(run(batch.prepare(VoiceFixture::scenes(2), QStringLiteral("f1"))));
    // The id exists as soon as the scene is priced, and it is the op_id the confirmed request
    // carries.
    const QString first = batch.items()[0].action->receipt()->id;
    // The fixture charges this op_id, then throws a lost connection in place of the answer. It
    // does so once, so the resend gets through.
    f.lost.insert(first);
    run(batch.run());
    EXPECT_EQ(batch.done(), 0);
    EXPECT_EQ(batch.failure(), paidCallLostText());

    // The next pricing picks up the kept request of the first scene and resends it under the same op_id.
    ASSERT_TRUE(run(batch.prepare(VoiceFixture::scenes(2), QStringLiteral("f1"))));
    EXPECT_EQ(batch.items()[0].action->receipt()->id, first);
    run(batch.run());
    // The resend is answered as a DUPLICATE naming the turn already taken, and that counts as
    // voiced; scene 1 follows as usual.
    EXPECT_EQ(batch.done(), 2);
    EXPECT_EQ(batch.failure(), std::nullopt);
    ASSERT_EQ(f.confirmed.size(), 3u);
    EXPECT_EQ(f.confirmed[0].opID, first);
    EXPECT_EQ(f.confirmed[1].opID, first);
    EXPECT_EQ(f.confirmed[2].index, 1);
    // Three confirmed requests but two charges, one for each op_id.
    EXPECT_EQ(f.charged.size(), 2u);
}

TEST(NarrationVoiceBatch, APricingWhileARunGoesOnChangesNothing)
{
    VoiceFixture f;
    f.prices = {{0, 10}};
    NarrationVoiceBatch &batch = f.batch();
    ASSERT_TRUE(run(batch.prepare(VoiceFixture::scenes(1), QStringLiteral("f1"))));
    // Held only after prepare, because pricing calls the same tool and would wait here as well.
    f.held = {QStringLiteral("storychat_production_action")};
    auto running = batch.run();
    ASSERT_EQ(f.releases.size(), 1u);
    ASSERT_TRUE(batch.busy());
    // Refused at once with the priced item kept and no failure set, so the running batch is not
    // disturbed.
    EXPECT_FALSE(run(batch.prepare(VoiceFixture::scenes(2), QStringLiteral("f1"))));
    EXPECT_EQ(batch.items().size(), 1u);
    EXPECT_EQ(batch.failure(), std::nullopt);
    f.held.clear();
    f.releases.front().complete();
    run(std::move(running));
    EXPECT_EQ(batch.done(), 1);
    // Scene 0 was asked once, by the first prepare; the refused one sent no price request.
    EXPECT_EQ(f.quoted, std::vector<int>{0});
}

TEST(NarrationVoicing, StartsAtOnceOnlyUnderTheRuleWithAKnownBalance)
{
    struct Case {
        const char *what;
        std::optional<double> ceiling;
        std::optional<double> balance;
        double price;
        NarrationState::Voicing outcome;
    };
    // The limit is compared with the unrounded total: 100.4 would round to 100, yet it still asks.
    // A total of 0 asks as well, though it is under both the ceiling and the balance.
    const Case cases[] = {
        {"at the ceiling", 100, 500, 100, NarrationState::Voicing::started},
        {"a fraction of a credit above the ceiling", 100, 500, 100.4, NarrationState::Voicing::asking},
        {"above the ceiling by more than half", 100, 500, 100.6, NarrationState::Voicing::asking},
        {"an unknown balance", 100, std::nullopt, 50, NarrationState::Voicing::asking},
        {"more than the balance", 100, 40, 50, NarrationState::Voicing::asking},
        {"no rule", std::nullopt, 500, 50, NarrationState::Voicing::asking},
        {"a total of 0", 100, 500, 0, NarrationState::Voicing::asking},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        VoiceFixture f;
        f.prices = {{0, each.price}};
        if (each.ceiling)
            f.credits->spendRules().setLimit(*each.ceiling, SpendKind::narrationVoice);
        f.credits->setStoryChatBalance(each.balance);
        NarrationState &state = f.state();
        EXPECT_EQ(run(state.startVoicing(VoiceFixture::scenes(1))), each.outcome);
        const bool started = each.outcome == NarrationState::Voicing::started;
        EXPECT_EQ(f.confirmed.size(), started ? 1u : 0u);
        EXPECT_EQ(f.credits->spendNotice().has_value(), started);
        // A started voicing has used up its items, while one that asks keeps them priced for the
        // confirmation.
        EXPECT_EQ(state.voiceBatch().items().empty(), started);
    }
}

TEST(NarrationVoicing, ConfirmingCanRememberTheSuggestedCeiling)
{
    struct Case {
        double total;
        std::optional<double> ceiling;
    };
    // Totals of 0.4 and 1 both give 10, and 70 gives 200. A total of 0 stores no rule even when
    // remembering is asked for, but its scene is still voiced.
    const Case cases[] = {{0.4, 10}, {1, 10}, {70, 200}, {7000, 11000}, {0, std::nullopt}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.total);
        VoiceFixture f;
        f.prices = {{0, each.total}};
        // Covers the largest total, 7000, so it is the absent rule that makes each case ask.
        f.credits->setStoryChatBalance(100000);
        NarrationState &state = f.state();
        ASSERT_EQ(run(state.startVoicing(VoiceFixture::scenes(1))), NarrationState::Voicing::asking);
        run(state.voiceConfirmed(true));
        const auto &limits = f.credits->spendRules().limits();
        const auto found = limits.find(SpendKind::narrationVoice);
        EXPECT_EQ(found == limits.end() ? std::nullopt : std::optional<double>(found->second), each.ceiling);
        EXPECT_EQ(f.confirmed.size(), 1u);
        EXPECT_EQ(state.voiceBatch().done(), 1);
    }
}
