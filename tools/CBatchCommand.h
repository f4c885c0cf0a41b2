#ifndef CBATCHCOMMAND_H
#define CBATCHCOMMAND_H

#include "CBatchReport.h"
#include "CBatchState.h"
#include "CInputShard.h"
#include "CRunInputs.h"
#include "CXsdeFinder.h"

#include "CSchModusConverter.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <vector>

class CBatchHandover;
class CBatchProgress;
class CHeapReleaser;

// "modus2sivra batch INPUT... -d OUTDIR [-j N] [--report FILE] [--xsde-dir DIR]
// [--library FILE] [--force] [--preview DIR]": converts every Modus file of
// the folders and files given into OUTDIR, keeping the folder structure, on N
// worker threads with one converter each. A file that fails is reported and
// the batch goes on; outputs the batch's record shows still up to date are
// kept, so an interrupted batch is finished by running it again.
class CBatchCommand
{
public:
    enum ExitCode {
        Success = 0,
        SomeFailed = 1,
        LibraryFailed = 2,
        // --fail-on-loss: a file lost objects, had document errors or a
        // kind warning (recorded results of skipped files included).
        LossFound = 3,
        UsageError = 64,
        Interrupted = 130
    };

    int run(const QStringList &arguments);

    // OUTDIR/relative with ".xml" replaced by ".sivra.xml".
    static QString outputPathFor(const QString &outputDir, const QString &relative);

private:
    struct Options
    {
        QStringList inputs;
        QString outputDir;
        QString reportPath;
        QString xsdeDir;
        QString libraryPath;
        QString libraryAddPath; // layered over the catalogue
        CSchModusConverter::InputKind kind = CSchModusConverter::InputKind::Auto;
        QString auditDir;
        QString previewDir;
        int jobs = 1;
        bool force = false;
        bool bindTerminals = false;
        bool failOnLoss = false;
        bool dryRun = false;
        bool json = false;
        bool quiet = false;
        bool verbose = false;
        qint64 maxInputSize = 0;
    };

    int parseArguments(const QStringList &arguments);
    int checkLibrary();
    void collectFiles();
    void addInput(const QString &path, const QString &relative);
    void addRefused(const QString &path, const QString &relative, const QString &reason);
    bool isEarlierOutput(const QString &path) const;
    // DIR/<relative path with base name>.xsde, else DIR/<base name>.xsde;
    // each matched exactly first, then ignoring letter case. Empty for none.
    QString xsdePathFor(const QString &relative);
    QString fileInFolder(const QString &folder, const QString &name);
    CRunInputs runInputs() const;
    int checkOutputPaths() const;
    void skipUpToDateFiles();
    void takeRecordedResults(Batch_File_struct *file) const;
    void printPlan() const;
    void describeConverted(int index, const Batch_File_struct *file);
    void recordConvertedFiles();
    bool writeRecordAndReport();
    // DIR/<output relative to OUTDIR>.audit.json; empty without --audit-dir.
    QString auditPathFor(const QString &outputPath) const;
    // DIR/<output relative to OUTDIR>
    QString mirroredPath(const QString &dir, const QString &outputPath) const;
    bool writeAudit(const CSchModusConverter &converter, Batch_File_struct *file) const;
    // DIR/<output's folder below OUTDIR>/<input name>.preview.html and
    // .thumb.svg beside it; empty without --preview.
    QString previewPathFor(const Batch_File_struct *file) const;
    QString thumbnailPathFor(const Batch_File_struct *file) const;
    // An up-to-date scheme whose page or thumbnail is missing.
    bool previewMissing(const Batch_File_struct *file) const;
    void takeEarlierPreview(Batch_File_struct *file) const;
    bool writePreview(const CSchModusConverter &converter, Batch_File_struct *file) const;
    int exitCode(bool reportWritten) const;
    QString runSettings() const;

    void planWorkOrder();
    void runWorkers(CBatchProgress &progress, CHeapReleaser &heaps, int threadCount);
    void *work(CBatchProgress &progress, CBatchHandover &handover, bool largeFirst, int worker);
    void convertFiles(
        CBatchProgress &progress, CBatchHandover &handover, bool largeFirst, int worker);
    int countLargeFiles(const QVector<qint64> &sizes) const;
    static int largeWorkerCount(int threadCount);
    int takeFile(bool largeFirst);
    Batch_File_struct *processFile(
        CSchModusConverter &converter, int index, CBatchProgress &progress);
    void keepFinished(int index, const Batch_File_struct &finished);
    void convertOne(CSchModusConverter &converter, int index, Batch_File_struct *file);
    static void keepDiagnostics(CSchModusConverter &converter, Batch_File_struct *file);
    static QString conversionFailure(const CSchModusConverter &converter);

    void printSummary(bool reportWritten);
    void writeJson(int code);
    void printLosses() const;
    int fail(const QString &subject, const QString &reason, int code) const;

    Options options;
    CInputShard shard; // --shard K/N
    CBatchReport report;
    QHash<QString, QString> seenInputs; // canonical path -> absolute path first met
    QHash<QString, QString> outputOwners; // absolute output path -> input
    QString canonicalOutputDir;
    CXsdeFinder xsdeFinder; // of --xsde-dir
    QDateTime libraryModified; // of a catalogue file on disk; invalid for the built-in one
    QString librarySource; // the catalogue's canonical path, or its resource path
    CBatchState state; // what the outputs in OUTDIR were made from
    QVector<Batch_Source_struct> sources; // per report index, before the run
    // What the record learns of an output this run wrote.
    struct Converted_Output_struct
    {
        Batch_Source_struct source;
        QJsonObject results;
    };
    // Per report index, filled on the main thread as each file is done.
    std::vector<Converted_Output_struct> convertedOutputs;
    QVector<QString> plan; // per report index: why the file is converted or skipped
    QVector<int> workOrder; // report indices, the largest input first
    int largeCount = 0; // the large files: workOrder's first ones
    QVector<qint64> inputSizes; // per report index; 0 for a file not to convert
    std::atomic<int> nextLarge {0}; // in workOrder, up to largeCount
    std::atomic<int> nextSmall {0}; // in workOrder, from largeCount
};

#endif // CBATCHCOMMAND_H
