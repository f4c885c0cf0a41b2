#include "CBatchCommand.h"

#include "CBatchHandover.h"
#include "CBatchLock.h"
#include "CBatchProgress.h"
#include "CCommandHelp.h"
#include "CCommandOptions.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CHeapReleaser.h"
#include "CInputCheck.h"
#include "CInputListing.h"
#include "CInputShard.h"
#include "CLinksCommand.h"
#include "CLossSummary.h"
#include "CModusSurvey.h"
#include "CPreviewPage.h"
#include "CProcessHeap.h"
#include "CRenderCatalogue.h"
#include "CRunInputs.h"

#include "CConversionAudit.h"
#include "CConvertDiagnostika.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchCommand", text);
}

// A file is large when its size is at least the largest one's divided by
// this.
const qint64 largeFileShare = 8;

void print(FILE *stream, const QString &text)
{
    CConsole::printLine(stream, text);
}

// Set by the first SIGINT or SIGTERM; the workers take no new file after it.
std::atomic<int> stopSignal {0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void requestStop(int signalNumber)
{
    stopSignal.store(signalNumber);
}

bool stopRequested()
{
    return stopSignal.load() != 0;
}

// Catches SIGINT and SIGTERM for the life of the batch. The handler is reset
// by its first signal, so a second Ctrl-C ends the program at once.
class StopSignals
{
public:
    StopSignals()
    {
        stopSignal.store(0);
        struct sigaction action = {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGINT, &action, &oldInterrupt);
        sigaction(SIGTERM, &action, &oldTerminate);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &oldInterrupt, nullptr);
        sigaction(SIGTERM, &oldTerminate, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    struct sigaction oldInterrupt = {};
    struct sigaction oldTerminate = {};
};

} // namespace

// ---------------------------------------------------------------- paths

QString CBatchCommand::outputPathFor(const QString &outputDir, const QString &relative)
{
    return QDir::cleanPath(
        outputDir + QLatin1Char('/') + CConvertCommand::defaultOutputPath(relative));
}

// ---------------------------------------------------------------- command line

int CBatchCommand::fail(const QString &subject, const QString &reason, int code) const
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(subject, reason));
    return code;
}

