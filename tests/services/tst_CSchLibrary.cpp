/*
 * Data-driven Qt Test suite that feeds good, broken and layered XML catalogues to CSchLibrary and
 * checks look-ups, translations, error texts and the state left after a failure, then checks the
 * colour parsing of CSvgColorPaintingProperties. Catalogues are written into one temporary
 * directory shared by the tests and loaded by path. A default-constructed library also depends on
 * an environment variable, so initTestCase removes it before the tests run and cleanupTestCase
 * puts it back; tests that set it hold a guard meanwhile. A slot with a _data partner runs once
 * per row of that partner's table.
 */
#include "../support/ModusTestSupport.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"
#include "CSvgColorPaintingProperties.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// CSchLibrary's default constructor takes a catalogue path from this variable. With a path set,
// that catalogue replaces the built-in one, even if it cannot be loaded; with an empty value the
// built-in one is used.
const char environmentVariable[] = "MODUS2SIVRA_ELEMENT_LIBRARY";

// Shared input whose duplicates and gaps are deliberate: index 500 and the name "dup" occur twice,
// "byNameOnly" has no index, "Twice" has two keywords and "Empty" a blank one. The tests count
// five elements here and compare captions to tell the duplicates apart, so an edit to this text
// must be followed through their expected values.
const char smallCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="500" name="first" class="object" caption="First of 500" width="16" height="32">
        <Terminal number="1" name="in" x="8" y="0"/>
        <Terminal number="2" name="out" x="8" y="32"/>
    </Element>
    <Translate word="ModusLink" keyword="Link"/>
    <Element modusIndex="500" name="second" class="object-ka" caption="Second of 500" width="8" height="8"/>
    <Element modusIndex="501" name="dup" class="static-line" caption="First dup" width="64" height="8"/>
    <Element modusIndex="502" name="dup" class="electric-line" caption="Second dup" width="32" height="4">
        <Terminal number="1" name="node" x="-2" y="3"/>
    </Element>
    <Element name="byNameOnly" class="busExt" caption="No index" width="64" height="8"/>
    <Unrelated foo="bar"/>
    <Translate word="Twice" keyword="first"/>
    <Translate word="Twice" keyword="second"/>
    <Translate word="Empty" keyword=""/>
</SchemeElementLibrary>
)";

// Restores the element library variable when a test ends, however it ends.
class EnvironmentGuard
{
public:
    // The flag is kept beside the value because qgetenv returns an empty array both for a variable
    // that is unset and for one that is set to nothing.
    EnvironmentGuard()
        : wasSet(qEnvironmentVariableIsSet(environmentVariable))
        , saved(qgetenv(environmentVariable))
    { }
    // QVERIFY and QCOMPARE leave the test function with a return when they fail, so only a
    // destructor restores the variable on those paths too. The guard has to be created before the
    // test calls qputenv, otherwise it would save the test's own value.
    ~EnvironmentGuard()
    {
        if (wasSet)
            qputenv(environmentVariable, saved);
        else
            qunsetenv(environmentVariable);
    }

    // A copy would restore the variable a second time, at the end of its own lifetime and perhaps
    // in the middle of a test.
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    bool wasSet;
    QByteArray saved;
};

} // namespace

// Qt Test runs all slots on one object, so the members below outlive a single test and are shared
// by them all.
class tst_CSchLibrary : public QObject
{
    Q_OBJECT

private:
    // The directory and the files in it are removed when the test object is destroyed. Several
    // tests write "small.xml" here, each for itself, so none relies on another having run first.
    QTemporaryDir dir;
    // The variable as it was before the run. This pair covers the whole run, while
    // EnvironmentGuard covers a single test.
    bool environmentWasSet = false;
    QByteArray savedEnvironment;

    // Maps a row label from addBrokenRows to file content that load must refuse. Apart from the
    // fault it is named for, each catalogue is kept as plain as possible, so that a refusal points
    // to that one rule. "missing file" has no branch because brokenPath answers it without writing
    // anything.
    static QByteArray brokenContent(const QString &kind)
    {
        // The Element is never closed, so the end tag of the root arrives while Element is still
        // open.
        if (kind == QLatin1String("not well-formed"))
            return "<SchemeElementLibrary><Element name=\"a\" width=\"1\" height=\"1\">"
                   "</SchemeElementLibrary>";
        if (kind == QLatin1String("empty file"))
            return QByteArray();
        // The Element inside would be acceptable in a catalogue, which leaves the name of the root
        // as the reason for the refusal.
        if (kind == QLatin1String("wrong root"))
            return "<?xml version=\"1.0\"?><SDEDocument><Element modusIndex=\"7\" name=\"point\" "
                   "class=\"point\" width=\"8\" height=\"8\"/></SDEDocument>";
        // An index and a class do not make up for a missing name: one such element makes the whole
        // load fail.
        if (kind == QLatin1String("element without name"))
            return "<SchemeElementLibrary><Element modusIndex=\"7\" class=\"point\" width=\"8\" "
                   "height=\"8\"/></SchemeElementLibrary>";
        if (kind == QLatin1String("width not a number"))
            return "<SchemeElementLibrary><Element modusIndex=\"7\" name=\"point\" class=\"point\" "
                   "width=\"wide\" height=\"8\"/></SchemeElementLibrary>";
        if (kind == QLatin1String("index not a number"))
            return "<SchemeElementLibrary><Element modusIndex=\"seven\" name=\"point\" "
                   "class=\"point\" width=\"8\" height=\"8\"/></SchemeElementLibrary>";
        if (kind == QLatin1String("no elements"))
            return "<SchemeElementLibrary/>";
        // Tag names are matched with their letter case, so the lower-case "element" does not count
        // as an entry and the catalogue has translations but no elements.
        if (kind == QLatin1String("translations only"))
            return "<SchemeElementLibrary><Translate word=\"a\" keyword=\"b\"/>"
                   "<element name=\"lower-case tag\" width=\"8\" height=\"8\"/>"
                   "</SchemeElementLibrary>";
        // The attribute here is "index", not "modusIndex", so the element is well formed but has
        // no index. A catalogue needs at least one element with an index; smallCatalogue may hold
        // "byNameOnly" because its other elements have one.
        if (kind == QLatin1String("no element with an index"))
            return "<SchemeElementLibrary><Element index=\"7\" name=\"point\" class=\"point\" "
                   "width=\"8\" height=\"8\"/></SchemeElementLibrary>";
        // "4.5" is a number but not a whole one, and a bad terminal coordinate refuses the
        // catalogue just as a bad element size does.
        if (kind == QLatin1String("terminal not a number"))
            return "<SchemeElementLibrary><Element modusIndex=\"7\" name=\"point\" class=\"point\" "
                   "width=\"8\" height=\"8\"><Terminal number=\"1\" x=\"4\" y=\"4.5\"/></Element>"
                   "</SchemeElementLibrary>";
        // A label without a branch above ends here and gets an empty file. A new kind therefore
        // needs its own branch, or its row only repeats "empty file" and still passes.
        return QByteArray();
    }

