// What a clip cutter reads of a local 10 s 1080p H.264 clip (its length, frame rate and 30 pictures inside 200 × 120
// through one reused reader), beside 30 runs of the ffmpeg command-line tool (`-ss t -frames:v 1`), one per picture.
// The target: the read within 0.33 × the reference's time.
#include "Tessary/media/ClipInfo.h"
#include "bench/media/TestClip.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

constexpr double kSeconds = 10;

const QString &clip1080p()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString made = folder.filePath(QStringLiteral("clip-1080p.mp4"));
        bench::makeTestClip1080p(made, int(kSeconds));
        return made;
    }();
    return path;
}

void BM_ClipInfoWithOneReader(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(clip1080p());
    for (auto _ : state) {
        mediacache::ClipInfo info = mediacache::readClipInfo(url, 1, {});
        benchmark::DoNotOptimize(info);
        if (info.thumbnails.size() != mediacache::kClipThumbnailCount)
            state.SkipWithError("pictures missing");
    }
}
BENCHMARK(BM_ClipInfoWithOneReader)->Unit(benchmark::kMillisecond);

void BM_ReferenceFFmpegToolPerPicture(benchmark::State &state)
{
    const QString clip = clip1080p();
    QTemporaryDir out;
    for (auto _ : state) {
        for (const double time : mediacache::clipThumbnailTimes(kSeconds)) {
            QProcess::execute(QStringLiteral("ffmpeg"),
                {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-ss"), QString::number(time), QStringLiteral("-i"), clip,
                    QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                    QStringLiteral("scale=200:120:force_original_aspect_ratio=decrease"),
                    out.filePath(QStringLiteral("%1.png").arg(time))});
        }
    }
}
BENCHMARK(BM_ReferenceFFmpegToolPerPicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
