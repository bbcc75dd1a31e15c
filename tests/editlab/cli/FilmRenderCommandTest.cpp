// The film render from the command line, run as the program itself: usage errors and an unreadable project by their
// exit codes, then generated clips rendered to a film that is probed back (frames at known places, size, rate,
// BT.709, the movie box first, loudness beside libebur128), with the stages on stderr and the report as JSON.
#include "Tessary/editlab/cli/FilmRenderCommand.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/platform/AppInfo.h"
#include "tests/editlab/support/FilmChecks.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/editlab/support/TitledFrames.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary::editlab {
namespace {

// Runs the render program as a separate process and judges it by what a caller could see: exit
// code, stdout, stderr and the files left on disk. Most tests write a recipe as a project file
// into a temporary folder, run the program on it through one helper, then open the film with the
// probe and the frame reader. Generated clips carry their frame number in the picture, so a frame
// of the film can be traced back to its source frame. Exit code 2 stands for wrong usage, 1 for a
// refused or unreadable project, and 0 for a finished film. The stop test starts the process
// itself, because it has to act while the render is running.
struct ProgramRun {
    // Keeps -1 when the program did not finish normally, a value no exited program reports, since
    // exit codes run from 0 to 255.
    int exitCode = -1;
    QByteArray out;
    QString errors;
};

// Blocks until the program ends or the wait, five minutes by default, runs out. A timeout or a
// crash is recorded as a test failure and returns a run with exit code -1, so the caller's own
// checks fail too instead of reading half a result.
ProgramRun runRenderProgram(const QStringList &arguments, const QHash<QString, QString> &variables = {},
                            int waitMilliseconds = 300000)
{
    // A runtime folder of its own keeps Qt's warning about a missing one off stderr, which holds only the stages.
    const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Inserted last, so a caller's variable wins over the system's and also over the runtime
    // folder set above.
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSARY_FILM_RENDER_PROGRAM), arguments);
    ProgramRun run;
    if (!process.waitForFinished(waitMilliseconds) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Waits for the killed process to be gone, so that its last output can be read and
        // QProcess is not destroyed while it runs.
        process.waitForFinished();
        ADD_FAILURE() << "the program did not finish: " << process.readAllStandardError().toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(FilmRenderProgram, RefusesWrongUsageAndReportsAnUnreadableProject)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString output = QDir(folder.path()).filePath(QStringLiteral("film.mp4"));
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // Code 2 means the arguments themselves are wrong; the last row has correct arguments and
    // fails with 1 on the file. The fourth row is refused for its .mov ending, the fifth for an
    // unknown option, the sixth for a second project.
    const Case cases[] = {
        {{}, 2},
        {{QStringLiteral("p.editlab.json")}, 2},                                   // no output
        {{QStringLiteral("p.editlab.json"), QStringLiteral("--output")}, 2},       // an option without its file
        {{QStringLiteral("p.editlab.json"), QStringLiteral("--output"), QStringLiteral("x.mov")}, 2},
        {{QStringLiteral("p.editlab.json"), QStringLiteral("--loud"), QStringLiteral("--output"), output}, 2},
        {{QStringLiteral("a.editlab.json"), QStringLiteral("b.editlab.json"), QStringLiteral("--output"), output}, 2},
        {{QStringLiteral("missing.editlab.json"), QStringLiteral("--output"), output}, 1},
    };
    for (const Case &c : cases) {
        const ProgramRun run = runRenderProgram(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.errors.contains(QStringLiteral("usage: tessary-editlab-render PROJECT --output FILE.mp4")))
                << run.errors.toStdString();
        }
        // A refused run leaves stdout empty, so a script that reads the report from there does not
        // take an error text for one.
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST(FilmRenderProgram, RendersGeneratedClipsToAProbedFilmAtItsLoudness)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Five seconds at 30 frames a second, with sound. The second segment below reads up to second
    // 4.
    const QString clip = testmedia::codedFrames(30, 5, true);
    ASSERT_FALSE(clip.isEmpty());
    EditRecipe recipe;
    EditRecipe::Segment first;
    first.file = clip;
    first.start = 0.0;
    first.end = 1.0;
    // Copies the file from the first segment and changes the range. Two seconds at double speed
    // fill one second, so the film lasts 1 + 1 = 2 s.
    EditRecipe::Segment fast = first;
    fast.start = 2.0;
    fast.end = 4.0;
    fast.speed = 2.0;
    recipe.segments = {first, fast};
    // The project's own destination is never used by the command line: --output is the one confirmed.
    recipe.output = EditRecipe::Output{qint64(320), qint64(240), qint64(30), QStringLiteral("/elsewhere/never.mp4")};
    recipe.loudness = -16.0;
    const QString project = QDir(folder.path()).filePath(QStringLiteral("cut.editlab.json"));
    recipe.writeProjectFile(project);
    // The folder "out" does not exist yet; the program has to create it.
    const QString output = QDir(folder.path()).filePath(QStringLiteral("out/film.mp4"));
    const QString reportFile = QDir(folder.path()).filePath(QStringLiteral("report.json"));

    const ProgramRun run =
        runRenderProgram({project, QStringLiteral("--output"), output, QStringLiteral("--report"), reportFile});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // With --report the JSON goes to the file alone.
    EXPECT_TRUE(run.out.isEmpty());
    // The stages in order, one a line; "Rendering" with its percentage.
    QStringList stages;
    // The percentage lines become one entry. Only neighbouring repeats are merged, so a stage that
    // came back later would appear twice and fail the comparison.
    for (const QString &line : run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString stage = line.startsWith(QLatin1String("Rendering ")) ? QStringLiteral("Rendering") : line;
        if (stages.isEmpty() || stages.last() != stage)
            stages.append(stage);
    }
    EXPECT_EQ(stages, (QStringList{QStringLiteral("Building the timeline"), QStringLiteral("Listening for the voice"),
                                   QStringLiteral("Rendering"), QStringLiteral("Measuring loudness"),
                                   QStringLiteral("Setting loudness"), QStringLiteral("Done 100%")}))
        << run.errors.toStdString();

    const MediaFacts facts = MediaProbe::probe(output);
    EXPECT_TRUE(facts.hasVideo);
    EXPECT_TRUE(facts.hasAudio);
    EXPECT_EQ(facts.naturalSize, QSize(320, 240));
    EXPECT_NEAR(facts.nominalFrameRate, 30, 0.01);
    // One frame of tolerance at 30 frames a second.
    EXPECT_NEAR(secondsFromTicks(facts.videoDuration), 2, 1.0 / 30);
    EXPECT_EQ(facts.audioSampleRate, 48000);

    // Frames at known places: the first cut plays frame for frame, the second at double speed from 2 s.
    VideoFrameSource frames(output, 0);
    // Frame 45 of the film is 0.5 s into the second cut. At double speed that is 1 s of source
    // after second 2, so second 3, which is source frame 90.
    for (const auto &[outputFrame, sourceFrame] : {std::pair{0, 0}, {15, 15}, {29, 29}, {30, 60}, {45, 90}}) {
        const std::optional<VideoFrame> frame = frames.frameAt(ticksFromSeconds(outputFrame / 30.0));
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(testmedia::frameIndexOf(frame->image), sourceFrame) << outputFrame;
    }

    const FileLoudness measured = loudnessOfFile(output);
    ASSERT_TRUE(measured.loudness.has_value());
    // The film may miss its target by 0.3 LU. The independent measurement two lines on must agree
    // with this one more closely, within 0.1, so a fault in the meter cannot hide a wrong level.
    EXPECT_NEAR(*measured.loudness, -16, 0.3);
    EXPECT_LE(measured.peakDB, -1.4);
    EXPECT_NEAR(testmedia::oracleLoudness(output), *measured.loudness, 0.1);

    const QJsonObject picture = testmedia::pictureStreamOf(output);
    // Two seconds at 30 frames a second; counted by reading the stream, not taken from the
    // header's duration.
    EXPECT_EQ(picture.value(QStringLiteral("nb_read_frames")).toString(), QStringLiteral("60"));
    EXPECT_EQ(picture.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(picture.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    QFile film(output);
    ASSERT_TRUE(film.open(QIODevice::ReadOnly));
    const QByteArray bytes = film.readAll();
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat")); // playable while it downloads

    QFile reportBytes(reportFile);
    ASSERT_TRUE(reportBytes.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(reportBytes.readAll()).object();
    // The report gives the absolute path, whatever form --output had.
    EXPECT_EQ(report.value(QStringLiteral("output")).toString(), QFileInfo(output).absoluteFilePath());
    EXPECT_NEAR(report.value(QStringLiteral("duration")).toDouble(), 2, 1e-6);
    // The report's figure is compared with a fresh measurement of the finished file, so it has to
    // describe the encoded film and not the mix before it.
    EXPECT_NEAR(report.value(QStringLiteral("finalLoudness")).toDouble(), *measured.loudness, 0.01);
    EXPECT_TRUE(report.contains(QStringLiteral("mixLoudness")));
    EXPECT_EQ(report.value(QStringLiteral("duckedSeconds")).toDouble(), 0);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/elsewhere/never.mp4")));

    // Without --report the report goes to stdout.
    const QString again = QDir(folder.path()).filePath(QStringLiteral("again.mp4"));
    // Uses the same project with a new output, so this run also shows that the first one left the
    // project usable.
    const ProgramRun second = runRenderProgram({project, QStringLiteral("--output"), again});
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(second.out).object().value(QStringLiteral("output")).toString(),
              QFileInfo(again).absoluteFilePath());
}

// A phone's HEIC picture as a still of the film: read by the program's libheif decoder, in the frames the right way
// round.
TEST(FilmRenderProgram, RendersAHeicStill)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(128, 72, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The painter is a temporary and ends with this statement, so the picture is complete before
    // it is encoded on the next line.
    QPainter(&picture).fillRect(64, 0, 64, 72, Qt::blue);
    const QString heic = testmedia::heicImage(picture);
    ASSERT_FALSE(heic.isEmpty());
    const QString still = QDir(folder.path()).filePath(QStringLiteral("still.heic"));
    ASSERT_TRUE(QFile::copy(heic, still));
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = still;
    // A still has no length of its own; the end of the segment gives it one second.
    segment.end = 1.0;
    recipe.segments = {segment};
    // The same 128 × 72 as the picture, so the edge between red and blue stays at column 64. The
    // fourth field, the destination, is left empty since --output names the film.
    recipe.output = EditRecipe::Output{qint64(128), qint64(72), qint64(10), {}};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("still.editlab.json"));
    recipe.writeProjectFile(project);
    const QString output = QDir(folder.path()).filePath(QStringLiteral("still.mp4"));

    const ProgramRun run = runRenderProgram({project, QStringLiteral("--output"), output});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // One frame at 10 frames a second is 0.1 s; the tolerance allows that and a little more.
    EXPECT_NEAR(secondsFromTicks(MediaProbe::probe(output).videoDuration), 1, 0.11);
    VideoFrameSource frames(output, 0);
    const std::optional<VideoFrame> frame = frames.frameAt(ticksFromSeconds(0.5));
    ASSERT_TRUE(frame.has_value());
    // Columns 32 and 96 are the middles of the two halves, far from the edge where compression
    // mixes the colours. A mirrored picture would swap them.
    const QColor left = frame->image.pixelColor(32, 36);
    const QColor right = frame->image.pixelColor(96, 36);
    // The limits leave room for the conversion to video colours and the lossy encoding, which do
    // not return pure red or blue.
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
}

// A still whose header states more than the file holds (a big TIFF of 32 bytes whose directory claims 2^62 entries):
// the render ends, naming the file, instead of walking the directory for ever.
TEST(FilmRenderProgram, AStillWhoseHeaderStatesMoreThanItHoldsEndsTheRenderNamingIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString still = QDir(folder.path()).filePath(QStringLiteral("tiny.tif"));
    {
        // The file lives in its own block so that it is closed, and its bytes are written out,
        // before the program reads it.
        QFile file(still);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given explicitly because the data contain zero bytes; without it
        // QByteArray would stop at the first one.
        file.write(QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0@\0\0\0\0\0\0\0\0", 32));
    }
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = still;
    segment.end = 1.0;
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(128), qint64(72), qint64(10), {}};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("tiny.editlab.json"));
    recipe.writeProjectFile(project);
    const QString output = QDir(folder.path()).filePath(QStringLiteral("tiny.mp4"));

    // The helper's wait is what turns an endless walk into a failure: the process is killed and
    // its run comes back without the file's name.
    const ProgramRun run = runRenderProgram({project, QStringLiteral("--output"), output});
    EXPECT_TRUE(run.errors.contains(QStringLiteral("tiny.tif"))) << run.errors.toStdString();
}

