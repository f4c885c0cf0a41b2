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
    // in a process that keeps large blocks: a block of its heap, for
    // releaseHeap() once the thread has ended. Null where the heap cannot
    // be given back so.
    static void *holdThreadHeap();
    // Called on another thread, after the thread that held `block` has
    // ended (joined): the free memory of that thread's heap goes back to
    // the kernel now, beside other threads doing the same, rather than
    // with all heaps at once on one thread when the process ends.
    static void releaseHeap(void *block);
};

#endif // CPROCESSHEAP_H
