// Where new items go and how long items last: frame snapping, the free-track rule of each family (against a plain
// upward search on random recipes), the length rules, the media in use, the reach above the main track and cuts.

#include "Tessary/editlab/recipe/EditRecipePlacing.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace tessary::editlab {
namespace {

using test::recipeFrom;

// Checks the placing rules on recipes parsed from short project-file text: a time is snapped, a
// length worked out or a track picked, and the result compared with a tabled value. Lengths feed
// the track rules, since a layer or sound fills its lane from its start until its length runs out,
// so a changed length rule can also move expected tracks. The track search is compared with a
// slow, plain search over random spans as well. The remaining tests cover the files in use, the
// end of the content above the main track, cuts, and the file lengths a project stores.
const QHash<QString, QList<float>> kNoWaveforms;

TEST(EditRecipePlacing, TimesSnapDownToTheirFrame)
{
    struct Case {
        const char *recipe;
        double time;
        double expected;
    };
    // Time times rate is cut down to a whole frame: 1.0334 x 30 = 31.002 gives frame 31, and at 25
    // fps 25.835 gives frame 25, which is 1.0 s. A hair under a frame still counts as that frame:
    // 0.99999999 x 30 is 3e-7 short and gives 30, while 0.9999995 is 1.5e-5 short and drops to 29.
    // Without a rate 30 applies, rates of 0 and -5 act as 1, and a negative or NaN time becomes 0.
    const Case cases[] = {
        {R"({"segments": []})", 1.0334, 31.0 / 30},
        {R"({"segments": []})", 0.99999999, 1.0},
        {R"({"segments": []})", 0.9999995, 29.0 / 30},
        {R"({"segments": []})", -0.2, 0},
        {R"({"segments": []})", std::numeric_limits<double>::quiet_NaN(), 0},
        {R"({"segments": [], "output": {"width": 640}})", 1.0334, 31.0 / 30},
        {R"({"segments": [], "output": {"fps": 25}})", 1.0334, 1.0},
        {R"({"segments": [], "output": {"fps": 1}})", 2.7, 2},
        {R"({"segments": [], "output": {"fps": 0}})", 2.7, 2},
        {R"({"segments": [], "output": {"fps": -5}})", 2.7, 2},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(snappedTime(recipeFrom(c.recipe), c.time), c.expected) << c.recipe << " " << c.time;
}

TEST(EditRecipePlacing, LengthsOfLayersAndSounds)
{
    const QHash<QString, double> durations{{QStringLiteral("ten.mp4"), 10}, {QStringLiteral("v.wav"), 8}};
    struct LayerCase {
        const char *layer;
        double expected;
    };
    // Length is the used part of the file divided by a speed held between 0.1 and 8: (10 - 2) / 8
    // = 1 for speed 16, and 8 / 0.1 = 80 for speed 0.05. An out point past the file is cut to it,
    // a file of unknown length counts as 5 s (5 - 1 = 4), and an empty part still lasts 0.1 s.
    // That minimum does not raise a still's own duration of 0.02, and the still's suffix matches
    // in either case.
    const LayerCase layers[] = {
        {R"({"file": "ten.mp4", "at": 0, "start": 2, "speed": 16})", 1},
        {R"({"file": "ten.mp4", "at": 0, "start": 2, "speed": 0.05})", 80},
        {R"({"file": "ten.mp4", "at": 0, "start": 2, "end": 6, "speed": 2})", 2},
        {R"({"file": "ten.mp4", "at": 0, "end": 14})", 10},
        {R"({"file": "unknown.mp4", "at": 0, "start": 1})", 4},
        {R"({"file": "ten.mp4", "at": 0, "start": 10})", 0.1},
        {R"({"file": "p.PNG", "at": 0})", 5},
        {R"({"file": "p.png", "at": 0, "duration": 0.02})", 0.02},
    };
    for (const LayerCase &c : layers) {
        const EditRecipe recipe = recipeFrom(QByteArray(R"({"segments": [], "layers": [)") + c.layer + "]}");
        EXPECT_DOUBLE_EQ(layerLength(recipe.layers->at(0), durations), c.expected) << c.layer;
    }

    // A waveform stands for 50 values a second, so 250 values are 5 s. The one for v.wav would
    // give 1 s and disagrees with its 8 s duration on purpose: the cases below show that the
    // duration wins.
    const QHash<QString, QList<float>> waveforms{{QStringLiteral("w.wav"), QList<float>(250, 0.5f)},
        {QStringLiteral("v.wav"), QList<float>(50, 0.5f)}};
    struct CueCase {
        const char *cue;
        double expected;
    };
    // Sounds hold their speed between 0.25 and 4, a narrower range than layers: 8 / 4 = 2 for
    // speed 10, and 1 / 0.25 = 4 for speed 0.1. A sound with neither duration nor waveform gets
    // 0.1 s, not the 5 s of an unknown layer file.
    const CueCase cues[] = {
        {R"({"file": "w.wav", "at": 0})", 5},
        {R"({"file": "v.wav", "at": 0})", 8},
        {R"({"file": "v.wav", "at": 0, "start": 2, "speed": 2})", 3},
        {R"({"file": "v.wav", "at": 0, "speed": 10})", 2},
        {R"({"file": "v.wav", "at": 0, "end": 1, "speed": 0.1})", 4},
        {R"({"file": "none.wav", "at": 0})", 0.1},
    };
    for (const CueCase &c : cues) {
        const EditRecipe recipe = recipeFrom(QByteArray(R"({"segments": [], "audio": [)") + c.cue + "]}");
        EXPECT_DOUBLE_EQ(cueLength(recipe.audio->at(0), {durations, waveforms}), c.expected) << c.cue;
    }
}

TEST(EditRecipePlacing, FreeTracksPerFamily)
{
    const QHash<QString, double> durations{{QStringLiteral("two.wav"), 2}};
    const MediaLengths lengths{durations, kNoWaveforms};
    struct Case {
        const char *name;
        const char *recipe;
        std::function<qint64(const EditRecipe &)> track;
        qint64 expected;
    };
    // A conflict moves the item one track up until it fits, starting from the family's first track
    // or the one asked for. Touching items may overlap slightly: a title ending at 2.005 leaves
    // track 0 free for one starting at 2, one ending at 2.02 does not. Layers start from track 1,
    // which is also where a layer without a track counts, and a still at 0 blocks it until 5. A
    // sound without a track sits on a lane chosen by its role.
    const Case cases[] = {
        {"title on an empty timeline", R"({"segments": []})",
         [](const EditRecipe &r) { return freeTitleTrack(r, 1, 3, std::nullopt); }, 0},
        {"title at the same time", R"({"segments": [], "overlays": [{"text": "a", "start": 1, "duration": 3}]})",
         [](const EditRecipe &r) { return freeTitleTrack(r, 1, 3, std::nullopt); }, 1},
        {"title ending 0.005 s in", R"({"segments": [], "overlays": [{"text": "a", "start": 0, "duration": 2.005}]})",
         [](const EditRecipe &r) { return freeTitleTrack(r, 2, 3, std::nullopt); }, 0},
        {"title ending 0.02 s in", R"({"segments": [], "overlays": [{"text": "a", "start": 0, "duration": 2.02}]})",
         [](const EditRecipe &r) { return freeTitleTrack(r, 2, 3, std::nullopt); }, 1},
        {"captions left out",
         R"({"segments": [], "overlays": [{"text": "c", "start": 0, "duration": 9, "kind": "caption"}]})",
         [](const EditRecipe &r) { return freeTitleTrack(r, 1, 3, std::nullopt); }, 0},
        {"effect asked for busy 2",
         R"({"segments": [], "effects": [{"kind": "x", "at": 0, "duration": 5, "track": 2}]})",
         [](const EditRecipe &r) { return freeEffectTrack(r, 1, 3, 2); }, 3},
        {"effect asked for free 2 above busy 0",
         R"({"segments": [], "effects": [{"kind": "x", "at": 0, "duration": 5}]})",
         [](const EditRecipe &r) { return freeEffectTrack(r, 1, 3, 2); }, 2},
        {"adjustment over busy 0 and 1",
         R"({"segments": [], "adjustments": [{"at": 0, "duration": 5, "look": {}},
             {"at": 2, "duration": 5, "look": {}, "track": 1}]})",
         [](const EditRecipe &r) { return freeAdjustmentTrack(r, 1, 3, std::nullopt); }, 2},
        {"layer from 1 over a layer without track",
         R"({"segments": [], "layers": [{"file": "p.png", "at": 0}]})",
         [](const EditRecipe &r) { return freeLayerTrack(r, {}, 4, 5); }, 2},
        {"layer after a still ends", R"({"segments": [], "layers": [{"file": "p.png", "at": 0}]})",
         [](const EditRecipe &r) { return freeLayerTrack(r, {}, 5, 5); }, 1},
        {"sound over 4-6 on lane 0",
         R"({"segments": [], "audio": [{"file": "two.wav", "at": 4, "track": 0}]})",
         [&lengths](const EditRecipe &r) { return freeSoundLane(r, lengths, 5, 2); }, 1},
        {"sound after a cue ending 5.005",
         R"({"segments": [], "audio": [{"file": "two.wav", "at": 3.005, "track": 0}]})",
         [&lengths](const EditRecipe &r) { return freeSoundLane(r, lengths, 5, 2); }, 0},
        {"an sfx cue without track sits on lane 1",
         R"({"segments": [], "audio": [{"file": "two.wav", "at": 5, "role": "sfx"}]})",
         [&lengths](const EditRecipe &r) { return freeSoundLane(r, lengths, 5, 2); }, 0},
        {"a voice cue without track sits on lane 0",
         R"({"segments": [], "audio": [{"file": "two.wav", "at": 5, "role": "voice"}]})",
         [&lengths](const EditRecipe &r) { return freeSoundLane(r, lengths, 5, 2); }, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.track(recipeFrom(c.recipe)), c.expected) << c.name;
}

