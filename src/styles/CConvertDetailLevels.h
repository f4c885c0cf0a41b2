#ifndef CCONVERTDETAILLEVELS_H
#define CCONVERTDETAILLEVELS_H

#include <QDomDocument>
#include <QDomElement>

// Detail levels of a scheme.
class CConvertDetailLevels
{
public:
    CConvertDetailLevels();
    ~CConvertDetailLevels();

    void fill(QDomDocument doc);
    void serialize(QDomDocument doc, QDomElement section);
    void clear();

    CConvertDetailLevels(const CConvertDetailLevels &) = delete;
    CConvertDetailLevels &operator=(const CConvertDetailLevels &) = delete;
};

#endif // CCONVERTDETAILLEVELS_H
