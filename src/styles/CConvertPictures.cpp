#include "CConvertPictures.h"

CConvertPictures::CConvertPictures(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertPictures::~CConvertPictures() = default;

void CConvertPictures::fill(QDomDocument doc)
{
    Q_UNUSED(doc);
}

void CConvertPictures::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

void CConvertPictures::clear()
{
}
