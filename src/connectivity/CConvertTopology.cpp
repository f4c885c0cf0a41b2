/*
 * Answers scheme-wide questions for lines: which object terminal or bus lies at a point, and which
 * connection points belong to a bus. Candidates are visited in a fixed search order and the first
 * match wins; a spatial grid shortens the search and keeps that order. The index is rebuilt when
 * its source lists change, except while it is frozen. bindBeforeWriting prepares terminal blocks,
 * index, missing points and bus attachments in that order, and writeHiddenConductors then works
 * from the hits recorded so far. A terminal search is not read-only: a hit is stored on the object
 * it was found on.
 */
#include "CConvertTopology.h"
#include "CModusTypes.h"

#include "CConversionAudit.h"
#include "CConversionRun.h"
#include "CConvertContainer.h"
#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertTerminal.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// These are compared with a type's elementName, whereas the class strings passed to isClass are
// compared with objectClass. A type can therefore pass one "container" test and not the other.
const QString pointName = QStringLiteral("point");
const QString busName = QStringLiteral("busExt");
const QString containerName = QStringLiteral("container");

// Squared distance at which the nearest-point search in getTerminalToBus starts; a point this far
// away or farther is not chosen.
constexpr double farAway = 1e30;

bool isClass(const CConvertType *type, const char *objectClass)
{
    return type && type->objectClass == QLatin1String(objectClass);
}

int visibleTypeCount(const CConvertContext *context)
{
    // The stored count and the list length may differ, so the smaller one limits the loops and a
    // negative count means none. Without a context the count is 0 and the visitors below do
    // nothing.
    return context ? qBound(0, context->run()->typeCount, context->run()->types.size()) : 0;
}

int visibleTypeCount(const CConvertContainer *container)
{
    return container ? qBound(0, container->typeCount, container->types.size()) : 0;
}

// Objects past objectCount stay hidden from the searches, so code that appends an object has to
// raise the count as well.
int visibleObjectCount(const CConvertType *type)
{
    return type ? qBound(0, type->objectCount, type->objects.size()) : 0;
}

double tolerance(const CConvertContext *context)
{
    return context ? double(context->terminalTolerance) : 0.5;
}

// Built from the geometry's width and height, unlike terminalSearchBox, which uses the box size.
// With x 10, width 30 and margin 0.5 it runs from 9.5 up to, but not including, 40.5. The object
// must not be null.
Modus_SearchBox_struct frameBox(const CConvertSDE *sde, double margin)
{
    const CConvertSizeCoor &g = sde->geometry;
    Modus_SearchBox_struct box;
    box.left = double(g.x) - margin;
    box.top = double(g.y) - margin;
    box.right = (double(g.x) + double(g.width)) + margin;
    box.bottom = (double(g.y) + double(g.height)) + margin;
    return box;
}

bool isFinite(double value)
{
    return std::isfinite(value);
}

bool isFiniteBox(const Modus_SearchBox_struct &box)
{
    return isFinite(box.left) && isFinite(box.top) && isFinite(box.right) && isFinite(box.bottom);
}

// No point lies in a box whose right edge is not right of its left edge (or
// whose edges are not numbers).
bool canContainAnything(const Modus_SearchBox_struct &box)
{
    return box.left < box.right && box.top < box.bottom;
}

// A uniform grid over the boxes of a list of candidates. A query returns the
// candidates whose box may contain the point in ascending order of their
// position in the list, so the first one accepted is the one a scan of the
// whole list would accept first.
//
// The bounds leave out the outermost thousandth of the boxes on every side,
// and boxes outside the bounds, huge or with infinite edges are tested for
// every point, so a few bad boxes neither coarsen the grid nor blow it up.
class CSpatialGrid
{
public:
    void build(const QVector<Modus_SearchBox_struct> &boxes);

