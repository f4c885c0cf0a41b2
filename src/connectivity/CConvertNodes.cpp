#include "CConvertNodes.h"
#include "CModusTypes.h"

#include "CConversionRun.h"
#include "CConvertComposite.h"
#include "CConvertCompositeTP.h"
#include "CConvertContainer.h"
#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CConvertUtils.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// Cells of line ends are kept within this range, so that the cell of any
// finite coordinate is a valid integer; clamping keeps the cells in order.
const qint64 cellLimit = qint64(1) << 40;

int visibleTypeCount(const QVector<CConvertType *> &types, int typeCount)
{
    return qBound(0, typeCount, types.size());
}

int visibleObjectCount(const CConvertType *type)
{
    return qBound(0, type->objectCount, type->objects.size());
}

int visibleNodeCount(const CConvertSDE *object)
{
    return qBound(0, object->nodeCount, int(CConvertSDE::maxNodes));
}

int firstNode(const CConvertSDE *object)
{
    return visibleNodeCount(object) > 0 ? object->nodes[0] : 0;
}

// Every object of the first typeCount types, in type and object order.
template<typename Visit>
void forEachObject(const QVector<CConvertType *> &types, int typeCount, Visit visit)
{
    for (int t = 0; t < visibleTypeCount(types, typeCount); ++t) {
        CConvertType *type = types.at(t);
        for (int i = 0; i < visibleObjectCount(type); ++i)
            visit(type, type->objects.at(i));
    }
}

template<typename Visit> void forEachInnerObject(CConvertContainer *container, Visit visit)
{
    forEachObject(container->types, container->typeCount, visit);
}

bool cellOf(double coordinate, qint64 *cell)
{
    if (!std::isfinite(coordinate))
        return false;
    const double lower = std::floor(coordinate);
    *cell = lower < double(-cellLimit) ? -cellLimit
        : lower > double(cellLimit)    ? cellLimit
                                       : qint64(lower);
    return true;
}

} // namespace

CConvertNodes::CConvertNodes(CConvertContext *context) : context(context) { }

CConvertNodes::~CConvertNodes()
{
    clear();
}

int CConvertNodes::addNodeNumbers(int node, int shift)
{
    return CConvertUtils::clampToInt(qint64(node) + qint64(shift));
}

void CConvertNodes::calcMaxNode(int node)
{
    if (node > maxNode)
        maxNode = node;
}

void CConvertNodes::calcMaxNode(QString nodes)
{
    if (nodes.isEmpty())
        return;
    const QStringList parts = nodes.split(QLatin1Char(' '));
    for (const QString &part : parts)
        calcMaxNode(part.toInt());
}

// Unconnected terminals (node 0) stay unconnected: only real nodes move.
void CConvertNodes::flatPageNodes(int page)
{
    const int base = qMax(maxNode, 0);
    int result = maxNode;
    forEachObject(
        context->run()->types, context->run()->typeCount, [&](CConvertType *, CConvertSDE *object) {
            if (object->page != page)
                return;
            for (int n = 0; n < visibleNodeCount(object); ++n) {
                if (object->nodes[n] <= 0)
                    continue;
                object->nodes[n] = addNodeNumbers(object->nodes[n], base);
                result = qMax(result, object->nodes[n]);
            }
        });
    maxNode = result;
}

// ---------------------------------------------------------------- lines

void CConvertNodes::useLines(const QVector<CConvertType *> &types, int typeCount)
{
    dropLines();
    forEachObject(types, typeCount, [this](CConvertType *type, CConvertSDE *line) {
        if (!CModusTypes::isNodeLine(type->typeIndex))
            return;
        const int sequence = lineOrder.size();
        lineOrder.append(line);
        const int count = visibleNodeCount(line);
        for (int n = 0; n < count; ++n)
            linesByNode[line->nodes[n]].append(line);

        const QVector<QPointF> &points = line->geometry.points;
        if (points.size() < 2)
            return;
        for (int n = 0; n < count; ++n) {
            const int node = line->nodes[n];
            if (node <= 0)
                continue;
            indexLineEnd(node, sequence, points.first().x(), points.first().y());
            indexLineEnd(node, sequence, points.last().x(), points.last().y());
        }
    });
    // Both ends in one cell, or the node listed twice: the line once.
    std::sort(lineEnds.begin(), lineEnds.end());
    const auto same = [](const LineEnd &a, const LineEnd &b) { return !(a < b) && !(b < a); };
    lineEnds.erase(std::unique(lineEnds.begin(), lineEnds.end(), same), lineEnds.end());
    linesIndexed = true;
}

bool CConvertNodes::LineEnd::operator<(const LineEnd &other) const
{
    return std::tie(node, cellX, cellY, sequence)
        < std::tie(other.node, other.cellX, other.cellY, other.sequence);
}

