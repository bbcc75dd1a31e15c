// How long a full scene list takes from the tool replies' bytes to published records (each page read as the
// storyboard server's object, its scenes turned into records, the whole list compared with the last one read), and
// how that compares with parsing the same bytes into JSONValue and nothing more. The ratio of the two is printed
// first; the target is at most 2. A load keeps the media links of the list it read last and finds them again in
// the next (SceneLinkMemo); the first read of a list, which parses every link, is printed beside it.
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/data/StoryboardScenePage.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

constexpr int kPages = 50;
constexpr int kPageSize = 60;

// One brief page as the server sends it: scene objects with statuses, a preview, counts and a few card fields.
QByteArray briefPage(int page)
{
    QByteArray json = "{\"scenes\": [";
    for (int index = 0; index < kPageSize; ++index) {
        const int position = page * kPageSize + index;
        if (index)
            json += ", ";
        json += QStringLiteral(R"({"uid": "scene-%1", "pos": %1, "duration": 5.5, "image_status": "ready",)"
                               R"( "video_status": "%2", "audio_status": "pending", "has_image": true,)"
                               R"( "prompt_preview": "Dolly shot along the quay at dusk, scene %1, soft haze",)"
                               R"( "image_url": "https://cdn.vemaris.com/frames/%1.jpg", "dialogue_lines": 2,)"
                               R"( "in_film": true, "video_provider": "engine-a", "characters": ["Mara", "Ode"]})")
                    .arg(position)
                    .arg(position % 9 == 0 ? QStringLiteral("processing") : QStringLiteral("ready"))
                    .toUtf8();
    }
    json += "], \"next_offset\": " + QByteArray::number((page + 1) * kPageSize) + "}";
    return json;
}

// The replies as the client hands them over: one text item holding the page.
std::vector<MCPCallResult> replies()
{
    std::vector<MCPCallResult> results;
    for (int page = 0; page < kPages; ++page) {
        JSONValue::Array content{JSONValue::object({{"type", "text"}, {"text", QString::fromUtf8(briefPage(page))}})};
        results.push_back(MCPCallResult::fromPayload(JSONValue::object({{"content", JSONValue(content)}})));
    }
    return results;
}

// The list read as a load reads it: page after page into one list, the media links kept from the list before.
std::vector<StoryboardScene> readScenes(const std::vector<MCPCallResult> &pages, SceneLinkMemo *links)
{
    std::vector<StoryboardScene> scenes;
    if (links)
        links->beginList();
    for (const auto &result : pages)
        StoryboardScenePage::read(result, scenes, links);
    return scenes;
}

void BM_ReadScenesAndCompare(benchmark::State &state)
{
    const auto pages = replies();
    SceneLinkMemo links;
    const auto last = readScenes(pages, &links);
    for (auto _ : state) {
        auto scenes = readScenes(pages, &links);
        const bool unchanged = scenes == last;
        benchmark::DoNotOptimize(unchanged);
        benchmark::DoNotOptimize(scenes);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageSize);
}
BENCHMARK(BM_ReadScenesAndCompare)->Unit(benchmark::kMillisecond);

// The first read of a list: every media link parsed.
void BM_ReadScenesFirstTime(benchmark::State &state)
{
    const auto pages = replies();
    const auto last = readScenes(pages, nullptr);
    for (auto _ : state) {
        auto scenes = readScenes(pages, nullptr);
        const bool unchanged = scenes == last;
        benchmark::DoNotOptimize(unchanged);
        benchmark::DoNotOptimize(scenes);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageSize);
}
BENCHMARK(BM_ReadScenesFirstTime)->Unit(benchmark::kMillisecond);

void BM_ParseSameBytes(benchmark::State &state)
{
    const auto pages = replies();
    std::vector<QString> texts;
    for (const auto &page : pages)
        texts.push_back(page.text());
    for (auto _ : state) {
        for (const auto &text : texts) {
            JSONValue value = JSONValue::parse(text.toUtf8());
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageSize);
}
BENCHMARK(BM_ParseSameBytes)->Unit(benchmark::kMillisecond);

template<typename Work>
double bestMilliseconds(Work work, int rounds = 9)
{
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, elapsed);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const auto pages = replies();
    SceneLinkMemo links;
    const auto last = readScenes(pages, &links);
    std::vector<QString> texts;
    for (const auto &page : pages)
        texts.push_back(page.text());
    const double records = bestMilliseconds([&] {
        auto scenes = readScenes(pages, &links);
        benchmark::DoNotOptimize(scenes == last);
    });
    const double firstRead = bestMilliseconds([&] {
        auto scenes = readScenes(pages, nullptr);
        benchmark::DoNotOptimize(scenes == last);
    });
    const double reference = bestMilliseconds([&] {
        for (const auto &text : texts) {
            JSONValue value = JSONValue::parse(text.toUtf8());
            benchmark::DoNotOptimize(value);
        }
    });
    std::printf("scene list into records + comparison: %.2f ms; parsing the same bytes: %.2f ms; ratio %.2f "
                "(target <= 2.00)\n",
        records, reference, records / reference);
    std::printf("the same for a first read (no links kept): %.2f ms; ratio %.2f\n", firstRead, firstRead / reference);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
