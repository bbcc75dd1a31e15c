// The document's caption, colour-match, film-LUT, beat-marker and spoken-title commands over held engines: the
// gates, the status texts, one undo step each, the temporary speech file gone on both paths, outside files bounded
// and read without harm, and gains that reach only the clips they were measured on.

#include "Tessary/editlab/jobs/EditLabSoundColourJobs.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using test::MediaRig;
using Line = EditLabCaptions::Line;

// Engines whose long jobs wait for the test's answer; colours come from a table by file, beats from a list.
class HeldSoundColourJobs final : public EditLabSoundColourJobs {
public:
    // The file is written before the wait, so it exists even when `exported` is made to fail.
    // Otherwise the tests that look for leftovers after a failed run would have nothing that could
    // be left over.
    QCoro::Task<QString> exportSpeech(EditRecipe, QString, QString pathWithoutExtension) override
    {
        exports.append(pathWithoutExtension);
        const QString written = pathWithoutExtension + QStringLiteral(".wav");
        QFile file(written);
        if (file.open(QIODevice::WriteOnly))
            file.write("RIFF");
        file.close();
        // A failed completion throws here, so the path is never returned and the document has to
        // find and remove the file without it.
        co_await exported;
        co_return written;
    }
    // The token is kept for the tests to inspect and also handed to the wait, so cancelling it
    // ends the run without `heard` ever being completed.
    QCoro::Task<QList<Line>> transcribe(QString file, QString language, CancellationToken token) override
    {
        transcribed.append({file, language});
        tokens.append(token);
        co_return co_await heard.wait(token);
    }
    QCoro::Task<std::optional<jobs::Colour>> averageColour(QString file, double /*from*/, std::optional<double>) override
    {
        measured.append(QFileInfo(file).fileName());
        // The size is read after the append, so the first measurement, the reference, passes and
        // the second one waits. That holds a match in its middle while the test edits the recipe.
        if (holdColours && measured.size() == 2)
            co_await colourGate;
        const QString key = QFileInfo(file).fileName();
        // A file missing from the table stands for a clip whose colour cannot be measured.
        if (!colours.contains(key))
            co_return std::nullopt;
        co_return colours.value(key);
    }
    [[nodiscard]] QList<double> detectBeats(const QList<float> &levels, int rate, double threshold) override
    {
        // Only the number of levels is kept. The answer is the prepared list whatever the levels
        // hold, so the tests check what the document does with beats, not how they are found.
        beatRequests.append({levels.size(), rate, threshold});
        return beats;
    }
    QCoro::Task<> speak(QString text, std::optional<QString> voice, QString file) override
    {
        // Noted before the wait, so a test can read the request while the job is still running.
        spoken.append({text, voice, file});
        co_await spoke;
    }
    // Always the same, which makes file names predictable: the speech file carries all of it, a
    // spoken title only its first four characters.
    [[nodiscard]] QString newIdentifier() override { return QStringLiteral("ABCD1234-0000"); }

    // A completion may be answered before anything waits for it. Some tests do so to let a run
    // pass straight through a stage; others answer later to look at the state in between.
    Completion<void> exported;
    Completion<QList<Line>> heard;
    Completion<void> spoke;
    Completion<void> colourGate;
    bool holdColours = false;
    QStringList exports;
    QList<std::pair<QString, QString>> transcribed;
    QList<CancellationToken> tokens;
    QStringList measured;
    QMap<QString, jobs::Colour> colours;
    QList<double> beats;
    struct BeatRequest {
        qsizetype levels;
        int rate;
        double threshold;
    };
    QList<BeatRequest> beatRequests;
    struct Spoken {
        QString text;
        std::optional<QString> voice;
        QString file;
    };
    QList<Spoken> spoken;
};

// Engines and chooser are shared by every document the rig makes, so recorded requests add up
// across them. Tests with several documents count from a known size or look at the last entry.
struct JobsRig : DocumentRig {
    std::shared_ptr<HeldSoundColourJobs> engines = std::make_shared<HeldSoundColourJobs>();
    // Answers every open and save panel with its standing file.
    std::shared_ptr<tessary::test::ScriptedFileChooser> chooser = std::make_shared<tessary::test::ScriptedFileChooser>();

    // The folder has to exist before the first export, since the held engine opens its file there
    // without creating folders.
    JobsRig() { QDir().mkpath(path(QStringLiteral("tmp"))); }

