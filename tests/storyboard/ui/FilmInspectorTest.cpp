/*
 * Checks the text and choices of the film, scene and character inspectors, mostly through plain
 * functions that turn model values into labels, counts and pager moves. Two small builders supply
 * scenes and flatten facts into strings, so the expected rows can be written as lists. The last
 * test builds a real SceneInspector, which needs its scene set before its tools: the callbacks
 * given at construction then record which tool ran for which scene and how often a storyboard
 * button was made.
 */
#include "Tessary/storyboard/ui/production/FilmInspector.h"
#include "Tessary/storyboard/ui/production/SceneInspector.h"
#include "Tessary/storyboard/ui/production/CharacterInspector.h"
#include "Tessary/ui/TessaryButton.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The id and the uid are the same here. A scene is in the film unless its card says otherwise, so
// only the exception writes an in_film field, and its value is false.
StoryboardScene scene(const char *uid, qint64 seconds, bool inFilm = true, bool drawn = false)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(uid);
    made.duration = seconds;
    made.hasImage = drawn;
    if (!inFilm)
        made.cardFields.emplace(QStringLiteral("in_film"), JSONValue(false));
    return made;
}

// Joins each fact as "label=value", so that one comparison covers the order, the wording and the
// presence of the rows.
QStringList labels(const std::vector<FilmFact> &facts)
{
    QStringList shown;
    for (const FilmFact &fact : facts)
        shown << QString::fromLatin1(fact.label) + u'=' + fact.value;
    return shown;
}

} // namespace

TEST(FilmInspector, TheFactsStageRowsAndHintOfTheFilm)
{
    // Runtime as minutes and seconds (never hours); a target only with a snapshot that sets one; the snapshot's format.
    EXPECT_EQ(labels(filmFacts({scene("a", 5)}, 3725, std::nullopt, QStringLiteral("16:9"))),
        (QStringList{"Scenes in the film=1", "Runtime=62:05", "Format=16:9"}));
    StoryboardProjectSnapshot snapshot;
    snapshot.aspectRatio = QStringLiteral("9:16");
    // The 9:16 of the snapshot wins over the 16:9 passed in, and an empty film still gets its
    // count and runtime rows.
    EXPECT_EQ(labels(filmFacts({}, 0, snapshot, QStringLiteral("16:9"))),
        (QStringList{"Scenes in the film=0", "Runtime=0:00", "Format=9:16"}));
    snapshot.targetDuration = 60;
    // The target comes third, between the runtime and the format; 60 seconds read as 1:00 and do
    // not affect the runtime of 59.
    EXPECT_EQ(labels(filmFacts({}, 59, snapshot, QStringLiteral("16:9")))[2], QStringLiteral("Film target=1:00"));
    // Neither the status nor the list names a format: no empty Format row.
    EXPECT_EQ(labels(filmFacts({scene("a", 5)}, 5, std::nullopt, QString())),
        (QStringList{"Scenes in the film=1", "Runtime=0:05"}));

    // Characters: an angle alone is a picture; frames over the film's scenes; clips over the snapshot's scenes.
    StoryboardCharacter angled;
    angled.name = QStringLiteral("Mara");
    angled.angles = {QUrl(QStringLiteral("https://media.example/mara-side.png"))};
    // Four characters, of whom only the first has a picture, which gives the 1/4 below. A name
    // alone, like Theo's, does not count.
    std::vector<StoryboardCharacter> cast{angled, StoryboardCharacter{}, StoryboardCharacter{}, StoryboardCharacter{}};
    cast[1].name = QStringLiteral("Theo");
    StoryboardReferenceBoard board;
    board.cards = {StoryboardReferenceCard{}};
    // One card and one slot together make the 2 of the second row; the slot counts although its
    // last field is empty.
    board.referenceSlots = {{QStringLiteral("Tram"), QStringLiteral("A tram"), QStringLiteral("prop"), {}}};
    snapshot.sceneCount = 6;
    snapshot.videoCount = 2;
    // Six scenes, of which the last two are out of the film. Frames therefore count 1 drawn scene
    // over 4, while Video takes both of its figures, 2 and 6, from the snapshot.
    const std::vector<StoryboardScene> scenes{scene("a", 5, true, true), scene("b", 5), scene("c", 5), scene("d", 5),
        scene("e", 5, false), scene("f", 5, false)};
    const std::vector<FilmStageRow> rows = filmStageRows(cast, board, scenes, snapshot);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (FilmStageRow{"Characters", QStringLiteral("characters"), QStringLiteral("1/4")}));
    EXPECT_EQ(rows[1].value, QStringLiteral("2"));
    EXPECT_EQ(rows[2], (FilmStageRow{"Frames", QStringLiteral("frames"), QStringLiteral("1/4")}));
    EXPECT_EQ(rows[3], (FilmStageRow{"Video", QStringLiteral("video"), QStringLiteral("2/6")}));
    EXPECT_EQ(rows[4].value, QStringLiteral("—"));
    const std::vector<FilmStageRow> empty = filmStageRows({}, {}, {}, std::nullopt);
    // With no scenes and no snapshot the rows still appear, with zero on both sides.
    EXPECT_EQ(empty[2].value, QStringLiteral("0/0"));
    EXPECT_EQ(empty[3].value, QStringLiteral("0/0"));

    EXPECT_STREQ(inspectorHint(QStringLiteral("cast")), "Select a card to see it here.");
    EXPECT_STREQ(inspectorHint(QStringLiteral("references")), "Select a card to see it here.");
    // The step's name is compared with its letter case: "Cast" is not "cast" and gets the hint for
    // scenes, as any other step here does.
    EXPECT_STREQ(inspectorHint(QStringLiteral("Cast")), "Select a scene to see it here.");
    EXPECT_STREQ(inspectorHint(QStringLiteral("frames")), "Select a scene to see it here.");
}

