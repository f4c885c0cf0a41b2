// "modus2sivra survey" on a small archive: the type figures, files whose
// kind by name is wrong, schemes without their XSDE file, duplicate names,
// a broken file reported without stopping the survey, the JSON and the HTML
// report, --kind and --library-add, and bad option values.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ModusTest::ProgramResult;

// FIXTURES_DIR has to be a string literal, because the compiler joins it to "/survey" here. The
// folder holds two siblings that are used differently: archive is copied before use, xsde is read
// in place.
const char fixtures[] = FIXTURES_DIR "/survey";

} // namespace

// Runs the command-line program as a separate process and checks its exit code, its output and the
// files it writes. initTestCase() first builds one archive in a temporary folder; the tests share
// it and leave it unchanged, so their expected figures depend on each other and on the fixtures.
// Most tests go through surveyJson(), which surveys that archive and parses the result, and then
// pick values out with typeEntry() and names(). oneFile() works on a file of its own instead, and
// agreesWithTheConversion() sets the survey's counts against the report of a batch conversion. A
// file added to the fixtures changes the totals, and may change the per-type figures and the lists
// in findings().
class tst_survey : public QObject
{
    Q_OBJECT

private:
    // Puts "survey" before the arguments, so callers pass only what follows the command name. The
    // exit code is left to the caller, since an archive with a broken file rightly gives 1.
    static Result run(const QStringList &arguments)
    {
        return ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI),
            QStringList {QStringLiteral("survey")} + arguments, QByteArray(), 60000);
    }

    // Malformed JSON gives a warning and an empty object, not a failure at this point. Values read
    // from an empty object are 0, false or empty, so a caller should also compare something that
    // is expected to be non-empty.
    static QJsonObject parse(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            qWarning("%s", qPrintable(error.errorString()));
        return document.object();
    }

    // The archive of fixtures copied into the test's folder, with a file
    // that is not well-formed XML beside the others.
    QString archive() const { return dir.filePath(QStringLiteral("archive")); }
    // Points into the fixtures and not into the copy: these files are not inputs of the survey, so
    // they stay out of the file and byte totals.
    QString xsdeDir() const { return QStringLiteral("%1/xsde").arg(QLatin1String(fixtures)); }

    // Surveys the whole archive with three jobs and returns the parsed JSON; extra options go
    // after the fixed ones. An unexpected exit code is only warned about, because the QtTest check
    // macros return without a value and cannot be used in a function that returns one. The
    // comparisons in the calling test then have to fail.
    QJsonObject surveyJson(const QStringList &extra = QStringList())
    {
        const Result result
            = run(QStringList {archive(), QStringLiteral("--xsde-dir"), xsdeDir(),
                      QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("3")}
                + extra);
        // The broken file makes the exit code 1; the survey went on.
        if (result.exitCode != 1)
            qWarning("exit %d: %s", result.exitCode, qPrintable(result.err));
        return parse(result.out.toUtf8());
    }

    // Finds a type by its index and not by its place in the array. For an index that is not listed
    // the result is an empty object, which reads as not known, with 0 objects and no caption.
    static QJsonObject typeEntry(const QJsonObject &survey, int index)
    {
        for (const QJsonValue &value : survey.value(QStringLiteral("types")).toArray()) {
            if (value.toObject().value(QStringLiteral("modusIndex")).toInt() == index)
                return value.toObject();
        }
        return QJsonObject();
    }

    // Reduces the paths to file names, since the temporary folder differs from run to run. The
    // order is kept, so comparing the result with a list also checks the order in the report.
    static QStringList names(const QJsonArray &inputs)
    {
        QStringList result;
        for (const QJsonValue &value : inputs)
            result << QFileInfo(value.toString()).fileName();
        return result;
    }

    // One folder for the whole run, removed with the test object. What a test adds must go outside
    // archive(), or the totals that other tests expect would change.
    QTemporaryDir dir;

private slots:
    // Qt Test runs initTestCase() before the others and pairs each test with the slot of the same
    // name ending in _data. The helpers above are not slots, so they are not taken for tests.
    void initTestCase();
    void typeFigures_data();
    void typeFigures();
    void totals();
    void findings();
    void brokenFileReported();
    void kindOverride();
    void libraryAdd();
    void textSummary();
    void oneFile_data();
    void oneFile();
    void agreesWithTheConversion();
    void report_data();
    void report();
    void badOptions_data();
    void badOptions();
};

