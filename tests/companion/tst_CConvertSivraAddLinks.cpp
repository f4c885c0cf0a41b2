/*
 * Checks how equipment references read from XSDE files become one sorted index across files and
 * then an XML document of links. The usual path is readOneFile for each input,
 * createSortedListOfAllGuid to turn the files read so far into the index, then lookups by key or
 * saveFile. References that have been read cannot be looked up until the index step has run, and
 * clear drops both the files still waiting and the index. Each test takes its own links object, so
 * counts start from zero, while the generated fixtures share one temporary folder.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertSivraAddLinks.h"
#include "CSchModusConverter.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Identifiers whose first 15 characters are hexadecimal digits.
const char equipA[] = "00000000000001A-tail";
const char equipB[] = "00000000000002B"; // 15 characters: no key
// Sixteen characters are enough for a key. The last one is not part of it, so this identifier
// gives 0x3C and not 0x3C0.
const char equipC[] = "00000000000003C0";
const char equipD[] = "FFFFFFFFFFFFFFF0-last";

// The starting values are ones that no test expects back, so a comparison with an empty text or
// with -1 passes only if readOneFile really wrote that output.
struct ReadResult
{
    bool ok = false;
    QString text = QStringLiteral("unset");
    int line = -7;
    int column = -7;
};

// One "Equip" element of a written document: its attributes and its links.
struct WrittenEquip
{
    QString intGuid;
    QString equip;
    // Entry n of files and entry n of guids come from the same child element, so the two lists
    // must be compared position by position.
    QStringList files;
    QStringList guids;
    int attributeCount = 0;
};

} // namespace

class tst_CConvertSivraAddLinks : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder when the test object is destroyed. The folder is common to
    // all tests, so fixture names are kept distinct from one test to another.
    QTemporaryDir dir;

    // An XSDE file whose techobjects carry the given identifiers, one
    // sdeobject per identifier.
    QString xsde(const QString &name, const QString &substation, const QStringList &equips)
    {
        // The substation and the identifiers are put into the markup without escaping, so they
        // must not contain a quote, an ampersand or an opening angle bracket.
        QString text = QStringLiteral("<scheme substation=\"%1\">\n").arg(substation);
        int rtid = 1;
        // An empty list leaves a scheme without any sdeobject, which is still a well-formed
        // document. The sortedIndex test depends on this for its row with no keys.
        for (const QString &equip : equips)
            text += QStringLiteral("  <sdeobject rtid=\"%1\"><techobject rtid=\"1\" "
                                   "equip=\"%2\"/></sdeobject>\n")
                        .arg(rtid++)
                        .arg(equip);
        text += QStringLiteral("</scheme>\n");
        return ModusTest::writeFixture(dir, name, text.toUtf8());
    }

    // The name is passed apart from the path because it is the name, not the path, that later
    // appears in file lists and in the written links.
    static ReadResult read(CConvertSivraAddLinks &links, const QString &path, const QString &name)
    {
        ReadResult result;
        result.ok = links.readOneFile(path, name, &result.text, &result.line, &result.column);
        return result;
    }

    // Parses a saved document again, so that tests compare content and not layout. An unreadable
    // file or another root element gives an empty list and leaves rootVersion untouched, which the
    // caller notices through the size of the result.
    static QVector<WrittenEquip> readBack(const QString &path, QString *rootVersion)
    {
        QVector<WrittenEquip> result;
        QDomDocument document;
        if (!ModusTest::readDocument(path, &document))
            return result;
        const QDomElement root = document.documentElement();
        if (root.tagName() != QLatin1String("Sivra_EquipLinks"))
            return result;
        *rootVersion = root.attribute(QStringLiteral("version"));
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            WrittenEquip equip;
            equip.intGuid = e.attribute(QStringLiteral("intGuid"));
            equip.equip = e.attribute(QStringLiteral("equip"));
            // Counting the attributes lets a test notice an extra one that reading by name would
            // miss.
            equip.attributeCount = e.attributes().count();
            for (QDomElement l = e.firstChildElement(); !l.isNull(); l = l.nextSiblingElement()) {
                equip.files << l.attribute(QStringLiteral("file"));
                equip.guids << l.attribute(QStringLiteral("guid"));
            }
            // Elements with another tag name are walked but dropped here, so they show up as a
            // wrong count or a missing entry.
            if (e.tagName() == QLatin1String("Equip"))
                result << equip;
        }
        return result;
    }

private slots:
    void initTestCase();
    void key_data();
    void key();
    void readErrors();
    void wrongDocumentElementIsNotKept();
    void notWellFormed();
    void hostileFilesAreRefused_data();
    void hostileFilesAreRefused();
    void keptReferences();
    void grouping();
    void sharedKeyTakesLastText();
    void repeatedReference();
    void sortedIndex_data();
    void sortedIndex();
    void listOfFilesBeforeIndexing();
    void emptyDocument();
    void writtenDocument();
    void unwritablePath();
    void clearStartsNewBatch();
};

// Qt Test runs this before the other slots and skips them all if it fails, so no test has to check
// the folder again.
void tst_CConvertSivraAddLinks::initTestCase()
{
    QVERIFY(dir.isValid());
}

// A key is the value of the first 15 characters read as hexadecimal, and the text must be longer
// than 15 characters. A refused text gives -1 together with a false flag.
void tst_CConvertSivraAddLinks::key_data()
{
    QTest::addColumn<QString>("equip");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    // The first 15 characters are 000000000000010, which is 0x10 or 16. The sixteenth character is
    // cut off.
    QTest::newRow("thirteen zeros, 1 and 0") << "0000000000000100" << true << qint64(16);
    // The Z characters start after position 15, so they do not spoil the key.
    QTest::newRow("only 15 characters count") << "000000000000010ZZZZ" << true << qint64(16);
    // The same 15 digits as in the row above, but with nothing after them, are refused.
    QTest::newRow("15 characters") << "000000000000010" << false << qint64(-1);
    QTest::newRow("empty") << "" << false << qint64(-1);
    QTest::newRow("lower case") << "00000000000000ff" << true << qint64(15);
    // Fifteen hexadecimal digits take 60 bits, so the largest key still fits a signed 64-bit
    // integer. A valid key is therefore never negative and cannot be confused with the -1 of a
    // refused text.
    QTest::newRow("largest") << "FFFFFFFFFFFFFFFF" << true << qint64(0xFFFFFFFFFFFFFFFLL);
    QTest::newRow("guid with braces")
        << "{6A1F0C2E-1B4D-4C8E-9F10-000000000001}" << false << qint64(-1);
    // The first hyphen is the ninth character, inside the part that must be hexadecimal.
    QTest::newRow("guid with hyphens")
        << "6A1F0C2E-1B4D-4C8E-9F10-000000000001" << false << qint64(-1);
    QTest::newRow("32 hex digits")
        << "6A1F0C2E1B4D4C8E9F10000000000001" << true << qint64(0x6A1F0C2E1B4D4C8LL);
    QTest::newRow("not hexadecimal") << "G000000000000000" << false << qint64(-1);
    // This row and the next two hold forms that a general parser such as strtoll accepts in base
    // 16: a leading blank, a sign and a 0x prefix. They must be refused, so each of the 15
    // characters has to be a digit itself.
    QTest::newRow("leading blank") << " 000000000000001X" << false << qint64(-1);
    QTest::newRow("sign") << "-00000000000001XX" << false << qint64(-1);
    QTest::newRow("hex prefix") << "0x0000000000001XX" << false << qint64(-1);
    // Unicode classes the fifteenth character as a decimal digit, so a check based on
    // QChar::isDigit would let it through. Only ASCII digits count.
    QTest::newRow("non-ASCII digit") << "00000000000000٣X" << false << qint64(-1);
}

void tst_CConvertSivraAddLinks::key()
{
    QFETCH(QString, equip);
    QFETCH(bool, ok);
    QFETCH(qint64, value);

    CConvertSivraAddLinks links(nullptr);
    // Starting from the opposite of the expected flag makes the second comparison fail if the
    // method leaves the flag alone.
    bool converted = !ok;
    QCOMPARE(links.getInt64FromGuid(equip, &converted), value);
    QCOMPARE(converted, ok);
}

void tst_CConvertSivraAddLinks::readErrors()
{
    CConvertSivraAddLinks links(nullptr);
    // An empty path has its own message, separate from that of a missing file. Line and column are
    // -1 because no position in a document is involved.
    ReadResult result = read(links, QString(), QStringLiteral("x"));
    QVERIFY(!result.ok);
    QCOMPARE(result.text, QStringLiteral("Name of file is empty"));
    QCOMPARE(result.line, -1);
    QCOMPARE(result.column, -1);

    const QString missing = dir.filePath(QStringLiteral("missing.xsde"));
    result = read(links, missing, QStringLiteral("missing.xsde"));
    QVERIFY(!result.ok);
    QCOMPARE(result.text, QStringLiteral("File %1 does not exists").arg(missing));
    QCOMPARE(result.line, -1);
    QCOMPARE(result.column, -1);
    QCOMPARE(links.fileCount, 0);
}

void tst_CConvertSivraAddLinks::wrongDocumentElementIsNotKept()
{
    CConvertSivraAddLinks links(nullptr);
    const QString good = xsde(QStringLiteral("good.xsde"), QStringLiteral("S"), {equipA});
    QVERIFY(read(links, good, QStringLiteral("good.xsde")).ok);
    // The inner elements are the same as in a good file, so the root tag alone decides the
    // refusal.
    const QString wrong = ModusTest::writeFixture(dir, QStringLiteral("wrong.xsde"),
        QByteArray("<SDEDocument><sdeobject><techobject equip=\"") + equipC
            + "\"/></sdeobject></SDEDocument>");
    const ReadResult result = read(links, wrong, QStringLiteral("wrong.xsde"));
    QVERIFY(!result.ok);
    QCOMPARE(result.text, QStringLiteral("The XML-document has not tag \"scheme\"."));
    QCOMPARE(result.line, -1);
    QCOMPARE(result.column, -1);
    QCOMPARE(links.fileCount, 1);
    // Indexing after the refused file shows that nothing of it was kept: one key from good.xsde
    // remains, and the identifier of the wrong file is not found.
    links.createSortedListOfAllGuid();
    QCOMPARE(links.guidCount, 1);
    QVERIFY(links.getListOfFiles(QString::fromLatin1(equipC), QString()).isEmpty());
}

void tst_CConvertSivraAddLinks::notWellFormed()
{
    CConvertSivraAddLinks links(nullptr);
    const QString broken = ModusTest::writeFixture(
        dir, QStringLiteral("broken.xsde"), "<scheme>\n  <sdeobject>\n</scheme>\n");
    const ReadResult result = read(links, broken, QStringLiteral("broken.xsde"));
    QVERIFY(!result.ok);
    QVERIFY(!result.text.isEmpty());
    QCOMPARE(result.line, 3);
    QVERIFY(result.column > 0);
    QCOMPARE(links.fileCount, 0);

    // A file of zero bytes has no root element, so it counts as not well formed and not as an
    // empty scheme.
    const QString empty = ModusTest::writeFixture(dir, QStringLiteral("empty.xsde"), "");
    QVERIFY(!read(links, empty, QStringLiteral("empty.xsde")).ok);
    QCOMPARE(links.fileCount, 0);
}

// Each file is read under the limits of every XML input and under the
// converter's input-size limit.
void tst_CConvertSivraAddLinks::hostileFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxInputSize");
    QTest::addColumn<QString>("errorPart");

    // A limit of 0 tells the test to leave the converter's own maxInputSize in place, so this row
    // meets the limit on expanded entities.
    QTest::newRow("entity bomb") << ModusTest::readFile(
        QStringLiteral(FIXTURES_DIR "/entity-bomb.xsde"))
                                 << qint64(0) << "expand to more than 1000000 characters";
    const QByteArray small
        = QByteArray("<scheme><sdeobject rtid=\"1\"><techobject rtid=\"1\" equip=\"") + equipA
        + "\"/></sdeobject></scheme>";
    // The limit is one less than the size of the file. The expected message names the limit, not
    // the size.
    QTest::newRow("one byte over the size limit")
        << small << qint64(small.size() - 1)
        << QStringLiteral("more than the input-size limit of %1 bytes").arg(small.size() - 1);
}

void tst_CConvertSivraAddLinks::hostileFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxInputSize);
    QFETCH(QString, errorPart);

    CSchModusConverter converter;
    if (maxInputSize > 0)
        converter.maxInputSize = maxInputSize;
    // The links object is taken from a converter here, not built with a null one, because
    // maxInputSize belongs to the converter.
    CConvertSivraAddLinks &links = *converter.sivraAddLinks;
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("hostile.xsde"), bytes);
    const ReadResult result = read(links, path, QStringLiteral("hostile.xsde"));
    QVERIFY(!result.ok);
    QVERIFY2(result.text.contains(errorPart), qPrintable(result.text));
    QCOMPARE(links.fileCount, 0);
    if (maxInputSize > 0) {
        // A file of exactly the limit is accepted, so the bound is inclusive. The second read also
        // shows that the limit is looked up at each read and that a refused read does not block a
        // later one.
        converter.maxInputSize = bytes.size();
        QVERIFY(read(links, path, QStringLiteral("hostile.xsde")).ok);
        QCOMPARE(links.fileCount, 1);
    }
}

void tst_CConvertSivraAddLinks::keptReferences()
{
    CConvertSivraAddLinks links(nullptr);
    // Mixes references that are kept with ones that are passed over without an error: an empty
    // attribute, a missing attribute, texts without a key and an element outside any sdeobject.
    const QString path = ModusTest::writeFixture(dir, QStringLiteral("refs.xsde"),
        QByteArray("<scheme substation=\"{SUB}\">"
                   "<sdeobject><techobject equip=\"")
            + equipA
            + "\"/>"
              "<techobject equip=\"\"/><techobject/>"
              "<techobject equip=\""
            + equipB
            + "\"/>"
              "<techobject equip=\"short\"/></sdeobject>"
              "<techobject equip=\""
            + equipD
            + "\"/>"
              "<sdeobject><techobject equip=\""
            + equipC
            + "\"/></sdeobject>"
              "</scheme>");
    const ReadResult result = read(links, path, QStringLiteral("refs.xsde"));
    QVERIFY(result.ok);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.line, -1);
    QCOMPARE(result.column, -1);
    QCOMPARE(links.fileCount, 1);
    const Sivra_AddLinks_File_struct *file = links.files.at(0);
    QCOMPARE(file->fileName, QStringLiteral("refs.xsde"));
    QCOMPARE(file->substation, QStringLiteral("{SUB}"));
    // Only A and C: B and "short" have no key, D is not inside an sdeobject.
    QCOMPARE(file->techObjectCount, 2);
    // The full text is stored beside the key, and the order of the document is preserved.
    QCOMPARE(file->techObjects.at(0)->equip, QString::fromLatin1(equipA));
    QCOMPARE(file->techObjects.at(0)->intGuid, qint64(0x1A));
    QCOMPARE(file->techObjects.at(1)->equip, QString::fromLatin1(equipC));
    QCOMPARE(file->techObjects.at(1)->intGuid, qint64(0x3C));
    // The parsed document is released once its references are copied out, so it does not stay in
    // memory between files.
    QVERIFY(links.readDocument.isNull());
}

void tst_CConvertSivraAddLinks::grouping()
{
    CConvertSivraAddLinks links(nullptr);
    // The three files hold five references but three different keys: A is in north, C is in all
    // three, and D is in east.
    QVERIFY(read(links, xsde(QStringLiteral("north.xsde"), QStringLiteral("{N}"), {equipA, equipC}),
        QStringLiteral("north"))
                .ok);
    QVERIFY(read(links, xsde(QStringLiteral("south.xsde"), QStringLiteral("{S}"), {equipC}),
        QStringLiteral("south"))
                .ok);
    QVERIFY(read(links, xsde(QStringLiteral("east.xsde"), QString(), {equipC, equipD}),
        QStringLiteral("east"))
                .ok);
    QCOMPARE(links.fileCount, 3);
    links.createSortedListOfAllGuid();
    // Indexing uses up the files that were read, so the pending list is empty afterwards and the
    // results live in links.
    QCOMPARE(links.fileCount, 0);
    QVERIFY(links.files.isEmpty());
    QCOMPARE(links.guidCount, 3);

    const QString c = QString::fromLatin1(equipC);
    QCOMPARE(links.getListOfFiles(c, QString()), (QList<QString> {"north", "south", "east"}));
    // The second argument names a file to leave out, such as the one being asked about. The others
    // keep the order in which they were read.
    QCOMPARE(links.getListOfFiles(c, QStringLiteral("north")), (QList<QString> {"south", "east"}));
    QCOMPARE(links.getListOfFiles(c, QStringLiteral("south")), (QList<QString> {"north", "east"}));
    // A name that is not among the links removes nothing, just as an empty name does.
    QCOMPARE(links.getListOfFiles(c, QStringLiteral("west")),
        (QList<QString> {"north", "south", "east"}));
    QCOMPARE(links.getListOfFiles(QString::fromLatin1(equipA), QStringLiteral("north")),
        QList<QString>());
    QCOMPARE(links.getListOfFiles(QString::fromLatin1(equipD), QString()), QList<QString> {"east"});
    QVERIFY(links.getListOfFiles(QString::fromLatin1(equipB), QString()).isEmpty());
    // This text has a valid key, 0x99, that no file contains. The line above covers a text with no
    // key at all. Both give an empty list.
    QVERIFY(links.getListOfFiles(QStringLiteral("0000000000000990"), QString()).isEmpty());

    const int index = links.getSortedGuidIndex(c);
    QVERIFY(index >= 0);
    QCOMPARE(links.links.at(index)->linkCount, 3);
    // Substations line up with the links, so a file without one still takes a place with an empty
    // string.
    QCOMPARE(links.links.at(index)->substations, (QStringList {"{N}", "{S}", ""}));
}

void tst_CConvertSivraAddLinks::sharedKeyTakesLastText()
{
    CConvertSivraAddLinks links(nullptr);
    QVERIFY(read(links, xsde(QStringLiteral("one.xsde"), QString(), {"ABCDEF012345678-one"}),
        QStringLiteral("one"))
                .ok);
    QVERIFY(read(links, xsde(QStringLiteral("two.xsde"), QString(), {"ABCDEF012345678-two"}),
        QStringLiteral("two"))
                .ok);
    links.createSortedListOfAllGuid();
    QCOMPARE(links.guidCount, 1);
    // Both texts share the key ABCDEF012345678, so they form one entry, and the text read last
    // replaces the earlier one.
    QCOMPARE(links.links.at(0)->equip, QStringLiteral("ABCDEF012345678-two"));
    // The lookup goes by key alone, so a text that occurs in no file still finds the entry.
    QCOMPARE(links.getListOfFiles(QStringLiteral("ABCDEF012345678-any"), QString()),
        (QList<QString> {"one", "two"}));
}

void tst_CConvertSivraAddLinks::repeatedReference()
{
    CConvertSivraAddLinks links(nullptr);
    QVERIFY(read(links, xsde(QStringLiteral("twice.xsde"), QStringLiteral("{T}"), {equipA, equipA}),
        QStringLiteral("twice"))
                .ok);
    links.createSortedListOfAllGuid();
    QCOMPARE(links.guidCount, 1);
    // References are not merged within a file: two equal ones give two links, and leaving the file
    // out by name removes both.
    QCOMPARE(links.links.at(0)->linkCount, 2);
    QCOMPARE(links.getListOfFiles(QString::fromLatin1(equipA), QString()),
        (QList<QString> {"twice", "twice"}));
    QCOMPARE(links.getListOfFiles(QString::fromLatin1(equipA), QStringLiteral("twice")),
        QList<QString>());
}

void tst_CConvertSivraAddLinks::sortedIndex_data()
{
    QTest::addColumn<int>("count");
    // The sizes take in the empty index, one element, and even and odd counts, where a search by
    // halves is easiest to get wrong at the ends.
    for (int count : {0, 1, 2, 3, 4, 7, 64, 1000})
        QTest::newRow(QByteArray::number(count).constData()) << count;
}

void tst_CConvertSivraAddLinks::sortedIndex()
{
    QFETCH(int, count);
    // Keys 2, 4, ..., spread over three files in descending order, every key twice.
    QList<QStringList> perFile {{}, {}, {}};
    for (int i = count; i >= 1; --i) {
        // The number is padded to 15 hexadecimal digits, and the suffix makes the text long enough
        // to have a key. For i = 5 the value is 10, written as fourteen zeros and an a.
        const QString equip = QStringLiteral("%1-x").arg(i * 2, 15, 16, QLatin1Char('0'));
        // The remainders of i and i + 1 always differ, so the two copies of a key land in
        // different files. For i = 4 the key 8 goes to files 1 and 2.
        perFile[i % 3] << equip;
        perFile[(i + 1) % 3] << equip;
    }
    CConvertSivraAddLinks links(nullptr);
    for (int f = 0; f < 3; ++f)
        QVERIFY(read(links, xsde(QStringLiteral("f%1.xsde").arg(f), QString(), perFile.at(f)),
            QStringLiteral("f%1").arg(f))
                    .ok);
    links.createSortedListOfAllGuid();
    QCOMPARE(links.guidCount, count);
    QCOMPARE(links.links.size(), count);
    for (int i = 0; i < count; ++i) {
        // Entry i must hold the key 2 * (i + 1) although the input was descending, and sortedGuids
        // and links must agree at each position.
        QCOMPARE(links.sortedGuids.at(i), qint64((i + 1) * 2));
        QCOMPARE(links.links.at(i)->intGuid, qint64((i + 1) * 2));
        QCOMPARE(links.links.at(i)->linkCount, 2);
        QCOMPARE(links.getSortedGuidIndex((long long)((i + 1) * 2)), i);
        QCOMPARE(links.getGuidIndex((long long)((i + 1) * 2)), i);
        // Odd values fall between the keys, and after the last one, so a search that returns the
        // nearest entry would fail here.
        QCOMPARE(links.getSortedGuidIndex((long long)((i + 1) * 2 + 1)), -1);
    }
    QCOMPARE(links.getSortedGuidIndex(0LL), -1);
    // -1 is also what a text without a key converts to, so it must never match an entry.
    QCOMPARE(links.getSortedGuidIndex(-1LL), -1);
    QCOMPARE(links.getGuidIndex(1LL), -1);
    QCOMPARE(links.getSortedGuidIndex(QStringLiteral("short")), -1);
}

void tst_CConvertSivraAddLinks::listOfFilesBeforeIndexing()
{
    CConvertSivraAddLinks links(nullptr);
    QVERIFY(
        read(links, xsde(QStringLiteral("pre.xsde"), QString(), {equipA}), QStringLiteral("pre"))
            .ok);
    QVERIFY(links.getListOfFiles(QString::fromLatin1(equipA), QString()).isEmpty());
    QCOMPARE(links.getSortedGuidIndex(QString::fromLatin1(equipA)), -1);
}

void tst_CConvertSivraAddLinks::emptyDocument()
{
    CConvertSivraAddLinks links(nullptr);
    links.createSortedListOfAllGuid();
    const QString path = dir.filePath(QStringLiteral("empty-links.xml"));
    QVERIFY(links.saveFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // With no entries the root is still written, as a self-closing element. The comparison is
    // exact, so indentation, version and line end are all fixed by it.
    QCOMPARE(file.readAll(), QByteArray("    <Sivra_EquipLinks version=\"0.1\"/>\n"));
}

void tst_CConvertSivraAddLinks::writtenDocument()
{
    CConvertSivraAddLinks links(nullptr);
    // D is listed before A here, while the checks below expect A first, so entries are written in
    // key order and not in reading order.
    QVERIFY(read(links,
        xsde(QStringLiteral("a.xsde"), QStringLiteral("{Подстанция A}"), {equipD, equipA}),
        QStringLiteral("a.xsde"))
                .ok);
    QVERIFY(read(links, xsde(QStringLiteral("b.xsde"), QStringLiteral("{B}"), {equipA}),
        QStringLiteral("b.xsde"))
                .ok);
    links.createSortedListOfAllGuid();
    const QString path = dir.filePath(QStringLiteral("links.xml"));
    QVERIFY(links.saveFile(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The root element is saved as a node of the first level: no declaration,
    // four blanks more per level.
    QVERIFY(bytes.startsWith("    <Sivra_EquipLinks "));
    QVERIFY(bytes.contains("\n        <Equip "));
    QVERIFY(bytes.contains("\n            <Link "));
    QVERIFY(bytes.endsWith("\n    </Sivra_EquipLinks>\n"));
    // The substation is stored as UTF-8 characters and not as numeric character references.
    QVERIFY(bytes.contains(QStringLiteral("Подстанция").toUtf8()));

    QString version;
    const QVector<WrittenEquip> equips = readBack(path, &version);
    QCOMPARE(version, QStringLiteral("0.1"));
    QCOMPARE(equips.size(), 2);
    // The key is written in decimal: 0x1A becomes 26.
    QCOMPARE(equips.at(0).intGuid, QStringLiteral("26"));
    QCOMPARE(equips.at(0).equip, QString::fromLatin1(equipA));
    QCOMPARE(equips.at(0).attributeCount, 2);
    QCOMPARE(equips.at(0).files, (QStringList {"a.xsde", "b.xsde"}));
    QCOMPARE(equips.at(0).guids, (QStringList {"{Подстанция A}", "{B}"}));
    QCOMPARE(equips.at(1).intGuid, QString::number(0xFFFFFFFFFFFFFFFLL));
    QCOMPARE(equips.at(1).equip, QString::fromLatin1(equipD));
    QCOMPARE(equips.at(1).files, QStringList {"a.xsde"});
}

void tst_CConvertSivraAddLinks::unwritablePath()
{
    CConvertSivraAddLinks links(nullptr);
    // A missing parent folder is not created; saving just reports failure, as it does for an empty
    // path.
    QVERIFY(!links.saveFile(dir.filePath(QStringLiteral("no-such-folder/links.xml"))));
    QVERIFY(!links.saveFile(QString()));
    // The path is an existing directory, which cannot be opened as a file for writing.
    QVERIFY(!links.saveDomDocument(QStringLiteral("x"), dir.path()));
    const QString path = dir.filePath(QStringLiteral("text.xml"));
    // The text is written as it stands in UTF-8, with no check that it is XML and no byte order
    // mark or line end added.
    QVERIFY(links.saveDomDocument(QStringLiteral("Ф"), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QStringLiteral("Ф").toUtf8());
}

void tst_CConvertSivraAddLinks::clearStartsNewBatch()
{
    CConvertSivraAddLinks links(nullptr);
    QVERIFY(
        read(links, xsde(QStringLiteral("c1.xsde"), QString(), {equipA}), QStringLiteral("c1")).ok);
    links.createSortedListOfAllGuid();
    // Read after indexing and left unindexed, so that clear meets both an index and a waiting
    // file.
    QVERIFY(
        read(links, xsde(QStringLiteral("c2.xsde"), QString(), {equipC}), QStringLiteral("c2")).ok);
    links.clear();
    QCOMPARE(links.guidCount, 0);
    QVERIFY(links.links.isEmpty());
    QVERIFY(links.sortedGuids.isEmpty());
    QCOMPARE(links.fileCount, 0);
    // Clearing an object that is already empty must do no harm.
    links.clear();

    QVERIFY(
        read(links, xsde(QStringLiteral("c3.xsde"), QString(), {equipD}), QStringLiteral("c3")).ok);
    links.createSortedListOfAllGuid();
    QCOMPARE(links.guidCount, 1);
    // If clear had kept the waiting c2 file, the second indexing would have brought its key back.
    QVERIFY(links.getListOfFiles(QString::fromLatin1(equipC), QString()).isEmpty());
    QCOMPARE(links.getListOfFiles(QString::fromLatin1(equipD), QString()), QList<QString> {"c3"});
}

// Starts the tests with a QCoreApplication, so they need no display. The moc include below is
// required because a class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(tst_CConvertSivraAddLinks)
#include "tst_CConvertSivraAddLinks.moc"
