#include "CProcessHeap.h"

#include <cstdlib> // tells whether the C library is glibc (__GLIBC__)
#ifdef __GLIBC__
#include <malloc.h>
#endif

// By default glibc gives large blocks their own mappings and returns them
// at once, so every tree faults all its pages in afresh; on a virtual
// machine each page a process touches for the first time costs kernel time
// (a quarter of a large conversion). Kept in the heap (up to 32 MiB a
// block, the most glibc allows) and not trimmed below 1 GiB, the memory of
// the input tree serves the output tree, and one file's memory the next:
// about a sixth fewer page faults for one large scheme, a third less system
// time with 8 batch workers, for a peak about a sixth higher. The heap is
// also made usable 64 MiB at a time (the size of one glibc thread heap)
// rather than a page at a time: the page-by-page growth was one mprotect
// call per page or two, and with 8 workers those calls and the page faults
// queued on the process's one memory-map lock. Address space reserved this
// way costs no memory until it is touched.
void CProcessHeap::keepLargeBlocks()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}
