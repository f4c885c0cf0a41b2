// The command line as scripts drive it: "-" for standard input and output,
// the summaries as JSON, --quiet and --verbose, output folders made as
// needed, and the catalogue a batch used named in its summary and report.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Two objects of a known type and one of a type no catalogue knows.
const char lossyScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="T" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/><SDE sTag="2"/></Type>
  <Type typ="9999"><SDE sTag="lost-one"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// The same page as the lossy scheme without the unknown type, so a run on it ends with 0 unless
// the options or the output path are at fault.
const char cleanScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="T" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

const char brokenScheme[] = "<SDEDocument>\n<Pages>\n</SDEDocument>\n";

using Result = ModusTest::ProgramResult;

const QString cli = QStringLiteral(MODUS2SIVRA_CLI);

// For runs that need nothing on standard input; runWithInput is the counterpart that feeds a
// document.
Result run(const QStringList &arguments)
{
    return ModusTest::runProgram(cli, arguments, QByteArray(), 60000);
}

// The program with `input` on its standard input.
Result runWithInput(const QStringList &arguments, const QByteArray &input)
{
    // Driven by hand instead of through run, so that the input can be written and then closed
    // while the program runs.
    QProcess process;
    ModusTest::setCatalogueVariable(process, QByteArray());
    process.start(cli, arguments);
    Result result;
    // A program that does not start, or does not end within 60 seconds, gives the result as it was
    // constructed, with no output taken from the process.
    if (!process.waitForStarted(60000))
        return result;
    process.write(input);
    // Tells the program that its input has ended. Without this a program that reads to the end of
    // standard input would wait until the timeout. Data still waiting to be written is sent before
    // the channel closes.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return result;
    // The exit code means something only after a normal exit. A crash becomes -2, which no test
    // expects, so it cannot pass for an ordinary failure with code 1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The whole of standard output as one JSON object; empty when it is not one.
QJsonObject jsonOf(const Result &result)
{
    // The parser accepts nothing but white space after the object, so a summary line or progress
    // text mixed into standard output makes the result empty. The tests use this to show that the
    // JSON stands alone.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    return document.object();
}

// The number after `label` in a text summary ("Objects: 2 in ..."), -1 when
// there is no such line.
int figureAfter(const QString &text, const QString &label)
{
    // The label is escaped so that its characters are taken literally, and the multiline option
    // lets it match at the start of a line inside the text. With the label "Objects:" the line
    // "Objects: 2 in ..." gives 2, while the same word in the middle of a line is passed over.
    const QRegularExpression pattern(
        QStringLiteral("^%1 (\\d+)").arg(QRegularExpression::escape(label)),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(text);
    // -1 can never equal the size of an array, and a missing number in the JSON reads as 0, so a
    // figure that is absent on one side does not compare equal by accident.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// What the program wrote to a terminal as its standard error.
QByteArray terminalErrorOf(const QStringList &arguments, int *exitCode)
{
    // A pseudo-terminal makes the program see a real terminal on standard error, which a pipe
    // would not. O_NOCTTY keeps it from becoming the controlling terminal of the test itself.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after it has been granted and unlocked. On failure the exit
    // code is left as the caller set it, and batchOnATerminal starts it at -1 so that this shows
    // as a failed test.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return QByteArray();
    QProcess process;
    ModusTest::setCatalogueVariable(process, QByteArray());
    // Only standard error goes to the terminal; standard output stays a pipe of the process.
    process.setStandardErrorFile(QString::fromLocal8Bit(::ptsname(master)));
    process.start(cli, arguments);
    process.waitForFinished(60000);
    *exitCode = process.exitCode();
    QByteArray shown;
    char buffer[4096];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // With the descriptor set to non-blocking, a read with nothing left returns at once with an
    // error instead of waiting for more. An error and an end of file both give a value of 0 or
    // less and end the loop.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, int(n));
    ::close(master);
    return shown;
}

} // namespace

// The tests share one archive and write their results beside it under names of their own. Where a
// test runs a batch again into the same folder it passes --force.
class tst_scripting : public QObject
{
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes.
    QTemporaryDir dir;
    // Path of the folder, set by initTestCase. The data functions build their rows from it, which
    // works because Qt Test calls initTestCase before them.
    QString archive; // one lossy, one clean and one broken scheme

private slots:
    void initTestCase();
    void standardInputToStandardOutput_data();
    void standardInputToStandardOutput();
    void pipelineOfProcesses();
    void failedRunWritesNothingToStandardOutput_data();
    void failedRunWritesNothingToStandardOutput();
    void standardOutputTakesOneThing_data();
    void standardOutputTakesOneThing();
    void convertJsonMatchesTextSummary_data();
    void convertJsonMatchesTextSummary();
    void convertJsonOfAFailedRun();
    void batchJsonMatchesTextSummary();
    void quietPrintsNothingOnStandardOutput_data();
    void quietPrintsNothingOnStandardOutput();
    void conflictingOptionsAreWrongUsage_data();
    void conflictingOptionsAreWrongUsage();
    void verboseConvertListsLostObjects();
    void batchOnATerminal_data();
    void batchOnATerminal();
    void outputFoldersAreMade_data();
    void outputFoldersAreMade();
    void batchNamesTheCatalogue_data();
    void batchNamesTheCatalogue();
};

void tst_scripting::initTestCase()
{
    QVERIFY(dir.isValid());
    // Stands in a folder of its own, so that batches over it do not pick up the files the tests
    // write into the temporary folder.
    archive = dir.filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(archive));
    QVERIFY(ModusTest::writeFile(archive + QStringLiteral("/lossy.xml"), lossyScheme));
    QVERIFY(ModusTest::writeFile(archive + QStringLiteral("/clean.xml"), cleanScheme));
    QVERIFY(ModusTest::writeFile(archive + QStringLiteral("/broken.xml"), brokenScheme));
}

void tst_scripting::standardInputToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // The summary is looked for in standard error, and root is the tag name of the document
    // element expected on standard output.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("root");

    QTest::newRow("scheme") << QStringList {QStringLiteral("-o"), QStringLiteral("-")}
                            << QByteArray(lossyScheme)
                            << "standard input -> standard output (scheme document)"
                            << "Sivra_Document";
    // No -o: read from standard input, the document goes to standard output.
    QTest::newRow("default output") << QStringList() << QByteArray(lossyScheme)
                                    << "standard input -> standard output (scheme document)"
                                    << "Sivra_Document";
    // No name tells the kind: a scheme unless --kind says otherwise.
    QTest::newRow("style by --kind")
        << QStringList {QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--kind"),
               QStringLiteral("style")}
        << ModusTest::styleFileWith(QString()).toUtf8()
        << "standard input -> standard output (style-of-scheme document)"
        << "Sivra_StyleOfScheme";
}

