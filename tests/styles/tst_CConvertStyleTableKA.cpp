/*
 * Checks the table of KA styles: the state derived from a name, the place the table is read from,
 * the conversion of attribute values, and refilling. Apart from calcState(), which is called
 * directly, the tests pass a parsed document and a mode to fill() and mostly compare what
 * serialize() writes, turned into text by written(). Tests that need translations load the
 * catalogue before fill(), because words are translated while the table is read. The catalogue
 * file goes into one temporary folder that the tests share.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertStyleTableKA.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The empty word and "255" are traps: their keywords must not turn up in the output, since empty
// values and numeric colours are not looked up. The other words translate a name, a parent name, a
// colour, a mask and a cross.
const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
    <Translate word="" keyword="nothing"/>
    <Translate word="Schalter_Ein" keyword="Breaker_On_Red"/>
    <Translate word="Basis" keyword="Base"/>
    <Translate word="Rot" keyword="red"/>
    <Translate word="Maske" keyword="mask1"/>
    <Translate word="Kreuz" keyword="x"/>
    <Translate word="255" keyword="numbers are converted before any look-up"/>
</SchemeElementLibrary>
)xml";

// The names are matched literally against the written attributes, so "heigthCross" and "diametr"
// must keep this spelling; any other would show as "?".
const QStringList attributeOrder {"name", "parentName", "state", "mask", "cross", "colorCross",
    "widthCross", "heigthCross", "widthFrame", "colorFrame", "colorFill", "diametr", "size"};

// Every written "KA" as its thirteen values in attribute order; an absent
// attribute shows as "?".
QStringList written(CConvertStyleTableKA &table)
{
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("TableKA"));
    table.serialize(out, section);
    QStringList result;
    for (CXmlElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QStringList values;
        for (const QString &name : attributeOrder)
            values << (e.hasAttribute(name) ? e.attribute(name) : QStringLiteral("?"));
        // The attribute count at the end reveals an attribute that is not in the list, which the
        // thirteen values alone would hide.
        result << e.tagName() + QLatin1Char(':') + values.join(QLatin1Char('|')) + QLatin1Char(':')
                + QString::number(e.attributeCount());
    }
    return result;
}

} // namespace

class tst_CConvertStyleTableKA : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with it; each loadCatalogue() overwrites the
    // same catalogue.xml inside.
    QTemporaryDir dir;

private slots:
    void initTestCase();
    void calcState_data();
    void calcState();
    void roots_data();
    void roots();
    void values_data();
    void values();
    void stateFromTranslatedName();
    void refillAndClear();
};

// QtTest calls this once before the tests and skips them all if it fails, so later tests use the
// folder without checking it.
void tst_CConvertStyleTableKA::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_CConvertStyleTableKA::calcState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");

    QTest::newRow("On_") << "Breaker_On_Red"
                         << "on";
    // The underscore is part of the marker: "OnTemp_" does not contain "On_" and so cannot be
    // taken for "on".
    QTest::newRow("OnTemp_ has no On_") << "Breaker_OnTemp_Red"
                                        << "onTemp";
    QTest::newRow("Off_") << "Breaker_Off_Red"
                          << "off";
    QTest::newRow("OffTemp_") << "Breaker_OffTemp_"
                              << "offTemp";
    QTest::newRow("Undef") << "BreakerUndef"
                           << "undef";
    QTest::newRow("none") << "Breaker"
                          << "main";
    QTest::newRow("empty") << ""
                           << "main";
    QTest::newRow("lower case on_") << "breaker_on_red"
                                    << "main";
    QTest::newRow("lower case undef") << "breaker_undef"
                                      << "main";
    QTest::newRow("On without underscore") << "BreakerOn"
                                           << "main";
    // This row and the next four hold two markers each, with the one that must lose standing
    // first. The rank On_, Off_, OnTemp_, OffTemp_, Undef decides, not the position: "Off_On_"
    // gives "on".
    QTest::newRow("On_ before Off_") << "Off_On_"
                                     << "on";
    QTest::newRow("On_ before OffTemp_") << "OffTemp_On_"
                                         << "on";
    QTest::newRow("Off_ before OnTemp_") << "OnTemp_Off_"
                                         << "off";
    QTest::newRow("OnTemp_ before OffTemp_") << "OffTemp_OnTemp_"
                                             << "onTemp";
    QTest::newRow("OffTemp_ before Undef") << "Undef_OffTemp_"
                                           << "offTemp";
    QTest::newRow("at the start") << "On_"
                                  << "on";
}

void tst_CConvertStyleTableKA::calcState()
{
    QFETCH(QString, name);
    QFETCH(QString, state);

    CSchModusConverter converter;
    QCOMPARE(converter.styleTableKA->calcState(name), state);
}

void tst_CConvertStyleTableKA::roots_data()
{
    // The "Other" element must not count, hence 2. The helper also adds the columns "xml", "mode"
    // and "count", so it has to run before the extra row below.
    ModusTest::addStyleSectionRows("count",
        QStringLiteral("<TableKA><KA name=\"A\"/><Other/><KA name=\"B\"/></TableKA>"), 2, 0);
    QTest::newRow("no TableKA") << "<SDEDocument><Styles/></SDEDocument>" << 1 << 0;
}

void tst_CConvertStyleTableKA::roots()
{
    QFETCH(QString, xml);
    QFETCH(int, mode);
    QFETCH(int, count);

    CSchModusConverter converter;
    converter.styleTableKA->fill(ModusTest::parsed(xml), mode);
    QCOMPARE(converter.styleTableKA->count, count);
    // The count is a member of its own beside the list of styles, so the written elements are
    // counted too, to show that both agree.
    QCOMPARE(written(*converter.styleTableKA).size(), count);
}

void tst_CConvertStyleTableKA::values_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("expected");

    // name|parentName|state|mask|cross|colorCross|widthCross|heigthCross|
    // widthFrame|colorFrame|colorFill|diametr|size
    QTest::newRow("absent attributes are written empty") << ""
                                                         << "KA:||main||||||||||:13";
    // A colour number holds red in its lowest byte: 255 gives rgb(255,0,0), 65280 (0x00FF00) gives
    // rgb(0,255,0) and 16711680 (0xFF0000) gives rgb(0,0,255). The name has no catalogue entry and
    // stays as it is.
    QTest::newRow("plain values")
        << "name=\"Breaker_Off_\" parentName=\"Basis\" mask=\"Maske\" cross=\"Kreuz\" "
           "colorCross=\"255\" widthCross=\"1\" heigthCross=\"2\" widthFrame=\"2\" "
           "colorFrame=\"65280\" colorFill=\"16711680\" diametr=\"8\" size=\"10\""
        << "KA:Breaker_Off_|Base|off|mask1|x|rgb(255,0,0)|1|2|2|rgb(0,255,0)|rgb(0,0,255)|8|10:13";
    // With a hash in front, all hashes are dropped, the rest is translated and one hash is put
    // back: "#R#o#t" becomes "Rot", "red" and finally "#red". A lone "#" leaves nothing to
    // translate and must not pick up the keyword of the empty word.
    QTest::newRow("hash colour is a translated name")
        << "colorFill=\"#Rot\" colorCross=\"#R#o#t\" colorFrame=\"#\""
        << "KA:||main|||#red||||#|#red||:13";
    // The rule is not limited to colours, and "##" shrinks to a single "#".
    QTest::newRow("hash on every kind of value")
        << "mask=\"#Maske\" widthCross=\"#Rot\" size=\"##\""
        << "KA:||main|#mask1|||#red||||||#:13";
    // Without a hash in first place the text is left alone, including the hashes further in.
    QTest::newRow("hash not first is no reference")
        << "colorFill=\"R#ot\" widthFrame=\"2#\" mask=\"a#\""
        << "KA:||main|a#|||||2#||R#ot||:13";
    // The digits after the dollar sign run blue, green, red, so the pairs are reversed: 0000FF
    // becomes #FF0000.
    QTest::newRow("dollar colour") << "colorFill=\"$0000FF\""
                                   << "KA:||main||||||||#FF0000||:13";
    // Going through a number would lose the leading and trailing zeros of "02.50" and the blank in
    // " 8".
    QTest::newRow("numbers kept unchanged") << "widthFrame=\"02.50\" diametr=\" 8\""
                                            << "KA:||main||||||02.50||| 8|:13";
}

void tst_CConvertStyleTableKA::values()
{
    QFETCH(QString, attributes);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    // The row's text is pasted into the tag as it stands, so it must be well-formed attributes.
    // The table stands directly under the root, which is where mode 2 reads it.
    converter.styleTableKA->fill(
        ModusTest::parsed(QStringLiteral("<SDEDocument><TableKA><KA %1/></TableKA></SDEDocument>")
                              .arg(attributes)),
        2);
    QCOMPARE(written(*converter.styleTableKA), QStringList {expected});
}

void tst_CConvertStyleTableKA::stateFromTranslatedName()
{
    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    // "Schalter_Ein" holds no marker and would give "main"; the expected "on" shows that the state
    // comes from the translated name.
    converter.styleTableKA->fill(
        ModusTest::parsed(QStringLiteral("<SDEDocument><Styles><TableKA>"
                                         "<KA name=\"Schalter_Ein\"/>"
                                         "</TableKA></Styles></SDEDocument>")),
        1);
    QCOMPARE(converter.styleTableKA->count, 1);
    QCOMPARE(converter.styleTableKA->kaStyles.first()->name, QStringLiteral("Breaker_On_Red"));
    QCOMPARE(converter.styleTableKA->kaStyles.first()->state, QStringLiteral("on"));
}

void tst_CConvertStyleTableKA::refillAndClear()
{
    CSchModusConverter converter;
    const CXmlDocument &doc
        = ModusTest::parsed(QStringLiteral("<SDEDocument><TableKA><KA/></TableKA></SDEDocument>"));
    converter.styleTableKA->fill(doc, 2);
    // An element without attributes still counts as a style, and filling again replaces it: the
    // count stays 1 where appending would give 2.
    converter.styleTableKA->fill(doc, 2);
    QCOMPARE(converter.styleTableKA->count, 1);
    converter.styleTableKA->clear();
    converter.styleTableKA->clear();
    QCOMPARE(converter.styleTableKA->count, 0);
    QVERIFY(written(*converter.styleTableKA).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CConvertStyleTableKA)
#include "tst_CConvertStyleTableKA.moc"
