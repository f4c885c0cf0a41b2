/*
 * Checks how a caption block is read from a ParamText element and written out as attributes of a
 * Property_Podpis element. A test builds a CConvertParamText on the shared converter, with an
 * owning object, a bare scale pointer or no owner, fills it from XML or from the defaults, and
 * compares either its members or what serialize() produced. The catalogue loaded once at the start
 * decides the keyword and colour translations. Writing can also move the right edge of the
 * converter's page extent, so the test of that effect puts the old value back afterwards.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertParamText.h"
#include "CConvertSDE.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The words cover one case each: %empty% has an empty translation, %alias% leads to the
// display-name keyword, %disp% to a text one character longer than that keyword, and plain has a
// translation that must stay unused because the word has no percent signs. BLUE turns a colour
// name into rgb text.
const char catalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="65000" name="dummy" class="object" caption="Dummy" width="1" height="1"/>
    <Translate word="%name%" keyword="Name of object"/>
    <Translate word="%empty%" keyword=""/>
    <Translate word="%alias%" keyword="%disp_name%"/>
    <Translate word="%disp%" keyword="%disp_name%x"/>
    <Translate word="plain" keyword="translated plain"/>
    <Translate word="BLUE" keyword="rgb(0,0,255)"/>
</SchemeElementLibrary>
)xml";

// Expected value for an attribute that must be missing; attribute() alone gives an empty text in
// that case and could not tell it from one written empty.
const char absent[] = "<absent>";

QString attributeOrAbsent(const CXmlElement &element, const QString &name)
{
    return element.hasAttribute(name) ? element.attribute(name) : QString::fromLatin1(absent);
}

// An object of one type index, owning its type for the test's lifetime.
struct TestObject
{
    // The type index is set before the object is created, so the object's constructor already
    // finds the final number in its type.
    TestObject(CSchModusConverter *converter, int typeIndex) : type(converter)
    {
        type.typeIndex = typeIndex;
        sde.reset(new CConvertSDE(converter, &type));
    }
    // The object keeps the address of the type member beside it, so a copy would refer to the type
    // of another TestObject. Declaring these also suppresses the implicit moves, which would have
    // the same effect.
    TestObject(const TestObject &) = delete;
    TestObject &operator=(const TestObject &) = delete;

    // Declared before sde, so it is built first and destroyed last; the object never outlives the
    // type it points to.
    CConvertType type;
    std::unique_ptr<CConvertSDE> sde;
};

} // namespace

// One converter with one catalogue serves all test functions and data rows, so a test that changes
// converter state has to restore it before it can return.
class tst_CConvertParamText : public QObject
{
    Q_OBJECT

private:
    // Declared before the converter, so the directory is removed only after the converter has been
    // destroyed.
    QTemporaryDir dir;
    std::unique_ptr<CSchModusConverter> converter;

    // The element is created by out but not appended to it. The callers declare out themselves and
    // keep it in scope while they look at the attributes.
    CXmlElement serializeFor(CConvertParamText &text, CXmlDocument &out)
    {
        CXmlElement podpis = out.createElement(QStringLiteral("Property_Podpis"));
        text.serialize(podpis);
        return podpis;
    }

private slots:
    void initTestCase();
    void fillReadsEveryMember();
    void fillSubscriptName_data();
    void fillSubscriptName();
    void fillFontSize_data();
    void fillFontSize();
    void serializeLayoutAndColours();
    void serializeEmptyBlockWritesOnlyFontSize();
    void serializeSubscript_data();
    void serializeSubscript();
    void serializeFontSize_data();
    void serializeFontSize();
    void partCaptionReadsScaleWhenWritten();
    void default134_data();
    void default134();
    void dispNameExtendsPage_data();
    void dispNameExtendsPage();
};

// QtTest runs this before the other slots and skips them when it fails, so they can rely on a
// loaded catalogue.
void tst_CConvertParamText::initTestCase()
{
    QVERIFY(dir.isValid());
    converter.reset(new CSchModusConverter);
    QString error;
    QVERIFY2(ModusTest::loadCatalogue(*converter, dir, catalogue, &error), qPrintable(error));
}

void tst_CConvertParamText::fillReadsEveryMember()
{
    // The document is kept in a variable because the element parsed into it is still used further
    // down.
    CXmlDocument document;
    const CXmlElement element = ModusTest::parseInto(document,
        "<ParamText orient='VERTUP' fAlign='RIGHT' fAlignText='LEFT' fPosition='TOP'"
        " referencePosition='2' subscriptName='Name' fontStyle='[ITALIC]'"
        " fontFace='Tahoma' color='255' bgColor='BLUE' scale='-2'>"
        "<Font size='11'/><Font size='99'/></ParamText>");
    // The cast picks a constructor: the second argument can also be a pointer to an int scale, and
    // a bare nullptr would not say which is meant.
    CConvertParamText text(converter.get(), static_cast<CConvertSDE *>(nullptr));
    text.fill(element);

    QCOMPARE(text.orient, QStringLiteral("VERTUP"));
    QCOMPARE(text.fAlign, QStringLiteral("RIGHT"));
    QCOMPARE(text.fAlignText, QStringLiteral("LEFT"));
    QCOMPARE(text.fPosition, QStringLiteral("TOP"));
    QCOMPARE(text.referencePosition, QStringLiteral("2"));
    // Without a percent sign the capitals survive; only keyword texts are lowered.
    QCOMPARE(text.subscriptName, QStringLiteral("Name"));
    QCOMPARE(text.fontStyle, QStringLiteral("[ITALIC]"));
    QCOMPARE(text.fontFace, QStringLiteral("Tahoma"));
    // A packed number holds red in its lowest byte: 255 is 0x0000FF, so red is 255 and green and
    // blue are 0.
    QCOMPARE(text.color, QStringLiteral("rgb(255,0,0)"));
    // The name goes through the catalogue, whose entry for BLUE supplies the rgb text.
    QCOMPARE(text.bgColor, QStringLiteral("rgb(0,0,255)"));
    QCOMPARE(text.scale, QStringLiteral("-2"));
    // Two Font children are given, 11 and 99; the first one counts.
    QCOMPARE(text.fontSize, QStringLiteral("11"));
}

void tst_CConvertParamText::fillSubscriptName_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("stored");

    QTest::newRow("keyword lowered") << "%DISP_Name%"
                                     << "%disp_name%";
    // One percent keyword lowers the whole text, including the word Plain outside it.
    QTest::newRow("text around a keyword lowered") << "Plain %X%"
                                                   << "plain %x%";
    QTest::newRow("without percent unchanged") << "Plain Text"
                                               << "Plain Text";
    // A null string tells the test to leave the attribute out altogether.
    QTest::newRow("absent") << QString() << QString();
}

void tst_CConvertParamText::fillSubscriptName()
{
    QFETCH(QString, attribute);
    QFETCH(QString, stored);

    CXmlDocument document;
    CXmlElement element = ModusTest::parseInto(document, "<ParamText/>");
    // isNull() rather than isEmpty(), so a row could still ask for an attribute that is present
    // but empty.
    if (!attribute.isNull())
        element.setAttribute(QStringLiteral("subscriptName"), attribute);
    CConvertParamText text(converter.get(), static_cast<CConvertSDE *>(nullptr));
    text.fill(element);
    QCOMPARE(text.subscriptName, stored);
}

void tst_CConvertParamText::fillFontSize_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("fontSize");

    // The size on ParamText itself is a decoy; only a Font child supplies the value.
    QTest::newRow("no Font") << "<ParamText size='12'/>" << QString();
    QTest::newRow("Font without size") << "<ParamText><Font/></ParamText>" << QString();
    // The size of Other is skipped by tag name, then 9 is taken and 10 is left alone.
    QTest::newRow("first Font wins")
        << "<ParamText><Other size='1'/><Font size='9'/><Font size='10'/></ParamText>"
        << "9";
    // Only direct children are searched, so a Font one level deeper leaves the size empty.
    QTest::newRow("nested Font ignored")
        << "<ParamText><Other><Font size='3'/></Other></ParamText>" << QString();
}

void tst_CConvertParamText::fillFontSize()
{
    QFETCH(QString, xml);
    QFETCH(QString, fontSize);

    CXmlDocument document;
    CConvertParamText text(converter.get(), static_cast<CConvertSDE *>(nullptr));
    text.fill(ModusTest::parseInto(document, xml));
    QCOMPARE(text.fontSize, fontSize);
}

// Each expected name differs from or equals its source attribute on purpose: orient becomes
// orientation and fAlign becomes alignment, while fAlignText and fPosition keep their names.
void tst_CConvertParamText::serializeLayoutAndColours()
{
    TestObject object(converter.get(), 7);
    CXmlDocument document;
    CConvertParamText text(converter.get(), object.sde.get());
    text.fill(ModusTest::parseInto(document,
        "<ParamText orient='VERTUP' fAlign='RIGHT' fAlignText='LEFT' fPosition='TOP'"
        " referencePosition='2' fontStyle='[BOLD][ITALIC]' fontFace='Tahoma'"
        " color='255' bgColor='-1' scale='0'><Font size='10'/></ParamText>"));

    CXmlDocument out;
    const CXmlElement podpis = serializeFor(text, out);

    QCOMPARE(attributeOrAbsent(podpis, "orientation"), QStringLiteral("VERTUP"));
    QCOMPARE(attributeOrAbsent(podpis, "alignment"), QStringLiteral("RIGHT"));
    QCOMPARE(attributeOrAbsent(podpis, "fAlignText"), QStringLiteral("LEFT"));
    QCOMPARE(attributeOrAbsent(podpis, "fPosition"), QStringLiteral("TOP"));
    // One fontStyle text with two bracketed words is split over two output attributes.
    QCOMPARE(attributeOrAbsent(podpis, "font-weight"), QStringLiteral("bold"));
    QCOMPARE(attributeOrAbsent(podpis, "font-style"), QStringLiteral("italic"));
    // The own scale and the object's scale are both 0 here, so the size passes through unchanged.
    QCOMPARE(attributeOrAbsent(podpis, "font-size"), QStringLiteral("10"));
    QCOMPARE(attributeOrAbsent(podpis, "font-family"), QStringLiteral("Tahoma"));
    QCOMPARE(attributeOrAbsent(podpis, "color-text"), QStringLiteral("rgb(255,0,0)"));
    // A background of -1 means no colour and is written as transparent.
    QCOMPARE(attributeOrAbsent(podpis, "color-bkg"), QStringLiteral("transparent"));
    QCOMPARE(attributeOrAbsent(podpis, "subscriptName"), QString::fromLatin1(absent));
    // referencePosition is read by fill() but has no counterpart in the output.
    QCOMPARE(attributeOrAbsent(podpis, "referencePosition"), QString::fromLatin1(absent));
    // The scale is not written by itself; it only takes effect through font-size.
    QCOMPARE(attributeOrAbsent(podpis, "scale"), QString::fromLatin1(absent));
    // The count equals the ten attributes compared above, so an unexpected additional one fails
    // the test.
    QCOMPARE(podpis.attributeCount(), 10);
}

// Empty members are left out, except the font size, which falls back to 8.
void tst_CConvertParamText::serializeEmptyBlockWritesOnlyFontSize()
{
    TestObject object(converter.get(), 7);
    CXmlDocument document;
    CConvertParamText text(converter.get(), object.sde.get());
    text.fill(ModusTest::parseInto(document, "<ParamText/>"));

    CXmlDocument out;
    const CXmlElement podpis = serializeFor(text, out);
    QCOMPARE(podpis.attributeCount(), 1);
    QCOMPARE(podpis.attribute(QStringLiteral("font-size")), QStringLiteral("8"));
}

void tst_CConvertParamText::serializeSubscript_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("written");

    // The catalogue holds %name% in small letters, so %NAME% is found only because fill() lowers
    // it first.
    QTest::newRow("keyword translated after lowering") << "%NAME%"
                                                       << "Name of object";
    // An empty translation must not blank the caption, so the keyword itself is written.
    QTest::newRow("empty translation keeps lowered text") << "%Empty%"
                                                          << "%empty%";
    QTest::newRow("unknown keyword written lowered") << "%Unknown%"
                                                     << "%unknown%";
    // The catalogue does have an entry for plain; the missing percent signs keep it from being
    // looked up.
    QTest::newRow("without percent not translated") << "plain"
                                                    << "plain";
    QTest::newRow("capitals without percent kept") << "Plain Caption"
                                                   << "Plain Caption";
    QTest::newRow("empty not written") << QString() << QString::fromLatin1(absent);
}

void tst_CConvertParamText::serializeSubscript()
{
    QFETCH(QString, attribute);
    QFETCH(QString, written);

    TestObject object(converter.get(), 7);
    CXmlDocument document;
    CXmlElement element = ModusTest::parseInto(document, "<ParamText/>");
    if (!attribute.isNull())
        element.setAttribute(QStringLiteral("subscriptName"), attribute);
    CConvertParamText text(converter.get(), object.sde.get());
    text.fill(element);

    CXmlDocument out;
    const CXmlElement podpis = serializeFor(text, out);
    QCOMPARE(attributeOrAbsent(podpis, "subscriptName"), written);
}

// The size written is the Font size changed by a scale step, which is the object's scale plus the
// caption's own. In these rows step 0 keeps the size, step 1 turns 10 into 14 and step 2 doubles
// it.
void tst_CConvertParamText::serializeFontSize_data()
{
    QTest::addColumn<int>("typeIndex"); // -1: no owning object
    QTest::addColumn<int>("objectScale");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("fontSize");

    QTest::newRow("no Font: 8") << 7 << 0 << "<ParamText/>"
                                << "8";
    QTest::newRow("no Font at object scale 2") << 7 << 2 << "<ParamText/>"
                                               << "16";
    QTest::newRow("no Font at object scale -1") << 7 << -1 << "<ParamText/>"
                                                << "6";
    // Steps are added before the size is scaled: 1 + 1 = 2, and 10 doubled is 20. Scaling 10 to 14
    // first and then again is not what is expected.
    QTest::newRow("own scale adds to object scale")
        << 7 << 1 << "<ParamText scale='1'><Font size='10'/></ParamText>"
        << "20";
    QTest::newRow("own scale alone")
        << 7 << 0 << "<ParamText scale='1'><Font size='10'/></ParamText>"
        << "14";
    QTest::newRow("own scale cancels object scale")
        << 7 << 2 << "<ParamText scale='-2'><Font size='10'/></ParamText>"
        << "10";
    QTest::newRow("non-numeric own scale is 0")
        << 7 << 0 << "<ParamText scale='big'><Font size='10'/></ParamText>"
        << "10";
    // For type 5 only the object's scale counts: step 2 gives 20, while 2 + 3 would have selected
    // another step.
    QTest::newRow("text object ignores own scale")
        << 5 << 2 << "<ParamText scale='3'><Font size='10'/></ParamText>"
        << "20";
    QTest::newRow("text object at scale 0")
        << 5 << 0 << "<ParamText scale='4'><Font size='10'/></ParamText>"
        << "10";
    QTest::newRow("rounded half up") << 7 << 0 << "<ParamText><Font size='7.5'/></ParamText>"
                                     << "8";
    QTest::newRow("rounded down") << 7 << 0 << "<ParamText><Font size='7.49'/></ParamText>"
                                  << "7";
    // The default of 8 is for a missing or empty size; a size that is present but unreadable
    // counts as 0 and stays 0 at any scale.
    QTest::newRow("non-numeric size is 0") << 7 << 3 << "<ParamText><Font size='big'/></ParamText>"
                                           << "0";
    QTest::newRow("empty size attribute means 8")
        << 7 << 0 << "<ParamText><Font size=''/></ParamText>"
        << "8";
    QTest::newRow("unknown scale step keeps the size")
        << 7 << 0 << "<ParamText scale='9'><Font size='10'/></ParamText>"
        << "10";
    // 2147483647 + 1 does not fit an int. The sum has to be formed without overflow and then ends
    // as an unknown step, which keeps the size at 10.
    QTest::newRow("huge scale does not overflow")
        << 7 << 1 << "<ParamText scale='2147483647'><Font size='10'/></ParamText>"
        << "10";
    // 1e30 is far above the int range, so the number written stops at the largest int.
    QTest::newRow("huge size saturates") << 7 << 8 << "<ParamText><Font size='1e30'/></ParamText>"
                                         << "2147483647";
    // Without an owner the caption's own scale of 2 is dropped as well; otherwise this would give
    // 20.
    QTest::newRow("no owner: scale 0")
        << -1 << 0 << "<ParamText scale='2'><Font size='10'/></ParamText>"
        << "10";
}

void tst_CConvertParamText::serializeFontSize()
{
    QFETCH(int, typeIndex);
    QFETCH(int, objectScale);
    QFETCH(QString, xml);
    QFETCH(QString, fontSize);

    // An object is built for -1 too, but it is not handed to the caption below.
    TestObject object(converter.get(), typeIndex);
    object.sde->scale = objectScale;
    CXmlDocument document;
    CConvertParamText text(converter.get(), typeIndex < 0 ? nullptr : object.sde.get());
    text.fill(ModusTest::parseInto(document, xml));

    CXmlDocument out;
    const CXmlElement podpis = serializeFor(text, out);
    QCOMPARE(attributeOrAbsent(podpis, "font-size"), fontSize);
}

// A substation-composite part sets its scale after it creates its caption:
// the caption takes the scale the part has when the caption is written.
void tst_CConvertParamText::partCaptionReadsScaleWhenWritten()
{
    int partScale = 0;
    CXmlDocument document;
    // The address of the scale is passed, not its value, so the later assignment is seen by
    // serialize().
    CConvertParamText text(converter.get(), &partScale);
    text.fill(ModusTest::parseInto(document, "<ParamText scale='1'><Font size='10'/></ParamText>"));
    partScale = 1;

    CXmlDocument out;
    const CXmlElement podpis = serializeFor(text, out);
    // 1 from the part plus 1 from the caption is step 2, hence 20. A scale remembered from
    // construction would be 0 and give 14.
    QCOMPARE(attributeOrAbsent(podpis, "font-size"), QStringLiteral("20"));
}

void tst_CConvertParamText::default134_data()
{
    QTest::addColumn<QString>("scaleText");
    QTest::addColumn<int>("objectScale");
    QTest::addColumn<QString>("fontSize");

    QTest::newRow("type size") << "12" << 0 << "12";
    // Step 1 turns 12 into 17 after rounding.
    QTest::newRow("type size at object scale") << "12" << 1 << "17";
    // The empty text is kept as it is and becomes 8 only when writing; step 2 then doubles it to
    // 16.
    QTest::newRow("empty type size means 8") << "" << 2 << "16";
}

void tst_CConvertParamText::default134()
{
    QFETCH(QString, scaleText);
    QFETCH(int, objectScale);
    QFETCH(QString, fontSize);

    TestObject object(converter.get(), 134);
    object.sde->scale = objectScale;
    CConvertParamText text(converter.get(), object.sde.get());
    // The defaults set a size of 8 first, and setFontSize() then replaces it, even by an empty
    // text. In the other order the type's size would be lost.
    text.setDefault134();
    QCOMPARE(text.fontSize, QStringLiteral("8"));
    text.setFontSize(scaleText);
    QCOMPARE(text.fontSize, scaleText);

    CXmlDocument out;
    const CXmlElement podpis = serializeFor(text, out);
    QCOMPARE(attributeOrAbsent(podpis, "orientation"), QStringLiteral("NORMAL"));
    QCOMPARE(attributeOrAbsent(podpis, "alignment"), QStringLiteral("CENTER"));
    QCOMPARE(attributeOrAbsent(podpis, "fPosition"), QStringLiteral("LEFT"));
    QCOMPARE(attributeOrAbsent(podpis, "font-weight"), QStringLiteral("bold"));
    QCOMPARE(attributeOrAbsent(podpis, "font-family"), QStringLiteral("Arial Unicode MS"));
    QCOMPARE(attributeOrAbsent(podpis, "color-text"), QStringLiteral("transparent"));
    QCOMPARE(attributeOrAbsent(podpis, "color-bkg"), QStringLiteral("transparent"));
    QCOMPARE(attributeOrAbsent(podpis, "font-size"), fontSize);
    QCOMPARE(attributeOrAbsent(podpis, "fAlignText"), QString::fromLatin1(absent));
    QCOMPARE(attributeOrAbsent(podpis, "subscriptName"), QString::fromLatin1(absent));
}

void tst_CConvertParamText::dispNameExtendsPage_data()
{
    QTest::addColumn<int>("typeIndex"); // -1: no owning object
    QTest::addColumn<QString>("subscript");
    QTest::addColumn<bool>("hasTech");
    QTest::addColumn<QString>("dispName");
    QTest::addColumn<float>("pageMaxBefore");
    QTest::addColumn<float>("pageMaxAfter");

    // Frame x 10, width 5: (10 + 5) * 8 = 120, plus 8 per letter of the name.
    QTest::newRow("widens the page") << 7 << "%DISP_NAME%" << true << "ABC" << 100.0f << 144.0f;
    // The extent only grows: 144 is less than 200, so 200 stays.
    QTest::newRow("page already wider") << 7 << "%disp_name%" << true << "ABC" << 200.0f << 200.0f;
    QTest::newRow("equal is not wider") << 7 << "%disp_name%" << true << "ABC" << 144.0f << 144.0f;
    // Five letters give 120 + 5 * 8 = 160, and the very low starting value makes any real
    // coordinate win.
    QTest::newRow("initial extent") << 7 << "%disp_name%" << true << "ABCDE" << -1e15f << 160.0f;
    QTest::newRow("keyword reached by translation")
        << 7 << "%alias%" << true << "ABC" << 100.0f << 144.0f;
    // The translation is the keyword with one x appended. It is not equal to the keyword, so the
    // name's width is not considered.
    QTest::newRow("translation must be exact")
        << 7 << "%disp%" << true << "ABC" << 100.0f << 100.0f;
    QTest::newRow("without percent no keyword")
        << 7 << "disp_name" << true << "ABC" << 100.0f << 100.0f;
    // An empty name is skipped completely; counting the frame alone would have moved the edge to
    // 120.
    QTest::newRow("empty display name") << 7 << "%disp_name%" << true << "" << 100.0f << 100.0f;
    QTest::newRow("no technological data") << 7 << "%disp_name%" << false << "" << 100.0f << 100.0f;
    QTest::newRow("no owning object") << -1 << "%disp_name%" << false << "" << 100.0f << 100.0f;
    // Types 20, 64, 73 and 82 lie right beside excluded numbers and show that the exclusion is a
    // list, not a range.
    QTest::newRow("type 20 widens") << 20 << "%disp_name%" << true << "ABC" << 100.0f << 144.0f;
    QTest::newRow("type 64 widens") << 64 << "%disp_name%" << true << "ABC" << 100.0f << 144.0f;
    QTest::newRow("type 73 widens") << 73 << "%disp_name%" << true << "ABC" << 100.0f << 144.0f;
    QTest::newRow("type 82 widens") << 82 << "%disp_name%" << true << "ABC" << 100.0f << 144.0f;
    for (int excluded : {21, 22, 23, 24, 28, 65, 68, 72, 74, 80, 81, 84}) {
        QTest::addRow("type %d never widens", excluded)
            << excluded << "%disp_name%" << true << "ABC" << 100.0f << 100.0f;
    }
}

void tst_CConvertParamText::dispNameExtendsPage()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, subscript);
    QFETCH(bool, hasTech);
    QFETCH(QString, dispName);
    QFETCH(float, pageMaxBefore);
    QFETCH(float, pageMaxAfter);

    TestObject object(converter.get(), typeIndex);
    object.sde->geometry.x = 10;
    object.sde->geometry.width = 5;
    if (hasTech) {
        // The display name comes from the technological data, so rows without it leave tech unset
        // and have no name to measure.
        object.sde->tech = new CConvertTech(converter.get(), &object.type, object.sde.get());
        object.sde->tech->dispName = dispName;
    }
    CXmlDocument document;
    CXmlElement element = ModusTest::parseInto(document, "<ParamText/>");
    element.setAttribute(QStringLiteral("subscriptName"), subscript);
    CConvertParamText text(converter.get(), typeIndex < 0 ? nullptr : object.sde.get());
    text.fill(element);

    // The extent belongs to the shared converter. It is put back before QCOMPARE, because a
    // failing QCOMPARE returns at once and would leave the changed value to later rows.
    const float savedMaxX = converter->run()->extent.maxX;
    converter->run()->extent.maxX = pageMaxBefore;
    CXmlDocument out;
    // The returned element is ignored; only the effect of writing on the extent matters here.
    serializeFor(text, out);
    const float result = converter->run()->extent.maxX;
    converter->run()->extent.maxX = savedMaxX;
    QCOMPARE(result, pageMaxAfter);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_CConvertParamText)
#include "tst_CConvertParamText.moc"
