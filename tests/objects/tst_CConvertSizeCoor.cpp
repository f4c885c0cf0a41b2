/*
 * Tests how an object's frame is worked out from its XML element and written in output units, 8 to
 * one unit of the source. Origin and points are parsed first; then the type index picks the rule
 * for the frame, such as bounding box, bus, catalogue symbol, text or custom element. Results land
 * in three places: the geometry itself, the object's box, which for symbols swaps width and height
 * on a quarter turn, and the page extent held by the converter's run, which grows to the right and
 * bottom edges of what is read or written.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertCustomElement.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertSizeCoor.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QHash>
#include <QPointF>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The page extent of a fresh run, before anything has raised it. Tests compare against it to show
// that a call left the page alone, so it has to match the value a new converter starts with.
const float noExtent = -1e15f;

CXmlElement sdeWith(const QString &attributes)
{
    return ModusTest::sdeElement(attributes);
}

// One object of a given type, read from the default element catalogue.
struct GeometryFixture : ModusTest::ObjectFixture
{
    explicit GeometryFixture(int typeIndex) : ObjectFixture(typeIndex) { }

    // Hands out the geometry embedded in the object by reference, so a test can preset its fields
    // before reading and sees afterwards what the reading changed.
    CConvertSizeCoor &geometry() { return sde->geometry; }

    // Origin and points, then the frame, as the object reader does it.
    void read(const CXmlElement &element)
    {
        // The frame comes last because it builds on the other two: symbols are centred on the
        // origin, and shapes take the smallest and largest coordinates collected while the points
        // were read.
        geometry().fillOriginPos(element);
        geometry().fillPointsSDE(element);
        geometry().fillSizeCoor_All(element);
    }
};

// The named results of reading an object's frame as "name=value": the
// frame's "x", "y", "width" and "height", the object's "boxHeight" and
// "scale".
QString frameValue(GeometryFixture &fixture, const QString &name)
{
    const CConvertSizeCoor &geometry = fixture.geometry();
    // Numbers are printed with up to six significant digits and no trailing zeros, so 9.5 gives
    // "9.5" and 1 gives "1". Expected values in the tables must be spelled the same way. The scale
    // is an integer and is printed in full.
    const QHash<QString, QString> values {
        {QStringLiteral("x"), QString::number(double(geometry.x))},
        {QStringLiteral("y"), QString::number(double(geometry.y))},
        {QStringLiteral("width"), QString::number(double(geometry.width))},
        {QStringLiteral("height"), QString::number(double(geometry.height))},
        {QStringLiteral("boxHeight"), QString::number(double(fixture.sde->boxHeight))},
        {QStringLiteral("scale"), QString::number(fixture.sde->scale)}};
    // A misspelt name in a table row ends the program at once, instead of showing up as a puzzling
    // mismatch with an empty value.
    if (!values.contains(name))
        qFatal("no frame value %s", qPrintable(name));
    return name + QLatin1Char('=') + values.value(name);
}

// Returns the points as a QVector of QPointF, the type of the expected column, so that QCOMPARE
// can compare the two directly.
QVector<QPointF> pointsOf(const CConvertSizeCoor &geometry)
{
    return geometry.points;
}

// A catalogue holding one 40 by 24 element for type index 500.
const char smallCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="500" name="box40x24" class="object" caption="Box" width="40" height="24"/>
</SchemeElementLibrary>
)";

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table for
// the slot it is named after, which then runs once per row. The class has no data members: each
// test builds its own geometry or converter, so no page extent or error count carries over from
// one row to the next.
class tst_CConvertSizeCoor : public QObject
{
    Q_OBJECT

private slots:
    void newGeometry();
    void binding();

    void originPos_data();
    void originPos();
    void pointsSDE_data();
    void pointsSDE();
    void manyPointsAreReadInOnePass();

    void boundingBoxRules_data();
    void boundingBoxRules();
    void polygonPointsRewritten_data();
    void polygonPointsRewritten();
    void frameWithoutPointsKeepsPageExtent_data();
    void frameWithoutPointsKeepsPageExtent();

    void busOfObject_data();
    void busOfObject();
    void busWithoutObject_data();
    void busWithoutObject();

    void librarySymbol_data();
    void librarySymbol();
    void librarySymbolWrittenInOutputUnits();
    void typeWithoutLibraryElement();
    void compositeTypesKeepTheirFrame_data();
    void compositeTypesKeepTheirFrame();

    void deviceSymbol_data();
    void deviceSymbol();

    void textFrame_data();
    void textFrame();

    void customElementMissing();
    void customElementFound_data();
    void customElementFound();

    void substationFrame_data();
    void substationFrame();

    void frameFromLibrary_data();
    void frameFromLibrary();
    void objectLinkFrame_data();
    void objectLinkFrame();

    void maxWidthHeight_data();
    void maxWidthHeight();
    void serializeSizeCoor_data();
    void serializeSizeCoor();
    void serializePointsToLine_data();
    void serializePointsToLine();
    void sizeCoorToAttributes_data();
    void sizeCoorToAttributes();
    void frameTakesItsElementsOrigin_data();
    void frameTakesItsElementsOrigin();

    void clearDeletesOnlyThePoints();
};

// A geometry starts unbound, with null pointers and a type index of 0. That differs from one whose
// type was taken away again, which has index -1, as binding() shows.
void tst_CConvertSizeCoor::newGeometry()
{
    CConvertSizeCoor geometry;
    QCOMPARE(geometry.originX, 0.0f);
    QCOMPARE(geometry.originY, 0.0f);
    QCOMPARE(geometry.x, 0.0f);
    QCOMPARE(geometry.y, 0.0f);
    QCOMPARE(geometry.width, 0.0f);
    QCOMPARE(geometry.height, 0.0f);
    QCOMPARE(geometry.busDirection, 0);
    QCOMPARE(geometry.rotation, 0);
    QVERIFY(geometry.originText.isEmpty());
    QVERIFY(geometry.pointsText.isEmpty());
    QVERIFY(geometry.points.isEmpty());
    QCOMPARE(geometry.typeIndex, 0);
    QCOMPARE(geometry.minX, 0.0);
    QCOMPARE(geometry.maxY, 0.0);
    QVERIFY(!geometry.type);
    QVERIFY(!geometry.sde);
    QVERIFY(!geometry.context);
}

void tst_CConvertSizeCoor::binding()
{
    GeometryFixture fixture(13);
    CConvertSizeCoor &embedded = fixture.geometry();
    // The context pointer has the base class type, so the converter's address is cast to that base
    // before the comparison; the two operands of QCOMPARE need the same type.
    QCOMPARE(embedded.context, static_cast<CConvertContext *>(&fixture.converter));
    QCOMPARE(embedded.sde, fixture.sde.get());
    QCOMPARE(embedded.type, &fixture.type);
    QCOMPARE(embedded.typeIndex, 13);

    // A geometry outside an object starts without links and gets them one by one. Setting the type
    // also copies its index, which the frame rules go by.
    CConvertSizeCoor part;
    part.setModusConverter(&fixture.converter);
    part.setModusType(&fixture.type);
    part.setModusSDE(fixture.sde.get());
    QCOMPARE(part.context, static_cast<CConvertContext *>(&fixture.converter));
    QCOMPARE(part.typeIndex, 13);
    QCOMPARE(part.sde, fixture.sde.get());
    part.setModusType(nullptr);
    QVERIFY(!part.type);
    // Without a type the index becomes -1, so it cannot be mistaken for the index of the type that
    // was bound before.
    QCOMPARE(part.typeIndex, -1);
    part.setModusSDE(nullptr);
    QVERIFY(!part.sde);
}

// The text must split at single blanks into exactly two parts, or both coordinates become 0. Once
// there are two parts, each is converted on its own, so one bad number does not spoil the other.
void tst_CConvertSizeCoor::originPos_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<float>("originX");
    QTest::addColumn<float>("originY");

    QTest::newRow("two numbers") << "origin=\"100 50\"" << 100.0f << 50.0f;
    QTest::newRow("fractions and signs") << "origin=\"1.5 -2.25\"" << 1.5f << -2.25f;
    QTest::newRow("three numbers") << "origin=\"1 2 3\"" << 0.0f << 0.0f;
    // The second blank creates an empty part in the middle, which makes three parts, so this fails
    // like the row with three numbers.
    QTest::newRow("two blanks") << "origin=\"1  2\"" << 0.0f << 0.0f;
    QTest::newRow("one number") << "origin=\"7\"" << 0.0f << 0.0f;
    QTest::newRow("comma form") << "origin=\"1,2\"" << 0.0f << 0.0f;
    QTest::newRow("absent") << "" << 0.0f << 0.0f;
    QTest::newRow("non-number") << "origin=\"abc 5\"" << 0.0f << 5.0f;
    // 1e39 is a valid double but lies above the largest float, about 3.4e38. It is read as 0
    // rather than as infinity, and the 2 is still accepted.
    QTest::newRow("beyond float") << "origin=\"1e39 2\"" << 0.0f << 2.0f;
    // Both words can be parsed as floating-point values, yet neither may get into a frame, where
    // it would spread through every later sum.
    QTest::newRow("not a number") << "origin=\"nan inf\"" << 0.0f << 0.0f;
}

void tst_CConvertSizeCoor::originPos()
{
    QFETCH(QString, attributes);
    QFETCH(float, originX);
    QFETCH(float, originY);

    CConvertSizeCoor geometry;
    // Starting from 9 shows that a missing or malformed origin really resets the coordinates to 0
    // and does not merely leave them as they were.
    geometry.originX = 9;
    geometry.originY = 9;
    const CXmlElement element = sdeWith(attributes);
    geometry.fillOriginPos(element);
    QCOMPARE(geometry.originX, originX);
    QCOMPARE(geometry.originY, originY);
    // The text is stored as it stands even when no numbers come out of it: "1,2" is kept although
    // both coordinates are 0.
    QCOMPARE(geometry.originText, element.attribute(QStringLiteral("origin")));
}

// Points are separated by commas and their two coordinates by one blank. An entry that does not
// split into exactly two parts is dropped, and the others are still read.
void tst_CConvertSizeCoor::pointsSDE_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QVector<QPointF>>("expected");

    QTest::newRow("two points") << "10 20,30 40" << QVector<QPointF> {{10, 20}, {30, 40}};
    // Splitting at the commas gives "10", "20 30" and "40". Just the middle entry has two parts,
    // so a single point (20, 30) remains.
    QTest::newRow("separators exchanged") << "10,20 30,40" << QVector<QPointF> {{20, 30}};
    QTest::newRow("junk entries skipped")
        << "1 2,junk,3 4 5,,6 7" << QVector<QPointF> {{1, 2}, {6, 7}};
    // The blank after the comma gives the second entry an empty first part, so it has three parts
    // and is dropped.
    QTest::newRow("blank after comma skipped") << "1 2, 3 4" << QVector<QPointF> {{1, 2}};
    QTest::newRow("trailing comma") << "1 2," << QVector<QPointF> {{1, 2}};
    // Here the entry has the right shape, so it is kept and its words count as 0. That is
    // different from "junk", which has one part and yields no point at all.
    QTest::newRow("non-numbers read as zero")
        << "x y,-1.5 2e1" << QVector<QPointF> {{0, 0}, {-1.5, 20}};
    QTest::newRow("empty") << "" << QVector<QPointF> {};
}

void tst_CConvertSizeCoor::pointsSDE()
{
    QFETCH(QString, points);
    QFETCH(QVector<QPointF>, expected);

    CConvertSizeCoor geometry;
    geometry.fillPointsSDE(sdeWith(QStringLiteral("points=\"%1\"").arg(points)));
    QCOMPARE(geometry.pointsText, points);
    QCOMPARE(pointsOf(geometry), expected);

    // The expected limits start from the same sentinels as the geometry: 1e30 for the minimum and
    // -1e30 for the maximum. With no points they stay there, which is what the tests of frames
    // without points build on.
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (const QPointF &point : expected) {
        minX = qMin(minX, point.x());
        maxX = qMax(maxX, point.x());
        minY = qMin(minY, point.y());
        maxY = qMax(maxY, point.y());
    }
    QCOMPARE(geometry.minX, minX);
    QCOMPARE(geometry.maxX, maxX);
    QCOMPARE(geometry.minY, minY);
    QCOMPARE(geometry.maxY, maxY);

    // Reading again replaces the points.
    geometry.fillPointsSDE(sdeWith(QStringLiteral("points=\"5 6\"")));
    QCOMPARE(pointsOf(geometry), (QVector<QPointF> {{5, 6}}));
    // The limits start afresh as well. Had they been merged, the row with (10, 20) would still
    // report 20 or 40 as its largest y here instead of 6.
    QCOMPARE(geometry.minX, 5.0);
    QCOMPARE(geometry.maxY, 6.0);
}

// Reads 100000 points (i, -i) as a polygon. Work that grew with the square of the count, such as
// rescanning the text for each point, would make this test very slow. The first and last entries
// are enough to show that no point was lost or moved.
void tst_CConvertSizeCoor::manyPointsAreReadInOnePass()
{
    const int count = 100000;
    QString text;
    for (int i = 0; i < count; ++i) {
        // The comma goes between points only, so the text has exactly as many entries as points.
        if (i > 0)
            text += QLatin1Char(',');
        text += QStringLiteral("%1 %2").arg(i).arg(-i);
    }
    GeometryFixture fixture(16);
    fixture.read(sdeWith(QStringLiteral("points=\"%1\"").arg(text)));
    CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.points.size(), count);
    QCOMPARE(geometry.points.last(), QPointF(count - 1, -(count - 1)));
    QCOMPARE(geometry.x, 0.0f);
    // y falls from 0 to -99999, so the top of the frame is the y of the last point, not of the
    // first.
    QCOMPARE(geometry.y, float(-(count - 1)));
    QCOMPARE(geometry.width, float(count - 1));
    // The polygon's text is measured from the frame's corner and multiplied by 8. The first point
    // is 99999 below the top edge, giving 0 and 99999 * 8 = 799992; the second gives 8 and 99998 *
    // 8 = 799984. The last point lies on the top edge, so its y is 0.
    QVERIFY(geometry.pointsText.startsWith(QLatin1String("0.000,799992.000 8.000,799984.000 ")));
    QVERIFY(geometry.pointsText.endsWith(QLatin1String(" 799992.000,0.000")));

    CXmlDocument document;
    CXmlElement line = document.createElement(QStringLiteral("Object"));
    geometry.serializePointsToLine(line);
    const QString written = line.attribute(QStringLiteral("points"));
    // The line form uses the same factor of 8 but keeps absolute positions, so y is negative here.
    // It has one decimal instead of three and a blank after each point, the last one included.
    QVERIFY(written.startsWith(QLatin1String("0.0,0.0 8.0,-8.0 ")));
    QVERIFY(written.endsWith(QLatin1String("799992.0,-799992.0 ")));
}

// The type indexes listed here share one rule: the frame is the bounding box of the points. An
// index moved to another rule has to leave this list.
void tst_CConvertSizeCoor::boundingBoxRules_data()
{
    QTest::addColumn<int>("typeIndex");

    const int indexes[] = {3, 4, 11, 12, 102, 103, 113, 134, 135, 167, 302, 303, 319, 9, 384, 396,
        310, 323, 16, 330, 333};
    for (const int index : indexes)
        QTest::addRow("type %d", index) << index;
}

void tst_CConvertSizeCoor::boundingBoxRules()
{
    QFETCH(int, typeIndex);

    GeometryFixture fixture(typeIndex);
    fixture.sde->rotation = 90; // not used by these rules
    fixture.sde->scale = 2;
    // The origin lies far from the points, so a frame that used it would be obvious. The points
    // span x from 1 to 3 and y from 1 to 5, which gives a corner at (1, 1), width 2 and height 4.
    fixture.read(sdeWith(QStringLiteral("origin=\"500 500\" points=\"3 2,1 1,2 5\"")));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.x, 1.0f);
    QCOMPARE(geometry.y, 1.0f);
    QCOMPARE(geometry.width, 2.0f);
    QCOMPARE(geometry.height, 4.0f);
    QCOMPARE(geometry.originText, QStringLiteral("500 500"));
    // Right edge 8 + 16, bottom edge 8 + 32, in output units.
    QCOMPARE(fixture.converter.run()->extent.maxX, 24.0f);
    QCOMPARE(fixture.converter.run()->extent.maxY, 40.0f);
    // These types do not set the object's box, not even with a rotation of 90. It stays at 0.
    QCOMPARE(fixture.sde->boxWidth, 0.0f);
    QCOMPARE(fixture.sde->boxHeight, 0.0f);
}

// Polygons get their text replaced by positions relative to the frame, in output units. Rectangles
// and segments, which use the same bounding box, keep the text as read.
void tst_CConvertSizeCoor::polygonPointsRewritten_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("pointsText");

    // The smallest x and y are both 1. The second point is therefore (3 - 1) * 8 = 16 and (2 - 1)
    // * 8 = 8.
    QTest::newRow("polygon 16") << 16 << "1 1,3 2"
                                << "0.000,0.000 16.000,8.000";
    QTest::newRow("polygon 330") << 330 << "1 1,3 2"
                                 << "0.000,0.000 16.000,8.000";
    // The corner is (-1, -1). For the second point 0.0625 + 1 = 1.0625, times 8 is 8.5, and 1.5 *
    // 8 = 12; for the third 0.5 * 8 = 4 and 3 * 8 = 24.
    QTest::newRow("polygon 333 fractions") << 333 << "-1 -1,0.0625 0.5,-0.5 2"
                                           << "0.000,0.000 8.500,12.000 4.000,24.000";
    QTest::newRow("rectangle keeps text") << 3 << "1 1,3 2"
                                          << "1 1,3 2";
    QTest::newRow("segment keeps text") << 9 << "1 1,3 2"
                                        << "1 1,3 2";
}

void tst_CConvertSizeCoor::polygonPointsRewritten()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, points);
    QFETCH(QString, pointsText);

    GeometryFixture fixture(typeIndex);
    fixture.read(sdeWith(QStringLiteral("points=\"%1\"").arg(points)));
    QCOMPARE(fixture.geometry().pointsText, pointsText);
}

// The rows pair different frame rules with a page that is still empty or already reaches 400. In
// both cases the page must come out unchanged.
void tst_CConvertSizeCoor::frameWithoutPointsKeepsPageExtent_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<float>("pageMaxBefore");

    QTest::newRow("rectangle, empty page") << 3 << noExtent;
    QTest::newRow("rectangle, page in use") << 3 << 400.0f;
    QTest::newRow("polygon") << 16 << noExtent;
    QTest::newRow("segment") << 9 << 400.0f;
    QTest::newRow("container") << 310 << 400.0f;
    QTest::newRow("bus") << 24 << 400.0f;
}

// An object without points has an empty bounding box, which lies at 1e30
// with a negative width; it must not blow up the page.
void tst_CConvertSizeCoor::frameWithoutPointsKeepsPageExtent()
{
    QFETCH(int, typeIndex);
    QFETCH(float, pageMaxBefore);

    GeometryFixture fixture(typeIndex);
    fixture.converter.run()->extent.maxX = pageMaxBefore;
    fixture.converter.run()->extent.maxY = pageMaxBefore;
    fixture.read(sdeWith(QStringLiteral("origin=\"10 10\"")));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.x, 1e30f);
    QCOMPARE(geometry.y, 1e30f);
    // The largest x is still -1e30 and the smallest 1e30, so the width is -1e30 - 1e30 = -2e30.
    // Times 8 the edge is far outside the int range, and such edges are ignored when the page
    // grows.
    QCOMPARE(geometry.width, float(-2e30));
    QCOMPARE(fixture.converter.run()->extent.maxX, pageMaxBefore);
    QCOMPARE(fixture.converter.run()->extent.maxY, pageMaxBefore);
}

// A bus is a line that gets a thickness. Direction 1 is horizontal and 2 is vertical. The length
// comes from the points, while the other side is the line width of 4 times 0.125, which is 0.5.
void tst_CConvertSizeCoor::busOfObject_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<int>("direction");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<QString>("pointsText");

    QTest::newRow("horizontal") << "0 0,10 0" << 1 << 10.0f << 0.5f << "0,0 10,0";
    // A height difference of 0.15 still counts as level. The frame ignores it and uses the
    // thickness, but the text keeps the 0.15.
    QTest::newRow("horizontal within tolerance")
        << "0 0,10 0.15" << 1 << 10.0f << 0.5f << "0,0 10,0.15";
    QTest::newRow("vertical") << "5 0,5.1 20" << 2 << 0.5f << 20.0f << "5,0 5.1,20";
    // A line that is neither level nor upright is treated as horizontal: the height of 10 is
    // dropped in favour of the thickness of 0.5.
    QTest::newRow("slanted counts as horizontal")
        << "0 0,10 10" << 1 << 10.0f << 0.5f << "0,0 10,10";
    // A span of 0.3 exceeds the tolerance in both directions, so this short line is judged as
    // slanted and falls back to horizontal.
    QTest::newRow("just beyond tolerance both ways")
        << "0 0,0.3 0.3" << 1 << 0.3f << 0.5f << "0,0 0.3,0.3";
}

void tst_CConvertSizeCoor::busOfObject()
{
    QFETCH(QString, points);
    QFETCH(int, direction);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(QString, pointsText);

    GeometryFixture fixture(24);
    // The line width has to be set before reading, since the frame takes the thickness of the bus
    // from the object at that moment.
    fixture.sde->lineWidth = 4;
    fixture.read(sdeWith(QStringLiteral("points=\"%1\"").arg(points)));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(fixture.sde->busDirection, direction);
    // When the geometry belongs to an object, the direction is stored in the object and the
    // geometry's own field stays 0. busWithoutObject() covers the opposite case.
    QCOMPARE(geometry.busDirection, 0);
    // The vertical row is the one whose line starts at x = 5; the others start at 0.
    QCOMPARE(geometry.x, 0.0f + (direction == 2 ? 5.0f : 0.0f));
    QCOMPARE(geometry.y, 0.0f);
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
    // The text is rewritten with the separators exchanged, a comma inside a point and a blank
    // between points: "0 0,10 0" becomes "0,0 10,0". Unlike a polygon's text it is neither shifted
    // nor multiplied.
    QCOMPARE(geometry.pointsText, pointsText);
    // The points themselves come from the text as read.
    QCOMPARE(geometry.points.size(), 2);
}

// With no object there is no line width to use. The frame takes the real span of the points, and a
// span of exactly 0 becomes 1 so that the bus does not vanish.
void tst_CConvertSizeCoor::busWithoutObject_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<int>("direction");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");

    // The difference of 0.1 is kept as the height, because just a span of 0 is replaced by 1.
    QTest::newRow("horizontal") << "0 0,10 0.1" << 1 << 10.0f << 0.1f;
    QTest::newRow("flat gets height 1") << "0 0,10 0" << 1 << 10.0f << 1.0f;
    QTest::newRow("vertical") << "5 0,5 10" << 2 << 1.0f << 10.0f;
    QTest::newRow("vertical within tolerance") << "5 0,5.2 10" << 2 << 0.2f << 10.0f;
    // The direction falls back to horizontal, but width and height keep the 7 they had before the
    // call.
    QTest::newRow("slanted keeps size") << "0 0,10 10" << 1 << 7.0f << 7.0f;
}

void tst_CConvertSizeCoor::busWithoutObject()
{
    QFETCH(QString, points);
    QFETCH(int, direction);
    QFETCH(float, width);
    QFETCH(float, height);

    CSchModusConverter converter;
    CConvertSizeCoor geometry;
    geometry.setModusConverter(&converter);
    // A preset that matches no expected span tells a size that was left alone from one that was
    // computed.
    geometry.width = 7;
    geometry.height = 7;
    geometry.fillPointsSDE(sdeWith(QStringLiteral("points=\"%1\"").arg(points)));
    geometry.fillSizeCoorBus();
    QCOMPARE(geometry.busDirection, direction);
    QCOMPARE(geometry.x, float(geometry.minX));
    QCOMPARE(geometry.y, 0.0f);
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
}

// A symbol's size is its catalogue size times 0.125 times a scale factor, and it is centred on the
// origin. For a quarter turn the centring uses the swapped size, while width and height keep the
// upright values.
void tst_CConvertSizeCoor::librarySymbol_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("turned");

    // Breaker: 16 by 32 output units, origin 100, 50.
    QTest::newRow("upright") << 0 << 0 << 2.0f << 4.0f << 99.0f << 48.0f << false;
    // Turned, the symbol covers 4 by 2, so its corner is at 100 - 2 = 98 and 50 - 1 = 49. Upright
    // it would be at 100 - 1 = 99 and 50 - 2 = 48.
    QTest::newRow("90") << 0 << 90 << 2.0f << 4.0f << 98.0f << 49.0f << true;
    QTest::newRow("-90") << 0 << -90 << 2.0f << 4.0f << 98.0f << 49.0f << true;
    QTest::newRow("270") << 0 << 270 << 2.0f << 4.0f << 98.0f << 49.0f << true;
    QTest::newRow("-270") << 0 << -270 << 2.0f << 4.0f << 98.0f << 49.0f << true;
    QTest::newRow("180 is upright") << 0 << 180 << 2.0f << 4.0f << 99.0f << 48.0f << false;
    // Angles are compared as given and not reduced by full turns, so 450 does not count as 90 and
    // the symbol is placed upright.
    QTest::newRow("450 is not a quarter turn")
        << 0 << 450 << 2.0f << 4.0f << 99.0f << 48.0f << false;
    QTest::newRow("-450 neither") << 0 << -450 << 2.0f << 4.0f << 99.0f << 48.0f << false;
    // The scale is a step, not a factor. Step 1 multiplies by the square root of 2, so step 2
    // doubles the size to 4 by 8 and the corner moves to 98, 46.
    QTest::newRow("scale 2") << 2 << 0 << 4.0f << 8.0f << 98.0f << 46.0f << false;
    // Step -2 halves the size to 1 by 2. Turned it covers 2 by 1, which gives 100 - 1 = 99 and 50
    // - 0.5 = 49.5.
    QTest::newRow("scale -2 turned") << -2 << 90 << 1.0f << 2.0f << 99.0f << 49.5f << true;
    // The nested casts repeat the rounding to float after the scaling and again after the factor
    // 0.125, and the corner is computed in double before its last rounding. This keeps the
    // expected values in step with float fields.
    QTest::newRow("scale 1") << 1 << 0 << float(float(16 * 1.4142135624) * 0.125f)
                             << float(float(32 * 1.4142135624) * 0.125f)
                             << float(100 - double(float(float(16 * 1.4142135624) * 0.125f)) * 0.5)
                             << float(50 - double(float(float(32 * 1.4142135624) * 0.125f)) * 0.5)
                             << false;
    // The factor comes from the step itself and not from repeated halving: -4 divides by 3, where
    // two steps of -2 would divide by 4.
    QTest::newRow("scale -4 divides by 3")
        << -4 << 0 << float(float(16 / 3.0) * 0.125f) << float(float(32 / 3.0) * 0.125f)
        << float(100 - double(float(float(16 / 3.0) * 0.125f)) * 0.5)
        << float(50 - double(float(float(32 / 3.0) * 0.125f)) * 0.5) << false;
    // A step with no known factor leaves the symbol at its catalogue size.
    QTest::newRow("unknown scale step") << 9 << 0 << 2.0f << 4.0f << 99.0f << 48.0f << false;
}

void tst_CConvertSizeCoor::librarySymbol()
{
    QFETCH(int, scale);
    QFETCH(int, rotation);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, turned);

    GeometryFixture fixture(13);
    // Without a catalogue element the frame would stay at 0, and the failures below would say
    // nothing about scaling or rotation.
    QVERIFY(fixture.type.libraryElement);
    fixture.sde->scale = scale;
    fixture.sde->rotation = rotation;
    // The points are there to be ignored: this type is placed by its origin and takes its size
    // from the catalogue.
    fixture.read(sdeWith(QStringLiteral("origin=\"100 50\" points=\"0 0,1 1\"")));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.y, y);
    // The box is the area covered after rotation, so it swaps the sides for a quarter turn,
    // whereas the geometry keeps them as they are in the catalogue.
    QCOMPARE(fixture.sde->boxWidth, turned ? height : width);
    QCOMPARE(fixture.sde->boxHeight, turned ? width : height);
    // The page extent is taken from the frame before rotation.
    QCOMPARE(fixture.converter.run()->extent.maxX, x * 8 + width * 8);
    QCOMPARE(fixture.converter.run()->extent.maxY, y * 8 + height * 8);
}

// Follows one symbol from the catalogue to the written attributes, with a catalogue of its own so
// that the numbers do not depend on the default one. Two different sides and a quarter turn show
// which of them is used where.
void tst_CConvertSizeCoor::librarySymbolWrittenInOutputUnits()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, smallCatalogue));
    CConvertType type(&converter);
    type.fill(ModusTest::typeElement(500));
    CConvertSDE sde(&converter, &type);
    sde.rotation = 90;
    const CXmlElement element = sdeWith(QStringLiteral("origin=\"100 50\""));
    sde.geometry.fillOriginPos(element);
    sde.geometry.fillPointsSDE(element);
    sde.geometry.fillSizeCoor_All(element);

    // 40 and 24 times 0.125 give 5 by 3. Turned, the box is 3 by 5, so the corner is at 100 - 1.5
    // = 98.5 and 50 - 2.5 = 47.5.
    QCOMPARE(sde.geometry.width, 5.0f);
    QCOMPARE(sde.geometry.height, 3.0f);
    QCOMPARE(sde.geometry.x, 98.5f);
    QCOMPARE(sde.geometry.y, 47.5f);
    QCOMPARE(sde.boxWidth, 3.0f);
    QCOMPARE(sde.boxHeight, 5.0f);

    CXmlDocument document;
    CXmlElement object = document.createElement(QStringLiteral("Object"));
    sde.geometry.serializeSizeCoor(object);
    // Writing multiplies by 8 again: 98.5 * 8 = 788 and 47.5 * 8 = 380. Width and height are
    // written upright, as 40 and 24, which brings back the catalogue size although the corner was
    // placed for the turned box.
    QCOMPARE(object.attribute(QStringLiteral("x")), QStringLiteral("788.000"));
    QCOMPARE(object.attribute(QStringLiteral("y")), QStringLiteral("380.000"));
    QCOMPARE(object.attribute(QStringLiteral("width")), QStringLiteral("40.000"));
    QCOMPARE(object.attribute(QStringLiteral("height")), QStringLiteral("24.000"));
    // The right edge is 788 + 40 = 828 and the bottom edge 380 + 24 = 404.
    QCOMPARE(converter.run()->extent.maxX, 828.0f);
    QCOMPARE(converter.run()->extent.maxY, 404.0f);
}

void tst_CConvertSizeCoor::typeWithoutLibraryElement()
{
    GeometryFixture fixture(9999);
    QVERIFY(!fixture.type.libraryElement);
    fixture.sde->rotation = 90;
    // Neither the origin nor the points stand in for the missing element: the frame stays at 0 and
    // no bounding box is taken.
    fixture.read(sdeWith(QStringLiteral("origin=\"100 50\" points=\"1 2,3 4\"")));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.x, 0.0f);
    QCOMPARE(geometry.y, 0.0f);
    QCOMPARE(geometry.width, 0.0f);
    QCOMPARE(geometry.height, 0.0f);
    QCOMPARE(fixture.sde->boxWidth, 0.0f);
    // An empty frame still counts as one output unit.
    QCOMPARE(fixture.converter.run()->extent.maxX, 1.0f);
    QCOMPARE(fixture.converter.run()->extent.maxY, 1.0f);
}

// These types do have a catalogue element, but reading does not size them by it, so their frame
// keeps the 0 it started with.
void tst_CConvertSizeCoor::compositeTypesKeepTheirFrame_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<float>("width");

    QTest::newRow("20") << 20 << 0.0f;
    QTest::newRow("66") << 66 << 0.0f;
    QTest::newRow("72") << 72 << 0.0f;
    QTest::newRow("84") << 84 << 0.0f;
    // 65 is not among them: it is a library symbol of 32 by 96.
    QTest::newRow("65") << 65 << 4.0f;
}

void tst_CConvertSizeCoor::compositeTypesKeepTheirFrame()
{
    QFETCH(int, typeIndex);
    QFETCH(float, width);

    GeometryFixture fixture(typeIndex);
    // The element must exist, or a width of 0 would just mean that nothing was found, as in
    // typeWithoutLibraryElement().
    QVERIFY(fixture.type.libraryElement);
    fixture.read(sdeWith(QStringLiteral("origin=\"100 50\" points=\"1 2,3 4\"")));
    QCOMPARE(fixture.geometry().width, width);
    // For type 65 the width is 32 * 0.125 = 4, so centring on 100 gives 98. The other types are
    // not placed at all.
    QCOMPARE(fixture.geometry().x, width > 0 ? 98.0f : 0.0f);
}

// Symbols whose frame the device type decides rather than the catalogue.
void tst_CConvertSizeCoor::deviceSymbol_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QStringList>("expected");

    // Connection point: 8 by 8 output units, centred on the origin.
    QTest::newRow("point: connection") << 7 << "connection" << 0 << 0 << "10 10"
                                       << QStringList {"scale=0", "width=1", "height=1", "x=9.5"};
    // This device type raises the object's scale by 2 and stores it there, so later users of the
    // object see the new value. The size doubles from 1 to 2, and x moves from 9.5 to 9.
    QTest::newRow("point: bullet raised two steps")
        << 7 << "bullet_connection" << 0 << 0 << "10 10"
        << QStringList {"scale=2", "width=2", "height=2", "x=9"};
    // The raise starts from the scale the object already has: -2 becomes 0, which is the plain
    // size again.
    QTest::newRow("point: bullet from -2")
        << 7 << "bullet_connection" << -2 << 0 << "10 10"
        << QStringList {"scale=0", "width=1", "height=1", "x=9.5"};
    // Adding 2 to the largest int would overflow, so the scale is left as it is. It is also a step
    // without a known factor, which keeps the size at 1.
    QTest::newRow("point: bullet at the largest scale")
        << 7 << "bullet_connection" << 2147483647 << 0 << "10 10"
        << QStringList {"scale=2147483647", "width=1", "height=1", "x=9.5"};

    // Bus fork: 16 by 16 output units, origin 10, 20.
    const QStringList fork {"x=9", "width=2", "boxHeight=2"};
    QTest::newRow("bus fork: forking upright")
        << 26 << "bus_forking" << 0 << 0 << "10 20" << fork + QStringList {"y=19"};
    // Upright, y is 20 - 1 = 19. A half turn in either direction places the frame 1.25 lower, at
    // 20.25, which is 10 output units. The quarter turn and the other device type below keep 19.
    QTest::newRow("bus fork: forking 180")
        << 26 << "bus_forking" << 0 << 180 << "10 20" << fork + QStringList {"y=20.25"};
    QTest::newRow("bus fork: forking -180")
        << 26 << "bus_forking" << 0 << -180 << "10 20" << fork + QStringList {"y=20.25"};
    QTest::newRow("bus fork: forking 90")
        << 26 << "bus_forking" << 0 << 90 << "10 20" << fork + QStringList {"y=19"};
    QTest::newRow("bus fork: sectional 180")
        << 26 << "sectional_forking" << 0 << 180 << "10 20" << fork + QStringList {"y=19"};

    // Arrester: the valve type is taller, and the frame stands on the origin.
    QTest::newRow("arrester: valve type")
        << 35 << "ValveTypeArrester" << 0 << 0 << "10 20"
        << QStringList {"width=2", "height=4.5", "y=17.75", "boxHeight=4.5"};
    // The height of 4.5 does not come from the catalogue size, which gives 2. Scaling applies to
    // it as well: step 2 makes it 9, and y becomes 20 - 4.5 = 15.5.
    QTest::newRow("arrester: valve type scale 2")
        << 35 << "ValveTypeArrester" << 2 << 0 << "10 20"
        << QStringList {"width=4", "height=9", "y=15.5", "boxHeight=9"};
    QTest::newRow("arrester: other") << 35 << "RZR" << 0 << 0 << "10 20"
                                     << QStringList {"width=2", "height=2", "y=19", "boxHeight=2"};
}

void tst_CConvertSizeCoor::deviceSymbol()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, deviceType);
    QFETCH(int, scale);
    QFETCH(int, rotation);
    QFETCH(QString, origin);
    QFETCH(QStringList, expected);

    GeometryFixture fixture(typeIndex);
    // Device type, scale and rotation are inputs of the frame rule, so they have to be in place
    // before the element is read.
    fixture.sde->deviceType = deviceType;
    fixture.sde->scale = scale;
    fixture.sde->rotation = rotation;
    fixture.read(sdeWith(QStringLiteral("origin=\"%1\"").arg(origin)));
    // Each entry names one value. frameValue() returns the same "name=value" form, so a failure
    // message shows which value was wrong. Entries may be left out where a row has nothing to say
    // about them.
    for (const QString &pair : expected)
        QCOMPARE(frameValue(fixture, pair.section(QLatin1Char('='), 0, 0)), pair);
}

// Text is sized by its own attributes, in source units, and placed by its alignment. The alignment
// offsets turn with the text, so each quarter turn moves the corner differently, while width and
// height stay as given.
void tst_CConvertSizeCoor::textFrame_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");

    // The width is written with a decimal comma and must be read as 12.5. Upright, this alignment
    // moves the corner left by the full width, 100 - 12.5 = 87.5, and up by half the height, 50 -
    // 3 = 47.
    const QString aligned = QStringLiteral(
        "origin=\"100 50\" alignVert=\"1\" alignHor=\"2\" rectWidth=\"12,5\" rectHeight=\"6\"");
    QTest::newRow("upright") << aligned << 0 << 0 << 87.5f << 47.0f << 12.5f << 6.0f;
    // Now the width runs downwards: y is 50 + 12.5 = 62.5, and half the height moves x to 100 - 3
    // = 97.
    QTest::newRow("-90") << aligned << 0 << -90 << 97.0f << 62.5f << 12.5f << 6.0f;
    QTest::newRow("270") << aligned << 0 << 270 << 97.0f << 62.5f << 12.5f << 6.0f;
    QTest::newRow("180") << aligned << 0 << 180 << 87.5f << 44.0f << 12.5f << 6.0f;
    QTest::newRow("-180") << aligned << 0 << -180 << 87.5f << 44.0f << 12.5f << 6.0f;
    // Here the full height goes to the left and the full width upwards: 100 - 6 = 94 and 50 - 12.5
    // = 37.5.
    QTest::newRow("90") << aligned << 0 << 90 << 94.0f << 37.5f << 12.5f << 6.0f;
    QTest::newRow("-270") << aligned << 0 << -270 << 94.0f << 37.5f << 12.5f << 6.0f;
    // An angle outside the known quarter turns gets no alignment offset, so the corner stays on
    // the origin.
    QTest::newRow("450 keeps the origin")
        << aligned << 0 << 450 << 100.0f << 50.0f << 12.5f << 6.0f;
    // Step 2 doubles the size to 25 by 12, and the offsets follow it: 100 - 25 = 75 and 50 - 6 =
    // 44.
    QTest::newRow("scale 2, no factor 0.125")
        << aligned << 2 << 0 << 75.0f << 44.0f << 25.0f << 12.0f;
    // Without size attributes the text is 4 by 4, and without alignment its corner is the origin.
    QTest::newRow("defaults") << QStringLiteral("origin=\"100 50\"") << 0 << 0 << 100.0f << 50.0f
                              << 4.0f << 4.0f;
    // A half turn would push the corner of this text past the page edge. It is held at 0 in both
    // directions, and the size is not reduced.
    QTest::newRow("frame clipped at zero") << QStringLiteral("origin=\"1 2\" rectWidth=\"12\"") << 0
                                           << 180 << 0.0f << 0.0f << 12.0f << 4.0f;
    // An attribute that is present but unreadable counts as 0. The default of 4 applies just to
    // one that is absent, as the height shows.
    QTest::newRow("non-number size") << QStringLiteral("origin=\"10 20\" rectWidth=\"wide\"") << 0
                                     << 0 << 10.0f << 20.0f << 0.0f << 4.0f;
}

void tst_CConvertSizeCoor::textFrame()
{
    QFETCH(QString, attributes);
    QFETCH(int, scale);
    QFETCH(int, rotation);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, width);
    QFETCH(float, height);

    GeometryFixture fixture(5);
    fixture.sde->scale = scale;
    fixture.sde->rotation = rotation;
    fixture.read(sdeWith(attributes));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.y, y);
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
    // Text does not fill the object's box, not even when it is turned.
    QCOMPARE(fixture.sde->boxWidth, 0.0f);
    QCOMPARE(fixture.sde->boxHeight, 0.0f);
    // The edge counts at least one output unit of width, so the row with width 0 gives 10 * 8 + 1
    // = 81.
    QCOMPARE(fixture.converter.run()->extent.maxX, x * 8 + qMax(width * 8, 1.0f));
}

void tst_CConvertSizeCoor::customElementMissing()
{
    GeometryFixture fixture(320);
    fixture.sde->tagNumber = 4711;
    CConvertSizeCoor &geometry = fixture.geometry();
    // These values must survive: when the lookup fails, the frame is left as it was and not set to
    // 0.
    geometry.x = 3;
    geometry.width = 5;
    const int errorsBefore = fixture.converter.diagnostika->getNumberOfErrors();
    fixture.read(sdeWith(QStringLiteral("origin=\"100 50\" inText=\"valve\"")));

    QCOMPARE(fixture.converter.diagnostika->getNumberOfErrors(), errorsBefore + 1);
    // Errors are numbered from 0, so the count taken before reading is also the index of the error
    // that the reading adds.
    const Diagnostika_Errors_struct *error
        = fixture.converter.diagnostika->getErrorByIndex(errorsBefore);
    QVERIFY(error);
    // The text is compared exactly, including the two blanks before element=.
    QCOMPARE(
        error->message, QStringLiteral("Can't find  element=\"valve\" in custom element library."));
    // The object's tag number goes into the error as its key, which ties the message to the
    // object.
    QCOMPARE(error->key, 4711);
    QCOMPARE(error->level, 1);
    QCOMPARE(geometry.x, 3.0f);
    QCOMPARE(geometry.width, 5.0f);
    QCOMPARE(fixture.sde->boxWidth, 0.0f);
}

// A custom element has its own origin point, which must land on the object's origin. In source
// units it is 10 * 0.125 = 1.25 from the left and 6 * 0.125 = 0.75 from the top, so the upright
// corner is at 98.75, 49.25.
void tst_CConvertSizeCoor::customElementFound_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<bool>("turned");

    // Element 40 by 24 with origin 10, 6 (output units), object origin 100, 50.
    QTest::newRow("upright") << 0 << 0 << 98.75f << 49.25f << 5.0f << 3.0f << false;
    // A half turn takes the vertical distance from the bottom edge: 3 - 0.75 = 2.25, and 50 - 2.25
    // = 47.75. The horizontal distance stays 1.25.
    QTest::newRow("180 measures from below")
        << 0 << 180 << 98.75f << 47.75f << 5.0f << 3.0f << false;
    QTest::newRow("-180") << 0 << -180 << 98.75f << 47.75f << 5.0f << 3.0f << false;
    // For a quarter turn the two distances change places: 100 - 0.75 = 99.25 and 50 - 1.25 =
    // 48.75.
    QTest::newRow("90") << 0 << 90 << 99.25f << 48.75f << 5.0f << 3.0f << true;
    QTest::newRow("-270") << 0 << -270 << 99.25f << 48.75f << 5.0f << 3.0f << true;
    QTest::newRow("450 is upright") << 0 << 450 << 98.75f << 49.25f << 5.0f << 3.0f << false;
    // Step 2 doubles the size to 10 by 6, but the distances to the origin point are not scaled, so
    // the corner stays where it is.
    QTest::newRow("scale 2 leaves the origin")
        << 2 << 0 << 98.75f << 49.25f << 10.0f << 6.0f << false;
}

void tst_CConvertSizeCoor::customElementFound()
{
    QFETCH(int, scale);
    QFETCH(int, rotation);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(bool, turned);

    GeometryFixture fixture(320);
    // The element is 40 by 24 with its origin at 10, 6; another comes first.
    CXmlDocument library;
    // The bounds are two corners. From -10 to 30 is a width of 40, from -6 to 18 a height of 24,
    // and the point 0, 0 lies 10 and 6 inside. The lamp comes first, so taking the first element
    // instead of searching by name would give 8 by 8.
    QVERIFY(ModusTest::parseLean(library,
        QStringLiteral("<SDEDocument><Custom>"
                       "<CustElem name=\"lamp\" bounds=\"0 0,8 8\"/>"
                       "<CustElem name=\"valve\" bounds=\"-10 -6,30 18\"/>"
                       "</Custom></SDEDocument>")));
    // The library has to be filled before the object is read, because the element named by inText
    // is looked up while the frame is built.
    fixture.converter.customElement->fill(library);
    const Custom_Element_struct *custom
        = fixture.converter.customElement->getElementFromName(QStringLiteral("valve"));
    QVERIFY(custom);
    QCOMPARE(custom->width, 40);
    QCOMPARE(custom->originY, 6);

    fixture.sde->scale = scale;
    fixture.sde->rotation = rotation;
    const int errorsBefore = fixture.converter.diagnostika->getNumberOfErrors();
    fixture.read(sdeWith(QStringLiteral("origin=\"100 50\" inText=\"valve\"")));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(fixture.converter.diagnostika->getNumberOfErrors(), errorsBefore);
    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.y, y);
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
    QCOMPARE(fixture.sde->boxWidth, turned ? height : width);
    QCOMPARE(fixture.sde->boxHeight, turned ? width : height);
}

// These frames are computed from attributes and centred on the origin. For type 74 the width is 2
// * distanceBuses + 4 and the height 2 * lengthBuses + 4; an absent attribute counts as 4, which
// gives 12 by 12.
void tst_CConvertSizeCoor::substationFrame_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");

    QTest::newRow("74 defaults") << 74 << "" << 0 << 0 << 12.0f << 12.0f << 94.0f << 44.0f;
    // 2 * 3 + 4 = 10 wide and 2 * 10 + 4 = 24 high. Turned it covers 24 by 10, so the corner is at
    // 100 - 12 = 88 and 50 - 5 = 45.
    QTest::newRow("74 turned") << 74 << "distanceBuses=\"3\" lengthBuses=\"10\"" << 0 << 90 << 10.0f
                               << 24.0f << 88.0f << 45.0f;
    QTest::newRow("74 scale 2") << 74 << "distanceBuses=\"3\"" << 2 << 0 << 20.0f << 24.0f << 90.0f
                                << 38.0f;
    // Both values must be whole numbers. "abc" and "1.5" each count as 0, which leaves the
    // constant 4 on both sides.
    QTest::newRow("74 non-number") << 74 << "distanceBuses=\"abc\" lengthBuses=\"1.5\"" << 0 << 0
                                   << 4.0f << 4.0f << 98.0f << 48.0f;
    // Doubling the largest int does not fit into an int, so the sum has to be formed in floating
    // point. The expected values are computed the same way.
    QTest::newRow("74 largest integer")
        << 74 << "distanceBuses=\"2147483647\"" << 0 << 0 << float(2.0 * 2147483647 + 4) << 12.0f
        << float(100 - double(float(2.0 * 2147483647 + 4)) * 0.5) << 44.0f;
    QTest::newRow("80 defaults") << 80 << "" << 0 << 0 << 8.0f << 12.0f << 96.0f << 44.0f;
    QTest::newRow("80 scale 2") << 80 << "widthTP=\"1\" size=\"2\"" << 2 << 0 << 12.0f << 16.0f
                                << 94.0f << 42.0f;
    // Turned, the 8 by 12 frame covers 12 by 8, so the corner is at 100 - 6 = 94 and 50 - 4 = 46.
    QTest::newRow("80 -90") << 80 << "" << 0 << -90 << 8.0f << 12.0f << 94.0f << 46.0f;
}

void tst_CConvertSizeCoor::substationFrame()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, attributes);
    QFETCH(int, scale);
    QFETCH(int, rotation);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, x);
    QFETCH(float, y);

    GeometryFixture fixture(typeIndex);
    fixture.sde->scale = scale;
    fixture.sde->rotation = rotation;
    fixture.read(sdeWith(QStringLiteral("origin=\"100 50\" %1").arg(attributes)));
    const CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.y, y);
    // Checking two angles is enough for the rows above, which use no other quarter turn.
    const bool turned = rotation == 90 || rotation == -90;
    QCOMPARE(fixture.sde->boxWidth, turned ? height : width);
    QCOMPARE(fixture.sde->boxHeight, turned ? width : height);
}

void tst_CConvertSizeCoor::frameFromLibrary_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("angle");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");

    // Breaker 16 by 32, origin 100, 50; an unknown index leaves the frame.
    QTest::newRow("upright") << 13 << 0 << 0 << 2.0f << 4.0f << 99.0f << 48.0f;
    QTest::newRow("turned") << 13 << 0 << -90 << 2.0f << 4.0f << 98.0f << 49.0f;
    QTest::newRow("scale 2") << 13 << 2 << 0 << 4.0f << 8.0f << 98.0f << 46.0f;
    QTest::newRow("unknown index") << 9999 << 0 << 0 << 7.0f << 7.0f << 7.0f << 7.0f;
}

// Calls the catalogue rule directly, with index, scale and angle as arguments and neither type nor
// object bound. The origin must be read first, since the symbol is centred on it.
void tst_CConvertSizeCoor::frameFromLibrary()
{
    QFETCH(int, typeIndex);
    QFETCH(int, scale);
    QFETCH(int, angle);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, x);
    QFETCH(float, y);

    CSchModusConverter converter;
    CConvertSizeCoor geometry;
    geometry.setModusConverter(&converter);
    geometry.x = geometry.y = geometry.width = geometry.height = 7;
    geometry.fillOriginPos(sdeWith(QStringLiteral("origin=\"100 50\"")));
    geometry.fillSizeCoorFromLibrary(typeIndex, scale, angle);
    QCOMPARE(geometry.width, width);
    QCOMPARE(geometry.height, height);
    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.y, y);
    // On this path the page is not touched; reading a whole object with fillSizeCoor_All(), by
    // contrast, does raise it.
    QCOMPARE(converter.run()->extent.maxX, noExtent);
}

// A link symbol sits at the end of a line. The last segment decides its rotation, the symbol takes
// up the final 2 units, and the last point is pulled back by the same amount so that the line
// stops at its edge.
void tst_CConvertSizeCoor::objectLinkFrame_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPointF>("lastPoint");
    QTest::addColumn<float>("size");

    // Object link element 16 by 16: e = 2 Modus units.
    QTest::newRow("rightwards") << "0 0,10 0" << 8.0f << -1.0f << 90 << QPointF(8, 0) << 2.0f;
    // The segment from (20, 5) to (10, 5) counts, not the first point. The symbol starts at the
    // old end, x = 10, and the line now ends at 12.
    QTest::newRow("leftwards") << "30 1,20 5,10 5" << 10.0f << 4.0f << -90 << QPointF(12, 5)
                               << 2.0f;
    QTest::newRow("downwards") << "5 0,5 10" << 4.0f << 8.0f << 180 << QPointF(5, 8) << 2.0f;
    QTest::newRow("upwards") << "5 20,5 10" << 4.0f << 10.0f << 0 << QPointF(5, 12) << 2.0f;
    // Only y is moved for a slanted segment, from 10 to 8, so its slope changes slightly.
    QTest::newRow("slanted counts as vertical")
        << "0 0,10 10" << 9.0f << 8.0f << 180 << QPointF(10, 8) << 2.0f;
    // One point has no direction, so frame, rotation and point all stay as they were.
    QTest::newRow("one point") << "10 10" << 7.0f << 7.0f << 0 << QPointF(10, 10) << 7.0f;
}

void tst_CConvertSizeCoor::objectLinkFrame()
{
    QFETCH(QString, points);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, rotation);
    QFETCH(QPointF, lastPoint);
    QFETCH(float, size);

    CSchModusConverter converter;
    CConvertSizeCoor geometry;
    geometry.setModusConverter(&converter);
    geometry.x = geometry.y = geometry.width = geometry.height = 7;
    geometry.fillPointsSDE(sdeWith(QStringLiteral("points=\"%1\"").arg(points)));
    geometry.fillSizeCoorObjectLink(28);
    QCOMPARE(geometry.x, x);
    QCOMPARE(geometry.y, y);
    QCOMPARE(geometry.rotation, rotation);
    QCOMPARE(geometry.points.last(), lastPoint);
    QCOMPARE(geometry.width, size);
    QCOMPARE(geometry.height, size);
    // The page grows just when a symbol was placed. Rightwards that gives 8 * 8 + 16 = 80 for x
    // and -1 * 8 + 16 = 8 for y.
    if (geometry.points.size() >= 2) {
        QCOMPARE(converter.run()->extent.maxX, x * 8 + 16);
        QCOMPARE(converter.run()->extent.maxY, y * 8 + 16);
    } else {
        QCOMPARE(converter.run()->extent.maxX, noExtent);
    }
}

// The page edge is x * 8 plus the width times 8, the latter counted as at least 1. It can only
// grow, and an edge outside the int range is ignored.
void tst_CConvertSizeCoor::maxWidthHeight_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("pageBefore");
    QTest::addColumn<float>("pageAfter");

    QTest::newRow("raises an empty page") << 10.0f << 2.5f << noExtent << 100.0f;
    QTest::newRow("zero width counts 1") << 10.0f << 0.0f << noExtent << 81.0f;
    // A negative width counts as 1 too, so the edge cannot fall left of the frame's own corner: 80
    // + 1 = 81.
    QTest::newRow("negative width counts 1") << 10.0f << -3.0f << noExtent << 81.0f;
    QTest::newRow("smaller edge keeps page") << 10.0f << 2.5f << 500.0f << 500.0f;
    // The edge may be negative: -20 * 8 + 8 = -152 still lies above the value of an empty page.
    QTest::newRow("left of the page") << -20.0f << 1.0f << noExtent << -152.0f;
    QTest::newRow("far but representable") << 20000.0f << 1.0f << 300.0f << 160008.0f;
    // 2.6e8 * 8 is 2.08e9, just below the int limit of about 2.147e9. In the next row 3e8 * 8 =
    // 2.4e9 is above it, and the page keeps its 300.
    QTest::newRow("near the int limit") << 2.6e8f << 0.0f << 300.0f << float(2.6e8f * 8 + 1);
    QTest::newRow("beyond the int limit") << 3e8f << 0.0f << 300.0f << 300.0f;
    QTest::newRow("empty bounding box") << 1e30f << float(-2e30) << 300.0f << 300.0f;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0.0f << 300.0f << 300.0f;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0f << 300.0f
                                  << 300.0f;
}

void tst_CConvertSizeCoor::maxWidthHeight()
{
    QFETCH(float, x);
    QFETCH(float, width);
    QFETCH(float, pageBefore);
    QFETCH(float, pageAfter);

    CSchModusConverter converter;
    converter.run()->extent.maxX = pageBefore;
    converter.run()->extent.maxY = 5;
    CConvertSizeCoor geometry;
    geometry.setModusConverter(&converter);
    geometry.x = x;
    geometry.width = width;
    geometry.y = 1;
    geometry.height = 1;
    geometry.setMaxWidthHeight();
    QCOMPARE(converter.run()->extent.maxX, pageAfter);
    // x and y are judged on their own.
    QCOMPARE(converter.run()->extent.maxY, 16.0f);
}

void tst_CConvertSizeCoor::serializeSizeCoor_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<float>("pageMaxX");
    QTest::addColumn<float>("pageMaxY");

    QTest::newRow("plain") << 98.5f << 47.5f << 5.0f << 3.0f
                           << QStringList {"788.000", "380.000", "40.000", "24.000"} << 828.0f
                           << 404.0f;
    // The minimum of 1 applies after the multiplication by 8, so a size of 0 is written as one
    // output unit and the page edge includes it.
    QTest::newRow("zero size written as 1")
        << 10.0f << 20.0f << 0.0f << 0.0f << QStringList {"80.000", "160.000", "1.000", "1.000"}
        << 81.0f << 161.0f;
    // The text is rounded to three decimals but the page uses the unrounded values. A height of
    // 0.0001 is 0.0008 output units, which is raised to 1, so the bottom edge is 0.5 + 1 = 1.5.
    QTest::newRow("thirds") << float(1.0 / 3) << 0.0625f << float(1.0 / 3) << 0.0001f
                            << QStringList {"2.667", "0.500", "2.667", "1.000"}
                            << float(1.0 / 3) * 8 + float(1.0 / 3) * 8 << 1.5f;
    // Positions are not held at 0 when written, and the edge may be negative: -16 + 8 = -8.
    QTest::newRow("negative corner")
        << -2.0f << -3.0f << 1.0f << 1.0f << QStringList {"-16.000", "-24.000", "8.000", "8.000"}
        << -8.0f << -16.0f;
}

void tst_CConvertSizeCoor::serializeSizeCoor()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(QStringList, attributes);
    QFETCH(float, pageMaxX);
    QFETCH(float, pageMaxY);

    CSchModusConverter converter;
    CConvertSizeCoor geometry;
    geometry.setModusConverter(&converter);
    geometry.x = x;
    geometry.y = y;
    geometry.width = width;
    geometry.height = height;
    CXmlDocument document;
    CXmlElement object = document.createElement(QStringLiteral("Object"));
    geometry.serializeSizeCoor(object);
    QCOMPARE(object.attribute(QStringLiteral("x")), attributes.at(0));
    QCOMPARE(object.attribute(QStringLiteral("y")), attributes.at(1));
    QCOMPARE(object.attribute(QStringLiteral("width")), attributes.at(2));
    QCOMPARE(object.attribute(QStringLiteral("height")), attributes.at(3));
    QCOMPARE(converter.run()->extent.maxX, pageMaxX);
    QCOMPARE(converter.run()->extent.maxY, pageMaxY);

    // A larger extent is kept.
    converter.run()->extent.maxX = 1e6f;
    geometry.serializeSizeCoor(object);
    // Writing raises the page again, so an object that is written twice must not shrink an extent
    // that has grown in between.
    QCOMPARE(converter.run()->extent.maxX, 1e6f);
}

void tst_CConvertSizeCoor::serializePointsToLine_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("written");
    QTest::addColumn<float>("pageMaxX");
    QTest::addColumn<float>("pageMaxY");

    QTest::newRow("two points") << "1 2,3 4"
                                << "8.0,16.0 24.0,32.0 " << 24.0f << 32.0f;
    // One decimal is enough for 0.05 * 8 = 0.4 and 0.0125 * 8 = 0.1.
    QTest::newRow("one decimal") << "0.05 0.0125"
                                 << "0.4,0.1 " << 0.4f << 0.1f;
    // If all points lie at negative x, the page stays as it was in both directions, although y
    // reaches 32. The next row shows the same for y.
    QTest::newRow("all x negative") << "-1 2,-3 4"
                                    << "-8.0,16.0 -24.0,32.0 " << noExtent << noExtent;
    QTest::newRow("all y negative") << "1 -2,3 -4"
                                    << "8.0,-16.0 24.0,-32.0 " << noExtent << noExtent;
    // One point on the positive side of each axis is enough, and it need not be the same point: 24
    // comes from the second and 16 from the first.
    QTest::newRow("mixed signs raise") << "-1 2,3 -4"
                                       << "-8.0,16.0 24.0,-32.0 " << 24.0f << 16.0f;
    QTest::newRow("no points") << ""
                               << "" << noExtent << noExtent;
}

void tst_CConvertSizeCoor::serializePointsToLine()
{
    QFETCH(QString, points);
    QFETCH(QString, written);
    QFETCH(float, pageMaxX);
    QFETCH(float, pageMaxY);

    CSchModusConverter converter;
    CConvertSizeCoor geometry;
    geometry.setModusConverter(&converter);
    geometry.fillPointsSDE(sdeWith(QStringLiteral("points=\"%1\"").arg(points)));
    CXmlDocument document;
    CXmlElement line = document.createElement(QStringLiteral("Conductor"));
    geometry.serializePointsToLine(line);
    // The attribute must be there even without points, when its text is empty.
    QVERIFY(line.hasAttribute(QStringLiteral("points")));
    QCOMPARE(line.attribute(QStringLiteral("points")), written);
    QCOMPARE(converter.run()->extent.maxX, pageMaxX);
    QCOMPARE(converter.run()->extent.maxY, pageMaxY);
}

// This step just formats, with three decimals. It does not multiply by 8, so the caller has to
// pass output units, and it works without a converter.
void tst_CConvertSizeCoor::sizeCoorToAttributes_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << 12.0f << "12.000";
    QTest::newRow("rounded") << 2.0006f << "2.001";
    QTest::newRow("negative") << -0.25f << "-0.250";
    QTest::newRow("zero") << 0.0f << "0.000";
    QTest::newRow("large") << 123456.5f << "123456.500";
}

void tst_CConvertSizeCoor::sizeCoorToAttributes()
{
    QFETCH(float, value);
    QFETCH(QString, text);

    CConvertSizeCoor geometry;
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Object"));
    geometry.setSizeCoorToAttributes(element, value, value, value, value);
    const QStringList names {"x", "y", "width", "height"};
    for (const QString &name : names)
        QCOMPARE(element.attribute(name), text);
    QCOMPARE(element.attributeCount(), 4);
}

// Clearing empties the point list and nothing else: frame, origin, text and limits stay readable
// afterwards. A second call on the empty list has no effect.
void tst_CConvertSizeCoor::clearDeletesOnlyThePoints()
{
    GeometryFixture fixture(3);
    fixture.read(sdeWith(QStringLiteral("origin=\"4 5\" points=\"1 1,3 2\"")));
    CConvertSizeCoor &geometry = fixture.geometry();
    QCOMPARE(geometry.points.size(), 2);
    geometry.clear();
    QVERIFY(geometry.points.isEmpty());
    geometry.clear();
    QVERIFY(geometry.points.isEmpty());
    QCOMPARE(geometry.x, 1.0f);
    QCOMPARE(geometry.width, 2.0f);
    QCOMPARE(geometry.originX, 4.0f);
    QCOMPARE(geometry.pointsText, QStringLiteral("1 1,3 2"));
    QCOMPARE(geometry.maxX, 3.0);
}

// Reading the frame keeps the origin text already read only when the
// element holds the same one.
void tst_CConvertSizeCoor::frameTakesItsElementsOrigin_data()
{
    // The rows change the origin between two readings in each direction: same, different, longer,
    // gone, new and empty. A text left over from the first reading would show in all but the first
    // row.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same origin") << "origin=\"10 20\""
                                 << "origin=\"10 20\"";
    QTest::newRow("another origin") << "origin=\"10 20\""
                                    << "origin=\"10 21\"";
    QTest::newRow("a longer origin") << "origin=\"1 2\""
                                     << "origin=\"100 200\"";
    QTest::newRow("origin gone") << "origin=\"10 20\""
                                 << "";
    QTest::newRow("origin now given") << ""
                                      << "origin=\"5 6\"";
    QTest::newRow("empty origin") << "origin=\"10 20\""
                                  << "origin=\"\"";
}

void tst_CConvertSizeCoor::frameTakesItsElementsOrigin()
{
    QFETCH(QString, first);
    QFETCH(QString, second);

    GeometryFixture fixture(13);
    fixture.geometry().fillOriginPos(sdeWith(first));
    const CXmlElement element = sdeWith(second);
    // The frame is read straight from the second element, without a new call of fillOriginPos(),
    // so it has to notice by itself that the origin text has changed.
    fixture.geometry().fillSizeCoor_All(element);
    QCOMPARE(fixture.geometry().originText, element.attribute(QStringLiteral("origin")));
}

// A core application without a display is enough for these tests. The generated moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertSizeCoor)
#include "tst_CConvertSizeCoor.moc"
