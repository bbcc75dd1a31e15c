// The film render: the gain rule, where a film may be written without asking, the loudness steps against a fake
// meter (stage order, copy band, limits, the second pass), an older film kept through every failure, links and
// folders at the destination; a silent film with a dissolve rendered for real and probed back.
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/media/Mp4Writer.h"
#include "Tessary/editlab/media/PlanarComposer.h"
#include "Tessary/editlab/render/ClipFrames.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "Tessary/editlab/render/FilmRender.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editlab/render/RenderSize.h"
#include "Tessary/editlab/render/TimelineMedia.h"
#include "tests/editlab/support/FilmChecks.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <deque>
#include <limits>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary::editlab {
namespace {

using testmedia::pictureStreamOf;

// Minus infinity is what 20·log10 gives for a peak of zero. It equals itself, so EXPECT_EQ can
// compare it directly, which would fail on a NaN.
constexpr double kSilence = -std::numeric_limits<double>::infinity();

// A file that cannot be opened gives the same empty bytes as an empty file. The tests compare with
// text that is not empty, so a film that is absent fails them instead of passing unnoticed.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FilmRenderGain, FollowsTheTargetWithinThirtyDecibels)
{
    // EXPECT_DOUBLE_EQ never accepts a NaN, so the two rows that use this value also prove that a
    // NaN in either argument does not reach the gain.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> target;
        std::optional<double> measured;
        double gain;
    };
    // The gain is the target less the measured loudness, held between −30 and +30: −16 − (−20) =
    // 4, −16 − (−56) = 40 held at 30, −50 − (−10) = −40 held at −30. Without a target or a
    // measurement it is 0, which is not the same answer as for a NaN.
    const Case cases[] = {
        {std::nullopt, -20.0, 0},  // no target
        {-16.0, std::nullopt, 0},  // nothing measurable
        {-16.0, -20.0, 4},
        {-16.0, -56.0, 30},        // +40 held at +30
        {-50.0, -10.0, -30},
        {-16.0, nan, -30},         // not a number counts as −30
        {nan, -20.0, -30},
    };
    for (const Case &item : cases)
        EXPECT_DOUBLE_EQ(chosenGainDB(item.target, item.measured), item.gain)
            << (item.target ? *item.target : 0) << " " << (item.measured ? *item.measured : 0);
}

TEST(FilmRenderDestination, OnlyAnMp4InsideTheProjectFolderIsWrittenWithoutAsking)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    const QDir folder(project.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("films/old.mp4")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("real")));
    // The folder behind this link is itself inside the project, yet the row for linked/x.mp4
    // expects a question: a path that passes through a linked folder asks wherever the link leads.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real")), folder.filePath(QStringLiteral("linked"))));
    // A link in the film's own place is judged by the path of the link. That lies in the project,
    // so no question is expected although the target lies outside. Nothing in this test writes
    // through it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), folder.filePath(QStringLiteral("link.mp4"))));
    const QString fallback = folder.filePath(QStringLiteral("edit-lab-render.mp4"));

    struct Case {
        std::optional<QString> file;
        QString path;
        bool asks;
    };
    // The expected paths are cleaned of dots (./out/../out/cut.MP4 becomes out/cut.MP4), the
    // extension counts in either case, and the folder need not exist yet. A name that cannot be a
    // film (another extension, a folder, the project itself) falls back to the default name and
    // asks; no name, or an empty one, falls back without asking.
    const Case cases[] = {
        {std::nullopt, fallback, false},
        {QString(), fallback, false},
        {QStringLiteral("cut.mp4"), folder.filePath(QStringLiteral("cut.mp4")), false},
        {QStringLiteral("./out/../out/cut.MP4"), folder.filePath(QStringLiteral("out/cut.MP4")), false},
        {folder.filePath(QStringLiteral("abs.mp4")), folder.filePath(QStringLiteral("abs.mp4")), false},
        {QStringLiteral("~/x.mp4"), QDir::homePath() + QStringLiteral("/x.mp4"), true},
        {QStringLiteral("/elsewhere/x.mp4"), QStringLiteral("/elsewhere/x.mp4"), true},
        {QStringLiteral("../x.mp4"), QDir::cleanPath(folder.filePath(QStringLiteral("../x.mp4"))), true},
        {QStringLiteral("film.mov"), fallback, true},
        {QStringLiteral("films/old.mp4"), fallback, true}, // a folder named like a film
        {QStringLiteral("."), fallback, true},
        {QStringLiteral("linked/x.mp4"), folder.filePath(QStringLiteral("linked/x.mp4")), true},
        {QStringLiteral("link.mp4"), folder.filePath(QStringLiteral("link.mp4")), false}, // replaced, not followed
    };
    for (const Case &item : cases) {
        EditRecipe recipe;
        // Without a file the recipe keeps no output section at all, so the first row tests an
        // absent section and the second a section whose file name is empty.
        if (item.file)
            recipe.output = EditRecipe::Output{{}, {}, {}, item.file};
        const FilmDestination destination = filmDestination(recipe, project.path());
        const QString label = item.file.value_or(QStringLiteral("(none)"));
        EXPECT_EQ(destination.path, item.path) << qPrintable(label);
        EXPECT_EQ(destination.needsConfirmation, item.asks) << qPrintable(label);
    }
}

