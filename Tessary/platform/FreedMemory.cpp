#include "Tessary/platform/FreedMemory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

namespace {

#if defined(MADV_HUGEPAGE)
// The system's map of this process, whole (a few hundred kilobytes at most).
std::string processMap()
{
    std::string map;
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return map;
    char chunk[16384];
    for (ssize_t got; (got = ::read(file, chunk, sizeof chunk)) > 0;)
        map.append(chunk, std::size_t(got));
    ::close(file);
    return map;
}

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool writable = false;
    bool reserved = false; // no access at all, as a heap's room to grow
    bool anonymous = false;
};

std::optional<Mapping> mappingOf(const std::string &line)
{
    unsigned long start = 0;
    unsigned long end = 0;
    char access[5] = {};
    unsigned long offset = 0;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long inode = 1;
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %lx %x:%x %lu", &start, &end, access, &offset, &major, &minor, &inode)
        != 7)
        return std::nullopt;
    return Mapping{start, end, access[0] == 'r' && access[1] == 'w', std::strncmp(access, "---", 3) == 0, inode == 0};
}

// The anonymous, writable mapping that holds `address` and the reserved anonymous ones that follow it at once.
std::vector<Mapping> heapMappingsAround(std::uintptr_t address)
{
    std::vector<Mapping> found;
    const std::string map = processMap();
    std::size_t lineStart = 0;
    while (lineStart < map.size()) {
        std::size_t lineEnd = map.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = map.size();
        const std::optional<Mapping> mapping = mappingOf(map.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (!mapping)
            continue;
        if (found.empty()) {
            if (mapping->anonymous && mapping->writable && address >= mapping->start && address < mapping->end)
                found.push_back(*mapping);
        } else if (mapping->anonymous && mapping->reserved && mapping->start == found.back().end) {
            found.push_back(*mapping);
        } else {
            break;
        }
    }
    return found;
}
#endif

void adviseHugePagesForMappingAt(std::uintptr_t address)
{
#if defined(MADV_HUGEPAGE)
    for (const Mapping &mapping : heapMappingsAround(address))
        madvise(reinterpret_cast<void *>(mapping.start), mapping.end - mapping.start, MADV_HUGEPAGE);
#else
    (void)address;
#endif
}

} // namespace

void adviseHugePagesForMappingOf(const void *address)
{
    adviseHugePagesForMappingAt(reinterpret_cast<std::uintptr_t>(address));
}

void adviseHugePagesForHeap()
{
    // Where a small block comes from is the heap this thread's small blocks come from.
    void *const probe = std::malloc(64);
    if (!probe)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    adviseHugePagesForMappingAt(address);
}

} // namespace tessary