// Given back, not only emptied (a cleared QVector keeps its capacity): the
// index of a large scheme is as large as a tenth of its records, and the
// output tree built later can use that memory.
void CConvertNodes::dropLines()
{
    lineOrder = QVector<CConvertSDE *>();
    linesByNode = decltype(linesByNode)();
    lineEnds = QVector<LineEnd>();
    linesIndexed = false;
}

void CConvertNodes::indexLineEnd(int node, int sequence, double x, double y)
{
    qint64 cellX = 0;
    qint64 cellY = 0;
    if (!cellOf(x, &cellX) || !cellOf(y, &cellY))
        return;
    lineEnds.append(LineEnd {node, cellX, cellY, sequence});
}

// Whether a line carrying the node has an end within 1.0 of (x, y), as
// lineHasCoor decides. Any such line gives the same tie, so the first found
// will do; only the ends in the cells around (x, y) are looked at.
bool CConvertNodes::hasLineEndNear(int node, float x, float y)
{
    qint64 lowX = 0;
    qint64 highX = 0;
    qint64 lowY = 0;
    qint64 highY = 0;
    if (!cellOf(double(x) - 1.0, &lowX) || !cellOf(double(x) + 1.0, &highX)
        || !cellOf(double(y) - 1.0, &lowY) || !cellOf(double(y) + 1.0, &highY))
        return false;
    for (qint64 cellX = lowX; cellX <= highX; ++cellX) {
        for (qint64 cellY = lowY; cellY <= highY; ++cellY) {
            const LineEnd first {node, cellX, cellY, INT_MIN};
            for (const auto *end = std::lower_bound(lineEnds.cbegin(), lineEnds.cend(), first);
                 end != lineEnds.cend() && end->node == node && end->cellX == cellX
                 && end->cellY == cellY;
                 ++end) {
                if (lineHasCoor(lineOrder.at(end->sequence), x, y))
                    return true;
            }
        }
    }
    return false;
}

bool CConvertNodes::lineHasCoor(CConvertSDE *line, float x, float y)
{
    const QVector<QPointF> &points = line->geometry.points;
    if (points.size() < 2)
        return false;
    auto near = [x, y](const QPointF &point) {
        return qAbs(point.x() - double(x)) <= 1.0 && qAbs(point.y() - double(y)) <= 1.0;
    };
    return near(points.first()) || near(points.last());
}

QList<CConvertSDE *> CConvertNodes::getLinesWithNode(int node)
{
    if (linesIndexed)
        return linesByNode.value(node);
    useLines(context->run()->types, context->run()->typeCount);
    const QList<CConvertSDE *> lines = linesByNode.value(node);
    dropLines();
    return lines;
}

// ---------------------------------------------------------------- containers

int CConvertNodes::calcMaxNodeInContainer(CConvertContainer *container)
{
    int largest = -1;
    forEachInnerObject(container, [&largest](CConvertType *, CConvertSDE *object) {
        for (int n = 0; n < visibleNodeCount(object); ++n)
            largest = qMax(largest, object->nodes[n]);
    });
    const int wired = container->sde ? visibleNodeCount(container->sde) : 0;
    return largest > wired ? largest : wired + 1;
}

QList<CConvertSDE *> CConvertNodes::getConnectorsFromContainer(CConvertSDE *containerObject)
{
    QList<CConvertSDE *> connectors;
    if (!containerObject || !containerObject->container)
        return connectors;
    forEachInnerObject(
        containerObject->container, [&connectors](CConvertType *type, CConvertSDE *object) {
            if (type->typeIndex == CModusTypes::Connector)
                connectors.append(object);
        });
    return connectors;
}

void CConvertNodes::replaceNodes(CConvertContainer *container, const QHash<int, int> &replacement)
{
    if (replacement.isEmpty())
        return;
    forEachInnerObject(container, [&replacement](CConvertType *, CConvertSDE *object) {
        for (int n = 0; n < visibleNodeCount(object); ++n) {
            const auto found = replacement.constFind(object->nodes[n]);
            if (found != replacement.constEnd())
                object->nodes[n] = found.value();
        }
    });
}

void CConvertNodes::convertInnerNodes(CConvertContainer *container, int node, int shift)
{
    QHash<int, int> replacement;
    replacement.insert(node, -addNodeNumbers(shift, node));
    replaceNodes(container, replacement);
}

// The value written (negated until convertNegativeNodes) is what the nested
// node becomes; initConnectorsOneContainer passes the connector's position,
// which CConvertContainer::getSchemeNode later resolves to the outer node.
void CConvertNodes::convertExternalNodes(CConvertContainer *container, int node, int outerNode)
{
    QHash<int, int> replacement;
    replacement.insert(node, -outerNode);
    replaceNodes(container, replacement);
}