// Returns empty bytes when the file cannot be opened, without recording a failure.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A two-second film of a generated clip at 320 × 180 and 10 fps with a wide title low in the frame, a red star
// sticker at the left and a fire emoji sticker at the right (as the library's Stickers panel places one).
QString titledProject(const QString &folder)
{
    EditRecipe recipe;
    EditRecipe::Segment clip;
    // Start and end stay unset, so the segment takes the whole clip, here two seconds.
    clip.file = testmedia::codedFrames(30, 2, false);
    recipe.segments = {clip};
    recipe.overlays = testmedia::titleStarAndFire(2);
    recipe.output = EditRecipe::Output{qint64(320), qint64(180), qint64(10), {}};
    const QString project = QDir(folder).filePath(QStringLiteral("titled.editlab.json"));
    recipe.writeProjectFile(project);
    return project;
}

TEST(FilmRenderProgram, TitlesAndStickersComeOutTheSameWhateverTheScreenResolution)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = titledProject(folder.path());
    QList<QImage> middles;
    // Doubling the font resolution doubles text that is measured in points. If a title or sticker
    // depended on it, the two films would differ.
    for (const char *dpi : {"72", "144"}) {
        // A film of its own for each resolution, so the second run does not meet the first one's
        // file.
        const QString film = QDir(folder.path()).filePath(QStringLiteral("film-%1.mp4").arg(QLatin1String(dpi)));
        const ProgramRun run = runRenderProgram({project, QStringLiteral("--output"), film},
                                                {{QStringLiteral("QT_FONT_DPI"), QString::fromLatin1(dpi)}});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        VideoFrameSource frames(film, 0);
        const std::optional<VideoFrame> middle = frames.frameAt(ticksFromSeconds(1.0));
        ASSERT_TRUE(middle.has_value());
        middles.append(middle->image);
    }
    // Compared pixel for pixel: both runs encode the same project, so even a small shift in the
    // lettering shows.
    EXPECT_EQ(middles[0], middles[1]);
    // The stickers and the title are drawn, the emoji in its own colours.
    testmedia::expectTitleStarAndFire(middles[0]);
}

