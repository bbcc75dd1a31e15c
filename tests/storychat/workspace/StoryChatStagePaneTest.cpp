// The middle of the film screen: which content a stage shows (the production step only once the film's storyboard is
// loaded, the Idea stage until then, the opening over everything), the production view's own step for each stage, the
// film's target length as the Idea bar reads it, and the Idea bar's fields and "Open scenes →".
#include "Tessary/storychat/workspace/StoryChatStagePane.h"

#include <gtest/gtest.h>

using namespace tessary;

// The embedded step is looked up separately from the content choice, so a stage can have a step
// and still show the Idea content while the storyboard is missing.
TEST(StoryChatStagePane, AStageShowsItsProductionStepOnlyOnceTheStoryboardIsLoaded)
{
    using Content = StoryChatPaneContent;
    struct Case {
        const char *name;
        StoryChatStage stage;
        bool film;
        bool loaded;
        bool opening;
        Content expected;
    };
    // The rows pin an order of precedence. An opening wins even without a film, then a missing
    // film gives the conversation even when loaded is true, then the board shows whether loaded or
    // not. Only the remaining stages depend on the storyboard.
    const Case cases[] = {
        {"idea, loaded", StoryChatStage::idea, true, true, false, Content::idea},
        {"idea, not loaded", StoryChatStage::idea, true, false, false, Content::idea},
        {"frames before the storyboard", StoryChatStage::frames, true, false, false, Content::idea},
        {"frames, loaded", StoryChatStage::frames, true, true, false, Content::production},
        {"assembly, loaded", StoryChatStage::assembly, true, true, false, Content::production},
        {"board", StoryChatStage::filmBoard, true, true, false, Content::filmBoard},
        {"board before the storyboard", StoryChatStage::filmBoard, true, false, false, Content::filmBoard},
        {"opening over a film", StoryChatStage::frames, true, true, true, Content::opening},
        {"opening without one", StoryChatStage::idea, false, false, true, Content::opening},
        {"no film", StoryChatStage::frames, false, true, false, Content::conversation},
    };
    for (const Case &row : cases)
        EXPECT_EQ(stagePaneContent(row.stage, row.film, row.loaded, row.opening), row.expected) << row.name;

    // The step names are not the stage names: scenes maps to "script", characters to "cast" and
    // assembly to "export". Renaming a stage must therefore leave these strings alone.
    const std::pair<StoryChatStage, const char *> steps[] = {{StoryChatStage::scenes, "script"},
        {StoryChatStage::characters, "cast"}, {StoryChatStage::references, "references"},
        {StoryChatStage::frames, "frames"}, {StoryChatStage::video, "videos"}, {StoryChatStage::assembly, "export"}};
    for (const auto &[stage, step] : steps)
        EXPECT_EQ(embeddedProductionStep(stage), QString::fromLatin1(step));
    EXPECT_FALSE(embeddedProductionStep(StoryChatStage::idea));
    EXPECT_FALSE(embeddedProductionStep(StoryChatStage::filmBoard));
}

TEST(StoryChatStagePane, TheTargetLengthIsAPositiveNumberOrATextThatIsWhollyOne)
{
    struct Case {
        const char *json;
        std::optional<qint64> expected;
    };
    // Fractions are cut, not rounded, so 95.9 gives 95, and 1e300 is capped at 86400, which is 24
    // × 3600 seconds. Text must be a number from end to end: a leading space or a trailing unit
    // rejects it. A boolean does not count as 1.
    const Case cases[] = {
        {R"({"target_duration": 95})", 95},
        {R"({"target_duration": 95.9})", 95},
        {R"({"target_duration": "150"})", 150},
        {R"({"target_duration": " 150"})", std::nullopt},
        {R"({"target_duration": "150 s"})", std::nullopt},
        {R"({"target_duration": 0})", std::nullopt},
        {R"({"target_duration": -30})", std::nullopt},
        {R"({"target_duration": true})", std::nullopt},
        {R"({"target_duration": "inf"})", std::nullopt},
        {R"({"target_duration": 1e300})", 86400},
        {R"({})", std::nullopt},
    };
    for (const Case &row : cases) {
        // Every row must hold a JSON object, because the result of asObject() is dereferenced
        // without a check.
        const JSONValue value = JSONValue::parse(QByteArray(row.json));
        EXPECT_EQ(ideaTargetSeconds(*value.asObject()), row.expected) << row.json;
    }
}

TEST(StoryChatStagePane, TheIdeaBarCountsTheScenesAndOpensThemUnlessThereAreNoneOrItIsBusy)
{
    int opened = 0;
    const auto open = [&opened] { ++opened; };
    // An unknown scene count is not the same as zero: it shows an ellipsis, while a known zero
    // shows "0". Both disable the button.
    const StepSummaryBarModel writing = ideaSummaryBarModel(std::nullopt, std::nullopt, false, false, open);
    EXPECT_EQ(writing.title, u"Idea");
    EXPECT_EQ(writing.subtitle, u"One paragraph the whole film is built from");
    ASSERT_EQ(writing.fields.size(), 1U);
    EXPECT_EQ(writing.fields[0].label, u"Scenes");
    EXPECT_EQ(writing.fields[0].value, u"\u2026");
    ASSERT_TRUE(writing.primary);
    EXPECT_TRUE(writing.primary->disabled);

    const StepSummaryBarModel none = ideaSummaryBarModel(0, std::nullopt, false, false, open);
    EXPECT_EQ(none.fields[0].value, u"0");
    EXPECT_TRUE(none.primary->disabled);

    // A known target adds a second field, so fields[1] exists only when a length is passed. 95
    // seconds is 1 × 60 + 35, hence "1:35", and 3600 stays "60:00" because minutes do not roll
    // over into hours.
    const StepSummaryBarModel four = ideaSummaryBarModel(4, 95, false, false, open);
    ASSERT_EQ(four.fields.size(), 2U);
    EXPECT_EQ(four.fields[1].label, u"Target");
    EXPECT_EQ(four.fields[1].value, u"1:35");
    EXPECT_EQ(ideaSummaryBarModel(4, 3600, false, false, open).fields[1].value, u"60:00");
    ASSERT_TRUE(four.primary);
    EXPECT_EQ(four.primary->label, u"Open scenes \u2192");
    EXPECT_FALSE(four.primary->disabled);
    EXPECT_TRUE(four.secondary.empty());
    // The counter also proves that building the earlier models did not call the action, since it
    // stands at exactly 1 after this single run.
    four.primary->run();
    EXPECT_EQ(opened, 1);

    EXPECT_TRUE(ideaSummaryBarModel(4, std::nullopt, true, false, open).primary->disabled) << "busy";
    // With the last flag set, opening the scenes moves from the primary button to the secondary
    // list, so primary is empty and must not be dereferenced.
    const StepSummaryBarModel shot = ideaSummaryBarModel(4, std::nullopt, false, true, open);
    EXPECT_FALSE(shot.primary);
    ASSERT_EQ(shot.secondary.size(), 1U);
    EXPECT_EQ(shot.secondary[0].id, u"scenes");
}