    [[nodiscard]] std::unique_ptr<EditLabDocument> makeWithJobs(EditRecipe recipe, QString file = {}) const
    {
        EditLabEnvironment environment = this->environment();
        environment.soundColourJobs = engines;
        environment.chooser = chooser;
        environment.tempFolder = path(QStringLiteral("tmp"));
        return std::make_unique<EditLabDocument>(std::move(recipe), std::move(file), environment);
    }
    // Lists whatever is left in the temporary folder; an empty list after a run means that the
    // speech file was removed.
    [[nodiscard]] QStringList tempFiles() const { return QDir(path(QStringLiteral("tmp"))).entryList(QDir::Files); }
};

EditRecipe jobsRecipe(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// A failed assertion returns from this helper only, so the calling test goes on. The file is
// closed when `file` goes out of scope, so the bytes are on disk before the document reads them.
void writeSoundBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The captions stand at overlay indices 1 and 4 between three ordinary titles. Only the first has
// a colour and a size, to show which style is carried over, and the second has no text at all.
constexpr char kStyledCaptions[] = R"("segments": [{"file": "a.png", "end": 5}],
    "overlays": [{"text": "title", "start": 0, "duration": 1},
                 {"text": "one", "kind": "caption", "start": 10, "duration": 2.5, "color": "#FF0000", "size": 40},
                 {"text": "plain", "start": 0, "duration": 1},
                 {"text": "x", "start": 0, "duration": 1},
                 {"kind": "caption", "start": 20, "duration": 1}])";

TEST(EditLabDocumentCaptions, CaptionOverlaysKeepTheirIndices)
{
    JobsRig rig;
    auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
    const auto captions = document->captionOverlays();
    ASSERT_EQ(captions.size(), 2);
    // The number paired with each caption is its place among all overlays, 1 and 4 here, not its
    // place among the captions. Callers can use it directly to change the overlay.
    EXPECT_EQ(captions[0].first, 1);
    EXPECT_EQ(captions[0].second.text, QStringLiteral("one"));
    EXPECT_EQ(captions[1].first, 4);
    EXPECT_TRUE(rig.makeWithJobs(EditRecipe())->captionOverlays().isEmpty());
}

TEST(EditLabDocumentCaptions, AutoCaptionsReplaceTheCaptionsInOneStepAndRemoveTheSpeechFile)
{
    JobsRig rig;
    auto empty = rig.makeWithJobs(EditRecipe());
    QCoro::waitFor(empty->autoCaptions(QStringLiteral("en-US")));
    EXPECT_FALSE(empty->captioning());
    EXPECT_TRUE(rig.engines->exports.isEmpty()) << "a project without clips is not listened to";

    auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
    // The call runs up to its first wait before it returns, so the state and the status text can
    // be checked at once while the export is held.
    auto running = document->autoCaptions(QStringLiteral("en-US"));
    EXPECT_TRUE(document->captioning());
    EXPECT_EQ(document->captionStatus(), QStringLiteral("Listening to the film…"));
    // Returns without waiting for the run in progress. If it joined that run, this line would
    // never finish, because `exported` is answered only below.
    QCoro::waitFor(document->autoCaptions(QStringLiteral("en-US")));
    ASSERT_EQ(rig.engines->exports.size(), 1) << "a second start while one runs does nothing";
    EXPECT_EQ(rig.engines->exports[0], rig.path(QStringLiteral("tmp/edit-lab-speech-ABCD1234-0000")));

    rig.engines->exported.complete();
    // The waiting run is resumed through the event loop, so the next status shows only after
    // events have been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(document->captionStatus(), QStringLiteral("Recognising speech…"));
    ASSERT_EQ(rig.engines->transcribed.size(), 1);
    // The recogniser gets the path that the export returned, with its extension, not the one that
    // was passed to it.
    EXPECT_EQ(rig.engines->transcribed[0].first, rig.engines->exports[0] + QStringLiteral(".wav"));
    EXPECT_EQ(rig.engines->transcribed[0].second, QStringLiteral("en-US"));

    const qsizetype stepsBefore = document->historySize();
    // The second line lasts only 0.1 s. A caption is shown for at least 0.3 s, which is the
    // duration checked below.
    rig.engines->heard.complete(QList<Line>{{1, 2, QStringLiteral("Hi")}, {3, 3.1, QStringLiteral("there")}});
    QCoro::waitFor(running);
    EXPECT_FALSE(document->captioning());
    EXPECT_EQ(document->captionStatus(), QStringLiteral("2 captions"));
    // Removing the old captions and adding the new ones is one step, so a single undo further down
    // brings the old ones back.
    EXPECT_EQ(document->historySize(), stepsBefore + 1);
    EXPECT_TRUE(rig.tempFiles().isEmpty());
    const auto captions = document->captionOverlays();
    ASSERT_EQ(captions.size(), 2);
    // Of five overlays the three titles stay, at 0 to 2, so the new captions begin at 3.
    EXPECT_EQ(captions[0].first, 3) << "the other overlays keep their order, the captions follow";
    EXPECT_EQ(captions[0].second.color, QStringLiteral("#FF0000")) << "styled like the first caption";
    EXPECT_EQ(captions[0].second.size, 40.0);
    EXPECT_EQ(captions[1].second.duration, 0.3);
    document->undo();
    EXPECT_EQ(document->captionOverlays().size(), 2);
    EXPECT_EQ(document->captionOverlays()[0].second.text, QStringLiteral("one"));
}

