#ifndef CCONVERTCOMPOSITETP_H
#define CCONVERTCOMPOSITETP_H

#include "CConvertComposite.h"
#include "CConvertSdePart.h"
#include "CConvertSizeCoor.h"
#include "CConvertTransformer.h"

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertKAStyles;
class CConvertParamText;
class CConvertSDE;
class CConvertType;
class CConvertContext;

// One line style of a part of a substation composite.
struct Modus_CompositeTP_LineStyle_struct
{
    QString color;
    QString type;
    QString width;
    QString style;
    QString name;
    QString fRadius;
};

// One part (device) of a substation composite: a small scheme object of its
// own, stored inside the substation's "SDE" element. Owns its caption, line
// styles, components and switching-device states.
struct Modus_CompositeTP_SDE_struct
{
    static constexpr int maxNodes = 40;

    Modus_CompositeTP_SDE_struct();
    ~Modus_CompositeTP_SDE_struct();
    // Releases everything the part owns; may be called more than once.
    void clear();
    void clearComponents();
    void clearLineStyles();

    QString typText;
    int typeIndex = 0;
    int auditEntry = -1; // the run's audit entry when read from an "SDE" element
    QString objectClass;
    QString sTag;
    int tagNumber = -1;
    QString detLev;
    QString orient;
    int angle = 0;
    int rotation = 0;
    int scale = 0;
    int xMirror = 0;
    QString Layer;
    QString layerBg;
    QString nodesText;
    int nodeCount = 0;
    int nodes[maxNodes] = {};
    QString distance;
    QString color;
    QString trolleys;
    QString deviceType;
    QString busBarSectionKind;
    CConvertSizeCoor geometry;
    QString connectorsPos;
    QString loadSourceType;
    QString substationClassName;
    QString className;
    QString closed;
    QString voltage;
    QString RTID;
    QString keyLink;
    QString DispName;
    QString fDispNum;
    QString aliasName;
    QString wiklType;
    CConvertParamText *paramText = nullptr; // owned
    QString width;
    Modus_CompositeTP_LineStyle_struct *lineStyle = nullptr; // owned
    QVector<Modus_CompositeTP_LineStyle_struct *> lineStyles; // owned
    int componentCount = 0;
    QVector<Modus_Composite_struct *> components; // owned
    int numberOfIndexes = 0;
    Modus_Composite_Index_struct indexTable[CCompositeWiring::maxIndexes];
    CConvertKAStyles *kaStyles = nullptr; // owned

    Modus_CompositeTP_SDE_struct(const Modus_CompositeTP_SDE_struct &) = delete;
    Modus_CompositeTP_SDE_struct &operator=(const Modus_CompositeTP_SDE_struct &) = delete;
};

// One winding of the transformer of a bay, read as a transformer object's.
using Modus_CompositeTP_Winding_struct = Modus_Transformer_Winding_struct;

// The transformer data of a bay's "TransIntoTransBay" element.
struct Modus_CompositeTP_Transformer_struct
{
    static constexpr int maxWindings = CConvertTransformer::maxWindings;

    QString size;
    QString windingCount;
    QString chassis;
    QString xMirror;
    QString mode;
    QString fArrowType;
    QString curObm;
    int tapChangerWinding = -1;
    QString obmotkaColor;
    Modus_CompositeTP_Winding_struct windings[maxWindings];
};

// One bay of a substation composite; also the section switch.
struct Modus_CompositeTP_Bay_struct
{
    ~Modus_CompositeTP_Bay_struct();
    void clear();

    QString fDispNum;
    QString slot;
    QString busBarNo;
    QString deadJoint;
    int deadJointValue = 0;
    Modus_CompositeTP_SDE_struct *device = nullptr; // owned
    Modus_CompositeTP_SDE_struct *deadJointDevice = nullptr; // owned
    Modus_CompositeTP_SDE_struct *groundKnife = nullptr; // owned
    Modus_CompositeTP_SDE_struct *transformerDevice = nullptr; // owned
    Modus_CompositeTP_Transformer_struct *transformer = nullptr; // owned
    Modus_CompositeTP_SDE_struct *linkDevice = nullptr; // owned
    Modus_CompositeTP_SDE_struct *connectDevice = nullptr; // owned
};

