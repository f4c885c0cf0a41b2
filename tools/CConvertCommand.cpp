#include "CConvertCommand.h"

#include "CConsoleProgress.h"
#include "CInputCheck.h"
#include "CLinksCommand.h"
#include "CModusSurvey.h"
#include "CPreviewPage.h"

#include "CConvertDiagnostika.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("modus2sivra", text);
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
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

bool CConvertCommand::isSameFile(const QString &a, const QString &b)
{
    return fileIdentity(a) == fileIdentity(b);
}

QString CConvertCommand::helpText(const QCommandLineParser &parser, const QString &command)
{
    QString text = parser.helpText();
    const QString parserOrder = QStringLiteral(" [options] %1").arg(command);
    const int at = text.indexOf(parserOrder);
    if (at >= 0 && at < text.indexOf(QLatin1Char('\n')))
        text.replace(at, parserOrder.size(), QStringLiteral(" %1 [options]").arg(command));
    return text;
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
    parser.addHelpOption();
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
    parser.addOption(maxInputSizeOption);
    parser.addOption(bindOption);
    const QCommandLineOption previewOption(QStringLiteral("preview"),
        tr("Also write DIR/INPUT.preview.html: the input and output pictures side by side."),
        QStringLiteral("DIR"));
    parser.addOption(previewOption);

    if (!parser.parse(arguments))
        return fail(QStringLiteral("convert"), parser.errorText(), UsageError);
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, helpText(parser, QStringLiteral("convert")));
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        print(stderr, tr("modus2sivra: convert takes exactly one INPUT file"));
        print(stderr, helpText(parser, QStringLiteral("convert")));
        return UsageError;
    }
    Options options;
    options.input = positional.at(1);
    options.output = parser.isSet(outputOption) ? parser.value(outputOption)
                                                : defaultOutputPath(options.input);
    options.libraryPath = parser.value(libraryOption);
    options.xsdePath = parser.value(xsdeOption);
    options.bindTerminals = parser.isSet(bindOption);
    previewDirectory = parser.value(previewOption);
    if (!CInputCheck::parseSize(parser.value(maxInputSizeOption), &options.maxInputSize))
        return fail(QStringLiteral("--max-input-size"),
            tr("\"%1\" is not a size").arg(parser.value(maxInputSizeOption)), UsageError);
    return convert(options);
}

int CConvertCommand::convert(const Options &options)
{
    const QString &input = options.input;
    const QString &output = options.output;
    const QString &libraryPath = options.libraryPath;
    QString reason;
    if (!CInputCheck::check(input, &reason, options.maxInputSize))
        return fail(input, reason, ConversionFailed);
    if (isSameFile(input, output))
        return fail(output, tr("the output would overwrite the input"), ConversionFailed);

    CSchModusConverter converter;
    if (!libraryPath.isEmpty())
        converter.library->load(libraryPath);
    if (!converter.library->errorText().isEmpty())
        return fail(converter.library->sourcePath(), converter.library->errorText(), LibraryFailed);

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
    printSummary(converter, input, output);
    if (!previewDirectory.isEmpty() && converter.mode == 1) {
        QString page;
        QString error;
        if (!CPreviewPage::write(previewDirectory, input, output, converter.audit, &page, &error))
            return fail(QStringLiteral("--preview"), error, ConversionFailed);
        print(stdout, tr("Preview: %1").arg(page));
    }
    const QString warning = CModusSurvey::kindMismatch(input, converter.mode == 2);
    if (!warning.isEmpty())
        print(stderr, tr("modus2sivra: %1: warning: %2").arg(input, warning));
    return Success;
}

void CConvertCommand::printSummary(
    CSchModusConverter &converter, const QString &input, const QString &output)
{
    CConvertDiagnostika *diagnostika = converter.diagnostika;
    const bool style = converter.mode == 2;
    print(stdout,
        tr("%1 -> %2 (%3)")
            .arg(input, output, style ? tr("style-of-scheme document") : tr("scheme document")));

    const Diagnostika_Scheme_struct *scheme
        = diagnostika->getSchemeByIndex(diagnostika->currentScheme);
    if (!style && scheme) {
        print(stdout,
            tr("Objects: %1 in %2 known types")
                .arg(scheme->objectCount)
                .arg(scheme->knownTypeCount));
        const Run_Statistics_struct &run = converter.lastRun;
        print(stdout,
            tr("Largest node number: %1; containers expanded: %2")
                .arg(run.maxNode)
                .arg(run.containerCount));
        if (bindingRequested)
            print(stdout,
                tr("Technological blocks bound to recorded equipment: %1").arg(run.boundTechCount));
        QStringList unknown;
        for (const Diagnostika_Type_struct *type : scheme->types) {
            if (type->known)
                print(stdout,
                    QStringLiteral("  typ %1  %2  %3")
                        .arg(type->modusIndex, 5)
                        .arg(type->caption, -32)
                        .arg(type->count, 6));
            else
                unknown << QString::number(type->modusIndex);
        }
        if (unknown.isEmpty())
            print(stdout, tr("Unknown types: none"));
        else
            print(stdout,
                tr("Unknown types (their objects were not converted): %1")
                    .arg(unknown.join(QStringLiteral(", "))));
    }

    const int errorCount = diagnostika->getNumberOfErrors();
    print(stdout, tr("Errors: %1").arg(errorCount));
    for (int i = 0; i < errorCount; ++i) {
        const Diagnostika_Errors_struct *error = diagnostika->getErrorByIndex(i);
        print(stdout, QStringLiteral("  [%1] %2").arg(error->key).arg(error->message.simplified()));
    }
}
