#ifndef CCONVERTUTILS_H
#define CCONVERTUTILS_H

#include <QDomElement>
#include <QString>

class CSchModusConverter;

// Small conversions shared by every reader and writer: Modus colours into
// the output colour notation, scale steps, text orientations, font styles.
class CConvertUtils
{
public:
    explicit CConvertUtils(CSchModusConverter *converter);
    ~CConvertUtils();

    QString getColorFromAttr(const QDomElement &element, const QString &attributeName);
    QString convertDollarColor(const QString &text);
    float getSizeFromScale(float size, int scale);
    int getRotation(const QString &orientation, int angle);
    void setFontStyleAttributes(QDomElement element, const QString &style);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertUtils(const CConvertUtils &) = delete;
    CConvertUtils &operator=(const CConvertUtils &) = delete;
};

#endif // CCONVERTUTILS_H
