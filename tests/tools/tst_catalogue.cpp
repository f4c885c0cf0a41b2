// "modus2sivra catalogue show | check | init", --library-add on convert and
// batch, and --kind: what a migration engineer uses to get the catalogue and
// the kind of each file right before converting an archive.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ModusTest::ProgramResult;

// FIXTURES_DIR has to be a string literal, since the compiler joins it to the text after it. The
// tests convert this whole folder as well as single files in it, so a file added there can change
// the counts they expect.
const char archiveDir[] = FIXTURES_DIR "/survey/archive";

// A clean catalogue of two elements, the base of the check cases.
const char cleanCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8">
        <Terminal number="1" name="node" x="4" y="4"/>
    </Element>
    <Element modusIndex="13" name="breaker" class="object-ka" caption="Breaker" width="16" height="32"/>
    <Translate word="Ссылка" keyword="Link"/>
</SchemeElementLibrary>
)";

QByteArray withLine3(const QByteArray &element)
{
    QByteArray text(cleanCatalogue);
    // The closing quote keeps the pattern to index 7 itself, which stands once in the text. The
    // indent before the match now belongs to the new element, so the old one gets its own.
    return text.replace("<Element modusIndex=\"7\"", element + "\n    <Element modusIndex=\"7\"");
}

} // namespace

// Each test starts the command-line program as a separate process and judges it by exit code,
// standard output, standard error and the files it leaves. A slot ending in _data fills the table
// for the slot of the same name without the ending, which QtTest runs once per row. The files live
// in one temporary folder, apart from the batch output, which has its own.
class tst_catalogue : public QObject
{
    Q_OBJECT

private:
    static Result run(const QStringList &arguments)
    {
        return ModusTest::runProgram(
            QStringLiteral(MODUS2SIVRA_CLI), arguments, QByteArray(), 60000);
    }

    // Gives an empty string when the document cannot be read, so a missing or broken output fails
    // the comparison with the expected root name.
    static QString rootOf(const QString &path)
    {
        QDomDocument document;
        return ModusTest::readDocument(path, &document) ? document.documentElement().tagName()
                                                        : QString();
    }

    // Shared by the tests and removed with the object. The names "never" and "never.xml" must stay
    // unused in it, because badKind checks that they do not exist.
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void check_data();
    void check();
    void checkBadArgument_data();
    void checkBadArgument();
    void showIsTheBuiltInCatalogue();
    void initRoundTrip();
    void initNeverOverwrites();
    void libraryAddWins();
    void unknownClassWarned();
    void kind_data();
    void kind();
    void batchKind();
    void badKind_data();
    void badKind();
};