TEST(EditLabDocumentCaptions, ClosingTheDocumentStopsTheRecognition)
{
    // Closing and destroying must both stop the run. In the second pass the coroutine outlives its
    // document, so it must not touch it when it resumes.
    for (const bool destroyed : {false, true}) {
        JobsRig rig;
        auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
        const EditRecipe before = document->recipe();
        // Answered in advance, so the run passes the export and is waiting in the recognition when
        // the document goes away.
        rig.engines->exported.complete();
        auto running = document->autoCaptions(QStringLiteral("en-US"));
        QCoreApplication::processEvents();
        ASSERT_EQ(rig.engines->tokens.size(), 1);
        EXPECT_FALSE(rig.engines->tokens[0].isCancelled());
        if (destroyed)
            document.reset();
        else
            document->close();
        EXPECT_TRUE(rig.engines->tokens[0].isCancelled()) << destroyed;
        // Cancelling is what ends the run; `heard` is never answered here, so without it this wait
        // would not return.
        QCoro::waitFor(running);
        EXPECT_TRUE(rig.tempFiles().isEmpty()) << destroyed;
        // After `reset` there is no document left to ask, so its state is checked only for
        // `close`. The leftover file is checked for both.
        if (!destroyed) {
            EXPECT_FALSE(document->captioning());
            EXPECT_EQ(document->failure(), std::nullopt) << "a stopped run is no failure";
            EXPECT_EQ(document->recipe(), before);
        }
    }
}

TEST(EditLabDocumentCaptions, AFailedRunLeavesNoFileNoStatusAndTheCaptions)
{
    // `exportFails` chooses the stage that throws `error`, and `message` is the text the person
    // sees. A run can fail before or after the recognition starts, and both ways have to clean up
    // alike.
    struct Case {
        const char *name;
        bool exportFails;
        std::exception_ptr error;
        QString message;
    };
    const QList<Case> cases = {
        {"export", true, std::make_exception_ptr(EditLabError::audio(QStringLiteral("The sound could not be read for captions."))),
         QStringLiteral("The sound could not be read for captions.")},
        {"nothing heard", false, std::make_exception_ptr(EditLabCaptions::Failure::noSpeech()),
         QStringLiteral("No speech was heard in the film.")},
        {"language", false, std::make_exception_ptr(EditLabCaptions::Failure::language(QStringLiteral("Deutsch"))),
         QStringLiteral("Speech in Deutsch cannot be recognised on this computer.")},
    };
    for (const Case &c : cases) {
        JobsRig rig;
        auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
        const EditRecipe before = document->recipe();
        if (c.exportFails)
            rig.engines->exported.fail(c.error);
        else {
            // The export has to succeed for the run to reach the recognition, where this error is
            // thrown.
            rig.engines->exported.complete();
            rig.engines->heard.fail(c.error);
        }
        QCoro::waitFor(document->autoCaptions(QStringLiteral("en-US")));
        EXPECT_FALSE(document->captioning()) << c.name;
        EXPECT_EQ(document->captionStatus(), QString()) << c.name;
        EXPECT_EQ(document->failure(), c.message) << c.name;
        // The old captions are replaced only after a successful recognition, so a failed run must
        // leave them as they were.
        EXPECT_EQ(document->recipe(), before) << c.name;
        EXPECT_TRUE(rig.tempFiles().isEmpty()) << c.name;
    }
    // Without engines the program says captions are unavailable.
    DocumentRig bare;
    auto document = bare.make(jobsRecipe(kStyledCaptions));
    QCoro::waitFor(document->autoCaptions(QStringLiteral("en-US")));
    // The wording is left open here; only that something is said, and that no run is left marked
    // as active.
    EXPECT_TRUE(document->failure().has_value());
    EXPECT_FALSE(document->captioning());
}

