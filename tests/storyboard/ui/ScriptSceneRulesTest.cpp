// The script review's rules without a screen: the allowed lengths and their nearest value, the patch of an edited
// scene (only what changed, lines as {speaker, text}, a prompt that came in pieces never sent), the speakers a line
// is offered and the speaker of an added line, and the screenplay texts of a card.
#include "Tessary/storyboard/ui/script/ScriptScenePatch.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardDurations.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Every call draws a new random id, so two lines with the same speaker and text still differ as
// structs. Expected values in these tests therefore compare speaker and text, never the id.
StoryboardDialogueLine line(const char *speaker, const char *text)
{
    return {QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(text)};
}

// The default scene is valid on purpose: 7 seconds lies inside the 3 to 30 range used below, no
// line is blank and no prompt is marked as partial. Untouched edits of it must give an empty
// patch, so a change to these values shifts many expectations.
StoryboardScene scene(qint64 duration = 7)
{
    StoryboardScene made;
    made.id = made.uid = QStringLiteral("s1");
    made.duration = duration;
    made.imagePrompt = QStringLiteral("Rain on the window.");
    made.videoPrompt = QStringLiteral("Slow push in.");
    made.lastFramePrompt = QStringLiteral("The window is dry.");
    made.dialogue = {line("Mara", "He said he would wait."), line("Theo", "I did.")};
    return made;
}

// Builds the expected "dialogue" value of a patch: one object for each pair, in order, holding
// speaker and text and no local id.
JSONValue::Array lines(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    JSONValue::Array array;
    for (const auto &[speaker, text] : pairs) {
        array.push_back(JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(speaker)},
            {QStringLiteral("text"), JSONValue(text)}}));
    }
    return array;
}

} // namespace

// The choices show the tie rule: 5 is one second from both 4 and 6 and gives 4, and 6 between 4
// and 8 gives 4 too. With 5, 10 and 15, the value 7 is two away from 5 and three from 10, so 5
// wins without a tie. An empty list has nothing to pick from and hands the input back.
TEST(StoryboardDurations, NearestClampsARangeAndPicksTheClosestChoiceTheEarliestOnATie)
{
    struct Case {
        StoryboardDurations durations;
        qint64 seconds;
        qint64 expected;
    };
    const Case cases[] = {
        {StoryboardDurations::range(3, 30), 1, 3},
        {StoryboardDurations::range(3, 30), 45, 30},
        {StoryboardDurations::range(3, 30), 12, 12},
        {StoryboardDurations::choices({4, 6, 8}), 5, 4},
        {StoryboardDurations::choices({4, 6, 8}), 7, 6},
        {StoryboardDurations::choices({4, 6, 8}), 100, 8},
        {StoryboardDurations::choices({4, 6, 8}), -3, 4},
        {StoryboardDurations::choices({5, 10, 15}), 7, 5},
        {StoryboardDurations::choices({4, 8}), 6, 4},
        {StoryboardDurations::choices({}), 9, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.durations.nearest(c.seconds), c.expected);
    }
}

TEST(StoryboardDurations, AChoicesValueNeverEqualsARange)
{
    EXPECT_EQ(StoryboardDurations::range(3, 30), StoryboardDurations::range(3, 30));
    EXPECT_NE(StoryboardDurations::range(3, 30), StoryboardDurations::range(3, 31));
    EXPECT_EQ(StoryboardDurations::choices({4, 6}), StoryboardDurations::choices({4, 6}));
    // The order of the choices counts for equality, even though both lists allow the same lengths.
    EXPECT_NE(StoryboardDurations::choices({4, 6}), StoryboardDurations::choices({6, 4}));
    // Both sides allow exactly 3 and 4 whole seconds, but a list of choices and a range stay
    // different kinds.
    EXPECT_NE(StoryboardDurations::choices({3, 4}), StoryboardDurations::range(3, 4));
    EXPECT_TRUE(StoryboardDurations::range(3, 30).allows(3));
    EXPECT_FALSE(StoryboardDurations::range(3, 30).allows(31));
    // An empty list allows no length, yet nearest() returns its input for such a list. A result of
    // nearest() is thus not proof that allows() accepts it.
    EXPECT_FALSE(StoryboardDurations::choices({}).allows(5));
}

