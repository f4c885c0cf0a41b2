/*
 * Checks the collector that gathers types, object counts and errors while a batch of schemes is
 * converted. The expected order is addScheme(), then addType() and addError() for that scheme,
 * then endConvertScheme(), which computes its totals; fillUnknownTypes() comes after the last
 * scheme and gathers the unknown types across all of them. What is reported goes to the current
 * scheme, which the tests follow before the first scheme, after a scheme is closed and after
 * clear(). The tests read the results through getters that give null outside the range, and
 * through public counters that must agree with them. Each test builds its own collector, so no
 * state passes between tests.
 */
#include "CConvertDiagnostika.h"

#include <QtTest>

namespace {

// The fields start at -7, a value that is neither a count nor the -1 used for "none". A field
// still at -7 after the call was not written.
struct SchemeInfo
{
    int index = -7;
    int typeCount = -7;
    int knownTypeCount = -7;
    int objectCount = -7;
};

// Passes the four addresses and returns what came back. With a current scheme all four are filled
// in; without one they keep their -7.
SchemeInfo schemeInfo(CConvertDiagnostika &diagnostika)
{
    SchemeInfo info;
    diagnostika.setSchemeInfo(
        &info.index, &info.typeCount, &info.knownTypeCount, &info.objectCount);
    return info;
}

// Three schemes of a batch: "north" and "south" share the unknown index 999
// and the known index 12, "south" and "west" share the unknown index 500.
void fillBatch(CConvertDiagnostika &diagnostika)
{
    diagnostika.addScheme(QStringLiteral("north"), 1);
    diagnostika.addType(12, QStringLiteral("Breaker"), 3, true);
    // The caption differs from the one "south" gives for the same index, so the tests can tell
    // which of the two is kept.
    diagnostika.addType(999, QStringLiteral("first caption"), 4, false);
    diagnostika.endConvertScheme();

    diagnostika.addScheme(QStringLiteral("south"), 2);
    // The unknown 500 is reported before 12 and 999 on purpose of order: a list sorted by index
    // would put 12 first and fail schemesInCallOrder().
    diagnostika.addType(500, QStringLiteral("Five hundred"), 1, false);
    diagnostika.addType(12, QStringLiteral("Breaker"), 2, true);
    diagnostika.addType(999, QStringLiteral("second caption"), 6, false);
    diagnostika.endConvertScheme();

    diagnostika.addScheme(QStringLiteral("east"), 3);
    // This scheme has a known type only, so it must add nothing to the list of unknown types.
    diagnostika.addType(7, QStringLiteral("Point"), 9, true);
    diagnostika.endConvertScheme();

    diagnostika.addScheme(QStringLiteral("west"), 4);
    diagnostika.addType(500, QStringLiteral("Other caption"), 2, false);
    diagnostika.endConvertScheme();
}

} // namespace

class tst_CConvertDiagnostika : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void withoutScheme();
    void typeCountsAddUp();
    void typeIndexInCurrentScheme();
    void endConvertSchemeCounts();
    void setSchemeInfo();
    void schemeStaysCurrentAfterEnd();
    void schemesInCallOrder();
    void errors();
    void fillUnknownTypes();
    void fillUnknownTypesTwice();
    void outOfRange_data();
    void outOfRange();
    void clear();
};

// Before any scheme, positions read -1, counts read 0 and the getters give null even for index 0.
void tst_CConvertDiagnostika::initialState()
{
    CConvertDiagnostika diagnostika(nullptr);
    QCOMPARE(diagnostika.currentScheme, -1);
    QCOMPARE(diagnostika.schemeCount, 0);
    QCOMPARE(diagnostika.getNumberOfUnknownTypes(), 0);
    QCOMPARE(diagnostika.getNumberOfErrors(), 0);
    QVERIFY(!diagnostika.getSchemeByIndex(0));
    QVERIFY(!diagnostika.getUnknownTypeByIndex(0));
    QVERIFY(!diagnostika.getErrorByIndex(0));
    QCOMPARE(diagnostika.getTypeIndex(12), -1);
}

