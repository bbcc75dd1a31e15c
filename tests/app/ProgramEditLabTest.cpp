// What the program hands the Studio's documents: the environment made from the program's model draws transitions,
// effects and animations with the looks' picture services, in the preview and the export alike, hears captions
// through the program's transcriber and speaks titles with the program's synthesiser; it reverses clips with the
// media layer, finds beats in a sound's levels, measures clips' colours through the media layer, records voiceovers
// from the default microphone and exports its scenes as FCPXML through the program's file chooser; its timeline
// shows film strips and sound peaks of the clips once the program's readers have read them.
#include "Tessary/app/Program.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/film/InterchangeExport.h"
#include "Tessary/editlab/jobs/StandardMediaJobs.h"
#include "Tessary/editlab/jobs/StandardSoundColourJobs.h"
#include "Tessary/editlab/jobs/VoiceRecorder.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editstudio/library/MediaImport.h"
#include "Tessary/editstudio/timeline/ItemPainter.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/model/AppModel.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/editlab/film/FcpxmlChecks.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

TEST(ProgramEditLab, StudioDocumentsDrawWithTheLooksPictureServices)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    const editlab::EditLabEnvironment environment = editlab::EditLabEnvironment::forModel(*program.model());
    const auto *ops = dynamic_cast<const editlab::LooksPictureOps *>(environment.pictureOps.get());
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->pixelScale(), 1);
    EXPECT_TRUE(environment.makePreview);
    // Captions hear the film through the program's own transcriber.
    EXPECT_NE(dynamic_cast<editlab::StandardSoundColourJobs *>(environment.soundColourJobs.get()), nullptr);

    // No job seam is left empty, in the model's environment or the plain one.
    for (const editlab::EditLabEnvironment &each : {environment, editlab::EditLabEnvironment::standard()}) {
        EXPECT_NE(dynamic_cast<editlab::StandardSoundColourJobs *>(each.soundColourJobs.get()), nullptr);
        EXPECT_NE(dynamic_cast<editlab::StandardMediaJobs *>(each.mediaJobs.get()), nullptr);
        EXPECT_NE(dynamic_cast<editlab::VoiceRecorder *>(each.voiceRecorder.get()), nullptr);
        EXPECT_TRUE(each.frameGrabber);
        EXPECT_TRUE(each.clipProbe);
        EXPECT_TRUE(each.mediaReaders);
    }
}

namespace {

// Runs a tool of the test machine; false (with the tool's words in the test's output) when it fails.
bool runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A 3 s clip of ffmpeg's test pattern (96 × 54, 10 frames a second) with a 440 Hz tone, at `path`.
[[nodiscard]] bool writeToneClip(const QString &path)
{
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=96x54:rate=10:duration=3"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
}

} // namespace

TEST(ProgramEditLab, AStudioDocumentHearsCaptionsAndSpeaksTitlesWithTheProgramsEngines)
{
    ASSERT_LISTED_INSTALLED("espeak-ng", "sox", "ffmpeg");
    ASSERT_EQ(PocketsphinxTranscriber::Model::usEnglish().languageModel,
              QString::fromUtf8(::tessary::test::kPocketsphinxEnglishModel)) << "the model the table lists";
    ASSERT_LISTED_INSTALLED(::tessary::test::kPocketsphinxEnglishModel);
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    // A generated clip whose sound is spoken after two seconds of silence. The recogniser's general language model
    // hears "hello world" better with a short count after it.
    const QString project = folder.filePath(QStringLiteral("Project"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QString spoken = folder.filePath(QStringLiteral("spoken.wav"));
    const QString padded = folder.filePath(QStringLiteral("padded.wav"));
    const QString clip = QDir(project).filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, QStringLiteral("-v"),
                                                      QStringLiteral("en-us+f2"), QStringLiteral("-s"),
                                                      QStringLiteral("140"), QStringLiteral("hello world, one two three")}));
    ASSERT_TRUE(runTool(QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QStringLiteral("2"),
                                                QStringLiteral("0")}));
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=black:s=64x36:r=10:d=6"), QStringLiteral("-i"), padded,
                         QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                         QStringLiteral("aac"), clip}));
    const QString projectFile = QDir(project).filePath(QStringLiteral("film.editlab.json"));
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"segments": [{"file": "clip.mp4", "end": 5.5}],
                      "overlays": [{"text": "Good evening", "start": 1, "duration": 2}]})");
    }

    auto document = editlab::EditLabDocument::open(projectFile, editlab::EditLabEnvironment::forModel(*program.model()));
    QCoro::waitFor(document->autoCaptions(QStringLiteral("en-US")));
    EXPECT_EQ(document->failure(), std::nullopt);
    const auto captions = document->captionOverlays();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_GT(captions.front().second.start, 1.8);

    const qsizetype cuesBefore = document->recipe().audio.value_or(QList<EditRecipe::AudioCue>{}).size();
    QCoro::waitFor(document->speakOverlay(0, std::nullopt));
    EXPECT_EQ(document->failure(), std::nullopt);
    const QFileInfoList titles =
        QDir(QDir(project).filePath(QStringLiteral("Text to speech"))).entryInfoList(QDir::Files);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0].suffix(), QStringLiteral("caf"));
    QFile title(titles[0].filePath());
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    EXPECT_EQ(title.read(4), QByteArray("caff"));
    EXPECT_GT(title.size(), 10'000);
    const QList<EditRecipe::AudioCue> cues = document->recipe().audio.value_or(QList<EditRecipe::AudioCue>{});
    ASSERT_EQ(cues.size(), cuesBefore + 1);
    EXPECT_TRUE(cues.last().file.endsWith(titles[0].fileName())) << cues.last().file.toStdString();
    // The debounces the document cancels as it goes finish on the next turn of the loop, before the program goes.
    document.reset();
    QCoreApplication::processEvents();
}

