/*
 * Checks how the topology step ties line ends, symbols, buses and points together before a scheme
 * is written. Helpers build small schemes in memory by appending types and objects to a converter,
 * and the tests then query its topology object and read both the returned terminal and the marks
 * left on the objects. The order in which types and objects are added is part of each scenario,
 * because lookups give the first match. Points must be attached to a bus before a line end can be
 * led to one of them, and binding comes before writing. The last test runs the same queries with
 * and without the spatial index and expects equal answers.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertContainer.h"
#include "CConvertSDE.h"
#include "CConvertTerminal.h"
#include "CConvertTopology.h"
#include "CConvertType.h"
#include "CSchLibraryElement.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <limits>

namespace {

using Elements = ModusTest::LibraryElements;
using ModusTest::addType;
using ModusTest::setNodes;

// A converter and the library elements of bus schemes: buses, points and
// containers.
struct BusScheme
{
    // Declared first because members are initialised in declaration order and the make calls below
    // already use it. It also outlives the converter, whose types point at these elements, since
    // destruction runs in reverse order.
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *const busElement
        = elements.make(QStringLiteral("busExt"), QStringLiteral("busExt"));
    CSchLibraryElement *const pointElement
        = elements.make(QStringLiteral("point"), QStringLiteral("point"));
    CSchLibraryElement *const frame
        = elements.make(QStringLiteral("container"), QStringLiteral("container"));
};

// Puts a type inside a container object instead of at the top level of the scheme. The owner must
// already have its container, as objects from addContainer do; a symbol from addSymbol has none.
CConvertType *addInnerType(CConvertSDE *owner, int typeIndex, CSchLibraryElement *element)
{
    return ModusTest::adoptType(*owner->context,
        ModusTest::typeOfElement(*owner->context, typeIndex, element), owner->container);
}

// Shared base of the object helpers. It keeps objectCount equal to the length of the list, so code
// that loops by the count and code that walks the list see the same objects.
CConvertSDE *addObject(CConvertType *type, const QString &id)
{
    auto *sde = new CConvertSDE(type->context, type);
    sde->id = id;
    type->objects.append(sde);
    type->objectCount = type->objects.size();
    return sde;
}

// A symbol of the type's element size with its top-left corner at (x, y).
CConvertSDE *addSymbol(CConvertType *type, const QString &id, float x, float y,
    const QVector<int> &nodes = {}, bool withTerminal = true)
{
    // Element sizes are divided by 8 to get scheme units: a 16 x 16 element covers 2 x 2 units, so
    // with x = 0.5 it reaches to 2.5. The frame and the box start out equal; tests that need a
    // rotated or odd box change the box afterwards.
    CConvertSDE *sde = addObject(type, id);
    sde->geometry.x = x;
    sde->geometry.y = y;
    sde->geometry.width = sde->boxWidth = float(type->libraryElement->width) / 8.0f;
    sde->geometry.height = sde->boxHeight = float(type->libraryElement->height) / 8.0f;
    setNodes(sde, nodes);
    if (withTerminal)
        sde->terminal = new CConvertTerminal(type->context, type, sde);
    return sde;
}

// A horizontal bus object with its point list, as the page reader makes it.
CConvertSDE *addBus(CConvertType *type, const QString &id, float x, float y, float length,
    const QVector<int> &nodes, bool withPointList = true)
{
    CConvertSDE *sde = addObject(type, id);
    sde->geometry.x = x;
    sde->geometry.y = y;
    sde->geometry.width = length;
    sde->geometry.height = 0.125f;
    // Direction 1 means along x, which agrees with the length being stored as the width. A test
    // that wants the other direction overwrites this value and leaves the geometry as it is.
    sde->busDirection = 1;
    setNodes(sde, nodes);
    // The point list is where attached points are collected. Leaving it out gives a bus that can
    // be found but takes no points.
    if (withPointList)
        sde->container = new CConvertContainer(type->context, type, sde);
    return sde;
}

CConvertSDE *addContainer(CConvertType *type, const QString &id, const QVector<int> &nodes)
{
    // The object gets no position or size, so what is found inside it depends on the inner
    // objects' own coordinates.
    CConvertSDE *sde = addObject(type, id);
    setNodes(sde, nodes);
    sde->container = new CConvertContainer(type->context, type, sde);
    return sde;
}

CConvertSDE *addLine(CConvertType *type, const QString &id, const QVector<QPointF> &points,
    const QVector<int> &nodes)
{
    // Line geometry is a list of points, of which the first and last are the ends looked at by the
    // topology. The frame fields stay at their defaults, and no terminal block is made here.
    CConvertSDE *sde = addObject(type, id);
    for (const QPointF &p : points)
        sde->geometry.points.append(p);
    setNodes(sde, nodes);
    return sde;
}

// Gives a terminal as id/index/x,y, for example A/2/2,2, so that one string comparison covers the
// four values. Numbers are printed with six significant digits, so smaller differences in large
// coordinates do not show.
QString describe(const Modus_Terminal_struct &t)
{
    // The other fields are ignored for a miss, so two misses compare equal whatever they hold.
    if (!t.connected)
        return QStringLiteral("-");
    return QStringLiteral("%1/%2/%3,%4")
        .arg(t.objectId)
        .arg(t.index)
        .arg(double(t.x))
        .arg(double(t.y));
}

// Keeps the list order, so comparing with an expected list also checks the order in which objects
// were attached or created.
QStringList idsOf(const QVector<CConvertSDE *> &objects)
{
    QStringList ids;
    for (const CConvertSDE *sde : objects)
        ids.append(sde->id);
    return ids;
}

QStringList typeNames(const CSchModusConverter &converter)
{
    QStringList names;
    // Goes by typeCount rather than the size of the list, so a count that runs ahead of the list
    // or lags behind it shows up as a wrong result.
    for (int i = 0; i < converter.run()->typeCount; ++i)
        names.append(converter.run()->types.at(i)->elementName);
    return names;
}

} // namespace

// Qt Test runs a slot once per row of the _data slot with the same name, and QFETCH reads the
// columns by name and type, so both must match the addColumn calls. Each test builds its own
// converter, so no bindings carry over from one test or row to the next.
class tst_CConvertTopology : public QObject
{
    Q_OBJECT

private slots:
    void getTerminalFirstInSchemeOrder_data();
    void getTerminalFirstInSchemeOrder();
    void getTerminalRecordsTheTerminal();
    void getTerminalInsideContainer_data();
    void getTerminalInsideContainer();
    void getTerminalBusSkipsPointsAndId_data();
    void getTerminalBusSkipsPointsAndId();
    void busFromCoorTolerance_data();
    void busFromCoorTolerance();
    void busFromCoorTestsBothEndsPerBus();
    void busFromNode_data();
    void busFromNode();
    void attachPointsToBus_data();
    void attachPointsToBus();
    void pointOnTwoBusesAttachedOnce();
    void attachPointsInsideContainer();
    void terminalToBus_data();
    void terminalToBus();
    void twoPointTypes();
    void newPointFromLine_data();
    void newPointFromLine();
    void freeLineEndsGetPoints();
    void bindWholeScheme();
    void spatialIndexMatchesScan();
};

// Two overlapping objects A (type 500) and B (type 501) both contain (1, 1).
void tst_CConvertTopology::getTerminalFirstInSchemeOrder_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("excludeId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first type first") << -1 << QString() << QStringLiteral("A");
    QTest::newRow("excluded id") << -1 << QStringLiteral("A") << QStringLiteral("B");
    // Node -1 in the rows above accepts any node. Here A comes first and contains the position,
    // but carries node 1 only, so the search has to go on to B.
    QTest::newRow("node only on B") << 2 << QString() << QStringLiteral("B");
    QTest::newRow("node on neither") << 3 << QString() << QStringLiteral("-");
}

void tst_CConvertTopology::getTerminalFirstInSchemeOrder()
{
    QFETCH(int, node);
    QFETCH(QString, excludeId);
    QFETCH(QString, expected);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 16, 16, {{0, 0}});
    // A covers 0 to 2 on both axes and B covers 0.5 to 2.5, so (1, 1) is inside both and only
    // order, node or excluded id can decide between them.
    addSymbol(addType(converter, 500, element), QStringLiteral("A"), 0, 0, {1});
    addSymbol(addType(converter, 501, element), QStringLiteral("B"), 0.5f, 0.5f, {2});
    const Modus_Terminal_struct found = converter.topology->getTerminal(node, 1, 1, excludeId);
    QCOMPARE(found.connected ? found.objectId : QStringLiteral("-"), expected);
}

void tst_CConvertTopology::getTerminalRecordsTheTerminal()
{
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element = elements.make(
        QStringLiteral("sym"), QStringLiteral("object"), 16, 16, {{0, 0}, {16, 16}});
    CConvertType *type = addType(converter, 500, element);
    // X lies exactly where A lies and comes first, but has no terminal block. The search must pass
    // over it and must not create a block for it.
    CConvertSDE *withoutBlock = addSymbol(type, QStringLiteral("X"), 0, 0, {}, false);
    CConvertSDE *sde = addSymbol(type, QStringLiteral("A"), 0, 0);
    // The terminals lie at (0, 0) and (16, 16) / 8 = (2, 2). The position (1.8, 1.9) is nearest to
    // the second, and indices count from 1, hence index 2 and the terminal's own coordinates
    // rather than those asked for.
    const Modus_Terminal_struct found = converter.topology->getTerminal(-1, 1.8f, 1.9f, QString());
    QCOMPARE(describe(found), QStringLiteral("A/2/2,2"));
    QVERIFY(!withoutBlock->terminal);
    QCOMPARE(sde->terminal->connectedTerminals.size(), 1);
    QCOMPARE(sde->terminal->connectedTerminals.at(0)->index, 2);
    // A miss must leave no trace: the list of connected terminals still holds the single entry
    // from the hit above.
    QVERIFY(!converter.topology->getTerminal(-1, 30, 30, QString()).connected);
    QCOMPARE(sde->terminal->connectedTerminals.size(), 1);
}

void tst_CConvertTopology::getTerminalInsideContainer_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("expected");
    // The container object carries node 5; the object inside carries node 8;
    // a later top-level object T at the same place carries node 9.
    QTest::newRow("any node: container before later type") << -1 << QStringLiteral("I");
    // The inner object carries 8, not 5, and is still found: a match on the container's node opens
    // up whatever lies inside it.
    QTest::newRow("node of the container: any inside") << 5 << QStringLiteral("I");
    QTest::newRow("node of the inner object") << 8 << QStringLiteral("I");
    QTest::newRow("node of the later object") << 9 << QStringLiteral("T");
    QTest::newRow("unknown node") << 4 << QStringLiteral("-");
}

void tst_CConvertTopology::getTerminalInsideContainer()
{
    QFETCH(int, node);
    QFETCH(QString, expected);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 16, 16, {{8, 8}});
    CSchLibraryElement *frame
        = elements.make(QStringLiteral("container"), QStringLiteral("container"));
    // The container type is added before the type of T, so with any node allowed the inner object
    // is reached first although T lies at the same place.
    CConvertSDE *owner = addContainer(addType(converter, 310, frame), QStringLiteral("K"), {5});
    addSymbol(addInnerType(owner, 500, element), QStringLiteral("I"), 0, 0, {8});
    addSymbol(addType(converter, 501, element), QStringLiteral("T"), 0, 0, {9});
    const Modus_Terminal_struct found = converter.topology->getTerminal(node, 1, 1, QString());
    QCOMPARE(found.connected ? found.objectId : QStringLiteral("-"), expected);
}

void tst_CConvertTopology::getTerminalBusSkipsPointsAndId_data()
{
    QTest::addColumn<QString>("excludeId");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("bus");
    // In order: P (a "point" element of class object), E (no id), A.
    QTest::newRow("no id excluded") << QString() << QStringLiteral("P") << QStringLiteral("A");
    // The expected empty string is a hit on the object without an id, not a miss; a miss is
    // written as a dash.
    QTest::newRow("A excluded: E") << QStringLiteral("A") << QStringLiteral("P") << QString();
}

void tst_CConvertTopology::getTerminalBusSkipsPointsAndId()
{
    QFETCH(QString, excludeId);
    QFETCH(QString, plain);
    QFETCH(QString, bus);
    Elements elements;
    CSchModusConverter converter;
    CSchLibraryElement *point
        = elements.make(QStringLiteral("point"), QStringLiteral("object"), 16, 16, {{0, 0}});
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 16, 16, {{0, 0}});
    // The class is object, so it is the element name point that makes the bus variant skip P. The
    // plain search returns P, being first in order.
    addSymbol(addType(converter, 7, point), QStringLiteral("P"), 0, 0);
    CConvertType *type = addType(converter, 500, element);
    // An object without an id equals an empty excluded id. With nothing to exclude, the bus
    // variant therefore passes over this one and returns A.
    addSymbol(type, QString(), 0, 0);
    addSymbol(type, QStringLiteral("A"), 0, 0);
    // Keeps a connected terminal with an empty id apart from no terminal at all, which a
    // comparison of bare ids could not do.
    const auto id = [](const Modus_Terminal_struct &t) {
        return t.connected ? t.objectId : QStringLiteral("-");
    };
    QCOMPARE(id(converter.topology->getTerminal(-1, 1, 1, excludeId)), plain);
    QCOMPARE(id(converter.topology->getTerminal_Bus(-1, 1, 1, excludeId)), bus);
}

void tst_CConvertTopology::busFromCoorTolerance_data()
{
    QTest::addColumn<float>("x1");
    QTest::addColumn<float>("y1");
    QTest::addColumn<float>("x2");
    QTest::addColumn<float>("y2");
    QTest::addColumn<int>("end");
    // Bus from (0, 0) to (10, 0), 0.125 high.
    QTest::newRow("start 0.4 right of the bus") << 10.4f << 0.0f << 50.0f << 50.0f << 1;
    QTest::newRow("start 0.6 right of the bus") << 10.6f << 0.0f << 50.0f << 50.0f << 0;
    QTest::newRow("end 0.4 left of the bus") << 50.0f << 50.0f << -0.4f << 0.0f << 2;
    QTest::newRow("end 0.6 left of the bus") << 50.0f << 50.0f << -0.6f << 0.0f << 0;
    QTest::newRow("0.4 above") << 5.0f << -0.4f << 50.0f << 50.0f << 1;
    QTest::newRow("0.6 above") << 5.0f << -0.6f << 50.0f << 50.0f << 0;
    // The bus is 0.125 high, so 0.4 below its lower edge is y = 0.125 + 0.4 = 0.525, and 0.6 below
    // is 0.725. Measured from y = 0 instead, the first would already be more than half a unit away
    // and this row would fail.
    QTest::newRow("0.4 below") << 5.0f << 0.525f << 50.0f << 50.0f << 1;
    QTest::newRow("0.6 below") << 5.0f << 0.725f << 50.0f << 50.0f << 0;
    QTest::newRow("both ends: start") << 1.0f << 0.0f << 2.0f << 0.0f << 1;
}

void tst_CConvertTopology::busFromCoorTolerance()
{
    QFETCH(float, x1);
    QFETCH(float, y1);
    QFETCH(float, x2);
    QFETCH(float, y2);
    QFETCH(int, end);
    // The expectations hold for the indexed lookup and for the plain scan. The scheme is built
    // anew for each pass, with the switch set before any object is added.
    for (bool indexed : {true, false}) {
        BusScheme scheme;
        scheme.converter.topology->useSpatialIndex = indexed;
        CConvertSDE *bus = addBus(
            addType(scheme.converter, 24, scheme.busElement), QStringLiteral("S"), 0, 0, 10, {1});
        // A value that is neither line end (1 or 2) nor 0, so the check below proves that a failed
        // search leaves the caller's variable untouched.
        int foundEnd = -7;
        CConvertSDE *found = scheme.converter.topology->getBusFromCoor(x1, y1, x2, y2, &foundEnd);
        QCOMPARE(found, end ? bus : nullptr);
        QCOMPARE(foundEnd, end ? end : -7);
    }
}

void tst_CConvertTopology::busFromCoorTestsBothEndsPerBus()
{
    // The order of the loops matters here: both line ends are tried on one bus before the next bus
    // is looked at. Trying the start on all buses first would return S2 with end 1.
    BusScheme scheme;
    CConvertType *buses = addType(scheme.converter, 24, scheme.busElement);
    CConvertSDE *first = addBus(buses, QStringLiteral("S1"), 0, 0, 10, {1});
    addBus(buses, QStringLiteral("S2"), 20, 0, 10, {2});
    int end = 0;
    // The start lies on the second bus, the end on the first: the first bus wins.
    QCOMPARE(scheme.converter.topology->getBusFromCoor(25, 0, 5, 0, &end), first);
    QCOMPARE(end, 2);
}

void tst_CConvertTopology::busFromNode_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("expected");
    // S1 carries 1, S2 carries 2 and 3, S3 carries 3, S4 (in a container) carries 4.
    QTest::newRow("single node") << 1 << QStringLiteral("S1");
    QTest::newRow("two nodes do not count") << 2 << QStringLiteral("-");
    QTest::newRow("first single") << 3 << QStringLiteral("S3");
    QTest::newRow("inside a container") << 4 << QStringLiteral("S4");
    QTest::newRow("none") << 9 << QStringLiteral("-");
}

void tst_CConvertTopology::busFromNode()
{
    QFETCH(int, node);
    QFETCH(QString, expected);
    for (bool indexed : {true, false}) {
        BusScheme scheme;
        scheme.converter.topology->useSpatialIndex = indexed;
        CConvertType *buses = addType(scheme.converter, 24, scheme.busElement);
        addBus(buses, QStringLiteral("S1"), 0, 0, 10, {1});
        // S2 comes before S3 and also carries node 3, but a bus counts only when it has exactly
        // one node, so a search for 3 goes on to S3.
        addBus(buses, QStringLiteral("S2"), 0, 5, 10, {2, 3});
        addBus(buses, QStringLiteral("S3"), 0, 10, 10, {3});
        CConvertSDE *owner
            = addContainer(addType(scheme.converter, 310, scheme.frame), QStringLiteral("K"), {});
        // The bus type sits inside the container and not at the top level, so the search by node
        // has to descend into containers to reach S4.
        addBus(addInnerType(owner, 24, scheme.busElement), QStringLiteral("S4"), 0, 20, 10, {4});
        CConvertSDE *bus = scheme.converter.topology->getBusFromNode(node);
        QCOMPARE(bus ? bus->id : QStringLiteral("-"), expected);
    }
}

void tst_CConvertTopology::attachPointsToBus_data()
{
    QTest::addColumn<float>("centreX");
    QTest::addColumn<float>("centreY");
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("withPointList");
    QTest::addColumn<bool>("attached");
    // Bus from (0, 0) to (10, 0.125) with node 3; the point is 1 x 1.
    QTest::newRow("inside") << 5.0f << 0.0625f << 3 << true << true;
    QTest::newRow("on the left edge") << 0.0f << 0.0f << 3 << true << true;
    // The bus frame is half open: the left edge at 0 belongs to it, while the right edge at 10 and
    // the bottom edge at 0.125 do not. Unlike the search for a line end, no tolerance is added.
    QTest::newRow("on the right edge") << 10.0f << 0.0f << 3 << true << false;
    QTest::newRow("on the bottom edge") << 5.0f << 0.125f << 3 << true << false;
    // The point then carries 4 and 3. Its second node matches the bus, which is not enough to
    // attach it.
    QTest::newRow("other node") << 5.0f << 0.0625f << 4 << true << false;
    QTest::newRow("bus without point list") << 5.0f << 0.0625f << 3 << false << false;
}

void tst_CConvertTopology::attachPointsToBus()
{
    QFETCH(float, centreX);
    QFETCH(float, centreY);
    QFETCH(int, node);
    QFETCH(bool, withPointList);
    QFETCH(bool, attached);
    BusScheme scheme;
    CConvertSDE *bus = addBus(addType(scheme.converter, 24, scheme.busElement), QStringLiteral("S"),
        0, 0, 10, {3}, withPointList);
    // The helper takes the top-left corner, so half of the 1 x 1 box is subtracted to put the
    // centre at the tested position. It is the centre that must lie on the bus.
    CConvertSDE *point = addSymbol(addType(scheme.converter, 7, scheme.pointElement),
        QStringLiteral("P"), centreX - 0.5f, centreY - 0.5f, {node, 3}, false);
    scheme.converter.topology->addObjectPointToBus();
    QCOMPARE(point->attachedToBus, attached);
    // Without a point list the container pointer is null and must not be followed; for that row
    // the flag on the point is the whole check.
    if (withPointList)
        QCOMPARE(idsOf(bus->container->attachedObjects),
            attached ? QStringList {QStringLiteral("P")} : QStringList());
}

void tst_CConvertTopology::pointOnTwoBusesAttachedOnce()
{
    BusScheme scheme;
    CConvertType *buses = addType(scheme.converter, 24, scheme.busElement);
    // S1 covers x from 0 to 10 and S2 from 5 to 15. P1 has its centre at x = 7, within both, and
    // goes to the first bus; P2 has its centre at 12 and fits the second alone.
    CConvertSDE *first = addBus(buses, QStringLiteral("S1"), 0, 0, 10, {3});
    CConvertSDE *second = addBus(buses, QStringLiteral("S2"), 5, 0, 10, {3});
    CConvertType *points = addType(scheme.converter, 7, scheme.pointElement);
    addSymbol(points, QStringLiteral("P1"), 6.5f, -0.5f, {3}, false); // on both buses
    addSymbol(points, QStringLiteral("P2"), 11.5f, -0.5f, {3}, false); // on the second only
    scheme.converter.topology->addObjectPointToBus();
    QCOMPARE(idsOf(first->container->attachedObjects), QStringList {QStringLiteral("P1")});
    QCOMPARE(idsOf(second->container->attachedObjects), QStringList {QStringLiteral("P2")});

    // Binding again after the second bus moved away gives the fresh result.
    second->geometry.x = 100;
    scheme.converter.topology->addObjectPointToBus();
    QCOMPARE(idsOf(first->container->attachedObjects), QStringList {QStringLiteral("P1")});
    // Attaching starts afresh on each call: the old entry is gone from the list and the flag on P2
    // is cleared. If either were kept, a repeated binding would show P2 on a bus that is no longer
    // there.
    QVERIFY(second->container->attachedObjects.isEmpty());
    QVERIFY(!points->objects.at(1)->attachedToBus);
}

void tst_CConvertTopology::attachPointsInsideContainer()
{
    BusScheme scheme;
    CConvertSDE *owner
        = addContainer(addType(scheme.converter, 310, scheme.frame), QStringLiteral("K"), {});
    // The inner types are added in the order bus, point, bus, point, which is what separates the
    // last of each kind from the earlier one.
    CConvertSDE *early
        = addBus(addInnerType(owner, 24, scheme.busElement), QStringLiteral("S1"), 0, 0, 10, {3});
    CConvertType *firstPoints = addInnerType(owner, 7, scheme.pointElement);
    CConvertSDE *late
        = addBus(addInnerType(owner, 24, scheme.busElement), QStringLiteral("S2"), 0, 0, 10, {3});
    CConvertType *lastPoints = addInnerType(owner, 7, scheme.pointElement);
    // P1 and P2 have the same centre (5, 0) and node, and both buses the same frame and node, so
    // geometry cannot explain the outcome; only the choice of types does.
    CConvertSDE *ignored = addSymbol(firstPoints, QStringLiteral("P1"), 4.5f, -0.5f, {3}, false);
    CConvertSDE *used = addSymbol(lastPoints, QStringLiteral("P2"), 4.5f, -0.5f, {3}, false);
    scheme.converter.topology->addObjectPointToBus();
    // The last bus type and the last point type of a container are bound.
    QVERIFY(early->container->attachedObjects.isEmpty());
    QCOMPARE(idsOf(late->container->attachedObjects), QStringList {QStringLiteral("P2")});
    QVERIFY(used->attachedToBus);
    QVERIFY(!ignored->attachedToBus);
}

void tst_CConvertTopology::terminalToBus_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<int>("lineEnd");
    QTest::addColumn<QString>("point");
    // Bus at (0, 10), 20 long; points with centres (2, 10) and (18, 10).
    QTest::newRow("along x: start nearer in y")
        << 1 << QPointF(17, 10) << QPointF(1, 30) << 1 << QStringLiteral("P2");
    QTest::newRow("along x: end nearer in y")
        << 1 << QPointF(17, 30) << QPointF(1, 10.5) << 2 << QStringLiteral("P1");
    QTest::newRow("along x: equal: end")
        << 1 << QPointF(17, 10) << QPointF(1, 10) << 2 << QStringLiteral("P1");
    QTest::newRow("along y: start nearer in x")
        << 2 << QPointF(1, 50) << QPointF(40, 10) << 1 << QStringLiteral("P1");
}

void tst_CConvertTopology::terminalToBus()
{
    QFETCH(int, direction);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(int, lineEnd);
    QFETCH(QString, point);
    BusScheme scheme;
    CConvertSDE *bus = addBus(
        addType(scheme.converter, 24, scheme.busElement), QStringLiteral("S"), 0, 10, 20, {3});
    // Only the direction changes; the frame stays that of a bus along x. The direction selects the
    // axis on which the two line ends are compared with the bus position.
    bus->busDirection = direction;
    CConvertType *points = addType(scheme.converter, 7, scheme.pointElement);
    CConvertSDE *p1 = addSymbol(points, QStringLiteral("P1"), 1.5f, 9.5f, {3});
    CConvertSDE *p2 = addSymbol(points, QStringLiteral("P2"), 17.5f, 9.5f, {3});

    // The points exist already but are not attached yet. The lookup goes through the bus's own
    // point list, so it finds nothing before addObjectPointToBus has filled it.
    QVERIFY(!scheme.converter.topology->getTerminalToBus(bus, 0, 0, 1, 1).connected);
    scheme.converter.topology->addObjectPointToBus();
    // First the line end is chosen, then the point nearest to it. In the first row the start is 0
    // from the bus in y and the end 20, so the start wins; its x = 17 is 1 from P2 and 15 from P1.
    // On a tie the end is taken.
    const Modus_Terminal_struct found = scheme.converter.topology->getTerminalToBus(
        bus, float(start.x()), float(start.y()), float(end.x()), float(end.y()));
    QVERIFY(found.connected);
    QCOMPARE(found.lineEnd, lineEnd);
    QCOMPARE(found.objectId, point);
    QCOMPARE(found.index, 1);
    CConvertSDE *chosen = point == QLatin1String("P1") ? p1 : p2;
    QCOMPARE(QPointF(found.x, found.y), QPointF(chosen->geometry.x + 0.5, 10));
    // The chosen point records the connection in its own terminal block, so asking for a terminal
    // changes the scheme and is not a mere query.
    QCOMPARE(chosen->terminal->connectedTerminals.size(), 1);
    QCOMPARE(chosen->terminal->connectedTerminals.at(0)->objectId, point);
}

void tst_CConvertTopology::twoPointTypes()
{
    CSchModusConverter converter;
    Elements elements;
    CSchLibraryElement *lineElement
        = elements.make(QStringLiteral("air_line"), QStringLiteral("electric-line"));
    addLine(addType(converter, 22, lineElement), QStringLiteral("L"),
        {QPointF(0, 0), QPointF(10, 0)}, {});
    // Each call appends a type, even when a point type is already there; nothing is reused.
    QVERIFY(converter.topology->createPointType());
    QVERIFY(converter.topology->createPointType());
    QCOMPARE(typeNames(converter),
        (QStringList {
            QStringLiteral("air_line"), QStringLiteral("point"), QStringLiteral("point")}));
    CConvertType *first = converter.run()->types.at(1);
    QCOMPARE(first->caption, QStringLiteral("point"));
    QCOMPARE(first->typeIndex, 7);
    QCOMPARE(first->scale, QStringLiteral("0"));
    QCOMPARE(first->detLev, QStringLiteral("0"));
    QCOMPARE(first->objectClass, QStringLiteral("point"));
    QVERIFY(first->known);
    QVERIFY(first->libraryElement);

    // The line touches no object, so both ends need a point. The call also adds one more point
    // type of its own, which makes four types in all.
    converter.topology->createObjectPointForUnconnectedLink();
    QCOMPARE(converter.run()->typeCount, 4);
    QCOMPARE(
        idsOf(first->objects), (QStringList {QStringLiteral("L_from"), QStringLiteral("L_to")}));
    QCOMPARE(first->objectCount, 2);
    for (int i = 2; i < converter.run()->typeCount; ++i)
        QVERIFY(converter.run()->types.at(i)->objects.isEmpty());
    // The lookup by name returns the first match. New points go to that same type, so the later
    // point types stay empty.
    QCOMPARE(converter.getTypeIndex(QStringLiteral("point")), 1);
}

void tst_CConvertTopology::newPointFromLine_data()
{
    QTest::addColumn<QVector<int>>("lineNodes");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("nodesText");
    // The node follows the line end: end 1 takes the first node of the line, end 2 the second.
    // With any other number of nodes the ends cannot be told apart and the point gets none.
    QTest::newRow("two nodes, start")
        << QVector<int> {4, 9} << 1 << QStringLiteral("L_from") << QStringLiteral("4");
    QTest::newRow("two nodes, end")
        << QVector<int> {4, 9} << 2 << QStringLiteral("L_to") << QStringLiteral("9");
    QTest::newRow("three nodes: no node")
        << QVector<int> {4, 9, 11} << 1 << QStringLiteral("L_from") << QString();
    QTest::newRow("one node: no node")
        << QVector<int> {4} << 2 << QStringLiteral("L_to") << QString();
}

void tst_CConvertTopology::newPointFromLine()
{
    QFETCH(QVector<int>, lineNodes);
    QFETCH(int, end);
    QFETCH(QString, id);
    QFETCH(QString, nodesText);
    CSchModusConverter converter;
    Elements elements;
    CSchLibraryElement *lineElement
        = elements.make(QStringLiteral("air_line"), QStringLiteral("electric-line"));
    CConvertSDE *line = addLine(addType(converter, 22, lineElement), QStringLiteral("L"),
        {QPointF(0, 0), QPointF(10, 0)}, lineNodes);
    // Detail level and page are set to values unlike the defaults expected for the other fields,
    // so the checks below show that they are copied from the line.
    line->detLev = QStringLiteral("3");
    line->page = 2;
    QVERIFY(converter.topology->createPointType());
    CConvertType *points = converter.run()->types.last();
    converter.topology->createNewObjectPoint(12.5f, 7, points, line, end);

    QCOMPARE(points->objectCount, 1);
    const CConvertSDE *point = points->objects.at(0);
    QCOMPARE(point->id, id);
    QCOMPARE(point->typeIndex, 7);
    QCOMPARE(point->nodesText, nodesText);
    // Text, count and array describe the same nodes and must agree; the array entry is read only
    // when the count is 1.
    QCOMPARE(point->nodeCount, nodesText.isEmpty() ? 0 : 1);
    if (!nodesText.isEmpty())
        QCOMPARE(point->nodes[0], nodesText.toInt());
    QCOMPARE(point->detLev, QStringLiteral("3"));
    QCOMPARE(point->orient, QStringLiteral("NORMAL"));
    QCOMPARE(point->scale, 0);
    QCOMPARE(point->rotation, 0);
    QCOMPARE(point->lineWidth, 1);
    QCOMPARE(point->page, 2);
    QVERIFY(point->geometry.points.isEmpty());
    // The library's point element is 8 x 8: one unit, centred on the line end.
    QCOMPARE(point->geometry.originText, QStringLiteral("12.5 7"));
    QCOMPARE(CConvertTerminal::boxCentre(point), QPointF(12.5, 7));
    QCOMPARE(point->boxWidth, 1.0f);
}

void tst_CConvertTopology::freeLineEndsGetPoints()
{
    CSchModusConverter converter;
    Elements elements;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 8, 8, {{0, 4}});
    CSchLibraryElement *air
        = elements.make(QStringLiteral("air_line"), QStringLiteral("electric-line"));
    CSchLibraryElement *cable
        = elements.make(QStringLiteral("cable_line"), QStringLiteral("electric-line"));
    CSchLibraryElement *other
        = elements.make(QStringLiteral("static_line"), QStringLiteral("static-line"));
    // A covers x from 10 to 11 and y from 0 to 1, with its terminal at (0, 4) / 8 from the corner,
    // that is at (10, 0.5).
    addSymbol(addType(converter, 500, element), QStringLiteral("A"), 10, 0);
    // The last point is exactly on A's terminal, so only the start needs a new point, which takes
    // the first node.
    addLine(addType(converter, 22, air), QStringLiteral("L1"), {QPointF(0, 0), QPointF(10, 0.5)},
        {1, 2});
    addLine(addType(converter, 23, cable), QStringLiteral("L2"),
        {QPointF(10.2, 0.2), QPointF(3, 3), QPointF(30, 0)}, {5, 6, 7});
    // A line with a single point has no two ends and must be passed over.
    addLine(converter.run()->types.last(), QStringLiteral("L3"), {QPointF(1, 1)}, {});
    // Both ends are free, but the class is static-line, not electric-line, so no points are made
    // for it.
    addLine(addType(converter, 27, other), QStringLiteral("L4"), {QPointF(50, 50), QPointF(60, 60)},
        {});

    converter.topology->createObjectPointForUnconnectedLink();
    const int at = converter.getTypeIndex(QStringLiteral("point"));
    QVERIFY(at >= 0);
    const CConvertType *points = converter.run()->types.at(at);
    QCOMPARE(
        idsOf(points->objects), (QStringList {QStringLiteral("L1_from"), QStringLiteral("L2_to")}));
    QCOMPARE(points->objects.at(0)->nodesText, QStringLiteral("1"));
    // L2 starts inside A's box at (10.2, 0.2), which counts as connected, and ends free at (30,
    // 0). It has three nodes, so its new point gets no node.
    QCOMPARE(points->objects.at(1)->nodeCount, 0);
    QCOMPARE(CConvertTerminal::boxCentre(points->objects.at(1)), QPointF(30, 0));
}

void tst_CConvertTopology::bindWholeScheme()
{
    CSchModusConverter converter;
    Elements elements;
    CSchLibraryElement *element
        = elements.make(QStringLiteral("sym"), QStringLiteral("object"), 8, 8, {{0, 4}, {8, 4}});
    CSchLibraryElement *busElement
        = elements.make(QStringLiteral("busExt"), QStringLiteral("busExt"));
    CSchLibraryElement *air
        = elements.make(QStringLiteral("air_line"), QStringLiteral("electric-line"));
    CConvertType *symbols = addType(converter, 500, element);
    // A's right terminal and B's left one coincide at (1, 0.5). The blocks are left out on
    // purpose, so that binding has to create them.
    CConvertSDE *a = addSymbol(symbols, QStringLiteral("A"), 0, 0, {1}, false);
    CConvertSDE *b = addSymbol(symbols, QStringLiteral("B"), 1, 0, {1}, false);
    CConvertSDE *bus
        = addBus(addType(converter, 24, busElement), QStringLiteral("S"), 20, 0, 10, {2});
    // From B's right terminal to the bus.
    CConvertSDE *line = addLine(addType(converter, 22, air), QStringLiteral("L"),
        {QPointF(2, 0.5), QPointF(25, 0.05)}, {1, 2});

    // Does the whole preparation in one call: terminal blocks for symbols and lines, points for
    // free line ends, and attaching points to buses. The writing calls further down rely on its
    // results.
    converter.topology->bindBeforeWriting();
    QVERIFY(a->terminal && b->terminal && line->terminal);
    QVERIFY(!bus->terminal);
    // The end on the bus got a point with the line's second node, attached to the bus.
    QCOMPARE(idsOf(bus->container->attachedObjects), QStringList {QStringLiteral("L_to")});
    QVERIFY(bus->container->attachedObjects.at(0)->attachedToBus);

    CXmlDocument doc;
    CXmlElement scheme = doc.createElement(QStringLiteral("Sivra_Scheme"));
    CXmlElement conductor = doc.createElement(QStringLiteral("Conductor"));
    // The conductor element is created by the caller; the line only fills in its terminals.
    line->terminal->serializeAirCableLine(doc, conductor);
    scheme.appendChild(conductor);
    const CXmlElement from = conductor.firstChildElement(QStringLiteral("TerminalFrom"));
    QCOMPARE(from.attribute(QStringLiteral("objectId")), QStringLiteral("B"));
    QCOMPARE(from.attribute(QStringLiteral("index")), QStringLiteral("2"));
    // The end at the bus is represented by the attached point, so no TerminalTo element is written
    // for it.
    QVERIFY(conductor.firstChildElement(QStringLiteral("TerminalTo")).isNull());

    // Adds conductors for symbols that touch each other without a drawn line. They are appended to
    // the scheme element after the line's own conductor, so the order of the ids below is fixed.
    converter.topology->writeHiddenConductors(doc, scheme);
    QStringList ids;
    for (CXmlElement e = scheme.firstChildElement(QStringLiteral("Conductor")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Conductor")))
        ids.append(e.attribute(QStringLiteral("id")));
    // A's right terminal touches B; B's right terminal is taken by the line.
    QCOMPARE(ids, (QStringList {QString(), QStringLiteral("A_B")}));
}

// Random scheme: the grid must give exactly what the scan gives.
void tst_CConvertTopology::spatialIndexMatchesScan()
{
    CSchModusConverter converter;
    Elements elements;
    // The fixed seed keeps repeated runs of one build alike. Compilers may evaluate the random
    // arguments of a call in a different order and so build another scheme, which is why the
    // checks compare the two lookups and do not expect particular objects.
    QRandomGenerator random(20240611);
    QVector<CSchLibraryElement *> symbols;
    for (int i = 0; i < 4; ++i) {
        QVector<QPoint> terminals;
        // Terminals may fall outside the element: positions run from 0 to 32, while the first
        // element is only 8 wide. An index that covers just the box would miss these.
        for (int t = 0; t <= i; ++t)
            terminals.append(QPoint(random.bounded(33), random.bounded(33)));
        symbols.append(elements.make(QStringLiteral("sym%1").arg(i), QStringLiteral("object"),
            8 * (1 + i), 8 * (1 + (i + 1) % 3), terminals));
    }
    CSchLibraryElement *pointElement
        = elements.make(QStringLiteral("point"), QStringLiteral("object"), 8, 8, {{4, 4}});
    CSchLibraryElement *busElement
        = elements.make(QStringLiteral("busExt"), QStringLiteral("busExt"));
    CSchLibraryElement *frame
        = elements.make(QStringLiteral("container"), QStringLiteral("container"));

    const auto coordinate = [&random](double range) { return float(random.bounded(range)); };
    // Gives zero to two nodes between 1 and 30, possibly the same one twice, so objects without
    // nodes and buses with one or two nodes all occur.
    const auto someNodes = [&random]() {
        QVector<int> nodes;
        for (int n = random.bounded(3); n > 0; --n)
            nodes.append(1 + random.bounded(30));
        return nodes;
    };
    // Includes a negative angle and one above a full turn, so rotations are not assumed to lie
    // between 0 and 270.
    const int rotations[] = {0, 90, 180, 270, -90, 450};
    QVector<Modus_SearchBox_struct> edges;
    int serial = 0;
    const auto addSymbols = [&](CConvertType *type, int count) {
        for (int i = 0; i < count; ++i) {
            // About one symbol in ten gets no terminal block and must be passed over by both
            // lookups.
            CConvertSDE *sde = addSymbol(type, QString::number(++serial), coordinate(400),
                coordinate(300), someNodes(), random.bounded(10) != 0);
            sde->rotation = rotations[random.bounded(6)];
            // An odd number of quarter turns swaps width and height. The remainder may be
            // negative, as for -90, so it is compared with 0 and not with 90.
            if (sde->rotation % 180 != 0)
                std::swap(sde->boxWidth, sde->boxHeight);
            // Taken after the swap, so that the stored edges are those of the final box; queries
            // are later placed right on them.
            edges.append(CConvertTerminal::terminalSearchBox(sde, converter.terminalTolerance));
        }
    };
    for (int t = 0; t < 3; ++t)
        addSymbols(addType(converter, 500 + t, symbols.at(t)), 700);
    addSymbols(addType(converter, 7, pointElement), 100);
    CConvertType *frames = addType(converter, 310, frame);
    for (int k = 0; k < 5; ++k) {
        CConvertSDE *owner = addContainer(frames, QStringLiteral("K%1").arg(k), someNodes());
        // This typeIndex is also used at the top level further down, so results from inside
        // containers and outside compete in scheme order.
        addSymbols(addInnerType(owner, 503, symbols.at(3)), 60);
        CConvertType *innerBuses = addInnerType(owner, 24, busElement);
        for (int i = 0; i < 10; ++i)
            addBus(innerBuses, QStringLiteral("IS%1_%2").arg(k).arg(i), coordinate(400),
                coordinate(300), 1 + coordinate(60), someNodes());
    }
    addSymbols(addType(converter, 503, symbols.at(3)), 300);
    CConvertType *buses = addType(converter, 24, busElement);
    for (int i = 0; i < 200; ++i)
        addBus(buses, QStringLiteral("S%1").arg(i), coordinate(400), coordinate(300),
            1 + coordinate(80), someNodes());
    // Outliers: a huge object, one far away, one with no number in its frame.
    CConvertType *odd = addType(converter, 504, symbols.at(0));
    CConvertSDE *huge = addSymbol(odd, QStringLiteral("huge"), -1e6f, -1e6f);
    // The box reaches from -1e6 to 2e6 and so covers the whole normal area. An index that entered
    // it into each cell it overlaps would need an enormous number of cells.
    huge->boxWidth = huge->boxHeight = 3e6f;
    addSymbol(odd, QStringLiteral("far"), 1e7f, 1e7f);
    // Comparisons with NaN are false, and converting NaN or infinity to an integer is undefined in
    // C++. Such frames cannot simply be turned into cell numbers, yet must give the scan's answer.
    addSymbol(odd, QStringLiteral("nan"), std::numeric_limits<float>::quiet_NaN(), 5);
    CConvertSDE *endless = addSymbol(odd, QStringLiteral("inf"), 5, 5);
    // Starts at 5 and has no right edge, which complements the huge but finite box above.
    endless->boxWidth = std::numeric_limits<float>::infinity();

    struct Query
    {
        int node;
        float x, y, x2, y2;
        QString exclude;
    };
    QVector<Query> queries;
    for (int i = 0; i < 2000; ++i) {
        // A quarter of the queries take any node. The others ask for 0 to 31, of which 0 and 31
        // are carried by no object and so must miss. Positions reach 10 units beyond the area on
        // each side, and the excluded ids are ones that symbols really have.
        Query q {random.bounded(4) == 0 ? -1 : random.bounded(32), coordinate(420) - 10,
            coordinate(320) - 10, coordinate(420) - 10, coordinate(320) - 10,
            random.bounded(5) == 0 ? QString::number(1 + random.bounded(serial)) : QString()};
        // Every fourth query on an edge of some box.
        if (i % 4 == 0) {
            const Modus_SearchBox_struct &box = edges.at(random.bounded(edges.size()));
            q.x = float(random.bounded(2) ? box.left : box.right);
            q.y = float(random.bounded(2) ? box.top : box.bottom);
        }
        queries.append(q);
    }
    queries.append(
        Query {-1, 1e7f + 0.5f, 1e7f + 0.5f, std::numeric_limits<float>::quiet_NaN(), 0, {}});
    queries.append(Query {-1, std::numeric_limits<float>::infinity(), 3, -1e30f, 1e30f, {}});

    // Asks the same questions in the same order for either setting and returns one line of text
    // per query, together with the number of plain hits.
    const auto run = [&](bool indexed) {
        converter.topology->useSpatialIndex = indexed;
        QStringList results;
        int found = 0;
        for (const Query &q : queries) {
            const Modus_Terminal_struct plain
                = converter.topology->getTerminal(q.node, q.x, q.y, q.exclude);
            const Modus_Terminal_struct bus
                = converter.topology->getTerminal_Bus(q.node, q.x, q.y, q.exclude);
            // Reset for each query, because a search without a result leaves it unchanged and an
            // old value would otherwise enter the text.
            int end = 0;
            const CConvertSDE *onBus
                = converter.topology->getBusFromCoor(q.x, q.y, q.x2, q.y2, &end);
            const CConvertSDE *byNode = converter.topology->getBusFromNode(q.node);
            found += plain.connected ? 1 : 0;
            results.append(describe(plain) + QLatin1Char(' ') + describe(bus) + QLatin1Char(' ')
                + (onBus ? onBus->id : QStringLiteral("-")) + QString::number(end)
                + QLatin1Char(' ') + (byNode ? byNode->id : QStringLiteral("-")));
        }
        return qMakePair(results, found);
    };
    const auto scanned = run(false);
    const auto indexed = run(true);
    // The scheme is dense enough for many hits and misses.
    QVERIFY(scanned.second > 300);
    // There are 2002 queries, so this asks for more than 200 misses, after the check above asked
    // for more than 300 hits. Two lookups that both found nothing, or always something, would
    // agree without proving much.
    QVERIFY(scanned.second < queries.size() - 200);
    QCOMPARE(indexed.second, scanned.second);
    // Compared line by line, so that a failure stops at the first query that differs instead of
    // reporting two long lists.
    for (int i = 0; i < queries.size(); ++i)
        QCOMPARE(indexed.first.at(i), scanned.first.at(i));
    // Makes sure the oversized object was really returned at least once; if earlier objects always
    // hid it, its handling in the index would go untested.
    QVERIFY(indexed.first.join(QLatin1Char('\n')).contains(QStringLiteral("huge/")));
}

// Runs with a QCoreApplication and needs no display. The moc output is included afterwards because
// the class with Q_OBJECT is defined in this source and not in a header, so the generated code
// must see the full class first.
QTEST_GUILESS_MAIN(tst_CConvertTopology)
#include "tst_CConvertTopology.moc"