void CConvertNodes::convertNegativeNodes(CConvertContainer *container)
{
    forEachInnerObject(container, [](CConvertType *, CConvertSDE *object) {
        for (int n = 0; n < visibleNodeCount(object); ++n) {
            if (object->nodes[n] < 0)
                object->nodes[n] = object->nodes[n] == INT_MIN ? INT_MAX : -object->nodes[n];
        }
    });
}

// Negative numbers in the file mean no connection, as 0 does; they are made
// 0 first so that the negative marks of the renumbering are the only ones.
void CConvertNodes::clearNegativeNodes(CConvertContainer *container)
{
    forEachInnerObject(container, [](CConvertType *, CConvertSDE *object) {
        for (int n = 0; n < visibleNodeCount(object); ++n) {
            if (object->nodes[n] < 0)
                object->nodes[n] = 0;
        }
    });
}

void CConvertNodes::mapConnectorsByPosition(CConvertSDE *containerObject,
    const QList<CConvertSDE *> &connectors, QVector<CONVERTNODES_CONNECTOR_struct> *mappings)
{
    for (int i = 0; i < connectors.size(); ++i) {
        CONVERTNODES_CONNECTOR_struct mapping;
        mapping.innerNode = firstNode(connectors.at(i));
        const int outer = containerObject->nodes[i];
        // An unconnected connector (first node 0) is never tied: its 0 is
        // the 0 of every unconnected terminal inside.
        if (outer > 0 && mapping.innerNode > 0) {
            mapping.outerNode = outer;
            mapping.position = i + 1;
            mapping.connected = true;
        }
        mappings->append(mapping);
    }
}

void CConvertNodes::mapConnectorsByLineEnds(CConvertSDE *containerObject,
    const QList<CConvertSDE *> &connectors, QVector<CONVERTNODES_CONNECTOR_struct> *mappings)
{
    const int wired = visibleNodeCount(containerObject);
    for (CConvertSDE *connector : connectors) {
        CONVERTNODES_CONNECTOR_struct mapping;
        mapping.innerNode = firstNode(connector);
        QSet<int> tried;
        for (int j = 0; j < wired && mapping.innerNode > 0; ++j) {
            const int outer = containerObject->nodes[j];
            // A node met again at a later position finds the same lines.
            if (outer <= 0 || tried.contains(outer))
                continue;
            tried.insert(outer);
            if (hasLineEndNear(outer, connector->geometry.x, connector->geometry.y)) {
                mapping.outerNode = outer;
                mapping.position = j + 1;
                mapping.connected = true;
                break;
            }
        }
        mappings->append(mapping);
    }
}

// Renumbers the interior of one container so that CConvertContainer::
// getSchemeNode gives every connected connector's node the outer node it was
// matched with and every other interior node a number of its own: nested
// numbers 1..k (k = the container object's node count) are the terminals, so
// the connected connectors' nodes become their positions and every other
// interior node in 1..k moves above the interior's largest number.
void CConvertNodes::initConnectorsOneContainer(CConvertSDE *containerObject)
{
    if (!containerObject || !containerObject->container)
        return;
    CConvertContainer *container = containerObject->container;
    const bool ownLines = !linesIndexed;
    if (ownLines)
        useLines(context->run()->types, context->run()->typeCount);

    clearNegativeNodes(container);
    const int shift = calcMaxNodeInContainer(container);
    const QList<CConvertSDE *> connectors = getConnectorsFromContainer(containerObject);
    const int k = visibleNodeCount(containerObject);

    QVector<CONVERTNODES_CONNECTOR_struct> mappings;
    if (k == connectors.size())
        mapConnectorsByPosition(containerObject, connectors, &mappings);
    else
        mapConnectorsByLineEnds(containerObject, connectors, &mappings);

    QSet<int> innerNodes;
    QSet<int> connectedNodes;
    for (const CONVERTNODES_CONNECTOR_struct &mapping : qAsConst(mappings)) {
        innerNodes.insert(mapping.innerNode);
        if (mapping.connected)
            connectedNodes.insert(mapping.innerNode);
    }

    // All replacements at once, keyed by the number before renumbering; a
    // number keeps the first replacement given to it. The new numbers are
    // negative until the end, so none is taken for an old one.
    QHash<int, int> replacement;
    for (int n = 1; n <= k; ++n) {
        if (!innerNodes.contains(n))
            replacement.insert(n, -addNodeNumbers(n, shift));
    }
    for (const CONVERTNODES_CONNECTOR_struct &mapping : qAsConst(mappings)) {
        const int m = mapping.innerNode;
        // A node shared with a connected connector stays with that one.
        if (!mapping.connected && m > 0 && m <= k && !connectedNodes.contains(m)
            && !replacement.contains(m))
            replacement.insert(m, -addNodeNumbers(shift, m));
    }
    for (const CONVERTNODES_CONNECTOR_struct &mapping : qAsConst(mappings)) {
        if (mapping.connected && !replacement.contains(mapping.innerNode))
            replacement.insert(mapping.innerNode, -mapping.position);
    }
    replaceNodes(container, replacement);
    convertNegativeNodes(container);

    if (ownLines)
        dropLines();
}

