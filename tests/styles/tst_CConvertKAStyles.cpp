/*
 * Checks how CConvertKAStyles turns a KAStyles element into On and Off state records and writes
 * them back below an object element. The states tests cover which children are picked and in what
 * order; the values tests cover how attribute texts are translated or converted. Translation goes
 * through the converter handed to the constructor, so values() loads a catalogue into it before
 * fill() runs.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertKAStyles.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two entries act as probes: the empty word would turn an empty text into "nothing" if empty
// values were looked up, and the word "2" would change sizes and widths if those attributes went
// through translation.
const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
    <Translate word="" keyword="nothing"/>
    <Translate word="Ein" keyword="On_style"/>
    <Translate word="Maske" keyword="mask1"/>
    <Translate word="Kreuz" keyword="x"/>
    <Translate word="Rot" keyword="red"/>
    <Translate word="2" keyword="not translated"/>
</SchemeElementLibrary>
)xml";

// The children of the object element the block writes into: each as
// "tag" and, for "KAStyles", its state elements with their attributes.
QStringList written(CConvertKAStyles &styles)
{
    CXmlDocument out;
    CXmlElement object = out.createElement(QStringLiteral("Object"));
    styles.serialize(out, object);
    QStringList result;
    // The child's tag is listed even if it has no states, so an empty result proves that no
    // KAStyles element was written at all.
    for (CXmlElement e = object.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        result << e.tagName();
        for (CXmlElement s = e.firstChildElement(); !s.isNull(); s = s.nextSiblingElement())
            result << QStringLiteral("  ") + s.tagName() + QLatin1Char(':')
                    + ModusTest::attributesOf(s);
    }
    return result;
}

// The caller owns the document and keeps it in scope while it uses the returned element.
CXmlElement kaStylesElement(CXmlDocument &doc, const QString &children)
{
    return ModusTest::parseInto(
        doc, QStringLiteral("<SDE><KAStyles>%1</KAStyles></SDE>").arg(children))
        .firstChildElement(QStringLiteral("KAStyles"));
}

} // namespace

class tst_CConvertKAStyles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase();
    void states_data();
    void states();
    void values_data();
    void values();
    void refillAndClear();
};

// Runs once before the test slots; if the directory could not be created, Qt Test does not run
// them.
void tst_CConvertKAStyles::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_CConvertKAStyles::states_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Off only") << "<Off size=\"1\"/>" << 1
                              << QStringList {"KAStyles", "  Off:size=1"};
    QTest::newRow("On only") << "<On size=\"1\"/>" << 1 << QStringList {"KAStyles", "  On:size=1"};
    // Output order is fixed as On, then Off, whatever the input order.
    QTest::newRow("On before Off") << "<Off size=\"2\"/><On size=\"1\"/>" << 2
                                   << QStringList {"KAStyles", "  On:size=1", "  Off:size=2"};
    // For a repeated state the first element wins: sizes 1 and 2 are kept, 3 and 4 are dropped.
    QTest::newRow("first On of two")
        << "<On size=\"1\"/><On size=\"3\"/><Off size=\"2\"/><Off size=\"4\"/>" << 2
        << QStringList {"KAStyles", "  On:size=1", "  Off:size=2"};
    // Tag names are matched case-sensitively, so the lower-case "on" is ignored like Undef.
    QTest::newRow("other children ignored")
        << "<Undef size=\"1\"/><on size=\"2\"/><Off size=\"3\"/>" << 1
        << QStringList {"KAStyles", "  Off:size=3"};
    QTest::newRow("state without values") << "<On/>" << 1 << QStringList {"KAStyles", "  On:"};
    QTest::newRow("neither On nor Off writes nothing") << "<Other/>" << 0 << QStringList();
    QTest::newRow("empty") << "" << 0 << QStringList();
}

void tst_CConvertKAStyles::states()
{
    QFETCH(QString, children);
    QFETCH(int, count);
    QFETCH(QStringList, expected);

    CSchModusConverter converter;
    // Declared after the converter whose address it receives, so it is destroyed before it.
    CConvertKAStyles styles(&converter);
    CXmlDocument in;
    styles.fill(kaStylesElement(in, children));
    QCOMPARE(styles.count, count);
    QCOMPARE(styles.kaStates.size(), count);
    QCOMPARE(written(styles), expected);
}

void tst_CConvertKAStyles::values_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("translated values") << "name=\"Ein\" mask=\"Maske\" cross=\"Kreuz\""
                                       << "name=On_style;mask=mask1;cross=x";
    // A decimal colour carries red in its lowest byte, so 255 gives rgb(255,0,0). The dollar form
    // has its byte pairs reversed: 00 00 FF becomes FF 00 00. Plain text, here Rot, is looked up
    // in the catalogue.
    QTest::newRow("colours") << "colorCross=\"255\" colorFrame=\"$0000FF\" colorFill=\"Rot\""
                             << "colorCross=rgb(255,0,0);colorFrame=#FF0000;colorFill=red";
    QTest::newRow("numbers unchanged")
        << "widthCross=\"2\" heigthCross=\"2\" widthFrame=\"2\" diametr=\"2\" size=\"2\""
        << "widthCross=2;heigthCross=2;widthFrame=2;diametr=2;size=2";
    QTest::newRow("empty values left out") << "name=\"\" mask=\"\" colorFill=\"\" size=\"\""
                                           << "";
}

void tst_CConvertKAStyles::values()
{
    QFETCH(QString, attributes);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    CConvertKAStyles styles(&converter);
    CXmlDocument in;
    styles.fill(kaStylesElement(in, QStringLiteral("<On %1/>").arg(attributes)));
    QCOMPARE(
        written(styles), (QStringList {"KAStyles", "  On:" + ModusTest::sortedPairs(expected)}));
}

void tst_CConvertKAStyles::refillAndClear()
{
    CSchModusConverter converter;
    CConvertKAStyles styles(&converter);
    CXmlDocument in;
    const CXmlElement element = kaStylesElement(in, QStringLiteral("<On/><Off/>"));
    styles.fill(element);
    // Filling twice from the same element must leave two states, not four.
    styles.fill(element);
    QCOMPARE(styles.count, 2);
    QCOMPARE(styles.kaStates.at(0)->tag, QStringLiteral("On"));
    QCOMPARE(styles.kaStates.at(1)->tag, QStringLiteral("Off"));
    styles.clear();
    styles.clear();
    QCOMPARE(styles.count, 0);
    QVERIFY(written(styles).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CConvertKAStyles)
#include "tst_CConvertKAStyles.moc"
