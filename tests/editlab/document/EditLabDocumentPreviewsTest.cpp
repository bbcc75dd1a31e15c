// Short preview stretches on the manual sleeper, the animation and transition ranges, edit jumps, the preview frame,
// the frame-shape text, the frame shape taken from a clip and the media in use.

#include "Tessary/editlab/document/EditLabMediaJobs.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using Selection = EditLabSelection;

// Adds the outer braces, so that a case spells out only the members it is about.
EditRecipe previewRecipe(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// Clips ending at 4 s and 9 s; a title of 0.8 s at 1 s, one of 5 s at 2 s; a still layer of 10 s.
constexpr char kPreviewItems[] = R"("segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 5}],
    "overlays": [{"text": "short", "start": 1, "duration": 0.8}, {"text": "long", "start": 2, "duration": 5}],
    "layers": [{"file": "l.png", "at": 0.5, "duration": 10}])";

// A request waits 450 ms before it seeks and plays. The second one comes 200 ms after the first
// and starts its own wait: after 449 ms more the first would long have been due, yet nothing has
// played.
TEST(EditLabDocumentPreviews, ANewerStretchReplacesAWaitingOneAndAReplacedOneNeverPauses)
{
    DocumentRig rig;
    auto document = rig.make(previewRecipe(kPreviewItems));
    document->refreshPlacements();
    document->previewAnimation(Selection::overlay(0), QStringLiteral("in"));
    rig.pass(200);
    document->previewAnimation(Selection::overlay(1), QStringLiteral("in"));
    rig.pass(449);
    EXPECT_EQ(rig.preview->plays, 0);
    rig.pass(1);
    ASSERT_EQ(rig.preview->seeks.size(), 1);
    // The only seek goes to 2 s, the start of the long title. The short title at 1 s was never
    // sought.
    EXPECT_EQ(rig.preview->seeks.at(0).first, 2);
    EXPECT_EQ(rig.preview->plays, 1);
    // Replaced while playing: the new stretch takes over and the old one never pauses.
    document->previewTransition(0);
    // The 1300 ms hold the new request's wait of 450 ms and the first 850 ms of its stretch. They
    // also reach the moment when the replaced stretch would have paused, so zero pauses shows that
    // its ending was dropped.
    rig.pass(1300);
    EXPECT_EQ(rig.preview->pauses, 0);
    EXPECT_EQ(rig.preview->plays, 2);
    EXPECT_EQ(rig.preview->seeks.last().first, 2.8);
    // Enough for the rest of the new stretch: 450 + 2400 = 2850 ms after the request, with 3700 ms
    // passed by now. It pauses once.
    rig.pass(2400);
    EXPECT_EQ(rig.preview->pauses, 1);
}

TEST(EditLabDocumentPreviews, AnimationAndTransitionRanges)
{
    // `start` is the timeline second the preview seeks to, and `lengthMs` the time from playing to
    // pausing, without the wait before it.
    struct Case {
        const char *name;
        std::function<void(EditLabDocument &)> preview;
        double start;
        qint64 lengthMs;
    };
    // The long title ends at 7 s, so its "out" begins 1.2 s earlier at 5.8 and runs 1.3 s. The
    // short title lasts only 0.8 s and is played whole from its start. The loop stops after 2.5 s
    // of the layer's 10. The cut at 4 s is shown from 2.8 to 5.2, the same on both sides.
    const Case cases[] = {
        {"out of a 0.8 s title", [](EditLabDocument &d) { d.previewAnimation(Selection::overlay(0), "out"); }, 1,
         800},
        {"out of a 5 s title", [](EditLabDocument &d) { d.previewAnimation(Selection::overlay(1), "out"); }, 5.8,
         1300},
        {"loop of a 10 s layer", [](EditLabDocument &d) { d.previewAnimation(Selection::layer(0), "loop"); }, 0.5,
         2500},
        {"in of the second clip", [](EditLabDocument &d) { d.previewAnimation(Selection::segment(1), "in"); }, 4,
         1300},
        {"the first cut", [](EditLabDocument &d) { d.previewTransition(0); }, 2.8, 2400},
    };
    for (const Case &c : cases) {
        DocumentRig rig;
        auto document = rig.make(previewRecipe(kPreviewItems));
        document->refreshPlacements();
        c.preview(*document);
        rig.pass(450);
        ASSERT_EQ(rig.preview->seeks.size(), 1) << c.name;
        // The starts are results of subtractions such as 7 - 1.2, so they are compared with a
        // tolerance for the last binary digits.
        EXPECT_DOUBLE_EQ(rig.preview->seeks.at(0).first, c.start) << c.name;
        // One millisecond short of the end nothing may have paused; the next one must bring the
        // pause. Together the two checks pin the length exactly.
        rig.pass(c.lengthMs - 1);
        EXPECT_EQ(rig.preview->pauses, 0) << c.name;
        rig.pass(1);
        EXPECT_EQ(rig.preview->pauses, 1) << c.name;
    }

    DocumentRig rig;
    auto shortFirst = rig.make(previewRecipe(R"("segments": [{"file": "a.png", "end": 0.9}, {"file": "b.png"}])"));
    shortFirst->refreshPlacements();
    // The cut lies at 0.9 s, and 1.2 s before it would be -0.3, so the stretch starts at 0
    // instead.
    shortFirst->previewTransition(0);
    // There is no cut 5 and no sound cue in this recipe. Neither request may cancel the valid one
    // that is still waiting, which is why exactly one seek, to 0, follows.
    shortFirst->previewTransition(5);
    shortFirst->previewAnimation(Selection::cue(0), QStringLiteral("in"));
    rig.pass(450);
    ASSERT_EQ(rig.preview->seeks.size(), 1);
    EXPECT_EQ(rig.preview->seeks.at(0).first, 0);
}

