// The film render from the command line, run as the program itself: usage errors and an unreadable project by their
// exit codes, then generated clips rendered to a film that is probed back (frames at known places, size, rate,
// BT.709, the movie box first, loudness beside libebur128), with the stages on stderr and the report as JSON.
#include "Tessary/editlab/cli/FilmRenderCommand.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "tests/editlab/support/FilmChecks.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QString errors;
};

ProgramRun runRenderProgram(const QStringList &arguments)
{
    // A runtime folder of its own keeps Qt's warning about a missing one off stderr, which holds only the stages.
    const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSARY_FILM_RENDER_PROGRAM), arguments);
    ProgramRun run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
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
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST(FilmRenderProgram, RendersGeneratedClipsToAProbedFilmAtItsLoudness)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = testmedia::codedFrames(30, 5, true);
    ASSERT_FALSE(clip.isEmpty());
    EditRecipe recipe;
    EditRecipe::Segment first;
    first.file = clip;
    first.start = 0.0;
    first.end = 1.0;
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
    const QString output = QDir(folder.path()).filePath(QStringLiteral("out/film.mp4"));
    const QString reportFile = QDir(folder.path()).filePath(QStringLiteral("report.json"));

    const ProgramRun run =
        runRenderProgram({project, QStringLiteral("--output"), output, QStringLiteral("--report"), reportFile});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // The stages in order, one a line; "Rendering" with its percentage.
    QStringList stages;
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
    EXPECT_NEAR(secondsFromTicks(facts.videoDuration), 2, 1.0 / 30);
    EXPECT_EQ(facts.audioSampleRate, 48000);

    // Frames at known places: the first cut plays frame for frame, the second at double speed from 2 s.
    VideoFrameSource frames(output, 0);
    for (const auto &[outputFrame, sourceFrame] : {std::pair{0, 0}, {15, 15}, {29, 29}, {30, 60}, {45, 90}}) {
        const std::optional<VideoFrame> frame = frames.frameAt(ticksFromSeconds(outputFrame / 30.0));
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(testmedia::frameIndexOf(frame->image), sourceFrame) << outputFrame;
    }

    const FileLoudness measured = loudnessOfFile(output);
    ASSERT_TRUE(measured.loudness.has_value());
    EXPECT_NEAR(*measured.loudness, -16, 0.3);
    EXPECT_LE(measured.peakDB, -1.4);
    EXPECT_NEAR(testmedia::oracleLoudness(output), *measured.loudness, 0.1);

    const QJsonObject picture = testmedia::pictureStreamOf(output);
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
    EXPECT_EQ(report.value(QStringLiteral("output")).toString(), QFileInfo(output).absoluteFilePath());
    EXPECT_NEAR(report.value(QStringLiteral("duration")).toDouble(), 2, 1e-6);
    EXPECT_NEAR(report.value(QStringLiteral("finalLoudness")).toDouble(), *measured.loudness, 0.01);
    EXPECT_TRUE(report.contains(QStringLiteral("mixLoudness")));
    EXPECT_EQ(report.value(QStringLiteral("duckedSeconds")).toDouble(), 0);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/elsewhere/never.mp4")));

    // Without --report the report goes to stdout.
    const QString again = QDir(folder.path()).filePath(QStringLiteral("again.mp4"));
    const ProgramRun second = runRenderProgram({project, QStringLiteral("--output"), again});
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(second.out).object().value(QStringLiteral("output")).toString(),
              QFileInfo(again).absoluteFilePath());
}

} // namespace
} // namespace tessary::editlab
