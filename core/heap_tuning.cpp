#include "heap_tuning.h"

#include <cstdlib> // tells whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace clinora {

void keepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    // Page buffers (a few MB each) come from the heap rather than from a fresh mapping each
    // time, and up to this much free memory at the top of the heap stays there for the next
    // page; both are small beside the pages' own memory.
    constexpr int BufferLimit = 32 * 1024 * 1024;
    constexpr int KeptFree = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, BufferLimit);
    mallopt(M_TRIM_THRESHOLD, KeptFree);
#endif
}

void handBackFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace clinora
