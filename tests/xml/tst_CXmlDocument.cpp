/*
 * Builds XML documents in memory, changes them and checks what reads back, with Qt Test running a
 * test once per row where a table exists for it. The documents belong to the test functions, and
 * the elements passed around are handles into them, so a handle is not used again after its
 * document was cleared. Two ways of building are exercised: the DOM-like one, which creates a
 * node, appends it and sets attributes by name, and the one by name index, which first asks the
 * document for a number per name. Helpers at the top build the recurring trees and turn elements
 * into strings, so that one comparison covers several answers.
 */
#include "CXmlDocument.h"

#include <QDomDocument>
#include <QDomElement>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// "name=value" per attribute, in the element's order.
QStringList pairsInOrder(const CXmlElement &element)
{
    QStringList pairs;
    // Goes by position up to attributeCount(), so comparing the list checks the count, the order,
    // the names and the values at once.
    for (int i = 0; i < element.attributeCount(); ++i)
        pairs << element.attributeName(i) + QLatin1Char('=') + element.attributeValue(i);
    return pairs;
}

// Picks the number overload of setAttribute() that a table row exercises; a table column has one
// static type, so the overload has to be chosen at run time.
enum class NumberKind { Int, UInt, LongLong, ULongLong, Float, Double };

// A template because QDomElement and CXmlElement share no base class: the same casts select the
// overload in both, which keeps the two results comparable. Only one of value and integer is used,
// depending on kind.
template<typename Element>
void setNumber(Element &element, NumberKind kind, double value, qint64 integer)
{
    const QString name = QStringLiteral("n");
    switch (kind) {
    case NumberKind::Int:
        element.setAttribute(name, int(integer));
        break;
    case NumberKind::UInt:
        // The largest uint, 4294967295, fits in the qint64 column and comes back from this cast
        // unchanged.
        element.setAttribute(name, uint(integer));
        break;
    case NumberKind::LongLong:
        element.setAttribute(name, qlonglong(integer));
        break;
    case NumberKind::ULongLong:
        // A qint64 cannot hold the largest qulonglong, so the table passes -1, which this cast
        // turns into 18446744073709551615 (modulo 2 to the 64th).
        element.setAttribute(name, qulonglong(integer));
        break;
    case NumberKind::Float:
        // Narrowing happens before formatting: 12.000001 becomes the nearest float, about
        // 12.00000095, so a float row can differ in its text from the double row of the same
        // number.
        element.setAttribute(name, float(value));
        break;
    case NumberKind::Double:
        element.setAttribute(name, value);
        break;
    }
}

// A root element with that many children "e", each with "id" (its number)
// and "name".
CXmlElement numberedChildren(CXmlDocument *document, int count)
{
    // The tree holds count + 2 nodes: the document itself, the root and the children. With a count
    // of 100 that is the 102 which reserveProportionallyKeepsTheTree expects.
    CXmlElement root = document->createElement(QStringLiteral("r"));
    document->appendChild(root);
    for (int i = 0; i < count; ++i) {
        CXmlElement child = document->createElement(QStringLiteral("e"));
        child.setAttribute(QStringLiteral("id"), i);
        // The number in the text makes every child's value different, so the characters grow with
        // the count even where equal values are stored once.
        child.setAttribute(QStringLiteral("name"), QStringLiteral("element %1").arg(i));
        root.appendChild(child);
    }
    return root;
}

// One literal, so that every call hands out the same characters: the
// document knows it by their address.
QString literalY()
{
    // The literal's characters are static data, so the pointer is the same at each call. The same
    // text written as a literal elsewhere may have another address, which is why
    // literalAnswersFollowChanges asks through this function.
    return QStringLiteral("y");
}

// What happens to a document between two look-ups of the same literal.
enum class Change {
    // The control case: asking twice without a change must give the same answer.
    Nothing,
    // Makes "y" a name of the document without making it an attribute of any element, so only the
    // look-up of children may change its answer.
    ElementNamed,
    SetOnElement,
    SetOnOther,
    // The new tree has "y" from the start, so an "absent" kept from before clear() would show.
    ClearedAndRebuilt,
    // Here the remembered answer is a hit, not a miss, and after clear() a different name is added
    // where "y" was.
    ClearedAfterFound
};

// "root" with "e" (x="1") and "o".
CXmlElement rootWithTwoElements(CXmlDocument *document)
{
    // Names reach the document in the order root, e, x, o. The case ClearedAfterFound relies on
    // this being the same at each call.
    CXmlElement root = document->createElement(QStringLiteral("root"));
    document->appendChild(root);
    // appendChild() returns a plain node, so it has to be turned back into an element before an
    // attribute can be set.
    CXmlElement e = root.appendChild(document->createElement(QStringLiteral("e"))).toElement();
    e.setAttribute(QStringLiteral("x"), QStringLiteral("1"));
    root.appendChild(document->createElement(QStringLiteral("o")));
    return root;
}

// The answers about "y" in a document: on its first element "e", on its
// second "other", and the root's first child element named "y".
QString answersAboutY(const CXmlElement &root, const QString &y)
{
    // Goes by position: "e" must be the first child element and "o" the second. An element named
    // "y" is therefore appended behind them. Where there is no second element, other is null and
    // answers with the default "-".
    const CXmlElement e = root.firstChildElement();
    const CXmlElement other = e.nextSiblingElement();
    // All four values are passed to one arg() call, which fills the places in a single pass. For
    // y="2" on the first element only, this gives "e:has 2 other:- child:none".
    return QStringLiteral("e:%1 %2 other:%3 child:%4")
        .arg(e.hasAttribute(y) ? QStringLiteral("has") : QStringLiteral("lacks"),
            e.attribute(y, QStringLiteral("-")), other.attribute(y, QStringLiteral("-")),
            root.firstChildElement(y).isNull() ? QStringLiteral("none") : QStringLiteral("found"));
}

} // namespace

