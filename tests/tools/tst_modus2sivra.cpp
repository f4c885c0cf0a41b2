// The command-line tool as a user meets it: exit codes, one-line errors that
// name the file, no output left behind by a failed run, and the summary.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char smallScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="T" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/><SDE sTag="2"/></Type>
  <Type typ="9999"><SDE sTag="3"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

using Result = ModusTest::ProgramResult;

} // namespace

class tst_modus2sivra : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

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
    void outputMayNotOverwriteInput();
    void brokenCatalogue_data();
    void brokenCatalogue();
    void helpAndVersion_data();
    void helpAndVersion();
    void inputSizeLimit();
    void convertWithXsde();
    void linksCommand();
    void bindTerminals();
};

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
}

void tst_modus2sivra::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    QString input = dir.filePath(tag + QStringLiteral(".xml"));
    if (!QByteArray(QTest::currentDataTag()).startsWith("missing"))
        input = ModusTest::writeFixture(dir, tag + QStringLiteral(".xml"), content);
    const QString output = dir.filePath(tag + QStringLiteral(".out.xml"));

    const Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), output});
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = result.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(
        lines.first().startsWith(QStringLiteral("modus2sivra: ") + input + QStringLiteral(": ")),
        qPrintable(result.err));
    QVERIFY2(lines.first().contains(reason), qPrintable(result.err));
    QVERIFY(!QFile::exists(output));
    QVERIFY(result.out.isEmpty());
}

void tst_modus2sivra::convertsWithDefaultOutputName()
{
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("plain.xml"), smallScheme);
    const Result result = run({QStringLiteral("convert"), input});
    QCOMPARE(result.exitCode, 0);
    const QByteArray output = ModusTest::readFile(dir.filePath(QStringLiteral("plain.sivra.xml")));
    QVERIFY(output.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sivra_Document"));

    // Re-running gives the same bytes.
    QCOMPARE(run({QStringLiteral("convert"), input}).exitCode, 0);
    QCOMPARE(ModusTest::readFile(dir.filePath(QStringLiteral("plain.sivra.xml"))), output);

    const QString style
        = ModusTest::writeFixture(dir, QStringLiteral("Grid-XStyle.xml"), "<SDEDocument/>");
    const Result styleResult = run({QStringLiteral("convert"), style});
    QCOMPARE(styleResult.exitCode, 0);
    QVERIFY(styleResult.out.contains(QStringLiteral("style-of-scheme document")));
    QVERIFY(ModusTest::readFile(dir.filePath(QStringLiteral("Grid-XStyle.sivra.xml")))
                .contains("<Sivra_StyleOfScheme"));
}

void tst_modus2sivra::summaryNamesTypesAndUnknowns()
{
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("summary.xml"), smallScheme);
    const Result result = run(
        {QStringLiteral("convert"), input, QStringLiteral("-o"), dir.filePath("summary.out")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(
        result.out.contains(QStringLiteral("Objects: 2 in 1 known types")), qPrintable(result.out));
    QVERIFY(
        result.out.contains(QRegularExpression(QStringLiteral("typ +7 +Connection point +2\\b"))));
    QVERIFY(result.out.contains(
        QStringLiteral("Unknown types (their objects were not converted): 9999")));
    QVERIFY(result.out.contains(QStringLiteral("Errors: 0")));
    // No progress bar when stderr is not a terminal.
    QVERIFY(result.err.isEmpty());
}

void tst_modus2sivra::failedRunKeepsExistingOutput()
{
    const QString input = ModusTest::writeFixture(
        dir, QStringLiteral("broken.xml"), "<SDEDocument><Pages></SDEDocument>");
    const QString output
        = ModusTest::writeFixture(dir, QStringLiteral("existing.out"), "previous result");
    QCOMPARE(run({QStringLiteral("convert"), input, QStringLiteral("-o"), output}).exitCode, 1);
    QCOMPARE(ModusTest::readFile(output), QByteArray("previous result"));

    const QString good = ModusTest::writeFixture(dir, QStringLiteral("good.xml"), smallScheme);
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/out.xml"));
    const Result result = run({QStringLiteral("convert"), good, QStringLiteral("-o"), unwritable});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(unwritable), qPrintable(result.err));
    QCOMPARE(result.err.trimmed().count('\n'), 0);
}

void tst_modus2sivra::outputMayNotOverwriteInput()
{
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("self.xml"), smallScheme);
    const Result result = run({QStringLiteral("convert"), input, QStringLiteral("-o"), input});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(ModusTest::readFile(input), QByteArray(smallScheme));
}