TEST(FilmRenderProgram, RefusesToWriteOverAClipOfTheProjectUnderAnyName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::copy(testmedia::codedFrames(30, 1, true), clip));
    // A symbolic link has a path of its own that resolves to the clip.
    ASSERT_TRUE(QFile::link(clip, dir.filePath(QStringLiteral("link.mp4"))));
    // A hard link is a second name for the same file. Resolving paths does not reveal it; the
    // file's identity on disk has to be compared.
    ASSERT_EQ(::link(QFile::encodeName(clip).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("hard.mp4"))).constData()),
              0);
    EditRecipe recipe;
    EditRecipe::Segment segment;
    // A relative name, meant from the project's folder. The refusals below show that the program
    // finds the clip that way.
    segment.file = QStringLiteral("clip.mp4");
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(64), qint64(36), qint64(10), {}};
    const QString project = dir.filePath(QStringLiteral("cut.editlab.json"));
    recipe.writeProjectFile(project);
    const QByteArray original = fileBytes(clip);

    for (const QString &name : {QStringLiteral("clip.mp4"), QStringLiteral("link.mp4"), QStringLiteral("hard.mp4")}) {
        const ProgramRun run = runRenderProgram({project, QStringLiteral("--output"), dir.filePath(name)});
        // The arguments are well formed, so this is a refusal with 1 and not a usage error with 2.
        // The message names the output as it was given, not the clip behind it.
        EXPECT_EQ(run.exitCode, 1) << name.toStdString();
        EXPECT_TRUE(run.errors.contains(
            QStringLiteral("The film would replace %1, which the project uses. Choose another file for the film.")
                .arg(name)))
            << run.errors.toStdString();
        // The check has to come before the render begins, or time would be spent on a film that
        // cannot be kept.
        EXPECT_FALSE(run.errors.contains(QStringLiteral("Rendering"))) << run.errors.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(fileBytes(clip), original);
    // Replacing the link by a regular file would leave the clip's bytes intact, so the byte
    // comparison alone would miss it.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("link.mp4"))).isSymLink());
    // The clip, its two links and the project make four. A temporary file left behind, even a
    // hidden one, would make five.
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

TEST(FilmRenderProgram, APipeAsTheProjectFailsAtOnceWithItsMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = QDir(folder.path()).filePath(QStringLiteral("pipe.editlab.json"));
    // Mode 0600 gives the owner the right to read, so the refusal comes from the kind of file and
    // not from its permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Nobody ever writes into the pipe: a program that opened it to read would wait for good.
    const ProgramRun run =
        runRenderProgram({pipe, QStringLiteral("--output"), QDir(folder.path()).filePath(QStringLiteral("f.mp4"))},
                         {}, 20000);
    // The wait above is 20 s instead of the usual five minutes, so a program that hung on the pipe
    // would fail the test soon.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("The project file could not be read: it is not a regular file.")))
        << run.errors.toStdString();
}

TEST(FilmRenderProgram, RefusesAPictureAreaPlayersCannotDecodeAndRenders4096By2160)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes a project that differs in film size alone and returns its path. The size is part of
    // the name, so the two projects do not overwrite each other.
    const auto project = [&](qint64 width, qint64 height) {
        EditRecipe recipe;
        EditRecipe::Segment clip;
        clip.file = testmedia::codedFrames(30, 1, false);
        recipe.segments = {clip};
        recipe.output = EditRecipe::Output{width, height, qint64(5), {}};
        const QString path = QDir(folder.path()).filePath(QStringLiteral("%1x%2.editlab.json").arg(width).arg(height));
        recipe.writeProjectFile(path);
        return path;
    };
    const QString refusedFilm = QDir(folder.path()).filePath(QStringLiteral("huge.mp4"));
    // Both sides are within the limit of 8192, so the area alone is at fault: 8192 × 8192 is
    // 67,108,864 pixels against 8,847,360 for 4096 × 2160.
    const ProgramRun refused = runRenderProgram({project(8192, 8192), QStringLiteral("--output"), refusedFilm});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains(
        QStringLiteral("The film size 8192 × 8192 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area.")))
        << refused.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(refusedFilm));

    const QString film = QDir(folder.path()).filePath(QStringLiteral("4k.mp4"));
    // Exactly the largest area, which shows that the limit itself is still allowed.
    const ProgramRun rendered = runRenderProgram({project(4096, 2160), QStringLiteral("--output"), film});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.errors.toStdString();
    const MediaFacts facts = MediaProbe::probe(film);
    EXPECT_EQ(facts.naturalSize, QSize(4096, 2160));
    // At 5 frames a second one frame lasts 0.2 s, hence the wide tolerance.
    EXPECT_NEAR(secondsFromTicks(facts.videoDuration), 1, 0.21);
}

