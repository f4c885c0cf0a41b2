// "modus2sivra render" and "convert --preview" as a user meets them, and the
// preview page in a real browser (headless Chromium, when installed).
#include "RenderTestSupport.h"

#include "CConversionAudit.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <unistd.h>

using namespace RenderTest;

namespace {

// Holds the outcome of one child process. The -1 stands until the process ends normally, and it
// differs from the exit codes expected below (0, 1 and 64), so a run that failed to start, timed
// out or crashed can't pass for a refusal.
struct Result
{
    int code = -1;
    QString out;
    QString err;
};

// An absolute path, so the PATH is not searched. Where nothing executable stands there,
// previewInABrowser() checks the page's text and skips the rest.
const char chromium[] = "/usr/bin/chromium";

} // namespace

class tst_RenderCommand : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run, so files of earlier tests and rows are still there
    // later. A new test needs file names of its own; a test that counts files needs a directory of
    // its own.
    QTemporaryDir dir;
    QString cli;
    // Set once in initTestCase() and then only read. It is the document that rows mean when their
    // input is empty or their arguments hold %C.
    QString converted; // substation-scheme converted

    // Runs the program to its end and blocks meanwhile, so the files it wrote can be opened as
    // soon as this returns. Standard output and standard error stay apart, which lets a test
    // demand an empty error stream on success.
    Result run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        Result result;
        // The limit for finishing is 180000 ms, three minutes. On failure the process is killed
        // and waited for, so that no running child is left when the QProcess is destroyed. The
        // caller then gets the default Result: code -1 and empty texts.
        if (!process.waitForStarted() || !process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // exitCode() means something only after a normal exit, so a crash is mapped to -1. The
        // texts are still read in that case and can appear in the failure message.
        result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    Result cliRun(const QStringList &arguments) { return run(cli, arguments); }

    // The SVG pictures of a file (a picture or a preview page) that hold `what`.
    static int picturesWith(const QByteArray &text, const QByteArray &what)
    {
        int count = 0;
        // The search resumes one byte after each opening tag, and a picture adds at most one to
        // the count. Two pictures of which one holds the text twice therefore give 1, not 2.
        for (int at = text.indexOf("<svg "); at >= 0; at = text.indexOf("<svg ", at + 1)) {
            const int end = text.indexOf("</svg>", at);
            // A picture without its closing tag is not counted and ends the scan.
            if (end < 0)
                break;
            if (text.mid(at, end - at).contains(what))
                ++count;
        }
        return count;
    }

private slots:
    // Qt Test calls this once before the other slots. A skip or failure here keeps all of them
    // from running, so they may rely on the tool, the directory and the converted document being
    // there.
    void initTestCase()
    {
        // The tool is built beside the tests.
        cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/modus2sivra");
        if (!QFileInfo(cli).isExecutable())
            QSKIP("the command-line tool is not built");
        // The directory has to be checked before the conversion, which is handed it for its
        // result.
        QVERIFY(dir.isValid());
        converted = convertExample(QStringLiteral("substation-scheme"), dir);
        QVERIFY(!converted.isEmpty());
    }

    // An empty input stands for the converted document. The options are appended after the output
    // path, so a row without a page option checks what the tool draws by default.
    void writesPictures_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("objects"); // groups in an SVG, -1 for a PNG
        QTest::newRow("output as SVG")
            << QString() << QStringList() << QStringLiteral("o.svg") << 12;
        QTest::newRow("output page 4")
            << QString() << QStringList({QStringLiteral("--page"), QStringLiteral("4")})
            << QStringLiteral("o4.svg") << 26;
        QTest::newRow("input as SVG") << examplePath(QStringLiteral("substation-scheme"))
                                      << QStringList() << QStringLiteral("i.svg") << 14;
        // The width given here is the one writesPictures() compares with; a change to 640 must be
        // made in both places.
        QTest::newRow("output as PNG")
            << QString() << QStringList({QStringLiteral("--width"), QStringLiteral("640")})
            << QStringLiteral("o.png") << -1;
    }

    // Success means exit code 0 and nothing at all on standard error, so even a warning fails the
    // row. The rows name no format apart from the suffix of the picture.
    void writesPictures()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, options);
        QFETCH(QString, picture);
        QFETCH(int, objects);
        const QString path = dir.filePath(picture);
        const Result r
            = cliRun(QStringList({QStringLiteral("render"), input.isEmpty() ? converted : input,
                         QStringLiteral("-o"), path})
                + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.err.isEmpty());
        // Only the width of a PNG is checked. A file that is absent or can't be decoded gives a
        // null image of width 0, which fails the same comparison.
        if (objects < 0) {
            const QImage image(path);
            QCOMPARE(image.width(), 640);
            return;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument svg;
        QVERIFY(svg.setContent(&file));
        // The comparison is exact, so a change to the example scheme or to which objects get a
        // group needs new numbers in the rows.
        QCOMPARE(groupIds(svg).size(), objects);
    }

    // Two exit codes are kept apart. Page 9 is a well-formed request that fails against a scheme
    // of 4 pages and gives 1, while page 0, the huge width and the .gif suffix are refused as
    // arguments and give 64.
    void refusesBadRequests_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %O: the output, %C: the converted file
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // EXAMPLES_DIR has to be a string literal, because it is joined to the path by literal
        // concatenation at compile time.
        const QString xsde = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde");
        const QString style = QStringLiteral(EXAMPLES_DIR "/Network-XStyle.xml");
        QTest::newRow("not a scheme")
            << QStringList({xsde, QStringLiteral("-o"), QStringLiteral("%O.svg")}) << 1
            << QStringLiteral("not a scheme document");
        QTest::newRow("style file")
            << QStringList({style, QStringLiteral("-o"), QStringLiteral("%O.svg")}) << 1
            << QStringLiteral("style file");
        QTest::newRow("no such file") << QStringList(
            {QStringLiteral("/nonexistent/x.xml"), QStringLiteral("-o"), QStringLiteral("%O.svg")})
                                      << 1 << QStringLiteral("no such file");
        QTest::newRow("missing page")
            << QStringList({QStringLiteral("%C"), QStringLiteral("-o"), QStringLiteral("%O.png"),
                   QStringLiteral("--page"), QStringLiteral("9")})
            << 1 << QStringLiteral("there is no page 9; the scheme has 4 page(s)");
        QTest::newRow("page zero") << QStringList({QStringLiteral("%C"), QStringLiteral("-o"),
            QStringLiteral("%O.svg"), QStringLiteral("--page"), QStringLiteral("0")})
                                   << 64 << QStringLiteral("--page");
        QTest::newRow("absurd width") << QStringList({QStringLiteral("%C"), QStringLiteral("-o"),
            QStringLiteral("%O.png"), QStringLiteral("--width"), QStringLiteral("1000000000")})
                                      << 64 << QStringLiteral("--width");
        QTest::newRow("other format")
            << QStringList({QStringLiteral("%C"), QStringLiteral("-o"), QStringLiteral("%O.gif")})
            << 64 << QStringLiteral(".svg or .png");
        // The scheme itself is good here and the file given as the audit is not. The expected
        // message names the audit file, so the user learns which of the two was refused.
        QTest::newRow("unreadable audit") << QStringList({QStringLiteral("%C"),
            QStringLiteral("-o"), QStringLiteral("%O.svg"), QStringLiteral("--audit"), xsde})
                                          << 1 << QStringLiteral("substation-scheme.xsde");
    }

    // One line on stderr naming the file, the exit code, and no picture.
    void refusesBadRequests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString base = dir.filePath(QStringLiteral("refused"));
        QString output;
        // The arguments are changed in place through the reference. "%O.svg" becomes the path of
        // refused.svg in the shared directory, and that path is kept for the check that no picture
        // was written. Every row needs an argument starting with %O, or that check has no path to
        // look at.
        for (QString &a : arguments) {
            a.replace(QLatin1String("%C"), converted);
            if (a.startsWith(QLatin1String("%O"))) {
                a.replace(QLatin1String("%O"), base);
                output = a;
            }
        }
        const Result r = cliRun(QStringList(QStringLiteral("render")) + arguments);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Exactly one newline means one finished line: a second message, a usage text or a missing
        // line end would fail.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        // All rows share the base name "refused", so a picture left behind by one row would also
        // fail later rows with the same suffix.
        QVERIFY(!QFile::exists(output));
    }

    // A user catalogue reaches every picture: its breaker, drawn as the
    // text "QZX" only, stands in the SVG of render (either kind of
    // document, the catalogue given whole or as a layer), of the preview page
    // of convert and batch on both sides, and of the batch's thumbnail.
    void userCatalogueSymbolsAreDrawn_data()
    {
        // The numbers count pictures, not breakers. A render row writes one picture. The preview
        // has two pages with breakers and two sides each, 2 * 2 = 4, and the batch adds its
        // thumbnail to make 5. The input column is read for render only.
        QTest::addColumn<QString>("command"); // render, convert, batch
        QTest::addColumn<QString>("option"); // --library or --library-add
        QTest::addColumn<bool>("input"); // render: the Modus scheme
        QTest::addColumn<int>("pictures"); // pictures that hold the symbol
        const QString whole = QStringLiteral("--library");
        const QString layer = QStringLiteral("--library-add");
        QTest::newRow("render output, layer") << QStringLiteral("render") << layer << false << 1;
        QTest::newRow("render output, whole") << QStringLiteral("render") << whole << false << 1;
        QTest::newRow("render input, layer") << QStringLiteral("render") << layer << true << 1;
        QTest::newRow("render input, whole") << QStringLiteral("render") << whole << true << 1;
        QTest::newRow("convert --preview") << QStringLiteral("convert") << layer << true << 4;
        QTest::newRow("batch --preview") << QStringLiteral("batch") << layer << true << 5;
    }

    void userCatalogueSymbolsAreDrawn()
    {
        QFETCH(QString, command);
        QFETCH(QString, option);
        QFETCH(bool, input);
        QFETCH(int, pictures);
        // The entry carries modusIndex 13, the same key that is looked up in the built-in
        // catalogue below. Its symbol is nothing but the text, so finding the text in a picture
        // proves that this entry was drawn.
        const QByteArray breaker
            = "<Element modusIndex=\"13\" name=\"breaker\" class=\"object-ka\" "
              "width=\"16\" height=\"32\"><Symbol><text x=\"8\" y=\"16\" "
              "size=\"6\">QZX</text></Symbol></Element>";
        // As a layer the catalogue holds this single entry. As a whole it must also describe the
        // other objects, so the built-in catalogue is taken and just one entry is exchanged.
        QByteArray catalogue = "<SchemeElementLibrary>" + breaker + "</SchemeElementLibrary>";
        if (option == QLatin1String("--library")) {
            QFile builtIn(QStringLiteral(":/schmodusconverter/SchemeElementLibrary.xml"));
            QVERIFY(builtIn.open(QIODevice::ReadOnly));
            catalogue = builtIn.readAll();
            const int start = catalogue.indexOf("<Element modusIndex=\"13\"");
            // The 10 is the length of "</Element>", which puts the end just behind the tag. If no
            // closing tag is found, the sum is -1 + 10 = 9, and the check below rejects that for
            // any start of 9 or more.
            const int end = catalogue.indexOf("</Element>", start) + 10;
            QVERIFY(start > 0 && end > start);
            catalogue.replace(start, end - start, breaker);
        }
        // Each row gets a fresh directory. The search at the end is recursive and counts every SVG
        // and HTML file, so pictures of other rows or tests would spoil the sum.
        QTemporaryDir here;
        const QString cataloguePath = here.filePath(QStringLiteral("catalogue.xml"));
        QFile file(cataloguePath);
        // The size comparison catches a short write, and closing the file flushes it before the
        // tool reads it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(catalogue) == catalogue.size());
        file.close();
        const QString scheme = examplePath(QStringLiteral("substation-scheme"));
        QStringList arguments = {command, option, cataloguePath};
        if (command == QLatin1String("render")) {
            arguments << (input ? scheme : converted) << QStringLiteral("-o")
                      << here.filePath(QStringLiteral("p.svg"));
        } else if (command == QLatin1String("convert")) {
            arguments << scheme << QStringLiteral("-o") << here.filePath(QStringLiteral("o.xml"))
                      << QStringLiteral("--preview") << here.filePath(QStringLiteral("pv"));
        } else {
            // The batch is given a directory instead of a file, so the scheme is copied into an
            // archive that holds nothing else.
            const QString archive = here.filePath(QStringLiteral("archive"));
            QVERIFY(QDir().mkpath(archive));
            QVERIFY(QFile::copy(scheme, archive + QStringLiteral("/substation-scheme.xml")));
            arguments << archive << QStringLiteral("-d") << here.filePath(QStringLiteral("out"))
                      << QStringLiteral("--preview") << here.filePath(QStringLiteral("pv"));
        }
        const Result r = cliRun(arguments);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The pictures the command wrote that draw the breaker (a preview
        // page holds an input and an output picture per page; the breakers
        // stand on pages 1 and 4; the thumbnail is the output's page 1).
        int found = 0;
        // The scheme, the catalogue and the converted document end in .xml and are passed over, so
        // only pictures and preview pages add to the count.
        QDirIterator it(here.path(), {QStringLiteral("*.svg"), QStringLiteral("*.html")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile picture(it.next());
            QVERIFY(picture.open(QIODevice::ReadOnly));
            // The pattern includes the end of the opening tag and the closing tag, so it matches
            // only a text element whose content ends there and is exactly these letters.
            found += picturesWith(picture.readAll(), ">QZX</text>");
        }
        QCOMPARE(found, pictures);
    }

    // With the audit of the run, an object that was read but not written is
    // outlined on the input picture with its reason.
    void auditMarksLosses()
    {
        // The converter is created here and passed in because its audit is needed after the
        // conversion has returned.
        CSchModusConverter converter;
        QVERIFY(!convertExample(QStringLiteral("two-pages-container"), dir, &converter).isEmpty());
        const QString auditPath = dir.filePath(QStringLiteral("audit.json"));
        QFile auditFile(auditPath);
        QVERIFY(auditFile.open(QIODevice::WriteOnly));
        auditFile.write(converter.audit->toJson());
        auditFile.close();
        const QString input = examplePath(QStringLiteral("two-pages-container"));
        const QString plain = dir.filePath(QStringLiteral("plain.svg"));
        const QString marked = dir.filePath(QStringLiteral("marked.svg"));
        // The same input is drawn twice, without and with the audit. The mark must be absent from
        // the first picture, which ties it to the audit and not to the scheme.
        QCOMPARE(cliRun({QStringLiteral("render"), input, QStringLiteral("-o"), plain}).code, 0);
        QCOMPARE(cliRun({QStringLiteral("render"), input, QStringLiteral("-o"), marked,
                            QStringLiteral("--audit"), auditPath})
                     .code,
            0);
        QFile a(plain);
        QFile b(marked);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(!a.readAll().contains("class=\"lost\""));
        const QByteArray svg = b.readAll();
        // This matches bytes, not parsed XML: the order of the attributes, the single spaces and
        // the line break before the title all count. Reordering them in the writer fails the test
        // though the picture looks the same.
        QVERIFY(svg.contains("data-id=\"18\" data-type=\"typ 28\" data-outcome=\"lost\" "
                             "class=\"lost\">\n<title>link-in-container: "));
        QVERIFY(svg.contains("data-outcome=\"written\""));
    }

    // convert --preview writes the side-by-side page; in a browser it loads
    // without script errors and shows pictures that are not blank.
    void previewInABrowser()
    {
        const QString previews = dir.filePath(QStringLiteral("preview"));
        const QString output = dir.filePath(QStringLiteral("pv.sivra.xml"));
        const Result r
            = cliRun({QStringLiteral("convert"), examplePath(QStringLiteral("substation-scheme")),
                QStringLiteral("-o"), output, QStringLiteral("--preview"), previews});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The page is named after the input file with its suffix kept, not after the output
        // pv.sivra.xml.
        const QString page = previews + QStringLiteral("/substation-scheme.xml.preview.html");
        QVERIFY2(r.out.contains(QStringLiteral("Preview: ") + page), qPrintable(r.out));
        QFile html(page);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QByteArray text = html.readAll();
        QCOMPARE(text.count("<section class=\"page\""), 4);
        // Nothing is fetched: no scripts, styles or pictures from elsewhere.
        QVERIFY(!text.contains(" src=") && !text.contains(" href="));

        // The skip comes after the checks of the page's text, so those still run on a machine
        // without the browser.
        if (!QFileInfo(QString::fromLatin1(chromium)).isExecutable())
            QSKIP("Chromium is not installed");
        // A throwaway profile keeps the run apart from the user's own browser data. Both browser
        // runs use it, one after the other, since run() waits for the end.
        QTemporaryDir profile;
        QStringList common({QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--user-data-dir=") + profile.path()});
        // Chromium refuses to start as root with its sandbox on, which is the usual case in a
        // container.
        if (geteuid() == 0)
            common << QStringLiteral("--no-sandbox");
        const QString url = QStringLiteral("file://") + page;
        // The dump is the document as it stands after loading, so it includes what the page's
        // scripts did to it, unlike the file read above.
        const Result dom = run(QString::fromLatin1(chromium),
            common + QStringList({QStringLiteral("--dump-dom"), url}));
        QCOMPARE(dom.code, 0);
        const QRegularExpressionMatch body
            = QRegularExpression(QStringLiteral("<body([^>]*)>")).match(dom.out);
        QVERIFY2(body.hasMatch(), qPrintable(dom.out.left(500)));
        const QString attributes = body.captured(1);
        QVERIFY2(attributes.contains(QLatin1String("data-ready=\"1\"")), qPrintable(attributes));
        QVERIFY2(!attributes.contains(QLatin1String("data-errors")), qPrintable(attributes));
        // Four pages with an input and an output picture each make 4 * 2 = 8.
        QVERIFY(attributes.contains(QLatin1String("data-pictures=\"8\"")));
        // 61 objects on the output side, those plus the two lost on the input.
        QVERIFY2(
            attributes.contains(QLatin1String("data-objects=\"124\"")), qPrintable(attributes));

        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        // The window size is fixed because the pixel limits below depend on it: a larger or
        // smaller window would scale or cut what is drawn.
        const Result screenshot = run(QString::fromLatin1(chromium),
            common
                + QStringList({QStringLiteral("--window-size=1400,1000"),
                    QStringLiteral("--screenshot=") + shot, url}));
        QCOMPARE(screenshot.code, 0);
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // The two pictures of page 1 sit below the header: count what is
        // drawn there in the colours of the 110 kV bus and the red outlines.
        int blue = 0;
        int red = 0;
        for (int y = 100; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each comparison yields 0 or 1 and is added as such. Ranges are used because
                // smoothed edges blend the colours. A white pixel counts for neither: its red of
                // 255 is not below 60, nor is its green.
                blue += c.blue() > 150 && c.red() < 60 && c.green() < 140;
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        }
        QVERIFY2(blue > 1000, qPrintable(QString::number(blue)));
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
        // The bus of page 1 is drawn on both sides.
        int blueLeft = 0;
        for (int y = 100; y < image.height(); ++y) {
            for (int x = 0; x < image.width() / 2; ++x) {
                const QColor c = image.pixelColor(x, y);
                blueLeft += c.blue() > 150 && c.red() < 60 && c.green() < 140;
            }
        }
        // Each half must hold between a quarter and three quarters of the blue. With 4000 blue
        // pixels the left half needs 1001 to 2999, so a bus drawn on one side only, giving 0 or
        // 4000, fails.
        QVERIFY(blueLeft > blue / 4 && blueLeft < blue * 3 / 4);
    }
};

// The main function creates a QCoreApplication without a GUI, which is enough for QImage and for
// the application path used in initTestCase().
QTEST_GUILESS_MAIN(tst_RenderCommand)
#include "tst_RenderCommand.moc"
