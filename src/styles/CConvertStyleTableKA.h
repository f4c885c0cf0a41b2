#ifndef CCONVERTSTYLETABLEKA_H
#define CCONVERTSTYLETABLEKA_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Switching-device style table.
class CConvertStyleTableKA
{
public:
    explicit CConvertStyleTableKA(CSchModusConverter *converter);
    ~CConvertStyleTableKA();

    void fill(QDomDocument doc, int mode);
    void serialize(QDomDocument doc, QDomElement section);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertStyleTableKA(const CConvertStyleTableKA &) = delete;
    CConvertStyleTableKA &operator=(const CConvertStyleTableKA &) = delete;
};

#endif // CCONVERTSTYLETABLEKA_H