TEST(FilmRenderProgram, AHotTargetKeepsTheEncodedTruePeakUnderTheCeiling)
{
    // Noise brought to −5 LUFS needs heavy limiting; the encoder lifts the limited sound between its samples.
    const QString noisy = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:s=64x36:r=10:d=4"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("anoisesrc=color=pink:amplitude=0.25:sample_rate=48000:duration=4:seed=7"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
         QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-shortest")},
        QStringLiteral("mp4"));
    ASSERT_FALSE(noisy.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EditRecipe recipe;
    EditRecipe::Segment segment;
    // No start or end: the whole four seconds of noise are used.
    segment.file = noisy;
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(64), qint64(36), qint64(10), {}};
    recipe.loudness = -5.0;
    const QString project = QDir(folder.path()).filePath(QStringLiteral("hot.editlab.json"));
    recipe.writeProjectFile(project);
    const QString film = QDir(folder.path()).filePath(QStringLiteral("hot.mp4"));
    const ProgramRun run = runRenderProgram({project, QStringLiteral("--output"), film});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Measured on the encoded film, because a ceiling kept in the mix can still be passed once the
    // sound has been encoded and decoded.
    EXPECT_LE(testmedia::oracleTruePeakDB(film), -1.5);
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    EXPECT_LE(report.value(QStringLiteral("finalPeakDB")).toDouble(), -1.5);
    // The report must state the peak of the film as encoded. A figure taken before encoding could
    // keep under the ceiling and still be off by more than 0.1.
    EXPECT_NEAR(report.value(QStringLiteral("finalPeakDB")).toDouble(), testmedia::oracleTruePeakDB(film), 0.1);
}

