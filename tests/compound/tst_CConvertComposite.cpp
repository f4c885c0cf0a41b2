/*
 * Tests how CConvertComposite reads a composite SDE element, computes its frame, gives node
 * numbers to its components and writes the result as XML. A fixture puts a composite on an object
 * of a chosen type; read() fills it, addNodes() then wires the components by their index, and the
 * serialize methods write what both left behind. That order matters, since a component has no
 * nodes text until addNodes() has run. Equipment data comes from the converter's XSDE index, which
 * has to be loaded before the element is read. The expected wiring is given as texts joined with a
 * bar, one part per component.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertComposite.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QStringList>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

using ModusTest::indexRange;
using ModusTest::techsWithIndexes;

// One composite object of a given type, read from the default catalogue.
struct CompositeFixture : ModusTest::ObjectFixture
{
    // The base fixture supplies the converter, the type and the object. The composite is attached
    // to that object, so reading the object's data can reach it and composite() finds it there.
    explicit CompositeFixture(int typeIndex) : ObjectFixture(typeIndex)
    {
        sde->composite = new CConvertComposite(&converter, &type, sde.get());
    }

    CConvertComposite *composite() const { return sde->composite; }

    // Wraps the attributes and children in an SDE element and passes it through
    // fillAllAttributes(), so a test states only the parts of the element that matter to it.
    void read(const QString &attributes, const QString &children = QString())
    {
        composite()->fillAllAttributes(ModusTest::sdeElement(attributes, children));
    }

    // The "nodes" text every component would be written with.
    QStringList componentNodes() const
    {
        return ModusTest::componentNodes(composite()->components);
    }
};

// Splits at the bar and keeps empty parts, which stand for components without nodes: "|5 9" gives
// an empty text and "5 9", and a single bar gives two empty texts.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char('|'));
}

// One object with two entries: 7001 has two measurements, the second with an empty keyLink, and
// 7002 has none. serializeMeasurements() also asks for 7003, which is left out here to make a
// lookup fail.
const char xsdeWithMeasurements[] = R"(<scheme substation="S">
  <sdeobject rtid="500">
    <techobject rtid="7001" equip="E7001">
      <meas id="1" keyLink="{K1}" prop="I_A"/>
      <meas id="2" keyLink="" prop="P"/>
    </techobject>
    <techobject rtid="7002" equip="E7002"/>
  </sdeobject>
</scheme>)";

} // namespace

// The slots share nothing; they build their own fixture or converter, so a test can be run alone
// or moved. Slots ending in _data supply the rows of the test with the same name.
class tst_CConvertComposite : public QObject
{
    Q_OBJECT

private slots:
    void newComposite();
    void classNames_data();
    void classNames();
    void techClassNameConverted();

    void components();
    void componentsWithoutTechs();

    void connectorPositions_data();
    void connectorPositions();
    void frame_data();
    void frame();
    void frameWithoutType();
    void frameOfExtremeValues_data();
    void frameOfExtremeValues();

    void wiring_data();
    void wiring();
    void wiringWithoutObjectNodes();
    void positionTableStaysWithinItsEntries();
    void unknownKindKeepsNodes();

    void serializeSizeCoor();
    void serializePropertyView_data();
    void serializePropertyView();
    void serializeComposite();
    void serializeMeasurements();
    void clearIsIdempotent();
};

// State before anything has been read. The type index is taken over from the type, and frame and
// component count are zero, so writing or wiring an unread composite has defined values to work
// with.
void tst_CConvertComposite::newComposite()
{
    CompositeFixture fixture(69);
    CConvertComposite *composite = fixture.composite();
    QCOMPARE(composite->typeIndex, 69);
    QCOMPARE(composite->type, &fixture.type);
    QCOMPARE(composite->sde, fixture.sde.get());
    // The cast gives both sides the same pointer type, which QCOMPARE needs in order to compare
    // them.
    QCOMPARE(composite->context, static_cast<CConvertContext *>(&fixture.converter));
    QCOMPARE(composite->componentCount, 0);
    QCOMPARE(composite->width, 0);
    QCOMPARE(composite->height, 0);
    QCOMPARE(composite->x, 0);
    QCOMPARE(composite->y, 0);
}

// The conversion is a lookup with regard to case. A name it doesn't know comes back unchanged,
// which covers names that are already converted, names in another case, unknown classes and the
// empty text.
void tst_CConvertComposite::classNames_data()
{
    QTest::addColumn<QString>("modus");
    QTest::addColumn<QString>("output");

    QTest::newRow("Breaker") << "Breaker"
                             << "breaker";
    QTest::newRow("CircuitBreaker") << "CircuitBreaker"
                                    << "automatic_power_unit";
    QTest::newRow("Disconnector") << "Disconnector"
                                  << "disconnector";
    QTest::newRow("FakeCIMSwitch") << "FakeCIMSwitch"
                                   << "chassis_3Phase";
    QTest::newRow("GroundDisconnector") << "GroundDisconnector"
                                        << "groundDisconnector";
    QTest::newRow("LoadBreakSwitch") << "LoadBreakSwitch"
                                     << "loadBreakSwitch";
    QTest::newRow("ProtectedSwitch") << "ProtectedSwitch"
                                     << "protected_switch";
    QTest::newRow("ShortCircuitingSwitch") << "ShortCircuitingSwitch"
                                           << "shortCircuitingSwitch";
    QTest::newRow("Starter") << "Starter"
                             << "starter";
    QTest::newRow("Fuse") << "Fuse"
                          << "fuse";
    QTest::newRow("already converted") << "fuse"
                                       << "fuse";
    QTest::newRow("case matters") << "BREAKER"
                                  << "BREAKER";
    QTest::newRow("other class") << "Recloser"
                                 << "Recloser";
    QTest::newRow("empty") << ""
                           << "";
}

// Tries the same name in three ways: through the member, through the static function, and by
// reading a component. The last shows that the conversion is applied while the TechData element is
// read and not only when it is written.
void tst_CConvertComposite::classNames()
{
    QFETCH(QString, modus);
    QFETCH(QString, output);
    CompositeFixture fixture(71);
    QCOMPARE(fixture.composite()->convertClassName(modus), output);
    QCOMPARE(CConvertComposite::convertClassNameText(modus), output);

    fixture.read(QStringLiteral("sTag=\"1\""),
        QStringLiteral("<Techs><TechData index=\"0\" className=\"%1\"/></Techs>").arg(modus));
    QCOMPARE(fixture.composite()->components.at(0)->className, output);
}

// The Tech child of the SDE element itself, as opposed to the components below Techs, also gets
// its class name converted when the object has a composite.
void tst_CConvertComposite::techClassNameConverted()
{
    CompositeFixture fixture(71);
    fixture.read(QStringLiteral("sTag=\"1\""),
        QStringLiteral("<Tech className=\"CircuitBreaker\" DispName=\"Q1\"/>"));
    QVERIFY(fixture.sde->tech);
    QCOMPARE(fixture.sde->tech->className, QStringLiteral("automatic_power_unit"));
}

// Only TechData children of Techs become components, in document order; the element Other is
// passed over although it has an index. The first component has its attributes filled in, the
// second shows the defaults.
void tst_CConvertComposite::components()
{
    CompositeFixture fixture(69);
    fixture.read(QStringLiteral("sTag=\"12\" nodes=\"3 4\""),
        QStringLiteral("<Techs>"
                       "<TechData aliasName=\"QF\" className=\"Breaker\" RTID=\"77\""
                       " DispName=\"Q1\" keyLink=\"{A}\" voltage=\"10kV\" wiklType=\"w\""
                       " index=\"3\" closed=\"0\" normalOpen=\"1\" trolleys=\"2\"/>"
                       "<TechData index=\"x\"/>"
                       "<Other index=\"1\"/>"
                       "</Techs>"));
    CConvertComposite *composite = fixture.composite();
    QCOMPARE(composite->componentCount, 2);
    QCOMPARE(composite->components.size(), 2);

    const Modus_Composite_struct *first = composite->components.at(0);
    QCOMPARE(first->aliasName, QStringLiteral("QF"));
    QCOMPARE(first->className, QStringLiteral("breaker"));
    QCOMPARE(first->RTID, QStringLiteral("77"));
    QCOMPARE(first->DispName, QStringLiteral("Q1"));
    QCOMPARE(first->keyLink, QStringLiteral("{A}"));
    QCOMPARE(first->voltage, QStringLiteral("10kV"));
    QCOMPARE(first->wiklType, QStringLiteral("w"));
    QCOMPARE(first->indexText, QStringLiteral("3"));
    QCOMPARE(first->index, 3);
    QCOMPARE(first->closed, QStringLiteral("0"));
    QCOMPARE(first->normalOpen, QStringLiteral("1"));
    // Trolleys belong to the parts of substation composites only.
    QVERIFY(first->trolleys.isEmpty());
    QCOMPARE(first->nodeCount, 0);
    // Nothing is loaded in the equipment index.
    QVERIFY(!first->techFound);
    QCOMPARE(first->techObjectIndex, -1);
    QCOMPARE(first->techEntryIndex, -1);
    QCOMPARE(first->measCount, 0);
    QVERIFY(first->techText.isEmpty());

    const Modus_Composite_struct *second = composite->components.at(1);
    // The raw text is kept beside the number, which falls back to 0 for an unreadable index.
    // Missing closed and normalOpen become 1 and 0, so a component without these attributes counts
    // as closed and normally not open.
    QCOMPARE(second->indexText, QStringLiteral("x"));
    QCOMPARE(second->index, 0);
    QCOMPARE(second->closed, QStringLiteral("1"));
    QCOMPARE(second->normalOpen, QStringLiteral("0"));
}

// Without components addNodes() hands back the number it was given, so the caller's numbering goes
// on without a gap, and writing adds no child elements.
void tst_CConvertComposite::componentsWithoutTechs()
{
    CompositeFixture fixture(69);
    fixture.read(QStringLiteral("sTag=\"1\" nodes=\"1 2\""));
    QCOMPARE(fixture.composite()->componentCount, 0);
    QCOMPARE(fixture.composite()->addNodes(10), 10);

    CXmlDocument doc;
    CXmlElement object = doc.createElement(QStringLiteral("Object"));
    fixture.composite()->serializeComposite(doc, object);
    QVERIFY(object.firstChildElement().isNull());
}

// The attribute is split at single blanks, and a part that isn't a number counts as 0. An absent
// attribute therefore still gives one position, 0, and "4  6" gives 4, 0, 6 because of the empty
// part between the blanks.
void tst_CConvertComposite::connectorPositions_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("absent") << "" << 1 << QList<int> {0, 0, 0, 0} << 0 << 0;
    QTest::newRow("one") << "connectorsPos=\"7\"" << 1 << QList<int> {7, 0, 0, 0} << 7 << 7;
    QTest::newRow("three") << "connectorsPos=\"5 -2 9\"" << 3 << QList<int> {5, -2, 9, 0} << -2
                           << 9;
    // Only four positions are kept. The two dropped ones must not affect the limits either:
    // minimum and maximum are 1 and 4, not -50 and 99.
    QTest::newRow("six, four used")
        << "connectorsPos=\"1 2 3 4 -50 99\"" << 4 << QList<int> {1, 2, 3, 4} << 1 << 4;
    QTest::newRow("not a number") << "connectorsPos=\"a 3\"" << 2 << QList<int> {0, 3, 0, 0} << 0
                                  << 3;
    QTest::newRow("two blanks") << "connectorsPos=\"4  6\"" << 3 << QList<int> {4, 0, 6, 0} << 0
                                << 6;
}

void tst_CConvertComposite::connectorPositions()
{
    QFETCH(QString, attributes);
    QFETCH(int, count);
    QFETCH(QList<int>, positions);
    QFETCH(int, minimum);
    QFETCH(int, maximum);

    // The unused entries are expected to be 0 although the first reading filled four entries with
    // 8, so the reading has to reset the table before it fills it.
    CompositeFixture fixture(69);
    CConvertComposite *composite = fixture.composite();
    // A second reading must not keep positions of the first.
    composite->fillConnectorsPos(
        ModusTest::parseElement(QStringLiteral("<SDE connectorsPos=\"8 8 8 8\"/>")));
    composite->fillConnectorsPos(ModusTest::sdeElement(attributes));
    QCOMPARE(composite->connectorCount, count);
    for (int i = 0; i < CConvertComposite::maxConnectors; ++i)
        QCOMPARE(composite->connectorPos[i], positions.at(i));
    // The limits cover the positions that were read, not the zeros in the unused entries: a single
    // 7 gives 7 for both.
    QCOMPARE(composite->minConnectorPos, minimum);
    QCOMPARE(composite->maxConnectorPos, maximum);
}

// The rows fall into two groups that place the frame differently. For 65 to 68 the second
// connector position also moves the origin; for 20, 69 to 72 and 84 the origin stays as read.
// Orientation can come from orient or from angle, and the row names give the angle with the sign
// opposite to the angle attribute.
void tst_CConvertComposite::frame_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("originX");
    QTest::addColumn<float>("originY");

    // The composite symbols of the catalogue are 32 wide; at scale 0 one
    // Modus unit is 8.
    const QString side = QStringLiteral("origin=\"10 20\" connectorsPos=\"0 3 5\"");
    // The positions 0 3 5 span 5 units, so the height is 5 * 8 + 8 = 48. The x is 10 * 8 less half
    // the width, 80 - 16 = 64, and the second position, 3, moves the origin from 20 to 23.
    QTest::newRow("65 at 0") << 65 << side << 64 << 160 << 32 << 48 << 10.0f << 23.0f;
    QTest::newRow("65 at 180") << 65 << side + " orient=\"REVERSED\"" << 64 << 160 << 32 << 48
                               << 10.0f << 23.0f;
    QTest::newRow("65 at -180") << 65 << side + " angle=\"180\"" << 64 << 160 << 32 << 48 << 10.0f
                                << 23.0f;
    // A quarter turn swaps width and height to 48 and 32, and the shift by 3 now acts on x, taking
    // the origin from 10 to 7.
    QTest::newRow("65 at 90") << 65 << side + " orient=\"VERTDOWN\"" << 40 << 56 << 48 << 32 << 7.0f
                              << 20.0f;
    QTest::newRow("68 at 270") << 68 << side + " orient=\"VERTUP\"" << 40 << 56 << 48 << 32 << 7.0f
                               << 20.0f;
    // Without a second position P1 is 0.
    QTest::newRow("66 with one position")
        << 66 << "origin=\"10 20\" connectorsPos=\"2\"" << 64 << 176 << 32 << 8 << 10.0f << 20.0f;
    // With no positions the span is 0 and only the fixed 8 remains as height. In the next row the
    // turn makes this 8 the width.
    QTest::newRow("67 without positions")
        << 67 << "origin=\"10 20\"" << 64 << 144 << 32 << 8 << 10.0f << 20.0f;
    QTest::newRow("67 at 90 without positions")
        << 67 << "origin=\"10 20\" orient=\"VERTDOWN\"" << 64 << 76 << 8 << 32 << 10.0f << 20.0f;

    // Here the height has half the width added: 5 * 8 + 16 + 8 = 64.
    QTest::newRow("69 at 0") << 69 << side << 64 << 124 << 32 << 64 << 10.0f << 20.0f;
    QTest::newRow("69 at 360") << 69 << side + " angle=\"-360\"" << 64 << 124 << 32 << 64 << 10.0f
                               << 20.0f;
    QTest::newRow("69 at 180") << 69 << side + " orient=\"REVERSED\"" << 64 << 140 << 32 << 64
                               << 10.0f << 20.0f;
    QTest::newRow("20 at -180") << 20 << side + " angle=\"180\"" << 64 << 140 << 32 << 64 << 10.0f
                                << 20.0f;
    // On a quarter turn this group ignores the connector positions and uses a square of 32 around
    // the origin: 80 - 16 = 64 and 160 - 16 = 144.
    QTest::newRow("71 at 90") << 71 << side + " orient=\"VERTDOWN\"" << 64 << 144 << 32 << 32
                              << 10.0f << 20.0f;
    QTest::newRow("84 at -90") << 84 << side + " angle=\"90\"" << 64 << 144 << 32 << 32 << 10.0f
                               << 20.0f;
    // Scale 2 doubles the symbol width to 64 and the length of the span, so the height is 5 * 16 +
    // 32 + 8 = 120.
    QTest::newRow("72 at scale 2")
        << 72 << side + " scale=\"2\"" << 48 << 252 << 64 << 120 << 10.0f << 20.0f;
    // An origin must consist of two numbers. With three it counts as 0 0, and the frame is placed
    // around that point: x is 0 - 16 and the height is 1 * 8 + 16 + 8 = 32.
    QTest::newRow("70 with a bad origin") << 70 << "origin=\"10 20 30\" connectorsPos=\"0 1\""
                                          << -16 << -36 << 32 << 32 << 0.0f << 0.0f;
}

void tst_CConvertComposite::frame()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, attributes);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, originX);
    QFETCH(float, originY);

    CompositeFixture fixture(typeIndex);
    fixture.read(attributes);
    CConvertComposite *composite = fixture.composite();
    QCOMPARE(composite->x, x);
    QCOMPARE(composite->y, y);
    QCOMPARE(composite->width, width);
    QCOMPARE(composite->height, height);
    QCOMPARE(composite->originX, originX);
    QCOMPARE(composite->originY, originY);
}

void tst_CConvertComposite::frameWithoutType()
{
    // Without a type the symbol is 200 wide; the kind is set by hand here.
    CSchModusConverter converter;
    // Both the type and the object are null here, so computing the frame must not depend on either
    // of them.
    CConvertComposite composite(&converter, nullptr, nullptr);
    QCOMPARE(composite.typeIndex, 0);
    composite.typeIndex = 71;
    // Calls fillSizeCoor() directly, the step that computes the frame. With width 200 and no
    // connector positions the height is 100 + 8 = 108, and x is 100 * 8 - 100 = 700.
    composite.fillSizeCoor(ModusTest::parseElement(QStringLiteral("<SDE origin=\"100 50\"/>")));
    QCOMPARE(composite.width, 200);
    QCOMPARE(composite.height, 108);
    QCOMPARE(composite.x, 700);
    QCOMPARE(composite.y, 196);
}

// Values far outside the int range must give defined numbers, because overflow of a signed int is
// undefined behaviour in C++. The connector positions use both ends of the range, so even their
// difference doesn't fit an int.
void tst_CConvertComposite::frameOfExtremeValues_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    const int maxInt = std::numeric_limits<int>::max();
    const int minInt = std::numeric_limits<int>::min();
    const QString extreme
        = QStringLiteral("origin=\"1e30 -1e30\" connectorsPos=\"2147483647 -2147483648\"");
    // Coordinates beyond the int range saturate instead of overflowing.
    QTest::newRow("69") << 69 << extreme << maxInt - 16 << minInt << 32 << maxInt;
    QTest::newRow("69 turned") << 69 << extreme + " orient=\"VERTDOWN\"" << maxInt - 16 << minInt
                               << 32 << 32;
    QTest::newRow("65") << 65 << extreme << maxInt - 16 << minInt << 32 << maxInt;
    QTest::newRow("65 turned") << 65 << extreme + " orient=\"VERTDOWN\"" << 0 << maxInt / 2 + 1
                               << maxInt << 32;
    // The texts nan and inf count as 0 in the origin, and so do letters and a number too large for
    // an int in the positions. The frame is therefore the one for origin 0 0 with no span, 32 by
    // 8.
    QTest::newRow("not a number") << 65 << "origin=\"nan inf\" connectorsPos=\"x 99999999999\""
                                  << -16 << -16 << 32 << 8;
}

void tst_CConvertComposite::frameOfExtremeValues()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, attributes);
    CompositeFixture fixture(typeIndex);
    fixture.read(attributes);
    CConvertComposite *composite = fixture.composite();
    // QTEST compares with the column of the given name in the current row, so the four expected
    // values need no variables of their own.
    QTEST(composite->x, "x");
    QTEST(composite->y, "y");
    QTEST(composite->width, "width");
    QTEST(composite->height, "height");
}

// The nodes of the object are the outer ends of the wiring. Where components follow one another
// inside, new nodes are made, numbered from maxNode + 1, and the result is the highest number in
// use afterwards. It equals maxNode when no inner node was needed.
void tst_CConvertComposite::wiring_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("objectNodes");
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<int>("maxNode");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("result");

    // Type 71 needs no inner node: position 0 lies on the first object node, 1 between both, and 2
    // on the second. The next row gives the same components in another order and shows that the
    // index decides, not the place in the document.
    QTest::newRow("71") << 71 << "5 9" << words("0|1|2") << 20 << words("5|5 9|9") << 20;
    QTest::newRow("84 as 71") << 84 << "5 9" << words("2|0|1") << 20 << words("9|5|5 9") << 20;
    // A chain: position 1 joins 3 to the new node 101, position 3 joins 101 to 102, and position 5
    // joins 102 to 4. The others hang on a single node.
    QTest::newRow("69 all positions")
        << 69 << "3 4" << indexRange(7) << 100 << words("3|3 101|101|101 102|102|102 4|4") << 102;
    // With position 1 missing nothing separates node 3 from the part behind it, so positions 2 and
    // 3 continue with 3 and one inner node fewer is made. The result is 101 instead of 102.
    QTest::newRow("69 without position 1")
        << 69 << "3 4" << words("0|2|3|4|5|6") << 100 << words("3|3|3 101|101|101 4|4") << 101;
    QTest::newRow("70 all positions")
        << 70 << "1 2" << indexRange(6) << 10 << words("1|1 11|11|11|11 2|2") << 11;
    QTest::newRow("70 without position 4")
        << 70 << "1 2" << words("0|1|2|3|5") << 10 << words("1|1 2|1|1|2") << 10;
    QTest::newRow("72 all positions")
        << 72 << "1 2" << indexRange(10) << 10 << words("1|1 11|11|11|11 12|12|12|12|12 2|2") << 12;
    // The inner nodes aren't numbered along the chain: 14 comes before 13 when the positions are
    // read in order. Only the connections and the highest number matter, but the expected texts
    // fix this numbering.
    QTest::newRow("20 all positions")
        << 20 << "1 2" << indexRange(15) << 10
        << words("1|1 11|11|11|11 12|12|12|12 14|14|14|14 13|13|13|13 2|2") << 14;
    // Type 65 has four object nodes. The chain runs from node 4 over 1 and the inner nodes 11 and
    // 12, and ends in two branches, from 12 to 2 and from 2 to 3.
    QTest::newRow("65 all positions") << 65 << "1 2 3 4" << indexRange(13) << 10
                                      << words("4|4 1|1|1|1 11|11|11 12|12|12|12 2|12 3|2|3") << 12;
    QTest::newRow("66 all positions") << 66 << "1 2 3" << indexRange(10) << 10
                                      << words("3|3 11|11|11 12|12|12|12 1|12 2|1|2") << 12;
    QTest::newRow("67 all positions") << 67 << "1 2 3" << indexRange(10) << 10
                                      << words("1|1 11|11|11 12|12|12|12 2|12 3|2|3") << 12;
    QTest::newRow("68 all positions") << 68 << "1 2 3" << indexRange(10) << 10
                                      << words("3|3 1|1|1|1 11|11|11 12|12|12 2|2") << 12;
    QTest::newRow("68 without position 1")
        << 68 << "1 2 3" << words("0|2|6|9") << 10 << words("3|3|3 2|2") << 10;
    // Two components claim position 1. The later one takes it, and the earlier one is left without
    // nodes.
    QTest::newRow("duplicate index, the later wins")
        << 71 << "5 9" << words("1|1") << 20 << words("|5 9") << 20;
    // Type 71 has the positions 0 to 2, so 3, -1, 15 and 300 are left without nodes. The valid 0
    // at the end shows that the bad ones before it don't disturb the wiring.
    QTest::newRow("indexes outside the kind")
        << 71 << "5 9" << words("3|-1|15|300|0") << 20 << words("||||5") << 20;
    // 14 is the last position of this type and gets the second object node; 15 gets nothing.
    QTest::newRow("20 beyond the last position")
        << 20 << "1 2" << words("14|15") << 10 << words("2|") << 10;
}

void tst_CConvertComposite::wiring()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, objectNodes);
    QFETCH(QStringList, indexes);
    QFETCH(int, maxNode);
    QFETCH(QStringList, expected);
    QFETCH(int, result);

    CompositeFixture fixture(typeIndex);
    fixture.read(
        QStringLiteral("sTag=\"1\" nodes=\"%1\"").arg(objectNodes), techsWithIndexes(indexes));
    // addNodes() has to run before componentNodes(), which reads the texts that the call stores in
    // the components.
    QCOMPARE(fixture.composite()->addNodes(maxNode), result);
    QCOMPARE(fixture.componentNodes(), expected);
}

void tst_CConvertComposite::wiringWithoutObjectNodes()
{
    // Missing object nodes count as node 0.
    CompositeFixture fixture(69);
    fixture.read(QStringLiteral("sTag=\"1\" nodes=\"3\""), techsWithIndexes(indexRange(7)));
    QCOMPARE(fixture.composite()->addNodes(50), 52);
    QCOMPARE(fixture.componentNodes(), words("3|3 51|51|51 52|52|52 0|0"));
}

// Checks the table that maps a position to a component. The size asked for is held between 0 and
// maxIndexes, so 100 and -3 can't lead outside the table.
void tst_CConvertComposite::positionTableStaysWithinItsEntries()
{
    CompositeFixture fixture(69);
    fixture.read(QStringLiteral("sTag=\"1\" nodes=\"3 4\""), techsWithIndexes(words("0|1|14|20")));
    CConvertComposite *composite = fixture.composite();
    composite->setNumberOfCompositeIndex(100);
    QCOMPARE(composite->numberOfIndexes, CCompositeWiring::maxIndexes);
    QCOMPARE(int(composite->indexTable[14].present), 1);
    // The component stored is its place in the list and not its index: index 14 belongs to the
    // third TechData, which is number 2.
    QCOMPARE(composite->indexTable[14].component, 2);
    composite->setNumberOfCompositeIndex(-3);
    QCOMPARE(composite->numberOfIndexes, 0);

    composite->setNumberOfCompositeIndex(7);
    QCOMPARE(composite->numberOfIndexes, 7);
    QCOMPARE(int(composite->indexTable[1].position), 1);
    QCOMPARE(composite->indexTable[1].component, 1);
    QCOMPARE(int(composite->indexTable[1].present), 1);
    QCOMPARE(int(composite->indexTable[2].position), 2);
    // 255 stands for no component, and present is 0 with it. Index 2 doesn't occur among 0, 1, 14
    // and 20, so this entry stays unoccupied.
    QCOMPARE(composite->indexTable[2].component, 255);
    QCOMPARE(int(composite->indexTable[2].present), 0);
}

void tst_CConvertComposite::unknownKindKeepsNodes()
{
    CompositeFixture fixture(69);
    fixture.read(QStringLiteral("sTag=\"1\" nodes=\"3 4\""), techsWithIndexes(words("0|1")));
    // Changed only after reading, so two components exist when addNodes() meets a type index that
    // it has no wiring for. It returns its argument and leaves the components without nodes.
    fixture.composite()->typeIndex = 13;
    QCOMPARE(fixture.composite()->addNodes(40), 40);
    QCOMPARE(fixture.componentNodes(), words("|"));
}

// Writes the frame computed in the row "69 at 0" as attributes. The count at the end makes sure
// that nothing beyond these four is written.
void tst_CConvertComposite::serializeSizeCoor()
{
    CompositeFixture fixture(69);
    fixture.read(QStringLiteral("origin=\"10 20\" connectorsPos=\"0 3 5\""));
    CXmlDocument doc;
    CXmlElement object = doc.createElement(QStringLiteral("Object"));
    fixture.composite()->serializeSizeCoor(doc, object);
    QCOMPARE(object.attribute(QStringLiteral("x")), QStringLiteral("64"));
    QCOMPARE(object.attribute(QStringLiteral("y")), QStringLiteral("124"));
    QCOMPARE(object.attribute(QStringLiteral("width")), QStringLiteral("32"));
    QCOMPARE(object.attribute(QStringLiteral("height")), QStringLiteral("64"));
    QCOMPARE(object.attributeCount(), 4);
}

// These four attributes are passed on as read, so connectorsPos keeps its original text and isn't
// rebuilt from the numbers. A missing or empty value leaves no attribute behind.
void tst_CConvertComposite::serializePropertyView_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QStringList>("written");

    QTest::newRow("all") << "connectorsPos=\"0 5\" trolleys=\"1\" KAPosition=\"2\" distance=\"3\""
                         << QStringList {
                                "connectorsPos=0 5", "trolleys=1", "KAPosition=2", "distance=3"};
    QTest::newRow("none") << "" << QStringList {};
    QTest::newRow("empty values") << "trolleys=\"\" distance=\"4\"" << QStringList {"distance=4"};
}

void tst_CConvertComposite::serializePropertyView()
{
    QFETCH(QString, attributes);
    QFETCH(QStringList, written);

    CompositeFixture fixture(69);
    fixture.read(attributes);
    CXmlDocument doc;
    CXmlElement view = doc.createElement(QStringLiteral("Property_View"));
    fixture.composite()->serializePropertyView(view);
    QStringList actual;
    // The fixed list of names gives the found attributes a known order for the comparison. An
    // attribute with another name would escape this loop, but the count at the end would reveal
    // it.
    for (const char *name : {"connectorsPos", "trolleys", "KAPosition", "distance"}) {
        const QString attribute = QString::fromLatin1(name);
        if (view.hasAttribute(attribute))
            actual << attribute + QLatin1Char('=') + view.attribute(attribute);
    }
    QCOMPARE(actual, written);
    QCOMPARE(view.attributeCount(), written.size());
}

void tst_CConvertComposite::serializeComposite()
{
    CompositeFixture fixture(71);
    fixture.read(QStringLiteral("sTag=\"1\" nodes=\"5 9\""),
        QStringLiteral("<Techs>"
                       "<TechData aliasName=\"QS\" className=\"Disconnector\" RTID=\"3\""
                       " DispName=\"D\" keyLink=\"{K}\" voltage=\"10kV\" wiklType=\"w\""
                       " index=\"1\"/>"
                       "<TechData index=\"2\" closed=\"0\"/>"
                       "<TechData index=\"9\"/>"
                       "</Techs>"));
    // Without this call the components would have no nodes and the attribute would be missing for
    // the first two as well.
    fixture.composite()->addNodes(9);

    CXmlDocument doc;
    CXmlElement object = doc.createElement(QStringLiteral("Object"));
    fixture.composite()->serializeComposite(doc, object);
    const QVector<CXmlNode> children = ModusTest::childNodes(object);
    QCOMPARE(children.count(), 3);

    const CXmlElement first = children.at(0).toElement();
    QCOMPARE(first.tagName(), QStringLiteral("Composite"));
    QCOMPARE(first.attribute(QStringLiteral("aliasName")), QStringLiteral("QS"));
    QCOMPARE(first.attribute(QStringLiteral("className")), QStringLiteral("disconnector"));
    QCOMPARE(first.attribute(QStringLiteral("RTID")), QStringLiteral("3"));
    QCOMPARE(first.attribute(QStringLiteral("DispName")), QStringLiteral("D"));
    QCOMPARE(first.attribute(QStringLiteral("keyLink")), QStringLiteral("{K}"));
    QCOMPARE(first.attribute(QStringLiteral("voltage")), QStringLiteral("10kV"));
    QCOMPARE(first.attribute(QStringLiteral("index")), QStringLiteral("1"));
    QCOMPARE(first.attribute(QStringLiteral("closed")), QStringLiteral("1"));
    QCOMPARE(first.attribute(QStringLiteral("normalOpen")), QStringLiteral("0"));
    QCOMPARE(first.attribute(QStringLiteral("wiklType")), QStringLiteral("w"));
    QCOMPARE(first.attribute(QStringLiteral("nodes")), QStringLiteral("5 9"));
    // The eleven attributes are exactly those compared above, so one that is added to the output
    // has to be added to this test too. There are no measurements, hence no child elements.
    QCOMPARE(first.attributeCount(), 11);
    QVERIFY(first.firstChildElement().isNull());

    const CXmlElement second = children.at(1).toElement();
    QCOMPARE(second.attribute(QStringLiteral("nodes")), QStringLiteral("9"));
    QCOMPARE(second.attribute(QStringLiteral("closed")), QStringLiteral("0"));
    QVERIFY(!second.hasAttribute(QStringLiteral("aliasName")));
    QVERIFY(!second.hasAttribute(QStringLiteral("trolleys")));
    // The four are index, closed, normalOpen and nodes. Texts that were empty or absent in the
    // source are left out, while normalOpen is written with its default.
    QCOMPARE(second.attributeCount(), 4);

    // A position the kind does not have: no nodes.
    const CXmlElement third = children.at(2).toElement();
    QVERIFY(!third.hasAttribute(QStringLiteral("nodes")));
    QCOMPARE(third.attribute(QStringLiteral("index")), QStringLiteral("9"));
}

void tst_CConvertComposite::serializeMeasurements()
{
    CompositeFixture fixture(71);
    QString error;
    int line = 0;
    int column = 0;
    // The index has to be loaded before read(), because the equipment of a component is looked up
    // while its attributes are read, by the sTag of the object and the RTID of the component.
    QVERIFY(fixture.converter.sivraXSDE->setSivraXSDE(
        QString::fromUtf8(xsdeWithMeasurements), &error, &line, &column));
    fixture.read(QStringLiteral("sTag=\"500\" nodes=\"1 2\""),
        QStringLiteral("<Techs>"
                       "<TechData RTID=\"7001\" index=\"0\"/>"
                       "<TechData RTID=\"7002\" index=\"1\"/>"
                       "<TechData RTID=\"7003\" index=\"2\"/>"
                       "</Techs>"));
    const QVector<Modus_Composite_struct *> &components = fixture.composite()->components;
    QVERIFY(components.at(0)->techFound);
    QCOMPARE(components.at(0)->measCount, 2);
    QCOMPARE(components.at(0)->techText, QStringLiteral("E7001"));
    QCOMPARE(components.at(0)->techEntryIndex, 0);
    QVERIFY(components.at(1)->techFound);
    QCOMPARE(components.at(1)->techEntryIndex, 1);
    QCOMPARE(components.at(1)->measCount, 0);
    // Object 500 exists in the index, but it has no entry 7003. The component then has no object
    // position either, so a position other than -1 goes only with a found entry.
    QVERIFY(!components.at(2)->techFound);
    QCOMPARE(components.at(2)->techObjectIndex, -1);

    CXmlDocument doc;
    CXmlElement object = doc.createElement(QStringLiteral("Object"));
    fixture.composite()->serializeComposite(doc, object);
    const CXmlElement first = object.firstChildElement(QStringLiteral("Composite"));
    const QVector<CXmlElement> meas = ModusTest::elementsByTagName(first, QStringLiteral("Meas"));
    // One Meas child is written for each measurement counted while reading. The empty keyLink of
    // the second one produces no attribute.
    QCOMPARE(meas.count(), 2);
    const CXmlElement current = meas.at(0).toElement();
    QCOMPARE(current.attribute(QStringLiteral("measProp")), QStringLiteral("I_A"));
    QCOMPARE(current.attribute(QStringLiteral("measId")), QStringLiteral("1"));
    QCOMPARE(current.attribute(QStringLiteral("measKeyLink")), QStringLiteral("{K1}"));
    const CXmlElement power = meas.at(1).toElement();
    QCOMPARE(power.attribute(QStringLiteral("measProp")), QStringLiteral("P"));
    QVERIFY(!power.hasAttribute(QStringLiteral("measKeyLink")));

    // The two remaining components have no Meas child for different reasons: 7002 was found but
    // has no measurements, and 7003 wasn't found.
    const CXmlElement second = first.nextSiblingElement(QStringLiteral("Composite"));
    QVERIFY(second.firstChildElement(QStringLiteral("Meas")).isNull());
    const CXmlElement third = second.nextSiblingElement(QStringLiteral("Composite"));
    QVERIFY(third.firstChildElement(QStringLiteral("Meas")).isNull());
}

// After clear() the composite behaves like one without components: the second call has nothing
// left to release, and addNodes() returns its argument.
void tst_CConvertComposite::clearIsIdempotent()
{
    CompositeFixture fixture(71);
    fixture.read(QStringLiteral("sTag=\"1\""), techsWithIndexes(words("0|1")));
    CConvertComposite *composite = fixture.composite();
    QCOMPARE(composite->componentCount, 2);
    composite->clear();
    QCOMPARE(composite->componentCount, 0);
    QVERIFY(composite->components.isEmpty());
    composite->clear();
    QCOMPARE(composite->addNodes(5), 5);
}

// Starts the tests without a GUI application. The moc output is included below because the class
// with Q_OBJECT stands in this source file.
QTEST_GUILESS_MAIN(tst_CConvertComposite)

#include "tst_CConvertComposite.moc"
