// The commands that add media and items, on a live document: import and the first save, drop routing, clips on
// the main track, titles and sounds on free lanes, transitions and what each command selects.

#include "Tessary/editlab/folders/FolderAccess.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using test::MediaRig;

// Runs the document's adding commands and checks three things after each: what the recipe now
// holds, what is selected and how many history steps were made. Tests that read media use
// MediaRig, whose recorded reads and folder requests show what the document asked of the outside;
// the others use the lighter DocumentRig. Commands that may read files or ask for a folder are
// coroutines, so each is waited for before anything is checked. Lengths are often set by hand
// first, because the choice of place or lane depends on them.
EditRecipe commandsRecipe(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// A document whose three 4 s clips lie at 0-4, 4-8 and 8-12.
std::unique_ptr<EditLabDocument> threeClipDocument(const MediaRig &rig, const QString &projectFile)
{
    auto document = rig.makeWithMedia(
        commandsRecipe(R"("segments": [{"file": "a.mp4"}, {"file": "b.mp4"}, {"file": "c.mp4"}])"), projectFile);
    // The clips name no end, so their length is that of their source. These calls supply it;
    // without them the places at 0, 4 and 8 would not be known.
    for (const char *file : {"a.mp4", "b.mp4", "c.mp4"})
        document->setSourceDuration(QString::fromLatin1(file), 4);
    return document;
}

// Follows one import from start to finish, then repeats it, and last tries one with nothing usable
// in it. The upper-case ending of the clip also checks that file kinds are told apart without
// regard to case.
TEST(EditLabDocumentCommands, ImportKeepsMediaOnceAndNamesANewProjectAfterItsFirstClip)
{
    MediaRig rig;
    const QString footage = rig.path(QStringLiteral("Beach"));
    QDir().mkpath(footage);
    QFile clip(footage + QStringLiteral("/clip.MOV"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    auto document = rig.makeWithMedia(EditRecipe());
    const QList<QString> files{footage + QStringLiteral("/notes.txt"), footage + QStringLiteral("/clip.MOV")};
    // Waiting runs the event loop until the import is done. Without it the checks below would look
    // at a half-finished import.
    QCoro::waitFor(document->importMedia(files));

    EXPECT_EQ(document->recipePath(), QDir(rig.studio).filePath(QStringLiteral("clip.editlab.json")))
        << "named after the clip, not its folder";
    ASSERT_TRUE(document->recipe().media.has_value());
    // The clip lies outside the studio folder where the project was saved, so it is stored by its
    // whole path. The text file listed before it is left out.
    EXPECT_EQ(*document->recipe().media, QList<QString>{footage + QStringLiteral("/clip.MOV")});
    // A single read, for the clip, shows that the text file was dropped before any media was read.
    EXPECT_EQ(rig.readers->durationReads, QStringList{footage + QStringLiteral("/clip.MOV")});
    // Access to the imported file itself is kept.
    EXPECT_TRUE(readFolderRecords(*rig.folders->defaults).contains(footage + QStringLiteral("/clip.MOV")));
    // Importing only fills the media list; nothing is put on the main track and nothing new is
    // selected.
    EXPECT_TRUE(document->recipe().segments.isEmpty());
    EXPECT_EQ(document->selection(), EditLabSelection::project());

    const qsizetype steps = document->historySize();
    QCoro::waitFor(document->importMedia(files));
    EXPECT_EQ(document->recipe().media->size(), 1);
    // Files already in the list add no second entry and no empty undo step.
    EXPECT_EQ(document->historySize(), steps);

    // Text files alone change nothing, and ask for nothing.
    MediaRig other;
    auto untouched = other.makeWithMedia(EditRecipe());
    QCoro::waitFor(untouched->importMedia({footage + QStringLiteral("/notes.txt")}));
    EXPECT_TRUE(untouched->recipePath().isEmpty());
    // The files are sorted out before the folder question, so the user is not asked to choose a
    // place for an import that brings nothing.
    EXPECT_TRUE(other.chooser->requests.isEmpty());
    EXPECT_EQ(untouched->historySize(), 0);
}

TEST(EditLabDocumentCommands, ImportGoesOnWhenTheStudioFolderIsDeclined)
{
    // With this argument the rig's folder request is declined, so the document stays without a
    // file of its own.
    MediaRig rig(true);
    auto document = rig.makeWithMedia(EditRecipe());
    QCoro::waitFor(document->importMedia({rig.path(QStringLiteral("in/a.mp4"))}));
    EXPECT_TRUE(document->recipePath().isEmpty());
    // Without a file, paths are stored whole.
    EXPECT_EQ(document->recipe().media, QList<QString>{rig.path(QStringLiteral("in/a.mp4"))});
}

// The kind of the file picks its place: a sound becomes a cue, a picture a layer, a video a clip
// on the main track. The flag for an upper track turns a video into a layer instead. The checks
// build on each other, since every drop changes the same document.
TEST(EditLabDocumentCommands, DropsGoWhereTheirKindBelongs)
{
    MediaRig rig;
    const QString project = rig.path(QStringLiteral("P/film.editlab.json"));
    auto document = threeClipDocument(rig, project);

    QCoro::waitFor(document->dropFiles(QStringLiteral("boom.wav"), 2.0, false, std::nullopt));
    ASSERT_TRUE(document->recipe().audio.has_value());
    // A dropped sound counts as an effect sound, not as voice or music, and takes the first lane.
    EXPECT_EQ(document->recipe().audio->at(0),
              (EditRecipe::AudioCue{.file = QStringLiteral("boom.wav"), .at = 2, .role = QStringLiteral("sfx"),
                                    .track = 0}));
    EXPECT_EQ(document->selection(), EditLabSelection::cue(0));

    QCoro::waitFor(document->dropFiles(QStringLiteral("photo.jpg"), 1.0, false, std::nullopt));
    ASSERT_TRUE(document->recipe().layers.has_value());
    // A picture has no length of its own and so gets 5 s. It also starts at half size, so that it
    // does not hide the clip beneath it.
    EXPECT_EQ(document->recipe().layers->at(0),
              (EditRecipe::Layer{.file = QStringLiteral("photo.jpg"), .at = 1, .duration = 5, .track = 1,
                                 .transform = EditRecipe::Transform{.scale = 0.5}}));
    EXPECT_EQ(document->selection(), EditLabSelection::layer(0));

    // A clip at 7 s: the middles at 2 and 6 lie before it, 10 does not.
    QCoro::waitFor(document->dropFiles(QStringLiteral("new.mp4"), 7.0, false, std::nullopt));
    EXPECT_EQ(document->recipe().segments.at(2).file, QStringLiteral("new.mp4"));
    EXPECT_EQ(document->recipe().segments.at(2).role, QStringLiteral("voice"));
    EXPECT_EQ(document->selection(), EditLabSelection::segment(2));

    // A clip meant for an upper track is a layer; without a time it lands at the playhead (0 here).
    QCoro::waitFor(document->dropFiles(QStringLiteral("up.mp4"), std::nullopt, true, std::nullopt));
    EXPECT_EQ(document->recipe().layers->at(1).file, QStringLiteral("up.mp4"));
    EXPECT_EQ(document->recipe().layers->at(1).at, 0);
    // A video layer leaves its duration open, unlike the picture above, because its source has a
    // length.
    EXPECT_EQ(document->recipe().layers->at(1).duration, std::nullopt);
    // Media is listed in the order of the drops. The three clips from the recipe are not in it,
    // since they were never added by a command.
    EXPECT_EQ(document->recipe().media,
              (QList<QString>{QStringLiteral("boom.wav"), QStringLiteral("photo.jpg"), QStringLiteral("new.mp4"),
                              QStringLiteral("up.mp4")}));
}

TEST(EditLabDocumentCommands, ClipsGoOnTheMainTrackAndTheLastIsSelected)
{
    MediaRig rig;
    auto document = threeClipDocument(rig, rig.path(QStringLiteral("film.editlab.json")));
    const QList<QString> files{rig.path(QStringLiteral("x.mp4")), rig.path(QStringLiteral("s.png")),
                               rig.path(QStringLiteral("y.m4v"))};
    // The number is a position among the clips and not a time. Ten is beyond the three clips there
    // are, so it is brought back to 3 and the new ones go at the end, in the order given.
    QCoro::waitFor(document->insertClips(files, 10));
    ASSERT_EQ(document->recipe().segments.size(), 5);
    EXPECT_EQ(document->recipe().segments.at(3).file, QStringLiteral("x.mp4"));
    EXPECT_EQ(document->recipe().segments.at(4).file, QStringLiteral("y.m4v"));
    // The picture in the middle of the list is skipped, so the last clip added is at index 4, and
    // both clips together make one step.
    EXPECT_EQ(document->selection(), EditLabSelection::segment(4));
    EXPECT_EQ(document->historySize(), 1);
    EXPECT_EQ(rig.readers->durationReads, (QStringList{files.at(0), files.at(2)}));

    QCoro::waitFor(document->insertClips({rig.path(QStringLiteral("z.mov"))}, 1));
    // Position 1 puts the clip between the first and the second, and the selection follows it
    // there.
    EXPECT_EQ(document->recipe().segments.at(1).file, QStringLiteral("z.mov"));
    EXPECT_EQ(document->selection(), EditLabSelection::segment(1));

    QCoro::waitFor(document->insertClips({rig.path(QStringLiteral("only.png"))}, 0));
    // A list with pictures alone leaves no clip to insert, so the count stays at the two earlier
    // steps.
    EXPECT_EQ(document->historySize(), 2);
}

// Each kind counts its own lanes: an item avoids only those of its kind that overlap it in time.
// Start times are also brought onto the frame grid and kept from going below zero.
TEST(EditLabDocumentCommands, TitlesEffectsAndSoundsTakeFreeLanes)
{
    DocumentRig rig;
    auto document = rig.make(commandsRecipe(R"("segments": [],
        "overlays": [{"text": "c", "start": 0, "duration": 9, "kind": "caption"}],
        "effects": [{"kind": "blur", "at": 0, "duration": 9, "track": 2}])"));

    document->addText(std::nullopt, QStringLiteral("Default text"), std::nullopt, 1.0334);
    document->addText(std::nullopt, QStringLiteral("Second"), std::nullopt, 1.0334);
    const auto &titles = *document->recipe().overlays;
    // The time is moved to the nearest frame: 1.0334 x 30 = 31.002, so frame 31. The title gets
    // lane 0 although a caption runs over the same time, because captions do not take up title
    // lanes.
    EXPECT_EQ(titles.at(1),
              (EditRecipe::Overlay{.text = QStringLiteral("Default text"), .start = 31.0 / 30, .duration = 3,
                                   .x = 0.5, .y = 0.5, .size = 72, .color = QStringLiteral("#FFFFFF"), .fade = 0,
                                   .track = 0}));
    // It starts together with the first title, so lane 0 is taken and it goes one up.
    EXPECT_EQ(titles.at(2).track, 1);
    EXPECT_EQ(document->selection(), EditLabSelection::overlay(2));

    // A styled sticker keeps its own content and length.
    const EditRecipe::Overlay sticker{.duration = 1.5, .size = 0.2, .symbol = QStringLiteral("star")};
    document->addText(sticker, QStringLiteral("ignored"), 4, -0.2);
    const EditRecipe::Overlay &added = document->recipe().overlays->at(3);
    // A sticker shows its symbol, so the text passed along must not end up in it. The start of
    // -0.2 becomes 0, and the requested lane 4 is free and kept.
    EXPECT_EQ(added.text, std::nullopt);
    EXPECT_EQ(added.start, 0);
    EXPECT_EQ(added.duration, 1.5);
    EXPECT_EQ(added.track, 4);

    document->addEffect(QStringLiteral("shake"), 2, 1);
    // Lane 2 was asked for, but the blur holds it from 0 to 9 s, so the effect moves up to lane 3.
    EXPECT_EQ(document->recipe().effects->at(1),
              (EditRecipe::Effect{QStringLiteral("shake"), 1, 3, 0.6, 3}));
    EXPECT_EQ(document->selection(), EditLabSelection::effect(1));
    document->addAdjustment(QStringLiteral("Warm"), EditRecipe::Look{.warmth = 0.2}, std::nullopt, 2);
    // Lane 0 is free for the adjustment although a title lies on its own lane 0 at 2 s.
    EXPECT_EQ(document->recipe().adjustments->at(0).track, 0);
    EXPECT_EQ(document->selection(), EditLabSelection::adjustment(0));

    // Sounds: an unknown length counts 3 s, so a second sound 2 s later meets the first; a negative time is 0.
    document->addSound(rig.path(QStringLiteral("v1.wav")), std::nullopt, QStringLiteral("voice"), -1);
    document->addSound(rig.path(QStringLiteral("v2.wav")), std::nullopt, QStringLiteral("voice"), 2);
    document->addSound(rig.path(QStringLiteral("v3.wav")), 5, QStringLiteral("sfx"), 2);
    const auto &cues = *document->recipe().audio;
    // A start before zero is moved to the beginning.
    EXPECT_EQ(cues.at(0).at, 0);
    EXPECT_EQ(cues.at(0).track, 0);
    EXPECT_EQ(cues.at(1).track, 0);
    // A lane given by the caller is used when nothing lies there, even if lower ones are free.
    EXPECT_EQ(cues.at(2).track, 5);
    EXPECT_EQ(document->selection(), EditLabSelection::cue(2));
}

TEST(EditLabDocumentCommands, SoundsMeetCuesOfKnownLength)
{
    DocumentRig rig;
    auto document = rig.make(commandsRecipe(R"("segments": [], "audio": [{"file": "held.wav", "at": 4, "track": 0}])"));
    // Both lengths must be known before the sound is added, as the lane is chosen at that moment.
    document->setSourceDuration(QStringLiteral("held.wav"), 2);
    document->setSourceDuration(rig.path(QStringLiteral("new.wav")), 2);
    document->addSound(rig.path(QStringLiteral("new.wav")), std::nullopt, QStringLiteral("voice"), 5);
    // The held sound covers 4 to 6 and the new one 5 to 7. They overlap from 5 to 6, so the new
    // one goes to lane 1.
    EXPECT_EQ(document->recipe().audio->at(1).track, 1);
    EXPECT_DOUBLE_EQ(document->cueLength(document->recipe().audio->at(0)), 2);
    // The content ends with the later sound, 5 + 2 = 7, although there are no clips at all.
    EXPECT_DOUBLE_EQ(document->contentEnd(), 7);
}

// A transition belongs to the clip before the cut, so three clips have cuts 0 and 1 only, and
// index 2 names none. The calls share one document, and the selection left by one is checked after
// the next.
TEST(EditLabDocumentCommands, TransitionsMusicAndCuts)
{
    DocumentRig rig;
    auto document = rig.make(commandsRecipe(R"("segments": [{"file": "a.png"}, {"file": "b.png"}, {"file": "c.png"}],
        "music": {"file": "old.mp3", "gainDB": -6})"));

    document->setTransition(2, QStringLiteral("dissolve"), std::nullopt);
    // Asking for a transition after the last clip changes nothing: no step, and the selection
    // stays on the project.
    EXPECT_EQ(document->historySize(), 0);
    EXPECT_EQ(document->selection(), EditLabSelection::project());

    document->setTransition(1, QStringLiteral("dissolve"), std::nullopt);
    // When no length is given the transition takes 0.5 s.
    EXPECT_EQ(document->recipe().segments.at(1).transition,
              (EditRecipe::Transition{QStringLiteral("dissolve"), 0.5}));
    document->setTransition(1, QStringLiteral("none"), std::nullopt);
    // The kind "none" clears the field instead of being stored, but the cut stays selected, so
    // another transition can be picked for it.
    EXPECT_EQ(document->recipe().segments.at(1).transition, std::nullopt);
    EXPECT_EQ(document->selection(), EditLabSelection::transition(1));

    document->applyTransitionToAllCuts(std::nullopt);
    EXPECT_EQ(document->recipe().segments.at(0).transition, std::nullopt);
    document->applyTransitionToAllCuts(EditRecipe::Transition{QStringLiteral("wipe"), 1});
    EXPECT_EQ(document->recipe().segments.at(0).transition, (EditRecipe::Transition{QStringLiteral("wipe"), 1}));
    // The last clip is passed over, since no clip follows it.
    EXPECT_EQ(document->recipe().segments.at(2).transition, std::nullopt);
    EXPECT_EQ(document->selection(), EditLabSelection::transition(1));

    document->setMusic(rig.path(QStringLiteral("tunes/new.mp3")));
    // Only the file is swapped: the gain of -6 from the old music is kept, while the settings the
    // old entry left out are now written in full.
    EXPECT_EQ(document->recipe().music,
              (EditRecipe::Music{rig.path(QStringLiteral("tunes/new.mp3")), -6, -12, 1, 3}));
    EXPECT_EQ(document->selection(), EditLabSelection::music());

    // Stills of 3 s: cuts at 3 and 6 (with the 1 s wipes overlapping, earlier).
    ASSERT_EQ(document->placements().size(), 3);
    // The playhead was never moved from the start, so the first cut is the nearest. The value 0 is
    // an index here and differs from an empty result, which would mean no cut.
    EXPECT_EQ(document->nearestCut(), std::optional<qsizetype>(0));

    document->toggleTrackMuted(QStringLiteral("music"));
    EXPECT_TRUE(document->recipe().isTrackMuted(QStringLiteral("music")));
    document->toggleTrackMuted(QStringLiteral("music"));
    // Unmuting removes the entry again, so switching twice leaves the recipe without a tracks
    // field, as it was.
    EXPECT_EQ(document->recipe().tracks, std::nullopt);
}

} // namespace
} // namespace tessary::editlab