// One bus bar of a substation composite with its arrow pieces.
struct Modus_CompositeTP_BusBar_struct
{
    ~Modus_CompositeTP_BusBar_struct();
    void clear();

    int number = 0;
    Modus_CompositeTP_SDE_struct *bus = nullptr; // owned
    Modus_CompositeTP_SDE_struct *arrowConnector = nullptr; // owned
    Modus_CompositeTP_SDE_struct *arrow = nullptr; // owned
};

// Substation composite: one Modus object drawing a whole substation, with a
// row of bays, an optional section switch and bus bars. Every piece is a
// small object of its own, read into a part record, tied into the scheme's
// node numbering and written as nested "Object" elements.
class CConvertCompositeTP : public CConvertSdePart
{
public:
    CConvertCompositeTP(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertCompositeTP() override;

    void initDefault();
    void clear() override;

    // Reading.
    void fill(CXmlElement sde);
    void fillSectionSwitch(CXmlElement sde);
    void fillBay(CXmlElement sde);
    void fillBusBar(CXmlElement sde);
    void fillStyleComposite(CXmlElement sde);
    void fillAttributesBaySDE(CXmlElement element, Modus_CompositeTP_SDE_struct *part);
    void fillBusBarSizeCoor(CXmlElement element, Modus_CompositeTP_SDE_struct *part);
    void fillKAStyles(CXmlElement element, Modus_CompositeTP_SDE_struct *part);
    void fillLineStyle(CXmlElement element, Modus_CompositeTP_SDE_struct *part);
    void fillLineStyleVector(CXmlElement element, Modus_CompositeTP_SDE_struct *part);
    void fillTechBaySDE(
        CXmlElement sdeElement, CXmlElement tech, Modus_CompositeTP_SDE_struct *part) const;
    void fillAllCompositesBaySDE(CXmlElement element, Modus_CompositeTP_SDE_struct *part);
    void fillOneCompositeBaySDE(CXmlElement techData, Modus_CompositeTP_SDE_struct *part);
    void fillTransformer(
        CXmlElement element, Modus_CompositeTP_Transformer_struct *transformer) const;
    QString convertClassName(QString className) const;

    // Node numbering.
    int flatNodes(int maxNode);
    int addNodes(int maxNode);
    int getSchemeNode(int node, int base) const;
    int flatSDE(Modus_CompositeTP_SDE_struct *part, int base, int max);
    int addNodesForOneComposite(int maxNode, Modus_CompositeTP_SDE_struct *part);
    void setNumberOfCompositeIndex(int n, Modus_CompositeTP_SDE_struct *part);

    // Writing.
    void serializePropertyView(CXmlElement propertyView) override;
    void serializeCompositeTP(CXmlDocument &doc, CXmlElement objectElement);
    // The nested objects of the substation.
    void serializeElements(CXmlDocument &doc, CXmlElement objectElement) override;
    void serializeBusBarSizeCoor(CXmlElement object, Modus_CompositeTP_SDE_struct *part);
    void serializeBayObject(CXmlElement object, Modus_CompositeTP_SDE_struct *part);
    void serializeBayObjectTech(CXmlElement propertyTech, Modus_CompositeTP_SDE_struct *part);
    void serializeObjectView(CXmlElement propertyView, Modus_CompositeTP_SDE_struct *part);
    void serializeBayComposite(
        CXmlDocument &doc, CXmlElement object, Modus_CompositeTP_SDE_struct *part);
    void serializeBayCompositePropertyView(
        CXmlElement propertyView, Modus_CompositeTP_SDE_struct *part);
    void serializeLineStyle(
        CXmlDocument &doc, CXmlElement object, Modus_CompositeTP_SDE_struct *part);
    void serializeTransformer(CXmlDocument &doc, CXmlElement &object, CXmlElement &propertyView,
        Modus_CompositeTP_Transformer_struct *transformer);
    QString getStringNodesFromArray(const Modus_CompositeTP_SDE_struct *part) const;

    CConvertType *type = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned
    CConvertContext *context = nullptr; // not owned
    QString orient;
    int distanceBuses = 0;
    int lengthBuses = 0;
    bool drawDispNo = false;
    bool drawBusDispNo = false;
    int pathBus = 0;
    int heightTP = 0;
    int widthTP = 0;
    QString colorSect_1;
    QString colorSect_2;
    int typeIndex = 0;
    Modus_CompositeTP_Bay_struct *sectionSwitch = nullptr; // owned
    int bayCount = 0;
    QVector<Modus_CompositeTP_Bay_struct *> bays; // owned
    int busBarCount = 0;
    QVector<Modus_CompositeTP_BusBar_struct *> busBars; // owned

    CConvertCompositeTP(const CConvertCompositeTP &) = delete;
    CConvertCompositeTP &operator=(const CConvertCompositeTP &) = delete;

private:
    void releaseBays();
    void releaseBusBars();

    // The kinds of part, each read with its own steps.
    Modus_CompositeTP_SDE_struct *newPart() const;
    Modus_CompositeTP_SDE_struct *readPartFrame(const CXmlElement &element);
    // Section-switch and bay devices.
    Modus_CompositeTP_SDE_struct *readDevice(const CXmlElement &element);
    // Dead joints, links and the arrow pieces of bus bars.
    Modus_CompositeTP_SDE_struct *readStyledPart(const CXmlElement &element);
    // Ground knives and transformers.
    Modus_CompositeTP_SDE_struct *readSimplePart(const CXmlElement &element);
    Modus_CompositeTP_SDE_struct *readConnectPart(const CXmlElement &element);
    Modus_CompositeTP_SDE_struct *readBus(const CXmlElement &element);
    void fillTechIfPresent(const CXmlElement &element, Modus_CompositeTP_SDE_struct *part) const;
    void fillLineStyles(const CXmlElement &element, Modus_CompositeTP_SDE_struct *part);
    void fillParamTextBaySDE(const CXmlElement &element, Modus_CompositeTP_SDE_struct *part);
    void fillConnectFrame(Modus_CompositeTP_SDE_struct *part);
    void fillNodesBaySDE(Modus_CompositeTP_SDE_struct *part);
    Modus_CompositeTP_LineStyle_struct *readLineStyle(
        const CXmlElement &element, const Modus_CompositeTP_SDE_struct *part) const;
    void fillSubstationAttributes(const CXmlElement &element);
    void fillSubstationObject(const CXmlElement &element);

    CXmlElement newPartObject(CXmlDocument &doc, Modus_CompositeTP_SDE_struct *part);
    CXmlElement newPropertyTech(CXmlDocument &doc, Modus_CompositeTP_SDE_struct *part);
    CXmlElement newPropertyView(CXmlDocument &doc, Modus_CompositeTP_SDE_struct *part);
    void appendPodpis(CXmlDocument &doc, CXmlElement object, Modus_CompositeTP_SDE_struct *part);
    void serializeSectionSwitch(CXmlDocument &doc, CXmlElement objectElement);
    void serializeBay(
        CXmlDocument &doc, CXmlElement objectElement, Modus_CompositeTP_Bay_struct *bay);
    void serializeBayDevices(
        CXmlDocument &doc, CXmlElement bayElement, Modus_CompositeTP_Bay_struct *bay);
    void serializeDeadJoint(
        CXmlDocument &doc, CXmlElement bayElement, Modus_CompositeTP_Bay_struct *bay);
    void serializeBusBar(CXmlDocument &doc, CXmlElement objectElement,
        Modus_CompositeTP_BusBar_struct *busBar, int number);
    void serializeBusBarPiece(CXmlDocument &doc, CXmlElement busBarElement,
        Modus_CompositeTP_SDE_struct *part, int number, bool isBus);
};

#endif // CCONVERTCOMPOSITETP_H
