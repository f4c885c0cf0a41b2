#ifndef CCONVERTKASTYLES_H
#define CCONVERTKASTYLES_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Switching-device states of one object.
class CConvertKAStyles
{
public:
    explicit CConvertKAStyles(CSchModusConverter *converter);
    ~CConvertKAStyles();

    void fill(QDomElement kaStylesElement);
    void serialize(QDomDocument doc, QDomElement objectElement);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertKAStyles(const CConvertKAStyles &) = delete;
    CConvertKAStyles &operator=(const CConvertKAStyles &) = delete;
};

#endif // CCONVERTKASTYLES_H
