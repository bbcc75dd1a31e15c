// The Director's plan rules: ceiling texts and checks, scene states, the next scene, sentences, tiles and counters.
#include "Tessary/directors/DirectorPlanRules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {

// Checks the plan's text and state functions on scenes built in memory, with no server or window
// involved. Scenes come by two ways: most are put together field by field, while the edge cases at
// the end also go through StoryboardScene::fromJSON and so meet its range check. A scene's
// preparation text is worked out first, the state follows from it, and the states then feed the
// tooltips, the status sentence and the legend. Card JSON passed in here must be an object, as the
// parsed result is dereferenced unchecked. Places count from zero, while the texts number scenes
// from one.
StoryboardScene rulesScene(qint64 position, const char *cardJSON = "{}", bool hasVideo = false, const char *videoStatus = "")
{
    StoryboardScene scene;
    // Place 2 gives the id and uid "s2". SceneStates keys its read preparations by the same form,
    // so there the place decides whether a scene has a read text.
    scene.id = scene.uid = QStringLiteral("s%1").arg(position);
    scene.position = position;
    scene.hasVideo = hasVideo;
    scene.videoStatus = QString::fromLatin1(videoStatus);
    scene.cardFields = *JSONValue::parse(QByteArray(cardJSON)).asObject();
    return scene;
}

StoryboardScene readScene(const char *json)
{
    // JSON that the reader rejects becomes a default scene instead of stopping the test, so it
    // would show up as a wrong number in the expectations.
    return StoryboardScene::fromJSON(JSONValue::parse(QByteArray(json))).value_or(StoryboardScene{});
}

} // namespace

TEST(DirectorPlanRules, CeilingTextsAndChecks)
{
    // Unknown, zero and an amount are three separate cases: a dash, "off" for no ceiling, and
    // digits with the unit.
    EXPECT_EQ(ceilingValueText(std::nullopt, QStringLiteral("en")), QStringLiteral("—"));
    EXPECT_EQ(ceilingValueText(0.0, QStringLiteral("en")), QStringLiteral("off"));
    EXPECT_EQ(ceilingValueText(1500.0, QStringLiteral("en")), QStringLiteral("1,500 cr"));
    // The language changes the grouping mark alone; the unit stays the same.
    EXPECT_EQ(ceilingValueText(1500.0, QStringLiteral("de")), QStringLiteral("1.500 cr"));
    // Text for editing has no grouping and no unit, because canSaveBudget has to accept it again.
    // Zero stays a digit here, and an unknown ceiling leaves the field empty.
    EXPECT_EQ(ceilingFieldText(1500.0), QStringLiteral("1500"));
    EXPECT_EQ(ceilingFieldText(0.0), QStringLiteral("0"));
    EXPECT_EQ(ceilingFieldText(std::nullopt), QString());

    // A ceiling is a whole number, not negative, that fits a signed 64-bit integer.
    // 9223372036854775808 is 2^63, one too many; 9223372036854774784 is 1024 less, the nearest
    // double below it, and passes. An exponent is accepted, blanks around the digits are not.
    struct Case {
        const char *text;
        bool acceptable;
    } cases[] = {{"2000", true}, {"1e3", true}, {"-0", true}, {"0", true}, {"1500.5", false}, {"-3", false}, {" 12", false},
        {"12 ", false}, {"abc", false}, {"", false}, {"9223372036854775808", false}, {"9223372036854774784", true},
        {"inf", false}, {"nan", false}};
    for (const Case &c : cases)
        EXPECT_EQ(canSaveBudget(QString::fromLatin1(c.text)), c.acceptable) << c.text;
    EXPECT_EQ(budgetNumber(QStringLiteral("1e3")), 1000.0);

    EXPECT_FALSE(ceilingSaveEnabled(false, false, true, QStringLiteral("1500"), 1500.0)); // unchanged
    // The first two flags each block saving and the third has to be true, as the last three lines
    // show. Beyond that the text must be a ceiling that differs from the current one.
    EXPECT_TRUE(ceilingSaveEnabled(false, false, true, QStringLiteral("2000"), 1500.0));
    // Zero is not the same as unknown, so "no ceiling" can be saved before the current value is
    // known.
    EXPECT_TRUE(ceilingSaveEnabled(false, false, true, QStringLiteral("0"), std::nullopt));
    EXPECT_FALSE(ceilingSaveEnabled(true, false, true, QStringLiteral("2000"), 1500.0));
    EXPECT_FALSE(ceilingSaveEnabled(false, true, true, QStringLiteral("2000"), 1500.0));
    EXPECT_FALSE(ceilingSaveEnabled(false, false, false, QStringLiteral("2000"), 1500.0));
}