// Copies the fixtures with their subfolders, because findings() needs north and south kept apart:
// their ps1.xml and PS1.xml differ only in case and would collide in one folder on some file
// systems.
void tst_survey::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString source = QStringLiteral("%1/archive").arg(QLatin1String(fixtures));
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = archive() + QLatin1Char('/') + QDir(source).relativeFilePath(path);
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        QVERIFY(QFile::copy(path, copy));
    }
    // Page is still open when the end tag of SDEDocument comes on the third line, which is the
    // line brokenFileReported() expects in the message. Keep the line breaks when changing this
    // text.
    QVERIFY(ModusTest::writeFile(archive() + QStringLiteral("/broken.xml"),
        "<?xml version=\"1.0\"?>\n<SDEDocument><Pages><Page>\n</SDEDocument>\n"));
}

// Each row gives its values in the order of the columns, and typeFigures() fetches them by the
// same names. The objects add up to the figure in totals(): 6 + 1 + 3 + 1 = 11.
void tst_survey::typeFigures_data()
{
    QTest::addColumn<int>("modusIndex");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("schemes");
    QTest::addColumn<QString>("caption");
    // Objects on pages and inside containers, in every file that holds them.
    QTest::newRow("known, three files") << 7 << true << 6 << 3 << "Connection point";
    QTest::newRow("container") << 310 << true << 1 << 1 << "Container";
    // A type missing from the catalogue is still counted, but has no caption to report.
    QTest::newRow("unknown, two files") << 9999 << false << 3 << 2 << QString();
    QTest::newRow("unknown, inside a container") << 8888 << false << 1 << 1 << QString();
}

void tst_survey::typeFigures()
{
    QFETCH(int, modusIndex);
    QFETCH(bool, known);
    QFETCH(int, objects);
    QFETCH(int, schemes);
    QFETCH(QString, caption);
    const QJsonObject survey = surveyJson();
    QCOMPARE(survey.value(QStringLiteral("formatVersion")).toInt(), 1);
    // The four types of the data rows are the only ones in the archive, so a type wrongly picked
    // up from elsewhere fails every row.
    QCOMPARE(survey.value(QStringLiteral("types")).toArray().size(), 4);
    const QJsonObject type = typeEntry(survey, modusIndex);
    QCOMPARE(type.value(QStringLiteral("known")).toBool(), known);
    QCOMPARE(type.value(QStringLiteral("objects")).toInt(), objects);
    QCOMPARE(type.value(QStringLiteral("schemes")).toInt(), schemes);
    QCOMPARE(type.value(QStringLiteral("caption")).toString(), caption);
}

