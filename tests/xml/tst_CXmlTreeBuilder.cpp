/*
 * Compares the lean tree built from XML bytes with the tree QDom reads from the same bytes, by
 * element lines and by canonical lists of content. CXmlStreamTokenizer reads the bytes and reports
 * to a CXmlTreeSink; CXmlTreeBuilder is the sink that fills a CXmlDocument. A recording sink takes
 * the builder's place where the tokenizer is checked alone. Malformed input is checked for the
 * line and column of the error.
 */
#include "../support/ModusTestSupport.h"
#include "CXmlDocument.h"
#include "CXmlStreamTokenizer.h"
#include "CXmlTreeBuilder.h"
#include "LeanTreeSupport.h"

#include <QDomDocument>
#include <QTest>

namespace {

// Every element in document order, as "tag line". (Columns are
// QXmlStreamReader's: after the ">" of an empty-element tag, where QDom
// counts up to the "/".)
QStringList positions(const QDomNode &top)
{
    // Lists a parent before its children by recursion; texts and comments are passed over because
    // the walk steps from element to element.
    QStringList list;
    for (QDomElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        list << QStringLiteral("%1 %2").arg(e.tagName()).arg(e.lineNumber());
        list += positions(e);
    }
    return list;
}

// The same walk over the lean tree. Both overloads must format an entry alike, since the lists are
// compared string by string.
QStringList positions(const CXmlNode &top)
{
    QStringList list;
    for (CXmlElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        list << QStringLiteral("%1 %2").arg(e.tagName()).arg(e.lineNumber());
        list += positions(e);
    }
    return list;
}

// A sink that records what it is told, to check the tokenizer alone.
class RecordingSink : public CXmlTreeSink
{
public:
    // The names and values arrive as views, so they are copied into the event string and the
    // record does not depend on their memory afterwards.
    void startElement(QStringView name, const CXmlAttributeView *attributes, int count, int line,
        int column) override
    {
        QString event = QStringLiteral("<") + name.toString();
        for (int i = 0; i < count; ++i)
            event += QStringLiteral(" %1=%2").arg(
                attributes[i].name.toString(), attributes[i].value.toString());
        events << event + QStringLiteral(" @%1:%2").arg(line).arg(column);
    }
    // The end of an element comes without a name, so the record shows nesting by order alone.
    void endElement() override { events << QStringLiteral(">"); }
    void characters(QStringView text, bool cdata) override
    {
        // The prefix keeps CDATA apart from ordinary text, a difference the strings alone would
        // not show.
        events << (cdata ? QStringLiteral("cdata:") : QStringLiteral("text:")) + text.toString();
    }

    QStringList events;
};

} // namespace

class tst_CXmlTreeBuilder : public QObject
{
    Q_OBJECT

private slots:
    void sameTreeAndLinesAsDom_data();
    void sameTreeAndLinesAsDom();
    void texts_data();
    void texts();
    void tokenizerEvents();
    void errorsWithPosition_data();
    void errorsWithPosition();
};

// The corpus (examples and fixtures, without the fuzzers' findings, some of
// which setContent would not survive) that QDom reads: the lean tree holds
// the same elements, attributes and texts, each element with the line QDom
// gives it.
void tst_CXmlTreeBuilder::sameTreeAndLinesAsDom_data()
{
    QTest::addColumn<QString>("path");
    QStringList readable;
    const QStringList files
        = ModusTest::xmlFilesUnder({QStringLiteral(EXAMPLES_DIR), QStringLiteral(TESTS_DIR)});
    for (const QString &path : files) {
        // The path is tested before the file is read, so that QDom never gets to parse the skipped
        // files.
        if (path.contains(QLatin1String("/fuzz/")))
            continue;
        QDomDocument document;
        if (ModusTest::readDocument(path, &document))
            readable << path;
    }
    ModusTest::addPathRows(readable);
}

void tst_CXmlTreeBuilder::sameTreeAndLinesAsDom()
{
    QFETCH(QString, path);
    const QByteArray bytes = ModusTest::readFile(path);
    QDomDocument dom;
    QVERIFY(dom.setContent(bytes));
    CXmlDocument lean;
    const QString error = LeanTree::readLean(bytes, &lean);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(LeanTree::canonical(lean.documentNode()), LeanTree::canonical(dom));
    const QStringList expected = positions(dom);
    // Two empty lists would be equal as well; this makes sure there were elements to compare.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(positions(lean.documentNode()), expected);
}

