#ifndef CBATCHLOCK_H
#define CBATCHLOCK_H

#include <QString>

// An advisory lock on OUTDIR, held by one batch for its whole run: two
// batches writing into one folder at once would convert the same files
// twice and each write the record of what it did over the other's. The
// lock is the hidden file .modus2sivra-batch.lock beside the record; it is
// released when the batch ends, however it ends (the system drops the lock
// of a process that dies). The file itself stays: removing it would let a
// third batch lock a new file while the second still holds the old one.
class CBatchLock
{
public:
    CBatchLock() = default;
    ~CBatchLock();
    CBatchLock(const CBatchLock &) = delete;
    CBatchLock &operator=(const CBatchLock &) = delete;

    static QString pathIn(const QString &outputDir);

    enum class Result { Locked, Busy, Failed };
    // Creates OUTDIR when needed and takes the lock without waiting. Busy:
    // another batch holds it. Failed: *reason (when given) says why the
    // lock file could not be made.
    Result lock(const QString &outputDir, QString *reason = nullptr);

private:
    int descriptor = -1;
};

#endif // CBATCHLOCK_H
