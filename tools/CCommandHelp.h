#ifndef CCOMMANDHELP_H
#define CCOMMANDHELP_H

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QCommandLineParser;

// What the help of one command says beyond its parser's options: its line
// in the list of commands, examples and exit codes.
struct Command_Help_struct
{
    QString name; // "convert", "catalogue init"
    QString synopsis; // the arguments after the name, as the usage line shows them
    QString summary; // one line
    QStringList examples; // pairs: a command line, then what it does
    QVector<QPair<int, QString>> exitCodes;
};

// One option as a command's --help lists it.
struct Help_Option_struct
{
    QStringList names; // "-o", "--output"
    QString valueName; // "OUTPUT"; empty for a switch
    QString description;
};

// The one source of the tool's help: the commands' --help (their parsers'
// options, then the examples and exit codes of the table here), the list of
// commands, the man page and the bash completion script. The man page and
// the completion script take each command's options from the command's own
// --help, so neither can list an option the command does not have or miss
// one it has.
class CCommandHelp
{
public:
    // The commands with their examples and exit codes, in the order of the
    // list of commands.
    static const QVector<Command_Help_struct> &commands();
    static const Command_Help_struct *command(const QString &name);
    // Whether `word` is a command's first word ("catalogue", "report").
    static bool isCommand(const QString &word);

    // -h, --help, without Qt's --help-all.
    static void addHelpOption(QCommandLineParser &parser);
    // The parser's help with the program name in the usage line ("modus2sivra
    // links [options] XSDE..."), without the row of the command's name, then
    // the command's examples and exit codes.
    static QString helpText(const QCommandLineParser &parser, const QString &command);
    // The same for a help text written without a parser.
    static QString helpText(const QString &usageAndOptions, const QString &command);
    // The usage of every command and how to get more.
    static QString usage();

    // 'unknown command "convret"; did you mean "convert"?', or without the
    // suggestion when no command is near.
    static QString unknownCommand(const QString &typed);
    // The command within two edits of `typed` (letters inserted, removed,
    // replaced or swapped), the nearest first; empty for none.
    static QString nearestCommand(const QString &typed);
    static int editDistance(const QString &a, const QString &b);

    // The options listed in a command's --help.
    static QVector<Help_Option_struct> optionsIn(const QString &helpText);

    // Runs `runCommand` with "CMD --help" for every command and keeps the
    // help it prints instead of printing it; the texts by command name.
    using CommandRunner = std::function<int(const QStringList &arguments)>;
    static QHash<QString, QString> collectHelpTexts(const CommandRunner &runCommand);
    static QString manPage(const QHash<QString, QString> &helpTexts);
    static QString completionScript(const QHash<QString, QString> &helpTexts);

private:
    static QString examplesAndExitCodes(const Command_Help_struct &help);
    static QString manEscaped(const QString &text);
};

#endif // CCOMMANDHELP_H
