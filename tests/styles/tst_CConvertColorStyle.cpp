/*
 * Checks how colour entries of a style section are read, translated, looked up and written back.
 * The tests give a fresh CSchModusConverter a parsed XML text through colorStyle->fill(), then
 * compare the stored entries, the two look-ups or the output of serialize(). Where translation
 * matters, the catalogue has to be loaded before fill(), because names and values are expected to
 * be translated once they are stored. The order and duplicates of the shared colours fixture
 * decide which entry a look-up must return.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertColorStyle.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The last pair is keyed by the colour after its outer bytes are swapped: "$FF8000" in a style
// file becomes 0080FF, and only that form matches "orange".
const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
    <Translate word="Gruppe" keyword="LINK_TYPE"/>
    <Translate word="Kabel" keyword="Cable"/>
    <Translate word="Rot" keyword="red"/>
    <Translate word="0080FF" keyword="orange"/>
</SchemeElementLibrary>
)xml";

// Flattens the output to "tag:name/parentName=value:attributeCount" so that one list comparison
// covers content and order. The attribute count exposes an attribute that is missing or extra,
// which reading the three known ones would not.
QStringList written(CConvertColorStyle &styles)
{
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("ColorStyle"));
    styles.serialize(out, section);
    QStringList result;
    for (CXmlElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        result << QStringLiteral("%1:%2/%3=%4:%5")
                      .arg(e.tagName(), e.attribute(QStringLiteral("name")),
                          e.attribute(QStringLiteral("parentName")),
                          e.attribute(QStringLiteral("value")))
                      .arg(e.attributeCount());
    }
    return result;
}

// Decimal values hold red in the lowest byte: 255 is red, 65280 (0x00FF00) green and 16711680
// (0xFF0000) blue. "110" occurs under two parents, Link/LINK_TYPE occurs twice with different
// values, and the last entry has no attributes, so changing the order or a value here affects
// several tests.
const char colours[] = "<Colors>"
                       "<Color name=\"110\" parentName=\"voltage-class\" value=\"255\"/>"
                       "<Color name=\"Link\" parentName=\"LINK_TYPE\" value=\"65280\"/>"
                       "<Color name=\"110\" parentName=\"LINK_TYPE\" value=\"16711680\"/>"
                       "<Color name=\"Link\" parentName=\"LINK_TYPE\" value=\"1\"/>"
                       "<Color/>"
                       "</Colors>";

} // namespace

class tst_CConvertColorStyle : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that load a catalogue. QTemporaryDir creates the directory on
    // construction and removes it on destruction, so isValid() is checked before each use.
    QTemporaryDir dir;

private slots:
    void roots_data();
    void roots();
    void value_data();
    void value();
    void colorFromName_data();
    void colorFromName();
    void colorString_data();
    void colorString();
    void translatedNames();
    void clearEmptiesLookUps();
};

void tst_CConvertColorStyle::roots_data()
{
    ModusTest::addStyleSectionRows("count", QLatin1String(colours), 5, 0);
}

void tst_CConvertColorStyle::roots()
{
    QFETCH(QString, xml);
    QFETCH(int, mode);
    QFETCH(int, count);

    CSchModusConverter converter;
    converter.colorStyle->fill(ModusTest::parsed(xml), mode);
    QCOMPARE(converter.colorStyle->count, count);
    // Duplicates are kept and the order of the input is preserved. The entry without attributes
    // still comes out with three, all empty, hence "Color:/=:3".
    const QStringList expected = count == 0
        ? QStringList()
        : QStringList {"Color:110/voltage-class=rgb(255,0,0):3",
            "Color:Link/LINK_TYPE=rgb(0,255,0):3", "Color:110/LINK_TYPE=rgb(0,0,255):3",
            "Color:Link/LINK_TYPE=rgb(1,0,0):3", "Color:/=:3"};
    QCOMPARE(written(*converter.colorStyle), expected);
}

void tst_CConvertColorStyle::value_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number") << "255"
                            << "rgb(255,0,0)";
    // A negative number is not split into colour bytes but gives a keyword.
    QTest::newRow("negative") << "-1"
                              << "transparent";
    QTest::newRow("name translated") << "Rot"
                                     << "red";
    // The hashes are taken out, the rest is translated, and one hash is put back in front: "#Rot"
    // becomes "Rot", then "red", then "#red". The next two rows show that the position and number
    // of hashes do not matter.
    QTest::newRow("hash name translated without hash") << "#Rot"
                                                       << "#red";
    QTest::newRow("every hash removed") << "R#o#t"
                                        << "#red";
    QTest::newRow("hash at the end") << "Rot#"
                                     << "#red";
    QTest::newRow("hash unknown name") << "#Blau"
                                       << "#Blau";
    // A dollar value has its first and last byte pairs swapped before translation, so FF8000 turns
    // into 0080FF and then "orange". Without a catalogue entry the swapped digits stay, as in the
    // next row.
    QTest::newRow("dollar colour") << "$FF8000"
                                   << "#orange";
    QTest::newRow("dollar colour untranslated") << "$0000FF"
                                                << "#FF0000";
    QTest::newRow("lone hash") << "#"
                               << "#";
    // A null QString makes value() leave the attribute out altogether, which differs from writing
    // an empty one.
    QTest::newRow("absent") << QString() << "";
}

void tst_CConvertColorStyle::value()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    QVERIFY(dir.isValid());
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    const QString attribute
        = value.isNull() ? QString() : QStringLiteral(" value=\"%1\"").arg(value);
    // Colors sits directly under the root here and is read with mode 2, whereas translatedNames()
    // puts it under Styles and passes 1. The position of the section and the mode have to be
    // changed together.
    converter.colorStyle->fill(
        ModusTest::parsed(
            QStringLiteral("<SDEDocument><Colors><Color name=\"c\"%1/></Colors></SDEDocument>")
                .arg(attribute)),
        2);
    QCOMPARE(converter.colorStyle->count, 1);
    QCOMPARE(converter.colorStyle->colorStyles.first()->value, expected);
}

void tst_CConvertColorStyle::colorFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // This look-up ignores the parent, so the voltage-class entry wins over the later "110" of
    // LINK_TYPE.
    QTest::newRow("first of two with the same name") << "110"
                                                     << "rgb(255,0,0)";
    QTest::newRow("first, whatever the parent") << "Link"
                                                << "rgb(0,255,0)";
    QTest::newRow("unknown name returns itself") << "magenta"
                                                 << "magenta";
    QTest::newRow("case-sensitive") << "link"
                                    << "link";
    // The fixture's unnamed entry has an empty value, so a match and the fallback to the given
    // name both yield an empty text.
    QTest::newRow("empty name of an unnamed colour") << ""
                                                     << "";
}

void tst_CConvertColorStyle::colorFromName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    converter.colorStyle->fill(
        ModusTest::parsed(ModusTest::styleFileWith(QLatin1String(colours))), 2);
    QCOMPARE(converter.colorStyle->getColorFromName(name), expected);
}

void tst_CConvertColorStyle::colorString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name and parent") << "110"
                                     << "LINK_TYPE"
                                     << "rgb(0,0,255)";
    QTest::newRow("other parent of the same name") << "110"
                                                   << "voltage-class"
                                                   << "rgb(255,0,0)";
    QTest::newRow("first of a duplicate pair") << "Link"
                                               << "LINK_TYPE"
                                               << "rgb(0,255,0)";
    // Both texts occur in the fixture, but not in the same entry. Unlike getColorFromName(), a
    // failed search by name and parent returns an empty text instead of the name.
    QTest::newRow("parent not matching") << "Link"
                                         << "voltage-class"
                                         << "";
    QTest::newRow("unknown name") << "magenta"
                                  << "LINK_TYPE"
                                  << "";
    QTest::newRow("parent case-sensitive") << "Link"
                                           << "link_type"
                                           << "";
}

void tst_CConvertColorStyle::colorString()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    converter.colorStyle->fill(
        ModusTest::parsed(ModusTest::styleFileWith(QLatin1String(colours))), 2);
    QCOMPARE(converter.colorStyle->getColorString(name, parentName), expected);
}

void tst_CConvertColorStyle::translatedNames()
{
    CSchModusConverter converter;
    QVERIFY(dir.isValid());
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    converter.colorStyle->fill(ModusTest::parsed(QStringLiteral(
                                   "<SDEDocument><Styles><Colors>"
                                   "<Color name=\"Kabel\" parentName=\"Gruppe\" value=\"Rot\"/>"
                                   "</Colors></Styles></SDEDocument>")),
        1);
    QCOMPARE(written(*converter.colorStyle), QStringList {"Color:Cable/LINK_TYPE=red:3"});
    QCOMPARE(
        converter.colorStyle->getColorString(QStringLiteral("Cable"), QStringLiteral("LINK_TYPE")),
        QStringLiteral("red"));
    // Entries are stored under their translated names and the argument is not translated, so
    // "Kabel" finds nothing and comes back unchanged.
    QCOMPARE(
        converter.colorStyle->getColorFromName(QStringLiteral("Kabel")), QStringLiteral("Kabel"));
}

void tst_CConvertColorStyle::clearEmptiesLookUps()
{
    CSchModusConverter converter;
    const CXmlDocument &doc = ModusTest::parsed(ModusTest::styleFileWith(QLatin1String(colours)));
    converter.colorStyle->fill(doc, 2);
    // A second fill() replaces the entries of the first; if it appended, the count would be 10.
    converter.colorStyle->fill(doc, 2);
    QCOMPARE(converter.colorStyle->count, 5);
    converter.colorStyle->clear();
    converter.colorStyle->clear();
    QCOMPARE(converter.colorStyle->count, 0);
    // After clear() the look-ups must fall back as for unknown names. A stale index would still
    // give rgb(255,0,0) here and rgb(0,0,255) below.
    QCOMPARE(converter.colorStyle->getColorFromName(QStringLiteral("110")), QStringLiteral("110"));
    QCOMPARE(
        converter.colorStyle->getColorString(QStringLiteral("110"), QStringLiteral("LINK_TYPE")),
        QString());
    QVERIFY(written(*converter.colorStyle).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertColorStyle)
#include "tst_CConvertColorStyle.moc"