TEST(ProgramEditLab, AStudioDocumentReversesClipsAndMarksBeatsWithTheProgramsEngines)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    // A generated 2 s clip with sound, and a click track: a 20 ms click every half second for 4 s.
    const QString project = folder.filePath(QStringLiteral("Project"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QString clip = QDir(project).filePath(QStringLiteral("clip.mp4"));
    const QString clicks = QDir(project).filePath(QStringLiteral("clicks.wav"));
    const QStringList quiet{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=size=64x36:rate=10:duration=2"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:v"),
                                            QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                            clip}));
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("aevalsrc=exprs='if(lt(mod(t,0.5),0.02),0.8*sin(2*PI*"
                                                           "1000*t),0)':s=48000:d=4"),
                                            clicks}));
    const QString projectFile = QDir(project).filePath(QStringLiteral("film.editlab.json"));
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"segments": [{"file": "clip.mp4"}], "audio": [{"file": "clicks.wav", "at": 0}]})");
    }
    auto document = editlab::EditLabDocument::open(projectFile, editlab::EditLabEnvironment::forModel(*program.model()));
    document->readMedia(QStringLiteral("clip.mp4"));
    document->readMedia(QStringLiteral("clicks.wav"));
    // The lengths and levels are read in the background.
    const QDeadlineTimer patience(60'000);
    while ((!document->sourceDurations().contains(QStringLiteral("clip.mp4"))
            || document->waveforms().value(QStringLiteral("clicks.wav")).isEmpty())
           && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_GT(document->sourceDurations().value(QStringLiteral("clip.mp4")), 1.9);
    ASSERT_FALSE(document->waveforms().value(QStringLiteral("clicks.wav")).isEmpty());

    QCoro::waitFor(document->reverseSegment(0));
    EXPECT_EQ(document->failure(), std::nullopt);
    const EditRecipe::Segment &segment = document->recipe().segments.at(0);
    EXPECT_EQ(segment.reversedFrom, QStringLiteral("clip.mp4"));
    EXPECT_TRUE(segment.file.startsWith(QStringLiteral("Reversed/"))) << segment.file.toStdString();
    const QString copy = QDir(project).filePath(segment.file);
    EXPECT_TRUE(QFileInfo::exists(copy));
    // Only the finished copy is in the folder.
    EXPECT_EQ(QDir(QDir(project).filePath(QStringLiteral("Reversed"))).entryList(QDir::Files | QDir::Hidden).size(), 1);

    document->markBeats(QStringLiteral("clicks.wav"), false, 0, 0);
    // Every click after the first (the first step of a sound is never a beat).
    EXPECT_EQ(document->recipe().markers, (QList<double>{0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}));
    document.reset();
    QCoreApplication::processEvents();
}

TEST(ProgramEditLab, AStudioDocumentMatchesColoursWithTheProgramsEngines)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    // A mid grey reference and a darker grey clip, 2 s each.
    const QString project = folder.filePath(QStringLiteral("Project"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QStringList quiet{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    for (const auto &[name, colour] : {std::pair{"reference.mp4", "0x808080"}, std::pair{"dark.mp4", "0x404040"}}) {
        ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                            quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("color=c=%1:s=160x90:r=10:d=2").arg(colour),
                                                QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                                QDir(project).filePath(QString::fromUtf8(name))}));
    }
    const QString projectFile = QDir(project).filePath(QStringLiteral("film.editlab.json"));
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"segments": [{"file": "reference.mp4"}, {"file": "dark.mp4", "start": 0.5, "end": 1.5}]})");
    }
    auto document = editlab::EditLabDocument::open(projectFile, editlab::EditLabEnvironment::forModel(*program.model()));
    QCoro::waitFor(document->matchColours(0));
    EXPECT_EQ(document->failure(), std::nullopt);
    EXPECT_FALSE(document->matching());
    // The darker clip is brought most of the way up: 80 % of the way from 64 to 128 is a gain of 1.8.
    const std::optional<EditRecipe::Look> look = document->recipe().segments.at(1).look;
    ASSERT_TRUE(look && look->gain);
    ASSERT_EQ(look->gain->size(), 3);
    for (const double gain : *look->gain)
        EXPECT_NEAR(gain, 1.8, 0.03);
    EXPECT_EQ(document->recipe().segments.at(0).look, std::nullopt);
    document.reset();
    QCoreApplication::processEvents();
}

