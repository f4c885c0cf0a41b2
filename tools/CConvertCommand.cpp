/*
 * Runs the conversion of one Modus scheme or style file from the command line and reports the
 * result as text, JSON, an audit or a preview page. run() parses and checks the arguments,
 * convert() puts temporary files in place of standard streams, and convertPaths() checks the input
 * and makes the converter. The catalogue and the XSDE index must be loaded before the conversion,
 * and the summary stream chosen before the summary is printed. The members json, failedFile and
 * failure gather results on the way; run() has them written last, when the exit code is known.
 */
#include "CConvertCommand.h"

#include "CCommandHelp.h"
#include "CCommandOptions.h"
#include "CConsole.h"
#include "CConsoleProgress.h"
#include "CInputCheck.h"
#include "CLinksCommand.h"
#include "CLossSummary.h"
#include "CModusSurvey.h"
#include "CProcessHeap.h"
#include "CRunInputs.h"

#include "CConversionAudit.h"
#include "CPreviewPage.h"
#include "CRenderCatalogue.h"

#include "CConvertDiagnostika.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("modus2sivra", text);
}

void print(FILE *stream, const QString &text)
{
    CConsole::printLine(stream, text);
}

// --preview DIR of this run: the side-by-side page is written there after a
// successful conversion of a scheme.
QString previewDirectory;

const QString standardStream = QStringLiteral("-");

// The converter of the last run when the process ends after it (see
// leavesConverterToExit).
CSchModusConverter *converterLeftToExit = nullptr;

} // namespace

QString CConvertCommand::defaultOutputPath(const QString &inputPath)
{
    QString base = inputPath;
    // One ending is cut, in any case of letters: "plan.XML" gives "plan.sivra.xml", while
    // "plan.txt" keeps its ending and gives "plan.txt.sivra.xml".
    if (base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".sivra.xml");
}

QString CConvertCommand::fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    // The canonical path resolves symbolic links and "..", so two spellings of one existing file
    // compare equal. Qt returns an empty canonical path for a missing file; the absolute path then
    // has to do, and it does not follow links.
    const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString CConvertCommand::helpText(const QCommandLineParser &parser, const QString &command)
{
    return CCommandHelp::helpText(parser, command);
}

QString CConvertCommand::optionWithEmptyValue(
    const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options) {
        // An option that was not given is passed over, because values() would return its default
        // values, which say nothing about what was typed.
        if (!parser.isSet(option))
            continue;
        const QStringList values = parser.values(option);
        // An option may be repeated, and value() would show the last occurrence only, so every
        // value is looked at.
        if (std::any_of(
                values.begin(), values.end(), [](const QString &v) { return v.isEmpty(); })) {
            // The first declared name is reported, whichever was typed: an empty --output is
            // reported as "-o", with one dash because the name has one letter.
            const QString name = option.names().constFirst();
            return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        }
    }
    return QString();
}

QString CConvertCommand::emptyValueReason()
{
    return tr("the value is empty: give the name of a file or folder");
}

// Returns an empty text on success, otherwise the reason. *file moves along with the steps, so
// that on a failure it names the file the reason is about: first the given path, then the
// library's own source, then the added layer.
QString CConvertCommand::loadCatalogue(CSchLibrary &library, const QString &path,
    const QString &addPath, qint64 maxInputSize, QString *file)
{
    library.maxInputSize = maxInputSize;
    *file = path;
    // The size is checked before load(), so a file refused here is not parsed.
    QString reason = CLinksCommand::sizeLimitFailure(path, maxInputSize);
    if (!reason.isEmpty())
        return reason;
    // Without a path the library keeps the catalogue it was made with.
    if (!path.isEmpty())
        library.load(path);
    *file = library.sourcePath();
    if (!library.errorText().isEmpty())
        return library.errorText();
    // A catalogue named by the environment is read when the library is made.
    reason = CLinksCommand::sizeLimitFailure(library.sourcePath(), maxInputSize);
    if (!reason.isEmpty() || addPath.isEmpty())
        return reason;
    // The layer over the catalogue: its entries win by type index and name.
    *file = addPath;
    // The layer comes last, when the catalogue below it has passed its checks; a failure there
    // returns earlier and leaves the layer unread.
    reason = CLinksCommand::sizeLimitFailure(addPath, maxInputSize);
    if (!reason.isEmpty())
        return reason;
    return library.loadAdditional(addPath) ? QString() : library.errorText();
}

// Prints the message and also keeps the file and the reason for the "error" object of writeJson().
// The code comes back unchanged, so a caller can report and return in one statement; callers that
// return a bool ignore it.
int CConvertCommand::fail(const QString &file, const QString &reason, int code)
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(file, reason));
    failedFile = file;
    failure = reason;
    return code;
}

