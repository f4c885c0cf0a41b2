#include "CConvertCommand.h"

#include "CCommandHelp.h"
#include "CCommandOptions.h"
#include "CConsole.h"
#include "CConsoleProgress.h"
#include "CInputCheck.h"
#include "CLinksCommand.h"
#include "CLossSummary.h"
#include "CModusSurvey.h"
#include "CRunInputs.h"

#include "CConversionAudit.h"
#include "CPreviewPage.h"

#include "CConvertDiagnostika.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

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

} // namespace

QString CConvertCommand::defaultOutputPath(const QString &inputPath)
{
    QString base = inputPath;
    if (base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".sivra.xml");
}

QString CConvertCommand::fileIdentity(const QString &path)
{
    const QFileInfo info(path);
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
        if (!parser.isSet(option))
            continue;
        const QStringList values = parser.values(option);
        if (std::any_of(
                values.begin(), values.end(), [](const QString &v) { return v.isEmpty(); })) {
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

QString CConvertCommand::loadCatalogue(CSchLibrary &library, const QString &path,
    const QString &addPath, qint64 maxInputSize, QString *file)
{
    library.maxInputSize = maxInputSize;
    *file = path;
    QString reason = CLinksCommand::sizeLimitFailure(path, maxInputSize);
    if (!reason.isEmpty())
        return reason;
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
    reason = CLinksCommand::sizeLimitFailure(addPath, maxInputSize);
    if (!reason.isEmpty())
        return reason;
    return library.loadAdditional(addPath) ? QString() : library.errorText();
}

int CConvertCommand::fail(const QString &file, const QString &reason, int code)
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(file, reason));
    return code;
}

int CConvertCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Converts a Modus scheme file into a Sivra scheme document, or a Modus style file "
           "(a name containing \"XStyle\") into a Sivra style-of-scheme document."));
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("convert"), tr("The command."));
    parser.addPositionalArgument(QStringLiteral("INPUT"), tr("The Modus file to convert."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
        tr("Write the result to OUTPUT (default: INPUT with \".sivra.xml\")."),
        QStringLiteral("OUTPUT"));
    const QCommandLineOption libraryOption(QStringLiteral("library"),
        tr("Use the element catalogue in FILE instead of the built-in one."),
        QStringLiteral("FILE"));
    const QCommandLineOption xsdeOption(QStringLiteral("xsde"),
        tr("Bind the converted objects to the equipment recorded in the XSDE file FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption maxInputSizeOption(QStringLiteral("max-input-size"),
        tr("Refuse inputs larger than SIZE (bytes, or with K, M, G; default 512M)."),
        QStringLiteral("SIZE"), QStringLiteral("512M"));
    parser.addOption(outputOption);
    parser.addOption(libraryOption);
    parser.addOption(xsdeOption);
    const QCommandLineOption bindOption(QStringLiteral("bind-terminals"),
        tr("Bind line ends to terminals and buses, create points at free line ends and write "
           "hidden conductors between touching terminals."));
    const QCommandLineOption auditOption(QStringLiteral("audit"),
        tr("Write what became of every input object to FILE as JSON (\"-\": standard output, "
           "the summary then goes to standard error)."),
        QStringLiteral("FILE"));
    const QCommandLineOption failOnLossOption(QStringLiteral("fail-on-loss"),
        tr("Exit with 3 when an object was lost, the document had errors or its kind looked "
           "wrong."));
    parser.addOption(maxInputSizeOption);
    parser.addOption(bindOption);
    parser.addOptions({CCommandOptions::libraryAddOption(), CCommandOptions::kindOption()});
    parser.addOption(auditOption);
    parser.addOption(failOnLossOption);
    const QCommandLineOption previewOption(QStringLiteral("preview"),
        tr("Also write DIR/INPUT.preview.html: the input and output pictures side by side."),
        QStringLiteral("DIR"));
    parser.addOption(previewOption);

    if (!parser.parse(arguments))
        return fail(QStringLiteral("convert"), parser.errorText(), UsageError);
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(stdout, helpText(parser, QStringLiteral("convert")));
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        print(stderr, tr("modus2sivra: convert takes exactly one INPUT file"));
        CConsole::printText(stderr, helpText(parser, QStringLiteral("convert")));
        return UsageError;
    }
    const QString emptyOption
        = optionWithEmptyValue(parser, {outputOption, libraryOption, xsdeOption, auditOption});
    if (!emptyOption.isEmpty())
        return fail(emptyOption, emptyValueReason(), UsageError);
    Options options;
    options.input = positional.at(1);
    options.output = parser.isSet(outputOption) ? parser.value(outputOption)
                                                : defaultOutputPath(options.input);
    options.libraryPath = parser.value(libraryOption);
    options.xsdePath = parser.value(xsdeOption);
    options.bindTerminals = parser.isSet(bindOption);
    options.libraryAddPath = parser.value(QStringLiteral("library-add"));
    if (!CCommandOptions::readKind(parser, &options.kind))
        return UsageError;
    options.auditPath = parser.value(auditOption);
    options.failOnLoss = parser.isSet(failOnLossOption);
    previewDirectory = parser.value(previewOption);
    if (!CInputCheck::parseSize(parser.value(maxInputSizeOption), &options.maxInputSize))
        return fail(QStringLiteral("--max-input-size"),
            tr("\"%1\" is not a size").arg(parser.value(maxInputSizeOption)), UsageError);
    return convert(options);
}