TEST(EditLabDocumentPreviews, EditJumps)
{
    DocumentRig rig;
    auto document = rig.make(previewRecipe(kPreviewItems));
    document->refreshPlacements();
    // 5 ms past the cut at 4 s still counts as standing on it: forwards leads to the end at 9 s
    // and backwards to 0, not back to 4. The titles at 1 s and 2 s and the layer at 0.5 s are
    // passed over, as jumps stop at clip edges only.
    document->seek(4.005);
    document->jumpToEdit(true);
    EXPECT_EQ(document->currentTime(), 9);
    document->seek(4.005);
    document->jumpToEdit(false);
    EXPECT_EQ(document->currentTime(), 0);
    document->jumpToEdit(false);
    EXPECT_EQ(document->currentTime(), 0);
    document->seek(9);
    // Counted just before the jump, because the document seeks above have already reached the
    // preview. With no later edit to go to, the jump must not send another seek.
    const qsizetype seeks = rig.preview->seeks.size();
    document->jumpToEdit(true);
    EXPECT_EQ(document->currentTime(), 9);
    EXPECT_EQ(rig.preview->seeks.size(), seeks);
}

TEST(EditLabDocumentPreviews, PreviewFrameIsTheNearestThumbnailOfTheClipUnderThePlayhead)
{
    test::MediaRig rig;
    auto document = rig.makeWithMedia(previewRecipe(R"("segments": [{"file": "a.mp4", "start": 1, "speed": 20},
        {"file": "b.mp4"}])"), rig.path(QStringLiteral("film.editlab.json")));
    document->readMedia(QStringLiteral("a.mp4"));
    document->readMedia(QStringLiteral("b.mp4"));
    // The width serves as the picture's identity: the checks below read it to tell which thumbnail
    // was chosen.
    const auto picture = [](int width) { return QImage(width, 1, QImage::Format_RGB32); };
    // The answers are given after `readMedia` has asked for them. From second 1 to 81 a.mp4 has 80
    // s of source, which at the played speed of 8 fills 10 s of the timeline; b.mp4 then runs from
    // 10 to 14.
    rig.readers->durations[rig.path(QStringLiteral("a.mp4"))].complete(81.0);
    rig.readers->durations[rig.path(QStringLiteral("b.mp4"))].complete(4.0);
    rig.readers->thumbnails[rig.path(QStringLiteral("a.mp4"))].complete(
        QList<EditLabThumbnail>{{0, picture(1)}, {8, picture(2)}, {10, picture(3)}, {12, picture(4)}});
    // Lets the document take in the answers. Until then the clips' lengths are unknown and the
    // placements below could not be checked.
    test::MediaRig::settle();
    ASSERT_EQ(document->placements().size(), 2);
    // Speed 20 plays at 8: 1 s in is source second 9, as near to 8 as to 10, and the earlier wins.
    document->seek(1);
    EXPECT_EQ(document->previewSource()->width(), 2);
    // 1.2 s in is source second 1 + 1.2 × 8 = 10.6, nearer to the picture at 10 than to the one at
    // 12.
    document->seek(1.2);
    EXPECT_EQ(document->previewSource()->width(), 3);
    // The clip under the playhead has no thumbnails.
    document->seek(11);
    EXPECT_EQ(document->previewSource(), std::nullopt);
    // Beyond the end: the first clip.
    document->setSelection(Selection::project());
    rig.readers->thumbnails[rig.path(QStringLiteral("b.mp4"))].complete(QList<EditLabThumbnail>{});
    test::MediaRig::settle();
    // 14 s is where b.mp4 ends, so no clip lies under the playhead. Width 4 is the last picture of
    // a.mp4, the nearest to any source second later than 11.
    document->seek(14);
    EXPECT_EQ(document->previewSource()->width(), 4);
}