// Each row has at most one thing wrong with it, because check() accepts a single line of output.
// The values are streamed in the order of the columns, and plain string literals arrive as
// QString.
void tst_catalogue::check_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("finding"); // empty: none expected
    QTest::newRow("clean") << QByteArray(cleanCatalogue) << 0 << QString();
    // Two indexes may share a name when class, width and height agree. The new element has no
    // caption, unlike the breaker, and that is no finding.
    QTest::newRow("one name, one shape") << withLine3(
        "<Element modusIndex=\"8\" name=\"breaker\" class=\"object-ka\" width=\"16\" "
        "height=\"32\"/>") << 0 << QString();
    QTest::newRow("unknown class")
        << withLine3(
               "<Element modusIndex=\"9\" name=\"w\" class=\"widget\" width=\"1\" height=\"1\"/>")
        << 1 << "line 3: element \"w\": class \"widget\" is not one the converter acts on";
    QTest::newRow("no class") << withLine3(
        "<Element modusIndex=\"9\" name=\"w\" width=\"1\" height=\"1\"/>")
                              << 1 << "line 3: element \"w\": attribute \"class\" is missing";
    QTest::newRow("duplicate index") << withLine3(
        "<Element modusIndex=\"13\" name=\"b2\" class=\"object-ka\" width=\"16\" height=\"32\"/>")
                                     << 1
                                     << "line 7: element \"breaker\": modusIndex 13 is already "
                                        "given at line 3";
    // The size is the breaker's 16 x 32; the class alone, object against object-ka, makes the
    // shared name a finding.
    QTest::newRow("one name, two shapes") << withLine3(
        "<Element modusIndex=\"8\" name=\"breaker\" class=\"object\" width=\"16\" height=\"32\"/>")
                                          << 1
                                          << "line 7: element \"breaker\": the name is already "
                                             "given at line 3";
    QTest::newRow("no name") << withLine3(
        "<Element modusIndex=\"9\" class=\"object\" width=\"1\" height=\"1\"/>")
                             << 1 << "line 3: the element has no name";
    QTest::newRow("missing width")
        << withLine3("<Element modusIndex=\"9\" name=\"w\" class=\"object\" height=\"1\"/>") << 1
        << "line 3: element \"w\": attribute \"width\" is missing";
    QTest::newRow("height not a number")
        << withLine3(
               "<Element modusIndex=\"9\" name=\"w\" class=\"object\" width=\"1\" height=\"1.5\"/>")
        << 1 << "line 3: element \"w\": attribute \"height\" is \"1.5\", not a whole number";
    QTest::newRow("terminals out of order") << withLine3(
        "<Element modusIndex=\"9\" name=\"w\" class=\"object\" width=\"8\" height=\"8\">\n"
        "<Terminal number=\"2\" x=\"0\" y=\"0\"/></Element>")
                                            << 1
                                            << "line 4: element \"w\": terminal 1 of the list "
                                               "has number 2";
    QTest::newRow("terminal outside")
        << withLine3(
               "<Element modusIndex=\"9\" name=\"w\" class=\"object\" width=\"8\" height=\"8\">\n"
               "<Terminal number=\"1\" x=\"9\" y=\"0\"/></Element>")
        << 1 << "line 4: element \"w\": terminal 1 at 9,0 lies outside";
    QTest::newRow("terminal without y")
        << withLine3(
               "<Element modusIndex=\"9\" name=\"w\" class=\"object\" width=\"8\" height=\"8\">\n"
               "<Terminal number=\"1\" x=\"1\"/></Element>")
        << 1 << "line 4: element \"w\", terminal 1: attribute \"y\" is missing";
    QTest::newRow("no index at all")
        << QByteArray("<SchemeElementLibrary>\n<Element name=\"a\" class=\"object\" width=\"1\" "
                      "height=\"1\"/>\n</SchemeElementLibrary>\n")
        << 1 << "line 1: no \"Element\" has a \"modusIndex\"";
    QTest::newRow("not well-formed")
        << QByteArray("<SchemeElementLibrary>\n<Translate word=\"a\">\n</SchemeElementLibrary>\n")
        << 1 << "line 3: not well-formed XML";
    QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\"?>\n<SDEDocument/>\n")
                                      << 1 << "line 2: the document element is \"SDEDocument\"";
}

void tst_catalogue::check()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(int, exitCode);
    QFETCH(QString, finding);
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("check.xml"), catalogue);
    const Result result = run({QStringLiteral("catalogue"), QStringLiteral("check"), path});
    QCOMPARE(result.exitCode, exitCode);
    if (finding.isEmpty()) {
        QCOMPARE(result.out, QStringLiteral("%1: no findings\n").arg(path));
    } else {
        // The finding is matched as a part, so a row may give just the beginning of a message. The
        // count of line ends below makes sure that one mistake does not set off further findings.
        QVERIFY2(result.out.contains(QStringLiteral("%1: %2").arg(path, finding)),
            qPrintable(result.out));
        QCOMPARE(result.out.count(QLatin1Char('\n')), 1);
    }
}

// Exit code 64 stands for wrong usage, here a folder or no FILE at all; 1 is for a proper call
// whose file cannot be opened. These messages go to standard error, while the findings of check()
// go to standard output.
void tst_catalogue::checkBadArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << QStringList {QStringLiteral(FIXTURES_DIR)} << 64
                            << "is a folder, not a catalogue file";
    QTest::newRow("missing file") << QStringList {QStringLiteral("/nonexistent/catalogue.xml")} << 1
                                  << "cannot be opened";
    QTest::newRow("no file") << QStringList() << 64 << "takes exactly one FILE";
}

