// The rail's status of the open film and its next step, and Shoot all's money rules: when a quoted run starts
// without the question, and what the question offers for each balance (buy only when short, remember only for a
// price above 0) with its message.
#include "Tessary/billing/SpendRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {

using Kind = AgentRunState::Phase::Kind;

// A film on its scenes stage with the other facts left at their defaults. By itself it matches
// "status unavailable" in the status table, so a row built on it shows only the effect of the
// facts it changes.
FilmStatusFacts film()
{
    FilmStatusFacts facts;
    facts.filmSelected = true;
    facts.stage = StoryChatStage::scenes;
    return facts;
}

// Builds new facts on every call and returns them by value, so one row's change can't reach
// another. It is a template because the rows pass generic lambdas, which have no common type.
template<typename Change>
FilmStatusFacts filmWith(Change change)
{
    FilmStatusFacts facts = film();
    change(facts);
    return facts;
}

// The share is the figure a server would send with the price, and it need not agree with the
// total. The run's ceiling stays unset, so a summary has no ceiling line unless the test sets one.
AgentRunState::Quote quoteOf(double total, std::optional<double> share = std::nullopt)
{
    AgentRunState::Quote quote;
    quote.scenes = 4;
    quote.total = total;
    quote.shareOfBalance = share;
    return quote;
}

} // namespace

