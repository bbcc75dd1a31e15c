// How long one frame-plan build takes on a large project once its titles are drawn (every gesture step builds one),
// and how that compares with one full equality check of two copies of the same recipe read separately; and what
// the project's first plan costs.
#include "Tessary/editlab/render/EditLabFramePlan.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "bench/editlab/LargeProject.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace tessary;
using namespace tessary::editlab;

namespace {

constexpr int kCaptions = bench::kLargeProjectCaptions;

EditRenderer::Timeline timelineOf(const EditRecipe &recipe)
{
    EditRenderer::Timeline timeline;
    for (qsizetype i = 0; i < recipe.segments.size(); ++i) {
        EditRenderer::Visual visual;
        visual.id = int(i) + 1;
        visual.range = TickRange{ticksFromSeconds(3.5 * double(i)), ticksFromSeconds(4)};
        visual.size = QSize(1920, 1080);
        timeline.segments.append(visual);
        timeline.overlaps.append(i + 1 < recipe.segments.size() ? 0.5 : 0.0);
    }
    timeline.duration = timeline.segments.last().range.end();
    return timeline;
}

void BM_FramePlanWithWarmTitles(benchmark::State &state)
{
    const int captions = int(state.range(0));
    EditRecipe recipe = EditRecipe::fromProjectFile(bench::largeProjectBytes(captions));
    const EditRenderer::Timeline timeline = timelineOf(recipe);
    const RenderSize render{1920, 1080};
    std::shared_ptr<EditLabFramePlan> live = EditRenderer(recipe, {}).framePlan(timeline, render);
    double x = 0;
    for (auto _ : state) {
        // A gesture step moves one caption and builds the plan that replaces the live one.
        x += 0.001;
        (*recipe.overlays)[captions / 2].x = x;
        std::shared_ptr<EditLabFramePlan> fresh = EditRenderer(recipe, {}).framePlan(timeline, render, live.get());
        live->adopt(*fresh);
        benchmark::DoNotOptimize(fresh);
    }
}
// 5,000 captions is the target's project; 300 shows a project whose pictures fit the title cache.
BENCHMARK(BM_FramePlanWithWarmTitles)->Arg(kCaptions)->Arg(300)->Unit(benchmark::kMicrosecond);

// The first plan of a project (opening it, or any plan after the title cache was emptied): titles are drawn only
// when a frame shows them, so it costs about what a gesture step does.
void BM_FirstFramePlan(benchmark::State &state)
{
    const EditRecipe recipe = EditRecipe::fromProjectFile(bench::largeProjectBytes(int(state.range(0))));
    const EditRenderer::Timeline timeline = timelineOf(recipe);
    for (auto _ : state) {
        state.PauseTiming();
        TitleRenderer::clearCaches();
        state.ResumeTiming();
        benchmark::DoNotOptimize(EditRenderer(recipe, {}).framePlan(timeline, RenderSize{1920, 1080}));
    }
}
BENCHMARK(BM_FirstFramePlan)->Arg(kCaptions)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_EqualityOfSeparateCopies(benchmark::State &state)
{
    const QByteArray bytes = bench::largeProjectBytes(int(state.range(0)));
    const EditRecipe first = EditRecipe::fromProjectFile(bytes);
    const EditRecipe second = EditRecipe::fromProjectFile(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
}
BENCHMARK(BM_EqualityOfSeparateCopies)->Arg(kCaptions)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