int CBatchCommand::parseArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Converts every Modus file (*.xml) of the folders and files given into OUTDIR, "
           "keeping the folder structure; outputs up to date with their input are kept."));
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("batch"), tr("The command."));
    parser.addPositionalArgument(QStringLiteral("INPUT"),
        tr("Modus files, or folders searched for *.xml files."), QStringLiteral("INPUT..."));
    const QCommandLineOption outputDirOption({QStringLiteral("d"), QStringLiteral("output-dir")},
        tr("Write the converted documents below OUTDIR (required)."), QStringLiteral("OUTDIR"));
    const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
        tr("Convert N files at a time (default: the number of processor cores)."),
        QStringLiteral("N"), QString::number(QThread::idealThreadCount()));
    const QCommandLineOption reportOption(QStringLiteral("report"),
        tr("Write the batch report to FILE (JSON) and beside it as an HTML page."),
        QStringLiteral("FILE"));
    const QCommandLineOption xsdeDirOption(QStringLiteral("xsde-dir"),
        tr("Bind each scheme to the XSDE file of the same name found in DIR."),
        QStringLiteral("DIR"));
    const QCommandLineOption libraryOption(QStringLiteral("library"),
        tr("Use the element catalogue in FILE instead of the built-in one."),
        QStringLiteral("FILE"));
    const QCommandLineOption forceOption(
        QStringLiteral("force"), tr("Convert every file, also those whose output is up to date."));
    const QCommandLineOption bindOption(QStringLiteral("bind-terminals"),
        tr("Bind line ends to terminals and buses, as convert --bind-terminals does."));
    const QCommandLineOption maxInputSizeOption(QStringLiteral("max-input-size"),
        tr("Refuse inputs larger than SIZE (bytes, or with K, M, G; default 512M)."),
        QStringLiteral("SIZE"), QStringLiteral("512M"));
    const QCommandLineOption auditDirOption(QStringLiteral("audit-dir"),
        tr("Write each file's audit to DIR/<output path below OUTDIR>.audit.json."),
        QStringLiteral("DIR"));
    const QCommandLineOption failOnLossOption(QStringLiteral("fail-on-loss"),
        tr("Exit with 3 when a file lost objects, had document errors or a kind warning."));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
        tr("Write each scheme's pictures below DIR, as the outputs are below OUTDIR: "
           "INPUT.preview.html (input and output side by side) and INPUT.thumb.svg."),
        QStringLiteral("DIR"));
    const QCommandLineOption shardOption(QStringLiteral("shard"),
        tr("Convert only the K-th of N stable shares of the inputs (chosen by path)."),
        QStringLiteral("K/N"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
        tr("List which files would be converted and which skipped, and why; convert and write "
           "nothing."));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
        tr("Print the summary as one JSON object on standard output, the report's own "
           "(progress and messages go to standard error)."));
    parser.addOptions({outputDirOption, jobsOption, reportOption, xsdeDirOption, libraryOption,
        forceOption, maxInputSizeOption, bindOption, auditDirOption, failOnLossOption, dryRunOption,
        previewOption, CCommandOptions::libraryAddOption(), CCommandOptions::kindOption(),
        shardOption, jsonOption});
    parser.addOptions(CConvertCommand::detailOptions());

    if (!parser.parse(arguments))
        return fail(QStringLiteral("batch"), parser.errorText(), UsageError);
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(stdout, CConvertCommand::helpText(parser, QStringLiteral("batch")));
        return Success;
    }
    const QString emptyOption = CConvertCommand::optionWithEmptyValue(parser,
        {outputDirOption, reportOption, xsdeDirOption, libraryOption, auditDirOption,
            previewOption});
    if (!emptyOption.isEmpty())
        return fail(emptyOption, CConvertCommand::emptyValueReason(), UsageError);
    options.inputs = parser.positionalArguments().mid(1);
    options.outputDir = parser.value(outputDirOption);
    if (options.inputs.isEmpty() || options.outputDir.isEmpty()) {
        print(stderr, tr("modus2sivra: batch needs at least one INPUT and -d OUTDIR"));
        CConsole::printText(stderr, CConvertCommand::helpText(parser, QStringLiteral("batch")));
        return UsageError;
    }
    bool ok = false;
    options.jobs = parser.value(jobsOption).toInt(&ok);
    if (!ok || options.jobs < 1 || options.jobs > 1024)
        return fail(QStringLiteral("-j"),
            tr("\"%1\" is not a number of jobs from 1 to 1024").arg(parser.value(jobsOption)),
            UsageError);
    if (!CInputCheck::parseSize(parser.value(maxInputSizeOption), &options.maxInputSize))
        return fail(QStringLiteral("--max-input-size"),
            tr("\"%1\" is not a size").arg(parser.value(maxInputSizeOption)), UsageError);
    options.reportPath = parser.value(reportOption);
    options.xsdeDir = parser.value(xsdeDirOption);
    xsdeFinder = CXsdeFinder(options.xsdeDir);
    options.libraryPath = parser.value(libraryOption);
    options.force = parser.isSet(forceOption);
    options.bindTerminals = parser.isSet(bindOption);
    options.libraryAddPath = parser.value(QStringLiteral("library-add"));
    if (!CCommandOptions::readKind(parser, &options.kind))
        return UsageError;
    QString shardReason;
    if (parser.isSet(shardOption) && !shard.parse(parser.value(shardOption), &shardReason))
        return fail(QStringLiteral("--shard"), shardReason, UsageError);
    options.auditDir = parser.value(auditDirOption);
    options.failOnLoss = parser.isSet(failOnLossOption);
    options.dryRun = parser.isSet(dryRunOption);
    options.json = parser.isSet(jsonOption);
    if (options.json && options.dryRun)
        return fail(
            QStringLiteral("--json"), tr("--dry-run lists its plan as text only"), UsageError);
    if (!CConvertCommand::readDetail(parser, &options.quiet, &options.verbose))
        return UsageError;
    options.previewDir = parser.value(previewOption);
    if (QFileInfo(options.auditDir).exists() && !QFileInfo(options.auditDir).isDir())
        return fail(options.auditDir, tr("the audit folder is a file"), UsageError);
    if (QFileInfo(options.previewDir).exists() && !QFileInfo(options.previewDir).isDir())
        return fail(options.previewDir, tr("the preview folder is a file"), UsageError);
    if (QFileInfo(options.outputDir).exists() && !QFileInfo(options.outputDir).isDir())
        return fail(options.outputDir, tr("the output folder is a file"), UsageError);
    if (!options.xsdeDir.isEmpty() && !QFileInfo(options.xsdeDir).isDir())
        return fail(options.xsdeDir,
            QFileInfo::exists(options.xsdeDir) ? tr("the XSDE folder is not a folder")
                                               : tr("the XSDE folder does not exist"),
            UsageError);
    return -1;
}

int CBatchCommand::checkLibrary()
{
    // Each worker loads its own copy; this one only says whether they can.
    CSchLibrary library;
    QString file;
    const QString reason = CConvertCommand::loadCatalogue(
        library, options.libraryPath, options.libraryAddPath, options.maxInputSize, &file);
    if (!reason.isEmpty())
        return fail(file, reason, LibraryFailed);
    const QFileInfo source(library.sourcePath());
    librarySource = library.sourcePath();
    if (!library.sourcePath().startsWith(QLatin1Char(':')) && source.isFile()) {
        libraryModified = source.lastModified();
        librarySource = source.canonicalFilePath();
    }
    return Success;
}

// ---------------------------------------------------------------- the files

bool CBatchCommand::isEarlierOutput(const QString &path) const
{
    // A result of an earlier run written into the folder being searched is
    // not an input, or every re-run would convert its own outputs.
    if (canonicalOutputDir.isEmpty()
        || !path.endsWith(QLatin1String(".sivra.xml"), Qt::CaseInsensitive))
        return false;
    return QFileInfo(path).canonicalFilePath().startsWith(canonicalOutputDir + QLatin1Char('/'));
}

void CBatchCommand::addInput(const QString &path, const QString &relative)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists()) {
        addRefused(path, relative,
            tr("is a broken symbolic link (to %1, which does not exist or leads back to the link)")
                .arg(info.symLinkTarget()));
        return;
    }
    const QString identity = CConvertCommand::fileIdentity(path);
    const auto seen = seenInputs.constFind(identity);
    if (seen != seenInputs.constEnd()) {
        // The same input given twice is one file; the same file met under
        // another name (a symbolic link, a file inside a folder also given)
        // is said once.
        if (seen.value() != info.absoluteFilePath()) {
            Batch_File_struct *file = report.addFile(path, relative, QString());
            file->result = Batch_File_struct::Skipped;
            file->reason = tr("the same file as %1").arg(seen.value());
        }
        return;
    }
    seenInputs.insert(identity, info.absoluteFilePath());
    const QString output = outputPathFor(options.outputDir, relative);
    Batch_File_struct *file = report.addFile(path, relative, output);
    file->xsde = xsdeFinder.find(relative);
    file->style = CSchModusConverter::isStyleFile(path, options.kind);
    const QString outputKey = QFileInfo(output).absoluteFilePath();
    const auto owner = outputOwners.constFind(outputKey);
    if (owner != outputOwners.constEnd()) {
        file->result = Batch_File_struct::Failed;
        file->reason = tr("has the same output as %1").arg(owner.value());
        return;
    }
    outputOwners.insert(outputKey, path);
}