void tst_scripting::standardInputToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, summary);
    QFETCH(QString, root);

    // The first dash names standard input; the options of the row follow it.
    const Result result = runWithInput(
        QStringList {QStringLiteral("convert"), QStringLiteral("-")} + arguments, input);
    QCOMPARE(result.exitCode, 0);
    QDomDocument document;
    // Parsing the whole of standard output also shows that nothing else was written there, since
    // text before or after the document would make it ill-formed.
    QVERIFY2(document.setContent(result.out), qPrintable(result.out.left(200)));
    QCOMPARE(document.documentElement().tagName(), root);
    // The summary goes to standard error, beside the document.
    QVERIFY2(result.err.contains(summary), qPrintable(result.err));
}

// cat s.xml | modus2sivra convert - -o - : the document read back by Qt.
void tst_scripting::pipelineOfProcesses()
{
    const QString input = archive + QStringLiteral("/lossy.xml");
    QProcess cat;
    QProcess convert;
    ModusTest::setCatalogueVariable(convert, QByteArray());
    // The two processes must be joined before either is started, because the pipe between them is
    // set up at the start.
    cat.setStandardOutputProcess(&convert);
    cat.start(QStringLiteral("cat"), {input});
    convert.start(cli,
        {QStringLiteral("convert"), QStringLiteral("-"), QStringLiteral("-o"),
            QStringLiteral("-")});
    // The end of cat closes its side of the pipe, which is how convert learns that its input is
    // complete.
    QVERIFY(cat.waitForFinished(60000));
    QVERIFY(convert.waitForFinished(60000));
    QCOMPARE(convert.exitCode(), 0);
    const QByteArray piped = convert.readAllStandardOutput();

    // The same bytes as a conversion from file to file.
    const QString output = dir.filePath(QStringLiteral("from-file.sivra.xml"));
    QCOMPARE(run({QStringLiteral("convert"), input, QStringLiteral("-o"), output}).exitCode, 0);
    QDomDocument document;
    QVERIFY(document.setContent(piped));
    // Compares the number of Object elements in the two documents, one parsed from the pipe and
    // one from the file.
    QCOMPARE(document.documentElement().elementsByTagName(QStringLiteral("Object")).size(),
        ModusTest::parsedDom(QString::fromUtf8(ModusTest::readFile(output)))
            .documentElement()
            .elementsByTagName(QStringLiteral("Object"))
            .size());
    // Keeps two documents without any object from passing as equal.
    QVERIFY(document.documentElement().elementsByTagName(QStringLiteral("Object")).size() > 0);
}

