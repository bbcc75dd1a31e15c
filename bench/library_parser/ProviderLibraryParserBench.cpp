// One 500-item library page (about 1 MB of JSON) read by ProviderLibraryParser, and the same text parsed into
// JSONValue alone; the ratio of the two is printed after the benchmarks.
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/model/ProviderLibraryParser.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessary;

namespace {

// Builds a fixed, repeatable library page once, wraps it as a tool call result, and times two
// readings of it: the bare JSON parse and the full library parse. Both registered benchmarks and
// the closing measurement in main share the text held by page(), so their figures refer to
// identical bytes. The parser's field names and the keys written by pageText form a pair: a key
// missing from the parser's lists is not a configured name for any field. Setup is done before
// each timed section, so only the parsing is measured.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList made;
    for (const char *name : list)
        made.append(QString::fromLatin1(name));
    return made;
}

ProviderLibraryParser makeParser()
{
    // The generated page uses the second listed name for several fields ("data", "type",
    // "media_url", "state"), so a list cut down to its first name would no longer match it.
    ProviderLibraryParser parser;
    parser.providerID = QUuid::fromString(QStringLiteral("{0f0e0d0c-0b0a-0908-0706-050403020100}"));
    parser.providerName = QStringLiteral("Studio");
    auto &result = parser.configuration.result;
    result.items = names({"items", "data", "results"});
    result.nextCursor = names({"next_cursor", "cursor", "next"});
    result.hasMore = names({"has_more", "more"});
    result.totalCount = names({"total", "total_count", "count"});
    result.account = names({"account", "user"});
    result.id = names({"id", "uuid", "media_id"});
    result.kind = names({"kind", "type", "media_type"});
    result.title = names({"title", "name"});
    result.mediaURL = names({"url", "media_url", "video_url", "image_url"});
    result.thumbnailURL = names({"thumbnail_url", "thumb", "poster"});
    result.downloadURL = names({"download_url", "download"});
    result.prompt = names({"prompt", "text"});
    result.provider = names({"provider", "vendor"});
    result.model = names({"model", "model_name"});
    result.status = names({"status", "state"});
    result.duration = names({"duration", "seconds"});
    result.aspectRatio = names({"aspect_ratio", "aspect"});
    result.createdAt = names({"created_at", "created"});
    result.email = names({"email"});
    result.accountName = names({"name", "display_name"});
    result.avatarURL = names({"avatar_url", "avatar"});
    result.accountID = names({"account_id", "id"});
    // All links in the generated items use https, the one scheme given here.
    parser.allowedSchemes = ProviderLibraryParser::linkSchemes({QStringLiteral("https")});
    return parser;
}

// A page as providers answer a list call: the items under "data", each with its media links, a long prompt, its
// model and settings, and the paging fields beside them.
QByteArray pageText(int items)
{
    // The fixed seed gives the same page on every run, which keeps timings comparable. Adding,
    // removing or reordering a draw shifts the values drawn after it.
    QRandomGenerator random(7);
    const char *kinds[] = {"video", "image", "audio"};
    JSONValue::Array list;
    list.reserve(size_t(items));
    for (int i = 0; i < items; ++i) {
        // The id is padded to 16 hex digits, so ids and the links built from them have a constant
        // length. The prompt loop appends whole sentences of 78 to 80 characters until it reaches
        // 1300, which takes 17 of them; the guillemets put non-ASCII text in each prompt.
        const QString id = QStringLiteral("gen_%1").arg(random.generate64(), 16, 16, QLatin1Char('0'));
        QString prompt;
        while (prompt.size() < 1300)
            prompt += QStringLiteral("A slow dolly along the harbour at dusk, gulls over the «quiet» water, take %1. ").arg(random.bounded(1000));
        // The remainders keep the date valid and of fixed width: the day runs from 1 to 9 and the
        // minute from 10 to 59, so item 499 gets 2026-02-05T10:59:00.250Z.
        list.push_back(JSONValue::object({
            {QStringLiteral("id"), id},
            {QStringLiteral("type"), kinds[i % 3]},
            {QStringLiteral("title"), QStringLiteral("Harbour shot %1").arg(i)},
            {QStringLiteral("prompt"), prompt},
            {QStringLiteral("media_url"), QStringLiteral("https://cdn.example.com/media/%1.mp4").arg(id)},
            {QStringLiteral("thumbnail_url"), QStringLiteral("https://cdn.example.com/thumbs/%1.jpg").arg(id)},
            {QStringLiteral("download_url"), QStringLiteral("https://cdn.example.com/download/%1").arg(id)},
            {QStringLiteral("model"), QStringLiteral("motion-%1").arg(random.bounded(5))},
            {QStringLiteral("state"), QStringLiteral("completed")},
            {QStringLiteral("duration"), 5 + random.bounded(10)},
            {QStringLiteral("aspect_ratio"), QStringLiteral("16:9")},
            {QStringLiteral("created_at"), QStringLiteral("2026-02-0%1T10:%2:00.250Z").arg(1 + i % 9).arg(10 + i % 50)},
            {QStringLiteral("settings"), JSONValue::object({{QStringLiteral("seed"), random.bounded(100000)},
                                             {QStringLiteral("steps"), 30}, {QStringLiteral("guidance"), 7.5}})},
        }));
    }
    const JSONValue page = JSONValue::object({
        {QStringLiteral("data"), JSONValue(std::move(list))},
        {QStringLiteral("next_cursor"), QStringLiteral("c2")},
        {QStringLiteral("has_more"), true},
        {QStringLiteral("total"), 4200},
        {QStringLiteral("account"), JSONValue::object({{QStringLiteral("id"), QStringLiteral("acct-1")},
                                        {QStringLiteral("email"), QStringLiteral("person@example.com")}})},
    });
    return page.serialized();
}

