#ifndef CCONVERTOBJECTLINK_H
#define CCONVERTOBJECTLINK_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Link object (Modus type 28): line type, load source, fill colour and substation data.
class CConvertObjectLink
{
public:
    CConvertObjectLink(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertObjectLink();

    void fillAllAttributes(QDomElement sde);
    void serializeTech(QDomElement techElement);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertObjectLink(const CConvertObjectLink &) = delete;
    CConvertObjectLink &operator=(const CConvertObjectLink &) = delete;
};

#endif // CCONVERTOBJECTLINK_H
