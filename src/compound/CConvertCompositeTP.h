#ifndef CCONVERTCOMPOSITETP_H
#define CCONVERTCOMPOSITETP_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Substation composite: section switch, bays, bus bars and their parts.
class CConvertCompositeTP
{
public:
    CConvertCompositeTP(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertCompositeTP();

    void fill(QDomElement sde);
    void serializeCompositeTP(QDomDocument doc, QDomElement objectElement);
    void serializePropertyView(QDomElement propertyView);
    int flatNodes(int maxNode);
    int addNodes(int maxNode);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertCompositeTP(const CConvertCompositeTP &) = delete;
    CConvertCompositeTP &operator=(const CConvertCompositeTP &) = delete;
};

#endif // CCONVERTCOMPOSITETP_H