void CConvertCommand::summaryLine(const QString &text)
{
    // A null stream is how --quiet and --json drop the text, so the callers of this method need
    // not ask for either option.
    if (summary)
        print(summary, text);
}

QList<QCommandLineOption> CConvertCommand::detailOptions()
{
    return {QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                tr("Print no progress and no summary; errors still go to standard error.")),
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("verbose")},
            tr("Print more detail: every lost object (convert), a line for every file also on "
               "a terminal (batch)."))};
}

bool CConvertCommand::readDetail(const QCommandLineParser &parser, bool *quiet, bool *verbose)
{
    *quiet = parser.isSet(QStringLiteral("quiet"));
    *verbose = parser.isSet(QStringLiteral("verbose"));
    // Both results are set even when the combination is refused, so a caller has to look at the
    // return value before it uses them.
    if (!*quiet || !*verbose)
        return true;
    print(stderr, tr("modus2sivra: -q: --quiet and --verbose exclude each other"));
    return false;
}

// The options of convert, declared once for parsing and reading back.
struct CConvertCommand::Declared
{
    QCommandLineOption output {{QStringLiteral("o"), QStringLiteral("output")},
        tr("Write the result to OUTPUT (default: INPUT with \".sivra.xml\"; \"-\": standard "
           "output, the summary then goes to standard error)."),
        QStringLiteral("OUTPUT")};
    QCommandLineOption library {QStringLiteral("library"),
        tr("Use the element catalogue in FILE instead of the built-in one."),
        QStringLiteral("FILE")};
    QCommandLineOption xsde {QStringLiteral("xsde"),
        tr("Bind the converted objects to the equipment recorded in the XSDE file FILE."),
        QStringLiteral("FILE")};
    QCommandLineOption maxInputSize {QStringLiteral("max-input-size"),
        tr("Refuse inputs larger than SIZE (bytes, or with K, M, G; default 512M)."),
        QStringLiteral("SIZE"), QStringLiteral("512M")};
    QCommandLineOption bind {QStringLiteral("bind-terminals"),
        tr("Bind line ends to terminals and buses, create points at free line ends and write "
           "hidden conductors between touching terminals.")};
    QCommandLineOption audit {QStringLiteral("audit"),
        tr("Write what became of every input object to FILE as JSON (\"-\": standard output, "
           "the summary then goes to standard error)."),
        QStringLiteral("FILE")};
    QCommandLineOption failOnLoss {QStringLiteral("fail-on-loss"),
        tr("Exit with 3 when an object was lost, the document had errors or its kind looked "
           "wrong.")};
    QCommandLineOption preview {QStringLiteral("preview"),
        tr("Also write DIR/INPUT.preview.html: the input and output pictures side by side."),
        QStringLiteral("DIR")};
    QCommandLineOption json {QStringLiteral("json"),
        tr("Print the summary as one JSON object on standard output (messages go to standard "
           "error).")};
};

void CConvertCommand::declareOptions(QCommandLineParser &parser, const Declared &declared)
{
    parser.setApplicationDescription(
        tr("Converts a Modus scheme file into a Sivra scheme document, or a Modus style file "
           "(a name containing \"XStyle\") into a Sivra style-of-scheme document."));
    CCommandHelp::addHelpOption(parser);
    // The command's own word counts as a positional argument: INPUT is therefore number 1, and a
    // complete command line has exactly two.
    parser.addPositionalArgument(QStringLiteral("convert"), tr("The command."));
    parser.addPositionalArgument(QStringLiteral("INPUT"),
        tr("The Modus file to convert (\"-\": standard input, read as a scheme unless --kind "
           "style is given)."));
    parser.addOption(declared.output);
    parser.addOption(declared.library);
    parser.addOption(declared.xsde);
    parser.addOption(declared.maxInputSize);
    parser.addOption(declared.bind);
    // These two are made on the spot and not kept in Declared, so they are read back by their
    // names, "library-add" and "kind".
    parser.addOptions({CCommandOptions::libraryAddOption(), CCommandOptions::kindOption()});
    parser.addOption(declared.audit);
    parser.addOption(declared.failOnLoss);
    parser.addOption(declared.preview);
    parser.addOption(declared.json);
    parser.addOptions(detailOptions());
}