// The rule as first stated: from the start track upward, the first track no span conflicts with.
qint64 plainUpwardSearch(const QList<LaneSpan> &spans, double at, double length, qint64 track)
{
    // Both ends of the new item are drawn in by the tolerance before the overlap test, so items
    // that merely touch, or overlap by less than that, can share a track.
    const auto conflicts = [&](qint64 k) {
        return std::any_of(spans.cbegin(), spans.cend(), [&](const LaneSpan &span) {
            return span.track == k && at + length - kFreeTrackTolerance > span.start
                && at + kFreeTrackTolerance < span.end;
        });
    };
    // This ends because the spans are finite: the track above the highest busy one has no
    // conflict.
    while (conflicts(track))
        ++track;
    return track;
}

TEST(EditRecipePlacing, LowestFreeTrackAgreesWithAnUpwardSearch)
{
    // The fixed seed repeats the same rounds on each run of a given build, so a failing round
    // number can be reproduced.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> trackOf(-2, 8);
    std::uniform_int_distribution<int> tenths(0, 100);
    std::uniform_int_distribution<int> count(0, 40);
    for (int round = 0; round < 2000; ++round) {
        QList<LaneSpan> spans;
        for (int i = count(random); i > 0; --i) {
            const double start = tenths(random) / 10.0;
            // Starts and lengths fall on a coarse grid, so spans that touch exactly, share a start
            // or have no length turn up often. Tracks begin at -2, which puts some spans and start
            // tracks below zero.
            spans.append({trackOf(random), start, start + tenths(random) / 20.0});
        }
        const double at = tenths(random) / 10.0;
        // The added 0.1 keeps the new item's length above zero, between 0.1 and 5.1 s.
        const double length = tenths(random) / 20.0 + 0.1;
        const qint64 startTrack = trackOf(random);
        ASSERT_EQ(lowestFreeTrack(spans, at, length, startTrack), plainUpwardSearch(spans, at, length, startTrack))
            << "round " << round;
    }

    // Thousands of busy tracks in a row cost one pass.
    QList<LaneSpan> stacked;
    // Tracks 0 to 19999 are all busy from 0 to 10 s, so an item from 1 to 4 s first fits on track
    // 20000. The plain search would go through the span list again for each track it tries.
    for (qint64 track = 0; track < 20000; ++track)
        stacked.append({track, 0, 10});
    EXPECT_EQ(lowestFreeTrack(stacked, 1, 3, 0), 20000);
}