void tst_scripting::failedRunWritesNothingToStandardOutput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");

    // The input has no file name, so messages put "standard input" in its place.
    QTest::newRow("not well-formed")
        << QStringList() << QByteArray(brokenScheme)
        << "modus2sivra: standard input: not well-formed XML at line 3";
    QTest::newRow("empty") << QStringList() << QByteArray() << "modus2sivra: standard input: ";
    // The input-size limit holds for a pipe as for a file.
    QTest::newRow("over the size limit")
        << QStringList {QStringLiteral("--max-input-size"), QStringLiteral("100")}
        << QByteArray(lossyScheme)
        << "modus2sivra: standard input: is more than the input-size limit of 100 bytes";
}

void tst_scripting::failedRunWritesNothingToStandardOutput()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);

    const Result result = runWithInput(QStringList {QStringLiteral("convert"), QStringLiteral("-"),
                                           QStringLiteral("-o"), QStringLiteral("-")}
            + options,
        input);
    QCOMPARE(result.exitCode, 1);
    // A script may pass standard output straight on to another program, so a failed run must not
    // leave part of a document there.
    QVERIFY(result.out.isEmpty());
    // Splitting an empty text still gives one empty string, so the count alone would accept a
    // silent failure; the check of the reason below rules that out.
    const QStringList lines = result.err.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(reason), qPrintable(result.err));
}

void tst_scripting::standardOutputTakesOneThing_data()
{
    QTest::addColumn<QStringList>("options");

    // Document, audit and JSON summary can each be sent to standard output. The three rows are the
    // three pairs that can be made of them.
    QTest::newRow("document and audit") << QStringList {
        QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--audit"), QStringLiteral("-")};
    QTest::newRow("document and json")
        << QStringList {QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--json")};
    QTest::newRow("audit and json")
        << QStringList {QStringLiteral("--audit"), QStringLiteral("-"), QStringLiteral("--json")};
}

void tst_scripting::standardOutputTakesOneThing()
{
    QFETCH(QStringList, options);

    // The clean scheme converts without trouble, so the refusal can come only from the options.
    const Result result = run(
        QStringList {QStringLiteral("convert"), archive + QStringLiteral("/clean.xml")} + options);
    QCOMPARE(result.exitCode, 64);
    // The clash is found before anything is written, so neither of the two outputs appears.
    QVERIFY(result.out.isEmpty());
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: -: standard output takes only one")),
        qPrintable(result.err));
}

void tst_scripting::convertJsonMatchesTextSummary_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("plain") << QStringList() << 0;
    // The same file and the same loss as in the plain row. Only the option turns the loss into
    // exit code 3, and the summaries must be written all the same.
    QTest::newRow("fail on loss") << QStringList {QStringLiteral("--fail-on-loss")} << 3;
}