// Reads the parsed options into `options`: Success, or the exit code of a
// usage error already reported.
int CConvertCommand::readOptions(
    const QCommandLineParser &parser, const Declared &declared, Options *options)
{
    // An empty value has to be caught before the values are stored: further on, an empty library
    // path means the catalogue the library starts with, and an empty XSDE or audit path means that
    // the option was not given.
    const QString emptyOption = optionWithEmptyValue(
        parser, {declared.output, declared.library, declared.xsde, declared.audit});
    if (!emptyOption.isEmpty())
        return fail(emptyOption, emptyValueReason(), UsageError);
    // Relies on run() having checked that there are exactly two positional arguments.
    options->input = parser.positionalArguments().at(1);
    // Read from standard input, the document goes to standard output
    // unless -o names a file.
    options->output = parser.isSet(declared.output) ? parser.value(declared.output)
        : options->input == standardStream          ? standardStream
                                                    : defaultOutputPath(options->input);
    options->libraryPath = parser.value(declared.library);
    options->xsdePath = parser.value(declared.xsde);
    options->bindTerminals = parser.isSet(declared.bind);
    options->libraryAddPath = parser.value(QStringLiteral("library-add"));
    if (!CCommandOptions::readKind(parser, &options->kind))
        return UsageError;
    options->auditPath = parser.value(declared.audit);
    options->failOnLoss = parser.isSet(declared.failOnLoss);
    // Kept in the file's own variable and not in Options. Without --preview the value is empty, so
    // each run that gets here also clears the folder of a run before it.
    previewDirectory = parser.value(declared.preview);
    options->json = parser.isSet(declared.json);
    if (!readDetail(parser, &options->quiet, &options->verbose))
        return UsageError;
    // Without the option, value() returns the declared default "512M", so the limit goes through
    // the same parsing whether it was typed or not.
    if (!CInputCheck::parseSize(parser.value(declared.maxInputSize), &options->maxInputSize))
        return fail(QStringLiteral("--max-input-size"),
            tr("\"%1\" is not a size").arg(parser.value(declared.maxInputSize)), UsageError);
    return Success;
}

int CConvertCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Declared declared;
    declareOptions(parser, declared);
    // Unlike process(), parse() does not end the program on an error, so the message and the exit
    // code stay in this command's hands.
    if (!parser.parse(arguments))
        return fail(QStringLiteral("convert"), parser.errorText(), UsageError);
    // Asked before the arguments are counted, so that "convert --help" works without an INPUT.
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(stdout, helpText(parser, QStringLiteral("convert")));
        return Success;
    }
    if (parser.positionalArguments().size() != 2) {
        print(stderr, tr("modus2sivra: convert takes exactly one INPUT file"));
        CConsole::printText(stderr, helpText(parser, QStringLiteral("convert")));
        return UsageError;
    }
    Options options;
    const int read = readOptions(parser, declared, &options);
    if (read != Success)
        return read;
    const int checked = checkStandardStreams(options);
    if (checked != Success)
        return checked;
    const int code = convert(options);
    // A usage error leaves standard output without a JSON object, also when it is found late, such
    // as an output that would replace an input. Any other failure of convert() still gets its
    // object, with the reason in it.
    if (options.json && code != UsageError)
        writeJson(options, code);
    return code;
}

// Standard output takes one thing only; which of the document, the audit
// and the JSON summary should a script read there otherwise?
int CConvertCommand::checkStandardStreams(const Options &options)
{
    // The output counts by its final value: with INPUT "-" and no -o it is standard output too, so
    // adding --json gives two takers and is refused.
    const int takers = (options.output == standardStream ? 1 : 0)
        + (options.auditPath == standardStream ? 1 : 0) + (options.json ? 1 : 0);
    if (takers <= 1)
        return Success;
    return fail(standardStream,
        tr("standard output takes only one of the document (-o -), the audit (--audit -) and "
           "the summary (--json)"),
        UsageError);
}

// Standard input becomes a file of the temporary folder: the converter
// reads files (their size decides how they are read, the name the kind),
// and a pipe can be read once only. It is read into memory first, never
// more than the input-size limit.
int CConvertCommand::takeStandardInput(const Options &options, const QString &folder, Paths *paths)
{
    QByteArray bytes;
    QString reason;
    paths->shownInput = tr("standard input");
    // The limit is applied while reading, before there is a file whose size could be checked.
    if (!CConsole::readStandardInput(options.maxInputSize, &bytes, &reason))
        return fail(paths->shownInput, reason, ConversionFailed);
    // A name without "XStyle": by name the input is a scheme, so --kind
    // decides for a style file.
    paths->source = folder + QStringLiteral("/standard-input.xml");
    QFile file(paths->source);
    // The flush belongs to the check: a full disk may show only when the buffer is written out,
    // and an error on closing the file in the destructor would go unnoticed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return fail(
            paths->shownInput, tr("cannot be kept: %1").arg(file.errorString()), ConversionFailed);
    return Success;
}

// What the run reads: no file the run writes may replace any of them.
CRunInputs CConvertCommand::runInputs(
    const Options &options, const Paths &paths, const CSchLibrary &library)
{
    CRunInputs inputs;
    inputs.add(paths.source, tr("the input"));
    inputs.add(options.xsdePath, tr("the XSDE file %1"));
    // A path that starts with ':' is a Qt resource inside the program and not a file on disk, so
    // no output can replace it.
    if (!library.sourcePath().startsWith(QLatin1Char(':')))
        inputs.add(library.sourcePath(), tr("the catalogue %1"));
    inputs.add(options.libraryAddPath, tr("the catalogue %1"));
    return inputs;
}

