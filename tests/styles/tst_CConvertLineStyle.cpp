/*
 * Exercises the line style table that a CSchModusConverter holds: reading styles from XML,
 * resolving values a derived style takes from its parent, and writing the table out. A style with
 * a parentName is derived, one without is a root, and only roots serve as parents. During fill() a
 * derived style's width, color and fRadius that begin with a hash are replaced by the root's
 * values; getParentWidth() and its siblings expose such a lookup directly. A style's name stays as
 * read in the record, and serialize() writes the translated one. Tests that depend on translation
 * load a catalogue before fill().
 */
#include "../support/ModusTestSupport.h"
#include "CConvertLineStyle.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
    <Translate word="Strich" keyword="dash"/>
    <Translate word="Haupt" keyword="Main"/>
    <Translate word="Neben" keyword="Side"/>
</SchemeElementLibrary>
)xml";

// Wraps the given LineStyle elements in one table inside a style file; the tests here read such a
// file with mode 2.
CXmlDocument &styleFile(const QString &lineStyles)
{
    return ModusTest::parsed(ModusTest::styleFileWith(
        QStringLiteral("<TableLineStyles>%1</TableLineStyles>").arg(lineStyles)));
}

// Returns the first record with that exact name, or null if there is none, so the caller has to
// check before dereferencing. qAsConst keeps the loop from detaching a Qt container.
const Modus_Line_Style_struct *styleNamed(CConvertLineStyle &table, const QString &name)
{
    for (const Modus_Line_Style_struct *record : qAsConst(table.lineStyles)) {
        if (record->name == name)
            return record;
    }
    return nullptr;
}

} // namespace

class tst_CConvertLineStyle : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void roots_data();
    void roots();
    void reading();
    void inheritance_data();
    void inheritance();
    void parentLookUp_data();
    void parentLookUp();
    void serializeRootAndDerived();
    void serializeTranslatesNames();
    void refillAndClear();
};

void tst_CConvertLineStyle::roots_data()
{
    // The helper has to set up the columns xml, mode and count in this order, because the row
    // added below streams exactly those three values and no addColumn() call is made here.
    ModusTest::addStyleSectionRows("count",
        QStringLiteral("<TableLineStyles><LineStyle name=\"a\"/><LineStyle name=\"b\"/>"
                       "</TableLineStyles>"),
        2, 0);
    QTest::newRow("no table") << "<SDEDocument><Styles/></SDEDocument>" << 1 << 0;
}

void tst_CConvertLineStyle::roots()
{
    QFETCH(QString, xml);
    QFETCH(int, mode);
    QFETCH(int, count);

    CSchModusConverter converter;
    converter.lineStyle->fill(ModusTest::parsed(xml), mode);
    QCOMPARE(converter.lineStyle->count, count);
    QCOMPARE(converter.lineStyle->lineStyles.size(), count);
}

void tst_CConvertLineStyle::reading()
{
    CSchModusConverter converter;
    QVERIFY(dir.isValid());
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    // Neither style has a parent, so only conversion is at work. 255 has red in its lowest byte
    // and becomes rgb(255,0,0), $0000FF is reversed bytewise to #FF0000, and Strich becomes dash.
    // The width 2.5 and the radius 04 stay text, so the leading zero survives.
    converter.lineStyle->fill(
        styleFile(QStringLiteral("<LineStyle name=\"Haupt\" color=\"255\" bgColor=\"$0000FF\" "
                                 "style=\"Strich\" width=\"2.5\" fRadius=\"04\"/>"
                                 "<LineStyle/>")),
        2);
    QCOMPARE(converter.lineStyle->count, 2);
    const Modus_Line_Style_struct *first = converter.lineStyle->lineStyles.at(0);
    QCOMPARE(first->name, QStringLiteral("Haupt"));
    QCOMPARE(first->parentName, QString());
    QCOMPARE(first->color, QStringLiteral("rgb(255,0,0)"));
    QCOMPARE(first->bgColor, QStringLiteral("#FF0000"));
    QCOMPARE(first->style, QStringLiteral("dash"));
    QCOMPARE(first->width, QStringLiteral("2.5"));
    QCOMPARE(first->fRadius, QStringLiteral("04"));
    const Modus_Line_Style_struct *second = converter.lineStyle->lineStyles.at(1);
    QVERIFY(second->name.isEmpty() && second->color.isEmpty() && second->bgColor.isEmpty()
        && second->style.isEmpty() && second->width.isEmpty() && second->fRadius.isEmpty());
}