// An entry met while collecting that cannot be converted: it is a failed
// file of the report, never a silent omission.
void CBatchCommand::addRefused(const QString &path, const QString &relative, const QString &reason)
{
    Batch_File_struct *file = report.addFile(path, relative, QString());
    file->result = Batch_File_struct::Failed;
    file->reason = reason;
}

void CBatchCommand::collectFiles()
{
    canonicalOutputDir = QFileInfo(options.outputDir).canonicalFilePath();
    const auto entries = shard.select(CInputListing::list(
        options.inputs, [this](const QString &path) { return isEarlierOutput(path); }));
    for (const Input_Entry_struct &entry : entries) {
        if (entry.kind == Input_Entry_struct::File) {
            addInput(entry.path, entry.relative);
        } else if (entry.kind == Input_Entry_struct::Refused) {
            addRefused(entry.path, entry.relative, entry.reason);
        } else {
            Batch_File_struct *file = report.addFile(entry.path, entry.relative, QString());
            file->result = Batch_File_struct::Skipped;
            file->reason = entry.reason;
        }
    }
}

// What the run reads, and the record it keeps: no output of the run, no
// report may replace any of them.
CRunInputs CBatchCommand::runInputs() const
{
    CRunInputs inputs;
    for (int i = 0; i < report.fileCount(); ++i) {
        const Batch_File_struct *file = report.fileAt(i);
        inputs.add(file->input, tr("the input %1"));
        inputs.add(file->xsde, tr("the XSDE file %1"));
    }
    if (!options.xsdeDir.isEmpty())
        inputs.addFolder(options.xsdeDir, tr("the file %1 of the XSDE folder"));
    for (const QString &catalogue : {options.libraryPath, options.libraryAddPath, librarySource}) {
        if (!catalogue.startsWith(QLatin1Char(':')))
            inputs.add(catalogue, tr("the catalogue %1"));
    }
    inputs.add(CBatchState::pathIn(options.outputDir), tr("the batch's record %1"));
    inputs.add(CBatchLock::pathIn(options.outputDir), tr("the batch's lock file %1"));
    return inputs;
}

// Decided before anything is written: an output or a report that is one
// of the run's inputs (by any name, through any link) ends the batch.
int CBatchCommand::checkOutputPaths() const
{
    const CRunInputs inputs = runInputs();
    CRunInputs outputs;
    QString replaced;
    for (int i = 0; i < report.fileCount(); ++i) {
        const Batch_File_struct *file = report.fileAt(i);
        if (file->output.isEmpty() || file->result != Batch_File_struct::Pending)
            continue;
        if (inputs.wouldReplace(file->output, &replaced))
            return fail(
                file->output, tr("the output would overwrite %1").arg(replaced), UsageError);
        outputs.add(file->output, tr("the output of %1").arg(file->input));
        const QString audit = auditPathFor(file->output);
        if (!audit.isEmpty() && inputs.wouldReplace(audit, &replaced))
            return fail(audit, tr("the audit would overwrite %1").arg(replaced), UsageError);
        for (const QString &picture : {previewPathFor(file), thumbnailPathFor(file)}) {
            if (!picture.isEmpty() && inputs.wouldReplace(picture, &replaced))
                return fail(
                    picture, tr("the preview would overwrite %1").arg(replaced), UsageError);
        }
    }
    if (options.reportPath.isEmpty())
        return Success;
    for (const QString &path :
        {CBatchReport::jsonPath(options.reportPath), CBatchReport::htmlPath(options.reportPath)}) {
        if (inputs.wouldReplace(path, &replaced) || outputs.wouldReplace(path, &replaced))
            return fail(path, tr("the report would overwrite %1").arg(replaced), UsageError);
    }
    return Success;
}

// ---------------------------------------------------------------- the run