void tst_modus2sivra::brokenCatalogue_data()
{
    QTest::addColumn<bool>("viaOption");
    QTest::addColumn<QByteArray>("catalogue");

    QTest::newRow("option, missing file") << true << QByteArray();
    QTest::newRow("option, not XML") << true << QByteArray("<SchemeElementLibrary>");
    QTest::newRow("variable, wrong root") << false << QByteArray("<Other/>");
}

void tst_modus2sivra::brokenCatalogue()
{
    QFETCH(bool, viaOption);
    QFETCH(QByteArray, catalogue);

    const QString input = ModusTest::writeFixture(dir, QStringLiteral("lib.xml"), smallScheme);
    const QString output = dir.filePath(QStringLiteral("lib.out"));
    QString cataloguePath = dir.filePath(QStringLiteral("no-such-catalogue.xml"));
    if (!catalogue.isEmpty())
        cataloguePath = ModusTest::writeFixture(dir, QStringLiteral("catalogue.xml"), catalogue);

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

    QTest::newRow("--version") << QStringList {"--version"} << 0 << "modus2sivra 0.";
    QTest::newRow("--help") << QStringList {"--help"} << 0 << "modus2sivra convert INPUT";
    QTest::newRow("convert --help") << QStringList {"convert", "--help"} << 0 << "--library";
    QTest::newRow("no command") << QStringList {} << 64 << "Usage:";
    QTest::newRow("unknown command") << QStringList {"frobnicate"} << 64 << "unknown command";
    QTest::newRow("convert without input") << QStringList {"convert"} << 64 << "exactly one INPUT";
}

void tst_modus2sivra::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, text);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((result.out + result.err).contains(text), qPrintable(result.out + result.err));
}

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

    // A broken XSDE file stops the run before anything is written.
    const QString broken = ModusTest::writeFixture(
        dir, QStringLiteral("broken.xsde"), "<scheme>\n<sdeobject>\n</scheme>\n");
    const QString notWritten = dir.filePath(QStringLiteral("not-written.xml"));
    result = run({QStringLiteral("convert"), scheme, QStringLiteral("-o"), notWritten,
        QStringLiteral("--xsde"), broken});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: ") + broken), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("line 3")));
    QVERIFY(!QFile::exists(notWritten));
}

void tst_modus2sivra::linksCommand()
{
    const QString xsde = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde");
    const QString broken
        = ModusTest::writeFixture(dir, QStringLiteral("links-broken.xsde"), "<scheme>");
    const QString output = dir.filePath(QStringLiteral("links.xml"));

    // One unreadable file is reported and the others are still indexed.
    Result result = run({QStringLiteral("links"), QStringLiteral("-o"), output, xsde, broken});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("modus2sivra: ") + broken), qPrintable(result.err));
    const QByteArray document = ModusTest::readFile(output);
    QVERIFY2(document.contains("substation-scheme.xsde"), document.constData());
    QVERIFY(!document.contains(dir.path().toUtf8()));

    result = run({QStringLiteral("links"), QStringLiteral("--find"),
        QStringLiteral("C0E003EE1B4D4C8E9F10A00000000006"), xsde});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.trimmed(), QStringLiteral("substation-scheme.xsde"));

    QCOMPARE(run({QStringLiteral("links"), xsde}).exitCode, 64);
}

void tst_modus2sivra::bindTerminals()
{
    // Two reactors touching end to end, an overhead line from the first one's
    // upper terminal to nowhere, and a point lying on a bus.
    const QString input = QStringLiteral(FIXTURES_DIR "/bind-terminals.xml");
    const QString bound = dir.filePath(QStringLiteral("bound-terminals.xml"));
    const QString plain = dir.filePath(QStringLiteral("plain-terminals.xml"));
    QCOMPARE(run({QStringLiteral("convert"), input, QStringLiteral("-o"), bound,
                     QStringLiteral("--bind-terminals")})
                 .exitCode,
        0);
    QCOMPARE(run({QStringLiteral("convert"), input, QStringLiteral("-o"), plain}).exitCode, 0);

    QDomDocument document;
    QVERIFY(document.setContent(ModusTest::readFile(bound)));
    const QDomElement scheme
        = document.documentElement().firstChildElement(QStringLiteral("Sivra_Scheme"));
    QMap<QString, QDomElement> byId;
    for (QDomElement e = scheme.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        byId.insert(e.attribute(QStringLiteral("id")), e);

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
    QVERIFY(!plainBytes.contains("TerminalFrom"));
    QVERIFY(!plainBytes.contains("id=\"1_2\""));
    QVERIFY(!plainBytes.contains("3_to"));
}

QTEST_GUILESS_MAIN(tst_modus2sivra)
#include "tst_modus2sivra.moc"