TEST(EditLabDocumentCaptions, SubtitleFilesAreReadIntoCaptionsAndBadFilesChangeNothing)
{
    JobsRig rig;
    const QByteArray cues = "1\n00:00:01,000 --> 00:00:02,000\nFirst\n\n2\n00:00:03,000 --> 00:00:04,000\nSecond\n";
    const QString good = rig.path(QStringLiteral("good.srt"));
    writeSoundBytes(good, cues);

    auto styled = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
    rig.chooser->standing = good;
    QCoro::waitFor(styled->importSRT());
    ASSERT_EQ(rig.chooser->requests.size(), 1);
    EXPECT_EQ(rig.chooser->requests[0].message, QStringLiteral("Choose an .srt subtitle file"));
    EXPECT_TRUE(rig.chooser->requests[0].fileTypes.contains(QStringLiteral("srt")));
    auto captions = styled->captionOverlays();
    ASSERT_EQ(captions.size(), 2);
    // The text comes from the file, while the style comes from the first caption being replaced,
    // as with recognised speech.
    EXPECT_EQ(captions[0].second.text, QStringLiteral("First"));
    EXPECT_EQ(captions[0].second.color, QStringLiteral("#FF0000"));

    auto plain = rig.makeWithJobs(jobsRecipe(R"("segments": [{"file": "a.png"}])"));
    QCoro::waitFor(plain->importSRT());
    captions = plain->captionOverlays();
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(captions[1].second.y, 0.8) << "the default caption style";
    EXPECT_EQ(captions[1].second.size, 58.0);

    const QString empty = rig.path(QStringLiteral("empty.srt"));
    writeSoundBytes(empty, "\n\n");
    const QString notText = rig.path(QStringLiteral("binary.srt"));
    // Two valid cues come first, so a reader that skips bad bytes would still find captions. The
    // file has to be refused as a whole.
    writeSoundBytes(notText, QByteArray(cues).append("\xff\xfe\x80"));
    const QString huge = rig.path(QStringLiteral("huge.srt"));
    // The cues are valid and the padding alone reaches the limit, so the file exceeds it by the
    // length of the cues and nothing but its size can be the reason for refusing it.
    writeSoundBytes(huge, QByteArray(cues).append(QByteArray(jobs::kLargestSubtitleFile, ' ')));
    // `answer` is what the file panel returns, empty when it is cancelled. `failure` is the
    // expected message: a readable file without cues gets one, the other cases leave none.
    struct Case {
        const char *name;
        std::optional<QString> answer;
        std::optional<QString> failure;
    };
    const QList<Case> cases = {
        {"no cues", empty, QStringLiteral("No subtitles found in empty.srt.")},
        {"not UTF-8", notText, std::nullopt},
        {"over 16 MiB", huge, std::nullopt},
        {"missing", rig.path(QStringLiteral("gone.srt")), std::nullopt},
        {"cancelled", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // A new document for each case, so that `canUndo` starts out false and no failure from an
        // earlier file is still set.
        auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
        const EditRecipe before = document->recipe();
        rig.chooser->standing = c.answer;
        QCoro::waitFor(document->importSRT());
        EXPECT_EQ(document->recipe(), before) << c.name;
        EXPECT_EQ(document->failure(), c.failure) << c.name;
        EXPECT_FALSE(document->canUndo()) << c.name;
    }
}

TEST(EditLabDocumentCaptions, ExportWritesTheCaptionsUnderTheProjectsName)
{
    JobsRig rig;
    struct Case {
        QString projectFile;
        const char *proposed;
    };
    // The ending goes, and so does an `.editlab` inside the name: `a.editlab.b.editlab.json` gives
    // `a.b`. A document without a project file is called Untitled.
    const QList<Case> cases = {
        {rig.path(QStringLiteral("Trip.editlab.json")), "Trip.srt"},
        {rig.path(QStringLiteral("a.editlab.b.editlab.json")), "a.b.srt"},
        {QString(), "Untitled.srt"},
    };
    const QString target = rig.path(QStringLiteral("out.srt"));
    rig.chooser->standing = target;
    for (const Case &c : cases) {
        auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions), c.projectFile);
        QCoro::waitFor(document->exportSRT());
        EXPECT_EQ(rig.chooser->requests.constLast().suggestedName, QString::fromUtf8(c.proposed));
    }
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // All three exports wrote to the same target, and this is the content of one, so each replaced
    // the file. The end time is start plus duration, 10 + 2.5 = 12.5 s. The caption without text
    // keeps its number and times, and the ordinary titles are left out.
    EXPECT_EQ(written.readAll(), QByteArray("1\n00:00:10,000 --> 00:00:12,500\none\n\n"
                                            "2\n00:00:20,000 --> 00:00:21,000\n\n"));

    // The panels of the exports above are still in the list, so the check is that their number
    // does not grow.
    const qsizetype panels = rig.chooser->requests.size();
    QCoro::waitFor(rig.makeWithJobs(EditRecipe())->exportSRT());
    EXPECT_EQ(rig.chooser->requests.size(), panels) << "no captions, no panel";

    // The folder does not exist, so writing fails, and the person has to be told.
    rig.chooser->standing = rig.path(QStringLiteral("missing/folder/out.srt"));
    auto document = rig.makeWithJobs(jobsRecipe(kStyledCaptions));
    QCoro::waitFor(document->exportSRT());
    EXPECT_TRUE(document->failure().has_value());
}

