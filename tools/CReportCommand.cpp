/*
 * Joins several JSON batch reports into one and saves it as JSON and as an HTML page. run() takes
 * three steps, and a failure in one ends it: parseArguments() fills the members, readReports()
 * appends the reports to a single CBatchReport, and writeReport() saves that. No output is touched
 * before all the reports have been read and both output paths have been checked against them.
 */
#include "CReportCommand.h"

#include "CBatchReport.h"
#include "CCommandHelp.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CRunInputs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CReportCommand", text);
}

void print(FILE *stream, const QString &text)
{
    CConsole::printLine(stream, text);
}

} // namespace

// Prints to stderr even under --quiet, which silences only the closing line of writeReport().
int CReportCommand::fail(const QString &subject, const QString &reason, int code) const
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(subject, reason));
    return code;
}

// Returns -1 to go on and otherwise the exit code to end with. Help gives Success, which is 0, so
// the caller has to test for 0 or more rather than for an error.
int CReportCommand::parseArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Joins the JSON batch reports of the shards of one archive (batch --shard K/N) into "
           "one report, JSON and HTML."));
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("report"), tr("The command."));
    parser.addPositionalArgument(QStringLiteral("REPORT.json"),
        tr("The JSON reports of the shards (batch --report)."), QStringLiteral("REPORT.json..."));
    const QCommandLineOption reportOption(QStringLiteral("report"),
        tr("Write the merged report to FILE: a FILE ending in .html gets the page and the JSON "
           "goes beside it with .json; any other FILE gets the JSON and the page beside it "
           "(required)."),
        QStringLiteral("FILE"));
    const QCommandLineOption quietOption(
        {QStringLiteral("q"), QStringLiteral("quiet")}, tr("Print nothing but errors."));
    parser.addOptions({reportOption, quietOption});

    // The list is the program name, "report", then the action. value() gives an empty string when
    // there is no third entry, where at() would be out of range.
    const QString action = arguments.value(2);
    // This parse of the full list only finds out whether help is wanted; its errors are passed
    // over here, and the second parse reports them.
    const bool helpAsked = parser.parse(arguments) && parser.isSet(QStringLiteral("help"));
    // "report foo --help" is refused, but in "report --help" the third entry is the option itself,
    // so a leading dash lets it through to the help text.
    if (helpAsked && action != QLatin1String("merge") && !action.startsWith(QLatin1Char('-')))
        return fail(QStringLiteral("report"), tr("\"%1\" is not merge").arg(action), UsageError);
    if (helpAsked) {
        CConsole::printText(stdout, CCommandHelp::helpText(parser, QStringLiteral("report merge")));
        return Success;
    }
    if (action != QLatin1String("merge"))
        return fail(QStringLiteral("report"),
            action.isEmpty() ? tr("needs merge REPORT.json... --report FILE")
                             : tr("\"%1\" is not merge").arg(action),
            UsageError);
    QStringList rest = arguments;
    rest.removeAt(2); // "merge": the positional arguments are the reports
    if (!parser.parse(rest))
        return fail(QStringLiteral("report merge"), parser.errorText(), UsageError);
    // An empty FILE would also fail the general test further down; caught here, the message can
    // name the option.
    const QString emptyOption = CConvertCommand::optionWithEmptyValue(parser, {reportOption});
    if (!emptyOption.isEmpty())
        return fail(emptyOption, CConvertCommand::emptyValueReason(), UsageError);
    // The first positional argument is the word "report", so the paths start at the second.
    reports = parser.positionalArguments().mid(1);
    reportPath = parser.value(reportOption);
    quiet = parser.isSet(quietOption);
    if (reports.isEmpty() || reportPath.isEmpty())
        return fail(QStringLiteral("report merge"),
            tr("needs at least one REPORT.json and --report FILE"), UsageError);
    return -1;
}

int CReportCommand::run(const QStringList &arguments)
{
    const int parsed = parseArguments(arguments);
    if (parsed >= 0)
        return parsed;
    CBatchReport merged;
    if (!readReports(merged))
        return Failed;
    return writeReport(merged);
}

bool CReportCommand::readReports(CBatchReport &merged)
{
    // Keeps the report that brought each input, so that the message about a duplicate can name
    // both reports.
    QHash<QString, QString> reportOfInput;
    for (const QString &path : qAsConst(reports)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(path, tr("cannot be read: %1").arg(file.errorString()), Failed);
            return false;
        }
        // Entries from this index on are the ones to check for this report: with 10 files before
        // and 14 after, indexes 10 to 13 are looked up. A report named twice is therefore caught
        // at its first file.
        const int before = merged.fileCount();
        QString error;
        if (!merged.appendJson(file.readAll(), &error)) {
            fail(path, error, Failed);
            return false;
        }
        for (int i = before; i < merged.fileCount(); ++i) {
            const QString input = merged.fileAt(i)->input;
            const auto earlier = reportOfInput.constFind(input);
            if (earlier != reportOfInput.constEnd()) {
                fail(path,
                    tr("%1 is also in %2; the shards of one archive share no file")
                        .arg(input, earlier.value()),
                    Failed);
                return false;
            }
            reportOfInput.insert(input, path);
        }
    }
    // After sorting, the order in which the reports were named no longer decides the order of the
    // files.
    merged.sortFilesByInput();
    return true;
}

int CReportCommand::writeReport(CBatchReport &merged)
{
    const QString jsonPath = CBatchReport::jsonPath(reportPath);
    const QString htmlPath = CBatchReport::htmlPath(reportPath);
    CRunInputs inputs;
    // The "%1" is left open on purpose: CRunInputs::add() puts the path in.
    for (const QString &report : qAsConst(reports))
        inputs.add(report, tr("the report %1"));
    QString replaced;
    // Both paths are checked before either file is saved, so a refusal leaves both as they were.
    // Giving --report the name of one of the merged reports ends here.
    for (const QString &path : {jsonPath, htmlPath}) {
        if (inputs.wouldReplace(path, &replaced))
            return fail(path, tr("the report would overwrite %1").arg(replaced), UsageError);
    }
    QString error;
    const QString html = merged.toHtml(QFileInfo(htmlPath).absolutePath());
    // The page is saved first, and || stops at the first failure, so the error text belongs to the
    // file that failed.
    if (!CBatchReport::saveText(htmlPath, html.toUtf8(), &error)
        || !CBatchReport::saveText(jsonPath, merged.toJson(), &error)) {
        print(stderr, QStringLiteral("modus2sivra: %1").arg(error));
        return Failed;
    }
    // Both paths go into one arg() call, so a "%4" inside the first path is not taken for a
    // placeholder.
    if (!quiet)
        print(stdout,
            tr("%1 files from %2 reports \u2192 %3, %4")
                .arg(merged.fileCount())
                .arg(reports.size())
                .arg(jsonPath, htmlPath));
    return Success;
}