    // Returns the lowest candidate number that accept takes, or -1. accept is called in ascending
    // order and not again after its first true, so it may have side effects such as recording the
    // hit.
    template<typename Accept> int first(double px, double py, Accept accept) const
    {
        const int *cellBegin = nullptr;
        const int *cellEnd = nullptr;
        // Boxes in the grid lie wholly inside the bounds, so a point outside them can match
        // nothing but the extra candidates.
        if (covers(px, py)) {
            const int cell = rowOf(py) * columns + columnOf(px);
            cellBegin = items.constData() + cellStart.at(cell);
            cellEnd = items.constData() + cellStart.at(cell + 1);
        }
        const int *extraBegin = always.constData();
        const int *extraEnd = extraBegin + always.size();
        // Merges two ascending lists by taking the smaller head: cell items 2 and 7 with the extra
        // item 4 are offered as 2, 4, 7. A candidate stands in one list or the other, so none is
        // offered twice.
        while (cellBegin != cellEnd || extraBegin != extraEnd) {
            int candidate;
            if (extraBegin == extraEnd || (cellBegin != cellEnd && *cellBegin < *extraBegin))
                candidate = *cellBegin++;
            else
                candidate = *extraBegin++;
            if (accept(candidate))
                return candidate;
        }
        return -1;
    }

private:
    bool covers(double px, double py) const
    {
        // columns stays 0 when build() finds no usable bounds, which sends queries to the extra
        // list alone.
        return columns > 0 && px >= minX && px < maxX && py >= minY && py < maxY;
    }
    // Boxes and points share this function, and its result does not fall as the value grows, so a
    // point inside a box lands in a cell of that box's span in spite of rounding. With origin 0,
    // size 10 and 5 cells, 37 gives cell 3 and 50 gives cell 4.
    static int cellOf(double value, double origin, double size, int count)
    {
        const double f = (value - origin) / size;
        // Written as a negation so that NaN also ends in cell 0 and does not reach the int
        // conversion.
        if (!(f > 0))
            return 0;
        if (f >= count)
            return count - 1;
        return int(f);
    }
    int columnOf(double px) const { return cellOf(px, minX, cellWidth, columns); }
    int rowOf(double py) const { return cellOf(py, minY, cellHeight, rows); }
    bool chooseBounds(const QVector<Modus_SearchBox_struct> &boxes);

    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    double cellWidth = 1;
    double cellHeight = 1;
    int columns = 0;
    int rows = 0;
    QVector<int> cellStart; // columns * rows + 1 offsets into items
    QVector<int> items; // candidate numbers, ascending within each cell
    QVector<int> always; // candidate numbers tested for every point, ascending
};

// Works on its own copy because nth_element reorders the values. With trim 1 the smallest value is
// passed over: 5, 1, 9, 3 gives 3. trim must be below the number of values.
double trimmedLow(QVector<double> values, int trim)
{
    std::nth_element(values.begin(), values.begin() + trim, values.end());
    return values.at(trim);
}

// The same from the upper end: 5, 1, 9, 3 with trim 1 picks sorted position 2, which is 5.
double trimmedHigh(QVector<double> values, int trim)
{
    const int at = values.size() - 1 - trim;
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values.at(at);
}

// Sets the bounds from the boxes that are finite and not empty. False means that they leave no
// area to divide into cells, and build() then does without a grid.
bool CSpatialGrid::chooseBounds(const QVector<Modus_SearchBox_struct> &boxes)
{
    QVector<double> lefts;
    QVector<double> rights;
    QVector<double> tops;
    QVector<double> bottoms;
    for (const Modus_SearchBox_struct &box : boxes) {
        if (!isFiniteBox(box) || !canContainAnything(box))
            continue;
        lefts.append(box.left);
        rights.append(box.right);
        tops.append(box.top);
        bottoms.append(box.bottom);
    }
    if (lefts.isEmpty())
        return false;
    // Integer division: 2500 boxes drop 2 values on a side, fewer than 1000 drop none. If the
    // trimmed bounds collapse or their extent overflows, a second round tries the untrimmed ones.
    for (int trim : {int(lefts.size() / 1000), 0}) {
        minX = trimmedLow(lefts, trim);
        maxX = trimmedHigh(rights, trim);
        minY = trimmedLow(tops, trim);
        maxY = trimmedHigh(bottoms, trim);
        if (minX < maxX && minY < maxY && isFinite(maxX - minX) && isFinite(maxY - minY))
            return true;
    }
    return false;
}

