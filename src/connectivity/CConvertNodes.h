#ifndef CCONVERTNODES_H
#define CCONVERTNODES_H

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

class CConvertContainer;
class CConvertSDE;
class CConvertType;
class CConvertContext;

// How one connector (type index 10) inside a container is tied to the
// container object's node list.
struct CONVERTNODES_CONNECTOR_struct
{
    int innerNode = 0; // first node of the connector
    int outerNode = 0; // container object's node it is tied to; 0 when not tied
    int position = 0; // 1-based position of outerNode in that list; 0 when not tied
    bool connected = false;
};

// One node numbering for the whole scheme. Modus numbers nodes per page and
// per container; node 0 means "not connected" everywhere. After reading,
// later pages are shifted above the earlier ones, every container interior
// is tied to the outer nodes through its connectors (at any nesting depth)
// and compound objects get fresh numbers above the largest in use.
class CConvertNodes
{
public:
    explicit CConvertNodes(CConvertContext *context);
    ~CConvertNodes();

    void calcMaxNode(int node);
    void calcMaxNode(QString nodes);
    void flatPageNodes(int page);
    void checkContainerNodes();
    void flatNodes();
    void clear();

    // The steps of the container passes.
    bool lineHasCoor(CConvertSDE *line, float x, float y);
    int calcMaxNodeInContainer(CConvertContainer *container);
    void convertInnerNodes(CConvertContainer *container, int node, int shift);
    void convertExternalNodes(CConvertContainer *container, int node, int outerNode);
    void convertNegativeNodes(CConvertContainer *container);
    QList<CConvertSDE *> getLinesWithNode(int node);
    QList<CConvertSDE *> getConnectorsFromContainer(CConvertSDE *containerObject);
    void initConnectorsOneContainer(CConvertSDE *containerObject);

    // node + shift, held at the int range instead of overflowing.
    static int addNodeNumbers(int node, int shift);

    CConvertContext *context = nullptr;
    // Largest node number of the scheme; -1 when none has been seen.
    int maxNode = -1;
    // Containers whose interiors flatNodes() renumbered, at every depth.
    int containerCount = 0;

    CConvertNodes(const CConvertNodes &) = delete;
    CConvertNodes &operator=(const CConvertNodes &) = delete;

private:
    // A line end carrying a node: the node, the unit cell (floor of x and
    // y) of the end and the line's position in lineOrder. Ordered by all
    // four, so that the ends of one node and cell stand together in the
    // order of their lines.
    struct LineEnd
    {
        int node;
        qint64 cellX;
        qint64 cellY;
        int sequence;
        bool operator<(const LineEnd &other) const;
    };

    void useLines(const QVector<CConvertType *> &types, int typeCount);
    void dropLines();
    void indexLineEnd(int node, int sequence, double x, double y);
    bool hasLineEndNear(int node, float x, float y);
    void checkContainersIn(const QVector<CConvertType *> &types, int typeCount, int level);
    void mapConnectorsByPosition(CConvertSDE *containerObject,
        const QList<CConvertSDE *> &connectors, QVector<CONVERTNODES_CONNECTOR_struct> *mappings);
    void mapConnectorsByLineEnds(CConvertSDE *containerObject,
        const QList<CConvertSDE *> &connectors, QVector<CONVERTNODES_CONNECTOR_struct> *mappings);
    void clearNegativeNodes(CConvertContainer *container);
    void replaceNodes(CConvertContainer *container, const QHash<int, int> &replacement);
    void flatContainer(CConvertContainer *container, int level);
    void addCompositeNodesIn(CConvertContainer *container, int level);
    void addCompositeTPNodesIn(CConvertContainer *container, int level);

    // The lines of the scope whose containers are being tied (the page
    // level, or the interior of the enclosing container): by node, in type
    // and object order, a line carrying a node twice being listed twice; and
    // by node and end cell, sorted once all lines are indexed.
    QVector<CConvertSDE *> lineOrder;
    QHash<int, QList<CConvertSDE *>> linesByNode;
    QVector<LineEnd> lineEnds;
    bool linesIndexed = false;
};

#endif // CCONVERTNODES_H