int CConvertCommand::convert(const Options &options)
{
    // Each path is held twice: the file worked on and the name shown in messages. They differ only
    // for a standard stream, where the file is a temporary one and the message says "standard
    // input" or "standard output".
    Paths paths {options.input, options.output, options.input, options.output};
    const bool fromInput = options.input == standardStream;
    const bool toOutput = options.output == standardStream;
    if (!fromInput && !toOutput)
        return convertPaths(options, paths);
    // The folder and its files are removed when this object goes out of scope. Whatever needs
    // them, such as the copy to standard output, the preview or a second look at the input, has to
    // happen inside the convertPaths() call below.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return fail(standardStream, tr("no temporary folder: %1").arg(folder.errorString()),
            ConversionFailed);
    if (fromInput) {
        const int taken = takeStandardInput(options, folder.path(), &paths);
        if (taken != Success)
            return taken;
    }
    if (toOutput) {
        // The converter writes to a file in either case; finishRun() copies this one to standard
        // output once the conversion has succeeded.
        paths.target = folder.filePath(QStringLiteral("standard-output.xml"));
        paths.shownOutput = tr("standard output");
    }
    return convertPaths(options, paths);
}

int CConvertCommand::convertPaths(const Options &options, const Paths &paths)
{
    QString reason;
    // Asked first, because such a decoded path no longer names the file: the input check could
    // only fail on it, without the real reason.
    if (CConsole::isUndecodableArgument(paths.source))
        return fail(paths.source, CConsole::undecodableNameReason(), ConversionFailed);
    if (!CInputCheck::check(paths.source, &reason, options.maxInputSize))
        return fail(paths.shownInput, reason, ConversionFailed);

    CProcessHeap::keepLargeBlocks();
    // Made on the heap because release() may keep it beyond this function. convertWith() reports
    // failures through its return value, so the one release() below serves its early returns as
    // well.
    auto *converter = new CSchModusConverter;
    const int code = convertWith(options, paths, *converter);
    release(converter);
    return code;
}

void CConvertCommand::release(CSchModusConverter *converter) const
{
    // With leavesConverterToExit set, the converter stays in memory after the run, which suits a
    // process that is about to end and not one that goes on to convert many files.
    if (!leavesConverterToExit) {
        delete converter;
        return;
    }
    // Still reachable from here, for a leak check as for a reader of the
    // code: the process ends right after the run and returns its memory at
    // once.
    delete converterLeftToExit;
    // At most one converter is kept: the one from an earlier run has just been deleted, and in the
    // first run the pointer was null, for which delete does nothing.
    converterLeftToExit = converter;
}

int CConvertCommand::convertWith(
    const Options &options, const Paths &paths, CSchModusConverter &converter)
{
    converter.maxInputSize = options.maxInputSize;
    QString catalogue;
    const int prepared = prepareConverter(options, paths, converter, &catalogue);
    if (prepared != Success)
        return prepared;
    // Comes after the preparation, whose failures and warnings go straight to standard error and
    // do not need the summary stream.
    chooseSummaryStream(options);
    converter.bindTerminals = options.bindTerminals;
    converter.diagnostika->addScheme(paths.source, 0);
    // The bar is drawn on standard error, so it cannot mix with a document or an audit on standard
    // output. Its label is the file name without folders.
    CConsoleProgress progress(stderr, QFileInfo(paths.shownInput).fileName(), !options.quiet);
    QObject::connect(&converter, &CSchModusConverter::signalConvertSchemeProgress, &progress,
        &CConsoleProgress::setProgress);
    const bool converted = converter.convertFile(paths.source, paths.target);
    // Clears the bar before anything else is printed. Left to the destructor, this would happen
    // only after the messages and the summary had been written over it.
    progress.finish();
    if (!converted)
        return conversionFailure(converter, paths.shownInput);
    return finishRun(options, paths, converter, catalogue);
}