// The six files are the broken one, three taken as schemes and two taken as styles. The kind
// counted here is the one judged by name, even where findings() lists the file as a mismatch.
void tst_survey::totals()
{
    const QJsonObject totals = surveyJson().value(QStringLiteral("totals")).toObject();
    QCOMPARE(totals.value(QStringLiteral("files")).toInt(), 6);
    QCOMPARE(totals.value(QStringLiteral("broken")).toInt(), 1);
    // north/ps1, south/PS1 and the style file without "XStyle" in its name.
    QCOMPARE(totals.value(QStringLiteral("schemes")).toInt(), 3);
    QCOMPARE(totals.value(QStringLiteral("objects")).toInt(), 11);
    // The expected size is taken from the copied files, the broken one included, so editing a
    // fixture does not break this check. JSON numbers are read as double, which holds sizes of
    // this order exactly.
    qint64 bytes = 0;
    QDirIterator it(archive(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    QCOMPARE(qint64(totals.value(QStringLiteral("bytes")).toDouble()), bytes);
}

void tst_survey::findings()
{
    const QJsonObject survey = surveyJson();
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE(names(survey.value(QStringLiteral("kindMismatches")).toArray()),
        (QStringList {
            QStringLiteral("Boxstyle-XStyle-ps7.xml"), QStringLiteral("renamed-style.xml")}));
    // north/ps1 has its XSDE file; PS1 of south has technological data and
    // none (the flat fall-back DIR/PS1.xsde does not exist either).
    QCOMPARE(names(survey.value(QStringLiteral("missingXsde")).toArray()),
        QStringList {QStringLiteral("PS1.xml")});
    // Each entry is itself an array of the inputs that share a name. Upper and lower case count as
    // the same here, so ps1.xml and PS1.xml form one group.
    const QJsonArray duplicates = survey.value(QStringLiteral("duplicateNames")).toArray();
    QCOMPARE(duplicates.size(), 1);
    QCOMPARE(names(duplicates.at(0).toArray()),
        (QStringList {QStringLiteral("ps1.xml"), QStringLiteral("PS1.xml")}));
    for (const QJsonValue &value : survey.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // The comparison is case-sensitive and includes the folder, so PS1.xml of south is not
        // taken for this file.
        if (file.value(QStringLiteral("input"))
                .toString()
                .endsWith(QLatin1String("north/ps1.xml"))) {
            QVERIFY(file.value(QStringLiteral("technologicalData")).toBool());
            QVERIFY(file.value(QStringLiteral("xsde"))
                        .toString()
                        .endsWith(QLatin1String("xsde/north/ps1.xsde")));
            QCOMPARE(file.value(QStringLiteral("objects")).toInt(), 3);
        }
    }
}

// The "broken" key is present only for a file that could not be read, so its presence marks the
// file and its value gives the reason. The final count makes sure that the loop met exactly one.
void tst_survey::brokenFileReported()
{
    const QJsonObject survey = surveyJson();
    int broken = 0;
    for (const QJsonValue &value : survey.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        if (!file.contains(QStringLiteral("broken")))
            continue;
        ++broken;
        QVERIFY(
            file.value(QStringLiteral("input")).toString().endsWith(QLatin1String("broken.xml")));
        QVERIFY2(file.value(QStringLiteral("broken"))
                     .toString()
                     .startsWith(QStringLiteral("not well-formed XML at line 3")),
            qPrintable(file.value(QStringLiteral("broken")).toString()));
    }
    QCOMPARE(broken, 1);
}

void tst_survey::kindOverride()
{
    const QJsonObject survey = surveyJson({QStringLiteral("--kind"), QStringLiteral("scheme")});
    // Every file is a scheme now, and none is said to be of the wrong kind.
    QCOMPARE(
        survey.value(QStringLiteral("totals")).toObject().value(QStringLiteral("schemes")).toInt(),
        5);
    QVERIFY(survey.value(QStringLiteral("kindMismatches")).toArray().isEmpty());
}

// The added library describes only type 9999. That type gains a caption, while 7 stays known from
// the built-in catalogue and 8888 stays unknown: the layer extends the catalogue and does not
// replace it.
void tst_survey::libraryAdd()
{
    const QString layer = ModusTest::writeFixture(dir, QStringLiteral("layer.xml"),
        "<SchemeElementLibrary><Element modusIndex=\"9999\" name=\"relay\" class=\"object\" "
        "caption=\"Relay\" width=\"16\" height=\"16\"/></SchemeElementLibrary>");
    const QJsonObject survey = surveyJson({QStringLiteral("--library-add"), layer});
    QCOMPARE(survey.value(QStringLiteral("catalogue")).toString(),
        QStringLiteral("built-in + %1").arg(layer));
    QCOMPARE(typeEntry(survey, 9999).value(QStringLiteral("caption")).toString(),
        QStringLiteral("Relay"));
    QVERIFY(typeEntry(survey, 7).value(QStringLiteral("known")).toBool());
    QVERIFY(!typeEntry(survey, 8888).value(QStringLiteral("known")).toBool());
}

// Without --json the same survey is printed as text. The figures repeat those of totals() and
// typeFigures(), and the spaces in the expected row are part of the check, so a change of column
// width fails here.
void tst_survey::textSummary()
{
    const Result result = run({archive(), QStringLiteral("--xsde-dir"), xsdeDir()});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(QStringLiteral("Files: 6 (3 schemes, 1 broken)")),
        qPrintable(result.out));
    QVERIFY(result.out.contains(
        QStringLiteral("typ  9999  objects:       3  schemes:    2  (unknown)")));
    QVERIFY(result.out.contains(QStringLiteral("use --kind scheme to convert it as a scheme")));
}

// What the survey's scanner makes of one file: the objects it counts, or
// why the file is broken (its objects are then not counted).
void tst_survey::oneFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("objects");
    QTest::addColumn<QString>("broken"); // the start of the reason; empty: not broken
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const QByteArray page = "<SDEDocument><Pages><Page><SDEObjects>";
    const QByteArray tail = "</SDEObjects></Page></Pages></SDEDocument>\n";
    // Two objects: a ">" or "/>" inside quotes of either sort must not end the tag.
    QTest::newRow("empty elements and quoted '>'")
        << head + page + "<Type typ=\"7\"><SDE a=\"x>y\" b='/>'/><SDE/></Type>" + tail << 2
        << QString();
    // SDE is written five times as an element, in the entity, the comment, the instruction, the
    // CDATA section and once as real markup. Only the last counts.
    QTest::newRow("markup in comments, CDATA, instructions") << head
            + "<!DOCTYPE SDEDocument [<!ENTITY e \"<SDE/>\">]>\n" + page
            + "<!-- <Type typ=\"7\"><SDE/></Type> --><?pi <SDE/>?>"
              "<Type typ=\"7\"><SDE><Text><![CDATA[<SDE/></Type>]]></Text></SDE></Type>"
            + tail << 1 << QString();
    QTest::newRow("the type index read once per type")
        << head + page + "<Type typ=\"9999\" other=\"7\"><SDE typ=\"7\"/></Type>" + tail << 1
        << QString();
    // The two bytes in the name are not valid UTF-8, so the file is readable only if the declared
    // encoding is respected.
    QTest::newRow("Windows-1251") << QByteArray(
                                         "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n")
            + page + "<Type typ=\"7\"><SDE name=\"\xcf\xd1-7\"/></Type>"
            + tail << 1 << QString();
    // The empty text is a signal to oneFile(), which builds the UTF-16 bytes itself.
    QTest::newRow("UTF-16") << QByteArray() << 1 << QString();
    QTest::newRow("cut short") << head + page + "<Type typ=\"7\"><SDE/>\n"
                               << 0
                               << "not well-formed XML at line 3, column 1: premature end of "
                                  "document: \"Type\" is not closed";
    // The column is that of the "<" of the wrong end tag: the Type tag takes columns 1 to 14 and
    // the SDE tag 15 to 19, which leaves 20.
    QTest::newRow("end tag of another element")
        << head + page + "\n<Type typ=\"7\"><SDE></Type>" + tail << 0
        << "not well-formed XML at line 3, column 20: the end tag \"Type\" does not match";
    QTest::newRow("second document element")
        << head + "<SDEDocument/>\n<SDEDocument/>\n"
        << 0 << "not well-formed XML at line 3, column 1: extra content";
    QTest::newRow("comment not closed") << head + page + "<!-- <Type typ=\"7\"><SDE/></Type>" + tail
                                        << 0 << "not well-formed XML at line 3";
    // Well-formed XML is not enough: a file with another document element is reported as broken
    // too.
    QTest::newRow("another document") << head + "<SchemeElementLibrary/>\n"
                                      << 0 << "the document element is \"SchemeElementLibrary\"";
}

