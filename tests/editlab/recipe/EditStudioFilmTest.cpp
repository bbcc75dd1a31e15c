// What a project opened from a film sends back: the scenes' trim lists, the narration plan with its refusals, and
// the recipe changes of "Take the film's" and "Keep mine".

#include "Tessary/editlab/recipe/EditStudioFilm.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::recipeFrom;
using Cuts = QList<std::pair<double, double>>;

// Checks the exchange between an edit recipe and the film it was opened from, in both directions.
// sceneCuts and narrationPlan read a recipe and derive what goes back to the film, with
// narrationCue finding the film's voice among the audio cues. takeFilmCuts, takeFilmNarration and
// keepMyVersion change the recipe in place and record the film's values in syncedCuts and
// syncedNarration; narrationPlan measures a later move of the voice against that record. Clip
// lengths and placements are passed in by hand, so the expected numbers can be followed from the
// test text.
TEST(EditStudioFilm, SceneCutsKeepEachClipsWindowAndTheWholeClipAsEmpty)
{
    // The clip x.mp4 names no scene and so has no entry in the result. The two clips of scene A
    // are gathered under one entry, in recipe order.
    const EditRecipe recipe = recipeFrom(R"({"segments": [
        {"file": "a.mp4", "scene": "A", "start": 1.0004, "end": 4.0006},
        {"file": "x.mp4"},
        {"file": "a.mp4", "scene": "A", "start": 6, "end": 30},
        {"file": "b.mp4", "scene": "B", "start": 0.005, "end": 9.97},
        {"file": "c.mp4", "scene": "C", "start": -1, "end": 2},
        {"file": "d.mp4", "scene": "D", "start": 1},
        {"file": "e.mp4", "scene": "E", "start": 3, "end": 2}]})");
    // The 10 s of a.mp4 cut the end at 30 down to 10. For b.mp4 the same length puts 0.005 and
    // 9.97 close enough to both ends to count as the whole clip.
    const QHash<QString, double> lengths{{QStringLiteral("a.mp4"), 10}, {QStringLiteral("b.mp4"), 10},
                                         {QStringLiteral("c.mp4"), 5}};
    // Times are rounded to milliseconds: 1.0004 becomes 1 and 4.0006 becomes 4.001. A negative
    // start counts as 0. Scene E ends before it starts, which leaves it without a window, but its
    // entry stays in the list.
    const QList<EditStudioFilm::SceneCuts> expected{
        {QStringLiteral("A"), Cuts{{1, 4.001}, {6, 10}}},
        {QStringLiteral("B"), Cuts{}},
        {QStringLiteral("C"), Cuts{{0, 2}}},
        // No length and no end: no window.
        {QStringLiteral("D"), Cuts{}},
        {QStringLiteral("E"), Cuts{}},
    };
    EXPECT_EQ(EditStudioFilm::sceneCuts(recipe, lengths), expected);
}

// The result is an index into recipe.audio, or nullopt when no cue fits, so the expected 4 and 6
// depend on the order of the cues below.
TEST(EditStudioFilm, NarrationCueIsTheFilmsDownloadNameOnly)
{
    EditRecipe recipe;
    // Cue 2 differs from cue 4 only by its directory and cue 3 only by its longer tail, and both
    // are passed over. Cue 5 is well formed but belongs to scene number 4, later in the list.
    recipe.audio = QList<EditRecipe::AudioCue>{
        EditRecipe::AudioCue{QStringLiteral("voice-notes.wav")},
        EditRecipe::AudioCue{QStringLiteral("voice-3-abcdefgh-take.wav")},
        EditRecipe::AudioCue{QStringLiteral("/home/ana/voice-3-abcdefgh-1a2b.mp3")},
        EditRecipe::AudioCue{QStringLiteral("voice-3-abcdefgh-1a2b3c4.mp3")},
        EditRecipe::AudioCue{QStringLiteral("voice-3-abcdefgh-1a2b.mp3")},
        EditRecipe::AudioCue{QStringLiteral("voice-4-abcdefgh-ff.m4a")},
        EditRecipe::AudioCue{QStringLiteral("voice-1-a.b-0.m4a")}};
    // The first cue named as the film's downloads are, for every scene whose id begins with those characters.
    EXPECT_EQ(EditStudioFilm::narrationCue(recipe, QStringLiteral("abcdefgh-1234")), 4);
    // Only the first eight characters of an id appear in the file name, so this id and the longer
    // one above lead to the same cue.
    EXPECT_EQ(EditStudioFilm::narrationCue(recipe, QStringLiteral("abcdefgh")), 4);
    // A short id is taken whole; its characters are no pattern.
    EXPECT_EQ(EditStudioFilm::narrationCue(recipe, QStringLiteral("a.b")), 6);
    EXPECT_EQ(EditStudioFilm::narrationCue(recipe, QStringLiteral("axb")), std::nullopt);
    EXPECT_EQ(EditStudioFilm::narrationCue(recipe, QStringLiteral("notes")), std::nullopt);

    // isNarrationFile gets no scene id and judges the shape of the name alone: a number, an id, a
    // tail and an extension. A letter in the number's place, a missing extension or a directory is
    // enough to fail.
    const QList<std::pair<const char *, bool>> files{{"voice-notes.wav", false}, {"voice-3-abcdefgh-take.wav", false},
        {"voice-3-abcdefgh-1a2b.mp3", true}, {"voice-12-ab-0.m4a", true}, {"voice-x-ab-0.m4a", false},
        {"scene-1-ab-0.mp4", false}, {"voice-1-ab-0", false}, {"dir/voice-1-ab-0.m4a", false}};
    for (const auto &[file, narration] : files)
        EXPECT_EQ(EditStudioFilm::isNarrationFile(QString::fromUtf8(file)), narration) << file;
}