    // Turns a row label into a path for load. Only "missing file" gets a path at which nothing has
    // been written; for the others the content is written first.
    QString brokenPath(const QString &kind)
    {
        if (kind == QLatin1String("missing file"))
            return dir.filePath(QStringLiteral("no-such-catalogue.xml"));
        // Blanks become hyphens, so "not well-formed" is stored as "not-well-formed.xml" and each
        // kind has a file of its own.
        QString name = kind;
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        return ModusTest::writeFixture(dir, name + QStringLiteral(".xml"), brokenContent(kind));
    }

    // Shared by loadFailure and environmentBroken, so that an explicit load and the constructor's
    // load through the environment are held to the same list of faults. The labels must match the
    // strings compared in brokenContent and brokenPath exactly.
    static void addBrokenRows()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind :
            {"missing file", "not well-formed", "empty file", "wrong root", "element without name",
                "width not a number", "index not a number", "terminal not a number", "no elements",
                "translations only", "no element with an index"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void defaultCatalogue();
    void defaultElements_data();
    void defaultElements();
    void unknownIndex_data();
    void unknownIndex();
    void elementByName_data();
    void elementByName();

    void loadFile();
    void terminals();
    void firstMatchWins();
    void translate_data();
    void translate();
    void loadFailure_data();
    void loadFailure();
    void loadAfterFailure();
    void hostileCatalogueIsRefused_data();
    void hostileCatalogueIsRefused();
    void badValueNamesAttribute_data();
    void badValueNamesAttribute();
    void catalogueForms_data();
    void catalogueForms();
    void malformedCatalogueNamesThePlace_data();
    void malformedCatalogueNamesThePlace();
    void clear();
    void layerWins_data();
    void layerWins();
    void layerKeepsTheRest();
    void layerFailure();

    void environmentCatalogue();
    void environmentEmptyMeansDefault();
    void environmentBroken_data();
    void environmentBroken();

    void colorFromString_data();
    void colorFromString();
    void colorFromStringSetsFlag_data();
    void colorFromStringSetsFlag();
    void colorFromStringWithoutFlag();
};

// Runs before all other slots. The old value has to be read before the variable is removed, since
// cleanupTestCase has no other source for it.
void tst_CSchLibrary::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining tests, which would otherwise have
    // no place for their files.
    QVERIFY(dir.isValid());
    // The default constructor must see the built-in catalogue.
    environmentWasSet = qEnvironmentVariableIsSet(environmentVariable);
    savedEnvironment = qgetenv(environmentVariable);
    qunsetenv(environmentVariable);
}

// Nothing is done when the variable was unset at the start: initTestCase left it unset, and each
// guard since then has put it back to that state.
void tst_CSchLibrary::cleanupTestCase()
{
    if (environmentWasSet)
        qputenv(environmentVariable, savedEnvironment);
}

void tst_CSchLibrary::defaultCatalogue()
{
    CSchLibrary library;
    QVERIFY(!library.isEmpty());
    QVERIFY(library.elementCount() > 0);
    QVERIFY2(library.errorText().isEmpty(), qPrintable(library.errorText()));
    QVERIFY(library.elementAt(0));
    // Valid positions run from 0 to elementCount() - 1. The count itself and -1 lie just outside
    // and must give null rather than an out-of-range access.
    QVERIFY(!library.elementAt(library.elementCount()));
    QVERIFY(!library.elementAt(-1));
}

