// The cost of the DOM under a conversion. On generated Modus schemes of
// 10,000, 100,000 and 1,000,000 objects and one of about 50 MB, each with
// the mix of a real scheme (see SyntheticSchemeWriter.h), it measures:
//   Convert      CSchModusConverter::convertFile;
//   QtDomFloor   QDomDocument::setContent of the input plus QDomNode::save
//                of a document as large as the output: what any conversion
//                through Qt's DOM costs at least;
//   FastDomFloor the same with CModusDomReader and CDomTextWriter;
//   LeanFloor    pugixml parsing and saving the input: the floor of any
//                conversion through a lean tree;
// and, on 10,000, 100,000 and 191,996 objects, the lean trees of src/xml:
//   TokenizeQtStream / TokenizeExpat  the input read into a lean input
//                tree by QXmlStreamReader and by bare expat (tree_MiB: the
//                tree);
//   ReadLean     the same by CXmlReader (expat with every check of the
//                converter's reader);
//   OutputLean / OutputQtDom  a tree of the output's shape built and
//                written, as a lean tree with CXmlWriter and as a
//                QDomDocument with CDomTextWriter, into a QByteArray;
//   OutputLeanToFile  the lean tree written as the converter saves it,
//                straight to a file;
// each with the peak memory it adds (peak_MiB, measured in a child process
// that does the work once), the time per object (items_per_second) and,
// for these three, the time of one run in a child whose heap starts out
// trimmed (fresh_s), close to what a process of its own takes.
//
//   bench_dom [--benchmark_filter=...] [--benchmark_format=json] ...
//
// Built with Google Benchmark: find_package(benchmark), link
// benchmark::benchmark and define MODUS2SIVRA_GOOGLE_BENCHMARK; without it
// the program only says so. The lean-tree figures need pugixml and expat as
// well (MODUS2SIVRA_LEAN_TREES); without them they are left out.
#ifdef MODUS2SIVRA_GOOGLE_BENCHMARK

#include "BenchMemory.h"
#include "CConvertDiagnostika.h"
#include "CConvertUtils.h"
#include "CDomTextWriter.h"
#include "CModusDomReader.h"
#include "CSchModusConverter.h"
#include "SyntheticSchemeWriter.h"

#ifdef MODUS2SIVRA_LEAN_TREES
#include "CXmlDocument.h"
#include "CXmlReader.h"
#include "CXmlStreamTokenizer.h"
#include "CXmlTreeBuilder.h"
#include "CXmlWriter.h"
#include "ExpatTreeTokenizer.h"

#include <pugixml.hpp>

#include <string>
#endif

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

#ifdef MODUS2SIVRA_LEAN_TREES

// ------------------------------------------------------------ lean trees

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

struct StringWriter : pugi::xml_writer
{
    void write(const void *data, size_t size) override
    {
        text.append(static_cast<const char *>(data), size);
    }
    std::string text;
};

// The lean floor: pugixml parses the input and saves it again.
void leanFloorOnce(const Scheme &s)
{
    pugi::xml_document document;
    if (!document.load_file(qPrintable(s.input)))
        qFatal("pugixml cannot parse %s", qPrintable(s.input));
    StringWriter writer;
    document.save(writer, "    ");
    benchmark::DoNotOptimize(writer.text.size());
}

void BM_LeanFloor(benchmark::State &state)
{
    const Scheme &s = scheme(int(state.range(0)));
    for (auto _ : state)
        leanFloorOnce(s);
    report(state, s, peakMiB([&s]() { leanFloorOnce(s); }),
        freshSeconds([&s]() { leanFloorOnce(s); }));
}

// The input file read into a lean input tree by a tokenizer; returns the
// bytes the tree holds.
template<typename Tokenizer> qint64 leanInputOnce(const Scheme &s)
{
    const QByteArray bytes = fileBytes(s.input);
    CXmlDocument document;
    CXmlTreeBuilder builder(&document);
    Tokenizer tokenizer;
    if (!tokenizer.read(bytes, &builder))
        qFatal("cannot tokenize %s", qPrintable(s.input));
    benchmark::DoNotOptimize(document.nodeCount());
    return document.memoryBytes();
}

// The input file read into a lean input tree by CXmlReader, from the file
// as the converter opens it, with every limit and check of the reader.
qint64 leanReaderOnce(const Scheme &s)
{
    QFile file(s.input);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot open %s", qPrintable(s.input));
    CXmlDocument document;
    CXmlReader reader;
    QString error;
    if (!reader.read(&file, &document, &error))
        qFatal("CXmlReader cannot read %s: %s", qPrintable(s.input), qPrintable(error));
    benchmark::DoNotOptimize(document.nodeCount());
    return document.memoryBytes();
}

void leanInputBenchmark(benchmark::State &state, qint64 (*once)(const Scheme &))
{
    const Scheme &s = scheme(int(state.range(0)));
    for (auto _ : state)
        once(s);
    const qint64 treeBytes = once(s);
    report(state, s, peakMiB([&s, once]() { once(s); }), freshSeconds([&s, once]() { once(s); }));
    state.counters["tree_MiB"] = double(treeBytes) / 1048576.0;
}

void BM_TokenizeQtStream(benchmark::State &state)
{
    leanInputBenchmark(state, &leanInputOnce<CXmlStreamTokenizer>);
}

