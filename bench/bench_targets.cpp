// The conversion's targets as ratios, each against a floor measured in the
// same run, so that any machine can check them:
//
//   bench_targets [--million] [--runs N]
//
// For generated schemes of 10,000, 100,000 and 191,996 objects (and
// 1,000,000 with --million, which takes a few minutes and about 4 GB) it
// runs `modus2sivra convert` as a process of its own, the best of as many
// runs as fit in about 1.5 s (at least N, default 3: one run of 10,000
// objects takes a tenth of a second, and a single noisy moment on a shared
// machine must not decide its row), and reads the child's peak resident
// size from wait4. The lean floor is pugixml parsing the same input and
// saving it to memory, in this process, the best of N runs after one that
// warms the heap. Printed per scheme: the time of the process, per object,
// its peak memory against the input's size, the time against the floor, the
// number of runs, and the time per object net of the fixed cost of a process
// (the best run on a scheme of 10 objects: loading, the catalogue, the
// output's sync, the exit); then each target with its measured value. The
// targets judge the whole process; the net figure shows what the objects
// themselves cost.
#include "SyntheticSchemeWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#ifdef MODUS2SIVRA_LEAN_FLOOR
#include <pugixml.hpp>
#endif

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const int floorObjects = 191996;
const double timeTarget = 8.0; // whole process ÷ lean floor
const double memoryTarget = 14.0; // peak ÷ input size
const double millionMemoryTarget = 4.0 * 1024 * 1024 * 1024; // bytes
const double perObjectSpread = 1.2; // slowest ÷ fastest time per object
const double seriesBudget = 1.5; // seconds of runs per scheme, beyond the minimum
const int maximumRuns = 1000;
const int fixedCostObjects = 10; // the scheme whose run stands for a process's fixed cost

struct Options
{
    bool million = false;
    int runs = 3;
};

struct Row
{
    int objects = 0;
    qint64 inputBytes = 0;
    double seconds = 0; // best run of the process
    qint64 peakBytes = 0; // the largest peak of those runs
    int runs = 0;
    double floorSeconds = -1; // negative when there is no floor
};

// The best of a series of runs of the tool on one input.
struct Series
{
    double seconds = 1e30;
    qint64 peakBytes = 0;
    int runs = 0;
};

struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    qint64 peakBytes = 0;
};

