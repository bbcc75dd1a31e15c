// How fast the library document the program loads at launch goes from bytes to the library's records, beside
// simdjson's own parse of the same bytes; how fast a large library listing goes from bytes to JSONValue and back,
// per parser and writer, and how that read compares with simdjson's parse; what reading a large document leaves
// resident.
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/LargeParserPool.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/RemoteLibraryCacheReading.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/platform/TextForms.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

using namespace tessary;

namespace {

// A listing shaped like the service's library pages: ids, texts with some non-ASCII, numbers, flags, nested
// settings and arrays. About 20 MB for 43,000 assets.
JSONValue libraryValue(int assets)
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
    return JSONValue::object({
        {QStringLiteral("assets"), std::move(list)},
        {QStringLiteral("nextCursor"), QStringLiteral("c-43000")},
        {QStringLiteral("total"), assets},
    });
}

// Built, not read, so that no read happens before the resident size is measured.
const JSONValue &value()
{
    static const JSONValue built = libraryValue(43000); // about 20 MB as text
    return built;
}

const QByteArray &document()
{
    static const QByteArray bytes = value().serialized();
    return bytes;
}

// The same listing with the members of every object in a shuffled order, as servers that do not sort them send it.
void writeShuffled(const JSONValue &value, QRandomGenerator &random, QByteArray &out)
{
    if (const auto *object = value.asObject()) {
        std::vector<const JSONValue::Object::value_type *> members;
        for (const auto &member : *object)
            members.push_back(&member);
        for (size_t i = members.size(); i > 1; --i)
            std::swap(members[i - 1], members[random.bounded(quint32(i))]);
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i > 0)
                out += ',';
            out += JSONValue(members[i]->first).serialized();
            out += ':';
            writeShuffled(members[i]->second, random, out);
        }
        out += '}';
    } else if (const auto *array = value.asArray()) {
        out += '[';
        for (size_t i = 0; i < array->size(); ++i) {
            if (i > 0)
                out += ',';
            writeShuffled((*array)[i], random, out);
        }
        out += ']';
    } else {
        out += value.serialized();
    }
}

const QByteArray &unsortedDocument()
{
    static const QByteArray bytes = [] {
        QRandomGenerator random(7);
        QByteArray out;
        out.reserve(document().size());
        writeShuffled(value(), random, out);
        return out;
    }();
    return bytes;
}

// The library document the program reads at launch, the remote library's cache, as the store writes it
// (indented, members sorted): 29,000 assets of a provider's library, about 20 MB.
constexpr int kLibraryAssets = 29000;
RemoteLibraryCacheSnapshot librarySnapshot(int assets)
{
    QRandomGenerator random(43);
    RemoteLibraryCacheSnapshot snapshot;
    const QUuid provider = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const MediaKind kinds[] = {MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::image};
    const char *aspects[] = {"16:9", "9:16", "1:1", "4:3"};
    snapshot.assets.reserve(size_t(assets));
    for (int i = 0; i < assets; ++i) {
        GeneratedAsset asset;
        asset.id = QUuid::fromRfc4122(QByteArray::number(random.generate64()).leftJustified(16, 'x'));
        asset.createdAt = dateFromReferenceSeconds(780000000.0 + random.bounded(50000000) + 0.25);
        asset.sourceProviderID = provider;
        asset.remoteID = QStringLiteral("gen_%1").arg(random.generate64(), 0, 36);
        asset.kind = kinds[i % 4];
        asset.title = QStringLiteral("Scène %1 — the harbour at dusk").arg(i);
        asset.prompt = QStringLiteral("Dolly shot on the quay, «soft» haze #%1").arg(random.bounded(100000));
        const QString key = asset.remoteID->mid(4);
        asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.test/a/%1.mp4").arg(key));
        asset.thumbnailURL = QUrl(QStringLiteral("https://cdn.example.test/t/%1.jpg?w=320").arg(key));
        asset.providerName = QStringLiteral("Vemaris");
        asset.modelName = QStringLiteral("studio-v3");
        asset.status = QStringLiteral("completed");
        if (asset.kind != MediaKind::image)
            asset.duration = random.bounded(600) / 10.0;
        asset.aspectRatio = QString::fromLatin1(aspects[i % 4]);
        asset.pixelWidth = 1920;
        asset.pixelHeight = 1080;
        if (i % 7 == 0)
            asset.favorite = true;
        snapshot.assets.push_back(std::move(asset));
    }
    ConnectedAccountProfile profile;
    profile.providerID = provider;
    profile.providerName = QStringLiteral("Vemaris");
    profile.email = QStringLiteral("someone@example.test");
    snapshot.accounts.emplace(provider, profile);
    snapshot.totals.emplace(provider, qint64(assets));
    snapshot.syncedAt = dateFromReferenceSeconds(830000000);
    return snapshot;
}

