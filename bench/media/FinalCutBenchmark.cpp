// The kept cut of a 15 s 1080p clip with three windows, from make() to a playable file, beside the ffmpeg tool doing
// the same trims and concatenation with the same encoder settings (libx264 veryfast, CRF 18, AAC). The target: at
// most 1.1 × the reference's time.
#include "Tessary/media/FinalCut.h"
#include "bench/media/TestClip.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

const QList<StoryboardCut> kWindows{{1, 4}, {6, 9.5}, {11, 14}};

const QString &clip1080p()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString made = folder.filePath(QStringLiteral("clip-1080p.mp4"));
        bench::makeTestClip1080p(made, 15, true);
        return made;
    }();
    return path;
}

void BM_FinalCutWrite(benchmark::State &state)
{
    const QUrl source = QUrl::fromLocalFile(clip1080p());
    QTemporaryDir out;
    for (auto _ : state) {
        // A new file name each round: an existing cut would be reused without work.
        FinalCut::write(source, kWindows, out.filePath(QUuid::createUuid().toString(QUuid::Id128) + ".mp4"), {}, {});
    }
}
BENCHMARK(BM_FinalCutWrite)->Unit(benchmark::kMillisecond);

void BM_ReferenceFFmpegTrimConcat(benchmark::State &state)
{
    const QString clip = clip1080p();
    QString graph;
    QString inputs;
    for (int index = 0; index < kWindows.size(); ++index) {
        const auto &window = kWindows[index];
        graph += QStringLiteral("[0:v]trim=%1:%2,setpts=PTS-STARTPTS[v%3];[0:a]atrim=%1:%2,asetpts=PTS-STARTPTS[a%3];")
                     .arg(window.start)
                     .arg(window.end)
                     .arg(index);
        inputs += QStringLiteral("[v%1][a%1]").arg(index);
    }
    graph += inputs + QStringLiteral("concat=n=%1:v=1:a=1[v][a]").arg(kWindows.size());
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-i"), clip, QStringLiteral("-filter_complex"), graph,
                           QStringLiteral("-map"), QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("[a]"),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("18"),
                           QStringLiteral("-c:a"), QStringLiteral("aac"), out.filePath(QStringLiteral("cut.mp4"))});
    }
}
BENCHMARK(BM_ReferenceFFmpegTrimConcat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
