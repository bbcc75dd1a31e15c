#pragma once

#include <cstddef>

namespace tessary {

// The most freed memory the allocator keeps at the top of a heap for later allocations when it hands the rest back
// to the system. A large reply (a library listing of tens of megabytes) is read, used and released again and again;
// handed back, its memory is faulted in page by page on the next read, which costs more than the read's own work.
// Most of the values of such a reply (about 75 MB for 20 MB of text; the rest is found among the freed blocks below
// the top): twice this cut no fault more worth measuring, and the program keeps it idle only until a sweep after
// the large reads have stopped hands it back.
inline constexpr std::size_t kKeptFreedMemory = std::size_t(64) << 20;
// Blocks from this size on are mapped on their own and go back to the system when freed; smaller ones come from the
// heap and are reused. The allocator's default grows to this as large blocks are freed, but stops growing once the
// kept amount is set, so it is set here too.
inline constexpr std::size_t kSeparatelyMappedBlock = std::size_t(32) << 20;

// Sets the allocator up to keep freed memory for reuse, up to kKeptFreedMemory a heap. Called first thing in every
// executable that reads large JSON (the program's main; the JSON benchmark measures with it). Does nothing where the
// C library is not glibc.
void keepFreedMemoryForReuse();

// Hands the memory the allocator holds free back to the system: called once large reads have stopped for a while,
// so that what keepFreedMemoryForReuse keeps stays only while it is being reused.
void releaseFreedMemory();

// Asks for huge pages over the whole pages of a buffer of 4 MB or more: a large read touches tens of megabytes of
// fresh memory, which is otherwise faulted in 4 KB at a time. Only a hint; smaller buffers are left as they are.
void adviseHugePages(const void *buffer, std::size_t bytes);

// Asks for huge pages over the heap this thread allocates from, as it stands and where it grows: for a thread
// about to fill tens of megabytes of records and texts in thousands of small blocks.
void adviseHugePagesForHeap();
// The same for the anonymous, writable mapping that holds `address` and the reserved mappings (no access yet) that
// follow it at once, where such a heap grows; nothing for any other mapping.
void adviseHugePagesForMappingOf(const void *address);

} // namespace tessary
