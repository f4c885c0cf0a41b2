// Converts one Modus file and prints what the diagnostics recorded.
#include "CConvertDiagnostika.h"
#include "CSchModusConverter.h"

#include <QCoreApplication>
#include <cstdio>

// Runs one conversion from the command line and reports through its exit code: 2 for a wrong
// argument count, 1 for a failed conversion with the reason on stderr, 0 after a summary line on
// stdout. The input is registered with the converter's own diagnostics before the conversion
// starts, and the counts are read back from that same object afterwards, with fillUnknownTypes
// called before the unknown types are counted.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // argc counts the program name too, so two paths make 3.
    if (argc != 3) {
        std::fprintf(stderr, "usage: host INPUT OUTPUT\n");
        return 2;
    }
    CSchModusConverter converter;
    converter.diagnostika->addScheme(argv[1], 0);
    if (!converter.convertFile(argv[1], argv[2])) {
        // One line naming the file; a read error also gives its position.
        const QString reason = converter.lastErrorText.simplified();
        if (converter.lastErrorLine > 0)
            std::fprintf(stderr, "host: %s: line %d, column %d: %s\n", argv[1],
                converter.lastErrorLine, converter.lastErrorColumn, qPrintable(reason));
        else
            std::fprintf(stderr, "host: %s: %s\n", argv[1],
                qPrintable(reason.isEmpty() ? QStringLiteral("conversion failed") : reason));
        return 1;
    }

    int index = -1, types = 0, known = 0, objects = 0;
    converter.diagnostika->setSchemeInfo(&index, &types, &known, &objects);
    converter.diagnostika->fillUnknownTypes();
    std::printf("%d objects, %d of %d types known, %d unknown types, %d errors\n", objects, known,
        types, converter.diagnostika->getNumberOfUnknownTypes(),
        converter.diagnostika->getNumberOfErrors());
    return 0;
}
