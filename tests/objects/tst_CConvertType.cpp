#include "../support/ModusTestSupport.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QtTest>

namespace {

// Every attribute that depends on the type index, with distinct values.
const char allPerIndexAttributes[]
    = R"( colorOff="255" colorOn="$0000FF" colorText="-1" colorTextOn="red" fontSize="12" closed="1")"
      R"( fPosNames="1" fDrawPosNames="0" posFontScale="3" fSet="2" fCurrentRuchka1="4")"
      R"( flagColor="65280" posColor="$FF8000" pState="3")";

QByteArray typeWith(const QByteArray &typ, const QByteArray &attributes)
{
    return "<Type typ=\"" + typ + "\"" + attributes + "/>";
}

} // namespace

class tst_CConvertType : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void defaults_data();
    void defaults();
    void commonAttributes();
    void libraryBinding_data();
    void libraryBinding();
    void typeIndexNotANumber_data();
    void typeIndexNotANumber();
    void signalAttributes_data();
    void signalAttributes();
    void controlAttributes_data();
    void controlAttributes();
    void pState_data();
    void pState();
    void secondFillOverwrites();
    void secondFillKeepsObjects();
    void clear();
};

void tst_CConvertType::constructorDefaults()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    QCOMPARE(type.converter, &converter);
    QCOMPARE(type.typeIndex, 0);
    QVERIFY(type.caption.isEmpty());
    QVERIFY(type.elementName.isEmpty());
    QVERIFY(type.objectClass.isEmpty());
    QVERIFY(type.xMirror.isEmpty());
    QVERIFY(type.flowDirection.isEmpty());
    QVERIFY(type.scaleText.isEmpty());
    QVERIFY(type.drawValUnit.isEmpty());
    QVERIFY(type.color.isEmpty());
    QVERIFY(type.pState.isEmpty());
    QVERIFY(type.size.isEmpty());
    QVERIFY(!type.libraryElement);
    QCOMPARE(type.objectCount, 0);
    QVERIFY(type.objects.isEmpty());
    QCOMPARE(type.known, false);
}

void tst_CConvertType::defaults_data()
{
    QTest::addColumn<QByteArray>("xml");

    QTest::newRow("attributes absent") << QByteArray("<Type typ=\"24\"/>");
    QTest::newRow("attributes empty")
        << QByteArray("<Type typ=\"24\" xMirror=\"\" flowDirection=\"\" scaleText=\"\" "
                      "drawValUnit=\"\" orient=\"\" color=\"\"/>");
}

void tst_CConvertType::defaults()
{
    QFETCH(QByteArray, xml);

    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(document, xml));

    QCOMPARE(type.typeIndex, 24);
    QCOMPARE(type.xMirror, QStringLiteral("0"));
    QCOMPARE(type.xMirrorValue, 0);
    QCOMPARE(type.flowDirection, QStringLiteral("none"));
    QCOMPARE(type.scaleText, QStringLiteral("10"));
    QCOMPARE(type.drawValUnit, QStringLiteral("1"));
    QVERIFY(type.orient.isEmpty());
    QVERIFY(type.scale.isEmpty());
    QVERIFY(type.detLev.isEmpty());
    QVERIFY(type.layer.isEmpty());
    QVERIFY(type.layerBg.isEmpty());
    QVERIFY(type.formatVal.isEmpty());
    QVERIFY(type.highlightZero.isEmpty());
    QVERIFY(type.color.isEmpty());
    QVERIFY(type.fontColor.isEmpty());
    QVERIFY(type.bgColor.isEmpty());
    QVERIFY(type.size.isEmpty());
}

