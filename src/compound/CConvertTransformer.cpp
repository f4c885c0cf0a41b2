#include "CConvertTransformer.h"

CConvertTransformer::CConvertTransformer(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertTransformer::~CConvertTransformer() = default;

void CConvertTransformer::fillAllAttributes(QDomElement sde)
{
    Q_UNUSED(sde);
}

void CConvertTransformer::clear()
{
}
