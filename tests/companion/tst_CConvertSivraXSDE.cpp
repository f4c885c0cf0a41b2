/*
 * Tests the index that CConvertSivraXSDE builds from a scheme document: slots sorted by the rtid
 * of the sdeobject elements, with their techobject, meas and link children reachable from the
 * slot. Small helpers build a document in memory, load it as text or from a file, and catch what
 * the load wrote to its out-parameters; the tests then query the getters and also look straight at
 * the slots. A load has to come before a lookup, and getTechObjInf supplies the positions that
 * getMeasInf takes. The last tests run CSchModusConverter over the example files, where the index
 * is used during the conversion and is empty afterwards.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Catalogue for measurements(). Its Translate entry turns the prop I_A into CurrentA; P has no
// entry, so the same test can also show a prop that passes through unchanged.
const char catalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
  <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8"/>
  <Translate word="I_A" keyword="CurrentA"/>
</SchemeElementLibrary>
)";

// Builds a scheme with one sdeobject per identifier, in the given order. The techobject inside has
// rtid 1 throughout, and its equip is E plus the position in the list, so getEquipment(id, 1)
// tells which element a slot was filled from. For 7, 3, 5 the object 7 carries E0, 3 carries E1
// and 5 carries E2. Identifiers are pasted in unescaped, so they must be valid inside an XML
// attribute.
QString sdeObjects(const QStringList &identifiers)
{
    QString text = QStringLiteral("<scheme>");
    for (int i = 0; i < identifiers.size(); ++i)
        text += QStringLiteral("<sdeobject rtid=\"%1\"><techobject rtid=\"1\" equip=\"E%2\"/>"
                               "</sdeobject>")
                    .arg(identifiers.at(i))
                    .arg(i);
    return text + QStringLiteral("</scheme>");
}

// Lists the rtid values in slot order, so a single comparison checks both the sorting and the
// number of slots.
QVector<int> slotIdentifiers(const CConvertSivraXSDE &index)
{
    QVector<int> result;
    for (const Sivra_sdeobject_struct *slot : index.sortedObjects)
        result << slot->rtid;
    return result;
}

// Lists the found flags in slot order. Among slots with the same identifier only one has the flag
// set, and its place shows which of them the load filled.
QVector<bool> slotsFound(const CConvertSivraXSDE &index)
{
    QVector<bool> result;
    for (const Sivra_sdeobject_struct *slot : index.sortedObjects)
        result << slot->found;
    return result;
}

// Outcome of one load. The start values differ from what a successful load writes, an empty text
// and -1 for both positions, so a test that sees those values knows that the out-parameters were
// really set.
struct LoadResult
{
    bool ok = false;
    QString text = QStringLiteral("unset");
    int line = -7;
    int column = -7;
};

// Loads from a QString and gathers the return value and the three out-parameters in one result,
// which leaves each test free to check only the parts it cares about.
LoadResult load(CConvertSivraXSDE &index, const QString &text)
{
    LoadResult result;
    result.ok = index.setSivraXSDE(text, &result.text, &result.line, &result.column);
    return result;
}

// The same for the file at `path`.
LoadResult read(CConvertSivraXSDE &index, const QString &path)
{
    LoadResult result;
    result.ok = index.read(path, &result.text, &result.line, &result.column);
    return result;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for the slot of the same name. Apart from the directory the tests share no state: they
// create their own index or converter, so their order does not matter.
class tst_CConvertSivraXSDE : public QObject
{
    Q_OBJECT

private:
    // Holds the files that the tests write and is removed with the test object. Tests that write
    // here use different file names, as the directory lives through the whole run.
    QTemporaryDir dir;

private slots:
    void initTestCase();
    void initialState();
    void sortedSlots();
    void searchOverSizes_data();
    void searchOverSizes();
    void unusableIdentifiers_data();
    void unusableIdentifiers();
    void duplicates_data();
    void duplicates();
    void techObjects();
    void techObjectLookupFailure_data();
    void techObjectLookupFailure();
    void measurements();
    void links();
    void equipment();
    void substationAndBytes();
    void loadErrors_data();
    void loadErrors();
    void readErrors();
    void readFile();
    void hostileInputIsRefused_data();
    void hostileInputIsRefused();
    void failedLoadEmptiesIndex();
    void clearIsIdempotent();
    void exampleXsdeCoversExampleScheme();
    void conversionBindsTechnologicalData();
    void conversionClearsIndex();
};

// Runs before the other slots. If the directory could not be created, the failure here makes Qt
// Test skip the tests that would write into it.
void tst_CConvertSivraXSDE::initTestCase()
{
    QVERIFY(dir.isValid());
}

// An index without a loaded document must answer lookups with a plain failure. The variables start
// with stale values because a failing getTechObjInf or getLinkInf has to reset its out-parameters,
// to -1 for positions, 0 for the count and empty for texts; a caller that ignores the return value
// then doesn't go on with old data.
void tst_CConvertSivraXSDE::initialState()
{
    CConvertSivraXSDE index(nullptr);
    QCOMPARE(index.sortedCount, 0);
    QCOMPARE(index.tmpCount, 0);
    QCOMPARE(index.getSortedObjectIndex(1), -1);
    int objectIndex = 5;
    int techIndex = 5;
    QString equip = QStringLiteral("x");
    int measCount = 5;
    QVERIFY(!index.getTechObjInf(1, 1, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(objectIndex, -1);
    QCOMPARE(techIndex, -1);
    QVERIFY(equip.isEmpty());
    QCOMPARE(measCount, 0);
    QString type = QStringLiteral("x");
    QString resource = QStringLiteral("x");
    QVERIFY(!index.getLinkInf(1, &type, &resource));
    QVERIFY(type.isEmpty() && resource.isEmpty());
    QVERIFY(index.getEquipment(1, 1).isEmpty());
}

// The identifiers arrive as 7, 3, 5, so neither document order nor reverse order would pass. After
// sorting, the slots are 3, 5, 7, and the lookups cover the first, middle and last slot, a gap (4)
// and a value past the end (8).
void tst_CConvertSivraXSDE::sortedSlots()
{
    CConvertSivraXSDE index(nullptr);
    const LoadResult result = load(index, sdeObjects({"7", "3", "5"}));
    QVERIFY(result.ok);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.line, -1);
    QCOMPARE(result.column, -1);
    QCOMPARE(index.sortedCount, 3);
    QCOMPARE(slotIdentifiers(index), (QVector<int> {3, 5, 7}));
    QCOMPARE(index.getSortedObjectIndex(5), 1);
    QCOMPARE(index.getSortedObjectIndex(4), -1);
    QCOMPARE(index.getSortedObjectIndex(3), 0);
    QCOMPARE(index.getSortedObjectIndex(7), 2);
    QCOMPARE(index.getSortedObjectIndex(8), -1);
    // The scan records are gone once the index is built.
    QCOMPARE(index.tmpCount, 0);
    QVERIFY(index.tmpObjects.isEmpty());
    // Each slot holds its own element: "E0" belongs to 7.
    QCOMPARE(index.getEquipment(7, 1), QStringLiteral("E0"));
    // Identifier 3 was second in the document and sits in slot 0. Getting E1 shows that the
    // element moved together with its identifier during the sort.
    QCOMPARE(index.getEquipment(3, 1), QStringLiteral("E1"));
    QCOMPARE(index.sortedObjects.at(0)->rtidText, QStringLiteral("3"));
}

void tst_CConvertSivraXSDE::searchOverSizes_data()
{
    // The small counts cover the edge cases of a search over a sorted list, with one slot, two
    // slots, and odd and even numbers of slots. 16 and 17 lie on both sides of a power of two.
    QTest::addColumn<int>("count");
    for (int count : {1, 2, 3, 4, 5, 16, 17, 1000})
        QTest::newRow(QByteArray::number(count).constData()) << count;
}

void tst_CConvertSivraXSDE::searchOverSizes()
{
    QFETCH(int, count);
    // Identifiers 10, 20, ... given in descending order.
    QStringList identifiers;
    // Descending input means that the index has to reorder the slots for any count above 1.
    for (int i = count; i >= 1; --i)
        identifiers << QString::number(i * 10);
    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index, sdeObjects(identifiers)).ok);
    QCOMPARE(index.sortedCount, count);
    for (int i = 1; i <= count; ++i) {
        // With identifiers ten apart, i * 10 is found in slot i - 1, while i * 10 + 1 falls into
        // the gap after it, or past the last slot when i equals count. So hits and misses are
        // tried around each slot.
        QCOMPARE(index.getSortedObjectIndex(i * 10), i - 1);
        QCOMPARE(index.getSortedObjectIndex(i * 10 + 1), -1);
    }
    // 5 and -1 are both below the smallest identifier, 10, so the search has to end in front of
    // slot 0 without stepping out of the list.
    QCOMPARE(index.getSortedObjectIndex(5), -1);
    QCOMPARE(index.getSortedObjectIndex(-1), -1);
}

// An sdeobject gets a slot only if it is a direct child of the root and its rtid is a positive
// whole number that fits an int. The first eight rows break the rule for the number; the last two
// have a usable rtid on the wrong tag or at the wrong depth.
void tst_CConvertSivraXSDE::unusableIdentifiers_data()
{
    QTest::addColumn<QString>("sdeobject");

    QTest::newRow("zero") << "<sdeobject rtid=\"0\"/>";
    QTest::newRow("negative") << "<sdeobject rtid=\"-2\"/>";
    QTest::newRow("text") << "<sdeobject rtid=\"abc\"/>";
    QTest::newRow("number with text") << "<sdeobject rtid=\"12abc\"/>";
    QTest::newRow("empty") << "<sdeobject rtid=\"\"/>";
    QTest::newRow("absent") << "<sdeobject/>";
    // 99999999999 exceeds the int range. QString::toInt gives 0 for such a text, just as it does
    // for letters or a fraction, so the row ends up with the same unusable value as the first one.
    QTest::newRow("too large") << "<sdeobject rtid=\"99999999999\"/>";
    QTest::newRow("fraction") << "<sdeobject rtid=\"1.5\"/>";
    QTest::newRow("other tag") << "<object rtid=\"4\"/>";
    QTest::newRow("not a direct child") << "<group><sdeobject rtid=\"4\"/></group>";
}

void tst_CConvertSivraXSDE::unusableIdentifiers()
{
    QFETCH(QString, sdeobject);
    CConvertSivraXSDE index(nullptr);
    // The valid object 9 is there so that the test can tell skipping one bad element from refusing
    // the whole document: the load succeeds and 9 remains the single slot.
    const LoadResult result
        = load(index, QStringLiteral("<scheme><sdeobject rtid=\"9\"/>%1</scheme>").arg(sdeobject));
    QVERIFY(result.ok);
    QCOMPARE(slotIdentifiers(index), QVector<int> {9});
    // Matters for the last two rows, where the element that must be ignored carries the rtid 4.
    QCOMPARE(index.getSortedObjectIndex(4), -1);
}

// The last element with an identifier supplies the data, but the slot that receives it is the one
// the lookup hits. The expected flags match a search that halves the range and rounds the middle
// down: for 1, 2, 9, 9 it tries slot 1, goes right and hits slot 2, so slot 3 stays unfilled. For
// 4, 4, 4 it hits slot 1 at once, and the slots on both sides stay unfilled.
void tst_CConvertSivraXSDE::duplicates_data()
{
    QTest::addColumn<QStringList>("identifiers");
    QTest::addColumn<int>("duplicated");
    QTest::addColumn<QString>("expectedEquip");
    QTest::addColumn<QVector<bool>>("found");

    // "E<n>" is the equipment of the n-th sdeobject in the document.
    QTest::newRow("pair") << QStringList {"3", "3"} << 3 << "E1" << QVector<bool> {true, false};
    QTest::newRow("pair before another")
        << QStringList {"3", "3", "5"} << 3 << "E1" << QVector<bool> {false, true, true};
    QTest::newRow("pair after another")
        << QStringList {"5", "3", "3"} << 3 << "E2" << QVector<bool> {false, true, true};
    QTest::newRow("three times") << QStringList {"4", "4", "4"} << 4 << "E2"
                                 << QVector<bool> {false, true, false};
    QTest::newRow("pair at the end")
        << QStringList {"1", "2", "9", "9"} << 9 << "E3" << QVector<bool> {true, true, true, false};
}

void tst_CConvertSivraXSDE::duplicates()
{
    QFETCH(QStringList, identifiers);
    QFETCH(int, duplicated);
    QFETCH(QString, expectedEquip);
    QFETCH(QVector<bool>, found);

    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index, sdeObjects(identifiers)).ok);
    // Duplicates aren't merged: the count equals the number of elements, including the slots that
    // stay empty.
    QCOMPARE(index.sortedCount, identifiers.size());
    QCOMPARE(slotsFound(index), found);
    QCOMPARE(index.getEquipment(duplicated, 1), expectedEquip);
    const int slot = index.getSortedObjectIndex(duplicated);
    QVERIFY(slot >= 0);
    QVERIFY(index.sortedObjects.at(slot)->found);
    // An unfilled slot has its identifier but no element and no children. Code that walks
    // sortedObjects directly therefore has to look at found before it uses the element.
    for (const Sivra_sdeobject_struct *other : qAsConst(index.sortedObjects)) {
        if (!other->found) {
            QVERIFY(other->element.isNull());
            QCOMPARE(other->techCount, 0);
            QCOMPARE(other->linkCount, 0);
        }
    }
}

// Covers the rtid of techobject elements, which follows looser rules than that of sdeobject:
// entries with a missing, unreadable or repeated rtid are kept, in document order.
void tst_CConvertSivraXSDE::techObjects()
{
    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index,
        QStringLiteral("<scheme><sdeobject rtid=\"12\">"
                       "<techobject rtid=\"5\" equip=\"first\"/>"
                       "<techobject equip=\"no-rtid\"/>"
                       "<techobject rtid=\"5\" equip=\"second\"/>"
                       "<techobject rtid=\"x\" equip=\"text-rtid\"/>"
                       "<techobject rtid=\"6\"><meas id=\"m\"/></techobject>"
                       "</sdeobject></scheme>"))
                .ok);
    const Sivra_sdeobject_struct *slot = index.sortedObjects.value(0);
    QVERIFY(slot);
    QCOMPARE(slot->techCount, 5);
    // A missing rtid is stored as -1 and an unreadable one as 0. The two stay distinguishable, and
    // both values can be looked up, as the calls further down show.
    QCOMPARE(slot->techObjects.at(1)->rtid, -1);
    QVERIFY(slot->techObjects.at(1)->rtidText.isEmpty());
    QCOMPARE(slot->techObjects.at(3)->rtid, 0);

    int objectIndex = -7;
    int techIndex = -7;
    QString equip;
    int measCount = -7;
    // Two entries have rtid 5. The first in document order answers, unlike duplicate sdeobject
    // elements, where the last one supplies the data.
    QVERIFY(index.getTechObjInf(12, 5, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(objectIndex, 0);
    QCOMPARE(techIndex, 0);
    QCOMPARE(equip, QStringLiteral("first"));
    QCOMPARE(measCount, 0);

    QVERIFY(index.getTechObjInf(12, -1, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(techIndex, 1);
    QCOMPARE(equip, QStringLiteral("no-rtid"));

    QVERIFY(index.getTechObjInf(12, 0, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(equip, QStringLiteral("text-rtid"));

    // The entry is the fifth child, so its position is 4. It has no equip attribute, which gives
    // an empty text and not a failed lookup, and its single meas child is counted.
    QVERIFY(index.getTechObjInf(12, 6, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(techIndex, 4);
    QVERIFY(equip.isEmpty());
    QCOMPARE(measCount, 1);
}

// Four ways to miss: the object is unknown, the object is known but has no such techobject, it has
// no techobject at all, or its identifier occurs twice with nothing inside.
void tst_CConvertSivraXSDE::techObjectLookupFailure_data()
{
    QTest::addColumn<int>("objectRtid");
    QTest::addColumn<int>("techRtid");

    QTest::newRow("object without slot") << 99 << 5;
    QTest::newRow("no such technological object") << 12 << 4;
    QTest::newRow("object without technological objects") << 13 << 5;
    QTest::newRow("empty slot of a duplicate") << 14 << 1;
}

void tst_CConvertSivraXSDE::techObjectLookupFailure()
{
    QFETCH(int, objectRtid);
    QFETCH(int, techRtid);

    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index,
        QStringLiteral("<scheme>"
                       "<sdeobject rtid=\"12\"><techobject rtid=\"5\" equip=\"e\"/></sdeobject>"
                       "<sdeobject rtid=\"13\"/>"
                       "<sdeobject rtid=\"14\"/>"
                       "<sdeobject rtid=\"14\"/>"
                       "</scheme>"))
                .ok);
    // Stale start values again, since the reset must also happen when the object was found and
    // only the techobject is missing, as for 12 and 4.
    int objectIndex = 3;
    int techIndex = 3;
    QString equip = QStringLiteral("stale");
    int measCount = 3;
    QVERIFY(
        !index.getTechObjInf(objectRtid, techRtid, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(objectIndex, -1);
    QCOMPARE(techIndex, -1);
    QVERIFY(equip.isEmpty());
    QCOMPARE(measCount, 0);
    QVERIFY(index.getEquipment(objectRtid, techRtid).isEmpty());
}

// Needs a converter with a loaded catalogue, because getMeasInf translates prop through it. The
// other getters tested here work with a null converter.
void tst_CConvertSivraXSDE::measurements()
{
    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, catalogue));
    CConvertSivraXSDE index(&converter);
    QVERIFY(load(index,
        QStringLiteral("<scheme><sdeobject rtid=\"2\"><techobject rtid=\"1\">"
                       "<meas id=\"m1\" keyLink=\"{K1}\" prop=\"I_A\"/>"
                       "<meas id=\"m2\" prop=\"P\"/>"
                       "</techobject></sdeobject></scheme>"))
                .ok);
    int objectIndex = -1;
    int techIndex = -1;
    QString equip;
    int measCount = 0;
    // The lookup by identifiers comes first, since getMeasInf takes the slot and entry positions
    // it returns and not the rtid values.
    QVERIFY(index.getTechObjInf(2, 1, &objectIndex, &techIndex, &equip, &measCount));
    QCOMPARE(measCount, 2);

    QString prop;
    QString id;
    QString keyLink;
    QVERIFY(index.getMeasInf(objectIndex, techIndex, 0, &prop, &id, &keyLink));
    QCOMPARE(prop, QStringLiteral("CurrentA"));
    QCOMPARE(id, QStringLiteral("m1"));
    QCOMPARE(keyLink, QStringLiteral("{K1}"));
    // The second meas has no keyLink attribute. The variable still holds {K1} from the call
    // before, so the empty result shows that a successful call overwrites it.
    QVERIFY(index.getMeasInf(objectIndex, techIndex, 1, &prop, &id, &keyLink));
    QCOMPARE(prop, QStringLiteral("P"));
    QCOMPARE(id, QStringLiteral("m2"));
    QVERIFY(keyLink.isEmpty());

    // Invalid positions leave the out-parameters as they were.
    const QList<QVector<int>> invalid {{objectIndex, techIndex, 2}, {objectIndex, techIndex, -1},
        {objectIndex, 1, 0}, {objectIndex, -1, 0}, {1, techIndex, 0}, {-1, techIndex, 0}};
    // Each row puts one of the three positions just past its end or at -1 and leaves the other two
    // valid. In contrast to getTechObjInf, a failing getMeasInf must not touch the texts.
    for (const QVector<int> &position : invalid) {
        prop = QStringLiteral("kept");
        id = QStringLiteral("kept");
        keyLink = QStringLiteral("kept");
        QVERIFY(!index.getMeasInf(
            position.at(0), position.at(1), position.at(2), &prop, &id, &keyLink));
        QCOMPARE(prop, QStringLiteral("kept"));
        QCOMPARE(id, QStringLiteral("kept"));
        QCOMPARE(keyLink, QStringLiteral("kept"));
    }
}

// A link counts only if type and resource are both filled. Of the four links of object 1 the first
// lacks a resource value and the second a type, so two remain, and getLinkInf returns the first of
// these, T1 with R1.
void tst_CConvertSivraXSDE::links()
{
    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index,
        QStringLiteral("<scheme>"
                       "<sdeobject rtid=\"1\"><link type=\"T\" resource=\"\"/>"
                       "<link type=\"\" resource=\"R0\"/>"
                       "<link type=\"T1\" resource=\"R1\"/>"
                       "<link type=\"T2\" resource=\"R2\"/></sdeobject>"
                       "<sdeobject rtid=\"2\"><link type=\"T\"/></sdeobject>"
                       "</scheme>"))
                .ok);
    QCOMPARE(index.sortedObjects.at(0)->linkCount, 2);
    QCOMPARE(index.sortedObjects.at(1)->linkCount, 0);

    QString type;
    QString resource;
    QVERIFY(index.getLinkInf(1, &type, &resource));
    QCOMPARE(type, QStringLiteral("T1"));
    QCOMPARE(resource, QStringLiteral("R1"));

    type = QStringLiteral("stale");
    resource = QStringLiteral("stale");
    // Object 2 exists, but its link has no resource attribute. The answer is the same as for the
    // unknown object 3: false and emptied texts.
    QVERIFY(!index.getLinkInf(2, &type, &resource));
    QVERIFY(type.isEmpty());
    QVERIFY(resource.isEmpty());
    type = QStringLiteral("stale");
    QVERIFY(!index.getLinkInf(3, &type, &resource));
    QVERIFY(type.isEmpty());
}

// getEquipment is the short form of the lookup: it returns the equip text directly and an empty
// text on a miss. With rtid 2 given twice the first entry, B, is returned.
void tst_CConvertSivraXSDE::equipment()
{
    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index,
        QStringLiteral("<scheme><sdeobject rtid=\"8\">"
                       "<techobject rtid=\"1\" equip=\"A\"/>"
                       "<techobject rtid=\"2\" equip=\"B\"/>"
                       "<techobject rtid=\"2\" equip=\"C\"/>"
                       "</sdeobject></scheme>"))
                .ok);
    QCOMPARE(index.getEquipment(8, 1), QStringLiteral("A"));
    QCOMPARE(index.getEquipment(8, 2), QStringLiteral("B"));
    QVERIFY(index.getEquipment(8, 3).isEmpty());
    QVERIFY(index.getEquipment(9, 1).isEmpty());
}

// Loads UTF-8 bytes through the other overload of setSivraXSDE. The Cyrillic values would come
// back changed if the bytes were decoded with a different encoding.
void tst_CConvertSivraXSDE::substationAndBytes()
{
    CConvertSivraXSDE index(nullptr);
    QString text;
    int line = 0;
    int column = 0;
    const QByteArray bytes = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                            "<scheme substation=\"ПС Северная\">"
                                            "<sdeobject rtid=\"4\"><techobject rtid=\"1\" "
                                            "equip=\"Ф-1\"/></sdeobject></scheme>")
                                 .toUtf8();
    QVERIFY(index.setSivraXSDE(bytes, &text, &line, &column));
    QCOMPARE(index.substation, QStringLiteral("ПС Северная"));
    QCOMPARE(index.getEquipment(4, 1), QStringLiteral("Ф-1"));
    // Null out-parameters are allowed.
    QVERIFY(index.setSivraXSDE(bytes, nullptr, nullptr, nullptr));
    // The null pointers must also be accepted when the load fails, which is where it has an error
    // text and a position to report.
    QVERIFY(!index.setSivraXSDE(QByteArray("<scheme>"), nullptr, nullptr, nullptr));
}

// An empty message means that the wording comes from the XML parser, so the test asks only for
// some text. A document that parses but has the wrong root gets a fixed message, and the tag name
// is compared with regard to case, so Scheme is refused as well.
void tst_CConvertSivraXSDE::loadErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("positioned");

    QTest::newRow("not well-formed") << "<scheme><sdeobject rtid=\"1\"></scheme>"
                                     << "" << true;
    QTest::newRow("unclosed root") << "<scheme>"
                                   << "" << true;
    // Has neither a fixed message nor a position, so loadErrors() checks only that the load fails
    // with some text and leaves the index empty.
    QTest::newRow("empty text") << ""
                                << "" << false;
    QTest::newRow("wrong document element") << "<Scheme><sdeobject rtid=\"1\"/></Scheme>"
                                            << "The XML-document has not tag \"scheme\"." << false;
    QTest::newRow("other document") << "<SDEDocument/>"
                                    << "The XML-document has not tag \"scheme\"." << false;
}

void tst_CConvertSivraXSDE::loadErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(bool, positioned);

    CConvertSivraXSDE index(nullptr);
    const LoadResult result = load(index, text);
    QVERIFY(!result.ok);
    QVERIFY(!result.text.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(result.text, message);
    // Parser errors carry a position counted from 1. An error about the content of a well-formed
    // document has no place to point to and reports -1 for line and column.
    if (positioned) {
        QVERIFY(result.line > 0);
        QVERIFY(result.column > 0);
    } else if (!message.isEmpty()) {
        QCOMPARE(result.line, -1);
        QCOMPARE(result.column, -1);
    }
    QCOMPARE(index.sortedCount, 0);
    QVERIFY(index.sortedObjects.isEmpty());
    QVERIFY(index.getEquipment(1, 1).isEmpty());
}

// Goes through the failures of read() in the order in which they can arise: no name, no file, a
// file that doesn't parse, a file with another root. Only the parse error has a position.
void tst_CConvertSivraXSDE::readErrors()
{
    CConvertSivraXSDE index(nullptr);
    const LoadResult unnamed = read(index, QString());
    QVERIFY(!unnamed.ok);
    QCOMPARE(unnamed.text, QStringLiteral("Name of file is empty"));
    QCOMPARE(unnamed.line, -1);
    QCOMPARE(unnamed.column, -1);

    const QString missingPath = dir.filePath(QStringLiteral("missing.xsde"));
    const LoadResult missing = read(index, missingPath);
    QVERIFY(!missing.ok);
    QCOMPARE(missing.text, QStringLiteral("File %1 does not exists").arg(missingPath));
    QCOMPARE(missing.line, -1);
    QCOMPARE(missing.column, -1);

    const LoadResult broken = read(index,
        ModusTest::writeFixture(
            dir, QStringLiteral("broken.xsde"), "<scheme>\n<sdeobject>\n</scheme>"));
    QVERIFY(!broken.ok);
    QVERIFY(!broken.text.isEmpty());
    QCOMPARE(broken.line, 3);
    QVERIFY(broken.column > 0);

    const LoadResult wrong
        = read(index, ModusTest::writeFixture(dir, QStringLiteral("wrong.xsde"), "<links/>"));
    QVERIFY(!wrong.ok);
    QCOMPARE(wrong.text, QStringLiteral("The XML-document has not tag \"scheme\"."));
    QCOMPARE(wrong.line, -1);
}

void tst_CConvertSivraXSDE::readFile()
{
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("good.xsde"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<scheme substation=\"{S}\">\n"
                       "  <sdeobject rtid=\"3\">\n"
                       "    <techobject rtid=\"30\" equip=\"Выключатель\"/>\n"
                       "  </sdeobject>\n"
                       "</scheme>\n")
            .toUtf8());
    CConvertSivraXSDE index(nullptr);
    const LoadResult result = read(index, path);
    QVERIFY(result.ok);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.line, -1);
    QCOMPARE(result.column, -1);
    QCOMPARE(index.substation, QStringLiteral("{S}"));
    QCOMPARE(index.getEquipment(3, 30), QStringLiteral("Выключатель"));
}

// Every way in reads under the limits of all XML inputs: an entity bomb,
// an element with too many attributes, a file or text larger than the
// converter's input-size limit are refused, with the reason, and leave the
// index empty. The limit applies to the file's size before it is read and
// to the UTF-8 bytes of a text.
void tst_CConvertSivraXSDE::hostileInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxInputSize");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<int>("line");

    const QByteArray small = sdeObjects({QStringLiteral("1")}).toUtf8();
    QTest::newRow("entity bomb") << ModusTest::readFile(
        QStringLiteral(FIXTURES_DIR "/entity-bomb.xsde"))
                                 << qint64(0) << "expand to more than 1000000 characters" << 8;
    QByteArray attributes("<scheme>\n<sdeobject");
    for (int i = 0; i < 1001; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("1001 attributes") << attributes + "/></scheme>" << qint64(0)
                                     << "Element \"sdeobject\" has more than 1000 attributes" << 2;
    // The document is 82 bytes long and the limit is set to 81, the tightest case that has to be
    // refused. The -1 at the end of the row means that no line is checked.
    QTest::newRow("one byte over the size limit")
        << small << qint64(small.size() - 1)
        << QStringLiteral("is %1 bytes, more than the input-size limit of %2 bytes")
               .arg(small.size())
               .arg(small.size() - 1)
        << -1;
}

void tst_CConvertSivraXSDE::hostileInputIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxInputSize);
    QFETCH(QString, errorPart);
    QFETCH(int, line);

    CSchModusConverter converter;
    // A row with 0 leaves the limit that the converter starts with, so that the entity and
    // attribute limits are what stops those inputs.
    if (maxInputSize > 0)
        converter.maxInputSize = maxInputSize;
    // The index is the converter's own, since it has to see maxInputSize, which is a setting of
    // the converter.
    CConvertSivraXSDE &index = *converter.sivraXSDE;
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("hostile.xsde"), bytes);
    // Passes the same content through the three ways in: a file, a QString and a QByteArray. The
    // lambda is there because load() takes only text.
    const LoadResult results[]
        = {read(index, path), load(index, QString::fromUtf8(bytes)), [&index, &bytes]() {
               LoadResult result;
               result.ok = index.setSivraXSDE(bytes, &result.text, &result.line, &result.column);
               return result;
           }()};
    for (const LoadResult &result : results) {
        QVERIFY(!result.ok);
        QVERIFY2(result.text.contains(errorPart), qPrintable(result.text));
        if (line > 0)
            QCOMPARE(result.line, line);
        QCOMPARE(index.sortedCount, 0);
    }
    // At the limit the same file is read.
    if (maxInputSize > 0) {
        // The limit is inclusive: with exactly the size of the file allowed, reading succeeds.
        // This also shows that the size alone caused the refusal above.
        converter.maxInputSize = bytes.size();
        QVERIFY(read(index, path).ok);
        QCOMPARE(index.sortedCount, 1);
    }
}

// A failed load must not leave the previous index in place, or a caller would look up equipment of
// another scheme. Both kinds of failure are tried after a good load: a text that doesn't parse and
// a text with the wrong root.
void tst_CConvertSivraXSDE::failedLoadEmptiesIndex()
{
    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index, sdeObjects({"1", "2"})).ok);
    QCOMPARE(index.sortedCount, 2);
    QVERIFY(!load(index, QStringLiteral("<scheme>")).ok);
    QCOMPARE(index.sortedCount, 0);
    QVERIFY(index.getEquipment(1, 1).isEmpty());

    QVERIFY(load(index, sdeObjects({"1"})).ok);
    QVERIFY(!load(index, QStringLiteral("<other/>")).ok);
    QCOMPARE(index.sortedCount, 0);
    QVERIFY(index.document.isNull());
    QVERIFY(index.substation.isEmpty());

    // A new load replaces the old index.
    QVERIFY(load(index, sdeObjects({"5"})).ok);
    QVERIFY(load(index, sdeObjects({"6"})).ok);
    QCOMPARE(slotIdentifiers(index), QVector<int> {6});
}

// The second clear() works on an index that is already empty, and lookups afterwards simply miss.
void tst_CConvertSivraXSDE::clearIsIdempotent()
{
    CConvertSivraXSDE index(nullptr);
    QVERIFY(load(index, sdeObjects({"1", "2", "3"})).ok);
    index.clear();
    QCOMPARE(index.sortedCount, 0);
    QVERIFY(index.document.isNull());
    index.clear();
    QCOMPARE(index.getSortedObjectIndex(1), -1);
    QVERIFY(index.getEquipment(1, 1).isEmpty());
}

// Checks that the two example files fit together. An SDE element with a Tech child must have
// equipment in the index under its sTag and the RTID of the Tech; one without a Tech child must
// have no slot.
void tst_CConvertSivraXSDE::exampleXsdeCoversExampleScheme()
{
    CConvertSivraXSDE index(nullptr);
    const LoadResult loaded = read(index, QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"));
    QVERIFY2(loaded.ok, qPrintable(loaded.text));

    const QByteArray content
        = ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"));
    QVERIFY(!content.isEmpty());
    QDomDocument scheme;
    QVERIFY(scheme.setContent(content));
    const QDomNodeList objects = scheme.elementsByTagName(QStringLiteral("SDE"));
    int bound = 0;
    QSet<QString> equipment;
    for (int i = 0; i < objects.count(); ++i) {
        const QDomElement sde = objects.at(i).toElement();
        const QDomElement tech = sde.firstChildElement(QStringLiteral("Tech"));
        const int tag = sde.attribute(QStringLiteral("sTag")).toInt();
        if (tech.isNull()) {
            QVERIFY2(index.getSortedObjectIndex(tag) < 0, qPrintable(QString::number(tag)));
            continue;
        }
        const QString equip
            = index.getEquipment(tag, tech.attribute(QStringLiteral("RTID")).toInt());
        // The first 15 characters of equip serve as the key of the equipment, and at least one
        // more character has to follow. The keys go into a set, so a repeated key would make the
        // set smaller than bound.
        QVERIFY2(equip.size() >= 16, qPrintable(QString::number(tag)));
        equipment.insert(equip.left(15));
        ++bound;
    }
    // Without this bound the loop could pass over a file with hardly any matching elements. The
    // equal count after it rules out slots that no SDE element refers to.
    QVERIFY(bound > 10);
    QCOMPARE(index.sortedCount, bound);
    // Every piece of equipment has a key of its own.
    QCOMPARE(equipment.size(), bound);
}

void tst_CConvertSivraXSDE::conversionBindsTechnologicalData()
{
    // At progress 40 the objects have been read and not yet released.
    CSchModusConverter converter;
    QVERIFY(read(*converter.sivraXSDE, QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")).ok);
    int blocks = 0;
    QStringList unbound;
    // The handler looks into the converter in the middle of convertFile(), as the objects can't be
    // inspected after it. It only collects what it finds; the checks follow once the conversion
    // has returned.
    QObject::connect(&converter, &CSchModusConverter::signalConvertSchemeProgress,
        [&converter, &blocks, &unbound](int value) {
            if (value != 40)
                return;
            for (const CConvertType *type : qAsConst(converter.run()->types)) {
                for (const CConvertSDE *object : type->objects) {
                    if (!object->tech)
                        continue;
                    ++blocks;
                    const CConvertTech *tech = object->tech;
                    // Asks the index again with the identifiers the object holds and compares the
                    // answer with what was stored in its tech block. An object that differs is
                    // noted by its id, so a failure names the objects concerned.
                    const QString expected
                        = converter.sivraXSDE->getEquipment(object->tagNumber, tech->rtid.toInt());
                    if (!tech->xsdeFound || tech->xsdeEquip.isEmpty()
                        || tech->xsdeEquip != expected)
                        unbound << object->id;
                }
            }
        });
    const QString output = dir.filePath(QStringLiteral("bound.xml"));
    QVERIFY(converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"), output));
    // Shows that the handler was reached at progress 40 and saw tech blocks; otherwise the empty
    // list of unbound objects would prove nothing.
    QVERIFY(blocks > 10);
    QVERIFY2(unbound.isEmpty(), qPrintable(unbound.join(QLatin1Char(' '))));
}

// A conversion uses up the index, so it has to be loaded again before the next one. The lookup of
// 8 and 1008 succeeds before the conversion, which gives the empty answer afterwards its meaning.
void tst_CConvertSivraXSDE::conversionClearsIndex()
{
    CSchModusConverter converter;
    QVERIFY(read(*converter.sivraXSDE, QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde")).ok);
    QVERIFY(!converter.sivraXSDE->getEquipment(8, 1008).isEmpty());
    const QString output = dir.filePath(QStringLiteral("converted.xml"));
    QVERIFY(converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"), output));
    QCOMPARE(converter.sivraXSDE->sortedCount, 0);
    QVERIFY(converter.sivraXSDE->getEquipment(8, 1008).isEmpty());
    QVERIFY(converter.sivraXSDE->document.isNull());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_CConvertSivraXSDE)
#include "tst_CConvertSivraXSDE.moc"
