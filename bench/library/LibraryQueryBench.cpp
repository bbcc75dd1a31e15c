// My work at scale: a keystroke in the search field (the query changes, the visible list is read) over 43,000
// pieces against one frame (a typed word, and the first letter typed into an empty field), and over 10,000 and
// 50,000 pieces beside std::stable_sort of the same list by creation time; and the grid's full layout of 10,000
// pieces as the grid reads them from a query over a library just loaded (with a new planner, so every piece is
// placed, and again), beside masonryArrange of the same heights in the same order. Targets: the keystroke within 3
// times the sort, the layout within 2 times masonryArrange.
#include "Tessary/library/core/LibraryMasonryLayout.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/ui/MasonryLayout.h"
#include "bench/MedianTime.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace tessary;
using tessary::bench::medianMilliseconds;

namespace {

constexpr qreal kGridWidth = 1440;
constexpr qreal kTileWidth = 300;

const char *const kWords[] = {"harbour", "lantern", "quay", "dusk", "haze", "dolly", "forest", "neon", "river", "storm",
    "market", "portrait", "café", "glacier", "desert", "orbit", "garden", "violin", "echo", "ember"};

// A library as three services publish it, in the merged order (by service, then by the service's own order), with
// titles and prompts of a few words each.
std::vector<GeneratedAsset> makeLibrary(int count)
{
    QRandomGenerator random(11);
    const MediaKind kinds[] = {MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::image};
    const QString providers[] = {QStringLiteral("Vemaris"), QStringLiteral("Studio B"), QStringLiteral("Notes")};
    const auto word = [&random] { return QString::fromUtf8(kWords[random.bounded(int(std::size(kWords)))]); };
    std::vector<GeneratedAsset> assets;
    assets.reserve(std::size_t(count));
    const QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    for (int index = 0; index < count; ++index) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuidV5(QUuid(), QString::number(index));
        asset.remoteID = QStringLiteral("gen-%1").arg(index);
        asset.kind = kinds[index % 4];
        asset.title = word() + u' ' + word() + QStringLiteral(" %1").arg(index);
        asset.prompt = QStringLiteral("A %1 shot of the %2 at %3, %4 light and %5").arg(word(), word(), word(), word(), word());
        asset.providerName = providers[index % 3];
        asset.createdAt = start.addSecs(random.bounded(60 * 60 * 24 * 365));
        asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.test/media/%1.mp4").arg(index));
        asset.pixelWidth = 1000 + random.bounded(1000);
        asset.pixelHeight = 1000 + random.bounded(1000);
        assets.push_back(std::move(asset));
    }
    return assets;
}

const std::vector<GeneratedAsset> &library(int count)
{
    static std::map<int, std::vector<GeneratedAsset>> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, makeLibrary(count)).first;
    return found->second;
}

std::optional<double> ownShape(const GeneratedAsset &asset)
{
    return *asset.pixelWidth / *asset.pixelHeight;
}

// A query over the library whose search has been typed once already (its texts folded).
std::unique_ptr<LibraryQuery> readyQuery(int count)
{
    auto query = std::make_unique<LibraryQuery>();
    query->setLibraryAssets(library(count));
    (void)query->visibleAssets();
    return query;
}

// One keystroke: the query becomes another word (no narrowing of the last list), the visible list is read.
void keystroke(LibraryQuery &query, bool &flip)
{
    query.setSearchText(flip ? QStringLiteral("harbour") : QStringLiteral("lantern"));
    flip = !flip;
    benchmark::DoNotOptimize(query.visibleAssets().size());
}

// The worst keystroke: a query every piece matches, so the whole library is visible.
void keystrokeMatchingAll(LibraryQuery &query, bool &flip)
{
    query.setSearchText(flip ? QStringLiteral("a") : QStringLiteral("o"));
    flip = !flip;
    benchmark::DoNotOptimize(query.visibleAssets().size());
}

// The first letter typed into an empty search field: every piece matches it (the field was cleared, untimed,
// before).
void firstLetter(LibraryQuery &query)
{
    query.setSearchText(QStringLiteral("a"));
    benchmark::DoNotOptimize(query.visibleAssets().size());
}

// The search field holding `text`, the visible list read.
void typedSoFar(LibraryQuery &query, const QString &text)
{
    query.setSearchText(text);
    benchmark::DoNotOptimize(query.visibleAssets().size());
}