TEST(SceneInspector, TheHeaderPagerAndWhoIsInFrame)
{
    const auto at = [](const char *id, qint64 position) {
        StoryboardScene made = scene(id, 5);
        made.position = position;
        return made;
    };
    // The positions have gaps on purpose, so that a scene's number and its place in the list
    // differ.
    const std::vector<StoryboardScene> scenes{at("a", 0), at("b", 3), at("c", 7), at("d", 8), at("e", 9)};
    // Positions count from zero, so position 7 is shown as 8.
    EXPECT_EQ(sceneInspectorTitle(QStringLiteral("frames"), 7), QStringLiteral("FRAME 8"));
    EXPECT_EQ(sceneInspectorTitle(QStringLiteral("videos"), 2), QStringLiteral("SCENE 3"));
    // The first figure is the position plus one and the second the number of scenes, so with gaps
    // the first can exceed the second.
    EXPECT_EQ(scenePagerText(scenes[2], scenes), QStringLiteral("8 / 5")) << "positions with gaps";
    EXPECT_EQ(scenePagerMoves(scenes, QStringLiteral("a")), (PagerMoves{false, true}));
    EXPECT_EQ(scenePagerMoves(scenes, QStringLiteral("e")), (PagerMoves{true, false}));
    EXPECT_EQ(scenePagerMoves({scenes[0]}, QStringLiteral("a")), (PagerMoves{false, false}));
    // In an empty list the id is neither the first nor the last, so both moves are reported as
    // possible; stepping is what has to find no scene.
    EXPECT_EQ(scenePagerMoves({}, QStringLiteral("a")), (PagerMoves{true, true}));
    // Steps go by place in the list, not by position, so a gap between positions cannot lead to a
    // missing scene.
    EXPECT_EQ(steppedSceneID(scenes, QStringLiteral("c"), 1), QStringLiteral("d"));
    EXPECT_EQ(steppedSceneID(scenes, QStringLiteral("e"), 1), std::nullopt) << "past the last does nothing";
    EXPECT_EQ(steppedSceneID(scenes, QStringLiteral("gone"), -1), std::nullopt);

    StoryboardScene framed = at("f", 0);
    // Four entries give three members: the second Theo is dropped, but "mara" stays apart from
    // "Mara" because names are compared exactly.
    framed.inFrame = {QStringLiteral("Theo"), QStringLiteral("Mara"), QStringLiteral("Theo"), QStringLiteral("mara")};
    framed.speakers = {QStringLiteral("Theo")};
    StoryboardCharacter mara;
    mara.name = QStringLiteral("Mara");
    const std::vector<InFrameMember> members = inFrameMembers(framed, {mara});
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, QStringLiteral("Mara"));
    EXPECT_TRUE(members[0].character.has_value());
    EXPECT_FALSE(members[0].speaking);
    EXPECT_EQ(members[1].name, QStringLiteral("Theo"));
    EXPECT_FALSE(members[1].character.has_value()) << "no character of that exact name";
    // Speaking comes from the scene's speakers and does not depend on finding a character of that
    // name.
    EXPECT_TRUE(members[1].speaking);
    EXPECT_EQ(members[2].name, QStringLiteral("mara"));
    EXPECT_FALSE(members[2].character.has_value());
}