// Indices the built-in catalogue must contain, each with its object class. The name is given only
// for the two rows where it matters, 7 and 24.
void tst_CSchLibrary::defaultElements_data()
{
    QTest::addColumn<int>("modusIndex");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("objectClass");

    // An empty name is not checked.
    QTest::newRow("7 point") << 7 << "point"
                             << "point";
    QTest::newRow("24 bus") << 24 << "busExt"
                            << "busExt";
    QTest::newRow("310 container") << 310 << ""
                                   << "container";
    QTest::newRow("323 container") << 323 << ""
                                   << "container";
    QTest::newRow("28 object link") << 28 << ""
                                    << "object_link";
    QTest::newRow("74 substation") << 74 << ""
                                   << "compositeTP";
    QTest::newRow("80 substation") << 80 << ""
                                   << "compositeTP";
    QTest::newRow("81 substation") << 81 << ""
                                   << "compositeTP";
}

void tst_CSchLibrary::defaultElements()
{
    QFETCH(int, modusIndex);
    QFETCH(QString, name);
    QFETCH(QString, objectClass);

    CSchLibrary library;
    const CSchLibraryElement *element = library.getElementByModusIndex(modusIndex);
    // Guards the lines below: on a null element QVERIFY returns from the test before the pointer
    // is used.
    QVERIFY(element);
    QCOMPARE(element->getObjectClass(), objectClass);
    QVERIFY(!element->name.isEmpty());
    if (!name.isEmpty())
        QCOMPARE(element->name, name);
    // The count is held apart from the list of terminals, so the two have to be kept in step by
    // whatever fills them.
    QCOMPARE(element->terminalCount, element->terminals.size());
}

// An index without an element gives null, not a substitute element. The negative row makes sure
// that -1 is treated as an ordinary miss.
void tst_CSchLibrary::unknownIndex_data()
{
    QTest::addColumn<int>("modusIndex");

    QTest::newRow("999999") << 999999;
    QTest::newRow("-1") << -1;
    QTest::newRow("9999") << 9999;
}

void tst_CSchLibrary::unknownIndex()
{
    QFETCH(int, modusIndex);

    CSchLibrary library;
    QVERIFY(!library.getElementByModusIndex(modusIndex));
}

void tst_CSchLibrary::elementByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    QTest::newRow("busExt") << "busExt" << true;
    QTest::newRow("point") << "point" << true;
    QTest::newRow("unknown name") << "noSuchElement" << false;
    // An empty name is a miss as well; it must not match the first element or one with a blank
    // field.
    QTest::newRow("empty name") << "" << false;
}

void tst_CSchLibrary::elementByName()
{
    QFETCH(QString, name);
    QFETCH(bool, found);

    CSchLibrary library;
    const CSchLibraryElement *element = library.getElementByName(name);
    // One comparison serves both kinds of row: for a name that should be missing, a non-null
    // result fails it just as a null one does for "busExt".
    QCOMPARE(element != nullptr, found);
    if (found)
        QCOMPARE(element->name, name);
}

void tst_CSchLibrary::loadFile()
{
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue);
    CSchLibrary library;
    QString error = QStringLiteral("untouched");
    QVERIFY(library.load(path, &error));
    QCOMPARE(library.sourcePath(), path);
    // Two elements with index 500, then 501, 502 and "byNameOnly" make five. The Translate entries
    // and the Unrelated tag are not counted, and the unknown tag does not make the load fail.
    QCOMPARE(library.elementCount(), 5);

    // The loaded catalogue replaces the default one.
    QVERIFY(!library.getElementByModusIndex(7));
    // The class of "byNameOnly" is "busExt", so this also shows that the look-up by name does not
    // match on the class.
    QVERIFY(!library.getElementByName(QStringLiteral("busExt")));

    const CSchLibraryElement *element = library.getElementByModusIndex(500);
    QVERIFY(element);
    QCOMPARE(element->name, QStringLiteral("first"));
    QCOMPARE(element->getObjectClass(), QStringLiteral("object"));
    QCOMPARE(element->caption, QStringLiteral("First of 500"));
    QCOMPARE(element->width, 16);
    QCOMPARE(element->height, 32);

    // An element without an index is found by name only.
    const CSchLibraryElement *byName = library.getElementByName(QStringLiteral("byNameOnly"));
    QVERIFY(byName);
    QCOMPARE(byName->getObjectClass(), QStringLiteral("busExt"));
    // A missing index must not be stored as if it were 0, or "byNameOnly" would answer here.
    QVERIFY(!library.getElementByModusIndex(0));
}

// Checks that terminals keep the order of the file and their own coordinates, then the edge cases:
// negative values, no terminals at all, and the built-in catalogue.
void tst_CSchLibrary::terminals()
{
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue);
    CSchLibrary library;
    QVERIFY(library.load(path));

    const CSchLibraryElement *element = library.getElementByModusIndex(500);
    QVERIFY(element);
    QCOMPARE(element->terminalCount, 2);
    QCOMPARE(element->terminals.size(), 2);
    QCOMPARE(element->terminals.at(0)->number, 1);
    QCOMPARE(element->terminals.at(0)->name, QStringLiteral("in"));
    QCOMPARE(element->terminals.at(0)->x, 8);
    QCOMPARE(element->terminals.at(0)->y, 0);
    QCOMPARE(element->terminals.at(1)->number, 2);
    QCOMPARE(element->terminals.at(1)->name, QStringLiteral("out"));
    QCOMPARE(element->terminals.at(1)->x, 8);
    QCOMPARE(element->terminals.at(1)->y, 32);

    const CSchLibraryElement *withNegative = library.getElementByModusIndex(502);
    QVERIFY(withNegative);
    QCOMPARE(withNegative->terminalCount, 1);
    // Terminal coordinates may be negative, so they cannot be read as unsigned or refused for
    // lying outside the element's width and height.
    QCOMPARE(withNegative->terminals.at(0)->x, -2);
    QCOMPARE(withNegative->terminals.at(0)->y, 3);

    const CSchLibraryElement *none = library.getElementByModusIndex(501);
    QVERIFY(none);
    // An element without Terminal children is valid; it has a count of 0 and an empty list.
    QCOMPARE(none->terminalCount, 0);
    QVERIFY(none->terminals.isEmpty());

    // The default point has its connection terminal.
    CSchLibrary defaults;
    const CSchLibraryElement *point = defaults.getElementByModusIndex(7);
    QVERIFY(point);
    // Only a lower bound is checked, so more terminals on the built-in point would not break the
    // test.
    QVERIFY(point->terminalCount >= 1);
}

