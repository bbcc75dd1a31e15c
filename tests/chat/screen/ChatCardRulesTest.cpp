// The rules of the chat's cards: which engine, shape and resolution a proposal's card is on as the person picks,
// its price, when Create runs without the price question, the settled line; and what a script's film button says
// and what making the film reads back.
#include "Tessary/chat/screen/ChatCardRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

Proposal proposalFrom(const char *json)
{
    return *Proposal::fromJSON(JSONValue::parse(QByteArray(json)));
}

// Two engines: "north" (recommended; four shapes, 2k only for 16:9 and none listed for 1:1) and "ember" (two shapes,
// one resolution).
const char *kTwoEngines = R"({"kind": "image", "prompt": "A lighthouse", "status": "pending",
    "recommended_provider": "north", "providers": [
      {"id": "north", "name": "North", "aspect_ratios": ["9:16", "16:9", "1:1", "4:3"], "resolutions": ["1k", "2k"],
       "resolutions_by_aspect": {"16:9": ["1k", "2k"], "1:1": [], "9:16": ["1k"]}, "recommended_aspect_ratio": "16:9",
       "quotes_by_resolution": {"1k": {"16:9": 8, "1:1": 6, "9:16": 8}, "2k": {"16:9": 14}}},
      {"id": "ember", "name": "Ember", "aspect_ratios": ["1:1", "16:9"], "resolutions": ["1k"],
       "quotes_by_resolution": {"1k": {"1:1": 3, "16:9": 3}}}]})";

} // namespace

TEST(ChatCardRules, TheCardStartsOnTheRecommendedEngineAndItsChoicesFollowThePersonsPicks)
{
    const Proposal proposal = proposalFrom(kTwoEngines);
    ProposalChoice choice;
    applyDefaults(proposal, choice);
    EXPECT_EQ(currentProvider(proposal, choice)->id, QStringLiteral("north"));
    EXPECT_EQ(choice, (ProposalChoice{std::nullopt, "16:9", "1k"}));
    EXPECT_EQ(proposalPrice(proposal, choice), 8.0);
    // Only while no shape was chosen.
    choice.resolution = QStringLiteral("2k");
    applyDefaults(proposal, choice);
    EXPECT_EQ(choice.resolution, QStringLiteral("2k"));
    EXPECT_EQ(proposalPrice(proposal, choice), 14.0);

    // 9:16 allows only 1k; 1:1's list is empty, so the engine's own list holds and 2k stays.
    setAspect(proposal, choice, QStringLiteral("9:16"));
    EXPECT_EQ(choice.resolution, QStringLiteral("1k"));
    choice.resolution = QStringLiteral("2k");
    setAspect(proposal, choice, QStringLiteral("1:1"));
    EXPECT_EQ(choice.resolution, QStringLiteral("2k"));
    EXPECT_EQ(proposalPrice(proposal, choice), std::nullopt) << "no quote for 2k in 1:1";

    // Ember offers 1:1: the shape stays and the resolution fits its one resolution.
    selectOption(proposal, choice, QStringLiteral("ember"));
    EXPECT_EQ(choice, (ProposalChoice{QStringLiteral("ember"), "1:1", "1k"}));
    EXPECT_EQ(proposalPrice(proposal, choice), 3.0);
    // Ember does not offer 4:3: back on North with 4:3, then to Ember, which has no recommendation: its first shape.
    selectOption(proposal, choice, std::nullopt);
    setAspect(proposal, choice, QStringLiteral("4:3"));
    selectOption(proposal, choice, QStringLiteral("ember"));
    EXPECT_EQ(choice.aspect, QStringLiteral("1:1"));

    // The engine list: the recommended one first as the automatic option, each with its price for the choice.
    const std::vector<ProposalOption> options = proposalOptions(proposal, choice);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_TRUE(options[0].automatic);
    EXPECT_EQ(options[0].providerID, QStringLiteral("north"));
    EXPECT_FALSE(options[0].selected);
    EXPECT_EQ(options[0].price, 6.0);
    EXPECT_TRUE(options[1].selected);
    EXPECT_EQ(options[1].price, 3.0);

    EXPECT_EQ(standardAspects(*currentProvider(proposal, ProposalChoice{})), (QStringList{"9:16", "16:9", "1:1"}));
    EXPECT_EQ(otherAspects(*currentProvider(proposal, ProposalChoice{})), QStringList{"4:3"});
}