TEST(CharacterInspector, TheScenesAndVoiceOfACharacter)
{
    StoryboardCharacter mara;
    mara.name = QStringLiteral("Mara");
    StoryboardScene framed = scene("a", 5);
    framed.inFrame = {QStringLiteral("Mara")};
    StoryboardScene spoken = scene("b", 5);
    spoken.speakers = {QStringLiteral("Mara")};
    StoryboardScene other = scene("c", 5);
    other.inFrame = {QStringLiteral("mara")};
    // One scene shows Mara and another only has her speak, and both count. The third names "mara"
    // in lower case and does not, hence 2.
    EXPECT_EQ(characterSceneCount(mara, {framed, spoken, other}), 2);
    EXPECT_EQ(characterSceneCountText(1), QStringLiteral("in 1 scene"));
    EXPECT_EQ(characterSceneCountText(0), QStringLiteral("in 0 scenes"));
    EXPECT_EQ(characterSceneCountText(2), QStringLiteral("in 2 scenes"));
    EXPECT_EQ(characterAppearsText(1), QStringLiteral("1 scene"));
    EXPECT_EQ(characterAppearsText(0), QStringLiteral("0 scenes"));
    // The voice's name is preferred, then its id, and "No voice" is left for a character with
    // neither.
    EXPECT_EQ(characterVoiceText(mara), QStringLiteral("No voice"));
    mara.voiceID = QStringLiteral("v-7");
    EXPECT_EQ(characterVoiceText(mara), QStringLiteral("v-7"));
    mara.voiceName = QStringLiteral("Warm alto");
    EXPECT_EQ(characterVoiceText(mara), QStringLiteral("Warm alto"));
}

// The scene's actions in the inspector: the step's row with the paid storyboard in its place, the situational
// buttons and the failure line; a click runs the tool for the scene shown; the same tools again make nothing anew,
// and the storyboard's button is made once per scene.
TEST(SceneInspector, ShowsTheScenesActionsAndRunsThemForTheSceneShown)
{
    // Declared before the inspector because its callbacks hold references to both of these
    // variables, which therefore have to outlive it.
    std::vector<std::pair<SceneToolButton::Id, QString>> ran;
    int storyboards = 0;
    SceneInspector::Actions actions;
    actions.tool = [&ran](SceneToolButton::Id id, const StoryboardScene &shown) { ran.emplace_back(id, shown.id); };
    // Counts how often a button is asked for. The new widget gets the parent it is handed, so Qt
    // deletes it along with that parent.
    actions.storyboardButton = [&storyboards](const StoryboardScene &, QWidget *parent) -> QWidget * {
        ++storyboards;
        return new QWidget(parent);
    };
    SceneInspector inspector(nullptr, std::move(actions));
    const StoryboardScene first = scene("a", 5);
    // The scene comes before the tools, as the storyboard button made for them belongs to a
    // particular scene.
    inspector.setScene(first, {first}, {}, QStringLiteral("frames"));
    const auto tool = [](SceneToolButton::Id id, const char *title) {
        SceneToolButton made;
        made.id = id;
        made.title = QString::fromLatin1(title);
        return made;
    };
    SceneInspector::Tools tools;
    tools.row = {tool(SceneToolButton::Id::frame, "Draw the frame"), tool(SceneToolButton::Id::prompt, "Prompt"),
        tool(SceneToolButton::Id::storyboard, "Storyboard")};
    tools.situational = {tool(SceneToolButton::Id::shootAnyway, "Shoot anyway…")};
    tools.failureLine = QStringLiteral("The frame was refused.");
    inspector.setTools(tools);
    ASSERT_NE(inspector.rowButton(SceneToolButton::Id::frame), nullptr);
    EXPECT_EQ(inspector.rowButton(SceneToolButton::Id::storyboard), nullptr) << "the storyboard has its own button";
    EXPECT_NE(inspector.storyboardButton(), nullptr);
    EXPECT_EQ(inspector.failureLabel()->text(), QStringLiteral("The frame was refused."));
    EXPECT_FALSE(inspector.failureLabel()->isHidden());
    // The pointer is kept to check identity: a rebuilt button would look the same but lose its
    // state, such as focus, on each refresh.
    TessaryButton *frame = inspector.rowButton(SceneToolButton::Id::frame);
    inspector.setTools(tools);
    EXPECT_EQ(inspector.rowButton(SceneToolButton::Id::frame), frame) << "the same tools: the same buttons";
    // Clicked while scene a is still shown, so the record has to name a.
    inspector.situationalButton(SceneToolButton::Id::shootAnyway)->click();

    // Another scene: its own storyboard button; no failure, no situational actions.
    StoryboardScene second = scene("b", 5);
    inspector.setScene(second, {first, second}, {}, QStringLiteral("frames"));
    // Emptying the list and the failure line has to remove what the earlier tools put there, not
    // merely add nothing new.
    tools.situational.clear();
    tools.failureLine.reset();
    inspector.setTools(tools);
    inspector.rowButton(SceneToolButton::Id::frame)->click();
    // One button for each of the two scenes; setting the same tools twice for the first scene did
    // not ask for another.
    EXPECT_EQ(storyboards, 2);
    EXPECT_TRUE(inspector.failureLabel()->isHidden());
    EXPECT_EQ(inspector.situationalButton(SceneToolButton::Id::shootAnyway), nullptr);
    // The frame tool was first offered for scene a but reports b: a click takes the scene shown at
    // that moment, not the one present when the button was made.
    EXPECT_EQ(ran, (std::vector<std::pair<SceneToolButton::Id, QString>>{
                       {SceneToolButton::Id::shootAnyway, QStringLiteral("a")}, {SceneToolButton::Id::frame, QStringLiteral("b")}}));
}
