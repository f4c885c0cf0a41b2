#ifndef CCONVERTCOMPOSITE_H
#define CCONVERTCOMPOSITE_H

#include <QString>
#include <QVector>

#include <array>

#include "CConvertSdePart.h"
#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// One component of a composite: a switching device at a fixed position of
// the composite's symbol, read from a "TechData" element of "Techs".
struct Modus_Composite_struct
{
    QString aliasName;
    QString className;
    QString RTID;
    QString DispName;
    QString keyLink;
    QString voltage;
    QString wiklType;
    int nodeCount = 0;
    int node1 = 0;
    int node2 = 0;
    QString indexText;
    int index = 0;
    QString closed;
    QString normalOpen;
    QString trolleys;
    int sourceLine = 0; // line of the "TechData" element in the input, 0 when unknown
    bool techFound = false;
    int techObjectIndex = -1;
    int techEntryIndex = -1;
    int measCount = 0;
    QString techText;
};

// One position of a composite symbol: the position itself, the record of
// `components` standing at it and whether there is one. The record's place
// is kept as an int so that a composite with more than 255 records still
// names the right one; it is 255 (and `present` 0) when the position is
// empty.
struct Modus_Composite_Index_struct
{
    unsigned char position = 0;
    int component = 255;
    unsigned char present = 0;
};

// Gives the components of one composite their nodes by position, following
// the wiring template of the composite kind. New nodes are numbered above
// the largest node number in use, in the order they are taken.
class CCompositeWiring
{
public:
    static constexpr int maxIndexes = 15;
    static constexpr int noComponent = 255;

    // Builds the position table of `numberOfIndexes` positions (at most 15)
    // for `components` and returns the number of positions kept.
    static int buildIndexTable(const QVector<Modus_Composite_struct *> &components,
        Modus_Composite_Index_struct *table, int numberOfIndexes);

    CCompositeWiring(const QVector<Modus_Composite_struct *> &components,
        const Modus_Composite_Index_struct *table, int numberOfIndexes, int maxNode);

    // The external nodes 1 to 4 of the composite object (0 when absent).
    using Externals = std::array<int, 4>;

    // Wires the components after the template of composite kind
    // `typeIndex`; any other index wires nothing.
    void wire(int typeIndex, const Externals &external);

    // One position of a chain: a tap takes the chain's node, a device links
    // it to the next node.
    struct ChainStep
    {
        bool device;
        int position;
    };
    // Two chains meeting at the bridge device.
    struct TwoChains
    {
        ChainStep top[7];
        int topCount;
        int bridge;
        ChainStep bottom[7];
        int bottomCount;
    };
    enum class Shape { TwoChains, SwitchedTwoChains, Fork, Chain, Bypass, Single };
    // The template of one composite kind: its shape, the external nodes it
    // takes in order, and its chains when it has any.
    struct WiringRow
    {
        int typeIndex;
        Shape shape;
        int from[4];
        TwoChains chains;
    };

    // The largest node number in use after the wiring.
    int result() const { return lastNode; }

private:
    bool present(int position) const;
    Modus_Composite_struct *component(int position) const;
    void setOne(int position, int node);
    void setTwo(int position, int node1, int node2);
    void setSecond(int position, int node);
    int newNode();
    // A device of a chain: (node, new); returns the new node, or `node`
    // when the position is empty.
    int chainForward(int position, int node);
    // A device of a chain wired from its far end: (new, node).
    int chainBackward(int position, int node);
    void wireSteps(const ChainStep *steps, int count, bool forward, int &node);
    void wireTwoChains(const TwoChains &chains, int top, int bottom);
    // Kind 68: position 1 switches from `start` to `switched` when present,
    // then two chains.
    void wireSwitchedTwoChains(const TwoChains &chains, int start, int switched, int bottom);
    // Kind 65: a feeder from e4 through position 1 to e1, a chain, and two
    // branches to e2 and e3.
    void wireFork(int e1, int e2, int e3, int e4);
    // Kinds 66 and 67: a chain from `start`, positions 8 and 6 tied to
    // `first`, positions 9 and 7 to `second`.
    void wireChain(int start, int first, int second);
    // Kind 70: position 1 bypasses position 4 when that is empty.
    void wireBypass(int e1, int e2);
    // Kinds 71 and 84: one device between the two external nodes.
    void wireSingle(int e1, int e2);

    const QVector<Modus_Composite_struct *> &components;
    const Modus_Composite_Index_struct *table;
    int numberOfIndexes;
    int lastNode;
};

// Composite device: one scheme object standing for a group of switching
// devices drawn as one symbol. Reads the components from "Techs", computes
// the symbol's frame from its connector positions, gives every component its
// nodes from the wiring template of the composite kind and writes one
// "Composite" element per component.
class CConvertComposite : public CConvertSdePart
{
public:
    static constexpr int maxConnectors = 4;

    CConvertComposite(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertComposite() override;

    // Reading.
    void fillAllAttributes(CXmlElement sde);
    void fillSizeCoor(const CXmlElement &sde) override;
    void fillOriginPos(CXmlElement sde);
    void fillConnectorsPos(CXmlElement sde);
    void fillAllComposites(CXmlElement sde);
    void fillOneComposite(CXmlElement techData);
    QString convertClassName(QString className) const;

    // Node assignment.
    int addNodes(int maxNode);
    void setNumberOfCompositeIndex(int n);

    // Writing.
    void serializeSizeCoor(CXmlDocument &doc, CXmlElement objectElement) override;
    void serializePropertyView(CXmlElement propertyView) override;
    void serializeComposite(CXmlDocument &doc, CXmlElement objectElement);
    // The "Composite" elements.
    void serializeElements(CXmlDocument &doc, CXmlElement objectElement) override;

    void clear() override;

    // Shared with the parts of substation composites.
    static QString convertClassNameText(const QString &className);
    static int numberOfPositions(int typeIndex);
    static Modus_Composite_struct *readComponent(
        CConvertContext *context, const CXmlElement &techData, int tagNumber, bool withTrolleys);
    static void serializeComponent(CConvertContext *context, CXmlDocument &doc, CXmlElement parent,
        const Modus_Composite_struct *component);

    CConvertType *type = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned
    CConvertContext *context = nullptr; // not owned
    QString origin;
    QString KAPosition;
    QString distance;
    QString trolleys;
    QString connectorsPos;
    int connectorPos[maxConnectors] = {};
    int connectorCount = 0;
    int minConnectorPos = 0;
    int maxConnectorPos = 0;
    float originX = 0;
    float originY = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int typeIndex = 0;
    int componentCount = 0;
    QVector<Modus_Composite_struct *> components; // owned
    int numberOfIndexes = 0;
    Modus_Composite_Index_struct indexTable[CCompositeWiring::maxIndexes];

    CConvertComposite(const CConvertComposite &) = delete;
    CConvertComposite &operator=(const CConvertComposite &) = delete;

private:
    void fillFrame();
    void raiseExtent(bool guarded) const;
    void fillFrame_65(float elementWidth, float step, int rotation);
    void fillFrame_20(float elementWidth, float step, int rotation);
    float sizeFromScale(float size, int scale) const;
    int externalNode(int number) const;
};

#endif // CCONVERTCOMPOSITE_H