// Without a current scheme, types and the closing call are ignored without effect, while an error
// is still recorded. Errors can therefore be reported before the first addScheme().
void tst_CConvertDiagnostika::withoutScheme()
{
    CConvertDiagnostika diagnostika(nullptr);

    diagnostika.addType(12, QStringLiteral("Breaker"), 3, true);
    diagnostika.endConvertScheme();
    QCOMPARE(diagnostika.getTypeIndex(12), -1);
    QVERIFY(!diagnostika.getSchemeByIndex(0));

    const SchemeInfo info = schemeInfo(diagnostika);
    QCOMPARE(info.index, -7);
    QCOMPARE(info.typeCount, -7);
    QCOMPARE(info.knownTypeCount, -7);
    QCOMPARE(info.objectCount, -7);

    // The error is stored with an empty scheme name; its message, key and level are kept as given.
    diagnostika.addError(QStringLiteral("no scheme yet"), 17, 1);
    QCOMPARE(diagnostika.getNumberOfErrors(), 1);
    const Diagnostika_Errors_struct *error = diagnostika.getErrorByIndex(0);
    QVERIFY(error);
    QCOMPARE(error->message, QStringLiteral("no scheme yet"));
    QVERIFY(error->schemeName.isEmpty());
    QCOMPARE(error->key, 17);
    QCOMPARE(error->level, 1);

    // With no scheme there is nothing to go through, so the call is harmless and the list stays
    // empty.
    diagnostika.fillUnknownTypes();
    QCOMPARE(diagnostika.getNumberOfUnknownTypes(), 0);
}

void tst_CConvertDiagnostika::typeCountsAddUp()
{
    CConvertDiagnostika diagnostika(nullptr);
    diagnostika.addScheme(QStringLiteral("scheme"), 1);
    // Index 12 on page one with 3 objects and on page two with 2.
    diagnostika.addType(12, QStringLiteral("Breaker"), 3, true);
    // A second report of an index adds its count to the existing entry, 3 + 2 = 5. The caption and
    // the known flag of the first report stay, so "ignored" and false leave no trace.
    diagnostika.addType(12, QStringLiteral("ignored"), 2, false);

    const Diagnostika_Scheme_struct *scheme = diagnostika.getSchemeByIndex(0);
    QVERIFY(scheme);
    QCOMPARE(scheme->types.size(), 1);
    const Diagnostika_Type_struct *type = scheme->types.at(0);
    QCOMPARE(type->modusIndex, 12);
    QCOMPARE(type->count, 5);
    QCOMPARE(type->caption, QStringLiteral("Breaker"));
    QCOMPARE(type->known, true);
}

// The index returned is a position in the type list of the current scheme, in order of first
// report, and -1 if the type is not there. It must not be kept across addScheme(), after which the
// positions start again at 0.
void tst_CConvertDiagnostika::typeIndexInCurrentScheme()
{
    CConvertDiagnostika diagnostika(nullptr);
    diagnostika.addScheme(QStringLiteral("first"), 1);
    diagnostika.addType(12, QString(), 1, true);
    diagnostika.addType(7, QString(), 1, true);
    // A count of 0 still creates an entry, so a type can be listed without any objects.
    diagnostika.addType(999, QString(), 0, false);
    QCOMPARE(diagnostika.getTypeIndex(12), 0);
    QCOMPARE(diagnostika.getTypeIndex(7), 1);
    QCOMPARE(diagnostika.getTypeIndex(999), 2);
    QCOMPARE(diagnostika.getTypeIndex(5), -1);

    // A new scheme starts without types.
    diagnostika.addScheme(QStringLiteral("second"), 2);
    QCOMPARE(diagnostika.getTypeIndex(12), -1);
    diagnostika.addType(7, QString(), 4, true);
    // Index 7 had position 1 in the first scheme and has 0 here, and the first scheme keeps its
    // three types.
    QCOMPARE(diagnostika.getTypeIndex(7), 0);
    QCOMPARE(diagnostika.getSchemeByIndex(0)->types.size(), 3);
    QCOMPARE(diagnostika.getSchemeByIndex(1)->types.size(), 1);
}

// The repeated 12 is merged into its entry, so four calls leave three types. Two of them are
// known, and the objects add up to 3 + 4 + 0 + 2 = 9.
void tst_CConvertDiagnostika::endConvertSchemeCounts()
{
    CConvertDiagnostika diagnostika(nullptr);
    diagnostika.addScheme(QStringLiteral("scheme"), 1);
    diagnostika.addType(12, QStringLiteral("Breaker"), 3, true);
    diagnostika.addType(7, QStringLiteral("Point"), 4, true);
    diagnostika.addType(999, QString(), 0, false);
    diagnostika.addType(12, QStringLiteral("Breaker"), 2, true);

    const Diagnostika_Scheme_struct *scheme = diagnostika.getSchemeByIndex(0);
    QVERIFY(scheme);
    // Counts are set only when the scheme is closed.
    QCOMPARE(scheme->typeCount, 0);
    QCOMPARE(scheme->knownTypeCount, 0);
    QCOMPARE(scheme->objectCount, 0);

    diagnostika.endConvertScheme();
    // The pointer was fetched before the scheme was closed and now shows the totals, so the getter
    // hands out the stored record and not a snapshot.
    QCOMPARE(scheme->typeCount, 3);
    QCOMPARE(scheme->knownTypeCount, 2);
    QCOMPARE(scheme->objectCount, 9);
    QVERIFY(scheme->knownTypeCount <= scheme->typeCount);
}