// The permission bits of a path, its link's own when it is one.
int modeOf(const QString &path)
{
    // lstat looks at a link itself and does not follow it. The mask drops the file type and keeps
    // the permission bits with setuid, setgid and sticky; −1 for a failed call cannot equal a
    // mode, so a path that does not exist fails a comparison with 0700.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// The loudness steps with every file operation faked: the composition export writes two marker files, the meter
// answers from a queue, the rewrite writes its gain into the film.
class FakeRender {
public:
    // The fakes below capture this, so the object has to stay where it is for as long as a seam
    // may be called. Its two temporary folders go with it, so a test reads what is in them before
    // it ends.
    FakeRender()
    {
        EXPECT_TRUE(project.isValid() && scratch.isValid());
        // One second of pictures at 30 fps without sound. The single segment sets no start or end
        // and so takes the whole clip, which is where the reported duration of 1 s comes from.
        clip = testmedia::codedFrames(30, 1, false);
        recipe.segments = {EditRecipe::Segment{}};
        recipe.segments[0].file = clip;
        recipe.output = EditRecipe::Output{qint64(64), qint64(48), qint64(10), {}};
        seams.scratchFolder = scratch.path();
        // The failure is thrown before either file is written. The paths come from the render, so
        // what the fake writes lands in the render's own scratch folder and has to be gone when
        // the render ends. The cancellation token is ignored here.
        seams.exportComposition = [this](const EditRenderer &, const EditRenderer::Timeline &,
                                          const AudioMixDescription &, const QString &picture, const QString &sound,
                                          const CancellationToken &) {
            if (failAt == QLatin1String("export"))
                throw EditLabError::exportError(QStringLiteral("export failed"));
            writeFile(picture, "picture");
            writeFile(sound, "sound");
            return cutShort;
        };
        // The name is recorded before the failure check, so the size of the list is the number of
        // the call counted from 1: failAt "measure 2" fails the second call. Each call takes one
        // answer from the queue, and front() on an empty deque is undefined, so a test has to
        // queue one answer for the mix and one for each rewrite it expects.
        seams.measure = [this](const QString &path) {
            measured.append(QFileInfo(path).fileName());
            if (failAt == QStringLiteral("measure %1").arg(measured.size()))
                throw EditLabError::audio(QStringLiteral("measure failed"));
            const FileLoudness next = loudness.front();
            loudness.pop_front();
            return next;
        };
        seams.rewrite = [this](const QString &from, const QString &to, float gain, float ceiling,
                               const AudioRewriteOptions &options) {
            // Holds for every pass: a second pass, too, must find its target path free and not
            // write over what the first one left there.
            EXPECT_FALSE(QFileInfo::exists(to));
            // In the render's own folder under the scratch root, the person's alone.
            EXPECT_EQ(QFileInfo(QFileInfo(from).path()).dir(), QDir(scratch.path()));
            EXPECT_EQ(modeOf(QFileInfo(from).path()), 0700);
            // In every pass the sound has to come from a .wav file, the uncompressed mix, and not
            // from the film encoded by the pass before. An unset option becomes an empty string
            // here, which fails the check.
            EXPECT_EQ(options.soundFrom.value_or(QString()).endsWith(QLatin1String(".wav")), true);
            // The seam passes linear factors; they are turned back into dB so that the tables can
            // be read: a factor of 1.585 is recorded as 4 dB. A set soundStage is what counts as a
            // plain pass. As with the meter, the entry is added before the failure check, so
            // "rewrite 1" means the first call.
            rewrites.append({20 * std::log10(double(gain)), bool(options.soundStage), 20 * std::log10(double(ceiling))});
            if (failAt == QStringLiteral("rewrite %1").arg(rewrites.size()))
                throw EditLabError::exportError(QStringLiteral("rewrite failed"));
            // The film's content is the number of the pass that made it. A film that reads "2"
            // therefore shows that the second pass, and not the first, was put in place.
            writeFile(to, QByteArray::number(rewrites.size()));
        };
    }

    // Opening with WriteOnly empties a file that exists, and a link is followed to its target.
    // ASSERT_TRUE needs a function that returns void and leaves only this helper, so the calling
    // test goes on after a failed write.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Recipe, seams and queue are read only now, so a test may change them up to this call. The
    // empty token never cancels.
    EditRenderReport run(const QString &destination)
    {
        // A stage that comes with a fraction is recorded with " 1" after its name, whatever the
        // fraction is, which is why the finished render shows as "Done 1". "Rendering" is left out
        // of this because its fraction changes as the export goes on.
        const EditRenderer renderer(recipe, project.path(), [this](const QString &stage, std::optional<double> fraction) {
            stages.append(fraction && stage != QLatin1String("Rendering") ? stage + QStringLiteral(" 1") : stage);
        });
        return renderFilm(renderer, destination, {}, seams);
    }

    [[nodiscard]] QString film() const { return QDir(project.path()).filePath(QStringLiteral("film.mp4")); }

    // One call of the fake rewrite, with gain and ceiling in dB. Both have passed through a float
    // factor, so they are compared with a small tolerance and never exactly.
    struct Rewrite {
        double gainDB;
        bool plain;
        double ceilingDB;
    };
    QTemporaryDir project;
    QTemporaryDir scratch;
    QString clip;
    EditRecipe recipe;
    FilmRenderSeams seams;
    // The meter's answers in the order of the calls: the mix first, then the encoded film after
    // each rewrite.
    std::deque<FileLoudness> loudness;
    // The step that throws: "export", "measure N" or "rewrite N" with N counted from 1. Empty, no
    // step fails.
    QString failAt;
    QStringList stages;
    QStringList measured;
    QList<Rewrite> rewrites;
    QList<EditRenderer::ShortSource> cutShort;
};

TEST(FilmRenderLoudness, ChoosesPlainEncodingTheLimiterAndAtMostOneMorePass)
{
    struct Case {
        const char *name;
        std::optional<double> target;
        FileLoudness mix;
        // The meter's answer after each rewrite, so this list is as long as the list of gains. A
        // list that is too short would empty the queue in the middle of a render.
        QList<FileLoudness> finals;
        QList<double> gains; // the rewrites' gains in dB
        bool plain;
        double applied;
    };
    // The second pass adds what is still lacking to the first gain: at −16.31 the film is 0.31 LU
    // short of −16, so 4 + 0.31 = 4.31 dB; at −16.3 the first pass stands. In the +40 row 11 LU
    // are still lacking, but 30 + 11 is held at 30 again. In the band row the film is copied at 0
    // dB, while the report still gives the 0.04 dB chosen.
    const Case cases[] = {
        {"no target, quiet peak: copied", std::nullopt, {-20.0, -3}, {{-20.0, -3}}, {0}, true, 0},
        {"no target, hot peak: limited at 0 dB", std::nullopt, {-20.0, -0.5}, {{-20.5, -1.5}}, {0}, false, 0},
        {"on target within the band", -16.0, {-16.04, -2}, {{-16.04, -2}}, {0}, true, 0.04},
        {"raised by 4 dB", -16.0, {-20.0, -8}, {{-16.1, -4}}, {4}, false, 4},
        {"+40 held at +30, the second pass too", -16.0, {-56.0, -40}, {{-27.0, -10}, {-17.0, -1.5}}, {30, 30}, false, 30},
        {"0.3 LU off: no second pass", -16.0, {-20.0, -8}, {{-16.3, -4}}, {4}, false, 4},
        {"0.31 LU off: one more pass", -16.0, {-20.0, -8}, {{-16.31, -4}, {-16.01, -3.7}}, {4, 4.31}, false, 4.31},
        {"silent film", -16.0, {std::nullopt, kSilence}, {{std::nullopt, kSilence}}, {0}, true, 0},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        FakeRender render;
        render.recipe.loudness = item.target;
        render.loudness = {item.mix};
        for (const FileLoudness &final : item.finals)
            render.loudness.push_back(final);
        const EditRenderReport report = render.run(render.film());

        // "Setting loudness" is expected once also in the rows with two rewrites: the second pass
        // announces no stage of its own. A plain pass does not announce it at all.
        QStringList expected{QStringLiteral("Building the timeline"), QStringLiteral("Listening for the voice"),
                             QStringLiteral("Measuring loudness")};
        if (!item.plain)
            expected.append(QStringLiteral("Setting loudness"));
        expected.append(QStringLiteral("Done 1"));
        EXPECT_EQ(render.stages, expected);
        // This has to stop the test on a mismatch, since the loop below indexes the recorded
        // rewrites by the length of the expected list.
        ASSERT_EQ(render.rewrites.size(), item.gains.size());
        for (qsizetype i = 0; i < item.gains.size(); ++i)
            EXPECT_NEAR(render.rewrites[i].gainDB, i == 0 && item.plain ? 0 : item.gains[i], 1e-4);
        EXPECT_EQ(render.rewrites[0].plain, item.plain);
        for (const FakeRender::Rewrite &rewrite : render.rewrites)
            EXPECT_NEAR(rewrite.ceilingDB, kPeakCeilingDB, 1e-5);
        // One measurement for the mix and one for each rewrite means that the whole queue was
        // used: the last film, too, is measured before it is put in place.
        EXPECT_EQ(render.measured.size(), 1 + item.finals.size());
        EXPECT_TRUE(render.measured[0].endsWith(QLatin1String(".wav")));

        EXPECT_EQ(report.output, render.film());
        EXPECT_NEAR(report.duration, 1, 1e-9);
        EXPECT_EQ(report.mixLoudness, item.mix.loudness);
        EXPECT_EQ(report.finalLoudness, item.finals.back().loudness);
        EXPECT_NEAR(report.appliedGainDB, item.applied, 1e-9);
        EXPECT_EQ(report.finalPeakDB, item.finals.back().peakDB);
        EXPECT_EQ(report.duckedSeconds, 0);
        // The film holds the last pass; nothing else is left behind.
        QFile film(render.film());
        ASSERT_TRUE(film.open(QIODevice::ReadOnly));
        EXPECT_EQ(film.readAll(), QByteArray::number(item.gains.size()));
        EXPECT_EQ(QDir(render.project.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("film.mp4")});
        EXPECT_TRUE(QDir(render.scratch.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST(FilmRenderLoudness, AnEncodedTruePeakOverTheCeilingIsMadeAgainUnderALowerCeiling)
{
    struct Case {
        const char *name;
        std::optional<double> target;
        FileLoudness mix;
        QList<FileLoudness> finals;
        QList<double> ceilings; // the rewrites' ceilings in dB
        bool plain;
    };
    // Each new ceiling is the last one lowered by the excess over −1.5 dB and 0.1 dB more. A peak
    // of −1.3 is 0.2 over, so −1.5 − 0.3 = −1.8; then −1.45 is 0.05 over, so −1.8 − 0.15 = −1.95.
    // The excess is always taken from −1.5 and not from the lowered ceiling, so −1.6 ends the
    // passes. Where there is a target, the loudness stays within 0.3 LU of it, so no pass is made
    // for loudness.
    const Case cases[] = {
        {"hot target: 0.13 dB over, once more 0.23 dB lower", -5.0, {-10.0, -3}, {{-5.0, -1.37}, {-5.05, -1.52}},
         {-1.5, -1.73}, false},
        {"still over after one: lowered again", -5.0, {-10.0, -3}, {{-5.0, -1.3}, {-5.0, -1.45}, {-5.1, -1.6}},
         {-1.5, -1.8, -1.95}, false},
        {"never under: three passes and no more", -5.0, {-10.0, -3},
         {{-5.0, -1.4}, {-5.0, -1.4}, {-5.0, -1.4}, {-5.0, -1.4}}, {-1.5, -1.7, -1.9, -2.1}, false},
        {"a plain copy that the encoder lifted goes through the limiter", std::nullopt, {-20.0, -1.6},
         {{-20.0, -1.45}, {-20.0, -1.6}}, {-1.5, -1.65}, true},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        FakeRender render;
        render.recipe.loudness = item.target;
        render.loudness = {item.mix};
        for (const FileLoudness &final : item.finals)
            render.loudness.push_back(final);
        const EditRenderReport report = render.run(render.film());
        ASSERT_EQ(render.rewrites.size(), item.ceilings.size());
        for (qsizetype i = 0; i < item.ceilings.size(); ++i) {
            EXPECT_NEAR(render.rewrites[i].ceilingDB, item.ceilings[i], 1e-4) << i;
            // Only the first may be plain: the passes for the peak go through the limiter at the gain chosen.
            EXPECT_EQ(render.rewrites[i].plain, i == 0 && item.plain) << i;
            EXPECT_NEAR(render.rewrites[i].gainDB, render.rewrites[0].gainDB, 1e-4) << i;
        }
        EXPECT_EQ(report.finalPeakDB, item.finals.back().peakDB);
        EXPECT_EQ(fileBytes(render.film()), QByteArray::number(item.ceilings.size()));
    }
}

TEST(FilmRenderLoudness, AFailureAtAnyStageKeepsTheOlderFilmAndLeavesNothingBehind)
{
    const char *stages[] = {"export", "measure 1", "rewrite 1", "measure 2", "rewrite 2", "measure 3"};
    for (const char *stage : stages) {
        SCOPED_TRACE(stage);
        FakeRender render;
        render.recipe.loudness = -16.0;
        // The numbers make the render reach every stage in the list: −20 is raised by 4 dB, the
        // film then measures −15, which is 1 LU too loud, and this calls for a second rewrite and
        // a third measurement. With a first film on target, "rewrite 2" and "measure 3" would
        // never come and nothing would throw.
        render.loudness = {{-20.0, -8}, {-15.0, -4}, {-16.0, -3}};
        render.failAt = QString::fromLatin1(stage);
        // The older film has to outlive even a failure at "measure 3", when the new film is fully
        // encoded. So the destination may be replaced only after the last measurement has
        // succeeded.
        FakeRender::writeFile(render.film(), "older film");
        EXPECT_THROW((void)render.run(render.film()), EditLabError);

        QFile film(render.film());
        ASSERT_TRUE(film.open(QIODevice::ReadOnly));
        EXPECT_EQ(film.readAll(), QByteArray("older film"));
        EXPECT_EQ(QDir(render.project.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("film.mp4")});
        EXPECT_TRUE(QDir(render.scratch.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST(FilmRenderLoudness, ALinkAtTheDestinationIsReplacedAndAFolderThereIsRefused)
{
    FakeRender render;
    // No target and a peak of −8 dB, far under the ceiling: the render makes one plain pass and
    // measures twice. Later tests queue the same pair when loudness is not their subject.
    render.loudness = {{-20.0, -8}, {-20.0, -8}};
    const QTemporaryDir other;
    const QString elsewhere = QDir(other.path()).filePath(QStringLiteral("keep.txt"));
    FakeRender::writeFile(elsewhere, "keep");
    ASSERT_TRUE(QFile::link(elsewhere, render.film()));
    (void)render.run(render.film());
    // The film takes the place of the link. Had it been written through the link, keep.txt would
    // hold the film's bytes.
    EXPECT_FALSE(QFileInfo(render.film()).isSymLink());
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));

    // No loudness is queued for this render, because the refusal has to come before anything is
    // measured. The empty list of stages shows that it comes even before the timeline is built.
    FakeRender folder;
    ASSERT_TRUE(QDir().mkpath(folder.film() + QStringLiteral("/inside")));
    EXPECT_THROW((void)folder.run(folder.film()), EditLabError);
    EXPECT_TRUE(QFileInfo(folder.film() + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(folder.stages.isEmpty());
}

TEST(FilmRenderDestination, AFileTheProjectUsesIsRefusedUnderAnyOfItsNames)
{
    FakeRender render;
    const QDir folder(render.project.path());
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::copy(render.clip, clip));
    render.recipe.segments[0].file = QStringLiteral("clip.mp4");
    const QString link = folder.filePath(QStringLiteral("link.mp4"));
    // A hard link is a second name for the same file and has a real path of its own, so comparing
    // paths, even resolved ones, cannot find it. Only the identity of the file on disk shows that
    // it is the clip.
    const QString hardLink = folder.filePath(QStringLiteral("hard.mp4"));
    ASSERT_TRUE(QFile::link(clip, link));
    ASSERT_EQ(::link(QFile::encodeName(clip).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QByteArray original = fileBytes(clip);

    for (const QString &name : {QStringLiteral("clip.mp4"), QStringLiteral("link.mp4"), QStringLiteral("hard.mp4")}) {
        SCOPED_TRACE(name.toStdString());
        // Filled again for each name, so that a render which is wrongly let through ends in the
        // failure message below and does not run into an empty queue.
        render.loudness = {{-20.0, -8}, {-20.0, -8}};
        render.stages.clear();
        // Caught by hand because the message is checked as well: it names the destination as it
        // was given (link.mp4, hard.mp4), not the clip behind it.
        try {
            (void)render.run(folder.filePath(name));
            ADD_FAILURE() << "the film replaced a source";
        } catch (const EditLabError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("The film would replace %1, which the project uses. Choose "
                                                      "another file for the film.")
                                           .arg(name));
        }
        EXPECT_TRUE(render.stages.isEmpty());
        EXPECT_TRUE(render.rewrites.isEmpty());
        // The project asking for its film there is asked before anything is written.
        EditRecipe asking = render.recipe;
        // All three names are .mp4 files inside the project and would otherwise be written without
        // asking. That link.mp4 asks here, unlike a link to a file outside the project, comes from
        // the clip it leads to.
        asking.output = EditRecipe::Output{{}, {}, {}, name};
        EXPECT_TRUE(filmDestination(asking, render.project.path()).needsConfirmation);
    }
    EXPECT_EQ(fileBytes(clip), original);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The clip, its link and its hard link: the three refused renders have added nothing, not even
    // a hidden partial film.
    EXPECT_EQ(QDir(render.project.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_TRUE(QDir(render.scratch.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A film beside the clip under a name of its own is written.
    render.loudness = {{-20.0, -8}, {-20.0, -8}};
    EXPECT_EQ(render.run(render.film()).output, render.film());
    EXPECT_EQ(fileBytes(clip), original);
}

TEST(FilmRenderScratch, WhatKilledRendersLeftGoesAndARunningRendersFilesStay)
{
    FakeRender render;
    const QDir root(render.scratch.path());
    // A render that runs meanwhile: its scratch folder and its partial film beside the same output.
    const RenderScratch running(root.path());
    FakeRender::writeFile(running.filePath(QStringLiteral("sound.wav")), "running");
    // The partial film's name is made from the output's name and the render's id, here
    // .film.<id>.part.mp4. Two renders of the same output thus never share one, and a scratch
    // folder's name is enough to find the film that belongs to it.
    const QString runningPartial = partialFilmPath(render.film(), running.id());
    FakeRender::writeFile(runningPartial, "running film");
    // What killed renders left: a loose file, a folder no render holds. Beside the output, files named like partial
    // films that no killed render's note names: someone else's, whatever their shape.
    const auto plantStale = [&] {
        // Planted twice, because a render clears the scratch root and a launch clears it again
        // without a render. The folder has an id for its name, just like the one of the running
        // render, so the name alone cannot tell which of them to remove.
        FakeRender::writeFile(root.filePath(QStringLiteral("edit-lab-old.wav")), "stale");
        const QString killed = root.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_TRUE(QDir().mkpath(killed));
        FakeRender::writeFile(QDir(killed).filePath(QStringLiteral("sound.wav")), "stale");
    };
    plantStale();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDir project(render.project.path());
    // Both names have the exact shape of a partial film and a valid id, but no note in a scratch
    // folder names them. Cleaning up by pattern would delete them.
    const QStringList stalePartials{QStringLiteral(".film.%1.part.mp4").arg(uuid),
                                    QStringLiteral(".Other cut.%1.part.mp4").arg(uuid)};
    for (const QString &name : stalePartials)
        FakeRender::writeFile(project.filePath(name), "stale film");
    FakeRender::writeFile(project.filePath(QStringLiteral(".film.not-an-id.part.mp4")), "someone's");

    render.loudness = {{-20.0, -8}, {-20.0, -8}};
    (void)render.run(render.film());
    // Hidden is needed to see the partial films, whose names begin with a dot, and System to see
    // special files, so that the comparisons below cover all that is left in a folder.
    const auto entries = [](const QDir &folder) {
        return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    EXPECT_EQ(entries(root), QStringList{running.id()});
    EXPECT_EQ(fileBytes(running.filePath(QStringLiteral("sound.wav"))), QByteArray("running"));
    QStringList left = stalePartials + QStringList{QStringLiteral(".film.not-an-id.part.mp4"),
                                                   QFileInfo(runningPartial).fileName(), QStringLiteral("film.mp4")};
    // Sorted by case-sensitive names like the listing it is compared with: ".Other cut…" comes
    // before ".film…", since capitals sort first.
    left.sort();
    EXPECT_EQ(entries(project), left);

    // A launch does the same without a render.
    plantStale();
    removeStaleRenderScratch(root.path());
    EXPECT_EQ(entries(root), QStringList{running.id()});
    EXPECT_EQ(modeOf(running.folder()), 0700);
}

// Two renders into one folder, each from a home of its own (so neither sees the other's scratch folders): the second
// runs from start to end while the first is in its last phase, with its partial film beside the output. Both films
// are written, and a file of a partial film's shape that no render made is left as it was.
TEST(FilmRenderScratch, TwoRendersIntoOneFolderFromTwoHomesLeaveEachOthersPartialFilm)
{
    FakeRender first;
    FakeRender second;
    const QDir films(first.project.path());
    const QString foreign = films.filePath(
        QStringLiteral(".holiday.%1.part.mp4").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    FakeRender::writeFile(foreign, "another program's");
    const QString firstFilm = films.filePath(QStringLiteral("first.mp4"));
    const QString secondFilm = films.filePath(QStringLiteral("second.mp4"));
    first.loudness = {{-20.0, -8}, {-20.0, -8}};
    second.loudness = {{-20.0, -8}, {-20.0, -8}};
    QString firstPartial;
    std::optional<EditRenderReport> secondReport;
    // A copy of the first fake, taken before the seam is replaced. If the new function called the
    // seam itself, it would call itself without end.
    const auto firstRewrite = first.seams.rewrite;
    first.seams.rewrite = [&](const QString &from, const QString &to, float gain, float ceiling,
                              const AudioRewriteOptions &options) {
        firstRewrite(from, to, gain, ceiling, options);
        firstPartial = to;
        // The whole second render runs inside the first one's rewrite, at the moment when the
        // first partial film lies complete beside the output but is not yet in place. This gives
        // the overlap of two processes in a fixed order, without threads or waiting.
        secondReport = second.run(secondFilm);
        EXPECT_EQ(fileBytes(to), QByteArray("1"));
    };
    const EditRenderReport firstReport = first.run(firstFilm);

    ASSERT_TRUE(secondReport);
    EXPECT_EQ(secondReport->output, secondFilm);
    EXPECT_EQ(firstReport.output, firstFilm);
    // The partial film is made in the output's own folder, not in the scratch folder, so the last
    // step is a move within one folder.
    EXPECT_EQ(QFileInfo(firstPartial).dir(), films);
    EXPECT_EQ(fileBytes(firstFilm), QByteArray("1"));
    EXPECT_EQ(fileBytes(secondFilm), QByteArray("1"));
    EXPECT_EQ(fileBytes(foreign), QByteArray("another program's"));
    QStringList left{QFileInfo(foreign).fileName(), QStringLiteral("first.mp4"), QStringLiteral("second.mp4")};
    left.sort();
    EXPECT_EQ(films.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name), left);
}

// A render killed (kill -9) in its last phase, exporting to a folder with no project: the partial film it was making
// stays there, and its scratch folder names it; whoever removes that folder (a launch, the next render) removes that
// film first, and nothing else of that folder's.
TEST(FilmRenderScratch, AKilledRendersPartialFilmGoesWithItsScratchFolderWhereverItWas)
{
    FakeRender render;
    const QDir root(render.scratch.path());
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QDir films(elsewhere.path());
    const QString destination = films.filePath(QStringLiteral("film.mp4"));
    FakeRender::writeFile(destination, "older film");
    // The note is there before the partial film is begun.
    render.seams.rewrite = [](const QString &from, const QString &to, float, float, const AudioRewriteOptions &) {
        // This runs in the forked child, where a failed gtest check would never reach the parent.
        // So the exit code reports it: 3 means that the note was absent, named another path, or
        // came after the partial film had been begun.
        QFile note(QDir(QFileInfo(from).path()).filePath(QStringLiteral("partial-film")));
        if (!note.open(QIODevice::ReadOnly) || note.readAll() != to.toUtf8() || QFileInfo::exists(to))
            ::_exit(3);
        // SIGKILL cannot be caught and no destructor runs after it, so the partial film and the
        // scratch folder stay exactly as a killed render leaves them.
        FakeRender::writeFile(to, "half a film");
        ::raise(SIGKILL);
    };
    render.loudness = {{-20.0, -8}, {-20.0, -8}};
    const pid_t child = ::fork();
    if (child == 0) {
        // No exception may leave the child's branch, or a second copy of the test program would go
        // on with the tests. _exit also skips the destructors of the temporary folders, which
        // would delete the parent's files; code 4 says that the render ended without being killed.
        try {
            (void)render.run(destination);
        } catch (...) {
        }
        ::_exit(4);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells the planned death from the exit codes: 3 for a wrong note, 4 for a render that came to
    // its end. Only after the signal do the files below mean anything.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);

    const auto entries = [](const QDir &folder) {
        return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList killed = entries(root);
    // The one entry left in the root is the killed render's folder, and its name is the render's
    // id. From it the path of the partial film is worked out in the next step.
    ASSERT_EQ(killed.size(), 1);
    const QString partial = partialFilmPath(destination, killed.front());
    ASSERT_EQ(fileBytes(partial), QByteArray("half a film"));
    // Another render's partial film, which that render's folder does not name.
    const QString otherRender = QStringLiteral(".film.%1.part.mp4").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    FakeRender::writeFile(films.filePath(otherRender), "another render's");

    removeStaleRenderScratch(root.path());
    EXPECT_TRUE(entries(root).isEmpty());
    QStringList left{QStringLiteral("film.mp4"), otherRender};
    left.sort();
    EXPECT_EQ(entries(films), left);
    EXPECT_EQ(fileBytes(destination), QByteArray("older film"));
}

// What a killed render's note names is removed only when it is that render's own partial film: a regular file of
// this user named `.<name>.<that id>.part.mp4`, given by an absolute path. Anything else stays, and the folder goes.
TEST(FilmRenderScratch, AScratchFolderNamingAnythingButItsOwnPartialFilmRemovesNothingElse)
{
    const QTemporaryDir root;
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(root.isValid() && elsewhere.isValid());
    const QDir films(elsewhere.path());
    struct Case {
        const char *name;
        // The file planted and the path the note gives, from the killed render's id.
        std::function<QString(const QString &id)> plant;
        // Turns the planted path into the text of the note, so a row can plant a file at the right
        // place and still describe it in a form that has to be refused.
        std::function<QString(const QString &planted)> note;
        bool removed;
    };
    const QString person = films.filePath(QStringLiteral("holiday.mp4"));
    // Only the first row has everything right: the name carries the folder's own id, the path is
    // absolute and plain, and it is a regular file. Every other row breaks one of these
    // conditions, so each refusal can be traced to a single rule.
    const Case cases[] = {
        {"its own partial film", [&](const QString &id) { return partialFilmPath(films.filePath(QStringLiteral("a.mp4")), id); },
         [](const QString &planted) { return planted; }, true},
        {"the person's film", [&](const QString &) { return person; }, [](const QString &planted) { return planted; },
         false},
        {"another render's partial film",
         [&](const QString &) {
             return partialFilmPath(films.filePath(QStringLiteral("b.mp4")), QUuid::createUuid().toString(QUuid::WithoutBraces));
         },
         [](const QString &planted) { return planted; }, false},
        {"its partial film's name, relative",
         [&](const QString &id) { return partialFilmPath(films.filePath(QStringLiteral("c.mp4")), id); },
         [](const QString &planted) { return QFileInfo(planted).fileName(); }, false},
        {"its partial film's name through '..'",
         [&](const QString &id) { return partialFilmPath(films.filePath(QStringLiteral("d.mp4")), id); },
         [&](const QString &planted) {
             // Shortened, this path leads to the planted file, which has the right name and id. It
             // is refused all the same: the note has to give the path without a detour.
             return films.filePath(QStringLiteral("sub/../") + QFileInfo(planted).fileName());
         },
         false},
        {"a link under its partial film's name",
         [&](const QString &id) {
             const QString link = partialFilmPath(films.filePath(QStringLiteral("e.mp4")), id);
             FakeRender::writeFile(films.filePath(QStringLiteral("e-target.mp4")), "kept");
             EXPECT_TRUE(QFile::link(films.filePath(QStringLiteral("e-target.mp4")), link));
             return link;
         },
         [](const QString &planted) { return planted; }, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString folder = QDir(root.path()).filePath(id);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString planted = test.plant(id);
        // The link row has already made its link and target. Writing here would go through the
        // link and replace the "kept" bytes that the end of the test checks.
        if (!QFileInfo(planted).isSymLink())
            FakeRender::writeFile(planted, "film");
        FakeRender::writeFile(QDir(folder).filePath(QStringLiteral("partial-film")), test.note(planted).toUtf8());

        removeStaleRenderScratch(root.path());
        EXPECT_FALSE(QFileInfo::exists(folder));
        // exists() follows a link and says no when its target is gone. The extra isSymLink() makes
        // a link that lost only its target count as still there, so the planted path counts as
        // removed only if nothing at all is left under it.
        EXPECT_EQ(!QFileInfo(planted).exists() && !QFileInfo(planted).isSymLink(), test.removed);
    }
    EXPECT_EQ(fileBytes(films.filePath(QStringLiteral("e-target.mp4"))), QByteArray("kept"));
}

TEST(FilmRenderScratch, ARenderFolderGoesWithItsRender)
{
    const QTemporaryDir root;
    QString folder;
    {
        // The scratch root does not exist yet: the object has to make it together with its own
        // folder. The check of the root's mode below shows that it, too, is closed to other users.
        const RenderScratch scratch(QDir(root.path()).filePath(QStringLiteral("render")));
        folder = scratch.folder();
        EXPECT_EQ(modeOf(QFileInfo(folder).path()), 0700);
        FakeRender::writeFile(scratch.filePath(QStringLiteral("picture.mp4")), "picture");
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(QFileInfo(folder).path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(FilmRenderSpace, ASegmentFarPastItsClipIsRefusedAtOnceAndAShorterOneWarnsFirst)
{
    const QString clip = testmedia::codedFrames(30, 2, true);
    ASSERT_FALSE(clip.isEmpty());
    const QString name = QFileInfo(clip).fileName();
    struct Case {
        double end;
        bool refused;
    };
    // The sound alone decides the first case: 80,000 s × 48,000 samples × 2 channels × 4 bytes is
    // 30.72 GB, more than the 16 GB said to be free. The 6 s of the second need about 2.3 MB. Both
    // run past the 2 s clip, so both have to warn.
    for (const Case item : {Case{80000, true}, Case{6, false}}) {
        SCOPED_TRACE(item.end);
        FakeRender render;
        render.recipe.segments[0].file = clip;
        render.recipe.segments[0].start = 0.0;
        render.recipe.segments[0].end = item.end;
        render.loudness = {{-20.0, -8}, {-20.0, -8}};
        // 16 GB free wherever it is asked.
        render.seams.freeSpace = [](const QString &) { return std::optional<qint64>(16'000'000'000); };
        // Stages and warnings go into one list, so that their order can be checked.
        // FakeRender::run records only stages, so this test makes its own renderer.
        QStringList events;
        EditRenderer renderer(render.recipe, render.project.path(),
                              [&](const QString &stage, std::optional<double>) { events.append(stage); });
        renderer.setOnWarning([&](const QString &text) { events.append(QStringLiteral("warning: ") + text); });
        const QString asked = QString::number(item.end, 'f', 2);
        const QStringList warnings{
            QStringLiteral("%1 is shorter than its segment: its pictures stop at 2.00 s of the file, and its last "
                           "frame is held from there to %2 s.")
                .arg(name, asked),
            QStringLiteral("%1 is shorter than its segment: its sound stops at 2.00 s of the file, and the film is "
                           "silent from there to %2 s.")
                .arg(name, asked)};
        // Also the complete list for the refused render: both warnings come before the refusal,
        // and no stage follows them, so the space is checked before the work starts.
        QStringList expected{QStringLiteral("Building the timeline"), QStringLiteral("warning: ") + warnings[0],
                             QStringLiteral("warning: ") + warnings[1]};
        if (item.refused) {
            try {
                (void)renderFilm(renderer, render.film(), {}, render.seams);
                ADD_FAILURE() << "the render started";
            } catch (const EditLabError &error) {
                // 80,000 s of the float mix (384 kB a second) and the picture, the film beside it and a tenth
                // more: both on one disk.
                EXPECT_EQ(error.message(),
                          QStringLiteral("The film needs about 36.7 GB of free space in %1, which has 16.0 GB free. "
                                         "Free some space there, or shorten the segments that run past their clips.")
                              .arg(render.project.path()));
            }
            EXPECT_EQ(events, expected);
            EXPECT_TRUE(render.rewrites.isEmpty());
            EXPECT_TRUE(QDir(render.project.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        } else {
            const EditRenderReport report = renderFilm(renderer, render.film(), {}, render.seams);
            EXPECT_EQ(report.warnings, warnings);
            ASSERT_GE(events.size(), 4);
            EXPECT_EQ(events.mid(0, 3), expected) << "the warnings come before the render starts";
            EXPECT_EQ(events[3], QStringLiteral("Listening for the voice"));
            // The report repeats the warnings at the end, but the callback must not hear them a
            // second time once the film is made.
            EXPECT_EQ(events.count(QStringLiteral("warning: ") + warnings[0]), 1);
            EXPECT_TRUE(QFileInfo::exists(render.film()));
        }
        EXPECT_TRUE(QDir(render.scratch.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST(FilmRenderSpace, TheMarginGrowsWithTheFilmAndTheRefusalNamesOnlyWhatApplies)
{
    // A second of a small film within its clip: well under a megabyte of scratch and film.
    struct Case {
        qint64 free;
        bool refused;
    };
    // One second of the float mix alone is 384,000 bytes, so 100,000 free bytes cannot be enough.
    // That 4,000,000 are enough shows that the reserve is in proportion to the film and no fixed
    // amount of many megabytes.
    for (const Case item : {Case{4'000'000, false}, Case{100'000, true}}) {
        SCOPED_TRACE(item.free);
        FakeRender render;
        render.recipe.segments[0].start = 0.0;
        render.recipe.segments[0].end = 1.0;
        render.loudness = {{-20.0, -8}, {-20.0, -8}};
        render.seams.freeSpace = [free = item.free](const QString &) { return std::optional<qint64>(free); };
        const EditRenderer renderer(render.recipe, render.project.path());
        if (!item.refused) {
            // A few megabytes free are room enough for a film this small.
            EXPECT_NO_THROW((void)renderFilm(renderer, render.film(), {}, render.seams));
            EXPECT_TRUE(QFileInfo::exists(render.film()));
            continue;
        }
        try {
            (void)renderFilm(renderer, render.film(), {}, render.seams);
            ADD_FAILURE() << "the render started";
        } catch (const EditLabError &error) {
            // No segment runs past its clip: shortening them is not offered.
            const QString message = error.message();
            // The size needed is left open, since it depends on the estimate for the picture.
            // Fixed are the beginning and the end, where the advice has to stop after "Free some
            // space there."
            EXPECT_TRUE(message.startsWith(QStringLiteral("The film needs about "))) << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral(" which has 100.0 kB free. Free some space there.")))
                << message.toStdString();
        }
        EXPECT_TRUE(QDir(render.project.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST(FilmRenderExport, ACancelledRenderWritesNothing)
{
    FakeRender render;
    // The fake export ignores its token, so it is taken out: the render's own code has to notice
    // the cancellation. The token is cancelled before the call, and the error has to be a
    // CancellationError, so that a caller can tell it from a failed render.
    render.seams.exportComposition = nullptr;
    CancellationSource cancel;
    cancel.cancel();
    const EditRenderer renderer(render.recipe, render.project.path());
    EXPECT_THROW((void)renderFilm(renderer, render.film(), cancel.token(), render.seams), CancellationError);
    EXPECT_TRUE(QDir(render.project.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(render.scratch.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(FilmRenderExport, AClipThatCannotBeDecodedFailsTheExportAndRemovesItsFiles)
{
    FakeRender render;
    const EditRenderer renderer(render.recipe, render.project.path());
    FileTimelineMedia media;
    EditRenderer::Timeline timeline = renderer.buildTimeline(media);
    // The path is changed only after the timeline has been built from the real clip, so the
    // failure comes from decoding during the export and not from reading the clip's facts
    // beforehand.
    timeline.segments[0].file = QDir(render.project.path()).filePath(QStringLiteral("gone.mp4"));
    const QString picture = QDir(render.scratch.path()).filePath(QStringLiteral("p.mp4"));
    const QString sound = QDir(render.scratch.path()).filePath(QStringLiteral("s.wav"));
    EXPECT_THROW(exportComposition(renderer, timeline, renderer.audioMix(timeline, {}, false), picture, sound),
                 EditLabError);
    // The export removes its own files when it fails. It is called directly here, without a
    // render's scratch folder that would take them away.
    EXPECT_TRUE(QDir(render.scratch.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(FilmRenderExport, TheSpeechExportIsTheMixWithoutMusic)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    recipe.segments[0].file = testmedia::codedFrames(30, 1, false);
    // The clip has no sound, so the music is the only thing that could be heard. Left out of the
    // speech export, it leaves pure silence, and the peak at the end of the test has to be minus
    // infinity; any trace of the tone would give a finite value.
    recipe.music = EditRecipe::Music{testmedia::tone(440, 0.5, 48000, 2, 1), {}, {}, {}, {}};
    const QString speech = QDir(folder.path()).filePath(QStringLiteral("speech.wav"));
    FakeRender::writeFile(speech, "someone else's");
    // A file that is already at the destination is refused and keeps its bytes; only after it has
    // been removed does the same call succeed.
    EXPECT_THROW(exportSpeech(EditRenderer(recipe, folder.path()), speech), EditLabError);
    QFile kept(speech);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));
    kept.close();
    ASSERT_TRUE(QFile::remove(speech));
    exportSpeech(EditRenderer(recipe, folder.path()), speech);
    const MediaFacts facts = MediaProbe::probe(speech);
    EXPECT_TRUE(facts.hasAudio);
    EXPECT_EQ(facts.audioSampleRate, 48000);
    EXPECT_EQ(facts.audioChannels, 2);
    EXPECT_NEAR(secondsFromTicks(facts.audioDuration), 1, 0.001);
    EXPECT_EQ(loudnessOfFile(speech).peakDB, kSilence);
}

// The mean grey (0…255) of the top half of a decoded frame.
double topGrey(const QImage &image)
{
    // With one byte for each pixel, a scan line can be indexed directly by x. The sum and the
    // divisor both use height / 2 rounded down, so an odd height leaves out the middle row without
    // shifting the mean; the picture has to be at least two rows high.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < grey.height() / 2; ++y)
        for (int x = 0; x < grey.width(); ++x)
            sum += grey.constScanLine(y)[x];
    return sum / (grey.width() * (grey.height() / 2));
}

TEST(FilmRenderExport, ASourceCutShortIsReportedOrRefusedInsteadOfFrozenInSilence)
{
    // The clip states 4 s but holds about 2 s of pictures and sound.
    const QString clip = testmedia::cutShort(30, 4, 0.5);
    ASSERT_FALSE(clip.isEmpty());
    // The file still has to claim its full length, or the render would just take a shorter clip
    // and find nothing amiss. The gap between the stated 4 s and the roughly 2 s that can be
    // decoded is what is tested.
    ASSERT_NEAR(secondsFromTicks(MediaProbe::probe(clip).duration), 4, 0.1);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    recipe.segments[0].file = clip;
    recipe.output = EditRecipe::Output{qint64(64), qint64(36), qint64(10), {}};
    const EditRenderer renderer(recipe, folder.path());
    const QString film = QDir(folder.path()).filePath(QStringLiteral("film.mp4"));

    const EditRenderReport report = renderFilm(renderer, film);
    ASSERT_EQ(report.warnings.size(), 2) << report.warnings.join(QLatin1Char('\n')).toStdString();
    const QString name = QFileInfo(clip).fileName();
    // The file name is escaped because its dot would otherwise match any character. The time is
    // captured and not written out, since the exact place where the pictures stop depends on how
    // the cut fell; the limits of 1.0 and 3.5 s leave room for that.
    const QRegularExpression pictures(QRegularExpression::escape(name)
                                      + QStringLiteral(" ends early: its pictures stop at (\\d\\.\\d\\d) s of the file, and "
                                                       "its last frame is held from there\\."));
    const QRegularExpression sound(QRegularExpression::escape(name)
                                   + QStringLiteral(" ends early: its sound stops at (\\d\\.\\d\\d) s of the file, and the "
                                                    "film is silent there\\."));
    const QRegularExpressionMatch picturesMatch = pictures.match(report.warnings[0]);
    const QRegularExpressionMatch soundMatch = sound.match(report.warnings[1]);
    ASSERT_TRUE(picturesMatch.hasMatch()) << report.warnings[0].toStdString();
    ASSERT_TRUE(soundMatch.hasMatch()) << report.warnings[1].toStdString();
    EXPECT_GT(picturesMatch.captured(1).toDouble(), 1.0);
    EXPECT_LT(picturesMatch.captured(1).toDouble(), 3.5);
    EXPECT_GT(soundMatch.captured(1).toDouble(), 1.0);
    EXPECT_LT(soundMatch.captured(1).toDouble(), 3.5);
    EXPECT_TRUE(renderReportJSON(report).contains("ends early"));

    // Where the Studio exports, the same is an error and the older film stays.
    FakeRender::writeFile(film, "older film");
    try {
        (void)renderFilm(renderer, film, {}, {}, ShortSources::fail);
        ADD_FAILURE() << "a film with a frozen end was written";
    } catch (const EditLabError &error) {
        EXPECT_EQ(error.errorCase(), EditLabError::Case::exportError);
        // The same two sentences that are warnings in the report, joined by a line break, become
        // the error. So whichever way a caller chooses, the reader is told the same.
        EXPECT_EQ(error.message(), report.warnings.join(QLatin1Char('\n')));
    }
    EXPECT_EQ(fileBytes(film), QByteArray("older film"));

    // A whole clip warns of nothing.
    EditRecipe whole = recipe;
    whole.segments[0].file = testmedia::codedFrames(30, 4, true);
    const QString wholeFilm = QDir(folder.path()).filePath(QStringLiteral("whole.mp4"));
    EXPECT_TRUE(renderFilm(EditRenderer(whole, folder.path()), wholeFilm, {}, {}, ShortSources::fail).warnings.isEmpty());

    // A segment the project asks longer than its whole clip is no cut file: the Studio makes the film and warns.
    EditRecipe longer = whole;
    // Here the file delivers all the 4 s it states and only the recipe asks for more, so
    // ShortSources::fail does not apply: the last frame is held for 2 s and the film is 6 s long.
    longer.segments[0].end = 6.0;
    const QString longerFilm = QDir(folder.path()).filePath(QStringLiteral("longer.mp4"));
    const EditRenderReport held = renderFilm(EditRenderer(longer, folder.path()), longerFilm, {}, {}, ShortSources::fail);
    EXPECT_NEAR(held.duration, 6, 1e-6);
    ASSERT_EQ(held.warnings.size(), 2) << held.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(held.warnings[0].contains(QStringLiteral("its last frame is held from there to 6.00 s")));
}

// Two cuts of a clip joined by a 1 s dissolve, 1:00 to 3:00 of the film, at 160 × 120 and 30 fps without sound.
EditRecipe dissolvedRecipe(const QString &clip)
{
    // The cuts overlap by the dissolve, so the film lasts 2 + 2 − 1 = 3 s. The second cut begins
    // at 1 s of the film with second 2 of the clip; from there its clip time is the film time plus
    // 1 s, while the first cut runs on until 2 s.
    EditRecipe recipe;
    EditRecipe::Segment first;
    first.file = clip;
    first.start = 0.0;
    first.end = 2.0;
    first.transition = EditRecipe::Transition{QStringLiteral("dissolve"), 1.0};
    EditRecipe::Segment second;
    second.file = clip;
    second.start = 2.0;
    second.end = 4.0;
    recipe.segments = {first, second};
    recipe.output = EditRecipe::Output{qint64(160), qint64(120), qint64(30), {}};
    recipe.loudness = -16.0;
    return recipe;
}

TEST(FilmRenderExport, ASilentFilmWithADissolveIsWrittenWithTheMixOfBothPicturesMidway)
{
    // A small untagged clip is scaled and so composed in every frame; a BT.709 clip at the film size goes to the
    // encoder as decoded outside the dissolve. The film is the same either way but for rounding.
    struct Case {
        const char *name;
        QString clip;
    };
    const Case cases[] = {
        {"composed", testmedia::codedFrames(30, 5, false)},
        {"as decoded", testmedia::codedFramesAs({160, 120}, 5, testmedia::bt709Encoding(10))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.clip.isEmpty());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString output = QDir(folder.path()).filePath(QStringLiteral("silent.mp4"));
        const EditRenderReport report = renderFilm(EditRenderer(dissolvedRecipe(c.clip), folder.path()), output);

        EXPECT_NEAR(report.duration, 3, 1e-9);
        EXPECT_FALSE(report.mixLoudness.has_value());
        EXPECT_FALSE(report.finalLoudness.has_value());
        EXPECT_EQ(report.finalPeakDB, kSilence);
        EXPECT_EQ(report.appliedGainDB, 0);
        // Frames counted by decoding the written film: 3 s at 30 fps are 90. A frame lost or
        // doubled at the edges of the dissolve would show here, though the duration in the report
        // would not change.
        EXPECT_EQ(pictureStreamOf(output).value(QStringLiteral("nb_read_frames")).toString(), QStringLiteral("90"));

        // Frame 45 (1.5 s) is halfway through the dissolve: clip frame 45 going out, clip frame 75 coming in.
        const auto level = [](int frame) { return (16.0 + 6 * (frame % 36) - 16) * 255 / 219; };
        VideoFrameSource frames(output, 0);
        // Pairs of film frame and clip frame on either side of the dissolve. Before it they are
        // equal; after it the clip is 30 frames ahead, so film frame 75 (2.5 s) shows clip frame
        // 105 (3.5 s) and the last one, 89, shows 119.
        for (const auto &[at, shown] : {std::pair{0, 0}, std::pair{15, 15}, std::pair{75, 105}, std::pair{89, 119}}) {
            const std::optional<VideoFrame> frame = frames.frameAt(ticksFromSeconds(at / 30.0));
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(testmedia::frameIndexOf(frame->image), shown) << at;
            EXPECT_NEAR(topGrey(frame->image), level(shown), 4) << at;
        }
        const std::optional<VideoFrame> midway = frames.frameAt(ticksFromSeconds(45 / 30.0));
        ASSERT_TRUE(midway.has_value());
        // Clip frame 45 has 9 steps of 6 above black, 54 × 255 / 219 ≈ 62.9; frame 75 has 3 steps,
        // 18 × 255 / 219 ≈ 21.0. Their mean is about 41.9, well away from both, so a hard cut in
        // place of the mix would fail despite the tolerance of 4.
        EXPECT_NEAR(topGrey(midway->image), (level(45) + level(75)) / 2, 4);
    }
}

TEST(FilmRenderExport, OnlyAnUnchangedClipFrameAtTheFilmSizeGoesToTheEncoderAsDecoded)
{
    const QString atSize = testmedia::codedFramesAs({160, 120}, 5, testmedia::bt709Encoding(10));
    const QString small = testmedia::codedFrames(30, 5, false);
    ASSERT_FALSE(atSize.isEmpty() || small.isEmpty());
    QTemporaryDir folder;
    struct Case {
        const char *name;
        QString clip;
        QSize film;
        double at;
        // The clip frame that is handed over untouched, or nothing when the picture has to be
        // composed.
        std::optional<int> clipFrame;
    };
    // Each of the last three rows breaks one condition: two pictures at once, a clip that has to
    // be scaled, and a writer of 160 × 122 for a picture of 160 × 120. At 2.5 s the clip is 1 s
    // ahead, hence frame 105.
    const Case cases[] = {
        {"a cut's frame", atSize, {160, 120}, 0.5, 15},
        {"after the dissolve", atSize, {160, 120}, 2.5, 105},
        {"mid-dissolve", atSize, {160, 120}, 1.5, std::nullopt},
        {"a clip scaled to the film", small, {160, 120}, 0.5, std::nullopt},
        {"a writer of another size", atSize, {160, 122}, 0.5, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditRenderer renderer(dissolvedRecipe(c.clip), folder.path());
        FileTimelineMedia media;
        const EditRenderer::Timeline timeline = renderer.buildTimeline(media);
        const std::shared_ptr<EditLabFramePlan> plan = renderer.framePlan(timeline, renderSizeOf(renderer.recipe()));
        ClipFrames clips(timeline);
        // The writer is only asked whether it would take the picture; no frame is written to it
        // and it is never finished.
        const Mp4Writer writer(QDir(folder.path()).filePath(QStringLiteral("unused.mp4")), c.film.width(),
                               c.film.height(), 30, false);
        const Ticks time = ticksFromSeconds(c.at);
        const std::optional<DecodedPicture> picture = pictureAsIs(clips, *plan, time, writer);
        ASSERT_EQ(picture.has_value(), c.clipFrame.has_value());
        if (!picture) {
            // The frame is composed from the same decoder, which is not set back by the question.
            const SourceFrames sources = clips.at(*plan->content(), time);
            ASSERT_FALSE(sources.empty());
            continue;
        }
        EXPECT_EQ(picture->time, ticksFromSeconds(*c.clipFrame / 30.0));
        // The decoder's frame as it would have been converted: the same clip frame.
        const SourceFrames sources = clips.at(*plan->content(), time);
        // Outside the dissolve there is a single source. Asking the same ClipFrames for the same
        // moment again has to give the same clip frame, so the question before must not have moved
        // the decoder on.
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(testmedia::frameIndexOf(sources.begin()->second), *c.clipFrame);
    }
}

TEST(FilmRenderExport, FramesDrawnOnTheDecodedPlanesShowWhatTheRGBCompositorDraws)
{
    // A coloured BT.709 clip at the film size (its colours inside what RGB holds, which the RGB way clips before
    // drawing over), dissolved into itself, with another clip as a half-size layer and a
    // translucent picture title over both: every frame from 0.2 s to 3 s is drawn on the decoder's planes. The same
    // frames composed in RGB go through the same encoder beside them, and the two films must show the same.
    const QString clip = testmedia::codedFramesAs(
        {160, 120}, 5, testmedia::bt709Encoding(10),
        QStringLiteral("geq=lum='40+p(X,Y)/2+X/4':cb='118+X/8':cr='138-Y/6'"));
    // The layer's picture stands out from the one under it, so its edges show where it was placed.
    const QString layerClip = testmedia::codedFramesAs(
        {160, 120}, 5, testmedia::bt709Encoding(10),
        QStringLiteral("geq=lum='200-p(X,Y)/2-X/4':cb='138-X/8':cr='118+Y/6'"));
    // Both expressions stay inside the luma range of 16 to 235 for any input p from 0 to 255: the
    // clip between 40 and 40 + 127.5 + 39.75 ≈ 207, the layer between 200 and about 33. Chroma
    // stays within about 10 of the neutral 128.
    ASSERT_FALSE(clip.isEmpty() || layerClip.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage titlePicture(40, 20, QImage::Format_RGBA8888);
    // Green grows with x from 40 to 196 and blue falls with y from 220 to 68, so a title that is
    // shifted or mirrored changes colour. The upper ten rows are opaque and the lower ten let the
    // film show through, which tests both ways of drawing.
    for (int y = 0; y < titlePicture.height(); ++y)
        for (int x = 0; x < titlePicture.width(); ++x)
            titlePicture.setPixelColor(x, y, QColor(200, 40 + 4 * x, 220 - 8 * y, y < 10 ? 255 : 120));
    const QString titleFile = QDir(folder.path()).filePath(QStringLiteral("title.png"));
    ASSERT_TRUE(titlePicture.save(titleFile));

    EditRecipe recipe = dissolvedRecipe(clip);
    // The layer starts at 0.2 s and plays 2.8 s, and the title starts at 0.1 s and stays for 2.9
    // s; both thus last to the end of the film at 3 s, and all the moments tested have both of
    // them on screen.
    EditRecipe::Layer layer;
    layer.file = layerClip;
    layer.at = 0.2;
    layer.start = 0.0;
    layer.end = 2.8;
    layer.mute = true;
    layer.transform = EditRecipe::Transform{};
    layer.transform->scale = 0.5;
    recipe.layers = QList<EditRecipe::Layer>{layer};
    EditRecipe::Overlay overlay;
    overlay.image = titleFile;
    overlay.start = 0.1;
    overlay.duration = 2.9;
    overlay.y = 0.8;
    recipe.overlays = QList<EditRecipe::Overlay>{overlay};

    const EditRenderer renderer(recipe, folder.path());
    FileTimelineMedia media;
    const EditRenderer::Timeline timeline = renderer.buildTimeline(media);
    const std::shared_ptr<EditLabFramePlan> plan = renderer.framePlan(timeline, renderSizeOf(renderer.recipe()));
    ClipFrames clips(timeline);
    const EditLabCompositor compositor;
    PlanarComposer composer;
    const QString planarFilm = QDir(folder.path()).filePath(QStringLiteral("planar.mp4"));
    const QString rgbFilm = QDir(folder.path()).filePath(QStringLiteral("rgb.mp4"));
    // Held in optionals so that the writers can be destroyed before the films are opened for
    // reading, while the renderer, decoder and composer stay alive.
    std::optional<Mp4Writer> planar(std::in_place, planarFilm, 160, 120, 30, false);
    std::optional<Mp4Writer> rgb(std::in_place, rgbFilm, 160, 120, 30, false);
    const Mp4Writer otherSize(QDir(folder.path()).filePath(QStringLiteral("unused.mp4")), 160, 122, 30, false);
    // Over the lone clip, mid-dissolve, and at the end of the mix, each with the layer and the title.
    const double times[] = {0.5, 1.5, 1.9};
    for (const double at : times) {
        const Ticks time = ticksFromSeconds(at);
        // A writer of another size has to be turned down for a moment that the fitting writer
        // accepts in the next step, so the size alone makes the difference.
        EXPECT_FALSE(planarSources(clips, compositor, *plan, time, otherSize).has_value()) << at;
        const std::optional<PlanarSources> sources = planarSources(clips, compositor, *plan, time, *planar);
        ASSERT_TRUE(sources.has_value()) << at;
        // One layer also during the dissolve: the two pictures being mixed do not count as layers.
        EXPECT_EQ(sources->layers.size(), 1u);
        EXPECT_EQ(sources->layout.titles.size(), 1);
        // Both ways take the same moment from the same ClipFrames and go through writers with the
        // same settings, so what differs afterwards comes from the drawing and not from the source
        // or the encoder.
        planar->writeDecodedFrame(composePlanar(composer, *sources));
        rgb->writeFrame(compositor.compose(*plan, time, clips.at(*plan->content(), time)));
    }
    planar->finish();
    rgb->finish();
    planar.reset();
    rgb.reset();

    VideoFrameSource planarFrames(planarFilm, 0);
    VideoFrameSource rgbFrames(rgbFilm, 0);
    // Each film holds just the three frames written, one after the other, so they are found at 0,
    // 1/30 and 2/30 s and not at the moments of the timeline they show.
    for (std::size_t index = 0; index < std::size(times); ++index) {
        SCOPED_TRACE(times[index]);
        const std::optional<VideoFrame> drawn = planarFrames.frameAt(ticksFromSeconds(double(index) / 30));
        const std::optional<VideoFrame> composed = rgbFrames.frameAt(ticksFromSeconds(double(index) / 30));
        ASSERT_TRUE(drawn && composed);
        ASSERT_EQ(drawn->image.size(), composed->image.size());
        double total = 0;
        int far = 0;
        for (int y = 0; y < drawn->image.height(); ++y)
            for (int x = 0; x < drawn->image.width(); ++x) {
                const QColor a = drawn->image.pixelColor(x, y);
                const QColor b = composed->image.pixelColor(x, y);
                // The worst of the three colour channels counts for a pixel, so an error in a
                // single colour is not thinned out by two channels that agree.
                const int worst = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                            std::abs(a.blue() - b.blue())});
                total += worst;
                far += worst > 24 ? 1 : 0;
            }
        const int pixels = drawn->image.width() * drawn->image.height();
        // Two limits, because each misses something: the mean of 4 catches a slight tint over the
        // whole picture, and the count catches a small area that is plainly wrong, such as the
        // edge of a layer out of place. Of 160 × 120 = 19,200 pixels, fewer than 96 may differ by
        // more than 24.
        EXPECT_LT(total / pixels, 4.0);
        EXPECT_LT(far, pixels / 200);
    }
}

} // namespace
} // namespace tessary::editlab
