// The commands on the selection and the playhead: delete one or many, copy and paste, the split target and the
// splits and trims at the playhead, reorder, seek and extracting a clip's sound.

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using Selection = EditLabSelection;

// Each test builds a document from a few project JSON members, puts the selection and playhead
// where a command needs them, runs the command, and reads the outcome from the recipe, the
// selection and the history size. The members go between one pair of braces, so a test can append
// overlays or effects to the shared stills. Videos and sounds have no length until
// setSourceDuration supplies one, so tests that depend on their length make that call before the
// command.
EditRecipe cuttingRecipe(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// Three stills of 4 s: placements 0-4, 4-8 and 8-12.
constexpr char kThreeStills[] =
    R"("segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}, {"file": "c.png", "end": 4}])";

// Moves the playhead without the preview's help.
void putPlayhead(EditLabDocument &document, double seconds)
{
    document.seek(seconds);
    // The comparison is exact because seek keeps a time inside the project unchanged, so a time
    // past the end, which seek would limit, fails here. A failed ASSERT leaves only this helper,
    // and the calling test runs on.
    ASSERT_EQ(document.currentTime(), seconds);
}

// Deleting several clips together keeps the first of them, so the project is not emptied by one
// command, while a clip selected alone can go even when it is the last. The three-clip deletion is
// a single history step.
TEST(EditLabDocumentCutting, DeletingOneOrManyItems)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(kThreeStills));
    document->selectItems({Selection::segment(0), Selection::segment(1), Selection::segment(2)});
    document->deleteSelection();
    ASSERT_EQ(document->recipe().segments.size(), 1);
    EXPECT_EQ(document->recipe().segments.at(0).file, QStringLiteral("a.png"));
    EXPECT_EQ(document->selection(), Selection::project());
    EXPECT_TRUE(document->also().isEmpty());
    EXPECT_EQ(document->historySize(), 1);

    // Alone, the only clip goes.
    document->setSelection(Selection::segment(0));
    document->deleteSelection();
    EXPECT_TRUE(document->recipe().segments.isEmpty());

    auto withTransition = rig.make(cuttingRecipe(R"("segments": [{"file": "a.png", "transition": {"kind": "wipe"}},
        {"file": "b.png"}], "music": {"file": "m.mp3"})"));
    withTransition->setSelection(Selection::transition(0));
    withTransition->deleteSelection();
    EXPECT_EQ(withTransition->recipe().segments.at(0).transition, std::nullopt);
    // The transition's selection stays valid after its deletion because it names the clip that
    // carried it, and that clip is still there. Deleted music leaves nothing to point at, so the
    // selection falls back to the project.
    EXPECT_EQ(withTransition->selection(), Selection::transition(0));

    withTransition->setSelection(Selection::project());
    // The steps are counted first because the transition's deletion is already in the history;
    // deleting with the project selected must add none.
    const qsizetype steps = withTransition->historySize();
    withTransition->deleteSelection();
    EXPECT_EQ(withTransition->historySize(), steps);

    withTransition->setSelection(Selection::music());
    withTransition->deleteSelection();
    EXPECT_EQ(withTransition->recipe().music, std::nullopt);
    EXPECT_EQ(withTransition->selection(), Selection::project());
}

// A transition, the project and the music cannot be copied, and trying must leave the earlier copy
// in place. The overlay is copied first so that a cleared or replaced clipboard would show.
TEST(EditLabDocumentCutting, CopyTakesOnlyItems)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(R"("segments": [{"file": "a.png"}, {"file": "b.png"}],
        "music": {"file": "m.mp3"}, "overlays": [{"text": "t", "start": 1, "duration": 2}])"));
    document->setSelection(Selection::overlay(0));
    document->copySelection();
    ASSERT_TRUE(document->clipboard().has_value());
    for (const Selection &uncopied : {Selection::transition(0), Selection::project(), Selection::music()}) {
        document->setSelection(uncopied);
        document->copySelection();
        EXPECT_TRUE(std::holds_alternative<EditRecipe::Overlay>(*document->clipboard()));
    }
}

