// Reading and writing of ordinary scheme objects.
#include "../support/ModusTestSupport.h"
#include "CConvertContainer.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {

// The element as text with its attributes sorted and blank text left out, so
// that two elements compare equal when they carry the same content.
QString canonical(const QDomElement &element, int depth = 0)
{
    // QDom gives no dependable order for the attributes of an element, so they are collected first
    // and sorted before they are joined.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attr = map.item(i).toAttr();
        attributes << attr.name() + QStringLiteral("=\"") + attr.value() + QLatin1Char('"');
    }
    attributes.sort();
    // The indentation carries the nesting, as no closing tags are written. Without it, b and c as
    // siblings inside a would give the same text as c inside b.
    QString text = QString(depth * 2, QLatin1Char(' ')) + QLatin1Char('<') + element.tagName();
    for (const QString &attribute : qAsConst(attributes))
        text += QLatin1Char(' ') + attribute;
    text += QStringLiteral(">\n");
    // Only child elements are visited, so character data between them does not show up in the
    // result, whereas the order of the children does.
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        text += canonical(child, depth + 1);
    return text;
}

// One object read with its type, as the page reader does it.
struct Fixture
{
    // Declared first and therefore destroyed last, because the type and the object are both built
    // with its address.
    CSchModusConverter converter;
    CConvertType type {&converter};
    // Kept in type.objects as well; the fixture itself never deletes it.
    CConvertSDE *object = nullptr;
    CXmlDocument typeDocument;
    // Stays alive after the constructor, so a test can read the same object element a second time.
    CXmlDocument objectDocument;

    // The type is filled before the object is read, because the object takes missing values such
    // as scale, colour and orientation from its type.
    Fixture(const QString &typeXml, const QString &objectXml)
    {
        type.fill(ModusTest::parseInto(typeDocument, typeXml));
        object = new CConvertSDE(&converter, &type);
        type.objects.append(object);
        // The count is kept apart from the list, so both are set when an object is added here.
        type.objectCount = 1;
        object->readOneSDE(ModusTest::parseInto(objectDocument, objectXml));
    }

    // Every call creates a fresh element in the converter's output document without appending it,
    // so repeated calls do not affect one another.
    CXmlElement write(const char *elementName = "Object")
    {
        CXmlDocument &doc = converter.outputDocument;
        CXmlElement element = doc.createElement(QString::fromLatin1(elementName));
        // The name is wrapped in a QByteArray to compare characters; comparing two const char
        // pointers would compare addresses.
        if (QByteArray(elementName) == "Conductor")
            object->serializeOneConductor(doc, element);
        else
            object->serializeOneObject(doc, element);
        return element;
    }

    // Writes the object anew on each call, so it shows the state of the object at that moment.
    CXmlElement view(const char *elementName = "Object")
    {
        return write(elementName).firstChildElement(QStringLiteral("Property_View"));
    }
};

} // namespace

// Each test function creates its own converter, directly or within a helper, so remembered
// colours, diagnostics and catalogues do not pass from one test to another.
class tst_CConvertSDE : public QObject
{
    Q_OBJECT

private slots:
    void nodes_data();
    void nodes();
    void tooManyNodesAreReported();
    void nodeEntriesReadLikeAnArray_data();
    void nodeEntriesReadLikeAnArray();
    void viewNumbers_data();
    void viewNumbers();
    void colourFallbacks_data();
    void colourFallbacks();
    void subscriberColourIsTheObjectsOwn_data();
    void subscriberColourIsTheObjectsOwn();
    void deviceTypes_data();
    void deviceTypes();
    void startLinks_data();
    void startLinks();
    void hostileNumbersAreSaturatedInTheOutput_data();
    void hostileNumbersAreSaturatedInTheOutput();
    void stateIsReplacedByDeviceType();
    void mirrorAndScaleAttributes();
    void busWidthAndAttachedPoints();
    void identityAttributes();
    void blocksAreCreatedAndReleased();
    void typeTextsFollowTheLastRead_data();
    void typeTextsFollowTheLastRead();
    void coloursOfOneRun_data();
    void coloursOfOneRun();
    void eachRunTakesItsCataloguesColours();
    void repeatedTextsAreSharedAndStayTheirOwn_data();
    void repeatedTextsAreSharedAndStayTheirOwn();
    void wholeObjectsMatchGoldenOutput();
};

