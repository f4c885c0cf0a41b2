// Draws the page of a generated scheme as SVG and compares the time with the
// conversion of the same scheme: a picture must cost less than a tenth of
// the conversion.
//
//   bench_render [OBJECTS...]      default: 10000 40000
#include "SyntheticSchemeWriter.h"

#include "CRenderScene.h"
#include "CRenderSource.h"
#include "CRenderSvgWriter.h"
#include "CSchModusConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
        fastest = qMin(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef __GLIBC__
    mallopt(M_MXFAST, 0); // the command-line tool's allocator setting (tools/main.cpp)
#endif
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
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
            if (!source->open(output, QString(), nullptr, &error))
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
    return 0;
}
