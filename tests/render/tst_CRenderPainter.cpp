// The PNG pictures: the same scene as the SVG painted on an image, with the
// page's background, bounded in size whatever the document says.
#include "RenderTestSupport.h"

#include "CRenderPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QtTest>

using namespace RenderTest;

namespace {

int pixelsUnlike(const QImage &image, const QColor &colour)
{
    const QRgb reference = colour.rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] | 0xff000000) != (reference | 0xff000000);
    }
    return count;
}

} // namespace

class tst_CRenderPainter : public QObject
{
    Q_OBJECT

private slots:
    void examplePagesAreDrawn_data()
    {
        QTest::addColumn<QString>("example");
        QTest::addColumn<int>("page");
        QTest::addColumn<QColor>("background");
        QTest::newRow("white page")
            << QStringLiteral("substation-scheme") << 0 << QColor(Qt::white);
        QTest::newRow("linen page")
            << QStringLiteral("substation-scheme") << 1 << QColor(0xFA, 0xF0, 0xE6);
        QTest::newRow("substation")
            << QStringLiteral("substation-composite") << 0 << QColor(Qt::white);
    }

    // The picture of a converted page fits into 2000 pixels, shows the
    // page's background in its corners and is not blank.
    void examplePagesAreDrawn()
    {
        QFETCH(QString, example);
        QFETCH(int, page);
        QFETCH(QColor, background);
        QTemporaryDir dir;
        const QString output = convertExample(example, dir);
        CRenderSource source;
        QString error;
        QVERIFY(source.open(output, CRenderCatalogue(), nullptr, &error));
        CRenderScene scene;
        QVERIFY(source.build(page, &scene, &error));
        const QString path = dir.filePath(QStringLiteral("page.png"));
        QVERIFY2(CRenderPainter::writePng(scene, path, 0, &error), qPrintable(error));
        QImage image(path);
        QVERIFY(!image.isNull());
        QCOMPARE(qMax(image.width(), image.height()), CRenderPainter::defaultPixels);
        QCOMPARE(image.pixelColor(0, 0), background);
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), background);
        // Buses, lines, symbols and texts cover well over a thousand pixels.
        QVERIFY(pixelsUnlike(image, background) > 1000);
    }

    void widthIsBounded_data()
    {
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("pageHeight");
        QTest::addColumn<int>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("default, wide page") << 1000.0 << 500.0 << 0 << QSize(2000, 1000);
        QTest::newRow("default, tall page") << 500.0 << 1000.0 << 0 << QSize(1000, 2000);
        QTest::newRow("requested width") << 1000.0 << 500.0 << 300 << QSize(300, 150);
        QTest::newRow("beyond the bound")
            << 1000.0 << 500.0 << 1000000
            << QSize(CRenderPainter::maxPixels, CRenderPainter::maxPixels / 2);
        QTest::newRow("very tall page")
            << 10.0 << 100000.0 << 2000 << QSize(2, CRenderPainter::maxPixels);
    }

    void widthIsBounded()
    {
        QFETCH(double, pageWidth);
        QFETCH(double, pageHeight);
        QFETCH(int, requested);
        QFETCH(QSize, expected);
        CRenderScene scene;
        scene.width = pageWidth;
        scene.height = pageHeight;
        QCOMPARE(CRenderPainter::paint(scene, requested).size(), expected);
    }

    // A text is painted: the same page with and without its text differs.
    void textsArePainted()
    {
        CRenderScene scene;
        scene.width = 200;
        scene.height = 100;
        Render_Object_struct *object = scene.addObject(QStringLiteral("1"), QStringLiteral("text"));
        Render_Primitive_struct text;
        text.kind = Render_Primitive_struct::Text;
        text.rect = QRectF(0, 0, 200, 100);
        scene.setText(&text, QStringView(QStringLiteral("РУ 10 кВ")));
        text.fontSize = 30;
        text.fill = Qt::black;
        text.alignH = 1;
        scene.addPrimitive(object, text);
        QVERIFY(pixelsUnlike(CRenderPainter::paint(scene, 200), Qt::white) > 100);
    }
};

int main(int argc, char *argv[])
{
    // Text needs a GUI application; the minimal platform with fonts needs no
    // display (and, unlike the offscreen one, leaks nothing).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    tst_CRenderPainter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CRenderPainter.moc"
