/*
 * Declares a class that ties a converter, an object type and an SDE object together for one set of
 * fill, serialize and clear calls.
 */
#ifndef CCONVERTTECH_H
#define CCONVERTTECH_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Technological data of one object: dispatch names, states, voltages and measured values.
class CConvertTech
{
public:
    CConvertTech(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertTech();

    void fill(QDomElement objectElement, QDomElement techElement);
    void serialize(QDomDocument doc, QDomElement element);
    void clear();

    // The destructor deletes none of these three, so they must be kept alive elsewhere for as long
    // as they are used through here.
    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertTech(const CConvertTech &) = delete;
    CConvertTech &operator=(const CConvertTech &) = delete;
};

#endif // CCONVERTTECH_H