// QTest::addColumn() and QFETCH keep the values as meta types, so both enums must be declared
// before the first table uses them, and at global scope rather than inside the namespace.
Q_DECLARE_METATYPE(NumberKind)
Q_DECLARE_METATYPE(Change)

class tst_CXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: one ending in _data fills the table for the test with the
    // rest of the name and runs before it.
    void attributeOrder_data();
    void attributeOrder();
    void numberFormatting_data();
    void numberFormatting();
    void attributeLookup();
    void attributeLookupInAnyOrder_data();
    void attributeLookupInAnyOrder();
    void literalNamesPerDocument();
    void literalAnswersFollowChanges_data();
    void literalAnswersFollowChanges();
    void singleCharacterValuesAreCopies_data();
    void singleCharacterValuesAreCopies();
    void repeatedValuesAreStoredOnce();
    void sharedValuesSetAgain_data();
    void sharedValuesSetAgain();
    void childElementsByName();
    void parentsAndDocument();
    void appendChildMovesNode();
    void appendChildRefusesCycles();
    void textOfElement();
    void clearForgetsEverything();
    void clearReleasesMemory();
    void lastAndPreviousElements_data();
    void lastAndPreviousElements();
    void appendByNameIndex_data();
    void appendByNameIndex();
    void appendByNameIndexRefusesStrangers();
    void valuesOfEveryLength_data();
    void valuesOfEveryLength();
    void reserveProportionallyKeepsTheTree();
};

void tst_CXmlDocument::attributeOrder_data()
{
    // The sets are applied from left to right as "name=value"; expected lists what the element
    // holds afterwards, in its own order.
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one") << QStringList {"id=7"} << QStringList {"id=7"};
    // Sorted names would begin with "Name" or "angle", so a container that sorts its keys fails
    // this row.
    QTest::newRow("order of setting, not of names") << QStringList {"id=1", "x=2", "y=3", "angle=0",
        "Name=n"} << QStringList {"id=1", "x=2", "y=3", "angle=0", "Name=n"};
    QTest::newRow("set again keeps the first position")
        << QStringList {"id=1", "x=2", "y=3", "id=9"} << QStringList {"id=9", "x=2", "y=3"};
    QTest::newRow("longer value set again") << QStringList {"a=1", "b=2", "a=a much longer value"}
                                            << QStringList {"a=a much longer value", "b=2"};
    // "b=" sets an empty value. The attribute must stay in the list with nothing after the sign,
    // not vanish.
    QTest::newRow("shorter and empty values set again")
        << QStringList {"a=long value", "b=other", "a=s", "b="} << QStringList {"a=s", "b="};
    QTest::newRow("last of many sets wins")
        << QStringList {"w=1", "w=22", "w=333", "w=4"} << QStringList {"w=4"};
}

void tst_CXmlDocument::attributeOrder()
{
    QFETCH(QStringList, sets);
    QFETCH(QStringList, expected);
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("e"));
    document.appendChild(element);
    // A second element with the same names in the reverse order: orders
    // are per element.
    CXmlElement other = document.createElement(QStringLiteral("e"));
    // The element is filled only after other, so the document first meets the names in reverse. An
    // order taken from the document's names instead of the element's own would come out backwards.
    element.appendChild(other);
    for (int i = sets.size() - 1; i >= 0; --i) {
        const int equals = sets.at(i).indexOf(QLatin1Char('='));
        other.setAttribute(sets.at(i).left(equals), QStringLiteral("other"));
    }
    for (const QString &set : qAsConst(sets)) {
        // Splits at the first sign: "a=s" gives "a" and "s", while "b=" gives "b" and an empty
        // value.
        const int equals = set.indexOf(QLatin1Char('='));
        element.setAttribute(set.left(equals), set.mid(equals + 1));
    }
    QCOMPARE(pairsInOrder(element), expected);
    // Names set twice count once here too: the sets id, x, y, id arrive as id, y, x, id and leave
    // three attributes, as many as expected has.
    QCOMPARE(other.attributeCount(), expected.size());
    // The last entry of sets was the first one set on other. Setting the same name again later
    // must not move it from position 0.
    QCOMPARE(other.attributeName(0), sets.last().section(QLatin1Char('='), 0, 0));
}

void tst_CXmlDocument::numberFormatting_data()
{
    QTest::addColumn<NumberKind>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("integer");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Chosen for the ways of writing a real number: signs, exponents, rounding, and values that
    // are not finite.
    const struct
    {
        const char *name;
        double value;
    } reals[] = {{"0", 0.0}, {"-0", -0.0}, {"1e-7", 1e-7}, {"123456789", 123456789.0}, {"0.1", 0.1},
        {"1/3", 1.0 / 3}, {"-2.5", -2.5}, {"1e300", 1e300}, {"NaN", nan}, {"inf", inf},
        {"-inf", -inf}, {"12.000001", 12.000001}, {"1e16", 1e16}};
    for (const auto &real : reals) {
        // Every number runs once as a double and once as a float. The integer column is filled
        // with 0 and ignored for these kinds.
        QTest::addRow("double %s", real.name) << NumberKind::Double << real.value << qint64(0);
        QTest::addRow("float %s", real.name) << NumberKind::Float << real.value << qint64(0);
    }
    const struct
    {
        const char *name;
        NumberKind kind;
        // The extremes of each type, where a conversion through a narrower or differently signed
        // type would change the digits.
        qint64 value;
    } integers[] = {{"int 0", NumberKind::Int, 0}, {"int -1", NumberKind::Int, -1},
        {"int min", NumberKind::Int, std::numeric_limits<int>::min()},
        {"uint max", NumberKind::UInt, std::numeric_limits<uint>::max()},
        {"longlong min", NumberKind::LongLong, std::numeric_limits<qint64>::min()},
        {"ulonglong max", NumberKind::ULongLong, -1}};
    for (const auto &integer : integers)
        QTest::newRow(integer.name) << integer.kind << 0.0 << integer.value;
}

