// The scene builder reading a document's text: every page of a document of
// several pages gets its own objects in whatever order the pages are asked
// for, whether the text lets the builder read a page apart (UTF-8) or makes
// it read the whole text again (other encodings, a byte order mark, a
// document type); an object's page is found wherever its view stands, and
// the style sections may follow the scheme. Text that is not well-formed or
// nested too deeply is refused with the reason; absurd page numbers are not.
#include "RenderTestSupport.h"

#include <QTextCodec>
#include <QtTest>
#include <climits>

using namespace RenderTest;

namespace {

// Three pages; a line style, a caption with letters of two, three and four
// bytes in UTF-8 on every page, so that the places of later pages' objects
// lie after such letters.
QString threePages(bool viewFirst, bool stylesAfter, bool wideLetters)
{
    const QString letters
        = wideLetters ? QStringLiteral("Ячейка № \u2116 \U0001D11E") : QStringLiteral("Ячейка №");
    const QString styles
        = QStringLiteral("<TableLineStyles><LineStyle name=\"L\" color=\"rgb(1,2,3)\" width=\"2\" "
                         "style=\"DashLine\"/></TableLineStyles>");
    auto object = [&](int page, int n) {
        const QString view = QStringLiteral("<Property_View page=\"%1\" Layer=\"1\"/>").arg(page);
        const QString caption
            = QStringLiteral("<Property_Podpis subscriptName=\"%1\" fPosition=\"RIGHT\"/>")
                  .arg(letters);
        return QStringLiteral("<Conductor id=\"p%1-%2\" lib-element=\"line\" "
                              "lib-item-class=\"static-line\" points=\"0,0 %3,40\">")
                   .arg(page)
                   .arg(n)
                   .arg(10 * (n + 1))
            + (viewFirst ? view + caption : caption + view)
            + QStringLiteral("<LineStyle name=\"L\" state=\"on\"/></Conductor>");
    };
    QString scheme;
    for (int page : {0, 1, 2, 0, 2}) // pages interleaved in the text
        scheme += object(page, scheme.count(QStringLiteral("<Conductor")));
    QString pages;
    for (int page = 0; page < 3; ++page)
        pages += QStringLiteral("<Page name=\"%1\" index=\"%2\" width=\"400\" height=\"300\"/>")
                     .arg(letters)
                     .arg(page);
    return QStringLiteral("<Sivra_Document version=\"36\">") + (stylesAfter ? QString() : styles)
        + QStringLiteral("<Pages>") + pages + QStringLiteral("</Pages><Sivra_Scheme>") + scheme
        + QStringLiteral("</Sivra_Scheme>") + (stylesAfter ? styles : QString())
        + QStringLiteral("</Sivra_Document>");
}

QByteArray utf8Text(const QString &document)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + document.toUtf8();
}

} // namespace

