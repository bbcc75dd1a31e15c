// Wall time of the audio mix of a 30 s composition against ffmpeg's filter graph mixing the same files.
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/AudioMix.h"
#include "Tessary/editlab/render/AudioMixer.h"
#include "bench/editlab/FFmpegReference.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;
using namespace tessary::editlab;

namespace {

// Returns the path of a stereo AAC tone in the media folder, or an empty string when ffmpeg fails,
// which main checks before using any of them. Only the file name decides whether a tone is made:
// after changing an expression or a length, delete the old file or give it a new name, or the old
// sound is still used.
QString toneFile(const QDir &folder, const QString &name, const QString &expression, double seconds)
{
    const QString path = folder.filePath(name);
    // The expression is given twice, split by "|", once for each channel. The single quotes around
    // the pair keep a comma inside an expression, such as the one in the voice's gt(…,0), from
    // being read as the end of the filter.
    if (!QFile::exists(path) &&
        !bench::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=%2").arg(expression).arg(seconds),
                    QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("256k"),
                    path}))
        return {};
    return path;
}

// Places the first `length` seconds of a file at `start` on the timeline. The second value of a
// TickRange is a length, not an end: soundOf(voice, 5, 20) covers 5 s to 25 s of the film and
// reads 0 s to 20 s of the file. Both ranges have the same length, so the sound keeps its speed.
EditRenderer::Sound soundOf(const QString &file, double start, double length)
{
    EditRenderer::Sound sound;
    sound.file = file;
    sound.range = TickRange{ticksFromSeconds(start), ticksFromSeconds(length)};
    sound.sourceRange = TickRange{0, ticksFromSeconds(length)};
    return sound;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Three runs without an argument. Text that is not a number parses as 0 and is raised to 1, so
    // the medians have at least one time to work on.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    QDir().mkpath(folder.path());
    const QString clips[3] = {toneFile(folder, QStringLiteral("mix-clip-a.m4a"), QStringLiteral("0.3*sin(2*PI*220*t)"), 11),
                              toneFile(folder, QStringLiteral("mix-clip-b.m4a"), QStringLiteral("0.3*sin(2*PI*330*t)"), 11),
                              toneFile(folder, QStringLiteral("mix-clip-c.m4a"), QStringLiteral("0.3*sin(2*PI*440*t)"), 10)};
    // The gt() factor switches the tone on and off with a 0.3 Hz sine: about 1.67 s of voice, then
    // 1.67 s of silence. The music therefore has to be ducked and released several times within
    // the cue.
    const QString voice = toneFile(folder, QStringLiteral("mix-voice.m4a"),
                                   QStringLiteral("0.4*sin(2*PI*180*t)*gt(sin(2*PI*0.3*t),0)"), 20);
    const QString music = toneFile(folder, QStringLiteral("mix-music.m4a"), QStringLiteral("0.5*sin(2*PI*110*t)"), 7);
    if (clips[0].isEmpty() || clips[1].isEmpty() || clips[2].isEmpty() || voice.isEmpty() || music.isEmpty()) {
        std::fputs("ffmpeg could not make the sounds\n", stderr);
        return 1;
    }

    // Clips of 11, 11 and 10 s overlapping by 1 s: 30 s in all.
    EditRenderer::Timeline timeline;
    timeline.duration = ticksFromSeconds(30);
    // Each fade out is paired with the next clip's fade in over the shared second: a and b cross
    // from 10 s to 11 s, b and c from 20 s to 21 s. The acrossfade filters in ffmpeg's graph do
    // the same.
    EditRenderer::Sound a = soundOf(clips[0], 0, 11);
    a.fadeOut = 1;
    EditRenderer::Sound b = soundOf(clips[1], 10, 11);
    b.fadeIn = 1;
    b.fadeOut = 1;
    EditRenderer::Sound c = soundOf(clips[2], 20, 10);
    c.fadeIn = 1;
    EditRenderer::Sound cue = soundOf(voice, 5, 20);
    cue.voice = true;
    timeline.sounds = {a, b, c, cue};
    EditRenderer::MusicBed bed{music, 0, {}};
    // The 7 s music is laid end to end and the last tile is cut at the film's end: tiles start at
    // 0, 7, 14, 21 and 28 s, and the fifth is only 2 s long.
    for (Ticks at = 0; at < timeline.duration; at += ticksFromSeconds(7))
        bed.tiles.append(TickRange{at, std::min(ticksFromSeconds(7), timeline.duration - at)});
    timeline.music = bed;
    EditRecipe recipe;
    recipe.music = EditRecipe::Music{QStringLiteral("music.m4a"), {}, {}, {}, {}};
    const EditRenderer renderer(recipe, QString());

    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        try {
            // The duck curve is worked out inside the timed part because ffmpeg's
            // sidechaincompress also has to follow the voice while it runs.
            const QList<double> curve = renderer.duckCurve(timeline);
            AudioMixer mixer(timeline, renderer.audioMix(timeline, curve, false));
            float peak = 0;
            // The mix is pulled in blocks of 4096, the last one cut to what remains so that
            // nothing past the duration is asked for. The same number serves as a step in ticks
            // and as render's count, so the loop relies on both units being equally long. Reading
            // the samples for the peak gives a figure to check the mix by.
            for (Ticks at = 0; at < timeline.duration; at += 4096)
                for (const float sample : mixer.render(at, std::size_t(std::min<Ticks>(4096, timeline.duration - at))))
                    peak = std::max(peak, std::abs(sample));
            if (run == 0)
                std::printf("peak of our mix %.3f\n", double(peak));
        } catch (const EditLabError &error) {
            std::fprintf(stderr, "mix failed: %s\n", error.what());
            return 1;
        }
        ourTimes.push_back(double(timer.nsecsElapsed()) / 1e9);

        timer.restart();
        // This graph repeats the timeline above and must change with it. Two one-second crossfades
        // join 11, 11 and 10 s into 30 s, adelay's 5000 ms is the cue's start, and aloop's 336000
        // samples are 7 s at 48 kHz. The bed's fade out starts at 27 s and lasts 3 s, to end with
        // the film. asplit is needed because the voice is both heard and used as the compressor's
        // key.
        const QString graph = QStringLiteral(
            "[0:a][1:a]acrossfade=d=1[ab];[ab][2:a]acrossfade=d=1[clips];"
            "[3:a]adelay=5000|5000,asplit[voice][key];"
            "[4:a]aloop=loop=-1:size=336000,atrim=0:30,volume=0.15848932,afade=t=in:d=1,afade=t=out:st=27:d=3[bed];"
            "[bed][key]sidechaincompress=threshold=0.02:ratio=8:attack=150:release=1000[ducked];"
            "[clips][voice][ducked]amix=inputs=3:normalize=0:duration=first");
        // The order of the inputs gives the graph its indices: clips 0 to 2, voice 3, music 4. The
        // null output drops the mixed sound, so no compressed file is written on this side either.
        // The time does include starting the ffmpeg process.
        if (!bench::runFFmpeg({QStringLiteral("-i"), clips[0], QStringLiteral("-i"), clips[1], QStringLiteral("-i"), clips[2],
                        QStringLiteral("-i"), voice, QStringLiteral("-i"), music, QStringLiteral("-filter_complex"),
                        graph, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")})) {
            std::fputs("ffmpeg failed\n", stderr);
            return 1;
        }
        theirTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    const double ours = bench::median(ourTimes);
    const double theirs = bench::median(theirTimes);
    std::printf("sound of a 30 s composition (3 clips, a voice cue, a ducked looped bed), median of %d runs\n", runs);
    // A ratio below 1 means our mix is faster. The target is only printed: a missed one does not
    // change the exit status.
    std::printf("  ours   %.3f s\n  ffmpeg %.3f s\n  ratio  %.2f (target <= 1.20)\n", ours, theirs, ours / theirs);
    return 0;
}