const QByteArray &libraryCacheDocument()
{
    static const QByteArray bytes = json::write(librarySnapshot(kLibraryAssets).toJSON(), true);
    return bytes;
}

const QByteArray &documentFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? document() : unsortedDocument();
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

// simdjson alone with one parser kept across reads (its best case): the reference for the whole read.
void SimdjsonDOM(benchmark::State &state)
{
    const QByteArray &bytes = documentFor(state);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size()), true).get(root))
            state.SkipWithError("simdjson refused the document");
        benchmark::DoNotOptimize(root);
    }
    report(state, bytes.size());
}

// simdjson alone with a fresh parser for every read (buffers allocated and faulted in each time).
void SimdjsonDOMFreshParser(benchmark::State &state)
{
    const QByteArray &bytes = documentFor(state);
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size()), true).get(root))
            state.SkipWithError("simdjson refused the document");
        benchmark::DoNotOptimize(root);
    }
    report(state, bytes.size());
}

// The whole read: bytes to a JSONValue; releasing the value is not timed.
void Read(benchmark::State &state)
{
    const QByteArray &bytes = documentFor(state);
    for (auto _ : state) {
        auto parsed = std::make_unique<JSONValue>(JSONValue::parse(bytes));
        benchmark::DoNotOptimize(parsed.get());
        state.PauseTiming();
        parsed.reset();
        state.ResumeTiming();
    }
    report(state, bytes.size());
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

BENCHMARK(SimdjsonDOM)->ArgName("unsorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonDOMFreshParser)->ArgName("unsorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Read)->ArgName("unsorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOwn)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripSimdjsonOwnWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripQtJson)->Unit(benchmark::kMillisecond);
BENCHMARK(Destroy)->Unit(benchmark::kMillisecond);
BENCHMARK(EqualityOfTwoParses)->Unit(benchmark::kMillisecond);
BENCHMARK(HashOfDocument)->Unit(benchmark::kMillisecond);

namespace {

double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// What reading one large document leaves resident once its value is gone: first as it is left for the next read
// (the parser kept, the allocator keeping freed memory), then once the large-parser pool's sweep has released the
// idle parser and handed the allocator's free memory back, and what malloc_trim would still find after that.
void reportResidentSize()
{
    const double before = residentMB();
    double whileHeld = 0;
    {
        const JSONValue parsed = JSONValue::parse(document());
        whileHeld = residentMB();
    }
    const double after = residentMB();
    const auto idleLifetime = json::LargeParserPool::shared().idleLifetime();
    std::this_thread::sleep_for(idleLifetime + std::chrono::seconds(1));
    const double afterSweep = residentMB();
    const std::size_t keptParsers = json::LargeParserPool::shared().keptCount();
    malloc_trim(0);
    const double afterTrim = residentMB();
    std::printf("resident: %.1f MB before the read, %.1f MB while the value is held, %.1f MB after it is released "
                "(+%.1f MB), %.1f MB %.0f s later (+%.1f MB, %zu parsers kept), %.1f MB after malloc_trim (+%.1f MB)\n",
                before, whileHeld, after, after - before, afterSweep,
                std::chrono::duration<double>(idleLifetime + std::chrono::seconds(1)).count(), afterSweep - before,
                keptParsers, afterTrim, afterTrim - before);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// CPU time of the calling thread in milliseconds: on a shared, loaded machine it leaves out the time the thread
// waits for a core, which wall time would add at random.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Page faults of the calling thread so far: a read that must fault its memory in again pays for it in time.
double threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// Side by side: simdjson's parse and the whole read alternate round by round, so that load from elsewhere falls
// on both alike, and the ratio of the medians is what counts.
void reportSideBySide(const char *name, const QByteArray &bytes, int rounds)
{
    const auto since = [](double start) { return threadMilliseconds() - start; };
    simdjson::dom::parser parser;
    std::vector<double> simdjsonTimes, freshTimes, readTimes, releaseTimes, freshFaults, readFaults;
    const int warmUp = 3;
    for (int round = 0; round < warmUp + rounds; ++round) {
        double simdjsonTime = 0, freshTime = 0, readTime = 0, releaseTime = 0, freshFault = 0, readFault = 0;
        const auto parseOnly = [&] {
            double start = threadMilliseconds();
            simdjson::dom::element root;
            if (parser.parse(bytes.constData(), size_t(bytes.size()), true).get(root))
                std::abort();
            benchmark::DoNotOptimize(root);
            simdjsonTime = since(start);
            start = threadMilliseconds();
            const double faultsBefore = threadPageFaults();
            {
                simdjson::dom::parser fresh;
                if (fresh.parse(bytes.constData(), size_t(bytes.size()), true).get(root))
                    std::abort();
                benchmark::DoNotOptimize(root);
            }
            freshTime = since(start);
            freshFault = threadPageFaults() - faultsBefore;
        };
        const auto wholeRead = [&] {
            const double faultsBefore = threadPageFaults();
            double start = threadMilliseconds();
            auto parsed = std::make_unique<JSONValue>(JSONValue::parse(bytes));
            benchmark::DoNotOptimize(parsed.get());
            readTime = since(start);
            readFault = threadPageFaults() - faultsBefore;
            start = threadMilliseconds();
            parsed.reset();
            releaseTime = since(start);
        };
        if (round % 2) {
            parseOnly();
            wholeRead();
        } else {
            wholeRead();
            parseOnly();
        }
        if (round < warmUp)
            continue;
        simdjsonTimes.push_back(simdjsonTime);
        freshTimes.push_back(freshTime);
        readTimes.push_back(readTime);
        releaseTimes.push_back(releaseTime);
        freshFaults.push_back(freshFault);
        readFaults.push_back(readFault);
    }
    const double simdjsonMedian = median(simdjsonTimes);
    const double readMedian = median(readTimes);
    const double releaseMedian = median(releaseTimes);
    const double freshMedian = median(freshTimes);
    std::printf("%-9s simdjson %.1f ms (%.1f ms with a fresh parser), whole read %.1f ms (%.2fx), release %.1f ms, "
                "read + release %.2fx (CPU time, medians of %d rounds after %d warm-up rounds); page faults: %.0f "
                "in simdjson's fresh parse, %.0f in the whole read\n",
                name, simdjsonMedian, freshMedian, readMedian, readMedian / simdjsonMedian, releaseMedian,
                (readMedian + releaseMedian) / simdjsonMedian, rounds, warmUp, median(freshFaults), median(readFaults));
}

// --- The one-off read, as the program meets it: once at start-up and once after each sync, each time in a process
// that has not just read the same document.

struct OneOff {
    double cpuMs = 0;
    double wallMs = 0;
    double faults = 0;
    double residentBefore = 0;
    double residentDuring = 0;
    double residentAfter = 0;
};

double wallMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What a one-off read does with the library document's bytes: the program's load now (straight into the
// snapshot), its load before (the value tree, then RemoteLibraryCacheSnapshot::fromJSON), the value tree alone
// (JSONValue::parse, what this row measured before), or simdjson's parse with a parser made for it, the reference.
// simdjson's side only parses: it builds no records and decodes no text, so the loads do more work than it does.
enum class Mode { load, tree, parse, simdjson };
constexpr const char *kModeNames[] = {"load", "tree", "parse", "simdjson"};

std::optional<Mode> modeNamed(const char *name)
{
    for (int mode = 0; mode < 4; ++mode) {
        if (std::strcmp(kModeNames[mode], name) == 0)
            return Mode(mode);
    }
    return std::nullopt;
}

OneOff readOnce(const QByteArray &bytes, Mode mode)
{
    OneOff result;
    result.residentBefore = residentMB();
    const double faultsBefore = threadPageFaults();
    const double cpuStart = threadMilliseconds();
    const double wallStart = wallMilliseconds();
    const auto measured = [&] {
        result.cpuMs = threadMilliseconds() - cpuStart;
        result.wallMs = wallMilliseconds() - wallStart;
        result.faults = threadPageFaults() - faultsBefore;
        result.residentDuring = residentMB();
    };
    switch (mode) {
    case Mode::load: {
        auto snapshot = std::make_unique<RemoteLibraryCacheSnapshot>(readRemoteLibraryCache(bytes));
        benchmark::DoNotOptimize(snapshot.get());
        measured();
        break;
    }
    case Mode::tree: {
        auto snapshot = std::make_unique<RemoteLibraryCacheSnapshot>(
            RemoteLibraryCacheSnapshot::fromJSON(JSONValue::parse(bytes)));
        benchmark::DoNotOptimize(snapshot.get());
        measured();
        break;
    }
    case Mode::parse: {
        auto parsed = std::make_unique<JSONValue>(JSONValue::parse(bytes));
        benchmark::DoNotOptimize(parsed.get());
        measured();
        break;
    }
    case Mode::simdjson: {
        simdjson::dom::parser fresh;
        simdjson::dom::element root;
        if (fresh.parse(bytes.constData(), size_t(bytes.size()), true).get(root))
            std::abort();
        benchmark::DoNotOptimize(root);
        measured();
        break;
    }
    }
    result.residentAfter = residentMB();
    return result;
}

// On a thread of its own, as the program reads its library cache on a worker thread (whose heap is not the main
// thread's).
OneOff readOnWorker(const QByteArray &bytes, Mode mode)
{
    OneOff result;
    std::thread([&] { result = readOnce(bytes, mode); }).join();
    return result;
}

// The child's side: reads the file named once, as the program's first read of its library cache, and prints what
// it measured on one line: CPU and wall time in ms, page faults, resident MB before, with the value, after.
int runOneOffChild(const char *modeName, const char *path)
{
    keepFreedMemoryForReuse(); // as the program's main does
    const std::optional<Mode> mode = modeNamed(modeName);
    if (!mode)
        return 2;
    // Read as the store reads the file, with room after the bytes for the reader's look-ahead.
    std::optional<QByteArray> bytes;
    try {
        bytes = storefiles::readBytes(QString::fromLocal8Bit(path), RemoteLibraryStore::kLargestFileBytes, json::PullReader::kPadding);
    } catch (const LocalStoreError &) {
    }
    if (!bytes)
        return 2;
    const OneOff result = readOnWorker(*bytes, *mode);
    std::printf("%f %f %f %f %f %f\n", result.cpuMs, result.wallMs, result.faults, result.residentBefore,
                result.residentDuring, result.residentAfter);
    return 0;
}

OneOff oneOffInChild(const QString &self, const QString &path, Mode mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--one-off"), QString::fromLatin1(kModeNames[int(mode)]), path});
    if (!child.waitForFinished(120'000) || child.exitCode() != 0)
        qFatal("the one-off reader did not finish");
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 6)
        qFatal("the one-off reader answered badly");
    return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(),
            fields[4].toDouble(), fields[5].toDouble()};
}

template<typename Field>
double medianOf(const std::vector<OneOff> &results, Field field)
{
    std::vector<double> values;
    for (const OneOff &result : results)
        values.push_back(result.*field);
    return median(values);
}

void printOneOff(const char *name, Mode mode, const std::vector<OneOff> &reads, const std::vector<OneOff> &parses)
{
    const double read = medianOf(reads, &OneOff::cpuMs);
    const double parse = medianOf(parses, &OneOff::cpuMs);
    const double peak = medianOf(reads, &OneOff::residentDuring);
    const double parsePeak = medianOf(parses, &OneOff::residentDuring);
    std::printf("%-26s %-5s %.1f ms (wall %.1f ms), simdjson with a fresh parser %.1f ms (wall %.1f ms): "
                "%.2fx; page faults %.0f against %.0f; resident %.1f MB before, %.1f MB with the result, %.1f MB "
                "once it is released; peak %.1f MB against simdjson's %.1f MB with its parse: %.2fx (CPU time, "
                "medians of %zu)\n",
                name, kModeNames[int(mode)], read, medianOf(reads, &OneOff::wallMs), parse,
                medianOf(parses, &OneOff::wallMs), read / parse, medianOf(reads, &OneOff::faults),
                medianOf(parses, &OneOff::faults), medianOf(reads, &OneOff::residentBefore), peak,
                medianOf(reads, &OneOff::residentAfter), peak, parsePeak, peak / parsePeak, reads.size());
}

QString writtenToFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(QStringLiteral("library.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Each round starts one process per mode, in an order that turns from round to round.
void reportOneOffInFreshProcesses(const char *name, const QByteArray &bytes, const std::vector<Mode> &modes,
                                  int rounds)
{
    QTemporaryDir folder;
    const QString path = writtenToFile(folder, bytes);
    const QString self = QStringLiteral("/proc/%1/exe").arg(getpid());
    std::vector<std::vector<OneOff>> results(4);
    std::vector<Mode> order = modes;
    order.push_back(Mode::simdjson);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t at = 0; at < order.size(); ++at) {
            const Mode mode = order[(at + std::size_t(round)) % order.size()];
            results[int(mode)].push_back(oneOffInChild(self, path, mode));
        }
    }
    for (const Mode mode : modes)
        printOneOff(name, mode, results[int(mode)], results[int(Mode::simdjson)]);
}

// In this long-lived process: each round reads once, then waits until the large-parser pool's sweep has handed
// everything kept for the next read back before each measured read.
void reportOneOffAfterIdlePause(const char *name, const QByteArray &bytes, const std::vector<Mode> &modes,
                                int rounds)
{
    const auto pause = json::LargeParserPool::shared().idleLifetime() + std::chrono::seconds(1);
    std::vector<std::vector<OneOff>> results(4);
    std::vector<Mode> order = modes;
    order.push_back(Mode::simdjson);
    for (int round = 0; round < rounds; ++round) {
        benchmark::DoNotOptimize(readOnWorker(bytes, Mode::tree));
        for (const Mode mode : order) {
            std::this_thread::sleep_for(pause);
            results[int(mode)].push_back(readOnWorker(bytes, mode));
        }
    }
    for (const Mode mode : modes)
        printOneOff(name, mode, results[int(mode)], results[int(Mode::simdjson)]);
    // Each read after its pause, in order: on a virtual machine whose host takes back the memory its guest leaves
    // free, a read that takes fresh memory after a pause is now and then much dearer, which a median of a few hides.
    std::printf("%-26s each read (CPU ms):", name);
    for (const Mode mode : order) {
        std::printf(" %s", kModeNames[int(mode)]);
        for (const OneOff &read : results[int(mode)])
            std::printf(" %.1f", read.cpuMs);
        std::printf(";");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--one-off") == 0)
        return runOneOffChild(argv[2], argv[3]);
    // The library document written to a file, for a profiler to watch one read: --one-off load <file>.
    if (argc == 3 && std::strcmp(argv[1], "--write-library") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        return file.open(QIODevice::WriteOnly) && file.write(libraryCacheDocument()) == libraryCacheDocument().size()
            ? 0
            : 2;
    }
    QCoreApplication application(argc, argv);
    // As the program's main does, before anything is allocated: what is measured is what the program does.
    keepFreedMemoryForReuse();
    // Build the documents before anything is measured.
    std::printf("document: %.1f MB, %zu assets; the same with unsorted members: %.1f MB\n",
                double(document().size()) / 1e6, value()["assets"].asArray()->size(),
                double(unsortedDocument().size()) / 1e6);
    // First the case the program meets: the one-off read. JSON_BENCH_ONE_OFF_ROUNDS sets the rounds of fresh
    // processes, JSON_BENCH_PAUSES those after an idle pause (each pause lasts the pool's idle lifetime and a second).
    const auto setting = [](const char *name, int otherwise) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise;
    };
    std::printf("library document (the remote library's cache): %.1f MB, %zu assets\n",
                double(libraryCacheDocument().size()) / 1e6, std::size_t(kLibraryAssets));
    if (const int oneOffRounds = setting("JSON_BENCH_ONE_OFF_ROUNDS", 9); oneOffRounds > 0)
        reportOneOffInFreshProcesses("one-off, fresh process", libraryCacheDocument(),
                                     {Mode::load, Mode::tree, Mode::parse}, oneOffRounds);
    if (const int pauses = setting("JSON_BENCH_PAUSES", 5); pauses > 0)
        reportOneOffAfterIdlePause("one-off, after idle pause", libraryCacheDocument(), {Mode::load, Mode::tree},
                                   pauses);
    reportResidentSize();
    // Then the warm repeat. JSON_BENCH_ROUNDS sets the number of side-by-side rounds (0 leaves them out).
    const int rounds = setting("JSON_BENCH_ROUNDS", 15);
    if (rounds > 0) {
        reportSideBySide("sorted", document(), rounds);
        reportSideBySide("unsorted", unsortedDocument(), rounds);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
