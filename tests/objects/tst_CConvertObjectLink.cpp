/*
 * Checks how a link object's XML is read into a CConvertObjectLink and the CConvertSDE that holds
 * it, and what reaches the output. Most tests wire a converter, a type and one object together by
 * hand, call a fill method on a small parsed element, then compare the fields and the attributes
 * serializeTech writes. Filling changes both objects: the fill colour lands in the link and in the
 * object's colour, while "closed" goes to the object. The last test runs a whole scheme through
 * conversion and inspects the resulting document instead.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertObjectLink.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One link object owned by its type, with its link part.
struct Fixture
{
    // Follows the ownership chain: the type keeps the object in its list and the object keeps the
    // link, so sde and link are only shortcuts into that tree. typeAttributes is extra attribute
    // text for the type element; callers start it with a space, as in " color=\"255\"".
    explicit Fixture(const QByteArray &typeAttributes = QByteArray())
        : converter(new CSchModusConverter), type(new CConvertType(converter.get()))
    {
        type->fill(ModusTest::typeElement(28, typeAttributes));
        sde = new CConvertSDE(converter.get(), type.get());
        type->objects.append(sde);
        sde->objectLink = new CConvertObjectLink(converter.get(), type.get(), sde);
        link = sde->objectLink;
    }

    // The destructor body runs before the members are destroyed, so clear() still has a live type
    // and converter to work with.
    ~Fixture() { type->clear(); }

    // Each call parses into the same member document, so a test fills from one element before
    // asking for the next.
    CXmlElement element(const QByteArray &xml) { return ModusTest::parseInto(document, xml); }

    // The attributes serializeTech writes, as sorted name=value pairs.
    QStringList techAttributes()
    {
        // A fresh document and element for each call, so attributes written by an earlier call
        // cannot show up in a later result.
        CXmlDocument output;
        CXmlElement tech = output.createElement(QStringLiteral("Property_Tech"));
        link->serializeTech(tech);
        return ModusTest::attributePairs(tech);
    }

    // Must stay declared before type: members are initialised in this order and destroyed in
    // reverse, and the type is built with a pointer to the converter.
    std::unique_ptr<CSchModusConverter> converter;
    std::unique_ptr<CConvertType> type;
    CConvertSDE *sde = nullptr;
    CConvertObjectLink *link = nullptr;
    CXmlDocument document;
};

// A keyword translation added to a copy of the default catalogue.
const char translations[] = "<Translate word=\"Eigen\" keyword=\"Own\"/>\n";

} // namespace

class tst_CConvertObjectLink : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void fillObjectLink_data();
    void fillObjectLink();
    void fillColourTranslated();
    void substationEmptiedOnRefill();
    void fillAllAttributes();
    void convertedScheme();
};

// An unfilled link writes no attributes at all, whereas filling from an empty element yields
// loadSourceType=undef. The default therefore comes with the fill, not with construction.
void tst_CConvertObjectLink::constructorDefaults()
{
    Fixture fixture;
    const CConvertObjectLink &link = *fixture.link;
    QCOMPARE(link.context, static_cast<CConvertContext *>(fixture.converter.get()));
    QCOMPARE(link.type, fixture.type.get());
    QCOMPARE(link.sde, fixture.sde);
    QVERIFY(link.fillColor.isEmpty());
    QVERIFY(link.lineTyp.isEmpty());
    QVERIFY(link.loadSourceType.isEmpty());
    QVERIFY(link.substationObjectType.isEmpty());
    QVERIFY(link.substationClassName.isEmpty());
    QVERIFY(fixture.techAttributes().isEmpty());
}

// "color" is expected in both the object's colour and the link's fillColor. "tech" lists the pairs
// in name order, as the comparison is between sorted lists. QString() stands for an empty value,
// since QString compares null and empty as equal.
void tst_CConvertObjectLink::fillObjectLink_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QStringList>("tech");

    QTest::newRow("nothing set") << QByteArray("<SDE/>") << QString() << QString()
                                 << QStringList {"loadSourceType=undef"};
    // A load source that is present but empty counts as missing and becomes "undef" too.
    QTest::newRow("empty load source")
        << QByteArray("<SDE loadSourceType=\"\" lineTyp=\"cable\"/>") << QString() << QString()
        << QStringList {"lineTyp=cable", "loadSourceType=undef"};
    QTest::newRow("all values") << QByteArray(
        "<SDE lineTyp=\"air\" loadSourceType=\"generator\" fillColor=\"Own\" "
        "closed=\"1\"><Substation className=\"Substation\" objectType=\"PS\"/>"
        "</SDE>") << "Own"
                                << "1"
                                << QStringList {"fillColor=Own", "lineTyp=air",
                                       "loadSourceType=generator", "substationClassName=Substation",
                                       "substationObjectType=PS"};
    // The number stays the text "255"; it is not turned into an rgb(...) value.
    QTest::newRow("fill colour is not a colour value")
        << QByteArray("<SDE fillColor=\"255\"/>") << "255" << QString()
        << QStringList {"fillColor=255", "loadSourceType=undef"};
    // The missing class name is left out of the output rather than written as an empty attribute.
    QTest::newRow("substation without class name")
        << QByteArray("<SDE><Substation objectType=\"TP\"/></SDE>") << QString() << QString()
        << QStringList {"loadSourceType=undef", "substationObjectType=TP"};
    // "0" is kept as text, distinct from the empty string of a missing attribute, and does not
    // appear among the tech attributes.
    QTest::newRow("closed 0") << QByteArray("<SDE closed=\"0\"/>") << QString() << "0"
                              << QStringList {"loadSourceType=undef"};
}

void tst_CConvertObjectLink::fillObjectLink()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, color);
    QFETCH(QString, closed);
    QFETCH(QStringList, tech);

    // The type gets a colour as well, so the rows without fillColor also prove that the fill does
    // not fall back to it.
    Fixture fixture(" color=\"255\"");
    // Whatever colour the object had, the link's fill colour replaces it.
    fixture.sde->color = QStringLiteral("rgb(255,0,0)");
    fixture.link->fillObjectLink(fixture.element(xml));
    QCOMPARE(fixture.sde->color, color);
    QCOMPARE(fixture.link->fillColor, color);
    QCOMPARE(fixture.sde->closed, closed);
    QCOMPARE(fixture.techAttributes(), tech);
}

void tst_CConvertObjectLink::fillColourTranslated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture fixture;
    // The catalogue has to be loaded before the fill, because the keyword is already in the fields
    // when fillObjectLink returns.
    QVERIFY(ModusTest::loadCatalogue(
        *fixture.converter, dir, ModusTest::defaultCatalogueWith(translations)));
    fixture.link->fillObjectLink(fixture.element("<SDE fillColor=\"Eigen\"/>"));
    QCOMPARE(fixture.link->fillColor, QStringLiteral("Own"));
    QCOMPARE(fixture.sde->color, QStringLiteral("Own"));
}

void tst_CConvertObjectLink::substationEmptiedOnRefill()
{
    Fixture fixture;
    fixture.link->fillObjectLink(
        fixture.element("<SDE><Substation className=\"Substation\" objectType=\"PS\"/></SDE>"));
    // Shows that the first fill did set a value; otherwise the emptiness checks below would pass
    // even if Substation were never read.
    QCOMPARE(fixture.link->substationClassName, QStringLiteral("Substation"));
    fixture.link->fillObjectLink(fixture.element("<SDE/>"));
    QVERIFY(fixture.link->substationClassName.isEmpty());
    QVERIFY(fixture.link->substationObjectType.isEmpty());
}

// The whole reading: the object's attributes, technological data, caption
// and line style, but no custom values, start links or switching styles.
void tst_CConvertObjectLink::fillAllAttributes()
{
    Fixture fixture(" color=\"255\"");
    CConvertSDE &sde = *fixture.sde;
    fixture.link->fillAllAttributes(fixture.element(
        "<SDE sTag=\"31\" points=\"10 10,10 40\" nodes=\"5\" width=\"2\" lineTyp=\"air\">"
        "<Tech className=\"ACLineSegment\" DispName=\"Link\"/>"
        "<ParamText fPosition=\"LEFT\" subscriptName=\"%DISP_NAME%\"/>"
        "<LineStyle name=\"Line110\" color=\"255\" width=\"2\"/>"
        "<customValue name=\"signal_text_1\" value=\"x\"/>"
        "<StartLinks type=\"9\" name=\"Link\" data=\"&lt;Page&gt;Two\"/>"
        "<KAStyles><On colorFrame=\"255\"/></KAStyles>"
        "</SDE>"));

    QCOMPARE(sde.id, QStringLiteral("31"));
    // nodeCount counts the entries of the list, not their value: nodes="5" is one node.
    QCOMPARE(sde.nodeCount, 1);
    QCOMPARE(sde.lineWidth, 2);
    QCOMPARE(sde.geometry.points.size(), 2);
    QVERIFY(sde.tech);
    QVERIFY(sde.paramText);
    QVERIFY(sde.lineStyle);
    // The element does hold customValue, StartLinks and KAStyles, so these empty members show that
    // they were skipped.
    QVERIFY(!sde.customValue);
    QVERIFY(!sde.kaStyles);
    QVERIFY(sde.linkTarget.isEmpty());
    QVERIFY(sde.colorKAStyles.isEmpty());
    // No fill colour: no colour, although the type has one.
    QVERIFY(sde.color.isEmpty());
    QCOMPARE(fixture.link->lineTyp, QStringLiteral("air"));
}

void tst_CConvertObjectLink::convertedScheme()
{
    ModusTest::Conversion conversion;
    const QString failure
        = conversion.convertText(QStringLiteral("links"), R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument>
  <Pages>
    <Page sSize="400 300" title="Links">
      <SDEObjects>
        <Type typ="28" color="255">
          <SDE sTag="1" points="10 10,10 40" nodes="1 2">
            <Tech className="ACLineSegment" DispName="To North"/>
            <Substation className="Substation" objectType="PS"/>
          </SDE>
          <SDE sTag="2" points="20 10,20 40" fillColor="Own" lineTyp="cable" loadSourceType="grid"/>
        </Type>
      </SDEObjects>
    </Page>
  </Pages>
</SDEDocument>
)");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QHash<QString, QDomElement> conductors
        = ModusTest::elementsById(conversion.document, QStringLiteral("Conductor"));
    QCOMPARE(conductors.size(), 2);

    const QDomElement first = conductors.value(QStringLiteral("1"));
    QCOMPARE(first.attribute(QStringLiteral("lib-item-class")), QStringLiteral("object_link"));
    // Coordinates come out eight times larger, 10 as 80.0 and 40 as 320.0, and every pair is
    // followed by a space, the last one included.
    QCOMPARE(first.attribute(QStringLiteral("points")), QStringLiteral("80.0,80.0 80.0,320.0 "));
    const QDomElement firstView = first.firstChildElement(QStringLiteral("Property_View"));
    // hasAttribute is false on a null element, so without this check the next one would pass with
    // no Property_View at all.
    QVERIFY(!firstView.isNull());
    QVERIFY(!firstView.hasAttribute(QStringLiteral("color")));
    const QDomElement firstTech = first.firstChildElement(QStringLiteral("Property_Tech"));
    // One Property_Tech carries both the link's values and those of the Tech element, such as
    // DispName.
    QCOMPARE(firstTech.attribute(QStringLiteral("loadSourceType")), QStringLiteral("undef"));
    QCOMPARE(
        firstTech.attribute(QStringLiteral("substationClassName")), QStringLiteral("Substation"));
    QCOMPARE(firstTech.attribute(QStringLiteral("substationObjectType")), QStringLiteral("PS"));
    QCOMPARE(firstTech.attribute(QStringLiteral("DispName")), QStringLiteral("To North"));

    // Without "Tech" there is no "Property_Tech" to carry the link's values.
    const QDomElement second = conductors.value(QStringLiteral("2"));
    QCOMPARE(second.firstChildElement(QStringLiteral("Property_View"))
                 .attribute(QStringLiteral("color")),
        QStringLiteral("Own"));
    QVERIFY(second.firstChildElement(QStringLiteral("Property_Tech")).isNull());
}

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_CConvertObjectLink)
#include "tst_CConvertObjectLink.moc"
