/*
 * Checks how a CConvertTech block is filled from an object's XML and its "Tech" child, and which
 * attributes it then writes. The "_data" functions supply rows, and their partners build a Sample,
 * fill it, and compare the block's fields, the written attributes and the collected messages with
 * the row. The catalogue is written once to a temporary directory and loaded into a new converter
 * before each row, so messages and look-up data from one row do not reach the next. Anything the
 * fill reads, such as type defaults, the tag number or the XSDE index, has to be set before fill()
 * is called.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Translations the tests can see: every translated value comes out changed.
const char catalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
  <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
  <Translate word="U10" keyword="10kV"/>
  <Translate word="U110" keyword="110kV"/>
  <Translate word="U35" keyword="35kV"/>
  <Translate word="amp" keyword="A"/>
  <Translate word="s1" keyword="S1"/>
  <Translate word="s2" keyword="S2"/>
  <Translate word="s3" keyword="S3"/>
  <Translate word="s4" keyword="S4"/>
  <Translate word="s5" keyword="S5"/>
  <Translate word="dense" keyword="Dense1Pattern"/>
</SchemeElementLibrary>
)";

// Given to each Sample as its tag and expected back as the key of reported messages. The XML in
// xsdeLookup() spells the same number out as rtid 42, so both have to change together.
const int objectTag = 42;

using Attributes = QMap<QString, QString>;

// Puts a space before each attribute, so the text can follow an element name directly: {{"closed",
// "0"}} becomes ' closed="0"', and an empty map becomes an empty string.
QString fromMap(const Attributes &attributes)
{
    QString text;
    // QMap iterates in key order, so the XML has its attributes sorted by name and not in the
    // order a row lists them. Values are escaped because some contain markup characters: "&12&" is
    // written as "&amp;12&amp;" and the parser turns it back.
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        text += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value().toHtmlEscaped());
    return text;
}

// Flattens the attributes into a map so that two sets can be compared whole, regardless of the
// order in which they were written.
Attributes attributesOf(const CXmlElement &element)
{
    Attributes result;
    for (int i = 0; i < element.attributeCount(); ++i)
        result.insert(element.attributeName(i), element.attributeValue(i));
    return result;
}

// One object of a given type with its "SDE" element and "Tech" child.
struct Sample
{
    // Declared first and therefore destroyed last, so the document outlives the two elements taken
    // from it.
    CXmlDocument document;
    CXmlElement object;
    CXmlElement tech;
    // The block receives raw pointers to type and sde, and sde receives one to type. The
    // declaration order keeps each pointed-to object alive longer than its user.
    std::unique_ptr<CConvertType> type;
    std::unique_ptr<CConvertSDE> sde;
    std::unique_ptr<CConvertTech> block;

    // Builds the chain in dependency order: type, then the sde that points to it, then the block
    // that points to both. Nothing is filled yet, so a test can still change type or sde before
    // calling fill().
    Sample(CSchModusConverter *converter, int typeIndex, const QString &objectXml)
    {
        type.reset(new CConvertType(converter));
        // The type number is set by hand here and on the sde below, because both objects are
        // constructed directly. The two must agree for a sample to represent one type.
        type->typeIndex = typeIndex;
        sde.reset(new CConvertSDE(converter, type.get()));
        sde->typeIndex = typeIndex;
        sde->tagNumber = objectTag;
        sde->id = QString::number(objectTag);
        // Parses into the member document, not a local one, because object and tech are used long
        // after the constructor has returned.
        object = ModusTest::parseInto(document, objectXml);
        tech = object.firstChildElement(QStringLiteral("Tech"));
        block.reset(new CConvertTech(converter, type.get(), sde.get()));
    }

    // Drops the block first, while the sde and type it points to still exist, and then clears the
    // sde while its type is still alive. Member destruction afterwards releases sde before type.
    ~Sample()
    {
        block.reset();
        if (sde)
            sde->clear();
    }

    // Can be called more than once on the same sample; xsdeLookup() and refillReplacesMeasure()
    // use this to check that a second fill replaces the first.
    void fill() { block->fill(object, tech); }

    // Serializes into a new element of a separate document, so the result holds what the block
    // wrote and none of the source attributes.
    Attributes written()
    {
        CXmlDocument out;
        CXmlElement element = out.createElement(QStringLiteral("Property_Tech"));
        block->serialize(out, element);
        return attributesOf(element);
    }
};

// Builds the source XML: {{"closed", "0"}} and {{"alive", "1"}} give <SDE closed="0"><Tech
// alive="1"/></SDE>. Extra children go after "Tech" as raw XML and must already be well formed.
QString objectXml(const Attributes &objectAttributes, const Attributes &techAttributes,
    const QString &children = QString())
{
    // The three texts are passed in one arg() call, which replaces all markers in a single pass.
    // With chained calls a "%1" inside an attribute value would be taken for a marker.
    return QStringLiteral("<SDE%1><Tech%2/>%3</SDE>")
        .arg(fromMap(objectAttributes), fromMap(techAttributes), children);
}

} // namespace

class tst_CConvertTech : public QObject
{
    Q_OBJECT

private:
    // Has to live as long as the test object, since init() reads the catalogue from it before each
    // row. Its destructor removes the directory.
    QTemporaryDir dir;
    std::unique_ptr<CSchModusConverter> converter;

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once at the start, init() and
    // cleanup() run around each row, and a slot ending in "_data" supplies the rows of the slot
    // with the same base name.
    void initTestCase();
    void init();
    void cleanup();

    void initialState();
    void closedPrecedence_data();
    void closedPrecedence();
    void positionOfThreePositionDevices_data();
    void positionOfThreePositionDevices();
    void texts_data();
    void texts();
    void fuseInstalled_data();
    void fuseInstalled();
    void substationDeviceType_data();
    void substationDeviceType();
    void substationClosedFromBlock();
    void substationVoltages_data();
    void substationVoltages();
    void substationVoltagesManyParts();
    void setpoints_data();
    void setpoints();
    void setpointsHugeList();
    void setpointsReadForMeasurements();
    void measureOnlyForMeasurementTypes_data();
    void measureOnlyForMeasurementTypes();
    void measureTypeDefaults_data();
    void measureTypeDefaults();
    void fontStyles_data();
    void fontStyles();
    void formatVal_data();
    void formatVal();
    void measureColours();
    void serializeOnlyDispName();
    void serializeMeasure_data();
    void serializeMeasure();
    void xsdeLookup_data();
    void xsdeLookup();
    void refillReplacesMeasure();
};

void tst_CConvertTech::initTestCase()
{
    // A failure here stops the remaining tests from running, as none of them could load the
    // catalogue.
    QVERIFY(dir.isValid());
    QVERIFY(ModusTest::writeFile(dir.filePath(QStringLiteral("catalogue.xml")), catalogue));
}

void tst_CConvertTech::init()
{
    // A new converter starts with no messages and no XSDE index. Tests that compare the full
    // message list or its size depend on this.
    converter.reset(new CSchModusConverter);
    QString error;
    QVERIFY2(converter->library->load(dir.filePath(QStringLiteral("catalogue.xml")), &error),
        qPrintable(error));
}

void tst_CConvertTech::cleanup()
{
    // Runs after the test function has returned, so its local samples, which use the converter,
    // are already destroyed.
    converter.reset();
}

void tst_CConvertTech::initialState()
{
    // The block can be constructed without a type or an sde; both pointers are needed only for
    // filling, which this test does not do.
    CConvertTech block(converter.get(), nullptr, nullptr);
    QVERIFY(!block.measure);
    QCOMPARE(block.xsdeObjectIndex, -1);
    QCOMPARE(block.xsdeTechIndex, -1);
    QCOMPARE(block.xsdeMeasCount, 0);
    QVERIFY(!block.xsdeFound);
    QVERIFY(!block.xsdeLinkFound);
    QVERIFY(block.closed.isEmpty());
    // Clearing an unfilled block, and clearing it twice, must work and leave it without a measure.
    block.clear();
    block.clear();
    QVERIFY(!block.measure);
}

// The expected order is: the object's "closed", the block's "alive", the block's "closed", the
// type's state, and finally "1". The competing sources in a row mostly hold different values, so
// the result shows which one was taken.
void tst_CConvertTech::closedPrecedence_data()
{
    QTest::addColumn<Attributes>("objectAttributes");
    QTest::addColumn<Attributes>("techAttributes");
    QTest::addColumn<QString>("typeClosed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("object state wins over alive")
        << Attributes {{"closed", "0"}} << Attributes {{"alive", "1"}} << ""
        << "0";
    QTest::newRow("object state wins over block state")
        << Attributes {{"closed", "1"}} << Attributes {{"closed", "0"}} << "0"
        << "1";
    QTest::newRow("alive wins over block state")
        << Attributes {} << Attributes {{"closed", "0"}, {"alive", "1"}} << ""
        << "1";
    QTest::newRow("alive wins over type state")
        << Attributes {} << Attributes {{"alive", "2"}} << "0"
        << "2";
    QTest::newRow("block state") << Attributes {} << Attributes {{"closed", "0"}} << "1"
                                 << "0";
    QTest::newRow("type state") << Attributes {} << Attributes {} << "0"
                                << "0";
    // An empty attribute counts as missing here, so the search goes on to the type and finds "2".
    QTest::newRow("empty block state takes type state")
        << Attributes {} << Attributes {{"closed", ""}} << "2"
        << "2";
    // With no state from any source the device is taken as closed, "1".
    QTest::newRow("nothing anywhere") << Attributes {} << Attributes {} << ""
                                      << "1";
    QTest::newRow("empty object state is no state")
        << Attributes {{"closed", ""}} << Attributes {{"alive", "1"}} << ""
        << "1";
}

void tst_CConvertTech::closedPrecedence()
{
    QFETCH(Attributes, objectAttributes);
    QFETCH(Attributes, techAttributes);
    QFETCH(QString, typeClosed);
    QFETCH(QString, expected);

    // Type 13 is used throughout these tests for the ordinary rules, without the special handling
    // checked for types such as 44, 166 or 385.
    Sample sample(converter.get(), 13, objectXml(objectAttributes, techAttributes));
    // Must be set before the fill, which reads it as the fallback state.
    sample.type->closed = typeClosed;
    sample.fill();
    QCOMPARE(sample.block->closed, expected);
    QCOMPARE(sample.written().value(QStringLiteral("closed")), expected);
}

// For types 44 and 175 "fPosition" has the opposite sense to "closed": 1 gives "0" and 0 gives
// "1". 2 is passed on as it is, and other numbers or text give "0". An empty value leaves the
// usual state rules in force.
void tst_CConvertTech::positionOfThreePositionDevices_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<Attributes>("techAttributes");
    QTest::addColumn<QString>("expected");

    for (int index : {44, 175}) {
        // The type number goes into the row name so that the names of the two passes stay
        // distinct.
        const QByteArray prefix = QByteArray::number(index) + ' ';
        QTest::newRow((prefix + "1 is open").constData())
            << index << Attributes {{"fPosition", "1"}} << "0";
        QTest::newRow((prefix + "0 is closed").constData())
            << index << Attributes {{"fPosition", "0"}} << "1";
        QTest::newRow((prefix + "2 stays 2").constData())
            << index << Attributes {{"fPosition", "2"}} << "2";
        QTest::newRow((prefix + "5 is open").constData())
            << index << Attributes {{"fPosition", "5"}} << "0";
        QTest::newRow((prefix + "text is open").constData())
            << index << Attributes {{"fPosition", "x"}} << "0";
        // "alive" alone would give "0", so the expected "1" can come only from "fPosition".
        QTest::newRow((prefix + "overrides alive").constData())
            << index << Attributes {{"fPosition", "0"}, {"alive", "0"}} << "1";
        // Empty is not treated like unreadable text. The block's own "closed" decides here, while
        // "x" above sets "0" by itself.
        QTest::newRow((prefix + "empty keeps state").constData())
            << index << Attributes {{"fPosition", ""}, {"closed", "0"}} << "0";
    }
    // If "fPosition" were applied to type 13 the result would be "0"; the expected "1" is the
    // default state.
    QTest::newRow("other type ignores fPosition") << 13 << Attributes {{"fPosition", "1"}} << "1";
}

void tst_CConvertTech::positionOfThreePositionDevices()
{
    QFETCH(int, typeIndex);
    QFETCH(Attributes, techAttributes);
    QFETCH(QString, expected);

    Sample sample(converter.get(), typeIndex, objectXml({}, techAttributes));
    sample.fill();
    QCOMPARE(sample.block->closed, expected);
}

// The "member" column names the block field to compare, so a single test body can serve different
// attributes. The names must match the keys of the map in texts().
void tst_CConvertTech::texts_data()
{
    QTest::addColumn<Attributes>("techAttributes");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("expected");

    // All ampersands are removed, wherever they stand: "&12&" and "1&&2" both give "12".
    QTest::newRow("dispatch number loses ampersands")
        << Attributes {{"fDispNum", "&12&"}} << "dispNum"
        << "12";
    QTest::newRow("dispatch number inner ampersand")
        << Attributes {{"fDispNum", "1&&2"}} << "dispNum"
        << "12";
    // The mark is reduced to a flag: a value containing lower-case "bg" becomes exactly "bg", and
    // other values become empty.
    QTest::newRow("mark containing bg") << Attributes {{"mark", "xbgx"}} << "mark"
                                        << "bg";
    QTest::newRow("mark in upper case") << Attributes {{"mark", "BG"}} << "mark"
                                        << "";
    QTest::newRow("mark without bg") << Attributes {{"mark", "b g"}} << "mark"
                                     << "";
    QTest::newRow("voltage translated") << Attributes {{"voltage", "U110"}} << "voltage"
                                        << "110kV";
    // A word with no translation in the catalogue is kept unchanged.
    QTest::newRow("voltage unknown word") << Attributes {{"voltage", "6kV"}} << "voltage"
                                          << "6kV";
    QTest::newRow("RTID") << Attributes {{"RTID", "1001"}} << "rtid"
                          << "1001";
    QTest::newRow("className") << Attributes {{"className", "Breaker"}} << "className"
                               << "Breaker";
    QTest::newRow("keyLink") << Attributes {{"keyLink", "{A}"}} << "keyLink"
                             << "{A}";
    QTest::newRow("DispName") << Attributes {{"DispName", "Q1"}} << "dispName"
                              << "Q1";
    QTest::newRow("aliasName") << Attributes {{"aliasName", "QS"}} << "aliasName"
                               << "QS";
    QTest::newRow("wiklType") << Attributes {{"wiklType", "3"}} << "wiklType"
                              << "3";
}

void tst_CConvertTech::texts()
{
    QFETCH(Attributes, techAttributes);
    QFETCH(QString, member);
    QFETCH(QString, expected);

    Sample sample(converter.get(), 13, objectXml({}, techAttributes));
    sample.fill();
    const CConvertTech &block = *sample.block;
    // Built after the fill because the map holds copies of the fields as they are at this point.
    const QMap<QString, QString> members {{"dispNum", block.dispNum}, {"mark", block.mark},
        {"voltage", block.voltage}, {"rtid", block.rtid}, {"className", block.className},
        {"keyLink", block.keyLink}, {"dispName", block.dispName}, {"aliasName", block.aliasName},
        {"wiklType", block.wiklType}};
    // QMap::value() returns an empty string for an unknown key, so without this check a misspelt
    // member name would pass in the rows that expect an empty text.
    QVERIFY(members.contains(member));
    QCOMPARE(members.value(member), expected);
}

// "fuseInstalled" is read for type 166 and ignored for type 13, even when the attribute is
// present.
void tst_CConvertTech::fuseInstalled_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<Attributes>("techAttributes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("166 with value") << 166 << Attributes {{"fuseInstalled", "1"}} << "1";
    QTest::newRow("166 empty") << 166 << Attributes {{"fuseInstalled", ""}} << "";
    QTest::newRow("other type") << 13 << Attributes {{"fuseInstalled", "1"}} << "";
}

void tst_CConvertTech::fuseInstalled()
{
    QFETCH(int, typeIndex);
    QFETCH(Attributes, techAttributes);
    QFETCH(QString, expected);

    Sample sample(converter.get(), typeIndex, objectXml({}, techAttributes));
    sample.fill();
    QCOMPARE(sample.block->fuseInstalled, expected);
    const Attributes written = sample.written();
    // An empty value must leave the attribute out altogether. The value comparison below cannot
    // tell a missing attribute from an empty one, so presence is checked separately.
    QCOMPARE(written.contains(QStringLiteral("fuseInstalled")), !expected.isEmpty());
    QCOMPARE(written.value(QStringLiteral("fuseInstalled")), expected);
}

// "nType" selects the device type through a separate table for each type index. For 385 a missing,
// empty, unlisted or non-numeric value falls back to "KTP"; for 386 a missing or unlisted number
// falls back to "ZTP1". The same number can mean different things: 1 gives "MTP" for 385 but
// "ZTP2" for 386.
void tst_CConvertTech::substationDeviceType_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<Attributes>("techAttributes");
    QTest::addColumn<QString>("expected");

    // Each row carries one voltage, because a substation without any reports a message and the
    // test expects none.
    const Attributes voltage {{"fVoltages", "U10"}};
    // Works on a copy, so the shared voltage attributes stay unchanged from row to row.
    auto with = [&voltage](const char *nType) {
        Attributes attributes = voltage;
        attributes.insert(QStringLiteral("nType"), QString::fromLatin1(nType));
        return attributes;
    };
    QTest::newRow("385 absent") << 385 << voltage << "KTP";
    QTest::newRow("385 empty") << 385 << with("") << "KTP";
    QTest::newRow("385 0") << 385 << with("0") << "KTP";
    QTest::newRow("385 1") << 385 << with("1") << "MTP";
    QTest::newRow("385 2") << 385 << with("2") << "KTP";
    QTest::newRow("385 3") << 385 << with("3") << "KTP1";
    QTest::newRow("385 8") << 385 << with("8") << "RP";
    QTest::newRow("385 9") << 385 << with("9") << "3TP";
    QTest::newRow("385 10") << 385 << with("10") << "KTP3";
    QTest::newRow("385 11") << 385 << with("11") << "MTP3";
    QTest::newRow("385 12") << 385 << with("12") << "KTP";
    QTest::newRow("385 not a number") << 385 << with("MTP") << "KTP";
    QTest::newRow("386 absent") << 386 << voltage << "ZTP1";
    QTest::newRow("386 1") << 386 << with("1") << "ZTP2";
    QTest::newRow("386 2") << 386 << with("2") << "ZTP1";
    QTest::newRow("386 3") << 386 << with("3") << "ZTP3";
    QTest::newRow("386 9") << 386 << with("9") << "ZTP1";
    // Type 360 shares the voltage handling of 385 and 386 but does not derive a device type, so
    // the value set before the fill must survive.
    QTest::newRow("360 keeps device type") << 360 << with("1") << "preset";
}

void tst_CConvertTech::substationDeviceType()
{
    QFETCH(int, typeIndex);
    QFETCH(Attributes, techAttributes);
    QFETCH(QString, expected);

    Sample sample(converter.get(), typeIndex, objectXml({}, techAttributes));
    // A value that is in neither table, so a device type left alone can be told from one that was
    // assigned.
    sample.sde->deviceType = QStringLiteral("preset");
    sample.fill();
    QCOMPARE(sample.sde->deviceType, expected);
    QVERIFY(ModusTest::errorMessages(*converter->diagnostika).isEmpty());
}

void tst_CConvertTech::substationClosedFromBlock()
{
    // Type 385 takes the block's state even over the object's, also when the
    // block has none; 386 keeps the usual rules.
    Sample ktp(
        converter.get(), 385, objectXml({{"closed", "0"}}, {{"fVoltages", "U10"}, {"alive", "1"}}));
    ktp.fill();
    // "alive" is not consulted either: the block has no "closed" of its own, so the state stays
    // empty instead of becoming "0" or "1". A null QString compares equal to an empty one.
    QCOMPARE(ktp.block->closed, QString());
    QVERIFY(!ktp.written().contains(QStringLiteral("closed")));

    Sample ktpWithState(converter.get(), 385,
        objectXml({{"closed", "0"}}, {{"fVoltages", "U10"}, {"closed", "2"}}));
    ktpWithState.fill();
    QCOMPARE(ktpWithState.block->closed, QStringLiteral("2"));

    Sample ztp(converter.get(), 386, objectXml({{"closed", "0"}}, {{"fVoltages", "U10"}}));
    ztp.fill();
    // The object's "0" is used because 386 follows the usual precedence, in which the object comes
    // first.
    QCOMPARE(ztp.block->closed, QStringLiteral("0"));
}

// "fVoltages" is a list separated by "@". Parts without a digit are skipped, and of the rest the
// last one is kept and translated. Each voltage after the first adds one message, so three
// voltages give two messages.
void tst_CConvertTech::substationVoltages_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<Attributes>("techAttributes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("messages");

    const QString more = QStringLiteral("fillSubstationTP(): More then one Voltage");
    const QString none = QStringLiteral("fillSubstationTP(): No Voltage at all");
    QTest::newRow("one voltage") << 360 << Attributes {{"fVoltages", "U10"}} << "10kV"
                                 << QStringList();
    QTest::newRow("two voltages, the last kept")
        << 385 << Attributes {{"fVoltages", "U110@U10"}} << "10kV" << QStringList {more};
    QTest::newRow("three voltages")
        << 386 << Attributes {{"fVoltages", "U110@U35@U10"}} << "10kV" << QStringList {more, more};
    // Splits into "abc", "U35", an empty part and "def". Only "U35" has a digit, so there is one
    // voltage and nothing to report.
    QTest::newRow("parts without digits are skipped")
        << 360 << Attributes {{"fVoltages", "abc@U35@@def"}} << "35kV" << QStringList();
    // Both parts are empty, so the list yields no voltage. The plain "voltage" attribute then
    // stays in effect as "110kV", and the absence is still reported.
    QTest::newRow("separator alone") << 360 << Attributes {{"fVoltages", "@"}, {"voltage", "U110"}}
                                     << "110kV" << QStringList {none};
    QTest::newRow("absent list keeps voltage")
        << 385 << Attributes {{"voltage", "U35"}} << "35kV" << QStringList {none};
    QTest::newRow("untranslated voltage")
        << 360 << Attributes {{"fVoltages", "0.4kV"}} << "0.4kV" << QStringList();
    // For type 13 the list is neither read into the voltage nor reported on.
    QTest::newRow("not a substation")
        << 13 << Attributes {{"fVoltages", "U110@U10"}} << "" << QStringList();
}

void tst_CConvertTech::substationVoltages()
{
    QFETCH(int, typeIndex);
    QFETCH(Attributes, techAttributes);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);

    Sample sample(converter.get(), typeIndex, objectXml({}, techAttributes));
    sample.fill();
    QCOMPARE(sample.block->voltage, expected);
    QVector<int> levels;
    QVector<int> keys;
    // Compares the whole list, so an extra, missing or reordered message fails the row. The levels
    // and keys are collected in the same call for the loops below.
    QCOMPARE(ModusTest::errorMessages(*converter->diagnostika, &levels, &keys), messages);
    for (int level : qAsConst(levels))
        QCOMPARE(level, 1);
    // The key of a message is the tag of the sde, which ties the message to the object it
    // concerns.
    for (int key : qAsConst(keys))
        QCOMPARE(key, objectTag);
}

void tst_CConvertTech::substationVoltagesManyParts()
{
    // A very long list in which only "U110" and "U35" contain digits. The 20000 "bus" parts and
    // the "x" between the two voltages must not count, so one message is expected and the last
    // voltage, "U35", is kept.
    QStringList parts;
    for (int i = 0; i < 20000; ++i)
        parts << QStringLiteral("bus");
    parts << QStringLiteral("U110") << QStringLiteral("x") << QStringLiteral("U35");
    Sample sample(converter.get(), 360, objectXml({}, {{"fVoltages", parts.join('@')}}));
    sample.fill();
    QCOMPARE(sample.block->voltage, QStringLiteral("35kV"));
    QCOMPARE(ModusTest::errorMessages(*converter->diagnostika),
        QStringList {QStringLiteral("fillSubstationTP(): More then one Voltage")});
}

// The names are separated by commas and translated one by one, with all square brackets removed.
// At most four are kept, and a longer list is reported.
void tst_CConvertTech::setpoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reported");

    // Exactly "[]" is returned as it stands, unlike "[[]]" below, which loses its brackets and
    // becomes empty.
    QTest::newRow("empty brackets stay") << "[]"
                                         << "[]" << false;
    QTest::newRow("two names") << "[s1,s2]"
                               << "S1,S2" << false;
    QTest::newRow("four names") << "[s1,s2,s3,s4]"
                                << "S1,S2,S3,S4" << false;
    QTest::newRow("five names cut to four") << "[s1,s2,s3,s4,s5]"
                                            << "S1,S2,S3,S4" << true;
    QTest::newRow("without brackets") << "s1,s2"
                                      << "S1,S2" << false;
    QTest::newRow("empty parts kept") << "[s1,,s2]"
                                      << "S1,,S2" << false;
    // Four commas separate five empty parts. Empty parts count towards the limit, so the list is
    // cut to four, which joined again give three commas.
    QTest::newRow("five empty parts") << "[,,,,]"
                                      << ",,," << true;
    QTest::newRow("nested brackets removed") << "[[s1],[s2]]"
                                             << "S1,S2" << false;
    QTest::newRow("only brackets") << "[[]]"
                                   << "" << false;
    // Spaces are not trimmed: the second part is " b", it has no translation, and it goes back
    // with its space.
    QTest::newRow("unknown names") << "[a, b]"
                                   << "a, b" << false;
}

void tst_CConvertTech::setpoints()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, reported);

    Sample sample(converter.get(), 134, objectXml({}, {}));
    // Calls the conversion directly, without a fill, so the messages checked below come from this
    // call alone.
    QCOMPARE(sample.block->convertUstavkiControl_134(text), expected);
    QVector<int> levels;
    QVector<int> keys;
    const QStringList messages = ModusTest::errorMessages(*converter->diagnostika, &levels, &keys);
    if (!reported) {
        QVERIFY(messages.isEmpty());
        return;
    }
    // Reported at level 3, whereas the voltage messages of the substations use level 1.
    QCOMPARE(messages, QStringList {QStringLiteral("Number of setpoints > 4 ! Set to 4.")});
    QCOMPARE(levels, QVector<int> {3});
    QCOMPARE(keys, QVector<int> {objectTag});
}

void tst_CConvertTech::setpointsHugeList()
{
    QStringList names;
    // Repeats s1 to s5 in turn, so the first four names are s1, s2, s3 and s4. However many names
    // are dropped, the result is those four and a single message.
    for (int i = 0; i < 200000; ++i)
        names << QStringLiteral("s%1").arg(i % 5 + 1);
    Sample sample(converter.get(), 134, objectXml({}, {}));
    const QString text = QLatin1Char('[') + names.join(',') + QLatin1Char(']');
    QCOMPARE(sample.block->convertUstavkiControl_134(text), QStringLiteral("S1,S2,S3,S4"));
    QCOMPARE(ModusTest::errorMessages(*converter->diagnostika).size(), 1);
}

void tst_CConvertTech::setpointsReadForMeasurements()
{
    // Only "ustavkiControl" goes through the conversion that translates and cuts the list.
    // "ustavki" is copied unchanged, brackets included.
    Sample sample(converter.get(), 135,
        objectXml({}, {{"ustavkiControl", "[s1,s2,s3,s4,s5]"}, {"ustavki", "[1,2]"}}));
    sample.fill();
    QVERIFY(sample.block->measure);
    QCOMPARE(sample.block->measure->ustavkiControl, QStringLiteral("S1,S2,S3,S4"));
    QCOMPARE(sample.block->measure->ustavki, QStringLiteral("[1,2]"));
    QCOMPARE(ModusTest::errorMessages(*converter->diagnostika).size(), 1);
    QCOMPARE(
        sample.written().value(QStringLiteral("ustavkiControl")), QStringLiteral("S1,S2,S3,S4"));
}

// The measure part exists for types 134 and 135. The neighbouring 133 checks that the range starts
// exactly at 134.
void tst_CConvertTech::measureOnlyForMeasurementTypes_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("hasMeasure");

    QTest::newRow("134") << 134 << true;
    QTest::newRow("135") << 135 << true;
    QTest::newRow("133") << 133 << false;
    QTest::newRow("13") << 13 << false;
    QTest::newRow("385") << 385 << false;
}

void tst_CConvertTech::measureOnlyForMeasurementTypes()
{
    QFETCH(int, typeIndex);
    QFETCH(bool, hasMeasure);

    // "accuracy" is read from the object and "minValue" from "Tech", so both sources are covered.
    // "fVoltages" is there for the 385 row, which expects a voltage.
    Sample sample(converter.get(), typeIndex,
        objectXml({{"accuracy", "2"}}, {{"minValue", "0"}, {"fVoltages", "U10"}}));
    sample.fill();
    QCOMPARE(sample.block->measure != nullptr, hasMeasure);
    const Attributes written = sample.written();
    QCOMPARE(written.contains(QStringLiteral("minValue")), hasMeasure);
    QCOMPARE(written.contains(QStringLiteral("accuracy")), hasMeasure);
    // "fontStyles" is not in the source XML. It is still written for measurement types because a
    // missing value defaults to "[BOLD]".
    QCOMPARE(written.contains(QStringLiteral("fontStyles")), hasMeasure);
}

// Covers four attributes that fall back to the type's value when the object gives none. The word
// "type" in the expected column is the marker that the test stores in the type.
void tst_CConvertTech::measureTypeDefaults_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("objectValue");
    QTest::addColumn<QString>("expected");

    QTest::newRow("flowDirection from type") << "flowDirection"
                                             << ""
                                             << "type";
    QTest::newRow("flowDirection own") << "flowDirection"
                                       << "own"
                                       << "own";
    QTest::newRow("drawValUnit from type") << "drawValUnit"
                                           << ""
                                           << "type";
    QTest::newRow("drawValUnit own") << "drawValUnit"
                                     << "0"
                                     << "0";
    QTest::newRow("scaleText from type") << "scaleText"
                                         << ""
                                         << "type";
    QTest::newRow("scaleText own") << "scaleText"
                                   << "3"
                                   << "3";
    QTest::newRow("HighlightZero from type") << "HighlightZero"
                                             << ""
                                             << "type";
    QTest::newRow("HighlightZero own") << "HighlightZero"
                                       << "1"
                                       << "1";
}

void tst_CConvertTech::measureTypeDefaults()
{
    QFETCH(QString, attribute);
    QFETCH(QString, objectValue);
    QFETCH(QString, expected);

    // An empty value and a missing attribute both take the type's value.
    for (bool present : {true, false}) {
        Attributes objectAttributes;
        // The second pass leaves the attribute out only when the row's value is empty. Rows with
        // their own value insert it both times, since without it they would fall back to the type.
        if (present || !objectValue.isEmpty())
            objectAttributes.insert(attribute, objectValue);
        // A new sample for each pass, so a value read in the first cannot carry over into the
        // second.
        Sample sample(converter.get(), 134, objectXml(objectAttributes, {}));
        // All four fields hold the same marker, set before the fill that reads them.
        sample.type->flowDirection = QStringLiteral("type");
        sample.type->drawValUnit = QStringLiteral("type");
        sample.type->scaleText = QStringLiteral("type");
        sample.type->highlightZero = QStringLiteral("type");
        sample.fill();
        const Modus_Tech134_struct *measure = sample.block->measure;
        QVERIFY(measure);
        // The attribute is spelt "HighlightZero" in the source, while the field is highlightZero;
        // the keys here follow the source spelling used in the rows.
        const QMap<QString, QString> fields {{"flowDirection", measure->flowDirection},
            {"drawValUnit", measure->drawValUnit}, {"scaleText", measure->scaleText},
            {"HighlightZero", measure->highlightZero}};
        QCOMPARE(fields.value(attribute), expected);
    }
}

// A missing attribute and an empty one have different results here, "[BOLD]" and "[NORMAL]", so
// the fill has to check for presence and not just for an empty value.
void tst_CConvertTech::fontStyles_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("absent is bold") << false << ""
                                    << "[BOLD]";
    QTest::newRow("empty is normal") << true << ""
                                     << "[NORMAL]";
    QTest::newRow("own value") << true << "[ITALIC]"
                               << "[ITALIC]";
}

void tst_CConvertTech::fontStyles()
{
    QFETCH(bool, present);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    Attributes objectAttributes;
    if (present)
        objectAttributes.insert(QStringLiteral("fontStyles"), value);
    Sample sample(converter.get(), 134, objectXml(objectAttributes, {}));
    sample.fill();
    QCOMPARE(sample.block->measure->fontStyles, expected);
    QCOMPARE(sample.written().value(QStringLiteral("fontStyles")), expected);
}

// Unlike the fields in measureTypeDefaults(), an empty "formatVal" is a value of its own: it stays
// empty, and only a missing attribute takes the type's "%.2f".
void tst_CConvertTech::formatVal_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("absent takes type") << false << ""
                                       << "%.2f";
    QTest::newRow("present but empty stays empty") << true << ""
                                                   << "";
    QTest::newRow("own value") << true << "%.0f"
                               << "%.0f";
}

void tst_CConvertTech::formatVal()
{
    QFETCH(bool, present);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    Attributes objectAttributes;
    if (present)
        objectAttributes.insert(QStringLiteral("formatVal"), value);
    Sample sample(converter.get(), 134, objectXml(objectAttributes, {}));
    sample.type->formatVal = QStringLiteral("%.2f");
    sample.fill();
    QCOMPARE(sample.block->measure->formatVal, expected);
    const Attributes written = sample.written();
    // The empty format is kept in the block but not written.
    QCOMPARE(written.contains(QStringLiteral("formatVal")), !expected.isEmpty());
}

void tst_CConvertTech::measureColours()
{
    // Parallel to the list of fields below: entry i here must be the attribute that fills entry i
    // there.
    const QStringList names {"bgColor", "colorPhon", "colorNumValue", "colorValue", "clrMaxAlarm",
        "clrMaxAlarmText", "clrMinAlarm", "clrMinAlarmText", "clrMaxUstavka", "clrMaxUstavkaText",
        "clrMinUstavka", "clrMinUstavkaText", "calculateColorPhon", "colorFlowDirection",
        "ColorZero", "ColorZeroText"};
    Attributes objectAttributes;
    // Each attribute gets a different number, from 1 to 16, so that two fields filled from each
    // other's attributes can be noticed.
    for (int i = 0; i < names.size(); ++i)
        objectAttributes.insert(names.at(i), QString::number(i + 1));
    // There are two "BrushBar" children with different styles, to check that the first one
    // supplies the colour and the style of the bar.
    Sample sample(converter.get(), 134,
        objectXml(objectAttributes, {{"value", "12.5"}, {"valUnits", "amp"}, {"nominal", "10"}},
            QStringLiteral("<BrushBar color=\"$0000FF\" BrushStyle=\"dense\"/>"
                           "<BrushBar color=\"255\" BrushStyle=\"other\"/>")));
    sample.fill();
    const Modus_Tech134_struct *m = sample.block->measure;
    QVERIFY(m);
    const QStringList fields {m->bgColor, m->colorPhon, m->colorNumValue, m->colorValue,
        m->clrMaxAlarm, m->clrMaxAlarmText, m->clrMinAlarm, m->clrMinAlarmText, m->clrMaxUstavka,
        m->clrMaxUstavkaText, m->clrMinUstavka, m->clrMinUstavkaText, m->calculateColorPhon,
        m->colorFlowDirection, m->colorZero, m->colorZeroText};
    for (int i = 0; i < names.size(); ++i) {
        // The expected colour comes from the converter's own function, so this test checks which
        // attribute feeds which field and not the colour format itself.
        const QString converted = converter->utils->getColorFromAttr(sample.object, names.at(i));
        // An attribute name that is not found could give an empty text on both sides and still
        // compare equal, so the converted colour must not be empty. The next check makes sure that
        // a conversion really took place.
        QVERIFY(!converted.isEmpty());
        QVERIFY2(converted != QString::number(i + 1), qPrintable(names.at(i)));
        QCOMPARE(fields.at(i), converted);
    }
    const CXmlElement bar = sample.object.firstChildElement(QStringLiteral("BrushBar"));
    QCOMPARE(m->colorBar, converter->utils->getColorFromAttr(bar, QStringLiteral("color")));
    // "dense" is translated through the catalogue. Taking the second bar would have brought in
    // "other" instead.
    QCOMPARE(m->brushStyleBar, QStringLiteral("Dense1Pattern"));
    QCOMPARE(m->valUnits, QStringLiteral("A"));

    const Attributes written = sample.written();
    // Some names change on the way out: "value" is written as "valueDefault", and "ColorZero" and
    // "ColorZeroText" start with a small letter. The source spellings must not appear beside the
    // new ones.
    QCOMPARE(written.value(QStringLiteral("valueDefault")), QStringLiteral("12.5"));
    QVERIFY(!written.contains(QStringLiteral("value")));
    QCOMPARE(written.value(QStringLiteral("highlightZero")), m->highlightZero);
    QCOMPARE(written.value(QStringLiteral("colorZero")), m->colorZero);
    QCOMPARE(written.value(QStringLiteral("colorZeroText")), m->colorZeroText);
    QVERIFY(!written.contains(QStringLiteral("ColorZero")));
    QVERIFY(!written.contains(QStringLiteral("ColorZeroText")));
    QCOMPARE(written.value(QStringLiteral("colorBar")), m->colorBar);
    QCOMPARE(written.value(QStringLiteral("brushStyleBar")), QStringLiteral("Dense1Pattern"));
    QCOMPARE(written.value(QStringLiteral("valUnits")), QStringLiteral("A"));
    QCOMPARE(written.value(QStringLiteral("nominal")), QStringLiteral("10"));
}

void tst_CConvertTech::serializeOnlyDispName()
{
    Sample sample(
        converter.get(), 13, objectXml({}, {{"DispName", "Q1"}, {"className", "Breaker"}}));
    sample.fill();
    // The whole map is compared, so "className" must not be written although texts() shows that it
    // is read. "closed" appears with its default, "1".
    const Attributes expected {{"closed", "1"}, {"DispName", "Q1"}};
    QCOMPARE(sample.written(), expected);
}

// Direction, unit and scale are read for both types but written only for 134.
void tst_CConvertTech::serializeMeasure_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("withDisplayAttributes");

    QTest::newRow("134 writes direction, unit and scale") << 134 << true;
    QTest::newRow("135 does not") << 135 << false;
}

void tst_CConvertTech::serializeMeasure()
{
    QFETCH(int, typeIndex);
    QFETCH(bool, withDisplayAttributes);

    Sample sample(converter.get(), typeIndex,
        objectXml({{"flowDirection", "1"}, {"drawValUnit", "1"}, {"scaleText", "2"},
                      {"fontStyles", "[ITALIC]"}, {"fontName", "Arial"}},
            {{"minValue", "-5"}, {"maxValue", "5"}, {"RTID", "77"}}));
    sample.fill();
    // Checked before serializing, so that for type 135 their absence from the output is known to
    // come from the writing and not from the reading.
    QCOMPARE(sample.block->measure->flowDirection, QStringLiteral("1"));
    QCOMPARE(sample.block->measure->drawValUnit, QStringLiteral("1"));
    QCOMPARE(sample.block->measure->scaleText, QStringLiteral("2"));

    // The complete output, including the default "closed". Measure fields that stayed empty must
    // not be written, as any additional attribute would make the final comparison fail.
    Attributes expected {{"closed", "1"}, {"RTID", "77"}, {"minValue", "-5"}, {"maxValue", "5"},
        {"fontStyles", "[ITALIC]"}, {"fontName", "Arial"}};
    if (withDisplayAttributes) {
        expected.insert(QStringLiteral("flowDirection"), QStringLiteral("1"));
        expected.insert(QStringLiteral("drawValUnit"), QStringLiteral("1"));
        expected.insert(QStringLiteral("scaleText"), QStringLiteral("2"));
    }
    QCOMPARE(sample.written(), expected);
}

// The object is found by its tag and the block within it by "RTID". The link belongs to the
// object, so it is found even when the block is not, as with RTID 9.
void tst_CConvertTech::xsdeLookup_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("rtid");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("equip");
    QTest::addColumn<int>("measCount");
    QTest::addColumn<bool>("linkFound");

    QTest::newRow("object and block known") << objectTag << "7" << true << "EQ-7" << 2 << true;
    QTest::newRow("second block of the object") << objectTag << "8" << true << "EQ-8" << 0 << true;
    QTest::newRow("block unknown") << objectTag << "9" << false << "" << 0 << true;
    QTest::newRow("object without link") << 50 << "1" << true << "EQ-50" << 0 << false;
    QTest::newRow("object unknown") << 51 << "7" << false << "" << 0 << false;
    // Object 50 has only block 1, so number 0 finds nothing.
    QTest::newRow("empty RTID is 0") << 50 << "" << false << "" << 0 << false;
}

void tst_CConvertTech::xsdeLookup()
{
    QFETCH(int, tag);
    QFETCH(QString, rtid);
    QFETCH(bool, found);
    QFETCH(QString, equip);
    QFETCH(int, measCount);
    QFETCH(bool, linkFound);

    QString error;
    int line = 0;
    int column = 0;
    // Loaded before the fill, which does the look-up. Object 50 stands before 42, so the position
    // in the XML is not the sorted order.
    QVERIFY(converter->sivraXSDE->setSivraXSDE(
        QStringLiteral(
            "<scheme substation=\"S\">"
            "<sdeobject rtid=\"50\"><techobject rtid=\"1\" equip=\"EQ-50\"/></sdeobject>"
            "<sdeobject rtid=\"42\">"
            "<techobject rtid=\"7\" equip=\"EQ-7\"><meas id=\"a\"/><meas id=\"b\"/></techobject>"
            "<techobject rtid=\"8\" equip=\"EQ-8\"/>"
            "<link type=\"T\" resource=\"R\"/></sdeobject>"
            "</scheme>"),
        &error, &line, &column));

    Attributes techAttributes;
    // Leaves the attribute out completely for the empty row, so the number has to come from a
    // missing "RTID".
    if (!rtid.isEmpty())
        techAttributes.insert(QStringLiteral("RTID"), rtid);
    Sample sample(converter.get(), 13, objectXml({}, techAttributes));
    // Replaces the tag set by the Sample constructor. It must happen before the fill, since the
    // tag selects the object in the index.
    sample.sde->tagNumber = tag;
    sample.fill();
    const CConvertTech &block = *sample.block;
    QCOMPARE(block.xsdeFound, found);
    QCOMPARE(block.xsdeEquip, equip);
    QCOMPARE(block.xsdeMeasCount, measCount);
    // The index refers to the sorted objects, so the expected value is asked from the index
    // itself. When the block is unknown it is -1, even if the object exists.
    QCOMPARE(block.xsdeObjectIndex, found ? converter->sivraXSDE->getSortedObjectIndex(tag) : -1);
    QCOMPARE(block.xsdeTechIndex >= 0, found);
    QCOMPARE(block.xsdeLinkFound, linkFound);
    QCOMPARE(block.xsdeLinkType, linkFound ? QStringLiteral("T") : QString());
    QCOMPARE(block.xsdeResource, linkFound ? QStringLiteral("R") : QString());
    // The look-up results stay out of the written element.
    const Attributes written = sample.written();
    // The equipment names in the index all start with "EQ-", so one that slipped into the output
    // would show up under any attribute name.
    for (const QString &value : written)
        QVERIFY(!value.startsWith(QLatin1String("EQ-")));

    // Once the index is cleared nothing is found.
    converter->sivraXSDE->clear();
    // Fills the same block again, so the results of the first look-up have to be reset and not
    // merely left unset.
    sample.fill();
    QVERIFY(!sample.block->xsdeFound);
    QCOMPARE(sample.block->xsdeObjectIndex, -1);
    QCOMPARE(sample.block->xsdeTechIndex, -1);
    QVERIFY(sample.block->xsdeEquip.isEmpty());
    QVERIFY(!sample.block->xsdeLinkFound);
}

void tst_CConvertTech::refillReplacesMeasure()
{
    Sample sample(converter.get(), 134, objectXml({}, {{"minValue", "1"}}));
    sample.fill();
    QVERIFY(sample.block->measure);
    // The first measure already exists at this point; the second fill must leave a valid one with
    // the same value read again.
    sample.fill();
    QCOMPARE(sample.block->measure->minValue, QStringLiteral("1"));
    // After clearing, serializing must still work without a measure and write none of its
    // attributes.
    sample.block->clear();
    QVERIFY(!sample.block->measure);
    QVERIFY(!sample.written().contains(QStringLiteral("minValue")));
}

// Creates a main() with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertTech)
#include "tst_CConvertTech.moc"