void tst_CXmlDocument::numberFormatting()
{
    QFETCH(NumberKind, kind);
    QFETCH(double, value);
    QFETCH(qint64, integer);
    // The table holds no expected text: QDomElement formats the same number through the same
    // overload, and its result is the reference.
    QDomDocument domDocument;
    QDomElement domElement = domDocument.createElement(QStringLiteral("e"));
    setNumber(domElement, kind, value, integer);
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("e"));
    setNumber(element, kind, value, integer);
    // A missing attribute reads as a null string on both sides and would compare equal, so this
    // makes sure that there is text to compare.
    QVERIFY(!domElement.attribute(QStringLiteral("n")).isEmpty());
    QCOMPARE(element.attribute(QStringLiteral("n")), domElement.attribute(QStringLiteral("n")));
}

void tst_CXmlDocument::attributeLookup()
{
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("e"));
    // Setting a null string still creates the attribute. It is present with an empty value, so the
    // default "d" must not be returned for it below.
    element.setAttribute(QStringLiteral("empty"), QString());
    element.setAttribute(QStringLiteral("id"), QStringLiteral("42"));
    document.createElement(QStringLiteral("unused")); // a name of the document, not of e
    QVERIFY(element.hasAttribute(QStringLiteral("empty")));
    QVERIFY(element.attribute(QStringLiteral("empty"), QStringLiteral("d")).isEmpty());
    QCOMPARE(element.attribute(QStringLiteral("id")), QStringLiteral("42"));
    QCOMPARE(element.attributeView(QStringLiteral("id")), QStringView(u"42"));
    // Two kinds of absence: "unused" is a name the document knows but this element lacks, "never
    // named" is one the document has not met at all.
    QVERIFY(!element.hasAttribute(QStringLiteral("unused")));
    QVERIFY(!element.hasAttribute(QStringLiteral("never named")));
    QCOMPARE(
        element.attribute(QStringLiteral("x"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    // Without a default, a missing attribute gives a null string, which lets a caller tell it from
    // one that is present and empty.
    QVERIFY(element.attribute(QStringLiteral("x")).isNull());
    // A null element belongs to no document and must still answer with the default.
    QCOMPARE(
        CXmlElement().attribute(QStringLiteral("id"), QStringLiteral("d")), QStringLiteral("d"));
    // The element has two attributes, so index 2 is the first one past the end; it gives an empty
    // string.
    QCOMPARE(element.attributeName(2), QString());
}

// Look-ups resume after the last attribute found and skip names an element
// does not have by one bit per name: every order must find every value, with
// more names than bits and on two elements in turn.
void tst_CXmlDocument::attributeLookupInAnyOrder_data()
{
    QTest::addColumn<int>("names");
    // The step from one look-up to the next, modulo the number of names. With 5 names a stride of
    // 4 visits 0, 4, 3, 2, 1, which is backwards. A stride must share no factor with the number of
    // names, or some of them would never be asked for.
    QTest::addColumn<int>("stride");
    QTest::newRow("in order") << 5 << 1;
    QTest::newRow("backwards") << 5 << 4;
    QTest::newRow("more names than bits, in order") << 70 << 1;
    QTest::newRow("more names than bits, skipping") << 70 << 3;
    QTest::newRow("more names than bits, backwards") << 70 << 69;
}

void tst_CXmlDocument::attributeLookupInAnyOrder()
{
    QFETCH(int, names);
    QFETCH(int, stride);
    CXmlDocument document;
    CXmlElement first = document.createElement(QStringLiteral("first"));
    CXmlElement second = document.createElement(QStringLiteral("second"));
    for (int i = 0; i < names; ++i) {
        // The second element has every other name only.
        first.setAttribute(QStringLiteral("a%1").arg(i), QStringLiteral("first %1").arg(i));
        if (i % 2 == 0)
            second.setAttribute(QStringLiteral("a%1").arg(i), QStringLiteral("second %1").arg(i));
    }
    // Two rounds, so that the look-ups also wrap from the end to the start: with 70 names and a
    // stride of 3, index 69 is followed by 2.
    for (int step = 0; step < 2 * names; ++step) {
        const int i = (step * stride) % names;
        // Built at run time for each step, so the name has to be found by its text and not by the
        // address of a literal.
        const QString name = QStringLiteral("a%1").arg(i);
        QCOMPARE(first.attribute(name), QStringLiteral("first %1").arg(i));
        // For odd numbers this is a miss between two hits on the same element, and it must not
        // upset the position from which the next look-up resumes.
        QCOMPARE(second.hasAttribute(name), i % 2 == 0);
        QCOMPARE(second.attribute(name, QStringLiteral("none")),
            i % 2 == 0 ? QStringLiteral("second %1").arg(i) : QStringLiteral("none"));
    }
    QCOMPARE(first.attributeCount(), names);
    // One number past the last: "a5" or "a70" was not given to any element of this document.
    QVERIFY(!first.hasAttribute(QStringLiteral("a%1").arg(names)));
}

// A literal is remembered by its address, per document: it must not carry
// one document's name over to another, nor keep "absent" once the name is
// added, nor survive clear().
void tst_CXmlDocument::literalNamesPerDocument()
{
    CXmlDocument one;
    CXmlDocument other;
    CXmlElement a = one.createElement(QStringLiteral("a"));
    a.setAttribute(QStringLiteral("x"), QStringLiteral("1"));
    // This document learns its names in the order a, x, y and the other one as b, y, so a number
    // for "y" taken from one document would point at the wrong name in the other.
    a.setAttribute(QStringLiteral("y"), QStringLiteral("2"));
    CXmlElement b = other.createElement(QStringLiteral("b"));
    // Asked before the other document has the name, so that the answer "absent" could be
    // remembered and then has to give way to the value set next.
    QVERIFY(!b.hasAttribute(QStringLiteral("y")));
    b.setAttribute(QStringLiteral("y"), QStringLiteral("3"));
    QCOMPARE(b.attribute(QStringLiteral("y")), QStringLiteral("3"));
    QCOMPARE(a.attribute(QStringLiteral("y")), QStringLiteral("2"));
    QVERIFY(!b.hasAttribute(QStringLiteral("x")));

    // The handle a ends here. The name "x" must be gone with the tree, and "y" must become the
    // first attribute of a new element.
    one.clear();
    CXmlElement c = one.createElement(QStringLiteral("c"));
    c.setAttribute(QStringLiteral("y"), QStringLiteral("4"));
    QVERIFY(!c.hasAttribute(QStringLiteral("x")));
    QCOMPARE(c.attribute(QStringLiteral("y")), QStringLiteral("4"));
    QCOMPARE(c.attributeName(0), QStringLiteral("y"));
    QVERIFY(c.firstChildElement(QStringLiteral("a")).isNull());
}

void tst_CXmlDocument::literalAnswersFollowChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << Change::Nothing << "e:lacks - other:- child:none";
    // The element's name and attribute names may share one store, but only the search for a child
    // may find this "y".
    QTest::newRow("an element named y") << Change::ElementNamed << "e:lacks - other:- child:found";
    QTest::newRow("y set on the element") << Change::SetOnElement << "e:has 2 other:- child:none";
    QTest::newRow("y set on another element")
        << Change::SetOnOther << "e:lacks - other:3 child:none";
    QTest::newRow("cleared and rebuilt with y")
        << Change::ClearedAndRebuilt << "e:has 4 other:- child:none";
    // The expected answer equals that of the unchanged document: a remembered place for "y" must
    // not lead to the name that now stands there.
    QTest::newRow("y found, cleared, another name in its place")
        << Change::ClearedAfterFound << "e:lacks - other:- child:none";
}

// A literal asked about once must be asked again after each change: the
// answer "absent" holds only until a name is added, any answer only until
// clear(). A string of the same text that is not a literal answers alike.
void tst_CXmlDocument::literalAnswersFollowChanges()
{
    QFETCH(Change, change);
    QFETCH(QString, expected);
    CXmlDocument document;
    CXmlElement root = rootWithTwoElements(&document);
    CXmlElement e = root.firstChildElement();
    CXmlElement other = e.nextSiblingElement();
    // Not just a check of the start: this first look-up is what gives the document an answer to
    // remember before the change.
    QCOMPARE(answersAboutY(root, literalY()), QStringLiteral("e:lacks - other:- child:none"));
    switch (change) {
    case Change::Nothing:
        break;
    case Change::ElementNamed:
        // Appended at the end, so that "e" and "o" stay the two elements answersAboutY() looks at.
        root.appendChild(document.createElement(literalY()));
        break;
    case Change::SetOnElement:
        e.setAttribute(literalY(), QStringLiteral("2"));
        break;
    case Change::SetOnOther:
        other.setAttribute(literalY(), QStringLiteral("3"));
        break;
    case Change::ClearedAndRebuilt:
        // The handles e and other are not used after this, and root is replaced before the
        // questions are asked again.
        document.clear();
        root = document.createElement(QStringLiteral("root"));
        document.appendChild(root);
        // No second element is made this time, so the "-" expected for other comes from a null
        // element.
        root.appendChild(document.createElement(QStringLiteral("e")))
            .toElement()
            .setAttribute(literalY(), QStringLiteral("4"));
        break;
    case Change::ClearedAfterFound:
        // "y" is the fifth name of this document, after root, e, x and o. The rebuild below brings
        // the same four and then "z", so "z" comes fifth where "y" was.
        e.setAttribute(literalY(), QStringLiteral("0"));
        QCOMPARE(e.attribute(literalY()), QStringLiteral("0"));
        document.clear();
        root = rootWithTwoElements(&document);
        root.firstChildElement().setAttribute(QStringLiteral("z"), QStringLiteral("5"));
        break;
    }
    // fromLatin1() puts the characters in newly allocated memory: the same text at a different
    // address. The next line makes sure of that, as otherwise the second comparison would only
    // repeat the first.
    const QString built = QString::fromLatin1("y");
    QVERIFY(built.constData() != literalY().constData());
    QCOMPARE(answersAboutY(root, literalY()), expected);
    QCOMPARE(answersAboutY(root, built), expected);
    // The other attribute must be unaffected by the changes around "y". Only the tree rebuilt by
    // hand has no "x".
    QCOMPARE(root.firstChildElement().hasAttribute(QStringLiteral("x")),
        change != Change::ClearedAndRebuilt);
}

void tst_CXmlDocument::singleCharacterValuesAreCopies_data()
{
    // first goes to attribute a and second to b; later a is set to second as well, so both then
    // hold the same value.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("digits") << "7"
                            << "8";
    QTest::newRow("one character, then longer") << "a"
                                                << "abc";
    QTest::newRow("longer, then one character") << "abc"
                                                << "a";
    // One character below 256 and one above, so that a table of single characters indexed by their
    // code would be tried inside and outside the Latin-1 range.
    QTest::newRow("not ASCII") << QString(QChar(0xe9)) << QString(QChar(0x416));
    QTest::newRow("empty, then one character") << ""
                                               << "x";
}

// attribute() hands out a value that its caller may change and that stays
// when the document changes; the same character on another attribute or a
// value set again is answered right.
void tst_CXmlDocument::singleCharacterValuesAreCopies()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    CXmlDocument document;
    CXmlElement e = document.createElement(QStringLiteral("e"));
    document.appendChild(e);
    e.setAttribute(QStringLiteral("a"), first);
    e.setAttribute(QStringLiteral("b"), second);
    QString copy = e.attribute(QStringLiteral("a"));
    QCOMPARE(copy, first);
    // Matters for the row with an empty first value: a present attribute must give an empty string
    // that is not null, since null stands for a missing one.
    QVERIFY(!copy.isNull());
    // Changing the returned string must detach it from whatever the document holds; the next line
    // reads the attribute again to see that it did not grow.
    copy.append(QLatin1Char('!'));
    QCOMPARE(e.attribute(QStringLiteral("a")), first);
    // Held across the next setAttribute(), to see that a string handed out earlier does not follow
    // the document.
    const QString kept = e.attribute(QStringLiteral("a"));
    e.setAttribute(QStringLiteral("a"), second);
    QCOMPARE(kept, first);
    QCOMPARE(e.attribute(QStringLiteral("a")), second);
    QCOMPARE(e.attribute(QStringLiteral("b")), second);
    // Read by position as well as by name, as the two go different ways to the same value.
    QCOMPARE(e.attributeValue(0), second);
    QCOMPARE(pairsInOrder(e), QStringList({"a=" + second, "b=" + second}));
}

