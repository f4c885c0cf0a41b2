#ifndef CCONVERTLINESTYLE_H
#define CCONVERTLINESTYLE_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Table of line styles with one level of inheritance.
class CConvertLineStyle
{
public:
    explicit CConvertLineStyle(CSchModusConverter *converter);
    ~CConvertLineStyle();

    void fill(QDomDocument doc, int mode);
    void serialize(QDomDocument doc, QDomElement section);
    void clear();

    CSchModusConverter *converter = nullptr;
    int count = 0;

    CConvertLineStyle(const CConvertLineStyle &) = delete;
    CConvertLineStyle &operator=(const CConvertLineStyle &) = delete;
};

#endif // CCONVERTLINESTYLE_H
