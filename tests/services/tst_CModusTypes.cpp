#include "CModusTypes.h"

#include <QtTest>

// The indexes whose rules differ from their neighbours', each with every
// predicate: a row fails as soon as one rule moves to another index.
class tst_CModusTypes : public QObject
{
    Q_OBJECT

private slots:
    void predicates_data();
    void predicates();
    void kinds_data();
    void kinds();
};

void tst_CModusTypes::predicates_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("composite");
    QTest::addColumn<bool>("frameComposite");
    QTest::addColumn<bool>("substation");
    QTest::addColumn<bool>("container");
    QTest::addColumn<bool>("nodeLine");
    QTest::addColumn<bool>("terminalLine");
    QTest::addColumn<bool>("styleTags");
    QTest::addColumn<bool>("styleView");
    QTest::addColumn<bool>("caption");

    // index, composite, frame composite, substation, container, node line,
    // terminal line, style tags, style view, caption counts
    QTest::newRow("20") << 20 << true << true << false << false << false << false << false << true
                        << true;
    QTest::newRow("21") << 21 << false << false << false << false << true << true << true << false
                        << false;
    QTest::newRow("24") << 24 << false << false << false << false << false << false << true << false
                        << false;
    QTest::newRow("28") << 28 << false << false << false << false << true << false << true << true
                        << false;
    QTest::newRow("64") << 64 << false << false << false << false << false << false << false << true
                        << true;
    QTest::newRow("65 read, not framed")
        << 65 << true << false << false << false << false << false << false << true << false;
    QTest::newRow("66") << 66 << true << true << false << false << false << false << false << true
                        << false;
    QTest::newRow("72") << 72 << true << true << false << false << false << false << false << true
                        << false;
    QTest::newRow("73") << 73 << false << false << false << false << false << false << false << true
                        << true;
    QTest::newRow("74") << 74 << false << false << true << false << false << false << false << true
                        << false;
    QTest::newRow("84") << 84 << true << true << false << false << false << false << false << true
                        << false;
    QTest::newRow("310") << 310 << false << false << false << true << false << false << false
                         << true << true;
    QTest::newRow("323") << 323 << false << false << false << true << false << false << false
                         << true << true;
    QTest::newRow("336") << 336 << false << false << false << false << false << true << false
                         << true << true;
    QTest::newRow("negative") << -1 << false << false << false << false << false << false << false
                              << true << true;
    QTest::newRow("beyond table") << 100000 << false << false << false << false << false << false
                                  << false << true << true;
}

void tst_CModusTypes::predicates()
{
    QFETCH(int, index);
    QFETCH(bool, composite);
    QFETCH(bool, frameComposite);
    QFETCH(bool, substation);
    QFETCH(bool, container);
    QFETCH(bool, nodeLine);
    QFETCH(bool, terminalLine);
    QFETCH(bool, styleTags);
    QFETCH(bool, styleView);
    QFETCH(bool, caption);

    QCOMPARE(CModusTypes::isComposite(index), composite);
    QCOMPARE(CModusTypes::isFrameComposite(index), frameComposite);
    QCOMPARE(CModusTypes::isSubstationComposite(index), substation);
    QCOMPARE(CModusTypes::isContainer(index), container);
    QCOMPARE(CModusTypes::isNodeLine(index), nodeLine);
    QCOMPARE(CModusTypes::isLineWithTerminals(index), terminalLine);
    QCOMPARE(CModusTypes::writesLineStyleTags(index), styleTags);
    QCOMPARE(CModusTypes::writesLineStyleView(index), styleView);
    QCOMPARE(CModusTypes::captionExtendsPage(index), caption);
}

void tst_CModusTypes::kinds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");

    QTest::newRow("6 transformer") << 6 << int(CModusTypes::Kind::Transformer);
    QTest::newRow("10 connector") << 10 << int(CModusTypes::Kind::Connector);
    QTest::newRow("11 picture") << 11 << int(CModusTypes::Kind::Picture);
    QTest::newRow("22 line") << 22 << int(CModusTypes::Kind::Line);
    QTest::newRow("24 bus") << 24 << int(CModusTypes::Kind::Bus);
    QTest::newRow("28 object link") << 28 << int(CModusTypes::Kind::ObjectLink);
    QTest::newRow("55 transformer") << 55 << int(CModusTypes::Kind::Transformer);
    QTest::newRow("81 substation") << 81 << int(CModusTypes::Kind::SubstationComposite);
    QTest::newRow("323 container") << 323 << int(CModusTypes::Kind::Container);
    QTest::newRow("5 other") << 5 << int(CModusTypes::Kind::Other);
}

void tst_CModusTypes::kinds()
{
    QFETCH(int, index);
    QFETCH(int, kind);
    QCOMPARE(int(CModusTypes::kindOf(index)), kind);
}

QTEST_GUILESS_MAIN(tst_CModusTypes)
#include "tst_CModusTypes.moc"