// Duplicates are kept and do not make a load fail. Look-ups by index and by name each answer with
// the earliest entry in file order, independently of each other.
void tst_CSchLibrary::firstMatchWins()
{
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue);
    CSchLibrary library;
    QVERIFY(library.load(path));

    // Two elements with index 500: the first one answers.
    QCOMPARE(library.getElementByModusIndex(500)->name, QStringLiteral("first"));
    // "second" is still found by its own name.
    const CSchLibraryElement *second = library.getElementByName(QStringLiteral("second"));
    QVERIFY(second);
    QCOMPARE(second->caption, QStringLiteral("Second of 500"));

    // Two elements named "dup": the look-up by name finds the first; each
    // is still found by its own index.
    const CSchLibraryElement *dup = library.getElementByName(QStringLiteral("dup"));
    QVERIFY(dup);
    QCOMPARE(dup->caption, QStringLiteral("First dup"));
    // This compares pointers, not contents: both look-ups must return the same stored element.
    QCOMPARE(library.getElementByModusIndex(501), dup);
    QVERIFY(library.getElementByModusIndex(502));
    QCOMPARE(library.getElementByModusIndex(502)->caption, QStringLiteral("Second dup"));

    // The default catalogue shares one name between the two container types.
    CSchLibrary defaults;
    // 310 and 323 are both containers, and the name has to lead to 310.
    QCOMPARE(defaults.getElementByName(QStringLiteral("container")),
        defaults.getElementByModusIndex(310));
}

// A translation replaces a whole word that matches exactly. A word without an entry comes back
// unchanged, which is why several rows expect their own input.
void tst_CSchLibrary::translate_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact match") << "ModusLink"
                                 << "Link";
    QTest::newRow("letter case counts") << "moduslink"
                                        << "moduslink";
    QTest::newRow("trailing blank counts") << "ModusLink "
                                           << "ModusLink ";
    // Entries work in one direction only: "ModusLink" gives "Link", but "Link" is not turned back.
    QTest::newRow("keyword is not a word") << "Link"
                                           << "Link";
    QTest::newRow("first entry wins") << "Twice"
                                      << "first";
    // An entry with an empty keyword is still a match and gives an empty result. Treating an empty
    // keyword as "not found" would return "Empty" instead.
    QTest::newRow("empty keyword") << "Empty"
                                   << "";
    QTest::newRow("no entry") << "Page"
                              << "Page";
    QTest::newRow("empty word without entry") << ""
                                              << "";
}

void tst_CSchLibrary::translate()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);

    CSchLibrary library;
    QVERIFY(
        library.load(ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue)));
    QCOMPARE(library.getTranslate(word), expected);

    // The default catalogue translates nothing.
    CSchLibrary defaults;
    // All rows are run against the built-in catalogue too, where even "ModusLink" and "Twice" must
    // come back as they went in.
    QCOMPARE(defaults.getTranslate(word), word);
}

void tst_CSchLibrary::loadFailure_data()
{
    addBrokenRows();
}

// Starts from a library that is already filled, so the test sees whether a failed load empties it.
// Keeping the old catalogue, or part of it, would let a caller go on with data that does not
// belong to the path just asked for.
void tst_CSchLibrary::loadFailure()
{
    QFETCH(QString, kind);

    CSchLibrary library;
    QVERIFY(
        library.load(ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue)));
    QVERIFY(!library.isEmpty());

    const QString path = brokenPath(kind);
    QString error;
    QVERIFY(!library.load(path, &error));
    QVERIFY(library.isEmpty());
    QCOMPARE(library.elementCount(), 0);
    QVERIFY(!library.errorText().isEmpty());
    // The caller's string and errorText() carry the same message, so either one can be reported.
    QCOMPARE(error, library.errorText());
    QVERIFY(!library.getElementByModusIndex(500));
    // Index 7 belongs to the built-in catalogue; a failed load must not fall back to that either.
    QVERIFY(!library.getElementByModusIndex(7));
    QVERIFY(!library.getElementByName(QStringLiteral("first")));
    QVERIFY(!library.elementAt(0));
    // The translations of the previous catalogue are gone as well.
    QCOMPARE(library.getTranslate(QStringLiteral("ModusLink")), QStringLiteral("ModusLink"));

    // The error out-parameter is optional.
    QVERIFY(!library.load(path));
    QVERIFY(library.isEmpty());
    QVERIFY(!library.errorText().isEmpty());
}

