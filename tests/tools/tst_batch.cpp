// "modus2sivra batch" as a migration meets it: a folder tree converted with
// its structure kept, a corrupt file reported without stopping the others,
// up-to-date outputs skipped, the report's unknown types across files, the
// HTML page, Ctrl-C and the re-run, and threads that change nothing in the
// outputs.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two known objects of type 7, one of the unknown type 9999.
const char schemeA[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="A" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/><SDE sTag="2"/></Type>
  <Type typ="9999"><SDE sTag="3"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// Two objects of 9999 and one of 8888, both unknown.
const char schemeB[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="B" sSize="100 100"><SDEObjects>
  <Type typ="9999"><SDE sTag="3"/><SDE sTag="4"/></Type>
  <Type typ="8888"><SDE sTag="5"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// One unknown object on the page, one inside a container of typ 310 and one
// in the unfolded view of a typ 323; the content a typ 7 object carries is
// not read by the converter, and not counted.
const char schemeWithContainer[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="D" sSize="100 100"><SDEObjects>
  <Type typ="9999"><SDE sTag="1"/></Type>
  <Type typ="310"><SDE sTag="2" nodes="1 2"><SDEObjects>
    <Type typ="9999"><SDE sTag="3"/></Type>
  </SDEObjects></SDE></Type>
  <Type typ="323"><SDE sTag="4" nodes="1 2"><UnFoldViewsData><SDEObjects>
    <Type typ="9999"><SDE sTag="5"/></Type>
  </SDEObjects></UnFoldViewsData></SDE></Type>
  <Type typ="7"><SDE sTag="6"><SDEObjects>
    <Type typ="9999"><SDE sTag="7"/></Type>
  </SDEObjects></SDE></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// Known types only.
const char schemeC[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="C" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// More node numbers than an object may have: a document error.
QByteArray schemeWithTooManyNodes()
{
    // The document this returns must give exactly one document error and still convert: failOnLoss
    // looks for "Document errors: 1" with exit code 0, and reportLastsAcrossIncrementalRun expects
    // one element in the file's "errors" array. Replacing the fixture means checking both tests.
    return ModusTest::readFile(QStringLiteral(FIXTURES_DIR "/too-many-nodes.xml"));
}

using Result = ModusTest::ProgramResult;

// A fresh folder as the current one while a test runs, so that the paths
// on the command line are relative, as people type them.
struct WorkingFolder
{
    // Declared first and so destroyed last: the destructor's body has already left the folder when
    // the temporary folder is removed, and the process does not stay in a deleted directory.
    QTemporaryDir dir;
    // Initialised before the constructor's body runs, so it still reads the folder that was
    // current before the switch.
    const QString previous = QDir::currentPath();
    // From here on relative paths resolve below the temporary folder, for this process and for the
    // programs it starts. A test that uses this must therefore create it before writing its
    // relative input files.
    WorkingFolder() { QDir::setCurrent(dir.path()); }
    // Runs also when a failed QVERIFY or QCOMPARE returns early from the test, so one failing test
    // does not leave the following ones in its folder.
    ~WorkingFolder() { QDir::setCurrent(previous); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;
};

} // namespace

// Each test builds its own input tree in a temporary folder, runs the real command-line program on
// it as a child process and judges it from outside: exit code, the two output streams, the files
// below the output folder, the JSON and HTML reports and the batch's own record. No converter code
// is called in this process, so the paths, texts and JSON keys written here are the program's
// contract with its users.
class tst_batch : public QObject
{
    Q_OBJECT

private:
    // The program's path is set by the build as a string literal macro, like FIXTURES_DIR and
    // EXAMPLES_DIR; that is what lets the folder macros be joined to a file name inside
    // QStringLiteral.
    static QString cli() { return QStringLiteral(MODUS2SIVRA_CLI); }

    // Writes a file of the test's input, making its folders.
    static void write(const QString &path, const QByteArray &content)
    {
        // mkpath succeeds when the folder is already there, so files can be added to a tree in any
        // order. A failed write ends the whole program through qFatal: a QVERIFY here would return
        // from this helper alone and let the test go on with incomplete input.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!ModusTest::writeFile(path, content))
            qFatal("cannot write %s", qPrintable(path));
    }

    // Sets a file's modification time and returns false when that fails. The tests use it to place
    // inputs and catalogues before or after a run without waiting for the clock.
    static bool setModified(const QString &path, const QDateTime &when)
    {
        // setFileTime needs an open file. ReadWrite leaves the content as it is, where WriteOnly
        // alone would truncate it; a file that does not exist would be created empty.
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    // Puts "batch" before the arguments and waits for the program to end. Callers pass the options
    // alone; a list that already begins with "batch" needs its first element dropped, as the
    // re-run in the interrupt test does. The second parameter is for tests that name a catalogue
    // through the environment.
    static Result run(
        const QStringList &arguments, const QByteArray &libraryVariable = QByteArray())
    {
        return ModusTest::runProgram(
            cli(), QStringList {QStringLiteral("batch")} + arguments, libraryVariable, 120000);
    }

    // Reads any JSON object file, so it serves for the batch's hidden record as well as for
    // reports. A file that is missing or cannot be parsed gives a warning with the parser's
    // message and an empty object; the comparisons that follow then fail on the values they do not
    // find.
    static QJsonObject readReport(const QString &path)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(ModusTest::readFile(path), &error);
        // The warning comes before the failing comparison in the test's log, so a truncated report
        // can be told from one with wrong values.
        if (error.error != QJsonParseError::NoError)
            qWarning("%s: %s", qPrintable(path), qPrintable(error.errorString()));
        return document.object();
    }

    // The per-file entry whose input ends with `name`.
    static QJsonObject fileEntry(const QJsonObject &report, const QString &name)
    {
        // The first entry with a matching end is returned, so callers start the name with a slash:
        // "/a.xml" cannot match "/schema.xml", which "a.xml" would.
        for (const auto &value : report.value(QStringLiteral("files")).toArray()) {
            const QJsonObject file = value.toObject();
            if (file.value(QStringLiteral("input")).toString().endsWith(name))
                return file;
        }
        // An empty object stands for "not found". Its values read as empty strings, zero or false,
        // so a test that checks for a missing key has to make sure first that the entry exists.
        return QJsonObject();
    }

    // Looks a type up by its number in the report's list across files. An empty object comes back
    // for a type that is not listed, so its "objects" then reads as 0.
    static QJsonObject unknownType(const QJsonObject &report, int index)
    {
        for (const auto &value : report.value(QStringLiteral("unknownTypes")).toArray()) {
            if (value.toObject().value(QStringLiteral("index")).toInt() == index)
                return value.toObject();
        }
        return QJsonObject();
    }

    // Every file below `root` with its size and modification time.
    static QStringList snapshot(const QString &root)
    {
        // Two snapshots are equal only if the same files exist with the same sizes and the same
        // times to the millisecond. Folders are not listed, so a test that must rule out a new
        // empty folder has to ask for it separately.
        QStringList state;
        // Hidden files are included because the batch's record and lock file have names starting
        // with a dot; without the flag a rewritten record would go unnoticed.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            state << QStringLiteral("%1 %2 %3")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch());
        }
        // QDirIterator promises no order, so the list is sorted before two of them can be
        // compared.
        state.sort();
        return state;
    }

    // Paths of all files below `root`, relative to it, sorted.
    static QStringList filesBelow(const QString &root)
    {
        // Both absolute: QDir takes a relative path for one below itself.
        const QDir folder(QFileInfo(root).absoluteFilePath());
        // The batch's record and lock are hidden files and are left out here, so tests can compare
        // the list with exactly the outputs they expect. A root that does not exist gives an empty
        // list.
        QStringList found;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << folder.relativeFilePath(QFileInfo(it.next()).absoluteFilePath());
        // Sorting by the whole relative path puts "a.sivra.xml" before "sub/b.sivra.xml" and that
        // before "sub/deeper/c.sivra.xml", which is the order the expected lists are written in.
        found.sort();
        return found;
    }

    // Every file below `root` with its bytes.
    static QMap<QString, QByteArray> contentsBelow(const QString &root)
    {
        // The keys are relative to the root, so the trees of two runs into different folders, or
        // of two runs one after the other into the same folder, can be compared directly.
        QMap<QString, QByteArray> contents;
        for (const QString &name : filesBelow(root))
            contents.insert(name, ModusTest::readFile(root + QLatin1Char('/') + name));
        return contents;
    }

    // root/archive: a.xml (a loss), sub/b.xml, sub/container.xml (a link
    // lost inside a container, known from the audit only), a style file
    // and a broken file.
    static QString makePreviewArchive(const QString &root)
    {
        // The tests call this with a relative root while a WorkingFolder is in place, so the paths
        // in reports and messages come out relative too. The tree holds three schemes that get
        // previews and two files that get none.
        QString archive = root + QStringLiteral("/archive");
        write(archive + QStringLiteral("/a.xml"), schemeA);
        write(archive + QStringLiteral("/sub/b.xml"), schemeC);
        write(archive + QStringLiteral("/sub/container.xml"),
            ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/two-pages-container.xml")));
        // The "XStyle" in the name is what makes the batch take this file for a style file, so the
        // new name has to keep it.
        write(archive + QStringLiteral("/sub/Net-XStyle.xml"),
            ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/Network-XStyle.xml")));
        // Cut off after an open tag, so each run over this archive that includes the file ends
        // with exit code 1. A test that needs exit code 0 removes it first.
        write(archive + QStringLiteral("/sub/broken.xml"), "<SDEDocument><Pages>");
        return archive;
    }

    // archive/a.xml, archive/sub/b.XML, archive/sub/deeper/c.xml and a text
    // file that is no input; all written an hour ago.
    static QString makeArchive(const QString &root)
    {
        // The sums used in many tests come from these three schemes: type 9999 has 1 + 2 = 3
        // objects in two files, type 8888 has 1 in one file, so 4 objects are lost in all.
        // Changing a scheme changes the expected figures of several tests.
        QString archive = root + QStringLiteral("/archive");
        write(archive + QStringLiteral("/a.xml"), schemeA);
        // The upper-case extension checks that inputs are found in any letter case. The output is
        // still named with a lower-case ending, sub/b.sivra.xml.
        write(archive + QStringLiteral("/sub/b.XML"), schemeB);
        write(archive + QStringLiteral("/sub/deeper/c.xml"), schemeC);
        write(archive + QStringLiteral("/notes.txt"), "not a scheme");
        // An hour back puts the inputs clearly before any output made by the test, so a later
        // change to "now" gives an input a time it did not have at the first run.
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString &name : filesBelow(archive))
            setModified(archive + QLatin1Char('/') + name, past);
        return archive;
    }

private slots:
    // Qt Test runs the private slots as tests in the order they are declared here. A slot ending
    // in _data is not a test itself: it fills the table of rows, and the test of the same name
    // runs once for each row.
    void corruptFileFailsAlone_data();
    void corruptFileFailsAlone();
    void reportCollectsUnknownTypesAcrossFiles();
    void upToDateOutputsAreSkipped_data();
    void upToDateOutputsAreSkipped();
    void anotherArchiveIntoTheSameFolderIsConverted();
    void htmlReportIsSelfContainedAndEscaped();
    void reportNameChoosesByExtension_data();
    void reportNameChoosesByExtension();
    void xsdeOfTheSameNameIsBound_data();
    void xsdeOfTheSameNameIsBound();
    void threadedRunMatchesSingleThreaded();
    void workersHandOverEveryResult_data();
    void workersHandOverEveryResult();
    void largestInputIsTakenFirst();
    void workersTakeLargerFilesFirstReportKeepsInputOrder_data();
    void workersTakeLargerFilesFirstReportKeepsInputOrder();
    void largeAndSmallFilesAreEachConvertedOnce_data();
    void largeAndSmallFilesAreEachConvertedOnce();
    void recordKeepsTheFileTimesToTheMillisecond();
    void interruptFinishesRunningFileAndRerunCompletes();
    void refusedBeforeStarting_data();
    void refusedBeforeStarting();
    void filesGivenDirectlyAndOutputClashes();
    void failedRunLeavesNoEquipmentForTheNextFile();
    void outputsInsideTheInputFolderAreNoInputs_data();
    void outputsInsideTheInputFolderAreNoInputs();
    void everyEntryIsConvertedOrReported();
    void kindChosenByTheNameIsQuestioned();
    void outputMayNotReplaceAnInput_data();
    void outputMayNotReplaceAnInput();
    void anotherBatchOnTheSameFolderIsRefused();
    void reportMayNotReplaceInputsOrOutputs_data();
    void reportMayNotReplaceInputsOrOutputs();
    void failOnLoss_data();
    void failOnLoss();
    void dryRunSaysWhy_data();
    void dryRunSaysWhy();
    void reportLastsAcrossIncrementalRun();
    void auditDirMirrorsOutputs();
    void lostObjectListsAreCapped();
    void previewsMirrorTheOutputsOfSchemes();
    void reportLinksToPreviewsFromItsFolder_data();
    void reportLinksToPreviewsFromItsFolder();
    void failedPreviewFailsItsFile();
    void rerunKeepsOrMakesPreviews_data();
    void rerunKeepsOrMakesPreviews();
    void threadsGiveTheSamePreviews();
};

// Each row is the content of the broken file and a piece of the reason the report must give for
// it. The rows cover a file that stops early, bytes that are no XML, no bytes, and sound XML of
// another kind.
void tst_batch::corruptFileFailsAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?>\n<SDEDocument><Pages><Page>")
                               << QStringLiteral("not well-formed XML at line 2");
    // The length is given so that the bytes are taken as they stand: two control characters, six
    // characters of broken markup and two bytes that are not valid UTF-8.
    QTest::newRow("garbage") << QByteArray("\x01\x02<<>>&&\xff\xfe", 10)
                             << QStringLiteral("not well-formed XML");
    // An empty file must be reported as failed like any other unreadable one, and not pass as a
    // scheme without pages.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not well-formed XML");
    // This one parses without error, so it is the check of the root element that has to refuse it;
    // the reason names the element that was expected.
    QTest::newRow("other document") << QByteArray("<?xml version=\"1.0\"?><Sivra_Document/>")
                                    << QStringLiteral("not \"SDEDocument\"");
}

void tst_batch::corruptFileFailsAlone()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    write(archive + QStringLiteral("/sub/broken.xml"), content);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));

    const Result result = run({archive, QStringLiteral("-d"), out, QStringLiteral("-j"),
        QStringLiteral("2"), QStringLiteral("--report"), report});
    // One failed file is enough for exit code 1, although the other three were converted.
    QCOMPARE(result.exitCode, 1);
    // The failed input leaves no file at all, not even an empty or partial one:
    // sub/broken.sivra.xml would show up in this list.
    QCOMPARE(filesBelow(out),
        QStringList({QStringLiteral("a.sivra.xml"), QStringLiteral("sub/b.sivra.xml"),
            QStringLiteral("sub/deeper/c.sivra.xml")}));
    for (const QString &name : filesBelow(out))
        QVERIFY2(ModusTest::readFile(out + QLatin1Char('/') + name).contains("<Sivra_Document"),
            qPrintable(name));
    // Three schemes from makeArchive and the broken file make the 4 files; the text file notes.txt
    // is not counted.
    QVERIFY2(result.out.contains(QStringLiteral("Converted: 3, skipped: 0, failed: 1 (4 files)")),
        qPrintable(result.out));
    QVERIFY2(result.err.contains(
                 QStringLiteral("FAILED ") + archive + QStringLiteral("/sub/broken.xml")),
        qPrintable(result.err));

    const QJsonObject broken = fileEntry(readReport(report), QStringLiteral("/sub/broken.xml"));
    QCOMPARE(broken.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    QVERIFY2(broken.value(QStringLiteral("reason")).toString().contains(reason),
        qPrintable(broken.value(QStringLiteral("reason")).toString()));
    // A failed conversion has no figures, and the entry must leave the key out instead of giving
    // zeros that look like a result.
    QVERIFY(!broken.contains(QStringLiteral("counts")));
}

void tst_batch::reportCollectsUnknownTypesAcrossFiles()
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("-j"), QStringLiteral("4"), QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject json = readReport(report);

    // The types in the order one converter meets them going through the
    // files in input order, whatever order the threads finished in.
    const QJsonArray unknown = json.value(QStringLiteral("unknownTypes")).toArray();
    // 9999 comes first because a.xml holds it and is the first input; 8888 is first met in
    // sub/b.XML. With four threads sub/b.XML may well finish first, and the list must not show
    // that.
    QCOMPARE(unknown.size(), 2);
    QCOMPARE(unknown.at(0).toObject().value(QStringLiteral("index")).toInt(), 9999);
    QCOMPARE(unknown.at(1).toObject().value(QStringLiteral("index")).toInt(), 8888);

    // One object in a.xml and two in sub/b.XML: the object count adds up over the files, while
    // "schemeCount" counts each file once however many objects it holds.
    const QJsonObject type9999 = unknownType(json, 9999);
    QCOMPARE(type9999.value(QStringLiteral("schemeCount")).toInt(), 2);
    QCOMPARE(type9999.value(QStringLiteral("objects")).toInt(), 3);
    const QJsonArray schemes = type9999.value(QStringLiteral("schemes")).toArray();
    QCOMPARE(schemes.size(), 2);
    QCOMPARE(schemes.at(0).toObject().value(QStringLiteral("scheme")).toString(),
        archive + QStringLiteral("/a.xml"));
    QCOMPARE(schemes.at(0).toObject().value(QStringLiteral("objects")).toInt(), 1);
    QCOMPARE(schemes.at(1).toObject().value(QStringLiteral("scheme")).toString(),
        archive + QStringLiteral("/sub/b.XML"));
    QCOMPARE(schemes.at(1).toObject().value(QStringLiteral("objects")).toInt(), 2);

    const QJsonObject type8888 = unknownType(json, 8888);
    QCOMPARE(type8888.value(QStringLiteral("schemeCount")).toInt(), 1);
    QCOMPARE(type8888.value(QStringLiteral("objects")).toInt(), 1);

    const QJsonObject a = fileEntry(json, QStringLiteral("/a.xml"));
    QCOMPARE(a.value(QStringLiteral("result")).toString(), QStringLiteral("converted"));
    const QJsonObject counts = a.value(QStringLiteral("counts")).toObject();
    // The object count covers the two objects of type 7 that were converted, not the third one of
    // the unknown type. The type count covers both types on the page, of which one is known.
    QCOMPARE(counts.value(QStringLiteral("objects")).toInt(), 2);
    QCOMPARE(counts.value(QStringLiteral("knownTypes")).toInt(), 1);
    QCOMPARE(counts.value(QStringLiteral("types")).toInt(), 2);
    QCOMPARE(a.value(QStringLiteral("unknownTypes")).toArray(), QJsonArray({9999}));
    QCOMPARE(
        json.value(QStringLiteral("totals")).toObject().value(QStringLiteral("converted")).toInt(),
        3);

    // The summary pads its columns, so the pattern accepts any number of spaces between the words
    // and the figures.
    QVERIFY2(result.out.contains(
                 QRegularExpression(QStringLiteral("typ +9999 +schemes: +2 +objects: +3"))),
        qPrintable(result.out));

    // Objects inside containers are lost as well and are counted.
    write(archive + QStringLiteral("/container.xml"), schemeWithContainer);
    // The archive has gained a file since the first run. With --force the three older schemes are
    // converted once more too, so the totals below come from one full run.
    QCOMPARE(run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
                     QStringLiteral("--force"), QStringLiteral("--report"), report})
                 .exitCode,
        0);
    const QJsonObject again = readReport(report);
    // The three objects from before and three in the new scheme: one on the page, one in the
    // container of typ 310 and one in the unfolded view of typ 323. The fourth, inside the object
    // of typ 7, would make it 7.
    QCOMPARE(unknownType(again, 9999).value(QStringLiteral("objects")).toInt(), 6);
    // Starting at -1 tells a scheme that is missing from the list from one that is listed with no
    // objects.
    int inContainerScheme = -1;
    for (const QJsonValue &scheme :
        unknownType(again, 9999).value(QStringLiteral("schemes")).toArray()) {
        if (scheme.toObject()
                .value(QStringLiteral("scheme"))
                .toString()
                .endsWith(QStringLiteral("/container.xml")))
            inContainerScheme = scheme.toObject().value(QStringLiteral("objects")).toInt();
    }
    QCOMPARE(inContainerScheme, 3);
}