void tst_CConvertSDE::nodes_data()
{
    QTest::addColumn<QString>("nodes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("written");

    QTest::newRow("three") << "3 4 7" << 3 << "3 4 7";
    // The text is cut at every single blank and empty parts are kept, each reading as 0: "3  4"
    // has the parts 3, empty and 4.
    QTest::newRow("two blanks give a 0") << "3  4" << 3 << "3 0 4";
    // One blank separates two empty parts, which gives two zeros.
    QTest::newRow("single blank") << " " << 2 << "0 0";
    QTest::newRow("not numbers") << "a 5" << 2 << "0 5";
    // An empty text gives no node at all, not one empty part that would read as 0.
    QTest::newRow("none") << "" << 0 << "";
    // Numbers are written back from their int values, so the plus sign of +12 and the leading
    // zeros of 007 disappear.
    QTest::newRow("int limits and signs") << "-2147483648 2147483647 -7 0 1000000000 +12 007" << 7
                                          << "-2147483648 2147483647 -7 0 1000000000 12 7";
    // A node number outside the int range becomes 0, unlike angles, which stop at the nearest
    // limit.
    QTest::newRow("beyond the int range") << "2147483648 -2147483649" << 2 << "0 0";
}

void tst_CConvertSDE::nodes()
{
    QFETCH(QString, nodes);
    QFETCH(int, count);
    QFETCH(QString, written);

    Fixture f(QStringLiteral("<Type typ=\"7\"/>"),
        QStringLiteral("<SDE sTag=\"5\" nodes=\"%1\"/>").arg(nodes));
    QCOMPARE(f.object->nodeCount, count);
    const CXmlElement element = f.write();
    // An object without nodes gets no nodes attribute, rather than an empty one.
    QCOMPARE(element.hasAttribute(QStringLiteral("nodes")), !nodes.isEmpty());
    QCOMPARE(element.attribute(QStringLiteral("nodes")), written);
    // Unreadable parts are replaced by 0 silently; they do not count as errors.
    QCOMPARE(f.converter.diagnostika->getNumberOfErrors(), 0);
}

void tst_CConvertSDE::tooManyNodesAreReported()
{
    QStringList many;
    // 41 numbers are one more than the object can hold. They start at 1, so a number is always one
    // above its index.
    for (int i = 1; i <= 41; ++i)
        many << QString::number(i);
    Fixture f(QStringLiteral("<Type typ=\"7\"/>"),
        QStringLiteral("<SDE sTag=\"12\" nodes=\"%1\"/>").arg(many.join(' ')));
    QCOMPARE(f.object->nodeCount, 40);
    // The first 40 are kept in order and the 41st is dropped, so the last place holds 40.
    QCOMPARE(f.object->nodes[39], 40);
    // The surplus gives a single error, and reading the object still succeeds.
    QCOMPARE(f.converter.diagnostika->getNumberOfErrors(), 1);
    const Diagnostika_Errors_struct *error = f.converter.diagnostika->getErrorByIndex(0);
    // The message is compared exactly, including the blanks at its end.
    QCOMPARE(error->message, QStringLiteral("Number of nodes more then CONVERTER_MAX_NODES     "));
    // The key of the error is the sTag of the object, which lets a reader of the diagnostics find
    // it.
    QCOMPARE(error->key, 12);
    QCOMPARE(error->level, 1);
}

// The node numbers start as 0 and keep what is set, at any of the 40
// places, read through the object or through a const view of it.
void tst_CConvertSDE::nodeEntriesReadLikeAnArray_data()
{
    QTest::addColumn<QVector<int>>("places");
    QTest::addColumn<QVector<int>>("values");

    QTest::newRow("none") << QVector<int> {} << QVector<int> {};
    QTest::newRow("the first two") << QVector<int> {0, 1} << QVector<int> {5, -7};
    QTest::newRow("across the held ones") << QVector<int> {1, 2, 3} << QVector<int> {4, 8, 9};
    // Writing only place 39 must leave the 39 places before it at 0.
    QTest::newRow("only the last") << QVector<int> {39} << QVector<int> {INT_MIN};
    // Place 2 is set to 1 and then to 6, and the later value has to win.
    QTest::newRow("set twice") << QVector<int> {2, 2, 0} << QVector<int> {1, 6, 3};
}

void tst_CConvertSDE::nodeEntriesReadLikeAnArray()
{
    QFETCH(QVector<int>, places);
    QFETCH(QVector<int>, values);

    CSchModusConverter converter;
    // No type is given, which is enough here because only the node numbers are used.
    CConvertSDE object(&converter, nullptr);
    // Starts as zeros, so places that no row sets are compared with 0 as well.
    int expected[CConvertSDE::maxNodes] = {};
    for (int i = 0; i < places.size(); ++i) {
        object.nodes[places.at(i)] = values.at(i);
        expected[places.at(i)] = values.at(i);
    }
    // Indexing through a const reference selects the const access, which has to agree with the one
    // that can be written through.
    const CConvertSDE &view = object;
    // Every place is compared, not only those set, so a write that lands in the wrong place is
    // noticed.
    for (int i = 0; i < CConvertSDE::maxNodes; ++i) {
        QCOMPARE(view.nodes[i], expected[i]);
        QCOMPARE(object.nodes[i], expected[i]);
    }
}

void tst_CConvertSDE::viewNumbers_data()
{
    QTest::addColumn<QString>("typeAttributes");
    QTest::addColumn<QString>("objectAttributes");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("rotation");

    QTest::newRow("defaults") << ""
                              << "" << 1 << 0 << 0 << 0;
    // Line widths from 1 to 1000 are taken over. 0, 1001 and text that is no number all fall back
    // to 1.
    QTest::newRow("width 0") << ""
                             << "width=\"0\"" << 1 << 0 << 0 << 0;
    QTest::newRow("width 1001") << ""
                                << "width=\"1001\"" << 1 << 0 << 0 << 0;
    QTest::newRow("width 1000") << ""
                                << "width=\"1000\"" << 1000 << 0 << 0 << 0;
    QTest::newRow("width not a number") << ""
                                        << "width=\"wide\"" << 1 << 0 << 0 << 0;
    // shortDraw takes one step off the scale, here 0 - 1 = -1.
    QTest::newRow("shortDraw lowers the scale") << ""
                                                << "shortDraw=\"1\"" << 1 << -1 << 0 << 0;
    // At the bottom of the int range the step saturates.
    QTest::newRow("shortDraw at the lowest scale")
        << ""
        << "scale=\"-2147483648\" shortDraw=\"1\"" << 1 << INT_MIN << 0 << 0;
    QTest::newRow("shortDraw on the type's lowest scale")
        << "scale=\"-2147483648\""
        << "shortDraw=\"7\"" << 1 << INT_MIN << 0 << 0;
    // -2147483647 - 1 is exactly the lowest int, so this step still fits and needs no limit.
    QTest::newRow("shortDraw above the lowest scale")
        << ""
        << "scale=\"-2147483647\" shortDraw=\"1\"" << 1 << INT_MIN << 0 << 0;
    QTest::newRow("shortDraw 0 keeps it") << ""
                                          << "shortDraw=\"0\"" << 1 << 0 << 0 << 0;
    QTest::newRow("type scale") << "scale=\"2\""
                                << "" << 1 << 2 << 0 << 0;
    // The object's scale replaces that of the type; adding them would give 5.
    QTest::newRow("object scale wins") << "scale=\"2\""
                                       << "scale=\"3\"" << 1 << 3 << 0 << 0;
    // The fraction is cut off, not rounded, and the sign is turned: 90.7 becomes 90 and then -90.
    // With no orientation the rotation is the same number and is not brought into 0 to 360.
    QTest::newRow("angle truncated and negated") << ""
                                                 << "angle=\"90.7\"" << 1 << 0 << -90 << -90;
    // -45 is turned into 45, and VERTUP adds 270 to it, which gives a rotation of 315. The angle
    // itself stays without the orientation.
    QTest::newRow("orientation adds") << "orient=\"VERTUP\""
                                      << "angle=\"-45\"" << 1 << 0 << 45 << 315;
    // The type's VERTUP is replaced, not added to: 0 + 180 for REVERSED gives 180.
    QTest::newRow("object orientation wins") << "orient=\"VERTUP\""
                                             << "orient=\"REVERSED\"" << 1 << 0 << 0 << 180;
    // Out of the int range an angle saturates; not a number reads as 0.
    QTest::newRow("huge angle") << ""
                                << "angle=\"1e20\"" << 1 << 0 << INT_MIN << INT_MIN;
    // The sign is turned before the value is limited: the row above expects INT_MIN, while
    // limiting 1e20 first and negating would give -2147483647. Here the limit is INT_MAX, and
    // VERTUP shows as -90, the same turn as 270, which keeps the result inside the int range.
    QTest::newRow("huge negative angle with orientation")
        << "orient=\"VERTUP\""
        << "angle=\"-1e20\"" << 1 << 0 << INT_MAX << INT_MAX - 90;
    QTest::newRow("angle not a number") << ""
                                        << "angle=\"nan\"" << 1 << 0 << 0 << 0;
}

void tst_CConvertSDE::viewNumbers()
{
    QFETCH(QString, typeAttributes);
    QFETCH(QString, objectAttributes);
    QFETCH(int, lineWidth);
    QFETCH(int, scale);
    QFETCH(int, angle);
    QFETCH(int, rotation);

    // The attributes of a row are put into the start tags of the type and of the object, so an
    // empty text means that nothing is set there.
    Fixture f(QStringLiteral("<Type typ=\"5\" %1/>").arg(typeAttributes),
        QStringLiteral("<SDE sTag=\"1\" %1/>").arg(objectAttributes));
    QCOMPARE(f.object->lineWidth, lineWidth);
    QCOMPARE(f.object->scale, scale);
    QCOMPARE(f.object->angle, angle);
    QCOMPARE(f.object->rotation, rotation);
}

void tst_CConvertSDE::hostileNumbersAreSaturatedInTheOutput_data()
{
    // The objects of a page; the id of the object looked at, the attribute
    // of its "Property_View" and the value written.
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("written");

    QTest::newRow("lowest scale, drawn short")
        << R"(<Type typ="14"><SDE sTag="1" nodes="1 2" scale="-2147483648" shortDraw="1"/></Type>)"
        << "1"
        << "scale"
        << "-2147483648";
    // The highest scale has room below it, so this is a plain 2147483647 - 1 without any limit.
    QTest::newRow("highest scale, drawn short")
        << R"(<Type typ="14"><SDE sTag="1" nodes="1 2" scale="2147483647" shortDraw="1"/></Type>)"
        << "1"
        << "scale"
        << "2147483646";
    // Content of a container is shifted by the container's layers.
    const QString container = QStringLiteral(
        R"(<Type typ="310"><SDE sTag="2" nodes="1 2" Layer="%1" layerBg="%2"><SDEObjects>)"
        R"(<Type typ="14"><SDE sTag="3" nodes="1 2" Layer="%1" layerBg="%2"/></Type>)"
        R"(</SDEObjects></SDE></Type>)");
    // The object with id 3 lies in the container with id 2, and both have the highest layer. Their
    // sum is about twice the int range, so the written layer stops at 2147483647.
    QTest::newRow("highest layers shifted up")
        << container.arg(QStringLiteral("2147483647"), QStringLiteral("2147483647")) << "3"
        << "Layer"
        << "2147483647";
    // The same at the lower end, looked at through layerBg to cover the second layer number.
    QTest::newRow("lowest layers shifted down")
        << container.arg(QStringLiteral("-2147483648"), QStringLiteral("-2147483648")) << "3"
        << "layerBg"
        << "-2147483648";
}

// Through the whole conversion, as an archive's file gives them: the
// sanitizer build shows no overflow on the way, the output the values.
void tst_CConvertSDE::hostileNumbersAreSaturatedInTheOutput()
{
    QFETCH(QString, objects);
    QFETCH(QString, id);
    QFETCH(QString, attribute);
    QFETCH(QString, written);
    ModusTest::Conversion conversion;
    // The row supplies only the types and objects; the page around them is the same for all rows.
    const QString scheme
        = QStringLiteral(R"(<SDEDocument><Pages><Page title="T" sSize="100 100"><SDEObjects>%1)"
                         R"(</SDEObjects></Page></Pages></SDEDocument>)")
              .arg(objects);
    // An empty result means that the conversion succeeded; otherwise it holds the reason, which is
    // shown by the check below.
    const QString failure = conversion.convertText(QStringLiteral("hostile"), scheme.toUtf8());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // value() gives a null element for an unknown id, so a missing object is caught by the check
    // that follows instead of looking like an empty attribute.
    const QDomElement object
        = ModusTest::elementsById(conversion.document, QStringLiteral("Object")).value(id);
    QVERIFY(!object.isNull());
    QCOMPARE(
        object.firstChildElement(QStringLiteral("Property_View")).attribute(attribute), written);
}

void tst_CConvertSDE::colourFallbacks_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("objectColour");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("bgColor");

    // Type colour 255 is red, type background 65280 green.
    QTest::newRow("object class keeps empty colour") << 3 << ""
                                                     << ""
                                                     << "rgb(0,255,0)";
    // Whether an empty colour is filled from the type depends on the type: 22 and 13 take the
    // type's red, while 3 and 7 stay empty. The background is taken from the type in all four.
    QTest::newRow("line takes the type's colour") << 22 << ""
                                                  << "rgb(255,0,0)"
                                                  << "rgb(0,255,0)";
    QTest::newRow("point keeps empty colour") << 7 << ""
                                              << ""
                                              << "rgb(0,255,0)";
    QTest::newRow("switching device takes the type's colour") << 13 << ""
                                                              << "rgb(255,0,0)"
                                                              << "rgb(0,255,0)";
    // 16711680 is 0xFF0000. Red sits in the lowest byte, so the highest one is blue and the result
    // is rgb(0,0,255).
    QTest::newRow("own colour") << 3 << "color=\"16711680\""
                                << "rgb(0,0,255)"
                                << "rgb(0,255,0)";
    // @AUTO asks for the type's colour explicitly, so it works even for type 3, which keeps an
    // empty colour empty.
    QTest::newRow("@AUTO takes the type's colour") << 3 << "color=\"@AUTO\" bgColor=\"@AUTO\""
                                                   << "rgb(255,0,0)"
                                                   << "rgb(0,255,0)";
    // For type 5 the background follows the object's own colour; the green background of the type
    // is not used.
    QTest::newRow("text background from its colour") << 5 << "color=\"255\""
                                                     << "rgb(255,0,0)"
                                                     << "rgb(255,0,0)";
    // With no own colour there is nothing to follow, so the background becomes transparent and not
    // the type's green.
    QTest::newRow("text without colour is transparent") << 5 << ""
                                                        << ""
                                                        << "transparent";
    QTest::newRow("link arrow without fill has no background") << 83 << ""
                                                               << "rgb(255,0,0)"
                                                               << "rgb(0,255,0)";
}

