// The batch's HTML report as a browser shows it: generated from a small
// archive with clean files, a lossy and a broken one, loaded by a headless
// Chromium. The page records its own script errors and width on <body>, so
// the dumped DOM tells whether it loaded cleanly, fits 1280 px and shows the
// headline figures. Skipped where /usr/bin/chromium is not installed.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

namespace {

const char browser[] = "/usr/bin/chromium";

const char cleanScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="C" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// Two objects of a type the catalogue does not know: both are lost. The
// tag of the second would end the page's data block if it were not escaped.
const char lossyScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="L" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
  <Type typ="9999"><SDE sTag="lost-1"/><SDE sTag="&lt;/script&gt;&lt;b&gt;"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

} // namespace

class tst_report_browser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString reportPage;
    QString loadedPage; // the DOM after the page's script ran
    QString previewFolder; // batch --preview over the examples
    QString previewReport; // its report's page

    // Runs the browser on the report (with `fragment`, e.g. "#audit-1") and
    // returns its standard output; `extra` chooses what it produces.
    QByteArray runBrowser(const QStringList &extra, const QString &fragment = QString())
    {
        return runBrowserOn(reportPage, extra, fragment);
    }

    QByteArray runBrowserOn(
        const QString &page, const QStringList &extra, const QString &fragment = QString())
    {
        QStringList arguments = {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
            QStringLiteral("--window-size=1280,900")};
        // Chromium refuses to run as root inside its sandbox.
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        arguments << extra << QUrl::fromLocalFile(page).toString() + fragment;
        QProcess process;
        process.start(QString::fromLatin1(browser), arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return QByteArray();
        }
        return process.readAllStandardOutput();
    }

    static QString bodyAttribute(const QString &dom, const QString &name)
    {
        const QRegularExpression body(QStringLiteral("<body([^>]*)>"));
        const QString attributes = body.match(dom).captured(1);
        const QRegularExpression attribute(
            QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
        const QRegularExpressionMatch match = attribute.match(attributes);
        return match.hasMatch() ? match.captured(1) : QStringLiteral("(absent)");
    }

    // A screenshot of `page`, kept in the build tree for people to look at
    // (CI keeps it), `size` as "WIDTH,HEIGHT".
    QImage screenshotOf(const QString &page, const QString &name, const QString &size)
    {
        const QString picture = QDir::current().filePath(name);
        QFile::remove(picture);
        runBrowserOn(page,
            {QStringLiteral("--window-size=") + size, QStringLiteral("--virtual-time-budget=10000"),
                QStringLiteral("--screenshot=") + picture});
        return QImage(picture);
    }

    // Pixels of `area` in the blue of the 110 kV bus (not the links' blue)
    // and in the red of the losses.
    static int busBluePixels(const QImage &image, const QRect &area)
    {
        return countPixels(image, area, [](const QColor &c) {
            return c.blue() > 150 && c.red() < 90 && c.green() > 60 && c.green() < 150;
        });
    }

    static int redPixels(const QImage &image, const QRect &area)
    {
        return countPixels(image, area,
            [](const QColor &c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; });
    }

    template<typename Test>
    static int countPixels(const QImage &image, const QRect &area, Test test)
    {
        int count = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
        return count;
    }

    static QString headlineFigure(const QString &dom, const QString &id)
    {
        const QRegularExpression figure(
            QStringLiteral("id=\"%1\">([^<]*)<").arg(QRegularExpression::escape(id)));
        return figure.match(dom).captured(1);
    }

private slots:
    void initTestCase();
    void pageLoadsAndShowsTheHeadline_data();
    void pageLoadsAndShowsTheHeadline();
    void lossyFileOpensItsAudit();
    void longTableIsFolded();
    void screenshot();
    void previewReportShowsThumbnails();
    void previewPageOfTheBatchIsDrawn();
};

