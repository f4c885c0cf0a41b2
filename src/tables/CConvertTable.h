#ifndef CCONVERTTABLE_H
#define CCONVERTTABLE_H

#include <QDomDocument>
#include <QDomElement>

class CConvertType;
class CSchModusConverter;

// Table objects of a scheme, written after all other objects.
class CConvertTable
{
public:
    explicit CConvertTable(CSchModusConverter *converter);
    ~CConvertTable();

    void fill(QDomElement tableElement, CConvertType *type);
    void serialize(QDomDocument doc, QDomElement schemeElement);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertTable(const CConvertTable &) = delete;
    CConvertTable &operator=(const CConvertTable &) = delete;
};

#endif // CCONVERTTABLE_H