TEST(EditLabDocumentCutting, PastePlacesEachKind)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(QByteArray(kThreeStills) + R"(,
        "overlays": [{"text": "busy", "start": 6, "duration": 3},
                     {"text": "cap", "start": 0, "duration": 1, "kind": "caption", "track": 3}],
        "effects": [{"kind": "x", "at": 6, "duration": 3, "track": 1}])"));

    // A clip after the selected clip 2, then by middles with a title selected and the playhead at 7 s.
    document->setClipboard(EditRecipe::Segment{.file = QStringLiteral("p.png")});
    document->setSelection(Selection::segment(2));
    document->paste(std::nullopt);
    EXPECT_EQ(document->recipe().segments.at(3).file, QStringLiteral("p.png"));
    EXPECT_EQ(document->selection(), Selection::segment(3));
    // The stills' middles are at 2, 6 and 10 s. The playhead at 7 s is past two of them, so the
    // clip goes in at index 2, although 7 s itself lies inside the clip at index 1.
    putPlayhead(*document, 7);
    document->setSelection(Selection::overlay(0));
    document->paste(std::nullopt);
    EXPECT_EQ(document->recipe().segments.at(2).file, QStringLiteral("p.png"));
    EXPECT_EQ(document->selection(), Selection::segment(2));

    // A caption keeps its track; a title onto busy track 0 goes to 1; twice is two copies.
    document->setSelection(Selection::overlay(1));
    document->copySelection();
    document->paste(6.5);
    EXPECT_EQ(document->recipe().overlays->at(2).track, 3);
    EXPECT_EQ(document->recipe().overlays->at(2).start, 6.5);
    // The title would cover 6.5 to 8.5 s, which meets the busy title at 6 to 9 s on track 0. Track
    // 1 is free for it, since the effect on track 1 does not count against overlays. The second
    // copy then finds 0 and 1 taken and goes to 2.
    document->setClipboard(EditRecipe::Overlay{.text = QStringLiteral("new"), .duration = 2});
    document->paste(6.5);
    document->paste(6.5);
    EXPECT_EQ(document->recipe().overlays->at(3).track, 1);
    EXPECT_EQ(document->recipe().overlays->at(4).track, 2);
    EXPECT_EQ(document->selection(), Selection::overlay(4));

    // An effect keeps its track even where another effect is.
    document->setClipboard(EditRecipe::Effect{.kind = QStringLiteral("y"), .at = 0, .duration = 3, .track = 1});
    document->paste(7);
    // The pasted time replaces the copied one, so at becomes 7 while the duration stays 3. The
    // effect already at 6 to 9 s on the same track does not move it.
    EXPECT_EQ(document->recipe().effects->at(1), (EditRecipe::Effect{QStringLiteral("y"), 7, 3, std::nullopt, 1}));
    EXPECT_EQ(document->selection(), Selection::effect(1));

    // Sounds and layers take a free lane.
    document->setClipboard(EditRecipe::Layer{.file = QStringLiteral("l.png"), .at = 0, .duration = 2, .track = 4});
    document->paste(1);
    document->paste(2);
    EXPECT_EQ(document->recipe().layers->at(0).track, 1);
    EXPECT_EQ(document->recipe().layers->at(1).track, 2);
    document->setClipboard(EditRecipe::AudioCue{.file = QStringLiteral("v.wav"), .at = 0, .track = 7});
    document->paste(1);
    // Sound lanes count from 0, unlike those of layers, and the copied track 7 is not kept.
    EXPECT_EQ(document->recipe().audio->at(0).track, 0);
    EXPECT_EQ(document->recipe().audio->at(0).at, 1);
}

