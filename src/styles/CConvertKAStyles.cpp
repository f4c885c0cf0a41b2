#include "CConvertKAStyles.h"

CConvertKAStyles::CConvertKAStyles(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertKAStyles::~CConvertKAStyles() = default;

void CConvertKAStyles::fill(QDomElement kaStylesElement)
{
    Q_UNUSED(kaStylesElement);
}

void CConvertKAStyles::serialize(QDomDocument doc, QDomElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertKAStyles::clear()
{
}
