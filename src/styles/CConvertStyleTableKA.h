#ifndef CCONVERTSTYLETABLEKA_H
#define CCONVERTSTYLETABLEKA_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One named switching-device style. "heigthCross" and "diametr" are spelled
// as in both file formats.
struct Modus_Style_TableKA_struct
{
    QString name;
    QString parentName;
    QString state;
    QString mask;
    QString cross;
    QString colorCross;
    QString widthCross;
    QString heigthCross;
    QString widthFrame;
    QString colorFrame;
    QString colorFill;
    QString diametr;
    QString size;
};

// Switching-device style table. The state a style draws ("on", "off",
// "onTemp", "offTemp", "undef" or "main") follows from its name.
class CConvertStyleTableKA
{
public:
    explicit CConvertStyleTableKA(CConvertContext *context);
    ~CConvertStyleTableKA();

    void fill(const CXmlDocument &doc, int mode);
    void serialize(CXmlDocument &doc, CXmlElement section);
    QString calcState(QString name);
    void clear();

    int count = 0;
    QVector<Modus_Style_TableKA_struct *> kaStyles; // owned
    CConvertContext *context = nullptr;

    CConvertStyleTableKA(const CConvertStyleTableKA &) = delete;
    CConvertStyleTableKA &operator=(const CConvertStyleTableKA &) = delete;

private:
    enum class Conversion { Translated, Colour, Unchanged };

    Modus_Style_TableKA_struct *readStyle(const CXmlElement &ka);
    QString readValue(const CXmlElement &ka, const QString &attribute, Conversion conversion) const;
};

#endif // CCONVERTSTYLETABLEKA_H
