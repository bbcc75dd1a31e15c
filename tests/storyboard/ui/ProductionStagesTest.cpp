// The production view's stages without a screen: the rail's list under the workspace's names, each stage's state and
// lock, the web stepper's stages, the stage in progress and what running one does, and the moves between the view's
// stage ids and the story chat's.
#include "Tessary/storyboard/ui/production/ProductionStages.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Frame and clip are plain flags here, with no addresses or statuses behind them. The type stays
// empty unless a test needs a voiceover still, which takes no clip.
StoryboardScene scene(const char *uid, bool frame, bool clip, const char *type = "")
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(uid);
    made.hasImage = frame;
    made.hasVideo = clip;
    made.sceneType = QString::fromLatin1(type);
    return made;
}

// The kind names the one address field to fill. Null or an unknown word leaves the character
// without a picture.
StoryboardCharacter character(const char *id, const char *picture = nullptr)
{
    StoryboardCharacter made;
    made.id = QString::fromLatin1(id);
    made.name = made.id;
    // The null default must become an empty string here, as the comparisons below work on text.
    const QString kind = QString::fromLatin1(picture ? picture : "");
    const QUrl url(QStringLiteral("https://cdn.example.com/") + made.id + QStringLiteral(".png"));
    if (kind == QLatin1String("portrait"))
        made.portraitURL = url;
    else if (kind == QLatin1String("image"))
        made.imageURL = url;
    else if (kind == QLatin1String("turnaround"))
        made.turnaroundURL = url;
    return made;
}

// The picture count always equals the scene count, so the snapshot claims each frame is drawn. A
// stage that is still waiting for frames in these tests must therefore have learnt it from the
// scenes' own flags.
StoryboardProjectSnapshot snapshotOf(qint64 scenes, qint64 videos, bool assembled = false)
{
    StoryboardProjectSnapshot snapshot;
    snapshot.sceneCount = scenes;
    snapshot.imageCount = scenes;
    snapshot.videoCount = videos;
    if (assembled)
        snapshot.finalVideoURL = QUrl(QStringLiteral("https://cdn.example.com/film.mp4"));
    return snapshot;
}

// Gives one word per rail stage, in the order characters, frames, videos, export, voice. The
// active stage only matters to the checks that have no snapshot; with one, "characters" stays
// active by default and may still read done.
QString states(const ProductionInputs &inputs, const QString &active = QStringLiteral("characters"))
{
    QStringList row;
    for (const WorkspaceStageConfiguration &stage : productionStages({})) {
        // There is no default branch, so a state added later would leave its word out and shorten
        // the row until it gets a case here.
        switch (stageState(stage.id, inputs, active)) {
        case StageState::done:
            row.append(QStringLiteral("done"));
            break;
        case StageState::open:
            row.append(QStringLiteral("open"));
            break;
        case StageState::locked:
            row.append(QStringLiteral("locked"));
            break;
        }
    }
    return row.join(u' ');
}

} // namespace

TEST(ProductionStages, TheWorkspaceRenamesStagesButNeverAddsOrReordersThem)
{
    // The list mixes the cases that matter: "voices" for the stage the view calls "voice", an id
    // the rail doesn't have, an empty id and "frames" given twice.
    const std::vector<WorkspaceStageConfiguration> remote{
        {QStringLiteral("voices"), QStringLiteral("Dubbing"), QStringLiteral("mic")},
        {QStringLiteral("storyboard"), QStringLiteral("Board"), QStringLiteral("square")},
        {QStringLiteral("frames"), QStringLiteral("Stills"), QStringLiteral("photo")},
        {QString(), QStringLiteral("Nameless"), QStringLiteral("questionmark")},
        {QStringLiteral("frames"), QStringLiteral("Pictures"), QStringLiteral("photo.stack")},
    };
    const std::vector<WorkspaceStageConfiguration> stages = productionStages(remote);
    QStringList seen;
    for (const WorkspaceStageConfiguration &stage : stages)
        seen.append(stage.id + u'=' + stage.label + u'/' + stage.symbol);
    // The later "frames" entry wins, so it reads Pictures and not Stills. "storyboard" and the
    // nameless entry are dropped, and voice stays last although the workspace sent it first.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("characters=Characters/person.2.crop.square.stack"),
                        QStringLiteral("frames=Pictures/photo.stack"), QStringLiteral("videos=Videos/play.rectangle"),
                        QStringLiteral("export=Export/film.stack"), QStringLiteral("voice=Dubbing/mic")}));
    // Without any names of the workspace: the built-in list.
    EXPECT_EQ(productionStages({}).size(), 5u);
    // The built-in label returns, so the earlier "Dubbing" was not kept from one call to the next.
    EXPECT_EQ(productionStages({}).back().label, QStringLiteral("Voices"));
}