void tst_batch::upToDateOutputsAreSkipped_data()
{
    // What happens between the first run and the second; the second run's
    // arguments; the results for a, b and c.
    QTest::addColumn<QString>("change");
    // The word CATALOGUE in this column is a placeholder. The real path lies in a temporary folder
    // that is made when the test runs, after the rows are built.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("results");

    const QString converted = QStringLiteral("converted");
    const QString skipped = QStringLiteral("skipped");
    // The lists give the expected results in input order: a.xml, sub/b.XML, sub/deeper/c.xml.
    const QStringList allSkipped = {skipped, skipped, skipped};
    const QStringList allConverted = {converted, converted, converted};
    const QStringList library = {QStringLiteral("--library"), QStringLiteral("CATALOGUE")};
    QTest::newRow("nothing") << QString() << QStringList() << allSkipped;
    QTest::newRow("force") << QString() << QStringList({QStringLiteral("--force")}) << allConverted;
    QTest::newRow("one input changed")
        << QStringLiteral("touch a") << QStringList() << QStringList({converted, skipped, skipped});
    // Older than the output, but not the input the output was made from
    // (also what another input converted into the same place looks like).
    QTest::newRow("input replaced by an older copy")
        << QStringLiteral("older a") << QStringList() << QStringList({converted, skipped, skipped});
    // Copied in the same millisecond: its size tells it apart.
    QTest::newRow("input replaced keeping its time")
        << QStringLiteral("replace a keeping its time") << QStringList()
        << QStringList({converted, skipped, skipped});
    // Only b is converted again, so the check is made file by file: an output changed by hand does
    // not bring its neighbours with it.
    QTest::newRow("output edited since") << QStringLiteral("edit b's output") << QStringList()
                                         << QStringList({skipped, converted, skipped});
    // The catalogue counts towards being up to date, but naming the same unchanged one again must
    // not cause a conversion.
    QTest::newRow("same catalogue")
        << QStringLiteral("library both times") << library << allSkipped;
    QTest::newRow("catalogue changed since")
        << QStringLiteral("library both times, touched") << library << allConverted;
    // The first run had no --library and the second has one, so every output was made with a
    // different catalogue from the one now asked for, although no input changed.
    QTest::newRow("another catalogue than last time") << QString() << library << allConverted;
    QTest::newRow("another option than last time")
        << QString() << QStringList({QStringLiteral("--bind-terminals")}) << allConverted;
    // Outputs the batch has no record of (made by convert, or by an older
    // version) hold their input's time to the second and not its size:
    // whole and newer than their inputs, they are still converted again.
    QTest::newRow("no record, outputs newer")
        << QStringLiteral("forget") << QStringList() << allConverted;
    QTest::newRow("no record, b's output cut short")
        << QStringLiteral("forget, cut b's output") << QStringList() << allConverted;
    // Another archive copied in the same second under the same names, the
    // record gone: its older outputs must not pass for the new inputs'.
    QTest::newRow("no record, another input of the same time")
        << QStringLiteral("forget, replace a keeping its time") << QStringList() << allConverted;
}

// Runs the batch, changes one thing, runs it again and compares the result of each file. A third
// run then shows that the second one brought the record up to date.
void tst_batch::upToDateOutputsAreSkipped()
{
    QFETCH(QString, change);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, results);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const QString catalogue = dir.filePath(QStringLiteral("catalogue.xml"));
    // A copy, so that a row can change its time without touching the shared catalogue other tests
    // read.
    QVERIFY(QFile::copy(QStringLiteral(CATALOGUE_FILE), catalogue));
    // Two hours old, so the rows that set the time to "now" make a difference that does not depend
    // on the speed of the test.
    QVERIFY(setModified(catalogue, QDateTime::currentDateTime().addSecs(-7200)));
    // The pattern is anchored at both ends, so it replaces an argument that is exactly the
    // placeholder and leaves options alone.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^CATALOGUE$")), catalogue);
    QStringList first = {archive, QStringLiteral("-d"), out};
    // Both rows that start with these words need the catalogue in the first run too; otherwise the
    // second run would differ by the option itself and the row would not test the catalogue's
    // time.
    if (change.startsWith(QLatin1String("library both times")))
        first << QStringLiteral("--library") << catalogue;
    QCOMPARE(run(first).exitCode, 0);

    const QString a = archive + QStringLiteral("/a.xml");
    const QString bOutput = out + QStringLiteral("/sub/b.sivra.xml");
    // The steps below are chosen by the beginning or the end of the text, so one row can ask for
    // two of them: "forget, cut b's output" removes the record and then halves the output.
    if (change == QLatin1String("touch a"))
        QVERIFY(setModified(a, QDateTime::currentDateTime()));
    // The new content gets a time an hour before the old input's. A check that merely asks whether
    // the input is newer than its output would skip it and leave the old result in place.
    if (change == QLatin1String("older a")) {
        write(a, schemeC);
        QVERIFY(setModified(a, QDateTime::currentDateTime().addSecs(-7200)));
    }
    // Adds one space after each occurrence of the element name, which changes the output's size as
    // well as its time.
    if (change == QLatin1String("edit b's output"))
        write(bOutput, ModusTest::readFile(bOutput).replace("Sivra_Scheme", "Sivra_Scheme "));
    if (change.endsWith(QLatin1String("touched")))
        QVERIFY(setModified(catalogue, QDateTime::currentDateTime()));
    // The record is what ties an output to its input. Removing it leaves the outputs whole but
    // without any proof of what they were made from.
    if (change.startsWith(QLatin1String("forget")))
        QVERIFY(QFile::remove(out + QStringLiteral("/.modus2sivra-batch.json")));
    // schemeB is 3 bytes longer than schemeA, because "9999" stands where "7" stood, and the old
    // time is put back afterwards. Size is then the one thing about the file's attributes that
    // gives the change away.
    if (change.endsWith(QLatin1String("replace a keeping its time"))) {
        const QDateTime time = QFileInfo(a).lastModified();
        write(a, schemeB);
        QVERIFY(setModified(a, time));
    }
    // ReadWrite keeps the content while resize cuts it to the first half, the state an output
    // would have after a copy that stopped in the middle.
    if (change.endsWith(QLatin1String("cut b's output"))) {
        const QByteArray whole = ModusTest::readFile(bOutput);
        QFile cut(bOutput);
        QVERIFY(cut.open(QIODevice::ReadWrite) && cut.resize(whole.size() / 2));
    }
    // Read after the change and before the second run, so in the rows where b is skipped this is
    // the content the run has to leave alone.
    const QByteArray bBefore = ModusTest::readFile(bOutput);

    const Result result
        = run(QStringList({archive, QStringLiteral("-d"), out, QStringLiteral("--report"), report})
            + arguments);
    // Skipping files is a success: the exit code is 0 whether all, some or none of the files were
    // converted.
    QCOMPARE(result.exitCode, 0);
    const QJsonObject json = readReport(report);
    const QStringList names = {QStringLiteral("/a.xml"), QStringLiteral("/sub/b.XML"),
        QStringLiteral("/sub/deeper/c.xml")};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(
            fileEntry(json, names.at(i)).value(QStringLiteral("result")).toString(), results.at(i));
    // A skipped output is left exactly as it was.
    if (results.at(1) == QLatin1String("skipped"))
        QCOMPARE(ModusTest::readFile(bOutput), bBefore);
    // Also a run that converted nothing keeps the record of what it found.
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/.modus2sivra-batch.json")));

    // The record now knows every output: a third run skips them all.
    arguments.removeAll(QStringLiteral("--force"));
    // Without --force, which asks for conversion in any case. The other options stay, because a
    // run with different ones would find every output out of date.
    const Result again
        = run(QStringList({archive, QStringLiteral("-d"), out, QStringLiteral("--report"), report})
            + arguments);
    QCOMPARE(again.exitCode, 0);
    // The totals are the first thing on standard output, so the test can ask for them at the very
    // beginning.
    QVERIFY2(again.out.startsWith(QStringLiteral("Converted: 0, skipped: 3, failed: 0")),
        qPrintable(again.out));
}