void CSpatialGrid::build(const QVector<Modus_SearchBox_struct> &boxes)
{
    // Reset first so that a grid can be built again, and so that covers() refuses points if the
    // function returns early.
    columns = rows = 0;
    cellStart.clear();
    items.clear();
    always.clear();

    if (!chooseBounds(boxes)) {
        // Without bounds a query becomes a plain scan of the boxes that can hold a point.
        for (int i = 0; i < boxes.size(); ++i) {
            if (canContainAnything(boxes.at(i)))
                always.append(i);
        }
        return;
    }

    // About one cell per box, shaped after the bounds.
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double target = qMax(1, boxes.size());
    // Side of a square cell when the area is shared out evenly. Bounds of 100 by 50 with 50 boxes
    // give sqrt(100) = 10, hence 10 columns and 5 rows.
    const double side = std::sqrt(width * height / target);
    const auto count = [](double extent, double cell) {
        // A side that comes out as 0 gives one cell instead of a division by zero. The cap of 2048
        // on both axes keeps columns * rows at 4194304 or less, which fits an int even for long,
        // thin bounds.
        const double n = cell > 0 ? std::ceil(extent / cell) : 1.0;
        return int(qBound(1.0, n, 2048.0));
    };
    columns = count(width, side);
    rows = count(height, side);
    cellWidth = width / columns;
    cellHeight = height / rows;
    // A box that covers more cells than this is tested for every point instead of being entered in
    // so many cells. For 10 columns and 5 rows the sum gives 60, raised to 64, which is more than
    // the 50 cells there are.
    const qint64 maxCellsPerBox = qMax(64, 4 * (columns + rows));

    struct Span
    {
        int c0, c1, r0, r1;
    };
    // The default span is empty, its last cell before its first, so boxes that are skipped or sent
    // to the extra list add nothing in the second pass.
    QVector<Span> spans(boxes.size(), Span {0, -1, 0, -1});
    cellStart.fill(0, columns * rows + 1);
    for (int i = 0; i < boxes.size(); ++i) {
        const Modus_SearchBox_struct &box = boxes.at(i);
        if (!canContainAnything(box))
            continue;
        const bool inside = isFiniteBox(box) && box.left >= minX && box.right <= maxX
            && box.top >= minY && box.bottom <= maxY;
        // Taken before the inside test is used; cellOf clamps, so even infinite edges give valid
        // cell numbers.
        Span span {columnOf(box.left), columnOf(box.right), rowOf(box.top), rowOf(box.bottom)};
        const qint64 cells = qint64(span.c1 - span.c0 + 1) * (span.r1 - span.r0 + 1);
        if (!inside || cells > maxCellsPerBox) {
            always.append(i);
            continue;
        }
        spans[i] = span;
        // Counts go one slot ahead, so the running sum below turns them into start offsets: cells
        // with 2, 0 and 3 items give 0, 2, 2 and the end mark 5.
        for (int r = span.r0; r <= span.r1; ++r) {
            for (int c = span.c0; c <= span.c1; ++c)
                ++cellStart[r * columns + c + 1];
        }
    }
    for (int cell = 1; cell < cellStart.size(); ++cell)
        cellStart[cell] += cellStart[cell - 1];
    items.resize(cellStart.last());
    // A copy of the offsets serves as the write position of each cell. Boxes are entered in
    // ascending order, which leaves the items of a cell ascending, as the merge in first()
    // requires.
    QVector<int> fill = cellStart;
    for (int i = 0; i < spans.size(); ++i) {
        const Span &span = spans.at(i);
        for (int r = span.r0; r <= span.r1; ++r) {
            for (int c = span.c0; c <= span.c1; ++c)
                items[fill[r * columns + c]++] = i;
        }
    }
}

// One object that a terminal search tries, with the type that supplies its library element.
struct TerminalCandidate
{
    CConvertSDE *sde = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *owner = nullptr; // the container object, for objects inside a container
};

// Visits, in search order, every object that the terminal searches consider:
// for each top-level type in order, the objects of a type of class "object",
// or, for a type of class "container", the objects of the class-"object"
// types inside each of its container objects.
template<typename Visit> void forEachTerminalCandidate(CConvertContext *context, Visit visit)
{
    const int typeCount = visibleTypeCount(context);
    for (int t = 0; t < typeCount; ++t) {
        CConvertType *type = context->run()->types.at(t);
        if (isClass(type, "object")) {
            for (int i = 0; i < visibleObjectCount(type); ++i)
                visit(TerminalCandidate {type->objects.at(i), type, nullptr});
        } else if (isClass(type, "container")) {
            for (int i = 0; i < visibleObjectCount(type); ++i) {
                CConvertSDE *owner = type->objects.at(i);
                CConvertContainer *container = owner->container;
                // A container object without an interior counts as having no types. The search
                // goes one level deep: a container inside this one is not entered.
                for (int n = 0; n < visibleTypeCount(container); ++n) {
                    CConvertType *inner = container->types.at(n);
                    if (!isClass(inner, "object"))
                        continue;
                    for (int k = 0; k < visibleObjectCount(inner); ++k)
                        visit(TerminalCandidate {inner->objects.at(k), inner, owner});
                }
            }
        }
    }
}

CConvertType *firstInnerType(const CConvertContainer *container, const QString &elementName)
{
    for (int n = 0; n < visibleTypeCount(container); ++n) {
        if (container->types.at(n)->elementName == elementName)
            return container->types.at(n);
    }
    return nullptr;
}

// Differs from firstInnerType when a container holds several types of one name: bus searches take
// the first, while addObjectPointToBus takes the last.
CConvertType *lastInnerType(const CConvertContainer *container, const QString &elementName)
{
    for (int n = visibleTypeCount(container) - 1; n >= 0; --n) {
        if (container->types.at(n)->elementName == elementName)
            return container->types.at(n);
    }
    return nullptr;
}

