#include "CProcessHeap.h"

#include <cstdlib> // tells whether the C library is glibc (__GLIBC__)
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <mutex>

namespace {

#ifdef __GLIBC__
const int keptBlockSize = 32 * 1024 * 1024; // the most glibc allows
const int trimAbove = 1024 * 1024 * 1024;
const int growBy = 64 * 1024 * 1024; // the size of one glibc thread heap
const int releasingTrimAbove = 128 * 1024;
// Freeing a block of 64 KiB or more is what makes glibc trim a heap.
const std::size_t trimmingBlock = std::size_t(256) * 1024;

std::mutex releaseMutex;
int releasing = 0; // threads between lowering and restoring the settings
#endif

} // namespace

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
    mallopt(M_MMAP_THRESHOLD, keptBlockSize);
    mallopt(M_TRIM_THRESHOLD, trimAbove);
    mallopt(M_TOP_PAD, growBy);
#endif
}

// glibc trims a thread's heap only when a block of 64 KiB or more is freed
// in it, and then down to the top pad. While the thread runs, the small
// blocks it freed last wait in its cache (up to seven of each size), in use
// as far as its heap is concerned and scattered through it: the heap's free
// memory is in pieces and little of it can be trimmed. The cache is emptied
// when the thread ends; the block held back then frees into a heap that is
// whole free, and with the pad and the threshold lowered glibc trims it to
// a few pages (on 8 batch workers, tens of MiB each). The settings are
// those of the whole process, so they are lowered only while blocks are
// freed so: a thread still working would give back memory it needs next,
// and every page given back while other threads run interrupts them all
// (each processor forgets the page). malloc_trim() would also reach the
// free memory between blocks, but it walks every heap of the process under
// each heap's lock in turn: it stalls the threads still working.
void *CProcessHeap::holdThreadHeap()
{
#ifdef __GLIBC__
    return std::malloc(trimmingBlock);
#else
    return nullptr;
#endif
}

void CProcessHeap::releaseHeap(void *block)
{
#ifdef __GLIBC__
    if (block == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> locker(releaseMutex);
        if (releasing++ == 0) {
            mallopt(M_TOP_PAD, 0);
            mallopt(M_TRIM_THRESHOLD, releasingTrimAbove);
        }
    }
    // Outside the lock: heaps of several threads are given back at once.
    std::free(block);
    const std::lock_guard<std::mutex> locker(releaseMutex);
    if (--releasing == 0) {
        mallopt(M_TRIM_THRESHOLD, trimAbove);
        mallopt(M_TOP_PAD, growBy);
    }
#else
    static_cast<void>(block);
#endif
}