// Scene A fills 0-5 s and scene B 5-15 s; the narration of B is a cue of `cueLength` seconds at `at`.
EditRecipe narrated(double at, double cueLength, std::optional<double> synced = std::nullopt)
{
    // Both pictures have an end and no start, so they last 5 s and 10 s and follow each other.
    EditRecipe recipe = recipeFrom(R"({"segments": [{"file": "a.png", "end": 5, "scene": "sceneAAAA-1"},
        {"file": "b.png", "end": 10, "scene": "sceneBBBB-2"}]})");
    EditRecipe::AudioCue cue;
    // The name carries sceneBBB, the first eight characters of the scene id; that is the link
    // between this cue and scene B.
    cue.file = QStringLiteral("voice-2-sceneBBB-ab12.m4a");
    cue.at = at;
    cue.end = cueLength;
    // The music comes first, which puts the narration at index 1, where the tests further down
    // read it.
    recipe.audio = QList<EditRecipe::AudioCue>{EditRecipe::AudioCue{QStringLiteral("music.m4a")}, cue};
    // Without a synced value the map stays unset, and the plan has no earlier offset to compare
    // with.
    if (synced)
        recipe.syncedNarration = QMap<QString, EditRecipe::SyncedVoice>{
            {QStringLiteral("sceneBBBB-2"), EditRecipe::SyncedVoice{*synced, QStringLiteral("https://x/v.m4a")}}};
    return recipe;
}