TEST(FilmRenderProgram, LibraryLogLinesReachStderrOnlyWithVerbose)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = testmedia::codedFrames(30, 1, true);
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(64), qint64(36), qint64(10), {}};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("log.editlab.json"));
    recipe.writeProjectFile(project);
    // Without a runtime folder Qt warns at start; the encoder reports what it uses when it opens.
    const QHash<QString, QString> noRuntime{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
    const auto film = [&](const char *name) { return QDir(folder.path()).filePath(QString::fromLatin1(name)); };

    const ProgramRun quiet = runRenderProgram({project, QStringLiteral("--output"), film("quiet.mp4")}, noRuntime);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.errors.toStdString();
    // Anchored at both ends, so a stage with anything before or after it on its line does not
    // match.
    const QRegularExpression stage(QStringLiteral("^(Building the timeline|Listening for the voice|Rendering \\d+%|"
                                                  "Measuring loudness|Setting loudness|Done 100%)$"));
    // Each line has to be a stage, so a single line from Qt or the encoder fails the quiet run.
    for (const QString &line : quiet.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(stage.match(line).hasMatch()) << line.toStdString();

    const ProgramRun verbose =
        runRenderProgram({project, QStringLiteral("--output"), film("verbose.mp4"), QStringLiteral("--verbose")},
                         noRuntime);
    ASSERT_EQ(verbose.exitCode, 0) << verbose.errors.toStdString();
    // The prefix marks lines passed on from the library, which is how they can be told from the
    // stages in the same stream.
    EXPECT_TRUE(verbose.errors.contains(QStringLiteral("[tessary.ffmpeg] "))) << verbose.errors.toStdString();
    EXPECT_TRUE(verbose.errors.contains(QStringLiteral("Done 100%")));
    // The log lines go to stderr, and the report still reaches stdout.
    EXPECT_TRUE(verbose.out.contains("\"output\""));
}

TEST(FilmRenderProgram, ASourceCutShortIsAWarningOnStderrAndInTheReport)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = testmedia::cutShort(30, 4, 0.5);
    ASSERT_FALSE(clip.isEmpty());
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = clip;
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(64), qint64(36), qint64(10), {}};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("short.editlab.json"));
    recipe.writeProjectFile(project);
    const ProgramRun run =
        runRenderProgram({project, QStringLiteral("--output"), QDir(folder.path()).filePath(QStringLiteral("f.mp4"))});
    // A source that ends early is worth a warning but does not fail the render.
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString name = QFileInfo(clip).fileName();
    // Pictures and sound are warned about separately, as each may stop at its own place. The
    // stopping time is left out of the comparison.
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Warning: %1 ends early: its pictures stop at ").arg(name)))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Warning: %1 ends early: its sound stops at ").arg(name)))
        << run.errors.toStdString();
    const QJsonArray warnings = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("warnings")).toArray();
    // Has to hold before the first entry is read; the pictures come before the sound.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].toString().startsWith(QStringLiteral("%1 ends early: its pictures stop at ").arg(name)));
}