// Two archives holding the same names, copied in the same second: the
// second batch into the same folder must not take the first one's results
// for its own.
void tst_batch::anotherArchiveIntoTheSameFolderIsConverted()
{
    // Both inputs are north/ps12.xml below their own archive and so map to the same output, and
    // both carry the same time. The record has to notice that the output belongs to another input.
    QTemporaryDir dir;
    const QDateTime copied = QDateTime::currentDateTime().addSecs(-600);
    const QString first = dir.filePath(QStringLiteral("first/north/ps12.xml"));
    const QString second = dir.filePath(QStringLiteral("second/north/ps12.xml"));
    write(first, schemeA);
    write(second, schemeC);
    QVERIFY(setModified(first, copied) && setModified(second, copied));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(run({dir.filePath(QStringLiteral("first")), QStringLiteral("-d"), out}).exitCode, 0);
    const Result result = run({dir.filePath(QStringLiteral("second")), QStringLiteral("-d"), out});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(
        result.out.startsWith(QStringLiteral("Converted: 1, skipped: 0")), qPrintable(result.out));
    // The page title of schemeC is "C" and that of schemeA is "A", so the page's name in the
    // output tells which of the two inputs it was made from.
    QVERIFY(ModusTest::readFile(out + QStringLiteral("/north/ps12.sivra.xml"))
                .contains("<Page name=\"C\""));
}

void tst_batch::htmlReportIsSelfContainedAndEscaped()
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    // Holds the five characters with a meaning in HTML: the angle brackets, the ampersand and both
    // kinds of quotes. The file name reaches the page as it stands on disk, so an unescaped one
    // would break the markup or add to it.
    const QString odd = QStringLiteral("x<b>&'q\".xml");
    write(archive + QLatin1Char('/') + odd, schemeA);
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 0);

    const QJsonObject json = readReport(report);
    // JSON needs no HTML escaping: the report must give the name exactly as it is on disk, so that
    // it can be used to open the file.
    QCOMPARE(fileEntry(json, odd).value(QStringLiteral("input")).toString(),
        archive + QLatin1Char('/') + odd);

    // The page is written beside the JSON file under the same base name, although the command line
    // named the JSON file alone.
    const QString html
        = QString::fromUtf8(ModusTest::readFile(dir.filePath(QStringLiteral("report.html"))));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(html.contains(QStringLiteral("<table id=\"files\" class=\"sortable\">")));
    QVERIFY(html.contains(QStringLiteral("<table id=\"unknown-types\" class=\"sortable\">")));
    QVERIFY(html.contains(QStringLiteral("id=\"unknown-chart\"")));
    QVERIFY(html.contains(QStringLiteral("<script>")));
    QVERIFY(html.contains(QStringLiteral("x&lt;b&gt;&amp;&#39;q&quot;.xml")));
    QVERIFY(!html.contains(QStringLiteral("x<b>")));
    // The page has to work when it is opened from a disk without a network. The check for "src="
    // holds because this run asks for no previews; with --preview the files table does contain
    // images.
    for (const char *external : {"http:", "https:", "src=", "<link", "@import"})
        QVERIFY2(!html.contains(QLatin1String(external)), external);
    // One row per input in the files table.
    const int filesTable = html.indexOf(QStringLiteral("<table id=\"files\""));
    // Cuts out the files table up to its own end tag, so rows of the unknown types table further
    // on are not counted.
    const QString rows
        = html.mid(filesTable, html.indexOf(QStringLiteral("</table>"), filesTable) - filesTable);
    // Three schemes from makeArchive and the one with the odd name, each with a row of the class
    // of its result.
    QCOMPARE(rows.count(QStringLiteral("<tr class=\"converted\">")), 4);
}

// One name on the command line gives two files. Each row lists the name given and the names under
// which the HTML page and the JSON data must then be found.
void tst_batch::reportNameChoosesByExtension_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("json");
    QTest::newRow("page named") << "r.html"
                                << "r.html"
                                << "r.json";
    // The extension is recognised in any letter case and the page keeps the spelling given; the
    // JSON file's extension is lower case.
    QTest::newRow("page named, upper case") << "r.HTML"
                                            << "r.HTML"
                                            << "r.json";
    QTest::newRow("JSON named") << "r.json"
                                << "r.html"
                                << "r.json";
    // A name with no extension is taken for the JSON file as it stands, and the page is the one
    // that gets an extension added.
    QTest::newRow("no extension") << "r"
                                  << "r.html"
                                  << "r";
}

void tst_batch::reportNameChoosesByExtension()
{
    QFETCH(QString, given);
    QFETCH(QString, page);
    QFETCH(QString, json);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("--report"), dir.filePath(given)});
    QCOMPARE(result.exitCode, 0);
    // readFile stands in for a check that the page exists as well: an absent page could not begin
    // with the document type.
    QVERIFY(ModusTest::readFile(dir.filePath(page)).startsWith("<!DOCTYPE html>"));
    QJsonParseError error;
    QJsonDocument::fromJson(ModusTest::readFile(dir.filePath(json)), &error);
    // An empty input is a parse error too, so this fails also when the JSON file is missing or was
    // written empty.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The program tells the user where the page is, under its full name; with some of the names
    // given here that is not the name that was typed.
    QVERIFY2(result.out.contains(dir.filePath(page)), qPrintable(result.out));
}

// The rows place one XSDE file under different names. The scheme is sub/substation-scheme.xml each
// time, so the file can match by its path below the folder or by its base name, with or without
// the same letter case.
void tst_batch::xsdeOfTheSameNameIsBound_data()
{
    QTest::addColumn<QString>("xsdeName");
    QTest::newRow("same relative path") << QStringLiteral("sub/substation-scheme.xsde");
    QTest::newRow("base name only") << QStringLiteral("substation-scheme.xsde");
    // Archives copied from Windows spell names in any letter case.
    QTest::newRow("other letter case") << QStringLiteral("sub/Substation-Scheme.XSDE");
    QTest::newRow("base name in other letter case") << QStringLiteral("SUBSTATION-SCHEME.xsde");
}

void tst_batch::xsdeOfTheSameNameIsBound()
{
    QFETCH(QString, xsdeName);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    write(archive + QStringLiteral("/sub/substation-scheme.xml"),
        ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml")));
    // A scheme with no XSDE file of its name: the batch must leave it unbound instead of giving it
    // the one file the folder holds.
    write(archive + QStringLiteral("/other.xml"), schemeC);
    const QString xsdeDir = dir.filePath(QStringLiteral("xsde"));
    write(xsdeDir + QLatin1Char('/') + xsdeName,
        ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")));
    const QString report = dir.filePath(QStringLiteral("report.json"));

    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("--xsde-dir"), xsdeDir, QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject json = readReport(report);
    const QJsonObject bound = fileEntry(json, QStringLiteral("/substation-scheme.xml"));
    // The report names the file as it is spelled on disk, not as the scheme's name would suggest,
    // so the path opens also where letter case matters.
    QCOMPARE(bound.value(QStringLiteral("xsde")).toString(), xsdeDir + QLatin1Char('/') + xsdeName);
    // The key alone would show that a file was chosen; a count above zero shows that its equipment
    // was really matched with objects of the scheme.
    QVERIFY(bound.value(QStringLiteral("counts"))
                .toObject()
                .value(QStringLiteral("boundTechBlocks"))
                .toInt()
        > 0);
    const QJsonObject other = fileEntry(json, QStringLiteral("/other.xml"));
    // No match leaves the key out altogether, while the count of bound blocks is still given and
    // is 0.
    QVERIFY(!other.contains(QStringLiteral("xsde")));
    QCOMPARE(other.value(QStringLiteral("counts"))
                 .toObject()
                 .value(QStringLiteral("boundTechBlocks"))
                 .toInt(),
        0);
}

// Runs the same inputs with one thread and with four and compares the output files byte by byte
// and the reports entry by entry. The example folder serves both as an input and as the place of
// the XSDE files.
void tst_batch::threadedRunMatchesSingleThreaded()
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString examples = QStringLiteral(EXAMPLES_DIR);
    const QStringList common = {archive, examples, QStringLiteral("--xsde-dir"), examples};
    const QString single = dir.filePath(QStringLiteral("single"));
    const QString threaded = dir.filePath(QStringLiteral("threaded"));
    const QString singleReport = dir.filePath(QStringLiteral("single.json"));
    const QString threadedReport = dir.filePath(QStringLiteral("threaded.json"));

    const Result first = run(common
        + QStringList({QStringLiteral("-d"), single, QStringLiteral("-j"), QStringLiteral("1"),
            QStringLiteral("--report"), singleReport}));
    const Result second = run(common
        + QStringList({QStringLiteral("-d"), threaded, QStringLiteral("-j"), QStringLiteral("4"),
            QStringLiteral("--report"), threadedReport}));
    // Either code is accepted because the example folder decides whether a file fails. What
    // matters is that the second run ends the same way as the first.
    QVERIFY2(first.exitCode == 0 || first.exitCode == 1, qPrintable(first.err));
    QCOMPARE(second.exitCode, first.exitCode);

    const QStringList outputs = filesBelow(single);
    // Without a minimum the comparison would also succeed on two empty folders.
    QVERIFY(outputs.size() >= 6);
    QCOMPARE(filesBelow(threaded), outputs);
    for (const QString &name : outputs) {
        const QByteArray expected = ModusTest::readFile(single + QLatin1Char('/') + name);
        QVERIFY(!expected.isEmpty());
        QVERIFY2(
            ModusTest::readFile(threaded + QLatin1Char('/') + name) == expected, qPrintable(name));
    }
    const QJsonObject singleJson = readReport(singleReport);
    const QJsonObject threadedJson = readReport(threadedReport);
    // The same guard for the report: two empty lists of unknown types would be equal and prove
    // nothing.
    QVERIFY(!singleJson.value(QStringLiteral("unknownTypes")).toArray().isEmpty());
    QCOMPARE(threadedJson.value(QStringLiteral("unknownTypes")),
        singleJson.value(QStringLiteral("unknownTypes")));
    const QJsonArray firstFiles = singleJson.value(QStringLiteral("files")).toArray();
    const QJsonArray secondFiles = threadedJson.value(QStringLiteral("files")).toArray();
    QCOMPARE(secondFiles.size(), firstFiles.size());
    // Both reports list the files in input order, so entries with the same index belong together.
    // A key that is missing on both sides, such as "xsde" for an unbound scheme, compares as
    // equal.
    for (int i = 0; i < firstFiles.size(); ++i) {
        for (const char *key : {"input", "result", "counts", "errors", "xsde"})
            QCOMPARE(secondFiles.at(i).toObject().value(QLatin1String(key)),
                firstFiles.at(i).toObject().value(QLatin1String(key)));
    }
}

// The second row asks for far more workers than there are files, so some workers find nothing to
// do.
void tst_batch::workersHandOverEveryResult_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("2 workers") << QStringLiteral("2");
    QTest::newRow("more workers than files") << QStringLiteral("64");
}

// Each worker fills a file's results on its own thread and the main thread
// keeps a copy: the report and the record of a threaded run hold every
// result of a single-threaded one, figure for figure and text for text.
void tst_batch::workersHandOverEveryResult()
{
    QFETCH(QString, jobs);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    // A failed file's reason is made on the worker too.
    write(archive + QStringLiteral("/broken.xml"), "<SDEDocument><unclosed");
    const QString examples = QStringLiteral(EXAMPLES_DIR);
    const QStringList common = {archive, examples, QStringLiteral("--xsde-dir"), examples};
    // Keyed by the number of jobs as it was passed, "1" for the reference run and the row's own
    // value for the other.
    QMap<QString, QJsonObject> reports;
    QMap<QString, QJsonObject> records;
    for (const QString &count : {QStringLiteral("1"), jobs}) {
        const QString out = dir.filePath(QStringLiteral("out-") + count);
        const QString report = dir.filePath(QStringLiteral("report-%1.json").arg(count));
        const Result result = run(common
            + QStringList({QStringLiteral("-d"), out, QStringLiteral("-j"), count,
                QStringLiteral("--report"), report}));
        QVERIFY2(result.exitCode == 0 || result.exitCode == 1, qPrintable(result.err));
        // Kept in memory for both runs, since the comparison goes through each key of each entry
        // and not just through the ones a test would think of.
        reports.insert(count, readReport(report));
        // The record's "outputs" object has one member for each output, named by its path below
        // the output folder. The two runs write to different folders, so such keys can be compared
        // and absolute paths could not.
        records.insert(count,
            readReport(out + QStringLiteral("/.modus2sivra-batch.json"))
                .value(QStringLiteral("outputs"))
                .toObject());
    }

    const QJsonArray single
        = reports.value(QStringLiteral("1")).value(QStringLiteral("files")).toArray();
    const QJsonArray threaded = reports.value(jobs).value(QStringLiteral("files")).toArray();
    QVERIFY(single.size() >= 6);
    QCOMPARE(threaded.size(), single.size());
    int withLosses = 0;
    int withReasons = 0;
    for (int i = 0; i < single.size(); ++i) {
        QJsonObject expected = single.at(i).toObject();
        QJsonObject actual = threaded.at(i).toObject();
        // The time a file took and the folder it was written to differ.
        for (const char *key : {"seconds", "output"}) {
            expected.remove(QLatin1String(key));
            actual.remove(QLatin1String(key));
        }
        // The keys of both sides are joined, so a value that one run reports and the other lacks
        // is found whichever side it is on: a missing key reads as undefined and differs from any
        // value.
        QStringList keys = expected.keys() + actual.keys();
        keys.removeDuplicates();
        for (const QString &key : qAsConst(keys))
            QVERIFY2(actual.value(key) == expected.value(key),
                qPrintable(QStringLiteral("%1 of %2: %3 instead of %4")
                               .arg(key, expected.value(QStringLiteral("input")).toString(),
                                   QString::fromUtf8(QJsonDocument(QJsonArray {actual.value(key)})
                                                         .toJson(QJsonDocument::Compact)),
                                   QString::fromUtf8(QJsonDocument(QJsonArray {expected.value(key)})
                                                         .toJson(QJsonDocument::Compact)))));
        // The comparison yields 0 or 1, so this counts the files with losses and does not add up
        // the lost objects.
        withLosses += expected.value(QStringLiteral("loss"))
                          .toObject()
                          .value(QStringLiteral("lost"))
                          .toInt()
            > 0;
        withReasons += expected.contains(QStringLiteral("reason"));
    }
    // Losses and failure reasons are the parts that are put together on the worker. If no input
    // produced them, the loop above would have compared entries without them.
    QVERIFY(withLosses > 0);
    QVERIFY(withReasons > 0);

    const QJsonObject singleRecord = records.value(QStringLiteral("1"));
    const QJsonObject threadedRecord = records.value(jobs);
    QVERIFY(!singleRecord.isEmpty());
    QCOMPARE(threadedRecord.keys(), singleRecord.keys());
    for (const QString &output : singleRecord.keys()) {
        const QJsonValue results
            = singleRecord.value(output).toObject().value(QStringLiteral("results"));
        // The record has to hold the results of each output; two undefined values would otherwise
        // compare as equal in the next line.
        QVERIFY2(results.isObject(), qPrintable(output));
        QCOMPARE(threadedRecord.value(output).toObject().value(QStringLiteral("results")), results);
    }
}