// Containers nest no deeper than the reading allows, the one beyond the
// limit being empty; the level checks keep the recursions bounded anyway.
void CConvertNodes::checkContainersIn(
    const QVector<CConvertType *> &types, int typeCount, int level)
{
    if (level > CConvertContainer::maxNestingDepth + 1)
        return;
    QList<CConvertSDE *> containerObjects;
    forEachObject(types, typeCount, [&containerObjects](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isContainer(type->typeIndex) && object->container)
            containerObjects.append(object);
    });
    if (containerObjects.isEmpty())
        return;

    useLines(types, typeCount);
    for (CConvertSDE *object : qAsConst(containerObjects))
        initConnectorsOneContainer(object);
    dropLines();

    // A nested container is tied to the lines of the container holding it;
    // both are in that container's numbering here.
    for (CConvertSDE *object : qAsConst(containerObjects))
        checkContainersIn(object->container->types, object->container->typeCount, level + 1);
}

void CConvertNodes::checkContainerNodes()
{
    checkContainersIn(context->run()->types, context->run()->typeCount, 1);
}

// ---------------------------------------------------------------- flattening

// The container's interior first, then what lies inside it, whose outer
// nodes are now numbers of the scheme.
void CConvertNodes::flatContainer(CConvertContainer *container, int level)
{
    if (level > CConvertContainer::maxNestingDepth + 1)
        return;
    maxNode = container->flatNodes(qMax(maxNode, 0));
    ++containerCount;
    forEachInnerObject(container, [this, level](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isContainer(type->typeIndex) && object->container)
            flatContainer(object->container, level + 1);
        else if (CModusTypes::isSubstationComposite(type->typeIndex) && object->compositeTP)
            maxNode = object->compositeTP->flatNodes(maxNode);
    });
}

// The container's own composites first, then those of the containers in it.
void CConvertNodes::addCompositeNodesIn(CConvertContainer *container, int level)
{
    if (level > CConvertContainer::maxNestingDepth + 1)
        return;
    forEachInnerObject(container, [this](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isComposite(type->typeIndex) && object->composite)
            maxNode = object->composite->addNodes(maxNode);
    });
    forEachInnerObject(container, [this, level](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isContainer(type->typeIndex) && object->container)
            addCompositeNodesIn(object->container, level + 1);
    });
}

void CConvertNodes::addCompositeTPNodesIn(CConvertContainer *container, int level)
{
    if (level > CConvertContainer::maxNestingDepth + 1)
        return;
    forEachInnerObject(container, [this, level](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isSubstationComposite(type->typeIndex) && object->compositeTP)
            maxNode = object->compositeTP->addNodes(maxNode);
        else if (CModusTypes::isContainer(type->typeIndex) && object->container)
            addCompositeTPNodesIn(object->container, level + 1);
    });
}

void CConvertNodes::flatNodes()
{
    const QVector<CConvertType *> &types = context->run()->types;
    const int typeCount = context->run()->typeCount;

    forEachObject(types, typeCount, [this](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isContainer(type->typeIndex) && object->container)
            flatContainer(object->container, 1);
        else if (CModusTypes::isSubstationComposite(type->typeIndex) && object->compositeTP)
            maxNode = object->compositeTP->flatNodes(maxNode);
    });
    forEachObject(types, typeCount, [this](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isComposite(type->typeIndex) && object->composite)
            maxNode = object->composite->addNodes(maxNode);
    });
    forEachObject(types, typeCount, [this](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isContainer(type->typeIndex) && object->container)
            addCompositeNodesIn(object->container, 1);
    });
    forEachObject(types, typeCount, [this](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isSubstationComposite(type->typeIndex) && object->compositeTP)
            maxNode = object->compositeTP->addNodes(maxNode);
    });
    forEachObject(types, typeCount, [this](CConvertType *type, CConvertSDE *object) {
        if (CModusTypes::isContainer(type->typeIndex) && object->container)
            addCompositeTPNodesIn(object->container, 1);
    });
}

void CConvertNodes::clear()
{
    dropLines();
    maxNode = -1;
    containerCount = 0;
}