void tst_scripting::convertJsonMatchesTextSummary()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);

    const QString input = archive + QStringLiteral("/lossy.xml");
    const QString output = dir.filePath(QStringLiteral("json.sivra.xml"));
    const QStringList arguments
        = QStringList {QStringLiteral("convert"), input, QStringLiteral("-o"), output} + options;
    // Both runs have the same arguments apart from --json, so a difference between the summaries
    // comes from the form and not from the conversion. The second run writes over the output of
    // the first.
    const Result text = run(arguments);
    const Result json = run(arguments + QStringList {QStringLiteral("--json")});
    QCOMPARE(text.exitCode, exitCode);
    QCOMPARE(json.exitCode, exitCode);

    // An empty object here means that standard output was not one JSON object; the raw text is
    // shown to tell why.
    const QJsonObject summary = jsonOf(json);
    QVERIFY2(!summary.isEmpty(), qPrintable(json.out));
    QCOMPARE(summary.value(QStringLiteral("formatVersion")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("exitStatus")).toInt(), exitCode);
    QCOMPARE(summary.value(QStringLiteral("input")).toString(), input);
    QCOMPARE(summary.value(QStringLiteral("output")).toString(), output);
    QCOMPARE(summary.value(QStringLiteral("kind")).toString(), QStringLiteral("scheme"));
    QCOMPARE(summary.value(QStringLiteral("catalogue")).toString(), QStringLiteral("built-in"));
    QVERIFY(text.out.contains(QStringLiteral("Catalogue: built-in")));

    // The figures are compared with each other rather than with a fixed number, so the test holds
    // when the scheme gets more objects of the known type.
    QCOMPARE(summary.value(QStringLiteral("objects")).toInt(),
        figureAfter(text.out, QStringLiteral("Objects:")));
    const QJsonObject loss = summary.value(QStringLiteral("loss")).toObject();
    // The lost object is the one of type 9999 in the scheme, so there is one reason and one
    // unknown type below. A second unknown object would change this figure and the text checked
    // with it.
    QCOMPARE(loss.value(QStringLiteral("lost")).toInt(), 1);
    QVERIFY(text.out.contains(QStringLiteral("Lost: 1 object")));
    const QJsonArray reasons = loss.value(QStringLiteral("byReason")).toArray();
    QCOMPARE(reasons.size(), 1);
    QCOMPARE(reasons.at(0).toObject().value(QStringLiteral("reason")).toString(),
        QStringLiteral("unknown-type"));
    QCOMPARE(summary.value(QStringLiteral("unknownTypes")).toArray(), QJsonArray {9999});
    QVERIFY(text.out.contains(
        QStringLiteral("Unknown types (their objects were not converted): 9999")));
    // The JSON lists the errors one by one where the text only counts them, so the length of the
    // list is compared with the count.
    QCOMPARE(summary.value(QStringLiteral("errors")).toArray().size(),
        figureAfter(text.out, QStringLiteral("Errors:")));
    // Nothing but the object on standard output; the text summary is not
    // written besides it.
    QVERIFY(!json.out.contains(QStringLiteral("Objects:")));
    QVERIFY(!json.err.contains(QStringLiteral("Objects:")));
}

