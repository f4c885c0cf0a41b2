#ifndef CBATCHPROGRESS_H
#define CBATCHPROGRESS_H

#include "CBatchReport.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <mutex>

// The progress of a batch over its files. On a terminal one bar line is
// redrawn in place (files done of the total, the file last started, elapsed
// time, files per second) and failures are printed above it; on any other
// stream every finished file gets a plain line,
// "[k/n] OK|LOSSES n|FAILED|SKIPPED file (reason)". The workers report from their
// own threads; every call takes the lock.
class CBatchProgress
{
public:
    CBatchProgress(FILE *stream, int total);
    CBatchProgress(FILE *stream, int total, bool terminal);
    ~CBatchProgress();

    bool isTerminal() const { return terminal; }
    int doneCount() const;

    void started(const QString &file);
    void finished(const Batch_File_struct &file);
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
    void draw();
    void clearBar();
    QString barText() const;
    static int terminalWidth(FILE *stream);

    mutable std::mutex mutex;
    FILE *stream;
    int total;
    int done = 0;
    bool terminal;
    bool drawn = false;
    bool closed = false;
    QString current;
    QElapsedTimer clock;
};

#endif // CBATCHPROGRESS_H
