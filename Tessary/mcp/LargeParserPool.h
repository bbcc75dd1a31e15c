#pragma once

#include <simdjson.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary::json {

// Parsers for documents too large for the parser a thread keeps between reads. Their buffers take several times
// the size of the text; allocated afresh for every read of a large listing, they are faulted in page by page each
// time, which costs more than the parse itself. So a parser is kept once its read is done, for the next large read
// on any thread, until no read has used it for `idleLifetime`, and only as long as the kept parsers hold no more
// than `mostCapacity` between them. A pool may be used from any thread.
class LargeParserPool {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::chrono::milliseconds idleLifetime = std::chrono::seconds(5);
        // In bytes of JSON text, as simdjson counts a parser's capacity.
        std::size_t mostCapacity = std::size_t(64) << 20;
        // Where the time comes from; empty: the steady clock.
        std::function<Clock::time_point()> now;
        // Whether a thread of the pool's own releases idle parsers (waiting on the steady clock); without it only
        // sweep() does.
        bool sweepsByItself = true;
        // Called, outside the pool's lock, after a sweep released parsers.
        std::function<void()> afterRelease;
    };

    // A parser taken from the pool and given back to it when the lease ends. The pool must outlive its leases.
    class Lease {
    public:
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&) = delete;
        ~Lease();

        [[nodiscard]] simdjson::dom::parser &parser() { return *m_parser; }

    private:
        friend class LargeParserPool;
        Lease(LargeParserPool &pool, std::unique_ptr<simdjson::dom::parser> parser);

        LargeParserPool *m_pool;
        std::unique_ptr<simdjson::dom::parser> m_parser;
    };

    explicit LargeParserPool(Options options);
    ~LargeParserPool();
    LargeParserPool(const LargeParserPool &) = delete;
    LargeParserPool &operator=(const LargeParserPool &) = delete;

    // The pool of JSONValue::parse and JSONDocument, with the default options; once a sweep has released its
    // parsers, it hands the allocator's free memory back as well (large reads have stopped for a while by then).
    static LargeParserPool &shared();

    // The kept parser that suits a document of `documentSize` bytes best (the smallest that holds it, or else the
    // largest), or a new one when none is kept.
    [[nodiscard]] Lease take(std::size_t documentSize);
    // Releases the parsers no read has used for idleLifetime.
    void sweep();

    [[nodiscard]] std::size_t keptCount() const;
    // The capacity of the kept parsers together, in bytes of JSON text.
    [[nodiscard]] std::size_t keptCapacity() const;
    [[nodiscard]] std::chrono::milliseconds idleLifetime() const { return m_options.idleLifetime; }

private:
    struct Kept {
        std::unique_ptr<simdjson::dom::parser> parser;
        Clock::time_point lastUse;
    };

    void giveBack(std::unique_ptr<simdjson::dom::parser> parser);
    [[nodiscard]] Clock::time_point now() const;
    // Takes the idle parsers out of the pool; called with the lock held, so that they are destroyed without it.
    [[nodiscard]] std::vector<std::unique_ptr<simdjson::dom::parser>> takeIdle(Clock::time_point now);
    void release(std::vector<std::unique_ptr<simdjson::dom::parser>> idle);
    void runSweeper();

    const Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Kept> m_kept;
    std::size_t m_keptCapacity = 0;
    bool m_stopping = false;
    std::thread m_sweeper; // started with the first parser kept
};

} // namespace tessary::json