void tst_CConvertLineStyle::inheritance_data()
{
    QTest::addColumn<QString>("styles");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("fRadius");

    // Root for the rows that need a full parent. Its color 255 is stored as rgb(255,0,0), so a
    // derived style that inherits shows the converted text rather than 255.
    const QString rootA = QStringLiteral(
        "<LineStyle name=\"A\" width=\"3\" color=\"255\" fRadius=\"4\" bgColor=\"1\"/>");

    // The first character decides: both "#" and "#x" ask for the parent's value, and what follows
    // the hash is dropped.
    QTest::newRow("hash takes the parent's values")
        << rootA + "<LineStyle name=\"B\" parentName=\"A\" width=\"#\" color=\"#\" fRadius=\"#x\"/>"
        << "B"
        << "3"
        << "rgb(255,0,0)"
        << "4";
    QTest::newRow("own values are kept") << rootA
            + "<LineStyle name=\"B\" parentName=\"A\" width=\"5\" color=\"red\" fRadius=\"1\"/>"
                                         << "B"
                                         << "5"
                                         << "red"
                                         << "1";
    // Empty is not a request to inherit; a derived style must spell out the hash.
    QTest::newRow("empty values are kept empty")
        << rootA + "<LineStyle name=\"B\" parentName=\"A\"/>"
        << "B"
        << ""
        << ""
        << "";
    // B comes before its parent and still gets 3, so resolving must not depend on the root having
    // been read first.
    QTest::newRow("parent defined later")
        << "<LineStyle name=\"B\" parentName=\"A\" width=\"#\"/>" + rootA << "B"
        << "3"
        << ""
        << "";
    // Inheritance goes one level deep. B is itself derived, so C keeps its hash although B's own
    // width resolves to 3.
    QTest::newRow("parent derived itself keeps the hash") << rootA
            + "<LineStyle name=\"B\" parentName=\"A\" width=\"#\"/>"
              "<LineStyle name=\"C\" parentName=\"B\" width=\"#\"/>"
                                                          << "C"
                                                          << "#"
                                                          << ""
                                                          << "";
    // Without a matching root the text is left whole, including what follows the hash: "#7" does
    // not become 7.
    QTest::newRow("missing parent keeps the hash")
        << rootA + "<LineStyle name=\"B\" parentName=\"Z\" width=\"#7\" color=\"#\"/>"
        << "B"
        << "#7"
        << "#"
        << "";
    QTest::newRow("parent name case-sensitive")
        << rootA + "<LineStyle name=\"B\" parentName=\"a\" width=\"#\"/>"
        << "B"
        << "#"
        << ""
        << "";
    // With duplicate root names the earlier one supplies the values, so B gets 3 and not 9.
    QTest::newRow("first of two roots of the same name") << rootA
            + "<LineStyle name=\"A\" width=\"9\" color=\"1\" fRadius=\"9\"/>"
              "<LineStyle name=\"B\" parentName=\"A\" width=\"#\" color=\"#\" fRadius=\"#\"/>"
                                                         << "B"
                                                         << "3"
                                                         << "rgb(255,0,0)"
                                                         << "4";
    // The first A has a parentName and is passed over in the search even though its name fits, so
    // B takes 7 from the second A instead of 1.
    QTest::newRow("derived style of the parent's name is no parent")
        << "<LineStyle name=\"A\" parentName=\"X\" width=\"1\"/>"
           "<LineStyle name=\"A\" width=\"7\"/>"
           "<LineStyle name=\"B\" parentName=\"A\" width=\"#\"/>"
        << "B"
        << "7"
        << ""
        << "";
    // Conversion turns $0000FF into #FF0000, which begins with a hash, and the record ends up with
    // the parent's rgb(255,0,0). Both texts mean the same red, so the notation is what shows that
    // the parent's value was used.
    QTest::newRow("dollar colour counts as inherited")
        << rootA + "<LineStyle name=\"B\" parentName=\"A\" color=\"$0000FF\"/>"
        << "B"
        << ""
        << "rgb(255,0,0)"
        << "";
    // A root has nothing to inherit from, so its hash is kept as plain text.
    QTest::newRow("root style keeps its hash") << "<LineStyle name=\"A\" width=\"#\"/>"
                                               << "A"
                                               << "#"
                                               << ""
                                               << "";
}

void tst_CConvertLineStyle::inheritance()
{
    QFETCH(QString, styles);
    QFETCH(QString, name);
    QFETCH(QString, width);
    QFETCH(QString, color);
    QFETCH(QString, fRadius);

    CSchModusConverter converter;
    converter.lineStyle->fill(styleFile(styles), 2);
    const Modus_Line_Style_struct *record = styleNamed(*converter.lineStyle, name);
    QVERIFY(record);
    QCOMPARE(record->width, width);
    QCOMPARE(record->color, color);
    QCOMPARE(record->fRadius, fRadius);
}

void tst_CConvertLineStyle::parentLookUp_data()
{
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("fRadius");

    QTest::newRow("hash value") << "A"
                                << "#"
                                << "3"
                                << "blue"
                                << "4";
    // A hash counts only at the start, so "1#" comes back unchanged.
    QTest::newRow("hash inside is not inherited") << "A"
                                                  << "1#"
                                                  << "1#"
                                                  << "1#"
                                                  << "1#";
    QTest::newRow("empty value") << "A"
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("unknown parent") << "Q"
                                    << "#1"
                                    << "#1"
                                    << "#1"
                                    << "#1";
    // B has a width of 8 of its own, but being derived it does not count as a parent, and the hash
    // is returned as passed.
    QTest::newRow("derived parent") << "B"
                                    << "#"
                                    << "#"
                                    << "#"
                                    << "#";
}

