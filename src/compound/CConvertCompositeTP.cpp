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

void CConvertCompositeTP::clear()
{
}
