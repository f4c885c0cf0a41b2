// The cost of the DOM under a conversion. On generated Modus schemes of
// 10,000, 100,000 and 1,000,000 objects and one of about 50 MB, each with
// the mix of a real scheme (see SyntheticSchemeWriter.h), it measures:
//   Convert      CSchModusConverter::convertFile;
//   QtDomFloor   QDomDocument::setContent of the input plus QDomNode::save
//                of a document as large as the output: what any conversion
//                through Qt's DOM costs at least;
//   FastDomFloor the same with CModusDomReader and CDomTextWriter;
// each with the peak memory it adds (peak_MiB, measured in a child process
// that does the work once), the time per object (items_per_second) and,
// for these three, the time of one run in a child whose heap starts out
// trimmed (fresh_s), close to what a process of its own takes.
//
//   bench_dom [--benchmark_filter=...] [--benchmark_format=json] ...
//
// Built with Google Benchmark: find_package(benchmark), link
// benchmark::benchmark and define MODUS2SIVRA_GOOGLE_BENCHMARK; without it
// the program only says so.
#ifdef MODUS2SIVRA_GOOGLE_BENCHMARK

#include "BenchMemory.h"
#include "CConvertDiagnostika.h"
#include "CDomTextWriter.h"
#include "CModusDomReader.h"
#include "CSchModusConverter.h"
#include "SyntheticSchemeWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using BenchMemory::freshSeconds;
using BenchMemory::peakMiB;

// --------------------------------------------------------------- fixtures

struct Scheme
{
    QString input;
    QString output; // a conversion of input
    qint64 objects = 0;
    qint64 inputBytes = 0;
};

QTemporaryDir *workDir()
{
    static QTemporaryDir dir;
    return &dir;
}

// Sizes: objects per scheme, 0 for "about 50 MB".
const Scheme &scheme(int objects)
{
    static QHash<int, Scheme> schemes;
    auto found = schemes.find(objects);
    if (found != schemes.end())
        return *found;
    Scheme s;
    QByteArray bytes;
    int count = objects;
    if (objects == 0) {
        // About 50 MB: scale from a small scheme.
        SyntheticSchemeWriter(&bytes).write(10000);
        count = int(10000LL * 50 * 1000 * 1000 / bytes.size());
        bytes.clear();
    }
    bytes.reserve(int(qMin<qint64>(qint64(count) * 420, 1800000000)));
    SyntheticSchemeWriter(&bytes).write(count);
    s.objects = count;
    s.inputBytes = bytes.size();
    s.input = workDir()->filePath(QStringLiteral("scheme-%1.xml").arg(objects));
    s.output = s.input + QStringLiteral(".sivra.xml");
    QFile file(s.input);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(s.input));
    file.close();
    CSchModusConverter converter;
    converter.diagnostika->addScheme(s.input, 0);
    if (!converter.convertFile(s.input, s.output))
        qFatal("conversion failed: %s", qPrintable(converter.lastErrorText));
    return *schemes.insert(objects, s);
}

QDomDocument parseWithQt(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QDomDocument document;
    if (!document.setContent(&file, true))
        qFatal("cannot parse %s", qPrintable(path));
    return document;
}

// The output document, parsed once per size and kept: the floors save it.
const QDomDocument &outputDocument(int objects)
{
    static QHash<int, QDomDocument> documents;
    auto found = documents.find(objects);
    if (found != documents.end())
        return *found;
    return *documents.insert(objects, parseWithQt(scheme(objects).output));
}

QByteArray saveWithQt(const QDomNode &node)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    node.save(stream, 4, QDomNode::EncodingFromDocument);
    stream.flush();
    return bytes;
}

void report(benchmark::State &state, const Scheme &s, double peak, double fresh = 0)
{
    if (fresh > 0)
        state.counters["fresh_s"] = fresh;
    state.SetItemsProcessed(int64_t(state.iterations()) * s.objects);
    state.SetBytesProcessed(int64_t(state.iterations()) * s.inputBytes);
    state.counters["objects"] = double(s.objects);
    state.counters["input_MB"] = s.inputBytes / 1e6;
    state.counters["peak_MiB"] = peak;
}

// --------------------------------------------------------------- benchmarks

void convertOnce(const Scheme &s)
{
    CSchModusConverter converter;
    converter.diagnostika->addScheme(s.input, 0);
    if (!converter.convertFile(s.input, s.output + QStringLiteral(".bench")))
        qFatal("conversion failed");
}

