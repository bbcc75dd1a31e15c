// The chat model's search by name over a tree of about 100,000 entries (six levels, a few names hidden or closed),
// against `find ROOT -maxdepth 6 -iname '*q*'` over the same tree (the target: at most 1.5 times find). The walk is
// given no cap on lines, entries or time here, so that both visit everything.
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/platform/FolderIdentity.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// 10 folders of 10 folders of 10 folders, each of those with 90 files and a folder of 9 more files: 2,110 folders and
// 99,000 files below the root (levels 1 to 5), one file name in eleven holding a "q".
struct Tree {
    QTemporaryDir root;
    Tree()
    {
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                for (int c = 0; c < 10; ++c) {
                    const QString folder = root.filePath(QStringLiteral("area-%1/shelf-%2/box-%3").arg(a).arg(b).arg(c));
                    QDir().mkpath(folder + QStringLiteral("/inner"));
                    for (int file = 0; file < 99; ++file) {
                        const QString name = QStringLiteral("%1-%2.txt")
                                                 .arg(file % 11 == 0 ? QStringLiteral("quote") : QStringLiteral("note"))
                                                 .arg(file);
                        QFile(folder + (file < 90 ? QStringLiteral("/") : QStringLiteral("/inner/")) + name)
                            .open(QIODevice::WriteOnly);
                    }
                }
            }
        }
    }
};

Tree &tree()
{
    static Tree made;
    return made;
}

void SearchNames(benchmark::State &state)
{
    const std::optional<OpenedFolder> root = OpenedFolder::open(tree().root.path());
    SearchLimits limits;
    limits.entries = std::numeric_limits<qsizetype>::max();
    limits.time = std::chrono::hours(1);
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList lines = searchNames(root->descriptor(), QStringLiteral("q"), QStringLiteral("Downloads"),
            std::numeric_limits<qsizetype>::max(), limits, {});
        found = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(SearchNames)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void FindReference(benchmark::State &state)
{
    qsizetype found = 0;
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {tree().root.path(), QStringLiteral("-maxdepth"), QStringLiteral("6"),
                                               QStringLiteral("-iname"), QStringLiteral("*q*")});
        find.waitForFinished(-1);
        found = find.readAllStandardOutput().count('\n');
    }
    state.counters["found"] = double(found);
}
BENCHMARK(FindReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    tree();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