int CBatchCommand::run(const QStringList &arguments)
{
    const int parsed = parseArguments(arguments);
    if (parsed >= 0)
        return parsed;
    if (checkLibrary() != Success)
        return LibraryFailed;

    QElapsedTimer clock;
    clock.start();
    collectFiles();
    const int pathsChecked = checkOutputPaths();
    if (pathsChecked != Success)
        return pathsChecked;
    // Held until the batch returns: from reading the record to writing it.
    // A dry run only reads, and writes nothing, not even the lock file.
    CBatchLock lock;
    QString lockReason;
    switch (
        options.dryRun ? CBatchLock::Result::Locked : lock.lock(options.outputDir, &lockReason)) {
    case CBatchLock::Result::Locked:
        break;
    case CBatchLock::Result::Busy:
        print(stderr, tr("modus2sivra: another batch is running in %1").arg(options.outputDir));
        return SomeFailed;
    case CBatchLock::Result::Failed:
        return fail(CBatchLock::pathIn(options.outputDir),
            tr("cannot lock the output folder: %1").arg(lockReason), SomeFailed);
    }
    state.load(options.outputDir);
    skipUpToDateFiles();
    if (options.dryRun) {
        printPlan();
        return Success;
    }
    planWorkOrder();
    const int total = report.fileCount();
    report.outputDir = options.outputDir;
    report.catalogue = CCommandOptions::catalogueName(options.libraryPath, options.libraryAddPath);
    report.jobs = qMin(options.jobs, qMax(1, total));
    // Heaps are still given back while the record and the report are written.
    CHeapReleaser heaps(report.jobs);
    {
        StopSignals signalGuard;
        const CBatchProgress::Detail detail = options.quiet ? CBatchProgress::Detail::Quiet
            : options.verbose                               ? CBatchProgress::Detail::Verbose
                                                            : CBatchProgress::Detail::Normal;
        CBatchProgress progress(stderr, total,
            std::accumulate(inputSizes.constBegin(), inputSizes.constEnd(), qint64(0)), detail);
        runWorkers(progress, heaps, total > 0 ? report.jobs : 0);
        progress.finish();
        report.interrupted = stopRequested();
    }
    report.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    report.mergeDiagnostics();
    const bool reportWritten = writeRecordAndReport();
    const int code = exitCode(reportWritten);
    if (options.json)
        writeJson(code);
    else if (!options.quiet)
        printSummary(reportWritten);
    return code;
}

// The report's JSON object, versioned, with the exit status of the run.
void CBatchCommand::writeJson(int code)
{
    QJsonObject object = QJsonDocument::fromJson(report.toJson()).object();
    object.insert(QStringLiteral("formatVersion"), CConvertCommand::jsonFormatVersion);
    object.insert(QStringLiteral("exitStatus"), code);
    if (!options.reportPath.isEmpty())
        object.insert(QStringLiteral("report"),
            QJsonObject {{QStringLiteral("html"), CBatchReport::htmlPath(options.reportPath)},
                {QStringLiteral("json"), CBatchReport::jsonPath(options.reportPath)}});
    if (!CConsole::writeStandardOutput(
            QJsonDocument(object).toJson(QJsonDocument::Indented), nullptr))
        print(stderr, tr("modus2sivra: -: the summary cannot be written to standard output"));
}

int CBatchCommand::exitCode(bool reportWritten) const
{
    if (report.interrupted)
        return Interrupted;
    if (report.countResult(Batch_File_struct::Failed) > 0 || !reportWritten)
        return SomeFailed;
    const CBatchReport::Totals totals = report.totals();
    if (options.failOnLoss
        && (totals.withLosses > 0 || totals.withErrors > 0 || totals.withWarnings > 0))
        return LossFound;
    return Success;
}

// Workers take the largest inputs first, so that a large scheme met late
// does not keep one worker busy while the others stand idle. The report
// keeps the input order. The files of at least an eighth of the size of
// the largest one to convert are the large ones (below, takeFile()).
void CBatchCommand::planWorkOrder()
{
    QVector<qint64> sizes(report.fileCount());
    workOrder.resize(report.fileCount());
    inputSizes.fill(0, report.fileCount());
    for (int i = 0; i < report.fileCount(); ++i) {
        workOrder[i] = i;
        const Batch_File_struct *file = report.fileAt(i);
        sizes[i] = QFileInfo(file->input).size();
        // The time left is told by the bytes still to convert.
        if (file->result == Batch_File_struct::Pending)
            inputSizes[i] = sizes.at(i);
    }
    std::stable_sort(workOrder.begin(), workOrder.end(),
        [&sizes](int a, int b) { return sizes.at(a) > sizes.at(b); });
    largeCount = countLargeFiles(sizes);
}

// The large files lead the work order; the largest of the files to convert
// sets the bar (the skipped ones take no time).
int CBatchCommand::countLargeFiles(const QVector<qint64> &sizes) const
{
    qint64 largest = 0;
    for (const qint64 size : inputSizes)
        largest = qMax(largest, size);
    int count = 0;
    while (count < workOrder.size() && sizes.at(workOrder.at(count)) * largeFileShare >= largest)
        ++count;
    return count;
}

// A worker keeps the memory of the largest file it converted for the files
// after it, and the process's memory is the sum of its workers': were all
// workers to start with a large file, every one would hold a large file's
// memory, to be faulted in and given back at the end. A quarter of the
// workers therefore start with the largest of the small files and take
// large ones only when the small ones are all taken; the others take the
// large files first, then the small ones. Either way the files are taken
// largest first, so the last ones taken are small. With 8 workers on an
// archive of large and small schemes: a fifth fewer page faults, a fifth
// less memory.
int CBatchCommand::largeWorkerCount(int threadCount)
{
    return threadCount - threadCount / 4;
}

// The next file for a worker, as its index in the report; -1 when none is
// left.
int CBatchCommand::takeFile(bool largeFirst)
{
    for (int pass = 0; pass < 2; ++pass) {
        const bool large = (pass == 0) == largeFirst;
        std::atomic<int> &cursor = large ? nextLarge : nextSmall;
        const int end = large ? largeCount : workOrder.size();
        if (cursor.load() >= end)
            continue;
        const int next = cursor.fetch_add(1);
        if (next < end)
            return workOrder.at(next);
    }
    return -1;
}