// The number in a row's name is the rule expected to decide. Some rows also meet another rule's
// condition, which fixes the order: a missing script alone reads "script not written yet", but
// with a running phase it reads "shooting".
TEST(StoryChatShootAll, TheFilmStatusTakesTheFirstRuleThatHolds)
{
    struct Case {
        const char *name;
        FilmStatusFacts facts;
        const char *text;
    };
    // Unset and zero or false are different facts here. Unset pending scenes give "status
    // unavailable" while 0 gives "everything is shot". An unset assignment can still read "ready
    // to shoot", while false names the chosen director or says none is assigned.
    const Case cases[] = {
        {"1 no script, not shooting", filmWith([](auto &f) { f.scriptMissing = true; f.pendingScenes = 3; }),
            "script not written yet"},
        {"2 waiting", filmWith([](auto &f) { f.phase = Kind::waiting; f.pendingScenes = 3; }), "waiting for your decision"},
        {"3 shooting wins over no script", filmWith([](auto &f) { f.scriptMissing = true; f.phase = Kind::running; }),
            "shooting"},
        {"4 nothing known, loading", filmWith([](auto &f) { f.loading = true; }), "checking…"},
        {"5 nothing known", film(), "status unavailable"},
        {"6 everything shot", filmWith([](auto &f) { f.pendingScenes = 0; f.phase = Kind::finished; }), "everything is shot"},
        {"7 assignment unknown, not loading", filmWith([](auto &f) { f.pendingScenes = 3; }), "ready to shoot"},
        {"7 assignment unknown, loading with a director",
            filmWith([](auto &f) { f.pendingScenes = 3; f.loading = true; f.directorReady = true; }), "ready to shoot"},
        {"8 assignment unknown, loading", filmWith([](auto &f) { f.pendingScenes = 3; f.loading = true; }), "checking…"},
        {"9 not assigned, a director chosen",
            filmWith([](auto &f) { f.pendingScenes = 3; f.agentAssigned = false; f.agentName = QStringLiteral("Noir"); }),
            "Noir will direct this film"},
        {"10 not assigned", filmWith([](auto &f) { f.pendingScenes = 3; f.agentAssigned = false; }), "director not assigned"},
        {"11 assigned", filmWith([](auto &f) { f.pendingScenes = 3; f.agentAssigned = true; }), "ready to shoot"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(filmStatusText(each.facts), QString::fromUtf8(each.text));
    }
}

TEST(StoryChatShootAll, TheNextStepAssignsWritesAssemblesOrShoots)
{
    struct Case {
        const char *name;
        FilmStatusFacts facts;
        std::optional<FilmNextStep> step;
    };
    // Meets the condition for assigning. Rows apply it first and then change one more fact, to
    // show what overrides the assign step: the idea stage, an available director, or everything
    // being shot.
    const auto unassigned = [](auto &f) {
        f.agentAssigned = false;
        f.agentName = QStringLiteral("Noir");
    };
    const Case cases[] = {
        {"no film", FilmStatusFacts{}, std::nullopt},
        {"a chosen director not yet the film's", filmWith(unassigned), FilmNextStep::assign},
        {"not on the idea stage", filmWith([&](auto &f) { unassigned(f); f.stage = StoryChatStage::idea; }),
            FilmNextStep::shootAll},
        {"an available director needs no assigning", filmWith([&](auto &f) { unassigned(f); f.agentIsAvailable = true; }),
            FilmNextStep::shootAll},
        {"no script", filmWith([](auto &f) { f.scriptMissing = true; }), FilmNextStep::writeScript},
        {"everything shot", filmWith([&](auto &f) { unassigned(f); f.everythingShot = true; }), FilmNextStep::assemble},
        {"scenes to shoot", filmWith([](auto &f) { f.pendingScenes = 4; }), FilmNextStep::shootAll},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(filmNextStep(each.facts), each.step);
    }
}

TEST(StoryChatShootAll, ARunStartsUnaskedOnlyUnderACoveringRuleWithAKnownBalanceThatCoversIt)
{
    // Limits are kept in memory, and this one object serves all the rows, so a limit set by one
    // row lasts until a later row replaces or removes it.
    SpendRules rules(std::make_shared<MemoryDefaults>());
    struct Case {
        const char *name;
        std::optional<double> ceiling;
        double total;
        std::optional<double> balance;
        bool unasked;
        bool buyOnly;
        const char *confirm;
        bool remember;
    };
    // The comparison isn't rounded: 200.4 against a ceiling of 200 still asks. A balance of 100
    // for a price of 120 leaves only buying and drops the remember offer. A free run asks even
    // under a rule, with nothing to remember.
    const Case cases[] = {
        {"no rule", std::nullopt, 120, 500, false, false, "Shoot for 120 cr", true},
        {"a covering rule", 200, 120, 500, true, false, "Shoot for 120 cr", true},
        {"a fraction of a credit above the rule", 200, 200.4, 500, false, false, "Shoot for 200.4 cr", true},
        {"above the rule", 200, 200.6, 500, false, false, "Shoot for 200.6 cr", true},
        {"balance unknown", 200, 120, std::nullopt, false, false, "Shoot for 120 cr", true},
        {"balance short", 200, 120, 100, false, true, "Not enough credits · Buy and shoot", false},
        {"a free run", 200, 0, 500, false, false, "Shoot for 0 cr", false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Without the removal, a row with no ceiling would run under the limit of the row before
        // it.
        if (each.ceiling)
            rules.setLimit(*each.ceiling, SpendKind::agentRun);
        else
            rules.removeLimit(SpendKind::agentRun);
        const AgentRunState::Quote quote = quoteOf(each.total, 24);
        EXPECT_EQ(shootAllStartsWithoutAsking(quote, rules, each.balance), each.unasked);
        // The question is built even for the row that starts unasked, so its contents are checked
        // independently of that decision.
        const ShootAllQuestion question = ShootAllQuestion::of(quote, each.balance, std::nullopt, rules, QStringLiteral("en"));
        EXPECT_EQ(question.title, u"Shoot all scenes with the agent?");
        EXPECT_EQ(question.buyOnly, each.buyOnly);
        EXPECT_EQ(question.confirmLabel, QString::fromUtf8(each.confirm));
        EXPECT_EQ(question.rememberCeiling.has_value(), each.remember);
    }
    // The last row left a limit of 200 behind. The suggestion is checked with no rule stored: a
    // price of 250 suggests 400, a ceiling high enough to cover the same price next time.
    rules.removeLimit(SpendKind::agentRun);
    const ShootAllQuestion remembered = ShootAllQuestion::of(quoteOf(250), 500, std::nullopt, rules, QStringLiteral("en"));
    EXPECT_EQ(remembered.rememberCeiling, 400);
}

// The figures follow from the inputs: 120 credits at 2 per second is 60 s of video, 120 of 500 is
// 24%, and 120 against a balance of 100 is 20 short.
TEST(StoryChatShootAll, TheMessageNamesThePriceTheVideoItBuysTheBalanceAndThatNothingIsChargedYet)
{
    AgentRunState::Quote quote = quoteOf(120, 24);
    quote.ceiling = 500;
    EXPECT_EQ(shootAllSummary(quote, 500, 2, QStringLiteral("en")),
        QStringLiteral("4 scenes · 120 cr. — price from the server.\n≈ 60 s of video\nThat is 24% of your balance.\n"
                       "The run stops at a ceiling of 500 cr.\nNothing is charged until you confirm."));
    // Short of the price: the shortfall instead of the share; no rate, no video line.
    EXPECT_EQ(shootAllSummary(quoteOf(120, 120), 100, std::nullopt, QStringLiteral("en")),
        QStringLiteral("4 scenes · 120 cr. — price from the server.\nYour balance is 20 cr short.\n"
                       "Nothing is charged until you confirm."));
    // The share is the program's own, from the price and the balance it holds: a server's figure that disagrees (or
    // is no number) is not shown, and without a balance there is none; a fraction shows one digit.
    EXPECT_TRUE(shootAllSummary(quoteOf(36, 12.5), 120, std::nullopt, QStringLiteral("en")).contains(u"That is 30% of"));
    EXPECT_TRUE(shootAllSummary(quoteOf(120, std::numeric_limits<double>::quiet_NaN()), 500, std::nullopt,
        QStringLiteral("en")).contains(u"That is 24% of"));
    EXPECT_FALSE(shootAllSummary(quoteOf(120, 24), std::nullopt, std::nullopt, QStringLiteral("en")).contains(u"% of your balance"));
    // 120 of 963 is about 12.46%, shown as 12.5%. The quote carries no server share here, so the
    // line depends on the balance alone.
    EXPECT_TRUE(shootAllSummary(quoteOf(120), 963, std::nullopt, QStringLiteral("en")).contains(u"That is 12.5% of"));
}
