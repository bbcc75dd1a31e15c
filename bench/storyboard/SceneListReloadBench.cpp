// The Frames step's scene list of a 200-scene film: building it from nothing (the list made, every row set, the
// first cards made at once and the others waiting as rows of a card's height) against a reload of the same film with
// one scene changed (every card's data compared, one card redrawn, the waiting rows handed their data). The target:
// the reload takes at most a tenth of the build.
#include "Tessary/storyboard/ui/production/SceneListWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <vector>

using namespace tessary;

namespace {

constexpr int kScenes = 200;

std::vector<CompactSceneCard::Data> film(int changed)
{
    std::vector<CompactSceneCard::Data> cards;
    cards.reserve(kScenes);
    for (int index = 0; index < kScenes; ++index) {
        StoryboardScene scene;
        scene.id = scene.uid = QStringLiteral("scene-%1").arg(index);
        scene.position = index;
        scene.imagePrompt = QStringLiteral("Dolly shot along the quay at dusk, scene %1, soft haze over the water.").arg(index);
        scene.hasImage = index % 3 != 0;
        scene.imageStatus = scene.hasImage ? QStringLiteral("ready") : QStringLiteral("pending");
        scene.speakers = {QStringLiteral("Mara"), QStringLiteral("Ode")};
        if (index == changed)
            scene.imagePrompt += QStringLiteral(" Rewritten.");
        cards.push_back(CompactSceneCard::Data{std::move(scene), QStringLiteral("frames"), false, true});
    }
    return cards;
}

void BuildList(benchmark::State &state)
{
    const std::vector<CompactSceneCard::Data> cards = film(-1);
    for (auto _ : state) {
        auto list = std::make_unique<SceneListWidget>(nullptr, CompactSceneCard::Actions{}, std::function<void()>{});
        list->setCards(cards, true);
        benchmark::DoNotOptimize(list.get());
        state.PauseTiming();
        list.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildList)->Unit(benchmark::kMillisecond);

void ReloadOneSceneChanged(benchmark::State &state)
{
    const std::vector<CompactSceneCard::Data> before = film(-1);
    // The changed scene is among the cards made at once, so the reload redraws one card.
    const std::vector<CompactSceneCard::Data> after = film(3);
    SceneListWidget list(nullptr, CompactSceneCard::Actions{}, {});
    list.setCards(before, true);
    bool flip = false;
    for (auto _ : state) {
        list.setCards(flip ? before : after, true);
        flip = !flip;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ReloadOneSceneChanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