void CBatchCommand::runWorkers(CBatchProgress &progress, CHeapReleaser &heaps, int threadCount)
{
    CProcessHeap::keepLargeBlocks();
    convertedOutputs.assign(size_t(report.fileCount()), Converted_Output_struct());
    nextLarge.store(0);
    nextSmall.store(largeCount);
    const int largeWorkers = largeWorkerCount(threadCount);
    CBatchHandover handover(report.fileCount(), threadCount,
        [this](int index, const Batch_File_struct &copy) { keepFinished(index, copy); });
    std::vector<void *> heldHeaps(size_t(threadCount), nullptr);
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (int i = 0; i < threadCount; ++i) {
        const bool largeFirst = i < largeWorkers;
        threads.emplace_back([this, &progress, &handover, &heldHeaps, largeFirst, i] {
            heldHeaps.at(size_t(i)) = work(progress, handover, largeFirst, i);
            handover.workerEnded();
        });
    }
    // The main thread keeps the workers' results, keeps the bar's clock
    // moving and says once that a stop was asked for.
    bool announced = false;
    bool running = true;
    while (running) {
        running = handover.takeGiven(std::chrono::milliseconds(250));
        if (stopRequested() && !announced) {
            progress.note(tr("Stopping: the files being converted are finished first "
                             "(press Ctrl-C again to abort them)."));
            announced = true;
        }
        progress.refresh();
    }
    // Given back while the record and the report are written. Given back
    // while other workers still converted, a heap slowed them as much as
    // its giving back saved at the end.
    for (size_t i = 0; i < threads.size(); ++i)
        heaps.release(std::move(threads.at(i)), heldHeaps.at(i));
}

// A worker's memory is given back once every worker has ended, on as many
// threads as there are workers, instead of by the kernel on one thread
// when the process ends. The result: a block of the worker's heap for
// CProcessHeap::releaseHeap().
void *CBatchCommand::work(
    CBatchProgress &progress, CBatchHandover &handover, bool largeFirst, int worker)
{
    convertFiles(progress, handover, largeFirst, worker);
    return CProcessHeap::holdThreadHeap();
}

void CBatchCommand::convertFiles(
    CBatchProgress &progress, CBatchHandover &handover, bool largeFirst, int worker)
{
    // One converter per worker, created on the worker's thread; it serves
    // one file after the other.
    CSchModusConverter converter;
    converter.bindTerminals = options.bindTerminals;
    converter.maxInputSize = options.maxInputSize;
    converter.kind = options.kind;
    QString catalogueFile; // checked once before the workers start
    CConvertCommand::loadCatalogue(*converter.library, options.libraryPath, options.libraryAddPath,
        options.maxInputSize, &catalogueFile);
    std::vector<std::unique_ptr<Batch_File_struct>> given;
    while (!stopRequested()) {
        const int next = takeFile(largeFirst);
        if (next < 0)
            break;
        given.emplace_back(processFile(converter, next, progress));
        handover.give(worker, next, given.back().get());
    }
    // Freed here, once the main thread copied them: nothing of this
    // worker's is to outlive it in its heap.
    handover.waitUntilTaken(worker);
}

// On the worker: the file's record, filled in this worker's heap, for the
// main thread to keep.
Batch_File_struct *CBatchCommand::processFile(
    CSchModusConverter &converter, int index, CBatchProgress &progress)
{
    const Batch_File_struct *planned = report.fileAt(index);
    progress.started(planned->input);
    auto *file = new Batch_File_struct(*planned);
    QElapsedTimer clock;
    clock.start();
    // Files refused or found up to date while collecting keep their result.
    if (file->result == Batch_File_struct::Pending)
        convertOne(converter, index, file);
    file->seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    progress.finished(*file, inputSizes.value(index));
    return file;
}

// On the main thread, while the workers go on: the report's copy of a
// finished file, and what the record is to learn of its output.
void CBatchCommand::keepFinished(int index, const Batch_File_struct &finished)
{
    Batch_File_struct *file = report.fileAt(index);
    *file = finished;
    if (file->result == Batch_File_struct::Converted)
        describeConverted(index, file);
}

// What else than the input changes a result: the tool (and with it the
// built-in catalogue), a catalogue file, the options that change the output.
QString CBatchCommand::runSettings() const
{
    QString settings = QStringLiteral("tool %1; catalogue %2 %3; bind-terminals %4")
                           .arg(CSchModusConverter::version(), librarySource)
                           .arg(libraryModified.isValid() ? libraryModified.toMSecsSinceEpoch() : 0)
                           .arg(options.bindTerminals ? 1 : 0);
    // Said only when used, so that the records of earlier runs stay valid.
    if (!options.libraryAddPath.isEmpty())
        settings += QStringLiteral("; catalogue added %1 %2")
                        .arg(CConvertCommand::fileIdentity(options.libraryAddPath))
                        .arg(QFileInfo(options.libraryAddPath).lastModified().toMSecsSinceEpoch());
    if (options.kind != CSchModusConverter::InputKind::Auto)
        settings += QStringLiteral("; kind %1").arg(int(options.kind));
    return settings;
}

// Decided before the first file is converted, on this thread (file times
// are turned into local time, which running conversions must not race), so
// that a file's result never depends on which worker got to it first.
void CBatchCommand::skipUpToDateFiles()
{
    const QString settings = runSettings();
    sources.resize(report.fileCount());
    plan.resize(report.fileCount());
    for (int i = 0; i < report.fileCount(); ++i) {
        Batch_File_struct *file = report.fileAt(i);
        if (file->result != Batch_File_struct::Pending)
            continue;
        sources[i] = CBatchState::describeSources(file->input, file->xsde, settings);
        if (options.force) {
            plan[i] = tr("--force");
            continue;
        }
        Batch_Source_struct now = sources.at(i);
        CBatchState::describeOutput(file->output, &now);
        // An output the record does not know (written by convert, by an
        // older version, or with the record deleted) is converted again: it
        // records its input's time to the second only and not its size, so
        // another input copied there in the same second would pass for its
        // own. Adding the size to the document would change the output
        // format; one more conversion costs less than a wrong result.
        const CBatchState::Staleness staleness = state.staleness(file->output, now);
        plan[i] = CBatchState::stalenessText(staleness);
        if (staleness != CBatchState::Staleness::UpToDate)
            continue;
        // Its pictures are drawn with the audit of a conversion, which only
        // a conversion gives: converted again.
        if (previewMissing(file)) {
            plan[i] = tr("its preview is missing");
            continue;
        }
        file->result = Batch_File_struct::Skipped;
        file->reason = tr("output is up to date");
        takeRecordedResults(file);
        takeEarlierPreview(file);
    }
}

