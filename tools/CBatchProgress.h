#ifndef CBATCHPROGRESS_H
#define CBATCHPROGRESS_H

#include "CBatchReport.h"
#include "CProgressPace.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <mutex>

// The progress of a batch over its files. On a terminal one bar line is
// redrawn in place (files done of the total, the file last started, elapsed
// time, files per second, the time left) at most ten times a second and
// failures are printed above it; on any other stream every finished file
// gets a plain line, "[k/n] OK|LOSSES n|FAILED|SKIPPED file (reason)". The
// time left comes from the bytes of the inputs converted so far and the rate
// they took. The workers report from their own threads; every call takes
// the lock.
class CBatchProgress
{
public:
    // Quiet: only the failed files' lines, no bar. Verbose: a line for
    // every file also on a terminal.
    enum class Detail { Quiet, Normal, Verbose };

    CBatchProgress(FILE *stream, int total, qint64 totalBytes, Detail detail = Detail::Normal);
    CBatchProgress(FILE *stream, int total, qint64 totalBytes, Detail detail, bool terminal);
    ~CBatchProgress();

    bool isTerminal() const { return terminal; }
    int doneCount() const;

    void started(const QString &file);
    // `bytes`: the size of the input converted, 0 for a file not converted.
    void finished(const Batch_File_struct &file, qint64 bytes);
    // A line of its own; on a terminal above the bar.
    void note(const QString &text);
    // Redraws the bar, so that the elapsed time moves while files are long.
    void refresh();
    // Clears the bar; later calls print nothing on a terminal.
    void finish();

    CBatchProgress(const CBatchProgress &) = delete;
    CBatchProgress &operator=(const CBatchProgress &) = delete;

private:
    void printLine(const QString &text);
    // Redraws the bar when it is due (or `force`d).
    void draw(bool force = false);
    void clearBar();
    QString barText() const;
    static int terminalWidth(FILE *stream);

    mutable std::mutex mutex;
    FILE *stream;
    int total;
    int done = 0;
    qint64 totalBytes;
    qint64 bytesDone = 0;
    Detail detail;
    bool terminal;
    bool drawn = false;
    bool closed = false;
    QString current;
    QElapsedTimer clock;
    CProgressPace pace;
};

#endif // CBATCHPROGRESS_H
