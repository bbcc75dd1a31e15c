// How fast a large library listing goes from bytes to JSONValue and back, per parser and writer.
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONValue.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QUuid>

#include <cstdio>

using namespace tessary;

namespace {

// A listing shaped like the service's library pages: ids, texts with some non-ASCII, numbers, flags, nested
// settings and arrays. About 20 MB for 43,000 assets.
QByteArray libraryDocument(int assets)
{
    QRandomGenerator random(42);
    JSONValue::Array list;
    list.reserve(size_t(assets));
    const char *kinds[] = {"image", "video", "music", "speech"};
    for (int i = 0; i < assets; ++i) {
        const QString id = QUuid::fromRfc4122(QByteArray::number(random.generate64()).leftJustified(16, 'x'))
                               .toString(QUuid::WithoutBraces)
                               .toUpper();
        JSONValue::Array tags;
        for (int t = 0; t < 3; ++t)
            tags.emplace_back(QStringLiteral("tag-%1").arg(random.bounded(200)));
        list.push_back(JSONValue::object({
            {QStringLiteral("id"), id},
            {QStringLiteral("kind"), kinds[i % 4]},
            {QStringLiteral("title"), QStringLiteral("Scène %1 — the harbour at dusk").arg(i)},
            {QStringLiteral("prompt"),
             QStringLiteral("Dolly shot on the quay, «soft» haze #%1")
                 .arg(random.bounded(100000))},
            {QStringLiteral("createdAt"), 780000000.0 + random.bounded(50000000) + 0.25},
            {QStringLiteral("width"), 1920},
            {QStringLiteral("height"), 1080},
            {QStringLiteral("duration"), random.bounded(600) / 10.0},
            {QStringLiteral("url"), QStringLiteral("https://cdn.example.test/a/%1.mp4").arg(id)},
            {QStringLiteral("favorite"), i % 7 == 0},
            {QStringLiteral("tags"), std::move(tags)},
            {QStringLiteral("settings"),
             JSONValue::object({{QStringLiteral("model"), QStringLiteral("studio-v3")},
                                {QStringLiteral("seed"), qint64(random.generate() & 0xFFFFFFF)},
                                {QStringLiteral("aspect"), QStringLiteral("16:9")},
                                {QStringLiteral("guidance"), 7.5}})},
            {QStringLiteral("cost"), JSONValue::object({{QStringLiteral("credits"), random.bounded(400)}})},
        }));
    }
    const JSONValue document = JSONValue::object({
        {QStringLiteral("assets"), std::move(list)},
        {QStringLiteral("nextCursor"), QStringLiteral("c-43000")},
        {QStringLiteral("total"), assets},
    });
    return document.serialized();
}

const QByteArray &document()
{
    static const QByteArray bytes = libraryDocument(43000); // about 20 MB
    return bytes;
}

const JSONValue &value()
{
    static const JSONValue parsed = JSONValue::parse(document());
    return parsed;
}

void report(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
}

void ParseSimdjson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parseWithSimdjson(document()));
    report(state, document().size());
}

void ParseQtJson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parseWithQtJson(document()));
    report(state, document().size());
}

void WriteOwn(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::write(value(), false));
    report(state, document().size());
}

void WriteQtJson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::writeWithQtJson(value()));
    report(state, document().size());
}

void RoundTripSimdjsonOwnWriter(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::write(json::parseWithSimdjson(document()), false));
    report(state, document().size());
}

void RoundTripQtJson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::writeWithQtJson(json::parseWithQtJson(document())));
    report(state, document().size());
}

void Destroy(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<JSONValue>(JSONValue::parse(document()));
        state.ResumeTiming();
        copy.reset();
    }
}

void EqualityOfTwoParses(benchmark::State &state)
{
    const JSONValue other = JSONValue::parse(document());
    for (auto _ : state)
        benchmark::DoNotOptimize(value() == other);
}

void HashOfDocument(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qHash(value()));
}

} // namespace

BENCHMARK(ParseSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOwn)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripSimdjsonOwnWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(Destroy)->Unit(benchmark::kMillisecond);
BENCHMARK(EqualityOfTwoParses)->Unit(benchmark::kMillisecond);
BENCHMARK(HashOfDocument)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Build the document and its parsed value before any timing starts.
    std::printf("document: %.1f MB, %zu assets\n", double(document().size()) / 1e6, value()["assets"].asArray()->size());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