void tst_CConvertType::commonAttributes()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(document,
        "<Type typ=\"5\" orient=\"VERTUP\" scale=\"-2\" xMirror=\"1\" "
        "flowDirection=\"forward\" detLev=\"3\" Layer=\"L1\" layerBg=\"L0\" "
        "scaleText=\"12\" drawValUnit=\"0\" formatVal=\"%.2f\" "
        "HighlightZero=\"1\" color=\"255\" fontColor=\"$0000FF\" "
        "bgColor=\"-1\" size=\"4 2\"/>"));

    QCOMPARE(type.typeIndex, 5);
    QCOMPARE(type.orient, QStringLiteral("VERTUP"));
    QCOMPARE(type.scale, QStringLiteral("-2"));
    QCOMPARE(type.xMirror, QStringLiteral("1"));
    QCOMPARE(type.xMirrorValue, 1);
    QCOMPARE(type.flowDirection, QStringLiteral("forward"));
    QCOMPARE(type.detLev, QStringLiteral("3"));
    QCOMPARE(type.layer, QStringLiteral("L1"));
    QCOMPARE(type.layerBg, QStringLiteral("L0"));
    QCOMPARE(type.scaleText, QStringLiteral("12"));
    QCOMPARE(type.drawValUnit, QStringLiteral("0"));
    QCOMPARE(type.formatVal, QStringLiteral("%.2f"));
    QCOMPARE(type.highlightZero, QStringLiteral("1"));
    // Colours go through the colour conversion.
    QCOMPARE(type.color, QStringLiteral("rgb(255,0,0)"));
    QCOMPARE(type.fontColor, QStringLiteral("#FF0000"));
    QCOMPARE(type.bgColor, QStringLiteral("transparent"));
    QCOMPARE(type.size, QStringLiteral("4 2"));

    // Attribute names are case-sensitive.
    CConvertType other(&converter);
    QDomDocument otherDocument;
    other.fill(ModusTest::parseInto(
        otherDocument, "<Type typ=\"5\" layer=\"lower\" highlightZero=\"1\" Color=\"255\"/>"));
    QVERIFY(other.layer.isEmpty());
    QVERIFY(other.highlightZero.isEmpty());
    QVERIFY(other.color.isEmpty());
}

void tst_CConvertType::libraryBinding_data()
{
    QTest::addColumn<int>("typeIndex");

    QTest::newRow("7 point") << 7;
    QTest::newRow("24 bus") << 24;
    QTest::newRow("310 container") << 310;
    QTest::newRow("74 substation") << 74;
    QTest::newRow("118 control") << 118;
}

void tst_CConvertType::libraryBinding()
{
    QFETCH(int, typeIndex);

    CSchModusConverter converter;
    const CSchLibraryElement *element = converter.library->getElementByModusIndex(typeIndex);
    QVERIFY(element);

    CConvertType type(&converter);
    QDomDocument document;
    type.fill(
        ModusTest::parseInto(document, typeWith(QByteArray::number(typeIndex), QByteArray())));
    QCOMPARE(type.typeIndex, typeIndex);
    QCOMPARE(type.known, true);
    QCOMPARE(type.libraryElement, element);
    QCOMPARE(type.elementName, element->name);
    QCOMPARE(type.objectClass, element->getObjectClass());
    QCOMPARE(type.caption, element->caption);
    QVERIFY(!type.elementName.isEmpty());
}

void tst_CConvertType::typeIndexNotANumber_data()
{
    QTest::addColumn<QByteArray>("typ");

    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("digits then letters") << QByteArray("12abc");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("fraction") << QByteArray("7.5");
}

void tst_CConvertType::typeIndexNotANumber()
{
    QFETCH(QByteArray, typ);

    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(document, typeWith(typ, QByteArray())));
    QCOMPARE(type.typeIndex, 0);
    // Bound like type index 0.
    const CSchLibraryElement *element = converter.library->getElementByModusIndex(0);
    QCOMPARE(type.libraryElement, element);
    QCOMPARE(type.known, element != nullptr);

    // A missing "typ" reads the same way.
    CConvertType missing(&converter);
    QDomDocument missingDocument;
    missing.fill(ModusTest::parseInto(missingDocument, "<Type/>"));
    QCOMPARE(missing.typeIndex, 0);
}