TEST(ProductionStages, EachRailStageIsDoneOpenOrLockedAsTheFilmStands)
{
    struct Case {
        const char *name;
        std::optional<StoryboardProjectSnapshot> snapshot;
        std::vector<StoryboardScene> scenes;
        std::vector<StoryboardCharacter> characters;
        const char *expected; // characters frames videos export voice
    } cases[] = {
        {"no snapshot: only the active stage", std::nullopt, {}, {character("a")}, "open locked locked locked locked"},
        {"a character without a picture", snapshotOf(2, 0), {scene("1", false, false), scene("2", false, false)},
            {character("a", "portrait"), character("b")}, "open locked locked locked locked"},
        {"no characters, frames to draw", snapshotOf(2, 0), {scene("1", true, false), scene("2", false, false)}, {},
            "done open locked locked locked"},
        {"a turnaround is a picture here", snapshotOf(1, 0), {scene("1", true, false)}, {character("a", "turnaround")},
            "done done open locked locked"},
        {"clips counted by the snapshot alone", snapshotOf(2, 2), {scene("1", true, false), scene("2", true, false)}, {},
            "done done done open locked"},
        {"an assembled film", snapshotOf(3, 0, true), {scene("1", false, false)}, {character("a")},
            "done done done done open"},
        // A film of no scenes never has its frames or clips done, so export stays locked.
        {"a film of no scenes", snapshotOf(0, 0), {}, {}, "done open locked locked locked"},
    };
    // Each stage waits for the one before, so a row goes from done through at most one open stage
    // to locked. Clips are counted by the snapshot: 2 of 2 there makes videos done although
    // neither scene has its clip flag. An assembled film overrides the rest, with a character
    // unpictured, a frame undrawn and 0 of 3 clips.
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Made anew each turn, so a row without a snapshot can't inherit one from the row before.
        ProductionInputs inputs;
        inputs.snapshot = each.snapshot;
        inputs.scenes = each.scenes;
        inputs.characters = each.characters;
        EXPECT_EQ(states(inputs), QString::fromLatin1(each.expected));
    }
    // Before the snapshot the active stage, whichever it is, is the open one; an unknown id is locked.
    ProductionInputs none;
    // Videos is open here even though nothing before it is done: without a snapshot there is
    // nothing to judge the order by.
    EXPECT_EQ(states(none, QStringLiteral("videos")), QStringLiteral("locked locked open locked locked"));
    EXPECT_EQ(stageState(QStringLiteral("script"), none, QStringLiteral("characters")), StageState::locked);
    EXPECT_EQ(stageLockText(QStringLiteral("frames")), QStringLiteral("Opens once every character has a picture"));
    EXPECT_EQ(stageLockText(QStringLiteral("voice")), QStringLiteral("Opens once the film is assembled"));
    // The first stage has no condition of its own to name, so it gets the general wording.
    EXPECT_EQ(stageLockText(QStringLiteral("characters")), QStringLiteral("Opens after the step before it"));
}

TEST(ProductionStages, TheWebStepperCountsItsStagesAndKnowsWhichIsInProgress)
{
    ProductionInputs inputs;
    // The snapshot counts 4 scenes while only 3 are in the film. The stepper's 2/3 frames show
    // that it counts the scenes themselves.
    inputs.snapshot = snapshotOf(4, 1);
    StoryboardScene outOfFilm = scene("4", false, false);
    // Taking the scene out of the film removes it from both totals; left in, frames would read 2/4
    // and videos 1/3.
    outOfFilm.cardFields[QStringLiteral("in_film")] = JSONValue(false);
    inputs.scenes = {scene("1", true, true), scene("2", true, false), scene("3", false, false, "image_voiceover"), outOfFilm};
    StoryboardCharacter pictured = character("b");
    // This character has no address at all: the status alone, written with a capital, makes it
    // count as pictured.
    pictured.imageStatus = QStringLiteral("Uploaded");
    inputs.characters = {character("a", "portrait"), pictured, character("c", "turnaround")};
    const std::vector<StoryboardStage> stages = webStepperStages(inputs);
    ASSERT_EQ(stages.size(), 5u);
    QStringList progress;
    for (const StoryboardStage &stage : stages)
        progress.append(stage.id + u':' + stage.progress + u':' + stage.action);
    // Portraits count a portrait, a main picture or an uploaded one, not a turnaround; three film scenes, two drawn;
    // two clip scenes (the voiceover still has none), one shot.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("characters:2/3:Generate"), QStringLiteral("frames:2/3:Create"),
                            QStringLiteral("videos:1/2:Render"), QStringLiteral("export:MP4:Export"),
                            QStringLiteral("voice:3:Replace")}));
    // Character c has only a turnaround and a clip is still to be shot, so the first stage is the
    // one in progress.
    EXPECT_EQ(currentWebStageIndex(inputs), 0);

    // The number is a position in the stepper's list: 0 characters, 1 frames, 2 videos, 3 export.
    // A missing portrait is passed over only when there are clip scenes and all are shot. That is
    // why the first row gives 3 and the drawn voiceover still, which has no clip to shoot, gives
    // 0.
    struct Case {
        const char *name;
        std::vector<StoryboardScene> scenes;
        std::vector<StoryboardCharacter> characters;
        int current;
    } cases[] = {
        {"every clip shot skips the missing portrait", {scene("1", true, true)}, {character("a")}, 3},
        {"a frame to draw", {scene("1", true, true), scene("2", false, false)}, {}, 1},
        {"a clip to shoot", {scene("1", true, true), scene("2", true, false)}, {character("a", "image")}, 2},
        // No clip scene to be shot: the missing portrait comes first.
        {"only a voiceover still, drawn", {scene("1", true, false, "image_voiceover")}, {character("a")}, 0},
        {"nothing at all", {}, {}, 3},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ProductionInputs film;
        film.scenes = each.scenes;
        film.characters = each.characters;
        EXPECT_EQ(currentWebStageIndex(film), each.current);
    }
    // Only the assembled film's address matters to this check: it turns the export stage's action
    // from Export into Download.
    inputs.snapshot = snapshotOf(4, 4, true);
    EXPECT_EQ(webStepperStages(inputs)[3].action, QStringLiteral("Download"));
}