void tst_CConvertSDE::colourFallbacks()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, objectColour);
    QFETCH(QString, color);
    QFETCH(QString, bgColor);

    // The type always carries both colours, so an empty or transparent result shows that the
    // fallback was left out, not that there was nothing to take.
    Fixture f(QStringLiteral("<Type typ=\"%1\" color=\"255\" bgColor=\"65280\"/>").arg(typeIndex),
        QStringLiteral("<SDE sTag=\"1\" %1/>").arg(objectColour));
    QCOMPARE(f.object->color, color);
    QCOMPARE(f.object->bgColor, bgColor);
}

// Types 385/386 take their colour from the object alone, whatever class a
// catalogue gives them.
void tst_CConvertSDE::subscriberColourIsTheObjectsOwn_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("objectColour");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("colorAbonent");

    // The type's red must not appear. The colour stays empty, and colorAbonent keeps its own
    // attribute, where 16711680 is blue.
    QTest::newRow("385 without colour") << 385 << ""
                                        << ""
                                        << "rgb(0,0,255)";
    QTest::newRow("386 without colour") << 386 << ""
                                        << ""
                                        << "rgb(0,0,255)";
    // An own colour also replaces colorAbonent: 65280 is green, and the blue given in the
    // attribute is gone.
    QTest::newRow("own colour for both") << 385 << "color=\"65280\""
                                         << "rgb(0,255,0)"
                                         << "rgb(0,255,0)";
}

