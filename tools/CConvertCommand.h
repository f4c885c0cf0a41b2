#ifndef CCONVERTCOMMAND_H
#define CCONVERTCOMMAND_H

#include "CSchModusConverter.h"

#include <QString>
#include <QStringList>

#include <cstdio>

class QCommandLineParser;

// "modus2sivra convert INPUT [-o OUTPUT] [--library FILE]": converts one file
// and prints a summary of what was converted and what was not.
class CConvertCommand
{
public:
    enum ExitCode { Success = 0, ConversionFailed = 1, LibraryFailed = 2, UsageError = 64 };

    static QString defaultOutputPath(const QString &inputPath);
    // The path a file is known by whatever name it is given under: the
    // canonical path of an existing file (symbolic links and ".." resolved),
    // otherwise the absolute path.
    static QString fileIdentity(const QString &path);
    static bool isSameFile(const QString &a, const QString &b);
    // The parser's help text with the usage line in the order the arguments
    // are given: "modus2sivra COMMAND [options] ...", since the command comes
    // first and its options after it.
    static QString helpText(const QCommandLineParser &parser, const QString &command);

    int run(const QStringList &arguments);

private:
    struct Options
    {
        QString input;
        QString output;
        QString libraryPath;
        QString libraryAddPath; // layered over the built-in catalogue
        CSchModusConverter::InputKind kind = CSchModusConverter::InputKind::Auto;
        QString xsdePath;
        qint64 maxInputSize = 0;
        bool bindTerminals = false;
    };

    int convert(const Options &options);
    void printSummary(CSchModusConverter &converter, const QString &input, const QString &output);
    int fail(const QString &file, const QString &reason, int code);

    bool bindingRequested = false;
};

#endif // CCONVERTCOMMAND_H
