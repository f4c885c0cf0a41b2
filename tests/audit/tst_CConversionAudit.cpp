#include "CConversionAudit.h"
#include "CSchModusConverter.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_CConversionAudit : public QObject
{
    Q_OBJECT

private slots:
    void invariantHoldsOnEveryExample_data();
    void invariantHoldsOnEveryExample();

private:
    static QString describePending(const CConversionAudit &audit);
    static int sdeElementCount(const QString &path);
};

int tst_CConversionAudit::sdeElementCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDomDocument document;
    if (!document.setContent(&file))
        return -1;
    return document.elementsByTagName(QStringLiteral("SDE")).count();
}

QString tst_CConversionAudit::describePending(const CConversionAudit &audit)
{
    QStringList lines;
    for (const Audit_Entry_struct &e : audit.entries()) {
        if (e.outcome == AuditOutcome::Pending)
            lines << QStringLiteral("page %1 type %2 tag %3 line %4")
                         .arg(e.page)
                         .arg(e.typeIndex)
                         .arg(e.tag)
                         .arg(e.line);
    }
    return lines.join(QLatin1String("; "));
}

void tst_CConversionAudit::invariantHoldsOnEveryExample_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("bindTerminals");
    const QStringList names = QDir(QStringLiteral(EXAMPLES_DIR))
                                  .entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = QStringLiteral(EXAMPLES_DIR "/") + name;
        QTest::newRow(qPrintable(name)) << path << false;
        QTest::newRow(qPrintable(name + QStringLiteral(" bound"))) << path << true;
    }
}

void tst_CConversionAudit::invariantHoldsOnEveryExample()
{
    QFETCH(QString, input);
    QFETCH(bool, bindTerminals);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CSchModusConverter converter;
    converter.bindTerminals = bindTerminals;
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("out.xml"))));
    const CConversionAudit &audit = *converter.audit;
    QString problem;
    QVERIFY2(audit.checkInvariant(&problem), qPrintable(problem + describePending(audit)));
    // Every "SDE" element of the input has exactly one entry.
    QCOMPARE(audit.totals().input, sdeElementCount(input));
}

QTEST_GUILESS_MAIN(tst_CConversionAudit)
#include "tst_CConversionAudit.moc"
