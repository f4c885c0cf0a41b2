#include "CConvertLineStyle.h"

CConvertLineStyle::CConvertLineStyle(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertLineStyle::~CConvertLineStyle() = default;

void CConvertLineStyle::fill(QDomDocument doc, int mode)
{
    Q_UNUSED(doc);
    Q_UNUSED(mode);
}

void CConvertLineStyle::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

void CConvertLineStyle::clear()
{
    count = 0;
}