// Loads the catalogue and the XSDE index into the converter and checks that
// no output replaces an input; `catalogue` receives the catalogue's name as
// the summary shows it.
int CConvertCommand::prepareConverter(
    const Options &options, const Paths &paths, CSchModusConverter &converter, QString *catalogue)
{
    QString catalogueFile;
    const QString catalogueReason = loadCatalogue(*converter.library, options.libraryPath,
        options.libraryAddPath, options.maxInputSize, &catalogueFile);
    if (!catalogueReason.isEmpty())
        return fail(catalogueFile, catalogueReason, LibraryFailed);

    // Collected after the catalogue is loaded, since the library's source path, which may come
    // from the environment, is one of the files to protect.
    const CRunInputs inputs = runInputs(options, paths, *converter.library);
    QString replaced;
    if (inputs.wouldReplace(paths.target, &replaced))
        return fail(paths.target, tr("the output would overwrite %1").arg(replaced), UsageError);
    *catalogue = CCommandOptions::catalogueName(options.libraryPath, options.libraryAddPath);
    // Stored this early so that the JSON of a run that fails later still names the catalogue;
    // summarizeJson() sets the same key again after a successful conversion.
    json.insert(QStringLiteral("catalogue"), *catalogue);
    for (const QString &warning : CCommandOptions::unknownClasses(*converter.library))
        print(stderr, tr("modus2sivra: %1: warning: %2").arg(*catalogue, warning));
    converter.kind = options.kind;
    // This check and the one for the output come before the folder is made and before the
    // converter writes, so a refused run has changed no file.
    const int auditChecked = checkAuditTarget(options, inputs, paths.target);
    if (auditChecked != Success)
        return auditChecked;

    // The index is emptied at the end of every run, so it is loaded right
    // before the run that uses it.
    if (!options.xsdePath.isEmpty()) {
        QString error;
        if (!CLinksCommand::loadXsde(converter, options.xsdePath, &error)) {
            print(stderr, QStringLiteral("modus2sivra: %1").arg(error.simplified()));
            return ConversionFailed;
        }
    }

    // Like batch, the folders of the output are made for it.
    QString reason;
    // Taken from the file really written: for standard output that is the temporary folder, which
    // exists already, and mkpath() counts an existing folder as success.
    const QString outputFolder = QFileInfo(paths.target).absolutePath();
    if (!CConsole::makeFolder(outputFolder, &reason))
        return fail(paths.shownOutput,
            tr("cannot create the folder %1: %2").arg(outputFolder, reason), ConversionFailed);
    return Success;
}

// An audit file may replace neither an input nor the output.
int CConvertCommand::checkAuditTarget(
    const Options &options, const CRunInputs &inputs, const QString &output)
{
    // Without an audit, or with one on standard output, no file is written that could replace
    // another.
    if (options.auditPath.isEmpty() || options.auditPath == standardStream)
        return Success;
    // The output may not exist yet: then its path alone tells.
    if (fileIdentity(options.auditPath) == fileIdentity(output))
        return fail(options.auditPath, tr("the audit would overwrite the output"), UsageError);
    // The output joins a copy of the list, so the same test now covers it together with the
    // inputs, while the caller's list stays as it was.
    CRunInputs written = inputs;
    written.add(output, tr("the output"));
    QString replaced;
    if (written.wouldReplace(options.auditPath, &replaced))
        return fail(
            options.auditPath, tr("the audit would overwrite %1").arg(replaced), UsageError);
    return Success;
}

// Standard output carries the document or the audit when either goes
// there; the summary goes to standard error then, and nowhere with --quiet
// or --json.
void CConvertCommand::chooseSummaryStream(const Options &options)
{
    // The printing methods do not all receive the options, so what they need is copied into
    // members here.
    bindingRequested = !options.xsdePath.isEmpty();
    bindTerminals = options.bindTerminals;
    verbose = options.verbose;
    summary
        = options.auditPath == standardStream || options.output == standardStream ? stderr : stdout;
    // A null stream drops the text. With --json, standard output has to hold the JSON object
    // alone, or a script could not parse it.
    if (options.quiet || options.json)
        summary = nullptr;
}

int CConvertCommand::conversionFailure(
    const CSchModusConverter &converter, const QString &shownInput)
{
    // A line number above 0 marks an XML error with a known position. For other failures there is
    // only the text, and a general message when that is empty.
    if (converter.lastErrorLine > 0)
        return fail(shownInput,
            tr("not well-formed XML at line %1, column %2: %3")
                .arg(converter.lastErrorLine)
                .arg(converter.lastErrorColumn)
                .arg(converter.lastErrorText),
            ConversionFailed);
    // simplified() turns line breaks and runs of spaces into single spaces, so the message stays
    // on one line.
    const QString text = converter.lastErrorText.simplified();
    return fail(shownInput, text.isEmpty() ? tr("conversion failed") : text, ConversionFailed);
}

