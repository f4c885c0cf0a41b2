// Symbols of the element catalogue: every primitive kind is read, the
// built-in catalogue draws the devices it knows, and the converter's output
// does not depend on symbols.
#include "RenderTestSupport.h"

#include "CSchLibraryElement.h"

#include <QRegularExpression>
#include <QtTest>

using namespace RenderTest;

// Checks symbols from two sides: how they are read from XML, and how the built-in catalogue and
// the converter behave with them. Qt Test pairs each slot that takes rows with the slot of the
// same name ending in _data, and calls the test slot once per row. Each test builds its own
// library or converter, so rows share no state through the class. Tests that need files write them
// to a temporary directory that is deleted when the slot returns.
class tst_CatalogueSymbols : public QObject
{
    Q_OBJECT

private:
    // Returns a bool so that the calling slot can wrap it in QVERIFY, which on failure leaves only
    // the function it stands in. A short write or a write error (-1) differs from the text size
    // and gives false. The local QFile flushes and closes on return, so the caller can load the
    // path at once.
    static bool writeText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private slots:
    void primitivesAreRead_data()
    {
        // Rows must stream their values in the order of these columns. The enum travels as int,
        // which QTest can store without a registered metatype.
        QTest::addColumn<QByteArray>("primitive");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("points");
        QTest::newRow("line") << QByteArray("<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>")
                              << int(Symbol_Primitive_struct::Line) << QRectF() << 2;
        QTest::newRow("rect") << QByteArray("<rect x=\"1\" y=\"2\" w=\"3\" h=\"4\" fill=\"1\"/>")
                              << int(Symbol_Primitive_struct::Rect) << QRectF(1, 2, 3, 4) << 0;
        // Centre and radius become a bounding box: 5-2=3 and 6-2=4 for the corner, 2*2=4 for both
        // sides.
        QTest::newRow("circle") << QByteArray("<circle cx=\"5\" cy=\"6\" r=\"2\"/>")
                                << int(Symbol_Primitive_struct::Ellipse) << QRectF(3, 4, 4, 4) << 0;
        QTest::newRow("ellipse") << QByteArray("<ellipse cx=\"5\" cy=\"6\" rx=\"3\" ry=\"1\"/>")
                                 << int(Symbol_Primitive_struct::Ellipse) << QRectF(2, 5, 6, 2)
                                 << 0;
        QTest::newRow("arc") << QByteArray(
            "<arc cx=\"8\" cy=\"8\" r=\"4\" start=\"90\" span=\"180\"/>")
                             << int(Symbol_Primitive_struct::Arc) << QRectF(4, 4, 8, 8) << 0;
        QTest::newRow("polyline") << QByteArray("<polyline points=\"0,0 4,4 8,0\"/>")
                                  << int(Symbol_Primitive_struct::Polyline) << QRectF() << 3;
        // The last point repeats the first and must still be counted, hence 4.
        QTest::newRow("polygon") << QByteArray("<polygon points=\"0,0 4,4 8,0 0,0\"/>")
                                 << int(Symbol_Primitive_struct::Polygon) << QRectF() << 4;
        // Text has only an anchor, kept as the top left of a rectangle of zero size.
        QTest::newRow("text") << QByteArray("<text x=\"8\" y=\"8\" size=\"12\">M</text>")
                              << int(Symbol_Primitive_struct::Text) << QRectF(8, 8, 0, 0) << 0;
    }

    void primitivesAreRead()
    {
        QFETCH(QByteArray, primitive);
        QFETCH(int, kind);
        QFETCH(QRectF, rect);
        QFETCH(int, points);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.xml"));
        // The unknown tag comes before the primitive, so the row also shows that reading goes on
        // after a tag that is skipped.
        QVERIFY(writeText(path,
            "<SchemeElementLibrary><Element modusIndex=\"1\" name=\"e\" class=\"object\" "
            "width=\"16\" height=\"16\"><Symbol><unknown/>"
                + primitive + "</Symbol></Element></SchemeElementLibrary>"));
        CSchLibrary library;
        QVERIFY(library.load(path));
        const CSchLibraryElement *element = library.getElementByName(QStringLiteral("e"));
        // QVERIFY leaves the slot on failure, so the pointer is not dereferenced when the lookup
        // finds nothing.
        QVERIFY(element);
        // The unknown tag is skipped.
        QCOMPARE(element->symbol.size(), 1);
        const Symbol_Primitive_struct *p = element->symbol.at(0);
        QCOMPARE(int(p->kind), kind);
        QCOMPARE(p->rect, rect);
        QCOMPARE(p->points.size(), points);
        // These fields are compared only for the kind whose row sets them in its XML.
        if (kind == Symbol_Primitive_struct::Text)
            QCOMPARE(p->text, QStringLiteral("M"));
        if (kind == Symbol_Primitive_struct::Rect)
            QVERIFY(p->filled);
        if (kind == Symbol_Primitive_struct::Arc)
            QCOMPARE(p->spanAngle, 180);
    }

