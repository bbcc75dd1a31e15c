// Wall time and peak resident memory of reversing a clip against ffmpeg's command line doing the same: the picture
// and the sound played backwards, encoded with the same settings.
#include "Tessary/editlab/media/ClipReversal.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "bench/ProcessMemory.h"
#include "bench/editlab/FFmpegReference.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

// Each run reverses the clip in this process first and then with ffmpeg as a child process. The
// two memory peaks therefore come from different sources: this process's own status, and the usage
// of its children.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // One run by default. Text that is not a number parses as 0 and is raised to 1.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
    const QDir folder(QStringLiteral(TESSARY_BENCH_MEDIA));
    QDir().mkpath(folder.path());
    const QString clip = folder.filePath(QStringLiteral("reverse-60s-1080p.mp4"));
    // The source is kept between runs and recognised by its name alone. After a change to the
    // arguments below, delete it or rename it, or the old clip is measured.
    if (!QFile::exists(clip)) {
        std::puts("making the 60 s 1080p clip once…");
        if (!bench::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=60"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=48000:duration=60"),
                               QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"),
                               QStringLiteral("20"), QStringLiteral("-g"), QStringLiteral("60"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                               QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2"), clip})) {
            std::fputs("ffmpeg could not make the clip\n", stderr);
            return 1;
        }
    }
    const QString ours = folder.filePath(QStringLiteral("reverse-ours.mp4"));
    const QString theirs = folder.filePath(QStringLiteral("reverse-ffmpeg.mp4"));
    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    qint64 ourPeak = 0;
    for (int run = 0; run < runs; ++run) {
        // Reset before the clock starts, so that the reset is not timed and the peak read after
        // the reversal belongs to this run rather than to an earlier one.
        bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        try {
            reverseClip(clip, ours, {}, {});
        } catch (const EditLabError &error) {
            std::fprintf(stderr, "reversal failed: %s\n", error.what());
            return 1;
        }
        ourTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
        // VmHWM is the highest resident size of the whole process, Qt included. The largest value
        // of all runs is kept, while the times go into a median: one run that needs more memory
        // has to show.
        ourPeak = std::max(ourPeak, bench::statusKilobytes("VmHWM"));

        timer.restart();
        // The reverse and areverse filters hold the entire decoded clip before they give out the
        // first frame. At 1920×1080 in yuv420p a frame is 3,110,400 bytes, so 1800 frames need
        // about 5.6 GB, and the machine must have that much to spare. The encoder options stand
        // for the settings of our own reversal; if those change, change them here too, or the wall
        // times no longer compare equal work.
        if (!bench::runFFmpeg({QStringLiteral("-i"), clip, QStringLiteral("-vf"), QStringLiteral("reverse"),
                               QStringLiteral("-af"), QStringLiteral("areverse"), QStringLiteral("-c:v"),
                               QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("medium"),
                               QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-profile:v"),
                               QStringLiteral("high"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                               QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-c:a"),
                               QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("256k"),
                               QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
                               QStringLiteral("2"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                               theirs})) {
            std::fputs("ffmpeg failed\n", stderr);
            return 1;
        }
        theirTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    // The largest resident size of any child waited for: the reversing ffmpeg holds the most by far.
    rusage children{};
    // For children, ru_maxrss is the largest single process and not a sum, so it does not grow
    // with the number of runs. The ffmpeg that makes the source clip is counted as well, but it
    // works frame by frame and stays far below the reversing one. Read this after the loop, when
    // every child has ended.
    getrusage(RUSAGE_CHILDREN, &children);
    const double theirPeak = double(children.ru_maxrss);
    const double ourMedian = bench::median(ourTimes);
    const double theirMedian = bench::median(theirTimes);
    std::printf("reversal of a 60 s 1080p clip, median of %d runs\n", runs);
    std::printf("  wall    ours %.2f s, ffmpeg %.2f s, ratio %.2f (target <= 1.50)\n", ourMedian, theirMedian,
                ourMedian / theirMedian);
    // Both peaks are in kilobytes on Linux, so dividing by 1024 gives megabytes and the ratio
    // needs no conversion. The targets are only printed and do not affect the exit status.
    std::printf("  peak    ours %.0f MB, ffmpeg %.0f MB, ratio %.3f (target <= 0.25)\n", double(ourPeak) / 1024,
                theirPeak / 1024, double(ourPeak) / theirPeak);
    return 0;
}