TEST(DirectorPlanRules, SceneStates)
{
    // Only s1 has a read text. Rows at place 1 therefore show when it is used, and rows at place 2
    // what the scene's own fields give.
    const std::map<QString, QString> read{{QStringLiteral("s1"), QStringLiteral("failed")}};
    // The first match wins: a video makes a scene shot even with in_film false; then the boolean
    // false, not the text, takes it out of the film; running work beats a failed video, and a
    // failed video beats a finished preparation. Status words are compared exactly, so "Queued" is
    // not "queued", and an unfamiliar word counts as not prepared.
    struct Case {
        StoryboardScene scene;
        SceneState state;
    } cases[] = {
        {rulesScene(1, R"({"in_film": false})", true), SceneState::shot},
        {rulesScene(1, R"({"in_film": false})"), SceneState::outOfFilm},
        {rulesScene(1, R"({"in_film": "false"})"), SceneState::failed}, // read "failed"
        {rulesScene(1, R"({"prep_status": "done"})"), SceneState::prepared}, // its own text wins over the read one
        {rulesScene(1, R"({"prep_status": {}})"), SceneState::failed},
        {rulesScene(2, "{}", false, "Queued"), SceneState::notPrepared},
        {rulesScene(2, "{}", false, "queued"), SceneState::shooting},
        {rulesScene(2, R"({"prep_status": "running"})", false, "failed"), SceneState::shooting},
        {rulesScene(2, R"({"prep_status": "done"})", false, "error"), SceneState::failed},
        {rulesScene(2, R"({"prep_status": true})"), SceneState::notPrepared},
        {rulesScene(2, R"({"prep_status": "waiting"})"), SceneState::notPrepared},
    };
    // An object under prep_status yields no text of its own, so the lookup falls back to the read
    // one. That is why the row with {} ends as failed.
    for (const Case &c : cases)
        EXPECT_EQ(sceneState(c.scene, preparationText(c.scene, read)), c.state) << c.scene.cardFields.size();
    // A boolean does become a text, but "true" matches no status word, hence notPrepared in the
    // table.
    EXPECT_EQ(preparationText(rulesScene(2, R"({"prep_status": true})"), read), QStringLiteral("true"));
}

TEST(DirectorPlanRules, NextSceneSentencesAndLegend)
{
    // The places have gaps, so the numbers in the texts can be told from list indexes: place 5 is
    // scene 6 though it stands third. The scene that is out of the film counts in neither number
    // of "Shot 1 of 3".
    const std::vector<StoryboardScene> scenes{rulesScene(0, "{}", true), rulesScene(2, R"({"in_film": false})"),
        rulesScene(5, "{}", false, "failed"), rulesScene(7)};
    const std::map<QString, QString> none;
    ASSERT_TRUE(nextScene(scenes));
    // Place 0 has its video and place 2 is out of the film, so both are passed over.
    EXPECT_EQ(nextScene(scenes)->position, 5);
    EXPECT_EQ(pipelineStatusSentence(scenes, none), QStringLiteral("Shot 1 of 3. Scene 6 failed: open it to see why."));
    const std::vector<SceneState> states = sceneStates(scenes, none);
    EXPECT_EQ(markTooltip(scenes[0], states[0], false), QStringLiteral("Scene 1 · Shot"));
    EXPECT_EQ(markTooltip(scenes[1], states[1], false), QStringLiteral("Scene 3 · Not in the film"));
    EXPECT_EQ(markTooltip(scenes[2], states[2], true), QStringLiteral("Scene 6 · Failed · next in the queue"));
    EXPECT_EQ(markAccessibleName(scenes[2]), QStringLiteral("Scene 6"));
    // The legend has its own order: outOfFilm comes last although that scene is second in the
    // list. States without a scene are left out.
    EXPECT_EQ(legendCounts(states), (std::vector<std::pair<SceneState, int>>{{SceneState::shot, 1},
                                        {SceneState::notPrepared, 1}, {SceneState::failed, 1}, {SceneState::outOfFilm, 1}}));

    const std::vector<StoryboardScene> shot{rulesScene(0, "{}", true), rulesScene(1, "{}", true)};
    // With nothing left to shoot there is no next scene and the sentence takes its closing form,
    // which an empty film gets too, with a count of 0.
    EXPECT_EQ(nextScene(shot), std::nullopt);
    EXPECT_EQ(pipelineStatusSentence(shot, none), QStringLiteral("All 2 scenes of the film are shot."));
    EXPECT_EQ(legendCounts(sceneStates(shot, none)), (std::vector<std::pair<SceneState, int>>{{SceneState::shot, 2}}));
    EXPECT_EQ(pipelineStatusSentence({}, none), QStringLiteral("All 0 scenes of the film are shot."));
    EXPECT_EQ(pipelineStatusSentence({rulesScene(3, R"({"prep_status": "done"})")}, none),
        QStringLiteral("Shot 0 of 1. Scene 4 is prepared and can be shot."));
    EXPECT_EQ(openScenePillText(scenes[2]), QStringLiteral("Open scene 6"));
}