// The third clip brings its own look with a preset and a gain. It shows what matching does to a
// look that exists, and what is left when a result is not applied.
constexpr char kFourClips[] = R"("segments": [{"file": "r.mp4"}, {"file": "g.mp4", "start": 1, "end": 3},
    {"file": "b.mp4", "look": {"preset": "warm", "gain": [1.5, 1, 1]}}, {"file": "d.mp4"}])";

TEST(EditLabDocumentColour, MatchingGivesGainsTowardsTheReference)
{
    JobsRig rig;
    auto document = rig.makeWithJobs(jobsRecipe(kFourClips), rig.path(QStringLiteral("p.editlab.json")));
    // d.mp4 is left out and so cannot be measured. b.mp4 has the reference's colour, which makes
    // its gain exactly neutral.
    rig.engines->colours = {{QStringLiteral("r.mp4"), {0.5, 0.5, 0.1}},
                            {QStringLiteral("g.mp4"), {0.25, 0, 0.9}},
                            {QStringLiteral("b.mp4"), {0.5, 0.5, 0.1}}};
    QCoro::waitFor(document->matchColours(0));
    EXPECT_FALSE(document->matching());
    // `mid(1)` drops the first name, leaving r, g, b, d: the reference is measured first and only
    // once, then the others in order.
    EXPECT_EQ(rig.engines->measured, (QStringList{"r.mp4", "r.mp4", "g.mp4", "b.mp4", "d.mp4"}).mid(1));
    const QList<EditRecipe::Segment> &segments = document->recipe().segments;
    EXPECT_FALSE(segments[0].look);
    ASSERT_TRUE(segments[1].look);
    // Red would need 0.5 / 0.25 = 2 and gets 1.8, four fifths of the way from 1. Green is measured
    // as 0, where a plain ratio has no finite value, and ends at 2. Blue would need about 0.11 and
    // ends at 0.5.
    EXPECT_EQ(segments[1].look->gain, (QList<double>{1.8, 2, 0.5}));
    EXPECT_FALSE(segments[2].look) << "a neutral result loses its look, preset and all";
    EXPECT_FALSE(segments[3].look) << "a clip that cannot be measured keeps no gain";
    // The gains of all clips are set in one change, so one undo takes back the whole match.
    EXPECT_EQ(document->historySize(), 1);

    // Out of range: nothing at all.
    QCoro::waitFor(document->matchColours(4));
    QCoro::waitFor(document->matchColours(-1));
    EXPECT_EQ(document->historySize(), 1);
}

TEST(EditLabDocumentColour, AnUnreadableReferenceNamesItsClipAndChangesNothing)
{
    JobsRig rig;
    auto document = rig.makeWithJobs(jobsRecipe(kFourClips));
    const EditRecipe before = document->recipe();
    QCoro::waitFor(document->matchColours(3));
    // Clips are counted from 1 in texts for people, so index 3 is clip 4.
    EXPECT_EQ(document->failure(), QStringLiteral("Could not read the colour of clip 4."));
    EXPECT_EQ(document->recipe(), before);
    EXPECT_FALSE(document->matching());
    // Without a reference there is nothing to match to, so the other clips are not even measured.
    EXPECT_EQ(rig.engines->measured.size(), 1);
}

