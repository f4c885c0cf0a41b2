#include "CConvertCompositeTP.h"

CConvertCompositeTP::CConvertCompositeTP(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertCompositeTP::~CConvertCompositeTP() = default;

void CConvertCompositeTP::fill(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertCompositeTP::serializeCompositeTP(QDomDocument doc, QDomElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertCompositeTP::serializePropertyView(QDomElement propertyView)
{
    Q_UNUSED(propertyView);
}

int CConvertCompositeTP::flatNodes(int maxNode)
{
    Q_UNUSED(maxNode);
    return maxNode;
}

int CConvertCompositeTP::addNodes(int maxNode)
{
    Q_UNUSED(maxNode);
    return maxNode;
}

void CConvertCompositeTP::clear()
{
}