void tst_survey::oneFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, objects);
    QFETCH(QString, broken);
    if (text.isEmpty()) {
        // The same scheme in UTF-16, read by the XML reader instead.
        const QString scheme = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                                              "<SDEDocument><Pages><Page><SDEObjects><Type "
                                              "typ=\"7\"><SDE/></Type></SDEObjects></Page>"
                                              "</Pages></SDEDocument>\n");
        // The byte order mark comes first, then the string's 16-bit units as they lie in memory,
        // two bytes each. The length must be passed, since the text contains zero bytes that would
        // otherwise end it.
        text = QByteArray("\xff\xfe")
            + QByteArray(reinterpret_cast<const char *>(scheme.utf16()), scheme.size() * 2);
    }
    QTemporaryDir one;
    const QString path = ModusTest::writeFixture(one, QStringLiteral("one.xml"), text);
    const Result result = run({path, QStringLiteral("--json")});
    // The exit code follows from this one file: 0 if it could be read, 1 if it is broken.
    QCOMPARE(result.exitCode, broken.isEmpty() ? 0 : 1);
    const QJsonObject file
        = parse(result.out.toUtf8()).value(QStringLiteral("files")).toArray().at(0).toObject();
    QCOMPARE(file.value(QStringLiteral("objects")).toInt(), objects);
    const QString reason = file.value(QStringLiteral("broken")).toString();
    // Only the start of the reason is compared, so a row may leave out the column or the end of
    // the message. A row without a reason demands that none is given.
    QVERIFY2(broken.isEmpty() ? reason.isEmpty() : reason.startsWith(broken), qPrintable(reason));
}