void tst_scripting::convertJsonOfAFailedRun()
{
    const QString input = archive + QStringLiteral("/broken.xml");
    const QString output = dir.filePath(QStringLiteral("broken.sivra.xml"));
    const Result result = run(
        {QStringLiteral("convert"), input, QStringLiteral("-o"), output, QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 1);
    // A failed run still writes a JSON object, with an error entry that names the file and the
    // reason, so a script can read the result in the same way whether the run succeeds or not.
    const QJsonObject summary = jsonOf(result);
    QCOMPARE(summary.value(QStringLiteral("formatVersion")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("exitStatus")).toInt(), 1);
    const QJsonObject error = summary.value(QStringLiteral("error")).toObject();
    // The path comes back just as it was given on the command line.
    QCOMPARE(error.value(QStringLiteral("file")).toString(), input);
    QVERIFY(error.value(QStringLiteral("reason"))
                .toString()
                .startsWith(QStringLiteral("not well-formed XML at line 3")));
    // The error line goes to standard error all the same.
    QVERIFY2(result.err.startsWith(QStringLiteral("modus2sivra: %1: not well-formed").arg(input)),
        qPrintable(result.err));
    // A failed conversion must not leave a file that looks like a result.
    QVERIFY(!QFile::exists(output));
}

void tst_scripting::batchJsonMatchesTextSummary()
{
    const QString report = dir.filePath(QStringLiteral("batch-json/report.html"));
    // The two batches write to separate folders, so neither finds the results of the other and
    // their counts can be compared.
    const Result text = run({QStringLiteral("batch"), archive, QStringLiteral("-d"),
        dir.filePath(QStringLiteral("batch-text")), QStringLiteral("-j"), QStringLiteral("2")});
    const Result json = run({QStringLiteral("batch"), archive, QStringLiteral("-d"),
        dir.filePath(QStringLiteral("batch-json/out")), QStringLiteral("-j"), QStringLiteral("2"),
        QStringLiteral("--json"), QStringLiteral("--report"), report});
    // The broken scheme gives the batch exit code 1 although the other two files are converted.
    QCOMPARE(text.exitCode, 1);
    QCOMPARE(json.exitCode, 1);

    const QJsonObject summary = jsonOf(json);
    QVERIFY2(!summary.isEmpty(), qPrintable(json.out));
    QCOMPARE(summary.value(QStringLiteral("formatVersion")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("exitStatus")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("catalogue")).toString(), QStringLiteral("built-in"));
    const QJsonObject totals = summary.value(QStringLiteral("totals")).toObject();
    // Four groups in the order of the line: "Converted: 2, skipped: 0, failed: 1 (3 files)" would
    // give 2, 0, 1 and 3.
    const QRegularExpression counts(
        QStringLiteral("^Converted: (\\d+), skipped: (\\d+), failed: (\\d+) \\((\\d+) files\\)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = counts.match(text.out);
    QVERIFY2(match.hasMatch(), qPrintable(text.out));
    QCOMPARE(totals.value(QStringLiteral("converted")).toInt(), match.captured(1).toInt());
    QCOMPARE(totals.value(QStringLiteral("skipped")).toInt(), match.captured(2).toInt());
    QCOMPARE(totals.value(QStringLiteral("failed")).toInt(), match.captured(3).toInt());
    QCOMPARE(totals.value(QStringLiteral("files")).toInt(), match.captured(4).toInt());
    // Fixed figures from the archive, three files and one lost object, so that two equally wrong
    // summaries do not pass.
    QCOMPARE(totals.value(QStringLiteral("files")).toInt(), 3);
    QCOMPARE(totals.value(QStringLiteral("objectsLost")).toInt(), 1);
    QVERIFY(text.out.contains(QStringLiteral("lost: 1 object")));

    // Sorted by file name, so the order in which the two jobs finish does not matter, and the
    // temporary folder drops out of the comparison.
    QMap<QString, QString> statuses;
    for (const auto &value : summary.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        statuses.insert(QFileInfo(file.value(QStringLiteral("input")).toString()).fileName(),
            file.value(QStringLiteral("status")).toString());
    }
    const QMap<QString, QString> expected {{QStringLiteral("broken.xml"), QStringLiteral("failed")},
        {QStringLiteral("clean.xml"), QStringLiteral("converted")},
        {QStringLiteral("lossy.xml"), QStringLiteral("converted with losses")}};
    QCOMPARE(statuses, expected);
    // The object is the report's own.
    const QJsonObject written = QJsonDocument::fromJson(
        ModusTest::readFile(dir.filePath(QStringLiteral("batch-json/report.json"))))
                                    .object();
    // The report was asked for as report.html, and its JSON form stands beside it under the same
    // name. Totals and files must equal those printed on standard output.
    QCOMPARE(written.value(QStringLiteral("totals")), summary.value(QStringLiteral("totals")));
    QCOMPARE(written.value(QStringLiteral("files")), summary.value(QStringLiteral("files")));
    // Progress lines go to standard error.
    QVERIFY2(json.err.contains(QStringLiteral("FAILED")), qPrintable(json.err));
}

void tst_scripting::quietPrintsNothingOnStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Lines expected on standard error in a quiet run. A failure is still told there, while a loss
    // is shown by the exit code alone.
    QTest::addColumn<int>("errorLines");

    // Not created here; the program makes the folder when it writes its first output.
    const QString outDir = dir.filePath(QStringLiteral("quiet"));
    QTest::newRow("convert") << QStringList {QStringLiteral("convert"),
        archive + QStringLiteral("/lossy.xml"), QStringLiteral("-o"),
        outDir + QStringLiteral("/lossy.sivra.xml")}
                             << 0 << 0;
    QTest::newRow("convert fails")
        << QStringList {QStringLiteral("convert"), archive + QStringLiteral("/broken.xml"),
               QStringLiteral("-o"), outDir + QStringLiteral("/broken.sivra.xml")}
        << 1 << 1;
    QTest::newRow("convert fail on loss") << QStringList {QStringLiteral("convert"),
        archive + QStringLiteral("/lossy.xml"), QStringLiteral("-o"),
        outDir + QStringLiteral("/loss.sivra.xml"), QStringLiteral("--fail-on-loss")}
                                          << 3 << 0;
    // The batch tells its one failed file, nothing else.
    QTest::newRow("batch") << QStringList {QStringLiteral("batch"), archive, QStringLiteral("-d"),
        outDir + QStringLiteral("/batch"), QStringLiteral("--force")}
                           << 1 << 1;
}

void tst_scripting::quietPrintsNothingOnStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, errorLines);

    // The run without the option shows that the exit code belongs to the command and that being
    // quiet does not change it.
    const Result loud = run(arguments);
    QCOMPARE(loud.exitCode, exitCode);
    for (const QString &quiet : {QStringLiteral("-q"), QStringLiteral("--quiet")}) {
        const Result result = run(arguments + QStringList {quiet});
        QCOMPARE(result.exitCode, exitCode);
        // A null and an empty string compare equal, so this asks only that nothing was printed.
        QCOMPARE(result.out, QString());
        const QString err = result.err.trimmed();
        // The empty case is counted apart because splitting an empty text gives a list of one
        // element, not of none.
        QCOMPARE(err.isEmpty() ? 0 : err.split(QLatin1Char('\n')).size(), errorLines);
        if (errorLines > 0)
            QVERIFY2(err.startsWith(QStringLiteral("modus2sivra: "))
                    && err.contains(QStringLiteral("broken.xml")),
                qPrintable(err));
    }
}