// Many elements with the same few short values hold their characters
// about once, and each answers its own value; long values are each kept.
void tst_CXmlDocument::repeatedValuesAreStoredOnce()
{
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    const QStringList colours({"transparent", "rgb(200,0,0)", "#C80000"});
    // 40 characters, equal in all the elements and yet expected to be stored for each: only short
    // values are shared.
    const QString longText(40, QLatin1Char('L'));
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        CXmlElement child = document.createElement(QStringLiteral("e"));
        child.setAttribute(QStringLiteral("colour"), colours.at(i % 3));
        child.setAttribute(QStringLiteral("long"), longText);
        root.appendChild(child);
    }
    // 3000 times 40 gives 120000 characters, the least the document must hold when long values are
    // not shared.
    const qint64 longCharacters = qint64(count) * longText.size();
    QVERIFY(document.characterCount() >= longCharacters);
    // Each long value is stored with its length; the short ones about once.
    QVERIFY(document.characterCount() < longCharacters + count + 1000);
    int i = 0;
    for (CXmlElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++i) {
        QCOMPARE(e.attribute(QStringLiteral("colour")), colours.at(i % 3));
        QCOMPARE(e.attributeView(QStringLiteral("long")), QStringView(longText));
    }
    // The loop would also pass on a shortened list, so the number of children visited is compared
    // too.
    QCOMPARE(i, count);
}

