/*
 * Checks how container objects are read, wired, framed and written. Some tests build types and
 * objects in memory through Scheme and call one container method directly; others write a small
 * XML scheme to a temporary file, load it through the converter and inspect the resulting tree.
 * Containers nest as object, container, types and objects again, so most checks walk that chain or
 * look at the flat list of elements it is written to. Each test function makes its own converter,
 * and the temporary directory is the only state they share.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertContainer.h"
#include "CConvertDiagnostika.h"
#include "CConvertNodes.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Types and objects built in memory, owned as the page reader owns them,
// with the layers they are drawn on.
class Scheme : public ModusTest::SchemeBuilder
{
public:
    using SchemeBuilder::SchemeBuilder;

    // The layers travel as attributes of the type, the way they would arrive from XML, while
    // object() below sets them on the finished object. Tests can therefore give a type and its
    // objects different layers and see which one wins.
    CConvertType *type(int index, CConvertContainer *container = nullptr,
        const QString &layer = QString(), const QString &layerBg = QString())
    {
        return SchemeBuilder::type(index, container,
            {{QStringLiteral("Layer"), layer}, {QStringLiteral("layerBg"), layerBg}});
    }

    // The type must exist first, because the object is created under it. Empty layer strings stand
    // for an object that sets no layer itself.
    CConvertSDE *object(CConvertType *type, const QString &id, const QVector<int> &nodes = {},
        const QString &layer = QString(), const QString &layerBg = QString())
    {
        CConvertSDE *result = SchemeBuilder::object(type, id, nodes);
        result->layer = layer;
        result->layerBg = layerBg;
        return result;
    }
};

// Looks at direct children only, in document order, so an object written one level too deep would
// be missing from the list. The tag is part of each entry, as in "Conductor:5", which lets one
// comparison check element kind, id and order together.
QStringList childIds(const CXmlElement &parent)
{
    QStringList ids;
    for (CXmlElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Property_View describes the parent itself and is not one of the contained objects.
        if (e.tagName() != QLatin1String("Property_View"))
            ids << e.tagName() + QLatin1Char(':') + e.attribute(QStringLiteral("id"));
    }
    return ids;
}

// Reads the attribute from the Property_View of the direct child with the given id, not from the
// child element itself.
QString layerWritten(const CXmlElement &parent, const QString &id, const char *attribute)
{
    for (CXmlElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("id")) == id)
            return e.firstChildElement(QStringLiteral("Property_View"))
                .attribute(QLatin1String(attribute));
    }
    // The marker cannot be mistaken for an empty layer, so a comparison that fails shows whether
    // the element or only its value is missing.
    return QStringLiteral("<not written>");
}

// The argument must be whole Type elements, since they are placed directly inside SDEObjects of
// the single page.
QByteArray schemeWithObjects(const QByteArray &objects)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SDEDocument><Pages>"
           "<Page sSize=\"800 600\" title=\"P\"><SDEObjects>"
        + objects + "</SDEObjects></Page></Pages></SDEDocument>\n";
}

// Containers inside containers, `depth` deep; the innermost holds a breaker
// with sTag 999999. Container at nesting level L has sTag L.
QByteArray nestedChain(int depth)
{
    QByteArray text;
    // Only a size hint. The fixed opening and closing text of one level takes 96 bytes; the digits
    // of sTag, the breaker and the page wrapper come on top, and the array grows if the hint is
    // too small.
    text.reserve(depth * 96 + 256);
    for (int level = 1; level <= depth; ++level)
        text += "<Type typ=\"310\"><SDE sTag=\"" + QByteArray::number(level)
            + "\" points=\"0 0,10 10\" nodes=\"1\"><SDEObjects>";
    text += "<Type typ=\"13\"><SDE sTag=\"999999\" origin=\"5 5\" nodes=\"1 2\"/></Type>";
    // The closing tags carry no level, but there must be exactly as many as opened above or the
    // XML is not well formed.
    for (int level = 1; level <= depth; ++level)
        text += "</SDEObjects></SDE></Type>";
    return schemeWithObjects(text);
}

// Searches the given list only and does not descend into containers. A type without objects is
// passed over, so a later type with the same index can still supply the result. The null at the
// end also serves as the stop condition when a test walks down level by level.
CConvertSDE *firstObjectOfType(const QVector<CConvertType *> &types, int typeIndex)
{
    for (CConvertType *type : types) {
        if (type->typeIndex == typeIndex && !type->objects.isEmpty())
            return type->objects.first();
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot named before that suffix. A new data-driven test needs both, with column names and
// types matching its QFETCH lines.
class tst_CConvertContainer : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files written by one test stay on disk until the whole
    // run ends.
    QTemporaryDir dir;

    // Returns a bool instead of checking itself, because QVERIFY leaves only the function it
    // stands in. Callers wrap the call in QVERIFY so that a failed load ends the test.
    bool readScheme(CSchModusConverter &converter, const QByteArray &xml)
    {
        // The same path is used for each call, so a test cannot count on the file of an earlier
        // one.
        const QString path = dir.filePath(QStringLiteral("scheme.xml"));
        if (!ModusTest::writeFile(path, xml) || !converter.readFile(path))
            return false;
        // The file has to be loaded before the scheme is built from it. A result of true means
        // that loading worked; what was built is left to the caller to check.
        converter.readScheme();
        return true;
    }

private slots:
    void getSchemeNode_data();
    void getSchemeNode();
    void flatNodesReturnsLargest();
    void frame_data();
    void frame();
    void propertyView_data();
    void propertyView();
    void nestedTypes();
    void unfoldedContainer_data();
    void unfoldedContainer();
    void nestingLimit_data();
    void nestingLimit();
    void containerElement();
    void nestedLayers_data();
    void nestedLayers();
    void deeperContainerShiftedByItsOwnLayer();
    void busKeepsAttachedObjectsUnowned();
};

// The container object is wired to 12, 100001, -4, 0 and 100000; the
// largest node of the scheme is 57.
void tst_CConvertContainer::getSchemeNode_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("expected");

    QTest::newRow("0 stays 0") << 0 << 0;
    // Numbers below 1 name no node of the container, so they are not looked up in its wiring and
    // do not get a new number either.
    QTest::newRow("negative gives 0") << -3 << 0;
    // Inner node numbers count from 1 while the wiring list counts from 0: node 1 takes entry 0,
    // which is 12.
    QTest::newRow("wired to 12") << 1 << 12;
    // A wiring value above 100000 is not used as a scheme node. The inner node gets a number above
    // the base instead, here 57 + 2 = 59.
    QTest::newRow("wired above 100000") << 2 << 59;
    // A negative wiring value is treated the same way: 57 + 3 = 60.
    QTest::newRow("wired to a negative number") << 3 << 60;
    // Zero differs from a negative value: the node counts as wired to nothing and gets no number
    // of its own.
    QTest::newRow("wired to 0") << 4 << 0;
    // The limit itself still belongs to the usable values, which fixes the comparison as greater
    // than 100000.
    QTest::newRow("wired to exactly 100000") << 5 << 100000;
    // The object has five wiring entries, so node 6 has none and becomes 57 + 6 = 63.
    QTest::newRow("beyond the node count") << 6 << 63;
    // Adding 57 here would overflow a signed int, which is undefined in C++, so the result has to
    // stop at INT_MAX.
    QTest::newRow("huge number is held") << INT_MAX << INT_MAX;
}

void tst_CConvertContainer::getSchemeNode()
{
    QFETCH(int, node);
    QFETCH(int, expected);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), "1", {12, 100001, -4, 0, 100000});
    CConvertContainer *container = scheme.container(object);
    QCOMPARE(container->getSchemeNode(node, 57), expected);
}

void tst_CConvertContainer::flatNodesReturnsLargest()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), "1", {100001, 12});
    CConvertContainer *container = scheme.container(object);
    CConvertSDE *first = scheme.object(scheme.type(13, container), "2", {3, 0, 2});
    CConvertSDE *second = scheme.object(scheme.type(14, container), "3", {1});

    // The return value is the highest number in use afterwards, which a caller can pass on as the
    // next base so that two containers do not share new numbers.
    QCOMPARE(container->flatNodes(57), 60);
    // Node 3 lies beyond the two wiring entries and becomes 57 + 3 = 60, node 0 stays 0, and node
    // 2 takes the second entry, 12. The numbers are replaced in the objects themselves.
    QCOMPARE(
        (QList<int> {first->nodes[0], first->nodes[1], first->nodes[2]}), (QList<int> {60, 0, 12}));
    // Node 1 is wired to 100001, which is above the limit, so it becomes 57 + 1 = 58.
    QCOMPARE(second->nodes[0], 58);
    // Nothing above the base: the base is returned.
    CConvertSDE *empty = scheme.object(scheme.type(310), "4", {5});
    // The container holds no objects, so its own wiring to 5 does not count towards the result.
    QCOMPARE(scheme.container(empty)->flatNodes(57), 57);
}

void tst_CConvertContainer::frame_data()
{
    QTest::addColumn<QByteArray>("sde");
    QTest::addColumn<QString>("bgColor");
    QTest::addColumn<QString>("colorBorder");
    QTest::addColumn<QString>("widthBorder");
    QTest::addColumn<QString>("fRadius");
    QTest::addColumn<QString>("style");

    // Colour numbers keep red in the lowest byte: 255 gives rgb(255,0,0), and 65280, which is 255
    // * 256, gives rgb(0,255,0).
    QTest::newRow("line style") << QByteArray(
        "<SDE bgColor=\"255\"><LineStyle color=\"65280\" "
        "width=\"2\" fRadius=\"3\" style=\"DashLine\"/></SDE>")
                                << "rgb(255,0,0)"
                                << "rgb(0,255,0)"
                                << "2"
                                << "3"
                                << "DashLine";
    // The LineStyle has no colour, so the type's colour 200 is used and becomes rgb(200,0,0).
    QTest::newRow("border colour from the type")
        << QByteArray("<SDE><LineStyle width=\"1\"/></SDE>") << ""
        << "rgb(200,0,0)"
        << "1"
        << ""
        << "";
    // Without a LineStyle the border colour stays empty although the type has one, so the fallback
    // depends on the element being present. A background of -1 means transparent.
    QTest::newRow("no line style") << QByteArray("<SDE bgColor=\"-1\"/>") << "transparent"
                                   << ""
                                   << ""
                                   << ""
                                   << "";
}

void tst_CConvertContainer::frame()
{
    QFETCH(QByteArray, sde);
    QFETCH(QString, bgColor);
    QFETCH(QString, colorBorder);
    QFETCH(QString, widthBorder);
    QFETCH(QString, fRadius);
    QFETCH(QString, style);

    CSchModusConverter converter;
    CXmlDocument document;
    QVERIFY(ModusTest::parseLean(document, sde));
    CXmlDocument typeDocument;
    QVERIFY(ModusTest::parseLean(typeDocument, QByteArray("<Type typ=\"310\" color=\"200\"/>")));
    CConvertType type(&converter);
    // The type must be filled before the container, which takes the fallback border colour from
    // it.
    type.fill(typeDocument.documentElement());
    CConvertSDE object(&converter, &type);
    CConvertContainer container(&converter, &type, &object);
    container.fill(document.documentElement());

    QCOMPARE(container.bgColor, bgColor);
    QCOMPARE(container.colorBorder, colorBorder);
    QCOMPARE(container.widthBorder, widthBorder);
    QCOMPARE(container.fRadius, fRadius);
    // The style is stored after translation, so the expected text goes through the same converter
    // call instead of being spelled out.
    QCOMPARE(container.styleLineStyle, converter.getTranslate(style));
    QCOMPARE(container.typeCount, 0);
}

void tst_CConvertContainer::propertyView_data()
{
    QTest::addColumn<QStringList>("values"); // colorBorder, bgColor, widthBorder, fRadius, style
    QTest::addColumn<QStringList>("written");

    QTest::newRow("all set") << QStringList {"#FF0000", "transparent", "2", "3", "DashLine"}
                             << QStringList {"colorBorder", "bgColor", "widthBorder", "fRadius",
                                    "styleLineStyle"};
    QTest::newRow("only some") << QStringList {"", "rgb(1,2,3)", "", "4", ""}
                               << QStringList {"bgColor", "fRadius"};
    QTest::newRow("none") << QStringList {"", "", "", "", ""} << QStringList {};
}

void tst_CConvertContainer::propertyView()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, written);

    CSchModusConverter converter;
    // Writing the frame must depend on the container's own fields alone, as there is neither a
    // type nor an object to ask here.
    CConvertContainer container(&converter, nullptr, nullptr);
    container.colorBorder = values.at(0);
    container.bgColor = values.at(1);
    container.widthBorder = values.at(2);
    container.fRadius = values.at(3);
    container.styleLineStyle = values.at(4);
    CXmlDocument document;
    CXmlElement view = document.createElement(QStringLiteral("Property_View"));
    container.serializePropertyView(view);

    const QStringList names {"colorBorder", "bgColor", "widthBorder", "fRadius", "styleLineStyle"};
    // Counting the attributes catches one written under an unexpected name, which the loop over
    // the five known names would not notice.
    QCOMPARE(view.attributeCount(), written.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(view.hasAttribute(names.at(i)), written.contains(names.at(i)));
        if (written.contains(names.at(i)))
            QCOMPARE(view.attribute(names.at(i)), values.at(i));
    }
}

void tst_CConvertContainer::nestedTypes()
{
    CSchModusConverter converter;
    // The entry is added before reading so that the nested types have a scheme to be reported to;
    // the end of the test fetches it by index 0.
    converter.diagnostika->addScheme(QStringLiteral("nested"), 0);
    QVERIFY(readScheme(converter, schemeWithObjects(R"(
        <Type typ="310"><SDE sTag="1" points="0 0,50 50">
          <SDEObjects>
            <Type typ="13"><SDE sTag="2"/><SDE sTag="3"/></Type>
            <Type typ="9999"><SDE sTag="4"/></Type>
            <Type typ="13"><SDE sTag="5"/></Type>
            <Type typ="24"><SDE sTag="6" points="1 1,9 1"/></Type>
            <Type typ="310"><SDE sTag="7"><SDEObjects>
              <Type typ="14"><SDE sTag="8"/></Type>
            </SDEObjects></SDE></Type>
          </SDEObjects>
        </SDE></Type>)")));

    CConvertSDE *object = firstObjectOfType(converter.run()->types, 310);
    QVERIFY(object && object->container);
    CConvertContainer *container = object->container;
    QCOMPARE(container->nestingLevel, 1);
    QCOMPARE(container->typeCount, 5);
    QList<int> indexes;
    QList<int> counts;
    for (CConvertType *type : container->types) {
        indexes << type->typeIndex;
        counts << type->objectCount;
    }
    // The same index twice inside one container gives two types.
    QCOMPARE(indexes, (QList<int> {13, 9999, 13, 24, 310}));
    // Type 9999 is kept in the list, but its object is not read, hence the 0. The nested container
    // counts once, without the object inside it.
    QCOMPARE(counts, (QList<int> {2, 0, 1, 1, 1}));
    QCOMPARE(container->types.at(2)->objects.first()->id, QStringLiteral("5"));

    // Nested objects get their compound parts as on a page.
    CConvertSDE *bus = container->types.at(3)->objects.first();
    QVERIFY(bus->container);
    QCOMPARE(bus->container->typeCount, 0);
    CConvertSDE *inner = container->types.at(4)->objects.first();
    QVERIFY(inner->container);
    QCOMPARE(inner->container->nestingLevel, 2);
    // Object 8 belongs to the inner container and is reached only through it; the outer counts
    // above do not include it.
    QCOMPARE(inner->container->types.first()->objects.first()->id, QStringLiteral("8"));

    // Nested types are reported like page types.
    Diagnostika_Scheme_struct *scheme = converter.diagnostika->getSchemeByIndex(0);
    QVERIFY(scheme);
    QHash<int, int> reported;
    QHash<int, bool> known;
    for (const Diagnostika_Type_struct *type : scheme->types) {
        reported.insert(type->modusIndex, type->count);
        known.insert(type->modusIndex, type->known);
    }
    // Both types with index 13 are added up under one entry: 2 + 1 = 3.
    QCOMPARE(reported.value(13), 3);
    // The default -1 separates a type reported with no objects from one not reported at all. The
    // default true in the next check does the same for the known flag.
    QCOMPARE(reported.value(9999, -1), 0);
    QCOMPARE(known.value(9999, true), false);
    QCOMPARE(reported.value(14), 1);
}

void tst_CConvertContainer::unfoldedContainer_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("typeCount");

    // For type 323 the content sits one level deeper than for type 310, which has SDEObjects
    // directly under its SDE.
    QTest::newRow("under UnFoldViewsData") << QByteArray(
        "<UnFoldViewsData><SDEObjects><Type typ=\"13\"><SDE sTag=\"2\"/></Type>"
        "</SDEObjects></UnFoldViewsData>") << 1;
    QTest::newRow("directly under SDE is not read")
        << QByteArray("<SDEObjects><Type typ=\"13\"><SDE sTag=\"2\"/></Type></SDEObjects>") << 0;
    QTest::newRow("UnFoldViewsData without objects") << QByteArray("<UnFoldViewsData/>") << 0;
}

void tst_CConvertContainer::unfoldedContainer()
{
    QFETCH(QByteArray, content);
    QFETCH(int, typeCount);

    CSchModusConverter converter;
    QVERIFY(readScheme(converter,
        schemeWithObjects(
            "<Type typ=\"323\"><SDE sTag=\"1\" points=\"0 0,9 9\">" + content + "</SDE></Type>")));
    CConvertSDE *object = firstObjectOfType(converter.run()->types, 323);
    // The container exists in each row, even when nothing was read into it; only the number of
    // types differs.
    QVERIFY(object && object->container);
    QCOMPARE(object->container->typeCount, typeCount);
    QCOMPARE(object->container->types.size(), typeCount);
    if (typeCount > 0)
        QCOMPARE(object->container->types.first()->objects.first()->id, QStringLiteral("2"));
}

// Levels beyond the limit are not read: the container at level 201 is an
// object of level 200, but its content is left out and reported once.
void tst_CConvertContainer::nestingLimit_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("levelsRead");
    QTest::addColumn<bool>("innermostRead");

    QTest::newRow("at the limit") << 200 << 200 << true;
    QTest::newRow("one beyond") << 201 << 201 << false;
    // Reading stops at the first container beyond the limit, so the remaining 799 levels add
    // neither objects nor further errors.
    QTest::newRow("a thousand levels") << 1000 << 201 << false;
}

void tst_CConvertContainer::nestingLimit()
{
    QFETCH(int, depth);
    QFETCH(int, levelsRead);
    QFETCH(bool, innermostRead);
    QCOMPARE(CConvertContainer::maxNestingDepth, 200);

    CSchModusConverter converter;
    QVERIFY(readScheme(converter, nestedChain(depth)));

    int levels = 0;
    bool innermost = false;
    QVector<CConvertType *> types = converter.run()->types;
    // Goes down one container per turn and ends at the first list without an object of type 310.
    // With a depth of 201 the last container found has no types, so the search returns null after
    // 201 turns.
    while (CConvertSDE *object = firstObjectOfType(types, 310)) {
        ++levels;
        QCOMPARE(object->id, QString::number(levels));
        QVERIFY(object->container);
        QCOMPARE(object->container->nestingLevel, levels);
        types = object->container->types;
    }
    // The list now belongs to the last container reached, so the breaker is found only if that
    // container's content was read.
    if (CConvertSDE *breaker = firstObjectOfType(types, 13))
        innermost = breaker->id == QLatin1String("999999");
    QCOMPARE(levels, levelsRead);
    QCOMPARE(innermost, innermostRead);

    CConvertDiagnostika *diagnostika = converter.diagnostika;
    QCOMPARE(diagnostika->getNumberOfErrors(), innermostRead ? 0 : 1);
    if (!innermostRead) {
        const Diagnostika_Errors_struct *error = diagnostika->getErrorByIndex(0);
        QVERIFY(error);
        // In this chain the sTag of a container equals its nesting level, so 201 fits both and the
        // check does not tell them apart.
        QCOMPARE(error->key, 201);
        QCOMPARE(error->level, 1);
        QVERIFY(error->message.contains(QStringLiteral("200")));
    }

    // The node passes and the writer cope with the deepest content read.
    converter.nodes->checkContainerNodes();
    converter.nodes->flatNodes();
    // The container beyond the limit is counted too, since it was read as an object although it
    // stayed empty.
    QCOMPARE(converter.nodes->containerCount, levelsRead);
    converter.outputPath = dir.filePath(QStringLiteral("nested.out.xml"));
    QVERIFY(converter.saveFile());
}

void tst_CConvertContainer::containerElement()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *object = scheme.object(scheme.type(310), "1", {4});
    object->geometry.x = 10;
    object->geometry.y = 20;
    object->geometry.width = 30;
    object->geometry.height = 40;
    CConvertContainer *container = scheme.container(object);
    container->colorBorder = QStringLiteral("#00FF00");
    scheme.object(scheme.type(23, container), "2", {1, 2});
    scheme.object(scheme.type(24, container), "3", {1});
    CConvertType *breakers = scheme.type(13, container);
    scheme.object(breakers, "4", {2, 3});
    // An object attached to a bus is left out of the container's children, while its neighbour of
    // the same type is written.
    scheme.object(breakers, "5", {3})->attachedToBus = true;
    scheme.object(scheme.type(28, container), "6", {3});
    scheme.object(scheme.type(9999, container), "7", {3}); // no library element
    scheme.object(scheme.type(7, container), "8", {3});

    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Object"));
    container->serialize(document, element);

    QCOMPARE(element.attribute(QStringLiteral("id")), QStringLiteral("1"));
    QCOMPARE(element.attribute(QStringLiteral("lib-element")), QStringLiteral("container"));
    QCOMPARE(element.attribute(QStringLiteral("lib-item-class")), QStringLiteral("container"));
    // Geometry is written multiplied by 8 with three decimals: x 10 becomes 80.000 and height 40
    // becomes 320.000.
    QCOMPARE(element.attribute(QStringLiteral("x")), QStringLiteral("80.000"));
    QCOMPARE(element.attribute(QStringLiteral("height")), QStringLiteral("320.000"));
    // The container has a wired node, but its element must not carry it.
    QVERIFY(!element.hasAttribute(QStringLiteral("nodes")));
    // Children follow the order in which their types were added. Missing are 5, attached to a bus,
    // 6, of link type 28, and 7, which has no library element.
    QCOMPARE(
        childIds(element), (QStringList {"Conductor:2", "Conductor:3", "Object:4", "Object:8"}));
    QCOMPARE(element.firstChildElement().tagName(), QStringLiteral("Property_View"));
    QCOMPARE(element.firstChildElement(QStringLiteral("Property_View"))
                 .attribute(QStringLiteral("colorBorder")),
        QStringLiteral("#00FF00"));
}

// A container inside a container is expanded into the enclosing one: the
// nested container and its objects become siblings, its objects' layers
// shifted by its own layer.
void tst_CConvertContainer::nestedLayers_data()
{
    QTest::addColumn<QString>("nestedTypeLayer");
    QTest::addColumn<QString>("nestedLayer");
    QTest::addColumn<QString>("innerTypeLayer");
    QTest::addColumn<QString>("innerLayer");
    QTest::addColumn<QString>("expectedNested");
    QTest::addColumn<QString>("expectedInner");

    // Without any layer the default 150 applies to both objects, and the inner one is then shifted
    // by the layer of its container: 150 + 150 = 300.
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "150"
                                 << "300";
    QTest::newRow("inner object on layer 2") << ""
                                             << ""
                                             << ""
                                             << "2"
                                             << "150"
                                             << "152";
    // An object without a layer takes that of its type before the shift: 3 + 7 = 10.
    QTest::newRow("layers of the types") << "7"
                                         << ""
                                         << "3"
                                         << ""
                                         << "7"
                                         << "10";
    // The object's own value replaces the one from its type and is not added to it: the container
    // has 9, the inner object 4 + 9 = 13.
    QTest::newRow("objects' own layers win") << "7"
                                             << "9"
                                             << "3"
                                             << "4"
                                             << "9"
                                             << "13";
    // The text is kept as it is for the container itself and only counts as 0 when its objects are
    // shifted.
    QTest::newRow("layer that is no number shifts by 0") << ""
                                                         << "x"
                                                         << ""
                                                         << "2"
                                                         << "x"
                                                         << "2";
    QTest::newRow("negative layer") << ""
                                    << "-5"
                                    << ""
                                    << "2"
                                    << "-5"
                                    << "-3";
}

void tst_CConvertContainer::nestedLayers()
{
    QFETCH(QString, nestedTypeLayer);
    QFETCH(QString, nestedLayer);
    QFETCH(QString, innerTypeLayer);
    QFETCH(QString, innerLayer);
    QFETCH(QString, expectedNested);
    QFETCH(QString, expectedInner);

    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *top = scheme.object(scheme.type(310), "1");
    CConvertContainer *outer = scheme.container(top);
    CConvertType *nestedType = scheme.type(310, outer, nestedTypeLayer, nestedTypeLayer);
    CConvertSDE *nested = scheme.object(nestedType, "2", {}, nestedLayer, nestedLayer);
    CConvertContainer *inner = scheme.container(nested);
    CConvertType *innerType = scheme.type(13, inner, innerTypeLayer, innerTypeLayer);
    CConvertSDE *innerObject = scheme.object(innerType, "3", {}, innerLayer, innerLayer);
    scheme.object(scheme.type(28, inner), "4", {}, QStringLiteral("1"));
    scheme.object(scheme.type(23, inner), "5", {}, QStringLiteral("1"));

    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Object"));
    // Besides writing the elements, this call stores the resolved layers in the objects, which is
    // why their fields can be checked afterwards.
    top->container->serialize(document, element);

    // No object link, also not from the expanded container.
    QCOMPARE(childIds(element), (QStringList {"Object:2", "Object:3", "Conductor:5"}));
    QCOMPARE(nested->layer, expectedNested);
    QCOMPARE(nested->layerBg, expectedNested);
    QCOMPARE(innerObject->layer, expectedInner);
    QCOMPARE(innerObject->layerBg, expectedInner);
    QCOMPARE(layerWritten(element, "2", "Layer"), expectedNested);
    QCOMPARE(layerWritten(element, "3", "Layer"), expectedInner);
    QCOMPARE(layerWritten(element, "3", "layerBg"), expectedInner);
}

// Only the layer of the directly enclosing container shifts an object, and containers themselves
// are not shifted, so the amounts do not add up over several levels. Layer and layerBg are given
// different values to show that each is shifted by its own counterpart.
void tst_CConvertContainer::deeperContainerShiftedByItsOwnLayer()
{
    CSchModusConverter converter;
    Scheme scheme(&converter);
    CConvertSDE *top = scheme.object(scheme.type(310), "1");
    CConvertContainer *outer = scheme.container(top);
    CConvertSDE *middle = scheme.object(scheme.type(310, outer), "2", {}, "5", "6");
    CConvertContainer *middleContainer = scheme.container(middle);
    CConvertSDE *deep = scheme.object(scheme.type(310, middleContainer), "3", {}, "20", "30");
    CConvertSDE *middleObject = scheme.object(scheme.type(13, middleContainer), "4", {}, "1", "1");
    CConvertContainer *deepContainer = scheme.container(deep);
    CConvertSDE *deepObject = scheme.object(scheme.type(13, deepContainer), "5", {}, "1", "1");

    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Object"));
    outer->serialize(document, element);

    // Each container is followed at once by its whole content. Object 5 of the deep container
    // therefore comes before 4, whose type was added to the middle container later.
    QCOMPARE(childIds(element), (QStringList {"Object:2", "Object:3", "Object:5", "Object:4"}));
    // The middle container has layer 5, yet this stays 20 and does not become 25.
    QCOMPARE(deep->layer, QStringLiteral("20"));
    // 1 + 20 = 21 from the deep container alone; adding the middle one as well would give 26.
    QCOMPARE(deepObject->layer, QStringLiteral("21"));
    QCOMPARE(deepObject->layerBg, QStringLiteral("31"));
    QCOMPARE(middleObject->layer, QStringLiteral("6"));
    QCOMPARE(middleObject->layerBg, QStringLiteral("7"));
}

void tst_CConvertContainer::busKeepsAttachedObjectsUnowned()
{
    CSchModusConverter converter;
    QVERIFY(readScheme(converter, schemeWithObjects(R"(
        <Type typ="24"><SDE sTag="1" points="0 0,10 0" nodes="1"/></Type>
        <Type typ="7"><SDE sTag="2" origin="5 0" nodes="1"/></Type>)")));
    CConvertSDE *bus = firstObjectOfType(converter.run()->types, 24);
    CConvertSDE *point = firstObjectOfType(converter.run()->types, 7);
    QVERIFY(bus && point);
    QVERIFY(bus->container);
    QCOMPARE(bus->container->typeCount, 0);
    // Nesting levels start at 1 for a container object on the page; the container of a bus stays
    // at 0.
    QCOMPARE(bus->container->nestingLevel, 0);

    // The list holds plain pointers to objects that belong to their types. Clearing it may only
    // forget them, because deleting one would leave the type with a dangling pointer.
    bus->container->attachedObjects.append(point);
    bus->container->clear();
    QVERIFY(bus->container->attachedObjects.isEmpty());
    // A second call on the emptied container has to be harmless.
    bus->container->clear();
    QCOMPARE(point->id, QStringLiteral("2")); // still owned by its type
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The include after
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertContainer)
#include "tst_CConvertContainer.moc"