void clearSearch(LibraryQuery &query)
{
    query.setSearchText(QString());
    benchmark::DoNotOptimize(query.visibleAssets().size());
}

void stableSortByTime(std::vector<GeneratedAsset> &assets)
{
    std::stable_sort(assets.begin(), assets.end(),
        [](const GeneratedAsset &left, const GeneratedAsset &right) { return left.createdAt > right.createdAt; });
}

void Keystroke(benchmark::State &state)
{
    const auto query = readyQuery(int(state.range(0)));
    bool flip = false;
    for (auto _ : state)
        keystroke(*query, flip);
}
BENCHMARK(Keystroke)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void KeystrokeMatchingAll(benchmark::State &state)
{
    const auto query = readyQuery(int(state.range(0)));
    bool flip = false;
    for (auto _ : state)
        keystrokeMatchingAll(*query, flip);
}
BENCHMARK(KeystrokeMatchingAll)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void StableSortByTime(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GeneratedAsset> assets = library(int(state.range(0)));
        state.ResumeTiming();
        stableSortByTime(assets);
        benchmark::DoNotOptimize(assets.data());
    }
}
BENCHMARK(StableSortByTime)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The grid's list as the program lays it out: the visible list of a query over a library just loaded (its pieces
// numbered and their facts packed as it was loaded), newest first.
const LibraryPieces &loadedPieces()
{
    static const std::unique_ptr<LibraryQuery> loaded = readyQuery(10000);
    return loaded->visibleAssets();
}

// A new planner (every piece placed), as when My work opens over the library.
void FullLayout(benchmark::State &state)
{
    const LibraryPieces &pieces = loadedPieces();
    for (auto _ : state) {
        LibraryMasonryLayout layout(ownShape);
        benchmark::DoNotOptimize(layout.compute(pieces, kGridWidth, kTileWidth).height);
    }
}
BENCHMARK(FullLayout)->Unit(benchmark::kMillisecond);

// The same list laid out again by a planner that has placed it (a shape learned, the list read anew).
void LayoutAgain(benchmark::State &state)
{
    const LibraryPieces &pieces = loadedPieces();
    LibraryMasonryLayout layout(ownShape);
    (void)layout.compute(pieces, kGridWidth, kTileWidth);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.compute(pieces, kGridWidth, kTileWidth).height);
}
BENCHMARK(LayoutAgain)->Unit(benchmark::kMillisecond);

// A list in hand (no query, so no facts: each key numbered on the way), with a new planner.
void FullLayoutOfAList(benchmark::State &state)
{
    const std::vector<GeneratedAsset> &assets = library(10000);
    for (auto _ : state) {
        LibraryMasonryLayout layout(ownShape);
        benchmark::DoNotOptimize(layout.compute(assets, kGridWidth, kTileWidth).height);
    }
}
BENCHMARK(FullLayoutOfAList)->Unit(benchmark::kMillisecond);

// Pieces without their own pixel size, whose shapes the lookup gives (here from a table by key, as learned shapes
// are kept), with a new planner: every piece's shape is looked up.
void FullLayoutOfLookedUpShapes(benchmark::State &state)
{
    static const auto table = [] {
        QHash<QString, double> shapes;
        for (const GeneratedAsset &asset : library(10000))
            shapes.insert(*asset.remoteID, *asset.pixelWidth / *asset.pixelHeight);
        return shapes;
    }();
    static const std::unique_ptr<LibraryQuery> loaded = [] {
        std::vector<GeneratedAsset> assets = library(10000);
        for (GeneratedAsset &asset : assets) {
            asset.pixelWidth.reset();
            asset.pixelHeight.reset();
        }
        auto query = std::make_unique<LibraryQuery>();
        query->setLibraryAssets(std::move(assets));
        return query;
    }();
    const LibraryPieces &pieces = loaded->visibleAssets();
    const MasonryPlanner::ShapeLookup lookup = [](const GeneratedAsset &asset) -> std::optional<double> {
        const auto found = table.constFind(*asset.remoteID);
        return found == table.constEnd() ? std::nullopt : std::optional<double>(*found);
    };
    for (auto _ : state) {
        LibraryMasonryLayout layout(lookup);
        benchmark::DoNotOptimize(layout.compute(pieces, kGridWidth, kTileWidth).height);
    }
}
BENCHMARK(FullLayoutOfLookedUpShapes)->Unit(benchmark::kMillisecond);