void tst_batch::largestInputIsTakenFirst()
{
    // A large scheme met last would keep one worker busy after the others
    // are done: the workers take it first, the report keeps the input order.
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    QByteArray large = schemeC;
    // XML allows comments after the root element, so the padding makes the file large without
    // changing what is converted from it.
    large.append("<!--").append(QByteArray(200000, 'x')).append("-->\n");
    write(archive + QStringLiteral("/zz-large.xml"), large);
    const QString report = dir.filePath(QStringLiteral("report.json"));

    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 0);
    // With one worker the progress lines come in the order of conversion, and the first one ends
    // with the file that was taken first. Its name sorts last, so the input order would have put
    // it at the end.
    const QString firstLine = result.err.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.startsWith(QStringLiteral("[1/4] OK"))
            && firstLine.endsWith(QStringLiteral("/zz-large.xml")),
        qPrintable(result.err));
    const QJsonArray files = readReport(report).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 4);
    // The report does not follow the order of work: a.xml is first and the large file, which was
    // converted before it, is last.
    QVERIFY(files.first()
                .toObject()
                .value(QStringLiteral("input"))
                .toString()
                .endsWith(QStringLiteral("/a.xml")));
    QVERIFY(files.last()
                .toObject()
                .value(QStringLiteral("input"))
                .toString()
                .endsWith(QStringLiteral("/zz-large.xml")));
}

void tst_batch::workersTakeLargerFilesFirstReportKeepsInputOrder_data()
{
    // Bytes of padding added to a.xml, b.xml, c.xml, d.xml; the order in
    // which one worker converts them.
    QTest::addColumn<QList<int>>("padding");
    QTest::addColumn<QString>("converted");
    // The four files have the same content apart from the padding, so 0, 1000, 2000 and 3000 bytes
    // put d first and a last.
    QTest::newRow("growing") << QList<int> {0, 1000, 2000, 3000} << QStringLiteral("dcba");
    QTest::newRow("shrinking") << QList<int> {3000, 2000, 1000, 0} << QStringLiteral("abcd");
    QTest::newRow("equal sizes in input order")
        << QList<int> {500, 500, 500, 500} << QStringLiteral("abcd");
    // b and d share the largest size and a and c the smallest. Within each pair the input order
    // holds, which gives b, d, a, c; a sort that does not keep equal elements in place could give
    // d, b, c, a.
    QTest::newRow("ties in input order")
        << QList<int> {100, 2000, 100, 2000} << QStringLiteral("bdac");
    QTest::newRow("largest in the middle") << QList<int> {0, 0, 4000, 0} << QStringLiteral("cabd");
}

void tst_batch::workersTakeLargerFilesFirstReportKeepsInputOrder()
{
    QFETCH(QList<int>, padding);
    QFETCH(QString, converted);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    const QString names = QStringLiteral("abcd");
    for (int i = 0; i < names.size(); ++i) {
        // A fresh copy for each file; the comment is added also when its padding is 0, so the
        // sizes differ by exactly the numbers in the row.
        QByteArray scheme = schemeC;
        scheme.append("<!--").append(QByteArray(padding.at(i), 'x')).append("-->\n");
        write(archive + QLatin1Char('/') + names.at(i) + QStringLiteral(".xml"), scheme);
    }
    const QString report = dir.filePath(QStringLiteral("report.json"));

    // One worker makes the order of conversion visible. With more of them the lines would come in
    // the order the files happened to finish.
    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 0);
    // Without a terminal every file has its line, as it is finished.
    QString done;
    for (const QString &line : result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Keeps the progress lines and passes over any other message. The extension takes four
        // characters, so the fifth from the end is the file's one-letter name: "c" in a line
        // ending with "/c.xml".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QStringLiteral(".xml")))
            done += line.at(line.size() - 5);
    }
    QCOMPARE(done, converted);
    QString reported;
    for (const auto &file : readReport(report).value(QStringLiteral("files")).toArray())
        reported += QFileInfo(file.toObject().value(QStringLiteral("input")).toString())
                        .completeBaseName();
    // The row's sizes changed the order of the work but must not change the order of the entries,
    // which is that of the names.
    QCOMPARE(reported, names);
}

void tst_batch::largeAndSmallFilesAreEachConvertedOnce_data()
{
    // Most workers take the large files first, the others the small ones;
    // both turn to the other kind when theirs are all taken.
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("large");
    QTest::addColumn<int>("small");
    // A single worker has to serve both kinds itself: all 7 files must be done although no other
    // worker exists to take the small ones.
    QTest::newRow("one worker") << 1 << 2 << 5;
    QTest::newRow("4 workers, more small files") << 4 << 2 << 9;
    QTest::newRow("4 workers, more large files") << 4 << 6 << 1;
    // With no small file, the workers meant to start with those have to turn to the large ones at
    // once, without waiting or ending early.
    QTest::newRow("8 workers, no small file") << 8 << 5 << 0;
    QTest::newRow("8 workers, one large file") << 8 << 1 << 12;
    // 16 workers for 7 files: those that come too late for either kind must end without taking a
    // file a second time.
    QTest::newRow("more workers than files") << 16 << 3 << 4;
}

void tst_batch::largeAndSmallFilesAreEachConvertedOnce()
{
    QFETCH(int, jobs);
    QFETCH(int, large);
    QFETCH(int, small);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    QStringList names;
    for (int i = 0; i < large + small; ++i) {
        QByteArray scheme = schemeC;
        // A large file is ten times the size of a small one or more.
        if (i < large)
            scheme.append("<!--").append(QByteArray(20000 + 1000 * i, 'x')).append("-->\n");
        // Two digits with a leading zero make the order of the names that of the numbers, f02.xml
        // before f10.xml, so the list needs no sorting before it is compared with the report.
        names << QStringLiteral("f%1.xml").arg(i, 2, 10, QLatin1Char('0'));
        write(archive + QLatin1Char('/') + names.last(), scheme);
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));

    const Result result = run({archive, QStringLiteral("-d"), out, QStringLiteral("-j"),
        QString::number(jobs), QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 0);
    QStringList done;
    // With several workers the order of these lines is open, so the names are collected here and
    // sorted below.
    for (const QString &line : result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('[')) && line.contains(QStringLiteral("] OK ")))
            done << QFileInfo(line).fileName();
    }
    done.sort();
    // A file converted twice would give a name twice and a forgotten one would be missing, so the
    // equality of the lists covers both.
    QCOMPARE(done, names);
    const QJsonArray files = readReport(report).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject file = files.at(i).toObject();
        QVERIFY(file.value(QStringLiteral("input")).toString().endsWith(names.at(i)));
        QCOMPARE(file.value(QStringLiteral("result")).toString(), QStringLiteral("converted"));
        // replace changes the string it is called on, so it works on a copy and the list of names
        // stays as it is.
        QVERIFY(QFileInfo::exists(out + QLatin1Char('/')
            + QString(names.at(i)).replace(QStringLiteral(".xml"), QStringLiteral(".sivra.xml"))));
    }
}

void tst_batch::recordKeepsTheFileTimesToTheMillisecond()
{
    // The record holds sizes and times as the file system gives them, in
    // milliseconds since the epoch: the values every earlier version wrote,
    // so that its records keep their outputs up to date.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    const QString input = archive + QStringLiteral("/a.xml");
    write(input, schemeC);
    // The 123 milliseconds are there on purpose: a time rounded to whole seconds on its way into
    // the record would give 1600000000000 and fail the comparison.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1600000000123, Qt::UTC);
    QVERIFY(setModified(input, when));
    const QString out = dir.filePath(QStringLiteral("out"));

    const Result first = run({archive, QStringLiteral("-d"), out});
    QCOMPARE(first.exitCode, 0);
    const QJsonObject entry = readReport(out + QStringLiteral("/.modus2sivra-batch.json"))
                                  .value(QStringLiteral("outputs"))
                                  .toObject()
                                  .value(QStringLiteral("a.sivra.xml"))
                                  .toObject();
    // The record holds these numbers as JSON strings. A value written as a JSON number would read
    // as an empty string here and come out as 0.
    const auto number = [&entry](const char *name) {
        return entry.value(QLatin1String(name)).toString().toLongLong();
    };
    QCOMPARE(number("inputModified"), when.toMSecsSinceEpoch());
    // Compares with the time the file system gives back, which is what the next run will read. The
    // line before compares with the time that was set.
    QCOMPARE(number("inputModified"), QFileInfo(input).lastModified().toMSecsSinceEpoch());
    QCOMPARE(number("inputSize"), QFileInfo(input).size());
    const QFileInfo output(out + QStringLiteral("/a.sivra.xml"));
    QCOMPARE(number("outputModified"), output.lastModified().toMSecsSinceEpoch());
    QCOMPARE(number("outputSize"), output.size());

    // The practical side of the same rule: values that match to the millisecond and the byte let
    // the second run skip the file.
    const Result second = run({archive, QStringLiteral("-d"), out});
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.err.contains(QStringLiteral("SKIPPED")), qPrintable(second.err));
}

void tst_batch::interruptFinishesRunningFileAndRerunCompletes()
{
    // The second file's XSDE is a pipe: its run waits in the middle until
    // the program has taken note of the interrupt, so the interrupt always
    // finds one file running and two not started.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    for (const char *name : {"a.xml", "b.xml", "c.xml", "d.xml"})
        write(archive + QLatin1Char('/') + QLatin1String(name), schemeC);
    // Only b.xml has a file of its name here, so a, c and d are converted without waiting for
    // anything.
    const QString xsdeDir = dir.filePath(QStringLiteral("xsde"));
    QVERIFY(QDir().mkpath(xsdeDir));
    const QString pipe = xsdeDir + QStringLiteral("/b.xsde");
    // Opening a pipe for reading blocks until some process opens it for writing, and here that is
    // this test. The program therefore stays inside its work on b.xml for as long as the test
    // needs.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const QStringList arguments = {QStringLiteral("batch"), archive, QStringLiteral("-d"), out,
        QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--xsde-dir"), xsdeDir,
        QStringLiteral("--report"), report};

    QProcess process;
    // This test starts the program itself because it has to act while the program is running; the
    // shared helper returns after the end. An empty catalogue variable is passed, as run() does
    // when it is given none.
    ModusTest::setCatalogueVariable(process, QByteArray());
    process.start(cli(), arguments);
    QVERIFY(process.waitForStarted());
    QByteArray err;
    // The four schemes have the same size and there is one worker, so a.xml is done first and
    // b.xml is next. The state is checked in each round so that a program that ended too soon does
    // not keep the test waiting.
    while (!err.contains("[1/4] OK") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        // Error output is added up across the loops: a message can arrive in pieces, or earlier
        // than the loop that looks for it.
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains("[1/4] OK"), err.constData());
    // The signal goes to the child process alone, the same one that Ctrl-C sends from a terminal.
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    // The program says when it has taken note of the interrupt.
    while (!err.contains("Stopping:") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        err += process.readAllStandardError();
    }
    // The pipe must stay closed until this message is there. Given its data earlier, the program
    // could finish b.xml and start c.xml before it handled the signal, and the number of files not
    // started would vary.
    QVERIFY2(err.contains("Stopping:"), err.constData());

    // Let the waiting run read its XSDE file.
    int writer = -1;
    while (writer < 0 && process.state() == QProcess::Running) {
        // Without O_NONBLOCK this open would wait for a reader, and for ever if the program had
        // ended. With it the call fails at once while nobody has the pipe open for reading, and
        // the loop tries again.
        writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            // Other errors, such as a missing pipe, are real failures and end the test here
            // instead of repeating the attempt.
            QCOMPARE(errno, ENXIO); // no reader yet
            process.waitForFinished(10);
        }
    }
    QVERIFY(writer >= 0);
    const char xsde[] = "<scheme/>";
    // The size is taken without the terminating zero, which is not part of the XML text. Closing
    // the pipe afterwards gives the reader its end of file.
    QCOMPARE(::write(writer, xsde, sizeof xsde - 1), ssize_t(sizeof xsde - 1));
    ::close(writer);

    QVERIFY(process.waitForFinished(60000));
    // The program has to catch the signal and end by itself. Had the signal killed it, this would
    // be CrashExit, and no report would have been written.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus 2, the number of SIGINT: the value shells give for a command that was
    // interrupted.
    QCOMPARE(process.exitCode(), 130);
    const QString summary = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(
        summary.contains(QStringLiteral("Interrupted: 2 files not started")), qPrintable(summary));
    // Re-running with --force would convert the files done again.
    QVERIFY2(!summary.contains(QStringLiteral("--force")), qPrintable(summary));
    // a was done before the interrupt and b was allowed to finish after it. Neither c nor d has
    // left anything behind.
    QCOMPARE(filesBelow(out),
        QStringList({QStringLiteral("a.sivra.xml"), QStringLiteral("b.sivra.xml")}));
    QJsonObject json = readReport(report);
    QCOMPARE(json.value(QStringLiteral("interrupted")).toBool(), true);
    // Four files less the one done before and the one that was running leaves 2, and an
    // interrupted run must report them instead of dropping them from its totals.
    QCOMPARE(
        json.value(QStringLiteral("totals")).toObject().value(QStringLiteral("notStarted")).toInt(),
        2);
    QCOMPARE(fileEntry(json, QStringLiteral("/b.xml")).value(QStringLiteral("result")).toString(),
        QStringLiteral("converted"));

    // Running it again converts the rest and keeps what was done; b was
    // bound to the XSDE file that is gone now, so it is converted again.
    QVERIFY(QFile::remove(pipe));
    // The list was made for QProcess and begins with "batch"; run() adds that word itself, so the
    // first element is left out.
    const Result rerun = run(arguments.mid(1));
    QCOMPARE(rerun.exitCode, 0);
    json = readReport(report);
    // In input order: a is up to date, b has lost its XSDE file, c and d were not converted
    // before.
    const QStringList expected = {QStringLiteral("skipped"), QStringLiteral("converted"),
        QStringLiteral("converted"), QStringLiteral("converted")};
    const QJsonArray files = json.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 4);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(files.at(i).toObject().value(QStringLiteral("result")).toString(), expected.at(i));
    QCOMPARE(filesBelow(out).size(), 4);
}