void tst_CConvertType::signalAttributes_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("read");

    QTest::newRow("102") << 102 << true;
    QTest::newRow("103") << 103 << true;
    QTest::newRow("106") << 106 << true;
    QTest::newRow("113") << 113 << true;
    QTest::newRow("167") << 167 << true;
    QTest::newRow("5 ignores") << 5 << false;
    QTest::newRow("118 ignores") << 118 << false;
    QTest::newRow("unknown ignores") << 999999 << false;
}

void tst_CConvertType::signalAttributes()
{
    QFETCH(int, typeIndex);
    QFETCH(bool, read);

    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(
        document, typeWith(QByteArray::number(typeIndex), allPerIndexAttributes)));

    if (read) {
        QCOMPARE(type.colorOff, QStringLiteral("rgb(255,0,0)"));
        QCOMPARE(type.colorOn, QStringLiteral("#FF0000"));
        QCOMPARE(type.colorText, QStringLiteral("transparent"));
        QCOMPARE(type.colorTextOn, QStringLiteral("red"));
        QCOMPARE(type.fontSize, QStringLiteral("12"));
        QCOMPARE(type.closed, QStringLiteral("1"));
    } else {
        QVERIFY(type.colorOff.isEmpty());
        QVERIFY(type.colorOn.isEmpty());
        QVERIFY(type.colorText.isEmpty());
        QVERIFY(type.colorTextOn.isEmpty());
        QVERIFY(type.fontSize.isEmpty());
        QVERIFY(type.closed.isEmpty());
    }
}

void tst_CConvertType::controlAttributes_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("read");

    QTest::newRow("118") << 118 << true;
    QTest::newRow("132") << 132 << true;
    QTest::newRow("5 ignores") << 5 << false;
    QTest::newRow("102 ignores") << 102 << false;
    QTest::newRow("167 ignores") << 167 << false;
}

void tst_CConvertType::controlAttributes()
{
    QFETCH(int, typeIndex);
    QFETCH(bool, read);

    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(
        document, typeWith(QByteArray::number(typeIndex), allPerIndexAttributes)));

    if (read) {
        QCOMPARE(type.fPosNames, QStringLiteral("1"));
        QCOMPARE(type.fDrawPosNames, QStringLiteral("0"));
        QCOMPARE(type.posFontScale, QStringLiteral("3"));
        QCOMPARE(type.fSet, QStringLiteral("2"));
        QCOMPARE(type.fCurrentRuchka1, QStringLiteral("4"));
        QCOMPARE(type.flagColor, QStringLiteral("rgb(0,255,0)"));
        QCOMPARE(type.posColor, QStringLiteral("#0080FF"));
    } else {
        QVERIFY(type.fPosNames.isEmpty());
        QVERIFY(type.fDrawPosNames.isEmpty());
        QVERIFY(type.posFontScale.isEmpty());
        QVERIFY(type.fSet.isEmpty());
        QVERIFY(type.fCurrentRuchka1.isEmpty());
        QVERIFY(type.flagColor.isEmpty());
        QVERIFY(type.posColor.isEmpty());
    }
}

void tst_CConvertType::pState_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("expected");

    QTest::newRow("167 reads") << 167 << "3";
    QTest::newRow("102 ignores") << 102 << "";
    QTest::newRow("118 ignores") << 118 << "";
    QTest::newRow("5 ignores") << 5 << "";
}

void tst_CConvertType::pState()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(
        document, typeWith(QByteArray::number(typeIndex), allPerIndexAttributes)));
    QCOMPARE(type.pState, expected);
}

