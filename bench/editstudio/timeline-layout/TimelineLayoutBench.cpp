// How long the timeline's whole layout takes on a recipe of 200 items of every kind (lanes, then the items of each
// lane, as the timeline lays out after every recipe or media-fact change), against one equality check of two copies
// of the same recipe read separately (so no list is shared and every element is visited).
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessary;
using namespace tessary::editlab;
using tessary::editstudio::TimelineLayout;

namespace {

// A film-linked project of seven scenes: 60 clips cut from the scenes' downloads, 50 titles on three tracks (every
// fifth of two lines), 20 captions, 20 stills on two upper tracks, 20 sounds on three lanes (the scenes' narration and
// four sound effects), 15 effects on two tracks, 14 adjustments and the music bed: 200 items on 14 lanes.
EditRecipe recipeOf200()
{
    EditRecipe recipe;
    for (int i = 0; i < 60; ++i) {
        recipe.segments.append(EditRecipe::Segment{.file = QStringLiteral("scene-%1-ab.mp4").arg(i % 7 + 1),
                                                   .start = 0.5, .end = 3.5, .speed = i % 5 == 0 ? 2.0 : 1.0});
    }
    QList<EditRecipe::Overlay> overlays;
    for (int i = 0; i < 50; ++i) {
        overlays.append(EditRecipe::Overlay{.text = (i % 5 ? QStringLiteral("Title %1") : QStringLiteral("Title %1\nsecond line")).arg(i), .start = i * 3.0,
                                            .duration = 2, .track = i % 3});
    }
    for (int i = 0; i < 20; ++i) {
        overlays.append(EditRecipe::Overlay{.text = QStringLiteral("Caption %1").arg(i), .start = i * 4.0,
                                            .duration = 3, .kind = QStringLiteral("caption")});
    }
    recipe.overlays = overlays;
    QList<EditRecipe::Layer> layers;
    for (int i = 0; i < 20; ++i)
        layers.append(EditRecipe::Layer{.file = QStringLiteral("stills/p%1.png").arg(i), .at = i * 5.0, .track = 1 + i % 2});
    recipe.layers = layers;
    QList<EditRecipe::AudioCue> audio;
    for (int i = 0; i < 20; ++i) {
        const bool voice = i % 2;
        audio.append(EditRecipe::AudioCue{.file = voice ? QStringLiteral("voice-%1-ab.m4a").arg(i % 7 + 1)
                                                        : QStringLiteral("sounds/hit-%1.m4a").arg(i % 4),
                                          .at = i * 6.0, .role = voice ? QStringLiteral("voice") : QStringLiteral("sfx"),
                                          .track = i % 3 == 0 ? std::optional<qint64>(2) : std::nullopt});
    }
    recipe.audio = audio;
    QList<EditRecipe::Effect> effects;
    for (int i = 0; i < 15; ++i)
        effects.append(EditRecipe::Effect{.kind = QStringLiteral("shake"), .at = i * 7.0, .duration = 2, .track = i % 2});
    recipe.effects = effects;
    QList<EditRecipe::Adjustment> adjustments;
    for (int i = 0; i < 14; ++i)
        adjustments.append(EditRecipe::Adjustment{.at = i * 8.0, .duration = 3, .look = {.exposure = 0.1}});
    recipe.adjustments = adjustments;
    recipe.music = EditRecipe::Music{.file = QStringLiteral("music/bed.m4a")};
    recipe.storyboard = QStringLiteral("film");
    recipe.title = QStringLiteral("Harbour");
    return recipe;
}

void BM_TimelineLayoutOf200Items(benchmark::State &state)
{
    EditLabEnvironment environment = EditLabEnvironment::standard();
    environment.makePreview = [] { return std::make_unique<InertEditLabPreview>(); };
    EditLabDocument document(recipeOf200(), QString(), environment);
    for (int scene = 1; scene <= 7; ++scene)
        document.setSourceDuration(QStringLiteral("scene-%1-ab.mp4").arg(scene), 4);
    // The clip names the timeline keeps from one layout to the next.
    editstudio::ClipTitles titles(document);
    qsizetype items = 0;
    for (auto _ : state) {
        const TimelineLayout::Layout layout = TimelineLayout::layout(document, titles);
        for (const QList<editstudio::TimelineItem> &lane : layout.items)
            items += lane.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items) / double(state.iterations());
}
BENCHMARK(BM_TimelineLayoutOf200Items)->Unit(benchmark::kMicrosecond);

void BM_EqualityOfSeparateCopies(benchmark::State &state)
{
    const QByteArray bytes = recipeOf200().projectFileBytes();
    const EditRecipe first = EditRecipe::fromProjectFile(bytes);
    const EditRecipe second = EditRecipe::fromProjectFile(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(first == second);
}
BENCHMARK(BM_EqualityOfSeparateCopies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