// What the run reads: no file the run writes may replace any of them.
CRunInputs CConvertCommand::runInputs(const Options &options, const CSchLibrary &library)
{
    CRunInputs inputs;
    inputs.add(options.input, tr("the input"));
    inputs.add(options.xsdePath, tr("the XSDE file %1"));
    if (!library.sourcePath().startsWith(QLatin1Char(':')))
        inputs.add(library.sourcePath(), tr("the catalogue %1"));
    inputs.add(options.libraryAddPath, tr("the catalogue %1"));
    return inputs;
}

int CConvertCommand::convert(const Options &options)
{
    const QString &input = options.input;
    const QString &output = options.output;
    const QString &libraryPath = options.libraryPath;
    QString reason;
    if (CConsole::isUndecodableArgument(input))
        return fail(input, CConsole::undecodableNameReason(), ConversionFailed);
    if (!CInputCheck::check(input, &reason, options.maxInputSize))
        return fail(input, reason, ConversionFailed);

    CSchModusConverter converter;
    converter.maxInputSize = options.maxInputSize;
    QString catalogueFile;
    const QString catalogueReason = loadCatalogue(*converter.library, libraryPath,
        options.libraryAddPath, options.maxInputSize, &catalogueFile);
    if (!catalogueReason.isEmpty())
        return fail(catalogueFile, catalogueReason, LibraryFailed);

    const CRunInputs inputs = runInputs(options, *converter.library);
    QString replaced;
    if (inputs.wouldReplace(output, &replaced))
        return fail(output, tr("the output would overwrite %1").arg(replaced), UsageError);
    const QString catalogue = CCommandOptions::catalogueName(libraryPath, options.libraryAddPath);
    for (const QString &warning : CCommandOptions::unknownClasses(*converter.library))
        print(stderr, tr("modus2sivra: %1: warning: %2").arg(catalogue, warning));
    converter.kind = options.kind;
    if (!options.auditPath.isEmpty() && options.auditPath != QLatin1String("-")) {
        // The output may not exist yet: then its path alone tells.
        if (fileIdentity(options.auditPath) == fileIdentity(output))
            return fail(options.auditPath, tr("the audit would overwrite the output"), UsageError);
        CRunInputs written = inputs;
        written.add(output, tr("the output"));
        if (written.wouldReplace(options.auditPath, &replaced))
            return fail(
                options.auditPath, tr("the audit would overwrite %1").arg(replaced), UsageError);
    }

    // The index is emptied at the end of every run, so it is loaded right
    // before the run that uses it.
    if (!options.xsdePath.isEmpty()) {
        QString error;
        if (!CLinksCommand::loadXsde(converter, options.xsdePath, &error)) {
            print(stderr, QStringLiteral("modus2sivra: %1").arg(error.simplified()));
            return ConversionFailed;
        }
    }

    bindingRequested = !options.xsdePath.isEmpty();
    bindTerminals = options.bindTerminals;
    summary = options.auditPath == QLatin1String("-") ? stderr : stdout;
    converter.bindTerminals = options.bindTerminals;
    converter.diagnostika->addScheme(input, 0);
    CConsoleProgress progress(stderr, QFileInfo(input).fileName());
    QObject::connect(&converter, &CSchModusConverter::signalConvertSchemeProgress, &progress,
        &CConsoleProgress::setProgress);
    const bool converted = converter.convertFile(input, output);
    progress.finish();

    if (!converted) {
        if (converter.lastErrorLine > 0)
            return fail(input,
                tr("not well-formed XML at line %1, column %2: %3")
                    .arg(converter.lastErrorLine)
                    .arg(converter.lastErrorColumn)
                    .arg(converter.lastErrorText),
                ConversionFailed);
        const QString text = converter.lastErrorText.simplified();
        return fail(input, text.isEmpty() ? tr("conversion failed") : text, ConversionFailed);
    }
    // The output is whole at this point; an audit that cannot be written
    // is a failure of the run all the same, since it was asked for.
    if (!options.auditPath.isEmpty() && !writeAudit(converter, options.auditPath))
        return ConversionFailed;
    printSummary(converter, input, output);
    print(summary, tr("Catalogue: %1").arg(catalogue));
    if (!previewDirectory.isEmpty() && converter.mode == 1) {
        QString page;
        QString error;
        if (!CPreviewPage::write(previewDirectory, input, output, converter.audit, &page, &error))
            return fail(QStringLiteral("--preview"), error, ConversionFailed);
        print(stdout, tr("Preview: %1").arg(page));
    }
    const QString warning = options.kind != CSchModusConverter::InputKind::Auto
        ? QString()
        : CModusSurvey::kindMismatch(input, converter.mode == 2);
    if (!warning.isEmpty())
        print(stderr, tr("modus2sivra: %1: warning: %2").arg(input, warning));
    if (options.failOnLoss
        && (converter.audit->totals().lost > 0 || converter.diagnostika->getNumberOfErrors() > 0
            || !warning.isEmpty()))
        return LossFound;
    return Success;
}

