// "modus2sivra batch --shard K/N": the shards of an archive take disjoint
// shares of its files that together are the whole archive, each share the
// same whatever the order the inputs are given in; wrong values are wrong
// usage.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ModusTest::ProgramResult;

const char scheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="P" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// The archive's files below its two top folders.
const QStringList archiveFiles = {QStringLiteral("p/a.xml"), QStringLiteral("p/b.xml"),
    QStringLiteral("p/c.xml"), QStringLiteral("p/deep/a.xml"), QStringLiteral("p/deep/d.xml"),
    QStringLiteral("p/deep/er/e.xml"), QStringLiteral("q/m.xml"), QStringLiteral("q/f.xml"),
    QStringLiteral("q/g.xml"), QStringLiteral("q/h.xml"), QStringLiteral("q/x/i.xml"),
    QStringLiteral("q/x/j.xml"), QStringLiteral("q/x/k.xml"), QStringLiteral("q/x/y/l.xml")};

} // namespace

class tst_shard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sharesAreDisjointAndComplete_data();
    void sharesAreDisjointAndComplete();
    void shareDoesNotDependOnInputOrder();
    void wrongValues_data();
    void wrongValues();

private:
    Result batch(const QStringList &arguments) const
    {
        return ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI),
            QStringList {QStringLiteral("batch")} + arguments, QByteArray(), 60000);
    }
    // The inputs of the batch of one shard, from its report.
    QStringList inputsOfShard(const QString &shard, const QStringList &inputs, const QString &name);

    QTemporaryDir dir;
};

void tst_shard::initTestCase()
{
    QVERIFY(dir.isValid());
    for (const QString &file : archiveFiles) {
        const QString path = dir.filePath(QStringLiteral("archive/") + file);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(ModusTest::writeFile(path, scheme));
    }
}

QStringList tst_shard::inputsOfShard(
    const QString &shard, const QStringList &inputs, const QString &name)
{
    const QString report = dir.filePath(name + QStringLiteral(".json"));
    const Result result
        = batch(QStringList {QStringLiteral("-d"), dir.filePath(name), QStringLiteral("-j"),
                    QStringLiteral("2"), QStringLiteral("--report"), report,
                    QStringLiteral("--shard"), shard}
            + inputs);
    if (result.exitCode != 0) {
        qWarning("%s", qPrintable(result.err));
        return {QStringLiteral("<failed>")};
    }
    const QJsonObject root = QJsonDocument::fromJson(ModusTest::readFile(report)).object();
    QStringList files;
    for (const QJsonValue &file : root.value(QStringLiteral("files")).toArray())
        files << file.toObject().value(QStringLiteral("input")).toString();
    return files;
}

void tst_shard::sharesAreDisjointAndComplete_data()
{
    QTest::addColumn<int>("count");

    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("5") << 5;
}

void tst_shard::sharesAreDisjointAndComplete()
{
    QFETCH(int, count);

    const QStringList inputs {
        dir.filePath(QStringLiteral("archive/p")), dir.filePath(QStringLiteral("archive/q"))};
    QSet<QString> all;
    int taken = 0;
    int nonEmpty = 0;
    for (int k = 1; k <= count; ++k) {
        const QStringList files = inputsOfShard(QStringLiteral("%1/%2").arg(k).arg(count), inputs,
            QStringLiteral("disjoint-%1-%2").arg(k).arg(count));
        taken += files.size();
        nonEmpty += files.isEmpty() ? 0 : 1;
        all.unite(QSet<QString>(files.cbegin(), files.cend()));
    }
    QSet<QString> expected;
    for (const QString &file : archiveFiles)
        expected.insert(QDir::cleanPath(dir.filePath(QStringLiteral("archive/") + file)));
    QCOMPARE(all, expected);
    // No file in two shares.
    QCOMPARE(taken, archiveFiles.size());
    // The files are spread: with fourteen files no share of two or three is empty.
    if (count <= 3)
        QCOMPARE(nonEmpty, count);
}

// Given in the other order, the folders yield the same share: a file's
// share is chosen by its path below its folder, not by its place in the
// listing.
void tst_shard::shareDoesNotDependOnInputOrder()
{
    const QString p = dir.filePath(QStringLiteral("archive/p"));
    const QString q = dir.filePath(QStringLiteral("archive/q"));
    for (int k = 1; k <= 3; ++k) {
        const QString shard = QStringLiteral("%1/3").arg(k);
        QStringList forward = inputsOfShard(shard, {p, q}, QStringLiteral("forward-%1").arg(k));
        QStringList backward = inputsOfShard(shard, {q, p}, QStringLiteral("backward-%1").arg(k));
        forward.sort();
        backward.sort();
        QCOMPARE(backward, forward);
    }
}

void tst_shard::wrongValues_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("K above N") << "3/2";
    QTest::newRow("0/0") << "0/0";
    QTest::newRow("K of 0") << "0/3";
    QTest::newRow("letters") << "a/b";
    QTest::newRow("no N") << "1/";
    QTest::newRow("one number") << "2";
    QTest::newRow("three parts") << "1/2/3";
    QTest::newRow("negative") << "-1/2";
    QTest::newRow("empty") << "";
}

void tst_shard::wrongValues()
{
    QFETCH(QString, value);

    const QString output = dir.filePath(QStringLiteral("wrong"));
    const Result result = batch({dir.filePath(QStringLiteral("archive")), QStringLiteral("-d"),
        output, QStringLiteral("--shard"), value});
    QCOMPARE(result.exitCode, 64);
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(
        result.err.startsWith(QStringLiteral("modus2sivra: --shard: ")), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(output));
}

QTEST_GUILESS_MAIN(tst_shard)
#include "tst_shard.moc"
