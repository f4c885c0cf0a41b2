#include "CConvertSdeCustomValue.h"

CConvertSdeCustomValue::CConvertSdeCustomValue(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertSdeCustomValue::~CConvertSdeCustomValue() = default;

void CConvertSdeCustomValue::fill(QDomElement objectElement)
{
    Q_UNUSED(objectElement);
}

void CConvertSdeCustomValue::serializeCustomValueTags(QDomDocument doc, QDomElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertSdeCustomValue::clear()
{
}