TEST(ProgramEditLab, AStudioDocumentExportsItsScenesForOtherVideoEditors)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnTestFolder stand([chooser](AppEnvironment &environment) { environment.fileChooser = chooser; });
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    // Three generated clips, one scene each.
    const QString project = folder.filePath(QStringLiteral("Project"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QStringList quiet{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    for (const char *name : {"dawn", "noon", "dusk"}) {
        ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                            quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("testsrc=size=64x36:rate=25:duration=1"),
                                                QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                                QDir(project).filePath(QString::fromUtf8(name) + ".mp4")}));
    }
    const QString projectFile = QDir(project).filePath(QStringLiteral("film.editlab.json"));
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"segments": [{"file": "dawn.mp4", "scene": "a"}, {"file": "noon.mp4", "scene": "b"},
                                    {"file": "dusk.mp4", "scene": "c"}]})");
    }
    const QString target = folder.filePath(QStringLiteral("Out/film.fcpxml"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Out"))));
    chooser->standing = target;
    auto document = editlab::EditLabDocument::open(projectFile, editlab::EditLabEnvironment::forModel(*program.model()));
    EXPECT_EQ(QCoro::waitFor(editlab::InterchangeExport::exportInterchange(*document)), target);
    EXPECT_EQ(chooser->requests.size(), 1);

    EXPECT_EQ(xmllintProblems(target, true), QStringList());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_EQ(structuralProblems(text), QStringList());
    EXPECT_EQ(spineClipNames(text), (QStringList{"Scene 1", "Scene 2", "Scene 3"}));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Out/film Media"))).entryList(QDir::Files).size(), 3);
    document.reset();
    QCoreApplication::processEvents();
}

TEST(ProgramEditLab, AStudioExportStoppedByClosingItsProjectLeavesNoScratchFileAndTheChosenFilmAsItWas)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnTestFolder stand([chooser](AppEnvironment &environment) { environment.fileChooser = chooser; });
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    // A 2 s clip held for five minutes: a render long enough to be stopped in its middle.
    const QString project = folder.filePath(QStringLiteral("Project"));
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=320x240:rate=30:duration=2"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2"),
                         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                         QDir(project).filePath(QStringLiteral("dawn.mp4"))}));
    const QString projectFile = QDir(project).filePath(QStringLiteral("long.editlab.json"));
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"segments": [{"file": "dawn.mp4", "start": 0, "end": 300}],
                       "output": {"width": 320, "height": 240, "fps": 30, "file": "/elsewhere/film.mp4"}})");
    }
    // The film the person chooses holds an older one.
    const QString films = folder.filePath(QStringLiteral("Films"));
    ASSERT_TRUE(QDir().mkpath(films));
    const QString chosen = QDir(films).filePath(QStringLiteral("film.mp4"));
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older film");
    }
    chooser->answers.push_back(chosen);

    const QString scratch = editlab::renderScratchRoot();
    const QStringList before = QDir(scratch).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    auto document = editlab::EditLabDocument::open(projectFile, editlab::EditLabEnvironment::forModel(*program.model()));
    editlab::EditLabFilmExport *film = editlab::EditLabFilmExport::of(*document);
    QCoro::waitFor(film->exportFilm());
    ASSERT_TRUE(film->exporting()) << document->failure().value_or(QString()).toStdString();
    // The render's own folder under the scratch root, once its picture is being written.
    QString renderFolder;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString &name : QDir(scratch).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (!before.contains(name) && QFileInfo::exists(QDir(scratch).filePath(name + "/picture.mp4")))
                    renderFolder = QDir(scratch).filePath(name);
            return !renderFolder.isEmpty() && film->exportStage() == QStringLiteral("Rendering");
        },
        60s))
        << film->exportStage().toStdString();

    // Closing the project mid-render stops it.
    document.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    EXPECT_FALSE(QFileInfo::exists(renderFolder));
    QFile kept(chosen);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older film"));
    EXPECT_EQ(QDir(films).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("film.mp4")});
}

