#include "CConvertSivraXSDE.h"

CConvertSivraXSDE::CConvertSivraXSDE(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertSivraXSDE::~CConvertSivraXSDE() = default;

void CConvertSivraXSDE::clear()
{
}