void tst_scripting::conflictingOptionsAreWrongUsage_data()
{
    QTest::addColumn<QString>("command");
    // The option that names the output, -o for convert and -d for batch, so that one test function
    // serves both commands.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason");

    const QStringList both = {QStringLiteral("-q"), QStringLiteral("-v")};
    QTest::newRow("convert -q -v") << "convert"
                                   << "-o" << both << "--quiet and --verbose";
    QTest::newRow("batch -q -v") << "batch"
                                 << "-d" << both << "--quiet and --verbose";
    // --quiet and --verbose are not involved here; the clash is between a JSON summary and a plan
    // that exists only as text.
    QTest::newRow("batch --json --dry-run")
        << "batch"
        << "-d" << QStringList {QStringLiteral("--json"), QStringLiteral("--dry-run")}
        << "modus2sivra: --json: --dry-run lists its plan as text only";
}

void tst_scripting::conflictingOptionsAreWrongUsage()
{
    QFETCH(QString, command);
    QFETCH(QString, output);
    QFETCH(QStringList, options);
    QFETCH(QString, reason);

    // For convert the name "both" would be a file, for batch a folder. The rows share it, which
    // works only as long as none of them creates it.
    const Result result = run(QStringList {command, archive + QStringLiteral("/clean.xml"), output,
                                  dir.filePath(QStringLiteral("both"))}
        + options);
    QCOMPARE(result.exitCode, 64);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    // With the closing line break trimmed off, no break may remain, so the reason found above
    // stands in a single line.
    QCOMPARE(result.err.trimmed().count(QLatin1Char('\n')), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("both"))));
}

