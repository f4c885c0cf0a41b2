// The SVG text of a scene: group ids made unique on the page, texts
// escaped, numbers with at most two decimals, and a page far larger than
// the writer's first estimate written whole.
#include "CRenderScene.h"
#include "CRenderSvgWriter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Adds a black-stroked rectangle in the object's own frame; the rest of the primitive keeps its
// defaults.
void addRect(CRenderScene *scene, Render_Object_struct *object, const QRectF &rect)
{
    Render_Primitive_struct p;
    p.kind = Render_Primitive_struct::Rect;
    p.rect = rect;
    p.stroke = Qt::black;
    scene->addPrimitive(object, p);
}

// The i-th shape of a page of many paints: rectangles and ellipses, about
// two hundred stroke colours of seven widths, some translucent, some none.
Render_Primitive_struct paintedShape(int i)
{
    Render_Primitive_struct p;
    p.kind = i % 2 ? Render_Primitive_struct::Rect : Render_Primitive_struct::Ellipse;
    p.rect = QRectF(0, 0, 4, 4);
    // 37 and 200 share no factor, so the shade takes 200 different values before it repeats, and
    // neighbours differ widely.
    const int shade = i * 37 % 200;
    // Shapes 4, 9, 14 and so on have no stroke, and 3, 13, 23 and so on have alpha 51, which is 51
    // / 255 = 0.2. The two cases never meet, because i % 10 == 3 means i % 5 == 3.
    p.stroke
        = i % 5 == 4 ? QColor() : QColor(shade, 255 - shade, i % 3 * 100, i % 10 == 3 ? 51 : 255);
    // Quarters from 1 to 2.5 are exact in binary and fit two decimals, so QString::number in
    // expectedPaint() gives the text the writer should give.
    p.strokeWidth = 1 + i % 7 * 0.25;
    // Alpha 128 is 128 / 255 = 0.50196, written as 0.5. It falls on shapes 1, 9, 17 and so on,
    // none of which is a multiple of 4 and so without a fill.
    p.fill = i % 4 == 0 ? QColor() : QColor(i % 256, 10, 20, i % 8 == 1 ? 128 : 255);
    return p;
}

// Leaves the alpha out, as the SVG holds it in an opacity attribute of its own.
QString colorText(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// "FILL [OPACITY]|STROKE WIDTH [OPACITY]", the opacities of the alphas
// the shapes use.
QString expectedPaint(const Render_Primitive_struct &p)
{
    // The two missing paints differ: SVG fills a shape black by default, so no fill has to be
    // written as "none", while no stroke is the default and is expected as no attributes at all.
    QString fill = p.fill.isValid() ? colorText(p.fill) : QStringLiteral("none");
    if (p.fill.isValid() && p.fill.alpha() == 128)
        fill += QStringLiteral(" 0.5");
    QString stroke;
    if (p.stroke.isValid())
        stroke = colorText(p.stroke) + QLatin1Char(' ') + QString::number(p.strokeWidth);
    if (p.stroke.isValid() && p.stroke.alpha() == 51)
        stroke += QStringLiteral(" 0.2");
    return fill + QLatin1Char('|') + stroke;
}

// Brings the attributes of a parsed shape into the form of expectedPaint(), so that the two can be
// compared as strings.
QString writtenPaint(const QDomElement &shape)
{
    const auto joined = [&shape](const QStringList &names) {
        QStringList values;
        for (const QString &name : names) {
            // A missing attribute adds neither text nor a blank. A shape without a stroke thus
            // ends in "|", and an opacity that was written needlessly shows up as a difference.
            if (shape.hasAttribute(name))
                values << shape.attribute(name);
        }
        return values.join(QLatin1Char(' '));
    };
    return joined({QStringLiteral("fill"), QStringLiteral("fill-opacity")}) + QLatin1Char('|')
        + joined({QStringLiteral("stroke"), QStringLiteral("stroke-width"),
            QStringLiteral("stroke-opacity")});
}

// `count` objects of repeated ids and shared and escaped types, each a
// rectangle with a caption, and from `longLineAt` on one polyline of
// `linePoints` points.
void fillScene(CRenderScene *scene, int count, int longLineAt, int linePoints)
{
    const QString types[] = {QStringLiteral("lib-breaker"), QStringLiteral("a<b&\"c\"")};
    for (int i = 0; i < count; ++i) {
        // Ids come back after 700 objects, so object 700 is "id0" again and the writer has to
        // number it. With 700 or fewer objects no id repeats.
        Render_Object_struct *object
            = scene->addObject(QStringLiteral("id") + QString::number(i % 700), types[i % 2]);
        scene->setOutcome(object, QStringLiteral("written"));
        object->transform.translate(i % 13, i % 17);
        addRect(scene, object, QRectF(i, i % 50, 20, 10));
        Render_Primitive_struct caption;
        caption.kind = Render_Primitive_struct::Text;
        caption.rect = QRectF(i, 0, 200, 10);
        scene->setText(&caption,
            QString(QStringLiteral("Q") + QString::number(i) + QStringLiteral(" <\u2116>")));
        scene->addPagePrimitive(object, caption);
        // With longLineAt at -1 no index matches, and the scene gets no polyline.
        if (i == longLineAt) {
            Render_Primitive_struct line;
            line.stroke = Qt::blue;
            // addPoints() hands back the room for the points; it is filled here before the
            // primitive is added to the object.
            QPointF *points = scene->addPoints(&line, linePoints);
            for (int k = 0; k < linePoints; ++k)
                points[k] = QPointF(k, k % 7 + 0.5);
            scene->addPrimitive(object, line);
        }
    }
}

} // namespace