void tst_CConvertType::secondFillOverwrites()
{
    CSchModusConverter converter;
    CConvertType type(&converter);

    QDomDocument first;
    type.fill(ModusTest::parseInto(first,
        typeWith("167", allPerIndexAttributes)
            .replace("/>",
                " orient=\"REVERSED\" color=\"255\" "
                "xMirror=\"1\" scaleText=\"7\" size=\"3\"/>")));
    QCOMPARE(type.pState, QStringLiteral("3"));
    QCOMPARE(type.colorOff, QStringLiteral("rgb(255,0,0)"));
    QCOMPARE(type.closed, QStringLiteral("1"));
    QCOMPARE(type.orient, QStringLiteral("REVERSED"));
    QVERIFY(type.known);

    // A control type after the signal type: no stale signal members or
    // pState, and the common members are read anew.
    QDomDocument control;
    type.fill(ModusTest::parseInto(control, typeWith("118", allPerIndexAttributes)));
    QCOMPARE(type.typeIndex, 118);
    QCOMPARE(type.fPosNames, QStringLiteral("1"));
    QVERIFY(type.pState.isEmpty());
    QVERIFY(type.colorOff.isEmpty());
    QVERIFY(type.colorOn.isEmpty());
    QVERIFY(type.colorText.isEmpty());
    QVERIFY(type.colorTextOn.isEmpty());
    QVERIFY(type.fontSize.isEmpty());
    QVERIFY(type.closed.isEmpty());
    QVERIFY(type.orient.isEmpty());
    QVERIFY(type.color.isEmpty());
    QVERIFY(type.size.isEmpty());
    QCOMPARE(type.xMirror, QStringLiteral("0"));
    QCOMPARE(type.xMirrorValue, 0);
    QCOMPARE(type.scaleText, QStringLiteral("10"));

    // A signal type after the control type: no stale control members.
    QDomDocument signalDocument;
    type.fill(ModusTest::parseInto(signalDocument, typeWith("102", allPerIndexAttributes)));
    QCOMPARE(type.colorOff, QStringLiteral("rgb(255,0,0)"));
    QVERIFY(type.fPosNames.isEmpty());
    QVERIFY(type.fDrawPosNames.isEmpty());
    QVERIFY(type.posFontScale.isEmpty());
    QVERIFY(type.fSet.isEmpty());
    QVERIFY(type.fCurrentRuchka1.isEmpty());
    QVERIFY(type.flagColor.isEmpty());
    QVERIFY(type.posColor.isEmpty());
    QVERIFY(type.pState.isEmpty());

    // The same index again without the attributes empties them.
    QDomDocument again;
    type.fill(ModusTest::parseInto(again, "<Type typ=\"102\"/>"));
    QCOMPARE(type.typeIndex, 102);
    QVERIFY(type.known);
    QVERIFY(type.colorOff.isEmpty());
    QVERIFY(type.fontSize.isEmpty());
    QVERIFY(type.closed.isEmpty());

    // An unknown index after a known one empties the library names.
    QDomDocument unknown;
    type.fill(ModusTest::parseInto(unknown, "<Type typ=\"999999\"/>"));
    QCOMPARE(type.typeIndex, 999999);
    QCOMPARE(type.known, false);
    QVERIFY(!type.libraryElement);
    QVERIFY(type.elementName.isEmpty());
    QVERIFY(type.objectClass.isEmpty());
    QVERIFY(type.caption.isEmpty());
}

void tst_CConvertType::secondFillKeepsObjects()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument first;
    type.fill(ModusTest::parseInto(first, "<Type typ=\"24\" color=\"255\"/>"));
    auto *object = new CConvertSDE(&converter, &type);
    type.objects.append(object);
    type.objectCount = 1;

    QDomDocument second;
    type.fill(ModusTest::parseInto(second, "<Type typ=\"24\" color=\"65280\"/>"));
    QCOMPARE(type.objects.size(), 1);
    QCOMPARE(type.objects.at(0), object);
    QCOMPARE(type.color, QStringLiteral("rgb(0,255,0)"));

    type.clear();
}

void tst_CConvertType::clear()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    QDomDocument document;
    type.fill(ModusTest::parseInto(document, "<Type typ=\"7\"/>"));
    type.objects.append(new CConvertSDE(&converter, &type));
    type.objects.append(new CConvertSDE(&converter, &type));
    type.objectCount = 2;

    type.clear();
    QVERIFY(type.objects.isEmpty());
    QCOMPARE(type.objectCount, 0);
    // The type's own attributes are not touched.
    QCOMPARE(type.typeIndex, 7);
    QVERIFY(type.known);

    // Clearing an empty type is harmless.
    type.clear();
    QVERIFY(type.objects.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CConvertType)
#include "tst_CConvertType.moc"
