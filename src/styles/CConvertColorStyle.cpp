#include "CConvertColorStyle.h"

CConvertColorStyle::CConvertColorStyle(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertColorStyle::~CConvertColorStyle() = default;

void CConvertColorStyle::fill(QDomDocument doc, int mode)
{
    Q_UNUSED(doc);
    Q_UNUSED(mode);
}

void CConvertColorStyle::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

QString CConvertColorStyle::getColorFromName(const QString &name)
{
    return name;
}

QString CConvertColorStyle::getColorString(const QString &name, const QString &parentName)
{
    Q_UNUSED(name);
    Q_UNUSED(parentName);
    return QString();
}

void CConvertColorStyle::clear()
{
}
