// The command-line tool as a user meets it: exit codes, one-line errors that
// name the file, no output left behind by a failed run, and the summary.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three objects: tags 1 and 2 of typ 7, which the catalogue knows, and tag 3 of typ 9999, which it
// does not. Many tests count on this: the summary must say 2 objects in 1 known types, and the
// audit 3 in the input and 1 lost. The size matters as well: the text is longer than 100 bytes and
// shorter than 1 KiB, the two limits that inputSizeLimit() sets. Change the text and those
// expectations change with it.
const char smallScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="T" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/><SDE sTag="2"/></Type>
  <Type typ="9999"><SDE sTag="3"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// More node numbers than an object may have: a document error.
QByteArray schemeWithTooManyNodes()
{
    // FIXTURES_DIR has to be a string literal given by the build, because the path is joined to it
    // by the compiler.
    return ModusTest::readFile(QStringLiteral(FIXTURES_DIR "/too-many-nodes.xml"));
}

using Result = ModusTest::ProgramResult;

} // namespace

// Each test starts the built program as a separate process and judges it by its exit code, its two
// streams and the files it leaves. Qt Test calls a slot ending in _data first and then runs the
// slot of the same name once for each row. The exit codes expected here are 0 for success, 1 for a
// file that cannot be read or written, 2 for an unusable catalogue, 3 for losses under
// --fail-on-loss and 64 for wrong usage.
class tst_modus2sivra : public QObject
{
    Q_OBJECT

private:
    // One folder shared by the tests and their rows, deleted together with the test object. Files
    // from an earlier test are still there later, so a test needs names of its own or must remove
    // what it is about to check. Tests that need a fresh folder for each row make a local
    // QTemporaryDir instead.
    QTemporaryDir dir;

    // Runs the tool to its end and returns its exit code and both streams. libraryVariable is the
    // catalogue path handed over through the environment instead of --library; it is bytes, so the
    // caller encodes the path for the system first.
    static Result run(
        const QStringList &arguments, const QByteArray &libraryVariable = QByteArray())
    {
        return ModusTest::runProgram(
            QStringLiteral(MODUS2SIVRA_CLI), arguments, libraryVariable, 60000);
    }

private slots:
    void badInput_data();
    void badInput();
    void convertsWithDefaultOutputName();
    void summaryNamesTypesAndUnknowns();
    void failedRunKeepsExistingOutput();
    void outputMayNotOverwriteInput_data();
    void outputMayNotOverwriteInput();
    void emptyValuesAreWrongUsage_data();
    void emptyValuesAreWrongUsage();
    void failedWriteToStandardOutput_data();
    void failedWriteToStandardOutput();
    void writeErrorsGiveTheSystemsReason();
    void undecodableInputName();
    void controlCharactersInNamesAreEscapedOnATerminal();
    void brokenCatalogue_data();
    void brokenCatalogue();
    void helpAndVersion_data();
    void helpAndVersion();
    void inputSizeLimit();
    void inputSizeLimitCoversEveryFileRead_data();
    void inputSizeLimitCoversEveryFileRead();
    void inputSizeMessage_data();
    void inputSizeMessage();
    void convertWithXsde();
    void linksCommand();
    void linksKeepsIndexWhenNothingIsRead_data();
    void linksKeepsIndexWhenNothingIsRead();
    void linksIndexesEachFileOnce_data();
    void linksIndexesEachFileOnce();
    void bindTerminals();
    void failOnLoss_data();
    void failOnLoss();
    void auditWritten_data();
    void auditWritten();
    void failedRunWritesNoAudit();
    void schemeKindWarning_data();
    void schemeKindWarning();
    void everythingWrittenArrivesInFiles_data();
    void everythingWrittenArrivesInFiles();
};

// The row names are more than labels: badInput() builds the file names from them and chooses by
// their first words how the input is made. A name starting with "missing" gets no file and one
// starting with "named pipe" gets a pipe, and for both the content column is not used.
void tst_modus2sivra::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << QByteArray() << "no such file";
    QTest::newRow("not well-formed") << QByteArray("<SDEDocument>\n<Pages>\n</SDEDocument>\n")
                                     << "not well-formed XML at line 3, column";
    QTest::newRow("wrong document element")
        << QByteArray("<Sivra_Document/>") << "the document element is \"Sivra_Document\"";
    QTest::newRow("empty file") << QByteArray("") << "";
    // Refused before anything opens it: with no writer an open would block.
    QTest::newRow("named pipe") << QByteArray() << "is not a regular file";
}

void tst_modus2sivra::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    // Spaces become hyphens, so the row "named pipe" uses named-pipe.xml and named-pipe.out.xml.
    // Rows therefore do not meet each other's files in the shared folder.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    QString input = dir.filePath(tag + QStringLiteral(".xml"));
    // mkfifo() fails if the name exists, hence the removal first. Nothing ever writes to the pipe,
    // so a tool that opened it for reading would hang until the run is given up.
    if (QByteArray(QTest::currentDataTag()).startsWith("named pipe")) {
        QFile::remove(input);
        QCOMPARE(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
    } else if (!QByteArray(QTest::currentDataTag()).startsWith("missing")) {
        input = ModusTest::writeFixture(dir, tag + QStringLiteral(".xml"), content);
    }
    const QString output = dir.filePath(tag + QStringLiteral(".out.xml"));

    const Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output});
    QCOMPARE(result.exitCode, 1);
    // Trimming drops the final newline, so a one-line message splits into exactly one element.
    // Splitting an empty text gives one element too; a silent failure is caught by the prefix
    // check that follows, not by the count.
    const QStringList lines = result.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(
        lines.first().startsWith(QStringLiteral("modus2sivra: ") + input + QStringLiteral(": ")),
        qPrintable(result.err));
    QVERIFY2(lines.first().contains(reason), qPrintable(result.err));
    QVERIFY(!QFile::exists(output));
    QVERIFY(result.out.isEmpty());
}

// Without -o the output goes beside the input, with .xml replaced: plain.xml becomes
// plain.sivra.xml. The file name also chooses between a scheme and a style document, which the
// three inputs here show: an ordinary name, a style name on a style file, and a style name on a
// scheme.
void tst_modus2sivra::convertsWithDefaultOutputName()
{
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("plain.xml"), smallScheme);
    const Result result = run({QStringLiteral("convert"), input});
    QCOMPARE(result.exitCode, 0);
    const QByteArray output = ModusTest::readFile(dir.filePath(QStringLiteral("plain.sivra.xml")));
    // The expected start leaves the element's tag open, so attributes may follow the name.
    QVERIFY(output.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sivra_Document"));

    // Re-running gives the same bytes.
    QCOMPARE(run({QStringLiteral("convert"), input}).exitCode, 0);
    QCOMPARE(ModusTest::readFile(dir.filePath(QStringLiteral("plain.sivra.xml"))), output);

    // The same bare element in a file called kind.xml makes schemeKindWarning() expect a warning
    // about missing pages. Here the name marks a style document, so standard error must stay
    // empty.
    const QString style
        = ModusTest::writeFixture(dir, QStringLiteral("Grid-XStyle.xml"), "<SDEDocument/>");
    const Result styleResult = run({QStringLiteral("convert"), style});
    QCOMPARE(styleResult.exitCode, 0);
    QVERIFY(styleResult.out.contains(QStringLiteral("style-of-scheme document")));
    QVERIFY(ModusTest::readFile(dir.filePath(QStringLiteral("Grid-XStyle.sivra.xml")))
                .contains("<Sivra_StyleOfScheme"));
    QVERIFY2(result.err.isEmpty() && styleResult.err.isEmpty(), qPrintable(result.err));

    // The name decides the kind; a warning says what the output lacks.
    const QString misnamed
        = ModusTest::writeFixture(dir, QStringLiteral("Boxstyle-12.xml"), smallScheme);
    // The content is a full scheme with objects, but the name starts like that of a style file.
    // The run still succeeds; the warning is the user's only sign that the scheme was not
    // converted as one.
    const Result misnamedResult = run({QStringLiteral("convert"), misnamed});
    QCOMPARE(misnamedResult.exitCode, 0);
    QVERIFY2(misnamedResult.err.startsWith(QStringLiteral("modus2sivra: ") + misnamed
                 + QStringLiteral(": warning: converted as a style file")),
        qPrintable(misnamedResult.err));
}

