// The cost of reading hostile documents: large inputs of one shape each
// (one element with many attributes, elements with as many attributes as
// allowed, one long comment, CDATA section, processing instruction, text,
// attribute value or name, many entity references, deep trees, wide
// trees), generated at two or three sizes and read with CModusDomReader
// under the default limits, as every input of the converter is read. For
// each it prints the size, the outcome (read, or the reason it was
// refused), the time, the time per MB, the peak memory the reading adds
// (measured in a child process) and the peak memory per MB. Every shape is
// to cost time and memory in proportion to its size.
//
//   bench_hostile [SHAPE...]     (all shapes without arguments)
#include "BenchMemory.h"
#include "CModusDomReader.h"
#include "CXmlLimits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

const qint64 megabyte = 1000 * 1000;

QByteArray repeated(const QByteArray &piece, qint64 bytes)
{
    QByteArray out;
    out.reserve(int(bytes + piece.size()));
    while (out.size() < bytes)
        out += piece;
    return out;
}

QByteArray document(const QByteArray &inner)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SDEDocument>") + inner
        + QByteArray("</SDEDocument>\n");
}

QByteArray manyAttributes(qint64 count)
{
    QByteArray tag("<SDE");
    tag.reserve(int(count * 12 + 8));
    for (qint64 i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"1\"";
    return document(tag + "/>");
}

QByteArray deepTrees(qint64 bytes)
{
    const int depth = 4000;
    const QByteArray tree = QByteArray("<d>").repeated(depth) + QByteArray("</d>").repeated(depth);
    return document(repeated(tree, bytes));
}

struct Shape
{
    const char *name;
    const char *unit; // what the sizes count
    QVector<qint64> sizes;
    std::function<QByteArray(qint64)> make;
};

QVector<Shape> shapes()
{
    const QVector<qint64> mb = {8 * megabyte, 32 * megabyte, 100 * megabyte};
    const QVector<qint64> smallMb = {8 * megabyte, 32 * megabyte};
    return {
        {"attributes", "attributes", {10000, 40000, 80000}, manyAttributes},
        {"attributes-at-limit", "bytes", smallMb,
            [](qint64 n) {
                QByteArray tag("<SDE");
                for (int i = 0; i < CXmlLimits::maxAttributes; ++i)
                    tag += " a" + QByteArray::number(i) + "=\"1\"";
                return document(repeated(tag + "/>", n));
            }},
        {"text", "bytes", mb,
            [](qint64 n) { return document("<T>" + repeated("text ", n) + "</T>"); }},
        {"comment", "bytes", mb,
            [](qint64 n) { return document("<!--" + repeated("text ", n) + "-->"); }},
        {"cdata", "bytes", smallMb,
            [](qint64 n) { return document("<T><![CDATA[" + repeated("text ", n) + "]]></T>"); }},
        {"instruction", "bytes", smallMb,
            [](qint64 n) { return document("<?pi " + repeated("text ", n) + "?>"); }},
        {"attribute-value", "bytes", smallMb,
            [](qint64 n) { return document("<T v=\"" + repeated("text ", n) + "\"/>"); }},
        {"element-name", "bytes", {10 * megabyte},
            [](qint64 n) { return document("<" + repeated("n", n) + "/>"); }},
        {"entity-name", "bytes", {50 * megabyte},
            [](qint64 n) { return document("<T>&" + repeated("n", n) + ";</T>"); }},
        {"references", "bytes", smallMb,
            [](qint64 n) { return document("<T>" + repeated("&amp;&#65;&lt;", n) + "</T>"); }},
        {"entity-bomb", "bytes", {1 * megabyte},
            [](qint64 n) {
                QByteArray bytes = document("<T>" + repeated("&e;", n) + "</T>");
                const int line = bytes.indexOf('\n') + 1;
                return bytes.insert(line, "<!DOCTYPE SDEDocument [<!ENTITY e \"abcdefgh\">]>\n");
            }},
        {"deep", "bytes", smallMb, deepTrees},
        {"wide", "bytes", smallMb, [](qint64 n) { return document(repeated("<w a=\"1\"/>", n)); }},
    };
}

bool readOnce(const QByteArray &bytes, QString *error)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CModusDomReader reader;
    QDomDocument dom;
    int line = 0;
    int column = 0;
    const bool ok = reader.read(&buffer, &dom, error, &line, &column);
    if (!ok)
        *error = QStringLiteral("refused at %1:%2: %3").arg(line).arg(column).arg(error->left(60));
    return ok;
}

void run(const Shape &shape)
{
    for (const qint64 size : shape.sizes) {
        const QByteArray bytes = shape.make(size);
        const double mb = double(bytes.size()) / megabyte;
        QString error;
        QElapsedTimer clock;
        clock.start();
        const bool ok = readOnce(bytes, &error);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double peak = BenchMemory::peakMiB([&bytes]() {
            QString ignored;
            readOnce(bytes, &ignored);
        });
        std::printf("%-16s %9lld %-10s %8.2f MB %8.3f s %8.4f s/MB %8.1f MiB %7.2f MiB/MB  %s\n",
            shape.name, static_cast<long long>(size), shape.unit, mb, seconds, seconds / mb, peak,
            peak / mb, ok ? "read" : qPrintable(error));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    std::printf("%-16s %20s %11s %10s %13s %12s %14s  %s\n", "shape", "size", "input", "time",
        "time/MB", "peak", "peak/MB", "outcome");
    for (const Shape &shape : shapes()) {
        if (wanted.isEmpty() || wanted.contains(QLatin1String(shape.name)))
            run(shape);
    }
    return 0;
}
