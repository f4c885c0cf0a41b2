#ifndef CCONVERTKASTYLES_H
#define CCONVERTKASTYLES_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// The drawing settings of one switching-device state ("On" or "Off") of one
// object.
struct Modus_KAStyles_struct
{
    QString tag;
    QString name;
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

// Switching-device states of one object, read from its "KAStyles" child:
// at most one "On" and one "Off" record, "On" first.
class CConvertKAStyles
{
public:
    explicit CConvertKAStyles(CConvertContext *context);
    ~CConvertKAStyles();

    void fill(CXmlElement kaStylesElement);
    void fillOne(CXmlElement stateElement, QString tag);
    void serialize(CXmlDocument &doc, CXmlElement objectElement);
    void clear();

    int count = 0;
    QVector<Modus_KAStyles_struct *> kaStates; // owned
    CConvertContext *context = nullptr;

    CConvertKAStyles(const CConvertKAStyles &) = delete;
    CConvertKAStyles &operator=(const CConvertKAStyles &) = delete;

private:
};

#endif // CCONVERTKASTYLES_H