// The two typ 7 objects make "2 in 1 known types". The typ 9999 object is left out of that count
// and listed by its type, and an unknown type is not an error, so the error count stays 0.
void tst_modus2sivra::summaryNamesTypesAndUnknowns()
{
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("summary.xml"), smallScheme);
    const Result result = run(
        {QStringLiteral("convert"), input, QStringLiteral("-o"), dir.filePath("summary.out")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(
        result.out.contains(QStringLiteral("Objects: 2 in 1 known types")), qPrintable(result.out));
    // The spaces are matched as runs, so the column widths of the table may change. The word
    // boundary at the end keeps a count such as 20 from passing as 2.
    QVERIFY(
        result.out.contains(QRegularExpression(QStringLiteral("typ +7 +Connection point +2\\b"))));
    QVERIFY(result.out.contains(
        QStringLiteral("Unknown types (their objects were not converted): 9999")));
    QVERIFY(result.out.contains(QStringLiteral("Errors: 0")));
    // No progress bar when stderr is not a terminal.
    QVERIFY(result.err.isEmpty());
}

// Two ways to fail with -o: an input that cannot be parsed, and an output that cannot be created.
// In the first the file already standing at the output path must keep its bytes.
void tst_modus2sivra::failedRunKeepsExistingOutput()
{
    const QString input = ModusTest::writeFixture(
        dir, QStringLiteral("broken.xml"), "<SDEDocument><Pages></SDEDocument>");
    const QString output
        = ModusTest::writeFixture(dir, QStringLiteral("existing.out"), "previous result");
    QCOMPARE(run({QStringLiteral("convert"), input, QStringLiteral("-o"), output}).exitCode, 1);
    QCOMPARE(ModusTest::readFile(output), QByteArray("previous result"));

    const QString good = ModusTest::writeFixture(dir, QStringLiteral("good.xml"), smallScheme);
    // Missing folders are made; a file where the folder should be is not replaced.
    const QString unwritable = output + QStringLiteral("/out.xml");
    // existing.out is a plain file, so existing.out/out.xml would need a folder where that file
    // stands. The error must name the full output path and stay on one line.
    const Result result = run({QStringLiteral("convert"), good, QStringLiteral("-o"), unwritable});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(unwritable), qPrintable(result.err));
    QCOMPARE(result.err.trimmed().count('\n'), 0);
}

// The output column is relative to the folder that the test builds, and the names in it are those
// of the files and links made there. The second column is the wording by which the message calls
// the endangered file.
void tst_modus2sivra::outputMayNotOverwriteInput_data()
{
    // How the output names one of the run's files.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("overwritten");

    QTest::newRow("the input itself") << "self.xml"
                                      << "the input";
    // The path resolves to the input only if the folder sub exists, which is why the test creates
    // it.
    QTest::newRow("the input by another spelling") << "./sub/../self.xml"
                                                   << "the input";
    // A hard link has a path of its own that resolves to nothing else, so comparing cleaned or
    // resolved paths cannot find it. The two names have to be recognised as the same file on disk.
    QTest::newRow("a hard link to the input") << "hard-link.xml"
                                              << "the input";
    QTest::newRow("a symbolic link to the input") << "symbolic-link.xml"
                                                  << "the input";
    QTest::newRow("the XSDE file") << "self.xsde"
                                   << "the XSDE file";
    QTest::newRow("a symbolic link to the catalogue") << "catalogue-link.xml"
                                                      << "the catalogue";
}

// The run is given an input, an XSDE file and a catalogue in every row, and only the output name
// varies. Each row works in a new folder because copying and linking fail when the name already
// exists.
void tst_modus2sivra::outputMayNotOverwriteInput()
{
    QFETCH(QString, output);
    QFETCH(QString, overwritten);
    QTemporaryDir run_dir;
    const QDir here(run_dir.path());
    QVERIFY(here.mkpath(QStringLiteral("sub")));
    const QString input = ModusTest::writeFixture(run_dir, QStringLiteral("self.xml"), smallScheme);
    const QString xsde = here.filePath(QStringLiteral("self.xsde"));
    const QString catalogue = here.filePath(QStringLiteral("catalogue.xml"));
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"), xsde));
    QVERIFY(QFile::copy(QStringLiteral(CATALOGUE_FILE), catalogue));
    // The system call is used because QFile::link() makes a symbolic link on Unix, and this row
    // needs a second name for the same file.
    QCOMPARE(::link(QFile::encodeName(input).constData(),
                 QFile::encodeName(here.filePath(QStringLiteral("hard-link.xml"))).constData()),
        0);
    QVERIFY(QFile::link(input, here.filePath(QStringLiteral("symbolic-link.xml"))));
    QVERIFY(QFile::link(catalogue, here.filePath(QStringLiteral("catalogue-link.xml"))));
    const QString target = here.filePath(output);
    // Read through whatever link the row names, so this holds the bytes of the file that an
    // overwrite would destroy.
    const QByteArray before = ModusTest::readFile(target);

    // A clash between the files of a run is wrong usage, exit 64, and not a failed conversion,
    // exit 1.
    const Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), target,
        QStringLiteral("--xsde"), xsde, QStringLiteral("--library"), catalogue});
    QCOMPARE(result.exitCode, 64);
    const QStringList lines = result.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    // The message gives the output as it was typed, for example with ./sub/../ still in it, not
    // the path it resolves to. Both values are passed to one arg() call, so a percent sign in the
    // path is not taken for a placeholder.
    QVERIFY2(
        lines.first().startsWith(QStringLiteral("modus2sivra: %1: the output would overwrite %2")
                                     .arg(target, overwritten)),
        qPrintable(result.err));
    QCOMPARE(ModusTest::readFile(target), before);
    QCOMPARE(ModusTest::readFile(input), QByteArray(smallScheme));
}