TEST(EditLabDocumentCutting, SplitTargetAndSplitsAtThePlayhead)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(R"("segments": [{"file": "s.png", "end": 10},
        {"file": "c.mp4", "start": 1, "speed": 2}],
        "overlays": [{"text": "t", "start": 2, "duration": 3}])"));
    // With 21 s of source, an in point of 1 and speed 2, the video lasts (21 - 1) / 2 = 10 s and
    // lies at 10 to 20 s. Without the length it would have no placement to split.
    document->setSourceDuration(QStringLiteral("c.mp4"), 21);
    ASSERT_EQ(document->placements().size(), 2);

    document->setSelection(Selection::overlay(0));
    putPlayhead(*document, 2.04);
    // The title starts at 2 s, only 0.04 s before the playhead, too close to split. The target
    // falls back to the clip under the playhead instead of giving up.
    EXPECT_EQ(document->splitTarget(), Selection::segment(0));
    putPlayhead(*document, 3);
    EXPECT_EQ(document->splitTarget(), Selection::overlay(0));
    document->splitAtPlayhead();
    // The title covers 2 to 5 s, so a cut at 3 s leaves 1 s before it and 2 s after. The later
    // piece becomes the selection.
    EXPECT_EQ(document->recipe().overlays->at(0).duration, 1);
    EXPECT_EQ(document->recipe().overlays->at(1).start, 3);
    EXPECT_EQ(document->recipe().overlays->at(1).duration, 2);
    EXPECT_EQ(document->selection(), Selection::overlay(1));

    // The clip placed at 10 s, in point 1, speed 2: at 12 s the source time is 5 s.
    document->setSelection(Selection::project());
    putPlayhead(*document, 12);
    document->splitAtPlayhead();
    // The playhead is 2 s into the placed clip, and speed 2 makes that 4 s of source, so the cut
    // is at 1 + 4 = 5. Both pieces share that time, which keeps the source continuous across the
    // cut.
    EXPECT_EQ(document->recipe().segments.at(1).end, 5);
    EXPECT_EQ(document->recipe().segments.at(2).start, 5);
    EXPECT_EQ(document->selection(), Selection::segment(2));
    // A second split within the second is a step of its own.
    putPlayhead(*document, 14);
    document->splitAtPlayhead();
    EXPECT_EQ(document->historySize(), 3);

    // Within 0.05 s of an edge nothing splits.
    putPlayhead(*document, 10.03);
    EXPECT_EQ(document->splitTarget(), std::nullopt);
}

// The cue asks for speed 10 but is cut as if it ran at 4: the playhead is 1 s after its start at 2
// s, and the source cut is expected at 4, not 10. Splitting with the raw speed would put the cut
// at the wrong sound.
TEST(EditLabDocumentCutting, SoundsSplitAtTheirLimitedSpeed)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(R"("segments": [{"file": "s.png", "end": 20}],
        "audio": [{"file": "v.wav", "at": 2, "speed": 10}])"));
    document->setSourceDuration(QStringLiteral("v.wav"), 40);
    document->setSelection(Selection::cue(0));
    putPlayhead(*document, 3);
    document->splitAtPlayhead();
    EXPECT_EQ(document->recipe().audio->at(0).end, 4);
    EXPECT_EQ(document->recipe().audio->at(1).start, 4);
    EXPECT_EQ(document->recipe().audio->at(1).at, 3);
}

TEST(EditLabDocumentCutting, TrimsToThePlayhead)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(R"("segments": [{"file": "s.png", "end": 4},
        {"file": "c.mp4", "start": 1}], "layers": [{"file": "p.png", "at": 1}])"));
    document->setSourceDuration(QStringLiteral("c.mp4"), 11);

    // The clip lies at 4-14 from its in point 1: trimming its start at 6 s cuts 2 s and takes the playhead back.
    putPlayhead(*document, 6);
    document->trimToPlayhead(true);
    // The playhead is 2 s into the clip, so the in point goes from 1 to 3. Clips follow one
    // another without a gap, so this one still starts at 4 s, and the playhead moves there to stay
    // on the same source frame.
    EXPECT_EQ(document->recipe().segments.at(1).start, 3);
    EXPECT_EQ(document->currentTime(), 4);
    putPlayhead(*document, 8);
    document->trimToPlayhead(false);
    // The clip now starts at 4 s from source time 3, so the playhead at 8 s gives the out point 3
    // + 4 = 7. The start does not move, so neither does the playhead.
    EXPECT_EQ(document->recipe().segments.at(1).end, 7);
    EXPECT_EQ(document->currentTime(), 8);

    document->setSelection(Selection::layer(0));
    putPlayhead(*document, 2);
    document->trimToPlayhead(true);
    // A layer is placed freely, so trimming its start moves it instead of pulling it back. It had
    // no duration written; cutting 1 s from the front writes the remaining 4 s, so its end stays
    // at 6 s.
    EXPECT_EQ(document->recipe().layers->at(0).at, 2);
    EXPECT_EQ(document->recipe().layers->at(0).duration, 4);
    putPlayhead(*document, 3);
    document->trimToPlayhead(false);
    EXPECT_EQ(document->recipe().layers->at(0).duration, 1);
    EXPECT_EQ(document->selection(), Selection::layer(0));
}