void tst_catalogue::checkBadArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Result result
        = run(QStringList {QStringLiteral("catalogue"), QStringLiteral("check")} + arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
}

void tst_catalogue::showIsTheBuiltInCatalogue()
{
    const Result shown = run({QStringLiteral("catalogue"), QStringLiteral("show")});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out.toUtf8(), ModusTest::readFile(QStringLiteral(CATALOGUE_FILE)));
    // The built-in catalogue passes its own check.
    const Result checked = run(
        {QStringLiteral("catalogue"), QStringLiteral("check"), QStringLiteral(CATALOGUE_FILE)});
    QCOMPARE(checked.exitCode, 0);
}

// init writes a starter, check accepts it and convert uses it; then one entry is taken out of its
// comment, and check and convert run again. Later steps read the file the earlier ones wrote, so
// the order matters.
void tst_catalogue::initRoundTrip()
{
    // Nothing here makes the folder "init", so the command has to create it. The conversions below
    // write into it too.
    const QString output = dir.filePath(QStringLiteral("init/starter.xml"));
    const Result init = run({QStringLiteral("catalogue"), QStringLiteral("init"),
        QLatin1String(archiveDir), QStringLiteral("-o"), output});
    QCOMPARE(init.exitCode, 0);
    const QByteArray text = ModusTest::readFile(output);
    // A commented entry per unknown type: 9999 with the frame most of its
    // objects have (64 x 32 twice, 16 x 16 once), 8888 without a size.
    QVERIFY(text.contains("<!-- typ 9999: 3 objects in 2 schemes; the size is the most common"));
    QVERIFY(text.contains("<Element modusIndex=\"9999\" name=\"type_9999\" class=\"object\" "
                          "caption=\"Type 9999\" width=\"64\" height=\"32\"/>"));
    QVERIFY(text.contains("<!-- typ 8888: 1 objects in 1 schemes; its objects give no size"));
    QVERIFY(!text.contains("<!-- typ 7:"));
    // check reports a catalogue in which no Element has a modusIndex, and commented entries are
    // not elements. Exit code 0 therefore needs at least one live entry in the starter.
    const Result checked = run({QStringLiteral("catalogue"), QStringLiteral("check"), output});
    QCOMPARE(checked.exitCode, 0);
    const Result converted = run({QStringLiteral("convert"),
        QLatin1String(archiveDir) + QStringLiteral("/north/ps1.xml"), QStringLiteral("-o"),
        dir.filePath(QStringLiteral("init/ps1.sivra.xml")), QStringLiteral("--library"), output});
    QCOMPARE(converted.exitCode, 0);
    QVERIFY(converted.out.contains(QStringLiteral("Catalogue: %1").arg(output)));

    // Taken out of its comment, the entry makes the type known.
    QByteArray edited = text;
    const int start = edited.indexOf("<!-- typ 9999:");
    edited.remove(start, edited.indexOf('\n', start) - start);
    // Looks for the closing line from start on, so an entry standing earlier keeps its own. The 7
    // is the length of the four spaces and the three characters that end the comment. The entry of
    // 8888 stays a comment.
    edited.replace(edited.indexOf("    -->", start), 7, "");
    QVERIFY(ModusTest::writeFile(output, edited));
    QCOMPARE(run({QStringLiteral("catalogue"), QStringLiteral("check"), output}).exitCode, 0);
    const Result known = run({QStringLiteral("convert"),
        QLatin1String(archiveDir) + QStringLiteral("/north/ps1.xml"), QStringLiteral("-o"),
        dir.filePath(QStringLiteral("init/ps1.sivra.xml")), QStringLiteral("--library"), output});
    // Needs 9999 to be the one type of ps1.xml that the starter leaves unknown; another unknown
    // type added to that fixture would be named here.
    QVERIFY2(known.out.contains(QStringLiteral("Unknown types: none")), qPrintable(known.out));
}