// The values describe the current scheme alone. Its index is right from the start, but the counts
// need endConvertScheme() first.
void tst_CConvertDiagnostika::setSchemeInfo()
{
    CConvertDiagnostika diagnostika(nullptr);
    diagnostika.addScheme(QStringLiteral("first"), 1);
    diagnostika.addType(12, QString(), 3, true);
    diagnostika.endConvertScheme();
    diagnostika.addScheme(QStringLiteral("second"), 2);
    diagnostika.addType(7, QString(), 4, true);
    diagnostika.addType(24, QString(), 1, true);
    diagnostika.addType(999, QString(), 0, false);

    // Before the scheme is closed its counts are still 0.
    SchemeInfo info = schemeInfo(diagnostika);
    QCOMPARE(info.index, 1);
    QCOMPARE(info.typeCount, 0);
    QCOMPARE(info.knownTypeCount, 0);
    QCOMPARE(info.objectCount, 0);

    diagnostika.endConvertScheme();
    info = schemeInfo(diagnostika);
    QCOMPARE(info.index, 1);
    QCOMPARE(info.typeCount, 3);
    QCOMPARE(info.knownTypeCount, 2);
    // The sum is 4 + 1 + 0 = 5; the 3 objects of the first scheme are not included.
    QCOMPARE(info.objectCount, 5);
}

// Neither closing call resets the current scheme. Whatever is reported afterwards still goes to
// the last scheme, until addScheme() or clear() is called.
void tst_CConvertDiagnostika::schemeStaysCurrentAfterEnd()
{
    CConvertDiagnostika diagnostika(nullptr);
    diagnostika.addScheme(QStringLiteral("scheme"), 1);
    diagnostika.addType(12, QString(), 3, true);
    diagnostika.endConvertScheme();
    diagnostika.endConvert();

    diagnostika.addType(12, QString(), 1, true);
    diagnostika.addError(QStringLiteral("late"), 1, 1);
    // The late report is added to the existing entry, 3 + 1 = 4.
    QCOMPARE(diagnostika.getSchemeByIndex(0)->types.at(0)->count, 4);
    QCOMPARE(diagnostika.getErrorByIndex(0)->schemeName, QStringLiteral("scheme"));
    QCOMPARE(schemeInfo(diagnostika).index, 0);
}

void tst_CConvertDiagnostika::schemesInCallOrder()
{
    CConvertDiagnostika diagnostika(nullptr);
    fillBatch(diagnostika);
    QCOMPARE(diagnostika.schemeCount, 4);
    const QStringList expected {"north", "south", "east", "west"};
    for (int i = 0; i < expected.size(); ++i) {
        const Diagnostika_Scheme_struct *scheme = diagnostika.getSchemeByIndex(i);
        QVERIFY(scheme);
        QCOMPARE(scheme->name, expected.at(i));
    }
    // The current scheme is a zero-based position, so after four schemes it is 3 while the count
    // is 4.
    QCOMPARE(diagnostika.currentScheme, 3);
    QCOMPARE(diagnostika.currentSchemeName, QStringLiteral("west"));

    // The types of a scheme stay in order of first report.
    const Diagnostika_Scheme_struct *south = diagnostika.getSchemeByIndex(1);
    QCOMPARE(south->types.size(), 3);
    QCOMPARE(south->types.at(0)->modusIndex, 500);
    QCOMPARE(south->types.at(1)->modusIndex, 12);
    QCOMPARE(south->types.at(2)->modusIndex, 999);
}

