/*
 * Checks that the voltage classes are picked out of a document's "Colors" list by their parent
 * name, translated where the catalogue has a word for them, and written as "Voltage" elements.
 * Each test gives fill() a parsed document and a mode, which decides where the list is looked for,
 * then checks the count or the output of serialize() as text.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertVoltageClass.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
    <Translate word="VC" keyword="voltage-class"/>
    <Translate word="Klasse 110" keyword="110 kV"/>
    <Translate word="Rot" keyword="red"/>
</SchemeElementLibrary>
)xml";

// Each element shows as tag:name=value:count, where the closing attribute count would expose
// anything written besides name and value.
QStringList written(CConvertVoltageClass &classes)
{
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("VoltageClass"));
    classes.serialize(out, section);
    QStringList result;
    for (CXmlElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        result << QStringLiteral("%1:%2=%3:%4")
                      .arg(e.tagName(), e.attribute(QStringLiteral("name")),
                          e.attribute(QStringLiteral("value")))
                      .arg(e.attributeCount());
    }
    return result;
}

// Only 110 and 35 qualify, because the parent name must be exactly "voltage-class": the capitals
// in the entry for 220 rule it out, as does the missing parent of the last one.
const char colours[] = "<Colors>"
                       "<Color name=\"110\" parentName=\"voltage-class\" value=\"255\"/>"
                       "<Color name=\"Link\" parentName=\"LINK_TYPE\" value=\"65280\"/>"
                       "<Color name=\"220\" parentName=\"Voltage-Class\" value=\"1\"/>"
                       "<Color name=\"35\" parentName=\"voltage-class\" value=\"$FF8000\"/>"
                       "<Color name=\"none\" value=\"2\"/>"
                       "</Colors>";

} // namespace

class tst_CConvertVoltageClass : public QObject
{
    Q_OBJECT

private:
    // Only translatedParentAndName() uses the folder, and it checks the folder's validity itself.
    QTemporaryDir dir;

private slots:
    void roots_data();
    void roots();
    void translatedParentAndName();
    void refillAndClear();
};

void tst_CConvertVoltageClass::roots_data()
{
    // 255 has red in its lowest byte and gives rgb(255,0,0); the pairs of $FF8000 run blue, green,
    // red and are reversed to #0080FF.
    const QStringList subset {"Voltage:110=rgb(255,0,0):2", "Voltage:35=#0080FF:2"};
    ModusTest::addStyleSectionRows("expected", QLatin1String(colours), subset, QStringList());
    // Mode 0 is expected to find the list under "Styles", just as mode 1 does.
    QTest::newRow("other mode reads Styles")
        << ModusTest::schemeWithStyles(QLatin1String(colours)) << 0 << subset;
    QTest::newRow("no Colors") << "<SDEDocument><Styles/></SDEDocument>" << 1 << QStringList();
}

void tst_CConvertVoltageClass::roots()
{
    QFETCH(QString, xml);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);

    CSchModusConverter converter;
    converter.voltageClass->fill(ModusTest::parsed(xml), mode);
    QCOMPARE(converter.voltageClass->count, expected.size());
    QCOMPARE(written(*converter.voltageClass), expected);
}

void tst_CConvertVoltageClass::translatedParentAndName()
{
    CSchModusConverter converter;
    QVERIFY(dir.isValid());
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    // "VC" matches only after its translation to "voltage-class", so the filter must work on the
    // translated parent name. The second colour shows that a mere beginning of that name is not
    // enough.
    converter.voltageClass->fill(ModusTest::parsed(QStringLiteral(
                                     "<SDEDocument><Colors>"
                                     "<Color name=\"Klasse 110\" parentName=\"VC\" value=\"Rot\"/>"
                                     "<Color name=\"x\" parentName=\"voltage\" value=\"1\"/>"
                                     "</Colors></SDEDocument>")),
        2);
    QCOMPARE(written(*converter.voltageClass), QStringList {"Voltage:110 kV=red:2"});
}

void tst_CConvertVoltageClass::refillAndClear()
{
    CSchModusConverter converter;
    const CXmlDocument &doc = ModusTest::parsed(ModusTest::styleFileWith(QLatin1String(colours)));
    converter.voltageClass->fill(doc, 2);
    // Two of the five colours qualify, so a fill() that appended would end with 4.
    converter.voltageClass->fill(doc, 2);
    QCOMPARE(converter.voltageClass->count, 2);
    converter.voltageClass->clear();
    converter.voltageClass->clear();
    QCOMPARE(converter.voltageClass->count, 0);
    QVERIFY(written(*converter.voltageClass).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CConvertVoltageClass)
#include "tst_CConvertVoltageClass.moc"