class tst_CRenderSvgWriter : public QObject
{
    Q_OBJECT

private slots:
    void repeatedIdsAreNumbered()
    {
        CRenderScene scene;
        for (const char *id : {"a", "a", "b", "a", "b"})
            scene.addObject(QString::fromLatin1(id), QStringLiteral("t"));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene, QStringLiteral("in"));
        QDomDocument document;
        QVERIFY(document.setContent(svg));
        // The list holds groups of any depth. These objects have no primitives and no transform,
        // so the five ids expected below also show that each object gives a single group.
        const QDomNodeList groups = document.elementsByTagName(QStringLiteral("g"));
        QStringList ids;
        for (int i = 0; i < groups.size(); ++i)
            ids << groups.at(i).toElement().attribute(QStringLiteral("id"));
        // Each id is counted apart: the first use stays bare and the next ones get ~2 and ~3, even
        // when another id stands between them. The prefix comes before the id.
        QCOMPARE(ids,
            QStringList({QStringLiteral("in-a"), QStringLiteral("in-a~2"), QStringLiteral("in-b"),
                QStringLiteral("in-a~3"), QStringLiteral("in-b~2")}));
    }

    void textsAreEscaped_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QStringLiteral("42") << QByteArray("data-id=\"42\"");
        QTest::newRow("markup") << QStringLiteral("x<&\">y")
                                << QByteArray("data-id=\"x&lt;&amp;&quot;&gt;y\"");
        // A parser turns a raw line end in an attribute into a blank, so the writer is expected to
        // write the blank itself.
        QTest::newRow("line end") << QStringLiteral("a\nb") << QByteArray("data-id=\"a b\"");
        QTest::newRow("not ASCII") << QString::fromUtf8(
            "Щ<1\n") << QByteArray("data-id=\"") + QString::fromUtf8("Щ").toUtf8() + "&lt;1 \"";
        // One, two and three bytes of UTF-8, and a character beyond the
        // basic plane (two units in UTF-16).
        QTest::newRow("every length of UTF-8")
            << QString::fromUtf8("a\u00E9\u07FF\u0800\u20AC\uFFFD&\U0001D11E\"")
            << QByteArray("data-id=\"a\xC3\xA9\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD&amp;"
                          "\xF0\x9D\x84\x9E&quot;\"");
        // Both characters lie just above the surrogates and take one UTF-16 unit and three bytes
        // each. A surrogate test with too high an upper bound would take them for halves of a
        // pair.
        QTest::newRow("last character of the basic plane") << QString::fromUtf8(
            "\uE000\uFFFD") << QByteArray("data-id=\"\xEE\x80\x80\xEF\xBF\xBD\"");
        // Texts of sixteen characters and more are looked at sixteen at a
        // time: what needs escaping at either end of such a piece, or after
        // one that is copied whole.
        const QString sixteen = QStringLiteral("abcdefghijklmnop");
        // 35 characters: two pieces of sixteen and a rest of three.
        QTest::newRow("long plain")
            << sixteen + sixteen + QStringLiteral("xyz")
            << "data-id=\"" + sixteen.toLatin1() + sixteen.toLatin1() + "xyz\"";
        // The first piece is exactly sixteen characters, with markup as its first and last, and
        // the ampersand is a rest of one after a plain piece.
        QTest::newRow("markup at both ends of a piece")
            << QStringLiteral("<bcdefghijklmno>") + sixteen + QStringLiteral("&")
            << "data-id=\"&lt;bcdefghijklmno&gt;" + sixteen.toLatin1() + "&amp;\"";
        QTest::newRow("line end and quote after a plain piece")
            << sixteen + QStringLiteral("\n\"") + sixteen
            << "data-id=\"" + sixteen.toLatin1() + " &quot;" + sixteen.toLatin1() + '"';
        // The two-byte letter is the ninth character, so the bytes written run ahead of the
        // characters read from the middle of the first piece on.
        QTest::newRow("beyond ASCII inside a piece") << QStringLiteral("abcdefgh")
                + QString::fromUtf8("\u00E9") + QStringLiteral("ijklmnop")
                + sixteen << "data-id=\"abcdefgh\xC3\xA9ijklmnop" + sixteen.toLatin1() + '"';
        // The pair of surrogates starts right after 32 plain characters, and the markup behind it
        // shows that both units were passed over.
        QTest::newRow("beyond the basic plane after plain pieces")
            << sixteen + sixteen + QString::fromUtf8("\U0001D11E<")
            << "data-id=\"" + sixteen.toLatin1() + sixteen.toLatin1() + "\xF0\x9D\x84\x9E&lt;\"";
    }

    void textsAreEscaped()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, written);
        CRenderScene scene;
        scene.addObject(id, QStringLiteral("t"));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
        // Compares the raw bytes, because a parser would undo the escaping; the parse below then
        // shows that the page as a whole is well-formed.
        QVERIFY2(svg.contains(written), svg.constData());
        QVERIFY(QDomDocument().setContent(svg));
    }

    void numbersHaveTwoDecimalsAtMost_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("whole") << 120.0 << QByteArray("x=\"120\"");
        QTest::newRow("one decimal") << 2.10 << QByteArray("x=\"2.1\"");
        QTest::newRow("rounded") << 3.14159 << QByteArray("x=\"3.14\"");
        QTest::newRow("negative") << -7.25 << QByteArray("x=\"-7.25\"");
        QTest::newRow("tiny negative") << -0.004 << QByteArray("x=\"0\"");
        QTest::newRow("absurd") << 1e30 << QByteArray("x=\"1000000\"");
        QTest::newRow("every digit") << 1234567.0 << QByteArray("x=\"1000000\"");
        // Eight digits, two of them decimals, are the most a value below the limit can have.
        QTest::newRow("six digits and two decimals") << 987654.32 << QByteArray("x=\"987654.32\"");
        QTest::newRow("below the limit") << -999999.99 << QByteArray("x=\"-999999.99\"");
        QTest::newRow("ten") << 10.0 << QByteArray("x=\"10\"");
        QTest::newRow("one hundredth") << 0.01 << QByteArray("x=\"0.01\"");
        QTest::newRow("rounded up to a whole") << 99.996 << QByteArray("x=\"100\"");
    }

    void numbersHaveTwoDecimalsAtMost()
    {
        QFETCH(double, x);
        QFETCH(QByteArray, written);
        CRenderScene scene;
        addRect(
            &scene, scene.addObject(QStringLiteral("r"), QStringLiteral("t")), QRectF(x, 0, 1, 1));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
        // The text looked for includes the closing quote, so 2.1 written as "2.10" doesn't pass.
        QVERIFY2(svg.contains("<rect " + written), svg.constData());
    }

    // The type and the outcome of many objects come from a few strings
    // (each held once, or equal texts held apart); each object keeps its
    // own, escaped.
    void typesAndOutcomesOfManyObjects()
    {
        CRenderScene scene;
        const QString shared = QStringLiteral("lib-breaker");
        const QString markup = QStringLiteral("a<b&\"c\"");
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            QString type;
            // Four kinds of type in turn: one shared text, one that needs escaping, one different
            // for each object, and one that grows with i, up to 303 characters at i = 299.
            switch (i % 4) {
            case 0:
                type = shared;
                break;
            case 1:
                type = markup;
                break;
            case 2:
                type = QStringLiteral("typ ") + QString::number(i);
                break;
            default:
                type = QStringLiteral("lib-") + QString(QLatin1Char('x')).repeated(i);
            }
            Render_Object_struct *object = scene.addObject(QString::number(i), type);
            // Outcomes change by threes and types by fours, so each kind of type meets both
            // outcomes.
            scene.setOutcome(object, i % 3 == 0 ? QStringLiteral("lost") : markup);
            expected << type + QLatin1Char('|') + scene.outcomeOf(*object);
        }
        QDomDocument document;
        QVERIFY(document.setContent(CRenderSvgWriter::toSvg(scene)));
        const QDomNodeList groups = document.elementsByTagName(QStringLiteral("g"));
        QStringList written;
        for (int i = 0; i < groups.size(); ++i) {
            const QDomElement group = groups.at(i).toElement();
            // The parser has resolved the escapes, so these are compared with the unescaped texts.
            // A type or outcome taken from a neighbouring object shows as a difference in the
            // list.
            written << group.attribute(QStringLiteral("data-type")) + QLatin1Char('|')
                    + group.attribute(QStringLiteral("data-outcome"));
        }
        QCOMPARE(written, expected);
    }

    // Each primitive's paint as its colours and width say, for more
    // distinct colours and widths than a page usually holds, repeated and
    // interleaved; translucent and invalid colours as well.
    void paintsOfManyColours()
    {
        CRenderScene scene;
        Render_Object_struct *object = scene.addObject(QStringLiteral("p"), QStringLiteral("t"));
        QStringList expected;
        for (int i = 0; i < 600; ++i) {
            // The expectation is made from the primitive that addPrimitive() returns, not from the
            // one passed in.
            expected << expectedPaint(scene.addPrimitive(object, paintedShape(i)));
        }
        QDomDocument document;
        QVERIFY(document.setContent(CRenderSvgWriter::toSvg(scene)));
        QStringList written;
        // The shapes are direct children of the first group because this object has no transform;
        // a moved object has its primitives in an inner group with a matrix.
        const QDomNodeList shapes
            = document.documentElement().elementsByTagName(QStringLiteral("g")).at(0).childNodes();
        for (int i = 0; i < shapes.size(); ++i)
            written << writtenPaint(shapes.at(i).toElement());
        QCOMPARE(written, expected);
    }

    // Objects that refer to the same primitives (a shared symbol) each get
    // their text, in their own frame; one that refers to fewer of them from
    // the same place gets only those.
    void sharedPrimitivesAreWrittenForEachObject()
    {
        CRenderScene scene;
        Render_Object_struct *owner = scene.addObject(QStringLiteral("a"), QStringLiteral("t"));
        addRect(&scene, owner, QRectF(1, 2, 3, 4));
        addRect(&scene, owner, QRectF(5, 6, 7, 8));
        // A copy of the range as it is after two rectangles, which the objects below refer to
        // instead of adding primitives of their own.
        const Render_Range_struct symbol = owner->primitives;
        for (int i = 1; i <= 3; ++i) {
            Render_Object_struct *object
                = scene.addObject(QStringLiteral("s%1").arg(i), QStringLiteral("t"));
            object->transform.translate(10 * i, 0);
            scene.addPrimitives(object, symbol.first, symbol.count);
        }
        Render_Object_struct *part = scene.addObject(QStringLiteral("part"), QStringLiteral("t"));
        // Starts at the same primitive as the other objects but takes one instead of two, so text
        // kept for the whole symbol must not be used again here.
        scene.addPrimitives(part, symbol.first, 1);
        QDomDocument document;
        QVERIFY(document.setContent(CRenderSvgWriter::toSvg(scene)));
        QStringList rects;
        const QDomNodeList shapes = document.elementsByTagName(QStringLiteral("rect"));
        for (int i = 0; i < shapes.size(); ++i) {
            const QDomElement rect = shapes.at(i).toElement();
            // The page's own rectangle belongs to no object. It has to be skipped before the climb
            // below, which ends only at an element with a data-id.
            if (rect.attribute(QStringLiteral("class")) == QLatin1String("page"))
                continue;
            QDomNode group = rect.parentNode();
            // The rectangles of moved objects lie one group deeper, so the climb goes on until it
            // reaches the group that carries the id.
            while (!group.toElement().hasAttribute(QStringLiteral("data-id")))
                group = group.parentNode();
            rects << group.toElement().attribute(QStringLiteral("data-id")) + QLatin1Char(':')
                    + rect.attribute(QStringLiteral("x"));
        }
        // The x values are the same in each object, since the shift stands in the group's matrix
        // and not in the rectangle.
        QCOMPARE(rects,
            QStringList({QStringLiteral("a:1"), QStringLiteral("a:5"), QStringLiteral("s1:1"),
                QStringLiteral("s1:5"), QStringLiteral("s2:1"), QStringLiteral("s2:5"),
                QStringLiteral("s3:1"), QStringLiteral("s3:5"), QStringLiteral("part:1")}));
        // Object s3 is moved by 10 * 3 = 30, which is the fifth entry of the matrix. The frame is
        // followed at once by the symbol's first rectangle.
        QVERIFY(CRenderSvgWriter::toSvg(scene).contains(
            "<g transform=\"matrix(1 0 0 1 30 0)\">\n<rect x=\"1\""));
    }

    // One object's polyline of many points: the text outgrows the room
    // reserved for one object many times over.
    void largeObjectIsWrittenWhole()
    {
        CRenderScene scene;
        Render_Object_struct *object = scene.addObject(QStringLiteral("line"), QStringLiteral("t"));
        Render_Primitive_struct line;
        line.stroke = Qt::blue;
        const int count = 100000;
        QPointF *room = scene.addPoints(&line, count);
        for (int i = 0; i < count; ++i)
            room[i] = QPointF(i, i % 7 + 0.5);
        scene.addPrimitive(object, line);
        // A small object after the large one shows that writing goes on properly once the text has
        // outgrown its room.
        addRect(&scene, scene.addObject(QStringLiteral("after"), QStringLiteral("t")),
            QRectF(1, 2, 3, 4));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
        QVERIFY(svg.endsWith("</svg>\n"));
        // The last point: 99999 % 7 is 4, so y is 4.5. The quote after it shows that the list ends
        // there.
        QVERIFY(svg.contains(" 99999,4.5\""));
        QVERIFY(svg.contains("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\""));
        QDomDocument document;
        QVERIFY(document.setContent(svg));
        const QString points = document.elementsByTagName(QStringLiteral("polyline"))
                                   .at(0)
                                   .toElement()
                                   .attribute(QStringLiteral("points"));
        // Points are parted by single blanks, so their number is one more than that of the blanks.
        // A point lost or doubled in the middle is found here, where the checks of the ends would
        // miss it.
        QCOMPARE(points.count(QLatin1Char(' ')) + 1, count);
    }

    // A file holds the bytes of the text, however many pieces it is
    // written in: one small object, many objects, one object far larger
    // than a piece between others.
    void fileHoldsTheText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("longLineAt");
        QTest::addColumn<int>("linePoints");
        QTest::newRow("one object") << 1 << -1 << 0;
        QTest::newRow("many objects") << 6000 << -1 << 0;
        QTest::newRow("a long line among them") << 3000 << 1500 << 60000;
        // Index 9 is the last of the ten objects, so just its own end and that of the page follow
        // the long text.
        QTest::newRow("a long line last") << 10 << 9 << 60000;
    }

    void fileHoldsTheText()
    {
        QFETCH(int, count);
        QFETCH(int, longLineAt);
        QFETCH(int, linePoints);
        CRenderScene scene;
        fillScene(&scene, count, longLineAt, linePoints);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("page.svg"));
        QString error;
        // The prefix and the last argument must be the same as in the toSvg() call below, or the
        // two texts could differ for that reason alone.
        QVERIFY2(CRenderSvgWriter::writeFile(scene, path, &error, QStringLiteral("i"), 300),
            qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = CRenderSvgWriter::toSvg(scene, QStringLiteral("i"), 300);
        // Checks that the text compared with is itself complete, so that two texts cut short in
        // the same way don't pass as equal.
        QVERIFY(expected.endsWith("</svg>\n"));
        QCOMPARE(file.readAll(), expected);
    }

    // A file that cannot be written: the reason names it, and nothing is
    // left where it was to be.
    void unwritableFileIsReported()
    {
        CRenderScene scene;
        fillScene(&scene, 6000, -1, 0);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder "missing" isn't created, so the file can't be opened for writing although the
        // temporary folder itself is there.
        const QString path = dir.filePath(QStringLiteral("missing/page.svg"));
        QString error;
        // Uses the default prefix and size, as the content doesn't matter here; the scene is as
        // large as in the "many objects" row.
        QVERIFY(!CRenderSvgWriter::writeFile(scene, path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(tst_CRenderSvgWriter)
#include "tst_CRenderSvgWriter.moc"