TEST(EditLabDocumentPreviews, FrameShapeText)
{
    DocumentRig rig;
    // A missing side takes its default, 1920 wide or 1080 high, which makes a lone height of 1920
    // square and a lone width of 1440 4:3. Zero is not the same as missing and is shown as it
    // stands. Names allow for small differences: 2560 by 1080 is 2.37, not exactly 21:9. A shape
    // without a name is given in pixels.
    const std::pair<const char *, const char *> cases[] = {
        {R"("segments": [])", "16:9"},
        {R"("segments": [], "output": {"width": 1080, "height": 1920})", "9:16"},
        {R"("segments": [], "output": {"width": 2560, "height": 1080})", "21:9"},
        {R"("segments": [], "output": {"width": 1000, "height": 700})", "1000\u00D7700"},
        {R"("segments": [], "output": {"width": 0, "height": 1080})", "0\u00D71080"},
        {R"("segments": [], "output": {"height": 1920})", "1:1"},
        {R"("segments": [], "output": {"width": 1440})", "4:3"},
    };
    for (const auto &[members, text] : cases)
        EXPECT_EQ(rig.make(previewRecipe(members))->outputAspectText(), QString::fromUtf8(text)) << members;
}

// Answers at once with whatever `size` holds and keeps the files it was asked for. Leaving `size`
// empty plays a clip whose size cannot be read.
class FixedClipProbe final : public EditLabClipProbe {
public:
    QCoro::Task<std::optional<QSize>> displaySize(QString file) override
    {
        asked.append(file);
        co_return size;
    }
    std::optional<QSize> size;
    QStringList asked;
};

TEST(EditLabDocumentPreviews, FrameShapeFromAClipAndMediaInUse)
{
    DocumentRig rig;
    auto probe = std::make_shared<FixedClipProbe>();
    EditLabEnvironment environment = rig.environment();
    environment.clipProbe = probe;
    EditLabDocument document(previewRecipe(R"("segments": [{"file": "phone.mov"}],
        "layers": [{"file": "l.png", "at": 0}], "audio": [{"file": "s.wav", "at": 0}], "music": {"file": "m.mp3"},
        "overlays": [{"image": "title.png", "start": 0, "duration": 1}], "media": ["lib.mp4"])"),
                             QString(), environment);
    // Without a size the recipe must stay as it is. The history count below confirms it: one step
    // after two calls.
    QCoro::waitFor(document.matchOutputToClip(QStringLiteral("phone.mov")));
    EXPECT_EQ(document.recipe().output, std::nullopt);
    probe->size = QSize(1080, 1920);
    QCoro::waitFor(document.matchOutputToClip(QStringLiteral("phone.mov")));
    // The probe is given a full path although the recipe holds a bare name and the document has no
    // project file of its own.
    EXPECT_EQ(probe->asked.last(), rig.path(QStringLiteral("phone.mov")));
    EXPECT_EQ(document.recipe().output->width, 1080);
    EXPECT_EQ(document.recipe().output->height, 1920);
    EXPECT_EQ(document.historySize(), 1);

    // Clips, layers, sound cues and music count as use. The picture of a title and an entry in the
    // media list do not, and paths are compared as written, so `./phone.mov` does not match
    // `phone.mov`.
    for (const char *used : {"phone.mov", "l.png", "s.wav", "m.mp3"})
        EXPECT_TRUE(document.isMediaUsed(QString::fromLatin1(used))) << used;
    for (const char *unused : {"title.png", "lib.mp4", "./phone.mov"})
        EXPECT_FALSE(document.isMediaUsed(QString::fromLatin1(unused))) << unused;
}

} // namespace
} // namespace tessary::editlab