void BM_TokenizeExpat(benchmark::State &state)
{
    leanInputBenchmark(state, &leanInputOnce<ExpatTreeTokenizer>);
}

void BM_ReadLean(benchmark::State &state)
{
    leanInputBenchmark(state, &leanReaderOnce);
}

// A tree of the output's shape, built through the calls the serializers
// make (the same source for QDom and the lean tree): per object an element
// with 16 attributes, a third of them numbers, and a child with three.
template<typename Document> void buildOutputShaped(Document &document, int objects)
{
    auto root = document.createElement(QStringLiteral("Sivra_Document"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("36"));
    document.appendChild(root);
    auto page = document.createElement(QStringLiteral("Page"));
    root.appendChild(page);
    for (int i = 0; i < objects; ++i) {
        auto object = document.createElement(QStringLiteral("Object"));
        object.setAttribute(QStringLiteral("id"), QStringLiteral("{%1}").arg(i));
        object.setAttribute(QStringLiteral("class"), QStringLiteral("Breaker"));
        object.setAttribute(QStringLiteral("x"), QString::number(i % 4000 * 1.5));
        object.setAttribute(QStringLiteral("y"), QString::number(i % 3000 * 0.5));
        object.setAttribute(QStringLiteral("width"), 20);
        object.setAttribute(QStringLiteral("height"), 10);
        object.setAttribute(QStringLiteral("angle"), i % 4 * 90);
        object.setAttribute(QStringLiteral("layer"), QStringLiteral("Switching"));
        object.setAttribute(QStringLiteral("Name"), QStringLiteral("Выключатель %1").arg(i));
        object.setAttribute(QStringLiteral("style"), QStringLiteral("Breaker_On_"));
        object.setAttribute(QStringLiteral("color"), QStringLiteral("rgb(0,0,200)"));
        object.setAttribute(QStringLiteral("lineWidth"), 1);
        object.setAttribute(QStringLiteral("detailLevel"), 0);
        object.setAttribute(QStringLiteral("visible"), QStringLiteral("1"));
        object.setAttribute(QStringLiteral("terminals"), QStringLiteral("%1 %2").arg(i).arg(i + 1));
        object.setAttribute(QStringLiteral("modusTag"), i + 1);
        auto caption = document.createElement(QStringLiteral("Caption"));
        caption.setAttribute(QStringLiteral("text"), QStringLiteral("Q%1").arg(i));
        caption.setAttribute(QStringLiteral("fontFace"), QStringLiteral("Arial"));
        caption.setAttribute(QStringLiteral("fontSize"), 10);
        object.appendChild(caption);
        page.appendChild(object);
    }
}

void leanOutputOnce(int objects)
{
    CXmlDocument document;
    buildOutputShaped(document, objects);
    QByteArray bytes;
    CXmlWriter().write(document.documentNode(), "UTF-8", &bytes);
    benchmark::DoNotOptimize(bytes.size());
}

// The same tree written the way the converter saves it: straight to a file
// through the buffer of CXmlTextOutput, never held whole.
void leanOutputToFileOnce(int objects)
{
    CXmlDocument document;
    buildOutputShaped(document, objects);
    const QString path = workDir()->filePath(QStringLiteral("output-lean.xml"));
    const CConvertUtils::SaveResult result
        = CConvertUtils::saveFileAtomically(path, [&document](QIODevice *file) {
              return CXmlWriter().write(document.documentNode(), "UTF-8", file);
          });
    benchmark::DoNotOptimize(result);
}

void domOutputOnce(int objects)
{
    QDomDocument document;
    buildOutputShaped(document, objects);
    QByteArray bytes;
    CDomTextWriter().write(document, "UTF-8", &bytes);
    benchmark::DoNotOptimize(bytes.size());
}

void outputBenchmark(benchmark::State &state, void (*once)(int))
{
    const int objects = int(state.range(0));
    for (auto _ : state)
        once(objects);
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
    state.counters["objects"] = objects;
    state.counters["peak_MiB"] = peakMiB([&]() { once(objects); });
    state.counters["fresh_s"] = freshSeconds([&]() { once(objects); });
}

void BM_OutputLean(benchmark::State &state)
{
    outputBenchmark(state, leanOutputOnce);
}

void BM_OutputLeanToFile(benchmark::State &state)
{
    outputBenchmark(state, leanOutputToFileOnce);
}

void BM_OutputQtDom(benchmark::State &state)
{
    outputBenchmark(state, domOutputOnce);
}

void leanSizes(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2)->MinTime(1.0);
    b->Arg(10000)->Arg(100000)->Arg(191996);
}

BENCHMARK(BM_LeanFloor)->Apply(leanSizes);
BENCHMARK(BM_TokenizeQtStream)->Apply(leanSizes);
BENCHMARK(BM_TokenizeExpat)->Apply(leanSizes);
BENCHMARK(BM_ReadLean)->Apply(leanSizes);
BENCHMARK(BM_OutputLean)->Apply(leanSizes);
BENCHMARK(BM_OutputLeanToFile)->Apply(leanSizes);
BENCHMARK(BM_OutputQtDom)->Apply(leanSizes);

#endif // MODUS2SIVRA_LEAN_TREES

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