// Runs the command-line tool on input with its output discarded, timing it
// and taking its peak resident size from the kernel's accounting.
ChildRun runConversion(const QString &input, const QString &output)
{
    const QByteArray in = input.toLocal8Bit();
    const QByteArray out = output.toLocal8Bit();
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        execl(MODUS2SIVRA_CLI, MODUS2SIVRA_CLI, "convert", in.constData(), "-o", out.constData(),
            static_cast<char *>(nullptr));
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    struct rusage usage
    {
    };
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakBytes = qint64(usage.ru_maxrss) * 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

#ifdef MODUS2SIVRA_LEAN_FLOOR
struct StringWriter : pugi::xml_writer
{
    void write(const void *data, size_t size) override
    {
        text.append(static_cast<const char *>(data), size);
    }
    std::string text;
};

// pugixml parsing the file and saving the tree again: what reading and
// writing a document of this size costs at least with a lean tree.
double leanFloorSeconds(const QString &input)
{
    const Clock::time_point start = Clock::now();
    pugi::xml_document document;
    if (!document.load_file(input.toLocal8Bit().constData())) {
        std::fprintf(stderr, "bench_targets: pugixml cannot parse %s\n", qPrintable(input));
        std::exit(1);
    }
    StringWriter writer;
    document.save(writer, "    ");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (writer.text.empty())
        std::exit(1);
    return seconds;
}
#endif

QString writeScheme(const QTemporaryDir &dir, int objects, qint64 *bytes)
{
    QByteArray text;
    SyntheticSchemeWriter(&text).write(objects);
    QString path = dir.filePath(QStringLiteral("scheme-%1.xml").arg(objects));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        std::fprintf(stderr, "bench_targets: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    *bytes = text.size();
    return path;
}

// At least `minimumRuns` runs, then more while another run of the average
// length still fits in the budget, as benchmark libraries choose their
// repetitions: short runs are repeated often enough for their best to mean
// something, long ones are not drawn out.
Series runSeries(const QString &input, const QString &output, int minimumRuns)
{
    Series series;
    double spent = 0;
    while (series.runs < minimumRuns
        || (series.runs < maximumRuns && spent + spent / series.runs <= seriesBudget)) {
        const ChildRun run = runConversion(input, output);
        if (!run.ok) {
            std::fprintf(stderr, "bench_targets: modus2sivra failed on %s\n", qPrintable(input));
            std::exit(1);
        }
        series.seconds = std::min(series.seconds, run.seconds);
        series.peakBytes = std::max(series.peakBytes, run.peakBytes);
        spent += run.seconds;
        ++series.runs;
    }
    return series;
}

// What a process costs whatever its input: a conversion of a scheme of a
// few objects.
Series measureFixedCost(const QTemporaryDir &dir, const Options &options)
{
    qint64 bytes = 0;
    const QString input = writeScheme(dir, fixedCostObjects, &bytes);
    const QString output = dir.filePath(QStringLiteral("out-%1.xml").arg(fixedCostObjects));
    const Series series = runSeries(input, output, options.runs);
    QFile::remove(input);
    QFile::remove(output);
    return series;
}

Row measure(const QTemporaryDir &dir, int objects, const Options &options)
{
    Row row;
    row.objects = objects;
    const QString input = writeScheme(dir, objects, &row.inputBytes);
    const QString output = dir.filePath(QStringLiteral("out-%1.xml").arg(objects));
    const Series series = runSeries(input, output, options.runs);
    row.seconds = series.seconds;
    row.peakBytes = series.peakBytes;
    row.runs = series.runs;
#ifdef MODUS2SIVRA_LEAN_FLOOR
    // A first run warms the heap, as the iterations of bench_dom's
    // BM_LeanFloor do; the floor is the best of the runs after it.
    leanFloorSeconds(input);
    row.floorSeconds = 1e30;
    for (int i = 0; i < options.runs; ++i)
        row.floorSeconds = std::min(row.floorSeconds, leanFloorSeconds(input));
#endif
    QFile::remove(input);
    QFile::remove(output);
    return row;
}

double microsPerObject(const Row &row)
{
    return row.seconds * 1e6 / row.objects;
}

// The time per object without the fixed cost of a process.
double netMicrosPerObject(const Row &row, double fixedSeconds)
{
    return (row.seconds - fixedSeconds) * 1e6 / row.objects;
}

void printRow(const Row &row, double fixedSeconds)
{
    std::printf("%9d  %8.1f  %9.3f  %7.2f  %8.0f  %6.1f", row.objects, double(row.inputBytes) / 1e6,
        row.seconds, microsPerObject(row), double(row.peakBytes) / 1048576.0,
        double(row.peakBytes) / double(row.inputBytes));
    if (row.floorSeconds > 0)
        std::printf("  %8.1f  %6.1f", row.floorSeconds * 1000, row.seconds / row.floorSeconds);
    else
        std::printf("  %8s  %6s", "-", "-");
    std::printf("  %5d  %10.2f\n", row.runs, netMicrosPerObject(row, fixedSeconds));
}

void printTarget(const char *what, double measured, double limit, const char *unit)
{
    std::printf("  %-46s %9.2f%s (<= %.2f%s)  %s\n", what, measured, unit, limit, unit,
        measured <= limit ? "met" : "NOT MET");
}

void printTargets(const QVector<Row> &rows, double fixedSeconds)
{
    std::printf("\ntargets\n");
    double fastest = 1e30;
    double slowest = 0;
    double fastestNet = 1e30;
    double slowestNet = 0;
    for (const Row &row : rows) {
        fastest = std::min(fastest, microsPerObject(row));
        slowest = std::max(slowest, microsPerObject(row));
        fastestNet = std::min(fastestNet, netMicrosPerObject(row, fixedSeconds));
        slowestNet = std::max(slowestNet, netMicrosPerObject(row, fixedSeconds));
        if (row.objects == floorObjects) {
            if (row.floorSeconds > 0)
                printTarget("process time / lean floor, 191,996 objects",
                    row.seconds / row.floorSeconds, timeTarget, " x");
            else
                std::printf("  process time / lean floor: pugixml not installed, no floor\n");
            printTarget("peak memory / input size, 191,996 objects",
                double(row.peakBytes) / double(row.inputBytes), memoryTarget, " x");
        }
        if (row.objects == 1000000)
            printTarget("peak memory, 1,000,000 objects", double(row.peakBytes) / 1073741824.0,
                millionMemoryTarget / 1073741824.0, " GiB");
    }
    printTarget(rows.size() > 3 ? "time per object, slowest / fastest, 10^4..10^6"
                                : "time per object, slowest / fastest, 10^4..191,996",
        slowest / fastest, perObjectSpread, " x");
    std::printf("  %-46s %9.2f x (informational)\n",
        "  the same net of the fixed cost of a process", slowestNet / fastestNet);
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--million") == 0) {
            options.million = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_targets [--million] [--runs N]\n");
            std::exit(64);
        }
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_targets: no temporary folder\n");
        return 1;
    }
    QVector<int> sizes {10000, 100000, floorObjects};
    if (options.million)
        sizes << 1000000;
    std::printf("modus2sivra convert, one process per run, best of %d\n", options.runs);
    std::printf("  (at least; as many runs as fit in %.1f s per scheme, the number in \"runs\")\n",
        seriesBudget);
    const Series fixedCost = measureFixedCost(dir, options);
    std::printf("fixed cost of a process (the scheme generated for %d objects, the smallest it "
                "writes): %.1f ms, best of %d runs\n",
        fixedCostObjects, fixedCost.seconds * 1000, fixedCost.runs);
    std::printf("%9s  %8s  %9s  %7s  %8s  %6s  %8s  %6s  %5s  %10s\n", "objects", "input MB",
        "process s", "us/obj", "peak MiB", "peak/in", "floor ms", "/floor", "runs", "net us/obj");
    QVector<Row> rows;
    for (int objects : sizes) {
        rows << measure(dir, objects, options);
        printRow(rows.last(), fixedCost.seconds);
        std::fflush(stdout);
    }
    printTargets(rows, fixedCost.seconds);
    return 0;
}
