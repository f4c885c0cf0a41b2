/*
 * Stores the three pointers it is constructed with, while fill, serialize and clear leave both the
 * object and their arguments unchanged.
 */
#include "CConvertTech.h"

CConvertTech::CConvertTech(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertTech::~CConvertTech() = default;

void CConvertTech::fill(QDomElement objectElement, QDomElement techElement)
{
    Q_UNUSED(objectElement);
    Q_UNUSED(techElement);
}

void CConvertTech::serialize(QDomDocument doc, QDomElement element)
{
    Q_UNUSED(doc);
    Q_UNUSED(element);
}

void CConvertTech::clear()
{
}
