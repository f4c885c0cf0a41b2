// The cost of the DOM under a conversion. On generated Modus schemes of
// 10,000, 100,000 and 1,000,000 objects and one of about 50 MB, each with
// the mix of a real scheme (buses, breakers and disconnectors with
// technological data and captions, lines with points and line styles,
// connection points, texts, symbols, a container per page, a table per page,
// style tables), it measures:
//   Convert      CSchModusConverter::convertFile;
//   QtDomFloor   QDomDocument::setContent of the input plus QDomNode::save
//                of a document as large as the output: what any conversion
//                through Qt's DOM costs at least;
//   FastDomFloor the same with CModusDomReader and CDomTextWriter;
// each with the peak memory it adds (peak_MiB, measured in a child process
// that does the work once) and the time per object (items_per_second).
//
//   bench_dom [--benchmark_filter=...] [--benchmark_format=json] ...
//
// Built with Google Benchmark: find_package(benchmark), link
// benchmark::benchmark and define MODUS2SIVRA_GOOGLE_BENCHMARK; without it
// the program only says so.
#ifdef MODUS2SIVRA_GOOGLE_BENCHMARK

#include "CConvertDiagnostika.h"
#include "CDomTextWriter.h"
#include "CModusDomReader.h"
#include "CSchModusConverter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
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

// ------------------------------------------------------------- generator

class SchemeWriter
{
public:
    explicit SchemeWriter(QByteArray *out) : out(out) { }

    void write(int objects);

private:
    void styles();
    void page(int index, int objects);
    void buses(int count);
    void points(int count);
    void breakers(int count);
    void disconnectors(int count);
    void lines(int count);
    void texts(int count);
    void symbols(int count);
    void container();
    void table();
    void open(int typ, const char *attributes);
    void close() { *out += "        </Type>\n"; }
    QByteArray xy(int i, int dy = 0) const
    {
        return QByteArray::number(20 + (i % 300) * 12) + ' '
            + QByteArray::number(20 + (i / 300) * 12 + dy);
    }
    QByteArray tag() { return QByteArray::number(++lastTag); }

    QByteArray *out;
    int lastTag = 0;
    int node = 0;
};

void SchemeWriter::write(int objects)
{
    const int pages = qMax(1, objects / 50000);
    *out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SDEDocument>\n";
    *out += "  <Counters lastSTag=\"" + QByteArray::number(objects + 64 * pages) + "\"/>\n";
    *out += "  <DetailLevels>\n"
            "    <Level name=\"Общий вид\" value=\"0\" comment=\"\" scale=\"1\" visible=\"1\"/>\n"
            "    <Level name=\"Подробно\" value=\"1\" comment=\"\" scale=\"2\"/>\n"
            "  </DetailLevels>\n";
    styles();
    *out += "  <Pages>\n";
    for (int p = 0; p < pages; ++p)
        page(p, objects / pages);
    *out += "  </Pages>\n</SDEDocument>\n";
}

void SchemeWriter::styles()
{
    *out += "  <Styles>\n    <Colors>\n"
            "      <Color name=\"110kV\" parentName=\"voltage-class\" value=\"13395456\"/>\n"
            "      <Color name=\"10kV\" parentName=\"voltage-class\" value=\"200\"/>\n"
            "      <Color name=\"Deenergized\" parentName=\"scheme\" value=\"8421504\"/>\n"
            "    </Colors>\n    <TableLineStyles>\n"
            "      <LineStyle name=\"Line110\" color=\"13395456\" bgColor=\"-1\" "
            "style=\"SolidLine\" "
            "width=\"3\" fRadius=\"0\"/>\n"
            "      <LineStyle name=\"Cable10\" color=\"200\" bgColor=\"-1\" style=\"SolidLine\" "
            "width=\"2\" fRadius=\"2\"/>\n"
            "    </TableLineStyles>\n    <TableKA>\n"
            "      <KA name=\"Breaker\" parentName=\"\" mask=\"Fill\" cross=\"None\" "
            "colorCross=\"0\" "
            "widthCross=\"1\" heigthCross=\"1\" widthFrame=\"1\" colorFrame=\"0\" "
            "colorFill=\"16777215\" diametr=\"0\" size=\"4\"/>\n"
            "      <KA name=\"Breaker_On_\" parentName=\"Breaker\" mask=\"Fill\" cross=\"None\" "
            "colorCross=\"0\" widthCross=\"1\" heigthCross=\"1\" widthFrame=\"1\" colorFrame=\"0\" "
            "colorFill=\"#10kV\" diametr=\"0\" size=\"4\"/>\n"
            "    </TableKA>\n  </Styles>\n";
}

