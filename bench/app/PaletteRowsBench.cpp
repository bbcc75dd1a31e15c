// The palette rebuilds its rows on every key press. A three-letter search that matches little makes it look at every
// title and prompt of the library; that walk must cost no more than about a plain case-insensitive search of them.
#include "Tessary/app/CommandPalette.h"

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

const QString kQuery = QStringLiteral("zqx");

PaletteSources librarySources()
{
    PaletteSources sources;
    sources.enabledCreationKinds = {CreationKind::image, CreationKind::video, CreationKind::music, CreationKind::speech};
    for (int index = 0; index < 200; ++index) {
        StoryChatConversation film;
        film.id = QStringLiteral("thread-%1").arg(index);
        film.project.id = QStringLiteral("project-%1").arg(index);
        film.project.title = QStringLiteral("A film about the harbour, part %1").arg(index);
        sources.films.push_back(film);
    }
    for (int index = 0; index < 5000; ++index) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.title = QStringLiteral("Image - 2024-05-%1").arg(index % 28 + 1, 2, 10, QLatin1Char('0'));
        asset.prompt = QStringLiteral("A slow pan over a rainy harbour at dawn, boats in the mist, take %1").arg(index);
        sources.assets.push_back(asset);
    }
    return sources;
}

void PaletteRowsForAThreeLetterQuery(benchmark::State &state)
{
    const PaletteSources sources = librarySources();
    for (auto _ : state)
        benchmark::DoNotOptimize(paletteRows(kQuery, sources));
}
BENCHMARK(PaletteRowsForAThreeLetterQuery);

void PlainCaseInsensitiveSearch(benchmark::State &state)
{
    const PaletteSources sources = librarySources();
    for (auto _ : state) {
        int found = 0;
        for (const StoryChatConversation &film : sources.films)
            found += film.project.title.contains(kQuery, Qt::CaseInsensitive) ? 1 : 0;
        for (const GeneratedAsset &asset : sources.assets) {
            found += asset.title.contains(kQuery, Qt::CaseInsensitive) || asset.prompt.contains(kQuery, Qt::CaseInsensitive)
                ? 1
                : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PlainCaseInsensitiveSearch);

} // namespace

BENCHMARK_MAIN();
