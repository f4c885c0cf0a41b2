// "modus2sivra links" on a nested archive: folders searched for *.xsde files,
// files named by their path below the folder given or below --root, a name
// shared by two files a warning, the summary of what was written, --json and
// --quiet.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ModusTest::ProgramResult;

// An XSDE document of one substation referring to the identifiers given
// (their first 15 characters make the key).
QByteArray xsde(const QByteArray &substation, const QList<QByteArray> &equipment)
{
    // The arguments go into the XML as they are, so they must hold no characters that need
    // escaping.
    QByteArray text = "<scheme substation=\"" + substation + "\">\n";
    for (const QByteArray &equip : equipment)
        text += "  <sdeobject><techobject equip=\"" + equip + "\"/></sdeobject>\n";
    return text + "</scheme>\n";
}

// Its key is C0E003E91B4D4C8. Both ps8.xsde files refer to it, so it is one equipment with two
// files.
const QByteArray shared = "C0E003E91B4D4C8E9F10A00000000001";

} // namespace

// initTestCase lays out one small archive in dir, and the tests run "links" on it and read back
// the index, the summary and the exit code. The archive has six references, three in north, two in
// south and one in south/old; shared is counted once, which gives five equipment. The totals in
// the tests follow from this, so an index file added below "archive" changes them. The tests write
// their own files beside that folder.
class tst_links_archive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesInTheDocument_data();
    void namesInTheDocument();
    void summarySaysWhatWasWritten();
    void jsonSummary_data();
    void jsonSummary();
    void quietPrintsOnlyErrors();
    void wrongRoot_data();
    void wrongRoot();

private:
    // Puts "links" before the arguments. A crash gives exit code -1, which no test expects.
    Result run(const QStringList &arguments) const
    {
        // Relative paths are the archive's, as a user in its folder types them.
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(
            QStringLiteral(MODUS2SIVRA_CLI), QStringList {QStringLiteral("links")} + arguments);
        process.waitForFinished(60000);
        Result result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    // The "file" of every "Link", once each.
    QSet<QString> linkedFiles(const QString &document) const;
    // Gives -1 for a document that cannot be read, to tell it from one without equipment.
    int equipCount(const QString &document) const;

    QTemporaryDir dir;
};

void tst_links_archive::initTestCase()
{
    QVERIFY(dir.isValid());
    // Two substations under one file name in different folders, one deeper,
    // and files the search passes over.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("archive/north")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("archive/south/old")));
    QVERIFY(ModusTest::writeFile(path(QStringLiteral("archive/north/ps8.xsde")),
        xsde("{N}", {shared, "A00000000000001X", "A00000000000002X"})));
    QVERIFY(ModusTest::writeFile(
        path(QStringLiteral("archive/south/ps8.xsde")), xsde("{S}", {shared, "B00000000000001X"})));
    // An extension in capitals must be found as well, and the name keeps its spelling in the
    // index.
    QVERIFY(ModusTest::writeFile(
        path(QStringLiteral("archive/south/old/ps3.XSDE")), xsde("{O}", {"C00000000000001X"})));
    QVERIFY(ModusTest::writeFile(path(QStringLiteral("archive/south/notes.txt")), "not an index"));
    QVERIFY(ModusTest::writeFile(path(QStringLiteral("archive/south/ps8.xml")), "<SDEDocument/>"));
}

QSet<QString> tst_links_archive::linkedFiles(const QString &document) const
{
    QDomDocument links;
    // An unreadable document gives an empty set, which equals no row's names.
    if (!ModusTest::readDocument(document, &links))
        return {};
    QSet<QString> files;
    const QDomNodeList elements = links.elementsByTagName(QStringLiteral("Link"));
    for (int i = 0; i < elements.size(); ++i)
        files.insert(elements.at(i).toElement().attribute(QStringLiteral("file")));
    return files;
}

int tst_links_archive::equipCount(const QString &document) const
{
    QDomDocument links;
    if (!ModusTest::readDocument(document, &links))
        return -1;
    return links.elementsByTagName(QStringLiteral("Equip")).size();
}