class tst_CRenderSceneBuilderSivraText : public QObject
{
    Q_OBJECT

private:
    CSchLibrary library;

private slots:
    void everyPageGetsItsObjects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("UTF-8") << utf8Text(threePages(true, false, true));
        QTest::newRow("view after the caption") << utf8Text(threePages(false, false, true));
        QTest::newRow("styles after the scheme") << utf8Text(threePages(true, true, true));
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF") + utf8Text(threePages(true, false, true));
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Sivra_Document>\n")
                + threePages(true, false, true).toUtf8();
        QTest::newRow("windows-1251")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n")
                + QTextCodec::codecForName("windows-1251")
                      ->fromUnicode(threePages(true, false, false));
    }

    // Pages asked for out of order (and one again) hold exactly the objects
    // whose view names them, in document order, with the line style of the
    // table and the page's name; the same text read from a file, and the
    // tree it parses into, give the same scenes.
    void everyPageGetsItsObjects()
    {
        QFETCH(QByteArray, text);
        const QMap<int, QStringList> expected = {
            {0, {QStringLiteral("p0-0"), QStringLiteral("p0-3")}},
            {1, {QStringLiteral("p1-1")}},
            {2, {QStringLiteral("p2-2"), QStringLiteral("p2-4")}},
        };
        QDomDocument document;
        QVERIFY(document.setContent(text));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pages.sivra.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        CRenderSceneBuilderSivra fromText(&library);
        CRenderSceneBuilderSivra fromFile(&library);
        CRenderSceneBuilderSivra fromTree(&library);
        QString error;
        QVERIFY2(fromText.setDocumentText(text, &error), qPrintable(error));
        QVERIFY2(fromFile.setDocumentFile(path, &error), qPrintable(error));
        QVERIFY2(fromTree.setDocument(document, &error), qPrintable(error));
        QCOMPARE(fromText.pageCount(), 3);
        for (int page : {2, 0, 1, 2, 0}) {
            CRenderScene scene;
            CRenderScene fileScene;
            CRenderScene treeScene;
            QVERIFY2(fromText.build(page, &scene, &error), qPrintable(error));
            QVERIFY2(fromFile.build(page, &fileScene, &error), qPrintable(error));
            QVERIFY2(fromTree.build(page, &treeScene, &error), qPrintable(error));
            QStringList ids;
            for (const Render_Object_struct *o : scene.objects) {
                ids << scene.idOf(*o).toString();
                QVERIFY(!scene.primitivesOf(*o).isEmpty());
                const Render_Primitive_struct &line = scene.primitivesOf(*o).first();
                QCOMPARE(line.stroke, QColor(1, 2, 3));
                QCOMPARE(line.strokeWidth, 2.0);
                QCOMPARE(scene.dashOf(line).toVector(),
                    CRenderPalette::dashPattern(QStringLiteral("DashLine")));
                QCOMPARE(scene.pagePrimitivesOf(*o).size(), 1);
                const QString caption = scene.textOf(scene.pagePrimitivesOf(*o).first()).toString();
                QVERIFY2(caption.startsWith(QStringLiteral("Ячейка №")), qPrintable(caption));
            }
            QCOMPARE(ids, expected.value(page));
            QVERIFY(scene.title.startsWith(QStringLiteral("Ячейка")));
            const QByteArray svg = CRenderSvgWriter::toSvg(scene);
            QCOMPARE(CRenderSvgWriter::toSvg(fileScene), svg);
            QCOMPARE(CRenderSvgWriter::toSvg(treeScene), svg);
        }
    }

    // A page number beyond reason counts the pages up to it without
    // overflowing; a negative one is the first page.
    void absurdPageNumbers()
    {
        const QString object = QStringLiteral(
            "<Object id=\"%1\" lib-element=\"rectangle\" lib-item-class=\"object\" x=\"0\" "
            "y=\"0\" width=\"10\" height=\"10\"><Property_View page=\"%2\" "
            "colorBorder=\"rgb(0,0,0)\"/></Object>");
        const QByteArray text
            = utf8Text(sivraDocument(object.arg(QStringLiteral("far"), QStringLiteral("2147483647"))
                + object.arg(QStringLiteral("below"), QStringLiteral("-5"))));
        CRenderSceneBuilderSivra builder(&library);
        QString error;
        QVERIFY2(builder.setDocumentText(text, &error), qPrintable(error));
        QCOMPARE(builder.pageCount(), INT_MAX);
        CRenderScene scene;
        QVERIFY2(builder.build(0, &scene, &error), qPrintable(error));
        QCOMPARE(scene.objectCount(), 1);
        QCOMPARE(scene.idOf(*scene.objectAt(0)).toString(), QStringLiteral("below"));
    }

    void refusedTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("unclosed element")
            << utf8Text(sivraDocument(QString())).replace("</Sivra_Document>", "")
            << QStringLiteral("at line 2, column");
        QTest::newRow("two document elements") << utf8Text(sivraDocument(QString()))
                + "<Sivra_Document/>" << QStringLiteral("at line 2, column");
        QByteArray deep = utf8Text(sivraDocument(QStringLiteral("%1")));
        deep.replace("%1",
            "<Object id=\"1\"><Property_View/>" + QByteArray("<x>").repeated(5001)
                + QByteArray("</x>").repeated(5001) + "</Object>");
        QTest::newRow("nested too deeply") << deep << QStringLiteral("deeper than 5000 levels");
        QTest::newRow("no scheme") << QByteArray("<Sivra_Document><Pages/></Sivra_Document>")
                                   << QStringLiteral("no \"Sivra_Scheme\" element");
        QTest::newRow("other document")
            << QByteArray("<SDEDocument/>") << QStringLiteral("\"SDEDocument\"");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("at line");
        // One entity of 4000 characters referenced 100,000 times would make
        // a 300 KB file 400 million characters of text.
        QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE Sivra_Document [<!ENTITY e \""
            + QByteArray(4000, 'x') + "\">]>\n" + sivraDocument(QStringLiteral("%1")).toUtf8();
        bomb.replace("%1",
            "<Object id=\"1\"><Property_View/>" + QByteArray("&e;").repeated(100000) + "</Object>");
        QTest::newRow("entity declarations") << bomb << QStringLiteral("declares entities");
    }

    // A text that is no scheme document builds no page, and says why.
    void refusedTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        CRenderSceneBuilderSivra builder(&library);
        QString error;
        QVERIFY(!builder.setDocumentText(text, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        CRenderScene scene;
        QVERIFY(!builder.build(0, &scene, nullptr));
        QCOMPARE(scene.objectCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CRenderSceneBuilderSivraText)
#include "tst_CRenderSceneBuilderSivraText.moc"
