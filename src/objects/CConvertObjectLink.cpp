/*
 * Reads a link object's attributes from its XML element and later writes the non-empty ones to the
 * technical properties. Reading fills this object and also changes the scheme object behind it,
 * whose colour and closed state are taken from the link. The fill methods must run before
 * serializeTech, which only copies the stored fields.
 */
#include "CConvertObjectLink.h"

#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertUtils.h"

CConvertObjectLink::CConvertObjectLink(
    CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : type(type), sde(sde), context(context)
{ }

CConvertObjectLink::~CConvertObjectLink()
{
    clear();
}

void CConvertObjectLink::clear() { }

void CConvertObjectLink::fillAllAttributes(CXmlElement element)
{
    // Without a scheme object nothing is read, not even the link's own fields.
    if (!sde)
        return;
    // Custom values, start links and switching-device styles are not read
    // for link objects.
    sde->fillAttributes(element);
    // Runs after fillAttributes, so the colour and closed state set here replace whatever that
    // call stored in them.
    fillObjectLink(element);
    sde->fillTech(element);
    sde->fillParamText(element);
    sde->fillLineStyle(element);
}

void CConvertObjectLink::fillObjectLink(CXmlElement element)
{
    lineTyp = element.attribute(QStringLiteral("lineTyp"));

    loadSourceType = element.attribute(QStringLiteral("loadSourceType"));
    // After this the load source type is never empty, so an element without one is still written
    // with "undef".
    if (loadSourceType.isEmpty())
        loadSourceType = QStringLiteral("undef");

    fillColor = element.attribute(QStringLiteral("fillColor"));
    // With no context the colour keeps the text of the input.
    if (!fillColor.isEmpty() && context)
        fillColor = context->getTranslate(fillColor);

    const CXmlElement substation = element.firstChildElement(QStringLiteral("Substation"));
    substationClassName = substation.attribute(QStringLiteral("className"));
    substationObjectType = substation.attribute(QStringLiteral("objectType"));

    // The link's own fields are already filled here; only the values passed to the scheme object
    // need one.
    if (!sde)
        return;
    // The link is drawn in its fill colour, also when it has none.
    sde->color = fillColor;
    sde->closed = element.attribute(QStringLiteral("closed"));
}

void CConvertObjectLink::serializeTech(CXmlElement techElement)
{
    CConvertUtils::setIfNotEmpty(techElement, QStringLiteral("lineTyp"), lineTyp);
    CConvertUtils::setIfNotEmpty(techElement, QStringLiteral("loadSourceType"), loadSourceType);
    CConvertUtils::setIfNotEmpty(techElement, QStringLiteral("fillColor"), fillColor);
    CConvertUtils::setIfNotEmpty(
        techElement, QStringLiteral("substationObjectType"), substationObjectType);
    CConvertUtils::setIfNotEmpty(
        techElement, QStringLiteral("substationClassName"), substationClassName);
}
