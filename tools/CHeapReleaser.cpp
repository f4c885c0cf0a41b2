#include "CHeapReleaser.h"

#include "CProcessHeap.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

CHeapReleaser::CHeapReleaser(int workerCount)
{
    handed.reserve(std::size_t(workerCount));
    // One per worker, up to one per core: workers end close together, and
    // one thread giving their heaps back one after the other would end
    // after them.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    const int count = std::min(workerCount, cores);
    releasers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        releasers.emplace_back([this] { releaseAll(); });
}

CHeapReleaser::~CHeapReleaser()
{
    finish();
}

void CHeapReleaser::release(std::thread worker, void *block)
{
    const std::lock_guard<std::mutex> locker(mutex);
    handed.push_back({std::move(worker), block});
    changed.notify_one();
}

void CHeapReleaser::finish()
{
    {
        const std::lock_guard<std::mutex> locker(mutex);
        finishing = true;
        changed.notify_all();
    }
    for (std::thread &releaser : releasers) {
        if (releaser.joinable())
            releaser.join();
    }
}

void CHeapReleaser::releaseAll()
{
    // Each of these threads takes its own heap now, while no worker has ended: a
    // thread's first block comes from the heap of an ended thread when one
    // is free, and would sit in the heap to be given back.
    void *volatile first = std::malloc(1);
    std::free(first);
    std::unique_lock<std::mutex> locker(mutex);
    for (;;) {
        changed.wait(locker, [this] { return finishing || next < handed.size(); });
        if (next == handed.size())
            return;
        Held_Heap_struct heap = std::move(handed.at(next++));
        locker.unlock();
        heap.worker.join();
        CProcessHeap::releaseHeap(heap.block);
        locker.lock();
    }
}
