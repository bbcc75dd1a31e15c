// The pool of parsers for large documents: which parser a read gets, how long and how much is kept, the release
// by its own sweeper, and reads through it on several threads at once.
#include "Tessary/mcp/JSONDocument.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/LargeParserPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessary;
using json::LargeParserPool;
using namespace std::chrono_literals;

namespace {

// A list of `count` objects of about 2 KB each: past the size a thread keeps its own parser for, from 600 on.
QByteArray poolTestListing(int count)
{
    const QByteArray note(2000, 'n');
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"note\":\"" + note + "\"},";
    text += "null]";
    return text;
}

// Parses `text` with a parser of `pool` and gives the parser back; the parser's address, to tell parsers apart.
const simdjson::dom::parser *parseInPool(LargeParserPool &pool, const QByteArray &text)
{
    LargeParserPool::Lease lease = pool.take(std::size_t(text.size()));
    simdjson::dom::element root;
    EXPECT_EQ(lease.parser().parse(text.constData(), std::size_t(text.size()), true).get(root), simdjson::SUCCESS);
    return &lease.parser();
}

// A pool on a clock moved by hand, without a sweeper of its own; counts the releases it reports.
struct ManualPool {
    explicit ManualPool(std::size_t mostCapacity = std::size_t(64) << 20)
        : pool({.idleLifetime = 5s,
                .mostCapacity = mostCapacity,
                .now = [this] { return now; },
                .sweepsByItself = false,
                .afterRelease = [this] { ++releases; }})
    {
    }

    LargeParserPool::Clock::time_point now{};
    int releases = 0;
    LargeParserPool pool;
};

} // namespace

TEST(LargeParserPool, KeepsAParserUntilNoReadHasUsedItForTheIdleLifetime)
{
    ManualPool manual;
    const QByteArray text = poolTestListing(1000);
    const simdjson::dom::parser *first = parseInPool(manual.pool, text);
    EXPECT_EQ(manual.pool.keptCount(), 1u);
    EXPECT_EQ(manual.pool.keptCapacity(), std::size_t(text.size()));

    manual.now += 4s;
    manual.pool.sweep();
    EXPECT_EQ(manual.pool.keptCount(), 1u);
    // The next read gets the same parser, and its use starts the idle time afresh.
    EXPECT_EQ(parseInPool(manual.pool, text), first);
    manual.now += 4900ms;
    manual.pool.sweep();
    EXPECT_EQ(manual.pool.keptCount(), 1u);
    EXPECT_EQ(manual.releases, 0);

    manual.now += 100ms;
    manual.pool.sweep();
    EXPECT_EQ(manual.pool.keptCount(), 0u);
    EXPECT_EQ(manual.pool.keptCapacity(), 0u);
    EXPECT_EQ(manual.releases, 1);
    // Nothing idle: nothing released, nothing reported.
    manual.pool.sweep();
    EXPECT_EQ(manual.releases, 1);
}

TEST(LargeParserPool, KeepsNoMoreThanItsBound)
{
    const QByteArray text = poolTestListing(1000);
    ManualPool manual(std::size_t(text.size()) * 3 / 2);
    // A parser larger than the bound on its own is never kept.
    parseInPool(manual.pool, poolTestListing(2000));
    EXPECT_EQ(manual.pool.keptCount(), 0u);
    {
        // Two reads at once: the first parser given back is kept, the second would pass the bound and goes.
        LargeParserPool::Lease first = manual.pool.take(std::size_t(text.size()));
        LargeParserPool::Lease second = manual.pool.take(std::size_t(text.size()));
        EXPECT_NE(&first.parser(), &second.parser());
        for (LargeParserPool::Lease *lease : {&first, &second}) {
            simdjson::dom::element root;
            ASSERT_EQ(lease->parser().parse(text.constData(), std::size_t(text.size()), true).get(root),
                      simdjson::SUCCESS);
        }
    }
    EXPECT_EQ(manual.pool.keptCount(), 1u);
    EXPECT_EQ(manual.pool.keptCapacity(), std::size_t(text.size()));
}

TEST(LargeParserPool, GivesTheSmallestKeptParserThatHoldsTheDocument)
{
    ManualPool manual;
    const QByteArray small = poolTestListing(1000);
    const QByteArray large = poolTestListing(2000);
    const simdjson::dom::parser *smallParser = nullptr;
    const simdjson::dom::parser *largeParser = nullptr;
    {
        LargeParserPool::Lease first = manual.pool.take(std::size_t(small.size()));
        LargeParserPool::Lease second = manual.pool.take(std::size_t(large.size()));
        simdjson::dom::element root;
        ASSERT_EQ(first.parser().parse(small.constData(), std::size_t(small.size()), true).get(root),
                  simdjson::SUCCESS);
        ASSERT_EQ(second.parser().parse(large.constData(), std::size_t(large.size()), true).get(root),
                  simdjson::SUCCESS);
        smallParser = &first.parser();
        largeParser = &second.parser();
    }
    ASSERT_EQ(manual.pool.keptCount(), 2u);
    const struct Case {
        std::size_t documentSize;
        const simdjson::dom::parser *expected;
    } cases[] = {
        {std::size_t(small.size()) / 2, smallParser},
        {std::size_t(small.size()), smallParser},
        {std::size_t(small.size()) + 1, largeParser},
        {std::size_t(large.size()) * 2, largeParser}, // none holds it: the largest grows least
    };
    for (const Case &c : cases) {
        LargeParserPool::Lease lease = manual.pool.take(c.documentSize);
        EXPECT_EQ(&lease.parser(), c.expected) << c.documentSize;
    }
    EXPECT_EQ(manual.pool.keptCount(), 2u);
}

TEST(LargeParserPool, ItsSweeperReleasesIdleParsersWithoutAnotherRead)
{
    std::mutex mutex;
    std::condition_variable released;
    int releases = 0;
    {
        LargeParserPool pool({.idleLifetime = 0ms, .afterRelease = [&] {
                                  const std::lock_guard lock(mutex);
                                  ++releases;
                                  released.notify_all();
                              }});
        parseInPool(pool, poolTestListing(1000));
        std::unique_lock lock(mutex);
        // Waits for the event, not for a time: the bound only keeps a broken sweeper from hanging the run.
        ASSERT_TRUE(released.wait_for(lock, 60s, [&] { return releases > 0; }));
        lock.unlock();
        EXPECT_EQ(pool.keptCount(), 0u);
        // Destroying the pool stops its sweeper.
    }
    EXPECT_EQ(releases, 1);
}

TEST(LargeParserPool, ReadsOnSeveralThreadsShareThePool)
{
    // JSONValue::parse and JSONDocument alike, through the pool the program uses, and a pool of their own whose
    // sweeper runs meanwhile.
    LargeParserPool own({.idleLifetime = 1h});
    const QByteArray text = poolTestListing(1000);
    const int threadCount = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(threadCount, 0);
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const JSONValue value = JSONValue::parse(text);
                JSONDocument document{QByteArrayView(text)};
                const JSONValue last = document.value(document.root().at(999).value_unsafe());
                const bool read = value.asArray() && value.asArray()->size() == 1001u
                    && value.at(999)["id"] == JSONValue(999) && last == value.at(999);
                parseInPool(own, text);
                failures[std::size_t(t)] += read ? 0 : 1;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(threadCount, 0));
    EXPECT_GE(own.keptCount(), 1u);
    EXPECT_LE(own.keptCount(), std::size_t(threadCount));
    EXPECT_LE(LargeParserPool::shared().keptCapacity(), std::size_t(64) << 20);
}