// After a conversion: the audit, the document on standard output, the
// summary, the preview and the exit code --fail-on-loss asks for.
int CConvertCommand::finishRun(const Options &options, const Paths &paths,
    CSchModusConverter &converter, const QString &catalogue)
{
    // The output is whole at this point; an audit that cannot be written
    // is a failure of the run all the same, since it was asked for. The
    // document goes to standard output after it, so that a failed run
    // writes nothing there.
    QString reason;
    if (!options.auditPath.isEmpty() && !writeAudit(converter, options.auditPath))
        return ConversionFailed;
    if (options.output == standardStream && !CConsole::copyToStandardOutput(paths.target, &reason))
        return fail(paths.shownOutput, tr("cannot be written: %1").arg(reason), ConversionFailed);
    printSummary(converter, paths.shownInput, paths.shownOutput);
    summaryLine(tr("Catalogue: %1").arg(catalogue));
    // Only gathers the values. The object is written by run(), because the exit code is not
    // settled until the preview and the loss check below are done.
    if (options.json)
        summarizeJson(converter, options, catalogue);
    // A run in another mode, such as a style file (mode 2), skips the preview without a message,
    // even when --preview was given.
    if (!previewDirectory.isEmpty() && converter.mode == 1
        && !writePreview(options, paths, converter))
        return ConversionFailed;
    const QString warning = kindWarning(options, paths, converter);
    if (!warning.isEmpty()) {
        print(stderr, tr("modus2sivra: %1: warning: %2").arg(paths.shownInput, warning));
        json.insert(QStringLiteral("warnings"), QJsonArray {warning});
    }
    // One of the three conditions is enough: no lost objects and no errors, but a kind warning,
    // still gives LossFound. The output is complete and stays in place; only the exit code
    // changes.
    if (options.failOnLoss
        && (converter.audit->totals().lost > 0 || converter.diagnostika->getNumberOfErrors() > 0
            || !warning.isEmpty()))
        return LossFound;
    return Success;
}

// Whether the input looks like the other kind. Objects on the pages of a
// scheme show it has pages: only a scheme without any is read again.
QString CConvertCommand::kindWarning(
    const Options &options, const Paths &paths, const CSchModusConverter &converter)
{
    const bool style = converter.mode == 2;
    // With an explicit --kind the user has decided and nothing is compared. In auto mode a style
    // run goes on to the comparison, a scheme run only when its audit has no entries.
    if (options.kind != CSchModusConverter::InputKind::Auto
        || (!style && !converter.audit->entries().isEmpty()))
        return QString();
    // Given the path of the file worked on and not the shown name, so input from standard input
    // can be examined too, while its temporary file exists.
    return CModusSurvey::kindMismatch(paths.source, style);
}

bool CConvertCommand::writePreview(
    const Options &options, const Paths &paths, const CSchModusConverter &converter)
{
    QString page;
    QString error;
    // The page is made from the files really read and written and from the same two catalogue
    // paths as the conversion, so both pictures belong to this run.
    if (!CPreviewPage::write(previewDirectory, paths.source, paths.target,
            CRenderCatalogue(options.libraryPath, options.libraryAddPath), converter.audit, &page,
            &error)) {
        // The returned code is dropped here: the caller sees false and returns ConversionFailed
        // itself.
        fail(QStringLiteral("--preview"), error, ConversionFailed);
        return false;
    }
    summaryLine(tr("Preview: %1").arg(page));
    json.insert(QStringLiteral("preview"), page);
    return true;
}

bool CConvertCommand::writeAudit(const CSchModusConverter &converter, const QString &path)
{
    const QByteArray audit = converter.audit->toJson();
    if (path == standardStream) {
        if (CConsole::writeStandardOutput(audit, nullptr))
            return true;
        // The 0 is not an exit code of the run. fail() is used for its message and for the stored
        // reason, and finishRun() turns the false into ConversionFailed.
        fail(standardStream, tr("the audit cannot be written to standard output"), 0);
        return false;
    }
    QString reason;
    // Saved is the only result taken as success; for any other, the reason goes into the message.
    if (CConvertUtils::saveFileAtomically(path, audit, &reason) == CConvertUtils::SaveResult::Saved)
        return true;
    fail(path, tr("the audit cannot be written: %1").arg(reason), 0);
    return false;
}

void CConvertCommand::printLosses(const CSchModusConverter &converter)
{
    const Loss_Summary_struct loss = CLossSummary::fromAudit(*converter.audit);
    // The line is printed without losses too, so a reader can tell a run that lost nothing from a
    // summary that was cut off.
    summaryLine(
        loss.lost == 0 ? tr("Lost: none") : tr("Lost: %1").arg(CLossSummary::lostText(loss)));
    if (verbose)
        printLostObjects(converter);
}

// --verbose: every lost object, in the order of the input.
void CConvertCommand::printLostObjects(const CSchModusConverter &converter)
{
    for (const Audit_Entry_struct &entry : converter.audit->entries()) {
        if (entry.outcome != AuditOutcome::Lost)
            continue;
        // An empty tag is shown as "-", so that the line does not seem to have a field missing.
        // The message is reduced to one line, which keeps one line per object.
        summaryLine(tr("  lost: page %1  typ %2  tag %3  line %4  %5: %6")
                        .arg(entry.page)
                        .arg(entry.typeIndex)
                        .arg(entry.tag.isEmpty() ? QStringLiteral("-") : entry.tag)
                        .arg(entry.line)
                        .arg(entry.reason, entry.message.simplified()));
    }
}

