/*
 * Pins down the rules that CModusTypes attaches to a numeric type index. Four tables list indexes
 * with the expected answers: general predicates, the kind, the layout of composites, and the rules
 * of plain objects packed into a string of flags. The test slots only pass the index to functions
 * called without an object, so rows do not depend on one another. Neighbouring indexes, a negative
 * one and one past the end are included, so that a rule reaching too far shows up.
 */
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
    void composites_data();
    void composites();
    void objectRules_data();
    void objectRules();
};

void tst_CModusTypes::predicates_data()
{
    // Values are streamed in the order of the columns added here. Qt Test checks their types but
    // cannot notice two bools in the wrong order, so a new column must go to the same place in
    // each row.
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
    // 21 is a node line and a line with terminals at once. 28 is a node line without terminals and
    // 336 has terminals without being a node line, so neither predicate can be derived from the
    // other.
    QTest::newRow("21") << 21 << false << false << false << false << true << true << true << false
                        << false;
    // 24 gets the style tags although it is neither kind of line, which keeps
    // writesLineStyleTags() from being reduced to the line predicates.
    QTest::newRow("24") << 24 << false << false << false << false << false << false << true << false
                        << false;
    // 28 has both the style tags and the style view, while 21 and 24 have the tags alone. The two
    // answers are therefore not opposites.
    QTest::newRow("28") << 28 << false << false << false << false << true << false << true << true
                        << false;
    QTest::newRow("64") << 64 << false << false << false << false << false << false << false << true
                        << true;
    // 65 is the exception among the composites listed: isComposite() holds and isFrameComposite()
    // does not.
    QTest::newRow("65 read, not framed")
        << 65 << true << false << false << false << false << false << false << true << false;
    QTest::newRow("66") << 66 << true << true << false << false << false << false << false << true
                        << false;
    QTest::newRow("72") << 72 << true << true << false << false << false << false << false << true
                        << false;
    QTest::newRow("73") << 73 << false << false << false << false << false << false << false << true
                        << true;
    // A substation composite does not count as a composite: 74 answers true to
    // isSubstationComposite() and false to isComposite().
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
    // An index outside the table must not be used to read it. The answers are those of an ordinary
    // object: no special group, but the style view is written and the caption counts, as for 64
    // and 73.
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

    // The first mismatch ends the row, so a failure names one predicate and leaves those after it
    // unchecked until it is resolved.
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
    // The kind travels as an int, so the enum needs no metatype declaration to serve as a column.
    // A failure then shows numbers, and the row name tells which kind was meant.
    QTest::addColumn<int>("kind");

    // Some kinds cover indexes that lie apart, such as 6 and 55 for Transformer, so a kind cannot
    // be tested as one range.
    QTest::newRow("6 transformer") << 6 << int(CModusTypes::Kind::Transformer);
    QTest::newRow("10 connector") << 10 << int(CModusTypes::Kind::Connector);
    QTest::newRow("11 picture") << 11 << int(CModusTypes::Kind::Picture);
    QTest::newRow("22 line") << 22 << int(CModusTypes::Kind::Line);
    QTest::newRow("24 bus") << 24 << int(CModusTypes::Kind::Bus);
    QTest::newRow("28 object link") << 28 << int(CModusTypes::Kind::ObjectLink);
    QTest::newRow("55 transformer") << 55 << int(CModusTypes::Kind::Transformer);
    QTest::newRow("81 substation") << 81 << int(CModusTypes::Kind::SubstationComposite);
    QTest::newRow("323 container") << 323 << int(CModusTypes::Kind::Container);
    QTest::newRow("313 table") << 313 << int(CModusTypes::Kind::Table);
    QTest::newRow("12 picture") << 12 << int(CModusTypes::Kind::Picture);
    QTest::newRow("336 bus line") << 336 << int(CModusTypes::Kind::BusLine);
    // An index with no rule of its own falls to Other.
    QTest::newRow("5 other") << 5 << int(CModusTypes::Kind::Other);
}

void tst_CModusTypes::kinds()
{
    QFETCH(int, index);
    QFETCH(int, kind);
    QCOMPARE(int(CModusTypes::kindOf(index)), kind);
}

// Positions, frame shape and bay wiring of the composites, at the edges of
// each run of indexes.
void tst_CModusTypes::composites_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("positions");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("wiredInBay");

    // Short names keep the rows readable; the conversion to int matches the column type.
    const int none = int(CModusTypes::CompositeFrame::None);
    const int along = int(CModusTypes::CompositeFrame::AlongConnectors);
    const int column = int(CModusTypes::CompositeFrame::Column);
    QTest::newRow("19") << 19 << 0 << none << false;
    // 20 stands alone between 19 and 21, which have no positions, and it has a column frame
    // without being wired in a bay.
    QTest::newRow("20") << 20 << 15 << column << false;
    QTest::newRow("21") << 21 << 0 << none << false;
    QTest::newRow("64") << 64 << 0 << none << false;
    // 65 has a frame shape here, yet the predicates table expects isFrameComposite(65) to be
    // false. The shape and that predicate are separate rules.
    QTest::newRow("65") << 65 << 13 << along << false;
    QTest::newRow("66") << 66 << 10 << along << false;
    QTest::newRow("68") << 68 << 10 << along << false;
    // 69 to 71 share the column frame and the bay wiring but have 7, 6 and 3 positions. 72 keeps
    // the column frame, goes back to 10 positions and loses the wiring, so wiring does not follow
    // from the frame.
    QTest::newRow("69 wired in a bay") << 69 << 7 << column << true;
    QTest::newRow("70 wired in a bay") << 70 << 6 << column << true;
    QTest::newRow("71 wired in a bay") << 71 << 3 << column << true;
    QTest::newRow("72 not in a bay") << 72 << 10 << column << false;
    QTest::newRow("73") << 73 << 0 << none << false;
    // A substation composite has no positions, which agrees with isComposite() being false for it.
    QTest::newRow("74 substation") << 74 << 0 << none << false;
    QTest::newRow("84 wired in a bay") << 84 << 3 << column << true;
    QTest::newRow("negative") << -1 << 0 << none << false;
    QTest::newRow("beyond table") << 100000 << 0 << none << false;
}