void tst_batch::refusedBeforeStarting_data()
{
    QTest::addColumn<QStringList>(
        "arguments"); // IN and OUT stand for the archive and the output folder
    QTest::addColumn<QByteArray>("libraryVariable");
    // The rows show two kinds of refusal. A command line that cannot be used gives 64, including
    // folders that are missing or are not folders; a catalogue that is missing or cannot be read
    // gives 2.
    QTest::addColumn<int>("exitCode");

    const QString in = QStringLiteral("IN");
    const QString d = QStringLiteral("-d");
    const QString outDir = QStringLiteral("OUT");
    QTest::newRow("no output folder") << QStringList({in}) << QByteArray() << 64;
    QTest::newRow("no input") << QStringList({d, outDir}) << QByteArray() << 64;
    // Zero workers could convert nothing, so the number is refused like the text in the next row.
    QTest::newRow("zero jobs") << QStringList(
        {in, d, outDir, QStringLiteral("-j"), QStringLiteral("0")})
                               << QByteArray() << 64;
    QTest::newRow("jobs not a number")
        << QStringList({in, d, outDir, QStringLiteral("-j"), QStringLiteral("many")})
        << QByteArray() << 64;
    QTest::newRow("unknown option")
        << QStringList({in, d, outDir, QStringLiteral("--fast")}) << QByteArray() << 64;
    QTest::newRow("missing XSDE folder") << QStringList(
        {in, d, outDir, QStringLiteral("--xsde-dir"), QStringLiteral("/nonexistent/xsde")})
                                         << QByteArray() << 64;
    // An empty name names no file or folder.
    QTest::newRow("empty output folder") << QStringList({in, d, QString()}) << QByteArray() << 64;
    QTest::newRow("empty report name")
        << QStringList({in, d, outDir, QStringLiteral("--report"), QString()}) << QByteArray()
        << 64;
    QTest::newRow("empty XSDE folder name")
        << QStringList({in, d, outDir, QStringLiteral("--xsde-dir"), QString()}) << QByteArray()
        << 64;
    QTest::newRow("empty catalogue name")
        << QStringList({in, d, outDir, QStringLiteral("--library"), QString()}) << QByteArray()
        << 64;
    QTest::newRow("empty preview folder name")
        << QStringList({in, d, outDir, QStringLiteral("--preview"), QString()}) << QByteArray()
        << 64;
    // The fixture is a regular file, so the path exists but no previews could be put below it. The
    // run has to notice this before the first conversion.
    QTest::newRow("preview folder is a file") << QStringList({in, d, outDir,
        QStringLiteral("--preview"), QStringLiteral(FIXTURES_DIR "/too-many-nodes.xml")})
                                              << QByteArray() << 64;
    QTest::newRow("missing catalogue") << QStringList(
        {in, d, outDir, QStringLiteral("--library"), QStringLiteral("/nonexistent/library.xml")})
                                       << QByteArray() << 2;
    // The catalogue comes from the environment here and not from --library. It has to be checked
    // just as early, and this file is no catalogue.
    QTest::newRow("broken catalogue in the environment")
        << QStringList({in, d, outDir}) << QByteArray(FIXTURES_DIR "/cp1251-scheme.xml") << 2;
}

void tst_batch::refusedBeforeStarting()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, libraryVariable);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    // The row's placeholders become real paths. An argument that is empty in the row stays empty,
    // which the rows about empty names depend on.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^IN$")), archive);
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), out);

    const Result result = run(arguments, libraryVariable);
    QCOMPARE(result.exitCode, exitCode);
    // The exact wording is left open, but the program must say something; an exit code alone would
    // leave the user guessing.
    QVERIFY(!result.err.trimmed().isEmpty());
    // Refused means that nothing was touched: even the output folder, which a normal run creates,
    // must not exist.
    QVERIFY(!QFileInfo::exists(out));
}

void tst_batch::filesGivenDirectlyAndOutputClashes()
{
    // Files given by name go to OUTDIR/<name>; a second input with the same
    // name would overwrite the first one's output and is refused instead,
    // and a missing input is one failed file among converted ones.
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("one/scheme.xml"));
    const QString second = dir.filePath(QStringLiteral("two/scheme.xml"));
    write(first, schemeA);
    write(second, schemeC);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    // Four arguments name three different files: first appears twice and has to count once, and
    // not as a clash with itself.
    const Result result = run({first, second, first, dir.filePath(QStringLiteral("missing.xml")),
        QStringLiteral("-d"), out, QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 1);
    // Both schemes are called scheme.xml and would go to the same place. One output shows that the
    // second one was not written under some other name.
    QCOMPARE(filesBelow(out), QStringList({QStringLiteral("scheme.sivra.xml")}));
    const QJsonArray files = readReport(report).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 3); // the repeated input counts once
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("input")).toString(), first);
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("result")).toString(),
        QStringLiteral("converted"));
    // The unknown type 9999 occurs in schemeA only, so the converted entry was really made from
    // the first file.
    QCOMPARE(
        files.at(0).toObject().value(QStringLiteral("unknownTypes")).toArray(), QJsonArray({9999}));
    QCOMPARE(files.at(1).toObject().value(QStringLiteral("result")).toString(),
        QStringLiteral("failed"));
    // The reason names the input that already has this output, so the user knows which two files
    // are in each other's way.
    QVERIFY(files.at(1).toObject().value(QStringLiteral("reason")).toString().contains(first));
    QCOMPARE(files.at(2).toObject().value(QStringLiteral("reason")).toString(),
        QStringLiteral("no such file"));
}

