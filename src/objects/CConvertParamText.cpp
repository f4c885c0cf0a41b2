#include "CConvertParamText.h"

CConvertParamText::CConvertParamText(CSchModusConverter *converter, CConvertSDE *sde)
    : converter(converter), sde(sde)
{
}

CConvertParamText::~CConvertParamText() = default;

void CConvertParamText::fill(QDomElement paramText)
{
    Q_UNUSED(paramText);
}

void CConvertParamText::serialize(QDomElement podpis)
{
    Q_UNUSED(podpis);
}

void CConvertParamText::clear()
{
}
