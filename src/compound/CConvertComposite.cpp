#include "CConvertComposite.h"

CConvertComposite::CConvertComposite(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertComposite::~CConvertComposite() = default;

void CConvertComposite::fillAllAttributes(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertComposite::fillSizeCoor(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertComposite::serializeSizeCoor(QDomDocument doc, QDomElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertComposite::serializeComposite(QDomDocument doc, QDomElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertComposite::serializePropertyView(QDomElement propertyView)
{
    Q_UNUSED(propertyView);
}

int CConvertComposite::addNodes(int maxNode)
{
    Q_UNUSED(maxNode);
    return maxNode;
}

void CConvertComposite::clear()
{
}
