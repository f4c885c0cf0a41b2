#include "CConvertDetailLevels.h"

CConvertDetailLevels::CConvertDetailLevels()
{
}

CConvertDetailLevels::~CConvertDetailLevels() = default;

void CConvertDetailLevels::fill(QDomDocument doc)
{
    Q_UNUSED(doc);
}

void CConvertDetailLevels::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

void CConvertDetailLevels::clear()
{
}