void tst_scripting::verboseConvertListsLostObjects()
{
    const QString input = archive + QStringLiteral("/lossy.xml");
    const QString output = dir.filePath(QStringLiteral("verbose.sivra.xml"));
    const QStringList arguments = {QStringLiteral("convert"), input, QStringLiteral("-o"), output};
    const Result plain = run(arguments);
    const Result verbose = run(arguments + QStringList {QStringLiteral("-v")});
    QCOMPARE(verbose.exitCode, 0);
    const QString line
        = QStringLiteral("  lost: page 0  typ 9999  tag lost-one  line 4  unknown-type: ");
    QVERIFY2(verbose.out.contains(line), qPrintable(verbose.out));
    // The plain summary gives the loss as a number only; the tag of the object must not appear
    // there.
    QVERIFY(!plain.out.contains(QStringLiteral("lost-one")));

    // In the JSON summary the lost objects come with --verbose.
    const QJsonObject summary = jsonOf(
        run(arguments + QStringList {QStringLiteral("--json"), QStringLiteral("--verbose")}));
    const QJsonArray objects = summary.value(QStringLiteral("loss"))
                                   .toObject()
                                   .value(QStringLiteral("objects"))
                                   .toArray();
    // Type 7 is converted, so only the object tagged lost-one is listed.
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects.at(0).toObject().value(QStringLiteral("tag")).toString(),
        QStringLiteral("lost-one"));
}

void tst_scripting::batchOnATerminal_data()
{
    QTest::addColumn<QStringList>("options");
    // Whether a line for a file converted without loss is expected in the output.
    QTest::addColumn<bool>("cleanFileListed");

    QTest::newRow("bar") << QStringList() << false;
    QTest::newRow("verbose") << QStringList {QStringLiteral("-v")} << true;
    QTest::newRow("verbose long") << QStringList {QStringLiteral("--verbose")} << true;
}

// The bar with the time left; a line for a clean file only when asked for.
void tst_scripting::batchOnATerminal()
{
    QFETCH(QStringList, options);
    QFETCH(bool, cleanFileListed);

    // A value no program returns, so a terminal that could not be opened fails the comparison
    // below.
    int exitCode = -1;
    // The rows share one output folder, and --force keeps the later ones converting, so that there
    // is progress to show. One job at a time keeps the files from being worked on side by side.
    const QByteArray shown
        = terminalErrorOf(QStringList {QStringLiteral("batch"), archive, QStringLiteral("-d"),
                              dir.filePath(QStringLiteral("terminal")), QStringLiteral("--force"),
                              QStringLiteral("-j"), QStringLiteral("1")}
                + options,
            &exitCode);
    QCOMPARE(exitCode, 1);
    QVERIFY2(shown.contains("ETA "), shown.constData());
    // The failed file has its line with and without --verbose.
    QVERIFY2(shown.contains("FAILED") && shown.contains("broken.xml"), shown.constData());
    QCOMPARE(shown.contains("] OK "), cleanFileListed);
}

void tst_scripting::outputFoldersAreMade_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("one missing") << "made/out.sivra.xml" << 0;
    // The folder "made" may be there already from the row before; "deeper" and "still" are missing
    // in either case.
    QTest::newRow("several missing") << "made/deeper/still/out.sivra.xml" << 0;
    // A file where a folder should be: one clear line, nothing written.
    QTest::newRow("a file in the way") << "blocker/inside/out.sivra.xml" << 1;
}