// The heights the layout gives the same pieces, in the same order, for masonryArrange.
std::vector<qreal> cellHeights()
{
    LibraryMasonryLayout layout(ownShape);
    const LibraryMasonryLayout::Result result = layout.compute(loadedPieces(), kGridWidth, kTileWidth);
    std::vector<qreal> heights;
    heights.reserve(result.cards.size());
    for (const LibraryMasonryLayout::Card &card : result.cards)
        heights.push_back(card.rect.height());
    return heights;
}

void MasonryArrange(benchmark::State &state)
{
    const std::vector<qreal> heights = cellHeights();
    for (auto _ : state)
        benchmark::DoNotOptimize(masonryArrange(heights, kGridWidth - 60, kTileWidth, 18).totalHeight);
}
BENCHMARK(MasonryArrange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program's main does
    QCoreApplication application(argc, argv);
    // Side by side first: each measure against its reference, and the ratio the target is about.
    const int rounds = 21;
    // The case the issue of one frame is about: 43,000 pieces, a keystroke within half a frame (8 ms).
    {
        const auto query = readyQuery(43000);
        bool flip = false;
        const double typed = medianMilliseconds(rounds, [] {}, [&] { keystroke(*query, flip); });
        const double first = medianMilliseconds(rounds, [&] { clearSearch(*query); }, [&] { firstLetter(*query); });
        std::printf("43000 pieces: a typed word %.2f ms, the first letter %.2f ms; one frame 16.7 ms; ratios %.2f and "
                    "%.2f (target 0.5)\n",
            typed, first, typed / 16.7, first / 16.7);
        // A word typed letter by letter: each letter after the first narrows the last letter's list.
        const QString word = QStringLiteral("harbour");
        const double second = medianMilliseconds(
            rounds, [&] { typedSoFar(*query, word.left(1)); }, [&] { typedSoFar(*query, word.left(2)); });
        std::vector<double> later;
        for (qsizetype length = 3; length <= word.size(); ++length) {
            later.push_back(medianMilliseconds(
                rounds, [&] { typedSoFar(*query, word.left(length - 1)); }, [&] { typedSoFar(*query, word.left(length)); }));
        }
        std::sort(later.begin(), later.end());
        std::printf("43000 pieces, \"harbour\" typed letter by letter: the second letter %.2f ms, the later letters "
                    "%.2f-%.2f ms (median %.2f); ratios to a frame %.2f and %.2f at most (target 0.5)\n",
            second, later.front(), later.back(), later[later.size() / 2], second / 16.7, later.back() / 16.7);
    }
    for (const int count : {10000, 50000}) {
        const auto query = readyQuery(count);
        bool flip = false;
        const double typed = medianMilliseconds(rounds, [] {}, [&] { keystroke(*query, flip); });
        const double all = medianMilliseconds(rounds, [] {}, [&] { keystrokeMatchingAll(*query, flip); });
        std::vector<GeneratedAsset> assets;
        const double sorted = medianMilliseconds(
            rounds, [&] { assets = library(count); }, [&] { stableSortByTime(assets); });
        std::printf("%d pieces: keystroke %.2f ms (matching all %.2f ms); stable_sort by time %.2f ms; ratio %.2f "
                    "(all %.2f; target 3)\n",
            count, typed, all, sorted, typed / sorted, all / sorted);
    }
    const std::vector<qreal> heights = cellHeights();
    const LibraryPieces &pieces = loadedPieces();
    const double laidOut = medianMilliseconds(rounds, [] {}, [&pieces] {
        LibraryMasonryLayout layout(ownShape);
        benchmark::DoNotOptimize(layout.compute(pieces, kGridWidth, kTileWidth).height);
    });
    LibraryMasonryLayout placed(ownShape);
    (void)placed.compute(pieces, kGridWidth, kTileWidth);
    const double again = medianMilliseconds(rounds, [] {}, [&] {
        benchmark::DoNotOptimize(placed.compute(pieces, kGridWidth, kTileWidth).height);
    });
    const double arranged = medianMilliseconds(rounds, [] {}, [&heights] {
        benchmark::DoNotOptimize(masonryArrange(heights, kGridWidth - 60, kTileWidth, 18).totalHeight);
    });
    std::printf("10000 pieces: full layout %.3f ms (again, every piece placed: %.3f ms); masonryArrange %.3f ms; ratio "
                "%.2f (again %.2f; target 2)\n",
        laidOut, again, arranged, laidOut / arranged, again / arranged);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
