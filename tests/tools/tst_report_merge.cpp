// "modus2sivra report merge": the reports of the shards of an archive join
// into the report one batch over the whole archive writes: the same files
// with their results, statuses and losses, the same totals and unknown
// types; wrong inputs are refused.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ModusTest::ProgramResult;

// Two known objects of type 7, one of the unknown type 9999.
const char lossy[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="A" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/><SDE sTag="2"/></Type>
  <Type typ="9999"><SDE sTag="3"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// Two objects of 9999 and one of 8888, both unknown.
const char unknownOnly[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="B" sSize="100 100"><SDEObjects>
  <Type typ="9999"><SDE sTag="3"/><SDE sTag="4"/></Type>
  <Type typ="8888"><SDE sTag="5"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// The one object is of type 7, so the two files made from this text add objects to the merged
// totals but no loss.
const char clean[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="C" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// Text that does not parse gives a null document and so an empty object. Lookups in it then yield
// empty strings, zeros and empty arrays instead of stopping the test, so callers check for content
// or exact figures as well as equality.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(ModusTest::readFile(path)).object();
}

// What the two reports must agree on for each file.
QMap<QString, QString> filesOf(const QJsonObject &report)
{
    // Keyed by input path and kept sorted, so two reports compare equal even when their files
    // stand in a different order, as they may after a merge.
    QMap<QString, QString> files;
    for (const QJsonValue &value : report.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QJsonObject loss = file.value(QStringLiteral("loss")).toObject();
        // The six texts go into one arg call, which fills all places in one pass; a percent sign
        // inside a reason is therefore not taken for another place. A field the report leaves out
        // becomes an empty string, {} or [], so a field present in only one of the reports shows
        // as a difference unless it is empty there.
        files.insert(file.value(QStringLiteral("input")).toString(),
            QStringLiteral("%1|%2|%3|%4|%5|%6")
                .arg(file.value(QStringLiteral("result")).toString(),
                    file.value(QStringLiteral("status")).toString(),
                    QString::fromUtf8(QJsonDocument(loss).toJson(QJsonDocument::Compact)),
                    QString::fromUtf8(QJsonDocument(file.value(QStringLiteral("counts")).toObject())
                                          .toJson(QJsonDocument::Compact)),
                    QString::fromUtf8(
                        QJsonDocument(file.value(QStringLiteral("unknownTypes")).toArray())
                            .toJson(QJsonDocument::Compact)),
                    file.value(QStringLiteral("reason")).toString()));
    }
    return files;
}

} // namespace

// The tests share the reports that initTestCase makes once: whole.json from the full archive,
// shard-1.json and shard-2.json from its two halves. No test may change these, since the tests
// after it read them again.
class tst_report_merge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mergedShardsAreTheWholeBatch();
    void htmlNameGetsThePage();
    void wrongInputs_data();
    void wrongInputs();

private:
    Result run(const QStringList &arguments) const
    {
        return ModusTest::runProgram(
            QStringLiteral(MODUS2SIVRA_CLI), arguments, QByteArray(), 60000);
    }
    // Only joins the text to the folder's path, so it also works for a name followed by a message,
    // which wrongInputs relies on.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Runs the batch of the archive (one shard of it, or all) with a report.
    bool runBatch(const QString &name, const QString &shard);

    // Holds the archive, the batch outputs and the reports, and is deleted with the test object.
    QTemporaryDir dir;
};