TEST(EditRecipePlacing, MediaInUseReachAndCuts)
{
    // The names repeat across families: b.mp4 is both a segment and a layer, and the music is a
    // file already in the media list.
    const EditRecipe recipe = recipeFrom(R"({"media": ["m.png", "a.mp4"],
        "segments": [{"file": "a.mp4"}, {"file": "b.mp4"}, {"file": "a.mp4"}],
        "layers": [{"file": "l.mov", "at": 0}, {"file": "b.mp4", "at": 0}],
        "audio": [{"file": "v.wav", "at": 0}], "music": {"file": "m.png"}})");
    // The media list comes first in its own order, then files not yet seen from segments, layers
    // and audio, with repeats dropped. The parentheses keep the macro from splitting the braced
    // list at its commas.
    EXPECT_EQ(mediaFiles(recipe), (QList<QString>{QStringLiteral("m.png"), QStringLiteral("a.mp4"),
                                      QStringLiteral("b.mp4"), QStringLiteral("l.mov"), QStringLiteral("v.wav")}));
    EXPECT_TRUE(mediaFiles(recipeFrom(R"({"segments": []})")).isEmpty());

    const QHash<QString, double> none;
    // Segments and music do not count towards this end, so a recipe with nothing else gives 0.
    EXPECT_EQ(contentEnd(recipeFrom(R"({"segments": [{"file": "a.mp4"}], "music": {"file": "m.mp3"}})"),
                         {none, kNoWaveforms}),
              0);
    // The latest end wins, not the last record: the title ends at 10 + 3 = 13, the effect at 5.
    EXPECT_EQ(contentEnd(recipeFrom(R"({"segments": [], "overlays": [{"text": "t", "start": 10, "duration": 3}],
                                        "effects": [{"kind": "x", "at": 2, "duration": 3}]})"),
                         {none, kNoWaveforms}),
              13);
    // The layer has no duration, so the 5 s of a still applies: 2 + 5 = 7, past the adjustment's
    // end at 4.
    EXPECT_EQ(contentEnd(recipeFrom(R"({"segments": [], "layers": [{"file": "p.png", "at": 2}],
                                        "adjustments": [{"at": 1, "duration": 3, "look": {}}]})"),
                         {none, kNoWaveforms}),
              7);

    using Placements = QList<EditRecipe::Placement>;
    // Three clips of 4 s end to end, given as start and length, with cuts at 4 and 8 and midpoints
    // at 2, 6 and 10.
    const Placements three{{0, 4}, {4, 4}, {8, 4}};
    // The index counts the midpoints that lie before the time: 7 is past 2 and 6, giving 2.
    // Exactly on a midpoint, as at 6, the new clip goes in front, and a time past the end appends.
    EXPECT_EQ(insertionIndexAt(three, 7), 2);
    EXPECT_EQ(insertionIndexAt(three, 6), 1);
    EXPECT_EQ(insertionIndexAt(three, 0), 0);
    EXPECT_EQ(insertionIndexAt(three, 99), 3);
    // A cut is named by the clip on its left. 6 is equally far from 4 and 8 and takes the earlier
    // one; one clip or none has no cut, which is nullopt and not index 0.
    EXPECT_EQ(nearestCut(three, 6), std::optional<qsizetype>(0));
    EXPECT_EQ(nearestCut(three, 6.01), std::optional<qsizetype>(1));
    EXPECT_EQ(nearestCut(three, 100), std::optional<qsizetype>(1));
    EXPECT_EQ(nearestCut(Placements{{0, 4}}, 3), std::nullopt);
    EXPECT_EQ(nearestCut(Placements{}, 3), std::nullopt);
}