// Per 100 objects: 2 buses, 20 points, 14 breakers, 14 disconnectors, 30
// lines, 10 texts, 10 symbols; a container and a table per page.
void SchemeWriter::page(int index, int objects)
{
    *out += "    <Page sSize=\"4000 3000\" title=\"Страница " + QByteArray::number(index + 1)
        + "\" schemeType=\"network\" color=\"16777215\">\n"
          "      <Tech keyLink=\"{6A1F0C2E-1B4D-4C8E-9F10-"
        + QByteArray::number(100000000000LL + index) + "}\" ownerLink=\"\"/>\n      <SDEObjects>\n";
    node = 0;
    const int unit = qMax(1, objects / 100);
    buses(2 * unit);
    points(20 * unit);
    breakers(14 * unit);
    disconnectors(14 * unit);
    lines(30 * unit);
    texts(10 * unit);
    symbols(10 * unit);
    container();
    table();
    *out += "      </SDEObjects>\n    </Page>\n";
}

void SchemeWriter::open(int typ, const char *attributes)
{
    *out += "        <Type typ=\"" + QByteArray::number(typ) + "\" " + attributes + ">\n";
}

void SchemeWriter::buses(int count)
{
    open(24,
        "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"13395456\" "
        "fontColor=\"0\" bgColor=\"-1\"");
    for (int i = 0; i < count; ++i) {
        *out += "          <SDE sTag=\"" + tag() + "\" points=\"" + xy(i * 7) + ',' + xy(i * 7 + 5)
            + "\" width=\"6\" nodes=\"" + QByteArray::number(++node)
            + "\">\n"
              "            <Tech className=\"BusbarSection\" DispName=\"1СШ 110 кВ №"
            + QByteArray::number(i) + "\" voltage=\"110kV\" RTID=\"" + QByteArray::number(1000 + i)
            + "\"/>\n"
              "            <ParamText fPosition=\"LEFT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
              "subscriptName=\"%DISP_NAME%\" fontStyle=\"[BOLD]\" fontFace=\"Arial\" color=\"0\" "
              "bgColor=\"-1\" scale=\"0\"><Font size=\"10\"/></ParamText>\n          </SDE>\n";
    }
    close();
}

void SchemeWriter::points(int count)
{
    open(7, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"0\"");
    for (int i = 0; i < count; ++i)
        *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i) + "\" nodes=\""
            + QByteArray::number(1 + i % qMax(1, node)) + "\""
            + (i % 3 ? "" : " fMakeType=\"bullet_connection\"") + "/>\n";
    close();
}

void SchemeWriter::breakers(int count)
{
    open(13,
        "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"13395456\" "
        "fontColor=\"0\" bgColor=\"16777215\"");
    for (int i = 0; i < count; ++i) {
        const QByteArray a = QByteArray::number(++node);
        const QByteArray b = QByteArray::number(++node);
        *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 4) + "\" nodes=\"" + a
            + ' ' + b
            + "\">\n"
              "            <Tech className=\"Breaker\" DispName=\"В-10 Ф-"
            + QByteArray::number(i) + "\" fDispNum=\"&amp;" + QByteArray::number(i)
            + "&amp;\" voltage=\"10kV\" RTID=\"" + QByteArray::number(2000 + i) + "\" closed=\""
            + QByteArray::number(i % 2)
            + "\"/>\n"
              "            <ParamText fPosition=\"RIGHT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
              "subscriptName=\"%DISP_NAME%\" fontStyle=\"[BOLD]\" fontFace=\"Arial\" "
              "color=\"0\" bgColor=\"-1\" scale=\"0\">\n              <Font size=\"8\"/>\n"
              "            </ParamText>\n";
        if (i % 5 == 0)
            *out += "            <customValue name=\"signal_color_1\" value=\"255\"/>\n";
        *out += "          </SDE>\n";
    }
    close();
}

void SchemeWriter::disconnectors(int count)
{
    open(
        14, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"200\" fontColor=\"0\"");
    for (int i = 0; i < count; ++i) {
        const QByteArray a = QByteArray::number(++node);
        *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 8) + "\" nodes=\"" + a
            + ' ' + QByteArray::number(node + 1) + "\"" + (i % 4 ? "" : " angle=\"90\"")
            + ">\n            <Tech className=\"Disconnector\" DispName=\"ЛР-10 №"
            + QByteArray::number(i) + "\" voltage=\"10kV\" RTID=\"" + QByteArray::number(3000 + i)
            + "\" closed=\"1\"/>\n"
              "            <ParamText fPosition=\"RIGHT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
              "subscriptName=\"%DISP_NAME%\" fontStyle=\"[NORMAL]\" fontFace=\"Arial\" "
              "color=\"0\" bgColor=\"-1\" scale=\"0\"/>\n          </SDE>\n";
    }
    close();
}

