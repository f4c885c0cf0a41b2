#ifndef CCONVERTSDE_H
#define CCONVERTSDE_H

#include "CConvertSdePart.h"
#include "CConvertSizeCoor.h"

#include <QString>

#include "CXmlDocument.h"

class CConvertComposite;
class CConvertCompositeTP;
class CConvertContainer;
class CConvertKAStyles;
class CConvertObjectLink;
class CConvertParamText;
class CConvertSdeCustomValue;
class CConvertSdeLineStyle;
class CConvertTech;
class CConvertTerminal;
class CConvertTransformer;
class CConvertType;
class CConvertContext;

// One object of a scheme: one Modus "SDE" element inside a "Type" element.
// Holds the object's attributes, with its type's attributes as defaults, and
// owns its per-object blocks and at most one compound part.
class CConvertSDE
{
public:
    static constexpr int maxNodes = 40;

    CConvertSDE(CConvertContext *context, CConvertType *type);
    ~CConvertSDE();

    void readOneSDE(const CXmlElement &sde);
    void fillAttributes(const CXmlElement &sde);
    void fillTech(const CXmlElement &sde);
    void fillLineStyle(const CXmlElement &sde);
    void fillCustomValue(const CXmlElement &sde);
    void fillParamText(const CXmlElement &sde);
    void fillKAStyles(const CXmlElement &sde);
    void fillStartLinks(const CXmlElement &sde);
    // Sets *target to the target of the last "StartLinks" child of type 9
    // named "Link" (after translation), empty when it names neither a page
    // nor an element; without such a child *target keeps its value.
    static void startLinkTarget(
        const CXmlElement &owner, CConvertContext *context, QString *target);

    void serializeOneObject(CXmlDocument &doc, CXmlElement objectElement);
    void serializeOneConductor(CXmlDocument &doc, CXmlElement objectElement);
    void serializeOneBusObject(CXmlDocument &doc, CXmlElement objectElement);
    void serializeAllProperties(CXmlDocument &doc, CXmlElement objectElement);
    void serializePropertyView(CXmlDocument &doc, CXmlElement propertyView);
    void serializeAirCableLine(CXmlDocument &doc, CXmlElement objectElement);
    void serializeBusLine(CXmlDocument &doc, CXmlElement objectElement);
    QString getStringNodesFromArray() const;

    void clear();

    // Identity and placement.
    int typeIndex = 0;
    int page = 0;
    int auditEntry = -1; // the run's audit entry, -1 for objects the run made
    QString linkTarget;
    QString id;
    int tagNumber = -1;
    bool attachedToBus = false;

    // View.
    QString customView;
    QString widthText;
    int lineWidth = 1;
    int scale = 0;
    QString detLev;
    QString layer;
    QString layerBg;
    QString orient;
    QString opacity;
    QString brushStyle;
    int angle = 0;
    int rotation = 0;
    int xMirror = 0;
    int busDirection = 0;
    QString distance;
    float boxWidth = 0;
    float boxHeight = 0;

    // Colours, in the output notation.
    QString color;
    QString bgColor;
    QString fontColor;
    QString colorKAStyles;

    // Read only for the type indexes that have them; the rest of them are in
    // typeTexts().
    QString closed;
    QString deviceType;

    // The texts only a few types read. They are held apart from the record,
    // which most objects then keep without them: an object has the block
    // once one of them was set to a non-empty text.
    struct TypeTexts
    {
        QString fNoDelimiter;
        QString inscrMode;
        QString alignVert;
        QString alignHor;
        QString cableMufta;
        QString fDoubleLine;
        QString fArrowType;
        QString doubleValue;
        QString orientationBar;
        QString arrowDouble;
        QString fileName;
        QString lineFillColor;
        QString trolleyState;
        QString phases;
        QString support;
        QString foots;
        QString styleTow;
        QString arrangement;
        QString colorOff;
        QString colorOn;
        QString colorText;
        QString colorTextOn;
        QString viewText;
        QString textOff;
        QString fontSize;
        QString fPosNames;
        QString fDrawPosNames;
        QString posFontScale;
        QString fSet;
        QString flagColor;
        QString posColor;
        QString fCurrentRuchka1;
        QString color0;
        QString color1;
        QString color2;
        QString color3;
        QString color4;
        QString colorText0;
        QString colorText1;
        QString colorText2;
        QString text0;
        QString text1;
        QString text2;
        QString abonent;
        QString colorAbonent;
    };
    // The object's texts of that kind; all empty for an object without them.
    const TypeTexts &typeTexts() const;
    // The block to write into, made when the object has none yet.
    TypeTexts &editTypeTexts();
    // Sets one of them; an empty text makes no block.
    void setTypeText(QString TypeTexts::*member, const QString &text);

