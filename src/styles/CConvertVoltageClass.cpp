#include "CConvertVoltageClass.h"

CConvertVoltageClass::CConvertVoltageClass(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertVoltageClass::~CConvertVoltageClass() = default;

void CConvertVoltageClass::fill(QDomDocument doc, int mode)
{
    Q_UNUSED(doc);
    Q_UNUSED(mode);
}

void CConvertVoltageClass::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

void CConvertVoltageClass::clear()
{
}
