#ifndef CCONVERTSDE_H
#define CCONVERTSDE_H

#include "CConvertSizeCoor.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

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
class CSchModusConverter;

// One object of a scheme: one Modus "SDE" element inside a "Type" element.
// Holds the object's attributes, with its type's attributes as defaults, and
// owns its per-object blocks and at most one compound part.
class CConvertSDE
{
public:
    static constexpr int maxNodes = 40;

    CConvertSDE(CSchModusConverter *converter, CConvertType *type);
    ~CConvertSDE();

    void readOneSDE(const QDomElement &sde);
    void fillAttributes(const QDomElement &sde);

    void serializeOneObject(QDomDocument doc, QDomElement objectElement);
    void serializeOneConductor(QDomDocument doc, QDomElement objectElement);
    void serializeOneBusObject(QDomDocument doc, QDomElement objectElement);
    void serializeAllProperties(QDomDocument doc, QDomElement objectElement);
    QString getStringNodesFromArray() const;

    void clear();

    // Identity and placement.
    int typeIndex = 0;
    int page = 0;
    QString linkTarget;
    QString id;
    int tagNumber = -1;
    QString tag;
    QString inText;
    bool attachedToBus = false;

    // Electrical nodes.
    QString nodesText;
    int nodeCount = 0;
    int nodes[maxNodes] = {};

    // Owned parts; null when absent.
    CConvertSizeCoor geometry;
    CConvertTech *tech = nullptr;
    CConvertTech *tech2 = nullptr;
    CConvertSdeLineStyle *lineStyle = nullptr;
    CConvertSdeCustomValue *customValue = nullptr;
    CConvertParamText *paramText = nullptr;
    CConvertKAStyles *kaStyles = nullptr;
    CConvertTerminal *terminal = nullptr;
    CConvertTransformer *transformer = nullptr;
    CConvertObjectLink *objectLink = nullptr;
    CConvertComposite *composite = nullptr;
    CConvertCompositeTP *compositeTP = nullptr;
    CConvertContainer *container = nullptr;

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;

    CConvertSDE(const CConvertSDE &) = delete;
    CConvertSDE &operator=(const CConvertSDE &) = delete;

private:
    void serializeIdentity(QDomElement objectElement);
};

#endif // CCONVERTSDE_H
