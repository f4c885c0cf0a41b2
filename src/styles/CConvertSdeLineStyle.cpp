/*
 * Keeps the three pointers given to the constructor; the fill, serialize and clear methods have
 * empty effect and leave their arguments unchanged.
 */
#include "CConvertSdeLineStyle.h"

CConvertSdeLineStyle::CConvertSdeLineStyle(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

// Deletes none of the three objects, which must be released elsewhere.
CConvertSdeLineStyle::~CConvertSdeLineStyle() = default;

void CConvertSdeLineStyle::fill(QDomElement object)
{
    Q_UNUSED(object);
}

void CConvertSdeLineStyle::serializeLineStyleTags(QDomDocument doc, QDomElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertSdeLineStyle::serializePropertyView(QDomElement propertyView)
{
    Q_UNUSED(propertyView);
}

void CConvertSdeLineStyle::clear()
{
}
