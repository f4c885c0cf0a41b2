#ifndef CPROCESSHEAP_H
#define CPROCESSHEAP_H

// How the tool's own process uses glibc's heap. The library never changes
// the allocator of its host; the tool owns its process, so it may.
class CProcessHeap
{
public:
    // Keeps the large blocks of a conversion in the heap, so the memory the
    // input tree gives back serves the output tree and the next file,
    // instead of being returned to the kernel and faulted in again.
    static void keepLargeBlocks();

    // Called by a thread whose work is done, after it freed what it held,
    // in a process that keeps large blocks: the free memory at the end of
    // its own heap goes back to the kernel now, on this thread, rather than
    // with all heaps at once on one thread when the process ends.
    static void releaseThreadHeap();
};

#endif // CPROCESSHEAP_H
