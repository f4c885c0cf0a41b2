// The SVG text of a scene: group ids made unique on the page, texts
// escaped, numbers with at most two decimals, and a page far larger than
// the writer's first estimate written whole.
#include "CRenderScene.h"
#include "CRenderSvgWriter.h"

#include <QDomDocument>
#include <QtTest>

namespace {

void addRect(Render_Object_struct *object, const QRectF &rect)
{
    Render_Primitive_struct p;
    p.kind = Render_Primitive_struct::Rect;
    p.rect = rect;
    p.stroke = Qt::black;
    object->primitives.append(p);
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
        const QDomNodeList groups = document.elementsByTagName(QStringLiteral("g"));
        QStringList ids;
        for (int i = 0; i < groups.size(); ++i)
            ids << groups.at(i).toElement().attribute(QStringLiteral("id"));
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
        QTest::newRow("line end") << QStringLiteral("a\nb") << QByteArray("data-id=\"a b\"");
        QTest::newRow("not ASCII") << QString::fromUtf8(
            "Щ<1\n") << QByteArray("data-id=\"") + QString::fromUtf8("Щ").toUtf8() + "&lt;1 \"";
        // One, two and three bytes of UTF-8, and a character beyond the
        // basic plane (two units in UTF-16).
        QTest::newRow("every length of UTF-8")
            << QString::fromUtf8("a\u00E9\u07FF\u0800\u20AC\uFFFD&\U0001D11E\"")
            << QByteArray("data-id=\"a\xC3\xA9\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD&amp;"
                          "\xF0\x9D\x84\x9E&quot;\"");
        QTest::newRow("last character of the basic plane") << QString::fromUtf8(
            "\uE000\uFFFD") << QByteArray("data-id=\"\xEE\x80\x80\xEF\xBF\xBD\"");
    }

    void textsAreEscaped()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, written);
        CRenderScene scene;
        scene.addObject(id, QStringLiteral("t"));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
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
        addRect(scene.addObject(QStringLiteral("r"), QStringLiteral("t")), QRectF(x, 0, 1, 1));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
        QVERIFY2(svg.contains("<rect " + written), svg.constData());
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
        for (int i = 0; i < count; ++i)
            line.points.append(QPointF(i, i % 7 + 0.5));
        object->primitives.append(line);
        addRect(scene.addObject(QStringLiteral("after"), QStringLiteral("t")), QRectF(1, 2, 3, 4));
        const QByteArray svg = CRenderSvgWriter::toSvg(scene);
        QVERIFY(svg.endsWith("</svg>\n"));
        QVERIFY(svg.contains(" 99999,4.5\""));
        QVERIFY(svg.contains("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\""));
        QDomDocument document;
        QVERIFY(document.setContent(svg));
        const QString points = document.elementsByTagName(QStringLiteral("polyline"))
                                   .at(0)
                                   .toElement()
                                   .attribute(QStringLiteral("points"));
        QCOMPARE(points.count(QLatin1Char(' ')) + 1, count);
    }
};

QTEST_GUILESS_MAIN(tst_CRenderSvgWriter)
#include "tst_CRenderSvgWriter.moc"