void tst_CConvertSDE::subscriberColourIsTheObjectsOwn()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, objectColour);
    QFETCH(QString, color);
    QFETCH(QString, colorAbonent);

    Fixture f(QStringLiteral("<Type typ=\"%1\" color=\"255\"/>").arg(typeIndex),
        QStringLiteral("<SDE sTag=\"1\" colorAbonent=\"16711680\" %1/>").arg(objectColour));
    // A class that takes the type's colour for other types.
    f.type.objectClass = QStringLiteral("object-ka");
    // The fixture has already read the object with the earlier class, so it is read again from the
    // same element for the new class to take part.
    f.object->readOneSDE(f.objectDocument.documentElement());
    QCOMPARE(f.object->color, color);
    QCOMPARE(f.object->typeTexts().colorAbonent, colorAbonent);
}

void tst_CConvertSDE::deviceTypes_data()
{
    // A row's content is what follows the sTag attribute, without the final ">". It either ends
    // the tag itself with "/" or begins with ">" and closes with "</SDE".
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("deviceType");

    QTest::newRow("point default") << 7 << ""
                                   << "connection";
    // A kind given in fMakeType takes the place of the default "connection".
    QTest::newRow("point kind") << 7 << "fMakeType=\"bullet_connection\"/"
                                << "bullet_connection";
    QTest::newRow("indicator without pState") << 167 << ""
                                              << "enter";
    QTest::newRow("fuse without Tech") << 203 << ""
                                       << "fuse";
    // The default "fuse" applies only when there is no Tech element at all; a Tech without a kind
    // gives an empty device type.
    QTest::newRow("fuse with Tech but no kind") << 203 << "><Tech/></SDE"
                                                << "";
    QTest::newRow("fuse kind") << 203 << "><Tech fPredoxrType=\"PK\"/></SDE"
                               << "PK";
    // The cable box works the other way round from the fuse: its default needs a Tech element, and
    // without one the device type is empty.
    QTest::newRow("cable box default") << 32 << "><Tech/></SDE"
                                       << "End";
    QTest::newRow("cable box without Tech") << 32 << ""
                                            << "";
    // The material of the Foot is the device type of a support, with ZB when there is no Foot.
    QTest::newRow("support without Foot") << 292 << ""
                                          << "ZB";
    QTest::newRow("support material") << 292 << "><Foot material=\"MET\"/></SDE"
                                      << "MET";
    QTest::newRow("trolley default") << 154 << ""
                                     << "on";
}