// The three parts of a plan are, in order, the offsets to send by scene id, the refusals for a
// voice outside its scene, and the refusals for a scene whose clips are split.
TEST(EditStudioFilm, NarrationPlanCases)
{
    const QList<EditRecipe::Placement> placements{{0, 5}, {5, 10}};
    // The file is longer than the cue's window in each case. The 6 s of room below come from the 4
    // s window (10 - 4), not from these 30 s.
    const QHash<QString, double> durations{{QStringLiteral("voice-2-sceneBBB-ab12.m4a"), 30}};
    const QHash<QString, QList<float>> waveforms;
    const MediaLengths lengths{durations, waveforms};
    struct Case {
        const char *name;
        EditRecipe recipe;
        EditStudioFilm::NarrationPlan expected;
    };
    const QString b = QStringLiteral("sceneBBBB-2");
    // The offset is the cue's time less the scene's start at 5 s, held between 0 and the room left
    // in the scene. With a 12 s cue the room is 10 - 12, below zero, so 0 is sent. A difference of
    // 0.03 s from the synced offset gives an empty plan, while 0.06 s is sent.
    const Case cases[] = {
        {"0.2 s before the scene: outside", narrated(4.8, 2), {{}, {2}, {}}},
        {"0.04 s before: inside at 0", narrated(4.96, 2), {{{b, 0}}, {}, {}}},
        {"exactly 0.05 s before the end: outside", narrated(14.95, 2), {{}, {2}, {}}},
        {"7.5 s in, 4 s long: the room of 6 s", narrated(12.5, 4), {{{b, 6}}, {}, {}}},
        {"7.5 s in, 12 s long: no room, 0", narrated(12.5, 12), {{{b, 0}}, {}, {}}},
        {"3.03 against a synced 3.0: in step", narrated(8.03, 2, 3.0), {}},
        {"3.06 against a synced 3.0: sent", narrated(8.06, 2, 3.0), {{{b, 3.06}}, {}, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EditStudioFilm::narrationPlan(c.recipe, placements, lengths), c.expected) << c.name;

    // Scene B's clips split by another clip, its narration after the first part.
    EditRecipe split = narrated(9, 2);
    split.segments = {split.segments.at(0), EditRecipe::Segment{.file = QStringLiteral("b.png"), .end = 3,
                                                                .scene = QStringLiteral("sceneBBBB-2")},
                      EditRecipe::Segment{.file = QStringLiteral("x.png"), .end = 2},
                      EditRecipe::Segment{.file = QStringLiteral("b.png"), .end = 5,
                                          .scene = QStringLiteral("sceneBBBB-2")}};
    // Scene B now covers 5 to 8 s and 10 to 15 s. The cue at 9 s falls under x.png between them,
    // where one offset into the scene has no clear meaning.
    const QList<EditRecipe::Placement> splitPlacements{{0, 5}, {5, 3}, {8, 2}, {10, 5}};
    EXPECT_EQ(EditStudioFilm::narrationPlan(split, splitPlacements, lengths),
              (EditStudioFilm::NarrationPlan{{}, {}, {2}}));
    // No cue, or no placed clip: nothing.
    EXPECT_EQ(EditStudioFilm::narrationPlan(narrated(6, 2), {}, lengths), EditStudioFilm::NarrationPlan{});
}

TEST(EditStudioFilm, TakingTheFilmsTrimsRebuildsTheSceneAtItsPlace)
{
    // Scene A has clips at positions 2 and 4 with z.mp4 between them, and only the first of the
    // two has a look.
    EditRecipe recipe = recipeFrom(R"({"segments": [{"file": "x.mp4"}, {"file": "y.mp4"},
        {"file": "a.mp4", "scene": "A", "start": 2, "end": 3, "look": {"warmth": 0.1}}, {"file": "z.mp4"},
        {"file": "a.mp4", "scene": "A", "start": 5, "end": 7}, {"file": "b.mp4", "scene": "B", "end": 2}]})");
    EditStudioFilm::takeFilmCuts(recipe, {{QStringLiteral("A"), {{1, 4}, {6, 9}}},
                                          {QStringLiteral("B"), {}},
                                          {QStringLiteral("gone"), {{1, 2}}}});
    QStringList files;
    for (const auto &segment : recipe.segments)
        files.append(segment.file);
    // Both new clips of A stand where its first clip stood, and the old one after z.mp4 is gone.
    EXPECT_EQ(files, (QStringList{"x.mp4", "y.mp4", "a.mp4", "a.mp4", "z.mp4", "b.mp4"}));
    EXPECT_EQ(recipe.segments.at(2).start, 1);
    EXPECT_EQ(recipe.segments.at(2).end, 4);
    EXPECT_EQ(recipe.segments.at(3).start, 6);
    // The second new clip takes the look of the scene's first clip.
    EXPECT_EQ(recipe.segments.at(3).look, recipe.segments.at(2).look);
    // An empty trim list means the whole clip, so the end of 2 s that scene B had is cleared, not
    // kept.
    EXPECT_EQ(recipe.segments.at(5).start, std::nullopt);
    EXPECT_EQ(recipe.segments.at(5).end, std::nullopt);
    // The taken lists become the synced ones. The scene "gone" has no clip in the recipe and is
    // not recorded.
    const QMap<QString, QList<QList<double>>> synced{{QStringLiteral("A"), {{1, 4}, {6, 9}}},
                                                     {QStringLiteral("B"), {}}};
    EXPECT_EQ(recipe.syncedCuts, synced);
}

TEST(EditStudioFilm, NarrationTakenOrKept)
{
    EditRecipe taken = narrated(6, 2, 1.0);
    // The last argument gives the scenes' starts on the timeline; the scene "none" has neither a
    // start there nor a cue.
    EditStudioFilm::takeFilmNarration(taken, {{QStringLiteral("sceneBBBB-2"), 2.5}, {QStringLiteral("none"), 1}},
                                      {{QStringLiteral("sceneBBBB-2"), 5.0}});
    // Scene start 5.0 plus the film's offset 2.5.
    EXPECT_EQ(taken.audio->at(1).at, 7.5);
    EXPECT_EQ(taken.syncedNarration->value(QStringLiteral("sceneBBBB-2")).offset, 2.5);
    EXPECT_FALSE(taken.syncedNarration->contains(QStringLiteral("none")));

    EditRecipe kept = narrated(6, 2, 1.0);
    EditStudioFilm::keepMyVersion(kept, {{QStringLiteral("A"), {{1, 2}}}}, {{QStringLiteral("sceneBBBB-2"), 2.5}});
    EXPECT_EQ(kept.audio->at(1).at, 6);
    // The cue stays 1 s into its scene while the record now says 2.5, so the two differ by 1.5 s
    // and the kept position still counts as a change.
    EXPECT_EQ(kept.syncedNarration->value(QStringLiteral("sceneBBBB-2")).offset, 2.5);
    // The film's list is recorded even though this recipe has no clip of a scene A; no clip is
    // touched.
    EXPECT_EQ(kept.syncedCuts->value(QStringLiteral("A")), (QList<QList<double>>{{1, 2}}));
}

} // namespace
} // namespace tessary::editlab
