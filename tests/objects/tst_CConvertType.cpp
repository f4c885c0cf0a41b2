/*
 * Exercises how CConvertType reads a Type XML element, binds itself to a library entry, and drops
 * its objects. The usual path is a new CSchModusConverter, a CConvertType built on it, XML parsed
 * into a local CXmlDocument, fill() on the result, then comparisons on the public members. Since
 * no converter or type is shared between test functions, state carries over only where one
 * function calls fill() or clear() repeatedly on the same object. Table-driven tests take their
 * rows from the matching _data function, and the per-index ones combine a fixed attribute string
 * with expected "name=value" pairs.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"
#include "CSchModusConverter.h"

#include <QHash>
#include <QtTest>

namespace {

// Every attribute that depends on the type index, with distinct values.
const char allPerIndexAttributes[]
    = R"( colorOff="255" colorOn="$0000FF" colorText="-1" colorTextOn="red" fontSize="12" closed="1")"
      R"( fPosNames="1" fDrawPosNames="0" posFontScale="3" fSet="2" fCurrentRuchka1="4")"
      R"( flagColor="65280" posColor="$FF8000" pState="3")";

// The attributes are glued on right after the closing quote of typ, so a non-empty value has to
// begin with a space, as allPerIndexAttributes does. An empty value gives a bare element such as
// <Type typ="7"/>.
QByteArray typeWith(const QByteArray &typ, const QByteArray &attributes)
{
    return "<Type typ=\"" + typ + "\"" + attributes + "/>";
}

// The member a type reads from the per-index attribute of that name.
QString perIndexMember(const CConvertType &type, const QString &name)
{
    // Maps the attribute name to a pointer to member, so a data row can pick a field by text. The
    // table is static and built on the first call only. A per-index attribute added to the
    // expected pairs needs an entry here too.
    static const QHash<QString, QString CConvertType::*> members {
        {QStringLiteral("colorOff"), &CConvertType::colorOff},
        {QStringLiteral("colorOn"), &CConvertType::colorOn},
        {QStringLiteral("colorText"), &CConvertType::colorText},
        {QStringLiteral("colorTextOn"), &CConvertType::colorTextOn},
        {QStringLiteral("fontSize"), &CConvertType::fontSize},
        {QStringLiteral("closed"), &CConvertType::closed},
        {QStringLiteral("fPosNames"), &CConvertType::fPosNames},
        {QStringLiteral("fDrawPosNames"), &CConvertType::fDrawPosNames},
        {QStringLiteral("posFontScale"), &CConvertType::posFontScale},
        {QStringLiteral("fSet"), &CConvertType::fSet},
        {QStringLiteral("fCurrentRuchka1"), &CConvertType::fCurrentRuchka1},
        {QStringLiteral("flagColor"), &CConvertType::flagColor},
        {QStringLiteral("posColor"), &CConvertType::posColor},
        {QStringLiteral("pState"), &CConvertType::pState}};
    const auto member = members.constFind(name);
    // A name missing from the table aborts the whole run through qFatal, because there is no
    // member to return and an empty string would look like a correctly ignored attribute.
    if (member == members.constEnd())
        qFatal("no per-index member %s", qPrintable(name));
    return type.*member.value();
}

// The same "name=value" pairs with every value empty.
QStringList withoutValues(const QStringList &pairs)
{
    QStringList result;
    // Keeps the part before the first "=" and puts the sign back: "colorOn=#FF0000" becomes
    // "colorOn=". That is the form perIndexAttributes() builds for an empty member, so the result
    // serves directly as the expectation for types that ignore the group.
    for (const QString &pair : pairs)
        result << pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    return result;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data is not a test
// itself; it supplies the rows for the slot with the same base name, which then runs once per row.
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
    void perIndexAttributes_data();
    void perIndexAttributes();
    void secondFillOverwrites();
    void secondFillKeepsObjects();
    void clear();
};

// Checks the state before any fill(). Text that later gets a default, such as scaleText with "10",
// is still empty here, so the defaults come from fill() and not from the constructor.
void tst_CConvertType::constructorDefaults()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    // The cast to the base pointer gives both arguments the same type, which QCOMPARE needs.
    QCOMPARE(type.context, static_cast<CConvertContext *>(&converter));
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

    // Both rows share one set of expectations: an attribute that is present but empty has to fall
    // back to the same default as one that is absent.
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
    CXmlDocument document;
    type.fill(ModusTest::parseInto(document, xml));

    QCOMPARE(type.typeIndex, 24);
    QCOMPARE(type.xMirror, QStringLiteral("0"));
    // The numeric form has to follow the text even when the text is a default: "0" gives 0 here,
    // and an explicit "1" gives 1 in commonAttributes().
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
    CXmlDocument document;
    // Each value differs from the default that defaults() expects, so a member that was never read
    // shows up. Mind the spelling: Layer and HighlightZero begin with a capital, while layerBg and
    // the others do not.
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
    CXmlDocument otherDocument;
    // The three names differ from the ones read above only in the case of their first letter, so
    // the members have to stay empty.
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
    // The expected entry is taken from the converter's own library, so the test does not repeat
    // names or captions that belong to the library's data.
    const CSchLibraryElement *element = converter.library->getElementByModusIndex(typeIndex);
    // On failure QVERIFY returns from the test function, so the element is not dereferenced below
    // when the lookup gives null.
    QVERIFY(element);

    CConvertType type(&converter);
    CXmlDocument document;
    type.fill(
        ModusTest::parseInto(document, typeWith(QByteArray::number(typeIndex), QByteArray())));
    QCOMPARE(type.typeIndex, typeIndex);
    QCOMPARE(type.known, true);
    // Compares pointers: the type has to refer to the very entry the library returns, not to an
    // equal one.
    QCOMPARE(type.libraryElement, element);
    QCOMPARE(type.elementName, element->name);
    QCOMPARE(type.objectClass, element->getObjectClass());
    QCOMPARE(type.caption, element->caption);
    // Without this check, two empty names would satisfy the comparison with element->name above.
    QVERIFY(!type.elementName.isEmpty());
}

void tst_CConvertType::typeIndexNotANumber_data()
{
    QTest::addColumn<QByteArray>("typ");

    // The whole text has to be an integer. No leading part is salvaged: "12abc" gives 0 and not
    // 12, and "7.5" gives 0 and not 7.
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
    CXmlDocument document;
    type.fill(ModusTest::parseInto(document, typeWith(typ, QByteArray())));
    QCOMPARE(type.typeIndex, 0);
    // Bound like type index 0.
    const CSchLibraryElement *element = converter.library->getElementByModusIndex(0);
    QCOMPARE(type.libraryElement, element);
    // The expectation follows the lookup, so the test holds whether or not the library has an
    // entry for index 0.
    QCOMPARE(type.known, element != nullptr);

    // A missing "typ" reads the same way.
    CConvertType missing(&converter);
    CXmlDocument missingDocument;
    missing.fill(ModusTest::parseInto(missingDocument, "<Type/>"));
    QCOMPARE(missing.typeIndex, 0);
}

// Each group of members is read for its type indexes only: the signal
// members, the control members and pState.
void tst_CConvertType::perIndexAttributes_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QStringList>("expected");

    // Expected results for the values in allPerIndexAttributes. Decimal colours carry red in the
    // lowest byte, so 255 becomes rgb(255,0,0). Hexadecimal ones have their bytes reversed, so
    // $0000FF becomes #FF0000. The value -1 becomes transparent, and a colour name such as red
    // passes unchanged.
    const QStringList signalRead {"colorOff=rgb(255,0,0)", "colorOn=#FF0000",
        "colorText=transparent", "colorTextOn=red", "fontSize=12", "closed=1"};
    const QStringList signalIgnored = withoutValues(signalRead);
    QTest::newRow("signal 102") << 102 << signalRead;
    QTest::newRow("signal 103") << 103 << signalRead;
    QTest::newRow("signal 106") << 106 << signalRead;
    QTest::newRow("signal 113") << 113 << signalRead;
    QTest::newRow("signal 167") << 167 << signalRead;
    QTest::newRow("signal 5 ignores") << 5 << signalIgnored;
    QTest::newRow("signal 118 ignores") << 118 << signalIgnored;
    QTest::newRow("signal unknown ignores") << 999999 << signalIgnored;

    // 65280 is 255 * 256, which fills the second byte and so gives green, rgb(0,255,0). In $FF8000
    // the bytes FF 80 00 are reversed to 00 80 FF.
    const QStringList controlRead {"fPosNames=1", "fDrawPosNames=0", "posFontScale=3", "fSet=2",
        "fCurrentRuchka1=4", "flagColor=rgb(0,255,0)", "posColor=#0080FF"};
    const QStringList controlIgnored = withoutValues(controlRead);
    QTest::newRow("control 118") << 118 << controlRead;
    QTest::newRow("control 132") << 132 << controlRead;
    QTest::newRow("control 5 ignores") << 5 << controlIgnored;
    QTest::newRow("control 102 ignores") << 102 << controlIgnored;
    QTest::newRow("control 167 ignores") << 167 << controlIgnored;

    // The pState group is narrower than the signal group: of the signal indexes, 167 reads it and
    // 102 does not, although both read the signal members.
    QTest::newRow("pState 167 reads") << 167 << QStringList {"pState=3"};
    QTest::newRow("pState 102 ignores") << 102 << QStringList {"pState="};
    QTest::newRow("pState 118 ignores") << 118 << QStringList {"pState="};
    QTest::newRow("pState 5 ignores") << 5 << QStringList {"pState="};
}

void tst_CConvertType::perIndexAttributes()
{
    QFETCH(int, typeIndex);
    QFETCH(QStringList, expected);

    CSchModusConverter converter;
    CConvertType type(&converter);
    CXmlDocument document;
    // The element carries all the attributes whatever the index, so an empty member means that the
    // type index ruled it out, not that the input lacked it.
    type.fill(ModusTest::parseInto(
        document, typeWith(QByteArray::number(typeIndex), allPerIndexAttributes)));
    // Only the listed members are compared. Rebuilding the pair with the actual value keeps the
    // member's name in the failure message.
    for (const QString &pair : expected) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(name + QLatin1Char('=') + perIndexMember(type, name), pair);
    }
}

void tst_CConvertType::secondFillOverwrites()
{
    CSchModusConverter converter;
    CConvertType type(&converter);

    CXmlDocument first;
    // The closing "/>" is replaced by further attributes plus a new "/>", which adds common
    // attributes to the element. Index 167 is used because it reads both the signal members and
    // pState, leaving the most behind for the next fill() to reset.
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
    CXmlDocument control;
    // The signal attributes are present in this XML as well, so the members have to be emptied
    // because index 118 does not read them.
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
    CXmlDocument signalDocument;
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
    CXmlDocument again;
    // Here the index does read the signal members, so this covers the other way to become empty:
    // the attribute itself is gone.
    type.fill(ModusTest::parseInto(again, "<Type typ=\"102\"/>"));
    QCOMPARE(type.typeIndex, 102);
    QVERIFY(type.known);
    QVERIFY(type.colorOff.isEmpty());
    QVERIFY(type.fontSize.isEmpty());
    QVERIFY(type.closed.isEmpty());

    // An unknown index after a known one empties the library names.
    CXmlDocument unknown;
    type.fill(ModusTest::parseInto(unknown, "<Type typ=\"999999\"/>"));
    QCOMPARE(type.typeIndex, 999999);
    QCOMPARE(type.known, false);
    QVERIFY(!type.libraryElement);
    QVERIFY(type.elementName.isEmpty());
    QVERIFY(type.objectClass.isEmpty());
    QVERIFY(type.caption.isEmpty());
}

// fill() replaces attributes but has to leave the object list alone; emptying the list is the job
// of clear().
void tst_CConvertType::secondFillKeepsObjects()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    CXmlDocument first;
    type.fill(ModusTest::parseInto(first, "<Type typ=\"24\" color=\"255\"/>"));
    auto *object = new CConvertSDE(&converter, &type);
    // The list and objectCount are separate members, so the test sets both by hand.
    type.objects.append(object);
    type.objectCount = 1;

    CXmlDocument second;
    type.fill(ModusTest::parseInto(second, "<Type typ=\"24\" color=\"65280\"/>"));
    QCOMPARE(type.objects.size(), 1);
    // The same pointer has to remain, so an object that was recreated would fail. The colour check
    // that follows shows that the second fill() did take effect.
    QCOMPARE(type.objects.at(0), object);
    QCOMPARE(type.color, QStringLiteral("rgb(0,255,0)"));

    type.clear();
}

void tst_CConvertType::clear()
{
    CSchModusConverter converter;
    CConvertType type(&converter);
    CXmlDocument document;
    type.fill(ModusTest::parseInto(document, "<Type typ=\"7\"/>"));
    type.objects.append(new CConvertSDE(&converter, &type));
    type.objects.append(new CConvertSDE(&converter, &type));
    // A count other than zero is needed for the reset by clear() to be visible.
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

// Generates a main() with a QCoreApplication, so the test runs without a display. The .moc include
// that follows is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_CConvertType)
#include "tst_CConvertType.moc"