// The catalogue is read under the limits of every XML input, and a file
// larger than maxInputSize is refused before it is read.
void tst_CSchLibrary::hostileCatalogueIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A cell must have exactly the type of its column, so the rows write qint64(0) instead of a
    // plain 0. Zero means that the row keeps the library's default limit.
    QTest::addColumn<qint64>("maxInputSize");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("entity bomb") << ModusTest::readFile(
        QStringLiteral(FIXTURES_DIR "/entity-bomb.xsde"))
                                 << qint64(0) << "expand to more than 1000000 characters";
    QTest::newRow("element name of 5000 characters")
        << QByteArray("<SchemeElementLibrary>\n<") + QByteArray(5000, 'E')
            + "/></SchemeElementLibrary>"
        << qint64(0) << "An element name longer than 4096 characters at line 2, column 0";
    // The limit is set one byte below the file's own size, and the message must state both
    // numbers. They are taken from the array, so the row stays right when smallCatalogue changes.
    const QByteArray small(smallCatalogue);
    QTest::newRow("one byte over the size limit")
        << small << qint64(small.size() - 1)
        << QStringLiteral("is %1 bytes, more than the input-size limit of %2 bytes")
               .arg(small.size())
               .arg(small.size() - 1);
}

void tst_CSchLibrary::hostileCatalogueIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxInputSize);
    QFETCH(QString, errorPart);

    CSchLibrary library;
    // Checked on the new library before the row changes it, since the rows with 0 rely on this
    // default.
    QCOMPARE(library.maxInputSize, CXmlLimits::defaultMaxInputSize);
    if (maxInputSize > 0)
        library.maxInputSize = maxInputSize;
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("hostile.xml"), bytes);
    QString error;
    QVERIFY(!library.load(path, &error));
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    QVERIFY(library.isEmpty());
    if (maxInputSize > 0) {
        // The limit is inclusive. The same file that was refused at size - 1 loads at exactly its
        // size, and the library is usable again after the refusal.
        library.maxInputSize = bytes.size();
        QVERIFY2(library.load(path, &error), qPrintable(error));
        QVERIFY(!library.isEmpty());
    }
}

// A failure is not final: the same object can load another file and then return to the built-in
// catalogue, and each load replaces what was there before.
void tst_CSchLibrary::loadAfterFailure()
{
    CSchLibrary library;
    QVERIFY(!library.load(brokenPath(QStringLiteral("wrong root"))));
    QVERIFY(library.isEmpty());

    QVERIFY(
        library.load(ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue)));
    QCOMPARE(library.elementCount(), 5);
    QVERIFY(library.getElementByModusIndex(500));

    QVERIFY(library.loadDefault());
    QVERIFY(library.getElementByModusIndex(7));
    QVERIFY(!library.getElementByModusIndex(500));
}

void tst_CSchLibrary::badValueNamesAttribute_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("reason");

    QTest::newRow("width missing") << QByteArray("<Element name=\"point\" height=\"8\"/>")
                                   << "element \"point\" at line 2: attribute \"width\" is missing";
    QTest::newRow("height not a number")
        << QByteArray("<Element name=\"point\" width=\"8\" height=\"tall\"/>")
        << "element \"point\" at line 2: attribute \"height\" is \"tall\", not a whole number";
    // An attribute that is present but empty is reported as not a whole number, not as missing.
    // Leaving "modusIndex" out is allowed, as in the other rows; leaving it empty is not.
    QTest::newRow("index empty")
        << QByteArray("<Element name=\"bus\" modusIndex=\"\" width=\"8\" height=\"8\"/>")
        << "element \"bus\" at line 2: attribute \"modusIndex\" is \"\", not a whole number";
    QTest::newRow("terminal y missing")
        << QByteArray("<Element name=\"point\" width=\"8\" height=\"8\">\n"
                      "<Terminal number=\"1\" x=\"4\" y=\"4\"/>\n<Terminal number=\"2\" x=\"4\"/>"
                      "</Element>")
        << "element \"point\" at line 2: attribute \"y\" of the terminal at line 4 is missing";
    QTest::newRow("terminal x not a number")
        << QByteArray("<Element name=\"point\" width=\"8\" height=\"8\">\n"
                      "<Terminal number=\"1\" x=\"4.5\" y=\"4\"/></Element>")
        << "element \"point\" at line 2: attribute \"x\" of the terminal at line 3 is \"4.5\", "
           "not a whole number";
    // The first bad value of an element is the one reported.
    QTest::newRow("first of two") << QByteArray("<Element name=\"point\" width=\"w\"/>")
                                  << "element \"point\" at line 2: attribute \"width\" is \"w\"";
}

