#ifndef CCONVERTCONTAINER_H
#define CCONVERTCONTAINER_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Nested scheme of a container object, written flattened into its container.
class CConvertContainer
{
public:
    CConvertContainer(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertContainer();

    void fill(QDomElement sde);
    void fill323(QDomElement sde);
    void serialize(QDomDocument doc, QDomElement element);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertContainer(const CConvertContainer &) = delete;
    CConvertContainer &operator=(const CConvertContainer &) = delete;
};

#endif // CCONVERTCONTAINER_H