// The option column is the spelling the message must use, which is the one given on the command
// line: -o stays -o.
void tst_modus2sivra::emptyValuesAreWrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments"); // INPUT stands for a scheme file
    QTest::addColumn<QString>("option");

    QTest::newRow("convert --xsde") << QStringList {"convert", "INPUT", "--xsde", ""} << "--xsde";
    QTest::newRow("convert -o") << QStringList {"convert", "INPUT", "-o", ""} << "-o";
    QTest::newRow("convert --library")
        << QStringList {"convert", "INPUT", "--library", ""} << "--library";
    QTest::newRow("links -o") << QStringList {"links", "-o", "", "INPUT"} << "-o";
}

// An empty name names no file; taken as one it would read or write the
// current folder's name, or nothing, without a word.
void tst_modus2sivra::emptyValuesAreWrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    const QString input
        = ModusTest::writeFixture(dir, QStringLiteral("empty-value.xml"), smallScheme);
    // The pattern is anchored, so an argument is replaced when it is INPUT as a whole and not when
    // it merely contains the word.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^INPUT$")), input);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 64);
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: %1: the value is empty").arg(option)),
        qPrintable(result.err));
    // This is the name convert would choose by itself. Its absence shows that an empty -o is not
    // treated as if the option had been left out.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("empty-value.sivra.xml"))));
}

// The rows cover different things that go to standard output: two summaries, a search result and
// the version line. The last needs no file at all.
void tst_modus2sivra::failedWriteToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments"); // INPUT, XSDE and OUT stand for files
    QTest::newRow("convert summary") << QStringList {"convert", "INPUT", "-o", "OUT.sivra.xml"};
    QTest::newRow("batch summary") << QStringList {"batch", "INPUT", "-d", "OUT"};
    QTest::newRow("links --find") << QStringList {
        "links", "--find", "C0E003EE1B4D4C8E9F10A00000000006", "XSDE"};
    QTest::newRow("version") << QStringList {"--version"};
}

// What was printed never arrived: the run must not end as if it had.
void tst_modus2sivra::failedWriteToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir run_dir;
    const QString input = ModusTest::writeFixture(run_dir, QStringLiteral("s.xml"), smallScheme);
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^INPUT$")), input);
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^XSDE$")),
        QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"));
    // Unlike the two replacements above, this one works on part of an argument, so OUT.sivra.xml
    // becomes a path ending in out.sivra.xml while a bare OUT becomes the folder for batch.
    arguments.replaceInStrings(QStringLiteral("OUT"), run_dir.filePath(QStringLiteral("out")));

    QProcess process;
    // On Linux every write to /dev/full fails with "No space left on device". Short output may sit
    // in a buffer until it is flushed, so the tool can learn of the failure as late as its very
    // end and must still turn it into exit 1.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(MODUS2SIVRA_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    // The exit code means nothing after a crash, so the normal end is checked before it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral(
                 "modus2sivra: standard output: cannot be written: No space left on device")),
        qPrintable(err));
}

// A file-size limit of 2 blocks makes every larger write fail as a full
// disk does, with the system's reason ("File too large"); the reason must
// reach the message instead of Qt's "Unknown error".
void tst_modus2sivra::writeErrorsGiveTheSystemsReason()
{
    QTemporaryDir run_dir;
    const QString input = run_dir.filePath(QStringLiteral("s.xml"));
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"), input));
    const QString xsde = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde");
    const QString out = run_dir.filePath(QStringLiteral("out"));
    // The last run fails for another reason than the size limit: its output folder would lie below
    // the input, which is a plain file. The list of reasons below is matched to this one by
    // position, so a run added here needs its reason at the same index.
    const QList<QStringList> runs = {
        {QStringLiteral("convert"), input, QStringLiteral("-o"), out + QStringLiteral(".xml")},
        {QStringLiteral("links"), QStringLiteral("-o"), out + QStringLiteral("-links.xml"), xsde},
        {QStringLiteral("batch"), input, QStringLiteral("-d"), out},
        {QStringLiteral("batch"), input, QStringLiteral("-d"), input + QStringLiteral("/sub")},
    };
    const QStringList reasons = {QStringLiteral("File too large"), QStringLiteral("File too large"),
        QStringLiteral("File too large"), QStringLiteral("Not a directory")};
    for (int i = 0; i < runs.size(); ++i) {
        QProcess process;
        // Passing the limit raises XFSZ, which ends a process by default; ignored, it lets the
        // write return an error instead. An ignored signal stays ignored across exec, and so does
        // the limit. POSIX counts the limit in blocks of 512 bytes, so 2 means 1 KiB. The shell
        // takes the tool's path as $0 and the run's arguments as $@, and exec makes the exit code
        // the tool's own.
        process.start(QStringLiteral("/bin/sh"),
            QStringList {QStringLiteral("-c"),
                QStringLiteral("trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\""),
                QStringLiteral(MODUS2SIVRA_CLI)}
                + runs.at(i));
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        // Both streams are joined, so the test does not depend on which of them a command uses for
        // its failures.
        const QString messages = QString::fromLocal8Bit(
            process.readAllStandardError() + process.readAllStandardOutput());
        QVERIFY2(messages.contains(reasons.at(i)), qPrintable(messages));
        QVERIFY2(!messages.contains(QStringLiteral("Unknown error")), qPrintable(messages));
    }
    // A write that breaks off halfway must not leave a partial file under the output name.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral(".xml")));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("-links.xml")));
}

// Qt decodes such a name with replacement characters, and the file it
// names then does not exist: say why, as batch does for such a file.
void tst_modus2sivra::undecodableInputName()
{
    // The bytes ff and fe occur nowhere in valid UTF-8. The hyphen after them also ends the second
    // hex escape, which would otherwise take in following hex digits.
    const QByteArray name = QFile::encodeName(dir.path()) + "/\xff\xfe-scheme.xml";
    // If decoding and encoding give the same bytes back, as in a single-byte encoding that knows
    // every value, the name survives and the error under test cannot arise.
    if (QFile::encodeName(QFile::decodeName(name)) == name)
        QSKIP("the system's encoding decodes every byte");
    // The file is made with system calls on the raw bytes, and removed the same way below: QFile
    // would take a decoded name and encode it to a different one.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // One less than the array's size, to leave out the terminating zero byte, which is not part of
    // the document.
    QCOMPARE(::write(fd, smallScheme, sizeof smallScheme - 1), ssize_t(sizeof smallScheme - 1));
    ::close(fd);

    // QProcess would encode the decoded name again: the shell passes the
    // bytes themselves.
    QProcess process;
    // Started in the folder of the file, the shell needs the bare name only. printf turns the
    // octal 377 and 376 into the bytes ff and fe.
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
            QStringLiteral("exec \"$0\" convert \"$(printf '\\377\\376-scheme.xml')\""),
            QStringLiteral(MODUS2SIVRA_CLI)});
    QVERIFY(process.waitForFinished(60000));
    ::unlink(name.constData());
    // The process was not started through run(), so the result is filled in by hand, with just the
    // two fields checked here.
    Result result;
    result.exitCode = process.exitCode();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.err.contains(QStringLiteral("the file name is not valid in the system's encoding")),
        qPrintable(result.err));
}

