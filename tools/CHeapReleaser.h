#ifndef CHEAPRELEASER_H
#define CHEAPRELEASER_H

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Gives the heaps of ended worker threads back to the kernel on threads of
// its own (CProcessHeap::releaseHeap()), several at a time, beside whatever
// the thread that owns this object does next: a batch's workers' heaps are
// given back while the batch writes its record and report.
class CHeapReleaser
{
public:
    // `workerCount`: how many workers will be handed over at most.
    explicit CHeapReleaser(int workerCount);
    // finish()
    ~CHeapReleaser();

    // A worker whose work is done and that held `block` of its heap
    // (CProcessHeap::holdThreadHeap()): joined and its heap given back here.
    void release(std::thread worker, void *block);
    // Waits until every heap handed over was given back.
    void finish();

    CHeapReleaser(const CHeapReleaser &) = delete;
    CHeapReleaser &operator=(const CHeapReleaser &) = delete;

private:
    struct Held_Heap_struct
    {
        std::thread worker;
        void *block = nullptr;
    };

    void releaseAll();

    std::mutex mutex;
    std::condition_variable changed;
    // Reserved here for every worker, so that handing one over allocates
    // nothing.
    std::vector<Held_Heap_struct> handed;
    std::size_t next = 0; // in `handed`, the first not yet released
    bool finishing = false;
    std::vector<std::thread> releasers;
};

#endif // CHEAPRELEASER_H