void tst_report_merge::initTestCase()
{
    QVERIFY(dir.isValid());
    // Seven files, two of them in a subfolder. Four hold unknown types (a, b, sub/d and sub/e),
    // two are clean, and broken.xml never closes its root element. The figures 7, 4 and 1 in the
    // tests below come from this list and must change with it.
    const QList<QPair<QString, QByteArray>> files = {{QStringLiteral("a.xml"), lossy},
        {QStringLiteral("b.xml"), unknownOnly}, {QStringLiteral("c.xml"), clean},
        {QStringLiteral("sub/d.xml"), lossy}, {QStringLiteral("sub/e.xml"), unknownOnly},
        {QStringLiteral("f.xml"), clean}, {QStringLiteral("broken.xml"), "<SDEDocument>"}};
    for (const auto &file : files) {
        const QString target = path(QStringLiteral("archive/") + file.first);
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QVERIFY(ModusTest::writeFile(target, file.second));
    }
    // The batches run after the whole archive is written, so that all three see the same files.
    // Their output folders lie beside the archive, not in it, and so do not become input of the
    // next batch.
    QVERIFY(runBatch(QStringLiteral("whole"), QString()));
    QVERIFY(runBatch(QStringLiteral("shard-1"), QStringLiteral("1/2")));
    QVERIFY(runBatch(QStringLiteral("shard-2"), QStringLiteral("2/2")));
}

bool tst_report_merge::runBatch(const QString &name, const QString &shard)
{
    // The report takes the name of the output folder: "shard-1" gives the folder shard-1 and the
    // report shard-1.json.
    QStringList arguments {QStringLiteral("batch"), path(QStringLiteral("archive")),
        QStringLiteral("-d"), path(name), QStringLiteral("--report"), path(name + ".json")};
    // An empty shard leaves the option out, which makes the batch take the whole archive.
    if (!shard.isEmpty())
        arguments << QStringLiteral("--shard") << shard;
    const Result result = run(arguments);
    // The broken file fails its batch.
    return result.exitCode == 0 || result.exitCode == 1;
}

void tst_report_merge::mergedShardsAreTheWholeBatch()
{
    // Both reports are checked for files first, because a split with everything in one shard would
    // let a merge that ignores the other report pass.
    const QJsonObject first = readJson(path(QStringLiteral("shard-1.json")));
    const QJsonObject second = readJson(path(QStringLiteral("shard-2.json")));
    // Each shard has files, or the merge would show nothing.
    QVERIFY(!first.value(QStringLiteral("files")).toArray().isEmpty());
    QVERIFY(!second.value(QStringLiteral("files")).toArray().isEmpty());

    const QString merged = path(QStringLiteral("all.json"));
    // The reports in either order give the same report.
    for (const QStringList &order : {QStringList {"shard-1.json", "shard-2.json"},
             QStringList {"shard-2.json", "shard-1.json"}}) {
        // The second round writes over the all.json of the first. That is allowed because all.json
        // is not among the reports being merged.
        const Result result = run({QStringLiteral("report"), QStringLiteral("merge"),
            path(order.at(0)), path(order.at(1)), QStringLiteral("--report"), merged});
        QCOMPARE(result.exitCode, 0);
        // The page is named after the JSON report with its ending changed, all.json giving
        // all.html, and the line counts the files of both shards together.
        QCOMPARE(result.out,
            QStringLiteral("7 files from 2 reports \u2192 %1, %2\n")
                .arg(merged, path(QStringLiteral("all.html"))));

        const QJsonObject whole = readJson(path(QStringLiteral("whole.json")));
        const QJsonObject all = readJson(merged);
        QCOMPARE(all.value(QStringLiteral("tool")).toString(), QStringLiteral("modus2sivra batch"));
        // Compares the fields chosen in filesOf rather than the whole objects, so other fields of
        // a file may differ between the runs.
        QCOMPARE(filesOf(all), filesOf(whole));
        QCOMPARE(all.value(QStringLiteral("totals")).toObject(),
            whole.value(QStringLiteral("totals")).toObject());
        QCOMPARE(all.value(QStringLiteral("unknownTypes")).toArray(),
            whole.value(QStringLiteral("unknownTypes")).toArray());
        // Both lossy files and the failed one are among the totals merged.
        const QJsonObject totals = all.value(QStringLiteral("totals")).toObject();
        // Fixed numbers, so that two equally wrong totals cannot pass the comparison above: a, b,
        // sub/d and sub/e have losses, and broken.xml failed.
        QCOMPARE(totals.value(QStringLiteral("withLosses")).toInt(), 4);
        QCOMPARE(totals.value(QStringLiteral("failed")).toInt(), 1);
        // The shards' catalogue, named once.
        QCOMPARE(all.value(QStringLiteral("catalogue")).toString(), QStringLiteral("built-in"));
    }
    const QByteArray page = ModusTest::readFile(path(QStringLiteral("all.html")));
    QVERIFY(page.contains("modus2sivra batch report"));
    QVERIFY(page.contains("sub/d.xml"));
    QVERIFY(page.contains("9999"));
}

