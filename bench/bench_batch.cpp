// Throughput of `modus2sivra batch` against the number of workers. Generates
// an archive of synthetic schemes (most of a few hundred to a few thousand
// objects, every tenth a large one), converts it with each -j given, from
// scratch (--force), and prints the wall time, the files and objects per
// second and the speed-up over the first -j. The outputs of every run are
// compared with those of the first: a threaded batch must write the same
// bytes. Then `modus2sivra survey` of the same archive with each -j, as a
// share of the batch's time.
//
// --tool runs another build of the tool on the same archive (an older one,
// to compare; its libraries through LD_LIBRARY_PATH).
//
// --only large|small converts only the large or only the small schemes of
// the same archive, to tell their costs apart.
//
// --rounds N (default 3) runs the list of -j N times in turn and then
// compares the best run of each -j.
//
//   bench_batch [--files N] [--jobs 1,2,4,8] [--keep DIR] [--tool PATH] [--only large|small]
//               [--rounds N]
#include "SyntheticSchemeWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

#ifdef MODUS2SIVRA_CLI

bool isLarge(int i)
{
    return i % 10 == 9;
}

// Objects of the i-th scheme of the archive: sizes spread over a decade,
// every tenth scheme ten times larger, as in a utility's archive where a
// few main substations dwarf the distribution network pages.
int objectsOf(int i)
{
    if (isLarge(i))
        return 20000 + (i * 7919) % 10000;
    return 300 + (i * 1237) % 2700;
}

// --only large|small: the schemes of the archive of that size only, under
// the names they have in the whole archive. Empty: all of them.
QString onlyKind;

bool isWritten(int i)
{
    return onlyKind.isEmpty() || isLarge(i) == (onlyKind == QLatin1String("large"));
}

