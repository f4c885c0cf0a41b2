/*
 * Matches points of a scheme to the library terminals of one object and writes the results as XML
 * children of lines. A search narrows down by node, then by the object's tolerance box, and then
 * takes the nearest terminal, with positions scaled and rotated from library units into the
 * scheme. Line ends go through the topology's scheme-wide search, which records a hit on the
 * object that owns the terminal. Those records later decide which library terminals count as
 * unconnected, so addLibraryTerminalsToObject has to run before
 * addConductorsForUnconnectedTerminals, which writes a conductor where such a terminal meets
 * another object.
 */
#include "CConvertTerminal.h"
#include "CModusTypes.h"

#include "CConversionAudit.h"
#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertTopology.h"
#include "CConvertType.h"
#include "CSchLibraryElement.h"

#include <climits>

namespace {

// Start value of the nearest-terminal search: a terminal farther than this
// (squared) is never chosen.
constexpr double farAway = 1e30;

// A library terminal position is in library units: 8 per scheme unit.
constexpr double libraryUnitsPerSchemeUnit = 8.0;

// Null stands for a missing element, an index outside the list or an empty slot, so callers need
// one test for the three cases.
const Terminal_struct *libraryTerminal(const CSchLibraryElement *element, int i)
{
    if (!element || i < 0 || i >= element->terminals.size())
        return nullptr;
    return element->terminals.at(i);
}

// Truncates towards zero like a cast, without overflowing on huge values.
int truncatedSize(float value)
{
    // NaN is the one value that differs from itself; it becomes 0 because converting it to int is
    // undefined.
    if (!(value == value))
        return 0;
    // Clamped as a double, which holds both int limits exactly, so the cast stays defined: 10.7
    // gives 10, -10.7 gives -10 and 1e20 gives INT_MAX.
    const double bounded = qBound(double(INT_MIN), double(value), double(INT_MAX));
    return int(bounded);
}

// Without a context the searches fall back to half a scheme unit.
double tolerance(const CConvertContext *context)
{
    return context ? double(context->terminalTolerance) : 0.5;
}

} // namespace

