// Converts generated schemes of growing size and prints the time per run and
// per object, so that a cost that grows faster than the scheme shows at once.
// Each size is converted again with the conversion audit switched off: the
// difference in processor time is what the audit adds (best of five runs
// each), and the time to write the audit as JSON is shown beside it.
//
//   bench_convert [--mixed] [OBJECTS...]      default: 5000 20000 80000
//
// --mixed converts the schemes of SyntheticSchemeWriter.h (containers,
// composite cells, substation composites, tables) instead.
#include "CConversionAudit.h"
#include "CConvertDiagnostika.h"
#include "CSchModusConverter.h"
#include "SyntheticSchemeWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace {

// A network page: a bus, breakers on it, lines from each breaker to a point,
// texts; every fourth object carries technological data and a caption.
void writeScheme(const QString &path, int objects)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    out.setCodec("UTF-8");
    const int perKind = qMax(1, objects / 4);
    const int pages = qMax(1, objects / 20000);
    int tag = 1;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SDEDocument>\n<Counters lastSTag=\""
        << objects << "\"/>\n<Pages>\n";
    for (int page = 0; page < pages; ++page) {
        const int count = perKind / pages;
        out << "<Page sSize=\"4000 3000\" title=\"Page " << page
            << "\" color=\"16777215\"><SDEObjects>\n";
        out << "<Type typ=\"13\" color=\"255\">\n";
        for (int i = 0; i < count; ++i) {
            out << "<SDE sTag=\"" << tag++ << "\" origin=\"" << (i % 400) * 10 << ' '
                << (i / 400) * 10 << "\" nodes=\"" << 2 * i + 1 << ' ' << 2 * i + 2 << "\"";
            if (i % 4 == 0)
                out << "><Tech DispName=\"Q" << i
                    << "\" closed=\"1\"/><ParamText fPosition=\"RIGHT\" "
                       "fontStyle=\"[BOLD]\" color=\"0\"/></SDE>\n";
            else
                out << "/>\n";
        }
        out << "</Type>\n<Type typ=\"22\" color=\"65280\">\n";
        for (int i = 0; i < count; ++i)
            out << "<SDE sTag=\"" << tag++ << "\" width=\"2\" nodes=\"" << 2 * i + 2 << ' '
                << 2 * i + 3 << "\" points=\"" << (i % 400) * 10 << ' ' << (i / 400) * 10 + 4 << ','
                << (i % 400) * 10 << ' ' << (i / 400) * 10 + 8 << "\"/>\n";
        out << "</Type>\n<Type typ=\"7\">\n";
        for (int i = 0; i < count; ++i)
            out << "<SDE sTag=\"" << tag++ << "\" origin=\"" << (i % 400) * 10 << ' '
                << (i / 400) * 10 + 8 << "\" nodes=\"" << 2 * i + 3 << "\"/>\n";
        out << "</Type>\n<Type typ=\"5\">\n";
        for (int i = 0; i < count; ++i)
            out << "<SDE sTag=\"" << tag++ << "\" origin=\"" << (i % 400) * 10 + 3 << ' '
                << (i / 400) * 10 << "\" inText=\"Label " << i << "\"/>\n";
        out << "</Type>\n</SDEObjects></Page>\n";
    }
    out << "</Pages>\n</SDEDocument>\n";
}

// The processor time of one conversion: other work on a busy machine
// stretches the wall-clock time far more than this.
double timedConversion(CSchModusConverter *converter, const QString &input, const QString &output)
{
    const std::clock_t start = std::clock();
    if (!converter->convertFile(input, output)) {
        std::fprintf(stderr, "conversion failed: %s\n", qPrintable(converter->lastErrorText));
        std::exit(1);
    }
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The fastest of five conversions without and with the audit, taken in
// turn so that a busy machine slows both alike. The converter keeps the
// audit of the last run.
void bestConversions(CSchModusConverter *converter, const QString &input, const QString &output,
    double *withoutAudit, double *withAudit)
{
    for (int run = 0; run < 5; ++run) {
        converter->audit->enabled = false;
        const double without = timedConversion(converter, input, output);
        converter->audit->enabled = true;
        const double with = timedConversion(converter, input, output);
        *withoutAudit = run == 0 ? without : qMin(*withoutAudit, without);
        *withAudit = run == 0 ? with : qMin(*withAudit, with);
    }
}

void writeMixedScheme(const QString &path, int objects)
{
    QByteArray bytes;
    SyntheticSchemeWriter(&bytes).write(objects);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    bool mixed = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--mixed")
            mixed = true;
        else
            sizes << QByteArray(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = {5000, 20000, 80000};

    QTemporaryDir dir;
    std::printf("%10s %10s %12s %14s %12s %10s %10s\n", "objects", "input KiB", "seconds",
        "us per object", "peak RSS MiB", "audit %", "JSON s");
    for (int objects : sizes) {
        const QString input = dir.filePath(QStringLiteral("bench-%1.xml").arg(objects));
        const QString output = input + QStringLiteral(".out");
        if (mixed)
            writeMixedScheme(input, objects);
        else
            writeScheme(input, objects);
        CSchModusConverter converter;
        converter.diagnostika->addScheme(input, 0);
        double withoutAudit = 0;
        double withAudit = 0;
        bestConversions(&converter, input, output, &withoutAudit, &withAudit);
        QElapsedTimer timer;
        timer.start();
        timedConversion(&converter, input, output);
        const double seconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const QByteArray json = converter.audit->toJson();
        const double jsonSeconds = timer.nsecsElapsed() / 1e9;
        if (converter.audit->totals().input < objects / 2 || json.isEmpty()) {
            std::fprintf(stderr, "the audit lists %d objects\n", converter.audit->totals().input);
            return 1;
        }
        std::printf("%10d %10lld %12.3f %14.2f %12.1f %10.1f %10.3f\n", objects,
            QFile(input).size() / 1024, seconds, seconds * 1e6 / objects,
            peakResidentKiB() / 1024.0, (withAudit - withoutAudit) * 100 / withoutAudit,
            jsonSeconds);
    }
    return 0;
}