// A name is the path below the folder given, the bare file name for a file given itself, or the
// path below --root when there is one. Two different files that end up with one name are a clash.
void tst_links_archive::namesInTheDocument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("clash");

    QTest::newRow("a folder: paths below it")
        << QStringList {"archive"}
        << QStringList {"north/ps8.xsde", "south/ps8.xsde", "south/old/ps3.XSDE"} << false;
    QTest::newRow("a nested folder: paths below it")
        << QStringList {"archive/south"} << QStringList {"ps8.xsde", "old/ps3.XSDE"} << false;
    // Both files become ps8.xsde, so the set has one name and the warning is due. The last row
    // gives the same two files with --root archive and has two names and no warning.
    QTest::newRow("files given: their file names")
        << QStringList {"archive/north/ps8.xsde", "archive/south/ps8.xsde"}
        << QStringList {"ps8.xsde"} << true;
    // Each folder is a base of its own: both ps8.xsde lie directly in theirs and clash, and the
    // deeper file is old/ps3.XSDE.
    QTest::newRow("two folders holding one name")
        << QStringList {"archive/north", "archive/south"}
        << QStringList {"ps8.xsde", "old/ps3.XSDE"} << true;
    // All three arguments lead to archive/north/ps8.xsde, so files are told apart by where they
    // are and not by the path as typed.
    QTest::newRow("one file under several spellings is no clash") << QStringList {
        "archive/north/ps8.xsde", "archive/south/old/../../north/ps8.xsde",
        "archive/north"} << QStringList {"ps8.xsde"} << false;
    QTest::newRow("--root: paths below the root, for folders and files")
        << QStringList {"--root", ".", "archive/north", "archive/south/old/ps3.XSDE"}
        << QStringList {"archive/north/ps8.xsde", "archive/south/old/ps3.XSDE"} << false;
    QTest::newRow("--root above the folder given")
        << QStringList {"--root", "archive", "archive/south"}
        << QStringList {"south/ps8.xsde", "south/old/ps3.XSDE"} << false;
    QTest::newRow("--root names files given apart")
        << QStringList {"--root", "archive", "archive/north/ps8.xsde", "archive/south/ps8.xsde"}
        << QStringList {"north/ps8.xsde", "south/ps8.xsde"} << false;
}

void tst_links_archive::namesInTheDocument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);
    QFETCH(bool, clash);

    const QString output = path(QStringLiteral("links.xml"));
    const Result result = run(QStringList {QStringLiteral("-o"), output} + arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(linkedFiles(output), QSet<QString>(names.cbegin(), names.cend()));
    // Works in both directions: the warning must be missing when no clash is expected. The exit
    // code is 0 either way.
    QCOMPARE(result.err.contains(QStringLiteral("warning: \"ps8.xsde\" names two different files")),
        clash);
}

void tst_links_archive::summarySaysWhatWasWritten()
{
    const QString output = path(QStringLiteral("summary.xml"));
    const Result result = run({QStringLiteral("-o"), output, QStringLiteral("archive")});
    QCOMPARE(result.exitCode, 0);
    // The shared identifier is one equipment of two files.
    QCOMPARE(equipCount(output), 5);
    QCOMPARE(result.out, QStringLiteral("5 equipment in 3 files \u2192 %1\n").arg(output));
    QCOMPARE(result.err, QString());
}

void tst_links_archive::jsonSummary_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("find");

    QTest::newRow("-o") << true << false;
    QTest::newRow("--find") << false << true;
    QTest::newRow("-o and --find") << true << true;
}