// A skipped file reports what the run that made its output found, so that
// a re-run still reports the whole archive.
void CBatchCommand::takeRecordedResults(Batch_File_struct *file) const
{
    const QJsonObject recorded = state.resultsOf(file->output);
    if (!recorded.isEmpty())
        CBatchReport::resultsFromJson(recorded, file);
}

void CBatchCommand::printPlan() const
{
    int toConvert = 0;
    int toSkip = 0;
    int toFail = 0;
    for (int i = 0; i < report.fileCount(); ++i) {
        const Batch_File_struct *file = report.fileAt(i);
        QString action;
        QString reason = file->reason;
        switch (file->result) {
        case Batch_File_struct::Pending:
            action = tr("convert");
            reason = plan.value(i);
            ++toConvert;
            break;
        case Batch_File_struct::Skipped:
            action = tr("skip");
            // Up to date by the record; other skipped entries keep their reason.
            if (!plan.value(i).isEmpty())
                reason = plan.value(i);
            ++toSkip;
            break;
        default:
            action = tr("fail");
            ++toFail;
            break;
        }
        print(stdout, QStringLiteral("%1 %2 (%3)").arg(action, -7).arg(file->input, reason));
    }
    print(stdout,
        tr("Dry run: %1 to convert, %2 to skip, %3 failing (%4 files); nothing was converted or "
           "written.")
            .arg(toConvert)
            .arg(toSkip)
            .arg(toFail)
            .arg(report.fileCount()));
}

// What the record is to learn of a converted file's output: the output as
// it was written and the results of the run.
void CBatchCommand::describeConverted(int index, const Batch_File_struct *file)
{
    Converted_Output_struct &converted = convertedOutputs.at(size_t(index));
    converted.source = sources.at(index);
    CBatchState::describeOutput(file->output, &converted.source);
    converted.results = CBatchReport::resultsToJson(file);
}

// After the workers have stopped: the record of OUTDIR learns what each new
// output was made from. A record that cannot be written costs the next run
// time, not correctness: an output it does not match is converted again
// (the record is saved by writeRecordAndReport()).
void CBatchCommand::recordConvertedFiles()
{
    for (int i = 0; i < report.fileCount() && size_t(i) < convertedOutputs.size(); ++i) {
        const Batch_File_struct *file = report.fileAt(i);
        if (file->result != Batch_File_struct::Converted)
            continue;
        const Converted_Output_struct &converted = convertedOutputs.at(size_t(i));
        state.record(file->output, converted.source, converted.results);
    }
}

// The record and the report are written side by side, the record on a
// thread of its own: neither reads what the other writes.
bool CBatchCommand::writeRecordAndReport()
{
    recordConvertedFiles();
    QString recordError;
    bool recordSaved = true;
    std::thread recordWriter;
    if (state.isModified())
        recordWriter = std::thread(
            [this, &recordError, &recordSaved] { recordSaved = state.save(&recordError); });
    QString reportError;
    const bool reportWritten
        = options.reportPath.isEmpty() || report.write(options.reportPath, &reportError);
    if (recordWriter.joinable())
        recordWriter.join();
    if (!recordSaved)
        print(stderr, tr("modus2sivra: warning: %1").arg(recordError));
    if (!reportWritten)
        print(stderr, QStringLiteral("modus2sivra: %1").arg(reportError));
    return reportWritten;
}

QString CBatchCommand::conversionFailure(const CSchModusConverter &converter)
{
    if (converter.lastErrorLine > 0)
        return tr("not well-formed XML at line %1, column %2: %3")
            .arg(converter.lastErrorLine)
            .arg(converter.lastErrorColumn)
            .arg(converter.lastErrorText);
    const QString text = converter.lastErrorText.simplified();
    return text.isEmpty() ? tr("conversion failed") : text;
}

