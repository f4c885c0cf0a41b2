#ifndef CCONVERTCOMMAND_H
#define CCONVERTCOMMAND_H

#include "CRunInputs.h"
#include "CSchModusConverter.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>

class QCommandLineOption;
class QCommandLineParser;
class CSchLibrary;
class CSchModusConverter;

// "modus2sivra convert INPUT [-o OUTPUT] [--library FILE]": converts one file
// and prints a summary of what was converted and what was not. "-" as INPUT
// reads the scheme from standard input, as OUTPUT writes the document to
// standard output; --json gives the summary as one JSON object instead.
class CConvertCommand
{
public:
    enum ExitCode {
        Success = 0,
        ConversionFailed = 1,
        LibraryFailed = 2,
        // --fail-on-loss: objects were lost, the document had errors or its
        // kind looked wrong.
        LossFound = 3,
        UsageError = 64
    };

    static QString defaultOutputPath(const QString &inputPath);
    // The path a file is known by whatever name it is given under: the
    // canonical path of an existing file (symbolic links and ".." resolved),
    // otherwise the absolute path.
    static QString fileIdentity(const QString &path);
    // The parser's help text with the usage line in the order the arguments
    // are given: "modus2sivra COMMAND [options] ...", since the command comes
    // first and its options after it.
    static QString helpText(const QCommandLineParser &parser, const QString &command);
    // The first of `options` given with an empty value ("--xsde ''"), as it
    // is written on the command line ("--xsde"); empty when there is none.
    // An empty name names no file: it is wrong usage, not the current folder.
    static QString optionWithEmptyValue(
        const QCommandLineParser &parser, const QList<QCommandLineOption> &options);
    static QString emptyValueReason();

    // Loads the catalogue at `path` into `library` (the default one for an
    // empty path) under the input-size limit. Empty on success, otherwise
    // why it cannot be used, with *file naming the catalogue file.
    // ADDPATH, when given, is layered over it (--library-add).
    static QString loadCatalogue(CSchLibrary &library, const QString &path, const QString &addPath,
        qint64 maxInputSize, QString *file);

    // The version of the JSON summaries of convert and batch ("formatVersion").
    static constexpr int jsonFormatVersion = 1;
    // The parser's -q/--quiet and -v/--verbose, shared with batch; false,
    // after one line on standard error, when both are given.
    static QList<QCommandLineOption> detailOptions();
    static bool readDetail(const QCommandLineParser &parser, bool *quiet, bool *verbose);

    int run(const QStringList &arguments);

    // Set by the tool's main, whose process ends right after the run: the
    // converter (catalogue, trees, the run's records) is then left to the
    // end of the process, which returns all its memory at once, instead of
    // being freed piece by piece. A host or a test that runs the command in
    // its own process leaves it false.
    bool leavesConverterToExit = false;

private:
    struct Options
    {
        QString input;
        QString output;
        QString libraryPath;
        QString libraryAddPath; // layered over the built-in catalogue
        CSchModusConverter::InputKind kind = CSchModusConverter::InputKind::Auto;
        QString xsdePath;
        QString auditPath; // "-" for standard output
        qint64 maxInputSize = 0;
        bool bindTerminals = false;
        bool failOnLoss = false;
        bool json = false;
        bool quiet = false;
        bool verbose = false;
    };
    // Where the run reads and writes: the files named, or for "-" the
    // files in a temporary folder that stand for standard input and output.
    struct Paths
    {
        QString source;
        QString target;
        QString shownInput;
        QString shownOutput;
    };

    static CRunInputs runInputs(
        const Options &options, const Paths &paths, const CSchLibrary &library);
    int checkStandardStreams(const Options &options);
    int takeStandardInput(const Options &options, const QString &folder, Paths *paths);
    int convert(const Options &options);
    int convertPaths(const Options &options, const Paths &paths);
    int convertWith(const Options &options, const Paths &paths, CSchModusConverter &converter);
    void release(CSchModusConverter *converter) const;
    static QString kindWarning(
        const Options &options, const Paths &paths, const CSchModusConverter &converter);
    struct Declared;
    static void declareOptions(QCommandLineParser &parser, const Declared &declared);
    int readOptions(const QCommandLineParser &parser, const Declared &declared, Options *options);
    int prepareConverter(const Options &options, const Paths &paths, CSchModusConverter &converter,
        QString *catalogue);
    int checkAuditTarget(const Options &options, const CRunInputs &inputs, const QString &output);
    void chooseSummaryStream(const Options &options);
    int conversionFailure(const CSchModusConverter &converter, const QString &shownInput);
    int finishRun(const Options &options, const Paths &paths, CSchModusConverter &converter,
        const QString &catalogue);
    bool writePreview(
        const Options &options, const Paths &paths, const CSchModusConverter &converter);
    void summarizeJson(
        const CSchModusConverter &converter, const Options &options, const QString &catalogue);
    void writeJson(const Options &options, int code);
    void printLostObjects(const CSchModusConverter &converter);
    bool writeAudit(const CSchModusConverter &converter, const QString &path);
    void printSummary(CSchModusConverter &converter, const QString &input, const QString &output);
    void printLosses(const CSchModusConverter &converter);
    void printUnboundTechBlocks(const CSchModusConverter &converter);
    int fail(const QString &file, const QString &reason, int code);
    void summaryLine(const QString &text);

    bool bindingRequested = false;
    bool bindTerminals = false;
    bool verbose = false;
    // The summary goes to standard output unless the audit or the document
    // does; none with --quiet or --json.
    FILE *summary = stdout;
    // The run's figures for --json, and the reason it failed.
    QJsonObject json;
    QString failedFile;
    QString failure;
};

#endif // CCONVERTCOMMAND_H