// An error takes the name of the scheme that is current when it is reported. The first scheme is
// never closed here, which shows that addScheme() alone is enough to move on.
void tst_CConvertDiagnostika::errors()
{
    CConvertDiagnostika diagnostika(nullptr);
    diagnostika.addScheme(QStringLiteral("north"), 1);
    diagnostika.addError(QStringLiteral("bad node"), 42, 1);
    diagnostika.addScheme(QStringLiteral("south"), 2);
    diagnostika.addError(QStringLiteral("bad measurement"), 3, 3);
    diagnostika.addError(QStringLiteral("another"), -1, 1);

    QCOMPARE(diagnostika.getNumberOfErrors(), 3);
    QCOMPARE(diagnostika.errorCount, 3);

    const Diagnostika_Errors_struct *first = diagnostika.getErrorByIndex(0);
    const Diagnostika_Errors_struct *second = diagnostika.getErrorByIndex(1);
    const Diagnostika_Errors_struct *third = diagnostika.getErrorByIndex(2);
    QVERIFY(first && second && third);
    QCOMPARE(first->message, QStringLiteral("bad node"));
    QCOMPARE(first->schemeName, QStringLiteral("north"));
    QCOMPARE(first->key, 42);
    QCOMPARE(first->level, 1);
    QCOMPARE(second->message, QStringLiteral("bad measurement"));
    QCOMPARE(second->schemeName, QStringLiteral("south"));
    QCOMPARE(second->key, 3);
    QCOMPARE(second->level, 3);
    QCOMPARE(third->schemeName, QStringLiteral("south"));
    // A key of -1 is stored like any other.
    QCOMPARE(third->key, -1);

    // The count itself is the first index past the end and must give null.
    QVERIFY(!diagnostika.getErrorByIndex(diagnostika.getNumberOfErrors()));
}

void tst_CConvertDiagnostika::fillUnknownTypes()
{
    CConvertDiagnostika diagnostika(nullptr);
    fillBatch(diagnostika);
    // Reporting an unknown type does not list it; the list is built by fillUnknownTypes() only.
    QCOMPARE(diagnostika.getNumberOfUnknownTypes(), 0);

    diagnostika.fillUnknownTypes();
    QCOMPARE(diagnostika.schemeCount, 4);
    QCOMPARE(diagnostika.getNumberOfUnknownTypes(), 2);
    QCOMPARE(diagnostika.unknownTypeCount, 2);

    // In order of first occurrence: scheme by scheme, type by type.
    const Diagnostika_UnknownType_struct *first = diagnostika.getUnknownTypeByIndex(0);
    const Diagnostika_UnknownType_struct *second = diagnostika.getUnknownTypeByIndex(1);
    QVERIFY(first && second);

    // 999 comes first because "north" reported it, although "south" reports 500 before 999. By the
    // time "south" is reached, 999 has its entry and only 500 is new.
    QCOMPARE(first->modusIndex, 999);
    QCOMPARE(first->caption, QStringLiteral("first caption"));
    QCOMPARE(first->schemeCount, 2);
    QCOMPARE(first->schemes.size(), 2);
    QCOMPARE(first->schemes.at(0)->schemeName, QStringLiteral("north"));
    // The counts stay separate for each scheme, 4 and 6, and are not summed to 10.
    QCOMPARE(first->schemes.at(0)->count, 4);
    QCOMPARE(first->schemes.at(1)->schemeName, QStringLiteral("south"));
    QCOMPARE(first->schemes.at(1)->count, 6);

    QCOMPARE(second->modusIndex, 500);
    QCOMPARE(second->caption, QStringLiteral("Five hundred"));
    QCOMPARE(second->schemeCount, 2);
    QCOMPARE(second->schemes.size(), 2);
    QCOMPARE(second->schemes.at(0)->schemeName, QStringLiteral("south"));
    QCOMPARE(second->schemes.at(0)->count, 1);
    QCOMPARE(second->schemes.at(1)->schemeName, QStringLiteral("west"));
    QCOMPARE(second->schemes.at(1)->count, 2);

    // The lookup by index gives the same record as the lookup by position, since the pointers
    // themselves are compared.
    QCOMPARE(diagnostika.getUnknownTypeByModusIndex(999), first);
    QCOMPARE(diagnostika.getUnknownTypeByModusIndex(500), second);
    // Known indexes are never listed.
    QVERIFY(!diagnostika.getUnknownTypeByModusIndex(12));
    QVERIFY(!diagnostika.getUnknownTypeByModusIndex(7));
}

// Calling it again is not neutral: the number of types stays 2, but the two scheme entries of 999
// become 2 + 2 = 4. Code that wants each scheme once must call it once per batch or call clear()
// in between.
void tst_CConvertDiagnostika::fillUnknownTypesTwice()
{
    CConvertDiagnostika diagnostika(nullptr);
    fillBatch(diagnostika);
    diagnostika.fillUnknownTypes();
    diagnostika.fillUnknownTypes();

    // The list is not emptied first: every scheme entry is added again.
    QCOMPARE(diagnostika.getNumberOfUnknownTypes(), 2);
    const Diagnostika_UnknownType_struct *unknown = diagnostika.getUnknownTypeByModusIndex(999);
    QVERIFY(unknown);
    QCOMPARE(unknown->schemeCount, 4);
    QCOMPARE(unknown->schemes.size(), 4);
    // The second pass appends its entries behind those of the first, so "north" and "south" follow
    // again in the same order.
    QCOMPARE(unknown->schemes.at(2)->schemeName, QStringLiteral("north"));
    QCOMPARE(unknown->schemes.at(3)->schemeName, QStringLiteral("south"));
    QCOMPARE(unknown->caption, QStringLiteral("first caption"));
}

