// Pictures of output documents: every written object is drawn once with its
// id, objects land where their frames say, line styles and colours arrive,
// and bad documents and absurd numbers give an error or a bounded picture.
#include "RenderTestSupport.h"

#include <QtTest>

#include <algorithm>

using namespace RenderTest;

namespace {

// The stroke is deliberately lopsided within the 40 x 20 bounds. Upright, rotated by 180 and
// mirrored all give the same frame, and only where the two ends of this stroke land tells them
// apart.
const char flagLibrary[] = R"xml(<CustomElements>
<LibElement class="custom-element" element-class="Flag" bounds="0 0,40 20" width="40" height="20">
<State state="Normal"><line x1="0.00" y1="0.00" x2="40.00" y2="0.00" stroke="rgb(0,0,0)" stroke-width="1.00" fill="none" opacity="0.00"/></State>
</LibElement></CustomElements>)xml";

// A "#" in Derived leaves the value to the parent style: a line that names Derived is expected in
// Base's blue, 5 wide and dashed. The two also differ in their state, so the inheritance has to
// work across states.
const char styles[] = R"xml(<VoltageClass><Voltage name="10kV" value="rgb(200,0,0)"/></VoltageClass>
<ColorStyle><Color name="Own" value="rgb(0,128,0)" parentName="LINK_TYPE"/></ColorStyle>
<TableLineStyles>
<LineStyle name="Base" state="on" style="DashLine" color="rgb(0,0,255)" width="5"/>
<LineStyle name="Derived" state="off" style="#" color="#" width="#" parentName="Base"/>
</TableLineStyles>)xml";

} // namespace

// Most tests write a small document as text, let sceneOf turn it into a scene and then check
// objects, primitives and frames there. Tests that need the error message or another catalogue
// drive CRenderSceneBuilderSivra themselves, and the examples go through CRenderSource as a whole
// file does.
class tst_CRenderSceneBuilderSivra : public QObject
{
    Q_OBJECT

private:
    // Nothing is loaded into this library, so it stays the built-in catalogue for every test.
    // Builders receive its address, hence it has to outlive them.
    CSchLibrary library;

    // The scene of page `page` of an inline document; fails the test when
    // the document is refused.
    bool sceneOf(const QString &xml, CRenderScene *scene, int page = 0)
    {
        // The document and the builder are gone when this returns, while the callers go on reading
        // texts and points from the scene. The scene therefore must not refer to anything inside
        // them.
        QDomDocument document;
        if (!document.setContent(xml))
            return false;
        CRenderSceneBuilderSivra builder(&library);
        QString error;
        // setDocument has to succeed before build is called, and the && stops at a refusal. The
        // message is dropped here and only false is returned, so a caller has to wrap the call in
        // QVERIFY for a refusal to end its test.
        return builder.setDocument(document, &error) && builder.build(page, scene, &error);
    }

private slots:
    void everyWrittenObjectOnce_data()
    {
        QTest::addColumn<QString>("example");
        for (const QString &name : schemeExamples())
            QTest::newRow(qPrintable(name)) << name;
    }

    // Every "Object" and "Conductor" of the converted example is one group of
    // the SVG of its page, with its id; the SVG is well-formed and its group
    // ids are unique.
    void everyWrittenObjectOnce()
    {
        QFETCH(QString, example);
        QTemporaryDir dir;
        const QString output = convertExample(example, dir);
        QVERIFY(!output.isEmpty());
        // The expected ids are taken from the file itself, parsed apart from CRenderSource, so an
        // object that the source overlooks shows up as missing.
        QDomDocument document;
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(document.setContent(&file));

        CRenderSource source;
        QString error;
        QVERIFY2(source.open(output, CRenderCatalogue(), nullptr, &error), qPrintable(error));
        QCOMPARE(source.kind(), CRenderSource::Output);
        // Both collections live outside the page loop. The ids are compared for the whole
        // document, and a group id has to be unique across all its pages, not just within one
        // picture.
        QStringList drawn;
        QSet<QString> svgIds;
        for (int page = 0; page < source.pageCount(); ++page) {
            CRenderScene scene;
            QVERIFY2(source.build(page, &scene, &error), qPrintable(error));
            QDomDocument svg;
            QString parseError;
            QVERIFY2(svg.setContent(CRenderSvgWriter::toSvg(scene), &parseError),
                qPrintable(parseError));
            drawn += groupIds(svg);
            const QDomNodeList groups = svg.elementsByTagName(QStringLiteral("g"));
            for (int i = 0; i < groups.size(); ++i) {
                const QString id = groups.at(i).toElement().attribute(QStringLiteral("id"));
                // Groups without an id are passed over; otherwise the second of them would be
                // reported as a duplicate of the empty string.
                if (id.isEmpty())
                    continue;
                QVERIFY2(!svgIds.contains(id), qPrintable(id));
                svgIds.insert(id);
            }
        }
        QStringList written = writtenIds(document);
        // Sorting makes the order of drawing irrelevant but keeps repeats, so an object drawn
        // twice fails just as a missing one does. A set would hide the former.
        std::sort(written.begin(), written.end());
        std::sort(drawn.begin(), drawn.end());
        // Two empty lists would compare equal, so an example that wrote nothing must not pass.
        QVERIFY(!written.isEmpty());
        QCOMPARE(drawn, written);
    }