TEST(FilmRenderProgram, ASegmentLongerThanItsClipKeepsItsLengthWithTheLastFrameHeldAndWarns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A 2 s clip with sound, and one whose pictures last 2 s and its sound 6 s.
    const QString whole = testmedia::codedFrames(30, 2, true);
    // The brightness of each picture holds its frame number N: the upper half shows N modulo 36,
    // the lower half N divided by 36, in steps of 6 above 16. Frame 59 has 16 + 6 × 23 = 154 above
    // and 16 + 6 × 1 = 22 below. Encoding with -qp 0 loses nothing, so the steps stay readable.
    // There is no -shortest here, so the sound runs on to 6 s after the pictures stop at 2 s.
    const QString picturesShort = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=64x36:r=30:d=2,format=yuv420p,"
                        "geq=lum='if(lt(Y,H/2),16+6*mod(N,36),16+6*floor(N/36))':cb=128:cr=128"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=6"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-qp"),
         QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
         QStringLiteral("aac")},
        QStringLiteral("mp4"));
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_FALSE(picturesShort.isEmpty());

    struct Case {
        // The file the segment reads, followed by the warnings expected for it, without their
        // "Warning: " prefix and in the order printed.
        QString clip;
        QStringList warnings;
    };
    const QString wholeName = QFileInfo(whole).fileName();
    const QString shortName = QFileInfo(picturesShort).fileName();
    const QString pictures = QStringLiteral("%1 is shorter than its segment: its pictures stop at 2.00 s of the file, "
                                            "and its last frame is held from there to 6.00 s.");
    const QString sound = QStringLiteral("%1 is shorter than its segment: its sound stops at 2.00 s of the file, and "
                                         "the film is silent from there to 6.00 s.");
    // The first clip is short in both pictures and sound. The second has sound for all 6 s of its
    // segment, so it must be warned about for its pictures alone.
    const QList<Case> cases{{whole, {pictures.arg(wholeName), sound.arg(wholeName)}},
                            {picturesShort, {pictures.arg(shortName)}}};
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case &item = cases[index];
        SCOPED_TRACE(item.clip.toStdString());
        EditRecipe recipe;
        EditRecipe::Segment segment;
        segment.file = item.clip;
        segment.start = 0.0;
        segment.end = 6.0;
        recipe.segments = {segment};
        recipe.output = EditRecipe::Output{qint64(64), qint64(36), qint64(10), {}};
        const QString project = QDir(folder.path()).filePath(QStringLiteral("long.editlab.json"));
        // Both turns use one project name, so the file from the turn before is removed first. The
        // films are kept apart by their index.
        QFile::remove(project);
        recipe.writeProjectFile(project);
        const QString output = QDir(folder.path()).filePath(QStringLiteral("long-%1.mp4").arg(index));
        const ProgramRun run = runRenderProgram({project, QStringLiteral("--output"), output});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

        // Collects the warnings from stderr; mid(9) drops the nine characters of "Warning: ".
        // Comparing the lists whole also fails on an extra or repeated warning.
        QStringList printed;
        for (const QString &line : run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("Warning: ")))
                printed.append(line.mid(9));
        EXPECT_EQ(printed, item.warnings) << run.errors.toStdString();
        // Given before the render starts, not only at its end.
        const QStringList lines = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const auto firstRendering = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("Rendering"));
        });
        // Without a rendering line the count below would run over the whole output and prove
        // nothing about the order.
        ASSERT_NE(firstRendering, lines.cend());
        EXPECT_EQ(std::count_if(lines.cbegin(), firstRendering,
                                [](const QString &line) { return line.startsWith(QLatin1String("Warning: ")); }),
                  item.warnings.size())
            << run.errors.toStdString();
        const QJsonObject report = QJsonDocument::fromJson(run.out).object();
        // The report carries the same texts in the same order as stderr.
        EXPECT_EQ(report.value(QStringLiteral("warnings")).toVariant().toStringList(), item.warnings);
        // The length of the film is that of the segment, 6 s, not the 2 s the clip can fill.
        EXPECT_NEAR(report.value(QStringLiteral("duration")).toDouble(), 6, 1e-6);

        const MediaFacts facts = MediaProbe::probe(output);
        EXPECT_NEAR(secondsFromTicks(facts.videoDuration), 6, 0.1);
        // Even where the clip's sound ended at 2 s, the sound track is filled with silence to the
        // full length.
        EXPECT_NEAR(secondsFromTicks(facts.audioDuration), 6, 0.1);
        // After 2 s every frame is the clip's last one (frame 59 of 60).
        VideoFrameSource frames(output, 0);
        // One place inside the clip and three in the held part, from just after the clip's end to
        // just before the film's. Second 1.0 at 30 frames a second is source frame 30.
        for (const double at : {1.0, 2.1, 3.5, 5.9}) {
            const std::optional<VideoFrame> frame = frames.frameAt(ticksFromSeconds(at));
            ASSERT_TRUE(frame.has_value()) << at;
            EXPECT_EQ(testmedia::frameIndexOf(frame->image), at < 2 ? 30 : 59) << at;
        }
    }
}

