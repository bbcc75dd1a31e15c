// How long choosing the service tool definitions takes beside writing the chosen definitions once as JSON: each
// definition is encoded once to measure it, so the choice should cost little more than that one write.
#include "Tessary/storychat/ServiceTools.h"

#include <benchmark/benchmark.h>

#include <QUuid>

using namespace tessary;

namespace {

std::vector<ServiceToolCandidate> candidatesOf200()
{
    std::vector<ServiceToolCandidate> candidates;
    for (int service = 0; service < 4; ++service) {
        ServiceToolCandidate candidate{QUuid::createUuid(), QStringLiteral("Service %1").arg(service), {}};
        for (int i = 0; i < 50; ++i) {
            JSONValue::Object properties;
            // About 5 KB of schema per tool.
            for (int p = 0; p < 40; ++p) {
                properties.emplace(QStringLiteral("field_%1").arg(p),
                    JSONValue::object({{"type", "string"}, {"description", QString(100, u'd')}}));
            }
            const JSONValue schema(JSONValue::Object{{QStringLiteral("type"), JSONValue(QStringLiteral("object"))},
                {QStringLiteral("properties"), JSONValue(properties)}});
            candidate.tools.push_back(MCPTool{QStringLiteral("tool_%1").arg(i), QStringLiteral("Does %1").arg(i), schema});
        }
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

void ChooseServiceToolDefinitions(benchmark::State &state)
{
    const auto candidates = candidatesOf200();
    for (auto _ : state) {
        // No limit of count or size, so every definition is built and measured.
        auto chosen = serviceToolDefinitionsWithin(candidates, 1000, 1LL << 40);
        benchmark::DoNotOptimize(chosen);
    }
}
BENCHMARK(ChooseServiceToolDefinitions)->Unit(benchmark::kMillisecond);

void WriteDefinitionsOnce(benchmark::State &state)
{
    const auto chosen = serviceToolDefinitionsWithin(candidatesOf200(), 1000, 1LL << 40);
    const JSONValue array(JSONValue::Array(chosen.definitions.begin(), chosen.definitions.end()));
    for (auto _ : state) {
        auto written = array.serialized();
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(WriteDefinitionsOnce)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
