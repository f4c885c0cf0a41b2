#include "CConvertContainer.h"

CConvertContainer::CConvertContainer(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertContainer::~CConvertContainer() = default;

void CConvertContainer::fill(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertContainer::fill323(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertContainer::serialize(QDomDocument doc, QDomElement element)
{
    Q_UNUSED(doc);
    Q_UNUSED(element);
}

void CConvertContainer::clear()
{
}
