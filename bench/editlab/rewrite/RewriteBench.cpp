// Wall time of the sound rewrite against ffmpeg's command line doing the same work on the same film: the picture
// copied, the sound gained by +6 dB, limited at -1.5 dBFS and encoded as AAC 256 kb/s.
#include "Tessary/editlab/media/AudioRewrite.h"
#include "Tessary/editlab/recipe/EditLabError.h"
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

namespace {

// As an amplitude factor, 2 is 20 × log10(2) = 6.02 dB. This value and the ceiling are repeated as
// text in ffmpeg's filter string below; change both places together, or the two sides do different
// work.
constexpr float kGain = 2.0f;
// The linear form of -1.5 dBFS: 10^(-1.5 / 20) = 0.8414, where 1.0 is full scale.
constexpr float kCeiling = 0.84139514f;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    QDir().mkpath(folder.path());
    // Stereo sound, as a render writes: the rewrite always writes stereo, and so must ffmpeg's side.
    const QString film = folder.filePath(QStringLiteral("rewrite-60s-1080p-stereo.mp4"));
    // Made once and then found by its name alone, so a change to the arguments below needs a new
    // name or the old file deleted.
    if (!QFile::exists(film)) {
        std::puts("making the 60 s 1080p film once…");
        if (!bench::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=60"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=60"), QStringLiteral("-c:v"),
                        QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("20"), QStringLiteral("-c:a"),
                        QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-b:a"),
                        QStringLiteral("256k"), film})) {
            std::fputs("ffmpeg could not make the film\n", stderr);
            return 1;
        }
    }
    const QString ours = folder.filePath(QStringLiteral("rewrite-ours.mp4"));
    const QString theirs = folder.filePath(QStringLiteral("rewrite-ffmpeg.mp4"));
    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    for (int run = 0; run < runs; ++run) {
        // Done before the clock starts: every run then writes a new file, and removing the old one
        // is not timed.
        QFile::remove(ours);
        QElapsedTimer timer;
        timer.start();
        try {
            // Failure is reported by an EditLabError, which ends the benchmark with status 1, so a
            // failed run never adds a time to the median.
            rewriteAudio(film, ours, kGain, kCeiling);
        } catch (const EditLabError &error) {
            std::fprintf(stderr, "rewrite failed: %s\n", error.what());
            return 1;
        }
        ourTimes.push_back(double(timer.nsecsElapsed()) / 1e9);

        timer.restart();
        // The gain comes before the limiter, so the ceiling holds for the louder sound. The
        // picture is copied without being decoded, which leaves the sound as most of the work. The
        // two maps pick one picture and one sound stream. With faststart, ffmpeg moves the index
        // to the front once the file is written, and this second pass is part of its time, as is
        // starting the process.
        if (!bench::runFFmpeg({QStringLiteral("-i"), film, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                        QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                        QStringLiteral("-af"), QStringLiteral("volume=2,alimiter=limit=0.84139514"),
                        QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                        QStringLiteral("256k"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
                        QStringLiteral("2"),
                        QStringLiteral("-movflags"), QStringLiteral("+faststart"), theirs})) {
            std::fputs("ffmpeg failed\n", stderr);
            return 1;
        }
        theirTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    const double ourMedian = bench::median(ourTimes);
    const double theirMedian = bench::median(theirTimes);
    std::printf("sound rewrite of a 60 s 1080p film, median of %d runs\n", runs);
    // The ratio is ours over ffmpeg's: 0.55 s against 0.50 s gives 1.10, just within the target. A
    // missed target is visible only in this line, as the exit status stays 0.
    std::printf("  ours   %.3f s\n  ffmpeg %.3f s\n  ratio  %.2f (target <= 1.10)\n", ourMedian, theirMedian,
                ourMedian / theirMedian);
    return 0;
}
