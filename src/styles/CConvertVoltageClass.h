#ifndef CCONVERTVOLTAGECLASS_H
#define CCONVERTVOLTAGECLASS_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One voltage class: a named colour of the group "voltage-class".
struct Modus_Voltage_Class_struct
{
    QString name;
    QString value;
};

// Voltage classes of a scheme or style file: the "Color" entries whose
// translated parent is "voltage-class".
class CConvertVoltageClass
{
public:
    explicit CConvertVoltageClass(CConvertContext *context);
    ~CConvertVoltageClass();

    void fill(const CXmlDocument &doc, int mode);
    void serialize(CXmlDocument &doc, CXmlElement section);
    void clear();

    int count = 0;
    QVector<Modus_Voltage_Class_struct *> voltageClasses; // owned
    CConvertContext *context = nullptr;

    CConvertVoltageClass(const CConvertVoltageClass &) = delete;
    CConvertVoltageClass &operator=(const CConvertVoltageClass &) = delete;

private:
};

#endif // CCONVERTVOLTAGECLASS_H
