/*
 * Passes finished batch records from the worker threads to one keeping thread, which gets deep
 * copies of them. A worker calls give() for its records, then waitUntilTaken() and last
 * workerEnded(), while the keeping thread loops on takeGiven() until that returns false. One mutex
 * guards the queue, the count of untaken records per worker and the count of running workers, and
 * one condition variable wakes both sides. The copy helpers rebuild the implicitly shared Qt
 * strings and containers of a record.
 */
#include "CBatchHandover.h"

#include <utility>

namespace {

// Qt's strings and containers share their data when copied: a copy that is
// to live in the copying thread's heap is built anew.
QString ownString(const QString &text)
{
    // A null string stays null instead of becoming empty; the constructor from a pointer and a
    // size copies the characters.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

template<typename T, typename Copy> QVector<T> ownVector(const QVector<T> &items, Copy copy)
{
    QVector<T> own;
    own.reserve(items.size());
    for (const T &item : items)
        own.append(copy(item));
    return own;
}

Diagnostika_Type_struct ownType(const Diagnostika_Type_struct &type)
{
    Diagnostika_Type_struct own = type;
    own.caption = ownString(type.caption);
    return own;
}

Diagnostika_Errors_struct ownError(const Diagnostika_Errors_struct &error)
{
    Diagnostika_Errors_struct own = error;
    own.message = ownString(error.message);
    own.schemeName = ownString(error.schemeName);
    return own;
}

Loss_Object_struct ownLostObject(const Loss_Object_struct &object)
{
    Loss_Object_struct own = object;
    own.tag = ownString(object.tag);
    own.reason = ownString(object.reason);
    own.message = ownString(object.message);
    return own;
}

Loss_Summary_struct ownLoss(const Loss_Summary_struct &loss)
{
    Loss_Summary_struct own;
    own.lost = loss.lost;
    own.techUnbound = loss.techUnbound;
    own.byReason = ownVector(loss.byReason, [](const QPair<QString, int> &reason) {
        return qMakePair(ownString(reason.first), reason.second);
    });
    own.byUnknownType
        = ownVector(loss.byUnknownType, [](const QPair<int, int> &type) { return type; });
    own.objects = ownVector(loss.objects, ownLostObject);
    return own;
}

QHash<int, int> ownCounts(const QHash<int, int> &counts)
{
    QHash<int, int> own;
    own.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        own.insert(it.key(), it.value());
    return own;
}

} // namespace

CBatchHandover::CBatchHandover(int fileCount, int workerCount, Taker takeOne)
    : untaken(size_t(workerCount), 0), running(workerCount), takeOne(std::move(takeOne))
{
    given.reserve(size_t(fileCount));
    taking.reserve(size_t(fileCount));
}

CBatchHandover::~CBatchHandover() = default;

Batch_File_struct CBatchHandover::ownCopy(const Batch_File_struct &file)
{
    Batch_File_struct own = file;
    for (QString *text : {&own.input, &own.output, &own.relative, &own.xsde, &own.reason,
             &own.warning, &own.preview, &own.thumbnail})
        *text = ownString(*text);
    own.types = ownVector(file.types, ownType);
    own.errors = ownVector(file.errors, ownError);
    own.unknownObjects = ownCounts(file.unknownObjects);
    own.loss = ownLoss(file.loss);
    return own;
}

void CBatchHandover::give(int worker, int index, const Batch_File_struct *finished)
{
    const std::lock_guard<std::mutex> locker(mutex);
    given.push_back({worker, index, finished});
    ++untaken.at(size_t(worker));
    // Wakes all, since workers in waitUntilTaken() wait on the same condition: waking just one
    // could reach a worker and leave the keeping thread asleep until its timeout.
    changed.notify_all();
}

void CBatchHandover::waitUntilTaken(int worker)
{
    std::unique_lock<std::mutex> locker(mutex);
    changed.wait(locker, [this, worker] { return untaken.at(size_t(worker)) == 0; });
}

void CBatchHandover::workerEnded()
{
    const std::lock_guard<std::mutex> locker(mutex);
    --running;
    changed.notify_all();
}

bool CBatchHandover::takeGiven(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> locker(mutex);
    changed.wait_for(locker, timeout, [this] { return running == 0 || !given.empty(); });
    // Nothing given means either a timeout with workers still running, which returns true, or that
    // the last worker has ended, which returns false.
    if (given.empty())
        return running > 0;
    // The swap gives the workers the emptied buffer, whose reserved capacity clear() below keeps,
    // so the copying can run without the lock.
    taking.swap(given);
    locker.unlock();
    takeBatch(taking);
    locker.lock();
    // Counted down only after the copies are made: a worker that gave files 3 and 7 has a count of
    // 2 and must keep both records until it is 0.
    for (const Given_File_struct &entry : taking)
        --untaken.at(size_t(entry.worker));
    taking.clear();
    changed.notify_all();
    return true;
}

// Outside the lock: the workers go on giving meanwhile.
void CBatchHandover::takeBatch(const std::vector<Given_File_struct> &batch)
{
    for (const Given_File_struct &entry : batch)
        takeOne(entry.index, ownCopy(*entry.file));
}