TEST(DirectorPlanRules, TilesCountersAndTitles)
{
    StoryboardProjectSnapshot snapshot;
    // 605 seconds are 10 minutes and 5 seconds; the seconds are padded to two digits and the
    // minutes are not.
    snapshot.targetDuration = 605;
    snapshot.totalDuration = 59;
    snapshot.sceneCount = 8;
    EXPECT_EQ(estimateTiles(snapshot, 12, 1500.0, QStringLiteral("en")),
        (std::vector<EstimateTile>{{QStringLiteral("Film target"), QStringLiteral("10:05"), QStringLiteral("8 scenes")},
            {QStringLiteral("Cut so far"), QStringLiteral("0:59"), QStringLiteral("scene durations")},
            {QStringLiteral("Shooting"), QStringLiteral("about 12 min"), QStringLiteral("you can close the app")},
            {QStringLiteral("Ceiling"), QStringLiteral("1,500 cr"), QStringLiteral("per run of the agent")}}));
    // Without a snapshot the two tiles about the film drop out and the other two remain, each with
    // a text for its missing value.
    const std::vector<EstimateTile> two = estimateTiles(std::nullopt, std::nullopt, 0.0, QStringLiteral("en"));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (EstimateTile{QStringLiteral("Shooting"), QStringLiteral("—"), QStringLiteral("no estimate from the server")}));
    EXPECT_EQ(two[1].value, QStringLiteral("off"));

    // The text "no" does not take a scene out of the film, so three scenes count and one of them
    // is shot, leaving two. The scene with the boolean false counts nowhere.
    const std::vector<StoryboardScene> three{rulesScene(0, "{}", true), rulesScene(1), rulesScene(2, R"({"in_film": "no"})"),
        rulesScene(3, R"({"in_film": false})")};
    EXPECT_EQ(scenesLeft(three), 2);
    EXPECT_EQ(sceneCounterText(2), QStringLiteral("2 scenes left"));
    EXPECT_EQ(sceneCounterEstimate(2, 12), QStringLiteral("· about 12 min"));
    EXPECT_EQ(sceneCounterText(0), QStringLiteral("Everything is shot"));
    // Once nothing is left the estimate goes, even though 12 minutes are still passed in.
    EXPECT_EQ(sceneCounterEstimate(0, 12), std::nullopt);
    EXPECT_EQ(planAccessibleName(three), QStringLiteral("Director's plan: 2 of 3 scenes left"));

    AccountDirector noir;
    noir.id = QStringLiteral("agent-noir");
    noir.name = QStringLiteral("Noir");
    // An assignment not yet known still names the director at hand. A definite false, or no
    // director, gives the neutral title.
    EXPECT_EQ(planTitle(std::nullopt, noir), QStringLiteral("Noir shoots this film"));
    EXPECT_EQ(planTitle(true, noir), QStringLiteral("Noir shoots this film"));
    EXPECT_EQ(planTitle(false, noir), QStringLiteral("Director's plan"));
    EXPECT_EQ(planTitle(true, std::nullopt), QStringLiteral("Director's plan"));
}

TEST(DirectorPlanRules, ScenePlacesAtTheEdgeOfTheirRange)
{
    // Places as the scene reader keeps them (a text or number beyond 2^31 - 1 is unreadable: the first place), and
    // places a caller holds unchecked: every sentence numbers them without overflowing.
    struct Case {
        // In the first two rows the place is 2^63 - 1, beyond the reader's limit, so it becomes 0
        // and the text says 1. The third is the largest place kept, and numbering it from one
        // already needs more than 32 bits.
        StoryboardScene scene;
        // The last two rows bypass the reader, so the text functions must limit the place
        // themselves: the largest qint64 ends at 2147483648, the smallest at 1.
        const char *number;
    } cases[] = {
        {readScene(R"({"uid": "a", "video_status": "failed", "pos": "9223372036854775807"})"), "1"},
        {readScene(R"({"uid": "a", "video_status": "failed", "pos": 9223372036854775807})"), "1"},
        {readScene(R"({"uid": "a", "video_status": "failed", "pos": 2147483647})"), "2147483648"},
        {rulesScene(std::numeric_limits<qint64>::max(), "{}", false, "failed"), "2147483648"},
        {rulesScene(std::numeric_limits<qint64>::min(), "{}", false, "failed"), "1"},
    };
    for (const Case &c : cases) {
        const QString number = QString::fromLatin1(c.number);
        SCOPED_TRACE(c.scene.position);
        EXPECT_EQ(markTooltip(c.scene, SceneState::failed, false), QStringLiteral("Scene ") + number + QStringLiteral(" · Failed"));
        EXPECT_EQ(markAccessibleName(c.scene), QStringLiteral("Scene ") + number);
        EXPECT_EQ(openScenePillText(c.scene), QStringLiteral("Open scene ") + number);
        // The scene in front is shot, so the row's scene is the only one left and has to be the
        // one the sentence names.
        EXPECT_EQ(pipelineStatusSentence({rulesScene(0, "{}", true), c.scene}, {}), QStringLiteral("Shot 1 of 2. Scene ")
            + number + QStringLiteral(" failed: open it to see why."));
    }
}