TEST(ChatCardRules, AnUnlistedRecommendationGivesNoAutomaticOptionAndTheFirstEngine)
{
    const Proposal unlisted = proposalFrom(R"({"recommended_provider": "gone", "providers": [
        {"id": "a", "name": "A", "aspect_ratios": ["4:3", "21:9"]}, {"id": "b", "name": "B"}]})");
    ProposalChoice choice;
    applyDefaults(unlisted, choice);
    EXPECT_EQ(currentProvider(unlisted, choice)->id, QStringLiteral("a"));
    EXPECT_EQ(choice.aspect, QStringLiteral("4:3"));
    EXPECT_EQ(choice.resolution, QString()) << "nothing to choose from";
    const std::vector<ProposalOption> options = proposalOptions(unlisted, choice);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_FALSE(options[0].automatic);
    EXPECT_FALSE(options[0].selected);
    EXPECT_FALSE(options[1].selected);
    EXPECT_TRUE(standardAspects(*currentProvider(unlisted, choice)).isEmpty());
    EXPECT_EQ(otherAspects(*currentProvider(unlisted, choice)), (QStringList{"4:3", "21:9"}));

    // No engines: nothing is chosen, nothing priced; a shape-less engine falls back to 1:1.
    const Proposal none = proposalFrom(R"({"prompt": "x"})");
    ProposalChoice nothing;
    applyDefaults(none, nothing);
    EXPECT_EQ(currentProvider(none, nothing), nullptr);
    EXPECT_EQ(nothing, ProposalChoice{});
    EXPECT_EQ(proposalPrice(none, nothing), std::nullopt);
    ProposalChoice square;
    applyDefaults(proposalFrom(R"({"providers": [{"id": "b"}]})"), square);
    EXPECT_EQ(square.aspect, QStringLiteral("1:1"));
}

TEST(ChatCardRules, CreateRunsAtOnceOnlyWhenCheapAgainstAKnownBalance)
{
    struct Case {
        double price;
        std::optional<double> balance;
        bool runs;
    };
    const std::vector<Case> cases{
        {4999, 200000, true}, {4999, 100000, true}, {5000, 1000000, false}, {50, 1000, false} /* exactly 5 % */,
        {49.9, 1000, true}, {10, std::nullopt, false}, {10, 0, false}, {10, -100, false}, {0, 100, true},
    };
    for (const Case &each : cases)
        EXPECT_EQ(runsAtOnce(each.price, each.balance), each.runs) << each.price << " of " << each.balance.value_or(-1);
}

TEST(ChatCardRules, TheSettledLineNamesWhatWasMadeAndSkipsWhatIsMissing)
{
    const Proposal settled = proposalFrom(R"({"kind": "video", "status": "accepted", "selected_provider": "north",
        "selected_aspect_ratio": "9:16", "selected_resolution": "1k", "charged_credits": 1250,
        "providers": [{"id": "north", "name": "North"}]})");
    EXPECT_EQ(proposalSummaryLine(settled, QStringLiteral("Done"), QStringLiteral("en")),
        QStringLiteral("Video · North · 9:16 · 1k · Done · 1,250 cr"));
    const Proposal bare = proposalFrom(R"({"status": "failed", "selected_provider": "unknown-engine"})");
    EXPECT_EQ(proposalSummaryLine(bare, QString(), QStringLiteral("en")), QStringLiteral("Image · unknown-engine"));
    EXPECT_EQ(aspectRatioLabel(QStringLiteral("16:9")), QStringLiteral("Horizontal 16:9"));
    EXPECT_EQ(aspectRatioLabel(QStringLiteral("21:9")), QStringLiteral("21:9"));
}

TEST(ChatCardRules, AScriptOpensItsFilmOnceMadeAndTheMadeStoryboardIsReadAsPlainText)
{
    Script script;
    EXPECT_FALSE(scriptOpensFilm(std::nullopt, script));
    EXPECT_TRUE(scriptOpensFilm(QStringLiteral("approved"), script));
    script.status = QStringLiteral("approved");
    EXPECT_TRUE(scriptOpensFilm(std::nullopt, script));
    EXPECT_TRUE(scriptOpensFilm(std::nullopt, Script{.storyboardID = QStringLiteral("sb")}));
    EXPECT_EQ(filmAspectRatios(), (QStringList{"16:9", "9:16", "1:1", "4:3"}));

    const auto made = [](const char *json) { return madeStoryboardID(*JSONValue::parse(QByteArray(json)).asObject()); };
    EXPECT_EQ(made(R"({"storyboard_id": 42})"), QStringLiteral("42"));
    EXPECT_EQ(made(R"({"storyboard_id": "sb-1"})"), QStringLiteral("sb-1"));
    for (const char *none : {R"({})", R"({"storyboard_id": ""})", R"({"storyboard_id": null})",
             R"({"storyboard_id": {"id": 1}})", R"({"storyboard_id": [1]})", R"({"storyboard_id": true})",
             R"({"storyboard_id": false})"})
        EXPECT_EQ(made(none), std::nullopt) << none;
}
