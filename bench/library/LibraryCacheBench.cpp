// Writing and reading the account library's cache file for 10,000 assets (snapshot to the file's bytes and back),
// beside QJsonDocument writing and parsing the same JSON. Target: ours within 1.5 times Qt's for the pair.
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/TextForms.h"
#include "bench/MedianTime.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tessary;
using tessary::bench::medianMilliseconds;

namespace {

constexpr int kAssets = 10000;

// A library as three providers publish it: every field a cached asset can have, with some non-ASCII text.
RemoteLibraryCacheSnapshot librarySnapshot()
{
    // The fixed seed gives every run the same library, so timings can be compared between runs.
    // Each asset draws three times in order (date, prompt, duration), so adding or moving a draw
    // changes all later values.
    QRandomGenerator random(7);
    const QUuid providers[] = {QUuid::createUuidV5(QUuid(), QStringLiteral("a")),
        QUuid::createUuidV5(QUuid(), QStringLiteral("b")), QUuid::createUuidV5(QUuid(), QStringLiteral("c"))};
    // The same i % 3 picks provider and kind, so each provider holds a single kind: asset 4
    // belongs to "b" and is a video.
    const MediaKind kinds[] = {MediaKind::image, MediaKind::video, MediaKind::audio};
    RemoteLibraryCacheSnapshot snapshot;
    snapshot.assets.reserve(kAssets);
    for (int i = 0; i < kAssets; ++i) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuidV5(providers[i % 3], QString::number(i));
        // The quarter second makes the dates carry a fraction through the file, and 0.25 is exact
        // in binary.
        asset.createdAt = dateFromReferenceSeconds(780000000.0 + random.bounded(50000000) + 0.25);
        asset.sourceProviderID = providers[i % 3];
        asset.remoteID = QStringLiteral("gen-%1").arg(i);
        asset.kind = kinds[i % 3];
        asset.title = QStringLiteral("Scène %1 — the harbour at dusk").arg(i);
        asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.test/media/%1/%2.mp4").arg(i % 97).arg(i));
        asset.thumbnailURL = QUrl(QStringLiteral("https://cdn.example.test/thumbs/%1.jpg").arg(i));
        asset.providerName = QStringLiteral("Provider %1").arg(i % 3);
        asset.prompt = QStringLiteral("Dolly shot on the quay, «soft» haze, lanterns swaying #%1").arg(random.bounded(100000));
        asset.modelName = QStringLiteral("Studio · v3");
        asset.status = QStringLiteral("completed");
        asset.duration = random.bounded(600) / 10.0;
        asset.aspectRatio = QStringLiteral("16:9");
        asset.pixelWidth = 1920;
        asset.pixelHeight = 1080;
        // Indexes 0, 7 up to 9996 are marked, 1,429 assets in all; the rest keep the field's
        // default.
        if (i % 7 == 0)
            asset.favorite = true;
        snapshot.assets.push_back(std::move(asset));
    }
    for (const QUuid &provider : providers) {
        ConnectedAccountProfile profile;
        profile.providerID = provider;
        profile.providerName = QStringLiteral("Provider");
        profile.accountID = QStringLiteral("acct-42");
        profile.email = QStringLiteral("person@example.com");
        snapshot.accounts.emplace(provider, profile);
        // A fixed figure, not a count of the assets above: 10,000 over three providers gives
        // 3,334, 3,333 and 3,333.
        snapshot.totals.emplace(provider, 3400);
    }
    snapshot.syncedAt = dateFromReferenceSeconds(800000000.5);
    return snapshot;
}

const RemoteLibraryCacheSnapshot &snapshot()
{
    // Built on the first call and shared from then on. The check at the start of main makes that
    // call, so building the library stays out of the timings.
    static const RemoteLibraryCacheSnapshot built = librarySnapshot();
    return built;
}

// What the store writes: the snapshot as the file's indented, member-sorted text.
QByteArray writeOwn()
{
    // Both steps are timed: turning the snapshot into a JSON value, then writing that value as
    // text.
    return json::write(snapshot().toJSON(), true);
}

const QByteArray &fileBytes()
{
    // Kept for the readers, so that they time no writing; the write timings call writeOwn()
    // afresh.
    static const QByteArray bytes = writeOwn();
    return bytes;
}

RemoteLibraryCacheSnapshot readOwn()
{
    // Covers more than the parse: the parsed value is also turned back into a snapshot, while Qt's
    // side stops at the document.
    return RemoteLibraryCacheSnapshot::fromJSON(JSONValue::parse(fileBytes()));
}

const QJsonDocument &qtDocument()
{
    // Parsed from our own bytes, so both writers put out the same content.
    static const QJsonDocument document = QJsonDocument::fromJson(fileBytes());
    return document;
}

void WriteOwn(benchmark::State &state)
{
    // DoNotOptimize keeps the otherwise unused result alive, so the compiler can't drop the work
    // being timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(writeOwn());
}
BENCHMARK(WriteOwn)->Unit(benchmark::kMillisecond);

void WriteQt(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qtDocument().toJson(QJsonDocument::Indented));
}
BENCHMARK(WriteQt)->Unit(benchmark::kMillisecond);

void ReadOwn(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readOwn());
}
BENCHMARK(ReadOwn)->Unit(benchmark::kMillisecond);

void ReadQt(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(fileBytes()));
}
BENCHMARK(ReadQt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Side by side first: the whole write and read of ours against Qt's, and the ratio the target is about.
    if (readOwn() != snapshot()) {
        // Speed means nothing if data is lost, so a failed round trip ends the run before any
        // timing.
        std::fprintf(stderr, "the cache does not read back what was written\n");
        return 1;
    }
    const int rounds = 15;
    const double ownWrite = medianMilliseconds(rounds, [] { benchmark::DoNotOptimize(writeOwn()); });
    const double ownRead = medianMilliseconds(rounds, [] { benchmark::DoNotOptimize(readOwn()); });
    const double qtWrite =
        medianMilliseconds(rounds, [] { benchmark::DoNotOptimize(qtDocument().toJson(QJsonDocument::Indented)); });
    const double qtRead = medianMilliseconds(rounds, [] { benchmark::DoNotOptimize(QJsonDocument::fromJson(fileBytes())); });
    // With ours at 60 + 70 ms and Qt at 50 + 50 ms the ratio is 1.30, within the target. It is
    // only printed: a ratio above 1.5 leaves the exit code at 0.
    std::printf("%d assets, %.1f MB: ours write %.1f ms + read %.1f ms = %.1f ms; QJsonDocument write %.1f ms + parse "
                "%.1f ms = %.1f ms; ratio %.2f (target 1.5)\n",
        kAssets, fileBytes().size() / 1e6, ownWrite, ownRead, ownWrite + ownRead, qtWrite, qtRead, qtWrite + qtRead,
        (ownWrite + ownRead) / (qtWrite + qtRead));

    // The library takes its own flags here, so a benchmark filter affects the four registered
    // benchmarks but not the comparison above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
