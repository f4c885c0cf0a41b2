// The conversion's targets as ratios, each against a floor measured in the
// same run, so that any machine can check them:
//
//   bench_targets [--million] [--runs N]
//
// For generated schemes of 10,000, 100,000 and 191,996 objects (and
// 1,000,000 with --million, which takes a few minutes and about 4 GB) it
// runs `modus2sivra convert` as a process of its own, in N rounds (default
// 3) that each run every scheme in turn, and again while its share of the
// round lasts: the best of as many runs as fit in about 1.5 s per scheme
// (one run of 10,000 objects takes a tenth of a second, and a single noisy
// moment on a shared machine must not decide its row; a machine that is
// slow for seconds at a time slows every row of a round alike). It reads
// the child's peak resident size from wait4. The lean floor is pugixml
// parsing the same input and saving it to memory, in this process, once
// per round after one run that warms the heap. Printed per scheme: the time of the process, per
// object, its peak memory against the input's size, the time against the floor, the number of runs,
// and the time per object net of the fixed cost of a process (the best run on a scheme of 10
// objects: loading, the catalogue, the output's sync, the exit); then each target with its measured
// value. The targets judge the whole process; the net figure shows what the objects themselves
// cost.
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

// One scheme under measurement: its input, the output its runs overwrite,
// and the best of its runs so far.
struct Scheme
{
    Row row;
    QString input;
    QString output;
};

Scheme prepareScheme(const QTemporaryDir &dir, int objects)
{
    Scheme scheme;
    scheme.row.objects = objects;
    scheme.row.seconds = 1e30;
    scheme.input = writeScheme(dir, objects, &scheme.row.inputBytes);
    scheme.output = dir.filePath(QStringLiteral("out-%1.xml").arg(objects));
#ifdef MODUS2SIVRA_LEAN_FLOOR
    if (objects != fixedCostObjects) {
        // A first run warms the heap, as the iterations of bench_dom's
        // BM_LeanFloor do; the floor is the best of the runs after it.
        leanFloorSeconds(scheme.input);
        scheme.row.floorSeconds = 1e30;
    }
#endif
    return scheme;
}

// The scheme's share of one round: one run, then more while another run of
// the average length still fits in `budget`, as benchmark libraries choose
// their repetitions (short runs are repeated often enough for their best
// to mean something, long ones are not drawn out); and one run of the floor.
void runShare(Scheme *scheme, double budget)
{
    Row &row = scheme->row;
    double spent = 0;
    int runs = 0;
    do {
        const ChildRun run = runConversion(scheme->input, scheme->output);
        if (!run.ok) {
            std::fprintf(
                stderr, "bench_targets: modus2sivra failed on %s\n", qPrintable(scheme->input));
            std::exit(1);
        }
        row.seconds = std::min(row.seconds, run.seconds);
        row.peakBytes = std::max(row.peakBytes, run.peakBytes);
        spent += run.seconds;
        ++runs;
        ++row.runs;
    } while (row.runs < maximumRuns && spent + spent / runs <= budget);
#ifdef MODUS2SIVRA_LEAN_FLOOR
    if (row.floorSeconds > 0)
        row.floorSeconds = std::min(row.floorSeconds, leanFloorSeconds(scheme->input));
#endif
}

// The runs go round the schemes, each round giving every scheme its share,
// instead of one scheme's runs after the other's: a machine whose speed
// drifts for seconds at a time (a shared or virtual one) then slows every
// row alike, and the ratios between rows stay true.
void measureInRounds(QVector<Scheme> *schemes, const Options &options)
{
    const double share = seriesBudget / options.runs;
    for (int round = 0; round < options.runs; ++round) {
        for (Scheme &scheme : *schemes)
            runShare(&scheme, share);
    }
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
    QVector<int> sizes {fixedCostObjects, 10000, 100000, floorObjects};
    if (options.million)
        sizes << 1000000;
    std::printf("modus2sivra convert, one process per run, best of %d rounds\n", options.runs);
    std::printf("  (each round runs every scheme in turn, and again while its %.2f s of the "
                "round last: about %.1f s per scheme in all; the number of runs in \"runs\")\n",
        seriesBudget / options.runs, seriesBudget);
    QVector<Scheme> schemes;
    for (int objects : sizes)
        schemes << prepareScheme(dir, objects);
    measureInRounds(&schemes, options);
    const Row &fixedCost = schemes.first().row;
    std::printf("fixed cost of a process (the scheme generated for %d objects, the smallest it "
                "writes): %.1f ms, best of %d runs\n",
        fixedCostObjects, fixedCost.seconds * 1000, fixedCost.runs);
    std::printf("%9s  %8s  %9s  %7s  %8s  %6s  %8s  %6s  %5s  %10s\n", "objects", "input MB",
        "process s", "us/obj", "peak MiB", "peak/in", "floor ms", "/floor", "runs", "net us/obj");
    QVector<Row> rows;
    for (const Scheme &scheme : qAsConst(schemes).mid(1)) {
        rows << scheme.row;
        printRow(rows.last(), fixedCost.seconds);
    }
    printTargets(rows, fixedCost.seconds);
    return 0;
}