TEST(ProductionStages, RunningAWebStageAsksForWhatItsStageNeeds)
{
    // The table below holds references to these two films, so both must be complete before it is
    // built and must outlive the loop.
    ProductionInputs undrawn;
    undrawn.scenes = {scene("1", true, false), scene("2", false, false)};
    // The three characters stand for a main picture, a turnaround only and no picture, so the
    // stage has to pass over the first and stop at the second.
    undrawn.characters = {character("a", "image"), character("b", "turnaround"), character("c")};
    ProductionInputs drawn;
    drawn.scenes = {scene("1", true, true), scene("2", true, true)};
    drawn.characters = {character("a", "image")};
    // The film's address decides the export row: with it the effect is to save that address,
    // without it to show the export.
    drawn.snapshot = snapshotOf(2, 2, true);

    // At most one field of the effect is filled per row, and an empty effect means there is
    // nothing to do. The mode is read for frames only: "first_last_frame" asks for the batch
    // "frames", another mode for "images". When all characters are pictured the first is still
    // presented, so the stage opens something.
    struct Case {
        const char *name;
        const char *stage;
        const ProductionInputs &inputs;
        const char *mode;
        WebStageEffect expected;
    } cases[] = {
        {"frames, first and last frame", "frames", undrawn, "first_last_frame", {.batchRequest = QStringLiteral("frames")}},
        {"frames, another mode", "frames", undrawn, "frames", {.batchRequest = QStringLiteral("images")}},
        {"frames, all drawn", "frames", drawn, "first_last_frame", {}},
        {"videos to shoot", "videos", undrawn, "", {.batchRequest = QStringLiteral("videos")}},
        {"videos, all shot", "videos", drawn, "", {}},
        {"export before the film", "export", undrawn, "", {.showExport = true}},
        {"export of the film", "export", drawn, "", {.saveFilm = QUrl(QStringLiteral("https://cdn.example.com/film.mp4"))}},
        // The turnaround is no main picture or portrait here: the first without either.
        {"characters", "characters", undrawn, "", {.presentCharacter = undrawn.characters[1]}},
        {"characters, all pictured", "characters", drawn, "", {.presentCharacter = drawn.characters[0]}},
        {"voice", "voice", undrawn, "", {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(runWebStage(QString::fromLatin1(each.stage), each.inputs, QString::fromLatin1(each.mode)), each.expected);
    }
    // With no characters there is no first one to fall back on, so the effect is empty.
    EXPECT_EQ(runWebStage(QStringLiteral("characters"), ProductionInputs{}, {}), WebStageEffect{});
}

// Exactly one half of a move is filled: the first when navigating, the second otherwise. The names
// are translated differently each way: "videos" navigates to "video" and "video" shows "videos",
// and likewise "export" and "assembly". "cast" becomes "characters" only when navigating. An id
// with no counterpart, such as "references", passes through unchanged.
TEST(ProductionStages, StageMovesMapBetweenTheViewAndTheStoryChat)
{
    struct Case {
        const char *stage;
        bool navigates;
        StageMove expected;
    } cases[] = {
        {"cast", true, {QStringLiteral("characters"), std::nullopt}},
        {"cast", false, {std::nullopt, QStringLiteral("cast")}},
        {"videos", true, {QStringLiteral("video"), std::nullopt}},
        {"video", false, {std::nullopt, QStringLiteral("videos")}},
        {"export", true, {QStringLiteral("assembly"), std::nullopt}},
        {"assembly", false, {std::nullopt, QStringLiteral("export")}},
        {"references", true, {QStringLiteral("references"), std::nullopt}},
        {"references", false, {std::nullopt, QStringLiteral("references")}},
    };
    for (const Case &each : cases) {
        // The same id appears in two rows with different directions, so the trace needs both to
        // tell them apart.
        SCOPED_TRACE(std::string(each.stage) + (each.navigates ? " navigated" : " shown"));
        EXPECT_EQ(goToStage(QString::fromLatin1(each.stage), each.navigates), each.expected);
    }
}
