#include "CConvertSivraAddLinks.h"

CConvertSivraAddLinks::CConvertSivraAddLinks(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertSivraAddLinks::~CConvertSivraAddLinks() = default;

void CConvertSivraAddLinks::clear()
{
}
