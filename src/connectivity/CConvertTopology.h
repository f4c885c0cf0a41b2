#ifndef CCONVERTTOPOLOGY_H
#define CCONVERTTOPOLOGY_H

#include "CConvertTerminal.h"

#include <QString>

#include "CXmlDocument.h"

class CConvertSDE;
class CConvertTopologyIndex;
class CConvertType;
class CConvertContext;

// Binds the geometry of the scheme to its objects: the object terminal at a
// line end, the bus at a point, the connection points lying on a bus (written
// inside it) and new connection points at line ends that touch nothing.
//
// It works on the converter's top-level types and, one level down, on the
// types inside container objects. The plain conversion run calls none of this;
// a host that wants terminals bound calls bindBeforeWriting() after the node
// numbering and writeHiddenConductors() once the scheme's objects are written.
//
// The point searches go through a grid over the objects' boxes that gives the
// same first match as a scan in scheme order. The grid is built on first use
// and rebuilt when the type lists change; a host that moves objects between
// searches calls invalidateIndex().
class CConvertTopology
{
public:
    explicit CConvertTopology(CConvertContext *context);
    ~CConvertTopology();

    // Terminal searches; the terminal found is also recorded on its object.
    Modus_Terminal_struct getTerminal(int node, float x, float y, const QString &excludeId);
    Modus_Terminal_struct getTerminal_Bus(int node, float x, float y, const QString &excludeId);
    // The terminal of another object than `object` at (x, y).
    Modus_Terminal_struct getTerminalExcluding(
        int node, float x, float y, const CConvertSDE *object);

    // Hidden conductors between touching terminals, appended to parent.
    void checkUnconnectedTerminals(CXmlDocument &doc, CXmlElement parent);

    // Buses.
    CConvertSDE *getBusFromNode(int node);
    CConvertSDE *getBusFromCoor(float x1, float y1, float x2, float y2, int *end);
    Modus_Terminal_struct getTerminalToBus(
        CConvertSDE *bus, float x1, float y1, float x2, float y2);
    void addObjectPointToBus();
    void addObjectPointToBus_Fun(CConvertType *busType, CConvertType *pointType);

    // Connection points.
    bool createPointType();
    void createNewObjectPoint(
        float x, float y, CConvertType *pointType, CConvertSDE *line, int end);
    void createObjectPointForUnconnectedLink();

    // Binding for a whole conversion.
    void addTerminalBlocks();
    void bindBeforeWriting();
    void writeHiddenConductors(CXmlDocument &doc, CXmlElement schemeElement);

    // The search grid.
    void invalidateIndex();
    void rebuildIndex();

    void clear();

    // When false every search scans all objects (the grid's reference).
    bool useSpatialIndex = true;
    CConvertContext *context = nullptr; // not owned

    CConvertTopology(const CConvertTopology &) = delete;
    CConvertTopology &operator=(const CConvertTopology &) = delete;

private:
    enum class Exclusion { ById, ByIdAlways };

    Modus_Terminal_struct findTerminal(int node, float x, float y, const QString &excludeId,
        Exclusion exclusion, const CConvertSDE *excludeObject);
    CConvertTopologyIndex *currentIndex();
    CConvertType *firstTypeNamed(const QString &elementName) const;

    CConvertTopologyIndex *index = nullptr; // owned
    bool indexFrozen = false;
};

#endif // CCONVERTTOPOLOGY_H