void tst_CXmlTreeBuilder::texts_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");
    // In the canonical list each level indents by one space, an element is its tag, a space and
    // its attributes, and a text starts with "#". Here both stretches of white space are gone.
    QTest::newRow("blank text dropped")
        << QByteArray("<a>\n  <b/>\t\r\n</a>") << QStringList {"a ", " b "};
    // "&amp;" gives "&" and "&#x41;" gives "A", and both join the letters around them in a single
    // text.
    QTest::newRow("entity and text are one text")
        << QByteArray("<a>x &amp; y&#x41;</a>") << QStringList {"a ", " #x & yA"};
    // The middle entry is the indent, "#" and the one blank of the CDATA section. The texts around
    // it are not merged with it.
    QTest::newRow("cdata is a text of its own, kept when blank")
        << QByteArray("<a>x<![CDATA[ ]]>y</a>") << QStringList {"a ", " #x", " # ", " #y"};
    QTest::newRow("text between elements") << QByteArray("<a>one<b k=\"v\"/>two</a>")
                                           << QStringList {"a ", " #one", " b k=v", " #two"};
    // Tab and line feed written as character references stay as they are, where literal ones would
    // be normalised to spaces.
    QTest::newRow("attribute values normalised")
        << QByteArray("<a v=\"1&#9;2&#10;3 &lt;\"/>") << QStringList {"a v=1\t2\n3 <"};
}

void tst_CXmlTreeBuilder::texts()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    CXmlDocument lean;
    const QString error = LeanTree::readLean(xml, &lean);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(LeanTree::canonical(lean.documentNode()), expected);
    // QDom has to give the same list, so a row cannot demand something of the lean tree in which
    // the two differ.
    QDomDocument dom;
    QVERIFY(dom.setContent(xml));
    QCOMPARE(LeanTree::canonical(dom), expected);
}

void tst_CXmlTreeBuilder::tokenizerEvents()
{
    RecordingSink sink;
    CXmlStreamTokenizer tokenizer;
    QVERIFY(tokenizer.read(QByteArray("<?xml version=\"1.0\"?>\n<r a=\"1\" b=\"2\">\n"
                                      "<!-- c --><s/>t</r>"),
        &sink));
    // Columns count the characters up to and including the ">": the tag of r is 15 long, and the
    // comment's 10 plus the 4 of "<s/>" make 14. The declaration and the comment give no event,
    // but the blank text after r does.
    QCOMPARE(
        sink.events, QStringList({"<r a=1 b=2 @2:15", "text:\n", "<s @3:14", ">", "text:t", ">"}));
}

void tst_CXmlTreeBuilder::errorsWithPosition_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The position is where reading stopped: after the four characters of "</a>", at the start of
    // the empty third line, on the unquoted "1", and after "&nope;", which ends at 3 + 6 = 9.
    QTest::newRow("mismatched end tag") << QByteArray("<a>\n<b>\n</a>") << 3 << 4;
    QTest::newRow("unclosed document") << QByteArray("<a>\n<b/>\n") << 3 << 0;
    QTest::newRow("bad attribute") << QByteArray("<a\n x=1/>") << 2 << 4;
    QTest::newRow("undeclared entity") << QByteArray("<a>&nope;</a>") << 1 << 9;
}

void tst_CXmlTreeBuilder::errorsWithPosition()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(int, column);
    CXmlDocument lean;
    // The builder holds a pointer to the document, which is declared first and therefore destroyed
    // after it.
    CXmlTreeBuilder builder(&lean);
    CXmlStreamTokenizer tokenizer;
    // The error text and position are asked for after the failed read, which sets them.
    QVERIFY(!tokenizer.read(xml, &builder));
    QVERIFY(!tokenizer.errorString().isEmpty());
    QCOMPARE(tokenizer.errorLine(), line);
    QCOMPARE(tokenizer.errorColumn(), column);
}

QTEST_GUILESS_MAIN(tst_CXmlTreeBuilder)
#include "tst_CXmlTreeBuilder.moc"