void tst_batch::failedRunLeavesNoEquipmentForTheNextFile()
{
    // The first file has an XSDE file but breaks off in the middle, so its
    // run fails after the equipment was loaded; the second file, converted
    // next by the same converter, has no XSDE file and must bind nothing.
    QTemporaryDir dir;
    const QByteArray scheme
        = ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"));
    // Makes sure that the example was read and is long enough for half of it to be a scheme that
    // breaks off well inside its content.
    QVERIFY(scheme.size() > 1000);
    const QString broken = dir.filePath(QStringLiteral("one/substation-scheme.xml"));
    const QString whole = dir.filePath(QStringLiteral("two/other.xml"));
    write(broken, scheme.left(scheme.size() / 2));
    // The content is the same scheme that binds blocks in xsdeOfTheSameNameIsBound, so a count of
    // 0 below cannot come from a scheme with nothing to bind. The name other.xml has no XSDE file.
    write(whole, scheme);
    const QString xsdeDir = dir.filePath(QStringLiteral("xsde"));
    write(xsdeDir + QStringLiteral("/substation-scheme.xsde"),
        ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")));
    const QString report = dir.filePath(QStringLiteral("report.json"));

    const Result result = run({broken, whole, QStringLiteral("-d"),
        dir.filePath(QStringLiteral("out")), QStringLiteral("-j"), QStringLiteral("1"),
        QStringLiteral("--xsde-dir"), xsdeDir, QStringLiteral("--report"), report});
    QCOMPARE(result.exitCode, 1);
    const QJsonObject json = readReport(report);
    const QJsonObject first = fileEntry(json, QStringLiteral("/substation-scheme.xml"));
    QCOMPARE(first.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    QVERIFY(first.value(QStringLiteral("reason"))
                .toString()
                .contains(QStringLiteral("not well-formed")));
    const QJsonObject second = fileEntry(json, QStringLiteral("/other.xml"));
    QCOMPARE(second.value(QStringLiteral("result")).toString(), QStringLiteral("converted"));
    // The scheme did yield objects, so the 0 for bound blocks describes a full conversion and not
    // an empty one.
    QVERIFY(
        second.value(QStringLiteral("counts")).toObject().value(QStringLiteral("objects")).toInt()
        > 0);
    QCOMPARE(second.value(QStringLiteral("counts"))
                 .toObject()
                 .value(QStringLiteral("boundTechBlocks"))
                 .toInt(),
        0);
}

void tst_batch::outputsInsideTheInputFolderAreNoInputs_data()
{
    QTest::addColumn<QString>("outputBelowArchive"); // empty: the archive itself
    // With nothing to append, the output folder is the archive itself and each result lies beside
    // its input.
    QTest::newRow("beside the inputs") << QString();
    QTest::newRow("a sub-folder") << QStringLiteral("/converted");
}

void tst_batch::outputsInsideTheInputFolderAreNoInputs()
{
    // The second run finds the first run's results in the folder it
    // searches; they are not converted again as if they were inputs.
    QFETCH(QString, outputBelowArchive);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString out = archive + outputBelowArchive;
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const QStringList arguments
        = {archive, QStringLiteral("-d"), out, QStringLiteral("--report"), report};
    // The first run finds the inputs alone; its results then lie in the folder that the second run
    // searches.
    QCOMPARE(run(arguments).exitCode, 0);
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/sub/b.sivra.xml")));

    // With --force nothing is skipped as up to date, so a result that was mistaken for an input
    // would be converted and would show in the totals.
    const Result again = run(arguments + QStringList({QStringLiteral("--force")}));
    QCOMPARE(again.exitCode, 0);
    const QJsonObject json = readReport(report);
    QCOMPARE(
        json.value(QStringLiteral("totals")).toObject().value(QStringLiteral("files")).toInt(), 3);
    QCOMPARE(
        json.value(QStringLiteral("totals")).toObject().value(QStringLiteral("converted")).toInt(),
        3);
    // The name such a mistake would leave behind: the ending added to a file that already has it.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/sub/b.sivra.sivra.xml")));
}

// Supplies main with a QCoreApplication and no window system, which is enough for QProcess. The
// test functions defined after it belong to the run all the same, because the class declaration
// lists the slots.
QTEST_GUILESS_MAIN(tst_batch)

// Whatever a folder holds, each *.xml entry is converted or reported:
// links to files, broken links, link loops and names the system cannot
// decode never vanish from the batch.
void tst_batch::everyEntryIsConvertedOrReported()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    write(archive + QStringLiteral("/s1.xml"), schemeC);
    write(dir.filePath(QStringLiteral("elsewhere/outside.xml")), schemeC);
    // A relative target is resolved from the folder the link lies in, so this points to the scheme
    // beside it. The next link leaves the archive.
    QVERIFY(QFile::link(QStringLiteral("s1.xml"), archive + QStringLiteral("/a-link.xml")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere/outside.xml")),
        archive + QStringLiteral("/out.xml")));
    QVERIFY(QFile::link(QStringLiteral("nowhere.xml"), archive + QStringLiteral("/dangling.xml")));
    // A link to itself: following it does not end at a file, so the batch must report it instead
    // of trying for ever.
    QVERIFY(QFile::link(QStringLiteral("loop.xml"), archive + QStringLiteral("/loop.xml")));
    // "PS-12" in Windows-1251 Cyrillic: not valid UTF-8.
    const QByteArray windowsName = QFile::encodeName(archive) + "/\xcf\xd1-12.xml";
    // Made with the system call and raw bytes, because a QString cannot carry a name that is no
    // valid text in the file system's encoding.
    const int descriptor = ::open(windowsName.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(descriptor >= 0);
    QVERIFY(::write(descriptor, schemeC, sizeof schemeC - 1) > 0);
    ::close(descriptor);

    // A folder named in Windows-1251 with a scheme in it.
    const QByteArray windowsFolder = QFile::encodeName(archive) + "/\xcf\xd1-7";
    // A name that cannot be decoded makes the whole folder unreadable for the batch. It is
    // reported once by its own name, so it does not matter that the scheme inside is empty.
    QCOMPARE(::mkdir(windowsFolder.constData(), 0755), 0);
    const int inFolder
        = ::open((windowsFolder + "/scheme.xml").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(inFolder >= 0);
    ::close(inFolder);
    // A link to a folder is not followed, and said so.
    QVERIFY(QFile::link(
        dir.filePath(QStringLiteral("elsewhere")), archive + QStringLiteral("/linked")));
    // A link met before the file it points to, which a later input holds.
    write(dir.filePath(QStringLiteral("later/target.xml")), schemeC);
    QVERIFY(QFile::link(
        dir.filePath(QStringLiteral("later/target.xml")), archive + QStringLiteral("/early.xml")));

    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    // The child inherits the environment, and which names count as valid depends on its locale.
    // UTF-8 is set for the run so that the two Windows-1251 names are undecodable on any machine;
    // the old value is put back before the first check that could return.
    const QByteArray locale = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    const Result result = run({archive, dir.filePath(QStringLiteral("later")), QStringLiteral("-d"),
        out, QStringLiteral("--report"), report});
    qputenv("LC_ALL", locale);
    QCOMPARE(result.exitCode, 1);
    // A link to a file outside the archive is converted under the link's own name. a-link.xml and
    // early.xml have no output, since their targets are inputs of this batch and are converted
    // under their own names.
    QCOMPARE(filesBelow(out),
        QStringList({QStringLiteral("out.sivra.xml"), QStringLiteral("s1.sivra.xml"),
            QStringLiteral("target.sivra.xml")}));
    const QJsonObject json = readReport(report);
    // Seven entries of the archive itself, s1, a-link, out, dangling, loop and the two undecodable
    // names, then linked, early and the later folder's target, make 10.
    QCOMPARE(json.value(QStringLiteral("files")).toArray().size(), 10);
    // Joins result and reason with a space, so "converted " with nothing after the space also says
    // that no reason was given.
    const auto entry = [&json](const char *name) {
        const QJsonObject file = fileEntry(json, QString::fromUtf8(name));
        return file.value(QStringLiteral("result")).toString() + QLatin1Char(' ')
            + file.value(QStringLiteral("reason")).toString();
    };
    QCOMPARE(entry("/s1.xml"), QStringLiteral("converted "));
    QCOMPARE(entry("/out.xml"), QStringLiteral("converted "));
    QVERIFY2(entry("/a-link.xml").startsWith(QStringLiteral("skipped the same file as ")),
        qPrintable(entry("/a-link.xml")));
    QVERIFY2(
        entry("/dangling.xml").startsWith(QStringLiteral("failed is a broken symbolic link (to ")),
        qPrintable(entry("/dangling.xml")));
    QVERIFY2(entry("/loop.xml").startsWith(QStringLiteral("failed is a broken symbolic link (to ")),
        qPrintable(entry("/loop.xml")));
    // The test looks the entry up by the end of its name, since the bytes in front cannot be
    // compared as text.
    QVERIFY2(entry("-12.xml").startsWith(QStringLiteral("failed the file name is not valid")),
        qPrintable(entry("-12.xml")));
    QVERIFY2(entry("-7").startsWith(QStringLiteral("failed the folder name is not valid")),
        qPrintable(entry("-7")));
    QCOMPARE(entry("/target.xml"), QStringLiteral("converted "));
    QVERIFY2(entry("/linked").startsWith(QStringLiteral("skipped a symbolic link to a folder")),
        qPrintable(entry("/linked")));
    // early.xml is met first, but its target is given by a later input. The real file has to win
    // whatever the order, so the batch must know all its inputs before it decides which names are
    // doubles.
    QVERIFY2(entry("/early.xml").startsWith(QStringLiteral("skipped the same file as ")),
        qPrintable(entry("/early.xml")));
}

void tst_batch::reportMayNotReplaceInputsOrOutputs_data()
{
    // Each row names a file that a second run reads or writes. Some of them come into being with
    // the first run, so the path is checked against what the batch will use and not against a
    // fixed list.
    QTest::addColumn<QString>("reportName"); // below the test's folder
    QTest::newRow("an input") << QStringLiteral("archive/a.xml");
    QTest::newRow("an output") << QStringLiteral("out/sub/b.sivra.xml");
    QTest::newRow("the element catalogue") << QStringLiteral("catalogue.xml");
    QTest::newRow("an XSDE file") << QStringLiteral("xsde/a.xsde");
    QTest::newRow("the batch's record") << QStringLiteral("out/.modus2sivra-batch.json");
}

void tst_batch::reportMayNotReplaceInputsOrOutputs()
{
    QFETCH(QString, reportName);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString catalogue = dir.filePath(QStringLiteral("catalogue.xml"));
    QVERIFY(QFile::copy(QStringLiteral(CATALOGUE_FILE), catalogue));
    write(dir.filePath(QStringLiteral("xsde/a.xsde")),
        ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")));
    const QStringList arguments = {archive, QStringLiteral("-d"), out, QStringLiteral("--library"),
        catalogue, QStringLiteral("--xsde-dir"), dir.filePath(QStringLiteral("xsde"))};
    // Creates the output and the record that two of the rows aim at. No --report is given, so this
    // run has nothing to refuse.
    QCOMPARE(run(arguments).exitCode, 0);
    const QString target = dir.filePath(reportName);
    const QByteArray before = ModusTest::readFile(target);
    // The target has to exist with some content; otherwise the comparison at the end would hold
    // for two missing files.
    QVERIFY(!before.isEmpty());

    // With --force there is work to do for each input, so the refusal cannot be explained by the
    // files being up to date.
    const Result result = run(
        arguments + QStringList({QStringLiteral("--force"), QStringLiteral("--report"), target}));
    QCOMPARE(result.exitCode, 64);
    QVERIFY2(
        result.err.contains(QStringLiteral("the report would overwrite")), qPrintable(result.err));
    // Refusing is not enough: the file must keep its bytes, so the check has to come before
    // anything is opened for writing.
    QCOMPARE(ModusTest::readFile(target), before);
}

void tst_batch::outputMayNotReplaceAnInput_data()
{
    // The file out/a.sivra.xml is made before the run: a link to one of the
    // run's files (below the test's folder).
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("overwritten");
    // A hard link has no target path to follow: the two names are equal owners of one file. Only
    // comparing the files' identity, not their paths, shows that writing a's output would destroy
    // the input b.XML.
    QTest::newRow("hard link to an input") << true << "archive/sub/b.XML"
                                           << "the input";
    QTest::newRow("symbolic link to an input") << false << "archive/a.xml"
                                               << "the input";
    QTest::newRow("symbolic link to the XSDE file") << false << "xsde/a.xsde"
                                                    << "the XSDE file";
    // No input is called unused, so no scheme is bound to this file, yet the output must not
    // replace it. The message calls it "the file", where the bound one is "the XSDE file".
    QTest::newRow("hard link to another file of the XSDE folder") << true << "xsde/unused.xsde"
                                                                  << "the file";
    QTest::newRow("symbolic link to the catalogue") << false << "catalogue.xml"
                                                    << "the catalogue";
}

// Refused before anything is written: no output, no record, no report.
void tst_batch::outputMayNotReplaceAnInput()
{
    QFETCH(bool, hardLink);
    QFETCH(QString, target);
    QFETCH(QString, overwritten);
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString catalogue = dir.filePath(QStringLiteral("catalogue.xml"));
    QVERIFY(QFile::copy(QStringLiteral(CATALOGUE_FILE), catalogue));
    const QByteArray xsde
        = ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"));
    write(dir.filePath(QStringLiteral("xsde/a.xsde")), xsde);
    // The same content as a.xsde under a name that matches no scheme in the archive.
    write(dir.filePath(QStringLiteral("xsde/unused.xsde")), xsde);
    QVERIFY(QDir().mkpath(out));
    const QString output = out + QStringLiteral("/a.sivra.xml");
    const QString targetPath = dir.filePath(target);
    // Both ways make the same name out/a.sivra.xml, the place where the result of a.xml would go.
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(targetPath).constData(),
                     QFile::encodeName(output).constData()),
            0);
    else
        QVERIFY(QFile::link(targetPath, output));
    // Read through the target's own path, so it does not depend on the link still being there
    // after the run.
    const QByteArray before = ModusTest::readFile(targetPath);

    const Result result = run({archive, QStringLiteral("-d"), out, QStringLiteral("--library"),
        catalogue, QStringLiteral("--xsde-dir"), dir.filePath(QStringLiteral("xsde")),
        QStringLiteral("--report"), dir.filePath(QStringLiteral("report.json"))});
    QCOMPARE(result.exitCode, 64);
    // The message names the output first and then what it would replace, so the user can find the
    // link among the outputs.
    QVERIFY2(result.err.startsWith(QStringLiteral("modus2sivra: %1: the output would overwrite %2")
                                       .arg(output, overwritten)),
        qPrintable(result.err));
    // One line and no more: the first clash stops the run, without progress lines or a summary
    // after it.
    QCOMPARE(result.err.trimmed().count(QLatin1Char('\n')), 0);
    QCOMPARE(ModusTest::readFile(targetPath), before);
    // The link made above is still the only file; the outputs of the other two schemes were not
    // started either.
    QCOMPARE(filesBelow(out), QStringList {QStringLiteral("a.sivra.xml")});
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("report.json"))));
}

// While one batch holds OUTDIR (here the test's own process holds the
// batch's lock) a second one writes nothing there and says why; once the
// first has ended, the folder is free again.
void tst_batch::anotherBatchOnTheSameFolderIsRefused()
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QByteArray lockPath = QFile::encodeName(out + QStringLiteral("/.modus2sivra-batch.lock"));
    // The file may not exist before the first batch, so the test creates it as well. The name has
    // to be the one the program uses, or the two would not meet.
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0644);
    QVERIFY(held >= 0);
    // flock ties the lock to this open descriptor. The child opens the file for itself and gets a
    // descriptor of its own, so it finds the lock taken although the test is its parent process.
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    const Result refused = run({archive, QStringLiteral("-d"), out});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.err.trimmed(),
        QStringLiteral("modus2sivra: another batch is running in %1").arg(out));
    // filesBelow does not list hidden files, so the record is asked for by name in the next check.
    QCOMPARE(filesBelow(out), QStringList());
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/.modus2sivra-batch.json")));

    ::close(held);
    // The lock file is still there, but closing the descriptor has released the lock. The lock
    // itself decides and not the presence of the file, so one left behind by a batch that ended
    // does not block the folder.
    const Result after = run({archive, QStringLiteral("-d"), out});
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(filesBelow(out).size(), 3);
}

// The file name alone decides between scheme and style file; when the
// content says otherwise, the loss is said, not hidden behind an "OK".
void tst_batch::kindChosenByTheNameIsQuestioned()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    write(archive + QStringLiteral("/Boxstyle-12.xml"), schemeA); // "xstyle" in "Boxstyle"
    // The opposite case: the content of a style file under a name that does not say so. It is read
    // as a scheme and found to hold no pages.
    write(archive + QStringLiteral("/renamed-style.xml"),
        ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/Network-XStyle.xml")));
    write(archive + QStringLiteral("/Real-XStyle.xml"),
        ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/Network-XStyle.xml")));
    write(archive + QStringLiteral("/scheme.xml"), schemeC);
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("--report"), report});
    // A warning does not change the exit code; that takes --fail-on-loss.
    QCOMPARE(result.exitCode, 0);
    const QJsonObject json = readReport(report);
    // A file without a warning has no such value, which reads as an empty string.
    const auto warning = [&json](const char *name) {
        return fileEntry(json, QString::fromLatin1(name))
            .value(QStringLiteral("warning"))
            .toString();
    };
    // The style conversion passes over the pages, so the warning says how much was left behind:
    // the 2 + 1 objects of schemeA.
    QVERIFY2(warning("/Boxstyle-12.xml").contains(QStringLiteral("its 3 objects on pages")),
        qPrintable(warning("/Boxstyle-12.xml")));
    QVERIFY2(warning("/renamed-style.xml").startsWith(QStringLiteral("holds no pages")),
        qPrintable(warning("/renamed-style.xml")));
    QCOMPARE(warning("/Real-XStyle.xml"), QString());
    QCOMPARE(warning("/scheme.xml"), QString());
    // The warning is also in the printed summary, for those who ask for no report.
    QVERIFY2(result.out.contains(QStringLiteral("Warnings:\n  ") + archive
                 + QStringLiteral("/Boxstyle-12.xml: converted as a style file")),
        qPrintable(result.out));
}

void tst_batch::failOnLoss_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The first code is that of a plain run, the second that of runs with --fail-on-loss. Losses,
    // document errors and warnings change it from 0 to 3.
    QTest::addColumn<int>("plainExit");
    QTest::addColumn<int>("failOnLossExit");
    QTest::addColumn<QString>("summaryLine");

    QTest::newRow("clean") << "more.xml" << QByteArray(schemeC) << 0 << 0
                           << "Converted with losses: none";
    // "1 of 2 files" because the test puts a clean scheme beside the row's file. The line is
    // searched for as a whole, with the dash and the type's own count.
    QTest::newRow("lost objects")
        << "lossy.xml" << QByteArray(schemeA) << 0 << 3
        << "Converted with losses: 1 of 2 files; lost: 1 object \u2014 unknown type 9999: 1";
    QTest::newRow("document error") << "nodes.xml" << schemeWithTooManyNodes() << 0 << 3
                                    << "Document errors: 1, in 1 of 2 files";
    // Well-formed and with the right root element, so it is converted; the warning comes from the
    // missing pages.
    QTest::newRow("kind warning") << "no-pages.xml" << QByteArray("<SDEDocument/>") << 0 << 3
                                  << "Warnings:";
    // A failed file gives 1 with and without the option: failure outranks loss, so a script can
    // tell the two apart.
    QTest::newRow("failed file") << "broken.xml" << QByteArray("<SDEDocument><Pages>") << 1 << 1
                                 << "Failed:";
}

void tst_batch::failOnLoss()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, plainExit);
    QFETCH(int, failOnLossExit);
    QFETCH(QString, summaryLine);

    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    write(archive + QStringLiteral("/clean.xml"), schemeC);
    write(archive + QLatin1Char('/') + name, content);
    const QStringList arguments = {archive, QStringLiteral("-d"), dir.filePath("out")};
    // Without the option losses are reported but do not fail the run; the summary line has to be
    // there in both cases.
    const Result plain = run(arguments);
    QCOMPARE(plain.exitCode, plainExit);
    QVERIFY2(plain.out.contains(summaryLine), qPrintable(plain.out));
    // The second run skips both files: their recorded results decide.
    const Result strict = run(arguments + QStringList {QStringLiteral("--fail-on-loss")});
    QCOMPARE(strict.exitCode, failOnLossExit);
    QVERIFY2(strict.out.contains(summaryLine), qPrintable(strict.out));
    // Converts everything anew, so the code is now decided by fresh results. It has to be the same
    // as the one decided from the record.
    const Result forced = run(
        arguments + QStringList {QStringLiteral("--fail-on-loss"), QStringLiteral("--force")});
    QCOMPARE(forced.exitCode, failOnLossExit);
}

