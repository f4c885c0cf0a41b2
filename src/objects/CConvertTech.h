#ifndef CCONVERTTECH_H
#define CCONVERTTECH_H

#include <QString>

#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// Measured-value settings of a measurement display (type indexes 134, 135).
struct Modus_Tech134_struct
{
    QString flowDirection;
    QString minValue;
    QString maxValue;
    QString nominal;
    QString valUnits;
    QString drawValUnit;
    QString scaleText;
    QString formatVal;
    QString value;
    QString ustavki;
    QString ustavkiControl;
    QString accuracy;
    QString calculateColorPhon;
    QString bgColor;
    QString colorPhon;
    QString colorNumValue;
    QString colorValue;
    QString clrMaxAlarm;
    QString clrMaxAlarmText;
    QString clrMinAlarm;
    QString clrMinAlarmText;
    QString clrMaxUstavka;
    QString clrMaxUstavkaText;
    QString clrMinUstavka;
    QString clrMinUstavkaText;
    QString colorFlowDirection;
    QString colorBar;
    QString brushStyleBar;
    QString highlightZero;
    QString colorZeroText;
    QString colorZero;
    QString fontStyles;
    QString fontName;
};

// Technological data of one object ("Tech" or "Tech2" of its "SDE" element):
// dispatch names, switching state, voltage, run-time identifier and, for
// measurement displays, the measured-value settings. While reading, the
// block is bound to the equipment and link recorded for the object in the
// loaded XSDE index. Written as the attributes of "Property_Tech".
class CConvertTech
{
public:
    CConvertTech(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertTech();

    void fill(CXmlElement objectElement, CXmlElement techElement);
    void fillSubstationTP(CXmlElement techElement);
    void fill134(CXmlElement objectElement, CXmlElement techElement);
    QString convertUstavkiControl_134(QString text);
    void serialize(CXmlDocument &doc, CXmlElement element);
    void clear();

    QString className;
    QString dispName;
    QString closed;
    QString voltage;
    QString rtid;
    QString keyLink;
    QString dispNum;
    QString aliasName;
    QString wiklType;
    int sourceLine = 0; // line of the block's element in the input, 0 when unknown
    bool xsdeFound = false;
    int xsdeObjectIndex = -1;
    int xsdeTechIndex = -1;
    int xsdeMeasCount = 0;
    QString xsdeEquip;
    QString mark;
    bool xsdeLinkFound = false;
    QString xsdeResource;
    QString xsdeLinkType;
    QString fuseInstalled;
    Modus_Tech134_struct *measure = nullptr; // owned

    CConvertContext *context = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertTech(const CConvertTech &) = delete;
    CConvertTech &operator=(const CConvertTech &) = delete;

private:
    int typeIndex() const;
    int tagNumber() const;
    void reportError(const QString &message, int level);

    void fillClosed(const CXmlElement &objectElement, const CXmlElement &techElement);
    void fillPosition_175(const CXmlElement &techElement);
    void fillTexts(const CXmlElement &techElement);
    void fillVoltageTP(const CXmlElement &techElement);
    void fillDeviceType_385(const CXmlElement &techElement);
    void fillDeviceType_386(const CXmlElement &techElement);
    void fillMeasureTech_134(const CXmlElement &techElement);
    void fillMeasureObject_134(const CXmlElement &objectElement);
    void fillMeasureColours_134(const CXmlElement &objectElement) const;
    void fillMeasureStyle_134(const CXmlElement &objectElement) const;
    void fillXsde();

    void serializeMeasure(CXmlElement element);
    void serializeMeasureColours(CXmlElement element);
};

#endif // CCONVERTTECH_H
