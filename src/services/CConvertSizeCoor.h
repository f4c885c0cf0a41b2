#ifndef CCONVERTSIZECOOR_H
#define CCONVERTSIZECOOR_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Geometry of one object: its frame or point list in Modus units, written in output units.
class CConvertSizeCoor
{
public:
    CConvertSizeCoor(CSchModusConverter *converter, CConvertSDE *sde, CConvertType *type);
    ~CConvertSizeCoor();

    void fillSizeCoor_All(const QDomElement &element);
    void serializeSizeCoor(QDomElement objectElement);
    void serializePointsToLine(QDomElement objectElement);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertSDE *sde = nullptr;
    CConvertType *type = nullptr;

    CConvertSizeCoor(const CConvertSizeCoor &) = delete;
    CConvertSizeCoor &operator=(const CConvertSizeCoor &) = delete;
};

#endif // CCONVERTSIZECOOR_H
