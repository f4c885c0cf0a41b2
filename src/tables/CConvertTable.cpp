#include "CConvertTable.h"

CConvertTable::CConvertTable(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertTable::~CConvertTable() = default;

void CConvertTable::fill(QDomElement tableElement, CConvertType *type)
{
    Q_UNUSED(tableElement);
    Q_UNUSED(type);
}

void CConvertTable::serialize(QDomDocument doc, QDomElement schemeElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(schemeElement);
}

void CConvertTable::clear()
{
}