// A file name may hold any control character: on a terminal it is shown
// escaped, so that it cannot clear the screen or fake another line.
void tst_modus2sivra::controlCharactersInNamesAreEscapedOnATerminal()
{
    // A pseudo-terminal makes the tool see a real terminal on standard error while the test reads
    // the other end. O_NOCTTY keeps it from becoming the controlling terminal of the test itself.
    // The other end must be granted and unlocked before the tool can open it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    // The name holds a newline and the escape sequence that clears a screen. No such file is
    // created: the "no such file" error is what brings the name onto the terminal.
    const QString input = dir.filePath(QStringLiteral("line\nbreak\x1b[2J.xml"));

    QProcess process;
    process.setStandardErrorFile(terminal);
    process.start(QStringLiteral(MODUS2SIVRA_CLI), {QStringLiteral("convert"), input});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    QByteArray shown;
    char buffer[4096];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // The tool has ended, so what it wrote is already waiting. With the descriptor set to
    // non-blocking, the loop stops at an error or at the end of the data; a blocking read could
    // wait for output that will not come.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, int(n));
    ::close(master);
    // The doubled backslashes stand for one each: the terminal must show a backslash and the
    // letter n, and a backslash and x1b, in place of the two control characters.
    QVERIFY2(shown.contains("line\\nbreak\\x1b[2J.xml: no such file"), shown.constData());
    QVERIFY(!shown.contains('\x1b'));

    // Into a file or a pipe the name goes as it is.
    const Result piped = run({QStringLiteral("convert"), input});
    QVERIFY2(piped.err.contains(input), qPrintable(piped.err));
}

void tst_modus2sivra::brokenCatalogue_data()
{
    // True hands the catalogue over with --library, false through the environment variable. Empty
    // catalogue bytes stand for a path where no file exists.
    QTest::addColumn<bool>("viaOption");
    QTest::addColumn<QByteArray>("catalogue");

    QTest::newRow("option, missing file") << true << QByteArray();
    QTest::newRow("option, not XML") << true << QByteArray("<SchemeElementLibrary>");
    QTest::newRow("variable, wrong root") << false << QByteArray("<Other/>");
    // Every object would be dropped as of an unknown type.
    QTest::newRow("option, no elements") << true << QByteArray("<SchemeElementLibrary/>");
    // A well-formed catalogue with the right root and an entry in it is still refused when it
    // defines no element.
    QTest::newRow("variable, translations only")
        << false
        << QByteArray("<SchemeElementLibrary><Translate word=\"a\" keyword=\"b\"/>"
                      "</SchemeElementLibrary>");
}

// A bad catalogue ends the run with exit 2, apart from the 1 of a bad input, and the message
// starts with the catalogue's path although the scheme itself is fine. The result is the same
// whichever way the catalogue was named.
void tst_modus2sivra::brokenCatalogue()
{
    QFETCH(bool, viaOption);
    QFETCH(QByteArray, catalogue);

    const QString input = ModusTest::writeFixture(dir, QStringLiteral("lib.xml"), smallScheme);
    const QString output = dir.filePath(QStringLiteral("lib.out"));
    QString cataloguePath = dir.filePath(QStringLiteral("no-such-catalogue.xml"));
    if (!catalogue.isEmpty())
        cataloguePath = ModusTest::writeFixture(dir, QStringLiteral("catalogue.xml"), catalogue);

    // The environment holds bytes, so the path is encoded for the system here; as an option it
    // goes to the process as a string.
    const Result result = viaOption
        ? run({QStringLiteral("convert"), input, QStringLiteral("-o"), output,
            QStringLiteral("--library"), cataloguePath})
        : run({QStringLiteral("convert"), input, QStringLiteral("-o"), output},
            cataloguePath.toLocal8Bit());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith(QStringLiteral("modus2sivra: ") + cataloguePath),
        qPrintable(result.err));
    QVERIFY(!QFile::exists(output));
}

void tst_modus2sivra::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");

    // The expected text ends after the first number and its point, so a later 0.x version passes
    // without a change here.
    QTest::newRow("--version") << QStringList {"--version"} << 0 << "modus2sivra 0.";
    QTest::newRow("--help") << QStringList {"--help"} << 0 << "modus2sivra convert INPUT";
    QTest::newRow("convert --help") << QStringList {"convert", "--help"} << 0 << "--library";
    // Options come after the command, and the usage line says so.
    QTest::newRow("convert --help usage")
        << QStringList {"convert", "--help"} << 0 << "modus2sivra convert [options] INPUT\n";
    QTest::newRow("links --help usage")
        << QStringList {"links", "--help"} << 0 << "modus2sivra links [options] XSDE...\n";
    // Run twice with the same arguments, here for the usage line and in the last row for the
    // reason: both must appear. The newline at the end of the usage texts makes sure nothing
    // follows on that line.
    QTest::newRow("convert without input, usage")
        << QStringList {"convert"} << 64 << "modus2sivra convert [options] INPUT\n";
    QTest::newRow("no command") << QStringList {} << 64 << "Usage:";
    QTest::newRow("unknown command") << QStringList {"frobnicate"} << 64 << "unknown command";
    QTest::newRow("convert without input") << QStringList {"convert"} << 64 << "exactly one INPUT";
}

// The text is looked for in both streams together, so the rows fix what is said and the exit code,
// but not whether help goes to standard output or standard error.
void tst_modus2sivra::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, text);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((result.out + result.err).contains(text), qPrintable(result.out + result.err));
}

// The same file is refused at 100 bytes and accepted at 1K, which is 1024 bytes. A file over the
// limit is a failed input, exit 1, but a limit that is no number is wrong usage, exit 64.
void tst_modus2sivra::inputSizeLimit()
{
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("sized.xml"), smallScheme);
    const QString output = dir.filePath(QStringLiteral("sized.out"));
    Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output,
        QStringLiteral("--max-input-size"), QStringLiteral("100")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("input-size limit")), qPrintable(result.err));
    QVERIFY(!QFile::exists(output));

    result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output,
        QStringLiteral("--max-input-size"), QStringLiteral("1K")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(run({QStringLiteral("convert"), input, QStringLiteral("--max-input-size"),
                     QStringLiteral("lots")})
                 .exitCode,
        64);
}

void tst_modus2sivra::inputSizeLimitCoversEveryFileRead_data()
{
    // INPUT (a scheme under the limit), XSDE (a 4.6 KiB XSDE file),
    // CATALOGUE (a 16.7 KiB catalogue file), XSDEDIR (a folder holding
    // XSDE as INPUT's XSDE file) and OUT stand for files; the limit is 2K.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("libraryVariable");
    QTest::addColumn<int>("exitCode");
    // For XSDEDIR the message must name the XSDE file inside the folder, not the folder itself.
    QTest::addColumn<QString>("refused"); // the file the message names

    QTest::newRow("convert --xsde") << QStringList {"convert", "INPUT", "-o", "OUT", "--xsde",
        "XSDE"} << QByteArray() << 1 << "XSDE";
    QTest::newRow("convert --library")
        << QStringList {"convert", "INPUT", "-o", "OUT", "--library", "CATALOGUE"} << QByteArray()
        << 2 << "CATALOGUE";
    // The variable's value is a mark only: the test replaces whatever non-empty bytes stand here
    // by the path of the copied catalogue.
    QTest::newRow("convert, catalogue from the environment") << QStringList {"convert", "INPUT",
        "-o", "OUT"} << QByteArray("CATALOGUE") << 2 << "CATALOGUE";
    // No XSDE file is named on this command line. The batch pairs s.xml with s.xsde in the given
    // folder, so the limit has to hold for files the tool finds by itself.
    QTest::newRow("batch --xsde-dir")
        << QStringList {"batch", "INPUT", "-d", "OUT", "--xsde-dir", "XSDEDIR"} << QByteArray() << 1
        << "XSDEDIR";
    QTest::newRow("batch --library")
        << QStringList {"batch", "INPUT", "-d", "OUT", "--library", "CATALOGUE"} << QByteArray()
        << 2 << "CATALOGUE";
    QTest::newRow("links -o") << QStringList {"links", "-o", "OUT", "XSDE"} << QByteArray() << 1
                              << "XSDE";
}

