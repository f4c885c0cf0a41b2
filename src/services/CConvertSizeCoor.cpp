/*
 * Holds the three pointers given at construction without owning them: the destructor deletes none,
 * and the methods leave these pointers and the passed element unchanged.
 */
#include "CConvertSizeCoor.h"

CConvertSizeCoor::CConvertSizeCoor(CSchModusConverter *converter, CConvertSDE *sde, CConvertType *type)
    : converter(converter), sde(sde), type(type)
{
}

CConvertSizeCoor::~CConvertSizeCoor() = default;

void CConvertSizeCoor::fillSizeCoor_All(const QDomElement &element)
{
    Q_UNUSED(element);
}

void CConvertSizeCoor::serializeSizeCoor(QDomElement objectElement)
{
    Q_UNUSED(objectElement);
}

void CConvertSizeCoor::serializePointsToLine(QDomElement objectElement)
{
    Q_UNUSED(objectElement);
}

void CConvertSizeCoor::clear()
{
}
