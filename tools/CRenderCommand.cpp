/*
 * Draws one page of a scheme as an SVG or PNG picture. main() creates the GUI application and
 * passes its arguments to run(), which checks the options before it opens a file. It then reads
 * the audit if one is given, opens the source, builds a scene for the page and hands that scene to
 * the PNG painter or the SVG writer. The first problem ends the run through fail(): wrong
 * arguments give the usage error code, and files that cannot be read, built or written give the
 * conversion failure code.
 */
#include "CRenderCommand.h"

#include "CCommandHelp.h"
#include "CCommandOptions.h"
#include "CConversionAudit.h"
#include "CConvertCommand.h"
#include "CRenderPainter.h"
#include "CRenderScene.h"
#include "CRenderSource.h"
#include "CRenderSvgWriter.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Qt hands over the earlier handler only once quietHandler() is active, so a message arriving in
// between still finds null here.
QtMessageHandler defaultHandler = nullptr;

// The platform warns about a missing run-time folder it never
// needs; the command's own output stays one line per problem.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The prefix alone decides: a message that starts so is dropped whatever its type.
    if (message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (defaultHandler)
        defaultHandler(type, context, message);
}

} // namespace

int CRenderCommand::main(int argc, char *argv[])
{
    // Installed before the application object is made, because its constructor can already send
    // warnings.
    defaultHandler = qInstallMessageHandler(quietHandler);
    // QGuiApplication picks its platform while it is constructed, so the variable must be set
    // before that. A platform the user has chosen stays; a variable set to nothing counts as not
    // chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        // Fonts without a display; unlike the offscreen platform it releases
        // its screen on exit.
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modus2sivra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODUS2SIVRA_VERSION));
    return CRenderCommand().run(QCoreApplication::arguments());
}

// Hands back the code it was given, so a check can print its line and leave in one return
// statement.
int CRenderCommand::fail(const QString &file, const QString &reason, int code)
{
    std::fprintf(stderr, "modus2sivra: %s: %s\n", qPrintable(file), qPrintable(reason));
    return code;
}

int CRenderCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("CRenderCommand",
        "Draws one page of a Sivra scheme document or a Modus scheme as SVG or PNG."));
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(
        QStringLiteral("render"), QCoreApplication::translate("CRenderCommand", "The command."));
    parser.addPositionalArgument(QStringLiteral("INPUT"),
        QCoreApplication::translate("CRenderCommand", "Sivra scheme document or Modus scheme."));
    const QCommandLineOption outputOption(
        QStringList {QStringLiteral("o"), QStringLiteral("output")},
        QCoreApplication::translate("CRenderCommand", "Picture to write (.svg or .png)."),
        QStringLiteral("OUT"));
    const QCommandLineOption pageOption(QStringLiteral("page"),
        QCoreApplication::translate("CRenderCommand", "Page to draw, from 1 (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption widthOption(QStringLiteral("width"),
        QCoreApplication::translate("CRenderCommand",
            "Width of a PNG in pixels (default: the page fitted into 2000 pixels)."),
        QStringLiteral("PX"));
    const QCommandLineOption auditOption(QStringLiteral("audit"),
        QCoreApplication::translate(
            "CRenderCommand", "Audit of the conversion (JSON): lost objects are drawn in red."),
        QStringLiteral("FILE"));
    const QCommandLineOption libraryOption(QStringLiteral("library"),
        QCoreApplication::translate("CRenderCommand", "Element catalogue to use."),
        QStringLiteral("FILE"));
    parser.addOptions({outputOption, pageOption, widthOption, auditOption, libraryOption,
        CCommandOptions::libraryAddOption()});
    // parse() leaves errors to the caller, where process() would print them and exit by itself. An
    // unknown option is reported even when --help stands beside it.
    if (!parser.parse(arguments))
        return fail(QStringLiteral("render"), parser.errorText(), CConvertCommand::UsageError);
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(CConvertCommand::helpText(parser, QStringLiteral("render"))), stdout);
        return CConvertCommand::Success;
    }
    const QStringList positional = parser.positionalArguments();
    const QString output = parser.value(outputOption);
    // The word "render" is itself a positional argument, so two of them mean exactly one INPUT;
    // "render a.xml b.xml -o p.svg" has three and is refused.
    if (positional.size() != 2 || output.isEmpty()) {
        return fail(QStringLiteral("render"),
            QCoreApplication::translate("CRenderCommand", "give one INPUT and -o OUT"),
            CConvertCommand::UsageError);
    }
    const bool png = output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    if (!png && !output.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        return fail(output,
            QCoreApplication::translate("CRenderCommand", "the picture must end in .svg or .png"),
            CConvertCommand::UsageError);
    }
    bool ok = false;
    // Text such as "x" clears ok, while "0" converts but fails the range test. Whether the page
    // exists can only be told once the source is open.
    const int page = parser.value(pageOption).toInt(&ok);
    if (!ok || page < 1) {
        return fail(parser.value(pageOption),
            QCoreApplication::translate("CRenderCommand", "--page takes a number from 1"),
            CConvertCommand::UsageError);
    }
    // Zero stands for no --width and reaches writePng() as it is. A width given for an SVG is
    // still checked, though the SVG writer does not receive it.
    int width = 0;
    if (parser.isSet(widthOption)) {
        width = parser.value(widthOption).toInt(&ok);
        if (!ok || width < 1 || width > CRenderPainter::maxPixels) {
            return fail(parser.value(widthOption),
                QCoreApplication::translate("CRenderCommand", "--width takes 1 to %1 pixels")
                    .arg(CRenderPainter::maxPixels),
                CConvertCommand::UsageError);
        }
    }

    // Declared before the source, which is given its address, so the audit is destroyed after the
    // source.
    CConversionAudit audit;
    const bool withAudit = parser.isSet(auditOption);
    if (withAudit) {
        const QString auditPath = parser.value(auditOption);
        QFile file(auditPath);
        QString error;
        if (!file.open(QIODevice::ReadOnly))
            return fail(auditPath, file.errorString(), CConvertCommand::ConversionFailed);
        if (!CConversionAudit::fromJson(file.readAll(), &audit, &error))
            return fail(auditPath, error, CConvertCommand::ConversionFailed);
    }

    const QString input = positional.at(1);
    CRenderSource source;
    QString error;
    if (!source.open(input,
            CRenderCatalogue(
                parser.value(libraryOption), parser.value(QStringLiteral("library-add"))),
            withAudit ? &audit : nullptr, &error))
        return fail(input, error, CConvertCommand::ConversionFailed);
    CRenderScene scene;
    // Pages count from 1 on the command line and from 0 here: --page 3 builds index 2.
    if (!source.build(page - 1, &scene, &error))
        return fail(input, error, CConvertCommand::ConversionFailed);
    // The output is first written here, so a failure in the options, the audit or the input leaves
    // an existing picture as it was.
    const bool written = png ? CRenderPainter::writePng(scene, output, width, &error)
                             : CRenderSvgWriter::writeFile(scene, output, &error);
    if (!written)
        return fail(output, error, CConvertCommand::ConversionFailed);
    std::printf("%s -> %s (page %d of %d, %d objects)\n", qPrintable(input), qPrintable(output),
        page, source.pageCount(), scene.objectCount());
    return CConvertCommand::Success;
}