void tst_CConvertSDE::deviceTypes()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, content);
    QFETCH(QString, deviceType);

    // The final ">" is added here. For example, the content ><Tech/></SDE becomes <SDE sTag="1"
    // ><Tech/></SDE>.
    QString object = QStringLiteral("<SDE sTag=\"1\" ") + content + QStringLiteral(">");
    if (content.isEmpty())
        object = QStringLiteral("<SDE sTag=\"1\"/>");
    else if (content.endsWith(QLatin1Char('/')))
        object = QStringLiteral("<SDE sTag=\"1\" ") + content + QStringLiteral(">");
    Fixture f(QStringLiteral("<Type typ=\"%1\"/>").arg(typeIndex), object);
    QCOMPARE(f.object->deviceType, deviceType);
}

void tst_CConvertSDE::startLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");

    // The angle brackets are escaped for XML, so the data read is <Page>North, and the target is
    // the part after the marker.
    QTest::newRow("page link") << "type=\"9\" name=\"Link\" data=\"&lt;Page&gt;North\""
                               << "North";
    QTest::newRow("element link") << "type=\"9\" name=\"Link\" data=\"&lt;Element&gt;A1\""
                                  << "A1";
    // Only the markers Page and Element lead to a target.
    QTest::newRow("no page or element") << "type=\"9\" name=\"Link\" data=\"&lt;Other&gt;North\""
                                        << "";
    // Without a marker the text has just one part, and nothing is taken as the target.
    QTest::newRow("single part") << "type=\"9\" name=\"Link\" data=\"North\""
                                 << "";
    // The doubled backslash is a single one in the XML. Everything from it on is cut off, so
    // North\sub gives North.
    QTest::newRow("cut at backslash") << "type=\"9\" name=\"Link\" data=\"&lt;Page&gt;North\\sub\""
                                      << "North";
    // Type 9 and the name Link are both required; this row and the next each break one of the two
    // conditions.
    QTest::newRow("other type") << "type=\"8\" name=\"Link\" data=\"&lt;Page&gt;North\""
                                << "";
    QTest::newRow("other name") << "type=\"9\" name=\"Jump\" data=\"&lt;Page&gt;North\""
                                << "";
}

void tst_CConvertSDE::startLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);

    Fixture f(QStringLiteral("<Type typ=\"5\"/>"),
        QStringLiteral("<SDE sTag=\"1\"><StartLinks %1/></SDE>").arg(link));
    QCOMPARE(f.object->linkTarget, target);
    // A missing attribute reads as empty text, so the rows without a target accept linkToPage
    // being left out.
    QCOMPARE(f.view().attribute(QStringLiteral("linkToPage")), target);
}

void tst_CConvertSDE::stateIsReplacedByDeviceType()
{
    Fixture f(QStringLiteral("<Type typ=\"7\"/>"),
        QStringLiteral("<SDE sTag=\"1\" customView=\"big\" fMakeType=\"bullet\"/>"));
    // customView keeps its own text, while state carries the same device type as the deviceType
    // attribute, taken from fMakeType.
    const CXmlElement view = f.view();
    QCOMPARE(view.attribute(QStringLiteral("customView")), QStringLiteral("big"));
    QCOMPARE(view.attribute(QStringLiteral("state")), QStringLiteral("bullet"));
    QCOMPARE(view.attribute(QStringLiteral("deviceType")), QStringLiteral("bullet"));
}

void tst_CConvertSDE::mirrorAndScaleAttributes()
{
    // The mirror comes from the type, as the object sets none. No scale is given either, so
    // shortDraw lowers 0 to -1.
    Fixture mirrored(QStringLiteral("<Type typ=\"13\" xMirror=\"1\"/>"),
        QStringLiteral("<SDE sTag=\"1\" shortDraw=\"1\"/>"));
    CXmlElement view = mirrored.view();
    QCOMPARE(view.attribute(QStringLiteral("mirror")), QStringLiteral("1"));
    QCOMPARE(view.attribute(QStringLiteral("scale")), QStringLiteral("-1"));

    // An xMirror of 2 produces no mirror attribute, and values left at their defaults, such as a
    // scale or rotation of 0, are not written.
    Fixture two(
        QStringLiteral("<Type typ=\"13\"/>"), QStringLiteral("<SDE sTag=\"1\" xMirror=\"2\"/>"));
    view = two.view();
    QVERIFY(!view.hasAttribute(QStringLiteral("mirror")));
    QVERIFY(!view.hasAttribute(QStringLiteral("scale")));
    QVERIFY(!view.hasAttribute(QStringLiteral("rotation")));
    QVERIFY(!view.hasAttribute(QStringLiteral("page")));
}

