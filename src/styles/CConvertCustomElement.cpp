#include "CConvertCustomElement.h"

CConvertCustomElement::CConvertCustomElement(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertCustomElement::~CConvertCustomElement() = default;

void CConvertCustomElement::fill(QDomDocument doc)
{
    Q_UNUSED(doc);
}

void CConvertCustomElement::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

void CConvertCustomElement::clear()
{
}
