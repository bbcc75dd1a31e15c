#include "Tessary/mcp/LargeParserPool.h"

#include "Tessary/platform/FreedMemory.h"

#include <algorithm>
#include <cstdint>

namespace tessary::json {

namespace {

// A new parser with its buffers allocated for `documentSize` bytes (as its first parse would allocate them) and
// asked to be backed by huge pages. A parser that cannot allocate is left to its parse, which reports it.
std::unique_ptr<simdjson::dom::parser> newParser(std::size_t documentSize)
{
    auto parser = std::make_unique<simdjson::dom::parser>();
    if (parser->allocate(documentSize) != simdjson::SUCCESS || parser->doc.allocate(documentSize) != simdjson::SUCCESS)
        return parser;
    // The sizes simdjson gives its document's tape and text buffers and its structural indexes.
    adviseHugePages(parser->doc.tape.get(), (documentSize + 3 + 64) * sizeof(std::uint64_t));
    adviseHugePages(parser->doc.string_buf.get(), 5 * documentSize / 3);
    if (parser->implementation)
        adviseHugePages(parser->implementation->structural_indexes.get(), documentSize * sizeof(std::uint32_t));
    return parser;
}

} // namespace

LargeParserPool::Lease::Lease(LargeParserPool &pool, std::unique_ptr<simdjson::dom::parser> parser)
    : m_pool(&pool), m_parser(std::move(parser))
{
}

LargeParserPool::Lease::Lease(Lease &&other) noexcept
    : m_pool(other.m_pool), m_parser(std::move(other.m_parser))
{
}

LargeParserPool::Lease::~Lease()
{
    if (m_parser)
        m_pool->giveBack(std::move(m_parser));
}

LargeParserPool::LargeParserPool(Options options) : m_options(std::move(options)) {}

LargeParserPool::~LargeParserPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_sweeper.joinable())
        m_sweeper.join();
}

LargeParserPool &LargeParserPool::shared()
{
    // Never destroyed: a read on another thread may still give a parser back while the process ends. Whatever it
    // keeps stays reachable, and its sweeper waits until the process is gone.
    static LargeParserPool *const pool = new LargeParserPool(Options{.afterRelease = releaseFreedMemory});
    return *pool;
}

LargeParserPool::Lease LargeParserPool::take(std::size_t documentSize)
{
    std::unique_ptr<simdjson::dom::parser> taken;
    {
        const std::lock_guard lock(m_mutex);
        // A parser grows to the largest text it has read and never shrinks: one that holds the document already
        // allocates nothing, and the smallest such leaves the larger ones for larger documents.
        const auto better = [documentSize](const Kept &a, const Kept &b) {
            const bool aHolds = a.parser->capacity() >= documentSize;
            const bool bHolds = b.parser->capacity() >= documentSize;
            if (aHolds != bHolds)
                return aHolds;
            return aHolds ? a.parser->capacity() < b.parser->capacity() : a.parser->capacity() > b.parser->capacity();
        };
        if (const auto best = std::min_element(m_kept.begin(), m_kept.end(), better); best != m_kept.end()) {
            taken = std::move(best->parser);
            m_keptCapacity -= taken->capacity();
            m_kept.erase(best);
        }
    }
    if (!taken)
        taken = newParser(documentSize);
    return Lease(*this, std::move(taken));
}

void LargeParserPool::giveBack(std::unique_ptr<simdjson::dom::parser> parser)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_keptCapacity + parser->capacity() <= m_options.mostCapacity) {
            m_keptCapacity += parser->capacity();
            m_kept.push_back({std::move(parser), now()});
            if (m_options.sweepsByItself && !m_sweeper.joinable())
                m_sweeper = std::thread([this] { runSweeper(); });
        }
    }
    // A sweeper waiting on an empty pool now has a deadline; one waiting on a deadline wakes, finds the same one
    // and waits again.
    m_wake.notify_all();
    // A parser past the bound is destroyed here, without the lock.
}

void LargeParserPool::sweep()
{
    std::vector<std::unique_ptr<simdjson::dom::parser>> idle;
    {
        const std::lock_guard lock(m_mutex);
        idle = takeIdle(now());
    }
    release(std::move(idle));
}

std::size_t LargeParserPool::keptCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_kept.size();
}

std::size_t LargeParserPool::keptCapacity() const
{
    const std::lock_guard lock(m_mutex);
    return m_keptCapacity;
}

LargeParserPool::Clock::time_point LargeParserPool::now() const
{
    return m_options.now ? m_options.now() : Clock::now();
}

std::vector<std::unique_ptr<simdjson::dom::parser>> LargeParserPool::takeIdle(Clock::time_point now)
{
    std::vector<std::unique_ptr<simdjson::dom::parser>> idle;
    std::erase_if(m_kept, [&](Kept &kept) {
        if (now - kept.lastUse < m_options.idleLifetime)
            return false;
        m_keptCapacity -= kept.parser->capacity();
        idle.push_back(std::move(kept.parser));
        return true;
    });
    return idle;
}

void LargeParserPool::release(std::vector<std::unique_ptr<simdjson::dom::parser>> idle)
{
    if (idle.empty())
        return;
    idle.clear();
    if (m_options.afterRelease)
        m_options.afterRelease();
}

void LargeParserPool::runSweeper()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_kept.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto oldest = std::min_element(m_kept.begin(), m_kept.end(), [](const Kept &a, const Kept &b) {
            return a.lastUse < b.lastUse;
        });
        const Clock::duration left = oldest->lastUse + m_options.idleLifetime - now();
        if (left > Clock::duration::zero()) {
            m_wake.wait_for(lock, left);
            continue; // woken early, by a parser given back, or for stopping: look again
        }
        std::vector<std::unique_ptr<simdjson::dom::parser>> idle = takeIdle(now());
        lock.unlock();
        release(std::move(idle));
        lock.lock();
    }
}

} // namespace tessary::json
