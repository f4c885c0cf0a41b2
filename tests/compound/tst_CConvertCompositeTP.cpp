/*
 * Tests how a composite substation object is read from XML, how its nodes are renumbered and how
 * it is written out again, using Qt Test. Apart from exampleConverted, every test builds a
 * SubstationFixture: read() passes XML to fill(), the test inspects the filled structures, and
 * write() serializes them into an in-memory document. Where node numbers matter the order is fill,
 * then flatNodes, then addNodes, then write, because each step works on the numbers left by the
 * one before. exampleConverted runs a whole conversion on example files instead and inspects the
 * document that comes out. Expected values are in input units for the structures and in output
 * units, eight times larger, for written frames.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertComposite.h"
#include "CConvertCompositeTP.h"
#include "CConvertKAStyles.h"
#include "CConvertNodes.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertType.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using ModusTest::childTags;

// For the output tree written in memory and for a document read back.
template<typename Element> QList<Element> childElements(const Element &element, const QString &tag)
{
    // Collects direct children only, in document order, so tests may rely on list positions.
    // Elements of the same tag nested deeper are not found, and no match gives an empty list.
    QList<Element> result;
    for (Element child = element.firstChildElement(tag); !child.isNull();
         child = child.nextSiblingElement(tag))
        result << child;
    return result;
}

// Takes the list by value, so sorting leaves the caller's list alone. Expected attribute lists go
// through here because attribute pairs are compared in sorted order, which frees a test from the
// order in which attributes were set.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Joins only the first nodeCount entries of the fixed array, so nodes 3 and 4 give "3 4" and a
// part without nodes gives an empty string.
QString nodesOf(const Modus_CompositeTP_SDE_struct *part)
{
    QStringList numbers;
    for (int i = 0; i < part->nodeCount; ++i)
        numbers << QString::number(part->nodes[i]);
    return numbers.join(QLatin1Char(' '));
}

// Gives one string per component, in component order; a component without nodes contributes an
// empty string.
QStringList componentNodes(const Modus_CompositeTP_SDE_struct *part)
{
    return ModusTest::componentNodes(part->components);
}

// Builds the XML for a run of components, so techsWithIndexes(7) yields a part whose
// componentCount is 7.
QString techsWithIndexes(int count)
{
    return ModusTest::techsWithIndexes(ModusTest::indexRange(count));
}

// One substation object of a given type, read from the default catalogue.
struct SubstationFixture : ModusTest::ObjectFixture
{
    // The base class has to be constructed first, since converter, type and sde are its members
    // and the new object is given pointers to all three. The object is then reached through sde,
    // as the converter itself would reach it.
    explicit SubstationFixture(int typeIndex) : ObjectFixture(typeIndex)
    {
        sde->compositeTP = new CConvertCompositeTP(&converter, &type, sde.get());
    }

    // Goes through sde on each call instead of keeping a second pointer, so there is one place
    // that says which object is under test.
    CConvertCompositeTP *tp() const { return sde->compositeTP; }

    // Wraps the attributes and the child XML in a single element and fills the object from it.
    // Both arguments are raw XML text, so special characters must already be escaped, as in
    // "&amp;7". It may be called again on the same fixture to test a refill.
    void read(const QString &attributes, const QString &children = QString())
    {
        tp()->fill(ModusTest::sdeElement(attributes, children));
    }

    // Appends a new Object element to doc and serializes into it. The tests call this once per
    // fixture and keep the returned element, because a second call would add another Object to the
    // same document.
    CXmlElement write()
    {
        CXmlElement object = doc.createElement(QStringLiteral("Object"));
        doc.appendChild(object);
        tp()->serializeCompositeTP(doc, object);
        return object;
    }

    // The index counts bays in input order from 0 and must be below bayCount, as at() does not
    // extend the list.
    Modus_CompositeTP_Bay_struct *bay(int i) const { return tp()->bays.at(i); }

    // Kept as a member so that elements returned by write() still have their document for as long
    // as the fixture lives.
    CXmlDocument doc;
};

// A bay with each kind of part that is written when deadJoint is 0: device 41, transformer 42,
// link 43 and branch 44. The trolleys value is 1 on the device and 2 on its first component, so a
// mix-up of the two would show. Changing tags, nodes or counts here affects partComponents,
// transformerView, bayWritten and refillAndClear.
const char fullBay[] = R"(
<Bay fDispNum="&amp;7" slot="2" busBarNo="1" deadJoint="0">
  <SDE typ="69" sTag="41" origin="30 60" nodes="3 1" connectorsPos="0 6" trolleys="1" scale="1">
    <Tech className="Cell" DispName="Cell 41" RTID="4100"/>
    <Techs>
      <TechData index="0" RTID="4101" trolleys="2"/>
      <TechData index="1" RTID="4102"/>
    </Techs>
    <ParamText fPosition="LEFT" subscriptName="Cell"/>
    <KAStyles><On name="On_" mask="Fill"/></KAStyles>
  </SDE>
  <TransBay>
    <TransIntoTransBay typ="47" sTag="42" origin="30 80" nodes="2 8" chassis="1" xMirror="0" obmotkaColor="200">
      <Tech className="PowerTransformer" DispName="T1" mode="@tmNormal@" fArrowType="1" curObm="2">
        <TransformerWinding aliasName="W1" className="TW" RTID="4201" voltage="10kV" windingType="primary"/>
        <TransformerWinding aliasName="W2" RTID="4202" windingType="secondary"><TapChanger/></TransformerWinding>
      </Tech>
    </TransIntoTransBay>
    <LinkIntoTransBay typ="28" sTag="43" points="30 90,30 100" nodes="9" loadSourceType="consumer">
      <Substation className="TP-7"/>
      <Tech DispName="To TP-7"/>
    </LinkIntoTransBay>
  </TransBay>
  <connect typ="26" sTag="44" origin="35 70" nodes="3" fRazwilkaType="sectional_forking">
    <Tech DispName="Branch"/>
  </connect>
</Bay>)";

// A section switch with three components, a caption and key styles, but no scale, which matters
// for the exact property list that sectionSwitchWritten expects.
const char sectionSwitch[] = R"(
<SectionSwitch fDispNum="100" slot="3">
  <SDE typ="71" sTag="45" origin="60 40" nodes="3 4">
    <Tech className="Breaker" DispName="QB" closed="0"/>
    <Techs><TechData index="0"/><TechData index="1"/><TechData index="2"/></Techs>
    <ParamText fPosition="TOP"/>
    <KAStyles><Off name="Off_"/></KAStyles>
  </SDE>
</SectionSwitch>)";

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data is
// not a test of its own: it fills the table for the slot with the same name, which then runs once
// per row. Renaming one of a pair without the other breaks that link.
class tst_CConvertCompositeTP : public QObject
{
    Q_OBJECT

private slots:
    void newSubstation();
    void substationAttributes_data();
    void substationAttributes();
    void substationPropertyView_data();
    void substationPropertyView();
    void sectionColours_data();
    void sectionColours();

    void bayDeviceAttributes();
    void partDefaults();
    void partClosed_data();
    void partClosed();
    void partGeometry_data();
    void partGeometry();
    void connectFrame_data();
    void connectFrame();
    void partComponents();
    void tooManyNodes();

    void deadJoints_data();
    void deadJoints();
    void transformer_data();
    void transformer();
    void transformerView();

    void schemeNode_data();
    void schemeNode();
    void flatNodes();
    void addNodesOfBayDevices();

    void sectionSwitchWritten();
    void bayWritten();
    void pointsSwapped();
    void busBarsWritten();
    void bayObjectIdentity_data();
    void bayObjectIdentity();

    void refillAndClear();
    void exampleConverted();
};

void tst_CConvertCompositeTP::newSubstation()
{
    // An object that was never filled must already be usable: empty lists, zero counts and no
    // section switch. The two numbering passes return the start value 7 unchanged because there is
    // nothing to number, and writing adds no children.
    SubstationFixture fixture(74);
    CConvertCompositeTP *tp = fixture.tp();
    QCOMPARE(tp->typeIndex, 74);
    QCOMPARE(tp->type, &fixture.type);
    QCOMPARE(tp->sde, fixture.sde.get());
    QVERIFY(!tp->sectionSwitch);
    QCOMPARE(tp->bayCount, 0);
    QCOMPARE(tp->busBarCount, 0);
    QVERIFY(tp->bays.isEmpty());
    QVERIFY(tp->busBars.isEmpty());
    QCOMPARE(tp->flatNodes(7), 7);
    QCOMPARE(tp->addNodes(7), 7);
    QCOMPARE(childTags(fixture.write()), QStringList());
}

void tst_CConvertCompositeTP::substationAttributes_data()
{
    // The values streamed into each row must follow the order and the types of these columns, and
    // the test fetches them by the same names.
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("distanceBuses");
    QTest::addColumn<int>("lengthBuses");
    QTest::addColumn<bool>("drawBusDispNo");
    QTest::addColumn<int>("heightTP");
    QTest::addColumn<int>("widthTP");
    QTest::addColumn<bool>("drawDispNo");
    QTest::addColumn<int>("pathBus");
    QTest::addColumn<QString>("orient");

    QTest::newRow("74 defaults") << 74 << "" << 8 << 8 << true << 0 << 0 << true << 0 << "NORMAL";
    // Distances are doubled on reading, 5 to 10 and 7 to 14, while pathBus stays 3. Both flags
    // count as set unless the input says 0.
    QTest::newRow("74 values")
        << 74
        << "distanceBuses=\"5\" lengthBuses=\"7\" drawBusDispNo=\"0\" drawDispNo=\"0\""
           " pathBus=\"3\" orient=\"VERTUP\""
        << 10 << 14 << false << 0 << 0 << false << 3 << "VERTUP";
    // Type 74 does not take a frame size from the input, so height and width stay 0 even when size
    // and widthTP are given.
    QTest::newRow("74 ignores the frame sizes")
        << 74 << "size=\"5\" widthTP=\"7\"" << 8 << 8 << true << 0 << 0 << true << 0 << "NORMAL";
    // Doubling 2000000000 would give 4000000000, which does not fit an int, so the result is held
    // at 2147483647 instead of wrapping to a negative distance.
    QTest::newRow("74 huge distance saturates")
        << 74 << "distanceBuses=\"2000000000\"" << 2147483647 << 8 << true << 0 << 0 << true << 0
        << "NORMAL";
    // Without widthTP the width follows the height: size 5 is doubled to 10 and used for both.
    QTest::newRow("80 size 5 without widthTP")
        << 80 << "size=\"5\"" << 0 << 0 << false << 10 << 10 << true << 0 << "NORMAL";
    // Missing sizes give 6 by 6, and the bus fields stay 0 because type 80 does not fill them.
    QTest::newRow("80 defaults") << 80 << "" << 0 << 0 << false << 6 << 6 << true << 0 << "NORMAL";
    // With widthTP present the two sizes part: 5 becomes height 10 and 7 becomes width 14. The
    // distanceBuses value is ignored for this type.
    QTest::newRow("80 widthTP") << 80 << "size=\"5\" widthTP=\"7\" distanceBuses=\"9\"" << 0 << 0
                                << false << 10 << 14 << true << 0 << "NORMAL";
    // Type 81 has neither bus distances nor a frame. A flag value of "2" still counts as true, and
    // a pathBus that is not a number reads as 0.
    QTest::newRow("81") << 81 << "drawDispNo=\"2\" pathBus=\"x\"" << 0 << 0 << false << 0 << 0
                        << true << 0 << "NORMAL";
}

void tst_CConvertCompositeTP::substationAttributes()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, attributes);
    // Every row gets its own fixture, so no value can be left over from the row before.
    SubstationFixture fixture(typeIndex);
    fixture.read(attributes);
    CConvertCompositeTP *tp = fixture.tp();
    QTEST(tp->distanceBuses, "distanceBuses");
    QTEST(tp->lengthBuses, "lengthBuses");
    QTEST(tp->drawBusDispNo, "drawBusDispNo");
    QTEST(tp->heightTP, "heightTP");
    QTEST(tp->widthTP, "widthTP");
    QTEST(tp->drawDispNo, "drawDispNo");
    QTEST(tp->pathBus, "pathBus");
    QTEST(tp->orient, "orient");
}

void tst_CConvertCompositeTP::substationPropertyView_data()
{
    // The written column lists name=value pairs and has to be complete, because the whole
    // attribute set is compared: an extra attribute fails the row just like a missing one.
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("children");
    QTest::addColumn<QStringList>("written");

    // The view carries the values after reading, so a distance of 5 appears as 10. No pathBus pair
    // is expected here, where the input has none.
    QTest::newRow("74") << 74 << "distanceBuses=\"5\""
                        << ""
                        << QStringList {"distanceBuses=10", "lengthBuses=8", "drawDispNo=1",
                               "drawBusDispNo=1", "orient=NORMAL"};
    // Flags that are off are written as 0, not left out.
    QTest::newRow("74 flags off") << 74 << "drawDispNo=\"0\" drawBusDispNo=\"0\" orient=\"VERTUP\""
                                  << ""
                                  << QStringList {"distanceBuses=8", "lengthBuses=8",
                                         "drawDispNo=0", "drawBusDispNo=0", "orient=VERTUP"};
    // Type 80 writes its frame sizes and the bus path but no bus distances.
    QTest::newRow("80") << 80 << "size=\"5\" pathBus=\"2\""
                        << ""
                        << QStringList {"heightTP=10", "widthTP=10", "pathBus=2", "drawDispNo=1",
                               "orient=NORMAL"};
    // Only the orientation is expected: the distanceBuses given in the input must not show up for
    // type 81.
    QTest::newRow("81") << 81 << "distanceBuses=\"5\""
                        << "" << QStringList {"orient=NORMAL"};
    // Section ids count from 0 and the attribute names from 1, so id 0 fills colorSect_1. In a
    // plain number the lowest byte is red: 255 gives rgb(255,0,0), and 65280, which is 255 times
    // 256, gives rgb(0,255,0).
    QTest::newRow("section colours")
        << 81 << ""
        << "<StyleComposite><StyleCompositeSect id=\"0\" bgColor=\"255\"/>"
           "<StyleCompositeSect id=\"1\" bgColor=\"65280\"/></StyleComposite>"
        << QStringList {"orient=NORMAL", "colorSect_1=rgb(255,0,0)", "colorSect_2=rgb(0,255,0)"};
}

void tst_CConvertCompositeTP::substationPropertyView()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, attributes);
    QFETCH(QString, children);
    QFETCH(QStringList, written);

    SubstationFixture fixture(typeIndex);
    fixture.read(attributes, children);
    // The element is only created, not appended, and serializePropertyView is called directly, so
    // the result holds nothing but what that one method sets.
    CXmlElement view = fixture.doc.createElement(QStringLiteral("Property_View"));
    fixture.tp()->serializePropertyView(view);
    QCOMPARE(ModusTest::attributePairs(view), sorted(written));
}

void tst_CConvertCompositeTP::sectionColours_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<QString>("colorSect_1");
    QTest::addColumn<QString>("colorSect_2");

    QTest::newRow("none") << ""
                          << ""
                          << "";
    // The id decides which colour is set, not the position, so id 1 comes first here on purpose of
    // the check. A value starting with $ has its bytes in reverse order: 00 80 FF turns into
    // #FF8000.
    QTest::newRow("both") << "<StyleComposite><StyleCompositeSect id=\"1\" bgColor=\"$0080FF\"/>"
                             "<StyleCompositeSect id=\"0\" bgColor=\"200\"/></StyleComposite>"
                          << "rgb(200,0,0)"
                          << "#FF8000";
    // Two sections exist, ids 0 and 1; an id outside that range must leave both colours empty.
    QTest::newRow("id 2 changes nothing")
        << "<StyleComposite><StyleCompositeSect id=\"2\" bgColor=\"200\"/></StyleComposite>"
        << ""
        << "";
    // A missing id must not be read as 0, or this entry would overwrite the colour of the first
    // section.
    QTest::newRow("empty id ignored")
        << "<StyleComposite><StyleCompositeSect bgColor=\"200\"/></StyleComposite>"
        << ""
        << "";
    // All StyleComposite blocks are read in order and the last value for an id stays. The value -1
    // stands for "transparent" and not for a numeric colour.
    QTest::newRow("later wins, every block")
        << "<StyleComposite><StyleCompositeSect id=\"0\" bgColor=\"200\"/></StyleComposite>"
           "<StyleComposite><StyleCompositeSect id=\"0\" bgColor=\"-1\"/></StyleComposite>"
        << "transparent"
        << "";
}

void tst_CConvertCompositeTP::sectionColours()
{
    QFETCH(QString, children);
    SubstationFixture fixture(74);
    fixture.read(QString(), children);
    QTEST(fixture.tp()->colorSect_1, "colorSect_1");
    QTEST(fixture.tp()->colorSect_2, "colorSect_2");
}

void tst_CConvertCompositeTP::bayDeviceAttributes()
{
    // One part with as many attributes as possible, each with its own value, so that a value
    // landing in the wrong field is noticed.
    SubstationFixture fixture(74);
    fixture.read(QString(),
        QStringLiteral(
            "<Bay fDispNum=\"&amp;5\" slot=\"1\" busBarNo=\"2\">"
            "<SDE typ=\"13\" sTag=\"40\" scale=\"1\" detLev=\"2\" Layer=\"3\" layerBg=\"4\""
            " orient=\"VERTDOWN\" angle=\"30\" xMirror=\"1\" distance=\"5\" trolleys=\"2\""
            " nodes=\"3 4\" width=\"2\" color=\"255\" connectorsPos=\"0 1\">"
            "<Tech closed=\"0\" RTID=\"77\" voltage=\"10kV\" className=\"Breaker\" keyLink=\"{K}\""
            " DispName=\"Q\" fDispNum=\"&amp;12\" aliasName=\"QF\" wiklType=\"w\""
            " busBarSectionKind=\"main\"/>"
            "<KAStyles><On name=\"x\"/></KAStyles>"
            "<LineStyle color=\"200\" type=\"on\" style=\"DashLine\" name=\"L\" fRadius=\"3\"/>"
            "<LineStyle type=\"off\" width=\"5\"/>"
            "<ParamText fPosition=\"LEFT\"/>"
            "</SDE></Bay>"));
    QCOMPARE(fixture.tp()->bayCount, 1);
    const Modus_CompositeTP_Bay_struct *bay = fixture.bay(0);
    // Once the XML is parsed the bay's number still has its ampersand; compare the part's own
    // fDispNum further down, which loses it.
    QCOMPARE(bay->fDispNum, QStringLiteral("&5"));
    QCOMPARE(bay->slot, QStringLiteral("1"));
    QCOMPARE(bay->busBarNo, QStringLiteral("2"));
    QVERIFY(bay->deadJoint.isEmpty());
    // A missing deadJoint leaves the text empty and the number 0, and it is the number that sends
    // the SDE element to device and not to deadJointDevice.
    QCOMPARE(bay->deadJointValue, 0);
    QVERIFY(!bay->deadJointDevice);
    // Parts that are absent from the bay stay null, so code using a bay has to test each pointer
    // before it follows it.
    QVERIFY(!bay->groundKnife);
    QVERIFY(!bay->transformerDevice);
    QVERIFY(!bay->transformer);
    QVERIFY(!bay->linkDevice);
    QVERIFY(!bay->connectDevice);

    const Modus_CompositeTP_SDE_struct *part = bay->device;
    QVERIFY(part);
    QCOMPARE(part->typText, QStringLiteral("13"));
    QCOMPARE(part->typeIndex, 13);
    // Type 13 sets no object class; a bus of type 24 gets "busExt", as busBarsWritten shows.
    QVERIFY(part->objectClass.isEmpty());
    QCOMPARE(part->sTag, QStringLiteral("40"));
    QCOMPARE(part->tagNumber, 40);
    QCOMPARE(part->scale, 1);
    QCOMPARE(part->detLev, QStringLiteral("2"));
    QCOMPARE(part->Layer, QStringLiteral("3"));
    QCOMPARE(part->layerBg, QStringLiteral("4"));
    QCOMPARE(part->orient, QStringLiteral("VERTDOWN"));
    // The sign of the angle is turned on reading, 30 to -30. The rotation then adds the quarter
    // turn of VERTDOWN: 90 - 30 = 60.
    QCOMPARE(part->angle, -30);
    QCOMPARE(part->rotation, 60);
    QCOMPARE(part->xMirror, 1);
    QCOMPARE(part->distance, QStringLiteral("5"));
    QCOMPARE(part->trolleys, QStringLiteral("2"));
    QCOMPARE(part->nodesText, QStringLiteral("3 4"));
    QCOMPARE(nodesOf(part), QStringLiteral("3 4"));
    QCOMPARE(part->width, QStringLiteral("2"));
    // The plain number 255 is already converted to rgb text in the structure, so writing does not
    // have to convert it again.
    QCOMPARE(part->color, QStringLiteral("rgb(255,0,0)"));
    QCOMPARE(part->connectorsPos, QStringLiteral("0 1"));
    QCOMPARE(part->closed, QStringLiteral("0"));
    QCOMPARE(part->RTID, QStringLiteral("77"));
    QCOMPARE(part->voltage, QStringLiteral("10kV"));
    // The class of a part is kept as read.
    QCOMPARE(part->className, QStringLiteral("Breaker"));
    QCOMPARE(part->keyLink, QStringLiteral("{K}"));
    QCOMPARE(part->DispName, QStringLiteral("Q"));
    // The leading ampersand of "&12" is removed for a part, unlike for the bay.
    QCOMPARE(part->fDispNum, QStringLiteral("12"));
    QCOMPARE(part->aliasName, QStringLiteral("QF"));
    QCOMPARE(part->wiklType, QStringLiteral("w"));
    QCOMPARE(part->busBarSectionKind, QStringLiteral("main"));
    QVERIFY(part->kaStyles);
    // The key styles are read here although the part has no components, so the two do not depend
    // on each other.
    QCOMPARE(part->kaStyles->count, 1);

    QVERIFY(part->lineStyle);
    QCOMPARE(part->lineStyle->color, QStringLiteral("rgb(200,0,0)"));
    QCOMPARE(part->lineStyle->type, QStringLiteral("on"));
    // The first LineStyle has no width of its own and takes the part's width, 2. The second one
    // states 5 and keeps it.
    QCOMPARE(part->lineStyle->width, QStringLiteral("2"));
    QCOMPARE(part->lineStyle->style, QStringLiteral("DashLine"));
    QCOMPARE(part->lineStyle->name, QStringLiteral("L"));
    QCOMPARE(part->lineStyle->fRadius, QStringLiteral("3"));
    // The list holds every line style, including the one that lineStyle refers to, so the size is
    // 2 and the "off" style is at position 1.
    QCOMPARE(part->lineStyles.size(), 2);
    QCOMPARE(part->lineStyles.at(1)->type, QStringLiteral("off"));
    QCOMPARE(part->lineStyles.at(1)->width, QStringLiteral("5"));
    QVERIFY(part->lineStyles.at(1)->color.isEmpty());

    // Only composite-kind devices read components and a caption.
    QCOMPARE(part->componentCount, 0);
    QVERIFY(!part->paramText);

    // Every node read counts for the scheme's largest node number.
    QCOMPARE(fixture.converter.nodes->maxNode, 4);
}

void tst_CConvertCompositeTP::partDefaults()
{
    SubstationFixture fixture(74);
    // The bare minimum of a part: a type that is not a number and nothing else. This fixes what
    // each field holds when its attribute is missing.
    fixture.read(QString(), QStringLiteral("<Bay><SDE typ=\"x\"/></Bay>"));
    const Modus_CompositeTP_SDE_struct *part = fixture.bay(0)->device;
    QVERIFY(part);
    QCOMPARE(part->typeIndex, 0);
    QVERIFY(part->sTag.isEmpty());
    // A missing tag gives -1 and not 0, so it can be told apart from a tag that really is 0.
    QCOMPARE(part->tagNumber, -1);
    QCOMPARE(part->orient, QStringLiteral("NORMAL"));
    QCOMPARE(part->angle, 0);
    QCOMPARE(part->rotation, 0);
    QCOMPARE(part->scale, 0);
    QCOMPARE(part->xMirror, 0);
    QCOMPARE(part->nodeCount, 0);
    QVERIFY(part->color.isEmpty());
    // The state is empty here, not "1", because the default is applied only when the part has a
    // Tech element.
    QVERIFY(part->closed.isEmpty());
    QVERIFY(!part->lineStyle);
    QVERIFY(part->lineStyles.isEmpty());
    QVERIFY(!part->kaStyles);
    // The cast to the base type is needed because QCOMPARE wants the same type on both sides. The
    // geometry must point to the converter that owns the conversion, even for a part without any
    // position.
    QCOMPARE(part->geometry.context, static_cast<CConvertContext *>(&fixture.converter));
}

void tst_CConvertCompositeTP::partClosed_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("closed");

    // When both the part and its Tech element give a state, the part's own attribute is used.
    QTest::newRow("element wins") << "<SDE closed=\"0\"><Tech closed=\"1\"/></SDE>"
                                  << "0";
    QTest::newRow("from Tech") << "<SDE><Tech closed=\"0\"/></SDE>"
                               << "0";
    // With a Tech element that says nothing, a part counts as closed.
    QTest::newRow("default") << "<SDE><Tech/></SDE>"
                             << "1";
    // The presence of Tech is what triggers reading: without it even the part's own closed="0" is
    // passed over and the field stays empty.
    QTest::newRow("without Tech not read") << "<SDE closed=\"0\"/>"
                                           << "";
}

void tst_CConvertCompositeTP::partClosed()
{
    QFETCH(QString, part);
    SubstationFixture fixture(74);
    fixture.read(QString(), QStringLiteral("<Bay>%1</Bay>").arg(part));
    QTEST(fixture.bay(0)->device->closed, "closed");
}

void tst_CConvertCompositeTP::partGeometry_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<int>("rotation");

    // Library frames: the composite symbols are 32 by 96 output units.
    QTest::newRow("composite kind from the library")
        << "<SDE typ=\"69\" origin=\"10 20\"/>" << 8.0f << 14.0f << 4.0f << 12.0f << 0;
    // The origin is the centre of a library frame, so a symbol of 1 by 1 at 10, 20 starts half a
    // unit earlier, at 9.5, 19.5.
    QTest::newRow("point from the library")
        << "<SDE typ=\"7\" origin=\"10 20\"/>" << 9.5f << 19.5f << 1.0f << 1.0f << 0;
    // The frame of a bus is the box around its points: from 10 to 30 makes width 20. A flat line
    // would have height 0, so 1 is used instead.
    QTest::newRow("bus of two points")
        << "<SDE typ=\"24\" points=\"10 20,30 20\"/>" << 10.0f << 20.0f << 20.0f << 1.0f << 0;
    // With a third point at y 25 the box has a real height, 25 - 20 = 5, and the minimum of 1 does
    // not come into play.
    QTest::newRow("bus of three points")
        << "<SDE typ=\"24\" points=\"10 20,30 20,30 25\"/>" << 10.0f << 20.0f << 20.0f << 5.0f << 0;
    // The points run to the left, from x 30 to x 20, which gives a rotation of -90. The frame is 2
    // by 2, starts at the second point's x of 20 and is centred on y 40, hence 39.
    QTest::newRow("object link turns the part")
        << "<SDE typ=\"28\" points=\"30 40,20 40\"/>" << 20.0f << 39.0f << 2.0f << 2.0f << -90;
    // No frame is worked out for a transformer part, although it has an origin; all four values
    // stay 0.
    QTest::newRow("transformer at the corner")
        << "<SDE typ=\"47\" origin=\"10 20\"/>" << 0.0f << 0.0f << 0.0f << 0.0f << 0;
    QTest::newRow("other kinds keep no frame")
        << "<SDE typ=\"13\" origin=\"10 20\"/>" << 0.0f << 0.0f << 0.0f << 0.0f << 0;
}

void tst_CConvertCompositeTP::partGeometry()
{
    QFETCH(QString, part);
    SubstationFixture fixture(74);
    // With deadJoint 1 the SDE element ends up in deadJointDevice, which is where the frame is
    // read from below. The same element in an ordinary bay would be found in device.
    fixture.read(QString(), QStringLiteral("<Bay deadJoint=\"1\">%1</Bay>").arg(part));
    const Modus_CompositeTP_SDE_struct *piece = fixture.bay(0)->deadJointDevice;
    QVERIFY(piece);
    QTEST(piece->geometry.x, "x");
    QTEST(piece->geometry.y, "y");
    QTEST(piece->geometry.width, "width");
    QTEST(piece->geometry.height, "height");
    QTEST(piece->rotation, "rotation");
}

void tst_CConvertCompositeTP::connectFrame_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");

    // The branch is 6 by 4 around its origin at 85, 70, so its corner is at 85 - 3 = 82 and 70 - 2
    // = 68.
    QTest::newRow("upright") << "" << 82.0f << 68.0f << 6.0f << 4.0f;
    // A quarter turn exchanges width and height around the same centre: 4 by 6 starts at 85 - 2 =
    // 83 and 70 - 3 = 67.
    QTest::newRow("turned 90") << "orient=\"VERTDOWN\"" << 83.0f << 67.0f << 4.0f << 6.0f;
    // The angle is negated to -270, which is still an odd number of quarter turns, so the sides
    // are exchanged as for 90.
    QTest::newRow("turned -270") << "angle=\"270\"" << 83.0f << 67.0f << 4.0f << 6.0f;
    // A half turn leaves the frame as it was.
    QTest::newRow("reversed") << "orient=\"REVERSED\"" << 82.0f << 68.0f << 6.0f << 4.0f;
    // Scaling also works from the centre: 12 by 8 starts at 85 - 6 = 79 and 70 - 4 = 66.
    QTest::newRow("scale 2") << "scale=\"2\"" << 79.0f << 66.0f << 12.0f << 8.0f;
}

void tst_CConvertCompositeTP::connectFrame()
{
    QFETCH(QString, attributes);
    SubstationFixture fixture(74);
    fixture.read(QString(),
        QStringLiteral("<Bay><SDE typ=\"13\"/><connect typ=\"26\" origin=\"85 70\""
                       " fRazwilkaType=\"sectional_forking\" %1>"
                       "<Tech DispName=\"B\"/></connect></Bay>")
            .arg(attributes));
    const Modus_CompositeTP_SDE_struct *connect = fixture.bay(0)->connectDevice;
    QVERIFY(connect);
    QTEST(connect->geometry.x, "x");
    QTEST(connect->geometry.y, "y");
    QTEST(connect->geometry.width, "width");
    QTEST(connect->geometry.height, "height");
    // The kind of branch comes from fRazwilkaType on the element, while the name comes from its
    // Tech child.
    QCOMPARE(connect->deviceType, QStringLiteral("sectional_forking"));
    QCOMPARE(connect->DispName, QStringLiteral("B"));
}

void tst_CConvertCompositeTP::partComponents()
{
    SubstationFixture fixture(74);
    // Type 69 is a composite kind, so in contrast to the type 13 part of bayDeviceAttributes its
    // components and its caption are read.
    fixture.read(QString(), QString::fromLatin1(fullBay));
    const Modus_CompositeTP_SDE_struct *device = fixture.bay(0)->device;
    QVERIFY(device);
    QCOMPARE(device->componentCount, 2);
    // Here 2 is the component's own trolleys value; the device as a whole has 1.
    QCOMPARE(device->components.at(0)->trolleys, QStringLiteral("2"));
    QCOMPARE(device->components.at(0)->RTID, QStringLiteral("4101"));
    QCOMPARE(device->components.at(1)->index, 1);
    QVERIFY(device->paramText);
    QVERIFY(device->kaStyles);
}

void tst_CConvertCompositeTP::tooManyNodes()
{
    // 45 numbers against room for 40, to show what happens at the end of the fixed node array.
    QStringList numbers;
    for (int i = 1; i <= 45; ++i)
        numbers << QString::number(i);
    SubstationFixture fixture(74);
    fixture.read(QString(),
        QStringLiteral("<Bay deadJoint=\"1\"><SDE typ=\"14\" nodes=\"%1\"/></Bay>")
            .arg(numbers.join(QLatin1Char(' '))));
    const Modus_CompositeTP_SDE_struct *part = fixture.bay(0)->deadJointDevice;
    // The first 40 nodes are kept and the rest dropped, so index 39 is the last valid one and
    // holds 40.
    QCOMPARE(part->nodeCount, 40);
    QCOMPARE(part->nodes[39], 40);
    // The largest node number of the scheme still takes in the dropped nodes. It is 45, so numbers
    // handed out later cannot collide with any number in the input.
    QCOMPARE(fixture.converter.nodes->maxNode, 45);
    // The text is built from the array and not from the original attribute, so it too ends at node
    // 40.
    QCOMPARE(
        fixture.tp()->getStringNodesFromArray(part), numbers.mid(0, 40).join(QLatin1Char(' ')));
}

void tst_CConvertCompositeTP::deadJoints_data()
{
    // The asDevice column says in which of the two pointers the SDE element should be found, and
    // writtenIds which objects the Bay element should hold, in order.
    QTest::addColumn<QString>("deadJoint");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("asDevice");
    QTest::addColumn<QStringList>("writtenIds");

    QTest::newRow("absent") << "" << 0 << true << QStringList {"41"};
    QTest::newRow("0: the ground knife is not written") << "0" << 0 << true << QStringList {"41"};
    // Only the value 1 writes both the joint and the ground knife.
    QTest::newRow("1") << "1" << 1 << false << QStringList {"41", "42"};
    // Any other value apart from 0 still keeps the part in deadJointDevice, but the Bay element is
    // written without objects.
    QTest::newRow("2: written without children") << "2" << 2 << false << QStringList {};
    QTest::newRow("-1") << "-1" << -1 << false << QStringList {};
    // Text that is not a number counts as 0, so the bay behaves as an ordinary one, yet the
    // original text "abc" is written back.
    QTest::newRow("not a number") << "abc" << 0 << true << QStringList {"41"};
}

void tst_CConvertCompositeTP::deadJoints()
{
    QFETCH(QString, deadJoint);
    QFETCH(int, value);
    QFETCH(bool, asDevice);
    QFETCH(QStringList, writtenIds);

    SubstationFixture fixture(74);
    // For the empty row the attribute is left out altogether, so that a missing attribute is
    // tested and not an empty one.
    const QString attribute
        = deadJoint.isEmpty() ? QString() : QStringLiteral(" deadJoint=\"%1\"").arg(deadJoint);
    fixture.read(QString(),
        QStringLiteral("<Bay fDispNum=\"7\" slot=\"2\"%1>"
                       "<SDE typ=\"69\" sTag=\"41\" nodes=\"1 2\">%2"
                       "<KAStyles><On name=\"a\"/></KAStyles><ParamText/></SDE>"
                       "<GroundBay><GroundKnifeIntoGroundBay typ=\"14\" sTag=\"42\""
                       " nodes=\"2 0\"/></GroundBay></Bay>")
            .arg(attribute, techsWithIndexes(1)));
    const Modus_CompositeTP_Bay_struct *bay = fixture.bay(0);
    QCOMPARE(bay->deadJointValue, value);
    QVERIFY(bay->groundKnife);
    // The input is the same for all rows. Components, key styles and caption are present in the
    // XML each time, but they are read only when the part becomes the device of the bay.
    if (asDevice) {
        QVERIFY(bay->device);
        QVERIFY(!bay->deadJointDevice);
        QCOMPARE(bay->device->componentCount, 1);
        QVERIFY(bay->device->kaStyles);
    } else {
        QVERIFY(!bay->device);
        QVERIFY(bay->deadJointDevice);
        QCOMPARE(bay->deadJointDevice->componentCount, 0);
        QVERIFY(!bay->deadJointDevice->kaStyles);
        QVERIFY(!bay->deadJointDevice->paramText);
    }

    const CXmlElement written = fixture.write().firstChildElement(QStringLiteral("Bay"));
    // attribute() gives an empty string for a missing attribute as well, so hasAttribute is
    // checked too, to be sure that nothing is written when nothing was read.
    QCOMPARE(written.attribute(QStringLiteral("deadJoint")), deadJoint);
    QCOMPARE(written.hasAttribute(QStringLiteral("deadJoint")), !deadJoint.isEmpty());
    QStringList ids;
    for (const CXmlElement &object : childElements(written, QStringLiteral("Object")))
        ids << object.attribute(QStringLiteral("id"));
    QCOMPARE(ids, writtenIds);
    // Counting all children, whatever their tag, shows that the bay contains no elements besides
    // the expected objects.
    QCOMPARE(childTags(written).size(), writtenIds.size());
    if (value == 1) {
        const QList<CXmlElement> objects = childElements(written, QStringLiteral("Object"));
        // The joint writes its view before its technical data and the ground knife the other way
        // round. The extra parentheses around the list are needed because the preprocessor would
        // otherwise split the macro arguments at the comma inside the braces.
        QCOMPARE(childTags(objects.at(0)), (QStringList {"Property_View", "Property_Tech"}));
        QCOMPARE(childTags(objects.at(1)), (QStringList {"Property_Tech", "Property_View"}));
    }
}

void tst_CConvertCompositeTP::transformer_data()
{
    // In tapChangerOn windings count from 1, and 0 means that none has a tap changer. The written
    // column is the number of winding elements in the output, which can differ from windingCount.
    QTest::addColumn<int>("windings");
    QTest::addColumn<int>("tapChangerOn");
    QTest::addColumn<bool>("withTech");
    QTest::addColumn<QString>("windingCount");
    QTest::addColumn<int>("tapChangerWinding");
    QTest::addColumn<int>("written");

    QTest::newRow("two, tap changer on the second") << 2 << 2 << true << "2" << 2 << 2;
    // Without a tap changer the winding number is -1, not 0.
    QTest::newRow("one without tap changer") << 1 << 0 << true << "1" << -1 << 1;
    QTest::newRow("four, tap changer on the first") << 4 << 1 << true << "4" << 1 << 4;
    // Up to four windings are written. Five are counted but none of them is written, not even the
    // first four.
    QTest::newRow("five are not written") << 5 << 0 << true << "5" << -1 << 0;
    // The count stops at 5, and a tap changer on the sixth winding is recorded under the last
    // counted number, 5.
    QTest::newRow("six, tap changer on the sixth") << 6 << 6 << true << "5" << 5 << 0;
    QTest::newRow("none") << 0 << 0 << true << "0" << -1 << 0;
    // Windings are looked for inside Tech. Placed directly under the transformer they are not
    // seen, so the count is 0 even though the XML has two.
    QTest::newRow("without Tech") << 2 << 2 << false << "0" << -1 << 0;
}

void tst_CConvertCompositeTP::transformer()
{
    QFETCH(int, windings);
    QFETCH(int, tapChangerOn);
    QFETCH(bool, withTech);
    QFETCH(int, written);

    QString windingElements;
    // Starting at 1 makes the names W1, W2 and so on match the column, and lets tapChangerOn 0
    // match no winding at all.
    for (int i = 1; i <= windings; ++i) {
        windingElements
            += QStringLiteral("<TransformerWinding aliasName=\"W%1\">%2"
                              "</TransformerWinding>")
                   .arg(i)
                   .arg(i == tapChangerOn ? QStringLiteral("<TapChanger/>") : QString());
    }
    const QString inner
        = withTech ? QStringLiteral("<Tech>%1</Tech>").arg(windingElements) : windingElements;
    SubstationFixture fixture(74);
    fixture.read(QString(),
        QStringLiteral("<Bay><SDE typ=\"13\" sTag=\"1\"/><TransBay><TransIntoTransBay"
                       " typ=\"47\" sTag=\"2\">%1</TransIntoTransBay></TransBay></Bay>")
            .arg(inner));
    const Modus_CompositeTP_Transformer_struct *transformer = fixture.bay(0)->transformer;
    QVERIFY(transformer);
    QVERIFY(fixture.bay(0)->transformerDevice);
    QTEST(transformer->windingCount, "windingCount");
    QTEST(transformer->tapChangerWinding, "tapChangerWinding");
    // The input has no size, so 24 is the value set by the reader.
    QCOMPARE(transformer->size, QStringLiteral("24"));

    const QList<CXmlElement> objects = childElements(
        fixture.write().firstChildElement(QStringLiteral("Bay")), QStringLiteral("Object"));
    // The device with tag 1 is written first, which puts the transformer at position 1. It is
    // written even when none of its windings are.
    QCOMPARE(objects.size(), 2);
    const CXmlElement object = objects.at(1);
    QCOMPARE(object.attribute(QStringLiteral("id")), QStringLiteral("2"));
    // The windings must come before the technical data and the view; childTags keeps the document
    // order, so this checks the sequence and not just the counts.
    QStringList expectedTags;
    for (int i = 0; i < written; ++i)
        expectedTags << QStringLiteral("TransformerWinding");
    expectedTags << QStringLiteral("Property_Tech") << QStringLiteral("Property_View");
    QCOMPARE(childTags(object), expectedTags);
    // Without windings the first child is Property_Tech, which has no aliasName to compare.
    if (written > 0) {
        QCOMPARE(object.firstChildElement().attribute(QStringLiteral("aliasName")),
            QStringLiteral("W1"));
    }
    const CXmlElement view = object.firstChildElement(QStringLiteral("Property_View"));
    // Border width and size belong to the transformer's own view data, which is written only
    // together with windings. The Property_View element itself is there in every case.
    QCOMPARE(view.hasAttribute(QStringLiteral("widthBorder")), written > 0);
    QCOMPARE(view.hasAttribute(QStringLiteral("size")), written > 0);
}

void tst_CConvertCompositeTP::transformerView()
{
    SubstationFixture fixture(74);
    fixture.read(QString(), QString::fromLatin1(fullBay));
    const QList<CXmlElement> objects = childElements(
        fixture.write().firstChildElement(QStringLiteral("Bay")), QStringLiteral("Object"));
    const CXmlElement transformer = objects.at(1);
    QCOMPARE(transformer.attribute(QStringLiteral("id")), QStringLiteral("42"));
    const QList<CXmlElement> windings
        = childElements(transformer, QStringLiteral("TransformerWinding"));
    QCOMPARE(windings.size(), 2);
    QCOMPARE(ModusTest::attributePairs(windings.at(0)),
        sorted(
            {"aliasName=W1", "className=TW", "RTID=4201", "voltage=10kV", "windingType=primary"}));
    // The second winding has no className and no voltage in the input. They are left out of the
    // output, not written as empty attributes.
    QCOMPARE(ModusTest::attributePairs(windings.at(1)),
        sorted({"aliasName=W2", "RTID=4202", "windingType=secondary"}));
    // The part's own view, then the transformer's.
    QCOMPARE(
        ModusTest::attributePairs(transformer.firstChildElement(QStringLiteral("Property_View"))),
        sorted({"origin=30 80", "scale=0", "widthBorder=2", "chassis=1", "xMirror=0",
            "mode=@tmNormal@", "size=24", "obmotkaColor=200", "fArrowType=1", "curObm=2",
            "arrowObmotka=2"}));
}

void tst_CConvertCompositeTP::schemeNode_data()
{
    QTest::addColumn<QString>("ownNodes");
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("mapped");

    // Numbers below 1 do not stand for a node and map to 0, whatever the base is.
    QTest::newRow("negative") << "11 12" << -3 << 0;
    QTest::newRow("zero") << "11 12" << 0 << 0;
    // Node numbers from 1 up to the count of own nodes select from the substation's own list, so 1
    // gives 11 and 2 gives 12.
    QTest::newRow("first own node") << "11 12" << 1 << 11;
    QTest::newRow("second own node") << "11 12" << 2 << 12;
    // Beyond the own nodes the number is added to the base: 40 + 3 = 43. The base is not reduced
    // by the two own nodes.
    QTest::newRow("inner node") << "11 12" << 3 << 43;
    // The choice depends on the position alone. The first own node is 0 here, and 0 is returned,
    // not 40 + 1.
    QTest::newRow("own node whatever its value") << "0 5" << 1 << 0;
    // With no own nodes every positive number is an inner one, so 1 already gives 41.
    QTest::newRow("without own nodes") << "" << 1 << 41;
    // 2147483620 + 40 exceeds the int range and is held at the largest int.
    QTest::newRow("huge inner node saturates") << "11 12" << 2147483620 << 2147483647;
}

void tst_CConvertCompositeTP::schemeNode()
{
    QFETCH(QString, ownNodes);
    QFETCH(int, node);
    SubstationFixture fixture(74);
    fixture.read(ownNodes.isEmpty() ? QString() : QStringLiteral("nodes=\"%1\"").arg(ownNodes));
    QTEST(fixture.tp()->getSchemeNode(node, 40), "mapped");
}

void tst_CConvertCompositeTP::flatNodes()
{
    // The own nodes 11 and 12 take the places of 1 and 2; any higher number n in the parts listed
    // below becomes 40 + n.
    SubstationFixture fixture(74);
    fixture.read(QStringLiteral("nodes=\"11 12\""),
        QStringLiteral(
            "<SectionSwitch><SDE typ=\"13\" nodes=\"3 4\"/></SectionSwitch>"
            "<Bay><SDE typ=\"13\" nodes=\"2 7\"/>"
            "<GroundBay><GroundKnifeIntoGroundBay typ=\"14\" nodes=\"7 0\"/></GroundBay>"
            "<TransBay><TransIntoTransBay typ=\"47\" nodes=\"2 8\"/>"
            "<LinkIntoTransBay typ=\"28\" nodes=\"9\"/></TransBay>"
            "<connect typ=\"26\" nodes=\"3\"/></Bay>"
            "<Bay deadJoint=\"1\"><SDE typ=\"14\" nodes=\"1 5\"/></Bay>"
            "<BusBar><SDE typ=\"24\" nodes=\"3\"/><ArrowConnector typ=\"7\" nodes=\"1\"/>"
            "<Arrow typ=\"28\" nodes=\"20\"/></BusBar>"));
    CConvertCompositeTP *tp = fixture.tp();
    // The result is the highest number in use afterwards, here the arrow's 20 + 40 = 60. The next
    // pass must start from it to stay clear of the numbers just assigned.
    QCOMPARE(tp->flatNodes(40), 60);
    QCOMPARE(nodesOf(tp->sectionSwitch->device), QStringLiteral("43 44"));
    QCOMPARE(nodesOf(fixture.bay(0)->device), QStringLiteral("12 47"));
    QCOMPARE(nodesOf(fixture.bay(1)->deadJointDevice), QStringLiteral("11 45"));
    QCOMPARE(nodesOf(tp->busBars.at(0)->bus), QStringLiteral("43"));
    QCOMPARE(nodesOf(tp->busBars.at(0)->arrowConnector), QStringLiteral("11"));
    QCOMPARE(nodesOf(tp->busBars.at(0)->arrow), QStringLiteral("60"));
    // Ground knives, transformers, links and branch pieces keep their numbers.
    QCOMPARE(nodesOf(fixture.bay(0)->groundKnife), QStringLiteral("7 0"));
    QCOMPARE(nodesOf(fixture.bay(0)->transformerDevice), QStringLiteral("2 8"));
    QCOMPARE(nodesOf(fixture.bay(0)->linkDevice), QStringLiteral("9"));
    QCOMPARE(nodesOf(fixture.bay(0)->connectDevice), QStringLiteral("3"));

    // The written node lists are the renumbered ones.
    const CXmlElement bay = fixture.write().firstChildElement(QStringLiteral("Bay"));
    // Without flatNodes before the write this would still be the "2 7" of the input.
    QCOMPARE(bay.firstChildElement(QStringLiteral("Object")).attribute(QStringLiteral("nodes")),
        QStringLiteral("12 47"));
}

void tst_CConvertCompositeTP::addNodesOfBayDevices()
{
    // The own nodes are 1 and 2 and keep those numbers, so after renumbering with base 10 they
    // stand out from the inner nodes, which lie between 13 and 17.
    SubstationFixture fixture(74);
    const QString techs7 = techsWithIndexes(7);
    fixture.read(QStringLiteral("nodes=\"1 2\""),
        QStringLiteral("<SectionSwitch><SDE typ=\"71\" nodes=\"3 4\">%1</SDE></SectionSwitch>"
                       "<Bay><SDE typ=\"69\" nodes=\"3 1\">%2</SDE></Bay>"
                       "<Bay><SDE typ=\"70\" nodes=\"4 2\">%3</SDE></Bay>"
                       "<Bay><SDE typ=\"84\" nodes=\"4 5\">%1</SDE></Bay>"
                       "<Bay><SDE typ=\"20\" nodes=\"4 6\">%2</SDE></Bay>"
                       "<Bay deadJoint=\"1\"><SDE typ=\"71\" nodes=\"4 7\">%1</SDE></Bay>")
            .arg(techsWithIndexes(3), techs7, techsWithIndexes(6)));
    CConvertCompositeTP *tp = fixture.tp();
    // The highest inner node is 7, on the dead joint of the last bay, so flatNodes ends at 10 + 7
    // = 17. New nodes therefore start at 18.
    QCOMPARE(tp->flatNodes(10), 17);
    // Three nodes are added: 18 and 19 inside the first bay's cell and 20 inside the second's. The
    // section switch and the type 84 device manage with their two outer nodes.
    QCOMPARE(tp->addNodes(17), 20);
    QCOMPARE(componentNodes(tp->sectionSwitch->device), (QStringList {"13", "13 14", "14"}));
    // The seven components form a chain from outer node 13 to outer node 1. Single numbers are
    // components tied to one point, pairs are those connecting two, and 18 and 19 are the points
    // in between.
    QCOMPARE(componentNodes(fixture.bay(0)->device),
        (QStringList {"13", "13 18", "18", "18 19", "19", "19 1", "1"}));
    // Six components need a single inner point, 20, between the outer nodes 14 and 2.
    QCOMPARE(componentNodes(fixture.bay(1)->device),
        (QStringList {"14", "14 20", "20", "20", "20 2", "2"}));
    QCOMPARE(componentNodes(fixture.bay(2)->device), (QStringList {"14", "14 15", "15"}));
    // Kinds without a template keep their components without nodes.
    QCOMPARE(componentNodes(fixture.bay(3)->device), QVector<QString>(7).toList());
    // The components themselves must survive, so that an unsupported kind loses only its node
    // lists.
    QCOMPARE(fixture.bay(3)->device->componentCount, 7);
    // The dead joint has no device, so its components are never read and the second pass has
    // nothing to number there.
    QVERIFY(!fixture.bay(4)->device);

    const CXmlElement cell = fixture.write()
                                 .firstChildElement(QStringLiteral("Bay"))
                                 .firstChildElement(QStringLiteral("Object"));
    const QList<CXmlElement> components = childElements(cell, QStringLiteral("Composite"));
    QCOMPARE(components.size(), 7);
    // The fourth component sits between the two new nodes. This proves that the numbers given by
    // addNodes reach the output, which requires the write to come after it.
    QCOMPARE(components.at(3).attribute(QStringLiteral("nodes")), QStringLiteral("18 19"));
}

void tst_CConvertCompositeTP::sectionSwitchWritten()
{
    SubstationFixture fixture(74);
    fixture.read(QString(), QString::fromLatin1(sectionSwitch));
    const CXmlElement object = fixture.write();
    QCOMPARE(childTags(object), QStringList {"SectionSwitch"});
    const CXmlElement element = object.firstChildElement();
    // The input's slot and fDispNum are written under other names, baySlot and fBayDispNum, and
    // placeTP tells the reader of the output where the object belongs.
    QCOMPARE(ModusTest::attributePairs(element),
        sorted({"placeTP=SectionSwitch", "baySlot=3", "fBayDispNum=100"}));
    const CXmlElement device = element.firstChildElement(QStringLiteral("Object"));
    QCOMPARE(childTags(element), QStringList {"Object"});
    // One Composite per component, between the view and the technical data. The device of a bay
    // uses another sequence, with the technical data last, so the two expectations must not be
    // merged.
    QCOMPARE(childTags(device),
        (QStringList {"Property_View", "Composite", "Composite", "Composite", "Property_Tech",
            "Property_Podpis", "KAStyles"}));
    QCOMPARE(device.attribute(QStringLiteral("id")), QStringLiteral("45"));
    QCOMPARE(device.attribute(QStringLiteral("lib-element")), QStringLiteral("composite_71"));
    QCOMPARE(device.attribute(QStringLiteral("lib-item-class")), QStringLiteral("object-ka"));
    QCOMPARE(device.attribute(QStringLiteral("nodes")), QStringLiteral("3 4"));
    // Frame of the library symbol: 32 by 96 around the origin.
    QCOMPARE(device.attribute(QStringLiteral("x")), QStringLiteral("464.000"));
    // Output units are eight times the input units: 60 * 8 - 16 = 464 for x and 40 * 8 - 48 = 272
    // for y.
    QCOMPARE(device.attribute(QStringLiteral("y")), QStringLiteral("272.000"));
    // No scale is written for a section switch, whereas a bay device does write its scale.
    QCOMPARE(ModusTest::attributePairs(device.firstChildElement(QStringLiteral("Property_View"))),
        QStringList {"origin=60 40"});
    QCOMPARE(ModusTest::attributePairs(device.firstChildElement(QStringLiteral("Property_Tech"))),
        sorted({"closed=0", "className=Breaker", "DispName=QB"}));
}

void tst_CConvertCompositeTP::bayWritten()
{
    SubstationFixture fixture(74);
    fixture.read(QString(), QString::fromLatin1(fullBay));
    const CXmlElement bay = fixture.write().firstChildElement(QStringLiteral("Bay"));
    // The ampersand of the bay's number is kept in the output.
    QCOMPARE(ModusTest::attributePairs(bay),
        sorted({"placeTP=bay", "baySlot=2", "fBayDispNum=&7", "busBarNo=1", "deadJoint=0"}));
    const QList<CXmlElement> objects = childElements(bay, QStringLiteral("Object"));
    // The order is fixed: device, transformer, link, branch. The positions used below depend on
    // it.
    QCOMPARE(objects.size(), 4);

    const CXmlElement device = objects.at(0);
    QCOMPARE(childTags(device),
        (QStringList {"Property_View", "Composite", "Composite", "Property_Podpis", "KAStyles",
            "Property_Tech"}));
    QCOMPARE(ModusTest::attributePairs(device.firstChildElement(QStringLiteral("Property_View"))),
        sorted({"origin=30 60", "scale=1", "connectorsPos=0 6", "trolleys=1"}));
    const CXmlElement component = device.firstChildElement(QStringLiteral("Composite"));
    // The component has no state in the input, so closed=1 and normalOpen=0 are the values filled
    // in for it.
    QCOMPARE(ModusTest::attributePairs(component),
        sorted({"RTID=4101", "index=0", "closed=1", "normalOpen=0", "trolleys=2"}));

    QCOMPARE(objects.at(1).attribute(QStringLiteral("id")), QStringLiteral("42"));

    const CXmlElement link = objects.at(2);
    QCOMPARE(link.attribute(QStringLiteral("id")), QStringLiteral("43"));
    QCOMPARE(link.attribute(QStringLiteral("lib-element")), QStringLiteral("object_link"));
    QCOMPARE(childTags(link), (QStringList {"Property_View", "Property_Tech"}));
    // The class name of the linked substation comes from the Substation child and not from Tech,
    // and is written under its own name next to the link's data.
    QCOMPARE(ModusTest::attributePairs(link.firstChildElement(QStringLiteral("Property_Tech"))),
        sorted({"DispName=To TP-7", "closed=1", "loadSourceType=consumer",
            "substationClassName=TP-7"}));

    const CXmlElement connect = objects.at(3);
    QCOMPARE(connect.attribute(QStringLiteral("id")), QStringLiteral("44"));
    QCOMPARE(childTags(connect), (QStringList {"Property_Tech", "Property_View"}));
    QCOMPARE(ModusTest::attributePairs(connect.firstChildElement(QStringLiteral("Property_Tech"))),
        sorted({"DispName=Branch", "closed=1", "deviceType=sectional_forking"}));
    // The branch's frame of 6 by 4 from connectFrame, multiplied by eight: 48 by 32.
    QCOMPARE(connect.attribute(QStringLiteral("width")), QStringLiteral("48.000"));
    QCOMPARE(connect.attribute(QStringLiteral("height")), QStringLiteral("32.000"));
}

void tst_CConvertCompositeTP::pointsSwapped()
{
    SubstationFixture fixture(74);
    // The input separates coordinates with commas and points with spaces, the reverse of the other
    // tests. Writing exchanges the two characters, so "20 40,55 40" in busBarsWritten comes out as
    // "20,40 55,40".
    fixture.read(QString(),
        QStringLiteral("<Bay deadJoint=\"1\"><SDE typ=\"14\" sTag=\"5\""
                       " points=\"10,20 30,40\"/></Bay>"));
    const CXmlElement view = fixture.write()
                                 .firstChildElement(QStringLiteral("Bay"))
                                 .firstChildElement(QStringLiteral("Object"))
                                 .firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view.attribute(QStringLiteral("points")), QStringLiteral("10 20,30 40"));
    // The part keeps the exchanged text.
    QCOMPARE(fixture.bay(0)->deadJointDevice->geometry.pointsText, QStringLiteral("10 20,30 40"));
}

void tst_CConvertCompositeTP::busBarsWritten()
{
    SubstationFixture fixture(74);
    // The first bus bar has all three parts and the second only an arrow, to show how missing
    // parts are handled.
    fixture.read(QString(),
        QStringLiteral(
            "<BusBar><SDE typ=\"24\" sTag=\"22\" points=\"20 40,55 40\" nodes=\"3\" width=\"4\">"
            "<Tech DispName=\"1 SB\"/><ParamText fPosition=\"LEFT\"/>"
            "<LineStyle name=\"Bus\" color=\"200\" type=\"on\" style=\"SolidLine\" fRadius=\"1\"/>"
            "<LineStyle type=\"off\"/></SDE>"
            "<ArrowConnector typ=\"7\" sTag=\"23\" origin=\"20 40\" nodes=\"3\"/>"
            "<Arrow typ=\"28\" sTag=\"24\" points=\"20 40,12 40\"/></BusBar>"
            "<BusBar><Arrow typ=\"28\" sTag=\"27\" points=\"100 40,108 40\"/></BusBar>"));
    CConvertCompositeTP *tp = fixture.tp();
    QCOMPARE(tp->busBarCount, 2);
    // Bus bars are numbered from 1 in input order, so number is the list position plus one.
    QCOMPARE(tp->busBars.at(0)->number, 1);
    QCOMPARE(tp->busBars.at(1)->number, 2);
    QCOMPARE(tp->busBars.at(0)->bus->objectClass, QStringLiteral("busExt"));
    QVERIFY(tp->busBars.at(0)->bus->paramText);
    QVERIFY(!tp->busBars.at(1)->bus);
    QVERIFY(!tp->busBars.at(1)->arrowConnector);

    const QList<CXmlElement> busBars = childElements(fixture.write(), QStringLiteral("BusBar"));
    QCOMPARE(busBars.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(busBars.at(i).attribute(QStringLiteral("busBarNo")), QString::number(i + 1));
        const QList<CXmlElement> objects = childElements(busBars.at(i), QStringLiteral("Object"));
        // Three objects are written for each bus bar whether or not the parts exist. A reader can
        // therefore tell bus, connector and arrow apart by position.
        QCOMPARE(objects.size(), 3);
        QCOMPARE(childTags(busBars.at(i)).size(), 3);
        for (const CXmlElement &object : objects) {
            QCOMPARE(object.attribute(QStringLiteral("placeTP")), QStringLiteral("busBar"));
            QCOMPARE(object.attribute(QStringLiteral("busBarNum")), QString::number(i + 1));
        }
    }

    const CXmlElement bus = busBars.at(0).firstChildElement(QStringLiteral("Object"));
    // The line styles come first here, ahead of the view.
    QCOMPARE(childTags(bus),
        (QStringList {
            "LineStyle", "LineStyle", "Property_View", "Property_Tech", "Property_Podpis"}));
    QCOMPARE(bus.attribute(QStringLiteral("lib-element")), QStringLiteral("busExt"));
    QCOMPARE(bus.attribute(QStringLiteral("lib-item-class")), QStringLiteral("busExt"));
    QCOMPARE(bus.attribute(QStringLiteral("id")), QStringLiteral("22"));
    QCOMPARE(bus.attribute(QStringLiteral("nodes")), QStringLiteral("3"));
    // The points run from x 20 to x 55, so the width is 35 * 8 = 280.
    QCOMPARE(bus.attribute(QStringLiteral("width")), QStringLiteral("280.000"));
    const CXmlElement lineStyle = bus.firstChildElement(QStringLiteral("LineStyle"));
    // The style's type is written as state, and the width of 4 is taken from the bus because the
    // style gives none.
    QCOMPARE(ModusTest::attributePairs(lineStyle),
        sorted({"color=rgb(200,0,0)", "state=on", "width=4", "style=SolidLine", "name=Bus",
            "fRadius=1"}));
    // Attributes missing from the style are left out, except the width, which again comes from the
    // bus.
    QCOMPARE(ModusTest::attributePairs(lineStyle.nextSiblingElement()),
        sorted({"state=off", "width=4"}));
    // The view repeats the first line style under longer names, in addition to the LineStyle
    // elements.
    QCOMPARE(ModusTest::attributePairs(bus.firstChildElement(QStringLiteral("Property_View"))),
        sorted({"points=20,40 55,40", "scale=0", "colorLineStyle=rgb(200,0,0)", "typeLineStyle=on",
            "widthLineStyle=4", "styleLineStyle=SolidLine", "nameLineStyle=Bus", "fRadius=1"}));

    const CXmlElement connector = bus.nextSiblingElement(QStringLiteral("Object"));
    QCOMPARE(connector.attribute(QStringLiteral("lib-element")), QStringLiteral("point"));
    QCOMPARE(childTags(connector), (QStringList {"Property_View", "Property_Tech"}));

    // The second bus bar has neither bus nor arrow connector.
    const QList<CXmlElement> second = childElements(busBars.at(1), QStringLiteral("Object"));
    for (int i = 0; i < 2; ++i) {
        // An object for a missing part has only its place and number, with no id. Its view and
        // technical data elements are present but empty.
        QCOMPARE(
            ModusTest::attributePairs(second.at(i)), sorted({"placeTP=busBar", "busBarNum=2"}));
        QCOMPARE(childTags(second.at(i)), (QStringList {"Property_View", "Property_Tech"}));
        QVERIFY(second.at(i).firstChildElement().attributeCount() == 0);
        QVERIFY(second.at(i).lastChildElement().attributeCount() == 0);
    }
    // The arrow remains third even though the two objects before it are empty.
    QCOMPARE(second.at(2).attribute(QStringLiteral("id")), QStringLiteral("27"));
    QCOMPARE(second.at(2).attribute(QStringLiteral("lib-element")), QStringLiteral("object_link"));
}

void tst_CConvertCompositeTP::bayObjectIdentity_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("objectClass");
    QTest::addColumn<QString>("sTag");
    QTest::addColumn<QString>("nodesText");
    QTest::addColumn<QStringList>("written");

    QTest::newRow("by type index") << 14 << ""
                                   << "8"
                                   << "1 2"
                                   << QStringList {"id=8", "lib-element=disconnector",
                                          "lib-item-class=object-ka", "nodes=1 2"};
    // The object class takes precedence over the type index 13. A part without nodes gets no nodes
    // attribute at all.
    QTest::newRow("bus by name") << 13 << "busExt"
                                 << "9"
                                 << ""
                                 << QStringList {
                                        "id=9", "lib-element=busExt", "lib-item-class=busExt"};
    // For an unknown type no library attributes are written, but the id is, even when the tag is
    // empty.
    QTest::newRow("unknown type") << 9999 << ""
                                  << ""
                                  << "3" << QStringList {"id=", "nodes=3"};
}

void tst_CConvertCompositeTP::bayObjectIdentity()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, objectClass);
    QFETCH(QString, sTag);
    QFETCH(QString, nodesText);
    QFETCH(QStringList, written);

    SubstationFixture fixture(74);
    // The part is filled by hand, so serializeBayObject is tested apart from the reader. The node
    // text, count and array all have to agree, as the reader would have left them.
    Modus_CompositeTP_SDE_struct part;
    part.typeIndex = typeIndex;
    part.objectClass = objectClass;
    part.sTag = sTag;
    part.nodesText = nodesText;
    // Splitting an empty string would give one empty entry and thus a node count of 1, so the
    // empty case is handled separately.
    const QStringList numbers
        = nodesText.isEmpty() ? QStringList() : nodesText.split(QLatin1Char(' '));
    part.nodeCount = numbers.size();
    for (int i = 0; i < numbers.size(); ++i)
        part.nodes[i] = numbers.at(i).toInt();

    CXmlElement object = fixture.doc.createElement(QStringLiteral("Object"));
    fixture.tp()->serializeBayObject(object, &part);
    QCOMPARE(ModusTest::attributePairs(object), sorted(written));
}

void tst_CConvertCompositeTP::refillAndClear()
{
    SubstationFixture fixture(74);
    const QString children = QString::fromLatin1(sectionSwitch) + QString::fromLatin1(fullBay)
        + QStringLiteral("<BusBar><SDE typ=\"24\"/></BusBar>");
    // Filling twice must replace the first content. If fill() did not clear first, the lists would
    // hold two bays and two bus bars.
    fixture.read(QString(), children);
    fixture.read(QString(), children);
    CConvertCompositeTP *tp = fixture.tp();
    QCOMPARE(tp->bayCount, 1);
    QCOMPARE(tp->bays.size(), 1);
    QCOMPARE(tp->busBarCount, 1);
    QVERIFY(tp->sectionSwitch);
    tp->clear();
    QVERIFY(!tp->sectionSwitch);
    QCOMPARE(tp->bayCount, 0);
    QVERIFY(tp->bays.isEmpty());
    QCOMPARE(tp->busBarCount, 0);
    // Clearing an object that is already empty must do no harm, and the object stays usable
    // afterwards, for numbering as well as for writing.
    tp->clear();
    QCOMPARE(tp->flatNodes(3), 3);
    QCOMPARE(childTags(fixture.write()), QStringList());
}

void tst_CConvertCompositeTP::exampleConverted()
{
    // EXAMPLES_DIR has to be defined as a string literal by the build, because it is joined to the
    // file name at compile time.
    const QString input = QStringLiteral(EXAMPLES_DIR "/substation-composite.xml");
    const QString xsde = QStringLiteral(EXAMPLES_DIR "/substation-composite.xsde");
    ModusTest::Conversion conversion;
    QString error;
    int line = 0;
    int column = 0;
    // The xsde file is read into the converter before convert() runs, so that its data is there
    // when the scheme is converted. The error text is shown if reading fails.
    QVERIFY2(conversion.converter.sivraXSDE->read(xsde, &error, &line, &column), qPrintable(error));
    const QString failure
        = conversion.convert(input, QStringLiteral("substation-composite.sivra.xml"));
    // convert() reports problems as text, and an empty string means success.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QDomDocument &document = conversion.document;

    const QHash<QString, QDomElement> objects
        = ModusTest::elementsById(document, QStringLiteral("Object"));
    const QDomElement substation = objects.value(QStringLiteral("10"));
    // value() returns a null element for an unknown id, so this check has to come before the
    // attribute comparisons, which would otherwise fail with a less helpful message.
    QVERIFY(!substation.isNull());
    QCOMPARE(substation.attribute(QStringLiteral("lib-element")), QStringLiteral("compositeTP_74"));
    QCOMPARE(childElements(substation, QStringLiteral("SectionSwitch")).size(), 1);
    QCOMPARE(childElements(substation, QStringLiteral("Bay")).size(), 5);
    QCOMPARE(childElements(substation, QStringLiteral("BusBar")).size(), 2);
    const QDomElement view = substation.firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view.attribute(QStringLiteral("distanceBuses")), QStringLiteral("12"));
    QCOMPARE(view.attribute(QStringLiteral("lengthBuses")), QStringLiteral("80"));
    QCOMPARE(view.attribute(QStringLiteral("colorSect_1")), QStringLiteral("rgb(200,0,0)"));
    QCOMPARE(view.attribute(QStringLiteral("colorSect_2")), QStringLiteral("#FF8000"));

    // The earthing knife of a bay with a device is not written; that of
    // the dead joint is.
    QVERIFY(!objects.contains(QStringLiteral("14")));
    QVERIFY(objects.contains(QStringLiteral("21")));
    QCOMPARE(
        childElements(objects.value(QStringLiteral("15")), QStringLiteral("TransformerWinding"))
            .size(),
        2);

    // Measurements of the devices of both composite cells.
    QHash<QString, int> measurements;
    // Within this function the name hides the componentNodes helper from the top of the file; here
    // it maps a component's RTID to its written node list.
    QHash<QString, QString> componentNodes;
    const QDomNodeList components = document.elementsByTagName(QStringLiteral("Composite"));
    // elementsByTagName searches at every depth, so components of cells on the page and of cells
    // inside the substation's bays are counted together.
    QCOMPARE(components.count(), 10);
    for (int i = 0; i < components.count(); ++i) {
        const QDomElement component = components.at(i).toElement();
        const QString rtid = component.attribute(QStringLiteral("RTID"));
        // RTID is the key, so the components must have different ones; a repeated RTID would
        // replace the earlier entry.
        measurements.insert(rtid, childElements(component, QStringLiteral("Meas")).size());
        componentNodes.insert(rtid, component.attribute(QStringLiteral("nodes")));
    }
    // QHash::value also gives 0 for a missing key. That this component is in the output at all
    // follows from the node check for 1201 below.
    QCOMPARE(measurements.value(QStringLiteral("1201")), 0);
    QCOMPARE(measurements.value(QStringLiteral("1202")), 2);
    QCOMPARE(measurements.value(QStringLiteral("1204")), 1);
    QCOMPARE(measurements.value(QStringLiteral("3002")), 2);
    QCOMPARE(measurements.value(QStringLiteral("3003")), 0);

    // The page cell ties node 2 of the substation to the cable; the bay
    // cell's inner nodes come after the substation's renumbered ones.
    QCOMPARE(componentNodes.value(QStringLiteral("3002")), QStringLiteral("2 11"));
    // This follows the seven-component chain of addNodesOfBayDevices: the first component is tied
    // to outer node 15, the second leads from 15 to the new node 22, and the sixth from the new
    // node 23 to outer node 1.
    QCOMPARE(componentNodes.value(QStringLiteral("1201")), QStringLiteral("15"));
    QCOMPARE(componentNodes.value(QStringLiteral("1202")), QStringLiteral("15 22"));
    QCOMPARE(componentNodes.value(QStringLiteral("1206")), QStringLiteral("23 1"));

    // Steps to the second component of object 30 and takes its first measurement. A missing step
    // gives a null element, whose attributes compare as empty and fail the checks below.
    const QDomElement firstMeas = objects.value(QStringLiteral("30"))
                                      .firstChildElement(QStringLiteral("Composite"))
                                      .nextSiblingElement(QStringLiteral("Composite"))
                                      .firstChildElement(QStringLiteral("Meas"));
    QCOMPARE(firstMeas.attribute(QStringLiteral("measProp")), QStringLiteral("I_A"));
    QCOMPARE(firstMeas.attribute(QStringLiteral("measId")), QStringLiteral("300201"));
    QCOMPARE(firstMeas.attribute(QStringLiteral("measKeyLink")),
        QStringLiteral("{C0000000-0000-0000-0000-000000300201}"));
    // The link key is written only where there is one; the following measurement has no such
    // attribute, not even an empty one.
    QVERIFY(!firstMeas.nextSiblingElement().hasAttribute(QStringLiteral("measKeyLink")));
}

// Provides main() with a QCoreApplication, so the tests run without a display. The moc output has
// to be included after it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_CConvertCompositeTP)

#include "tst_CConvertCompositeTP.moc"