// The figures of the text summary as one object; writeJson adds how the
// run ended.
void CConvertCommand::summarizeJson(
    const CSchModusConverter &converter, const Options &options, const QString &catalogue)
{
    CConvertDiagnostika *diagnostika = converter.diagnostika;
    const bool style = converter.mode == 2;
    json.insert(QStringLiteral("kind"), style ? QStringLiteral("style") : QStringLiteral("scheme"));
    json.insert(QStringLiteral("catalogue"), catalogue);
    const Diagnostika_Scheme_struct *scheme
        = diagnostika->getSchemeByIndex(diagnostika->currentScheme);
    // A style file has no object figures, so its JSON lacks these keys altogether; a reader should
    // look at "kind" first.
    if (!style && scheme) {
        json.insert(QStringLiteral("objects"), scheme->objectCount);
        json.insert(QStringLiteral("knownTypes"), scheme->knownTypeCount);
        QJsonArray types;
        QJsonArray unknown;
        // Known types get an object with index, caption and count, unknown ones only their index
        // in a separate list. Both arrays are present even when they are empty.
        for (const Diagnostika_Type_struct *type : scheme->types) {
            if (type->known)
                types.append(QJsonObject {{QStringLiteral("index"), type->modusIndex},
                    {QStringLiteral("caption"), type->caption},
                    {QStringLiteral("objects"), type->count}});
            else
                unknown.append(type->modusIndex);
        }
        json.insert(QStringLiteral("types"), types);
        json.insert(QStringLiteral("unknownTypes"), unknown);
        const Run_Statistics_struct &run = converter.lastRun;
        json.insert(QStringLiteral("largestNode"), run.maxNode);
        json.insert(QStringLiteral("containers"), run.containerCount);
        // The two keys appear only when an XSDE file was given. A missing key thus means that
        // binding was not asked for, while 0 means that nothing was bound.
        if (bindingRequested) {
            json.insert(QStringLiteral("techBound"), run.boundTechCount);
            QJsonArray unbound;
            for (const Audit_Tech_struct &block : converter.audit->techBlocks()) {
                if (!block.bound)
                    unbound.append(QJsonObject {
                        {QStringLiteral("tag"), block.tag}, {QStringLiteral("rtid"), block.rtid}});
            }
            json.insert(QStringLiteral("unboundTechBlocks"), unbound);
        }
        // Left out unless --bind-terminals was given, for the same reason.
        if (bindTerminals)
            json.insert(QStringLiteral("terminalBinding"),
                QJsonObject {{QStringLiteral("lineEndsBound"), run.boundLineEnds},
                    {QStringLiteral("pointsCreated"), run.createdPoints},
                    {QStringLiteral("hiddenConductors"), run.hiddenConductors}});
    }
    // The lost objects themselves are in the audit; --verbose lists them here too.
    json.insert(QStringLiteral("loss"),
        CLossSummary::toJson(CLossSummary::fromAudit(*converter.audit), options.verbose));
    // Filled for both kinds and inserted even when empty, so a script can count the errors without
    // first testing for the key.
    QJsonArray errors;
    const int errorCount = diagnostika->getNumberOfErrors();
    for (int i = 0; i < errorCount; ++i) {
        const Diagnostika_Errors_struct *error = diagnostika->getErrorByIndex(i);
        errors.append(QJsonObject {{QStringLiteral("key"), error->key},
            {QStringLiteral("message"), error->message.simplified()}});
    }
    json.insert(QStringLiteral("errors"), errors);
}

void CConvertCommand::writeJson(const Options &options, int code)
{
    // Starts from what the run has gathered so far. After a failed conversion there is no "kind"
    // or "loss", because summarizeJson() was not reached. Working on a copy leaves the member
    // unchanged.
    QJsonObject object = json;
    object.insert(QStringLiteral("formatVersion"), jsonFormatVersion);
    object.insert(QStringLiteral("tool"), QStringLiteral("modus2sivra convert"));
    object.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    object.insert(QStringLiteral("input"), options.input);
    object.insert(QStringLiteral("output"), options.output);
    // Without a warning the key still gets an empty array, so its type is the same in every
    // object.
    if (!object.contains(QStringLiteral("warnings")))
        object.insert(QStringLiteral("warnings"), QJsonArray());
    // LossFound is left out because the conversion itself succeeded; the loss figures and the exit
    // status tell that case.
    if (!failure.isEmpty() && code != Success && code != LossFound)
        object.insert(QStringLiteral("error"),
            QJsonObject {
                {QStringLiteral("file"), failedFile}, {QStringLiteral("reason"), failure}});
    // The same code that run() returns, so the object and the process's exit status agree as far
    // as this command decides it.
    object.insert(QStringLiteral("exitStatus"), code);
    // A failed write leaves the run's code as it is. CConsole remembers it, though, so a later
    // flushStandardOutput() returns false.
    if (!CConsole::writeStandardOutput(
            QJsonDocument(object).toJson(QJsonDocument::Indented), nullptr))
        print(stderr, tr("modus2sivra: -: the summary cannot be written to standard output"));
}

