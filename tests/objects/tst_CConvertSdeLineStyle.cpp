/*
 * Tests how the LineStyle children of an object element are read into records and written back in
 * two forms: attributes on a Property_View element, and LineStyle children beside it.
 * writeObject() fills a line style from XML text and then calls both writers; the type index
 * decides which of them writes anything. The tests that load the small catalogue share one
 * temporary directory.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertSDE.h"
#include "CConvertSdeLineStyle.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The entry for the empty word is a trap: if an empty name or style were looked up, "unnamed"
// would turn up in the output of emptyValuesLeftOut().
const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
    <Translate word="Strich" keyword="dash"/>
    <Translate word="Haupt" keyword="Main"/>
    <Translate word="" keyword="unnamed"/>
</SchemeElementLibrary>
)xml";

CXmlElement objectElement(CXmlDocument &doc, const QString &children)
{
    return ModusTest::parseInto(doc, QStringLiteral("<SDE sTag=\"1\">%1</SDE>").arg(children));
}

// What an object of the given type writes: the attributes of its
// "Property_View" and its "LineStyle" children, in order.
struct Written
{
    QString view;
    QStringList tags;
};

// Takes the converter from the caller, who decides whether a catalogue with translations is
// loaded. The type index is set directly, without reading a type element, so the number alone
// stands for the type.
Written writeObject(CSchModusConverter &converter, int typeIndex, const QString &children)
{
    CConvertType type(&converter);
    type.typeIndex = typeIndex;
    CConvertSDE sde(&converter, &type);
    CXmlDocument in;
    CConvertSdeLineStyle lineStyle(&converter, &type, &sde);
    lineStyle.fill(objectElement(in, children));

    CXmlDocument out;
    CXmlElement object = out.createElement(QStringLiteral("Object"));
    CXmlElement propertyView = out.createElement(QStringLiteral("Property_View"));
    lineStyle.serializePropertyView(propertyView);
    // Property_View joins the object before the tags are written, so the LineStyle elements become
    // its following siblings. The loop below starts after it and would find nothing if the order
    // were reversed.
    object.appendChild(propertyView);
    lineStyle.serializeLineStyleTags(out, object);

    Written written;
    written.view = ModusTest::attributesOf(propertyView);
    for (CXmlElement e = propertyView.nextSiblingElement(); !e.isNull(); e = e.nextSiblingElement())
        written.tags << e.tagName() + QLatin1Char(':') + ModusTest::attributesOf(e);
    return written;
}

// The Other element between the styles must be skipped. The first style alone supplies the
// Property_View values; the second has no color, style or fRadius, so its written tag has just
// three attributes.
const char twoStyles[] = "<LineStyle name=\"Haupt\" color=\"255\" style=\"Strich\" width=\"2\" "
                         "fRadius=\"3\" type=\"on\"/>"
                         "<Other/>"
                         "<LineStyle name=\"second\" type=\"off\" width=\"4\"/>";

} // namespace

class tst_CConvertSdeLineStyle : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase();
    void reading();
    void formsByType_data();
    void formsByType();
    void emptyValuesLeftOut();
    void noLineStyles();
    void refillAndClear();
};

void tst_CConvertSdeLineStyle::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_CConvertSdeLineStyle::reading()
{
    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    CConvertType type(&converter);
    type.typeIndex = 1;
    CConvertSDE sde(&converter, &type);
    CXmlDocument in;
    CConvertSdeLineStyle lineStyle(&converter, &type, &sde);
    lineStyle.fill(objectElement(in,
        QStringLiteral("<LineStyle name=\"Haupt\" color=\"$0000FF\" "
                       "style=\"Strich\" width=\"1.5\" fRadius=\"02\" "
                       "type=\"off\"/>")));
    QCOMPARE(lineStyle.count, 1);
    const Modus_SDE_Line_Style_struct *record = lineStyle.lineStyles.first();
    QCOMPARE(record->name, QStringLiteral("Haupt"));
    // The $ form holds blue, green and red in that order, so $0000FF, whose last byte is red,
    // becomes #FF0000.
    QCOMPARE(record->color, QStringLiteral("#FF0000"));
    // The style is translated while reading, from Strich to dash, but the name stays Haupt in the
    // record; its translation Main appears only in the written child tags.
    QCOMPARE(record->style, QStringLiteral("dash"));
    QCOMPARE(record->width, QStringLiteral("1.5"));
    QCOMPARE(record->fRadius, QStringLiteral("02"));
    QCOMPARE(record->type, QStringLiteral("off"));
}

void tst_CConvertSdeLineStyle::formsByType_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("tags");

    // sortedPairs() brings the pairs into a fixed order, so the order listed here need not be the
    // order of writing. A color of 255 has red in its low byte, hence rgb(255,0,0).
    const QString view
        = ModusTest::sortedPairs(QStringLiteral("colorLineStyle=rgb(255,0,0);typeLineStyle=on;"
                                                "widthLineStyle=2;styleLineStyle=dash;"
                                                "nameLineStyle=Haupt;fRadius=3"));
    // In the child form the type becomes state, and the name is translated where the catalogue has
    // an entry: Haupt turns into Main, while second has none and is kept.
    const QStringList tags {QStringLiteral("LineStyle:")
            + ModusTest::sortedPairs("color=rgb(255,0,0);state=on;width=2;style=dash;"
                                     "fRadius=3;name=Main"),
        QStringLiteral("LineStyle:") + ModusTest::sortedPairs("state=off;width=4;name=second")};

    QTest::newRow("bus 21: children only") << 21 << QString() << tags;
    QTest::newRow("22: children only") << 22 << QString() << tags;
    QTest::newRow("23: children only") << 23 << QString() << tags;
    QTest::newRow("24: children only") << 24 << QString() << tags;
    QTest::newRow("28: both forms") << 28 << view << tags;
    QTest::newRow("5: view only") << 5 << view << QStringList();
    QTest::newRow("1: view only") << 1 << view << QStringList();
    QTest::newRow("20: view only") << 20 << view << QStringList();
    QTest::newRow("25: view only") << 25 << view << QStringList();
}

void tst_CConvertSdeLineStyle::formsByType()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, view);
    QFETCH(QStringList, tags);

    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    const Written written = writeObject(converter, typeIndex, QLatin1String(twoStyles));
    QCOMPARE(written.view, view);
    QCOMPARE(written.tags, tags);
}

void tst_CConvertSdeLineStyle::emptyValuesLeftOut()
{
    CSchModusConverter converter;
    // An empty color gives no attribute in either form, yet the child tag itself is still written,
    // as one bare LineStyle.
    const Written written = writeObject(converter, 28, QStringLiteral("<LineStyle color=\"\"/>"));
    QCOMPARE(written.view, QString());
    QCOMPARE(written.tags, QStringList {"LineStyle:"});

    // An empty name or style is not looked up, even in a catalogue that
    // has an entry for the empty word.
    CSchModusConverter translating;
    QVERIFY(ModusTest::loadCatalogue(translating, dir, translationCatalogue));
    const Written translated = writeObject(translating, 28, QStringLiteral("<LineStyle/>"));
    QCOMPARE(translated.view, QString());
    QCOMPARE(translated.tags, QStringList {"LineStyle:"});
}

// Just direct children count: the LineStyle here sits inside Tech, so type 28, which otherwise
// writes both forms, writes neither.
void tst_CConvertSdeLineStyle::noLineStyles()
{
    CSchModusConverter converter;
    const Written written
        = writeObject(converter, 28, QStringLiteral("<Tech><LineStyle color=\"1\"/></Tech>"));
    QCOMPARE(written.view, QString());
    QVERIFY(written.tags.isEmpty());
}

void tst_CConvertSdeLineStyle::refillAndClear()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    type.typeIndex = 28;
    CConvertSDE sde(&converter, &type);
    CXmlDocument in;
    const CXmlElement object = objectElement(in, QLatin1String(twoStyles));
    CConvertSdeLineStyle lineStyle(&converter, &type, &sde);
    lineStyle.fill(object);
    // The second fill replaces the records of the first, so two styles stay two and do not become
    // four.
    lineStyle.fill(object);
    QCOMPARE(lineStyle.count, 2);
    lineStyle.clear();
    lineStyle.clear();
    QCOMPARE(lineStyle.count, 0);
    QVERIFY(lineStyle.lineStyles.isEmpty());
    CXmlDocument out;
    CXmlElement element = out.createElement(QStringLiteral("Object"));
    // After clearing, both writers must leave the element untouched, although type 28 would use
    // both forms.
    lineStyle.serializeLineStyleTags(out, element);
    lineStyle.serializePropertyView(element);
    QVERIFY(element.firstChild().isNull());
    QCOMPARE(element.attributeCount(), 0);
}

QTEST_GUILESS_MAIN(tst_CConvertSdeLineStyle)
#include "tst_CConvertSdeLineStyle.moc"
