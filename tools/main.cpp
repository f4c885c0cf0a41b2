#include "CBatchCommand.h"
#include "CCatalogueCommand.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CLinksCommand.h"
#include "CRenderCommand.h"
#include "CSurveyCommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const char usage[]
    = "Usage: modus2sivra convert INPUT [-o OUTPUT] [--library FILE] [--library-add FILE]\n"
      "                           [--xsde FILE] [--kind scheme|style|auto]\n"
      "                           [--audit FILE] [--fail-on-loss]\n"
      "       modus2sivra batch INPUT... -d OUTDIR [-j N] [--report FILE] [--xsde-dir DIR]\n"
      "                         [--library FILE] [--library-add FILE] [--kind ...] [--force]\n"
      "                         [--audit-dir DIR] [--fail-on-loss] [--dry-run]\n"
      "       modus2sivra links -o OUTPUT XSDE...\n"
      "       modus2sivra links --find EQUIP XSDE...\n"
      "       modus2sivra survey INPUT... [--xsde-dir DIR] [--library FILE] [--library-add FILE]\n"
      "                          [--kind scheme|style|auto] [-j N] [--json] [--report FILE]\n"
      "       modus2sivra catalogue show | check FILE | init INPUT... -o FILE [--force]\n"
      "       modus2sivra render INPUT -o OUT.svg|OUT.png [--page N] [--width PX] [--audit FILE]\n"
      "       modus2sivra --help | --version\n"
      "\n"
      "Converts Modus scheme files into Sivra scheme documents and Modus style\n"
      "files (a name containing \"XStyle\") into Sivra style-of-scheme documents;\n"
      "indexes XSDE files into an equipment-links document.\n"
      "Run \"modus2sivra convert --help\" for the options of a command.\n";

int runCommand(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        std::printf("modus2sivra %s\n", MODUS2SIVRA_VERSION);
        return 0;
    }
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        std::fputs(usage, command.isEmpty() ? stderr : stdout);
        return command.isEmpty() ? CConvertCommand::UsageError : 0;
    }
    if (command == QLatin1String("convert"))
        return CConvertCommand().run(arguments);
    if (command == QLatin1String("batch"))
        return CBatchCommand().run(arguments);
    if (command == QLatin1String("links"))
        return CLinksCommand().run(arguments);
    if (command == QLatin1String("catalogue"))
        return CCatalogueCommand().run(arguments);
    if (command == QLatin1String("survey"))
        return CSurveyCommand().run(arguments);

    std::fprintf(stderr, "modus2sivra: unknown command \"%s\"\n%s",
        CConsole::shown(stderr, command).toLocal8Bit().constData(), usage);
    return CConvertCommand::UsageError;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // A conversion frees the millions of small nodes of the input tree while
    // it builds the output tree. glibc's fast bins keep such chunks apart and
    // merge them again on each larger request, which took a quarter of a
    // large conversion; without fast bins (tcache still serves the small
    // requests) a 50 MB scheme converts a third faster in the same memory.
    mallopt(M_MXFAST, 0);
#endif
    if (argc > 1 && qstrcmp(argv[1], "render") == 0)
        return CRenderCommand::main(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modus2sivra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODUS2SIVRA_VERSION));

    CConsole::takeArguments(argc, argv);
    const int code = runCommand(QCoreApplication::arguments());
    // Output that never reached its file or pipe (a full disk, a closed
    // pipe) is a failure, not a result.
    QString reason;
    if (!CConsole::flushStandardOutput(&reason)) {
        std::fprintf(stderr, "modus2sivra: standard output: cannot be written: %s\n",
            reason.toLocal8Bit().constData());
        return code == 0 ? 1 : code;
    }
    return code;
}
