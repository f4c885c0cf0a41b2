// A host program as small as a host can be: converts INPUT into OUTPUT with
// the library's defaults. Unlike the command-line tool it leaves Qt's hash
// seed as the process got it, so the determinism test sees what any host
// gets from two runs on one file.
#include "CSchModusConverter.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: determinism_host INPUT OUTPUT\n");
        return 64;
    }
    CSchModusConverter converter;
    if (!converter.convertFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "determinism_host: %s: %s\n", argv[1],
            qPrintable(converter.lastErrorText.simplified()));
        return 1;
    }
    return 0;
}
