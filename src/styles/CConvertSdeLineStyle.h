/*
 * Declares the per-object line style class, whose methods take Qt DOM types rather than the CXml
 * ones.
 */
#ifndef CCONVERTSDELINESTYLE_H
#define CCONVERTSDELINESTYLE_H

#include <QDomDocument>
#include <QDomElement>

// Forward declarations are enough because the class only stores pointers to these types.
class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Line styles of one object.
class CConvertSdeLineStyle
{
public:
    CConvertSdeLineStyle(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertSdeLineStyle();

    void fill(QDomElement object);
    void serializeLineStyleTags(QDomDocument doc, QDomElement objectElement);
    void serializePropertyView(QDomElement propertyView);
    void clear();

    // Not owned: the defaulted destructor leaves all three objects alone.
    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertSdeLineStyle(const CConvertSdeLineStyle &) = delete;
    CConvertSdeLineStyle &operator=(const CConvertSdeLineStyle &) = delete;
};

#endif // CCONVERTSDELINESTYLE_H