// The reason names the element, the attribute, and whether its value is
// missing or not a whole number.
void tst_CSchLibrary::badValueNamesAttribute()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, reason);

    const QString path = ModusTest::writeFixture(dir, QStringLiteral("bad-value.xml"),
        "<SchemeElementLibrary>\n" + element + "\n</SchemeElementLibrary>\n");
    CSchLibrary library;
    QString error;
    QVERIFY(!library.load(path, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Element library %1 is not usable: ").arg(path)),
        qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A catalogue is read in the encoding it declares or its byte order mark
// gives, with the entities its document type declares, and by the part of
// its names after a namespace prefix.
void tst_CSchLibrary::catalogueForms_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // One catalogue for all rows, with Cyrillic text in a caption, a terminal name and a
    // translated word, so a wrong decoding shows up in each of these places. "%1" is the caption,
    // which the entity row fills in differently.
    const QString body = QStringLiteral(
        "<SchemeElementLibrary>\n"
        "<Element modusIndex=\"13\" name=\"breaker\" class=\"object-ka\" caption=\"%1\" "
        "width=\"16\" height=\"32\"><Terminal number=\"1\" name=\"вход\" x=\"8\" y=\"0\"/>"
        "</Element>\n"
        "<Translate word=\"Ссылка\" keyword=\"Link\"/>\n"
        "</SchemeElementLibrary>\n");
    const QString caption = QStringLiteral("Выключатель «ВВ»");
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n");

    // No byte order mark here, so the declaration alone tells the reader how to decode the bytes.
    QTest::newRow("Windows-1251 with its declaration")
        << QTextCodec::codecForName("Windows-1251")
               ->fromUnicode(declared.arg(QStringLiteral("windows-1251")) + body.arg(caption));
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + body.arg(caption).toUtf8();
    QTest::newRow("UTF-16 with a byte order mark")
        << QTextCodec::codecForName("UTF-16LE")
               ->fromUnicode(QChar(QChar::ByteOrderMark) + declared.arg(QStringLiteral("UTF-16"))
                   + body.arg(caption));
    // The caption is spelt with references but must read the same as in the other rows: 171 and
    // 187 are the two quotation marks, and hexadecimal 412 equals decimal 1042, so both forms give
    // the same Cyrillic letter.
    QTest::newRow("entity of the document type")
        << (QStringLiteral("<!DOCTYPE SchemeElementLibrary [\n"
                           "<!ENTITY breaker \"Выключатель\">\n]>\n")
               + body.arg(QStringLiteral("&breaker; &#171;&#x412;&#1042;&#187;")))
               .toUtf8();
    // One comment stands before the root, while a second one and a CDATA section stand inside the
    // Element. None of them may disturb the entries or end up in their values.
    QString commented = QStringLiteral("<!-- our elements -->\n") + body.arg(caption);
    commented.replace(
        QStringLiteral("</Element>"), QStringLiteral("<!-- in --><![CDATA[ignored]]></Element>"));
    QTest::newRow("CDATA and comments around the entries") << commented.toUtf8();
    QString prefixed = body.arg(caption);
    // The order of these replacements matters. The opening root tag is changed first and then no
    // longer ends in "SchemeElementLibrary>", so the second replacement reaches the closing tag
    // only. Terminal, Translate and the remaining attributes stay without a prefix, which makes
    // the row a mixture of both forms.
    prefixed
        .replace(QStringLiteral("<SchemeElementLibrary>"),
            QStringLiteral("<l:SchemeElementLibrary xmlns:l=\"urn:elements\">"))
        .replace(
            QStringLiteral("SchemeElementLibrary>\n"), QStringLiteral("l:SchemeElementLibrary>\n"))
        .replace(QStringLiteral("<Element "), QStringLiteral("<l:Element "))
        .replace(QStringLiteral("</Element>"), QStringLiteral("</l:Element>"))
        .replace(QStringLiteral(" caption="), QStringLiteral(" l:caption="));
    QTest::newRow("names after a namespace prefix") << prefixed.toUtf8();
}

// Whatever the form of the input, the result must be the same single element and translation, so
// the expected values are written once here and not per row.
void tst_CSchLibrary::catalogueForms()
{
    QFETCH(QByteArray, bytes);

    const QString path = ModusTest::writeFixture(dir, QStringLiteral("encoded.xml"), bytes);
    CSchLibrary library;
    QString error;
    QVERIFY2(library.load(path, &error), qPrintable(error));
    QCOMPARE(library.elementCount(), 1);
    const CSchLibraryElement *element = library.getElementByModusIndex(13);
    QVERIFY(element);
    QCOMPARE(element->name, QStringLiteral("breaker"));
    QCOMPARE(element->caption, QStringLiteral("Выключатель «ВВ»"));
    QCOMPARE(element->terminalCount, 1);
    QCOMPARE(element->terminals.at(0)->name, QStringLiteral("вход"));
    QCOMPARE(library.getTranslate(QStringLiteral("Ссылка")), QStringLiteral("Link"));
}

// A catalogue that is not well-formed, or whose values are bad, is refused
// with the line (and for XML faults the column) of the fault, counted over
// declarations, comments and the document type.
void tst_CSchLibrary::malformedCatalogueNamesThePlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("end tag of another element")
        << QByteArray("<?xml version=\"1.0\"?>\n<SchemeElementLibrary>\n"
                      "<Element name=\"a\" width=\"1\" height=\"1\">\n</SchemeElementLibrary>\n")
        << "mismatched tag at line 4, column 2";
    QTest::newRow("cut short") << QByteArray(
        "<SchemeElementLibrary>\n<Element name=\"a\" width=\"1\" height=\"1\"/>\n")
                               << "The document ends too early at line 3, column 0";
    // The place given is the start of the tag that holds the reference, not the reference itself.
    // The missing width and height of this element play no part, because the XML fault is reported
    // first.
    QTest::newRow("undeclared entity") << QByteArray(
        "<SchemeElementLibrary>\n<Element name=\"a\" caption=\"&nope;\"/>\n"
        "</SchemeElementLibrary>") << "undefined entity at line 2, column 0";
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The text before it on that
    // line, up to and including the opening quote of the name, is 15 characters long, hence column
    // 15.
    QTest::newRow("invalid byte in the declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SchemeElementLibrary>\n"
                      "<Element name=\"\xC3\x28\" width=\"1\" height=\"1\"/>\n"
                      "</SchemeElementLibrary>")
        << "Byte 0xC3 is not valid in the encoding UTF-8 at line 3, column 15";
    QTest::newRow("bad value after a document type over several lines")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE SchemeElementLibrary [\n"
                      "<!ENTITY n \"point\">\n]>\n<!-- one\ntwo -->\n<SchemeElementLibrary>\n"
                      "<Element name=\"&n;\"\n width=\"8\" height=\"x\"/>\n"
                      "</SchemeElementLibrary>")
        << "element \"point\" at line 9: attribute \"height\" is \"x\", not a whole number";
}