// The schemes written; returns their objects.
qint64 writeArchive(const QString &dir, int files, int *written)
{
    qint64 objects = 0;
    *written = 0;
    for (int i = 0; i < files; ++i) {
        if (!isWritten(i))
            continue;
        ++*written;
        const QString sub = QStringLiteral("%1/area-%2").arg(dir).arg(i % 7);
        QDir().mkpath(sub);
        QByteArray bytes;
        SyntheticSchemeWriter(&bytes).write(objectsOf(i));
        QFile file(QStringLiteral("%1/scheme-%2.xml").arg(sub).arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        objects += objectsOf(i);
    }
    return objects;
}

// The tool run, MODUS2SIVRA_CLI unless --tool names another.
QString toolPath;

double secondsOf(const timeval &time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// User and system time of the children waited for so far.
QPair<double, double> childCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return {secondsOf(usage.ru_utime), secondsOf(usage.ru_stime)};
}

// Relative path -> SHA-1 of every output under dir.
QHash<QString, QByteArray> digests(const QString &dir)
{
    QHash<QString, QByteArray> result;
    QDirIterator it(dir, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        result.insert(QDir(dir).relativeFilePath(file.fileName()),
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return result;
}

struct Run
{
    int jobs = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double systemSeconds = 0; // of cpuSeconds
};

// One run of the tool with `arguments` and -j `jobs`; it must succeed.
Run runTool(const QStringList &arguments, int jobs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QPair<double, double> cpuBefore = childCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    process.start(toolPath, arguments + QStringList {QStringLiteral("-j"), QString::number(jobs)});
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fputs(process.readAll().constData(), stderr);
        qFatal(
            "%s -j %d failed (exit %d)", qPrintable(arguments.first()), jobs, process.exitCode());
    }
    Run run;
    run.jobs = jobs;
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const QPair<double, double> cpuAfter = childCpuSeconds();
    run.systemSeconds = cpuAfter.second - cpuBefore.second;
    run.cpuSeconds = cpuAfter.first - cpuBefore.first + run.systemSeconds;
    return run;
}

Run runBatch(const QString &input, const QString &output, int jobs)
{
    return runTool(
        {QStringLiteral("batch"), input, QStringLiteral("-d"), output, QStringLiteral("--force"),
            QStringLiteral("--report"), output + QStringLiteral("/report.json")},
        jobs);
}

// The survey of the same archive against its conversion: it reads every
// file once without building a tree and writes nothing.
void compareSurvey(const QString &input, const QList<Run> &batchRuns)
{
    std::printf("%6s %10s %10s %14s\n", "jobs", "survey s", "cpu s", "of the batch");
    for (const Run &batch : batchRuns) {
        const Run survey
            = runTool({QStringLiteral("survey"), input, QStringLiteral("--json")}, batch.jobs);
        std::printf("%6d %10.3f %10.3f %13.1f%%\n", survey.jobs, survey.seconds, survey.cpuSeconds,
            100.0 * survey.seconds / batch.seconds);
    }
}

void printRun(const Run &run, const Run &reference, int files, qint64 objects)
{
    std::printf("%6d %10.2f %10.1f %12.0f %10.2f %10.2f %8.2fx\n", run.jobs, run.seconds,
        files / run.seconds, static_cast<double>(objects) / run.seconds, run.cpuSeconds,
        run.systemSeconds, reference.seconds / run.seconds);
    std::fflush(stdout);
}

// One batch per -j of the list, each checked against the outputs of the
// very first run; the best run per -j is kept in *best.
void runRound(const QString &root, const QString &input, const QList<int> &jobList,
    QHash<QString, QByteArray> *reference, QList<Run> *best, int files, qint64 objects)
{
    QList<Run> round;
    for (int jobs : jobList) {
        const QString output = root + QStringLiteral("/out-j%1").arg(jobs);
        QDir(output).removeRecursively();
        round << runBatch(input, output, jobs);
        QHash<QString, QByteArray> outputs = digests(output);
        outputs.remove(QStringLiteral("report.json"));
        if (reference->isEmpty())
            *reference = outputs;
        else if (outputs != *reference)
            qFatal("batch -j %d wrote other outputs than -j %d", jobs, jobList.first());
        printRun(round.last(), round.first(), files, objects);
        const int at = round.size() - 1;
        if (best->size() <= at)
            best->append(round.last());
        else if (round.last().seconds < best->at(at).seconds)
            (*best)[at] = round.last();
    }
}

// The -j of the list run in turn, round after round: a machine whose speed
// drifts for seconds at a time then slows every -j of a round alike, and
// the best of the rounds compares the -j at their best.
int benchmark(int schemes, const QList<int> &jobList, const QString &keep, int rounds)
{
    QTemporaryDir temporary;
    const QString root = keep.isEmpty() ? temporary.path() : keep;
    const QString input = root + QStringLiteral("/archive");
    QDir(input).removeRecursively();
    int files = 0;
    const qint64 objects = writeArchive(input, schemes, &files);
    std::printf("archive: %d schemes, %lld objects, in %s\n", files, objects, qPrintable(input));
    std::printf("tool: %s\n", qPrintable(toolPath));
    std::printf("%6s %10s %10s %12s %10s %10s %9s\n", "jobs", "seconds", "files/s", "objects/s",
        "cpu s", "of it sys", "speed-up");
    QList<Run> best;
    QHash<QString, QByteArray> reference;
    for (int round = 1; round <= rounds; ++round) {
        if (rounds > 1)
            std::printf("round %d of %d\n", round, rounds);
        runRound(root, input, jobList, &reference, &best, files, objects);
    }
    if (rounds > 1) {
        std::printf("best of %d rounds\n", rounds);
        for (const Run &run : qAsConst(best))
            printRun(run, best.first(), files, objects);
    }
    std::printf("outputs of every run identical: %d files\n", int(reference.size()));
    compareSurvey(input, best);
    return 0;
}

#endif // MODUS2SIVRA_CLI

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifdef MODUS2SIVRA_CLI
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"),
        QStringLiteral("Schemes in the archive."), QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"),
        QStringLiteral("Worker counts to compare, the first is the reference."),
        QStringLiteral("LIST"), QStringLiteral("1,4"));
    const QCommandLineOption keepOption(QStringLiteral("keep"),
        QStringLiteral("Generate into DIR and keep it."), QStringLiteral("DIR"));
    const QCommandLineOption toolOption(QStringLiteral("tool"),
        QStringLiteral("Run the modus2sivra at PATH instead of this build's."),
        QStringLiteral("PATH"), QStringLiteral(MODUS2SIVRA_CLI));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
        QStringLiteral("Only the large (every tenth) or the small schemes of the archive."),
        QStringLiteral("large|small"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
        QStringLiteral("Rounds over the worker counts; the best of each is compared."),
        QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions({filesOption, jobsOption, keepOption, toolOption, onlyOption, roundsOption});
    parser.process(app);
    toolPath = parser.value(toolOption);
    onlyKind = parser.value(onlyOption);
    if (!onlyKind.isEmpty() && onlyKind != QLatin1String("large")
        && onlyKind != QLatin1String("small"))
        qFatal("--only takes large or small");
    QList<int> jobList;
    for (const QString &jobs : parser.value(jobsOption).split(QLatin1Char(',')))
        jobList << qMax(1, jobs.toInt());
    return benchmark(qMax(1, parser.value(filesOption).toInt()), jobList, parser.value(keepOption),
        qMax(1, parser.value(roundsOption).toInt()));
#else
    std::fprintf(stderr, "bench_batch needs the modus2sivra tool (MODUS2SIVRA_BUILD_TOOLS)\n");
    return 0;
#endif
}