// One ceiling for every file a run reads, not only for the scheme.
void tst_modus2sivra::inputSizeLimitCoversEveryFileRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, libraryVariable);
    QFETCH(int, exitCode);
    QFETCH(QString, refused);
    QTemporaryDir run_dir;
    const QString input = ModusTest::writeFixture(run_dir, QStringLiteral("s.xml"), smallScheme);
    const QString xsdeDir = run_dir.filePath(QStringLiteral("xsde"));
    QVERIFY(QDir().mkpath(xsdeDir));
    // The base name must be that of s.xml, or the batch would find no XSDE file for it and refuse
    // nothing.
    const QString xsde = xsdeDir + QStringLiteral("/s.xsde");
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"), xsde));
    const QString catalogue = run_dir.filePath(QStringLiteral("catalogue.xml"));
    QVERIFY(QFile::copy(QStringLiteral(CATALOGUE_FILE), catalogue));
    const QString out = run_dir.filePath(QStringLiteral("out"));
    const QMap<QString, QString> files = {{QStringLiteral("INPUT"), input},
        {QStringLiteral("XSDE"), xsde}, {QStringLiteral("CATALOGUE"), catalogue},
        {QStringLiteral("XSDEDIR"), xsdeDir}, {QStringLiteral("OUT"), out}};
    // Each argument is looked up as a whole, and one that is not in the map comes back unchanged,
    // so options such as --xsde pass through.
    for (QString &argument : arguments)
        argument = files.value(argument, argument);
    if (!libraryVariable.isEmpty())
        libraryVariable = QFile::encodeName(catalogue);
    const QString refusedFile = refused == QLatin1String("XSDEDIR") ? xsde : files.value(refused);

    const Result result
        = run(arguments + QStringList {QStringLiteral("--max-input-size"), QStringLiteral("2K")},
            libraryVariable);
    QCOMPARE(result.exitCode, exitCode);
    const QString messages = result.err + result.out;
    QVERIFY2(messages.contains(refusedFile + QStringLiteral(": is ")), qPrintable(messages));
    QVERIFY2(messages.contains(QStringLiteral("more than the input-size limit of 2 KiB")),
        qPrintable(messages));
    // A batch may have made its output folder before it refused the file, so a folder is allowed
    // here. For convert and links the same path would be the output file, which must not exist.
    QVERIFY(!QFileInfo::exists(out) || QFileInfo(out).isDir());
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/s.sivra.xml")));
}

// The expected texts show how a size is worded: in the largest unit that suits it, with tenths if
// needed. The limit is given in a unit only when it is a whole number of them.
void tst_modus2sivra::inputSizeMessage_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("message");

    const qint64 KiB = 1024;
    const qint64 MiB = KiB * KiB;
    QTest::newRow("bytes over a byte limit")
        << qint64(230) << "100"
        << "is 230 bytes, more than the input-size limit of 100 bytes";
    // 12595 bytes are 12.2998 KiB, and the message says 12.2: the tenths are cut off, not rounded
    // up. The 1.25 MiB further down likewise reads 1.2 MiB.
    QTest::newRow("tenths of a KiB over a KiB limit")
        << qint64(12595) << "10K"
        << "is 12.2 KiB, more than the input-size limit of 10 KiB";
    // 1536 KiB are 1.5 MiB, no whole number of MiB, so the limit stays in KiB while the size is
    // given in MiB.
    QTest::newRow("whole MiB over a limit in KiB")
        << 2 * MiB << "1536K"
        << "is 2 MiB, more than the input-size limit of 1536 KiB";
    // 1000000 divided by 1024 is 976.5625, so the limit can only be given exactly in bytes. The
    // size, 1572864 bytes, is exactly 1.5 MiB.
    QTest::newRow("limit in bytes that is no whole unit")
        << MiB + MiB / 2 << "1000000"
        << "is 1.5 MiB, more than the input-size limit of 1000000 bytes";
    QTest::newRow("a tenth over a MiB limit")
        << MiB + MiB / 4 << "1M"
        << "is 1.2 MiB, more than the input-size limit of 1 MiB";
    // Rounded to a tenth both would read "512 MiB": both are given to the byte.
    QTest::newRow("one byte over the default limit")
        << 512 * MiB + 1 << QString()
        << "is 536870913 bytes, more than the input-size limit of 512 MiB (536870912 bytes)";
    // 1025 bytes would be cut to 1 KiB and read the same as the limit, so the size is given in
    // bytes and the limit in both forms.
    QTest::newRow("one byte over a KiB limit")
        << KiB + 1 << "1K"
        << "is 1025 bytes, more than the input-size limit of 1 KiB (1024 bytes)";
}

