#ifndef CCONVERTCOMPOSITE_H
#define CCONVERTCOMPOSITE_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Composite device with its components and wiring template.
class CConvertComposite
{
public:
    CConvertComposite(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertComposite();

    void fillAllAttributes(QDomElement sde);
    void fillSizeCoor(QDomElement sde);
    void serializeSizeCoor(QDomDocument doc, QDomElement objectElement);
    void serializeComposite(QDomDocument doc, QDomElement objectElement);
    void serializePropertyView(QDomElement propertyView);
    int addNodes(int maxNode);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertComposite(const CConvertComposite &) = delete;
    CConvertComposite &operator=(const CConvertComposite &) = delete;
};

#endif // CCONVERTCOMPOSITE_H
