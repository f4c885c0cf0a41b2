#ifndef CCONVERTCOLORSTYLE_H
#define CCONVERTCOLORSTYLE_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Named colour styles of a scheme or style file.
class CConvertColorStyle
{
public:
    explicit CConvertColorStyle(CSchModusConverter *converter);
    ~CConvertColorStyle();

    void fill(QDomDocument doc, int mode);
    void serialize(QDomDocument doc, QDomElement section);
    QString getColorFromName(const QString &name);
    QString getColorString(const QString &name, const QString &parentName);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertColorStyle(const CConvertColorStyle &) = delete;
    CConvertColorStyle &operator=(const CConvertColorStyle &) = delete;
};

#endif // CCONVERTCOLORSTYLE_H
