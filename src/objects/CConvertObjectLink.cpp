#include "CConvertObjectLink.h"

CConvertObjectLink::CConvertObjectLink(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertObjectLink::~CConvertObjectLink() = default;

void CConvertObjectLink::fillAllAttributes(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertObjectLink::serializeTech(QDomElement techElement)
{
    Q_UNUSED(techElement);
}

void CConvertObjectLink::clear()
{
}