    void builtInDevicesHaveSymbols_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"power_station", "generator", "motor", "supply", "load", "breaker",
                 "disconnector", "fuse", "transformer_6", "transformer", "transformer_55",
                 "reactor", "capacitor", "point", "ground", "busExt", "groundDisconnector"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void builtInDevicesHaveSymbols()
    {
        QFETCH(QString, name);
        // No load call here: the lookup runs on what a newly constructed library holds.
        CSchLibrary library;
        const CSchLibraryElement *element = library.getElementByName(name);
        QVERIFY(element);
        QVERIFY(!element->symbol.isEmpty());
    }

    // Every symbol of the built-in catalogue stays inside its element.
    void builtInSymbolsFitTheirElements()
    {
        CSchLibrary library;
        for (int i = 0; i < library.elementCount(); ++i) {
            const CSchLibraryElement *e = library.elementAt(i);
            // One unit of slack on each side: a 16 by 16 element allows coordinates from -1 to 17,
            // edges included.
            const QRectF bounds(-1, -1, e->width + 2, e->height + 2);
            for (const Symbol_Primitive_struct *p : e->symbol) {
                for (const QPointF &pt : p->points)
                    QVERIFY2(bounds.contains(pt), qPrintable(e->name));
                // isNull tests only width and height, so primitives described by points, with a
                // default rectangle, are passed over here.
                if (!p->rect.isNull())
                    QVERIFY2(bounds.contains(p->rect.topLeft())
                            && bounds.contains(p->rect.bottomRight()),
                        qPrintable(e->name));
            }
        }
    }

    void converterIgnoresSymbols_data()
    {
        QTest::addColumn<QString>("example");
        for (const QString &name : schemeExamples())
            QTest::newRow(qPrintable(name)) << name;
    }

    // The built-in catalogue without its symbols converts every example into
    // the same bytes.
    void converterIgnoresSymbols()
    {
        QFETCH(QString, example);
        QTemporaryDir dir;
        QFile builtIn(QStringLiteral(CATALOGUE_FILE));
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(builtIn.readAll());
        // The lazy .*? stops at the nearest closing tag; a greedy match would run to the last one
        // and delete the elements in between. The dot must also match line breaks because a symbol
        // may span several lines.
        text.remove(QRegularExpression(QStringLiteral("\\s*<Symbol>.*?</Symbol>"),
            QRegularExpression::DotMatchesEverythingOption));
        // Guards the comparison: with a symbol left in, equal output would prove less.
        QVERIFY(!text.contains(QLatin1String("<Symbol>")));
        const QString plain = dir.filePath(QStringLiteral("plain.xml"));
        QVERIFY(writeText(plain, text.toUtf8()));

        CSchModusConverter withSymbols;
        CSchModusConverter withoutSymbols;
        // Only this converter gets the stripped catalogue; the other keeps the library it was
        // constructed with, so the two runs differ in nothing else.
        QVERIFY(withoutSymbols.library->load(plain));
        const QString a = dir.filePath(QStringLiteral("a.sivra.xml"));
        const QString b = dir.filePath(QStringLiteral("b.sivra.xml"));
        QVERIFY(withSymbols.convertFile(examplePath(example), a));
        QVERIFY(withoutSymbols.convertFile(examplePath(example), b));
        QFile fa(a);
        QFile fb(b);
        QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        // Compares whole files byte for byte, so even a change in whitespace or attribute order
        // fails.
        QCOMPARE(fa.readAll(), fb.readAll());
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_CatalogueSymbols)
#include "tst_CatalogueSymbols.moc"