void tst_CConvertSDE::busWidthAndAttachedPoints()
{
    CSchModusConverter converter;
    // The document is parsed straight into the converter and read with readScheme(), which leaves
    // room to change the objects between reading and writing.
    QVERIFY(ModusTest::parseLean(
        converter.modusDocument, QByteArray(R"(<SDEDocument><Pages><Page><SDEObjects>
        <Type typ="24"><SDE sTag="1" nodes="4" width="1" points="0 0,10 0"/><SDE sTag="2" width="3" points="0 5,10 5"/></Type>
        <Type typ="7"><SDE sTag="3" nodes="4" origin="5 0"/><SDE sTag="4" nodes="4" origin="7 0"/></Type>
      </SDEObjects></Page></Pages></SDEDocument>)")));
    converter.readScheme();
    CConvertType *buses = converter.getConvertType(24);
    CConvertType *points = converter.getConvertType(7);
    QVERIFY(buses && points);
    CConvertSDE *bus = buses->objects.at(0);
    QVERIFY(bus->container); // every bus carries a list of attached points
    // Attach the first point as the topology binding would.
    bus->container->attachedObjects.append(points->objects.at(0));
    // Two sides have to agree: the bus's list makes the bus write the point, and this flag marks
    // the point as attached, so that it does not appear at the top level too.
    points->objects.at(0)->attachedToBus = true;

    CXmlElement scheme = converter.outputDocument.createElement(QStringLiteral("Sivra_Scheme"));
    converter.serializeSchemeObjects(scheme);
    // The first bus has width 1 and gets no widthLineStyle; the second has width 3 and gets it.
    const CXmlElement first = scheme.firstChildElement(QStringLiteral("Conductor"));
    QCOMPARE(first.attribute(QStringLiteral("id")), QStringLiteral("1"));
    QVERIFY(
        !first.firstChildElement(QStringLiteral("Property_View")).hasAttribute("widthLineStyle"));
    QCOMPARE(first.firstChildElement(QStringLiteral("Object")).attribute(QStringLiteral("id")),
        QStringLiteral("3"));
    const CXmlElement second = first.nextSiblingElement(QStringLiteral("Conductor"));
    QCOMPARE(second.firstChildElement(QStringLiteral("Property_View")).attribute("widthLineStyle"),
        QStringLiteral("3"));
    // The attached point is written only inside its bus.
    QStringList topLevelObjects;
    for (CXmlElement e = scheme.firstChildElement(QStringLiteral("Object")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Object")))
        topLevelObjects << e.attribute(QStringLiteral("id"));
    // Point 4 names the same node but was not attached, so it remains a top-level object. Sharing
    // a node number is not enough at this stage.
    QCOMPARE(topLevelObjects, QStringList {QStringLiteral("4")});
}

void tst_CConvertSDE::identityAttributes()
{
    Fixture f(QStringLiteral("<Type typ=\"22\"/>"),
        QStringLiteral("<SDE sTag=\"17\" nodes=\"1 2\" width=\"3\"/>"));
    // Type 22 is written through the conductor path, which also writes the line width on the
    // element itself.
    const CXmlElement element = f.write("Conductor");
    QCOMPARE(element.attribute(QStringLiteral("id")), QStringLiteral("17"));
    QCOMPARE(element.attribute(QStringLiteral("lib-element")), f.type.elementName);
    QCOMPARE(element.attribute(QStringLiteral("lib-item-class")), QStringLiteral("electric-line"));
    QCOMPARE(element.attribute(QStringLiteral("nodes")), QStringLiteral("1 2"));
    QCOMPARE(element.attribute(QStringLiteral("lineWidth")), QStringLiteral("3"));
    QCOMPARE(f.object->tagNumber, 17);

    Fixture noTag(QStringLiteral("<Type typ=\"22\"/>"), QStringLiteral("<SDE/>"));
    // An object without sTag gets the number -1, and its line width is still written with the
    // default of 1.
    QCOMPARE(noTag.object->tagNumber, -1);
    QCOMPARE(noTag.write("Conductor").attribute(QStringLiteral("lineWidth")), QStringLiteral("1"));
}

void tst_CConvertSDE::blocksAreCreatedAndReleased()
{
    Fixture f(QStringLiteral("<Type typ=\"13\"/>"),
        QStringLiteral("<SDE sTag=\"1\"><Tech/><Tech2/><LineStyle/><customValue name=\"a_b\"/>"
                       "<ParamText/><KAStyles><On colorFrame=\"$0000FF\"/></KAStyles></SDE>"));
    QVERIFY(f.object->tech);
    QVERIFY(f.object->tech2);
    QVERIFY(f.object->lineStyle);
    QVERIFY(f.object->customValue);
    QVERIFY(f.object->paramText);
    QVERIFY(f.object->kaStyles);
    // The "$" form lists blue, green and red in this order, so $0000FF is red, and the bytes are
    // reversed for the "#" form.
    QCOMPARE(f.object->colorKAStyles, QStringLiteral("#FF0000"));
    const CXmlElement element = f.write();
    QVERIFY(!element.firstChildElement(QStringLiteral("Property_Tech")).isNull());
    QVERIFY(!element.firstChildElement(QStringLiteral("Property_Tech2")).isNull());
    QVERIFY(!element.firstChildElement(QStringLiteral("Property_Podpis")).isNull());
    QCOMPARE(element.firstChildElement(QStringLiteral("Property_View")).attribute("colorKAStyles"),
        QStringLiteral("#FF0000"));
    // clear() has to leave each block pointer null, since a pointer that is set is what marks a
    // block as present.
    f.object->clear();
    QVERIFY(!f.object->tech && !f.object->tech2 && !f.object->lineStyle && !f.object->customValue
        && !f.object->paramText && !f.object->kaStyles);

    // A measured value without caption gets the default caption block.
    Fixture measurement(QStringLiteral("<Type typ=\"134\" scaleText=\"12\"/>"),
        QStringLiteral("<SDE sTag=\"2\"/>"));
    // Type 134 gets a caption block although the element has no ParamText, whereas type 13 below
    // gets none.
    QVERIFY(measurement.object->paramText);
    Fixture plain(QStringLiteral("<Type typ=\"13\"/>"), QStringLiteral("<SDE sTag=\"3\"/>"));
    QVERIFY(!plain.object->paramText && !plain.object->tech && !plain.object->kaStyles);
}

// An object read again keeps none of the texts of its earlier reading,
// whether it had them set or not.
void tst_CConvertSDE::typeTextsFollowTheLastRead_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("written");

    // An empty expected text means that the attribute must not be written at all after the second
    // reading.
    QTest::newRow("cable sleeve dropped") << 23 << "<SDE sTag=\"1\" cableMufta=\"2\"/>"
                                          << "<SDE sTag=\"1\"/>"
                                          << "cableMufta"
                                          << "";
    QTest::newRow("cable sleeve set later") << 23 << "<SDE sTag=\"1\"/>"
                                            << "<SDE sTag=\"1\" cableMufta=\"3\"/>"
                                            << "cableMufta"
                                            << "3";
    // The text came from the Foot child, so it has to go when the second element has no Foot.
    QTest::newRow("support without its foot")
        << 292 << "<SDE sTag=\"1\"><Foot support=\"S1\" styleTow=\"T\"/></SDE>"
        << "<SDE sTag=\"1\"/>"
        << "support"
        << "";
    // The second reading sets text2 only. text1 must not survive beside it, so the texts are
    // replaced as a group and not merged.
    QTest::newRow("multi-state texts replaced") << 167 << "<SDE sTag=\"1\" text1=\"off\"/>"
                                                << "<SDE sTag=\"1\" text2=\"up\"/>"
                                                << "text1"
                                                << "";
}

void tst_CConvertSDE::typeTextsFollowTheLastRead()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, attribute);
    QFETCH(QString, written);

    Fixture f(QStringLiteral("<Type typ=\"%1\"/>").arg(typeIndex), first);
    CXmlDocument again;
    // The same object is read again without a call of clear() in the test, so readOneSDE() itself
    // has to drop the earlier texts.
    f.object->readOneSDE(ModusTest::parseInto(again, second));
    const CXmlElement view = f.view();
    // Presence is checked apart from the value, because a missing and an empty attribute read
    // alike.
    QCOMPARE(view.hasAttribute(attribute), !written.isEmpty());
    QCOMPARE(view.attribute(attribute), written);
}

// Colours are remembered by their text within a run: every object gets the
// colour of its own text, however often and in whatever order the texts
// repeat, also after the document it was read from is gone.
void tst_CConvertSDE::coloursOfOneRun_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("colours");

    // Repeats are mixed on purpose: each text comes back after a different one, so remembering
    // only the last colour would not help.
    QTest::newRow("packed colours repeated")
        << QStringList {"255", "65280", "255", "-1", "65280", "-1"}
        << QStringList {"rgb(255,0,0)", "rgb(0,255,0)", "rgb(255,0,0)", "transparent",
               "rgb(0,255,0)", "transparent"};
    // A name passes through unchanged, as no catalogue is loaded here. $0000FF has its bytes
    // reversed to #FF0000, while $00FF00 looks the same both ways.
    QTest::newRow("dollar colours and names") << QStringList {"$0000FF", "Blue", "$0000FF",
        "$00FF00", "Blue"} << QStringList {"#FF0000", "Blue", "#FF0000", "#00FF00", "Blue"};
    // Similar texts must not be taken for each other. 16711681 is 0xFF0001, so red is 1 and blue
    // 255; 1671168 is 0x198000, so red is 0, green 128 and blue 25.
    QTest::newRow("texts that differ in one character")
        << QStringList {"16711680", "16711681", "1671168", "16711680"}
        << QStringList {"rgb(0,0,255)", "rgb(1,0,255)", "rgb(0,128,25)", "rgb(0,0,255)"};
}

