#include "Tessary/platform/FreedMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <optional>

#include <sys/mman.h>

using namespace tessary;

namespace {

// The flags the system's map of this process gives the mapping that holds `address`.
std::optional<QList<QByteArray>> mappingFlags(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto at = quint64(reinterpret_cast<std::uintptr_t>(address));
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        bool startRead = false;
        bool endRead = false;
        const quint64 start = dash > 0 ? line.left(dash).toULongLong(&startRead, 16) : 0;
        const quint64 end = space > dash ? line.mid(dash + 1, space - dash - 1).toULongLong(&endRead, 16) : 0;
        if (startRead && endRead) {
            inside = at >= start && at < end;
            continue;
        }
        if (inside && line.startsWith("VmFlags:"))
            return line.mid(8).simplified().split(' ');
    }
    return std::nullopt;
}

bool markedForHugePages(const void *address)
{
    const std::optional<QList<QByteArray>> flags = mappingFlags(address);
    return flags && flags->contains("hg");
}

int someData = 1;

} // namespace

// A heap as the allocator lays out a thread's own: a writable part in use and a reserved part after it, where it
// grows, between two mappings that are no part of it. Both parts are marked, the neighbours and the program's own
// data are not; the heap's reserved part is marked too.
TEST(FreedMemory, TheHeapsMappingAndItsReservedTailAreMarkedForHugePagesAndNothingBesideThem)
{
    if (!QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "this system offers no huge pages";
    constexpr std::size_t kMegabyte = std::size_t(1) << 20;
    auto *const area = static_cast<char *>(mmap(nullptr, 12 * kMegabyte, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    // [before: writable, 2 MB] [gap: 1 MB, unmapped] [heap: writable 2 MB, reserved 4 MB] [after: read only 2 MB]
    char *const before = area;
    char *const heap = area + 3 * kMegabyte;
    char *const reserved = heap + 2 * kMegabyte;
    char *const after = reserved + 4 * kMegabyte;
    ASSERT_EQ(mprotect(before, 2 * kMegabyte, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(munmap(area + 2 * kMegabyte, kMegabyte), 0);
    ASSERT_EQ(mprotect(heap, 2 * kMegabyte, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(after, 2 * kMegabyte, PROT_READ), 0);
    heap[100] = 1;

    adviseHugePagesForMappingOf(heap + 100);
    EXPECT_TRUE(markedForHugePages(heap));
    EXPECT_TRUE(markedForHugePages(reserved + kMegabyte));
    EXPECT_FALSE(markedForHugePages(before));
    EXPECT_FALSE(markedForHugePages(after));
    EXPECT_FALSE(markedForHugePages(&someData));
    EXPECT_EQ(heap[100], 1);

    // An address in a mapping that is not writable, or in the program's own data, marks nothing.
    adviseHugePagesForMappingOf(after + 100);
    EXPECT_FALSE(markedForHugePages(after));
    adviseHugePagesForMappingOf(&someData);
    EXPECT_FALSE(markedForHugePages(&someData));

    munmap(before, 2 * kMegabyte);
    munmap(heap, 8 * kMegabyte);
}
