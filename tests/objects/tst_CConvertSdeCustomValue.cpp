/*
 * Checks how customValue children of an SDE element become records and how those records are
 * written back as XML. A small catalogue is loaded once into a converter that the tests share;
 * each test parses an XML snippet, passes it to fill() and inspects the resulting records or the
 * elements serialized from them. The name rules are covered by a data table, while separate tests
 * cover the raw fields, nesting, refilling, clearing and output. The catalogue must be loaded
 * before any fill(), because the expected kinds and the RED colour depend on its translations.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertSdeCustomValue.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The words are chosen to collide. "dec_value" and "dec" lead to different kinds, so a result
// shows whether the whole name or its base was looked up. "plain" and "decimal" translate to valid
// kinds but have no underscore, and "bogus" translates to something that is no signal kind. The
// XML declaration follows the opening parenthesis directly because nothing may precede it in a
// document.
const char catalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="65000" name="dummy" class="object" caption="Dummy" width="1" height="1"/>
    <Translate word="dec_value" keyword="signal_decimal"/>
    <Translate word="dec" keyword="signal_text"/>
    <Translate word="color" keyword="signal_color"/>
    <Translate word="txt" keyword="signal_text"/>
    <Translate word="bkg" keyword="signal_text_bkg"/>
    <Translate word="bogus" keyword="not_a_kind"/>
    <Translate word="plain" keyword="signal_text"/>
    <Translate word="decimal" keyword="signal_decimal"/>
    <Translate word="text_color" keyword="signal_text_color"/>
    <Translate word="RED" keyword="rgb(255,0,0)"/>
</SchemeElementLibrary>
)xml";

// "kind=outputValue" of every record, in order.
QStringList describe(const CConvertSdeCustomValue &values)
{
    QStringList result;
    // kind already includes the suffix, so color_1 with value 255 reads
    // "signal_color_1=rgb(255,0,0)". Comparing the whole list also checks the order and that
    // dropped names left no record.
    for (const Modus_CustomValue_struct *record : values.values)
        result << record->kind + QLatin1Char('=') + record->outputValue;
    return result;
}

} // namespace

// Qt Test runs initTestCase() first and then the other private slots as tests; fill_data() is not
// a test itself but supplies the rows for fill(), matched by its name.
class tst_CConvertSdeCustomValue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Created in initTestCase() and then passed as a raw pointer to each values object, so it has
    // to stay alive for the whole run.
    std::unique_ptr<CSchModusConverter> converter;

private slots:
    void initTestCase();
    void fill_data();
    void fill();
    void fillKeepsNameAndValueAsRead();
    void fillReadsOnlyDirectChildren();
    void refillReplacesRecords();
    void clearIsIdempotent();
    void serializeWritesOneElementPerRecord();
    void serializeOmitsEmptyValue();
};

void tst_CConvertSdeCustomValue::initTestCase()
{
    QVERIFY(dir.isValid());
    converter.reset(new CSchModusConverter);
    QString error;
    // A failure here makes Qt Test skip the remaining tests, so none of them runs against a
    // converter without translations.
    QVERIFY2(ModusTest::loadCatalogue(*converter, dir, catalogue, &error), qPrintable(error));
}

void tst_CConvertSdeCustomValue::fill_data()
{
    QTest::addColumn<QString>("sde");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no customValue") << "<SDE sTag='1'/>" << QStringList();
    QTest::newRow("no underscore dropped although it translates")
        << "<SDE><customValue name='plain' value='x'/></SDE>" << QStringList();
    QTest::newRow("no underscore dropped although it translates to signal_decimal")
        << "<SDE><customValue name='decimal' value='1'/></SDE>" << QStringList();
    // The whole name is tried before it is split. Splitting first would give base "dec" and suffix
    // "value", hence signal_text_value instead of signal_decimal.
    QTest::newRow("whole name translates to signal_decimal: no suffix")
        << "<SDE><customValue name='dec_value' value='12.5'/></SDE>"
        << QStringList {"signal_decimal=12.5"};
    QTest::newRow("signal_decimal as written: no suffix")
        << "<SDE><customValue name='signal_decimal' value='7'/></SDE>"
        << QStringList {"signal_decimal=7"};
    QTest::newRow("decimal value is not a colour")
        << "<SDE><customValue name='dec_value' value='255'/></SDE>"
        << QStringList {"signal_decimal=255"};
    // Numeric colours hold red in the lowest byte: 255 is 0x0000FF and gives rgb(255,0,0).
    QTest::newRow("translated base keeps its own suffix, value as colour")
        << "<SDE><customValue name='color_1' value='255'/></SDE>"
        << QStringList {"signal_color_1=rgb(255,0,0)"};
    // The dollar form is ordered blue, green, red, so $0000FF has its first and last byte pairs
    // swapped to become #FF0000.
    QTest::newRow("dollar colour reordered")
        << "<SDE><customValue name='color_2' value='$0000FF'/></SDE>"
        << QStringList {"signal_color_2=#FF0000"};
    QTest::newRow("colour keyword translated")
        << "<SDE><customValue name='color_k' value='RED'/></SDE>"
        << QStringList {"signal_color_k=rgb(255,0,0)"};
    QTest::newRow("text colour with untranslated multi-part base")
        << "<SDE><customValue name='signal_text_color_3' value='-1'/></SDE>"
        << QStringList {"signal_text_color_3=transparent"};
    // The split is at the last underscore: base "text_color", suffix "4". The value 65280 is
    // 0x00FF00, which sets just the middle byte, green.
    QTest::newRow("translated multi-part base")
        << "<SDE><customValue name='text_color_4' value='65280'/></SDE>"
        << QStringList {"signal_text_color_4=rgb(0,255,0)"};
    QTest::newRow("background colour") << "<SDE><customValue name='bkg_x' value='0'/></SDE>"
                                       << QStringList {"signal_text_bkg_x=rgb(0,0,0)"};
    QTest::newRow("text value is not a colour")
        << "<SDE><customValue name='txt_a' value='255'/></SDE>"
        << QStringList {"signal_text_a=255"};
    QTest::newRow("base translated, not the whole name")
        << "<SDE><customValue name='dec_5' value='5'/></SDE>" << QStringList {"signal_text_5=5"};
    // With no whole-name match, the name splits into "signal" and "text", and "signal" is not a
    // signal kind.
    QTest::newRow("a kind name without suffix other than decimal is dropped")
        << "<SDE><customValue name='signal_text' value='a'/></SDE>" << QStringList();
    // The last underscore leaves the base "txt_", which is not a catalogue word, so the record is
    // dropped. If empty parts were skipped, the base would be "txt" and the record would survive.
    QTest::newRow("empty parts kept")
        << "<SDE><customValue name='txt__9' value='v'/></SDE>" << QStringList();
    QTest::newRow("empty suffix kept as such")
        << "<SDE><customValue name='txt_' value='v'/></SDE>" << QStringList {"signal_text_=v"};
    QTest::newRow("base that is no signal kind dropped, others remain")
        << "<SDE>"
           "<customValue name='bogus_1' value='1'/>"
           "<customValue name='color_1' value='255'/>"
           "<customValue name='unknown_2' value='2'/>"
           "<customValue name='txt_b' value='b'/>"
           "<customValue name='single' value='3'/>"
           "<customValue name='dec_value' value='4'/>"
           "</SDE>"
        << QStringList {"signal_color_1=rgb(255,0,0)", "signal_text_b=b", "signal_decimal=4"};
    // A missing value still yields a record. For a colour kind it stays empty rather than turning
    // into black, which is what the value 0 gives.
    QTest::newRow("absent value")
        << "<SDE><customValue name='color_9'/><customValue name='txt_9'/></SDE>"
        << QStringList {"signal_color_9=", "signal_text_9="};
}

void tst_CConvertSdeCustomValue::fill()
{
    QFETCH(QString, sde);
    QFETCH(QStringList, expected);

    CXmlDocument document;
    CConvertSdeCustomValue values(converter.get());
    values.fill(ModusTest::parseInto(document, sde));

    QCOMPARE(describe(values), expected);
    QCOMPARE(values.count, expected.size());
    // count is kept apart from the list, so both are checked to agree after dropped names too.
    QCOMPARE(values.values.size(), values.count);
}

void tst_CConvertSdeCustomValue::fillKeepsNameAndValueAsRead()
{
    CXmlDocument document;
    CConvertSdeCustomValue values(converter.get());
    values.fill(
        ModusTest::parseInto(document, "<SDE><customValue name='color_1' value='$0000FF'/></SDE>"));

    QCOMPARE(values.count, 1);
    // name and value keep the source text, while the translated results go to kind and
    // outputValue.
    const Modus_CustomValue_struct *record = values.values.at(0);
    QCOMPARE(record->name, QStringLiteral("color_1"));
    QCOMPARE(record->value, QStringLiteral("$0000FF"));
    QCOMPARE(record->kind, QStringLiteral("signal_color_1"));
    QCOMPARE(record->outputValue, QStringLiteral("#FF0000"));
}

void tst_CConvertSdeCustomValue::fillReadsOnlyDirectChildren()
{
    CXmlDocument document;
    CConvertSdeCustomValue values(converter.get());
    values.fill(ModusTest::parseInto(document,
        "<SDE><Tech><customValue name='txt_1' value='inner'/></Tech>"
        "<customValue name='txt_2' value='outer'/></SDE>"));

    // The customValue inside Tech is a grandchild of SDE and must not appear.
    QCOMPARE(describe(values), QStringList {"signal_text_2=outer"});
}

void tst_CConvertSdeCustomValue::refillReplacesRecords()
{
    CXmlDocument document;
    CConvertSdeCustomValue values(converter.get());
    values.fill(ModusTest::parseInto(document,
        "<SDE><customValue name='txt_1' value='a'/>"
        "<customValue name='txt_2' value='b'/></SDE>"));
    QCOMPARE(values.count, 2);

    // No clear() in between: fill() itself has to discard the two earlier records, otherwise the
    // count would be 3.
    values.fill(ModusTest::parseInto(document, "<SDE><customValue name='txt_3' value='c'/></SDE>"));
    QCOMPARE(describe(values), QStringList {"signal_text_3=c"});
    QCOMPARE(values.count, 1);
}

void tst_CConvertSdeCustomValue::clearIsIdempotent()
{
    CXmlDocument document;
    // Allocated on the heap so that the delete at the end runs the destructor at a chosen point,
    // on an object already cleared twice.
    auto *values = new CConvertSdeCustomValue(converter.get());
    values->fill(
        ModusTest::parseInto(document, "<SDE><customValue name='txt_1' value='a'/></SDE>"));
    QCOMPARE(values->count, 1);

    values->clear();
    QCOMPARE(values->count, 0);
    QVERIFY(values->values.isEmpty());
    values->clear();
    QCOMPARE(values->count, 0);

    CXmlDocument out;
    CXmlElement object = out.createElement(QStringLiteral("Object"));
    values->serializeCustomValueTags(out, object);
    QVERIFY(object.firstChild().isNull());
    delete values;
}

void tst_CConvertSdeCustomValue::serializeWritesOneElementPerRecord()
{
    CXmlDocument document;
    CConvertSdeCustomValue values(converter.get());
    values.fill(ModusTest::parseInto(document,
        "<SDE>"
        "<customValue name='color_1' value='255'/>"
        "<customValue name='bogus_1' value='1'/>"
        "<customValue name='dec_value' value='4.5'/>"
        "</SDE>"));

    CXmlDocument out;
    CXmlElement object = out.createElement(QStringLiteral("Object"));
    // An existing child shows that serializing appends after earlier content instead of replacing
    // it.
    object.appendChild(out.createElement(QStringLiteral("Property_View")));
    values.serializeCustomValueTags(out, object);

    const QVector<CXmlNode> children = ModusTest::childNodes(object);
    // Property_View plus two records; bogus_1 was dropped by fill() and so writes no element.
    QCOMPARE(children.count(), 3);
    QCOMPARE(children.at(0).toElement().tagName(), QStringLiteral("Property_View"));

    const CXmlElement first = children.at(1).toElement();
    QCOMPARE(first.tagName(), QStringLiteral("customValue"));
    QCOMPARE(first.attribute(QStringLiteral("name")), QStringLiteral("signal_color_1"));
    QCOMPARE(first.attribute(QStringLiteral("value")), QStringLiteral("rgb(255,0,0)"));
    // Exactly name and value, taken from kind and outputValue; the raw input is not written
    // alongside them.
    QCOMPARE(first.attributeCount(), 2);

    const CXmlElement second = children.at(2).toElement();
    QCOMPARE(second.tagName(), QStringLiteral("customValue"));
    QCOMPARE(second.attribute(QStringLiteral("name")), QStringLiteral("signal_decimal"));
    QCOMPARE(second.attribute(QStringLiteral("value")), QStringLiteral("4.5"));
}

void tst_CConvertSdeCustomValue::serializeOmitsEmptyValue()
{
    CXmlDocument document;
    CConvertSdeCustomValue values(converter.get());
    values.fill(ModusTest::parseInto(document, "<SDE><customValue name='txt_1' value=''/></SDE>"));
    // An empty value does not drop the record; it affects the output, where the element is written
    // without a value attribute.
    QCOMPARE(values.count, 1);

    CXmlDocument out;
    CXmlElement object = out.createElement(QStringLiteral("Object"));
    values.serializeCustomValueTags(out, object);

    const CXmlElement element = object.firstChildElement(QStringLiteral("customValue"));
    QVERIFY(!element.isNull());
    QCOMPARE(element.attribute(QStringLiteral("name")), QStringLiteral("signal_text_1"));
    QVERIFY(!element.hasAttribute(QStringLiteral("value")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CConvertSdeCustomValue)
#include "tst_CConvertSdeCustomValue.moc"