    // Electrical nodes: up to maxNodes numbers, indexed like an array whose
    // entries start as 0. Most objects have one or two, which the record
    // holds; the numbers after them take a block made when one is set.
    class Nodes
    {
    public:
        Nodes() = default;
        ~Nodes() { delete[] further; }
        Nodes(const Nodes &) = delete;
        Nodes &operator=(const Nodes &) = delete;

        int operator[](int i) const
        {
            if (i < heldCount)
                return held[i];
            return further ? further[i - heldCount] : 0;
        }
        int &operator[](int i)
        {
            if (i < heldCount)
                return held[i];
            if (!further)
                further = new int[maxNodes - heldCount]();
            return further[i - heldCount];
        }

    private:
        static constexpr int heldCount = 2;
        int held[heldCount] = {};
        int *further = nullptr; // owned
    };
    // The node numbers read from "nodes" are in nodes; nodesText holds only
    // the text of a node number the converter sets itself (a merged point).
    QString nodesText;
    int nodeCount = 0;
    // Read only for the type indexes that have one (kept here, where the
    // record has room for it).
    int pictureIndex = -1;
    Nodes nodes;

    // Owned parts; null when absent.
    CConvertSizeCoor geometry;
    CConvertTech *tech = nullptr;
    CConvertTech *tech2 = nullptr;
    CConvertSdeLineStyle *lineStyle = nullptr;
    CConvertSdeCustomValue *customValue = nullptr;
    CConvertParamText *paramText = nullptr;
    CConvertKAStyles *kaStyles = nullptr;
    CConvertObjectLink *objectLink = nullptr;
    // The parts of the compound and connectivity layers, reached here only
    // through their CConvertSdePart hooks.
    CConvertSdePartPointer<CConvertTerminal> terminal;
    CConvertSdePartPointer<CConvertTransformer> transformer;
    CConvertSdePartPointer<CConvertComposite> composite;
    CConvertSdePartPointer<CConvertCompositeTP> compositeTP;
    CConvertSdePartPointer<CConvertContainer> container;

    CConvertContext *context = nullptr;
    CConvertType *type = nullptr;

    CConvertSDE(const CConvertSDE &) = delete;
    CConvertSDE &operator=(const CConvertSDE &) = delete;

private:
    TypeTexts *texts = nullptr; // owned; null until a text is set

    void fillType4Attributes(const CXmlElement &sde);
    void fillType8Attributes(const CXmlElement &sde);
    void fillCommonViewAttr(const CXmlElement &sde);
    void fillCommonColorAttr(const CXmlElement &sde);
    void fillDeviceTypeAttr(const CXmlElement &sde);
    void fillNodesAttr(const CXmlElement &sde);
    void fillTabloAttr(const CXmlElement &sde);
    void fillControlsAttr(const CXmlElement &sde);
    void fillLineArrowAttr(const CXmlElement &sde);
    void fill385Attr(const CXmlElement &sde);
    void applyFinalColourRules();
    QString colour(const CXmlElement &sde, const QString &attribute) const;
    QString colourOr(
        const CXmlElement &sde, const QString &attribute, const QString &fallback) const;

    void serializeIdentity(CXmlElement objectElement);
    void serializeDeviceView(CXmlElement propertyView);
    void serializeShapeView(CXmlElement propertyView);
    void serializeSignalView(CXmlElement propertyView);
};

#endif // CCONVERTSDE_H
