#include "CConvertStyleTableKA.h"

CConvertStyleTableKA::CConvertStyleTableKA(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertStyleTableKA::~CConvertStyleTableKA() = default;

void CConvertStyleTableKA::fill(QDomDocument doc, int mode)
{
    Q_UNUSED(doc);
    Q_UNUSED(mode);
}

void CConvertStyleTableKA::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

void CConvertStyleTableKA::clear()
{
}
