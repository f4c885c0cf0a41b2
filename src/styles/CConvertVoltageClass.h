#ifndef CCONVERTVOLTAGECLASS_H
#define CCONVERTVOLTAGECLASS_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Voltage classes of a scheme or style file.
class CConvertVoltageClass
{
public:
    explicit CConvertVoltageClass(CSchModusConverter *converter);
    ~CConvertVoltageClass();

    void fill(QDomDocument doc, int mode);
    void serialize(QDomDocument doc, QDomElement section);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertVoltageClass(const CConvertVoltageClass &) = delete;
    CConvertVoltageClass &operator=(const CConvertVoltageClass &) = delete;
};

#endif // CCONVERTVOLTAGECLASS_H