void tst_report_browser::initTestCase()
{
    if (!QFile::exists(QString::fromLatin1(browser)))
        QSKIP("no /usr/bin/chromium: the report is not checked in a browser");
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(archive));
    // Eleven clean files: the files table is long enough to be folded.
    for (int i = 0; i < 11; ++i)
        QVERIFY(ModusTest::writeFile(
            archive + QStringLiteral("/a-clean-%1.xml").arg(i, 2, 10, QLatin1Char('0')),
            cleanScheme));
    QVERIFY(ModusTest::writeFile(archive + QStringLiteral("/b-lossy.xml"), lossyScheme));
    QVERIFY(
        ModusTest::writeFile(archive + QStringLiteral("/c-broken.xml"), "<SDEDocument><Pages>"));
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const ModusTest::ProgramResult result = ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI),
        {QStringLiteral("batch"), archive, QStringLiteral("-d"),
            dir.filePath(QStringLiteral("out")), QStringLiteral("--report"), report},
        QByteArray(), 120000);
    QCOMPARE(result.exitCode, 1); // the broken file
    reportPage = dir.filePath(QStringLiteral("report.html"));
    QVERIFY(QFile::exists(reportPage));
    loadedPage = QString::fromUtf8(runBrowser({QStringLiteral("--dump-dom")}));

    // The examples with their pictures; the report in a folder of its own,
    // so that its links to the pictures climb out of it.
    previewFolder = dir.filePath(QStringLiteral("previews"));
    previewReport = dir.filePath(QStringLiteral("reports/examples.html"));
    const ModusTest::ProgramResult previews = ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI),
        {QStringLiteral("batch"), QStringLiteral(EXAMPLES_DIR), QStringLiteral("-d"),
            dir.filePath(QStringLiteral("examples-out")), QStringLiteral("--preview"),
            previewFolder, QStringLiteral("--report"), previewReport, QStringLiteral("-j"),
            QStringLiteral("4")},
        QByteArray(), 120000);
    QVERIFY2(previews.exitCode == 0, qPrintable(previews.err));
}

void tst_report_browser::pageLoadsAndShowsTheHeadline_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("value");
    QTest::newRow("files") << "h-files" << 13;
    QTest::newRow("converted clean") << "h-clean" << 11;
    QTest::newRow("with losses") << "h-losses" << 1;
    QTest::newRow("failed") << "h-failed" << 1;
    QTest::newRow("objects lost") << "h-lost" << 2;
}

void tst_report_browser::pageLoadsAndShowsTheHeadline()
{
    QFETCH(QString, figure);
    QFETCH(int, value);

    const QString &dom = loadedPage;
    QVERIFY2(dom.contains(QStringLiteral("id=\"headline\"")), qPrintable(dom.left(2000)));
    // The script ran to its end without an error.
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-ready")), QStringLiteral("1"));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-errors")), QStringLiteral("(absent)"));
    bool ok = false;
    const int width = bodyAttribute(dom, QStringLiteral("data-width")).toInt(&ok);
    QVERIFY(ok);
    QVERIFY2(width <= 1280, qPrintable(QString::number(width)));
    QCOMPARE(headlineFigure(dom, figure), QString::number(value));
}

void tst_report_browser::lossyFileOpensItsAudit()
{
    // The lossy file is the twelfth of the report (input order).
    const QString dom = QString::fromUtf8(
        runBrowser({QStringLiteral("--dump-dom")}, QStringLiteral("#audit-11")));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-errors")), QStringLiteral("(absent)"));
    QVERIFY2(dom.contains(QStringLiteral("<section id=\"audit\">")), qPrintable(dom.left(4000)));
    const int start = dom.indexOf(QStringLiteral("<tbody id=\"audit-objects\">"));
    QVERIFY(start >= 0);
    const QString rows = dom.mid(start, dom.indexOf(QStringLiteral("</tbody>"), start) - start);
    QCOMPARE(rows.count(QStringLiteral("<tr>")), 2);
    QVERIFY2(rows.contains(QStringLiteral("<td>lost-1</td>")), qPrintable(rows));
    // The tag is shown as text, not taken for markup.
    QVERIFY2(rows.contains(QStringLiteral("<td>&lt;/script&gt;&lt;b&gt;</td>")), qPrintable(rows));
    QVERIFY2(rows.contains(QStringLiteral("<td>unknown-type</td>")), qPrintable(rows));
}

