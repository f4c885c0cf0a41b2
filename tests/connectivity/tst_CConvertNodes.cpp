/*
 * Checks how CConvertNodes, reached through a converter's nodes member, turns node numbers that
 * are local to a page or a container into numbers of one scheme. Most tests build a small scheme
 * in memory with the Scheme helper, run one step or the whole renumbering, and compare the nodes
 * left in the objects. The shared state is maxNode: later pages and container interiors are
 * numbered on top of it, so the order of building, renumbering and comparing matters. Two tests go
 * through XML instead, one reading a file it writes itself and one converting the example scheme.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertComposite.h"
#include "CConvertCompositeTP.h"
#include "CConvertContainer.h"
#include "CConvertNodes.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QHash>
#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {

// Builds schemes in memory, the way the page reader leaves them, with every
// node also seen by calcMaxNode and objects numbered in order.
class Scheme : public ModusTest::SchemeBuilder
{
public:
    using SchemeBuilder::SchemeBuilder;

    // The id comes from a running counter, so ids stay unique within one Scheme, container
    // contents included. Passing each node to calcMaxNode matters because the expected numbers in
    // the tests are built on maxNode; an object added without it could leave the base too low.
    CConvertSDE *object(CConvertType *type, const QList<int> &nodes, int page = 0)
    {
        CConvertSDE *result
            = SchemeBuilder::object(type, QString::number(++lastId), nodes.toVector());
        result->page = page;
        for (int node : nodes)
            converter->nodes->calcMaxNode(node);
        return result;
    }

    CConvertSDE *line(CConvertType *type, const QList<int> &nodes, const QList<QPointF> &points)
    {
        CConvertSDE *result = object(type, nodes);
        for (const QPointF &point : points)
            result->geometry.points.append(point);
        return result;
    }

    // Moves an existing object and hands it back, so it can wrap a call to object. The position
    // counts for connectors, which are compared with line ends.
    CConvertSDE *at(CConvertSDE *object, float x, float y)
    {
        object->geometry.x = x;
        object->geometry.y = y;
        return object;
    }

    int lastId = 0;
};

QList<int> nodesOf(const CConvertSDE *object)
{
    QList<int> result;
    for (int i = 0; i < object->nodeCount; ++i)
        result << object->nodes[i];
    return result;
}

// An object without nodes gives 0, the same value as an unconnected terminal, so the list keeps
// one entry per object and positions stay comparable.
QList<int> firstNodes(const QList<CConvertSDE *> &objects)
{
    QList<int> result;
    for (const CConvertSDE *object : objects)
        result << (object->nodeCount > 0 ? object->nodes[0] : 0);
    return result;
}

// Runs the two steps in the order the tests rely on, checkContainerNodes first and flatNodes
// second. Tests look at nodes, maxNode and containerCount after both, not between them.
void renumber(CSchModusConverter &converter)
{
    converter.nodes->checkContainerNodes();
    converter.nodes->flatNodes();
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data fills the table for the
// one it is named after. The test body runs once per row, so a converter made in the body starts
// afresh, with maxNode at -1.
class tst_CConvertNodes : public QObject
{
    Q_OBJECT

private slots:
    void calcMaxNodeFromText_data();
    void calcMaxNodeFromText();
    void flatPageNodes_data();
    void flatPageNodes();
    void lineHasCoor_data();
    void lineHasCoor();
    void linesWithNode();
    void calcMaxNodeInContainer_data();
    void calcMaxNodeInContainer();
    void connectorsByPosition_data();
    void connectorsByPosition();
    void connectorsByLineEnds_data();
    void connectorsByLineEnds();
    void nestedContainerIsTiedToItsContainer();
    void compositeAtAnyDepth_data();
    void compositeAtAnyDepth();
    void substationCompositeInsideContainer();
    void namedReplacements();
    void clearResetsTheRun();
    void exampleScheme_data();
    void exampleScheme();
};

void tst_CConvertNodes::calcMaxNodeFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // The start value is -1, below 0. Empty text therefore leaves -1, text that counts as 0 raises
    // the maximum to 0, and -5 does not move it.
    QTest::newRow("three numbers") << "3 4 7" << 7;
    QTest::newRow("two blanks give an empty part") << "3  4" << 4;
    QTest::newRow("empty text changes nothing") << "" << -1;
    QTest::newRow("not a number counts 0") << "x" << 0;
    QTest::newRow("negative only") << "-5" << -1;
    QTest::newRow("leading blank") << " 12" << 12;
}

void tst_CConvertNodes::calcMaxNodeFromText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    CSchModusConverter converter;
    converter.nodes->calcMaxNode(text);
    QCOMPARE(converter.nodes->maxNode, expected);
}

void tst_CConvertNodes::flatPageNodes_data()
{
    QTest::addColumn<QList<int>>("page0");
    QTest::addColumn<QList<int>>("page1");
    QTest::addColumn<QList<int>>("page2");
    QTest::addColumn<QList<int>>("expected1");
    QTest::addColumn<QList<int>>("expected2");
    QTest::addColumn<int>("maxNode");

    // Page 1 is moved up by the largest number of page 0: with 5 as the base, 1 to 5 become 6 to
    // 10. Without the shift, equal numbers on two pages would join parts that are not connected.
    QTest::newRow("both pages 1 to 5")
        << QList<int> {1, 2, 3, 4, 5} << QList<int> {1, 2, 3, 4, 5} << QList<int> {}
        << QList<int> {6, 7, 8, 9, 10} << QList<int> {} << 10;
    // The base is 3 after page 0, so node 1 becomes 4; that makes 4 the base for page 2, where 2
    // becomes 6. Zero means not connected and must not be shifted, or on page 1 it would turn into
    // node 3, which page 0 uses.
    QTest::newRow("unconnected terminals on later pages stay 0")
        << QList<int> {1, 2, 3} << QList<int> {0, 1, 0} << QList<int> {2, 0} << QList<int> {0, 4, 0}
        << QList<int> {6, 0} << 6;
    QTest::newRow("negative nodes stay") << QList<int> {3} << QList<int> {-2, 1} << QList<int> {}
                                         << QList<int> {-2, 4} << QList<int> {} << 4;
    QTest::newRow("page without real nodes keeps the base")
        << QList<int> {4} << QList<int> {0} << QList<int> {1} << QList<int> {0} << QList<int> {5}
        << 5;
    // INT_MAX + 5 does not fit an int, and signed overflow is undefined in C++, so the sum is held
    // at INT_MAX.
    QTest::newRow("huge numbers are held, not overflowed")
        << QList<int> {INT_MAX} << QList<int> {5} << QList<int> {} << QList<int> {INT_MAX}
        << QList<int> {} << INT_MAX;
}

void tst_CConvertNodes::flatPageNodes()
{
    QFETCH(QList<int>, page0);
    QFETCH(QList<int>, page1);
    QFETCH(QList<int>, page2);
    QFETCH(QList<int>, expected1);
    QFETCH(QList<int>, expected2);
    QFETCH(int, maxNode);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertType *breakers = scheme.type(13);
    CConvertSDE *first = scheme.object(breakers, page0, 0);
    CConvertSDE *second = scheme.object(breakers, page1, 1);
    // Page 2 uses another type than pages 0 and 1: the shift goes by the object's page, whatever
    // type holds it.
    CConvertSDE *third = scheme.object(scheme.type(23), page2, 2);

    // Pages go in rising order, since page 2 is placed above the numbers page 1 has just received.
    // Page 0 keeps its numbers and needs no call.
    converter.nodes->flatPageNodes(1);
    converter.nodes->flatPageNodes(2);
    QCOMPARE(nodesOf(first), page0);
    QCOMPARE(nodesOf(second), expected1);
    QCOMPARE(nodesOf(third), expected2);
    QCOMPARE(converter.nodes->maxNode, maxNode);
}

void tst_CConvertNodes::lineHasCoor_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("expected");

    const QPointF far(500, 500);
    QTest::newRow("first point half a unit away")
        << QList<QPointF> {{100.5, 200}, far} << 100.f << 200.f << true;
    QTest::newRow("one and a half units away")
        << QList<QPointF> {{101.5, 200}, far} << 100.f << 200.f << false;
    // The limit of 1.0 is inclusive and holds for x and y separately: the offsets are 1 and 1,
    // about 1.41 in a straight line, and the point still counts.
    QTest::newRow("exactly 1.0 in both coordinates")
        << QList<QPointF> {{101, 199}, far} << 100.f << 200.f << true;
    QTest::newRow("close in x only") << QList<QPointF> {{100, 202}, far} << 100.f << 200.f << false;
    QTest::newRow("last point") << QList<QPointF> {far, {10, 20}, {99.2, 200.8}} << 100.f << 200.f
                                << true;
    // A bend that passes over the position is not a connection; the two ends of the line are what
    // is compared.
    QTest::newRow("middle point does not count")
        << QList<QPointF> {far, {100, 200}, far} << 100.f << 200.f << false;
    QTest::newRow("a single point is no line")
        << QList<QPointF> {{100, 200}} << 100.f << 200.f << false;
}

void tst_CConvertNodes::lineHasCoor()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, expected);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *line = scheme.line(scheme.type(22), {1, 2}, points);
    QCOMPARE(converter.nodes->lineHasCoor(line, x, y), expected);
}

void tst_CConvertNodes::linesWithNode()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *bus = scheme.object(scheme.type(21), {4});
    // Both nodes of this line are 4, and the line appears twice in the result below: it is listed
    // once per matching node, not once per line.
    CConvertSDE *air = scheme.object(scheme.type(22), {4, 4});
    scheme.object(scheme.type(13), {4, 5}); // a breaker is no line
    CConvertSDE *cable = scheme.object(scheme.type(23), {5, 4});
    CConvertSDE *link = scheme.object(scheme.type(28), {4});

    // Types 21, 22, 23 and 28 are found, while the breaker of type 13 is left out though it
    // carries node 4. The cable shows that a match on the second node counts too.
    QCOMPARE(
        converter.nodes->getLinesWithNode(4), (QList<CConvertSDE *> {bus, air, air, cable, link}));
    QCOMPARE(converter.nodes->getLinesWithNode(5), QList<CConvertSDE *> {cable});
    QVERIFY(converter.nodes->getLinesWithNode(6).isEmpty());
}

void tst_CConvertNodes::calcMaxNodeInContainer_data()
{
    QTest::addColumn<QList<int>>("containerNodes");
    QTest::addColumn<QList<int>>("innerNodes");
    QTest::addColumn<int>("expected");

    // The result is the largest interior number if that is above the number of terminals,
    // otherwise the number of terminals plus one. Here 9 is above 2, so it stays 9.
    QTest::newRow("interior above the terminals") << QList<int> {7, 8} << QList<int> {1, 9, 3} << 9;
    QTest::newRow("interior within the terminals")
        << QList<int> {7, 8, 9} << QList<int> {1, 3} << 4;
    // Equality falls in the second case: the largest number 2 is not above the two terminals, so
    // the result is 2 + 1 = 3.
    QTest::newRow("interior equal to the terminal count")
        << QList<int> {7, 8} << QList<int> {2} << 3;
    QTest::newRow("empty interior") << QList<int> {7} << QList<int> {} << 2;
}

void tst_CConvertNodes::calcMaxNodeInContainer()
{
    QFETCH(QList<int>, containerNodes);
    QFETCH(QList<int>, innerNodes);
    QFETCH(int, expected);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), containerNodes);
    CConvertContainer *container = scheme.container(object);
    // The type belongs to the container, so these nodes are the interior. The container object's
    // own nodes count just by how many there are.
    scheme.object(scheme.type(13, container), innerNodes);
    QCOMPARE(converter.nodes->calcMaxNodeInContainer(container), expected);
}

// A container with as many connectors as nodes: connector i is terminal i.
void tst_CConvertNodes::connectorsByPosition_data()
{
    QTest::addColumn<QList<int>>("containerNodes");
    QTest::addColumn<QList<int>>("connectorNodes");
    QTest::addColumn<QList<int>>("innerNodes");
    QTest::addColumn<QList<int>>("expectedConnectors");
    QTest::addColumn<QList<int>>("expectedInner");

    // The largest number seen is 30. Inner nodes 1 and 2 take 20 and 30 from their connectors; 3
    // has no connector and becomes 3 + 30 = 33.
    QTest::newRow("wired in order")
        << QList<int> {20, 30} << QList<int> {1, 2} << QList<int> {1, 2, 3} << QList<int> {20, 30}
        << QList<int> {20, 30, 33};
    // The first connector stands for the first terminal although it carries inner node 2. So inner
    // 2 becomes 20 and inner 1 becomes 30: the position picks the terminal, the connector's number
    // does not.
    QTest::newRow("wired crosswise")
        << QList<int> {20, 30} << QList<int> {2, 1} << QList<int> {1, 2, 3} << QList<int> {20, 30}
        << QList<int> {30, 20, 33};
    // Inner 5 and 6 are tied to 20 and 30. Inner 1 and 2 look like terminal numbers but have no
    // connector, so they move above the interior's largest number, 6, and then above 30: 1 + 6 +
    // 30 = 37 and 2 + 6 + 30 = 38.
    QTest::newRow("connectors numbered above the terminals")
        << QList<int> {20, 30} << QList<int> {5, 6} << QList<int> {1, 5, 6, 2}
        << QList<int> {20, 30} << QList<int> {37, 20, 30, 38};
    // An outer node of 0 cannot be handed inside. Inner 2 is then numbered as an untied one, 2 + 3
    // + 7 = 12, with 3 the interior's largest number and 7 the scheme's; inner 3 becomes 3 + 7 =
    // 10.
    QTest::newRow("second terminal not wired")
        << QList<int> {7, 0} << QList<int> {1, 2} << QList<int> {1, 2, 3} << QList<int> {7, 12}
        << QList<int> {7, 12, 10};
    // A connector with node 0 must not tie anything, or the unconnected terminals inside would
    // join node 5. Inner 1 becomes 1 + 2 + 5 = 8, where 2 is one above the single terminal.
    QTest::newRow("unconnected connector is not tied")
        << QList<int> {5} << QList<int> {0} << QList<int> {0, 1} << QList<int> {0}
        << QList<int> {0, 8};
    // Outer node 100001 is not taken over inside; inner 1 becomes 1 + 100001 = 100002 instead,
    // while inner 2 is tied to 30 as usual.
    QTest::newRow("outer node above 100000 keeps the interior apart")
        << QList<int> {100001, 30} << QList<int> {1, 2} << QList<int> {1, 2}
        << QList<int> {100002, 30} << QList<int> {100002, 30};
    // Negative values serve as marks while numbers are replaced, so one that was there before has
    // to end as 0 and not come back as node 2.
    QTest::newRow("negative interior node is unconnected")
        << QList<int> {20, 30} << QList<int> {1, 2} << QList<int> {-2, 2} << QList<int> {20, 30}
        << QList<int> {0, 30};
    // The second connector has no outer node and must not undo the first one's tie by moving node
    // 1 to a new number.
    QTest::newRow("node shared by a tied and an untied connector stays tied") << QList<int> {
        20, 0} << QList<int> {1, 1} << QList<int> {1} << QList<int> {20, 20} << QList<int> {20};
    QTest::newRow("no connectors, no nodes") << QList<int> {} << QList<int> {} << QList<int> {0, 1}
                                             << QList<int> {} << QList<int> {0, 2};
}

void tst_CConvertNodes::connectorsByPosition()
{
    QFETCH(QList<int>, containerNodes);
    QFETCH(QList<int>, connectorNodes);
    QFETCH(QList<int>, innerNodes);
    QFETCH(QList<int>, expectedConnectors);
    QFETCH(QList<int>, expectedInner);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), containerNodes);
    CConvertContainer *container = scheme.container(object);
    CConvertType *connectorType = scheme.type(10, container);
    QList<CConvertSDE *> connectors;
    for (int node : connectorNodes)
        connectors << scheme.object(connectorType, {node});
    CConvertSDE *inner = scheme.object(scheme.type(13, container), innerNodes);

    QCOMPARE(converter.nodes->getConnectorsFromContainer(object), connectors);
    renumber(converter);
    QCOMPARE(firstNodes(connectors), expectedConnectors);
    QCOMPARE(nodesOf(inner), expectedInner);
    QCOMPARE(nodesOf(object), containerNodes);
    QCOMPARE(converter.nodes->containerCount, 1);
}

// Three connectors for two terminals: each connector takes the node of the
// outer line that ends on it. The container is wired to 20 and 30; the
// tested connector lies at (10, 10), the spare ones, carrying nested nodes
// 2 and 3, lie far from every line. The largest node is 99, so an untied
// nested node n ends as n + 99, or, for the terminal numbers 1 and 2, as
// n + 3 + 99 (moved above the interior's largest number, 3, first).
void tst_CConvertNodes::connectorsByLineEnds_data()
{
    QTest::addColumn<QList<int>>("lineNodes");
    QTest::addColumn<QList<QPointF>>("linePoints");
    QTest::addColumn<int>("testedNode");
    QTest::addColumn<int>("expected");

    const QPointF far(500, 500);
    QTest::newRow("end half a unit away")
        << QList<int> {19, 20} << QList<QPointF> {far, {10.5, 10}} << 1 << 20;
    QTest::newRow("end exactly 1.0 away")
        << QList<int> {20} << QList<QPointF> {{11, 9}, far} << 1 << 20;
    QTest::newRow("end one and a half units away")
        << QList<int> {20} << QList<QPointF> {{11.5, 10}, far} << 1 << 103;
    QTest::newRow("second terminal's line")
        << QList<int> {30, 31} << QList<QPointF> {{10, 10}, far} << 1 << 30;
    // Lines are looked up by the container's nodes 20 and 30, so a line of node 99 that ends
    // exactly on the connector gives it nothing.
    QTest::newRow("line of a node the container is not wired to")
        << QList<int> {99} << QList<QPointF> {{10, 10}, far} << 1 << 103;
    QTest::newRow("line without geometry") << QList<int> {20} << QList<QPointF> {} << 1 << 103;
    QTest::newRow("unconnected connector on a line end is not tied")
        << QList<int> {20} << QList<QPointF> {{10, 10}, far} << 0 << 0;
    QTest::newRow("connector numbered above the terminals")
        << QList<int> {20} << QList<QPointF> {{10, 10}, far} << 7 << 20;
}

void tst_CConvertNodes::connectorsByLineEnds()
{
    QFETCH(QList<int>, lineNodes);
    QFETCH(QList<QPointF>, linePoints);
    QFETCH(int, testedNode);
    QFETCH(int, expected);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    scheme.line(scheme.type(23), lineNodes, linePoints);
    CConvertSDE *object = scheme.object(scheme.type(310), {20, 30});
    CConvertContainer *container = scheme.container(object);
    CConvertType *connectorType = scheme.type(10, container);
    CConvertSDE *tested = scheme.at(scheme.object(connectorType, {testedNode}), 10, 10);
    CConvertSDE *spare2 = scheme.at(scheme.object(connectorType, {2}), 300, 300);
    CConvertSDE *spare3 = scheme.at(scheme.object(connectorType, {3}), -300, 0);
    // Carries the tested connector's inner node, which shows that the interior follows the
    // connector, and a 0 that has to stay unconnected.
    CConvertSDE *inner = scheme.object(scheme.type(13, container), {testedNode, 0});
    // Fixes the base at 99 for each row. Without it the base would follow the row's line nodes,
    // for example 31 in the second terminal's row, and the untied numbers would differ.
    converter.nodes->calcMaxNode(99);

    renumber(converter);
    QCOMPARE(nodesOf(tested), QList<int> {expected});
    QCOMPARE(nodesOf(inner), (QList<int> {expected, 0}));
    // With tested node 7 the shift is 7 and spare node 2 ends as 2 + 7 + 99 = 108; with 1 or 0 it
    // is 3 and the result is 104. Spare node 3 is above the two terminals, so it skips this step
    // and ends as 102.
    const int shift = qMax(testedNode, 3); // the interior's largest number
    QCOMPARE(nodesOf(spare2), QList<int> {2 + shift + 99});
    QCOMPARE(nodesOf(spare3), QList<int> {3 + 99});
}

// A container inside a container is tied to the interior it lies in, and
// its own interior gets numbers above everything else.
void tst_CConvertNodes::nestedContainerIsTiedToItsContainer()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *outerObject = scheme.object(scheme.type(310), {10});
    CConvertContainer *outer = scheme.container(outerObject);
    CConvertSDE *outerConnector = scheme.object(scheme.type(10, outer), {1});
    CConvertSDE *outerInner = scheme.object(scheme.type(13, outer), {1, 2});
    CConvertSDE *nestedObject = scheme.object(scheme.type(310, outer), {1});
    CConvertContainer *nested = scheme.container(nestedObject);
    CConvertSDE *nestedConnector = scheme.object(scheme.type(10, nested), {1});
    CConvertSDE *nestedInner = scheme.object(scheme.type(13, nested), {1, 2});

    renumber(converter);
    QCOMPARE(nodesOf(outerConnector), QList<int> {10});
    QCOMPARE(nodesOf(outerInner), (QList<int> {10, 12}));
    QCOMPARE(nodesOf(nestedObject), QList<int> {10});
    QCOMPARE(nodesOf(nestedConnector), QList<int> {10});
    // The nested interior is numbered after the outer one, so its base is 12 and node 2 becomes 2
    // + 12 = 14. Node 1 passes through two connectors and ends as 10, which needs the nested
    // container object to have its new number first.
    QCOMPARE(nodesOf(nestedInner), (QList<int> {10, 14}));
    QCOMPARE(converter.nodes->maxNode, 14);
    QCOMPARE(converter.nodes->containerCount, 2);
}

// A composite (type 69, all seven positions) wired to nodes 1 and 2 gets two
// new nodes, wherever it lies. Every container is wired to 1 and 2 in order.
void tst_CConvertNodes::compositeAtAnyDepth_data()
{
    QTest::addColumn<int>("depth");

    QTest::newRow("on the page") << 0;
    QTest::newRow("in a container") << 1;
    QTest::newRow("in a container inside a container") << 2;
}

void tst_CConvertNodes::compositeAtAnyDepth()
{
    QFETCH(int, depth);

    QByteArray techs;
    for (int position = 0; position < 7; ++position)
        techs += "<TechData className=\"Breaker\" index=\"" + QByteArray::number(position) + "\"/>";
    QByteArray content = "<Type typ=\"69\"><SDE sTag=\"100\" origin=\"5 5\" nodes=\"1 2\"><Techs>"
        + techs + "</Techs></SDE></Type>";
    // Wraps from the inside out: the innermost container is added first with the highest level as
    // its id, the outermost gets 1. The connector type is written before the content, which the
    // walk below depends on.
    for (int level = depth; level >= 1; --level) {
        content = "<Type typ=\"310\"><SDE sTag=\"" + QByteArray::number(level)
            + "\" points=\"0 0,9 9\" nodes=\"1 2\"><SDEObjects>"
            + "<Type typ=\"10\"><SDE nodes=\"1\"/><SDE nodes=\"2\"/></Type>" + content
            + "</SDEObjects></SDE></Type>";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("composite.xml"));
    QVERIFY(ModusTest::writeFile(path,
        "<SDEDocument><Pages><Page><SDEObjects>" + content
            + "</SDEObjects></Page></Pages></SDEDocument>"));

    CSchModusConverter converter;
    QVERIFY(converter.readFile(path));
    converter.readScheme();
    // Taken before renumbering: reading has found nodes 1 and 2 at each depth, so the new numbers
    // have to start at 3.
    QCOMPARE(converter.nodes->maxNode, 2);
    renumber(converter);

    QVector<CConvertType *> types = converter.run()->types;
    // Goes one container deeper per step. The content is the last type at each level, behind the
    // connectors of type 10, so last leads inwards until the composite's type is reached.
    for (int level = 0; level < depth; ++level) {
        CConvertContainer *container = types.last()->objects.first()->container;
        QVERIFY(container);
        types = container->types;
    }
    CConvertSDE *object = types.last()->objects.first();
    QCOMPARE(object->id, QStringLiteral("100"));
    QVERIFY(object->composite);
    QCOMPARE(nodesOf(object), (QList<int> {1, 2}));
    QCOMPARE(converter.nodes->maxNode, 4);
    // Two new nodes, 3 and 4, raise the maximum from 2 to 4. The second component has the
    // composite's node 1 and the first new node, 3.
    const Modus_Composite_struct *second = object->composite->components.at(1);
    QCOMPARE(
        (QList<int> {second->nodeCount, second->node1, second->node2}), (QList<int> {2, 1, 3}));
}

// A substation composite inside a container maps its parts through its own
// nodes once those are numbers of the scheme.
void tst_CConvertNodes::substationCompositeInsideContainer()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), {20});
    CConvertContainer *container = scheme.container(object);
    scheme.object(scheme.type(10, container), {1});
    CConvertType *substations = scheme.type(74, container);
    CConvertSDE *substation = scheme.object(substations, {1, 5});
    substation->compositeTP = new CConvertCompositeTP(&converter, substations, substation);
    auto *bay = new Modus_CompositeTP_Bay_struct;
    bay->device = new Modus_CompositeTP_SDE_struct;
    bay->device->nodeCount = 2;
    // Written straight into the bay, so calcMaxNode has not seen 2 and 7. They count in the
    // substation's own numbering, where 2 means its second node.
    bay->device->nodes[0] = 2;
    bay->device->nodes[1] = 7;
    substation->compositeTP->bays.append(bay);
    substation->compositeTP->bayCount = 1;

    renumber(converter);
    QCOMPARE(nodesOf(substation), (QList<int> {20, 25}));
    // Device node 2 is the substation's second node, which went from 5 to 5 + 20 = 25. Node 7 is
    // beyond its two nodes and gets a new number, 7 + 25 = 32. Mapped too early, 2 would turn into
    // the inner number 5.
    QCOMPARE((QList<int> {bay->device->nodes[0], bay->device->nodes[1]}), (QList<int> {25, 32}));
    QCOMPARE(converter.nodes->maxNode, 32);
}

void tst_CConvertNodes::namedReplacements()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), {20});
    CConvertContainer *container = scheme.container(object);
    CConvertSDE *inner = scheme.object(scheme.type(13, container), {1, 2, 3, 1});

    // Replaces node 1 by -(1 + 5) = -6. The minus sign marks a number as done, so a later search
    // for a positive node cannot hit it again.
    converter.nodes->convertInnerNodes(container, 1, 5);
    QCOMPARE(nodesOf(inner), (QList<int> {-6, 2, 3, -6}));
    converter.nodes->convertExternalNodes(container, 2, 20);
    QCOMPARE(nodesOf(inner), (QList<int> {-6, -20, 3, -6}));
    // Has to come after the replacements, as it turns the marks back into positive numbers. Node 3
    // was not replaced and stays.
    converter.nodes->convertNegativeNodes(container);
    QCOMPARE(nodesOf(inner), (QList<int> {6, 20, 3, 6}));
}

void tst_CConvertNodes::clearResetsTheRun()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), {3});
    scheme.container(object);
    renumber(converter);
    QCOMPARE(converter.nodes->containerCount, 1);
    // Goes back to the start values, so that a further run is not numbered on top of the old one.
    // The second call checks that clearing an empty run changes nothing.
    converter.nodes->clear();
    QCOMPARE(converter.nodes->maxNode, -1);
    QCOMPARE(converter.nodes->containerCount, 0);
    converter.nodes->clear();
    QCOMPARE(converter.nodes->maxNode, -1);
}

// The example scheme end to end: page 2 shifted by 7, the container on page
// 1 wired crosswise through its line ends, a container inside it, and an
// unfolded container on page 2.
void tst_CConvertNodes::exampleScheme_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("nodes");

    QTest::newRow("page 1 bus") << "1"
                                << "1";
    QTest::newRow("page 1 cable to terminal 2") << "4"
                                                << "2 4";
    QTest::newRow("right connector, tied to node 5") << "7"
                                                     << "5";
    QTest::newRow("left connector, tied to node 4") << "8"
                                                    << "4";
    QTest::newRow("spare connector, inside only") << "9"
                                                  << "13";
    QTest::newRow("right cell on the right feeder") << "10"
                                                    << "5 16";
    QTest::newRow("left cell on the left feeder") << "11"
                                                  << "4 17";
    QTest::newRow("unconnected terminal inside stays 0") << "12"
                                                         << "13 0";
    QTest::newRow("nested container on the cells' nodes") << "14"
                                                          << "16 17";
    QTest::newRow("nested connector 1") << "15"
                                        << "16";
    QTest::newRow("nested connector 2") << "16"
                                        << "17";
    // 20 lies above the 16 and 17 of the interior around it, and the 22 in the unfolded container
    // lies above 20 in turn: each interior starts from the largest number so far.
    QTest::newRow("nested breaker") << "17"
                                    << "17 20";
    QTest::newRow("page 2 cable shifted") << "19"
                                          << "8 9";
    QTest::newRow("page 2 point shifted") << "20"
                                          << "8";
    QTest::newRow("unfolded container's connector") << "22"
                                                    << "9";
    QTest::newRow("unfolded container's breaker") << "23"
                                                  << "9 22";
    QTest::newRow("unfolded container's unconnected terminal") << "24"
                                                               << "22 0";
    QTest::newRow("page 2 unconnected terminal stays 0") << "25"
                                                         << "0 10";
}

void tst_CConvertNodes::exampleScheme()
{
    QFETCH(QString, id);
    QFETCH(QString, nodes);

    ModusTest::Conversion conversion;
    const QString failure
        = conversion.convert(QStringLiteral(EXAMPLES_DIR "/two-pages-container.xml"),
            QStringLiteral("two-pages-container.out.xml"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QHash<QString, QDomElement> byId;
    // Ids are collected over both tags in one table, so an id used once under each is noticed too.
    for (const char *tag : {"Object", "Conductor"}) {
        const QDomNodeList elements = conversion.document.elementsByTagName(QLatin1String(tag));
        for (int i = 0; i < elements.size(); ++i) {
            const QDomElement element = elements.at(i).toElement();
            // The insert below would silently replace an earlier entry, so a duplicate id has to
            // be caught before it.
            QVERIFY2(!byId.contains(element.attribute(QStringLiteral("id"))),
                "every object is written once");
            byId.insert(element.attribute(QStringLiteral("id")), element);
        }
    }
    QVERIFY(!byId.contains(QStringLiteral("18"))); // the object link inside
    QVERIFY2(byId.contains(id), qPrintable(id));
    QCOMPARE(byId.value(id).attribute(QStringLiteral("nodes")), nodes);
}

// Runs the tests without a GUI application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertNodes)
#include "tst_CConvertNodes.moc"