// The sizes in the message never read the same, nor 0, when one is over the
// other. The input is refused by its size alone, so a sparse file serves.
void tst_modus2sivra::inputSizeMessage()
{
    QFETCH(qint64, size);
    QFETCH(QString, limit);
    QFETCH(QString, message);

    const QString input = dir.filePath(QStringLiteral("oversized.xml"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Growing the file sets its length without writing data, so even the row of 512 MiB and one
    // byte needs hardly any disk space on a file system with sparse files.
    QVERIFY(file.resize(size));
    file.close();
    QStringList arguments {QStringLiteral("convert"), input, QStringLiteral("-o"),
        dir.filePath(QStringLiteral("oversized.out"))};
    // The row without a limit leaves the option out and so tests the tool's default of 512 MiB.
    if (!limit.isEmpty())
        arguments << QStringLiteral("--max-input-size") << limit;
    const Result result = run(arguments);
    // Removed before the checks, because a failing QCOMPARE returns at once and would leave the
    // huge file in the shared folder.
    QFile::remove(input);
    QCOMPARE(result.exitCode, 1);
    // The whole of standard error is compared, so a second line or a progress bar would fail the
    // test too.
    QCOMPARE(result.err.trimmed(),
        QStringLiteral("modus2sivra: %1: %2 (see --max-input-size)").arg(input, message));
}

// Three runs of one scheme: with its own XSDE file, with that of another scheme, and with a broken
// one. Leaving blocks unbound is not a failure, exit 0, while an XSDE file that cannot be read is,
// exit 1.
void tst_modus2sivra::convertWithXsde()
{
    const QString scheme = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml");
    const QString output = dir.filePath(QStringLiteral("bound.xml"));
    Result result = run({QStringLiteral("convert"), scheme, QStringLiteral("-o"), output,
        QStringLiteral("--xsde"), QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(
        result.out.contains(QStringLiteral("Technological blocks bound to recorded equipment: 18")),
        qPrintable(result.out));
    // The newline after the 0 makes the number complete.
    QVERIFY2(result.out.contains(QStringLiteral("Technological blocks not bound: 0\n")),
        qPrintable(result.out));

    // The XSDE file of another scheme binds nothing: the blocks left unbound
    // are named, the first ten of them.
    result = run({QStringLiteral("convert"), scheme, QStringLiteral("-o"), output,
        QStringLiteral("--xsde"), QStringLiteral(EXAMPLES_DIR "/substation-composite.xsde")});
    QCOMPARE(result.exitCode, 0);
    const QString unbound = QStringLiteral("Technological blocks not bound: 18\n");
    // The position is checked before it is used: with -1 the text taken below would start at the
    // wrong place and the failure would be hard to read.
    const int at = result.out.indexOf(unbound);
    QVERIFY2(at >= 0, qPrintable(result.out));
    // Takes the text after the heading up to the first line of the type table, which starts with
    // two spaces and typ. Of the 18 unbound blocks ten are listed, and the line for the other 8
    // makes 11 lines.
    const QStringList listed
        = result.out.mid(at + unbound.size()).section(QStringLiteral("\n  typ"), 0, 0).split('\n');
    QCOMPARE(listed.size(), 11);
    QCOMPARE(listed.first(), QStringLiteral("  tag 1  rtid 1001"));
    QCOMPARE(listed.last(), QStringLiteral("  ... and 8 more"));

    // A broken XSDE file stops the run before anything is written.
    const QString broken = ModusTest::writeFixture(
        dir, QStringLiteral("broken.xsde"), "<scheme>\n<sdeobject>\n</scheme>\n");
    // A new name, because the runs above have already written bound.xml and its presence would
    // prove nothing.
    const QString notWritten = dir.filePath(QStringLiteral("not-written.xml"));
    result = run({QStringLiteral("convert"), scheme, QStringLiteral("-o"), notWritten,
        QStringLiteral("--xsde"), broken});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: ") + broken), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("line 3")));
    QVERIFY(!QFile::exists(notWritten));
}

// The links command either writes an index with -o or answers a search with --find; with neither
// it has nothing to do, and the last check expects that to be wrong usage.
void tst_modus2sivra::linksCommand()
{
    const QString xsde = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde");
    const QString broken
        = ModusTest::writeFixture(dir, QStringLiteral("links-broken.xsde"), "<scheme>");
    const QString output = dir.filePath(QStringLiteral("links.xml"));

    // One unreadable file is reported and the others are still indexed.
    Result result = run({QStringLiteral("links"), QStringLiteral("-o"), output, xsde, broken});
    // Exit 1 although the index was written: the code tells that a file was left out, not that
    // there is no output.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("modus2sivra: ") + broken), qPrintable(result.err));
    const QByteArray document = ModusTest::readFile(output);
    QVERIFY2(document.contains("substation-scheme.xsde"), document.constData());
    // Input files are recorded without their folder, so the path of the temporary folder must not
    // turn up in the index.
    QVERIFY(!document.contains(dir.path().toUtf8()));

    result = run({QStringLiteral("links"), QStringLiteral("--find"),
        QStringLiteral("C0E003EE1B4D4C8E9F10A00000000006"), xsde});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.trimmed(), QStringLiteral("substation-scheme.xsde"));

    QCOMPARE(run({QStringLiteral("links"), xsde}).exitCode, 64);
}

void tst_modus2sivra::linksKeepsIndexWhenNothingIsRead_data()
{
    // Names within the shared folder. The test writes links-broken.xsde before the run;
    // no-such.xsde is not created.
    QTest::addColumn<QStringList>("inputs");

    QTest::newRow("missing file") << QStringList {"no-such.xsde"};
    QTest::newRow("not well-formed") << QStringList {"links-broken.xsde"};
    QTest::newRow("missing and not well-formed")
        << QStringList {"no-such.xsde", "links-broken.xsde"};
}

// A run that reads none of its files would replace a good index by an empty
// one: the earlier index stays as it is.
void tst_modus2sivra::linksKeepsIndexWhenNothingIsRead()
{
    QFETCH(QStringList, inputs);

    const QString output = dir.filePath(QStringLiteral("kept-links.xml"));
    QCOMPARE(run({QStringLiteral("links"), QStringLiteral("-o"), output,
                     QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")})
                 .exitCode,
        0);
    const QByteArray good = ModusTest::readFile(output);
    // Makes sure the first index has entries; otherwise the later comparison could pass with two
    // empty ones.
    QVERIFY(good.contains("<Link"));

    ModusTest::writeFixture(dir, QStringLiteral("links-broken.xsde"), "<scheme>");
    QStringList arguments {QStringLiteral("links"), QStringLiteral("-o"), output};
    for (const QString &input : qAsConst(inputs))
        arguments << dir.filePath(input);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(ModusTest::readFile(output), good);
    const QStringList lines = result.err.trimmed().split('\n');
    // One line for each file that could not be read and a last one for the index, so two bad
    // inputs give three lines.
    QCOMPARE(lines.size(), inputs.size() + 1);
    QVERIFY2(lines.last().startsWith(QStringLiteral("modus2sivra: %1: not written").arg(output)),
        qPrintable(result.err));
}

void tst_modus2sivra::linksIndexesEachFileOnce_data()
{
    QTest::addColumn<QStringList>("spellings");

    QTest::newRow("twice") << QStringList {"x/a.xsde", "x/a.xsde"};
    QTest::newRow("through ./") << QStringList {"x/a.xsde", "x/./a.xsde"};
    QTest::newRow("through ..") << QStringList {"x/a.xsde", "x/../x/a.xsde", "x/a.xsde"};
    QTest::newRow("through a symbolic link") << QStringList {"x/a.xsde", "x/link.xsde"};
    // Here the link comes first, so the index must carry link.xsde and not the name of the file it
    // points to.
    QTest::newRow("symbolic link first") << QStringList {"x/link.xsde", "x/a.xsde"};
}

// The same file given several times, under any spelling, is indexed once,
// under the name it is first given by.
void tst_modus2sivra::linksIndexesEachFileOnce()
{
    QFETCH(QStringList, spellings);

    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("x")));
    const QString file = dir.filePath(QStringLiteral("x/a.xsde"));
    // The shared folder keeps both names from the row before, and copying or linking does not
    // replace an existing file.
    QFile::remove(file);
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"), file));
    QFile::remove(dir.filePath(QStringLiteral("x/link.xsde")));
    QVERIFY(QFile::link(file, dir.filePath(QStringLiteral("x/link.xsde"))));

    const QString once = dir.filePath(QStringLiteral("once.xml"));
    // The reference is an index made from the first spelling alone. Comparing the bytes with it
    // later proves two things at once: the repeats added no entry, and the entry has the name
    // given first.
    QCOMPARE(
        run({QStringLiteral("links"), QStringLiteral("-o"), once, dir.filePath(spellings.first())})
            .exitCode,
        0);
    const QString output = dir.filePath(QStringLiteral("deduplicated.xml"));
    QStringList arguments {QStringLiteral("links"), QStringLiteral("-o"), output};
    for (const QString &spelling : qAsConst(spellings))
        arguments << dir.filePath(spelling);
    // Naming a file twice is no error, so the run ends with 0.
    QCOMPARE(run(arguments).exitCode, 0);
    // The first run was given the first spelling alone.
    const QByteArray expected = ModusTest::readFile(once);
    QVERIFY(expected.contains("<Link"));
    QCOMPARE(ModusTest::readFile(output), expected);
}

// The same fixture is converted with and without --bind-terminals. The bound output is checked
// object by object, and the plain one for the absence of what binding adds.
void tst_modus2sivra::bindTerminals()
{
    // Two reactors touching end to end, an overhead line from the first one's
    // upper terminal to nowhere, and a point lying on a bus.
    const QString input = QStringLiteral(FIXTURES_DIR "/bind-terminals.xml");
    const QString bound = dir.filePath(QStringLiteral("bound-terminals.xml"));
    const QString plain = dir.filePath(QStringLiteral("plain-terminals.xml"));
    const Result boundRun = run({QStringLiteral("convert"), input, QStringLiteral("-o"), bound,
        QStringLiteral("--bind-terminals")});
    QCOMPARE(boundRun.exitCode, 0);
    // The summary says what binding did: the line's start bound to the
    // reactor, a point at its free end, one hidden conductor.
    QVERIFY2(boundRun.out.contains(QStringLiteral(
                 "Terminal binding: 1 line ends bound, 1 points created, 1 hidden conductors\n")),
        qPrintable(boundRun.out));
    const Result plainRun = run({QStringLiteral("convert"), input, QStringLiteral("-o"), plain});
    QCOMPARE(plainRun.exitCode, 0);
    QVERIFY(!plainRun.out.contains(QStringLiteral("Terminal binding")));

    QDomDocument document;
    QVERIFY(document.setContent(ModusTest::readFile(bound)));
    const QDomElement scheme
        = document.documentElement().firstChildElement(QStringLiteral("Sivra_Scheme"));
    // Holds the direct children of the scheme element and nothing deeper. The check that object 5
    // is not in the map relies on this: the point must be found inside bus 4 and not beside it.
    QMap<QString, QDomElement> byId;
    for (QDomElement e = scheme.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        byId.insert(e.attribute(QStringLiteral("id")), e);

    // Object 3 is the overhead line, and its start must refer to terminal 1 of reactor 1 and
    // repeat that terminal's coordinates with three decimals. If an element were missing, its
    // attributes would read as empty and the comparison would fail without a crash.
    const QDomElement from
        = byId.value(QStringLiteral("3")).firstChildElement(QStringLiteral("TerminalFrom"));
    QCOMPARE(from.attribute(QStringLiteral("objectId")), QStringLiteral("1"));
    QCOMPARE(from.attribute(QStringLiteral("index")), QStringLiteral("1"));
    QCOMPARE(from.attribute(QStringLiteral("x")), QStringLiteral("80.000"));
    QCOMPARE(from.attribute(QStringLiteral("y")), QStringLiteral("64.000"));
    // The point on the bus is written inside it, and only there.
    QCOMPARE(
        byId.value(QStringLiteral("4")).firstChildElement(QStringLiteral("Object")).attribute("id"),
        QStringLiteral("5"));
    QVERIFY(!byId.contains(QStringLiteral("5")));
    // A point is created at the line's free end.
    QCOMPARE(byId.value(QStringLiteral("3_to")).attribute(QStringLiteral("lib-element")),
        QStringLiteral("point"));
    // The touching reactor terminals get a hidden conductor.
    const QDomElement hidden = byId.value(QStringLiteral("1_2"));
    QCOMPARE(hidden.attribute(QStringLiteral("lib-element")), QStringLiteral("bus_line"));
    QCOMPARE(hidden.firstChildElement(QStringLiteral("TerminalTo")).attribute("objectId"),
        QStringLiteral("2"));

    // Without the option nothing of that is written.
    const QByteArray plainBytes = ModusTest::readFile(plain);
    // Searching the raw bytes covers the whole document, nested objects included, which the map of
    // direct children would not.
    QVERIFY(!plainBytes.contains("TerminalFrom"));
    QVERIFY(!plainBytes.contains("id=\"1_2\""));
    QVERIFY(!plainBytes.contains("3_to"));
}

void tst_modus2sivra::failOnLoss_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The same file is converted twice, first without and then with --fail-on-loss; these two
    // columns are the exit codes expected.
    QTest::addColumn<int>("plainExit");
    QTest::addColumn<int>("failOnLossExit");

    const QByteArray clean = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="T" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";
    QTest::newRow("clean") << "clean.xml" << clean << 0 << 0;
    QTest::newRow("lost objects") << "lossy.xml" << QByteArray(smallScheme) << 0 << 3;
    // A document error does not fail the run by itself. The file is converted with exit 0, and the
    // option turns that into 3.
    QTest::newRow("document error") << "nodes.xml" << schemeWithTooManyNodes() << 0 << 3;
    // A scheme without pages: most likely a style file under another name.
    QTest::newRow("kind warning") << "no-pages.xml" << QByteArray("<SDEDocument/>") << 0 << 3;
    // A file that cannot be read stays at exit 1 in both runs: the code for losses does not
    // replace the one for failure.
    QTest::newRow("failed file") << "broken.xml" << QByteArray("<SDEDocument><Pages>") << 1 << 1;
}

void tst_modus2sivra::failOnLoss()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, plainExit);
    QFETCH(int, failOnLossExit);

    // The prefix keeps these files apart from those of other tests in the shared folder, such as
    // broken.xml.
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("fail-") + name, content);
    const QString output = dir.filePath(QStringLiteral("fail-") + name + QStringLiteral(".out"));
    const Result plain = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output});
    QCOMPARE(plain.exitCode, plainExit);
    const Result strict = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output,
        QStringLiteral("--fail-on-loss")});
    QCOMPARE(strict.exitCode, failOnLossExit);
    // Exit 3 still writes the output and the whole summary.
    if (failOnLossExit == 3) {
        QVERIFY(ModusTest::readFile(output).contains("Sivra_"));
        QVERIFY2(strict.out.contains(QStringLiteral("Errors: ")), qPrintable(strict.out));
    }
}

