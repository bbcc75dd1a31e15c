// Wall and CPU time of the command line's film export of composition R1 against ffmpeg's command line doing the same
// film.
// At a loudness target ffmpeg needs two passes; its measuring pass reads the mixed sound only (ours measures its
// mix without the pictures too), and both passes are reported beside the total.
#include "Tessary/editlab/recipe/EditRecipe.h"

#include "bench/editlab/R1Composition.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace tessary;

namespace {

// Set by --pinned. run() then starts its program through taskset on cores 0 and 1, so both
// exporters compete on the same two cores. Making the source media in ffmpeg() is not affected.
bool pinned = false;

// The cost of one finished child process, times in seconds. The error text is kept whole because
// main reads loudnorm's measured values out of it.
struct Run {
    double wall = 0;
    double cpu = 0;
    QString stderrText;
    // Seconds from the start at which each stage line first appeared.
    std::map<QString, double> stageStarts;
};

// User plus system time of the children that have ended and been waited for, added up since this
// program started. The total only grows, so one run's cost is the difference between a reading
// before its start and one after its end. 2 s and 500000 µs give 2.5.
double childCPU()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The largest resident size reached by any one child so far, not a sum over children. Linux
// reports it in kilobytes, hence main's division by 1024. The figure covers ffmpeg's runs as well
// as ours, and cannot be reset between them.
long childPeakKB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Runs one program to its end and returns what it cost. A failure prints the program's error text
// and ends the whole benchmark, so a caller never receives the times of a failed run.
Run run(const QString &program, const QStringList &arguments)
{
    // A runtime folder of its own keeps Qt's warning about a missing one out of the stage lines.
    static const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    QStringList full = arguments;
    QString command = program;
    if (pinned) {
        // Each prepend goes before the last one, so the list is built backwards and reads: taskset
        // -c 0,1 program arguments.
        full.prepend(program);
        full.prepend(QStringLiteral("0,1"));
        full.prepend(QStringLiteral("-c"));
        command = QStringLiteral("taskset");
    }
    Run result;
    QElapsedTimer timer;
    // No event loop runs here; the signal arrives from inside waitForFinished below, which reads
    // the pipes while it waits. The connection therefore has to exist before the process starts,
    // or the first stage lines would be timed late.
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
        const QString text = QString::fromUtf8(process.readAllStandardError());
        result.stderrText += text;
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Cuts a closing percentage off, so "Name 12%" and "Name 13%" both count as the stage
            // "Name". A line without a percentage is kept as it is. try_emplace then leaves the
            // first time in place when the same stage reports again.
            const QString stage = line.section(QRegularExpression(QStringLiteral(" \\d+%$")), 0, 0);
            result.stageStarts.try_emplace(stage, double(timer.nsecsElapsed()) / 1e9);
        }
    });
    // Both readings come before the start, so the time to launch the process belongs to the
    // measured cost.
    const double cpuBefore = childCPU();
    timer.start();
    process.start(command, full);
    // -1 waits without a time limit, as an export may take long. The exit code means something
    // only after a normal exit, so a crash is tested for separately.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program),
                     qPrintable(result.stderrText + QString::fromUtf8(process.readAllStandardError())));
        std::exit(1);
    }
    result.wall = double(timer.nsecsElapsed()) / 1e9;
    // The child's time enters the total only once it has been waited for, so this reading must
    // follow waitForFinished.
    result.cpu = childCPU() - cpuBefore;
    return result;
}