bool CConvertCommand::writeAudit(const CSchModusConverter &converter, const QString &path)
{
    const QByteArray json = converter.audit->toJson();
    if (path == QLatin1String("-")) {
        if (std::fwrite(json.constData(), 1, size_t(json.size()), stdout) == size_t(json.size())
            && std::fflush(stdout) == 0)
            return true;
        fail(QStringLiteral("-"), tr("the audit cannot be written to standard output"), 0);
        return false;
    }
    QString reason;
    if (CConvertUtils::saveFileAtomically(path, json, &reason) == CConvertUtils::SaveResult::Saved)
        return true;
    fail(path, tr("the audit cannot be written: %1").arg(reason), 0);
    return false;
}

void CConvertCommand::printLosses(const CSchModusConverter &converter)
{
    const Loss_Summary_struct loss = CLossSummary::fromAudit(*converter.audit);
    print(summary,
        loss.lost == 0 ? tr("Lost: none") : tr("Lost: %1").arg(CLossSummary::lostText(loss)));
}

void CConvertCommand::printUnboundTechBlocks(const CSchModusConverter &converter)
{
    const int listed = 10;
    QStringList lines;
    int unbound = 0;
    for (const Audit_Tech_struct &block : converter.audit->techBlocks()) {
        if (block.bound)
            continue;
        if (++unbound <= listed)
            lines << tr("  tag %1  rtid %2")
                         .arg(block.tag.isEmpty() ? QStringLiteral("-") : block.tag,
                             block.rtid.isEmpty() ? QStringLiteral("-") : block.rtid);
    }
    print(summary, tr("Technological blocks not bound: %1").arg(unbound));
    for (const QString &line : qAsConst(lines))
        print(summary, line);
    if (unbound > listed)
        print(summary, tr("  ... and %1 more").arg(unbound - listed));
}

void CConvertCommand::printSummary(
    CSchModusConverter &converter, const QString &input, const QString &output)
{
    CConvertDiagnostika *diagnostika = converter.diagnostika;
    const bool style = converter.mode == 2;
    print(summary,
        tr("%1 -> %2 (%3)")
            .arg(input, output, style ? tr("style-of-scheme document") : tr("scheme document")));

    const Diagnostika_Scheme_struct *scheme
        = diagnostika->getSchemeByIndex(diagnostika->currentScheme);
    if (!style && scheme) {
        print(summary,
            tr("Objects: %1 in %2 known types")
                .arg(scheme->objectCount)
                .arg(scheme->knownTypeCount));
        const Run_Statistics_struct &run = converter.lastRun;
        print(summary,
            tr("Largest node number: %1; containers expanded: %2")
                .arg(run.maxNode)
                .arg(run.containerCount));
        if (bindingRequested) {
            print(summary,
                tr("Technological blocks bound to recorded equipment: %1").arg(run.boundTechCount));
            printUnboundTechBlocks(converter);
        }
        if (bindTerminals)
            print(summary,
                tr("Terminal binding: %1 line ends bound, %2 points created, %3 hidden "
                   "conductors")
                    .arg(run.boundLineEnds)
                    .arg(run.createdPoints)
                    .arg(run.hiddenConductors));
        QStringList unknown;
        for (const Diagnostika_Type_struct *type : scheme->types) {
            if (type->known)
                print(summary,
                    QStringLiteral("  typ %1  %2  %3")
                        .arg(type->modusIndex, 5)
                        .arg(type->caption, -32)
                        .arg(type->count, 6));
            else
                unknown << QString::number(type->modusIndex);
        }
        if (unknown.isEmpty())
            print(summary, tr("Unknown types: none"));
        else
            print(summary,
                tr("Unknown types (their objects were not converted): %1")
                    .arg(unknown.join(QStringLiteral(", "))));
    }
    printLosses(converter);

    const int errorCount = diagnostika->getNumberOfErrors();
    print(summary, tr("Errors: %1").arg(errorCount));
    for (int i = 0; i < errorCount; ++i) {
        const Diagnostika_Errors_struct *error = diagnostika->getErrorByIndex(i);
        print(
            summary, QStringLiteral("  [%1] %2").arg(error->key).arg(error->message.simplified()));
    }
}