CConvertTerminal::CConvertTerminal(CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : type(type), sde(sde), context(context)
{ }

CConvertTerminal::~CConvertTerminal()
{
    clear();
}

// ---------------------------------------------------------------- geometry

bool CConvertTerminal::objectCarriesNode(const CConvertSDE *sde, int node)
{
    if (!sde)
        return false;
    // A count below 0 or above maxNodes is clamped, so the loop reads at most maxNodes entries.
    const int count = qBound(0, sde->nodeCount, CConvertSDE::maxNodes);
    for (int i = 0; i < count; ++i) {
        if (sde->nodes[i] == node)
            return true;
    }
    return false;
}

QPointF CConvertTerminal::boxCentre(const CConvertSDE *sde)
{
    if (!sde)
        return QPointF();
    return QPointF(double(sde->geometry.x) + double(sde->boxWidth) * 0.5,
        double(sde->geometry.y) + double(sde->boxHeight) * 0.5);
}

// Widens the object's box by the tolerance on its four sides: x 10, width 4 and tolerance 0.5 span
// 9.5 to 14.5. A null object gives the default box, whose edges coincide, so it contains no point.
Modus_SearchBox_struct CConvertTerminal::terminalSearchBox(const CConvertSDE *sde, double tolerance)
{
    Modus_SearchBox_struct box;
    if (!sde)
        return box;
    const QPointF centre = boxCentre(sde);
    const double halfWidth = double(sde->boxWidth) * 0.5;
    const double halfHeight = double(sde->boxHeight) * 0.5;
    box.left = centre.x() - halfWidth - tolerance;
    box.right = centre.x() + halfWidth + tolerance;
    box.top = centre.y() - halfHeight - tolerance;
    box.bottom = centre.y() + halfHeight + tolerance;
    return box;
}

// Turns a point inside a box whose unrotated size is given. In a box of 4 by 2 the point (4, 0)
// goes to (2, 4) at 90, to (0, 2) at 180 and to (0, 0) at 270; at 90 and 270 the result lies in a
// 2 by 4 box. Angles that are no multiple of 90 leave the point as it is.
QPointF CConvertTerminal::terminalPosAfterRotate(QPointF point, QSize size, int angle)
{
    int normalized = angle % 360;
    // The remainder of a negative angle is negative in C++: -90 becomes 270.
    if (normalized < 0)
        normalized += 360;
    const qreal w = size.width();
    const qreal h = size.height();
    switch (normalized) {
    case 90:
        return QPointF(h - point.y(), point.x());
    case 180:
        return QPointF(w - point.x(), h - point.y());
    case 270:
        return QPointF(point.y(), w - point.x());
    default:
        return point;
    }
}

// Takes a 0-based i and scales, rotates and then moves the terminal by the object's corner: (16,
// 8) on an unrotated object at (100, 50) lands at (102, 51). A missing terminal gives (0, 0),
// which looks like a real position, so callers check the terminal first.
QPointF CConvertTerminal::getTerminalPos(CSchLibraryElement *element, CConvertSDE *sde, int i)
{
    const Terminal_struct *terminal = libraryTerminal(element, i);
    if (!terminal || !sde)
        return QPointF();
    const QPointF inBox(
        terminal->x / libraryUnitsPerSchemeUnit, terminal->y / libraryUnitsPerSchemeUnit);
    const QSize size(truncatedSize(sde->geometry.width), truncatedSize(sde->geometry.height));
    const QPointF rotated = terminalPosAfterRotate(inBox, size, sde->rotation);
    return rotated + QPointF(sde->geometry.x, sde->geometry.y);
}

// ---------------------------------------------------------------- searches

Modus_Terminal_struct CConvertTerminal::getTerminalOneSDE(
    int node, float x, float y, CSchLibraryElement *element)
{
    if (!element || element->terminals.isEmpty() || !sde)
        return Modus_Terminal_struct();
    // Node -1 asks for a match by position alone. For a real node the object must carry it; 0 and
    // other negative numbers are refused.
    if (node != -1 && (node < 1 || !objectCarriesNode(sde, node)))
        return Modus_Terminal_struct();
    // The tolerance applies to the object's box, not to the terminal: once the point is inside,
    // the nearest terminal is returned however far across the object it lies.
    if (!terminalSearchBox(sde, tolerance(context)).contains(x, y))
        return Modus_Terminal_struct();
    return getTerminalOneSDE_Fun(node, x, y, element);
}

Modus_Terminal_struct CConvertTerminal::getTerminalOneSDE_Fun(
    int node, float x, float y, CSchLibraryElement *element)
{
    Q_UNUSED(node);
    Modus_Terminal_struct result;
    if (!element || !sde)
        return result;
    double nearest = farAway;
    for (int i = 0; i < element->terminals.size(); ++i) {
        const Terminal_struct *terminal = libraryTerminal(element, i);
        if (!terminal)
            continue;
        const QPointF position = getTerminalPos(element, sde, i);
        const double dx = position.x() - double(x);
        const double dy = position.y() - double(y);
        const double distance = dx * dx + dy * dy;
        // Strictly less, so of two terminals at equal distance the earlier one wins, and a
        // distance that is not a number is not chosen.
        if (distance < nearest) {
            nearest = distance;
            result.index = i + 1;
            result.x = float(position.x());
            result.y = float(position.y());
            result.name = terminal->name;
        }
    }
    if (result.index < 1)
        return Modus_Terminal_struct();
    result.objectId = sde->id;
    result.connected = true;
    return result;
}

// ---------------------------------------------------------------- records

void CConvertTerminal::addTerminalToObject(Modus_Terminal_struct terminal)
{
    // The block owns this copy until clear(). Repeated hits are stored again, which does no harm
    // because isConnectedAt needs a single match.
    connectedTerminals.append(new Modus_Terminal_struct(terminal));
}

bool CConvertTerminal::isConnectedAt(int position) const
{
    for (const Modus_Terminal_struct *terminal : connectedTerminals) {
        if (terminal->index == position)
            return true;
    }
    return false;
}

// Rebuilds the list from scratch and marks the terminals that searches have recorded so far. A hit
// recorded after this call does not change the flags until the next rebuild.
void CConvertTerminal::addLibraryTerminalsToObject(CConvertType *type)
{
    deleteLibraryTerminals();
    const CSchLibraryElement *element = type ? type->libraryElement : nullptr;
    const int count = element ? element->terminals.size() : 0;
    for (int i = 0; i < count; ++i) {
        auto *record = new Modus_Terminal_struct;
        // Appended before the null check so that entry i stays the element's terminal i;
        // addConductorsForUnconnectedTerminals looks both up with the same i.
        libraryTerminals.append(record);
        const Terminal_struct *terminal = element->terminals.at(i);
        if (!terminal) {
            // Nothing to connect: never a source of a hidden conductor.
            record->connected = true;
            continue;
        }
        // Here index is the terminal's own number, and x and y stay in library units; the
        // conductor step uses the list position and getTerminalPos instead.
        record->index = terminal->number;
        record->x = float(terminal->x);
        record->y = float(terminal->y);
        record->name = terminal->name;
        // Searches report terminals by their position in the element's list.
        record->connected = isConnectedAt(i + 1);
        if (!record->connected)
            hasUnconnected = true;
    }
    libraryTerminalCount = libraryTerminals.size();
}

// ---------------------------------------------------------------- line ends

Modus_Terminal_struct CConvertTerminal::findLineEnd(int node, const QPointF &point)
{
    CConvertTopology *topology = context ? context->topology : nullptr;
    if (!topology)
        return Modus_Terminal_struct();
    const float x = float(point.x());
    const float y = float(point.y());
    // The search bound to the node goes first, and position alone decides when it finds nothing.
    // The topology records a hit on the terminal's owner, so this look-up also marks the terminal
    // as connected.
    Modus_Terminal_struct found = topology->getTerminal(node, x, y, QString());
    if (!found.connected && node != -1)
        found = topology->getTerminal(-1, x, y, QString());
    return found;
}

void CConvertTerminal::serializeLineEnd(
    CXmlDocument &doc, CXmlElement lineElement, int node, const QPointF &point, int end)
{
    Modus_Terminal_struct found = findLineEnd(node, point);
    if (!found.connected)
        return;
    // context cannot be null here, since findLineEnd returns an unconnected result without one.
    ++context->lastRun.boundLineEnds;
    found.lineEnd = end;
    serializeTerminalToLine(doc, lineElement, &found,
        end == 1 ? QStringLiteral("TerminalFrom") : QStringLiteral("TerminalTo"));
}

void CConvertTerminal::serializeAirCableLine(CXmlDocument &doc, CXmlElement lineElement)
{
    if (!sde || !CModusTypes::isAirOrCableLine(sde->typeIndex))
        return;
    const QVector<QPointF> &points = sde->geometry.points;
    if (points.size() < 2)
        return;
    // Air lines keep -1 and are matched by position. A cable line needs exactly two nodes, one for
    // each end; with another count neither end is written.
    int startNode = -1;
    int endNode = -1;
    if (sde->typeIndex == CModusTypes::CableLine) {
        if (sde->nodeCount != 2)
            return;
        startNode = sde->nodes[0];
        endNode = sde->nodes[1];
    }
    serializeLineEnd(doc, lineElement, startNode, points.first(), 1);
    serializeLineEnd(doc, lineElement, endNode, points.last(), 2);
}

void CConvertTerminal::serializeBusLine(CXmlDocument &doc, CXmlElement lineElement)
{
    if (!sde || sde->nodeCount < 1)
        return;
    const QVector<QPointF> &points = sde->geometry.points;
    if (points.size() < 2)
        return;
    // The bus line's nodes are a condition for writing but take no part in the search.
    serializeLineEnd(doc, lineElement, -1, points.first(), 1);
    serializeLineEnd(doc, lineElement, -1, points.last(), 2);
}

void CConvertTerminal::serializeTerminalToLine(
    CXmlDocument &doc, CXmlElement lineElement, Modus_Terminal_struct *terminal, QString tag)
{
    if (!terminal)
        return;
    CXmlElement element = doc.createElement(tag);
    element.setAttribute(QStringLiteral("objectId"), terminal->objectId);
    // Converted back to library units with three decimals: 2.5 becomes 20.000.
    element.setAttribute(QStringLiteral("x"),
        QString::asprintf("%.3f", double(terminal->x) * libraryUnitsPerSchemeUnit));
    element.setAttribute(QStringLiteral("y"),
        QString::asprintf("%.3f", double(terminal->y) * libraryUnitsPerSchemeUnit));
    element.setAttribute(QStringLiteral("index"), QString::number(terminal->index));
    lineElement.appendChild(element);
}

// ---------------------------------------------------------------- hidden conductors

void CConvertTerminal::addConductorsForUnconnectedTerminals(
    CXmlDocument &doc, CXmlElement parent, CSchLibraryElement *element)
{
    CConvertTopology *topology = context ? context->topology : nullptr;
    if (!topology || !sde || !element)
        return;
    // Starts again from false and is set for a terminal without a partner, so afterwards it tells
    // whether one was left over.
    hasUnconnected = false;
    for (int i = 0; i < libraryTerminals.size(); ++i) {
        Modus_Terminal_struct *record = libraryTerminals.at(i);
        if (record->connected)
            continue;
        if (!libraryTerminal(element, i)) {
            hasUnconnected = true;
            continue;
        }
        const QPointF position = getTerminalPos(element, sde, i);
        // The object itself is excluded, or its own terminal at this very position could be the
        // hit.
        const Modus_Terminal_struct found
            = topology->getTerminalExcluding(-1, float(position.x()), float(position.y()), sde);
        if (!found.connected) {
            hasUnconnected = true;
            continue;
        }
        Modus_Terminal_struct from;
        from.index = i + 1;
        from.objectId = sde->id;
        from.x = float(position.x());
        from.y = float(position.y());
        from.name = record->name;
        from.lineEnd = 1;
        from.connected = true;
        serializeHiddenConductor(doc, parent, from, found);
        record->connected = true;
    }
}

void CConvertTerminal::serializeHiddenConductor(
    CXmlDocument &doc, CXmlElement parent, Modus_Terminal_struct from, Modus_Terminal_struct to)
{
    CXmlElement conductor = doc.createElement(QStringLiteral("Conductor"));
    // Owners A1 and B2 give the id A1_B2.
    const QString id = from.objectId + QLatin1Char('_') + to.objectId;
    conductor.setAttribute(QStringLiteral("id"), id);
    if (context) {
        context->audit->addCreated(sde ? sde->page : -1, QStringLiteral("hidden-conductor"), id);
        ++context->lastRun.hiddenConductors;
    }
    conductor.setAttribute(QStringLiteral("lib-element"), QStringLiteral("bus_line"));
    conductor.setAttribute(QStringLiteral("lib-item-class"), QStringLiteral("electric-line"));
    conductor.setAttribute(QStringLiteral("lineWidth"), QStringLiteral("1"));
    serializeTerminalToLine(doc, conductor, &from, QStringLiteral("TerminalFrom"));
    serializeTerminalToLine(doc, conductor, &to, QStringLiteral("TerminalTo"));
    parent.appendChild(conductor);
}

// ---------------------------------------------------------------- lifetime

void CConvertTerminal::deleteLibraryTerminals()
{
    qDeleteAll(libraryTerminals);
    libraryTerminals.clear();
    libraryTerminalCount = 0;
    hasUnconnected = false;
}

// Frees both owned lists and leaves them empty, so the destructor can call it again after an
// explicit clear.
void CConvertTerminal::clear()
{
    qDeleteAll(connectedTerminals);
    connectedTerminals.clear();
    deleteLibraryTerminals();
}