void tst_catalogue::initNeverOverwrites()
{
    // The content is not XML, so the "<?xml" looked for at the end can come just from the new
    // catalogue that --force lets through.
    const QString output = ModusTest::writeFixture(dir, QStringLiteral("mine.xml"), "mine");
    const QStringList arguments = {QStringLiteral("catalogue"), QStringLiteral("init"),
        QLatin1String(archiveDir), QStringLiteral("-o"), output};
    const Result refused = run(arguments);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("give --force")), qPrintable(refused.err));
    QCOMPARE(ModusTest::readFile(output), QByteArray("mine"));
    QCOMPARE(run(arguments + QStringList {QStringLiteral("--force")}).exitCode, 0);
    QVERIFY(ModusTest::readFile(output).startsWith("<?xml"));
}

// The layer's element for 13 replaces the built-in breaker; the built-in
// disconnector stays.
void tst_catalogue::libraryAddWins()
{
    const QString layer = ModusTest::writeFixture(dir, QStringLiteral("layer.xml"),
        "<SchemeElementLibrary><Element modusIndex=\"13\" name=\"my_breaker\" class=\"object-ka\" "
        "caption=\"My breaker\" width=\"16\" height=\"32\"/></SchemeElementLibrary>");
    const QString output = dir.filePath(QStringLiteral("layered.sivra.xml"));
    const Result result
        = run({QStringLiteral("convert"), QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"),
            QStringLiteral("-o"), output, QStringLiteral("--library-add"), layer});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(QStringLiteral("Catalogue: built-in + %1").arg(layer)),
        qPrintable(result.out));
    const QByteArray text = ModusTest::readFile(output);
    // All three breakers of the example take the layer's name. The quote before breaker in the
    // next pattern keeps it from matching my_breaker, so 0 means that no built-in breaker is left.
    QCOMPARE(text.count("lib-element=\"my_breaker\""), 3);
    QCOMPARE(text.count("lib-element=\"breaker\""), 0);
    QCOMPARE(text.count("lib-element=\"disconnector\""), 3);
}

// The class that makes "catalogue check" end with 1 gives convert just a warning: the exit code is
// 0.
void tst_catalogue::unknownClassWarned()
{
    const QString layer = ModusTest::writeFixture(dir, QStringLiteral("widget.xml"),
        "<SchemeElementLibrary><Element modusIndex=\"9999\" name=\"w\" class=\"widget\" "
        "width=\"16\" height=\"16\"/></SchemeElementLibrary>");
    const Result result = run({QStringLiteral("convert"),
        QLatin1String(archiveDir) + QStringLiteral("/north/ps1.xml"), QStringLiteral("-o"),
        dir.filePath(QStringLiteral("widget.sivra.xml")), QStringLiteral("--library-add"), layer});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains(
                 QStringLiteral("warning: element \"w\" has the unknown class \"widget\"")),
        qPrintable(result.err));
}

// Without --kind, or with auto, the kind is taken from the file name, and a warning names the
// option for the other kind. An explicit scheme or style settles it without a warning. The "style"
// in renamed-style.xml does not make it a style file, while Boxstyle-XStyle-ps7.xml is taken for
// one.
void tst_catalogue::kind_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("kind");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("warning"); // empty: none
    const QString boxstyle = QLatin1String(archiveDir) + QStringLiteral("/Boxstyle-XStyle-ps7.xml");
    const QString renamed = QLatin1String(archiveDir) + QStringLiteral("/renamed-style.xml");
    QTest::newRow("name says style") << boxstyle << QStringList() << "Sivra_StyleOfScheme"
                                     << "use --kind scheme to convert it as a scheme";
    QTest::newRow("told scheme") << boxstyle
                                 << QStringList {QStringLiteral("--kind"), QStringLiteral("scheme")}
                                 << "Sivra_Document" << QString();
    QTest::newRow("told auto") << boxstyle
                               << QStringList {QStringLiteral("--kind"), QStringLiteral("auto")}
                               << "Sivra_StyleOfScheme"
                               << "use --kind scheme";
    QTest::newRow("name says scheme") << renamed << QStringList() << "Sivra_Document"
                                      << "use --kind style to convert it as a style file";
    QTest::newRow("told style") << renamed
                                << QStringList {QStringLiteral("--kind"), QStringLiteral("style")}
                                << "Sivra_StyleOfScheme" << QString();
}

