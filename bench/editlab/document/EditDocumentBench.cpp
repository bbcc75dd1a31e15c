// How long one live step of a quiet gesture takes on a large project, and how that compares with one full equality
// check of two copies of the same recipe read separately (so no list is shared and every element is visited). The
// step is what a canvas drag pays per mouse move; the skeleton is built too, as the commit at the gesture's end does.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "bench/editlab/LargeProject.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessary;
using namespace tessary::editlab;

namespace {

constexpr int kCaptions = bench::kLargeProjectCaptions;

// A live plan that takes every recipe and draws nothing.
class AdoptingPreview final : public EditLabPreview {
public:
    void rebuild(const EditRecipe &, const QString &) override {}
    [[nodiscard]] bool adoptPlan(const EditRecipe &recipe) override
    {
        benchmark::DoNotOptimize(recipe.overlays->size());
        return true;
    }
    void redrawPausedFrame() override {}
    void seek(double, double) override {}
    void play() override {}
    void pause() override {}
};

void BM_QuietGestureStep(benchmark::State &state)
{
    auto clock = std::make_shared<TestClock>();
    EditLabEnvironment environment = EditLabEnvironment::standard();
    environment.clock = clock;
    environment.sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.makePreview = [] { return std::make_unique<AdoptingPreview>(); };
    EditLabDocument document(EditRecipe::fromProjectFile(bench::largeProjectBytes()), QString(), environment);
    document.beginGesture(true);
    double x = 0;
    for (auto _ : state) {
        x += 0.001;
        document.edit([x](EditRecipe &recipe) { (*recipe.overlays)[kCaptions / 2].x = x; });
        benchmark::DoNotOptimize(document.recipe().timelineSkeleton());
    }
}
BENCHMARK(BM_QuietGestureStep)->Unit(benchmark::kMicrosecond);

void BM_EqualityOfSeparateCopies(benchmark::State &state)
{
    const QByteArray bytes = bench::largeProjectBytes();
    const EditRecipe first = EditRecipe::fromProjectFile(bytes);
    const EditRecipe second = EditRecipe::fromProjectFile(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
}
BENCHMARK(BM_EqualityOfSeparateCopies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