void tst_scripting::outputFoldersAreMade()
{
    QFETCH(QString, output);
    QFETCH(int, exitCode);

    // A plain file with the name the third row uses as a folder, so no folder can be created
    // beneath it. The other rows do not touch it.
    QVERIFY(ModusTest::writeFile(dir.filePath(QStringLiteral("blocker")), "a file"));
    const QString path = dir.filePath(output);
    const Result result = run({QStringLiteral("convert"), archive + QStringLiteral("/clean.xml"),
        QStringLiteral("-o"), path});
    QCOMPARE(result.exitCode, exitCode);
    // The output must exist exactly when the run succeeded, so one line checks both kinds of row.
    QCOMPARE(QFile::exists(path), exitCode == 0);
    if (exitCode == 0) {
        QVERIFY(ModusTest::readFile(path).contains("<Sivra_Document"));
    } else {
        QVERIFY2(result.err.contains(QStringLiteral("cannot create the folder")),
            qPrintable(result.err));
        // The failure is told in one line, although the path has more than one folder that could
        // not be made.
        QCOMPARE(result.err.trimmed().count(QLatin1Char('\n')), 0);
    }
}

void tst_scripting::batchNamesTheCatalogue_data()
{
    QTest::addColumn<bool>("layered");

    QTest::newRow("built-in") << false;
    QTest::newRow("layered") << true;
}

void tst_scripting::batchNamesTheCatalogue()
{
    QFETCH(bool, layered);

    // The layer describes the type that the built-in catalogue does not know, with the index 9999
    // used in the lossy scheme. If one number changes the other must follow, or the layered row
    // loses its object again.
    const QString layer = ModusTest::writeFixture(dir, QStringLiteral("layer.xml"),
        "<SchemeElementLibrary><Element modusIndex=\"9999\" name=\"mine\" class=\"object\" "
        "caption=\"Mine\" width=\"16\" height=\"16\"/></SchemeElementLibrary>");
    // The row's name goes into the paths, as in built-in-report.html and layered-report.html, so
    // the second batch does not meet the output of the first.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString report = dir.filePath(tag + QStringLiteral("-report.html"));
    // Only the lossy file is given, not the whole archive; the broken one would make the batch end
    // with 1.
    QStringList arguments
        = {QStringLiteral("batch"), archive + QStringLiteral("/lossy.xml"), QStringLiteral("-d"),
            dir.filePath(tag + QStringLiteral("-out")), QStringLiteral("--report"), report};
    if (layered)
        arguments << QStringLiteral("--library-add") << layer;
    // With a layer the name is "built-in + " followed by the path of the layer as it was given, so
    // a reader of the report can tell which file was used.
    const QString name
        = layered ? QStringLiteral("built-in + %1").arg(layer) : QStringLiteral("built-in");

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    // The line breaks on both sides make the whole line count. Without the last one, "built-in"
    // would also match a line that goes on with a layer.
    QVERIFY2(
        result.out.contains(QStringLiteral("\nCatalogue: %1\n").arg(name)), qPrintable(result.out));
    const QJsonObject json = QJsonDocument::fromJson(
        ModusTest::readFile(dir.filePath(tag + QStringLiteral("-report.json"))))
                                 .object();
    QCOMPARE(json.value(QStringLiteral("catalogue")).toString(), name);
    const QString html = QString::fromUtf8(ModusTest::readFile(report));
    // The page must give the same name as the summary and the JSON report, in a table row of its
    // own.
    QVERIFY2(html.contains(QStringLiteral("<tr><th>Catalogue</th><td>%1</td></tr>").arg(name)),
        qPrintable(html.left(400)));
    // The layer knows type 9999: nothing is lost with it.
    QCOMPARE(json.value(QStringLiteral("totals"))
                 .toObject()
                 .value(QStringLiteral("objectsLost"))
                 .toInt(),
        layered ? 0 : 1);
}

// Starts the tests without a GUI application, so they also run where there is no display.
QTEST_GUILESS_MAIN(tst_scripting)
#include "tst_scripting.moc"