TEST(ScriptScenePatch, HoldsOnlyTheKeysThatChanged)
{
    const StoryboardScene original = scene();
    const StoryboardDurations range = StoryboardDurations::range(3, 30);
    // Opened with the same range the patch is later checked against. Since 7 is allowed, the
    // duration stays 7 and adds no key of its own to the cases below.
    const ScriptSceneEdits untouched = scriptSceneEdits(original, range);

    struct Case {
        const char *name;
        std::function<void(ScriptSceneEdits &)> edit;
        // Decides whether last_frame_prompt may be sent at all: the same edit to "Sun." appears in
        // the patch when this is true and vanishes when it is false.
        bool firstLastFrame;
        JSONValue::Object expected;
    };
    const Case cases[] = {
        {"nothing changed", [](ScriptSceneEdits &) {}, true, {}},
        {"duration only", [](ScriptSceneEdits &edits) { edits.duration = 12; }, false,
            {{QStringLiteral("duration"), JSONValue(12)}}},
        {"a trailing space counts and is sent as typed",
            [](ScriptSceneEdits &edits) { edits.videoPrompt += QStringLiteral(" "); }, false,
            {{QStringLiteral("video_prompt"), JSONValue(QStringLiteral("Slow push in. "))}}},
        {"a canonically equal text is no change",
            [](ScriptSceneEdits &edits) { edits.imagePrompt = QStringLiteral("Rain on the window.").normalized(QString::NormalizationForm_D); },
            false, {}},
        {"lines reordered", [](ScriptSceneEdits &edits) { std::swap(edits.lines[0], edits.lines[1]); }, false,
            {{QStringLiteral("dialogue"), lines({{"Theo", "I did."}, {"Mara", "He said he would wait."}})}}},
        {"a speaker changed alone", [](ScriptSceneEdits &edits) { edits.lines[1].speaker = QStringLiteral("Narrator"); },
            false, {{QStringLiteral("dialogue"), lines({{"Mara", "He said he would wait."}, {"Narrator", "I did."}})}}},
        {"every line removed", [](ScriptSceneEdits &edits) { edits.lines.clear(); }, false,
            {{QStringLiteral("dialogue"), JSONValue(JSONValue::Array{})}}},
        {"a blank added line is dropped, so nothing changed",
            [](ScriptSceneEdits &edits) { edits.lines.push_back(line("Mara", " \n\t")); }, false, {}},
        {"lines read afresh (new local ids) are no change",
            [](ScriptSceneEdits &edits) {
                // Only the ids change here; speaker, text and order stay. If the patch compared
                // ids, reading the same scene again would look like an edit.
                for (StoryboardDialogueLine &each : edits.lines)
                    each.id = QUuid::createUuid();
            },
            false, {}},
        {"last-frame prompt with first and last frames",
            [](ScriptSceneEdits &edits) { edits.lastFramePrompt = QStringLiteral("Sun."); }, true,
            {{QStringLiteral("last_frame_prompt"), JSONValue(QStringLiteral("Sun."))}}},
        {"last-frame prompt without them is never sent",
            [](ScriptSceneEdits &edits) { edits.lastFramePrompt = QStringLiteral("Sun."); }, false, {}},
        {"a length out of range is not sent", [](ScriptSceneEdits &edits) { edits.duration = 31; }, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy, otherwise a swap or a cleared list would carry over
        // into the cases after it.
        ScriptSceneEdits edits = untouched;
        c.edit(edits);
        // The whole object is compared, so a key too many fails just as a missing one does. The
        // range is passed so that 31, one above the maximum, is left out of the patch.
        EXPECT_EQ(JSONValue(scenePatch(original, edits, c.firstLastFrame, range)), JSONValue(c.expected));
    }
}

TEST(ScriptScenePatch, ALengthTheOpenerDoesNotAllowStartsOnTheNearestAndIsPartOfThePatch)
{
    const ScriptSceneEdits edits = scriptSceneEdits(scene(7), StoryboardDurations::choices({5, 10, 15}));
    // The nearest choice to 7 is 5. The patch compares with the stored 7, so the duration is sent
    // although nobody edited it.
    EXPECT_EQ(edits.duration, 5);
    // The two scene(7) calls give their lines different ids, and still no "dialogue" key appears.
    EXPECT_EQ(JSONValue(scenePatch(scene(7), edits, false)),
        JSONValue(JSONValue::Object{{QStringLiteral("duration"), JSONValue(5)}}));
    // A scene whose lines hold an empty one: opened and saved untouched, the lines go without it.
    StoryboardScene withEmpty = scene();
    // The stored scene now has three lines and the cleaned edits two, which counts as a change. A
    // blank line added only in the edits is different: once dropped, the edits match the stored
    // lines again.
    withEmpty.dialogue.push_back(line("Theo", ""));
    EXPECT_EQ(JSONValue(scenePatch(withEmpty, scriptSceneEdits(withEmpty, StoryboardDurations::range(3, 30)), false)),
        JSONValue(JSONValue::Object{
            {QStringLiteral("dialogue"), lines({{"Mara", "He said he would wait."}, {"Theo", "I did."}})}}));
}

TEST(ScriptScenePatch, APromptThatCameInPiecesIsNeverSentEvenWhenTyped)
{
    StoryboardScene partial = scene();
    // The flag sits on the stored scene, not on the edits, and covers one prompt only: the video
    // prompt stays editable.
    partial.imagePromptPartial = true;
    EXPECT_FALSE(scriptImagePromptEditable(partial));
    EXPECT_TRUE(scriptVideoPromptEditable(partial));
    ScriptSceneEdits edits = scriptSceneEdits(partial, StoryboardDurations::range(3, 30));
    edits.imagePrompt = QStringLiteral("Rain on the window, and more that never came.");
    // A second, allowed change shows that the partial prompt drops just its own key and does not
    // block the rest of the patch.
    edits.duration = 9;
    EXPECT_EQ(JSONValue(scenePatch(partial, edits, true)),
        JSONValue(JSONValue::Object{{QStringLiteral("duration"), JSONValue(9)}}));

    partial.imagePromptPartial = false;
    partial.videoPromptPartial = true;
    edits.videoPrompt = QStringLiteral("Cut.");
    // The edits still carry the image prompt and duration changed above, so only the absence of
    // this one key is checked, not the whole patch.
    EXPECT_EQ(JSONValue(scenePatch(partial, edits, true)).asObject()->count(QStringLiteral("video_prompt")), 0u);
}

TEST(ScriptSceneSpeakers, AnAddedLineTakesTheLastSpeakerThenTheFirstOfferedThenNarrator)
{
    // The last line's speaker wins even though Cleo is not among the offered names.
    EXPECT_EQ(addedLineSpeaker({line("Theo", "a"), line("Cleo", "b")}, {QStringLiteral("Ana")}), QStringLiteral("Cleo"));
    EXPECT_EQ(addedLineSpeaker({}, {QStringLiteral("Ana"), QStringLiteral("Ben")}), QStringLiteral("Ana"));
    EXPECT_EQ(addedLineSpeaker({}, {}), QStringLiteral("Narrator"));
    // The last line spoken by nobody: the new one too.
    EXPECT_EQ(addedLineSpeaker({line("", "a")}, {QStringLiteral("Ana")}), QString());
}

TEST(ScriptSceneSpeakers, ALinesOwnSpeakerIsOfferedOnceAfterTheOthers)
{
    const QStringList offered{QStringLiteral("Ana"), QStringLiteral("Narrator")};
    // An unknown speaker goes to the end, so the offered names keep their positions.
    EXPECT_EQ(lineSpeakerOptions(offered, QStringLiteral("Cleo")),
        (QStringList{QStringLiteral("Ana"), QStringLiteral("Narrator"), QStringLiteral("Cleo")}));
    EXPECT_EQ(lineSpeakerOptions(offered, QStringLiteral("Ana")), offered);
    EXPECT_EQ(lineSpeakerOptions(offered, QString()), offered);

    // The review offers the cast, "Narrator", then the scene's other speakers in order, each once.
    StoryboardCharacter ana;
    ana.name = QStringLiteral("Ana");
    StoryboardCharacter ben;
    ben.name = QStringLiteral("Ben");
    StoryboardScene spoken = scene();
    // Ben is already in the cast, the second Cleo is a repeat and the empty speaker is skipped.
    // The lowercase "narrator" stays as an entry of its own because names are matched by exact
    // case here, unlike in isNarratorSpeaker.
    spoken.dialogue = {line("Ben", "a"), line("Cleo", "b"), line("", "c"), line("Cleo", "d"), line("narrator", "e")};
    EXPECT_EQ(scriptSceneSpeakers({ana, ben}, spoken),
        (QStringList{QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Narrator"), QStringLiteral("Cleo"),
            QStringLiteral("narrator")}));
}

TEST(ScriptSceneCardTexts, CutAtTheirLengthsAndNarratorLinesAreKnownInAnyCase)
{
    // Exactly at the limit of 180, so nothing is cut and no ellipsis is added. One more character
    // brings the ellipsis in the action text, while the last-frame text is cut without any mark.
    const QString exact(180, u'a');
    EXPECT_EQ(scriptActionText(exact), exact);
    EXPECT_EQ(scriptActionText(exact + u'b'), exact + QStringLiteral("…"));
    EXPECT_EQ(scriptLastFrameText(exact + u'b'), exact);
    EXPECT_EQ(scriptMotionText(QStringLiteral("slow push in")), QStringLiteral("SLOW PUSH IN"));
    // The motion text has its own limit of 220, is put in capitals and gets no ellipsis.
    EXPECT_EQ(scriptMotionText(QString(300, u'x')), QString(220, u'X'));
    // Characters as a person counts them: an emoji with a skin tone is one.
    const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");
    QString waves;
    for (int count = 0; count < 181; ++count)
        waves += wave;
    // Each wave is two code points and four UTF-16 units, so 181 waves are 724 units and 720
    // remain. A cut at 180 units would keep only 45 waves.
    EXPECT_EQ(scriptLastFrameText(waves).size(), 180 * wave.size());

    EXPECT_TRUE(isNarratorSpeaker(QStringLiteral("narrator")));
    EXPECT_TRUE(isNarratorSpeaker(QStringLiteral("NARRATOR")));
    // A line without a speaker counts as the narrator's.
    EXPECT_TRUE(isNarratorSpeaker(QString()));
    EXPECT_FALSE(isNarratorSpeaker(QStringLiteral("Mara")));
    EXPECT_EQ(scriptReviewKey(QStringLiteral("sb-1")), QStringLiteral("storyboard.scriptReview.sb-1"));
}