void CBatchCommand::convertOne(CSchModusConverter &converter, int index, Batch_File_struct *file)
{
    file->result = Batch_File_struct::Failed;
    if (!CInputCheck::check(file->input, &file->reason, options.maxInputSize))
        return;
    if (!converter.library->errorText().isEmpty()) {
        file->reason = converter.library->errorText();
        return;
    }
    const QString folder = QFileInfo(file->output).absolutePath();
    QString reason;
    if (!CConsole::makeFolder(folder, &reason)) {
        file->reason = tr("cannot create the folder %1: %2").arg(folder, reason);
        return;
    }
    // The index is emptied at the end of every run, so it is loaded right
    // before the run that uses it.
    if (!file->xsde.isEmpty() && !CLinksCommand::loadXsde(converter, file->xsde, &file->reason)) {
        file->reason = file->reason.simplified();
        converter.clearScheme();
        return;
    }

    converter.diagnostika->clear();
    converter.diagnostika->addScheme(file->input, index);
    const bool converted = converter.convertFile(file->input, file->output);
    file->style = converter.mode == 2;
    keepDiagnostics(converter, file);
    converter.diagnostika->clear();
    if (!converted) {
        file->reason = conversionFailure(converter);
        // A run that stops while reading returns before it releases the
        // scheme, and with it the XSDE index; the next file must not see it.
        converter.clearScheme();
        return;
    }
    file->reason.clear();
    file->result = Batch_File_struct::Converted;
    const Run_Statistics_struct &run = converter.lastRun;
    file->counts.objectsAllLevels = run.objectCount;
    file->counts.boundTechCount = run.boundTechCount;
    file->counts.maxNode = run.maxNode;
    file->counts.containerCount = run.containerCount;

    QSet<int> unknown;
    for (const Diagnostika_Type_struct &type : qAsConst(file->types)) {
        if (!type.known)
            unknown.insert(type.modusIndex);
    }
    if (!unknown.isEmpty())
        file->unknownObjects = CModusSurvey::countObjectsOfTypes(file->input, unknown);
    if (options.kind == CSchModusConverter::InputKind::Auto)
        file->warning = CModusSurvey::kindMismatch(file->input, file->style);
    file->loss = CLossSummary::fromAudit(*converter.audit);
    if (!writeAudit(converter, file) || !writePreview(converter, file))
        file->result = Batch_File_struct::Failed;
}

QString CBatchCommand::mirroredPath(const QString &dir, const QString &outputPath) const
{
    // Both absolute: QDir takes a relative path for one below itself.
    const QString relative = QDir(QFileInfo(options.outputDir).absoluteFilePath())
                                 .relativeFilePath(QFileInfo(outputPath).absoluteFilePath());
    return QDir::cleanPath(dir + QLatin1Char('/') + relative);
}

QString CBatchCommand::auditPathFor(const QString &outputPath) const
{
    if (options.auditDir.isEmpty())
        return QString();
    return mirroredPath(options.auditDir, outputPath) + QStringLiteral(".audit.json");
}

QString CBatchCommand::previewPathFor(const Batch_File_struct *file) const
{
    if (options.previewDir.isEmpty())
        return QString();
    return QFileInfo(mirroredPath(options.previewDir, file->output)).path() + QLatin1Char('/')
        + CPreviewPage::pageFileName(file->input);
}

QString CBatchCommand::thumbnailPathFor(const Batch_File_struct *file) const
{
    QString path = previewPathFor(file);
    if (!path.isEmpty())
        path.replace(
            path.size() - int(qstrlen(".preview.html")), path.size(), QStringLiteral(".thumb.svg"));
    return path;
}

bool CBatchCommand::previewMissing(const Batch_File_struct *file) const
{
    if (options.previewDir.isEmpty()
        || state.resultsOf(file->output).value(QStringLiteral("kind")).toString()
            == QLatin1String("style"))
        return false;
    return !QFileInfo::exists(previewPathFor(file)) || !QFileInfo::exists(thumbnailPathFor(file));
}

void CBatchCommand::takeEarlierPreview(Batch_File_struct *file) const
{
    if (options.previewDir.isEmpty() || file->style)
        return;
    file->preview = previewPathFor(file);
    file->thumbnail = thumbnailPathFor(file);
}

// On the worker's thread: the pictures read the input and the output again
// (the output as it was written), with this run's audit for the losses.
bool CBatchCommand::writePreview(const CSchModusConverter &converter, Batch_File_struct *file) const
{
    if (options.previewDir.isEmpty() || file->style)
        return true;
    // Wide enough to recognise a page, small enough for a row of the report.
    const int thumbnailWidth = 200;
    const QString folder = QFileInfo(previewPathFor(file)).path();
    const QString thumbnail = thumbnailPathFor(file);
    QString page;
    QString error;
    const CRenderCatalogue catalogue(options.libraryPath, options.libraryAddPath);
    if (CPreviewPage::write(
            folder, file->input, file->output, catalogue, converter.audit, &page, &error)
        && CPreviewPage::writeThumbnail(
            file->output, thumbnail, thumbnailWidth, catalogue, converter.audit, &error)) {
        file->preview = page;
        file->thumbnail = thumbnail;
        return true;
    }
    file->reason = tr("the preview cannot be made: %1").arg(error);
    return false;
}

bool CBatchCommand::writeAudit(const CSchModusConverter &converter, Batch_File_struct *file) const
{
    const QString path = auditPathFor(file->output);
    if (path.isEmpty())
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    QString reason;
    if (!QDir().mkpath(folder))
        reason = tr("cannot create the folder %1").arg(folder);
    else if (CConvertUtils::saveFileAtomically(path, converter.audit->toJson(), &reason)
        == CConvertUtils::SaveResult::Saved)
        return true;
    file->reason = tr("the audit %1 cannot be written: %2").arg(path, reason);
    return false;
}

void CBatchCommand::keepDiagnostics(CSchModusConverter &converter, Batch_File_struct *file)
{
    CConvertDiagnostika *diagnostika = converter.diagnostika;
    file->types.clear();
    file->errors.clear();
    if (const Diagnostika_Scheme_struct *scheme
        = diagnostika->getSchemeByIndex(diagnostika->currentScheme)) {
        file->counts.objectCount = scheme->objectCount;
        file->counts.knownTypeCount = scheme->knownTypeCount;
        file->counts.typeCount = scheme->typeCount;
        for (const Diagnostika_Type_struct *type : scheme->types)
            file->types.append(*type);
    }
    const int errorCount = diagnostika->getNumberOfErrors();
    for (int i = 0; i < errorCount; ++i)
        file->errors.append(*diagnostika->getErrorByIndex(i));
}