TEST(EditLabDocumentCutting, ReorderAndSeek)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(kThreeStills));
    // A move onto the same index and a move from an index that does not exist both do nothing and
    // leave no history step.
    document->reorderSegment(1, 1);
    document->reorderSegment(5, 0);
    EXPECT_EQ(document->historySize(), 0);
    // The target index is limited to the last place, so 99 puts the first clip at index 2, and the
    // selection follows it there.
    document->reorderSegment(0, 99);
    EXPECT_EQ(document->recipe().segments.at(2).file, QStringLiteral("a.png"));
    EXPECT_EQ(document->selection(), Selection::segment(2));

    struct Case {
        double asked;
        double expected;
    };
    // Times outside 0 to 12 s are limited to the nearer end, and not-a-number becomes 0, so it
    // never reaches the playhead or the preview. The pending scrub is set again in each round
    // because every seek has to clear it.
    for (const Case c : {Case{-3, 0}, Case{99, 12}, Case{std::numeric_limits<double>::quiet_NaN(), 0}, Case{5, 5}}) {
        document->setScrubPending(7);
        document->seek(c.asked);
        EXPECT_EQ(document->currentTime(), c.expected) << c.asked;
        EXPECT_EQ(document->scrubPending(), std::nullopt);
        EXPECT_EQ(rig.preview->seeks.last(), std::make_pair(c.expected, 0.0)) << c.asked;
    }
    // The preview is asked for the nearest 1/600 s step, exactly.
    document->seek(1.0001);
    EXPECT_EQ(document->currentTime(), 1.0001);
    // The document keeps the asked time while the preview gets a rounded one: 1.0001 × 600 =
    // 600.06, which rounds to step 600, that is 1.0 s.
    EXPECT_EQ(rig.preview->seeks.last(), std::make_pair(1.0, 0.0));
}

TEST(EditLabDocumentCutting, ExtractedSoundGoesToAFreeLane)
{
    DocumentRig rig;
    auto document = rig.make(cuttingRecipe(R"("segments": [{"file": "s.png", "end": 4},
        {"file": "c.mp4", "gainDB": -2, "mute": true}],
        "audio": [{"file": "v.wav", "at": 5, "role": "voice"}])"));
    document->setSourceDuration(QStringLiteral("c.mp4"), 6);
    document->setSourceDuration(QStringLiteral("v.wav"), 2);
    document->extractAudio(1);
    ASSERT_EQ(document->recipe().audio->size(), 2);
    // The video lies at 4 to 10 s and the voice at 5 to 7 s on lane 0, so the extracted sound
    // starts with its clip at 4 s on lane 1. It takes over the clip's gain, and the clip stays
    // muted.
    EXPECT_EQ(document->recipe().audio->at(1),
              (EditRecipe::AudioCue{.file = QStringLiteral("c.mp4"), .at = 4, .gainDB = -2, .track = 1}));
    EXPECT_EQ(document->recipe().segments.at(1).mute, true);
    EXPECT_EQ(document->selection(), Selection::cue(1));

    // No placement yet: nothing.
    auto unplaced = rig.make(cuttingRecipe(R"("segments": [{"file": "u.mp4"}])"));
    unplaced->extractAudio(0);
    // The project has one clip, so index 3 is out of range and must be ignored as quietly as the
    // unplaced clip.
    unplaced->extractAudio(3);
    EXPECT_EQ(unplaced->historySize(), 0);
}

} // namespace
} // namespace tessary::editlab