TEST(EditLabDocumentColour, AClipMovedDuringTheMeasurementKeepsItsLook)
{
    JobsRig rig;
    auto document = rig.makeWithJobs(jobsRecipe(kFourClips));
    rig.engines->colours = {{QStringLiteral("r.mp4"), {0.5, 0.5, 0.5}},
                            {QStringLiteral("g.mp4"), {0.25, 0.25, 0.25}},
                            {QStringLiteral("b.mp4"), {0.25, 0.25, 0.25}},
                            {QStringLiteral("d.mp4"), {0.25, 0.25, 0.25}}};
    // Must be set before the match starts, since the second measurement is reached before the call
    // returns.
    rig.engines->holdColours = true;
    auto running = document->matchColours(0);
    EXPECT_TRUE(document->matching());
    QCoro::waitFor(document->matchColours(1));
    EXPECT_EQ(rig.engines->measured.size(), 2) << "a second match while one runs does nothing";
    // The person swaps the last two clips while the colours are read.
    document->moveSegment(3, 2);
    rig.engines->colourGate.complete();
    QCoro::waitFor(running);
    const QList<EditRecipe::Segment> &segments = document->recipe().segments;
    // g.mp4 kept its place and gets its gain: 0.5 against 0.25 gives 1.8 in each channel. A gain
    // is applied only where the same clip still stands, so the two moved clips get none.
    ASSERT_TRUE(segments[1].look);
    EXPECT_EQ(segments[1].look->gain, (QList<double>{1.8, 1.8, 1.8}));
    EXPECT_EQ(segments[2].file, QStringLiteral("d.mp4"));
    EXPECT_FALSE(segments[2].look);
    EXPECT_EQ(segments[3].file, QStringLiteral("b.mp4"));
    EXPECT_EQ(segments[3].look->gain, (QList<double>{1.5, 1, 1})) << "left as it was";
    EXPECT_FALSE(document->matching());
}

TEST(EditLabDocumentColour, ChoosingAFilmLUT)
{
    JobsRig rig;
    QDir().mkpath(rig.path(QStringLiteral("P/LUTs")));
    // Size 2 needs 2 × 2 × 2 = 8 rows of colours, which the loop adds. The invalid file below has
    // the same header but only one row.
    QString cube = QStringLiteral("LUT_3D_SIZE 2\n");
    for (int i = 0; i < 8; ++i)
        cube += QStringLiteral("0 0.5 1\n");
    const QString inside = rig.path(QStringLiteral("P/LUTs/film.cube"));
    writeSoundBytes(inside, cube.toUtf8());
    const QString outside = rig.path(QStringLiteral("other.cube"));
    writeSoundBytes(outside, cube.toUtf8());
    const QString invalid = rig.path(QStringLiteral("bad.cube"));
    writeSoundBytes(invalid, "LUT_3D_SIZE 2\n0 0 0\n");

    auto document = rig.makeWithJobs(EditRecipe(), rig.path(QStringLiteral("P/p.editlab.json")));
    rig.chooser->standing = inside;
    QCoro::waitFor(document->chooseFilmLUT());
    EXPECT_EQ(rig.chooser->requests[0].message, QStringLiteral("Choose a .cube LUT for the whole film"));
    EXPECT_EQ(rig.chooser->requests[0].fileTypes, QStringList{QStringLiteral("cube")});
    ASSERT_TRUE(document->recipe().look);
    // A LUT inside the project's folder is stored relative to it, like other media; the one
    // outside keeps its full path below.
    EXPECT_EQ(document->recipe().look->lut, QStringLiteral("LUTs/film.cube"));
    // No amount was set before, so choosing the first LUT sets it to full strength.
    EXPECT_EQ(document->recipe().look->lutAmount, 1.0);

    document->editFilmLook(std::nullopt, [](EditRecipe::Look &look) { look.lutAmount = 0.4; });
    rig.chooser->standing = outside;
    QCoro::waitFor(document->chooseFilmLUT());
    EXPECT_EQ(document->recipe().look->lut, outside);
    EXPECT_EQ(document->recipe().look->lutAmount, 0.4) << "the amount set stays";

    const EditRecipe before = document->recipe();
    const QString huge = rig.path(QStringLiteral("huge.cube"));
    // The file is a complete cube followed by padding of `#`, so its size is the only thing
    // against it.
    writeSoundBytes(huge, cube.toUtf8().append(QByteArray(jobs::kLargestCubeFile, '#')));
    const QString notText = rig.path(QStringLiteral("binary.cube"));
    writeSoundBytes(notText, cube.toUtf8().append("\xff\xfe"));
    for (const QString &bad : {invalid, huge, notText}) {
        // Cleared for each file, because the text is the same every time and a failure left over
        // from the file before would satisfy the check.
        document->setFailure(std::nullopt);
        rig.chooser->standing = bad;
        QCoro::waitFor(document->chooseFilmLUT());
        EXPECT_EQ(document->failure(), QStringLiteral("This is not a 3D .cube LUT Studio can read (sizes 2…64)."))
            << bad.toStdString();
        EXPECT_EQ(document->recipe(), before);
    }

    // Removing the LUT of a look that holds only it leaves no look; a preset keeps the look.
    document->removeFilmLUT();
    EXPECT_FALSE(document->recipe().look);
    document->editFilmLook(std::nullopt, [](EditRecipe::Look &look) {
        look.preset = QStringLiteral("warm");
        look.lut = QStringLiteral("x.cube");
    });
    document->removeFilmLUT();
    ASSERT_TRUE(document->recipe().look);
    EXPECT_EQ(document->recipe().look->preset, QStringLiteral("warm"));
    document->resetFilmLook();
    EXPECT_FALSE(document->recipe().look);
}