void tst_modus2sivra::auditWritten_data()
{
    QTest::addColumn<bool>("toStandardOutput");
    QTest::newRow("file") << false;
    QTest::newRow("standard output") << true;
}

void tst_modus2sivra::auditWritten()
{
    QFETCH(bool, toStandardOutput);

    const QString input = ModusTest::writeFixture(dir, QStringLiteral("audited.xml"), smallScheme);
    const QString auditPath = dir.filePath(QStringLiteral("audited.audit.json"));
    // The first row leaves this file behind, and the second checks that it is not there when the
    // audit goes to standard output.
    QFile::remove(auditPath);
    const Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"),
        dir.filePath(QStringLiteral("audited.out")), QStringLiteral("--audit"),
        toStandardOutput ? QStringLiteral("-") : auditPath});
    QCOMPARE(result.exitCode, 0);

    // With "-" standard output holds the audit alone and the summary moves
    // to standard error.
    const QString summary = toStandardOutput ? result.err : result.out;
    // All of standard output is parsed as one JSON document, so a stray summary line before or
    // after the audit would show up as a parse error.
    const QByteArray json = toStandardOutput ? result.out.toUtf8() : ModusTest::readFile(auditPath);
    QCOMPARE(QFile::exists(auditPath), !toStandardOutput);
    QJsonParseError error;
    const QJsonObject audit = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(audit.value(QStringLiteral("formatVersion")).toInt(), 1);
    const QJsonObject totals = audit.value(QStringLiteral("totals")).toObject();
    // All three objects of the scheme count as input; the one of typ 9999 is the one lost, and the
    // loop below must find exactly its tag, 3.
    QCOMPARE(totals.value(QStringLiteral("input")).toInt(), 3);
    QCOMPARE(totals.value(QStringLiteral("lost")).toInt(), 1);
    QStringList lostTags;
    for (const QJsonValue &value : audit.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("outcome")).toString() == QLatin1String("lost"))
            lostTags << entry.value(QStringLiteral("tag")).toString();
    }
    QCOMPARE(lostTags, QStringList {QStringLiteral("3")});

    QVERIFY2(summary.contains(QStringLiteral("Objects: 2 in 1 known types")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Lost: 1 object \u2014 unknown type 9999: 1")),
        qPrintable(summary));
}

