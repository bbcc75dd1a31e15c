// How long recording usage events takes beside building the same rows as JSON values: recording appends in memory
// and leaves the file write to a later turn of the event loop, so it should cost little more than building the rows.
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/UsageQueue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// Both benchmarks run this many events per iteration, so their times compare directly; a change
// here scales the two together.
constexpr int kEvents = 10'000;

QVariantMap screenProperties()
{
    return {{QStringLiteral("screen"), QStringLiteral("library")}};
}

void writeQueueFile(const QString &path)
{
    // QFile::open creates no folders, and the fresh temporary folder has no "analytics" in it yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray rows = "[";
    for (int i = 0; i < 500; ++i) {
        // A comma goes before each row but the first, so the 500 rows form a valid JSON array.
        if (i)
            rows += ',';
        rows += R"({"name":"screen_view","props":{"screen":"home"},"at":"2026-01-01T00:00:00Z"})";
    }
    rows += ']';
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(rows);
}

void RecordUsageEvents(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("analytics/queue.json"));
    for (auto _ : state) {
        // Writing the starting file and building the queue stay off the clock; only the record()
        // loop is timed.
        state.PauseTiming();
        writeQueueFile(path);
        MemoryDefaults defaults;
        defaults.setValue(QStringLiteral("analytics.enabled"), true);
        UsageQueue::Services services;
        // The queue's services point at this iteration's local defaults, so the queue has to be
        // destroyed before the iteration ends, as the reset() below does.
        services.defaults = &defaults;
        services.filePath = path;
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
        auto queue = std::make_unique<UsageQueue>(std::move(services));
        state.ResumeTiming();
        for (int i = 0; i < kEvents; ++i)
            queue->record(QStringLiteral("screen_view"), screenProperties());
        state.PauseTiming();
        queue.reset(); // writes the file
        // The library expects the timer to be running when an iteration ends, so this pairs with
        // the pause above.
        state.ResumeTiming();
    }
}
BENCHMARK(RecordUsageEvents)->Unit(benchmark::kMillisecond);

void BuildTheSameRows(benchmark::State &state)
{
    for (auto _ : state) {
        QList<JSONValue> rows;
        for (int i = 0; i < kEvents; ++i) {
            JSONValue::Object props;
            // The property map is built anew for each row, as in the recording loop, so both
            // timings carry its cost.
            props.insert_or_assign(QStringLiteral("screen"), JSONValue(screenProperties().value("screen").toString()));
            rows.append(JSONValue::object({{QStringLiteral("name"), JSONValue(QStringLiteral("screen_view"))},
                {QStringLiteral("props"), JSONValue(std::move(props))},
                {QStringLiteral("at"), JSONValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}}));
            // Keeps the newest 500 rows: the 501st append drops the first, and 10,000 events make
            // 9,500 removals.
            if (rows.size() > 500)
                rows.removeFirst();
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BuildTheSameRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Takes the benchmark flags out of argv, so it must come before the run that obeys them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
