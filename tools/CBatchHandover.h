#ifndef CBATCHHANDOVER_H
#define CBATCHHANDOVER_H

#include "CBatchReport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Takes the results of the files a batch's workers converted out of the
// workers' heaps. Whatever a thread allocates lies in its own heap, so a
// worker's results, kept until the report is written, would lie between
// the blocks of the conversions it made and keep its whole heap from being
// given back when it ends. A worker therefore fills a record of its own
// and gives it here; the keeping thread (the one that made this object)
// copies it into the report, sharing nothing with the worker's copy, and
// frees the worker's copy. A worker waits at its end until all it gave was
// taken: its heap is then as free as before its first file.
class CBatchHandover
{
public:
    // `takeOne(index, copy)`: on the keeping thread, the worker's record of
    // the report's file `index`, already copied into the keeping heap.
    using Taker = std::function<void(int index, const Batch_File_struct &copy)>;

    CBatchHandover(int fileCount, int workerCount, Taker takeOne);
    ~CBatchHandover();

    // On worker `worker`: `finished` stays the worker's, unchanged until
    // waitUntilTaken() returns.
    void give(int worker, int index, const Batch_File_struct *finished);
    // On worker `worker`, after its last file.
    void waitUntilTaken(int worker);
    // On a worker, as its thread returns: wakes the keeping thread.
    void workerEnded();

    // On the keeping thread: takes what was given, waiting at most
    // `timeout` for something to be given or for the last worker to end.
    // False once every worker has ended and all was taken.
    bool takeGiven(std::chrono::milliseconds timeout);

    // A copy of `file` that shares no string, list or table with it.
    static Batch_File_struct ownCopy(const Batch_File_struct &file);

    CBatchHandover(const CBatchHandover &) = delete;
    CBatchHandover &operator=(const CBatchHandover &) = delete;

private:
    struct Given_File_struct
    {
        int worker = 0;
        int index = 0;
        const Batch_File_struct *file = nullptr;
    };

    void takeBatch(const std::vector<Given_File_struct> &batch);

    std::mutex mutex;
    std::condition_variable changed;
    // Both reserved by the keeping thread for every file, so that a worker
    // never grows them in its own heap.
    std::vector<Given_File_struct> given;
    std::vector<Given_File_struct> taking;
    std::vector<int> untaken; // per worker
    int running;
    Taker takeOne;
};

#endif // CBATCHHANDOVER_H
