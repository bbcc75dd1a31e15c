#include "Tessary/mcp/JSONValueBlocks.h"

#include <algorithm>
#include <atomic>

#include <sys/mman.h>

namespace tessary::json {

namespace {

// The first block of a read is small, so that a document a little over the large-read size whose tree is small
// (one long text, say) maps little; each next block is twice as large, up to one huge page.
constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Larger allocations come from the heap, so that no block is mostly one.
constexpr std::size_t kLargestInBlock = kHugePage / 8;
constexpr std::size_t kPage = 4096;
// The word before every allocation: its block, or none for the heap.
constexpr std::size_t kHeader = sizeof(void *);

thread_local ValueBlocks *t_open = nullptr;
std::atomic<std::size_t> g_mappedBlocks{0};
std::atomic<std::size_t> g_mappedBytes{0};

constexpr std::size_t roundUp(std::size_t size, std::size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

} // namespace

struct ValueBlocks::Block {
    // The allocations still in the block, and one for the ValueBlocks while it fills it.
    std::atomic<std::size_t> references{1};
    std::size_t size = 0;
};

namespace {

constexpr std::size_t kBlockStart = roundUp(sizeof(ValueBlocks::Block), 16);

void unmapBlock(ValueBlocks::Block *block) noexcept
{
    const std::size_t size = block->size;
    block->~Block();
    munmap(block, size);
    g_mappedBlocks.fetch_sub(1, std::memory_order_relaxed);
    g_mappedBytes.fetch_sub(size, std::memory_order_relaxed);
}

void dropReference(ValueBlocks::Block *block) noexcept
{
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        unmapBlock(block);
}

// `size` bytes mapped afresh; a huge page's multiple starts on a huge page boundary and asks for huge pages.
void *mapBlock(std::size_t size)
{
    if (size % kHugePage != 0) {
        void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
    void *mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + size + kHugePage - (aligned + size); tail > 0)
        munmap(reinterpret_cast<void *>(aligned + size), tail);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE); // a hint: without it, plain pages
#endif
    return reinterpret_cast<void *>(aligned);
}

} // namespace

ValueBlocks::ValueBlocks() : m_outer(t_open), m_nextBlockSize(kFirstBlock)
{
    t_open = this;
}

ValueBlocks::~ValueBlocks()
{
    leaveBlock();
    t_open = m_outer;
}

void *ValueBlocks::allocate(std::size_t bytes)
{
    if (t_open && bytes <= kLargestInBlock)
        return t_open->take(bytes);
    auto *memory = static_cast<std::byte *>(::operator new(bytes + kHeader));
    *reinterpret_cast<Block **>(memory) = nullptr;
    return memory + kHeader;
}

void ValueBlocks::release(void *memory) noexcept
{
    if (!memory)
        return;
    std::byte *start = static_cast<std::byte *>(memory) - kHeader;
    Block *block = *reinterpret_cast<Block **>(start);
    if (!block)
        ::operator delete(start);
    else
        dropReference(block);
}

void *ValueBlocks::take(std::size_t bytes)
{
    const std::size_t needed = roundUp(bytes, 8) + kHeader;
    if (needed > m_free)
        startBlock(needed);
    std::byte *start = m_next;
    *reinterpret_cast<Block **>(start) = m_block;
    m_next += needed;
    m_free -= needed;
    // Only this thread knows the block while it is being filled, so a plain store counts the new allocation.
    m_block->references.store(m_block->references.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return start + kHeader;
}

void ValueBlocks::startBlock(std::size_t needed)
{
    leaveBlock();
    const std::size_t size = std::max(m_nextBlockSize, roundUp(kBlockStart + needed, kPage));
    m_nextBlockSize = std::min(m_nextBlockSize * 2, kHugePage);
    void *memory = mapBlock(size);
    if (!memory)
        throw std::bad_alloc();
    m_block = new (memory) Block;
    m_block->size = size;
    m_next = static_cast<std::byte *>(memory) + kBlockStart;
    m_free = size - kBlockStart;
    g_mappedBlocks.fetch_add(1, std::memory_order_relaxed);
    g_mappedBytes.fetch_add(size, std::memory_order_relaxed);
}

void ValueBlocks::leaveBlock()
{
    if (m_block)
        dropReference(m_block);
    m_block = nullptr;
    m_next = nullptr;
    m_free = 0;
}

std::size_t ValueBlocks::mappedBlocks()
{
    return g_mappedBlocks.load(std::memory_order_relaxed);
}

std::size_t ValueBlocks::mappedBytes()
{
    return g_mappedBytes.load(std::memory_order_relaxed);
}

} // namespace tessary::json