void SchemeWriter::lines(int count)
{
    open(23,
        "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"$0000C8\" "
        "fontColor=\"0\"");
    for (int i = 0; i < count; ++i) {
        const int from = 1 + (i * 7) % qMax(1, node);
        *out += "          <SDE sTag=\"" + tag() + "\" points=\"" + xy(i) + ',' + xy(i, 6) + ','
            + xy(i + 1, 6) + "\" width=\"2\" nodes=\"" + QByteArray::number(from) + ' '
            + QByteArray::number(from + 1)
            + "\">\n"
              "            <Tech className=\"ACLineSegment\" DispName=\"КЛ 10 кВ №"
            + QByteArray::number(i) + "\" voltage=\"10kV\" RTID=\"" + QByteArray::number(4000 + i)
            + "\"/>\n"
              "            <LineStyle name=\"Cable10\" color=\"200\" style=\"SolidLine\" "
              "width=\"2\" fRadius=\"2\" type=\"on\"/>\n          </SDE>\n";
    }
    close();
}

void SchemeWriter::texts(int count)
{
    open(5, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"2\" fontColor=\"0\"");
    for (int i = 0; i < count; ++i)
        *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 2) + "\" inText=\"Ячейка "
            + QByteArray::number(i)
            + "\" rectWidth=\"40\" rectHeight=\"6\" alignHor=\"1\" alignVert=\"1\" "
              "inscrMode=\"0\" fNoDelimiter=\"0\" color=\"-1\" fontColor=\"16711680\"/>\n";
    close();
}

void SchemeWriter::symbols(int count)
{
    open(203,
        "orient=\"VERTDOWN\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"200\" "
        "fontColor=\"0\"");
    for (int i = 0; i < count; ++i)
        *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 10) + "\" color=\"200\""
            + (i % 2 ? " orient=\"VERTUP\"" : "") + "/>\n";
    close();
}

void SchemeWriter::container()
{
    open(310, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" color=\"8421504\"");
    *out += "          <SDE sTag=\"" + tag() + "\" points=\"30 70,110 112\" nodes=\""
        + QByteArray::number(1) + ' ' + QByteArray::number(2)
        + "\" bgColor=\"15790320\">\n"
          "            <SDEObjects>\n              <Type typ=\"10\" orient=\"NORMAL\">\n";
    *out += "                <SDE sTag=\"" + tag() + "\" origin=\"100 70\" nodes=\"2\"/>\n";
    *out += "                <SDE sTag=\"" + tag() + "\" origin=\"40 70\" nodes=\"1\"/>\n";
    *out += "              </Type>\n              <Type typ=\"13\" color=\"200\">\n";
    *out += "                <SDE sTag=\"" + tag()
        + "\" origin=\"70 90\" nodes=\"1 2\">\n"
          "                  <Tech className=\"Breaker\" DispName=\"СВ-10\" RTID=\"9001\" "
          "closed=\"0\"/>\n                </SDE>\n";
    *out += "              </Type>\n            </SDEObjects>\n          </SDE>\n";
    close();
}

void SchemeWriter::table()
{
    open(313, "detLev=\"1\"");
    *out += "          <SDE sTag=\"" + tag()
        + "\" points=\"90 10,190 50\" bgColor=\"white\">\n"
          "            <Lines linesCount=\"2\"/>\n            <Collumns collCount=\"2\">\n";
    for (int c = 0; c < 2; ++c) {
        *out += "              <Collumn><Cells>\n";
        for (int r = 0; r < 2; ++r)
            *out += "                <cell sTag=\"" + tag() + "\" inText=\"Ячейка "
                + QByteArray::number(r)
                + "\"><GridProp alignHor=\"1\" alignVert=\"1\"><Font size=\"9\" color=\"0\"/>"
                  "</GridProp></cell>\n";
        *out += "              </Cells></Collumn>\n";
    }
    *out += "            </Collumns>\n          </SDE>\n";
    close();
}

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
        SchemeWriter(&bytes).write(10000);
        count = int(10000LL * 50 * 1000 * 1000 / bytes.size());
        bytes.clear();
    }
    bytes.reserve(int(qMin<qint64>(qint64(count) * 420, 1800000000)));
    SchemeWriter(&bytes).write(count);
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

long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Memory the work adds at its peak, in MiB, measured in a child process
// that does the work once: the free memory of the inherited heap goes back
// to the system first (or the work would reuse it unseen), the high-water
// mark is reset (clear_refs), and the mark after the work less the resident
// size before it is the figure.
double peakMiB(const std::function<void()> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const long before = statusKiB("VmRSS:");
        work();
        const long added = statusKiB("VmHWM:") - before;
        if (write(pipeEnds[1], &added, sizeof added) != sizeof added)
            _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    long added = -1;
    if (read(pipeEnds[0], &added, sizeof added) != sizeof added)
        added = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return added / 1024.0;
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

void report(benchmark::State &state, const Scheme &s, double peak)
{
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
    report(state, s, peakMiB([&s]() { convertOnce(s); }));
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
    }));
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
    }));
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
