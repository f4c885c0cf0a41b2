// Times the topology binding on a generated scheme: 20,000 objects (symbols
// with terminals, buses, connection points) and 10,000 overhead and cable
// lines between the symbols' terminals, some of them ending in free space.
//
//   bench_topology            bind with the search grid
//   bench_topology --scan     also bind a second, identical scheme by scanning
//                             every object (slow; for comparison)
//
// Prints the time of each step and what was bound.

#include "CConversionRun.h"
#include "CConvertContainer.h"
#include "CConvertSDE.h"
#include "CConvertTerminal.h"
#include "CConvertTopology.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"
#include "CSchModusConverter.h"
#include "CXmlDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// Counts direct children only, by walking the sibling list, so each call costs time in proportion
// to the number of children.
int childCount(const CXmlNode &node)
{
    int count = 0;
    for (CXmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        ++count;
    return count;
}

// Symbols, buses and points add up to the 20,000 objects; lines come on top. symbolCount is a
// multiple of the 160 columns used in buildScheme, which gives 100 full rows.
constexpr int symbolCount = 16000;
constexpr int busCount = 2000;
constexpr int pointCount = 2000;
constexpr int lineCount = 10000;

// typeIndex is the Modus number, used to look up the library element; it is not the type's
// position in the run's list. Without an element the type is still added, with known false and its
// name and class left as constructed.
CConvertType *addType(CSchModusConverter &converter, int typeIndex)
{
    auto *type = new CConvertType(&converter);
    type->typeIndex = typeIndex;
    type->libraryElement = converter.library->getElementByModusIndex(typeIndex);
    type->known = type->libraryElement != nullptr;
    if (type->libraryElement) {
        type->elementName = type->libraryElement->name;
        type->objectClass = type->libraryElement->getObjectClass();
    }
    converter.run()->types.append(type);
    // typeCount repeats the size of the list and has to be updated with every append, as
    // objectCount is for a type's objects.
    converter.run()->typeCount = converter.run()->types.size();
    return type;
}

// Adds an object with a single node and no position; the caller places it. Lines have two nodes,
// so buildScheme creates them itself.
CConvertSDE *addObject(CConvertType *type, int serial, int node)
{
    auto *sde = new CConvertSDE(type->context, type);
    sde->id = QString::number(serial);
    sde->nodeCount = 1;
    sde->nodes[0] = node;
    sde->nodesText = QString::number(node);
    type->objects.append(sde);
    type->objectCount = type->objects.size();
    return sde;
}

void placeSymbol(CConvertSDE *sde, float originX, float originY)
{
    // The origin is set first, so that fillSizeObj runs on the final position.
    sde->geometry.originX = originX;
    sde->geometry.originY = originY;
    sde->geometry.fillSizeObj();
}

// Symbols on a jittered grid; lines from a terminal of one symbol to a
// terminal of a neighbour, every tenth line end left free; every fiftieth
// symbol touches the one before it.
void buildScheme(CSchModusConverter &converter)
{
    // The fixed seed gives every call the same scheme, which lets main compare grid and scan.
    // Adding, removing or reordering a draw changes everything generated after it.
    QRandomGenerator random(7);
    CConvertType *symbols = addType(converter, 26);
    CConvertType *buses = addType(converter, 24);
    CConvertType *points = addType(converter, 7);
    CConvertType *airLines = addType(converter, 22);
    CConvertType *cableLines = addType(converter, 23);
    if (!symbols->libraryElement || !buses->libraryElement || !points->libraryElement) {
        std::fprintf(stderr, "the element library lacks element 26, 24 or 7\n");
        return;
    }

    const int columns = 160;
    int serial = 0;
    // Symbol nodes run from 1 to 16000 and bus nodes start at 100000, so the two ranges never
    // meet.
    for (int i = 0; i < symbolCount; ++i) {
        CConvertSDE *sde = addObject(symbols, ++serial, 1 + i);
        // True for i = 1, 51, 101 and so on, never for 0, so the previous symbol always exists.
        if (i % 50 == 1) {
            // Right next to the previous symbol: their corner terminals touch.
            const CConvertSDE *previous = symbols->objects.at(i - 1);
            placeSymbol(
                sde, previous->geometry.originX + previous->boxWidth, previous->geometry.originY);
        } else {
            // For i = 162 the row is 1 and the column 2, so x starts at 34 and y at 22, each moved
            // by a random amount of up to 3.
            const int row = i / columns;
            placeSymbol(sde, float(10 + (i % columns) * 12 + random.bounded(3.0)),
                float(10 + row * 12 + random.bounded(3.0)));
        }
        // The line loop below reads the terminal of whichever symbols it picks, so each symbol
        // needs one.
        sde->terminal = new CConvertTerminal(&converter, symbols, sde);
    }
    // 1940 wide and 1220 high here, enough for the last column and row with their random shift.
    const float pageWidth = columns * 12 + 20;
    const int rows = symbolCount / columns;
    const float pageHeight = float(rows) * 12 + 20;
    for (int i = 0; i < busCount; ++i) {
        CConvertSDE *bus = addObject(buses, ++serial, 100000 + i);
        bus->geometry.x = float(random.bounded(double(pageWidth)));
        bus->geometry.y = float(random.bounded(double(pageHeight)));
        bus->geometry.width = float(5 + random.bounded(40.0));
        bus->geometry.height = 0.125f;
        bus->busDirection = 1;
        bus->container = new CConvertContainer(&converter, buses, bus);
    }
    // Each point takes the node of its bus and lies on it, at the bus's y and within its width.
    // With equal counts every bus gets one point; the modulo reuses buses if there are more
    // points.
    for (int i = 0; i < pointCount; ++i) {
        const CConvertSDE *bus = buses->objects.at(i % busCount);
        CConvertSDE *point = addObject(points, ++serial, bus->nodes[0]);
        placeSymbol(point, bus->geometry.x + float(random.bounded(double(bus->geometry.width))),
            bus->geometry.y);
    }

    CSchLibraryElement *element = symbols->libraryElement;
    for (int i = 0; i < lineCount; ++i) {
        const int fromIndex = random.bounded(symbolCount);
        CConvertSDE *from = symbols->objects.at(fromIndex);
        // The last symbol has no successor, so qMin makes it its own neighbour. The last symbol of
        // a row is joined to the first of the next, which gives a line across the page.
        const int neighbour = qMin(fromIndex + 1, symbolCount - 1);
        CConvertSDE *to = symbols->objects.at(neighbour);
        CConvertType *type = i % 2 ? cableLines : airLines;
        // No terminal is created here; bind() checks for a null one before using it.
        auto *line = new CConvertSDE(&converter, type);
        line->id = QString::number(++serial);
        line->nodeCount = 2;
        line->nodes[0] = from->nodes[0];
        line->nodes[1] = to->nodes[0];
        const QPointF start = from->terminal->getTerminalPos(
            element, from, random.bounded(element->terminals.size()));
        QPointF end
            = to->terminal->getTerminalPos(element, to, random.bounded(element->terminals.size()));
        // Multiples of ten are even, so the 1,000 shifted ends all belong to air lines. nodes[1]
        // still names the target symbol's node. The shift comes before the midpoint is computed,
        // which keeps the three points on one straight line.
        if (i % 10 == 0)
            end += QPointF(5.5, 5.5);
        line->geometry.points.append(QPointF(start));
        line->geometry.points.append(QPointF((start + end) / 2));
        line->geometry.points.append(QPointF(end));
        type->objects.append(line);
        type->objectCount = type->objects.size();
    }
}

struct Counts
{
    int terminals = 0;
    int hiddenConductors = 0;
    int newPoints = 0;
    int attachedPoints = 0;
};

// The steps of a conversion with topology binding, each timed.
Counts bind(CSchModusConverter &converter, bool indexed)
{
    Counts counts;
    QElapsedTimer timer;
    // Set before the first topology call, so that every step below runs in the same mode.
    converter.topology->useSpatialIndex = indexed;
    const char *mode = indexed ? "grid" : "scan";

    timer.start();
    converter.topology->bindBeforeWriting();
    // restart() returns the time of the step just done and starts the next one, so whatever lies
    // between two restarts counts towards the later step.
    std::printf("%s: bindBeforeWriting            %8lld ms\n", mode,
        static_cast<long long>(timer.restart()));

    CXmlDocument doc;
    CXmlElement scheme = doc.createElement(QStringLiteral("Sivra_Scheme"));
    for (CConvertType *type : qAsConst(converter.run()->types)) {
        if (type->typeIndex != 22 && type->typeIndex != 23)
            continue;
        for (CConvertSDE *line : qAsConst(type->objects)) {
            CXmlElement element = doc.createElement(QStringLiteral("Conductor"));
            // A line without a terminal still gets an empty Conductor, which adds nothing to the
            // terminal count.
            if (line->terminal)
                line->terminal->serializeAirCableLine(doc, element);
            counts.terminals += childCount(element);
            scheme.appendChild(element);
        }
    }
    std::printf("%s: line terminals (writing)     %8lld ms\n", mode,
        static_cast<long long>(timer.restart()));

    // The scheme already holds one Conductor per line, so only the growth counts as hidden
    // conductors. Both counting walks fall within this step's time.
    const int before = childCount(scheme);
    converter.topology->writeHiddenConductors(doc, scheme);
    counts.hiddenConductors = childCount(scheme) - before;
    std::printf("%s: writeHiddenConductors        %8lld ms\n", mode,
        static_cast<long long>(timer.restart()));

    // The result is used as a position in the run's type list, unlike the Modus numbers 22 and 23
    // above; a negative one leaves both point counts at zero.
    const int pointType = converter.getTypeIndex(QStringLiteral("point"));
    if (pointType >= 0) {
        for (const CConvertSDE *point : qAsConst(converter.run()->types.at(pointType)->objects)) {
            // buildScheme gives plain decimal ids, so an underscore marks a point that it did not
            // create.
            counts.newPoints += point->id.contains(QLatin1Char('_')) ? 1 : 0;
            counts.attachedPoints += point->attachedToBus ? 1 : 0;
        }
    }
    return counts;
}

void report(const char *mode, const Counts &counts)
{
    std::printf("%s: %d line terminals, %d hidden conductors, %d new points, %d points on buses\n",
        mode, counts.terminals, counts.hiddenConductors, counts.newPoints, counts.attachedPoints);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool alsoScan = app.arguments().contains(QStringLiteral("--scan"));

    QElapsedTimer timer;
    timer.start();
    CSchModusConverter converter;
    buildScheme(converter);
    std::printf("scheme: %d objects, %d lines, built in %lld ms\n",
        symbolCount + busCount + pointCount, lineCount, static_cast<long long>(timer.elapsed()));
    const Counts grid = bind(converter, true);
    report("grid", grid);

    if (alsoScan) {
        // Binding changes the scheme, for example by adding points, so the scan needs a newly
        // built one instead of the converter already bound.
        CSchModusConverter reference;
        buildScheme(reference);
        const Counts scan = bind(reference, false);
        report("scan", scan);
        // Compares the four totals, not which objects were bound to each other. A difference makes
        // the exit status 1.
        const bool same = scan.terminals == grid.terminals
            && scan.hiddenConductors == grid.hiddenConductors && scan.newPoints == grid.newPoints
            && scan.attachedPoints == grid.attachedPoints;
        std::printf("results %s\n", same ? "identical" : "DIFFER");
        return same ? 0 : 1;
    }
    return 0;
}