void tst_report_browser::longTableIsFolded()
{
    // The files table shows ten of its 13 rows and a button for the rest.
    const int start = loadedPage.indexOf(QStringLiteral("<table id=\"files\""));
    QVERIFY(start >= 0);
    const int end = loadedPage.indexOf(QStringLiteral("</table>"), start);
    const QString table = loadedPage.mid(start, end - start);
    QCOMPARE(table.count(QStringLiteral("<tr class=\"converted\">")), 10);
    QCOMPARE(table.count(QRegularExpression(QStringLiteral("<tr class=\"[a-z]+ extra\">"))), 3);
    QVERIFY2(loadedPage.mid(end).startsWith(QStringLiteral(
                 "</table><button class=\"more\" type=\"button\">Show all 13 rows</button>")),
        qPrintable(loadedPage.mid(end, 200)));
}

void tst_report_browser::screenshot()
{
    // Kept beside the test for people to look at (CI keeps the build tree).
    const QString picture = QDir::current().filePath(QStringLiteral("report-browser.png"));
    QFile::remove(picture);
    runBrowser({QStringLiteral("--screenshot=") + picture});
    QFile file(picture);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(picture));
    QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    QVERIFY(file.size() > 10000);
}

// The report of batch --preview over the examples: one thumbnail per scheme
// (the style file has none), each loaded from its relative path and drawn.
void tst_report_browser::previewReportShowsThumbnails()
{
    // Tall enough that no lazy thumbnail is left out of view.
    const QString dom = QString::fromUtf8(runBrowserOn(previewReport,
        {QStringLiteral("--dump-dom"), QStringLiteral("--window-size=1280,3000"),
            QStringLiteral("--virtual-time-budget=10000")}));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-ready")), QStringLiteral("1"));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-errors")), QStringLiteral("(absent)"));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-thumbnails")), QStringLiteral("4/4"));
    QVERIFY(bodyAttribute(dom, QStringLiteral("data-width")).toInt() <= 1280);

    const QImage image = screenshotOf(
        previewReport, QStringLiteral("batch-preview-report.png"), QStringLiteral("1280,3000"));
    QVERIFY(!image.isNull());
    // The thumbnails' column, left of the paths: the bus of the substation
    // and the red of the 10 kV yard are drawn in it.
    const QRect thumbnails(0, 0, 240, image.height());
    QVERIFY2(busBluePixels(image, thumbnails) > 200,
        qPrintable(QString::number(busBluePixels(image, thumbnails))));
    QVERIFY2(redPixels(image, thumbnails) > 50,
        qPrintable(QString::number(redPixels(image, thumbnails))));
}

// A side-by-side page the batch wrote: its script ran, every object of both
// pictures takes up room, and the screenshot shows the bus on both sides and
// the red outlines of the two objects lost on the input.
void tst_report_browser::previewPageOfTheBatchIsDrawn()
{
    const QString page = previewFolder + QStringLiteral("/substation-scheme.xml.preview.html");
    const QString dom = QString::fromUtf8(runBrowserOn(page, {QStringLiteral("--dump-dom")}));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-ready")), QStringLiteral("1"));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-errors")), QStringLiteral("(absent)"));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-pictures")), QStringLiteral("8"));
    // 61 objects on the output side, those and the two lost on the input.
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-objects")), QStringLiteral("124"));
    QCOMPARE(bodyAttribute(dom, QStringLiteral("data-drawn")), QStringLiteral("124"));

    const QImage image
        = screenshotOf(page, QStringLiteral("batch-preview-page.png"), QStringLiteral("1400,1000"));
    QVERIFY(!image.isNull());
    const int half = image.width() / 2;
    const QRect left(0, 100, half, image.height() - 100);
    const QRect right(half, 100, image.width() - half, image.height() - 100);
    QVERIFY2(
        busBluePixels(image, left) > 500, qPrintable(QString::number(busBluePixels(image, left))));
    QVERIFY2(busBluePixels(image, right) > 1000,
        qPrintable(QString::number(busBluePixels(image, right))));
    // The lost objects are outlined on the input only; the output side's
    // red is the text of one breaker.
    QVERIFY2(redPixels(image, left) > redPixels(image, right) + 100,
        qPrintable(
            QStringLiteral("%1 %2").arg(redPixels(image, left)).arg(redPixels(image, right))));
}

QTEST_GUILESS_MAIN(tst_report_browser)
#include "tst_report_browser.moc"