// The failing input is run with three audit targets: a file that exists, one that does not and
// standard output. The first must keep its content, the second must not appear and the third must
// stay empty.
void tst_modus2sivra::failedRunWritesNoAudit()
{
    const QString input = ModusTest::writeFixture(
        dir, QStringLiteral("audit-broken.xml"), "<SDEDocument><Pages></SDEDocument>");
    const QString output = dir.filePath(QStringLiteral("audit-broken.out"));
    const QString earlier
        = ModusTest::writeFixture(dir, QStringLiteral("earlier.audit.json"), "earlier audit");
    const QString fresh = dir.filePath(QStringLiteral("fresh.audit.json"));
    for (const QString &auditPath : {earlier, fresh, QStringLiteral("-")}) {
        const Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output,
            QStringLiteral("--audit"), auditPath});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
    }
    QCOMPARE(ModusTest::readFile(earlier), QByteArray("earlier audit"));
    QVERIFY(!QFile::exists(fresh));

    // An audit may not take the place of the input or the output.
    const QString good
        = ModusTest::writeFixture(dir, QStringLiteral("audit-good.xml"), smallScheme);
    const QString goodOutput = dir.filePath(QStringLiteral("audit-good.out"));
    // The first pass aims the audit at the input, the second at the output. No successful run has
    // written goodOutput before, so the clash has to be seen from the path, without a file on disk
    // to compare.
    for (const QString &auditPath : {good, goodOutput}) {
        const Result result = run({QStringLiteral("convert"), good, QStringLiteral("-o"),
            goodOutput, QStringLiteral("--audit"), auditPath});
        QCOMPARE(result.exitCode, 64);
        QVERIFY2(result.err.contains(QStringLiteral("the audit would overwrite")),
            qPrintable(result.err));
    }
    QCOMPARE(ModusTest::readFile(good), QByteArray(smallScheme));
}

void tst_modus2sivra::schemeKindWarning_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("warned");
    QTest::newRow("no pages") << QByteArray("<SDEDocument/>") << true;
    // An empty Pages element is enough to avoid the warning: what counts is that the element is
    // there, not that it holds objects.
    QTest::newRow("pages without objects")
        << QByteArray("<SDEDocument><Pages/></SDEDocument>") << false;
    QTest::newRow("objects on a page") << QByteArray(smallScheme) << false;
    // Pages elsewhere than under the document element are not the scheme's.
    QTest::newRow("pages inside another element")
        << QByteArray("<SDEDocument><Styles><Pages/></Styles></SDEDocument>") << true;
}

// A scheme without pages has no objects, which the user is told; a scheme
// with pages is not.
void tst_modus2sivra::schemeKindWarning()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, warned);

    const QString input = ModusTest::writeFixture(dir, QStringLiteral("kind.xml"), content);
    const Result result
        = run({QStringLiteral("convert"), input, QStringLiteral("-o"), dir.filePath("kind.out")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err.contains(QStringLiteral(": warning: holds no pages")), warned);
    QCOMPARE(result.err.isEmpty(), !warned);
}

// The rows differ in what takes standard output: the summary, the converted document, the audit or
// the JSON form. The second column is how that stream must end, since the end is what an unflushed
// buffer loses.
void tst_modus2sivra::everythingWrittenArrivesInFiles_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("outputEnd"); // of standard output
    QTest::newRow("summary") << QStringList {QStringLiteral("-o"), QStringLiteral("OUT")}
                             << QByteArray("Catalogue: built-in\n");
    QTest::newRow("document") << QStringList {QStringLiteral("-o"), QStringLiteral("-")}
                              << QByteArray("</Sivra_Document>\n");
    QTest::newRow("audit") << QStringList {QStringLiteral("-o"), QStringLiteral("OUT"),
        QStringLiteral("--audit"), QStringLiteral("-")}
                           << QByteArray("}\n");
    QTest::newRow("json") << QStringList {QStringLiteral("-o"), QStringLiteral("OUT"),
        QStringLiteral("--json")}
                          << QByteArray("}\n");
}

// Standard output and error redirected to files are fully buffered: a
// conversion's last lines must reach them all the same, and the summary on
// standard error when the document or audit takes standard output.
void tst_modus2sivra::everythingWrittenArrivesInFiles()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, outputEnd);

    QTemporaryDir runDir;
    const QString input = ModusTest::writeFixture(runDir, QStringLiteral("s.xml"), smallScheme);
    const QString outPath = runDir.filePath(QStringLiteral("stdout.txt"));
    const QString errPath = runDir.filePath(QStringLiteral("stderr.txt"));
    options.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")),
        runDir.filePath(QStringLiteral("s.sivra.xml")));
    QProcess process;
    // This process is not started through run(), so the catalogue variable is set here, to an
    // empty value. The expected closing line names the built-in catalogue and would not appear if
    // the tester's own environment chose another.
    ModusTest::setCatalogueVariable(process, QByteArray());
    process.setStandardOutputFile(outPath);
    process.setStandardErrorFile(errPath);
    process.start(
        QStringLiteral(MODUS2SIVRA_CLI), QStringList {QStringLiteral("convert"), input} + options);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray out = ModusTest::readFile(outPath);
    // On failure the last 200 bytes are shown, enough to see where the output broke off.
    QVERIFY2(out.endsWith(outputEnd), out.right(200).constData());
    const QByteArray err = ModusTest::readFile(errPath);
    // The list is searched for an element equal to "-", so options like -o and --audit do not
    // count. It is true for the document and audit rows and false for the summary and JSON rows.
    const bool summaryOnError = options.contains(QStringLiteral("-"));
    // Compared in both directions: the summary must end standard error when it was moved there and
    // must not be there otherwise.
    QCOMPARE(err.endsWith("Catalogue: built-in\n"), summaryOnError);
}

// Starts the tests with a core application, so no display is needed. The include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_modus2sivra)
#include "tst_modus2sivra.moc"