// The lengths a project keeps of its files: read and written back, left out of equality (two recipes that differ only
// in them are the same film), moved with the paths they are kept under, and what a missing file is taken to last.
TEST(EditRecipePlacing, TheFilesLengthsAreKeptApartFromTheFilm)
{
    const EditRecipe kept = recipeFrom(R"({"segments": [{"file": "a.mp4"}, {"file": "gone.mp4", "end": 12}],
        "audio": [{"file": "lost.wav", "at": 0, "end": 8}], "mediaLengths": {"a.mp4": 4.5, "kept.mp4": 7.25}})");
    ASSERT_TRUE(kept.mediaLengths);
    EXPECT_EQ(*kept.mediaLengths,
              (QMap<QString, double>{{QStringLiteral("a.mp4"), 4.5}, {QStringLiteral("kept.mp4"), 7.25}}));
    // Compared member by member, since comparing whole recipes would not notice lost lengths.
    EXPECT_EQ(EditRecipe::fromProjectFile(kept.projectFileBytes()).mediaLengths, kept.mediaLengths);
    EditRecipe without = kept;
    without.mediaLengths.reset();
    EXPECT_EQ(without, kept);
    EXPECT_FALSE(without.projectFileBytes().contains("mediaLengths"));

    // The order of choice is the stored length, then the out point asked of the file in a segment
    // or sound, then 5 s.
    const struct {
        const char *path;
        double length;
    } missing[] = {
        {"kept.mp4", 7.25}, // the length kept for it
        {"gone.mp4", 12},   // none kept: the furthest out point asked of it
        {"lost.wav", 8},
        {"never.mp4", 5},   // nothing asked: 5 s
    };
    for (const auto &each : missing)
        EXPECT_EQ(missingMediaLength(kept, QString::fromLatin1(each.path)), each.length) << each.path;

    EditRecipe moved = kept;
    // The return type is spelled out because, with Qt's string builder switched on, the + yields
    // an unfinished expression that refers to its operands instead of a QString.
    rewriteRecipePaths(moved, [](const QString &path) -> QString { return QStringLiteral("../Trip/") + path; });
    // The key is moved, not copied: the length is found under the new path and the old one is
    // gone.
    EXPECT_EQ(moved.mediaLengths->value(QStringLiteral("../Trip/kept.mp4")), 7.25);
    EXPECT_FALSE(moved.mediaLengths->contains(QStringLiteral("kept.mp4")));
}

} // namespace
} // namespace tessary::editlab
