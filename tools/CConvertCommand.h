#ifndef CCONVERTCOMMAND_H
#define CCONVERTCOMMAND_H

#include <QString>
#include <QStringList>

#include <cstdio>

class CSchModusConverter;

// "modus2sivra convert INPUT [-o OUTPUT] [--library FILE]": converts one file
// and prints a summary of what was converted and what was not.
class CConvertCommand
{
public:
    enum ExitCode { Success = 0, ConversionFailed = 1, LibraryFailed = 2, UsageError = 64 };

    static QString defaultOutputPath(const QString &inputPath);
    static bool isSameFile(const QString &a, const QString &b);

    int run(const QStringList &arguments);

private:
    struct Options
    {
        QString input;
        QString output;
        QString libraryPath;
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
