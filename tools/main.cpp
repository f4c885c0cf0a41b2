#include "CBatchCommand.h"
#include "CBatchReport.h"
#include "CCatalogueCommand.h"
#include "CCommandHelp.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CLinksCommand.h"
#include "CRenderCommand.h"
#include "CReportCommand.h"
#include "CSurveyCommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

int runCommand(const QStringList &arguments);

// Whether the process may end without its exit handlers and without freeing
// what it holds. Not in builds with a sanitizer: its leak check and reports
// run at exit, and there the tool frees everything as a host would.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool quickExitAllowed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)                              \
    || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool quickExitAllowed = false;
#else
constexpr bool quickExitAllowed = true;
#endif
#else
constexpr bool quickExitAllowed = true;
#endif

int convert(const QStringList &arguments)
{
    CConvertCommand command;
    command.leavesConverterToExit = quickExitAllowed;
    return command.run(arguments);
}

// "--generate-man FILE" and "--generate-completion FILE" (hidden: the build
// runs them to make the installed man page and completion script).
int generate(const QStringList &arguments)
{
    const QString path = arguments.value(2);
    if (path.isEmpty() || arguments.size() > 3) {
        std::fprintf(stderr, "modus2sivra: %s needs exactly one FILE\n",
            arguments.at(1).toLocal8Bit().constData());
        return CConvertCommand::UsageError;
    }
    const QHash<QString, QString> texts = CCommandHelp::collectHelpTexts(runCommand);
    const QString text = arguments.at(1) == QLatin1String("--generate-man")
        ? CCommandHelp::manPage(texts)
        : CCommandHelp::completionScript(texts);
    QString error;
    if (!CBatchReport::saveText(path, text.toUtf8(), &error)) {
        std::fprintf(stderr, "modus2sivra: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

int runCommand(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        std::printf("modus2sivra %s\n", MODUS2SIVRA_VERSION);
        return 0;
    }
    if (command == QLatin1String("help") && arguments.size() > 2
        && arguments.at(2) != QLatin1String("help")) {
        // "help CMD" is "CMD --help".
        const QString name = arguments.at(2);
        if (!CCommandHelp::isCommand(name)) {
            CConsole::printLine(
                stderr, QStringLiteral("modus2sivra: %1").arg(CCommandHelp::unknownCommand(name)));
            return CConvertCommand::UsageError;
        }
        return runCommand(arguments.mid(0, 1) + arguments.mid(2) + QStringList {"--help"});
    }
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        CConsole::printText(command.isEmpty() ? stderr : stdout, CCommandHelp::usage());
        return command.isEmpty() ? CConvertCommand::UsageError : 0;
    }
    if (command == QLatin1String("--generate-man")
        || command == QLatin1String("--generate-completion"))
        return generate(arguments);
    if (command == QLatin1String("convert"))
        return convert(arguments);
    if (command == QLatin1String("batch"))
        return CBatchCommand().run(arguments);
    if (command == QLatin1String("links"))
        return CLinksCommand().run(arguments);
    if (command == QLatin1String("catalogue"))
        return CCatalogueCommand().run(arguments);
    if (command == QLatin1String("survey"))
        return CSurveyCommand().run(arguments);
    // Drawing runs in main() in an application of its own; here only for
    // its help ("help render", the man page).
    if (command == QLatin1String("render"))
        return CRenderCommand().run(arguments);
    if (command == QLatin1String("report"))
        return CReportCommand().run(arguments);

    CConsole::printLine(
        stderr, QStringLiteral("modus2sivra: %1").arg(CCommandHelp::unknownCommand(command)));
    std::fprintf(stderr, "Run \"modus2sivra --help\" for the commands.\n");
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
    const bool conversion = argc > 1 && qstrcmp(argv[1], "convert") == 0;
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
    // A conversion has committed its outputs (each is renamed into place
    // only when whole) and standard output is flushed: what is left is
    // freeing the converter's trees and running Qt's and the C library's
    // exit handlers, which a process about to end does not need.
    if (quickExitAllowed && conversion && std::fflush(stderr) == 0)
        std::_Exit(code);
    return code;
}
