#include "Tessary/platform/FreedMemory.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessary {

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // The pad, not the trim threshold: past the threshold glibc hands back all the free top but the pad, so a
    // threshold alone keeps nothing once a read frees more than it.
    mallopt(M_TOP_PAD, int(kKeptFreedMemory));
    mallopt(M_MMAP_THRESHOLD, int(kSeparatelyMappedBlock));
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void adviseHugePages(const void *buffer, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kPage = 4096;
    if (!buffer || bytes < (std::size_t(4) << 20))
        return;
    const auto start = (reinterpret_cast<std::uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(kPage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)buffer;
    (void)bytes;
#endif
}

} // namespace tessary