void qtFloorOnce(const Scheme &s, const QDomDocument &output)
{
    {
        QDomDocument input = parseWithQt(s.input);
        benchmark::DoNotOptimize(input);
    }
    const QByteArray bytes = saveWithQt(output);
    benchmark::DoNotOptimize(bytes.size());
}

// Read as the converter reads its input: with line numbers.
void readWithReader(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QDomDocument input;
    CModusDomReader reader;
    reader.setRecordLineNumbers(true);
    if (!reader.read(&file, &input))
        qFatal("cannot read %s", qPrintable(path));
    benchmark::DoNotOptimize(input);
}

void fastFloorOnce(const Scheme &s, const QDomDocument &output)
{
    readWithReader(s.input);
    QByteArray bytes;
    CDomTextWriter().write(output, "UTF-8", &bytes);
    benchmark::DoNotOptimize(bytes.size());
}

void BM_Convert(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    for (auto _ : state)
        convertOnce(s);
    report(state, s, peakMiB([&s]() { convertOnce(s); }), freshSeconds([&s]() { convertOnce(s); }));
}

void BM_QtDomFloor(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    const QDomDocument &output = outputDocument(int(state.range(0)));
    for (auto _ : state)
        qtFloorOnce(s, output);
    // The memory of the floor: the input tree, then (after it is released,
    // as a conversion releases it) the output tree and its text.
    report(state, s, peakMiB([&s]() {
        parseWithQt(s.input);
        benchmark::DoNotOptimize(saveWithQt(parseWithQt(s.output)).size());
    }),
        freshSeconds([&]() { qtFloorOnce(s, output); }));
}

void BM_FastDomFloor(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    const QDomDocument &output = outputDocument(int(state.range(0)));
    for (auto _ : state)
        fastFloorOnce(s, output);
    report(state, s, peakMiB([&s]() {
        readWithReader(s.input);
        QByteArray bytes;
        CDomTextWriter().write(parseWithQt(s.output), "UTF-8", &bytes);
        benchmark::DoNotOptimize(bytes.size());
    }),
        freshSeconds([&]() { fastFloorOnce(s, output); }));
}

// Reading alone: setContent against the reader, and a bare stream pass.
void BM_QtSetContent(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    for (auto _ : state) {
        QDomDocument document = parseWithQt(s.input);
        benchmark::DoNotOptimize(document);
    }
    report(state, s, peakMiB([&s]() { parseWithQt(s.input); }));
}

void BM_ReaderRead(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    for (auto _ : state)
        readWithReader(s.input);
    report(state, s, peakMiB([&s]() { readWithReader(s.input); }));
}

void BM_StreamPass(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    for (auto _ : state) {
        QFile file(s.input);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QXmlStreamReader reader(&file);
        qint64 tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    report(state, s, 0);
}

// Writing alone: save against the writer, on the output document.
void BM_QtSave(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    const QDomDocument &output = outputDocument(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(saveWithQt(output).size());
    report(state, s, peakMiB([&]() { saveWithQt(output); }));
}

void BM_WriterWrite(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    const QDomDocument &output = outputDocument(int(state.range(0)));
    auto once = [&]() {
        QByteArray bytes;
        CDomTextWriter().write(output, "UTF-8", &bytes);
        benchmark::DoNotOptimize(bytes.size());
    };
    for (auto _ : state)
        once();
    report(state, s, peakMiB(once));
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2)->MinTime(1.0);
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(0);
}

BENCHMARK(BM_Convert)->Apply(sizes);
BENCHMARK(BM_QtDomFloor)->Apply(sizes);
BENCHMARK(BM_FastDomFloor)->Apply(sizes);
BENCHMARK(BM_QtSetContent)->Apply(sizes);
BENCHMARK(BM_ReaderRead)->Apply(sizes);
BENCHMARK(BM_StreamPass)->Apply(sizes);
BENCHMARK(BM_QtSave)->Apply(sizes);
BENCHMARK(BM_WriterWrite)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else // MODUS2SIVRA_GOOGLE_BENCHMARK

#include <cstdio>

int main()
{
    std::fprintf(stderr, "bench_dom was built without Google Benchmark\n");
    return 0;
}

#endif // MODUS2SIVRA_GOOGLE_BENCHMARK