// ---------------------------------------------------------------- summary

// The files that lost objects and those with document errors, this run's
// and those recorded for the skipped files, and the losses across them.
void CBatchCommand::printLosses() const
{
    const CBatchReport::Totals totals = report.totals();
    Loss_Summary_struct all;
    QHash<QString, int> reasonAt;
    QHash<int, int> typeAt;
    QStringList lossLines;
    QStringList errorLines;
    int errorCount = 0;
    for (int i = 0; i < report.fileCount(); ++i) {
        const Batch_File_struct *file = report.fileAt(i);
        const QString mark = file->fromRecord ? tr(" [skipped (up to date)]") : QString();
        if (file->hasLosses()) {
            lossLines << QStringLiteral("  %1: %2%3")
                             .arg(file->input, CLossSummary::lostText(file->loss), mark);
            all.lost += file->loss.lost;
            for (const auto &reason : file->loss.byReason) {
                const auto at = reasonAt.constFind(reason.first);
                if (at == reasonAt.constEnd()) {
                    reasonAt.insert(reason.first, all.byReason.size());
                    all.byReason.append(reason);
                } else {
                    all.byReason[at.value()].second += reason.second;
                }
            }
            for (const auto &type : file->loss.byUnknownType) {
                const auto at = typeAt.constFind(type.first);
                if (at == typeAt.constEnd()) {
                    typeAt.insert(type.first, all.byUnknownType.size());
                    all.byUnknownType.append(type);
                } else {
                    all.byUnknownType[at.value()].second += type.second;
                }
            }
        }
        if (!file->errors.isEmpty() && file->effectiveResult() == Batch_File_struct::Converted) {
            errorCount += file->errors.size();
            errorLines << QStringLiteral("  %1: %2 (%3)%4")
                              .arg(file->input)
                              .arg(file->errors.size())
                              .arg(file->errors.first().message.simplified(), mark);
        }
    }
    if (lossLines.isEmpty()) {
        print(stdout, tr("Converted with losses: none"));
    } else {
        print(stdout,
            tr("Converted with losses: %1 of %2 files; lost: %3")
                .arg(totals.withLosses)
                .arg(report.fileCount())
                .arg(CLossSummary::lostText(all)));
        for (const QString &line : qAsConst(lossLines))
            print(stdout, line);
    }
    if (errorLines.isEmpty()) {
        print(stdout, tr("Document errors: none"));
    } else {
        print(stdout,
            tr("Document errors: %1, in %2 of %3 files")
                .arg(errorCount)
                .arg(totals.withErrors)
                .arg(report.fileCount()));
        for (const QString &line : qAsConst(errorLines))
            print(stdout, line);
    }
}

void CBatchCommand::printSummary(bool reportWritten)
{
    const int converted = report.countResult(Batch_File_struct::Converted);
    const int skipped = report.countResult(Batch_File_struct::Skipped);
    const int failed = report.countResult(Batch_File_struct::Failed);
    const int pending = report.countResult(Batch_File_struct::Pending);
    print(stdout,
        tr("Converted: %1, skipped: %2, failed: %3 (%4 files)")
            .arg(converted)
            .arg(skipped)
            .arg(failed)
            .arg(report.fileCount()));
    if (failed > 0) {
        print(stdout, tr("Failed:"));
        for (int i = 0; i < report.fileCount(); ++i) {
            const Batch_File_struct *file = report.fileAt(i);
            if (file->result == Batch_File_struct::Failed)
                print(
                    stdout, QStringLiteral("  %1: %2").arg(file->input, file->reason.simplified()));
        }
    }
    printLosses();
    QStringList warnings;
    for (int i = 0; i < report.fileCount(); ++i) {
        const Batch_File_struct *file = report.fileAt(i);
        if (!file->warning.isEmpty())
            warnings << QStringLiteral("  %1: %2").arg(file->input, file->warning);
    }
    if (!warnings.isEmpty()) {
        print(stdout, tr("Warnings:"));
        for (const QString &line : qAsConst(warnings))
            print(stdout, line);
    }
    const int unknownCount = report.getNumberOfUnknownTypes();
    if (unknownCount == 0) {
        print(stdout, tr("Unknown types in the converted files: none"));
    } else {
        print(stdout,
            tr("Unknown types in the converted files: %1 (their objects are missing from the "
               "outputs)")
                .arg(unknownCount));
        for (int i = 0; i < unknownCount; ++i) {
            const Diagnostika_UnknownType_struct *unknown = report.getUnknownTypeByIndex(i);
            print(stdout,
                tr("  typ %1  schemes: %2  objects: %3")
                    .arg(unknown->modusIndex, 5)
                    .arg(unknown->schemeCount, 4)
                    .arg(report.unknownObjects(unknown), 6));
        }
    }
    if (report.interrupted)
        print(stdout,
            tr("Interrupted: %1 files not started; run the same command again to "
               "convert them (the files done are skipped).")
                .arg(pending));
    print(stdout, tr("Catalogue: %1").arg(report.catalogue));
    print(stdout, tr("Time: %1 s").arg(QString::asprintf("%.3f", report.seconds)));
    if (!options.reportPath.isEmpty() && reportWritten)
        print(stdout,
            tr("Report: %1, %2")
                .arg(CBatchReport::htmlPath(options.reportPath),
                    CBatchReport::jsonPath(options.reportPath)));
}