TEST(ProgramEditLab, AStudioDocumentsTimelineShowsFilmStripsAndPeaksOfEveryClip)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    // Two generated clips with pictures and a tone each.
    const QString project = folder.filePath(QStringLiteral("Project"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QStringList clips{QStringLiteral("first.mp4"), QStringLiteral("second.mp4")};
    for (const QString &name : clips)
        ASSERT_TRUE(writeToneClip(QDir(project).filePath(name)));
    const QString projectFile = QDir(project).filePath(QStringLiteral("film.editlab.json"));
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"segments": [{"file": "first.mp4"}, {"file": "second.mp4", "start": 1, "speed": 2}]})");
    }
    auto document = editlab::EditLabDocument::open(projectFile, editlab::EditLabEnvironment::forModel(*program.model()));
    editstudio::TimelineContent content(*document);
    for (const QString &name : clips)
        document->readMedia(name);
    const auto factsRead = [&] {
        for (const QString &name : clips) {
            if (document->thumbnails().value(name).isEmpty() || document->waveforms().value(name).isEmpty())
                return false;
        }
        return document->placements().size() == clips.size();
    };
    const QDeadlineTimer patience(60'000);
    while (!factsRead() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(factsRead());
    // The preview's first build ends too before the document goes.
    while (!document->hasPreviewTimeline() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    ASSERT_EQ(content.lanes(), (QList{editstudio::TimelineLayout::Lane{editstudio::TimelineLayout::Kind::main, 0}}));
    const QList<editstudio::TimelineItem> items = content.items(0);
    ASSERT_EQ(items.size(), 2);
    EXPECT_NEAR(items[1].start, items[0].length, 1e-9);
    EXPECT_EQ(items[1].badge, QStringLiteral("2x"));
    constexpr double pps = 100;
    for (const editstudio::TimelineItem &item : items) {
        const auto facts = editstudio::ItemPainter::ItemFacts::of(item, *document);
        const QSizeF block(item.length * pps - 1, 64);
        const QList<editstudio::ItemPainter::FilmStripTile> tiles =
            editstudio::ItemPainter::filmStripTiles(facts.thumbnails, item.sourceStart, item.speed, pps, block);
        // Tiles across the whole block: 64 points high, the 96 × 54 pictures give tiles of 113.8 points.
        const double tileWidth = editstudio::ItemPainter::tileWidth(facts.thumbnails, block.height());
        EXPECT_NEAR(tileWidth, 96.0 * 64 / 54, 0.5);
        EXPECT_EQ(tiles.size(), qsizetype(std::ceil(block.width() / tileWidth))) << item.label.toStdString();
        // The tiles' pictures are the clip's own, taken across the part of the source the block plays.
        for (const auto &tile : tiles)
            EXPECT_FALSE(facts.thumbnails.at(tile.frame).picture.isNull());
        const QList<QRectF> bars = editstudio::ItemPainter::waveformBars(facts.waveform, item.sourceStart, item.speed,
                                                                         pps, QSizeF(block.width(), 14));
        ASSERT_FALSE(bars.isEmpty()) << item.label.toStdString();
        double tallest = 0;
        for (const QRectF &bar : bars)
            tallest = std::max(tallest, bar.height());
        // The tone stands above the 1-point floor of silence.
        EXPECT_GT(tallest, 1.2) << item.label.toStdString();
    }
    document.reset();
    QCoreApplication::processEvents();
}

// A project moved without its "Text to speech" folder: it opens with everything it can find (the clips on the main
// track, read and laid out, the preview built with the sound that is there), the spoken title's file named missing,
// and the project file as it was. Found again through the chooser, the title is used from where it now lies, and
// the preview plays it.
TEST(ProgramEditLab, AStudioProjectMissingOneFileOpensWithEverythingElseAndTheFileCanBeFound)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);

    const QString project = folder.filePath(QStringLiteral("Harbour"));
    ASSERT_TRUE(QDir().mkpath(project));
    for (const QString &name : {QStringLiteral("first.mp4"), QStringLiteral("second.mp4")})
        ASSERT_TRUE(writeToneClip(QDir(project).filePath(name)));
    const QStringList quiet{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    // The spoken title, kept elsewhere now (its folder was not moved with the project).
    const QString title = QStringLiteral("Text to speech/Welcome to the harbour 59AC.caf");
    const QString movedTo = folder.filePath(QStringLiteral("Welcome to the harbour 59AC.caf"));
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        quiet + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=660:duration=2"), QStringLiteral("-c:a"),
                                            QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("caf"),
                                            movedTo}));
    const QString projectFile = QDir(project).filePath(QStringLiteral("film.editlab.json"));
    const QByteArray stored = QByteArrayLiteral(R"({"segments": [{"file": "first.mp4"}, {"file": "second.mp4"}],
        "audio": [{"file": "Text to speech/Welcome to the harbour 59AC.caf", "at": 1, "role": "voice"}]})");
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    editlab::EditLabEnvironment environment = editlab::EditLabEnvironment::forModel(*program.model());
    environment.chooser = chooser;
    auto document = editlab::EditLabDocument::open(projectFile, environment);

    const QDeadlineTimer patience(60'000);
    const auto waitFor = [&](const std::function<bool()> &condition) {
        while (!condition() && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    };
    // Both clips are read and laid out, and the preview plays them, though the title is not there.
    ASSERT_TRUE(waitFor([&] {
        return document->placements().size() == 2 && document->hasPreviewTimeline()
            && !document->thumbnails().value(QStringLiteral("first.mp4")).isEmpty()
            && !document->missingMedia().isEmpty();
    }));
    EXPECT_NEAR(document->totalDuration(), 6, 0.05);
    EXPECT_EQ(document->missingMedia(),
              (QHash<QString, QString>{{title, QStringLiteral("Welcome to the harbour 59AC.caf could not be found.")}}));
    EXPECT_EQ(document->failure(), std::nullopt);
    // On the timeline the title keeps its place, its label saying the file is missing.
    const editstudio::TimelineContent timeline(*document);
    QStringList audioLabels;
    for (qsizetype lane = 0; lane < timeline.lanes().size(); ++lane) {
        if (timeline.lanes()[lane].kind == editstudio::TimelineLayout::Kind::audio) {
            for (const editstudio::TimelineItem &item : timeline.items(lane))
                audioLabels.append(item.label);
        }
    }
    ASSERT_EQ(audioLabels.size(), 1);
    EXPECT_TRUE(audioLabels.front().endsWith(QStringLiteral(" · Missing"))) << audioLabels.front().toStdString();
    // Nothing of the project was rewritten.
    QCoreApplication::processEvents();
    document->flushPendingSave();
    {
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored);
    }

    // Found where it now lies, as the media panel's "Find the file…" asks: one undo step, read, no longer missing.
    chooser->answers.push_back(movedTo);
    QCoro::waitFor(editstudio::findMissingMedia(QPointer<editlab::EditLabDocument>(document.get()), chooser, title));
    ASSERT_EQ(chooser->requests.size(), 1);
    EXPECT_EQ(chooser->requests.front().message, QStringLiteral("Where is Welcome to the harbour 59AC.caf?"));
    EXPECT_EQ(chooser->requests.front().startFolder, project);
    EXPECT_TRUE(document->missingMedia().isEmpty());
    ASSERT_TRUE(document->recipe().audio && document->recipe().audio->size() == 1);
    EXPECT_EQ(document->recipe().audio->front().file, QDir::cleanPath(movedTo));
    EXPECT_TRUE(document->canUndo());
    ASSERT_TRUE(waitFor([&] { return document->sourceDurations().value(QDir::cleanPath(movedTo)) > 1.9; }));
    document.reset();
    QCoreApplication::processEvents();
}