void tst_CXmlDocument::sharedValuesSetAgain_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // A shorter value would fit in the room of the old one. Writing it there would change every
    // element that shares those characters.
    QTest::newRow("shorter") << "abcdef"
                             << "xy";
    QTest::newRow("longer") << "ab"
                            << "wxyz";
    QTest::newRow("same length") << "abc"
                                 << "xyz";
    // These two rows cross between values stored once and values kept for each element, in both
    // directions.
    QTest::newRow("long, then short") << QString(40, QLatin1Char('a')) << "xy";
    QTest::newRow("short, then long") << "xy" << QString(40, QLatin1Char('b'));
    QTest::newRow("long, then shorter long")
        << QString(50, QLatin1Char('c')) << QString(45, QLatin1Char('d'));
    QTest::newRow("to empty") << "abc"
                              << "";
}

// A value set again on one element leaves the other elements that had the
// same value alone, and a third element given the first value again reads
// it, not the second.
void tst_CXmlDocument::sharedValuesSetAgain()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    CXmlElement a = root.appendChild(document.createElement(QStringLiteral("a"))).toElement();
    CXmlElement b = root.appendChild(document.createElement(QStringLiteral("b"))).toElement();
    a.setAttribute(QStringLiteral("v"), first);
    b.setAttribute(QStringLiteral("v"), first);
    // From here on a and b must no longer share. Had the new characters overwritten the old ones,
    // b would read the second value.
    a.setAttribute(QStringLiteral("v"), second);
    CXmlElement c = root.appendChild(document.createElement(QStringLiteral("c"))).toElement();
    // Asks for the first value once more after the change: whatever finds equal values must still
    // lead to intact characters.
    c.setAttribute(QStringLiteral("v"), first);
    c.setAttribute(QStringLiteral("w"), second);
    QCOMPARE(a.attribute(QStringLiteral("v")), second);
    QCOMPARE(b.attribute(QStringLiteral("v")), first);
    QCOMPARE(c.attribute(QStringLiteral("v")), first);
    QCOMPARE(c.attribute(QStringLiteral("w")), second);
    // Setting again replaced the value; it did not add a second attribute of that name.
    QCOMPARE(a.attributeCount(), 1);
}