// The permission bits of a path, a link's own.
int modeOf(const QString &path)
{
    // Uses lstat, so a link is not followed. Returns -1 when the path cannot be examined, which is
    // normal for a file that a running render removed after it was listed. The mask drops the file
    // type and keeps the permission bits with the set-id and sticky bits.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Lists files and folders at every depth, hidden ones included, since a scratch file may have a
// hidden name. A root that does not exist gives an empty list.
QStringList treeBelow(const QString &root)
{
    QStringList paths;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths.append(walk.next());
    return paths;
}

TEST(FilmRenderProgram, StoppedBySigtermItRemovesItsOwnerOnlyScratchFilesAndSaysSo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = testmedia::codedFrames(30, 2, true);
    ASSERT_FALSE(clip.isEmpty());
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = clip;
    segment.start = 0.0;
    // The clip lasts 2 s, but a segment of 300 s makes the render long enough to be stopped in the
    // middle.
    segment.end = 300.0;
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(320), qint64(240), qint64(30), {}};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("long.editlab.json"));
    recipe.writeProjectFile(project);
    // The film gets a folder to itself, so that the last check can demand that it is empty.
    const QString films = QDir(folder.path()).filePath(QStringLiteral("films"));
    ASSERT_TRUE(QDir().mkpath(films));
    const QString output = QDir(films).filePath(QStringLiteral("film.mp4"));

    // The program's cache root in a home of the test's, and what a killed render left in its scratch folder.
    const QString cache = QDir(folder.path()).filePath(QStringLiteral("cache"));
    const QString scratch = QDir(cache).filePath(AppInfo::current().bundleId + QStringLiteral("/render"));
    // Leftovers are planted in two forms: a folder named by a UUID with a file in it, and a loose
    // file directly in the scratch folder.
    const QString killed = QDir(scratch).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    ASSERT_TRUE(QDir().mkpath(killed));
    for (const QString &stale : {QDir(scratch).filePath(QStringLiteral("edit-lab-old.wav")),
                                 QDir(killed).filePath(QStringLiteral("sound.wav"))}) {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stale");
    }

    const QTemporaryDir runtime;
    // Repeats the helper's setup because the helper returns only after the program has ended, and
    // here the process must be watched and stopped on the way.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Moves the program's cache below the test's folder, so the real cache is neither read nor
    // cleaned and the scratch path above is the one used.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TESSARY_FILM_RENDER_PROGRAM), {project, QStringLiteral("--output"), output});
    ASSERT_TRUE(process.waitForStarted());

    // While it renders: the stale files are gone, and every scratch file is its owner's alone.
    QStringList seen;
    // Watches for at least a second and until three different scratch paths have been seen, so the
    // permission check has something to judge and the signal arrives in the middle of the work.
    while (clock.elapsed() < 1000 || seen.size() < 3) {
        ASSERT_EQ(process.state(), QProcess::Running) << "the render ended before it could be stopped";
        ASSERT_LT(clock.elapsed(), 60000) << "no scratch files appeared";
        for (const QString &path : treeBelow(scratch)) {
            const int mode = modeOf(path);
            // The planted leftovers are the test's, until the render removes them.
            if (mode < 0 || path.contains(QStringLiteral("edit-lab-old")) || path.startsWith(killed))
                continue;
            // 077 covers the rights of group and others. A file with 0600 gives 0, one with 0644
            // gives 044 and fails.
            EXPECT_EQ(mode & 077, 0) << path.toStdString() << " " << mode;
            if (!seen.contains(path))
                seen.append(path);
        }
        // A short pause between looks, so that brief files are still likely to be caught without
        // keeping a processor busy.
        QThread::msleep(20);
    }
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(QDir(scratch).filePath(QStringLiteral("edit-lab-old.wav"))));

    // Sends SIGTERM, which a program can handle; kill() would send SIGKILL and leave it no chance
    // to clean up.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    // The program has to catch the signal and exit by itself. Dying from it would be reported as a
    // crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The shell's convention for an end by signal: SIGTERM is 15, so the code is 143.
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("The render was stopped.")));
    // Everything below the scratch folder must be gone, folders too; the folder itself may stay.
    EXPECT_EQ(treeBelow(scratch), QStringList());
    // No part of the film may remain, not even under a hidden temporary name.
    EXPECT_TRUE(QDir(films).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

} // namespace
} // namespace tessary::editlab
