#include "Tessary/platform/FreedMemory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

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

} // namespace tessary