void tst_CXmlDocument::childElementsByName()
{
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    const QStringList tags {"a", "b", "a", "c", "a"};
    for (int i = 0; i < tags.size(); ++i) {
        // A text before every element, so that the element walks have to step over other nodes:
        // the root ends up with ten children, five of them elements.
        root.appendChild(document.createTextNode(QStringLiteral("t")));
        CXmlElement child = document.createElement(tags.at(i));
        child.setAttribute(QStringLiteral("i"), i);
        root.appendChild(child);
    }
    QStringList all;
    for (CXmlElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        all << e.tagName() + e.attribute(QStringLiteral("i"));
    QCOMPARE(all, QStringList({"a0", "b1", "a2", "c3", "a4"}));
    QStringList onlyA;
    // The name has to be given at each step as well. Without it, nextSiblingElement() would stop
    // at b1 and c3 on the way.
    for (CXmlElement e = root.firstChildElement(QStringLiteral("a")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("a")))
        onlyA << e.attribute(QStringLiteral("i"));
    QCOMPARE(onlyA, QStringList({"0", "2", "4"}));
    // "root" is a name in the document but not of a child, and "nowhere" is no name in it at all.
    // Both must end in a null element.
    QVERIFY(root.firstChildElement(QStringLiteral("root")).isNull());
    QVERIFY(root.firstChildElement(QStringLiteral("nowhere")).isNull());
    // Without a name the step goes to the next element of any tag, over the text in between: from
    // c3 to a4.
    QCOMPARE(root.firstChildElement(QStringLiteral("c"))
                 .nextSiblingElement()
                 .attribute(QStringLiteral("i")),
        QStringLiteral("4"));
    QVERIFY(root.firstChild().isText());
    QCOMPARE(root.firstChild().nodeValue(), QStringLiteral("t"));
    QCOMPARE(root.firstChild().nodeName(), QStringLiteral("#text"));
    // Converting a text to an element gives a null element, so callers can convert first and test
    // afterwards.
    QVERIFY(root.firstChild().toElement().isNull());
    QCOMPARE(root.lastChild().nodeName(), QStringLiteral("a"));
    QVERIFY(root.nodeValue().isNull());
}

void tst_CXmlDocument::parentsAndDocument()
{
    CXmlDocument document;
    QVERIFY(document.isNull());
    QVERIFY(document.documentElement().isNull());
    CXmlElement root = document.createElement(QStringLiteral("Sivra_Document"));
    // A created element belongs to the document but hangs nowhere until it is appended. Only then
    // is the document no longer null.
    QVERIFY(root.parentNode().isNull());
    document.appendChild(root);
    QVERIFY(!document.isNull());
    QCOMPARE(document.documentElement(), root);
    QVERIFY(root.parentNode().isDocument());
    QCOMPARE(root.parentNode().nodeName(), QStringLiteral("#document"));
    CXmlElement child = document.createElement(QStringLiteral("Page"));
    QCOMPARE(root.appendChild(child), CXmlNode(child));
    QCOMPARE(child.parentNode(), CXmlNode(root));
    // Elements created by code have no place in a source text and report -1; those from
    // appendElement() keep the line they were given.
    QCOMPARE(child.lineNumber(), -1);
    // Calls on a null node answer with null nodes, so chains of calls need no test after each
    // step.
    QVERIFY(CXmlNode().parentNode().isNull());
    QVERIFY(CXmlNode().firstChildElement().isNull());
}

void tst_CXmlDocument::appendChildMovesNode()
{
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    CXmlElement first = document.createElement(QStringLiteral("first"));
    CXmlElement second = document.createElement(QStringLiteral("second"));
    CXmlElement third = document.createElement(QStringLiteral("third"));
    root.appendChild(first);
    root.appendChild(second);
    root.appendChild(third);
    // The root goes from first, second, third to second, third. The node must be taken out of its
    // old list before it joins the new one.
    second.appendChild(first); // from the front of root into second
    // Moves within the same parent, from front to end, and takes its child along: the root now has
    // third, second, and second still holds first.
    root.appendChild(second); // to the end of root
    QCOMPARE(root.firstChild(), CXmlNode(third));
    QCOMPARE(third.nextSibling(), CXmlNode(second));
    QCOMPARE(second.previousSibling(), CXmlNode(third));
    QVERIFY(second.nextSibling().isNull());
    QCOMPARE(second.firstChild(), CXmlNode(first));
    QCOMPARE(first.parentNode(), CXmlNode(second));
    // The old link from first to second must be cut; left in place, a walk over the children of
    // second would run on into its own parent.
    QVERIFY(first.nextSibling().isNull() && first.previousSibling().isNull());
}

void tst_CXmlDocument::appendChildRefusesCycles()
{
    CXmlDocument document;
    CXmlDocument otherDocument;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    CXmlElement child = document.createElement(QStringLiteral("c"));
    // The pair is deliberately not appended to the document, so the refusals below cannot depend
    // on a path up to the document node.
    root.appendChild(child);
    // The root is an ancestor of child. Accepting it would close a ring, and walks up or down the
    // tree would not end.
    QVERIFY(child.appendChild(root).isNull());
    QVERIFY(root.appendChild(root).isNull());
    // Nodes belong to the document that created them, so one from another document is refused
    // rather than moved or copied.
    QVERIFY(root.appendChild(otherDocument.createElement(QStringLiteral("x"))).isNull());
    CXmlNode text = document.createTextNode(QStringLiteral("t"));
    QVERIFY(text.appendChild(document.createElement(QStringLiteral("y"))).isNull());
    // A refused call must leave the links as they were, so both parents are read again after all
    // the attempts.
    QCOMPARE(child.parentNode(), CXmlNode(root));
    QVERIFY(root.parentNode().isNull());
}

void tst_CXmlDocument::textOfElement()
{
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    CXmlElement inner = document.createElement(QStringLiteral("i"));
    CXmlElement deeper = document.createElement(QStringLiteral("d"));
    // The tree becomes a, i(d(b), c), empty, d. Texts are joined in the order of the document at
    // any depth, so the root gives "abcd" and inner gives "bc".
    root.appendChild(document.createTextNode(QStringLiteral("a")));
    root.appendChild(inner);
    inner.appendChild(deeper);
    deeper.appendChild(document.createTextNode(QStringLiteral("b")));
    inner.appendChild(document.createTextNode(QStringLiteral("c")));
    root.appendChild(document.createElement(QStringLiteral("empty")));
    root.appendChild(document.createTextNode(QStringLiteral("d")));
    QCOMPARE(root.text(), QStringLiteral("abcd"));
    QCOMPARE(inner.text(), QStringLiteral("bc"));
    QCOMPARE(deeper.text(), QStringLiteral("b"));
    QCOMPARE(root.firstChildElement(QStringLiteral("empty")).text(), QString());
}

void tst_CXmlDocument::clearForgetsEverything()
{
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    root.setAttribute(QStringLiteral("a"), QStringLiteral("1"));
    document.appendChild(root);
    document.clear();
    QVERIFY(document.isNull());
    // The node that remains is the document itself, which still has to be there for the next
    // appendChild().
    QCOMPARE(document.nodeCount(), 1);
    QCOMPARE(document.attributeRecordCount(), 0);
    QCOMPARE(document.nameCount(), 0);
    // This is the first node created after clear(), as the root was before it. It must not take
    // over the attribute that the root had.
    CXmlElement again = document.createElement(QStringLiteral("s"));
    document.appendChild(again);
    QCOMPARE(document.documentElement().tagName(), QStringLiteral("s"));
    QVERIFY(!again.hasAttribute(QStringLiteral("a")));
}

void tst_CXmlDocument::clearReleasesMemory()
{
    // Measured on a new document rather than assumed to be 0, since even an empty one may hold
    // some memory.
    const qint64 empty = CXmlDocument().memoryBytes();
    CXmlDocument document;
    numberedChildren(&document, 10000);
    // A lower bound of 16 bytes per child, 160000 in all. It shows that the figure really grew, so
    // that the equality after clear() means something.
    QVERIFY(document.memoryBytes() > empty + qint64(10000) * 16);
    document.clear();
    // Equality requires the memory to be given back: emptying the containers while keeping their
    // capacity would fail here.
    QCOMPARE(document.memoryBytes(), empty);
}

// lastChildElement and previousSiblingElement answer as QDomNode's do.
void tst_CXmlDocument::lastAndPreviousElements_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("expected"); // backwards from the last
    // The null tag stands for any tag, as it does when the argument is left out.
    QTest::newRow("any tag") << QString() << QStringList {"b:3", "a:2", "b:1", "a:0"};
    QTest::newRow("one tag") << QStringLiteral("a") << QStringList {"a:2", "a:0"};
    QTest::newRow("tag of no element") << QStringLiteral("c") << QStringList();
}

