/*
 * Checks how CConvertTerminal finds the symbol terminal that a line end touches and how the result
 * is written as TerminalFrom and TerminalTo elements. The tests place symbols and lines in a
 * converter's types with addSymbol and addLine, using library elements measured in eighths of a
 * scheme unit. A search takes a point and a node, tests the symbol's box and picks the nearest of
 * its terminals; the tests go from rotating a single point through that search up to whole
 * conductors. Terminals left free are then handled by the converter's topology, which writes
 * hidden conductors between symbols that touch.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertSDE.h"
#include "CConvertTerminal.h"
#include "CConvertTopology.h"
#include "CConvertType.h"
#include "CSchLibraryElement.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QtTest>

namespace {

using Elements = ModusTest::LibraryElements;
using ModusTest::addType;
using ModusTest::setNodes;

// A symbol whose frame is the element's size (scheme units) at (x, y), before
// rotation; the box is the frame after rotation.
CConvertSDE *addSymbol(CConvertType *type, const QString &id, float x, float y, int rotation,
    const QVector<int> &nodes = {}, bool withTerminal = true)
{
    auto *sde = new CConvertSDE(type->context, type);
    sde->id = id;
    sde->rotation = rotation;
    // Library sizes are eighths of a scheme unit: an element 40 wide becomes 5.
    const float width = float(type->libraryElement->width) / 8.0f;
    const float height = float(type->libraryElement->height) / 8.0f;
    // In C++ the remainder keeps the sign, so -90 % 360 is -90; adding 360 and reducing again
    // gives 270, and 450 gives 90.
    const int turned = ((rotation % 360) + 360) % 360;
    const bool quarter = turned == 90 || turned == 270;
    sde->geometry.x = x;
    sde->geometry.y = y;
    sde->geometry.width = width;
    sde->geometry.height = height;
    // A quarter turn swaps the sides of the box, while geometry keeps the size before rotation: a
    // 5 x 3 frame has a 3 x 5 box at 90 and 270 degrees.
    sde->boxWidth = quarter ? height : width;
    sde->boxHeight = quarter ? width : height;
    setNodes(sde, nodes);
    if (withTerminal)
        sde->terminal = new CConvertTerminal(type->context, type, sde);
    type->objects.append(sde);
    // The count is held apart from the list and has to follow each append.
    type->objectCount = type->objects.size();
    return sde;
}

// A line gets points instead of a frame, and no box is set for it. It has a terminal object in
// each case, since the tests below write the line through line->terminal.
CConvertSDE *addLine(CConvertType *type, const QString &id, const QVector<QPointF> &points,
    const QVector<int> &nodes)
{
    auto *sde = new CConvertSDE(type->context, type);
    sde->id = id;
    for (const QPointF &p : points)
        sde->geometry.points.append(p);
    setNodes(sde, nodes);
    sde->terminal = new CConvertTerminal(type->context, type, sde);
    type->objects.append(sde);
    type->objectCount = type->objects.size();
    return sde;
}

// Puts a terminal element into one text as objectId/index/x,y, so a single comparison covers four
// attributes. A missing element gives a dash, which lets the tables state that no terminal is
// expected.
QString terminalText(const CXmlElement &line, const QString &tag)
{
    const CXmlElement e = line.firstChildElement(tag);
    if (e.isNull())
        return QStringLiteral("-");
    return QStringLiteral("%1/%2/%3,%4")
        .arg(e.attribute(QStringLiteral("objectId")), e.attribute(QStringLiteral("index")),
            e.attribute(QStringLiteral("x")), e.attribute(QStringLiteral("y")));
}

} // namespace

// Slots run in the order they are declared. Each test builds what it needs as local objects, so
// none depends on what an earlier one left behind.
class tst_CConvertTerminal : public QObject
{
    Q_OBJECT

private slots:
    void terminalPosAfterRotate_data();
    void terminalPosAfterRotate();
    void terminalPosOnScheme_data();
    void terminalPosOnScheme();
    void searchBoxEdges_data();
    void searchBoxEdges();
    void nodeCondition_data();
    void nodeCondition();
    void nearestTerminal_data();
    void nearestTerminal();
    void noElementOrNoTerminals();
    void libraryTerminalsConnected();
    void terminalElementFormat();
    void airCableLine_data();
    void airCableLine();
    void busLine_data();
    void busLine();
    void hiddenConductorId();
    void hiddenConductorNotToItself();
    void clearIsIdempotent();
};

void tst_CConvertTerminal::terminalPosAfterRotate_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QPointF>("expected");
    // Point (1, 2) in a 5 x 3 box.
    QTest::newRow("0") << 0 << QPointF(1, 2);
    // After a quarter turn the box is 3 x 5, and (x, y) goes to (height - y, x): (3 - 2, 1) = (1,
    // 1).
    QTest::newRow("90") << 90 << QPointF(1, 1);
    // Half a turn keeps the box size and mirrors both coordinates: (5 - 1, 3 - 2) = (4, 1).
    QTest::newRow("180") << 180 << QPointF(4, 1);
    // Here (x, y) goes to (y, width - x): (2, 5 - 1) = (2, 4).
    QTest::newRow("270") << 270 << QPointF(2, 4);
    QTest::newRow("450 as 90") << 450 << QPointF(1, 1);
    QTest::newRow("-90 as 270") << -90 << QPointF(2, 4);
    QTest::newRow("-180 as 180") << -180 << QPointF(4, 1);
    QTest::newRow("720 as 0") << 720 << QPointF(1, 2);
    QTest::newRow("45 unchanged") << 45 << QPointF(1, 2);
    // The angle is so close to the largest int that adding 360 before taking the remainder would
    // overflow; it has to be reduced first.
    QTest::newRow("huge angle") << 2147483610 << QPointF(1, 1); // 2147483610 % 360 == 90
}

void tst_CConvertTerminal::terminalPosAfterRotate()
{
    QFETCH(int, angle);
    QFETCH(QPointF, expected);
    QCOMPARE(CConvertTerminal::terminalPosAfterRotate(QPointF(1, 2), QSize(5, 3), angle), expected);
}

void tst_CConvertTerminal::terminalPosOnScheme_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    // 40 x 24 element (5 x 3 units) at (100, 50); terminals (0, 8) and (40, 16),
    // that is (0, 1) and (5, 2) inside the box.
    QTest::newRow("0") << 0 << QPointF(100, 51) << QPointF(105, 52);
    // 450 counts as 90, with a height of 3: (0, 1) goes to (3 - 1, 0) = (2, 0), which is (102, 50)
    // on the scheme, and (5, 2) goes to (3 - 2, 5) = (1, 5), which is (101, 55).
    QTest::newRow("450") << 450 << QPointF(102, 50) << QPointF(101, 55);
    // Counts as 270, with a width of 5: (0, 1) goes to (1, 5) and (5, 2) to (2, 0), so the two
    // positions change places compared with 90 degrees.
    QTest::newRow("-90") << -90 << QPointF(101, 55) << QPointF(102, 50);
    QTest::newRow("180") << 180 << QPointF(105, 52) << QPointF(100, 51);
}

void tst_CConvertTerminal::terminalPosOnScheme()
{
    QFETCH(int, rotation);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    // Declared before the converter and so destroyed after it, because the converter's types keep
    // pointers to the elements made here. The other tests keep the same order.
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element = elements.make(
        QStringLiteral("sym"), QStringLiteral("object"), 40, 24, {{0, 8}, {40, 16}});
    CConvertType *type = addType(converter, 500, element);
    CConvertSDE *sde = addSymbol(type, QStringLiteral("1"), 100, 50, rotation);
    // The terminal number passed in counts from 0, while the index in a found terminal counts from
    // 1.
    QCOMPARE(sde->terminal->getTerminalPos(element, sde, 0), first);
    QCOMPARE(sde->terminal->getTerminalPos(element, sde, 1), second);
    // Out of range: no terminal, no crash.
    QCOMPARE(sde->terminal->getTerminalPos(element, sde, 2), QPointF());
}

void tst_CConvertTerminal::searchBoxEdges_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("found");
    // Box 4 x 2 at (10, 20), centre (12, 21), widened by 0.5: [9.5, 14.5) x [19.5, 22.5).
    QTest::newRow("inside") << 12.0f << 21.0f << true;
    // The left and top edges belong to the box, the right and bottom ones do not. 9.5, 14.5, 19.5
    // and 22.5 have exact float values, so these rows test the edge itself and not a rounding.
    QTest::newRow("left edge inside") << 9.5f << 21.0f << true;
    QTest::newRow("right edge outside") << 14.5f << 21.0f << false;
    QTest::newRow("just left of right edge") << 14.49f << 21.0f << true;
    QTest::newRow("top edge inside") << 12.0f << 19.5f << true;
    QTest::newRow("bottom edge outside") << 12.0f << 22.5f << false;
    QTest::newRow("left of box") << 9.49f << 21.0f << false;
}

void tst_CConvertTerminal::searchBoxEdges()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, found);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 32, 16, {{0, 8}, {32, 8}});
    CConvertSDE *sde = addSymbol(addType(converter, 500, element), QStringLiteral("7"), 10, 20, 0);
    // The node -1 stands for any node, so the position alone decides here.
    const Modus_Terminal_struct result = sde->terminal->getTerminalOneSDE(-1, x, y, element);
    QCOMPARE(result.connected, found);
    // The terminals lie at (10, 21) and (14, 21), with the middle at x = 12. There both are 2 away
    // and the first one wins, hence the <=. A miss leaves the index at -1 and the id empty.
    QCOMPARE(result.index, found ? (x <= 12 ? 1 : 2) : -1);
    QCOMPARE(result.objectId, found ? QStringLiteral("7") : QString());
}

void tst_CConvertTerminal::nodeCondition_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("found");
    // The object carries nodes 4 and 9.
    QTest::newRow("any node") << -1 << true;
    QTest::newRow("carried first") << 4 << true;
    QTest::newRow("carried second") << 9 << true;
    QTest::newRow("not carried") << 5 << false;
    // The value -1 alone lifts the node condition; 0 and other negative numbers must not be taken
    // for it.
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -2 << false;
}

void tst_CConvertTerminal::nodeCondition()
{
    QFETCH(int, node);
    QFETCH(bool, found);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 16, 16, {{8, 0}});
    CConvertSDE *sde
        = addSymbol(addType(converter, 500, element), QStringLiteral("3"), 0, 0, 0, {4, 9});
    // The point (1, 1) is the centre of the 2 x 2 box, so a miss can come only from the node.
    QCOMPARE(sde->terminal->getTerminalOneSDE(node, 1, 1, element).connected, found);
}

void tst_CConvertTerminal::nearestTerminal_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("position");
    // Terminals at (2, 0), (0, 2) and (4, 2) of a 4 x 4 box at (10, 10).
    QTest::newRow("equal distance: first in library order")
        << 11.0f << 11.0f << 1 << QPointF(12, 10);
    // The second terminal is 0.5 away in x and in y, the first 1.5 in both, so library order does
    // not matter here.
    QTest::newRow("second strictly nearer") << 10.5f << 11.5f << 2 << QPointF(10, 12);
    // Both are 2 away in x and 0.5 in y. A later terminal has to be strictly nearer to replace an
    // earlier one, so the lower index wins.
    QTest::newRow("second and third equal: second") << 12.0f << 12.5f << 2 << QPointF(10, 12);
    QTest::newRow("third") << 13.9f << 12.1f << 3 << QPointF(14, 12);
}

void tst_CConvertTerminal::nearestTerminal()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, index);
    QFETCH(QPointF, position);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element = elements.make(
        QStringLiteral("sym"), QStringLiteral("object"), 32, 32, {{16, 0}, {0, 16}, {32, 16}});
    CConvertSDE *sde = addSymbol(addType(converter, 500, element), QStringLiteral("5"), 10, 10, 0);
    const Modus_Terminal_struct result = sde->terminal->getTerminalOneSDE_Fun(-1, x, y, element);
    QVERIFY(result.connected);
    QCOMPARE(result.index, index);
    // The position is in scheme units: library terminal (16, 0) is (2, 0) inside the box and (12,
    // 10) on the scheme.
    QCOMPARE(QPointF(result.x, result.y), position);
    QCOMPARE(result.objectId, QStringLiteral("5"));
    QCOMPARE(result.name, QStringLiteral("t%1").arg(index));
}

void tst_CConvertTerminal::noElementOrNoTerminals()
{
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *bare
        = elements.make(QStringLiteral("bare"), QStringLiteral("object"), 16, 16, {});
    CConvertSDE *sde = addSymbol(addType(converter, 500, bare), QStringLiteral("1"), 0, 0, 0);
    // The point lies inside the 2 x 2 box, so it is the lack of terminals that leaves this without
    // a result.
    QVERIFY(!sde->terminal->getTerminalOneSDE(-1, 1, 1, bare).connected);
    // A null element is allowed and answers like a miss: not connected, with index -1.
    QVERIFY(!sde->terminal->getTerminalOneSDE(-1, 1, 1, nullptr).connected);
    QCOMPARE(sde->terminal->getTerminalOneSDE(-1, 1, 1, nullptr).index, -1);
}

void tst_CConvertTerminal::libraryTerminalsConnected()
{
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element = elements.make(
        QStringLiteral("sym"), QStringLiteral("object"), 16, 16, {{0, 0}, {16, 0}, {8, 16}});
    CConvertType *type = addType(converter, 500, element);
    CConvertSDE *sde = addSymbol(type, QStringLiteral("1"), 0, 0, 0);
    CConvertTerminal *terminal = sde->terminal;

    Modus_Terminal_struct second;
    // The index is enough to link a connected terminal to its library terminal: 2 marks the second
    // entry, at(1). Position and object id stay at their defaults.
    second.index = 2;
    terminal->addTerminalToObject(second);
    terminal->addLibraryTerminalsToObject(type);
    QCOMPARE(terminal->libraryTerminalCount, 3);
    QCOMPARE(terminal->libraryTerminals.size(), 3);
    QCOMPARE(terminal->libraryTerminals.at(0)->connected, false);
    QCOMPARE(terminal->libraryTerminals.at(1)->connected, true);
    QCOMPARE(terminal->libraryTerminals.at(2)->connected, false);
    QCOMPARE(terminal->libraryTerminals.at(2)->index, 3);
    // These entries keep library units, 8 and 16 as passed to make, and are not divided by 8 like
    // the positions a search returns.
    QCOMPARE(terminal->libraryTerminals.at(2)->x, 8.0f);
    QCOMPARE(terminal->libraryTerminals.at(2)->y, 16.0f);
    QCOMPARE(terminal->libraryTerminals.at(2)->name, QStringLiteral("t3"));
    // One free terminal is enough to set the flag; here 1 and 3 are free.
    QVERIFY(terminal->hasUnconnected);

    // Built again, not appended.
    Modus_Terminal_struct rest;
    rest.index = 1;
    terminal->addTerminalToObject(rest);
    rest.index = 3;
    terminal->addTerminalToObject(rest);
    // Index 2 is still recorded from the first part, so 1, 2 and 3 are now connected and the flag
    // has to drop. The list is built anew; appending would give 6 entries.
    terminal->addLibraryTerminalsToObject(type);
    QCOMPARE(terminal->libraryTerminals.size(), 3);
    QVERIFY(!terminal->hasUnconnected);
}

void tst_CConvertTerminal::terminalElementFormat()
{
    CSchModusConverter converter;
    // Writing a terminal takes its data from the struct handed over, so neither type nor object is
    // needed here.
    CConvertTerminal terminal(&converter, nullptr, nullptr);
    CXmlDocument doc;
    CXmlElement line = doc.createElement(QStringLiteral("Conductor"));
    Modus_Terminal_struct t;
    t.objectId = QStringLiteral("42");
    t.x = 1.25f;
    t.y = -0.5f;
    t.index = 3;
    terminal.serializeTerminalToLine(doc, line, &t, QStringLiteral("TerminalTo"));
    const CXmlElement e = line.firstChildElement(QStringLiteral("TerminalTo"));
    QVERIFY(!e.isNull());
    QCOMPARE(e.attribute(QStringLiteral("objectId")), QStringLiteral("42"));
    // Scheme units are written times 8 with three decimals: 1.25 * 8 = 10.000, and for y -0.5 * 8
    // = -4.000.
    QCOMPARE(e.attribute(QStringLiteral("x")), QStringLiteral("10.000"));
    QCOMPARE(e.attribute(QStringLiteral("y")), QStringLiteral("-4.000"));
    QCOMPARE(e.attribute(QStringLiteral("index")), QStringLiteral("3"));
    // The four attributes checked above are the whole element; the terminal's name and connected
    // state are not written.
    QCOMPARE(e.attributeCount(), 4);
}

void tst_CConvertTerminal::airCableLine_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QVector<int>>("nodes");
    QTest::addColumn<int>("pointCount");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Object A (node 1) at (0, 0) with its terminal at (1, 0); object B (node 2)
    // at (10, 0) with its terminal at (10, 0); the line runs from (1, 0) to (10, 0).
    const QString fromA = QStringLiteral("A/1/8.000,0.000");
    const QString toB = QStringLiteral("B/1/80.000,0.000");
    // Neither object carries 7, 8 or 9, yet both ends are found: for type 22 the line's nodes take
    // no part in the search.
    QTest::newRow("22 any nodes") << 22 << QVector<int> {7, 8, 9} << 2 << fromA << toB;
    // The one row with three points: the bend at (5, 3) must not change which terminals the ends
    // meet.
    QTest::newRow("23 matching nodes") << 23 << QVector<int> {1, 2} << 3 << fromA << toB;
    // Nodes 5 and 6 are on neither object, so the search by node finds nothing and the retry goes
    // by position.
    QTest::newRow("23 other nodes: retried with any")
        << 23 << QVector<int> {5, 6} << 2 << fromA << toB;
    // With three nodes a line of type 23 gets no terminals, though both its ends touch a symbol.
    // The same number of nodes does not stop type 22.
    QTest::newRow("23 three nodes")
        << 23 << QVector<int> {1, 2, 3} << 2 << QStringLiteral("-") << QStringLiteral("-");
    QTest::newRow("22 one point") << 22 << QVector<int> {} << 1 << QStringLiteral("-")
                                  << QStringLiteral("-");
    QTest::newRow("1 not a line with terminals")
        << 1 << QVector<int> {} << 2 << QStringLiteral("-") << QStringLiteral("-");
}

void tst_CConvertTerminal::airCableLine()
{
    QFETCH(int, typeIndex);
    QFETCH(QVector<int>, nodes);
    QFETCH(int, pointCount);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Elements elements;
    CSchModusConverter converter;
    // 8 x 8 elements (1 x 1 unit), one with its terminal on the right edge, one
    // on the left.
    CSchLibraryElement *right
        = elements.make(QStringLiteral("r"), QStringLiteral("object"), 8, 8, {{8, 0}});
    CSchLibraryElement *left
        = elements.make(QStringLiteral("l"), QStringLiteral("object"), 8, 8, {{0, 0}});
    CSchLibraryElement *lineElement
        = elements.make(QStringLiteral("line"), QStringLiteral("electric-line"), 64, 8, {});
    // Widened by 0.5, A's box spans x from -0.5 to 1.5 and B's from 9.5 to 11.5, so each line end
    // meets exactly one symbol.
    addSymbol(addType(converter, 500, right), QStringLiteral("A"), 0, 0, 0, {1});
    addSymbol(addType(converter, 501, left), QStringLiteral("B"), 10, 0, 0, {2});
    QVector<QPointF> points {QPointF(1, 0), QPointF(5, 3), QPointF(10, 0)};
    // With two points the bend is dropped and both ends stay; with one point just the start is
    // left.
    if (pointCount == 2)
        points.remove(1);
    else if (pointCount == 1)
        points.resize(1);
    CConvertSDE *line
        = addLine(addType(converter, typeIndex, lineElement), QStringLiteral("L"), points, nodes);

    CXmlDocument doc;
    CXmlElement element = doc.createElement(QStringLiteral("Conductor"));
    line->terminal->serializeAirCableLine(doc, element);
    QCOMPARE(terminalText(element, QStringLiteral("TerminalFrom")), from);
    QCOMPARE(terminalText(element, QStringLiteral("TerminalTo")), to);
    // TerminalFrom has to be written before TerminalTo. Rows that expect no terminals have no
    // child to look at.
    if (from != QLatin1String("-"))
        QCOMPARE(element.firstChildElement().tagName(), QStringLiteral("TerminalFrom"));
}

void tst_CConvertTerminal::busLine_data()
{
    QTest::addColumn<QVector<int>>("nodes");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The bus has node 3 and A carries node 1, so the match is made by position and not by node.
    // No symbol lies at the far end, (30, 0).
    QTest::newRow("one node") << QVector<int> {3} << QStringLiteral("A/1/8.000,0.000")
                              << QStringLiteral("-");
    // Without a node no terminal is written, even though the start of the bus lies on A's
    // terminal.
    QTest::newRow("no node") << QVector<int> {} << QStringLiteral("-") << QStringLiteral("-");
}

void tst_CConvertTerminal::busLine()
{
    QFETCH(QVector<int>, nodes);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *right
        = elements.make(QStringLiteral("r"), QStringLiteral("object"), 8, 8, {{8, 0}});
    CSchLibraryElement *lineElement
        = elements.make(QStringLiteral("bus_line"), QStringLiteral("electric-line"), 64, 8, {});
    addSymbol(addType(converter, 500, right), QStringLiteral("A"), 0, 0, 0, {1});
    CConvertSDE *line = addLine(addType(converter, 21, lineElement), QStringLiteral("L"),
        {QPointF(1, 0), QPointF(30, 0)}, nodes);
    CXmlDocument doc;
    CXmlElement element = doc.createElement(QStringLiteral("Conductor"));
    line->terminal->serializeBusLine(doc, element);
    QCOMPARE(terminalText(element, QStringLiteral("TerminalFrom")), from);
    QCOMPARE(terminalText(element, QStringLiteral("TerminalTo")), to);
}

void tst_CConvertTerminal::hiddenConductorId()
{
    Elements elements;
    CSchModusConverter converter;
    // A's right terminal (1, 0) lies on B's left terminal.
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 8, 8, {{0, 0}, {8, 0}});
    CConvertType *type = addType(converter, 500, element);
    addSymbol(type, QStringLiteral("A"), 0, 0, 0);
    addSymbol(type, QStringLiteral("B"), 1, 0, 0);
    // Lies far from A and B, so its two terminals have to stay without a conductor.
    addSymbol(type, QStringLiteral("C"), 40, 40, 0);

    CXmlDocument doc;
    CXmlElement scheme = doc.createElement(QStringLiteral("Sivra_Scheme"));
    // The test does not call addLibraryTerminalsToObject before this; the run has to gather the
    // symbols' terminals itself.
    converter.topology->checkUnconnectedTerminals(doc, scheme);

    const QVector<CXmlElement> conductors
        = ModusTest::elementsByTagName(scheme, QStringLiteral("Conductor"));
    QStringList ids;
    for (int i = 0; i < conductors.size(); ++i)
        ids.append(conductors.at(i).toElement().attribute(QStringLiteral("id")));
    // A's first terminal (0, 0) is only in A's box; A's second meets B, whose
    // nearest terminal there is its first; B's first is then connected.
    QCOMPARE(ids, QStringList {QStringLiteral("A_B")});
    const CXmlElement conductor = conductors.at(0).toElement();
    QCOMPARE(conductor.attribute(QStringLiteral("lib-element")), QStringLiteral("bus_line"));
    QCOMPARE(
        conductor.attribute(QStringLiteral("lib-item-class")), QStringLiteral("electric-line"));
    QCOMPARE(conductor.attribute(QStringLiteral("lineWidth")), QStringLiteral("1"));
    // Both ends have the same position, 1 * 8 = 8, because the symbols touch. What the conductor
    // records is that A's second terminal belongs to B's first.
    QCOMPARE(
        terminalText(conductor, QStringLiteral("TerminalFrom")), QStringLiteral("A/2/8.000,0.000"));
    QCOMPARE(
        terminalText(conductor, QStringLiteral("TerminalTo")), QStringLiteral("B/1/8.000,0.000"));
    QCOMPARE(conductor.firstChildElement().tagName(), QStringLiteral("TerminalFrom"));
}

void tst_CConvertTerminal::hiddenConductorNotToItself()
{
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 8, 8, {{0, 0}, {8, 0}});
    CConvertType *type = addType(converter, 500, element);
    // Objects without an id: each one's terminals lie in its own box.
    addSymbol(type, QString(), 0, 0, 0);
    // The first symbol has terminals at x = 0 and 1, this one at 20 and 21, so the one box each
    // terminal meets is its own symbol's. Both ids are empty, so an id cannot tell the two apart.
    addSymbol(type, QString(), 20, 0, 0);
    CXmlDocument doc;
    CXmlElement scheme = doc.createElement(QStringLiteral("Sivra_Scheme"));
    converter.topology->checkUnconnectedTerminals(doc, scheme);
    QCOMPARE(ModusTest::elementsByTagName(scheme, QStringLiteral("Conductor")).size(), 0);
    // No partner was found, so the terminals still count as free after the run.
    QVERIFY(type->objects.at(0)->terminal->hasUnconnected);
}

void tst_CConvertTerminal::clearIsIdempotent()
{
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 8, 8, {{0, 0}});
    CConvertType *type = addType(converter, 500, element);
    CConvertSDE *sde = addSymbol(type, QStringLiteral("1"), 0, 0, 0);
    // A default struct is enough here, as clear just needs something in the list to remove.
    sde->terminal->addTerminalToObject(Modus_Terminal_struct());
    sde->terminal->addLibraryTerminalsToObject(type);
    sde->terminal->clear();
    QVERIFY(sde->terminal->connectedTerminals.isEmpty());
    QVERIFY(sde->terminal->libraryTerminals.isEmpty());
    QCOMPARE(sde->terminal->libraryTerminalCount, 0);
    // The library terminals are held by pointer, so a second clear must not meet the old entries
    // again; it finds empty lists and leaves them empty.
    sde->terminal->clear();
    QVERIFY(sde->terminal->connectedTerminals.isEmpty());
}

// Makes this source a test program of its own that runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_CConvertTerminal)
#include "tst_CConvertTerminal.moc"