void tst_CConvertLineStyle::parentLookUp()
{
    QFETCH(QString, parentName);
    QFETCH(QString, value);
    QFETCH(QString, width);
    QFETCH(QString, color);
    QFETCH(QString, fRadius);

    CSchModusConverter converter;
    converter.lineStyle->fill(
        styleFile(QStringLiteral("<LineStyle name=\"A\" width=\"3\" color=\"blue\" fRadius=\"4\"/>"
                                 "<LineStyle name=\"B\" parentName=\"A\" width=\"8\"/>")),
        2);
    QCOMPARE(converter.lineStyle->getParentWidth(parentName, value), width);
    QCOMPARE(converter.lineStyle->getParentColor(parentName, value), color);
    QCOMPARE(converter.lineStyle->getParentFRadius(parentName, value), fRadius);
}

void tst_CConvertLineStyle::serializeRootAndDerived()
{
    CSchModusConverter converter;
    converter.lineStyle->fill(
        styleFile(
            QStringLiteral("<LineStyle name=\"A\" width=\"3\" color=\"255\" bgColor=\"65280\" "
                           "style=\"solid\" fRadius=\"2\"/>"
                           "<LineStyle name=\"B\" parentName=\"#A#\" width=\"#\" bgColor=\"#\"/>")),
        2);
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("TableLineStyles"));
    converter.lineStyle->serialize(out, section);

    const CXmlElement root = section.firstChildElement(QStringLiteral("LineStyle"));
    // A root is written with state=on and no parentName; a derived style gets its parentName and
    // state=off. Empty values are still written, as color, style and fRadius of B show below. The
    // background 65280 is 255 times 256, which puts 255 in the green byte and gives rgb(0,255,0).
    QCOMPARE(ModusTest::attributesOf(root),
        ModusTest::sortedPairs("name=A;color=rgb(255,0,0);bgColor=rgb(0,255,0);"
                               "style=solid;width=3;fRadius=2;state=on"));
    // "#A#" names A, but the "#" in the parent name is only removed when
    // written, so the width is not inherited and the background never is.
    const CXmlElement derived = root.nextSiblingElement(QStringLiteral("LineStyle"));
    QCOMPARE(ModusTest::attributesOf(derived),
        ModusTest::sortedPairs("name=B;color=;bgColor=#;style=;width=#;fRadius=;"
                               "parentName=A;state=off"));
    QVERIFY(derived.nextSiblingElement().isNull());
}

void tst_CConvertLineStyle::serializeTranslatesNames()
{
    CSchModusConverter converter;
    QVERIFY(dir.isValid());
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    // The width is inherited by matching Haupt with Haupt. On output both the root's name and the
    // reference to it become Main, so the written styles still belong together.
    converter.lineStyle->fill(
        styleFile(QStringLiteral("<LineStyle name=\"Haupt\" width=\"2\"/>"
                                 "<LineStyle name=\"Neben\" parentName=\"Haupt\" width=\"#\"/>")),
        2);
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("TableLineStyles"));
    converter.lineStyle->serialize(out, section);
    const CXmlElement root = section.firstChildElement();
    const CXmlElement derived = root.nextSiblingElement();
    QCOMPARE(root.attribute(QStringLiteral("name")), QStringLiteral("Main"));
    QCOMPARE(derived.attribute(QStringLiteral("name")), QStringLiteral("Side"));
    QCOMPARE(derived.attribute(QStringLiteral("parentName")), QStringLiteral("Main"));
    QCOMPARE(derived.attribute(QStringLiteral("width")), QStringLiteral("2"));
    // The record itself now holds the translated parent name, not just the written XML, so code
    // that runs after serialize() cannot expect Haupt here.
    QCOMPARE(converter.lineStyle->lineStyles.at(1)->parentName, QStringLiteral("Main"));
}

void tst_CConvertLineStyle::refillAndClear()
{
    CSchModusConverter converter;
    const CXmlDocument &doc = styleFile(QStringLiteral("<LineStyle name=\"A\"/>"));
    converter.lineStyle->fill(doc, 2);
    converter.lineStyle->fill(doc, 2);
    QCOMPARE(converter.lineStyle->count, 1);
    converter.lineStyle->clear();
    converter.lineStyle->clear();
    QCOMPARE(converter.lineStyle->count, 0);
    QVERIFY(converter.lineStyle->lineStyles.isEmpty());
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("TableLineStyles"));
    // Writing a cleared table must work and leave the section without children.
    converter.lineStyle->serialize(out, section);
    QVERIFY(section.firstChild().isNull());
}

QTEST_GUILESS_MAIN(tst_CConvertLineStyle)
#include "tst_CConvertLineStyle.moc"