void tst_CXmlDocument::lastAndPreviousElements()
{
    QFETCH(QString, tag);
    QFETCH(QStringList, expected);
    CXmlDocument document;
    CXmlElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    const QStringList tags {"a", "b", "a", "b"};
    for (int i = 0; i < tags.size(); ++i) {
        CXmlElement child = document.createElement(tags.at(i));
        child.setAttribute(QStringLiteral("n"), i);
        root.appendChild(child);
        // A text after every element makes the last child of the root a text, so
        // lastChildElement() has to step back over it.
        root.appendChild(document.createTextNode(QStringLiteral("t")));
    }
    QStringList found;
    for (CXmlElement e = root.lastChildElement(tag); !e.isNull(); e = e.previousSiblingElement(tag))
        found << e.tagName() + QLatin1Char(':') + e.attribute(QStringLiteral("n"));
    QCOMPARE(found, expected);
    // A null element has neither children nor siblings and must end such a loop at once.
    QVERIFY(CXmlElement().lastChildElement().isNull());
    QVERIFY(CXmlElement().previousSiblingElement().isNull());
}

// What a reader appends by name index reads back as the same names and
// values set through the interface: UTF-8 of every length turned into the
// same characters QString::fromUtf8 gives.
void tst_CXmlDocument::appendByNameIndex_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short ASCII") << QByteArray("Bus");
    // 32 bytes of plain ASCII, long enough for a conversion that takes several bytes at a time.
    QTest::newRow("ASCII of several words") << QByteArray("0123456789abcdefghijKLMNOP-+_ 42");
    QTest::newRow("Cyrillic") << QStringLiteral("Подстанция ё").toUtf8();
    // 16 ASCII bytes followed by characters of two bytes each, so the conversion has to change its
    // way in the middle of a value.
    QTest::newRow("ASCII words, then Cyrillic")
        << QStringLiteral("abcdefgh12345678Ячейка").toUtf8();
    QTest::newRow("three-byte characters") << QStringLiteral("変電所 x").toUtf8();
    // Characters above 0xFFFF take four bytes in UTF-8 and two units in a QString. Here 17 bytes
    // become 13 units, and the value also ends with such a pair.
    QTest::newRow("surrogate pairs")
        << QString::fromUcs4(U"a\U0001F600bcdefghi\U00010400").toUtf8();
}

void tst_CXmlDocument::appendByNameIndex()
{
    QFETCH(QByteArray, utf8);
    CXmlDocument document;
    const int rootName = document.internName(u"root");
    const int itemName = document.internName(u"item");
    // Interning the same name again gives the same index, so a reader may ask as often as it
    // likes.
    QCOMPARE(document.internName(u"root"), rootName);
    QVERIFY(rootName != itemName);
    // The last two arguments are the line and the column, read back below as 3 and 7.
    const CXmlElement root = document.appendElement(document.documentNode(), rootName, 3, 7);
    const CXmlElement item = document.appendElement(root, itemName, 4, 1);
    const int valueName = document.internName(u"v");
    document.appendUtf8Attribute(item, valueName, utf8.constData(), utf8.size());
    // "w" is interned right after "v", so it gets the next index, which the following line uses as
    // valueName + 1.
    document.appendAttribute(item, document.internName(u"w"), u"plain");
    // Appending does not look for an attribute of the same name: the item ends up with "w" twice,
    // unlike with setAttribute(), which replaces the value.
    document.appendUtf8Attribute(item, valueName + 1, utf8.constData(), utf8.size());

    QCOMPARE(document.documentElement(), root);
    QCOMPARE(root.tagName(), QStringLiteral("root"));
    QCOMPARE(root.lineNumber(), 3);
    QCOMPARE(root.columnNumber(), 7);
    QCOMPARE(root.firstChildElement(QStringLiteral("item")), item);
    QCOMPARE(item.parentNode(), CXmlNode(root));
    const QString value = QString::fromUtf8(utf8);
    QCOMPARE(
        pairsInOrder(item), QStringList({"v=" + value, QStringLiteral("w=plain"), "w=" + value}));
    QCOMPARE(item.attribute(QStringLiteral("v")), value);
    QCOMPARE(item.attributeView(QStringLiteral("v")).toString(), value);
}

