/*
 * Feeds small XML documents to CConvertDetailLevels and checks both the records it keeps and the
 * XML it writes back. The data rows supply input text, fill() reads it, and written() flattens the
 * serialized result into strings that can be compared in one step. Each test builds its own table,
 * so no state passes from one test to the next.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertDetailLevels.h"

#include <QtTest>

namespace {

// Serializes into a section element that is never appended to the document, since only its
// children matter here. Each child becomes one "tag:attributes" string in output order, so a
// single list comparison covers the number, order and content of the elements.
QStringList written(CConvertDetailLevels &levels)
{
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("DetailLevels"));
    levels.serialize(out, section);
    QStringList result;
    for (CXmlElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        result << e.tagName() + QLatin1Char(':') + ModusTest::attributesOf(e);
    return result;
}

} // namespace

class tst_CConvertDetailLevels : public QObject
{
    Q_OBJECT

private slots:
    void level_data();
    void level();
    void levelsInDocumentOrder();
    void onlyDirectlyUnderDocumentElement_data();
    void onlyDirectlyUnderDocumentElement();
    void refillAndClear();
};

void tst_CConvertDetailLevels::level_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all attributes")
        << "name=\"Far\" value=\"1\" comment=\"c\" scale=\"0.5\" visible=\"1\""
        << "name=Far;value=1;comment=c;scale=0.5;visible=1";
    QTest::newRow("visible 0") << "name=\"A\" value=\"2\" visible=\"0\""
                               << "name=A;value=2;visible=0";
    QTest::newRow("visible absent") << "name=\"A\" value=\"2\""
                                    << "name=A;value=2;visible=1";
    // An empty visible behaves like a missing one and gives 1, while text that is no number gives
    // 0 and the number 2 is written as 1.
    QTest::newRow("visible empty") << "name=\"A\" value=\"2\" visible=\"\""
                                   << "name=A;value=2;visible=1";
    QTest::newRow("visible not a number") << "name=\"A\" visible=\"yes\""
                                          << "name=A;value=;visible=0";
    QTest::newRow("visible 2") << "name=\"A\" visible=\"2\""
                               << "name=A;value=;visible=1";
    QTest::newRow("empty comment and scale left out")
        << "name=\"A\" value=\"3\" comment=\"\" scale=\"\""
        << "name=A;value=3;visible=1";
    // Unlike comment and scale, name and value are written even when empty, so a bare Level still
    // yields both attributes and the default visible=1.
    QTest::newRow("name and value always") << ""
                                           << "name=;value=;visible=1";
    QTest::newRow("texts unchanged") << "name=\" x \" value=\"1.50\" scale=\"001\""
                                     << "name= x ;value=1.50;scale=001;visible=1";
}

void tst_CConvertDetailLevels::level()
{
    QFETCH(QString, attributes);
    QFETCH(QString, expected);

    CConvertDetailLevels levels;
    levels.fill(ModusTest::parsed(
        QStringLiteral("<SDEDocument><DetailLevels><Level %1/></DetailLevels></SDEDocument>")
            .arg(attributes)));
    QCOMPARE(levels.count, 1);
    QCOMPARE(
        written(levels), QStringList {QStringLiteral("Level:") + ModusTest::sortedPairs(expected)});
}

void tst_CConvertDetailLevels::levelsInDocumentOrder()
{
    CConvertDetailLevels levels;
    // The Other element is skipped without ending the scan, and the second DetailLevels table adds
    // nothing, so the count is 2 and not 3.
    levels.fill(ModusTest::parsed(
        QStringLiteral("<SDEDocument><DetailLevels>"
                       "<Level name=\"1\"/><Other name=\"x\"/><Level name=\"2\"/>"
                       "</DetailLevels><DetailLevels><Level name=\"3\"/></DetailLevels>"
                       "</SDEDocument>")));
    QCOMPARE(levels.count, 2);
    QCOMPARE(levels.detailLevels.at(0)->name, QStringLiteral("1"));
    QCOMPARE(levels.detailLevels.at(1)->name, QStringLiteral("2"));
    QCOMPARE(written(levels).size(), 2);
}

void tst_CConvertDetailLevels::onlyDirectlyUnderDocumentElement_data()
{
    QTest::addColumn<QString>("xml");

    // The table must be a direct child of the document element; one nested in Styles is not found.
    QTest::newRow("inside Styles") << "<SDEDocument><Styles><DetailLevels><Level name=\"a\"/>"
                                      "</DetailLevels></Styles></SDEDocument>";
    QTest::newRow("no table") << "<SDEDocument/>";
    QTest::newRow("empty document") << "";
}

void tst_CConvertDetailLevels::onlyDirectlyUnderDocumentElement()
{
    QFETCH(QString, xml);

    CConvertDetailLevels levels;
    levels.fill(ModusTest::parsed(xml));
    QCOMPARE(levels.count, 0);
    QVERIFY(written(levels).isEmpty());
}

void tst_CConvertDetailLevels::refillAndClear()
{
    const CXmlDocument &doc = ModusTest::parsed(QStringLiteral(
        "<SDEDocument><DetailLevels><Level name=\"a\"/></DetailLevels></SDEDocument>"));
    CConvertDetailLevels levels;
    levels.fill(doc);
    // A second fill replaces the earlier records instead of adding to them; otherwise the count
    // would be 2.
    levels.fill(doc);
    QCOMPARE(levels.count, 1);
    QCOMPARE(levels.detailLevels.size(), 1);
    levels.clear();
    levels.clear();
    QCOMPARE(levels.count, 0);
    QVERIFY(levels.detailLevels.isEmpty());
}

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CConvertDetailLevels)
#include "tst_CConvertDetailLevels.moc"