// The index found for the name is checked against the list, so a name without a type gives null
// instead of a read outside the list.
CConvertType *topLevelType(CConvertContext *context, const QString &elementName)
{
    if (!context)
        return nullptr;
    const int at = context->getTypeIndex(elementName);
    return at >= 0 && at < context->run()->types.size() ? context->run()->types.at(at) : nullptr;
}

// Visits the buses in search order: the objects of the first top-level
// "busExt" type, then, inside each container object of the first top-level
// "container" type, the objects of its first "busExt" type.
template<typename Visit> void forEachBus(CConvertContext *context, Visit visit)
{
    if (CConvertType *busType = topLevelType(context, busName)) {
        for (int i = 0; i < visibleObjectCount(busType); ++i)
            visit(busType->objects.at(i));
    }
    CConvertType *containerType = topLevelType(context, containerName);
    for (int i = 0; i < visibleObjectCount(containerType); ++i) {
        CConvertType *inner = firstInnerType(containerType->objects.at(i)->container, busName);
        for (int k = 0; k < visibleObjectCount(inner); ++k)
            visit(inner->objects.at(k));
    }
}

// A bus counts for a node when that is its one and only node. firstBusByNode is filled under the
// same condition, which keeps the indexed look-up and the plain scan in agreement.
bool hasBusNode(const CConvertSDE *bus, int node)
{
    return bus->nodeCount == 1 && bus->nodes[0] == node;
}

// What the index was built from: when any of it changes, the index is stale.
struct IndexSource
{
    const void *typeList = nullptr;
    int typeCount = 0;
    double tolerance = 0;
    QVector<const void *> types;
    QVector<const void *> objectLists;
    QVector<int> objectCounts;

    bool operator==(const IndexSource &other) const
    {
        return typeList == other.typeList && typeCount == other.typeCount
            && tolerance == other.tolerance && types == other.types
            && objectLists == other.objectLists && objectCounts == other.objectCounts;
    }
};

// Records addresses and counts, not contents. An added type or top-level object shows up as a
// change; an object moved in place or a change inside a container does not, and needs
// invalidateIndex() or rebuildIndex().
IndexSource describeSource(const CConvertContext *context)
{
    IndexSource source;
    if (!context)
        return source;
    source.typeList = context->run()->types.constData();
    source.typeCount = visibleTypeCount(context);
    // Part of the source because the tolerance is built into the boxes of both grids.
    source.tolerance = tolerance(context);
    for (int t = 0; t < source.typeCount; ++t) {
        const CConvertType *type = context->run()->types.at(t);
        source.types.append(type);
        source.objectLists.append(type->objects.constData());
        source.objectCounts.append(visibleObjectCount(type));
    }
    return source;
}

} // namespace

// The searchable objects of the scheme with their grids.
class CConvertTopologyIndex
{
public:
    explicit CConvertTopologyIndex(CConvertContext *context);

    IndexSource source;
    QVector<TerminalCandidate> terminals;
    CSpatialGrid terminalGrid;
    QVector<CConvertSDE *> buses;
    CSpatialGrid busGrid;
    QHash<int, int> firstBusByNode;
};

// Boxes are collected in step with terminals and buses, so a candidate number from a grid is
// directly a position in the matching list.
CConvertTopologyIndex::CConvertTopologyIndex(CConvertContext *context)
    : source(describeSource(context))
{
    const double margin = tolerance(context);
    QVector<Modus_SearchBox_struct> boxes;
    forEachTerminalCandidate(context, [&](const TerminalCandidate &candidate) {
        terminals.append(candidate);
        // This is the same box that getTerminalOneSDE tests again, so the grid does not pass over
        // an object which that test would accept.
        boxes.append(CConvertTerminal::terminalSearchBox(candidate.sde, margin));
    });
    terminalGrid.build(boxes);

    boxes.clear();
    forEachBus(context, [&](CConvertSDE *bus) {
        // buses.size() is the position this bus is about to take. A later bus with the same node
        // does not replace the first, as in a scan in search order.
        if (bus->nodeCount == 1 && !firstBusByNode.contains(bus->nodes[0]))
            firstBusByNode.insert(bus->nodes[0], buses.size());
        buses.append(bus);
        boxes.append(frameBox(bus, margin));
    });
    busGrid.build(boxes);
}

// ---------------------------------------------------------------- lifetime

CConvertTopology::CConvertTopology(CConvertContext *context) : context(context) { }

CConvertTopology::~CConvertTopology()
{
    clear();
}

void CConvertTopology::clear()
{
    invalidateIndex();
}