MCPCallResult asResult(const QByteArray &text)
{
    // The page travels as a string inside a text content block, not as a JSON tree, so its quotes
    // and structure are plain characters to the outer payload.
    return MCPCallResult::fromPayload(JSONValue::object({{QStringLiteral("content"),
        JSONValue::array({JSONValue::object({{QStringLiteral("type"), "text"},
            {QStringLiteral("text"), QString::fromUtf8(text)}})})}}));
}

const QByteArray &page()
{
    // Generated on the first call and kept until exit; later calls return the same bytes without
    // building them again.
    static const QByteArray text = pageText(500);
    return text;
}

void BM_JSONValueParseOnly(benchmark::State &state)
{
    // Fetched before the loop so that a first call, which generates the page, is not timed.
    const QByteArray &text = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONValue::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_JSONValueParseOnly)->Unit(benchmark::kMillisecond);

void BM_ProviderLibraryParser(benchmark::State &state)
{
    const ProviderLibraryParser parser = makeParser();
    const MCPCallResult result = asResult(page());
    for (auto _ : state) {
        // The page read is destroyed at the end of each iteration, so freeing it counts towards
        // the time.
        const ProviderLibraryPage read = parser.parse(result);
        // This count must match the one passed to pageText in page(); a mismatch marks the
        // benchmark as failed and ends its loop.
        if (read.assets.size() != 500)
            state.SkipWithError("the page did not read in full");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page().size());
}
BENCHMARK(BM_ProviderLibraryParser)->Unit(benchmark::kMillisecond);

// Medians of a few rounds, outside the benchmark library, for the ratio the target names.
double medianMilliseconds(const std::function<void()> &work)
{
    std::vector<double> rounds;
    for (int round = 0; round < 15; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        rounds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    // With 15 sorted rounds this is index 7, the exact middle, so a few slow rounds barely move
    // the result.
    return rounds[rounds.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own flags out of argc and argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const ProviderLibraryParser parser = makeParser();
    // Calling page() here makes sure the text exists before the first timed round, even when a
    // filter skipped the benchmarks.
    const MCPCallResult result = asResult(page());
    const double json = medianMilliseconds([] { benchmark::DoNotOptimize(JSONValue::parse(page())); });
    const double library = medianMilliseconds([&] { benchmark::DoNotOptimize(parser.parse(result)); });
    // The ratio is library time over JSON time: 6 ms against 4 ms prints 1.50. The target is only
    // printed; the exit code stays 0 whatever the ratio.
    std::printf("page of %lld bytes: JSONValue alone %.2f ms, ProviderLibraryParser %.2f ms, ratio %.2f (target <= 2)\n",
        static_cast<long long>(page().size()), json, library, library / json);
    benchmark::Shutdown();
    return 0;
}