void tst_batch::dryRunSaysWhy_data()
{
    QTest::addColumn<QString>("change"); // what happens between the run and the dry run
    QTest::addColumn<QStringList>("dryRunOptions");
    // The capital A stands for the input's path, which is known only when the test runs.
    QTest::addColumn<QString>("line");

    const QStringList none;
    QTest::newRow("new") << "no first run" << none << "convert A (new)";
    // The word is padded to the length of "convert", so that the paths stand in one column.
    QTest::newRow("up to date") << "" << none << "skip    A (up to date)";
    QTest::newRow("input changed") << "rewrite input" << none << "convert A (input changed)";
    QTest::newRow("output edited")
        << "append to output" << none << "convert A (output edited or missing)";
    // A missing output and an edited one give the same reason: in both cases the file is not the
    // one the record describes.
    QTest::newRow("output missing")
        << "remove output" << none << "convert A (output edited or missing)";
    // The output is there and whole, but nothing tells what it was made from, so a real run would
    // convert the input again.
    QTest::newRow("output without record")
        << "remove record" << none << "convert A (output not in the batch's record)";
    QTest::newRow("catalogue changed")
        << "touch catalogue" << none << "convert A (catalogue or XSDE file changed)";
    QTest::newRow("option changed")
        << "" << QStringList {QStringLiteral("--bind-terminals")} << "convert A (option changed)";
    QTest::newRow("forced") << "" << QStringList {QStringLiteral("--force")}
                            << "convert A (--force)";
}

// Brings the folder into the state the row describes, then asks for a dry run and checks two
// things: the reason it prints and that the folder is exactly as before.
void tst_batch::dryRunSaysWhy()
{
    QFETCH(QString, change);
    QFETCH(QStringList, dryRunOptions);
    QFETCH(QString, line);

    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive"));
    const QString input = archive + QStringLiteral("/a.xml");
    write(input, schemeC);
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY(setModified(input, past));
    const QString catalogue = dir.filePath(QStringLiteral("catalogue.xml"));
    write(catalogue, ModusTest::readFile(QStringLiteral(CATALOGUE_FILE)));
    QVERIFY(setModified(catalogue, past));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString output = out + QStringLiteral("/a.sivra.xml");
    const QStringList arguments
        = {archive, QStringLiteral("-d"), out, QStringLiteral("--library"), catalogue};

    if (change != QLatin1String("no first run"))
        QCOMPARE(run(arguments).exitCode, 0);
    // The added comment changes the size as well as the time of the input, and keeps it a valid
    // scheme.
    if (change == QLatin1String("rewrite input"))
        write(input, QByteArray(schemeC) + "<!-- edited -->\n");
    if (change == QLatin1String("append to output")) {
        QFile file(output);
        // Append keeps the output's content and puts the edit after it, as someone changing the
        // file by hand might.
        QVERIFY(file.open(QIODevice::Append));
        file.write("<!-- edited -->\n");
    }
    if (change == QLatin1String("remove output"))
        QVERIFY(QFile::remove(output));
    if (change == QLatin1String("remove record"))
        QVERIFY(QFile::remove(out + QStringLiteral("/.modus2sivra-batch.json")));
    if (change == QLatin1String("touch catalogue"))
        QVERIFY(setModified(catalogue, QDateTime::currentDateTime()));

    // Taken from the whole temporary folder and not just from the output folder, so a report or
    // audit written beside it would show up as well.
    const QStringList before = snapshot(dir.path());
    // A report and an audit folder are asked for on purpose, since those are files a real run
    // would write. The "up to date" row also shows that naming them does not count as a changed
    // option.
    const Result dry = run(arguments + dryRunOptions
        + QStringList {QStringLiteral("--dry-run"), QStringLiteral("--report"),
            dir.filePath(QStringLiteral("report.json")), QStringLiteral("--audit-dir"),
            dir.filePath(QStringLiteral("audits"))});
    QCOMPARE(dry.exitCode, 0);
    QString expected = line;
    // The spaces around the letter keep the replacement from touching anything else in the line;
    // the path takes its place between them.
    expected.replace(QStringLiteral(" A "), QLatin1Char(' ') + input + QLatin1Char(' '));
    QVERIFY2(dry.out.startsWith(expected + QLatin1Char('\n')), qPrintable(dry.out));
    QVERIFY2(
        dry.out.contains(QStringLiteral("nothing was converted or written")), qPrintable(dry.out));
    // Nothing written: no output, record, report or audit, not even a folder.
    QCOMPARE(snapshot(dir.path()), before);
    // The output folder exists only if the first run made it: a dry run for new files must not
    // create it.
    QCOMPARE(QFileInfo::exists(out), change != QLatin1String("no first run"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("audits"))));
}

// A re-run that skips every file still reports the whole archive: the
// losses, document errors and unknown types of the first run.
void tst_batch::reportLastsAcrossIncrementalRun()
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    // Adds a file with a document error to the three schemes, so that each kind of result a record
    // must keep occurs at least once.
    write(archive + QStringLiteral("/errors.xml"), schemeWithTooManyNodes());
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const QStringList arguments = {archive, QStringLiteral("-d"),
        dir.filePath(QStringLiteral("out")), QStringLiteral("--report"), report};
    const Result first = run(arguments);
    QCOMPARE(first.exitCode, 0);
    const QJsonObject before = readReport(report);
    const Result second = run(arguments);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.out.startsWith(QStringLiteral("Converted: 0, skipped: 4, failed: 0")),
        qPrintable(second.out));
    const QJsonObject after = readReport(report);

    for (const char *name : {"/a.xml", "/sub/b.XML", "/sub/deeper/c.xml", "/errors.xml"}) {
        const QJsonObject was = fileEntry(before, QLatin1String(name));
        const QJsonObject is = fileEntry(after, QLatin1String(name));
        QCOMPARE(is.value(QStringLiteral("result")).toString(), QStringLiteral("skipped"));
        // Marks figures that were read from the record and not worked out in this run.
        QCOMPARE(is.value(QStringLiteral("fromRecord")).toBool(), true);
        // Compared as whole JSON values, so nested lists such as the lost objects have to come
        // back unchanged and not just their sums.
        for (const char *key : {"status", "loss", "errors", "counts", "unknownTypes"})
            QVERIFY2(is.value(QLatin1String(key)) == was.value(QLatin1String(key)),
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(key))));
    }
    QCOMPARE(fileEntry(after, QStringLiteral("/a.xml")).value(QStringLiteral("status")).toString(),
        QStringLiteral("converted with losses"));
    // Two objects of type 9999 and one of 8888, as in the first run.
    QCOMPARE(fileEntry(after, QStringLiteral("/sub/b.XML"))
                 .value(QStringLiteral("loss"))
                 .toObject()
                 .value(QStringLiteral("lost"))
                 .toInt(),
        3);
    QCOMPARE(fileEntry(after, QStringLiteral("/errors.xml"))
                 .value(QStringLiteral("errors"))
                 .toArray()
                 .size(),
        1);
    QCOMPARE(
        after.value(QStringLiteral("unknownTypes")), before.value(QStringLiteral("unknownTypes")));
    // One object from a.xml and three from sub/b.XML; the other two files lose none.
    QCOMPARE(after.value(QStringLiteral("totals"))
                 .toObject()
                 .value(QStringLiteral("objectsLost"))
                 .toInt(),
        4);

    // The summary says the same, the skipped files marked as such.
    QVERIFY2(
        second.out.contains(QStringLiteral("Converted with losses: 2 of 4 files; lost: 4 objects")),
        qPrintable(second.out));
    QVERIFY2(second.out.contains(archive
                 + QStringLiteral(
                     "/a.xml: 1 object \u2014 unknown type 9999: 1 [skipped (up to date)]")),
        qPrintable(second.out));
    QVERIFY2(second.out.contains(QStringLiteral("Document errors: 1, in 1 of 4 files")),
        qPrintable(second.out));
    QVERIFY2(second.out.contains(
                 QRegularExpression(QStringLiteral("typ +9999 +schemes: +2 +objects: +3"))),
        qPrintable(second.out));
    const QString html
        = QString::fromUtf8(ModusTest::readFile(dir.filePath(QStringLiteral("report.html"))));
    // The page is made from the same totals, so its headline figure has to be the 4 of the report
    // although nothing was converted.
    QVERIFY(html.contains(QStringLiteral("<span class=\"value\" id=\"h-lost\">4</span>")));
    QVERIFY(html.contains(QStringLiteral("skipped (up to date)")));
}

void tst_batch::auditDirMirrorsOutputs()
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir.path());
    write(archive + QStringLiteral("/sub/broken.xml"), "<SDEDocument><Pages>");
    const QString audits = dir.filePath(QStringLiteral("audits"));
    const Result result = run({archive, QStringLiteral("-d"), dir.filePath(QStringLiteral("out")),
        QStringLiteral("--audit-dir"), audits, QStringLiteral("-j"), QStringLiteral("1")});
    QCOMPARE(result.exitCode, 1);
    // An audit takes the full name of its output and adds to it, and it lies in the same
    // sub-folder. The broken file has no output and so no audit.
    QCOMPARE(filesBelow(audits),
        QStringList(
            {QStringLiteral("a.sivra.xml.audit.json"), QStringLiteral("sub/b.sivra.xml.audit.json"),
                QStringLiteral("sub/deeper/c.sivra.xml.audit.json")}));
    const QJsonObject audit = QJsonDocument::fromJson(
        ModusTest::readFile(audits + QStringLiteral("/sub/b.sivra.xml.audit.json")))
                                  .object();
    QCOMPARE(audit.value(QStringLiteral("formatVersion")).toInt(), 1);
    // The audit of sub/b.XML gives the same 3 lost objects as the progress line checked below.
    QCOMPARE(
        audit.value(QStringLiteral("totals")).toObject().value(QStringLiteral("lost")).toInt(), 3);
    // The progress line says how many objects a file lost.
    QVERIFY2(result.err.contains(
                 QStringLiteral("] LOSSES 3 ") + archive + QStringLiteral("/sub/b.XML\n")),
        qPrintable(result.err));
    QVERIFY2(result.err.contains(
                 QStringLiteral("] OK ") + archive + QStringLiteral("/sub/deeper/c.xml\n")),
        qPrintable(result.err));
}

// The report and the record keep the first 200 lost objects of a file and
// the number of the others; the totals count them all.
void tst_batch::lostObjectListsAreCapped()
{
    QTemporaryDir dir;
    QByteArray scheme = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="M" sSize="100 100"><SDEObjects><Type typ="9999">)";
    // The tags are the numbers 1 to 205, so the tag of an entry tells its position in the
    // document.
    for (int i = 1; i <= 205; ++i)
        scheme += "<SDE sTag=\"" + QByteArray::number(i) + "\"/>";
    scheme += "</Type></SDEObjects></Page></Pages></SDEDocument>\n";
    write(dir.filePath(QStringLiteral("archive/many.xml")), scheme);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    QCOMPARE(run({dir.filePath(QStringLiteral("archive")), QStringLiteral("-d"), out,
                     QStringLiteral("--report"), report})
                 .exitCode,
        0);
    // The total is the full number, although the list behind it is cut.
    QCOMPARE(fileEntry(readReport(report), QStringLiteral("/many.xml"))
                 .value(QStringLiteral("loss"))
                 .toObject()
                 .value(QStringLiteral("lost"))
                 .toInt(),
        205);
    const QJsonObject record = readReport(out + QStringLiteral("/.modus2sivra-batch.json"));
    const QJsonObject loss = record.value(QStringLiteral("outputs"))
                                 .toObject()
                                 .value(QStringLiteral("many.sivra.xml"))
                                 .toObject()
                                 .value(QStringLiteral("results"))
                                 .toObject()
                                 .value(QStringLiteral("loss"))
                                 .toObject();
    QCOMPARE(loss.value(QStringLiteral("lost")).toInt(), 205);
    const QJsonArray objects = loss.value(QStringLiteral("objects")).toArray();
    QCOMPARE(objects.size(), 200);
    // The last one kept is number 200, so the first 200 in document order are kept and not some
    // other choice.
    QCOMPARE(
        objects.last().toObject().value(QStringLiteral("tag")).toString(), QStringLiteral("200"));
    const QByteArray html = ModusTest::readFile(dir.filePath(QStringLiteral("report.html")));
    // 205 less the 200 listed leaves 5, which the page needs to say how many objects its list does
    // not show.
    QVERIFY(html.contains("\"more\":5,"));
}

// ---------------------------------------------------------------- --preview