// Pointers obtained from currentIndex() are no longer valid after this.
void CConvertTopology::invalidateIndex()
{
    delete index;
    index = nullptr;
}

void CConvertTopology::rebuildIndex()
{
    invalidateIndex();
    index = new CConvertTopologyIndex(context);
}

// Compares the recorded source with the present one on each call and rebuilds on a difference.
// While indexFrozen is set that comparison is left out, but a missing index is still built.
CConvertTopologyIndex *CConvertTopology::currentIndex()
{
    if (!index || (!indexFrozen && !(index->source == describeSource(context))))
        rebuildIndex();
    return index;
}

CConvertType *CConvertTopology::firstTypeNamed(const QString &elementName) const
{
    return topLevelType(context, elementName);
}

// ---------------------------------------------------------------- terminals

Modus_Terminal_struct CConvertTopology::findTerminal(int node, float x, float y,
    const QString &excludeId, Exclusion exclusion, const CConvertSDE *excludeObject)
{
    Modus_Terminal_struct result;
    // Tries one candidate. On success it also records the terminal on its object, which later
    // makes addLibraryTerminalsToObject treat it as connected.
    const auto accept = [&](const TerminalCandidate &candidate) {
        CConvertSDE *sde = candidate.sde;
        if (!sde || !sde->terminal || sde == excludeObject)
            return false;
        // ById with an empty id excludes nothing. ByIdAlways compares an empty id too, and also
        // rules out objects of the point type.
        if (exclusion == Exclusion::ById) {
            if (!excludeId.isEmpty() && sde->id == excludeId)
                return false;
        } else if (sde->id == excludeId || candidate.type->elementName == pointName) {
            return false;
        }
        // An inner object can be reached through its container's node: if the container object
        // carries node 5 and 5 is asked for, its inner objects are searched by position alone.
        // Otherwise the inner object has to carry the node itself.
        const int searchNode
            = candidate.owner && CConvertTerminal::objectCarriesNode(candidate.owner, node) ? -1
                                                                                            : node;
        const Modus_Terminal_struct found
            = sde->terminal->getTerminalOneSDE(searchNode, x, y, candidate.type->libraryElement);
        if (!found.connected)
            return false;
        sde->terminal->addTerminalToObject(found);
        result = found;
        return true;
    };

    if (!useSpatialIndex) {
        // The visitor cannot be stopped, so done keeps later candidates from being tried and
        // recorded after the first hit.
        bool done = false;
        forEachTerminalCandidate(context, [&](const TerminalCandidate &candidate) {
            if (!done)
                done = accept(candidate);
        });
        return result;
    }
    CConvertTopologyIndex *current = currentIndex();
    // The returned number is not needed, as accept has already filled result.
    current->terminalGrid.first(
        double(x), double(y), [&](int i) { return accept(current->terminals.at(i)); });
    return result;
}

Modus_Terminal_struct CConvertTopology::getTerminal(
    int node, float x, float y, const QString &excludeId)
{
    return findTerminal(node, x, y, excludeId, Exclusion::ById, nullptr);
}

Modus_Terminal_struct CConvertTopology::getTerminal_Bus(
    int node, float x, float y, const QString &excludeId)
{
    return findTerminal(node, x, y, excludeId, Exclusion::ByIdAlways, nullptr);
}

Modus_Terminal_struct CConvertTopology::getTerminalExcluding(
    int node, float x, float y, const CConvertSDE *object)
{
    // Excluded both by pointer and by id: the pointer works even when the id is empty, and the id
    // rules out other objects that share it.
    return findTerminal(node, x, y, object ? object->id : QString(), Exclusion::ById, object);
}

void CConvertTopology::checkUnconnectedTerminals(CXmlDocument &doc, CXmlElement parent)
{
    QVector<TerminalCandidate> candidates;
    forEachTerminalCandidate(context, [&](const TerminalCandidate &candidate) {
        if (candidate.sde->terminal)
            candidates.append(candidate);
    });
    // The records of an object are rebuilt right before its conductors are written. A terminal at
    // which an earlier object's conductor ended is then already marked, so the same pair is not
    // written again from the other side.
    for (const TerminalCandidate &candidate : qAsConst(candidates)) {
        CConvertTerminal *terminal = candidate.sde->terminal;
        terminal->addLibraryTerminalsToObject(candidate.type);
        terminal->addConductorsForUnconnectedTerminals(doc, parent, candidate.type->libraryElement);
    }
}

// ---------------------------------------------------------------- buses

CConvertSDE *CConvertTopology::getBusFromNode(int node)
{
    if (!useSpatialIndex) {
        CConvertSDE *found = nullptr;
        forEachBus(context, [&](CConvertSDE *bus) {
            if (!found && hasBusNode(bus, node))
                found = bus;
        });
        return found;
    }
    CConvertTopologyIndex *current = currentIndex();
    const int at = current->firstBusByNode.value(node, -1);
    return at >= 0 ? current->buses.at(at) : nullptr;
}

