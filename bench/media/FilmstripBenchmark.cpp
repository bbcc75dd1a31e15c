// The 14 frames of a strip from a local 10 s 1080p H.264 clip with one reader reused for every frame, beside 14
// runs of the ffmpeg command-line tool (`-ss t -frames:v 1`), one per frame. The target: the strip within 0.33 × the
// reference's time.
#include "Tessary/media/FilmstripCache.h"
#include "Tessary/media/FrameGrabber.h"
#include "bench/media/TestClip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

constexpr int kFrames = 14;
constexpr double kSeconds = 10;

const QString &clip1080p()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString made = folder.filePath(QStringLiteral("clip-1080p.mp4"));
        bench::makeTestClip1080p(made, 10);
        return made;
    }();
    return path;
}

void BM_StripWithOneReader(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(clip1080p());
    for (auto _ : state) {
        mediacache::FrameGrabber grabber(url);
        for (int index = 0; index < kFrames; ++index) {
            auto frame = grabber.frameAt((index + 0.5) * kSeconds / kFrames, FilmstripCache::kFrameBox);
            benchmark::DoNotOptimize(frame);
        }
    }
}
BENCHMARK(BM_StripWithOneReader)->Unit(benchmark::kMillisecond);

void BM_ReferenceFFmpegToolPerFrame(benchmark::State &state)
{
    const QString clip = clip1080p();
    QTemporaryDir out;
    for (auto _ : state) {
        for (int index = 0; index < kFrames; ++index) {
            QProcess::execute(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-y"), QStringLiteral("-ss"),
                               QString::number((index + 0.5) * kSeconds / kFrames), QStringLiteral("-i"), clip,
                               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                               QStringLiteral("scale=160:110:force_original_aspect_ratio=decrease"),
                               out.filePath(QStringLiteral("%1.jpg").arg(index))});
        }
    }
}
BENCHMARK(BM_ReferenceFFmpegToolPerFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