void tst_CConvertSDE::coloursOfOneRun()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, colours);

    // One converter for the whole row, as the colours are remembered per converter run and the
    // repeats have to meet them.
    CSchModusConverter converter;
    CConvertType type {&converter};
    CXmlDocument typeDocument;
    type.fill(ModusTest::parseInto(typeDocument, "<Type typ=\"3\"/>"));
    for (int i = 0; i < texts.size(); ++i) {
        auto *object = new CConvertSDE(&converter, &type);
        type.objects.append(object);
        // Local to the loop, so it is gone before the next object is read. A remembered text that
        // still referred to its characters would no longer be valid.
        CXmlDocument document;
        object->readOneSDE(ModusTest::parseInto(document,
            QStringLiteral("<SDE sTag=\"%1\" color=\"%2\"/>").arg(i + 1).arg(texts.at(i))));
        QCOMPARE(object->color, colours.at(i));
    }
}

// A catalogue loaded between two conversions gives the second one its
// translations, for the colour texts the first run converted too.
void tst_CConvertSDE::eachRunTakesItsCataloguesColours()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("scheme.xml"));
    QVERIFY(ModusTest::writeFile(input,
        "<SDEDocument><Pages><Page sSize=\"100 100\"><SDEObjects><Type typ=\"13\">"
        "<SDE sTag=\"1\" origin=\"10 10\" color=\"65280\"/>"
        "</Type></SDEObjects></Page></Pages></SDEDocument>"));
    const QString output = dir.filePath(QStringLiteral("out.xml"));
    // The converter is kept over both passes; a new one would have no colours left over from an
    // earlier run.
    CSchModusConverter converter;
    for (const char *keyword : {"green", "lime"}) {
        // The translation is keyed on the converted text, not on the number in the scheme: 65280
        // first becomes rgb(0,255,0) and then the keyword.
        const QByteArray translation
            = QByteArray("<Translate word=\"rgb(0,255,0)\" keyword=\"") + keyword + "\"/>";
        QVERIFY(
            ModusTest::loadCatalogue(converter, dir, ModusTest::defaultCatalogueWith(translation)));
        // Both passes convert the same input, so only the catalogue differs. A colour remembered
        // from the first run would give "green" again instead of "lime".
        QVERIFY(converter.convertFile(input, output));
        QDomDocument written;
        QVERIFY(ModusTest::readDocument(output, &written));
        const QDomElement object
            = ModusTest::elementsById(written, QStringLiteral("Object")).value(QStringLiteral("1"));
        QCOMPARE(object.firstChildElement(QStringLiteral("Property_View"))
                     .attribute(QStringLiteral("color")),
            QString::fromLatin1(keyword));
    }
}

