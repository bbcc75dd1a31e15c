// How long the quote check of a large tool result takes against one parse of its bytes. The result's content
// texts each hold a JSON document that holds JSON text again, so the inspector parses texts at two levels; every
// text is parsed once per inspector however many walks the check makes.
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/ResultInspector.h"

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

// About 1 MB: content items whose text is a JSON document with a nested JSON text, plus plain sentences.
QByteArray largeResult()
{
    JSONValue::Array content;
    qsizetype size = 0;
    for (int i = 0; size < 1'000'000; ++i) {
        const JSONValue inner = JSONValue::object({
            {QStringLiteral("status"), QStringLiteral("queued")},
            {QStringLiteral("note"), QStringLiteral("Frame %1 of the storyboard, rendered at draft quality").arg(i)},
            {QStringLiteral("preview"), QStringLiteral("https://media.example.com/p/%1.webp").arg(i)},
        });
        const JSONValue document = JSONValue::object({
            {QStringLiteral("index"), i},
            {QStringLiteral("caption"), QStringLiteral("A quiet harbour at dawn, boats %1, gulls, soft light").arg(i)},
            {QStringLiteral("details"), QString::fromUtf8(inner.serialized())},
            {QStringLiteral("tags"), JSONValue::array({"harbour", "dawn", "boats"})},
        });
        const QString text = QString::fromUtf8(document.serialized());
        size += text.size();
        content.push_back(JSONValue::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), text}}));
        content.push_back(JSONValue::object({{QStringLiteral("type"), "text"},
            {QStringLiteral("text"), QStringLiteral("Step %1 finished without a problem.").arg(i)}}));
    }
    return JSONValue(JSONValue::Object{{QStringLiteral("content"), JSONValue(std::move(content))},
                         {QStringLiteral("op_id"), "op-1"}, {QStringLiteral("estimated_cost"), 120}})
        .serialized();
}

RoutingConfiguration benchRouting()
{
    RoutingConfiguration routing;
    routing.results.mediaURLKeys = {QStringLiteral("url"), QStringLiteral("video_url"), QStringLiteral("image_url")};
    routing.results.jobIDKeys = {QStringLiteral("job_id"), QStringLiteral("task_id")};
    routing.results.operationIDKeys = {QStringLiteral("op_id")};
    routing.results.costKeys = {QStringLiteral("estimated_cost")};
    routing.media.allowedSchemes = {QStringLiteral("https")};
    routing.media.imageExtensions = {QStringLiteral("png"), QStringLiteral("jpg")};
    routing.media.videoExtensions = {QStringLiteral("mp4")};
    routing.media.audioExtensions = {QStringLiteral("mp3")};
    routing.confirmation.signalTerms = {QStringLiteral("confirm to proceed"), QStringLiteral("requires confirmation")};
    return routing;
}

const QByteArray &resultBytes()
{
    static const QByteArray bytes = largeResult();
    return bytes;
}

void BM_ParseResult(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONValue::parse(resultBytes()));
    state.SetBytesProcessed(int64_t(state.iterations()) * resultBytes().size());
}
BENCHMARK(BM_ParseResult)->Unit(benchmark::kMillisecond);

// The check as a run makes it: the result as received (already parsed by the client), its readable text, and
// the inspector's walks for the signal terms, operation ids, media links, job ids and cost.
void BM_QuoteCheck(benchmark::State &state)
{
    const RoutingConfiguration routing = benchRouting();
    const MCPCallResult result = MCPCallResult::fromPayload(JSONValue::parse(resultBytes()));
    const MCPTool tool{QStringLiteral("make_video"), std::nullopt, JSONValue::object({})};
    for (auto _ : state)
        benchmark::DoNotOptimize(ResultInspector::quote(result, tool, {}, routing));
    state.SetBytesProcessed(int64_t(state.iterations()) * resultBytes().size());
}
BENCHMARK(BM_QuoteCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