void tst_batch::previewsMirrorTheOutputsOfSchemes()
{
    WorkingFolder here;
    // The path returned is not needed: the test spells each path itself, relative to the working
    // folder.
    makePreviewArchive(QStringLiteral("mirror"));
    const Result result
        = run({QStringLiteral("mirror/archive"), QStringLiteral("-d"), QStringLiteral("mirror/out"),
            QStringLiteral("--preview"), QStringLiteral("mirror/pv"), QStringLiteral("--report"),
            QStringLiteral("mirror/report.json"), QStringLiteral("-j"), QStringLiteral("2")});
    QCOMPARE(result.exitCode, 1); // the broken file
    // Schemes only: the style file and the broken file have none.
    QCOMPARE(filesBelow(QStringLiteral("mirror/pv")),
        QStringList({QStringLiteral("a.xml.preview.html"), QStringLiteral("a.xml.thumb.svg"),
            QStringLiteral("sub/b.xml.preview.html"), QStringLiteral("sub/b.xml.thumb.svg"),
            QStringLiteral("sub/container.xml.preview.html"),
            QStringLiteral("sub/container.xml.thumb.svg")}));
    const QString report = QStringLiteral("mirror/report.json");
    const QJsonObject b = fileEntry(readReport(report), QStringLiteral("/sub/b.xml"));
    // The paths in the report begin with the preview folder as it was typed. They stay relative
    // and can be opened from the folder the command ran in.
    QCOMPARE(b.value(QStringLiteral("preview")).toString(),
        QStringLiteral("mirror/pv/sub/b.xml.preview.html"));
    QCOMPARE(b.value(QStringLiteral("thumbnail")).toString(),
        QStringLiteral("mirror/pv/sub/b.xml.thumb.svg"));
    for (const QString &name : {QStringLiteral("/Net-XStyle.xml"), QStringLiteral("/broken.xml")}) {
        const QJsonObject entry = fileEntry(readReport(report), name);
        // An entry that was not found would have no preview key either and would satisfy the two
        // checks below.
        QVERIFY2(!entry.isEmpty(), qPrintable(name));
        QVERIFY2(!entry.contains(QStringLiteral("preview")), qPrintable(name));
        QVERIFY2(!entry.contains(QStringLiteral("thumbnail")), qPrintable(name));
    }
    // The link lost inside the container is known from the run's audit only:
    // it is outlined in red on the input picture.
    const QByteArray page
        = ModusTest::readFile(QStringLiteral("mirror/pv/sub/container.xml.preview.html"));
    QVERIFY(page.contains("data-outcome=\"lost\" class=\"lost\""));
    QVERIFY(page.contains("<title>"));
    // The thumbnail is the output's first page, small.
    const QByteArray thumbnail = ModusTest::readFile(QStringLiteral("mirror/pv/a.xml.thumb.svg"));
    QVERIFY2(thumbnail.startsWith("<svg ") || thumbnail.contains("<svg xmlns"),
        thumbnail.left(200).constData());
    QVERIFY(thumbnail.contains("width=\"200\""));
    QVERIFY(thumbnail.contains("data-page=\"1\""));
}

void tst_batch::reportLinksToPreviewsFromItsFolder_data()
{
    QTest::addColumn<bool>("shards"); // two shards' reports joined by report merge
    QTest::newRow("batch report") << false;
    QTest::newRow("merged shard reports") << true;
}

void tst_batch::reportLinksToPreviewsFromItsFolder()
{
    QFETCH(bool, shards);
    WorkingFolder here;
    makePreviewArchive(QStringLiteral("links"));
    const QStringList arguments = {QStringLiteral("links/archive"), QStringLiteral("-d"),
        QStringLiteral("links/out"), QStringLiteral("--preview"), QStringLiteral("links/pv")};
    // The page in its own folder, away from the previews: its links climb.
    const QString reportPage = QStringLiteral("links/reports/batch.html");
    if (shards) {
        QStringList reports;
        // The first character of the shard names its report, so "1/2" gives shard-1.json and the
        // second does not overwrite the first.
        for (const QString &shard : {QStringLiteral("1/2"), QStringLiteral("2/2")}) {
            reports << QStringLiteral("links/shard-%1.json").arg(shard.left(1));
            const int code = run(arguments
                + QStringList(
                    {QStringLiteral("--shard"), shard, QStringLiteral("--report"), reports.last()}))
                                 .exitCode;
            // How the files are divided between the shards is not laid down here, so either run
            // may be the one that ends with 1.
            QVERIFY(code == 0 || code == 1); // the broken file is in one of them
        }
        // Called directly, since run() would put "batch" in front. The shard reports do not lie in
        // the folder of the merged page, so merging has to work out the links anew.
        const Result merged = ModusTest::runProgram(cli(),
            QStringList({QStringLiteral("report"), QStringLiteral("merge")}) + reports
                + QStringList({QStringLiteral("--report"), reportPage}),
            QByteArray(), 120000);
        QVERIFY2(merged.exitCode == 0, qPrintable(merged.err));
    } else {
        QCOMPARE(
            run(arguments + QStringList({QStringLiteral("--report"), reportPage})).exitCode, 1);
    }
    const QString html = QString::fromUtf8(ModusTest::readFile(reportPage));
    // Captures the link to the preview page, the source of the thumbnail and the size the picture
    // is shown at, from each cell that has a picture.
    const QRegularExpression cellPattern(QStringLiteral(
        "<td class=\"thumb\"><a href=\"([^\"]+)\"><img class=\"thumb\" src=\"([^\"]+)\" "
        "loading=\"lazy\" width=\"(\\d+)\" height=\"(\\d+)\""));
    QStringList pages;
    QRegularExpressionMatchIterator cells = cellPattern.globalMatch(html);
    while (cells.hasNext()) {
        const QRegularExpressionMatch cell = cells.next();
        // A browser resolves the links from the folder of the page, not from the one the program
        // ran in, so they are followed from there.
        const QDir folder(QStringLiteral("links/reports"));
        for (const QString &link : {cell.captured(1), cell.captured(2)}) {
            QVERIFY2(QUrl(link).isRelative(), qPrintable(link));
            // Links are percent-encoded and file names are not, so the link is decoded before it
            // is looked up on disk.
            const QString target = folder.filePath(QUrl::fromPercentEncoding(link.toUtf8()));
            QVERIFY2(QFileInfo(target).isFile(), qPrintable(target));
        }
        // The picture must fit a cell of 240 by 160 whatever the shape of the page it shows.
        QVERIFY(cell.captured(3).toInt() <= 240);
        QVERIFY(cell.captured(4).toInt() <= 160);
        // Turns a link such as ../pv/a.xml.preview.html into links/pv/a.xml.preview.html, so the
        // list can be compared with plain paths.
        pages << QDir::cleanPath(QStringLiteral("links/reports/") + cell.captured(1));
    }
    pages.sort();
    // The three schemes each have one cell. The style file and the broken file have none, and the
    // text checked next says why for the style file.
    QCOMPARE(pages,
        QStringList({QStringLiteral("links/pv/a.xml.preview.html"),
            QStringLiteral("links/pv/sub/b.xml.preview.html"),
            QStringLiteral("links/pv/sub/container.xml.preview.html")}));
    QVERIFY(html.contains(QStringLiteral("a style file: no picture")));
}

void tst_batch::failedPreviewFailsItsFile()
{
    WorkingFolder here;
    makePreviewArchive(QStringLiteral("blocked"));
    // A file where the folder of sub/'s previews would go.
    write(QStringLiteral("blocked/pv/sub"), "in the way");
    const QStringList arguments = {QStringLiteral("blocked/archive"), QStringLiteral("-d"),
        QStringLiteral("blocked/out"), QStringLiteral("--preview"), QStringLiteral("blocked/pv"),
        QStringLiteral("--report"), QStringLiteral("blocked/report.json")};
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    const QJsonObject b = fileEntry(
        readReport(QStringLiteral("blocked/report.json")), QStringLiteral("/sub/b.xml"));
    // The user asked for the picture, so a scheme without it counts as failed even though the
    // conversion itself was possible.
    QCOMPARE(b.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    QVERIFY2(b.value(QStringLiteral("reason"))
                 .toString()
                 .startsWith(QStringLiteral("the preview cannot be made: blocked/pv/sub")),
        qPrintable(b.value(QStringLiteral("reason")).toString()));
    // The entry must not point to a page that could not be written.
    QVERIFY(!b.contains(QStringLiteral("preview")));
    QVERIFY2(result.out.contains(
                 QStringLiteral("blocked/archive/sub/b.xml: the preview cannot be made")),
        qPrintable(result.out));
    // The other folder's scheme is not touched by it.
    QCOMPARE(fileEntry(readReport(QStringLiteral("blocked/report.json")), QStringLiteral("/a.xml"))
                 .value(QStringLiteral("result"))
                 .toString(),
        QStringLiteral("converted"));
    // Once the way is clear, the next run makes the missing previews.
    QVERIFY(QFile::remove(QStringLiteral("blocked/pv/sub")));
    // Still 1, because the broken file is part of this archive; the scheme is judged by its own
    // entry below.
    QCOMPARE(run(arguments).exitCode, 1);
    // "converted" and not "skipped": the failed attempt must not have left b.xml looking up to
    // date.
    QCOMPARE(
        fileEntry(readReport(QStringLiteral("blocked/report.json")), QStringLiteral("/sub/b.xml"))
            .value(QStringLiteral("result"))
            .toString(),
        QStringLiteral("converted"));
    QVERIFY(QFileInfo::exists(QStringLiteral("blocked/pv/sub/b.xml.thumb.svg")));
}

void tst_batch::rerunKeepsOrMakesPreviews_data()
{
    QTest::addColumn<QString>("removed"); // below the preview folder; empty: none
    QTest::addColumn<bool>("previewOnRerun");
    QTest::addColumn<QString>("converted"); // the file the re-run converts; empty: none
    // The columns are the preview file to remove, whether the re-run asks for previews, and the
    // input that must then be converted again. Nothing else changes between the runs.
    QTest::newRow("all there") << QString() << true << QString();
    QTest::newRow("page missing") << "sub/b.xml.preview.html" << true << "/sub/b.xml";
    QTest::newRow("thumbnail missing") << "a.xml.thumb.svg" << true << "/a.xml";
    // Without --preview nothing is asked of the pictures.
    QTest::newRow("no --preview") << "a.xml.thumb.svg" << false << QString();
}

void tst_batch::rerunKeepsOrMakesPreviews()
{
    WorkingFolder here;
    QFETCH(QString, removed);
    QFETCH(bool, previewOnRerun);
    QFETCH(QString, converted);

    // Turns the row's name into a folder name, "page missing" into rerun-page-missing.
    const QString root = QStringLiteral("rerun-")
        + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    makePreviewArchive(root);
    // Without the broken file each run must end with 0, so any other code points to the previews.
    QVERIFY(QFile::remove(root + QStringLiteral("/archive/sub/broken.xml")));
    const QString previews = root + QStringLiteral("/pv");
    const QString report = root + QStringLiteral("/report.json");
    const QStringList arguments = {root + QStringLiteral("/archive"), QStringLiteral("-d"),
        root + QStringLiteral("/out"), QStringLiteral("--report"), report};
    const QStringList withPreview
        = arguments + QStringList({QStringLiteral("--preview"), previews});
    QCOMPARE(run(withPreview).exitCode, 0);
    // Holds the bytes of the first run's previews, taken before one of them is removed.
    const QMap<QString, QByteArray> before = contentsBelow(previews);
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(previews + QLatin1Char('/') + removed));

    if (previewOnRerun) {
        // The dry run comes first and writes nothing, so the real run after it finds the same gap.
        // It has to give the missing preview as the reason, and for the one affected file alone.
        const Result plan = run(withPreview + QStringList {QStringLiteral("--dry-run")});
        QCOMPARE(plan.exitCode, 0);
        QCOMPARE(plan.out.count(QStringLiteral("(its preview is missing)")),
            converted.isEmpty() ? 0 : 1);
    }
    QCOMPARE(run(previewOnRerun ? withPreview : arguments).exitCode, 0);
    const QJsonObject rerun = QJsonDocument::fromJson(ModusTest::readFile(report)).object();
    for (const auto &value : rerun.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QString input = file.value(QStringLiteral("input")).toString();
        // Only the scheme whose preview was removed is converted again. Its page and thumbnail
        // belong together: one missing file of the pair is enough.
        const bool again = !converted.isEmpty() && input.endsWith(converted);
        // The style file has no preview and is never converted for one.
        QCOMPARE(file.value(QStringLiteral("result")).toString(),
            again ? QStringLiteral("converted") : QStringLiteral("skipped"));
        const bool scheme = !input.endsWith(QLatin1String("XStyle.xml"));
        // A run without --preview names no pictures in its report, although the files of the first
        // run are still on disk.
        QCOMPARE(file.contains(QStringLiteral("thumbnail")), previewOnRerun && scheme);
        if (file.contains(QStringLiteral("thumbnail")))
            QVERIFY2(QFileInfo::exists(file.value(QStringLiteral("thumbnail")).toString()),
                qPrintable(input));
    }
    // The file that was removed is back and has the same bytes as before, and the others have not
    // changed, so a preview depends on its scheme and not on the run that made it.
    if (previewOnRerun)
        QCOMPARE(contentsBelow(previews), before);
}

void tst_batch::threadsGiveTheSamePreviews()
{
    WorkingFolder here;
    const QString archive = here.dir.filePath(QStringLiteral("threads/archive"));
    // Each example is copied under its own name, without the XSDE files of that folder, so the
    // schemes are converted unbound. Each of them must convert without failing, as both runs are
    // expected to end with 0.
    for (const QString &name :
        QDir(QStringLiteral(EXAMPLES_DIR)).entryList({QStringLiteral("*.xml")}))
        write(archive + QLatin1Char('/') + name,
            ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/") + name));
    const QStringList arguments = {archive, QStringLiteral("-d"), QStringLiteral("threads/out"),
        QStringLiteral("--preview"), QStringLiteral("threads/pv"), QStringLiteral("--force")};
    QCOMPARE(run(arguments + QStringList({QStringLiteral("-j"), QStringLiteral("1")})).exitCode, 0);
    const QMap<QString, QByteArray> single = contentsBelow(QStringLiteral("threads/pv"));
    // Guards against comparing two empty folders; each scheme gives two files, so 8 stands for at
    // least four schemes.
    QVERIFY(single.size() >= 8);
    // Removed so that the second run has to make each preview itself; a file left from the first
    // would otherwise be compared with itself.
    QVERIFY(QDir(QStringLiteral("threads/pv")).removeRecursively());
    QCOMPARE(run(arguments + QStringList({QStringLiteral("-j"), QStringLiteral("4")})).exitCode, 0);
    const QMap<QString, QByteArray> threaded = contentsBelow(QStringLiteral("threads/pv"));
    // The keys of a QMap are sorted, so this compares the sets of files first. The loop after it
    // then names the file whose bytes differ.
    QCOMPARE(threaded.keys(), single.keys());
    for (auto it = single.constBegin(); it != single.constEnd(); ++it)
        QVERIFY2(threaded.value(it.key()) == it.value(), qPrintable(it.key()));
}

#include "tst_batch.moc"