// A view text that repeats over objects is one string in memory; an object
// that changes its copy changes no other object's.
void tst_CConvertSDE::repeatedTextsAreSharedAndStayTheirOwn_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");

    QTest::newRow("layer") << "Layer"
                           << "L7";
    QTest::newRow("detail level") << "detLev"
                                  << "3";
    QTest::newRow("width") << "width"
                           << "4";
}

void tst_CConvertSDE::repeatedTextsAreSharedAndStayTheirOwn()
{
    QFETCH(QString, attribute);
    QFETCH(QString, value);

    // The first arg() fills %1 with the tag number; the later one with two texts then fills %2 and
    // %3 together.
    const QString object = QStringLiteral("<SDE sTag=\"%1\" %2=\"%3\"/>");
    Fixture f(QStringLiteral("<Type typ=\"13\"/>"), object.arg(1).arg(attribute, value));
    auto *second = new CConvertSDE(&f.converter, &f.type);
    f.type.objects.append(second);
    CXmlDocument document;
    second->readOneSDE(ModusTest::parseInto(document, object.arg(2).arg(attribute, value)));

    // The return type is spelled out as a reference, since plain deduction would return a copy,
    // and the change made further down would not reach the object.
    const auto text = [&attribute](CConvertSDE *sde) -> QString & {
        if (attribute == QLatin1String("Layer"))
            return sde->layer;
        return attribute == QLatin1String("detLev") ? sde->detLev : sde->widthText;
    };
    QCOMPARE(text(second), value);
    // Equal addresses show that both strings share one buffer. constData() is used because data()
    // would detach a shared string and give it a buffer of its own.
    QCOMPARE(text(second).constData(), text(f.object).constData());

    // Appending makes QString detach, so this object gets its own buffer and the shared one stays
    // as it was.
    text(f.object) += QLatin1Char('x');
    auto *third = new CConvertSDE(&f.converter, &f.type);
    f.type.objects.append(third);
    CXmlDocument thirdDocument;
    // A third object is read after the change, to show that the text kept for sharing was not
    // altered along with the first object's copy.
    third->readOneSDE(ModusTest::parseInto(thirdDocument, object.arg(3).arg(attribute, value)));
    QCOMPARE(text(second), value);
    QCOMPARE(text(third), value);
}

void tst_CConvertSDE::wholeObjectsMatchGoldenOutput()
{
    // A turned and scaled switching device with technological data and a
    // caption, an overhead line with its own line style, and a text label,
    // written as whole elements; the scheme's size follows the line's end.
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("golden.xml"));
    CSchModusConverter converter;
    QVERIFY(
        converter.convertFile(QStringLiteral(TESTS_DIR "/objects/golden/objects.in.xml"), output));

    QDomDocument written;
    QVERIFY(ModusTest::readDocument(output, &written));
    QDomDocument expected;
    // The root of the expected file is the scheme element itself, whereas in the converted file it
    // is a child of the root.
    QVERIFY(ModusTest::readDocument(
        QStringLiteral(TESTS_DIR "/objects/golden/objects.expected.xml"), &expected));

    const QDomElement scheme
        = written.documentElement().firstChildElement(QStringLiteral("Sivra_Scheme"));
    // The comparison starts at the scheme element, so its own attributes, such as the size, are
    // covered together with all the elements inside it.
    QCOMPARE(canonical(scheme), canonical(expected.documentElement()));
}

// A main function without a GUI application, which is enough for reading and writing XML.
QTEST_GUILESS_MAIN(tst_CConvertSDE)
#include "tst_CConvertSDE.moc"
