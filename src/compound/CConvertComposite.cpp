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

void CConvertComposite::clear()
{
}
