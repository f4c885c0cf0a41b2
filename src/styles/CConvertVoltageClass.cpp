/*
 * Collects the voltage colours from a document's colour list and writes them out again as Voltage
 * elements. A call to fill first drops the earlier records, then keeps the entries that pass the
 * parent check; serialize writes them in the order they were read. Both work on the shared list of
 * heap records, which clear and the destructor delete.
 */
#include "CConvertVoltageClass.h"

#include "CConvertContext.h"
#include "CConvertUtils.h"

CConvertVoltageClass::CConvertVoltageClass(CConvertContext *context) : context(context) { }

CConvertVoltageClass::~CConvertVoltageClass()
{
    clear();
}

void CConvertVoltageClass::fill(const CXmlDocument &doc, int mode)
{
    clear();
    const CXmlElement colors
        = CConvertUtils::styleRoot(doc, mode).firstChildElement(QStringLiteral("Colors"));
    for (CXmlElement color = colors.firstChildElement(QStringLiteral("Color")); !color.isNull();
         color = color.nextSiblingElement(QStringLiteral("Color"))) {
        // The parent is compared after translation, so the source may hold any wording that
        // translateText turns into "voltage-class".
        if (CConvertContext::translateText(context, color.attribute(QStringLiteral("parentName")))
            != QLatin1String("voltage-class"))
            continue;
        auto *record = new Modus_Voltage_Class_struct;
        record->name
            = CConvertContext::translateText(context, color.attribute(QStringLiteral("name")));
        record->value = CConvertContext::colourOf(context, color, QStringLiteral("value"));
        voltageClasses.append(record);
    }
    // The counter is a separate field, so it has to follow the list here and in clear().
    count = voltageClasses.size();
}

void CConvertVoltageClass::serialize(CXmlDocument &doc, CXmlElement section)
{
    for (const Modus_Voltage_Class_struct *record : qAsConst(voltageClasses)) {
        CXmlElement voltage = doc.createElement(QStringLiteral("Voltage"));
        voltage.setAttribute(QStringLiteral("name"), record->name);
        voltage.setAttribute(QStringLiteral("value"), record->value);
        section.appendChild(voltage);
    }
}

void CConvertVoltageClass::clear()
{
    qDeleteAll(voltageClasses);
    voltageClasses.clear();
    count = 0;
}