TEST(EditLabDocumentBeats, MarkersAtTheBeatsOfTheBedInOneStep)
{
    // The sound levels come from this rig's readers, everything else from the other rig. That is
    // why the waveform below is stored under a path made by `rig` and not by `media`.
    MediaRig media;
    JobsRig rig;
    EditLabEnvironment environment = rig.environment();
    environment.soundColourJobs = rig.engines;
    environment.mediaReaders = media.readers;
    auto document = std::make_unique<EditLabDocument>(
        jobsRecipe(R"("segments": [{"file": "a.png", "end": 5}], "markers": [0.5])"), QString(), environment);
    // The clip has to be placed first, since the film's length of 5 s decides where the beats
    // stop.
    document->refreshPlacements();
    ASSERT_EQ(document->totalDuration(), 5);

    // The sound has not been read yet, so the document says so and does not call the engine. The
    // request count further down shows it.
    document->markBeats(QStringLiteral("bed.m4a"), true, 0, 0);
    EXPECT_EQ(document->failure(), QStringLiteral("The sound is still being read; try again in a moment."));
    EXPECT_FALSE(document->canUndo());

    document->readMedia(QStringLiteral("bed.m4a"));
    // At the rate of 50 levels a second seen in the request below, 100 levels are a bed of 2 s.
    media.readers->waveforms[rig.path(QStringLiteral("bed.m4a"))].complete(QList<float>(100, 0.5F));
    MediaRig::settle();
    document->markBeats(QStringLiteral("bed.m4a"), true, 0, 0);
    EXPECT_FALSE(document->canUndo()) << "no beat found: nothing changes";

    rig.engines->beats = {0.5, 1.346};
    document->markBeats(QStringLiteral("bed.m4a"), true, 0, 0);
    ASSERT_EQ(rig.engines->beatRequests.size(), 2);
    EXPECT_EQ(rig.engines->beatRequests[1].levels, 100);
    EXPECT_EQ(rig.engines->beatRequests[1].rate, 50);
    EXPECT_EQ(rig.engines->beatRequests[1].threshold, 0.28);
    // The bed of 2 s is repeated through the film of 5 s, so 0.5 gives 2.5 and 4.5, and 1.346
    // gives 3.346, while 5.346 falls past the end. Times are rounded to hundredths, and the marker
    // already at 0.5 is not doubled.
    EXPECT_EQ(document->recipe().markers, (QList<double>{0.5, 1.35, 2.5, 3.35, 4.5}));
    EXPECT_EQ(document->historySize(), 1);
    // The same beats again add nothing: no step.
    document->markBeats(QStringLiteral("bed.m4a"), true, 0, 0);
    EXPECT_EQ(document->historySize(), 1);
    document->undo();
    // The four new markers go together, and the one from the recipe stays.
    EXPECT_EQ(document->recipe().markers, QList<double>{0.5});
}