// One versioned object on standard output, whatever was asked; a file that
// cannot be read is in it and on standard error.
void tst_links_archive::jsonSummary()
{
    QFETCH(bool, write);
    QFETCH(bool, find);

    const QString output = path(QStringLiteral("json-links.xml"));
    const QString broken = path(QStringLiteral("broken.xsde"));
    // The element is left unclosed to make the file unreadable. It lies beside the archive folder,
    // not in it, so the searches of the other tests do not find it.
    QVERIFY(ModusTest::writeFile(broken, "<scheme>"));
    QStringList arguments {QStringLiteral("--json"), QStringLiteral("archive"), broken};
    if (write)
        arguments << QStringLiteral("-o") << output;
    if (find)
        arguments << QStringLiteral("--find") << QString::fromLatin1(shared);
    const Result result = run(arguments);
    // One unreadable file makes the exit code 1, but the rest is still handled: the counts below
    // are those of the three good files, and with -o the index is written.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: ") + broken), qPrintable(result.err));

    QJsonParseError error;
    const QJsonObject summary = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    // Text before or after the object would fail to parse, so this also shows that the plain
    // summary line is not printed.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(summary.value(QStringLiteral("formatVersion")).toInt(), 1);
    QCOMPARE(summary.value(QStringLiteral("files")).toInt(), 3);
    QCOMPARE(summary.value(QStringLiteral("equipment")).toInt(), 5);
    const QJsonArray failed = summary.value(QStringLiteral("failed")).toArray();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).toObject().value(QStringLiteral("file")).toString(), broken);
    // The keys output and find are there just when -o and --find are given.
    QCOMPARE(summary.contains(QStringLiteral("output")), write);
    QCOMPARE(summary.value(QStringLiteral("written")).toBool(), write);
    QCOMPARE(summary.contains(QStringLiteral("find")), find);
    if (find) {
        const QJsonObject found = summary.value(QStringLiteral("find")).toObject();
        QCOMPARE(found.value(QStringLiteral("equip")).toString(), QString::fromLatin1(shared));
        // The names are relative to the folder archive, and the list is compared in order, north
        // before south.
        QCOMPARE(found.value(QStringLiteral("files")).toVariant().toStringList(),
            (QStringList {QStringLiteral("north/ps8.xsde"), QStringLiteral("south/ps8.xsde")}));
    }
}

void tst_links_archive::quietPrintsOnlyErrors()
{
    const QString output = path(QStringLiteral("quiet.xml"));
    // The same two files clash in namesInTheDocument, so this call would warn without -q.
    Result result = run({QStringLiteral("-q"), QStringLiteral("-o"), output,
        QStringLiteral("archive/north/ps8.xsde"), QStringLiteral("archive/south/ps8.xsde"),
        QStringLiteral("archive/north")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QString());
    // 3 references in north and 2 in south, less the second mention of shared; north given again
    // as a folder adds nothing.
    QCOMPARE(equipCount(output), 4);

    // Errors are still printed under --quiet, with the path as it was typed.
    result = run({QStringLiteral("--quiet"), QStringLiteral("-o"), output,
        QStringLiteral("archive/none.xsde")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(QStringLiteral("modus2sivra: archive/none.xsde: ")),
        qPrintable(result.err));
}

// Each row is a mistake in the call itself, hence exit code 64 and not 1. The rows give the start
// of the message; for the empty root that is just the option's name.
void tst_links_archive::wrongRoot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("a file outside the root")
        << QStringList {"--root", "archive/north", "archive/south/old/ps3.XSDE"}
        << "modus2sivra: archive/south/old/ps3.XSDE: is not inside the root archive/north";
    QTest::newRow("a root that does not exist") << QStringList {"--root", "nowhere", "archive"}
                                                << "modus2sivra: nowhere: the root does not exist";
    QTest::newRow("a root that is a file") << QStringList {"--root", "archive/south/notes.txt",
        "archive"} << "modus2sivra: archive/south/notes.txt: the root is not a folder";
    QTest::newRow("an empty root")
        << QStringList {"--root", "", "archive"} << "modus2sivra: --root";
}

// Wrong usage writes nothing: the earlier index stays.
void tst_links_archive::wrongRoot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const QString output = path(QStringLiteral("kept.xml"));
    // The text is no index at all, so anything the command wrote would show in the comparison at
    // the end.
    QVERIFY(ModusTest::writeFile(output, "earlier"));
    const Result result = run(QStringList {QStringLiteral("-o"), output} + arguments);
    QCOMPARE(result.exitCode, 64);
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
    QCOMPARE(ModusTest::readFile(output), QByteArray("earlier"));
}

QTEST_GUILESS_MAIN(tst_links_archive)
#include "tst_links_archive.moc"