void tst_report_merge::htmlNameGetsThePage()
{
    // The name given ends in .html, so the page goes there and the JSON report goes beside it as
    // named.json, the reverse of the naming in the test above.
    const QString page = path(QStringLiteral("named.html"));
    const Result result = run({QStringLiteral("report"), QStringLiteral("merge"),
        QStringLiteral("-q"), path(QStringLiteral("shard-1.json")),
        path(QStringLiteral("shard-2.json")), QStringLiteral("--report"), page});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QString());
    QVERIFY(ModusTest::readFile(page).startsWith("<!DOCTYPE html>"));
    QCOMPARE(readJson(path(QStringLiteral("named.json")))
                 .value(QStringLiteral("files"))
                 .toArray()
                 .size(),
        7);
}

void tst_report_merge::wrongInputs_data()
{
    // In the arguments and the message a dot marks a file name, which wrongInputs turns into a
    // full path. A new row must keep dots out of plain words and options.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Exit code 1 stands for input that is refused, 64 for a command line that is wrong in itself.
    // Where a message ends in a colon and a space, only the start of the line is fixed and the
    // rest may be reworded.
    QTest::newRow("one report twice") << QStringList {"merge", "shard-1.json", "shard-1.json",
        "--report", "out.json"} << 1 << "shard-1.json: ";
    QTest::newRow("not a batch report") << QStringList {"merge", "other.json", "--report",
        "out.json"} << 1 << "other.json: not a batch report";
    QTest::newRow("not JSON") << QStringList {"merge", "archive/c.xml", "--report", "out.json"} << 1
                              << "archive/c.xml: not JSON";
    QTest::newRow("missing report") << QStringList {"merge", "none.json", "--report", "out.json"}
                                    << 1 << "none.json: cannot be read";
    QTest::newRow("no --report") << QStringList {"merge", "shard-1.json"} << 64 << "report merge: ";
    QTest::newRow("no report to merge")
        << QStringList {"merge", "--report", "out.json"} << 64 << "report merge: ";
    QTest::newRow("not merge") << QStringList {"join", "shard-1.json"} << 64 << "report: ";
    QTest::newRow("nothing") << QStringList {} << 64 << "report: ";
    // The output is also the second input here, so the check on out.json says nothing for this
    // row; the comparison of shard-2.json before and after covers it.
    QTest::newRow("replaces a shard's report")
        << QStringList {"merge", "shard-1.json", "shard-2.json", "--report", "shard-2.json"} << 64
        << "shard-2.json: the report would overwrite";
}

// One line on standard error; nothing written.
void tst_report_merge::wrongInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Well-formed JSON whose tool is not the batch, so the file gets past the parser and is
    // refused for what it holds.
    QVERIFY(ModusTest::writeFile(path(QStringLiteral("other.json")), "{\"tool\": \"other\"}"));
    // A leftover from an earlier row would otherwise look like output of this run.
    QFile::remove(path(QStringLiteral("out.json")));
    const QByteArray shard = ModusTest::readFile(path(QStringLiteral("shard-2.json")));
    QStringList full {QStringLiteral("report")};
    for (const QString &argument : arguments)
        full << (argument.contains(QLatin1Char('.')) ? path(argument) : argument);
    const Result result = run(full);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    // "none.json: cannot be read" gets the folder put before it, while "report merge: " has no dot
    // and stays as it is.
    const QString expected = message.contains(QLatin1Char('.')) ? path(message) : message;
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: ") + expected), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out.json"))));
    QCOMPARE(ModusTest::readFile(path(QStringLiteral("shard-2.json"))), shard);
}

// The tests need no window system, so a main without a GUI application is enough. The moc file is
// included below because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(tst_report_merge)
#include "tst_report_merge.moc"