// The indexes "past end" equal the sizes that outOfRange() sets up: 4 schemes, 2 unknown types and
// 1 error. A change to fillBatch() has to be followed here.
void tst_CConvertDiagnostika::outOfRange_data()
{
    QTest::addColumn<QString>("getter");
    QTest::addColumn<int>("index");

    QTest::newRow("scheme -1") << "scheme" << -1;
    QTest::newRow("scheme past end") << "scheme" << 4;
    QTest::newRow("scheme far") << "scheme" << 1000;
    QTest::newRow("unknown type -1") << "unknown" << -1;
    QTest::newRow("unknown type past end") << "unknown" << 2;
    QTest::newRow("error -1") << "error" << -1;
    QTest::newRow("error past end") << "error" << 1;
}

void tst_CConvertDiagnostika::outOfRange()
{
    QFETCH(QString, getter);
    QFETCH(int, index);

    CConvertDiagnostika diagnostika(nullptr);
    fillBatch(diagnostika);
    diagnostika.fillUnknownTypes();
    diagnostika.addError(QStringLiteral("one"), 1, 1);

    // The last valid position answers, the given one does not.
    if (getter == QLatin1String("scheme")) {
        QVERIFY(diagnostika.getSchemeByIndex(3));
        QVERIFY(!diagnostika.getSchemeByIndex(index));
    } else if (getter == QLatin1String("unknown")) {
        QVERIFY(diagnostika.getUnknownTypeByIndex(1));
        QVERIFY(!diagnostika.getUnknownTypeByIndex(index));
    } else {
        QVERIFY(diagnostika.getErrorByIndex(0));
        QVERIFY(!diagnostika.getErrorByIndex(index));
    }
}

// Clearing must bring back the state of a new collector, including the missing current scheme, and
// the collector must then be fit for another batch.
void tst_CConvertDiagnostika::clear()
{
    CConvertDiagnostika diagnostika(nullptr);
    fillBatch(diagnostika);
    diagnostika.fillUnknownTypes();
    diagnostika.addError(QStringLiteral("one"), 1, 1);

    diagnostika.clear();
    QCOMPARE(diagnostika.currentScheme, -1);
    QVERIFY(diagnostika.currentSchemeName.isEmpty());
    QCOMPARE(diagnostika.schemeCount, 0);
    QCOMPARE(diagnostika.unknownTypeCount, 0);
    QCOMPARE(diagnostika.errorCount, 0);
    QCOMPARE(diagnostika.getNumberOfUnknownTypes(), 0);
    QCOMPARE(diagnostika.getNumberOfErrors(), 0);
    QVERIFY(!diagnostika.getSchemeByIndex(0));
    QVERIFY(!diagnostika.getUnknownTypeByIndex(0));
    QVERIFY(!diagnostika.getUnknownTypeByModusIndex(999));
    QVERIFY(!diagnostika.getErrorByIndex(0));

    // No current scheme any more.
    const SchemeInfo info = schemeInfo(diagnostika);
    // The outputs are left alone again, as in withoutScheme().
    QCOMPARE(info.index, -7);
    QCOMPARE(info.objectCount, -7);
    diagnostika.addType(12, QString(), 1, true);
    QCOMPARE(diagnostika.getTypeIndex(12), -1);
    diagnostika.addError(QStringLiteral("after clear"), 2, 1);
    // The error is found at position 0, so the old one is gone, and its empty name shows that
    // "west" is no longer remembered.
    QVERIFY(diagnostika.getErrorByIndex(0)->schemeName.isEmpty());

    // A new batch starts from scratch.
    fillBatch(diagnostika);
    diagnostika.fillUnknownTypes();
    QCOMPARE(diagnostika.schemeCount, 4);
    // Leftovers of the first batch would give 4 here, as in fillUnknownTypesTwice().
    QCOMPARE(diagnostika.getUnknownTypeByModusIndex(999)->schemeCount, 2);
}

QTEST_GUILESS_MAIN(tst_CConvertDiagnostika)
#include "tst_CConvertDiagnostika.moc"