// Finds the first bus whose frame, widened by the tolerance, holds one of the two points. end
// becomes 1 or 2 for the point that matched and is left untouched when no bus is found; it may be
// null.
CConvertSDE *CConvertTopology::getBusFromCoor(float x1, float y1, float x2, float y2, int *end)
{
    const double margin = tolerance(context);
    const auto contains = [margin](CConvertSDE *bus, float x, float y) {
        return frameBox(bus, margin).contains(x, y);
    };
    CConvertSDE *found = nullptr;
    int foundEnd = 0;
    if (!useSpatialIndex) {
        forEachBus(context, [&](CConvertSDE *bus) {
            if (found)
                return;
            if (contains(bus, x1, y1))
                foundEnd = 1;
            else if (contains(bus, x2, y2))
                foundEnd = 2;
            if (foundEnd)
                found = bus;
        });
    } else {
        CConvertTopologyIndex *current = currentIndex();
        const CSpatialGrid &grid = current->busGrid;
        // The points are looked up separately and the bus with the lower position wins: first 3
        // and second 1 give bus 1 at end 2. If one bus holds both points, end 1 is reported, as in
        // the scan above.
        const int first
            = grid.first(x1, y1, [&](int i) { return contains(current->buses.at(i), x1, y1); });
        const int second
            = grid.first(x2, y2, [&](int i) { return contains(current->buses.at(i), x2, y2); });
        // One bus is tested for both points before the next one.
        if (first >= 0 && (second < 0 || first <= second)) {
            found = current->buses.at(first);
            foundEnd = 1;
        } else if (second >= 0) {
            found = current->buses.at(second);
            foundEnd = 2;
        }
    }
    if (found && end)
        *end = foundEnd;
    return found;
}

// Picks the line end nearer to the bus, then the attached point nearest to that end. The points
// come from attachedObjects, so addObjectPointToBus has to run before; with none attached the
// result is not connected.
Modus_Terminal_struct CConvertTopology::getTerminalToBus(
    CConvertSDE *bus, float x1, float y1, float x2, float y2)
{
    if (!bus)
        return Modus_Terminal_struct();
    double first;
    double second;
    // Distance is measured across the bus. For direction 1 and a bus at y 100, line ends at y 102
    // and 140 give 2 and 40, so end 1 is taken; a tie gives end 2.
    if (bus->busDirection == 1) {
        first = std::fabs(double(bus->geometry.y) - double(y1));
        second = std::fabs(double(bus->geometry.y) - double(y2));
    } else {
        first = std::fabs(double(bus->geometry.x) - double(x1));
        second = std::fabs(double(bus->geometry.x) - double(x2));
    }
    const int end = first < second ? 1 : 2;
    const double endX = end == 1 ? x1 : x2;
    const double endY = end == 1 ? y1 : y2;

    if (!bus->container)
        return Modus_Terminal_struct();
    CConvertSDE *nearestPoint = nullptr;
    QPointF nearestCentre;
    double nearest = farAway;
    for (CConvertSDE *point : qAsConst(bus->container->attachedObjects)) {
        const QPointF centre = CConvertTerminal::boxCentre(point);
        const double dx = centre.x() - endX;
        const double dy = centre.y() - endY;
        const double distance = dx * dx + dy * dy;
        if (distance < nearest) {
            nearest = distance;
            nearestPoint = point;
            nearestCentre = centre;
        }
    }
    if (!nearestPoint)
        return Modus_Terminal_struct();
    Modus_Terminal_struct result;
    // The point is treated as one terminal at the centre of its box, hence position 1.
    result.index = 1;
    result.objectId = nearestPoint->id;
    result.x = float(nearestCentre.x());
    result.y = float(nearestCentre.y());
    result.lineEnd = end;
    result.connected = true;
    if (nearestPoint->terminal)
        nearestPoint->terminal->addTerminalToObject(result);
    return result;
}

// Buses and points are paired within one scope: the top level with itself and the interior of a
// container object with itself. A bus inside a container takes no points from the page.
void CConvertTopology::addObjectPointToBus()
{
    CConvertType *busType = firstTypeNamed(busName);
    CConvertType *pointType = firstTypeNamed(pointName);
    if (busType && pointType)
        addObjectPointToBus_Fun(busType, pointType);

    CConvertType *containerType = firstTypeNamed(containerName);
    for (int i = 0; i < visibleObjectCount(containerType); ++i) {
        const CConvertContainer *container = containerType->objects.at(i)->container;
        CConvertType *innerBus = lastInnerType(container, busName);
        CConvertType *innerPoint = lastInnerType(container, pointName);
        if (innerBus && innerPoint)
            addObjectPointToBus_Fun(innerBus, innerPoint);
    }
}

