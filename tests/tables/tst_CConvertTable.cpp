/*
 * Checks how a table element is read into memory and written out again, covering box, extent,
 * page, colours, grid of cells, links and notes about bad input. Most tests feed a small XML text
 * through a fixture, which parses it, fills the converter's table list, serializes that list into
 * a new scheme element and hands back the output for inspection. Reading must come before writing,
 * because writing works on the list that reading has filled. Both steps share the converter's run
 * state, such as the extent and page index, and its diagnostics. The last test runs a whole
 * document through the full conversion instead.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertDiagnostika.h"
#include "CConvertTable.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A converter with a table type and one Modus table element at a time.
struct Fixture
{
    // The type takes the address of the converter, so the converter must be constructed first.
    // Members are built in the order they are declared, which makes the position of converter
    // before type part of this constructor's correctness.
    explicit Fixture(const QByteArray &typeAttributes = QByteArray())
        : type(new CConvertType(&converter))
    {
        type->fill(ModusTest::typeElement(313, typeAttributes));
    }

    // The body of a destructor runs before any member is destroyed, so the type is cleared while
    // the converter and the parsed documents still exist.
    ~Fixture() { type->clear(); }

    // Reads `xml` as one table; the element keeps its line numbers.
    Modus_Table_struct *read(const QByteArray &xml)
    {
        // Each text gets its own document, kept until the fixture ends. Holding them through
        // unique_ptr leaves a document at the same address when the vector grows, so earlier ones
        // are not moved by a later read.
        documents.push_back(std::make_unique<CXmlDocument>());
        converter.table->fill(ModusTest::parseInto(*documents.back(), xml), type.get());
        // Gives the newest table in the list, or null when the list is empty. If a fill added
        // nothing to a list that already had tables, this would be an older one, so tests that
        // care use a fresh fixture or look at the list itself.
        return converter.table->tables.isEmpty() ? nullptr : converter.table->tables.last();
    }

    // Writes all tables and returns the element they were written into.
    CXmlElement write()
    {
        // Every call makes a new scheme element and writes the complete list into it, so tables
        // read earlier appear again in a later write. The element belongs to the output document
        // of this fixture, which therefore has to outlive it.
        CXmlElement scheme = output.createElement(QStringLiteral("Sivra_Scheme"));
        output.appendChild(scheme);
        converter.table->serialize(output, scheme);
        return scheme;
    }

    // Returns the first Object of the scheme, which is the table just read only if the fixture
    // held none before. Tests with several tables call read and write themselves. The result is a
    // null element when nothing was written.
    CXmlElement writeOne(const QByteArray &xml)
    {
        read(xml);
        return write().firstChildElement(QStringLiteral("Object"));
    }

    CSchModusConverter converter;
    // Keep this after converter: members are destroyed in reverse order, so the type goes away
    // while the converter it was given is still alive.
    std::unique_ptr<CConvertType> type;
    std::vector<std::unique_ptr<CXmlDocument>> documents;
    CXmlDocument output;
};

// Keyword translations added to a copy of the default catalogue.
const char translations[] = "<Translate word=\"Fon\" keyword=\"white\"/>\n"
                            "<Translate word=\"Verweis\" keyword=\"Link\"/>\n"
                            "<Translate word=\"Seite\" keyword=\"Page\"/>\n";

// A grid of `columns` "Collumn" elements of `rows` cells each; the cell in
// column c and row r has sTag "c.r".
QByteArray grid(int rows, int columns, const QByteArray &lines, const QByteArray &collCount)
{
    // The two counts are passed as text and are independent of the cells really produced. That
    // lets a test declare too few, too many, negative or non-numeric counts, for example grid(3,
    // 1, "2", "2") has three cells but claims four.
    QByteArray xml = "<SDE sTag=\"9\" points=\"0 0,10 10\"><Lines linesCount=\"" + lines
        + "\"/><Collumns collCount=\"" + collCount + "\">";
    for (int c = 0; c < columns; ++c) {
        xml += "<Collumn><Cells>";
        // The tag records where the cell stood in the input, so the output shows how cells were
        // regrouped. With two columns and two rows the tags run 0.0, 0.1, 1.0, 1.1.
        for (int r = 0; r < rows; ++r)
            xml += "<cell sTag=\"" + QByteArray::number(c) + "." + QByteArray::number(r) + "\"/>";
        xml += "</Cells></Collumn>";
    }
    return xml + "</Collumns></SDE>";
}

// For the output tree written in memory and for a document read back.
template<typename Element> QStringList cellIds(const Element &object)
{
    // Produces one string per Column element, with the cell ids separated by blanks. A Column
    // without cells would still add an empty string, so an expected empty list means that no
    // Column element was written at all.
    QStringList columns;
    for (Element column = object.firstChildElement(QStringLiteral("Column")); !column.isNull();
         column = column.nextSiblingElement(QStringLiteral("Column"))) {
        QStringList cells;
        for (Element cell = column.firstChildElement(QStringLiteral("cell")); !cell.isNull();
             cell = cell.nextSiblingElement(QStringLiteral("cell")))
            cells << cell.attribute(QStringLiteral("id"));
        columns << cells.join(QLatin1Char(' '));
    }
    return columns;
}

} // namespace

// Qt Test runs the private slots as tests, and calls a slot ending in _data before its partner to
// supply the rows. Each test builds its own fixture or conversion, so none depends on the results
// of another.
class tst_CConvertTable : public QObject
{
    Q_OBJECT

private slots:
    void box_data();
    void box();
    void incorrectPointsReported();
    void extentRaised();
    void page_data();
    void page();
    void tableAttributes();
    void backgroundTranslatedNotConverted();
    void lineStyle_data();
    void lineStyle();
    void cellLayout();
    void cellCountMismatch_data();
    void cellCountMismatch();
    void hugeCounts();
    void cellDefaults_data();
    void cellDefaults();
    void cellAttributes();
    void startLinks_data();
    void startLinks();
    void translatedStartLink();
    void noTables();
    void clear();
    void convertedScheme();
};

void tst_CConvertTable::box_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QString>("box"); // x y width height as written
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("notes");

    // Coordinates are multiplied by 8 on output: 10 20 becomes 80 160. Width and height are the
    // differences between the first two points, here (30 - 10) * 8 = 160 and (40 - 20) * 8 = 160.
    QTest::newRow("two points") << QByteArray("10 20,30 40") << "80 160 160 160"
                                << "80 160,240 320" << 0;
    // Scaling comes before the cut to whole numbers: 3.7 * 8 = 29.6 is written as 29, and the
    // width 29.6 - 12 = 17.6 as 17. Cutting first would give 3 * 8 = 24.
    QTest::newRow("fractions truncated") << QByteArray("1.5 2.5,3.7 4.9") << "12 20 17 19"
                                         << "12 20,29 39" << 0;
    QTest::newRow("three points, box from the first two")
        << QByteArray("0 0,5 5,100 100") << "0 0 40 40"
        << "0 0,40 40,800 800" << 0;
    // A box needs two valid points. With one, the box stays all zero, yet the point itself is
    // still written.
    QTest::newRow("one point") << QByteArray("10 20") << "0 0 0 0"
                               << "80 160" << 0;
    QTest::newRow("absent") << QByteArray() << "0 0 0 0"
                            << "" << 0;
    // A skipped point leaves no gap, so the box is taken from the first two points that survive.
    // Each skipped part adds one note.
    QTest::newRow("bad point skipped") << QByteArray("10 20,bad,30 40") << "80 160 160 160"
                                       << "80 160,240 320" << 1;
    QTest::newRow("three numbers skipped") << QByteArray("10 20 5,30 40") << "0 0 0 0"
                                           << "240 320" << 1;
    // The separator is exactly one blank. Two blanks make the part unusable, so the box starts at
    // the second point: 30 * 8 = 240 and 40 * 8 = 320.
    QTest::newRow("two blanks skipped") << QByteArray("10  20,30 40,50 60") << "240 320 160 160"
                                        << "240 320,400 480" << 1;
    // Only the shape of a part is checked, not its content. Two words separated by one blank count
    // as a point, and text that is no number becomes 0 without a note.
    QTest::newRow("not numbers read as 0") << QByteArray("a b,30 40") << "0 0 240 320"
                                           << "0 0,240 320" << 0;
    // The comma leaves an empty last part, which is reported like any other bad point although the
    // box is unaffected.
    QTest::newRow("trailing comma") << QByteArray("10 20,30 40,") << "80 160 160 160"
                                    << "80 160,240 320" << 1;
    // 1e60 does not fit into a float and is read as 0, again without a note. The second point then
    // gives 1 * 8 = 8.
    QTest::newRow("overflowing numbers") << QByteArray("1e60 1e60,1 1") << "0 0 8 8"
                                         << "0 0,8 8" << 0;
    // These values fit into a float even after scaling, 8e37 and -8e37, but not into an int. The
    // written numbers stop at the limits of int, and so does the width of -1.6e38.
    QTest::newRow("huge box") << QByteArray("1e37 0,-1e37 0") << "2147483647 0 -2147483648 0"
                              << "2147483647 0,-2147483648 0" << 0;
}

void tst_CConvertTable::box()
{
    QFETCH(QByteArray, points);
    QFETCH(QString, box);
    QFETCH(QString, written);
    QFETCH(int, notes);

    Fixture fixture;
    // A null byte array stands for a missing attribute, which is different from an attribute with
    // empty text. The row "absent" relies on this.
    const QByteArray attribute = points.isNull() ? QByteArray() : " points=\"" + points + "\"";
    const CXmlElement object = fixture.writeOne("<SDE sTag=\"5\"" + attribute + "/>");
    QVERIFY(!object.isNull());
    const QString actual
        = QStringList {object.attribute(QStringLiteral("x")), object.attribute(QStringLiteral("y")),
            object.attribute(QStringLiteral("width")), object.attribute(QStringLiteral("height"))}
              .join(QLatin1Char(' '));
    QCOMPARE(actual, box);
    const CXmlElement view = object.firstChildElement(QStringLiteral("Property_View"));
    // Checked separately because attribute() also returns an empty string for a missing attribute,
    // so the comparison below could not tell the two cases apart.
    QVERIFY(view.hasAttribute(QStringLiteral("points")));
    QCOMPARE(view.attribute(QStringLiteral("points")), written);
    QCOMPARE(fixture.converter.diagnostika->getNumberOfErrors(), notes);
}

void tst_CConvertTable::incorrectPointsReported()
{
    Fixture fixture;
    Modus_Table_struct *table = fixture.read("<?xml version=\"1.0\"?>\n\n"
                                             "<SDE sTag=\"5\" points=\"1,2 3 4,5 6,7 8\"/>");
    QVERIFY(table);
    QCOMPARE(table->lineNumber, 3);
    const QString note = QStringLiteral("Incorrect \"points\" at line: 3");
    // The table collects its notes in one string without a separator, while the diagnostics list
    // keeps them as two entries. The key of an entry is the line number.
    QCOMPARE(table->errors, note + note);
    QCOMPARE(table->points.size(), 2);
    QCOMPARE(ModusTest::errorMessages(*fixture.converter.diagnostika), (QStringList {note, note}));
    QCOMPARE(fixture.converter.diagnostika->getErrorByIndex(0)->key, 3);
    QCOMPARE(fixture.converter.diagnostika->getErrorByIndex(0)->level, 1);
}

void tst_CConvertTable::extentRaised()
{
    Fixture fixture;
    // One limit lies below the table's far corner and one above it. The corner is at 30 * 8 = 240
    // and 40 * 8 = 320, so maxX rises from 100 to 240 while maxY stays at 500: the extent is
    // raised, never lowered.
    fixture.converter.run()->extent.maxX = 100;
    fixture.converter.run()->extent.maxY = 500;
    fixture.read("<SDE points=\"10 20,30 40\"/>");
    QCOMPARE(fixture.converter.run()->extent.maxX, 240.0f);
    QCOMPARE(fixture.converter.run()->extent.maxY, 500.0f);

    // Writing raises the extent of the scheme being written again.
    fixture.converter.run()->extent.maxX = -1e15f;
    fixture.converter.run()->extent.maxY = -1e15f;
    // With both limits reset to a very low value, 240 and 320 can only come from the stored table,
    // since nothing is read again here.
    fixture.write();
    QCOMPARE(fixture.converter.run()->extent.maxX, 240.0f);
    QCOMPARE(fixture.converter.run()->extent.maxY, 320.0f);

    // A table without a box leaves the reading extent alone.
    fixture.converter.run()->extent.maxX = -1e15f;
    fixture.read("<SDE points=\"10 20\"/>");
    QCOMPARE(fixture.converter.run()->extent.maxX, -1e15f);
}

void tst_CConvertTable::page_data()
{
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<QString>("page");

    // The first page is index 0 and is expressed by leaving the attribute out, so the test below
    // checks its absence as well as its value.
    QTest::newRow("first page") << 0 << QString();
    QTest::newRow("second page") << 1 << "1";
    QTest::newRow("third page") << 2 << "2";
}

void tst_CConvertTable::page()
{
    QFETCH(int, pageIndex);
    QFETCH(QString, page);

    Fixture fixture;
    // The page comes from the run state and not from the table element, so it has to be set before
    // the table is read and written.
    fixture.converter.run()->pageIndex = pageIndex;
    const CXmlElement view
        = fixture.writeOne("<SDE sTag=\"5\"/>").firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view.hasAttribute(QStringLiteral("page")), !page.isEmpty());
    QCOMPARE(view.attribute(QStringLiteral("page")), page);
}

void tst_CConvertTable::tableAttributes()
{
    // The type says 4 and the table says 2. The table's own value must win, and the second fixture
    // below shows the type's value used when the table has none.
    Fixture fixture(" detLev=\"4\"");
    const CXmlElement object = fixture.writeOne(
        "<SDE sTag=\"17\" detLev=\"2\"><Tech RTID=\"9001\"/><Lines linesCount=\"0\"/>"
        "<Collumns collCount=\"0\"/></SDE>");
    QCOMPARE(object.attribute(QStringLiteral("id")), QStringLiteral("17"));
    QCOMPARE(object.attribute(QStringLiteral("lib-element")), QStringLiteral("table"));
    QCOMPARE(object.attribute(QStringLiteral("lib-item-class")), QStringLiteral("table"));

    const CXmlElement view = object.firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view.attribute(QStringLiteral("detail-level")), QStringLiteral("2"));
    QCOMPARE(view.attribute(QStringLiteral("num-columns")), QStringLiteral("0"));
    QCOMPARE(view.attribute(QStringLiteral("num-rows")), QStringLiteral("0"));
    const CXmlElement tech = view.nextSiblingElement();
    QCOMPARE(tech.tagName(), QStringLiteral("Property_Tech"));
    QCOMPARE(tech.attribute(QStringLiteral("RTID")), QStringLiteral("9001"));
    QVERIFY(object.firstChildElement(QStringLiteral("Column")).isNull());

    // Defaults: the type's detail level, every view attribute but "page"
    // written even when empty, no "RTID" without "Tech", "id" always.
    Fixture defaults(" detLev=\"4\"");
    const CXmlElement bare = defaults.writeOne("<SDE/>");
    QVERIFY(bare.hasAttribute(QStringLiteral("id")));
    QCOMPARE(bare.attribute(QStringLiteral("id")), QString());
    const CXmlElement bareView = bare.firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(bareView.attribute(QStringLiteral("detail-level")), QStringLiteral("4"));
    for (const char *name :
        {"num-columns", "num-rows", "line-color", "background-color", "line-width", "points"}) {
        QVERIFY2(bareView.hasAttribute(QString::fromLatin1(name)), name);
        QCOMPARE(bareView.attribute(QString::fromLatin1(name)), QString());
    }
    // Six names from the loop plus detail-level make seven. The exact count also proves that no
    // page attribute is present on the first page.
    QCOMPARE(bareView.attributeCount(), 7);
    const CXmlElement bareTech = bare.firstChildElement(QStringLiteral("Property_Tech"));
    QVERIFY(!bareTech.isNull());
    QCOMPARE(bareTech.attributeCount(), 0);
}

void tst_CConvertTable::backgroundTranslatedNotConverted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture fixture;
    // The catalogue has to be loaded before the tables are read for the word "Fon" to be found.
    QVERIFY(ModusTest::loadCatalogue(
        fixture.converter, dir, ModusTest::defaultCatalogueWith(translations)));
    fixture.read("<SDE sTag=\"1\" bgColor=\"255\"/>");
    fixture.read("<SDE sTag=\"2\" bgColor=\"Fon\"/>");
    fixture.read("<SDE sTag=\"3\" bgColor=\"$0000FF\"/>");
    // The cell's own background is converted.
    fixture.read("<SDE sTag=\"4\"><Lines linesCount=\"1\"/><Collumns collCount=\"1\"><Collumn>"
                 "<Cells><cell><GridProp bgColor=\"255\"/></cell></Cells></Collumn></Collumns>"
                 "</SDE>");
    const CXmlElement scheme = fixture.write();

    QStringList backgrounds;
    for (CXmlElement object = scheme.firstChildElement(QStringLiteral("Object")); !object.isNull();
         object = object.nextSiblingElement(QStringLiteral("Object")))
        backgrounds << object.firstChildElement(QStringLiteral("Property_View"))
                           .attribute(QStringLiteral("background-color"));
    // The table's background only goes through the keyword lookup: "Fon" becomes "white", while
    // 255 and $0000FF stay as they were. The fourth table has no background of its own, and the
    // one on its cell does not leak into it.
    QCOMPARE(backgrounds, (QStringList {"255", "white", "$0000FF", ""}));
    const CXmlElement cell = scheme.lastChildElement(QStringLiteral("Object"))
                                 .firstChildElement(QStringLiteral("Column"))
                                 .firstChildElement(QStringLiteral("cell"));
    // The same 255 that stayed unchanged on a table is converted here. Red is in the lowest byte,
    // so 255 gives rgb(255,0,0).
    QCOMPARE(cell.attribute(QStringLiteral("bgColor")), QStringLiteral("rgb(255,0,0)"));
}

void tst_CConvertTable::lineStyle_data()
{
    QTest::addColumn<QByteArray>("lineStyle");
    QTest::addColumn<QString>("lineColor");
    QTest::addColumn<QString>("lineWidth");

    // Without a LineStyle element colour and width stay empty, but an empty LineStyle gives black
    // and width 1. The two cases must not be merged.
    QTest::newRow("absent") << QByteArray() << QString() << QString();
    QTest::newRow("width 2") << QByteArray("<LineStyle color=\"65280\" width=\"2\"/>")
                             << "rgb(0,255,0)"
                             << "2";
    QTest::newRow("defaults") << QByteArray("<LineStyle/>") << "rgb(0,0,0)"
                              << "1";
    // A hexadecimal colour has its byte pairs reversed, from $FF0000 to #0000FF, instead of taking
    // the rgb form. The width is passed on as text, so 2.5 is not rounded.
    QTest::newRow("width as read")
        << QByteArray("<LineStyle color=\"$FF0000\" width=\"2.5\"/>") << "#0000FF"
        << "2.5";
}

void tst_CConvertTable::lineStyle()
{
    QFETCH(QByteArray, lineStyle);
    QFETCH(QString, lineColor);
    QFETCH(QString, lineWidth);

    Fixture fixture;
    const CXmlElement view = fixture.writeOne("<SDE>" + lineStyle + "</SDE>")
                                 .firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view.attribute(QStringLiteral("line-color")), lineColor);
    QCOMPARE(view.attribute(QStringLiteral("line-width")), lineWidth);
}

void tst_CConvertTable::cellLayout()
{
    Fixture fixture;
    const CXmlElement object = fixture.writeOne(grid(2, 3, "2", "3"));
    // Cells are kept column by column: the first two go into column 0, the next two into column 1,
    // and so on. Filling by rows would give "0.0 1.0" first.
    QCOMPARE(cellIds(object), (QStringList {"0.0 0.1", "1.0 1.1", "2.0 2.1"}));

    const CXmlElement view = object.firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view.attribute(QStringLiteral("num-rows")), QStringLiteral("2"));
    QCOMPARE(view.attribute(QStringLiteral("num-columns")), QStringLiteral("3"));

    const CXmlElement secondColumnFirstCell = object.firstChildElement(QStringLiteral("Column"))
                                                  .nextSiblingElement(QStringLiteral("Column"))
                                                  .firstChildElement(QStringLiteral("cell"));
    // Indexes start at 0 and describe the output position, so the third cell read, tagged 1.0, has
    // column 1 and row 0.
    QCOMPARE(secondColumnFirstCell.attribute(QStringLiteral("numColumn")), QStringLiteral("1"));
    QCOMPARE(secondColumnFirstCell.attribute(QStringLiteral("numRow")), QStringLiteral("0"));
    QCOMPARE(secondColumnFirstCell.attribute(QStringLiteral("id")), QStringLiteral("1.0"));
    // The grid follows the Property elements.
    QCOMPARE(object.firstChildElement().tagName(), QStringLiteral("Property_View"));
    QCOMPARE(fixture.converter.diagnostika->getNumberOfErrors(), 0);
    QVERIFY(fixture.converter.table->tables.first()->errors.isEmpty());
}

void tst_CConvertTable::cellCountMismatch_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("note");

    // The declared counts decide the layout, not the input's grouping. Three cells from one input
    // column are cut into columns of two rows, giving "0.0 0.1" and "0.2".
    QTest::newRow("fewer cells")
        << grid(3, 1, "2", "2") << QStringList {"0.0 0.1", "0.2"}
        << "For \"table\" in line :1 number of cells is not correct. Rows: 2, Columns: 2, "
           "Cells: 3.";
    // One row times one column leaves room for a single cell, so the other three are not written.
    // The note still counts all four.
    QTest::newRow("more cells")
        << grid(2, 2, "1", "1") << QStringList {"0.0"}
        << "For \"table\" in line :1 number of cells is not correct. Rows: 1, Columns: 1, "
           "Cells: 4.";
    QTest::newRow("no Lines")
        << QByteArray("<SDE><Collumns collCount=\"2\"><Collumn><Cells><cell sTag=\"a\"/></Cells>"
                      "</Collumn></Collumns></SDE>")
        << QStringList()
        << "For \"table\" in line :1 number of cells is not correct. Rows: 0, Columns: 2, "
           "Cells: 1.";
    QTest::newRow("negative counts")
        << grid(1, 1, "-1", "-2") << QStringList()
        << "For \"table\" in line :1 number of cells is not correct. Rows: -1, Columns: -2, "
           "Cells: 1.";
    // Counts that are not entirely numeric are read as 0, so "3x" does not count as 3. With no
    // rows or columns nothing is written, though the cell was read.
    QTest::newRow("counts not numbers")
        << grid(1, 1, "two", "3x") << QStringList()
        << "For \"table\" in line :1 number of cells is not correct. Rows: 0, Columns: 0, "
           "Cells: 1.";
    // An input column without Cells contributes nothing and reserves no place, so cell b moves up
    // into the first output column.
    QTest::newRow("column without Cells")
        << QByteArray("<SDE><Lines linesCount=\"1\"/><Collumns collCount=\"2\"><Collumn/>"
                      "<Collumn><Cells><cell sTag=\"b\"/></Cells></Collumn></Collumns></SDE>")
        << QStringList {"b"}
        << "For \"table\" in line :1 number of cells is not correct. Rows: 1, Columns: 2, "
           "Cells: 1.";
}

void tst_CConvertTable::cellCountMismatch()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, columns);
    QFETCH(QString, note);

    Fixture fixture;
    const CXmlElement object = fixture.writeOne(xml);
    QCOMPARE(cellIds(object), columns);
    // A list with exactly one entry: the mismatch is reported once for the table, not once for
    // each surplus or absent cell.
    QCOMPARE(ModusTest::errorMessages(*fixture.converter.diagnostika), QStringList {note});
    QCOMPARE(fixture.converter.diagnostika->getErrorByIndex(0)->key, 1);
    QCOMPARE(fixture.converter.table->tables.first()->errors, note);
}

// Counts far beyond the cells read cost nothing: only the cells read are
// written.
void tst_CConvertTable::hugeCounts()
{
    Fixture fixture;
    // The product of the two counts is 10 to the power of 18, far beyond a 32-bit int, so neither
    // a loop over the counts nor an int product would do. All three cells fit into the first
    // column.
    const CXmlElement object = fixture.writeOne(grid(3, 1, "1000000000", "1000000000"));
    QCOMPARE(cellIds(object), QStringList {"0.0 0.1 0.2"});
    QCOMPARE(ModusTest::errorMessages(*fixture.converter.diagnostika),
        QStringList {"For \"table\" in line :1 number of cells is not correct. "
                     "Rows: 1000000000, Columns: 1000000000, Cells: 3."});

    // With one row every cell starts a new column. The column count is the largest int, so adding
    // one to it would overflow.
    Fixture oneRow;
    QCOMPARE(cellIds(oneRow.writeOne(grid(3, 1, "1", "2147483647"))),
        (QStringList {"0.0", "0.1", "0.2"}));
}

void tst_CConvertTable::cellDefaults_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QStringList>("expected"); // name=value pairs, exactly these

    // The cell's own colour is used only when there is no GridProp. An empty GridProp already
    // replaces it with black and brings in a default font family, as the next row shows.
    QTest::newRow("no GridProp keeps its colour")
        << QByteArray("<cell color=\"255\"/>")
        << QStringList {"numColumn=0", "numRow=0", "font-size=8", "text-color=rgb(255,0,0)"};
    QTest::newRow("GridProp without Font")
        << QByteArray("<cell color=\"255\"><GridProp/></cell>")
        << QStringList {"numColumn=0", "numRow=0", "font-family=Arial Unicode MS", "font-size=8",
               "text-color=rgb(0,0,0)"};
    QTest::newRow("GridProp with Font")
        << QByteArray("<cell color=\"255\"><GridProp fontFace=\"Tahoma\" bgColor=\"16711680\">"
                      "<Font size=\"12\" color=\"65280\"/></GridProp></cell>")
        << QStringList {"numColumn=0", "numRow=0", "font-family=Tahoma", "font-size=12",
               "text-color=rgb(0,255,0)", "bgColor=rgb(0,0,255)"};
    // A Font element without attributes is not the same as no Font: the size becomes 0 instead of
    // 8, and no text colour is written.
    QTest::newRow("Font without attributes")
        << QByteArray("<cell color=\"255\"><GridProp><Font/></GridProp></cell>")
        << QStringList {"numColumn=0", "numRow=0", "font-family=Arial Unicode MS", "font-size=0"};
    QTest::newRow("font styles") << QByteArray(
        "<cell><GridProp fontStyle=\"[Bold|Italic|Underline]\"><Font size=\"9\"/>"
        "</GridProp></cell>")
                                 << QStringList {"numColumn=0", "numRow=0",
                                        "font-family=Arial Unicode MS", "font-size=9",
                                        "font-weight=bold", "font-style=italic",
                                        "font-underline=1"};
}

void tst_CConvertTable::cellDefaults()
{
    QFETCH(QByteArray, cell);
    QFETCH(QStringList, expected);

    Fixture fixture;
    const CXmlElement written
        = fixture
              .writeOne("<SDE><Lines linesCount=\"1\"/><Collumns collCount=\"1\"><Collumn><Cells>"
                  + cell + "</Cells></Collumn></Collumns></SDE>")
              .firstChildElement(QStringLiteral("Column"))
              .firstChildElement(QStringLiteral("cell"));
    QVERIFY(!written.isNull());
    const QStringList actual = ModusTest::attributePairs(written);
    // The lists are compared by position, so the expected pairs are sorted here to match the order
    // of the actual ones. Comparing whole lists also catches an attribute that should not have
    // been written.
    expected.sort();
    QCOMPARE(actual, expected);
}

void tst_CConvertTable::cellAttributes()
{
    Fixture fixture;
    const CXmlElement cell
        = fixture
              .writeOne("<SDE><Lines linesCount=\"1\"/><Collumns collCount=\"1\"><Collumn><Cells>"
                        "<cell merge=\"2\" sTag=\"44\" inText=\"Load, MW\" orient=\"VERTUP\" "
                        "scale=\"-1\" Layer=\"3\" layerBg=\"1\"><Tech RTID=\"5005\"/>"
                        "<GridProp alignHor=\"1\" alignVert=\"2\"/>"
                        "<customValue name=\"signal_text_1\" value=\"P\"/>"
                        "<customValue name=\"comment\" value=\"dropped\"/></cell>"
                        "</Cells></Collumn></Collumns></SDE>")
              .firstChildElement(QStringLiteral("Column"))
              .firstChildElement(QStringLiteral("cell"));
    QCOMPARE(cell.attribute(QStringLiteral("merge")), QStringLiteral("2"));
    QCOMPARE(cell.attribute(QStringLiteral("id")), QStringLiteral("44"));
    QCOMPARE(cell.attribute(QStringLiteral("inText")), QStringLiteral("Load, MW"));
    QCOMPARE(cell.attribute(QStringLiteral("orient")), QStringLiteral("VERTUP"));
    QCOMPARE(cell.attribute(QStringLiteral("scale")), QStringLiteral("-1"));
    QCOMPARE(cell.attribute(QStringLiteral("Layer")), QStringLiteral("3"));
    QCOMPARE(cell.attribute(QStringLiteral("layerBg")), QStringLiteral("1"));
    QCOMPARE(cell.attribute(QStringLiteral("RTID")), QStringLiteral("5005"));
    QCOMPARE(cell.attribute(QStringLiteral("alignHor")), QStringLiteral("1"));
    QCOMPARE(cell.attribute(QStringLiteral("alignVert")), QStringLiteral("2"));
    const QVector<CXmlElement> values
        = ModusTest::elementsByTagName(cell, QStringLiteral("customValue"));
    // Two customValue elements go in and one comes out: "signal_text_1" is kept and "comment" is
    // not.
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).toElement().attribute(QStringLiteral("name")),
        QStringLiteral("signal_text_1"));
    QCOMPARE(values.at(0).toElement().attribute(QStringLiteral("value")), QStringLiteral("P"));
    QVERIFY(fixture.converter.table->tables.first()->cells.first()->customValue);
}

void tst_CConvertTable::startLinks_data()
{
    QTest::addColumn<QByteArray>("startLinks");
    QTest::addColumn<QString>("linkToPage");

    // The target is the text behind the Page tag up to the backslash, so "plan" is dropped.
    QTest::newRow("page with path")
        << QByteArray(R"(type="9" name="Link" data="&lt;Page&gt;Feeder 12\plan")") << "Feeder 12";
    QTest::newRow("element") << QByteArray(R"(type="9" name="Link" data="&lt;Element&gt;T1")")
                             << "T1";
    // The tag need not stand directly before the target. Page is found although Scheme lies
    // between it and "North".
    QTest::newRow("page further back")
        << QByteArray(R"(type="9" name="Link" data="&lt;Page&gt;&lt;Scheme&gt;North")") << "North";
    QTest::newRow("no page or element")
        << QByteArray(R"(type="9" name="Link" data="&lt;Scheme&gt;North")") << QString();
    // The word Page alone has nothing after it that could be a target. The next row is similar:
    // there the word is itself the last part, so it does not count as a tag.
    QTest::newRow("single part") << QByteArray(R"(type="9" name="Link" data="Page")") << QString();
    QTest::newRow("only in the last part")
        << QByteArray(R"(type="9" name="Link" data="&lt;x&gt;Page")") << QString();
    QTest::newRow("other type") << QByteArray(R"(type="8" name="Link" data="&lt;Page&gt;A")")
                                << QString();
    QTest::newRow("other name") << QByteArray(R"(type="9" name="Jump" data="&lt;Page&gt;A")")
                                << QString();
    QTest::newRow("empty target") << QByteArray(R"(type="9" name="Link" data="&lt;Page&gt;")")
                                  << QString();
    // The raw string closes the first StartLinks and opens a second one, so the cell has two. The
    // search must go on after an unsuitable element instead of giving up at the first.
    QTest::newRow("behind another StartLinks") << QByteArray(
        R"(type="3" name="Other" data="x"/><StartLinks type="9" name="Link" )"
        R"(data="&lt;Page&gt;Feeder 12\plan")") << "Feeder 12";
}

void tst_CConvertTable::startLinks()
{
    QFETCH(QByteArray, startLinks);
    QFETCH(QString, linkToPage);

    Fixture fixture;
    const CXmlElement cell
        = fixture
              .writeOne("<SDE><Lines linesCount=\"1\"/><Collumns collCount=\"1\"><Collumn><Cells>"
                        "<cell><StartLinks "
                  + startLinks + "/></cell></Cells></Collumn></Collumns></SDE>")
              .firstChildElement(QStringLiteral("Column"))
              .firstChildElement(QStringLiteral("cell"));
    QVERIFY(!cell.isNull());
    QCOMPARE(cell.hasAttribute(QStringLiteral("linkToPage")), !linkToPage.isEmpty());
    QCOMPARE(cell.attribute(QStringLiteral("linkToPage")), linkToPage);
}

void tst_CConvertTable::translatedStartLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture fixture;
    QVERIFY(ModusTest::loadCatalogue(
        fixture.converter, dir, ModusTest::defaultCatalogueWith(translations)));
    // Both the link name and the tag inside the data are translated before they are compared:
    // "Verweis" to "Link" and "Seite" to "Page". No Lines element is given, so the link is checked
    // on the cell in memory and nothing is written.
    Modus_Table_struct *table
        = fixture.read("<SDE><Collumns collCount=\"1\"><Collumn><Cells><cell>"
                       "<StartLinks type=\"9\" name=\"Verweis\" data=\"&lt;Seite&gt;Plan\"/></cell>"
                       "</Cells></Collumn></Collumns></SDE>");
    QVERIFY(table);
    QCOMPARE(table->cells.size(), 1);
    QCOMPARE(table->cells.first()->linkToPage, QStringLiteral("Plan"));
}

void tst_CConvertTable::noTables()
{
    Fixture fixture;
    const CXmlElement scheme = fixture.write();
    QVERIFY(scheme.firstChild().isNull());
    QCOMPARE(fixture.converter.table->count, 0);
}

void tst_CConvertTable::clear()
{
    Fixture fixture;
    // The two tables differ on purpose: one has a full grid, the other has points and a cell with
    // a custom value, so clearing has to deal with both kinds of content.
    fixture.read(grid(2, 2, "2", "2"));
    fixture.read("<SDE points=\"1 1,2 2\"><Collumns collCount=\"1\"><Collumn><Cells><cell>"
                 "<customValue name=\"signal_text_1\" value=\"x\"/></cell></Cells></Collumn>"
                 "</Collumns></SDE>");
    CConvertTable *table = fixture.converter.table;
    QCOMPARE(table->count, 2);
    QCOMPARE(table->tables.size(), 2);
    table->clear();
    QCOMPARE(table->count, 0);
    QVERIFY(table->tables.isEmpty());
    // Clearing an empty list must be harmless, and the count must stay at 0 rather than go below
    // it.
    table->clear();
    QCOMPARE(table->count, 0);
    QVERIFY(fixture.write().firstChild().isNull());
}

void tst_CConvertTable::convertedScheme()
{
    // Here the converter walks the pages and types itself, and the output is read back as a
    // document. This covers the steps that the fixture replaces, such as setting the page index
    // and releasing the tables.
    ModusTest::Conversion conversion;
    const QString failure
        = conversion.convertText(QStringLiteral("tables"), R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument>
  <Pages>
    <Page sSize="400 300" title="First"/>
    <Page sSize="400 300" title="Second">
      <SDEObjects>
        <Type typ="313" detLev="1">
          <SDE sTag="20" points="10 10,60 30" bgColor="-1">
            <LineStyle color="0" width="2"/>
            <Lines linesCount="1"/>
            <Collumns collCount="2">
              <Collumn><Cells><cell sTag="21" inText="P"/></Cells></Collumn>
              <Collumn><Cells><cell sTag="22" inText="Q"/></Cells></Collumn>
            </Collumns>
          </SDE>
        </Type>
      </SDEObjects>
    </Page>
  </Pages>
</SDEDocument>
)");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(conversion.converter.table->count, 0); // released with the scheme

    const QDomElement scheme
        = conversion.document.documentElement().firstChildElement(QStringLiteral("Sivra_Scheme"));
    const QDomElement object = scheme.lastChildElement(QStringLiteral("Object"));
    QCOMPARE(object.attribute(QStringLiteral("lib-element")), QStringLiteral("table"));
    QCOMPARE(object.attribute(QStringLiteral("id")), QStringLiteral("20"));
    // Taken from the points: (60 - 10) * 8 = 400.
    QCOMPARE(object.attribute(QStringLiteral("width")), QStringLiteral("400"));
    const QDomElement view = object.firstChildElement(QStringLiteral("Property_View"));
    // The table lies on the second page, so the index is 1. The first page has no objects but is
    // still counted.
    QCOMPARE(view.attribute(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(view.attribute(QStringLiteral("detail-level")), QStringLiteral("1"));
    QCOMPARE(view.attribute(QStringLiteral("background-color")), QStringLiteral("-1"));
    QCOMPARE(view.attribute(QStringLiteral("line-color")), QStringLiteral("rgb(0,0,0)"));
    QCOMPARE(cellIds(object), (QStringList {"21", "22"}));
    // The table's box decides the scheme's extent: 480 + 20 by 240 + 20.
    QCOMPARE(scheme.attribute(QStringLiteral("width")), QStringLiteral("500"));
    QCOMPARE(scheme.attribute(QStringLiteral("height")), QStringLiteral("260"));
}

// Supplies a main function without a GUI application, since these tests need no display. The
// include after it brings in the generated meta-object code, which a class with Q_OBJECT declared
// in a .cpp file needs there.
QTEST_GUILESS_MAIN(tst_CConvertTable)
#include "tst_CConvertTable.moc"