    void customElementLandsInItsFrame_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QRectF>("frame"); // where the element lies on the page
        QTest::addColumn<QPointF>("corner"); // where its top-left corner lands
        QTest::addColumn<QPointF>("cornerEnd"); // where the end of its top edge lands
        // The element is 40 x 20; the object's frame is written at 100, 50.
        QTest::newRow("upright") << QString() << QRectF(100, 50, 40, 20) << QPointF(100, 50)
                                 << QPointF(140, 50);
        // The turned frame swaps its sides but keeps its top-left corner at (100, 50); a turn
        // about the centre would have put it at (110, 40). The turn is clockwise: the element's
        // top-left corner becomes the top-right one at (120, 50), and its top edge runs down to
        // (120, 90).
        QTest::newRow("rotated 90") << QStringLiteral("rotation=\"90\"") << QRectF(100, 50, 20, 40)
                                    << QPointF(120, 50) << QPointF(120, 90);
        QTest::newRow("rotated 180")
            << QStringLiteral("rotation=\"180\"") << QRectF(100, 50, 40, 20) << QPointF(140, 70)
            << QPointF(100, 70);
        QTest::newRow("rotated -90")
            << QStringLiteral("rotation=\"-90\"") << QRectF(100, 50, 20, 40) << QPointF(100, 90)
            << QPointF(100, 50);
        // The mirror swaps left and right only, so the top edge stays at y = 50 and just its ends
        // change places.
        QTest::newRow("mirrored") << QStringLiteral("mirror=\"1\"") << QRectF(100, 50, 40, 20)
                                  << QPointF(140, 50) << QPointF(100, 50);
        // The mirror comes before the turn. The corner (0, 0) is mirrored to (40, 0) and then
        // turned to (20, 40), which is (120, 90) on the page. In the opposite order it would land
        // on (100, 50).
        QTest::newRow("mirrored, rotated 90")
            << QStringLiteral("mirror=\"1\" rotation=\"90\"") << QRectF(100, 50, 20, 40)
            << QPointF(120, 90) << QPointF(120, 50);
    }

    // A custom element's drawing fills the frame the document gives it,
    // turned and mirrored as its view says.
    void customElementLandsInItsFrame()
    {
        QFETCH(QString, view);
        QFETCH(QRectF, frame);
        QFETCH(QPointF, corner);
        QFETCH(QPointF, cornerEnd);
        const QString object = QStringLiteral(
            "<Object id=\"5\" lib-element=\"custom_element\" lib-item-class=\"object\" x=\"100\" "
            "y=\"50\" width=\"40\" height=\"20\"><Property_View customElement=\"Flag\" %1/>"
            "</Object>")
                                   .arg(view);
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(object, QString::fromUtf8(flagLibrary)), &scene));
        QCOMPARE(scene.objectCount(), 1);
        const Render_Object_struct *drawn = scene.objectAt(0);
        QCOMPARE(drawn->frame, frame);
        // The primitives stay in the element's own units, 0 to 40 by 0 to 20, and the object's
        // transform takes them to the page. The frame and the transform are separate values, so
        // they are checked against each other.
        QCOMPARE(drawn->transform.mapRect(QRectF(0, 0, 40, 20)), frame);
        // The element's one line is its top edge.
        QCOMPARE(scene.primitivesOf(*drawn).size(), 1);
        const QVector<QPointF> line = scene.pointsOf(scene.primitivesOf(*drawn).at(0)).toVector();
        QCOMPARE(line.size(), 2);
        QCOMPARE(drawn->transform.map(line.at(0)), corner);
        QCOMPARE(drawn->transform.map(line.at(1)), cornerEnd);
    }

    void lineStylesAndColoursArrive_data()
    {
        QTest::addColumn<QString>("conductor");
        QTest::addColumn<QColor>("stroke");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("dashed");
        // The conductor carries a lineWidth of 2 in each row built from this text, so an expected
        // width of 3, 4 or 5 shows that a style has overridden it.
        const QString line = QStringLiteral(
            "<Conductor id=\"1\" lib-element=\"cable_line\" lib-item-class=\"electric-line\" "
            "points=\"10.0,10.0 200.0,10.0 \" lineWidth=\"2\">%1</Conductor>");
        QTest::newRow("own style") << line.arg(QStringLiteral(
            "<Property_View/><LineStyle state=\"on\" color=\"rgb(1,2,3)\" width=\"3\" "
            "style=\"DotLine\"/>")) << QColor(1, 2, 3)
                                   << 3.0 << true;
        // The "off" style stands first on purpose: a reader that took the first style it met would
        // give width 7 and the wrong colour.
        QTest::newRow("on state preferred") << line.arg(QStringLiteral(
            "<Property_View/><LineStyle state=\"off\" color=\"rgb(9,9,9)\" width=\"7\"/>"
            "<LineStyle state=\"on\" color=\"rgb(4,5,6)\" width=\"2\" style=\"SolidLine\"/>"))
                                            << QColor(4, 5, 6) << 2.0 << false;
        QTest::newRow("inherited from the table") << line.arg(
            QStringLiteral("<Property_View/><LineStyle name=\"Derived\" state=\"on\"/>"))
                                                  << QColor(0, 0, 255) << 5.0 << true;
        // The colour is the name of a voltage class, looked up in the document's table. No style
        // gives a width here, so the conductor's own 2 remains.
        QTest::newRow("voltage class colour")
            << line.arg(QStringLiteral("<Property_View color=\"10kV\"/>")) << QColor(200, 0, 0)
            << 2.0 << false;
        // The "#" marks a reference and is not part of the name: "#Own" finds the colour style
        // called "Own". The width of 4 wins over the lineWidth of 2.
        QTest::newRow("colour style reference") << line.arg(
            QStringLiteral("<Property_View colorLineStyle=\"#Own\" widthLineStyle=\"4\"/>"))
                                                << QColor(0, 128, 0) << 4.0 << false;
        // A bus has its points in the view instead of on the conductor, and it is drawn wider than
        // the width it states: 4 in the document gives 6 in the scene.
        QTest::newRow("bus is thick") << QStringLiteral(
            "<Conductor id=\"1\" lib-element=\"busExt\" lib-item-class=\"busExt\">"
            "<Property_View points=\"1,1 20,1\" widthLineStyle=\"4\" "
            "color=\"rgb(0,102,204)\"/></Conductor>")
                                      << QColor(0, 102, 204) << 6.0 << false;
    }

    void lineStylesAndColoursArrive()
    {
        QFETCH(QString, conductor);
        QFETCH(QColor, stroke);
        QFETCH(double, width);
        QFETCH(bool, dashed);
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(conductor, QString::fromUtf8(styles)), &scene));
        QCOMPARE(scene.objectCount(), 1);
        const Render_Primitive_struct &line = scene.primitivesOf(*scene.objectAt(0)).at(0);
        QCOMPARE(line.kind, Render_Primitive_struct::Polyline);
        QCOMPARE(scene.pointsOf(line).size(), 2);
        QCOMPARE(line.stroke, stroke);
        QCOMPARE(line.strokeWidth, width);
        // Only the presence of a dash pattern is compared, not its lengths, so a change of the
        // pattern itself goes unnoticed here.
        QCOMPARE(!scene.dashOf(line).isEmpty(), dashed);
        // The SVG carries the same paint.
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
        QVERIFY(svg.contains(QStringLiteral("stroke=\"rgb(%1,%2,%3)\"")
                                 .arg(stroke.red())
                                 .arg(stroke.green())
                                 .arg(stroke.blue())
                                 .toUtf8()));
        QCOMPARE(svg.contains("stroke-dasharray"), dashed);
    }

    void libraryElementsUseTheirSymbol_data()
    {
        QTest::addColumn<QByteArray>("catalogue"); // empty: the built-in one
        QTest::addColumn<bool>("symbol");
        QTest::newRow("built-in catalogue") << QByteArray() << true;
        // This catalogue gives the breaker the size 16 x 32 but no drawing, so the frame can still
        // be worked out while the symbol has to be replaced.
        QTest::newRow("catalogue without symbols")
            << QByteArray("<SchemeElementLibrary><Element modusIndex=\"13\" name=\"breaker\" "
                          "class=\"object-ka\" width=\"16\" height=\"32\"/></SchemeElementLibrary>")
            << false;
    }

    // A breaker placed by its origin is drawn with the catalogue's symbol in
    // the colour of the object, or, without a symbol, as its frame and name.
    void libraryElementsUseTheirSymbol()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(bool, symbol);
        // A library of the test's own is used because loading a catalogue into the shared member
        // would change it for the tests that run later.
        CSchLibrary own;
        QTemporaryDir dir;
        if (!catalogue.isEmpty()) {
            const QString path = dir.filePath(QStringLiteral("catalogue.xml"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(catalogue);
            file.close();
            QVERIFY(own.load(path));
        }
        QDomDocument document;
        QVERIFY(document.setContent(sivraDocument(QStringLiteral(
            "<Object id=\"8\" lib-element=\"breaker\" lib-item-class=\"object-ka\">"
            "<Property_View origin=\"20 10\" color=\"rgb(0,102,204)\"/></Object>"))));
        CRenderSceneBuilderSivra builder(&own);
        CRenderScene scene;
        // The message is optional: both calls are given a null pointer for it.
        QVERIFY(builder.setDocument(document, nullptr));
        QVERIFY(builder.build(0, &scene, nullptr));
        const Render_Object_struct *drawn = scene.objectAt(0);
        // 16 x 32 centred on the origin (160, 80) in output units.
        QCOMPARE(drawn->frame, QRectF(152, 64, 16, 32));
        bool named = false;
        for (const Render_Primitive_struct &p : scene.primitivesOf(*drawn)) {
            named = named || scene.textOf(p) == QLatin1String("breaker");
            // Texts are exempt from the colour check, and so is the fallback drawing; only the
            // strokes of a symbol have to take the object's colour.
            if (p.kind != Render_Primitive_struct::Text && symbol)
                QCOMPARE(p.stroke, QColor(0, 102, 204));
        }
        QCOMPARE(named, !symbol);
        // Two is the least for either drawing; for the fallback these are the frame and the name.
        QVERIFY(scene.primitivesOf(*drawn).size() >= 2);
    }

    // Many element names, repeated and interleaved with objects that name
    // none: each object keeps its own type, and an unknown element is drawn
    // as its frame with its name.
    void everyObjectKeepsItsType()
    {
        QString objects;
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            // 7 and 130 have no common factor, so the names run through all 130 before they
            // repeat: objects 2 and 132 are both "kind-14". Every third object, from number 1 on,
            // names no element, which puts gaps between the names.
            const QString name = QStringLiteral("kind-%1").arg(i * 7 % 130);
            const bool named = i % 3 != 1;
            objects += QStringLiteral("<Object id=\"%1\" %2 lib-item-class=\"object\" x=\"%1\" "
                                      "y=\"0\" width=\"40\" height=\"20\"><Property_View/>"
                                      "</Object>")
                           .arg(i)
                           .arg(named ? QStringLiteral("lib-element=\"%1\"").arg(name) : QString());
            // An object that names no element is expected to have an empty type, not the type of
            // the object before it.
            expected << (named ? name : QString());
        }
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(objects), &scene));
        QCOMPARE(scene.objectCount(), expected.size());
        for (int i = 0; i < scene.objectCount(); ++i) {
            const Render_Object_struct *object = scene.objectAt(i);
            QCOMPARE(scene.typeOf(*object), expected.at(i));
            const Render_Span<Render_Primitive_struct> p = scene.primitivesOf(*object);
            // The two primitives are the frame and the text, in this order. An object without an
            // element name still has its text primitive, only with nothing in it.
            QCOMPARE(p.size(), 2);
            QCOMPARE(p.at(1).kind, Render_Primitive_struct::Text);
            QCOMPARE(scene.textOf(p.at(1)).toString(), expected.at(i));
        }
    }

    // A transformer is drawn with one circle per winding, each in the colour
    // of its winding's voltage class.
    void transformerWindingsInTheirColours()
    {
        CRenderScene scene;
        // The two windings get their colours in different ways. The first takes that of its
        // voltage class "10kV"; the second names a class that the styles do not list, and its
        // colorStyle "Own" gives the green.
        QVERIFY(sceneOf(
            sivraDocument(
                QStringLiteral(
                    "<Object id=\"3\" lib-element=\"transformer\" lib-item-class=\"object\" "
                    "x=\"0\" y=\"0\" width=\"74\" height=\"74\"><Property_View/>"
                    "<TransformerWinding voltage=\"10kV\"/>"
                    "<TransformerWinding voltage=\"0.4kV\" colorStyle=\"Own\"/></Object>"),
                QString::fromUtf8(styles)),
            &scene));
        const Render_Span<Render_Primitive_struct> p = scene.primitivesOf(*scene.objectAt(0));
        QCOMPARE(p.size(), 2);
        QCOMPARE(p.at(0).kind, Render_Primitive_struct::Ellipse);
        QCOMPARE(p.at(0).stroke, QColor(200, 0, 0));
        QCOMPARE(p.at(1).stroke, QColor(0, 128, 0));
    }

    // A table is its frame and one rectangle per cell, a merged cell over the
    // cells it covers; a cell's text is drawn with its colour.
    void tableWithCells()
    {
        // Two rows and two columns divide 200 x 100 into cells of 100 x 50. The merge of 2 widens
        // the first cell to 200 x 50, and the cell of row 0, column 1 beneath it must not get a
        // rectangle of its own.
        CRenderScene scene;
        QVERIFY(
            sceneOf(sivraDocument(QStringLiteral(
                        "<Object id=\"30\" lib-element=\"table\" lib-item-class=\"table\" x=\"0\" "
                        "y=\"0\" width=\"200\" height=\"100\"><Property_View num-rows=\"2\" "
                        "num-columns=\"2\"/><Column><cell numRow=\"0\" numColumn=\"0\" merge=\"2\" "
                        "inText=\"A\" text-color=\"rgb(255,0,0)\"/><cell numRow=\"1\" "
                        "numColumn=\"0\"/></Column><Column><cell numRow=\"0\" numColumn=\"1\"/>"
                        "<cell numRow=\"1\" numColumn=\"1\" inText=\"B\"/></Column></Object>")),
                &scene));
        // Both lists keep the order of drawing, and the comparison depends on it: the frame has to
        // come before the cells. Cells without inText add nothing to the texts.
        QVector<QRectF> cells;
        QStringList texts;
        for (const Render_Primitive_struct &p : scene.primitivesOf(*scene.objectAt(0))) {
            if (p.kind == Render_Primitive_struct::Rect)
                cells.append(p.rect);
            if (p.kind == Render_Primitive_struct::Text) {
                texts << scene.textOf(p).toString();
                if (scene.textOf(p) == QLatin1String("A"))
                    QCOMPARE(p.fill, QColor(255, 0, 0));
            }
        }
        // The frame, the merged first row and the two cells of the second.
        QCOMPARE(cells,
            QVector<QRectF>({QRectF(0, 0, 200, 100), QRectF(0, 0, 200, 50), QRectF(0, 50, 100, 50),
                QRectF(100, 50, 100, 50)}));
        QCOMPARE(texts, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    }

    // Objects of one element, size and colour share the primitives of its
    // symbol (one copy per page); another colour gets its own, and a
    // primitive added to one object leaves the others as they were.
    void symbolsAreSharedByTheirObjects()
    {
        const QString breaker = QStringLiteral(
            "<Object id=\"%1\" lib-element=\"breaker\" lib-item-class=\"object-ka\">"
            "<Property_View origin=\"%2 10\" color=\"%3\"/></Object>");
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(breaker.arg(1).arg(20).arg(QStringLiteral("rgb(0,102,204)"))
                            + breaker.arg(2).arg(40).arg(QStringLiteral("rgb(0,102,204)"))
                            + breaker.arg(3).arg(60).arg(QStringLiteral("rgb(200,0,0)"))),
            &scene));
        QCOMPARE(scene.objectCount(), 3);
        const Render_Span<Render_Primitive_struct> first = scene.primitivesOf(*scene.objectAt(0));
        const Render_Span<Render_Primitive_struct> second = scene.primitivesOf(*scene.objectAt(1));
        const Render_Span<Render_Primitive_struct> third = scene.primitivesOf(*scene.objectAt(2));
        QVERIFY(!first.isEmpty());
        // Equal addresses, not just equal contents, prove that the two objects refer to one stored
        // copy. The third object has as many primitives, but at another address because its stroke
        // differs.
        QCOMPARE(first.constData(), second.constData());
        QVERIFY(third.constData() != first.constData());
        QCOMPARE(third.size(), first.size());
        QCOMPARE(first.first().stroke, QColor(0, 102, 204));
        QCOMPARE(third.first().stroke, QColor(200, 0, 0));
        // The origins are 20 apart, which is 160 in output units, so sharing the drawing has not
        // pulled the objects onto one place.
        QCOMPARE(scene.objectAt(1)->frame.left() - scene.objectAt(0)->frame.left(), 160.0);

        // The range is copied by value before the addition, so that it can be compared with what
        // the object holds afterwards.
        const Render_Range_struct shared = scene.objectAt(1)->primitives;
        Render_Primitive_struct mark;
        mark.stroke = Qt::green;
        // Adding to an object whose primitives are shared has to give it a range of its own first;
        // appending in place would show the green mark on the second object as well.
        scene.addPrimitive(scene.objects[0], mark);
        QCOMPARE(scene.objectAt(1)->primitives.first, shared.first);
        QCOMPARE(scene.objectAt(1)->primitives.count, shared.count);
        QVERIFY(scene.objectAt(0)->primitives.first != shared.first);
        // The spans are asked for again after the addition instead of reusing the earlier ones, so
        // the test does not rely on the primitives staying at the same address.
        const Render_Span<Render_Primitive_struct> grown = scene.primitivesOf(*scene.objectAt(0));
        const Render_Span<Render_Primitive_struct> kept = scene.primitivesOf(*scene.objectAt(1));
        QCOMPARE(grown.size(), kept.size() + 1);
        QCOMPARE(grown.last().stroke, QColor(Qt::green));
        QCOMPARE(kept.last().stroke, QColor(0, 102, 204));
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(grown.at(i).rect, kept.at(i).rect);
    }

    // A page of more differently sized symbols than are kept draws each as
    // a page of that object alone does.
    void manySymbolSizesAreEachRight()
    {
        const QString fuse = QStringLiteral(
            "<Object id=\"%1\" lib-element=\"breaker\" lib-item-class=\"object-ka\" x=\"0\" "
            "y=\"0\" width=\"16\" height=\"%2\"><Property_View color=\"rgb(0,0,255)\"/>"
            "</Object>");
        QString objects;
        // The heights run from 20 to 61.99 in steps of 0.01. QString::arg writes a number with six
        // significant digits, which is enough to keep all 4200 of them different in the document.
        const int count = 4200;
        for (int i = 0; i < count; ++i)
            objects += fuse.arg(i).arg(20 + i * 0.01);
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(objects), &scene));
        QCOMPARE(scene.objectCount(), count);
        // The samples are both ends of the page and the neighbours of index 4096. Each one needs a
        // document of its own to compare with, so checking all 4200 would mean building as many
        // scenes.
        for (int i : {0, 1, 4095, 4096, 4097, count - 1}) {
            CRenderScene alone;
            QVERIFY(sceneOf(sivraDocument(fuse.arg(i).arg(20 + i * 0.01)), &alone));
            const Render_Span<Render_Primitive_struct> expected
                = alone.primitivesOf(*alone.objectAt(0));
            const Render_Span<Render_Primitive_struct> drawn
                = scene.primitivesOf(*scene.objectAt(i));
            QCOMPARE(drawn.size(), expected.size());
            for (int p = 0; p < drawn.size(); ++p) {
                // The points are compared as values, since the two drawings are kept in different
                // scenes.
                QCOMPARE(scene.pointsOf(drawn.at(p)).toVector(),
                    alone.pointsOf(expected.at(p)).toVector());
                QCOMPARE(drawn.at(p).rect, expected.at(p).rect);
                QCOMPARE(drawn.at(p).stroke, QColor(0, 0, 255));
            }
        }
    }

    void pointListsAreReadAsNumbers_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QVector<QPointF>>("expected");
        using Points = QVector<QPointF>;
        QTest::newRow("plain decimals")
            << QStringLiteral("10.0,10.0 200.5,-3 ") << Points {{10, 10}, {200.5, -3}};
        QTest::newRow("several blanks")
            << QStringLiteral("  1,2   3,4 ") << Points {{1, 2}, {3, 4}};
        // The "5" has no comma and is dropped as a whole; it neither becomes a point nor shifts
        // the numbers after it.
        QTest::newRow("a piece without a comma")
            << QStringLiteral("1,2 5 3,4") << Points {{1, 2}, {3, 4}};
        QTest::newRow("an exponent") << QStringLiteral("1e1,2 3,4") << Points {{10, 2}, {3, 4}};
        QTest::newRow("leading zeros") << QStringLiteral("007,1.50") << Points {{7, 1.5}};
        // A piece is split at its first comma. "1,2,3" gives x = 1, and the rest "2,3" is no
        // number, so y is 0 and not 2.
        QTest::newRow("a second comma") << QStringLiteral("1,2,3 4,5") << Points {{1, 0}, {4, 5}};
        // The blank ends the piece "1,", leaving y empty and therefore 0; "2,3" is then a point of
        // its own.
        QTest::newRow("a blank after the comma")
            << QStringLiteral("1, 2,3") << Points {{1, 0}, {2, 3}};
        QTest::newRow("a sign before a number")
            << QStringLiteral("-1.25,+2") << Points {{-1.25, 2}};
    }

    // A line's points are read as numbers one by one, whatever stands
    // between them: plain decimals directly, anything else as toDouble
    // reads it (0 where it reads nothing).
    void pointListsAreReadAsNumbers()
    {
        QFETCH(QString, points);
        QFETCH(QVector<QPointF>, expected);
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(QStringLiteral(
                            "<Conductor id=\"1\" lib-element=\"cable_line\" "
                            "lib-item-class=\"electric-line\" points=\"%1\"><Property_View/>"
                            "</Conductor>")
                                          .arg(points)),
            &scene));
        QCOMPARE(scene.objectCount(), 1);
        // The points are read back from the primitive, so they have to reach the scene without
        // being shifted, scaled or merged.
        QCOMPARE(
            scene.pointsOf(scene.primitivesOf(*scene.objectAt(0)).first()).toVector(), expected);
    }

    void captionsNameTheEquipment_data()
    {
        QTest::addColumn<QString>("subscript");
        QTest::addColumn<QString>("tech");
        QTest::addColumn<QString>("expected"); // empty: no caption
        const QString name = QStringLiteral("<Property_Tech DispName=\"Т-1 №2\"/>");
        QTest::newRow("the display name")
            << QStringLiteral("%disp_name%") << name << QStringLiteral("Т-1 №2");
        QTest::newRow("inside a text") << QStringLiteral("Q %disp_name% (%disp_name%)") << name
                                       << QStringLiteral("Q Т-1 №2 (Т-1 №2)");
        QTest::newRow("trimmed") << QStringLiteral("  %disp_name% ") << name
                                 << QStringLiteral("Т-1 №2");
        // Here the blanks belong to the name and not to the caption's text, so trimming has to
        // take effect on what is put in. The no-break space counts as a blank too.
        QTest::newRow("a display name with blanks around it")
            << QStringLiteral("%disp_name%")
            << QStringLiteral("<Property_Tech DispName=\" \u00a0Т-1 №2\t \"/>")
            << QStringLiteral("Т-1 №2");
        QTest::newRow("a display name of blanks")
            << QStringLiteral("%disp_name%") << QStringLiteral("<Property_Tech DispName=\"   \"/>")
            << QString();
        QTest::newRow("a fixed text")
            << QStringLiteral("Ячейка") << name << QStringLiteral("Ячейка");
        QTest::newRow("no display name") << QStringLiteral("%disp_name%") << QString() << QString();
    }

    // A caption shows its text with "%disp_name%" replaced by the display
    // name of the equipment, trimmed; an empty one is not drawn.
    void captionsNameTheEquipment()
    {
        QFETCH(QString, subscript);
        QFETCH(QString, tech);
        QFETCH(QString, expected);
        CRenderScene scene;
        QVERIFY(sceneOf(sivraDocument(QStringLiteral(
                            "<Object id=\"5\" lib-element=\"fuse\" lib-item-class=\"object\" "
                            "x=\"10\" y=\"10\" width=\"16\" height=\"32\"><Property_View/>%1"
                            "<Property_Podpis fPosition=\"RIGHT\" subscriptName=\"%2\"/></Object>")
                                          .arg(tech, subscript)),
            &scene));
        // The caption is looked for among the page primitives, which are kept apart from those of
        // the symbol, so the drawing of the fuse does not disturb the count.
        const Render_Span<Render_Primitive_struct> captions
            = scene.pagePrimitivesOf(*scene.objectAt(0));
        // An empty caption must leave no primitive at all; one with an empty text would fail here.
        QCOMPARE(captions.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(scene.textOf(captions.first()).toString(), expected);
    }

    void refusedDocuments_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("message");
        QTest::newRow("style-of-scheme document")
            << QStringLiteral("<Sivra_StyleOfScheme version=\"36\"/>") << 0
            << QStringLiteral("not a scheme document");
        QTest::newRow("no scheme element")
            << QStringLiteral("<Sivra_Document/>") << 0 << QStringLiteral("no \"Sivra_Scheme\"");
        // Pages are indexed from 0 but named from 1 in messages, so index 1 is reported as page 2
        // and index -1 as page 0.
        QTest::newRow("missing page")
            << sivraDocument(QString()) << 1 << QStringLiteral("there is no page 2");
        QTest::newRow("negative page")
            << sivraDocument(QString()) << -1 << QStringLiteral("there is no page 0");
    }

    void refusedDocuments()
    {
        QFETCH(QString, xml);
        QFETCH(int, page);
        QFETCH(QString, message);
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        CRenderSceneBuilderSivra builder(&library);
        CRenderScene scene;
        QString error;
        // Either step may refuse, and both write to the same message. The && keeps build from
        // running on a refused document and from replacing the reason.
        const bool built
            = builder.setDocument(document, &error) && builder.build(page, &scene, &error);
        QVERIFY(!built);
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void absurdNumbersAreBounded_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("object");
        const QString pageOk = QStringLiteral("<Page index=\"0\" width=\"400\" height=\"300\"/>");
        const QString frame = QStringLiteral(
            "<Object id=\"1\" lib-element=\"rectangle\" lib-item-class=\"object\" %1>"
            "<Property_View colorBorder=\"rgb(0,0,0)\" %2/></Object>");
        QTest::newRow("huge page")
            << QStringLiteral("<Page index=\"0\" width=\"1e30\" height=\"1e30\"/>")
            << frame.arg(QStringLiteral("x=\"0\" y=\"0\" width=\"10\" height=\"10\""), QString());
        QTest::newRow("NaN page") << QStringLiteral(
            "<Page index=\"0\" width=\"nan\" height=\"-5\"/>")
                                  << QString();
        QTest::newRow("huge frame")
            << pageOk
            << frame.arg(QStringLiteral("x=\"1e30\" y=\"-1e30\" width=\"1e30\" height=\"1e30\""),
                   QString());
        QTest::newRow("NaN and negative frame")
            << pageOk
            << frame.arg(
                   QStringLiteral("x=\"nan\" y=\"inf\" width=\"-50\" height=\"nan\""), QString());
        // 2147483647 is the largest 32-bit int; adding to it or multiplying it as an int would
        // overflow.
        QTest::newRow("huge rotation and origin")
            << pageOk
            << QStringLiteral(
                   "<Object id=\"1\" lib-element=\"breaker\" lib-item-class=\"object-ka\">"
                   "<Property_View origin=\"1e30 nan\" rotation=\"2147483647\" "
                   "scale=\"2147483647\"/></Object>");
        // 1e300 still fits into a double, but its square does not, so a length computed from such
        // a point would already be infinite.
        QTest::newRow("huge line")
            << pageOk
            << QStringLiteral(
                   "<Conductor id=\"1\" lib-element=\"line\" lib-item-class=\"static-line\" "
                   "points=\"1e30,nan -1e300,5 \" lineWidth=\"1e30\"><Property_View/></Conductor>");
    }

    // No number of the document makes the picture infinite or huge: the page
    // stays within 100000 units, coordinates within a million, and the SVG
    // holds no "inf" or "nan".
    void absurdNumbersAreBounded()
    {
        QFETCH(QString, page);
        QFETCH(QString, object);
        CRenderScene scene;
        // The document has to be accepted: absurd numbers lead to a bounded picture, not to an
        // error.
        QVERIFY(sceneOf(sivraDocument(object, QString(), page), &scene));
        // The lower bound matters as well: a NaN or negative size must still leave a page of at
        // least one unit.
        QVERIFY(scene.width >= 1 && scene.width <= 100000);
        QVERIFY(scene.height >= 1 && scene.height <= 100000);
        for (const Render_Object_struct *o : scene.objects) {
            QVERIFY(qIsFinite(o->frame.x()) && qIsFinite(o->frame.width()));
            // Two edges that each lie within a million can be two million apart, hence the larger
            // bound for the width. The extra 1000 leaves room for a margin around the frame.
            QVERIFY(qAbs(o->frame.x()) <= 1e6 + 1000 && o->frame.width() <= 2e6 + 1000);
            for (const Render_Primitive_struct &p : scene.primitivesOf(*o)) {
                for (const QPointF &pt : scene.pointsOf(p))
                    QVERIFY(qIsFinite(pt.x()) && qIsFinite(pt.y()));
                QVERIFY(qIsFinite(p.strokeWidth) && p.strokeWidth <= 1000);
            }
        }
        // Lower case lets one search find every spelling, such as "NaN" or "INF". Start and end
        // tags change alike, so the text can still be parsed below. The search covers the whole
        // SVG and so also reaches page primitives, which the loop above does not visit.
        const QByteArray svg = CRenderSvgWriter::toSvg(scene).toLower();
        QVERIFY(!svg.contains("inf"));
        QVERIFY(!svg.contains("nan"));
        QDomDocument parsed;
        QVERIFY(parsed.setContent(svg));
    }
};

// There is no GUI application in this test, so building a scene and writing it as SVG must not
// call for fonts or a display.
QTEST_GUILESS_MAIN(tst_CRenderSceneBuilderSivra)
#include "tst_CRenderSceneBuilderSivra.moc"