void CConvertTopology::addObjectPointToBus_Fun(CConvertType *busType, CConvertType *pointType)
{
    if (!busType || !pointType)
        return;
    // Only the buses' own object lists decide what is attached: earlier
    // attachments are undone first, so a second binding gives the same result.
    for (int i = 0; i < visibleObjectCount(busType); ++i) {
        CConvertContainer *container = busType->objects.at(i)->container;
        if (!container)
            continue;
        // The flags are reset before the list is cleared, since the list is what tells which
        // points this bus holds.
        for (CConvertSDE *point : qAsConst(container->attachedObjects))
            point->attachedToBus = false;
        container->attachedObjects.clear();
    }

    // Grouped by first node, so a bus looks just at the points that share its own. Points without
    // a node are left out and stay unattached.
    QHash<int, QVector<CConvertSDE *>> pointsByNode;
    for (int i = 0; i < visibleObjectCount(pointType); ++i) {
        CConvertSDE *point = pointType->objects.at(i);
        if (point->nodeCount >= 1)
            pointsByNode[point->nodes[0]].append(point);
    }

    for (int i = 0; i < visibleObjectCount(busType); ++i) {
        CConvertSDE *bus = busType->objects.at(i);
        // A bus without its point list keeps its points outside: attaching
        // them would leave them out of the scheme.
        if (!bus->container || bus->nodeCount < 1)
            continue;
        // No tolerance applies here: the centre of the point must lie in the frame itself. With x
        // 10 and width 30 a centre at x 10 is accepted and one at 40 is not. Where frames overlap,
        // the first bus in the list takes the point.
        const Modus_SearchBox_struct box = frameBox(bus, 0);
        const QVector<CConvertSDE *> candidates = pointsByNode.value(bus->nodes[0]);
        for (CConvertSDE *point : candidates) {
            // A point is written inside one bus only.
            if (point->attachedToBus)
                continue;
            const QPointF centre = CConvertTerminal::boxCentre(point);
            if (!box.contains(centre.x(), centre.y()))
                continue;
            bus->container->attachedObjects.append(point);
            point->attachedToBus = true;
        }
    }
}

// ---------------------------------------------------------------- connection points

bool CConvertTopology::createPointType()
{
    // The library has to supply an element for index 7. Without it the scheme is left as it is,
    // and the caller creates no points.
    if (!context || !context->library)
        return false;
    CSchLibraryElement *element = context->library->getElementByModusIndex(7);
    if (!element)
        return false;
    auto *type = new CConvertType(context);
    type->caption = pointName;
    type->typeIndex = 7;
    type->orient.clear();
    type->scale = QStringLiteral("0");
    type->detLev = QStringLiteral("0");
    type->libraryElement = element;
    type->known = true;
    // Name and class come from the library element, and firstTypeNamed(pointName) goes by this
    // name to find the type again.
    type->elementName = element->name;
    type->objectClass = element->getObjectClass();
    type->objectCount = 0;
    context->run()->types.append(type);
    // Visible to the type look-ups and to the scheme writer.
    context->run()->typeCount = context->run()->types.size();
    return true;
}

void CConvertTopology::createNewObjectPoint(
    float x, float y, CConvertType *pointType, CConvertSDE *line, int end)
{
    if (!pointType || !line)
        return;
    auto *point = new CConvertSDE(context, pointType);
    // Line L5 gets points L5_from and L5_to.
    point->id = line->id + (end == 1 ? QStringLiteral("_from") : QStringLiteral("_to"));
    point->typeIndex = 7;
    point->page = line->page;
    point->scale = 0;
    point->detLev = line->detLev;
    point->orient = QStringLiteral("NORMAL");
    point->angle = 0;
    point->rotation = 0;
    point->lineWidth = 1;
    // The point takes over the node of its line end, by which addObjectPointToBus_Fun can match it
    // to a bus. With another node count the ends cannot be told apart, so no node is set.
    if (line->nodeCount == 2) {
        point->nodeCount = 1;
        point->nodes[0] = end == 1 ? line->nodes[0] : line->nodes[1];
        point->nodesText = QString::number(point->nodes[0]);
    }
    point->geometry.originX = x;
    point->geometry.originY = y;
    // Points are placed by their origin when written.
    point->geometry.originText = QString::number(double(x), 'g', 7) + QLatin1Char(' ')
        + QString::number(double(y), 'g', 7);
    point->geometry.fillSizeObj();
    pointType->objects.append(point);
    // visibleObjectCount() goes by this number: without the update the new point would stay hidden
    // from the bus binding.
    pointType->objectCount = pointType->objects.size();
    context->audit->addCreated(point->page, QStringLiteral("point"), point->id);
    ++context->lastRun.createdPoints;
}

