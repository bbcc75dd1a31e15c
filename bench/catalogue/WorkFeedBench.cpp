// The Create pages' work feed at scale: the newest 24 items of 10,000 and 50,000 pieces (films of four clips among
// them), read afresh and through the feed kept by the library's revision, beside std::sort of the same pieces by
// creation time. Targets: afresh within 1.5 times the sort, kept within 0.05 times.
#include "Tessary/tools/catalogue/WorkFeed.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <vector>

using namespace tessary;

namespace {

std::vector<GeneratedAsset> makePieces(int count)
{
    QRandomGenerator random(7);
    std::vector<GeneratedAsset> assets;
    assets.reserve(std::size_t(count));
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    for (int index = 0; index < count; ++index) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuidV5(QUuid(), QString::number(index));
        asset.kind = index % 3 == 0 ? MediaKind::video : MediaKind::image;
        // Every tenth clip belongs to a film of four clips.
        if (asset.kind == MediaKind::video && index % 10 == 0) {
            asset.title = QStringLiteral("Storyboard: Film %1").arg(index / 40);
            asset.prompt = QStringLiteral("4 clips of the harbour");
        } else {
            asset.title = QStringLiteral("Piece %1").arg(index);
            asset.prompt = QStringLiteral("A harbour at dusk, piece %1").arg(index);
        }
        asset.createdAt = start.addSecs(random.bounded(60 * 60 * 24 * 365));
        asset.thumbnailURL = QUrl(QStringLiteral("https://cdn.example.test/thumbs/%1.jpg").arg(index));
        assets.push_back(std::move(asset));
    }
    return assets;
}

const std::vector<GeneratedAsset> &pieces(int count)
{
    static std::map<int, std::vector<GeneratedAsset>> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, makePieces(count)).first;
    return found->second;
}

void BM_SortByDate(benchmark::State &state)
{
    const auto &all = pieces(int(state.range(0)));
    for (auto _ : state) {
        std::vector<GeneratedAsset> sorted = all;
        std::sort(sorted.begin(), sorted.end(),
            [](const GeneratedAsset &a, const GeneratedAsset &b) { return a.createdAt > b.createdAt; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortByDate)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_FeedAfresh(benchmark::State &state)
{
    const auto &all = pieces(int(state.range(0)));
    for (auto _ : state) {
        const auto feed = workfeed::items(all, 24);
        benchmark::DoNotOptimize(feed.data());
    }
}
BENCHMARK(BM_FeedAfresh)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_FeedKept(benchmark::State &state)
{
    const auto &all = pieces(int(state.range(0)));
    workfeed::CachedItems kept;
    const auto read = [&all] { return all; };
    (void)kept.items(read, 24, 1);
    for (auto _ : state) {
        const auto &feed = kept.items(read, 24, 1);
        benchmark::DoNotOptimize(feed.data());
    }
}
BENCHMARK(BM_FeedKept)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