void tst_CSchLibrary::malformedCatalogueNamesThePlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    const QString path = ModusTest::writeFixture(dir, QStringLiteral("malformed.xml"), bytes);
    CSchLibrary library;
    QString error;
    QVERIFY(!library.load(path, &error));
    // Elements read before the fault, as in the "cut short" row, must not remain in the library.
    QVERIFY(library.isEmpty());
    QVERIFY2(error.startsWith(QStringLiteral("Element library %1 is not usable: ").arg(path)),
        qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// Clearing drops elements and translations alike and does not bring the built-in catalogue back.
void tst_CSchLibrary::clear()
{
    CSchLibrary library;
    QVERIFY(
        library.load(ModusTest::writeFixture(dir, QStringLiteral("small.xml"), smallCatalogue)));
    library.clear();
    QVERIFY(library.isEmpty());
    QVERIFY(!library.getElementByModusIndex(500));
    QVERIFY(!library.getElementByName(QStringLiteral("dup")));
    QCOMPARE(library.getTranslate(QStringLiteral("ModusLink")), QStringLiteral("ModusLink"));
    // A second clear is harmless.
    library.clear();
    QVERIFY(library.isEmpty());
}

// The small catalogue layered over the built-in one: by index and by name
// its first entries take over; by name also for an index the built-in
// catalogue gives another name.
void tst_CSchLibrary::layerWins_data()
{
    QTest::addColumn<int>("modusIndex"); // -1: look up by name
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedCaption");
    QTest::newRow("new index, first of two") << 500 << QString() << "First of 500";
    QTest::newRow("new index sharing a name") << 502 << QString() << "Second dup";
    QTest::newRow("by name, first of two") << -1 << "dup"
                                           << "First dup";
    QTest::newRow("by name over the built-in busExt") << -1 << "busExt"
                                                      << "No index";
    // The layer's element for 13 is named "my_breaker", so the layer takes over an index even when
    // its name for that index is a new one.
    QTest::newRow("by index over the built-in 13") << 13 << QString() << "Layered breaker";
    // The other side of layering: an index that the layer does not mention is still answered by
    // the built-in catalogue.
    QTest::newRow("built-in index not in the layer") << 14 << QString() << "Disconnector";
}

void tst_CSchLibrary::layerWins()
{
    QFETCH(int, modusIndex);
    QFETCH(QString, name);
    QFETCH(QString, expectedCaption);
    // Two edits prepare the overlap with the built-in catalogue: the element without an index
    // takes the name "busExt", and the Unrelated tag makes room for an element with index 13. If
    // either search text no longer occurs in smallCatalogue, replace changes nothing and the
    // matching row fails.
    const QByteArray layered
        = QByteArray(smallCatalogue)
              .replace("name=\"byNameOnly\"", "name=\"busExt\"")
              .replace("<Unrelated foo=\"bar\"/>",
                  "<Element modusIndex=\"13\" name=\"my_breaker\" class=\"object-ka\" "
                  "caption=\"Layered breaker\" width=\"16\" height=\"32\"/>");
    CSchLibrary library;
    QVERIFY(
        library.loadAdditional(ModusTest::writeFixture(dir, QStringLiteral("layer.xml"), layered)));
    const CSchLibraryElement *element = modusIndex >= 0 ? library.getElementByModusIndex(modusIndex)
                                                        : library.getElementByName(name);
    QVERIFY(element);
    QCOMPARE(element->caption, expectedCaption);
}

// Layering adds to the library without taking anything away, unlike load, which replaces
// everything.
void tst_CSchLibrary::layerKeepsTheRest()
{
    CSchLibrary builtIn;
    CSchLibrary library;
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("layer.xml"), smallCatalogue);
    QVERIFY(library.loadAdditional(path));
    QVERIFY(library.errorText().isEmpty());
    QCOMPARE(library.additionalSources(), QStringList {path});
    // The main source stays the built-in path; a layer is listed only among the additional
    // sources.
    QCOMPARE(library.sourcePath(), CSchLibrary::defaultCataloguePath());
    // Every element of both files, the built-in ones still found by index.
    QCOMPARE(library.elementCount(), builtIn.elementCount() + 5);
    QCOMPARE(library.getElementByModusIndex(7)->name, QStringLiteral("point"));
    QCOMPARE(library.getTranslate(QStringLiteral("ModusLink")), QStringLiteral("Link"));
    // A new load forgets the layer.
    QVERIFY(library.loadDefault());
    QVERIFY(library.additionalSources().isEmpty());
    QVERIFY(!library.getElementByModusIndex(500));
}

// A layer that cannot be read also takes the built-in elements with it. Going on without the layer
// would quietly give results that lack the caller's own elements.
void tst_CSchLibrary::layerFailure()
{
    CSchLibrary library;
    QString error;
    QVERIFY(!library.loadAdditional(dir.filePath(QStringLiteral("missing.xml")), &error));
    QVERIFY2(error.contains(QStringLiteral("missing.xml")), qPrintable(error));
    QCOMPARE(library.errorText(), error);
    // Like a failed load: nothing left to convert with.
    QVERIFY(library.isEmpty());
    QVERIFY(!library.getElementByModusIndex(7));
}