void CConvertTopology::createObjectPointForUnconnectedLink()
{
    if (!createPointType())
        return;
    // Looked up by name instead of being handed over by createPointType(), so the points go into
    // the same type that addObjectPointToBus looks up.
    CConvertType *pointType = firstTypeNamed(pointName);
    if (!pointType)
        return;
    // New points carry no terminal block, so they never change what a
    // terminal search finds: the grid is kept as it is until the end.
    if (useSpatialIndex)
        currentIndex();
    // Without the freeze an added point would change an object count in the recorded source and
    // force a rebuild at the next search. Once the flag is cleared, the next look-up notices the
    // changed counts and rebuilds once.
    indexFrozen = true;
    const int typeCount = visibleTypeCount(context);
    for (int t = 0; t < typeCount; ++t) {
        CConvertType *type = context->run()->types.at(t);
        if (type == pointType || !CModusTypes::isAirOrCableLine(type->typeIndex))
            continue;
        const int objectCount = visibleObjectCount(type);
        for (int i = 0; i < objectCount; ++i) {
            CConvertSDE *line = type->objects.at(i);
            const QVector<QPointF> &points = line->geometry.points;
            if (points.size() < 2)
                continue;
            const QPointF first = points.first();
            const QPointF last = points.last();
            const float firstX = float(first.x());
            const float firstY = float(first.y());
            const float lastX = float(last.x());
            const float lastY = float(last.y());
            // Position alone decides. This search does not find newly created points, so two lines
            // that end at the same free spot get a point each. A hit also records the terminal as
            // connected.
            if (!getTerminal(-1, firstX, firstY, QString()).connected)
                createNewObjectPoint(firstX, firstY, pointType, line, 1);
            if (!getTerminal(-1, lastX, lastY, QString()).connected)
                createNewObjectPoint(lastX, lastY, pointType, line, 2);
        }
    }
    indexFrozen = false;
}

// ---------------------------------------------------------------- binding a conversion

namespace {

// An existing block is kept with the terminals recorded on it, so a second binding does not lose
// them.
void addTerminalBlock(CConvertContext *context, CConvertType *type, CConvertSDE *sde)
{
    if (!sde->terminal)
        sde->terminal = new CConvertTerminal(context, type, sde);
}

// Terminal blocks for the objects a line can end at and for the lines whose
// ends are bound, in one list of types.
void addTerminalBlocksToTypes(
    CConvertContext *context, const QVector<CConvertType *> &types, int typeCount)
{
    for (int t = 0; t < typeCount; ++t) {
        CConvertType *type = types.at(t);
        const bool objects = isClass(type, "object");
        const bool lines = CModusTypes::isLineWithTerminals(type->typeIndex);
        if (!objects && !lines)
            continue;
        for (int i = 0; i < visibleObjectCount(type); ++i)
            addTerminalBlock(context, type, type->objects.at(i));
    }
}

} // namespace

// Covers the top level and the container interiors one level down, the same depth that
// forEachTerminalCandidate visits. findTerminal passes over an object without a block.
void CConvertTopology::addTerminalBlocks()
{
    if (!context)
        return;
    addTerminalBlocksToTypes(context, context->run()->types, visibleTypeCount(context));
    const int typeCount = visibleTypeCount(context);
    for (int t = 0; t < typeCount; ++t) {
        CConvertType *type = context->run()->types.at(t);
        if (!isClass(type, "container"))
            continue;
        for (int i = 0; i < visibleObjectCount(type); ++i) {
            const CConvertContainer *container = type->objects.at(i)->container;
            if (container)
                addTerminalBlocksToTypes(context, container->types, visibleTypeCount(container));
        }
    }
}

// The order matters. Blocks come first because searches skip objects without one. The index is
// rebuilt outright, since objects that merely moved would not show in its source. Missing points
// are created before the buses collect theirs, so a new point inside a bus frame can be attached
// too.
void CConvertTopology::bindBeforeWriting()
{
    if (!context)
        return;
    addTerminalBlocks();
    rebuildIndex();
    createObjectPointForUnconnectedLink();
    addObjectPointToBus();
}

// Relies on the terminal blocks made by bindBeforeWriting(). Line ends matched after this call
// come too late, as their terminals have been judged by then and may already have a conductor.
void CConvertTopology::writeHiddenConductors(CXmlDocument &doc, CXmlElement schemeElement)
{
    checkUnconnectedTerminals(doc, schemeElement);
}