void tst_CXmlDocument::valuesOfEveryLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("unit");
    // Small lengths first, then 32767 and 32768 on the two sides of 2 to the 15th, and 0x12345,
    // which is 74565 and needs more than 16 bits.
    for (const int length : {0, 1, 32, 33, 0x7fff, 0x8000, 0x12345}) {
        QTest::addRow("%d ASCII", length) << length << QStringLiteral("a");
        // Two bytes per character in UTF-8, so the size in bytes differs from the length read
        // back: 74565 characters arrive as 149130 bytes.
        QTest::addRow("%d Cyrillic", length) << length << QStringLiteral("\u0416");
    }
}

// A value of any length reads back whole, whether it was set or appended
// from UTF-8, beside a short value and an empty one of the same element,
// and after it was set again with a value of another length.
void tst_CXmlDocument::valuesOfEveryLength()
{
    QFETCH(int, length);
    QFETCH(QString, unit);
    const QString value = unit.repeated(length);
    const QByteArray utf8 = value.toUtf8();
    CXmlDocument document;
    CXmlElement root
        = document.appendElement(document.documentNode(), document.internName(u"root"), 1, 0);
    CXmlElement set = document.createElement(QStringLiteral("set"));
    root.appendChild(set);
    set.setAttribute(QStringLiteral("v"), value);
    // The short and the empty value follow the tested one, so a wrong length stored for "v" can
    // show in its neighbours too.
    set.setAttribute(QStringLiteral("s"), QStringLiteral("x"));
    set.setAttribute(QStringLiteral("e"), QString());
    // Holds the same text through the other way of building, and later shows whether setting "v"
    // again on the first element reaches this one.
    const CXmlElement appended
        = document.appendElement(root, document.internName(u"appended"), 2, 0);
    document.appendUtf8Attribute(
        appended, document.internName(u"v"), utf8.constData(), utf8.size());
    document.appendUtf8Attribute(appended, document.internName(u"s"), "x", 1);

    QCOMPARE(set.attribute(QStringLiteral("v")), value);
    QCOMPARE(set.attribute(QStringLiteral("s")), QStringLiteral("x"));
    // The default would be "-", so an empty result proves that the attribute is present.
    QCOMPARE(set.attribute(QStringLiteral("e"), QStringLiteral("-")), QString());
    QCOMPARE(appended.attributeView(QStringLiteral("v")).toString(), value);
    QCOMPARE(appended.attribute(QStringLiteral("s")), QStringLiteral("x"));
    // Longer than the first value for small lengths and shorter for large ones: 0 becomes 40, 33
    // becomes 56, and 74565 becomes 37322.
    const QString other = unit.repeated(length / 2 + 40);
    set.setAttribute(QStringLiteral("v"), other);
    QCOMPARE(set.attribute(QStringLiteral("v")), other);
    QCOMPARE(appended.attributeView(QStringLiteral("v")).toString(), value);
    QCOMPARE(pairsInOrder(set), QStringList({"v=" + other, "s=x", "e="}));
}

// A name index the document never gave, an element of another document or
// a text as parent change nothing.
void tst_CXmlDocument::appendByNameIndexRefusesStrangers()
{
    CXmlDocument document;
    CXmlDocument other;
    // The only name this document has given out, so name + 5 and -1 are indexes it does not know.
    const int name = document.internName(u"a");
    CXmlElement root = document.appendElement(document.documentNode(), name, -1, -1);
    const CXmlElement foreign
        = other.appendElement(other.documentNode(), other.internName(u"a"), 1, 0);
    document.appendAttribute(root, name + 5, u"x");
    document.appendUtf8Attribute(root, -1, "x", 1);
    // The index is valid here but the element is not this document's. Without a test of the owner,
    // the attribute could land on an unrelated element of this document.
    document.appendUtf8Attribute(foreign, name, "x", 1);
    document.appendAttribute(foreign, name, u"x");
    QCOMPARE(root.attributeCount(), 0);
    QCOMPARE(foreign.attributeCount(), 0);
    // An unknown name and a foreign parent both give a null element; the count at the end shows
    // that no node was left behind.
    QVERIFY(document.appendElement(root, name + 5, 1, 0).isNull());
    QVERIFY(document.appendElement(foreign, name, 1, 0).isNull());
    CXmlNode text = root.appendChild(document.createTextNode(QStringLiteral("t")));
    QVERIFY(document.appendElement(text, name, 1, 0).isNull());
    // The document, the root and the text: the three refused elements added nothing.
    QCOMPARE(document.nodeCount(), 3);
}

// Room made in advance changes nothing of the tree and is counted.
void tst_CXmlDocument::reserveProportionallyKeepsTheTree()
{
    CXmlDocument document;
    const CXmlElement root = numberedChildren(&document, 100);
    // Taken with the tree in place, since the room to be made is a multiple of what the document
    // holds now.
    const qint64 before = document.memoryBytes();
    document.reserveProportionally(50.0);
    // Asks for more than 10 times the memory where the factor is 50, which leaves slack for
    // capacity the containers already had.
    QVERIFY(document.memoryBytes() > before * 10);
    QCOMPARE(document.nodeCount(), 102);
    int expected = 0;
    for (CXmlElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        QCOMPARE(e.attribute(QStringLiteral("id")), QString::number(expected++));
    // Catches a walk that ends early or never starts, which the comparisons inside the loop would
    // not notice.
    QCOMPARE(expected, 100);
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_CXmlDocument)
#include "tst_CXmlDocument.moc"