void tst_CSchLibrary::environmentCatalogue()
{
    const QString path
        = ModusTest::writeFixture(dir, QStringLiteral("environment.xml"), smallCatalogue);
    EnvironmentGuard guard;
    // encodeName turns the path into the bytes that the platform uses for file names, which is the
    // form an environment variable holds.
    qputenv(environmentVariable, QFile::encodeName(path));

    // The variable is read in the constructor, so it has to be set before this line; setting it
    // later would leave this library with the built-in catalogue.
    CSchLibrary library;
    QVERIFY2(library.errorText().isEmpty(), qPrintable(library.errorText()));
    QCOMPARE(library.sourcePath(), path);
    QCOMPARE(library.elementCount(), 5);
    QVERIFY(library.getElementByModusIndex(500));
    QVERIFY(!library.getElementByModusIndex(7));
    QCOMPARE(library.getTranslate(QStringLiteral("ModusLink")), QStringLiteral("Link"));
}

// An empty value is treated like an unset variable, not like a path that fails to open.
void tst_CSchLibrary::environmentEmptyMeansDefault()
{
    EnvironmentGuard guard;
    qputenv(environmentVariable, QByteArray());

    CSchLibrary library;
    QVERIFY(!library.isEmpty());
    QVERIFY(library.getElementByModusIndex(7));
}

void tst_CSchLibrary::environmentBroken_data()
{
    addBrokenRows();
}

// A constructor cannot return a failure, so the state has to show it: the library is empty and
// errorText() is filled. Callers must check one of the two before using a default-constructed
// library.
void tst_CSchLibrary::environmentBroken()
{
    QFETCH(QString, kind);

    const QString path = brokenPath(kind);
    EnvironmentGuard guard;
    qputenv(environmentVariable, QFile::encodeName(path));

    CSchLibrary library;
    QVERIFY(library.isEmpty());
    QCOMPARE(library.elementCount(), 0);
    QVERIFY(!library.errorText().isEmpty());
    // No fall-back to the built-in catalogue.
    QVERIFY(!library.getElementByModusIndex(7));
    QVERIFY(!library.getElementByName(QStringLiteral("busExt")));
}

void tst_CSchLibrary::colorFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("alpha");

    QTest::newRow("rgb") << "rgb(1,2,3)" << 1 << 2 << 3 << 255;
    QTest::newRow("rgb with blanks") << "rgb( 1 , 2 , 3 )" << 1 << 2 << 3 << 255;
    QTest::newRow("rgb limits") << "rgb(255,0,255)" << 255 << 0 << 255 << 255;
    // A short form doubles each digit: "a" becomes 0xaa, "b" 0xbb and "c" 0xcc.
    QTest::newRow("short hex") << "#abc" << 0xaa << 0xbb << 0xcc << 255;
    QTest::newRow("long hex") << "#A0B0C0" << 0xa0 << 0xb0 << 0xc0 << 255;
    QTest::newRow("name") << "red" << 255 << 0 << 0 << 255;
    QTest::newRow("svg name") << "navy" << 0 << 0 << 128 << 255;
    // Only the alpha of "transparent" matters; -1 skips the components.
    QTest::newRow("transparent") << "transparent" << -1 << -1 << -1 << 0;
}

void tst_CSchLibrary::colorFromString()
{
    QFETCH(QString, text);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(int, alpha);

    // A good text must leave the flag false, which is what separates success from the cases in
    // colorFromStringSetsFlag.
    bool flag = false;
    const QColor colour = CSvgColorPaintingProperties::GetColorFromString(text, &flag);
    QVERIFY(!flag);
    QVERIFY(colour.isValid());
    QCOMPARE(colour.alpha(), alpha);
    if (red >= 0) {
        QCOMPARE(colour.red(), red);
        QCOMPARE(colour.green(), green);
        QCOMPARE(colour.blue(), blue);
    }
}

// Near misses of accepted forms: 256 is one above the largest component, "#abcd" has a digit count
// between the short and the long form, and "rgb(1,2)" lacks its third component.
void tst_CSchLibrary::colorFromStringSetsFlag_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("component above 255") << "rgb(256,0,0)";
    QTest::newRow("four hex digits") << "#abcd";
    QTest::newRow("unknown name") << "notacolour";
    QTest::newRow("two components") << "rgb(1,2)";
}

void tst_CSchLibrary::colorFromStringSetsFlag()
{
    QFETCH(QString, text);

    // Starts as false, so that a true value afterwards can only come from the call.
    bool flag = false;
    CSvgColorPaintingProperties::GetColorFromString(text, &flag);
    QVERIFY(flag);
}

void tst_CSchLibrary::colorFromStringWithoutFlag()
{
    // The flag is optional; a bad text without one must not crash.
    const QColor bad
        = CSvgColorPaintingProperties::GetColorFromString(QStringLiteral("bad"), nullptr);
    // Without a flag the invalid colour is the only sign of a failure, so callers that pass null
    // have to test isValid().
    QVERIFY(!bad.isValid());
    const QColor good
        = CSvgColorPaintingProperties::GetColorFromString(QStringLiteral("#010203"), nullptr);
    QCOMPARE(good, QColor(1, 2, 3));
}

QTEST_GUILESS_MAIN(tst_CSchLibrary)
#include "tst_CSchLibrary.moc"
