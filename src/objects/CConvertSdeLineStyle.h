#ifndef CCONVERTSDELINESTYLE_H
#define CCONVERTSDELINESTYLE_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// One line style given inside one Modus object.
struct Modus_SDE_Line_Style_struct
{
    QString name;
    QString color;
    QString style;
    QString width;
    QString fRadius;
    QString type;
};

// Line styles of one object. Lines and buses (types 21 to 24) and type 28
// write them as "LineStyle" children of the object element; every type but
// 21 to 24 writes its first style as attributes of "Property_View".
class CConvertSdeLineStyle
{
public:
    CConvertSdeLineStyle(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertSdeLineStyle();

    void fill(CXmlElement object);
    void serializeLineStyleTags(CXmlDocument &doc, CXmlElement objectElement);
    void serializePropertyView(CXmlElement propertyView);
    void clear();

    int count = 0;
    QVector<Modus_SDE_Line_Style_struct *> lineStyles; // owned
    CConvertContext *context = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertSdeLineStyle(const CConvertSdeLineStyle &) = delete;
    CConvertSdeLineStyle &operator=(const CConvertSdeLineStyle &) = delete;

private:
    int modusTypeIndex() const;
};

#endif // CCONVERTSDELINESTYLE_H
