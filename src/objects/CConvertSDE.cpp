#include "CConvertSDE.h"

#include "CConvertComposite.h"
#include "CConvertCompositeTP.h"
#include "CConvertContainer.h"
#include "CConvertKAStyles.h"
#include "CConvertObjectLink.h"
#include "CConvertParamText.h"
#include "CConvertSdeCustomValue.h"
#include "CConvertSdeLineStyle.h"
#include "CConvertTech.h"
#include "CConvertTerminal.h"
#include "CConvertTransformer.h"
#include "CConvertType.h"

namespace {

// Owners clear a part before deleting it; the pointer is reset so that the
// object never refers to a released part.
template <typename Part>
void releasePart(Part *&part)
{
    if (!part)
        return;
    part->clear();
    delete part;
    part = nullptr;
}

} // namespace

CConvertSDE::CConvertSDE(CSchModusConverter *converter, CConvertType *type)
    : geometry(converter, this, type)
    , converter(converter)
    , type(type)
{
    if (type)
        typeIndex = type->typeIndex;
}

CConvertSDE::~CConvertSDE()
{
    clear();
}

void CConvertSDE::readOneSDE(const QDomElement &sde)
{
    fillAttributes(sde);
}

void CConvertSDE::fillAttributes(const QDomElement &sde)
{
    id = sde.attribute(QStringLiteral("sTag"));
    tagNumber = id.isEmpty() ? -1 : id.toInt();
    tag = sde.attribute(QStringLiteral("tag"));
    inText = sde.attribute(QStringLiteral("inText"));
}

QString CConvertSDE::getStringNodesFromArray() const
{
    QString text;
    for (int i = 0; i < nodeCount && i < maxNodes; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::number(nodes[i]);
    }
    return text;
}

void CConvertSDE::serializeIdentity(QDomElement objectElement)
{
    objectElement.setAttribute(QStringLiteral("id"), id);
    objectElement.setAttribute(QStringLiteral("lib-element"), type ? type->elementName : QString());
    objectElement.setAttribute(QStringLiteral("lib-item-class"), type ? type->objectClass : QString());
    if (!nodesText.isEmpty())
        objectElement.setAttribute(QStringLiteral("nodes"), getStringNodesFromArray());
}

void CConvertSDE::serializeOneObject(QDomDocument doc, QDomElement objectElement)
{
    serializeIdentity(objectElement);
    serializeAllProperties(doc, objectElement);
}

void CConvertSDE::serializeOneConductor(QDomDocument doc, QDomElement objectElement)
{
    serializeIdentity(objectElement);
    serializeAllProperties(doc, objectElement);
}

void CConvertSDE::serializeOneBusObject(QDomDocument doc, QDomElement objectElement)
{
    serializeIdentity(objectElement);
    serializeAllProperties(doc, objectElement);
}

void CConvertSDE::serializeAllProperties(QDomDocument doc, QDomElement objectElement)
{
    objectElement.appendChild(doc.createElement(QStringLiteral("Property_View")));
}

void CConvertSDE::clear()
{
    geometry.clear();
    releasePart(transformer);
    releasePart(objectLink);
    releasePart(composite);
    releasePart(compositeTP);
    releasePart(tech);
    releasePart(tech2);
    releasePart(paramText);
    releasePart(lineStyle);
    releasePart(customValue);
    releasePart(container);
    releasePart(kaStyles);
    releasePart(terminal);
}
