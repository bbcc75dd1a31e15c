#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace tessary::json {

// The memory of one large read's value tree, taken from a few large blocks instead of hundreds of thousands of small
// heap allocations: the shared holders of its objects and arrays (JSONValue's allocate_shared). A block is mapped
// on its own (the large ones in huge pages where the system offers them), so a read faults in a few dozen pages
// instead of tens of thousands; it goes back to the system as soon as the last value in it is released, so nothing
// of a read stays behind once its values are gone. While a ValueBlocks is open on a thread, the allocations of
// ValueAllocator on that thread come from it; elsewhere they come from the heap.
class ValueBlocks {
public:
    ValueBlocks();
    ~ValueBlocks();
    ValueBlocks(const ValueBlocks &) = delete;
    ValueBlocks &operator=(const ValueBlocks &) = delete;

    struct Block;

    // `bytes` from the blocks open on this thread, or from the heap when none are; freed by release().
    [[nodiscard]] static void *allocate(std::size_t bytes);
    static void release(void *memory) noexcept;

    // The blocks mapped now, by every read, and their size together (for the benchmark and the tests).
    [[nodiscard]] static std::size_t mappedBlocks();
    [[nodiscard]] static std::size_t mappedBytes();

private:
    void *take(std::size_t bytes);
    void startBlock(std::size_t needed);
    void leaveBlock();

    ValueBlocks *m_outer;
    Block *m_block = nullptr;
    std::byte *m_next = nullptr;
    std::size_t m_free = 0;
    std::size_t m_nextBlockSize;
};

// A stateless allocator over ValueBlocks: every allocation names where it came from, so memory allocated during a
// read may be freed anywhere, on any thread, after the read.
template<typename T>
struct ValueAllocator {
    using value_type = T;
    static_assert(alignof(T) <= 8, "value blocks keep eight-byte alignment");

    ValueAllocator() = default;
    template<typename U>
    ValueAllocator(const ValueAllocator<U> &) noexcept
    {
    }

    [[nodiscard]] T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / 2 / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(ValueBlocks::allocate(count * sizeof(T)));
    }
    void deallocate(T *memory, std::size_t) noexcept { ValueBlocks::release(memory); }

    template<typename U>
    friend bool operator==(const ValueAllocator &, const ValueAllocator<U> &) noexcept
    {
        return true;
    }
};

} // namespace tessary::json