// The survey's one pass finds the objects the converter reads: for each
// converted scheme those of the known types are the conversion's objects at
// all levels.
void tst_survey::agreesWithTheConversion()
{
    QTemporaryDir out;
    const QStringList inputs = {QStringLiteral(EXAMPLES_DIR), archive()};
    const Result batch = ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI),
        QStringList {QStringLiteral("batch")} + inputs
            + QStringList {QStringLiteral("-d"), out.path(), QStringLiteral("--report"),
                out.filePath(QStringLiteral("report.json"))},
        QByteArray(), 60000);
    QCOMPARE(batch.exitCode, 1); // the broken file
    const QJsonObject report
        = parse(ModusTest::readFile(out.filePath(QStringLiteral("report.json"))));
    const Result result = run(inputs + QStringList {QStringLiteral("--json")});
    // Keyed by input path, so the two reports can be matched whatever their order. Both commands
    // get the same arguments and must name a file in the same way.
    QHash<QString, QJsonObject> surveyed;
    const QJsonObject survey = parse(result.out.toUtf8());
    for (const QJsonValue &value : survey.value(QStringLiteral("files")).toArray())
        surveyed.insert(
            value.toObject().value(QStringLiteral("input")).toString(), value.toObject());
    // The converter's count covers known types only, so the unknown ones, such as 9999 in the
    // archive, have to be left out of the survey's sum.
    QSet<int> known;
    for (const QJsonValue &value : survey.value(QStringLiteral("types")).toArray()) {
        if (value.toObject().value(QStringLiteral("known")).toBool())
            known.insert(value.toObject().value(QStringLiteral("modusIndex")).toInt());
    }
    int compared = 0;
    for (const QJsonValue &value : report.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // Styles and files that were not converted are passed over; only a converted scheme has
        // its objects compared.
        if (file.value(QStringLiteral("result")).toString() != QLatin1String("converted")
            || file.value(QStringLiteral("kind")).toString() != QLatin1String("scheme"))
            continue;
        const QString input = file.value(QStringLiteral("input")).toString();
        QVERIFY2(surveyed.contains(input), qPrintable(input));
        const QJsonObject ofType
            = surveyed.value(input).value(QStringLiteral("objectsOfType")).toObject();
        int objects = 0;
        // The keys of objectsOfType are type indexes written as text, as JSON keys must be, hence
        // the conversion before the lookup.
        for (auto it = ofType.constBegin(); it != ofType.constEnd(); ++it)
            objects += known.contains(it.key().toInt()) ? it.value().toInt() : 0;
        QCOMPARE(objects,
            file.value(QStringLiteral("counts"))
                .toObject()
                .value(QStringLiteral("objectsAtAllLevels"))
                .toInt());
        ++compared;
    }
    // Guards against an empty comparison: if the reports changed so that the filter above let
    // nothing through, the loop alone would pass.
    QVERIFY(compared >= 6);
}

// Whichever of the two files is named, the other is written beside it with the same base name.
void tst_survey::report_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("jsonName");
    QTest::addColumn<QString>("htmlName");
    QTest::newRow("page named") << "survey.html"
                                << "survey.json"
                                << "survey.html";
    QTest::newRow("JSON named") << "survey.json"
                                << "survey.json"
                                << "survey.html";
}

void tst_survey::report()
{
    QFETCH(QString, name);
    QFETCH(QString, jsonName);
    QFETCH(QString, htmlName);
    QTemporaryDir out;
    // The folder "r" does not exist yet, so the program has to create it.
    const Result result
        = run({archive(), QStringLiteral("--report"), out.filePath(QStringLiteral("r/") + name)});
    QCOMPARE(result.exitCode, 1);
    const QJsonObject json
        = parse(ModusTest::readFile(out.filePath(QStringLiteral("r/") + jsonName)));
    QCOMPARE(json.value(QStringLiteral("formatVersion")).toInt(), 1);
    const QString html
        = QString::fromUtf8(ModusTest::readFile(out.filePath(QStringLiteral("r/") + htmlName)));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"n\">9999</td>")));
    QVERIFY(html.contains(QStringLiteral("Boxstyle-XStyle-ps7.xml")));
    // Exactly the page and the JSON file: anything else left in the folder fails the test.
    QCOMPARE(QDir(out.filePath(QStringLiteral("r"))).entryList(QDir::Files).size(), 2);
}

void tst_survey::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown kind") << QStringList {QStringLiteral("--kind"), QStringLiteral("both")}
                                  << "--kind: \"both\" is not scheme, style or auto";
    QTest::newRow("no jobs") << QStringList {QStringLiteral("-j"), QStringLiteral("0")}
                             << "-j: \"0\" is not a number of jobs";
    QTest::newRow("missing XSDE folder")
        << QStringList {QStringLiteral("--xsde-dir"), QStringLiteral("/nonexistent/xsde")}
        << "the XSDE folder does not exist";
}

// A bad value must stop the program before it surveys: the exit code is 64 and not the 1 that this
// archive gives otherwise, the error is a single line, and nothing reaches the standard output.
void tst_survey::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result = run(QStringList {archive()} + arguments);
    QCOMPARE(result.exitCode, 64);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    QVERIFY(result.out.isEmpty());
}

// The guiless main creates no GUI application, so the test runs without a display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_survey)
#include "tst_survey.moc"