void tst_CModusTypes::composites()
{
    QFETCH(int, index);
    QFETCH(int, positions);
    QFETCH(int, frame);
    QFETCH(bool, wiredInBay);

    QCOMPARE(CModusTypes::compositePositions(index), positions);
    QCOMPARE(int(CModusTypes::compositeFrame(index)), frame);
    QCOMPARE(CModusTypes::isWiredInBay(index), wiredInBay);
    // Every composite with positions is one the page reader makes.
    QCOMPARE(CModusTypes::isComposite(index), positions > 0);
}

// The rules of plain objects, written as a string of flags (one letter per
// predicate, "-" when it does not hold) so that one row shows them all:
// b bus line, p points as line, f border and fill, i indicator panel,
// r panel text from "colorRGB2", d device type, t trolley state,
// s subscriber, u substation tech, w switch position, m measurement,
// g picture, a table.
void tst_CModusTypes::objectRules_data()
{
    QTest::addColumn<int>("index");
    // The letters have fixed places, so 385 with "-----d-su----" has a device type, a subscriber
    // and a substation tech and fails the other ten rules.
    QTest::addColumn<QString>("rules");

    QTest::newRow("1 line") << 1 << "-p-----------";
    QTest::newRow("3 rectangle") << 3 << "--f----------";
    QTest::newRow("5 text") << 5 << "-------------";
    QTest::newRow("7 point") << 7 << "-----d-------";
    QTest::newRow("11 picture") << 11 << "-----------g-";
    QTest::newRow("13 breaker") << 13 << "-------------";
    QTest::newRow("21 bus line") << 21 << "b------------";
    QTest::newRow("22 air line") << 22 << "-------------";
    QTest::newRow("28 object link") << 28 << "-p-----------";
    QTest::newRow("43 trolley") << 43 << "------t------";
    QTest::newRow("44 position") << 44 << "---------w---";
    QTest::newRow("51 trolley") << 51 << "------t------";
    QTest::newRow("52") << 52 << "-------------";
    // 83 combines two rules, points written as a line as well as border and fill, so the flags do
    // not exclude each other.
    QTest::newRow("83 link arrow") << 83 << "-pf----------";
    QTest::newRow("88 panel") << 88 << "---i---------";
    QTest::newRow("103 panel") << 103 << "---i---------";
    QTest::newRow("118 control key") << 118 << "-----d-------";
    QTest::newRow("134 measurement") << 134 << "----------m--";
    QTest::newRow("135 measurement bar") << 135 << "----------m--";
    QTest::newRow("136") << 136 << "-------------";
    QTest::newRow("175 position") << 175 << "---------w---";
    // 302 and 303 are panels that take their text from "colorRGB2", while 88 and 103 are panels
    // without that rule; 304 right after them has no rule at all.
    QTest::newRow("302 panel, RGB2") << 302 << "---ir--------";
    QTest::newRow("303 panel, RGB2") << 303 << "---ir--------";
    QTest::newRow("304") << 304 << "-------------";
    QTest::newRow("313 table") << 313 << "------------a";
    QTest::newRow("319 frame") << 319 << "--f----------";
    QTest::newRow("335 static line") << 335 << "-p-----------";
    QTest::newRow("336 bus line") << 336 << "b------------";
    // 360 has a substation tech only, whereas 385 and 386 add a subscriber and a device type.
    QTest::newRow("360 substation") << 360 << "--------u----";
    QTest::newRow("385 package substation") << 385 << "-----d-su----";
    QTest::newRow("386 closed substation") << 386 << "-----d-su----";
    QTest::newRow("397 shunt reactor") << 397 << "-----d-------";
    QTest::newRow("398") << 398 << "-------------";
    QTest::newRow("negative") << -5 << "-------------";
    QTest::newRow("beyond table") << 400 << "-------------";
}

void tst_CModusTypes::objectRules()
{
    QFETCH(int, index);
    QFETCH(QString, rules);

    // The order must match the letters below one by one. A new predicate goes to the same place in
    // both and adds a character to each row of the table.
    const bool flags[] = {CModusTypes::isBusLine(index), CModusTypes::writesPointsAsLine(index),
        CModusTypes::writesBorderAndFill(index), CModusTypes::isIndicatorPanel(index),
        CModusTypes::readsPanelTextFromRgb2(index), CModusTypes::writesDeviceType(index),
        CModusTypes::hasTrolleyState(index), CModusTypes::hasSubscriber(index),
        CModusTypes::hasSubstationTech(index), CModusTypes::readsSwitchPosition(index),
        CModusTypes::isMeasurement(index), CModusTypes::isPicture(index),
        CModusTypes::isTable(index)};
    const QString letters = QStringLiteral("bpfirdtsuwmga");
    QString actual;
    // The loop is bounded by the letters and not by the array: a letter without a flag would read
    // past the array, and a flag without a letter would go unchecked.
    for (int i = 0; i < letters.size(); ++i)
        actual += flags[i] ? letters.at(i) : QLatin1Char('-');
    // Comparing whole strings shows all thirteen answers at once on failure, so a rule that moved
    // to another place can be read from the two texts.
    QCOMPARE(actual, rules);
}

// No window system is needed, as the tests only compare numbers, flags and short texts.
QTEST_GUILESS_MAIN(tst_CModusTypes)
#include "tst_CModusTypes.moc"