// Runs ffmpeg unmeasured, for making source media. It gives false when ffmpeg cannot be started as
// well as when it reports an error. main calls it only before the measured runs, so its CPU time
// falls outside every difference that run() takes.
bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                              QStringLiteral("error")} + arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// Makes a source file on first use and returns its path; later runs of the benchmark find it and
// skip the work. Only the name is looked at, so after a change to the arguments the old file must
// be deleted or the name changed. The path goes last because ffmpeg takes it as the output.
QString made(const QDir &folder, const QString &name, const QStringList &arguments)
{
    const QString path = folder.filePath(name);
    if (!QFile::exists(path) && !ffmpeg(arguments + QStringList{path})) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

// A 10 s clip of a moving test picture with a stereo tone. The length is tied to the filter graphs
// in main: three clips joined by two 1 s crossfades last 30 - 2 = 28 s, the first fade starts at
// 10 - 1 = 9 s and the second at 19 - 1 = 18 s.
QString clip(const QDir &folder, int index, int frequency)
{
    return made(folder, QStringLiteral("r1-clip%1.mp4").arg(index),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=10"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=10").arg(frequency),
                 QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                 QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac")});
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. With an
// even count it gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The writer's settings for ffmpeg's film.
const QStringList writerSettings = {
    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("medium"),
    QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-profile:v"), QStringLiteral("high"),
    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
    QStringLiteral("-color_trc"), QStringLiteral("bt709"), QStringLiteral("-colorspace"), QStringLiteral("bt709"),
    QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
    QStringLiteral("256k"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-movflags"),
    QStringLiteral("+faststart")};

} // namespace

// Makes the sources, writes two projects that differ only in their loudness target, and measures
// the plain film and then the loud one. Within a round the exporters take turns, so a slow change
// in the machine's load falls on all of them rather than on one.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int runs = 3;
    // Another build of the command line measured in turn with this one (a build before a change).
    QString other;
    // An argument that is not an option is the number of rounds, never below 3: 5 gives 5, while 1
    // or a word (read as 0) gives 3.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--pinned")
            pinned = true;
        else if (QByteArray(argv[i]) == "--other" && i + 1 < argc)
            other = QString::fromLocal8Bit(argv[++i]);
        else
            runs = std::max(3, QString::fromLocal8Bit(argv[i]).toInt());
    }
    QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    folder.mkpath(QStringLiteral("."));
    const QString clips[] = {clip(folder, 1, 330), clip(folder, 2, 440), clip(folder, 3, 550)};
    const QString voice = made(folder, QStringLiteral("r1-voice.wav"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=220:sample_rate=48000:duration=6"), QStringLiteral("-ac"),
                                QStringLiteral("2")});
    const QString music = made(folder, QStringLiteral("r1-music.m4a"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=660:sample_rate=48000:duration=8"), QStringLiteral("-ac"),
                                QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac")});
    const QString title = made(folder, QStringLiteral("r1-title.png"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=yellow:size=600x120"), QStringLiteral("-frames:v"),
                                QStringLiteral("1")});

    EditRecipe recipe = bench::r1Pictures({clips[0], clips[1], clips[2]}, title);
    // The sound settings are repeated by hand in soundGraph below: the cue at 3 s as adelay=3000
    // and the music's -6.0 as volume=-6dB. Change them together, or the two programs no longer mix
    // the same film.
    EditRecipe::AudioCue cue;
    cue.file = voice;
    cue.at = 3;
    cue.role = QStringLiteral("voice");
    recipe.audio = QList<EditRecipe::AudioCue>{cue};
    recipe.music = EditRecipe::Music{music, -6.0, -12.0, {}, {}};
    const QString plainProject = folder.filePath(QStringLiteral("r1.editlab.json"));
    recipe.writeProjectFile(plainProject);
    // Set only after the plain project is written, so that one carries no target from here. The
    // same -14 stands in the loudnorm filters as I=-14.
    recipe.loudness = -14.0;
    const QString loudProject = folder.filePath(QStringLiteral("r1-loud.editlab.json"));
    recipe.writeProjectFile(loudProject);

    // The sound alone: what ffmpeg's loudness measuring pass needs, as ours measures the mix without the pictures.
    const QString soundGraph = QStringLiteral(
        "[0:a][1:a]acrossfade=d=1[x];[x][2:a]acrossfade=d=1[y];"
        "[5:a]adelay=3000|3000,apad=whole_dur=28,asplit[voice][key];"
        "[6:a]aloop=loop=-1:size=2147483647,atrim=duration=28,volume=-6dB[m];"
        "[m][key]sidechaincompress=threshold=0.02:ratio=4[ducked];"
        "[y][voice][ducked]amix=inputs=3:normalize=0[s]");
    // The layer plays the first 6 s of the first clip from 2 s to 8 s, as the recipe's layer does.
    const QString graph = QStringLiteral(
        "[0:v][1:v]xfade=transition=fade:duration=1:offset=9[a];[a][2:v]xfade=transition=fade:duration=1:offset=18[b];"
        "[3:v]trim=duration=6,setpts=PTS-STARTPTS+2/TB,scale=960:540[l];[b][l]overlay=480:270:enable='between(t,2,8)'[c];"
        "[c][4:v]overlay=660:804:enable='between(t,1,8)'[v];") + soundGraph;
    // The order fixes the input numbers in the graphs: 0 to 2 are the clips, 3 is the first clip
    // again for the layer, 4 the title, 5 the voice and 6 the music. -loop 1 applies to the title
    // that follows it and makes the still endless, so the film's length comes from -t 28.
    const QStringList inputs = {QStringLiteral("-i"), clips[0], QStringLiteral("-i"), clips[1], QStringLiteral("-i"),
                                clips[2], QStringLiteral("-i"), clips[0], QStringLiteral("-loop"), QStringLiteral("1"),
                                QStringLiteral("-i"), title, QStringLiteral("-i"), voice, QStringLiteral("-i"), music};
    const QString ours = folder.filePath(QStringLiteral("r1-ours.mp4"));
    const QString theirs = folder.filePath(QStringLiteral("r1-ffmpeg.mp4"));
    const QStringList base = {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                              QStringLiteral("error")};

    for (const bool loud : {false, true}) {
        std::vector<double> ourWall, theirWall, ourCPU, theirCPU, measureWall, encodeWall, otherWall, otherCPU;
        std::map<QString, std::vector<double>> stages;
        for (int i = 0; i < runs; ++i) {
            // Each export starts with no film in place, so a file left from the round before
            // cannot influence it.
            QFile::remove(ours);
            const Run our = run(QStringLiteral(TESSARY_RENDER_PROGRAM),
                                {loud ? loudProject : plainProject, QStringLiteral("--output"), ours});
            ourWall.push_back(our.wall);
            ourCPU.push_back(our.cpu);
            for (const auto &[stage, start] : our.stageStarts)
                stages[stage].push_back(start);
            if (!other.isEmpty()) {
                QFile::remove(ours);
                const Run theOther = run(other, {loud ? loudProject : plainProject, QStringLiteral("--output"), ours});
                otherWall.push_back(theOther.wall);
                otherCPU.push_back(theOther.cpu);
            }

            // Everything but the writer's settings and the output path. In the loud case this list
            // is not run as it stands: the second pass copies it and swaps the graph for one
            // holding the measured values.
            QStringList film = base + inputs +
                               QStringList{QStringLiteral("-filter_complex"),
                                           loud ? graph + QStringLiteral(";[s]loudnorm=I=-14:TP=-1.5:print_format=json[o]")
                                                : graph,
                                           QStringLiteral("-map"), QStringLiteral("[v]"), QStringLiteral("-map"),
                                           loud ? QStringLiteral("[o]") : QStringLiteral("[s]"), QStringLiteral("-t"),
                                           QStringLiteral("28")};
            double wall = 0;
            double cpu = 0;
            if (loud) {
                // First pass measures the mixed sound only (no picture decoded or composed, as ours measures its
                // mix), second encodes the film with the measured values.
                const QStringList measure =
                    QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                                QStringLiteral("info")}
                    + inputs
                    + QStringList{QStringLiteral("-filter_complex"),
                                  soundGraph + QStringLiteral(";[s]loudnorm=I=-14:TP=-1.5:print_format=json[o]"),
                                  QStringLiteral("-map"), QStringLiteral("[o]"), QStringLiteral("-t"),
                                  QStringLiteral("28"), QStringLiteral("-f"), QStringLiteral("null"),
                                  QStringLiteral("-")};
                const Run first = run(QStringLiteral("ffmpeg"), measure);
                // loudnorm prints its JSON at the info log level, which is why the measuring pass
                // does not use the quiet base arguments. The object is flat, so the last opening
                // brace is its start. Everything from there on is parsed, so the object has to be
                // the last thing printed.
                const QString text = first.stderrText;
                const QJsonObject values =
                    QJsonDocument::fromJson(text.mid(text.lastIndexOf(QLatin1Char('{'))).toUtf8()).object();
                // Replaces the argument right after -filter_complex, the graph itself, and leaves
                // the rest of the film's arguments alone. loudnorm writes its numbers as JSON
                // strings, hence toString().
                QStringList second = film;
                second[second.indexOf(QStringLiteral("-filter_complex")) + 1] =
                    graph + QStringLiteral(";[s]loudnorm=I=-14:TP=-1.5:linear=true:measured_I=%1:measured_TP=%2:"
                                           "measured_LRA=%3:measured_thresh=%4[o]")
                                .arg(values.value(QStringLiteral("input_i")).toString(),
                                     values.value(QStringLiteral("input_tp")).toString(),
                                     values.value(QStringLiteral("input_lra")).toString(),
                                     values.value(QStringLiteral("input_thresh")).toString());
                const Run encode = run(QStringLiteral("ffmpeg"), second + writerSettings + QStringList{theirs});
                // ffmpeg's cost for the loud film is both passes together; each pass's wall time
                // is also kept for the extra line in the report.
                wall = first.wall + encode.wall;
                cpu = first.cpu + encode.cpu;
                measureWall.push_back(first.wall);
                encodeWall.push_back(encode.wall);
            } else {
                const Run encode = run(QStringLiteral("ffmpeg"), film + writerSettings + QStringList{theirs});
                wall = encode.wall;
                cpu = encode.cpu;
            }
            theirWall.push_back(wall);
            theirCPU.push_back(cpu);
        }
        const double ourMedian = median(ourWall);
        const double theirMedian = median(theirWall);
        std::printf("R1%s, %d runs%s\n", loud ? " at -14 LUFS" : "", runs, pinned ? ", cores 0-1" : "");
        // Ratios are ours divided by ffmpeg's, so below 1 means ours took less. 11 s against 10 s
        // gives 1.10 and just meets the wall target.
        std::printf("  ours   %.2f s wall, %.2f s CPU\n  ffmpeg %.2f s wall, %.2f s CPU\n"
                    "  ratio  %.2f wall (target <= 1.10), %.2f CPU (target <= 0.80)\n",
                    ourMedian, median(ourCPU), theirMedian, median(theirCPU), ourMedian / theirMedian,
                    median(ourCPU) / median(theirCPU));
        // The other build is also set against ffmpeg, so its ratios can be read beside ours
        // directly.
        if (!other.isEmpty())
            std::printf("  other  %.2f s wall, %.2f s CPU: %.2f wall, %.2f CPU (%s)\n", median(otherWall),
                        median(otherCPU), median(otherWall) / theirMedian, median(otherCPU) / median(theirCPU),
                        qPrintable(other));
        if (loud)
            std::printf("  ffmpeg passes: measuring the sound %.2f s wall, encoding the film %.2f s wall\n",
                        median(measureWall), median(encodeWall));
        // The map orders the stages by name, so the times on this line need not rise from left to
        // right.
        std::printf("  our stages start at (median s):");
        for (const auto &[stage, starts] : stages)
            std::printf(" %s %.2f;", qPrintable(stage), median(starts));
        std::printf("\n");
    }
    std::printf("peak memory of a child process: %ld MB\n", childPeakKB() / 1024);
    return 0;
}
