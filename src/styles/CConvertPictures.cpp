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

int CConvertPictures::getIndexFromFileName(const QString &fileName)
{
    Q_UNUSED(fileName);
    return -1;
}

void CConvertPictures::clear()
{
}