void tst_catalogue::kind()
{
    QFETCH(QString, input);
    QFETCH(QStringList, kind);
    QFETCH(QString, root);
    QFETCH(QString, warning);
    const QString output = dir.filePath(QStringLiteral("kind.sivra.xml"));
    // The rows share one output path. A run that wrote nothing would otherwise leave the last
    // row's file for rootOf to read.
    QFile::remove(output);
    const Result result
        = run(QStringList {QStringLiteral("convert"), input, QStringLiteral("-o"), output} + kind);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(rootOf(output), root);
    if (warning.isEmpty())
        QVERIFY2(!result.err.contains(QStringLiteral("warning")), qPrintable(result.err));
    else
        QVERIFY2(result.err.contains(warning), qPrintable(result.err));
}

void tst_catalogue::batchKind()
{
    // A folder of its own starts empty, so what the first run leaves is the whole state the second
    // one finds.
    QTemporaryDir out;
    const Result result = run({QStringLiteral("batch"), QLatin1String(archiveDir),
        QStringLiteral("-d"), out.path(), QStringLiteral("--kind"), QStringLiteral("scheme")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(rootOf(out.filePath(QStringLiteral("Boxstyle-XStyle-ps7.sivra.xml"))),
        QStringLiteral("Sivra_Document"));
    QCOMPARE(rootOf(out.filePath(QStringLiteral("Network-XStyle.sivra.xml"))),
        QStringLiteral("Sivra_Document"));
    // Another kind is another setting: the next run converts again.
    const Result again = run(
        {QStringLiteral("batch"), QLatin1String(archiveDir), QStringLiteral("-d"), out.path()});
    QCOMPARE(again.exitCode, 0);
    // Five files are converted and none skipped, so the outputs of the first run were not taken as
    // up to date. The root check below shows that the file itself was replaced.
    QVERIFY2(
        again.out.startsWith(QStringLiteral("Converted: 5, skipped: 0")), qPrintable(again.out));
    QCOMPARE(rootOf(out.filePath(QStringLiteral("Boxstyle-XStyle-ps7.sivra.xml"))),
        QStringLiteral("Sivra_StyleOfScheme"));
}

void tst_catalogue::badKind_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString input = QLatin1String(archiveDir) + QStringLiteral("/north/ps1.xml");
    QTest::newRow("convert") << QStringList {QStringLiteral("convert"), input};
    QTest::newRow("batch") << QStringList {QStringLiteral("batch"), input, QStringLiteral("-d"),
        dir.filePath(QStringLiteral("never"))};
    QTest::newRow("survey") << QStringList {QStringLiteral("survey"), input};
    QTest::newRow("catalogue init")
        << QStringList {QStringLiteral("catalogue"), QStringLiteral("init"), input,
               QStringLiteral("-o"), dir.filePath(QStringLiteral("never.xml"))};
}

void tst_catalogue::badKind()
{
    QFETCH(QStringList, arguments);
    // The capital letter is what makes the value wrong: kind() passes scheme and it is accepted,
    // so the values are compared with case.
    const Result result
        = run(arguments + QStringList {QStringLiteral("--kind"), QStringLiteral("Scheme")});
    QCOMPARE(result.exitCode, 64);
    QCOMPARE(result.err,
        QStringLiteral("modus2sivra: --kind: \"Scheme\" is not scheme, style or auto\n"));
    // The batch and "catalogue init" rows name these paths. Their absence shows that a refused
    // option leaves no output behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("never"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("never.xml"))));
}

QTEST_GUILESS_MAIN(tst_catalogue)
#include "tst_catalogue.moc"