void CConvertCommand::printUnboundTechBlocks(const CSchModusConverter &converter)
{
    // Ten blocks are listed normally. With 13 unbound ones, ten lines and "... and 3 more" are
    // printed; with --verbose the bound is the largest int, so the listing is not shortened.
    const int listed = verbose ? std::numeric_limits<int>::max() : 10;
    QStringList lines;
    int unbound = 0;
    for (const Audit_Tech_struct &block : converter.audit->techBlocks()) {
        if (block.bound)
            continue;
        // The count goes on past the listed lines because the total is printed above them, which
        // is also why the lines are collected first and printed afterwards.
        if (++unbound <= listed)
            lines << tr("  tag %1  rtid %2")
                         .arg(block.tag.isEmpty() ? QStringLiteral("-") : block.tag,
                             block.rtid.isEmpty() ? QStringLiteral("-") : block.rtid);
    }
    summaryLine(tr("Technological blocks not bound: %1").arg(unbound));
    for (const QString &line : qAsConst(lines))
        summaryLine(line);
    if (unbound > listed)
        summaryLine(tr("  ... and %1 more").arg(unbound - listed));
}

void CConvertCommand::printSummary(
    CSchModusConverter &converter, const QString &input, const QString &output)
{
    CConvertDiagnostika *diagnostika = converter.diagnostika;
    const bool style = converter.mode == 2;
    summaryLine(
        tr("%1 -> %2 (%3)")
            .arg(input, output, style ? tr("style-of-scheme document") : tr("scheme document")));

    const Diagnostika_Scheme_struct *scheme
        = diagnostika->getSchemeByIndex(diagnostika->currentScheme);
    // The pointer is tested before its figures are read. For a style file this whole part is
    // skipped, and the summary goes on with the losses and errors.
    if (!style && scheme) {
        summaryLine(tr("Objects: %1 in %2 known types")
                        .arg(scheme->objectCount)
                        .arg(scheme->knownTypeCount));
        const Run_Statistics_struct &run = converter.lastRun;
        summaryLine(tr("Largest node number: %1; containers expanded: %2")
                        .arg(run.maxNode)
                        .arg(run.containerCount));
        // bindingRequested was set from the options before the conversion; without an XSDE file no
        // line about bound blocks appears, not even one with 0.
        if (bindingRequested) {
            summaryLine(
                tr("Technological blocks bound to recorded equipment: %1").arg(run.boundTechCount));
            printUnboundTechBlocks(converter);
        }
        if (bindTerminals)
            summaryLine(tr("Terminal binding: %1 line ends bound, %2 points created, %3 hidden "
                           "conductors")
                            .arg(run.boundLineEnds)
                            .arg(run.createdPoints)
                            .arg(run.hiddenConductors));
        QStringList unknown;
        // Known types are printed as the loop meets them, while unknown ones are held back, so
        // that the table stays in one piece and they follow on a single line.
        for (const Diagnostika_Type_struct *type : scheme->types) {
            // A positive width aligns to the right and a negative one to the left: index 12 is
            // padded to five places in front, the caption is filled up to 32 behind. A longer
            // caption is not cut and pushes its count to the right.
            if (type->known)
                summaryLine(QStringLiteral("  typ %1  %2  %3")
                                .arg(type->modusIndex, 5)
                                .arg(type->caption, -32)
                                .arg(type->count, 6));
            else
                unknown << QString::number(type->modusIndex);
        }
        if (unknown.isEmpty())
            summaryLine(tr("Unknown types: none"));
        else
            summaryLine(tr("Unknown types (their objects were not converted): %1")
                            .arg(unknown.join(QStringLiteral(", "))));
    }
    // Outside the block for schemes, so the losses recorded in the audit are reported for style
    // files as well.
    printLosses(converter);

    const int errorCount = diagnostika->getNumberOfErrors();
    summaryLine(tr("Errors: %1").arg(errorCount));
    for (int i = 0; i < errorCount; ++i) {
        const Diagnostika_Errors_struct *error = diagnostika->getErrorByIndex(i);
        print(
            summary, QStringLiteral("  [%1] %2").arg(error->key).arg(error->message.simplified()));
    }
}
