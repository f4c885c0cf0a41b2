// The batch's HTML report as a browser shows it: generated from a small
// archive with clean files, a lossy and a broken one, loaded by a headless
// Chromium. The page records its own script errors and width on <body>, so
// the dumped DOM tells whether it loaded cleanly, fits 1280 px and shows the
// headline figures. Skipped where /usr/bin/chromium is not installed.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QFile>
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

    // Runs the browser on the page (with `fragment`, e.g. "#audit-1") and
    // returns its standard output; `extra` chooses what it produces.
    QByteArray runBrowser(const QStringList &extra, const QString &fragment = QString())
    {
        QStringList arguments = {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
            QStringLiteral("--window-size=1280,900")};
        // Chromium refuses to run as root inside its sandbox.
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        arguments << extra << QUrl::fromLocalFile(reportPage).toString() + fragment;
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

QTEST_GUILESS_MAIN(tst_report_browser)
#include "tst_report_browser.moc"