TEST(EditLabDocumentSpeech, ATitleIsSpokenIntoTheProjectAndPlacedAtItsStart)
{
    JobsRig rig;
    QDir().mkpath(rig.path(QStringLiteral("P")));
    auto document = rig.makeWithJobs(
        jobsRecipe(R"("segments": [{"file": "a.png", "end": 5}],
                      "overlays": [{"text": "Hello/World\nagain", "start": 2.5, "duration": 2},
                                   {"text": "", "start": 0, "duration": 1}, {"start": 0, "duration": 1}])"),
        rig.path(QStringLiteral("P/p.editlab.json")));
    // Index 1 has an empty text, 2 has none, 3 is past the end and -1 before the start. None of
    // them may reach the engine.
    for (const qsizetype index : {1, 2, 3, -1}) {
        QCoro::waitFor(document->speakOverlay(index, std::nullopt));
        EXPECT_TRUE(rig.engines->spoken.isEmpty()) << index;
    }
    // `spoke` is not answered yet, so the job stays open and the second call meets a running one.
    auto running = document->speakOverlay(0, QStringLiteral("en-gb"));
    EXPECT_EQ(document->processing(), QStringLiteral("Speaking…"));
    QCoro::waitFor(document->speakOverlay(0, std::nullopt));
    ASSERT_EQ(rig.engines->spoken.size(), 1) << "a running job refuses another";
    // The slash would start another folder and the line break does not belong in a name, so they
    // become a dash and a space. The four characters from the identifier set files of equal text
    // apart.
    const QString file = rig.path(QStringLiteral("P/Text to speech/Hello-World again ABCD.caf"));
    EXPECT_EQ(rig.engines->spoken[0].file, file);
    // Only the file name is cleaned; the voice gets the text exactly as it stands in the title.
    EXPECT_EQ(rig.engines->spoken[0].text, QStringLiteral("Hello/World\nagain"));
    EXPECT_EQ(rig.engines->spoken[0].voice, QStringLiteral("en-gb"));
    // The folder exists while the voice is still working, so it is made before the engine is asked
    // to write into it.
    EXPECT_TRUE(QFileInfo(rig.path(QStringLiteral("P/Text to speech"))).isDir());

    rig.engines->spoke.complete();
    QCoro::waitFor(running);
    EXPECT_EQ(document->processing(), std::nullopt);
    ASSERT_TRUE(document->recipe().audio);
    ASSERT_EQ(document->recipe().audio->size(), 1);
    const EditRecipe::AudioCue &cue = document->recipe().audio->at(0);
    // The cue refers to the new file relative to the project's folder, in the same way as media
    // added by hand.
    EXPECT_EQ(cue.file, QStringLiteral("Text to speech/Hello-World again ABCD.caf"));
    EXPECT_EQ(cue.role, QStringLiteral("voice"));
    // Taken from the title's start, so the voice begins when the title appears.
    EXPECT_EQ(cue.at, 2.5);
    EXPECT_EQ(document->selection(), EditLabSelection::cue(0));
}

TEST(EditLabDocumentSpeech, AFailedVoiceSaysWhyAndPlacesNothing)
{
    JobsRig rig;
    auto document = rig.makeWithJobs(jobsRecipe(R"("segments": [{"file": "a.png"}],
        "overlays": [{"text": "Hi", "start": 1, "duration": 1}])"),
                                     rig.path(QStringLiteral("p.editlab.json")));
    // Failed in advance, so the job runs to its end within one call. The cue is added only after
    // the voice has succeeded, and `processing` is cleared on this path too.
    rig.engines->spoke.fail(std::make_exception_ptr(EditLabError::audio(QStringLiteral("The voice said nothing."))));
    QCoro::waitFor(document->speakOverlay(0, std::nullopt));
    EXPECT_EQ(document->failure(), QStringLiteral("The voice said nothing."));
    EXPECT_EQ(document->processing(), std::nullopt);
    EXPECT_FALSE(document->recipe().audio);

    // An unsaved project whose person declines the Studio folder does not speak.
    MediaRig declining(true);
    EditLabEnvironment environment = rig.environment();
    environment.soundColourJobs = rig.engines;
    environment.folders = declining.folders;
    // Has the same speakable title but no project file, so there is no project folder for the
    // sound yet and the person has to be asked for one.
    auto unsaved = std::make_unique<EditLabDocument>(document->recipe(), QString(), environment);
    QCoro::waitFor(unsaved->speakOverlay(0, std::nullopt));
    // The one request is the failed attempt of the first document, which shares these engines; the
    // unsaved one added none.
    EXPECT_EQ(rig.engines->spoken.size(), 1);
    EXPECT_EQ(unsaved->processing(), std::nullopt);
}

} // namespace
} // namespace tessary::editlab
