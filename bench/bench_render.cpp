// Draws the page of a generated scheme as SVG and compares the time with the
// conversion of the same scheme: a picture must cost less than a tenth of
// the conversion. Then one page of a scheme of many pages (the converted
// page of 50,000 objects written PAGES times, default 20: a million
// objects): the time to open it, to draw a page in the middle, and the
// memory the whole rendering of that page adds at its peak.
//
//   bench_render [OBJECTS...] [--pages PAGES]     default: 10000 40000, 20 pages
//   --pages 0 leaves the scheme of many pages out
#include "BenchMemory.h"
#include "SyntheticSchemeWriter.h"

#include "CProcessHeap.h"
#include "CRenderScene.h"
#include "CRenderSource.h"
#include "CRenderSvgWriter.h"
#include "CSchModusConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>

namespace {

double best(int runs, const std::function<void()> &work)
{
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = qMin(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

// The converted page of 50,000 objects, its scheme's objects written once
// per page with that page's number in their views (ids repeat from page to
// page, which the picture of one page does not mind).
QString writeManyPages(const QTemporaryDir &dir, int pages)
{
    const QString input = dir.filePath(QStringLiteral("page.xml"));
    const QString converted = dir.filePath(QStringLiteral("page.sivra.xml"));
    QByteArray text;
    SyntheticSchemeWriter(&text).write(50000);
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(input));
    file.close();
    CSchModusConverter converter;
    if (!converter.convertFile(input, converted))
        qFatal("conversion failed");
    QFile page(converted);
    if (!page.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(converted));
    const QByteArray one = page.readAll();
    const int schemeStart = one.indexOf('>', one.indexOf("<Sivra_Scheme")) + 1;
    const int schemeEnd = one.lastIndexOf("</Sivra_Scheme>");
    const int pagesStart = one.indexOf("<Pages>");
    const int pagesEnd = one.indexOf("</Pages>") + 8;
    if (schemeStart <= 0 || schemeEnd < schemeStart || pagesStart < 0 || pagesEnd < pagesStart)
        qFatal("unexpected converted page");
    const QByteArray objects = one.mid(schemeStart, schemeEnd - schemeStart);
    const QString path = dir.filePath(QStringLiteral("many.sivra.xml"));
    QFile many(path);
    if (!many.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    many.write(one.left(pagesStart));
    many.write("<Pages>");
    for (int p = 0; p < pages; ++p)
        many.write("<Page name=\"page " + QByteArray::number(p + 1) + "\" index=\""
            + QByteArray::number(p) + "\" width=\"60000\" height=\"60000\"/>");
    many.write("</Pages>");
    many.write(one.mid(pagesEnd, schemeStart - pagesEnd));
    for (int p = 0; p < pages; ++p) {
        // The first page's views name no page.
        QByteArray copy = objects;
        if (p > 0)
            copy.replace(
                "<Property_View ", "<Property_View page=\"" + QByteArray::number(p) + "\" ");
        many.write(copy);
    }
    many.write(one.mid(schemeEnd));
    return many.error() == QFile::NoError ? path : QString();
}

void renderOnePageOfMany(const QTemporaryDir &dir, int pages)
{
    const QString path = writeManyPages(dir, pages);
    if (path.isEmpty())
        qFatal("cannot write the scheme of many pages");
    const int middle = pages / 2;
    CRenderSource source;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!source.open(path, CRenderCatalogue(), nullptr, &error))
        qFatal("%s", qPrintable(error));
    const double open = double(timer.nsecsElapsed()) / 1e6;
    CRenderScene scene;
    timer.restart();
    if (!source.build(middle, &scene, &error))
        qFatal("%s", qPrintable(error));
    const double build = double(timer.nsecsElapsed()) / 1e6;
    const int objects = scene.objectCount();
    scene.clear();
    // The whole rendering of one page in a fresh process: open, the page,
    // its SVG.
    const double peak = BenchMemory::peakMiB([&] {
        CRenderSource fresh;
        CRenderScene page;
        QString e;
        if (!fresh.open(path, CRenderCatalogue(), nullptr, &e) || !fresh.build(middle, &page, &e))
            qFatal("%s", qPrintable(e));
        const QByteArray svg = CRenderSvgWriter::toSvg(page);
        if (svg.isEmpty())
            qFatal("no picture");
    });
    std::printf("\none page of %d pages (%d objects on the page, %.0f MB of text): open (all pages "
                "indexed, the first read) %.0f ms, page %d read again and drawn %.0f ms, peak of "
                "open + page + SVG in a fresh process %.0f MiB\n",
        pages, objects, double(QFileInfo(path).size()) / 1e6, open, middle + 1, build, peak);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef __GLIBC__
    mallopt(M_MXFAST, 0); // the command-line tool's allocator setting (tools/main.cpp)
#endif
    // What `convert` and `batch` set before converting: every phase below
    // is the best of three in one process, as in a batch drawing previews,
    // so both sides run with the heap of that process.
    CProcessHeap::keepLargeBlocks();
    QList<int> sizes;
    int manyPages = 20;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--pages" && i + 1 < argc)
            manyPages = QByteArray(argv[++i]).toInt();
        else
            sizes << QByteArray(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 40000};

    QTemporaryDir dir;
    std::printf("%10s %12s %12s %12s %12s %8s %10s\n", "objects", "convert ms", "read ms",
        "scene ms", "svg ms", "ratio", "svg bytes");
    for (const int objects : sizes) {
        const QString input = dir.filePath(QStringLiteral("scheme.xml"));
        const QString output = dir.filePath(QStringLiteral("scheme.sivra.xml"));
        QByteArray text;
        SyntheticSchemeWriter(&text).write(objects);
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(input));
        file.close();

        const double convert = best(3, [&] {
            CSchModusConverter converter;
            if (!converter.convertFile(input, output))
                qFatal("conversion failed");
        });
        CRenderSource *source = nullptr;
        const double read = best(3, [&] {
            delete source;
            source = new CRenderSource;
            QString error;
            if (!source->open(output, CRenderCatalogue(), nullptr, &error))
                qFatal("%s", qPrintable(error));
        });
        CRenderScene scene;
        const double build = best(3, [&] {
            QString error;
            if (!source->build(0, &scene, &error))
                qFatal("%s", qPrintable(error));
        });
        QByteArray svg;
        const double write = best(3, [&] { svg = CRenderSvgWriter::toSvg(scene); });
        delete source;
        std::printf("%10d %12.1f %12.1f %12.1f %12.1f %8.3f %10d\n", scene.objectCount(), convert,
            read, build, write, (read + build + write) / convert, svg.size());
    }
    std::printf("ratio: (read + scene + svg) / convert; the goal is below 0.1\n");
    if (manyPages > 0)
        renderOnePageOfMany(dir, manyPages);
    return 0;
}
