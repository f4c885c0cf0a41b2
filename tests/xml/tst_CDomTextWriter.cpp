/*
 * Checks that CDomTextWriter produces, byte for byte, the text that save() produces for the same
 * QDom node. Trees come from three sources: corpus files read through CModusDomReader, small
 * documents spelled out in the tests, and random trees grown from a seed. Each such tree goes
 * through writtenByWriter() and savedByQt() with the same codec and indent, and COMPARE_BYTES
 * fails at a difference. The last tests need no save(): a failing write must leave the target
 * alone, and a successful one must append to it.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertDiagnostika.h"
#include "CDomTextWriter.h"
#include "CModusDomReader.h"
#include "CSchModusConverter.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

using ModusTest::savedByQt;

// A failed write returns a marker instead of an empty array, so it shows up in COMPARE_BYTES as a
// difference from what save() wrote and cannot pass for an empty result.
QByteArray writtenByWriter(const QDomNode &node, const char *codec, int indent = 4)
{
    QByteArray bytes;
    CDomTextWriter writer;
    if (!writer.write(node, codec, &bytes, indent))
        return QByteArray("(write failed)");
    return bytes;
}

// Read as the converter reads its input. Files CModusDomReader refuses
// (beyond its limits, not well-formed) give a null document; setContent
// would not survive some of them.
QDomDocument parsed(const QString &path, QString *error = nullptr)
{
    QFile file(path);
    QDomDocument document;
    // If the file does not open, nothing is read: the document stays null and error stays as the
    // caller passed it. Callers therefore test documentElement() for null and do not rely on the
    // error text alone.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        CModusDomReader().read(&file, &document, error);
    return document;
}

QDomDocument parsedText(const QByteArray &text)
{
    QDomDocument document;
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    // The result of read() is not looked at; a refused text leaves a document without an element,
    // which layout() checks for. The buffer is opened without QIODevice::Text, so line ends reach
    // the reader as the row spells them.
    CModusDomReader().read(&buffer, &document);
    return document;
}

// The writer's text against what save() writes.
#define COMPARE_BYTES(actual, expected) MODUS_COMPARE_BYTES(actual, expected, "writer", "save")

// A random tree of every node kind a scheme holds, with the characters that
// escaping treats specially.
class RandomTree
{
public:
    // The seed alone decides the tree: each choice draws from this one generator, so a failing row
    // can be rebuilt from the seed in its name. An added, removed or reordered draw changes the
    // trees that the seeds stand for.
    explicit RandomTree(quint32 seed) : random(seed) { }

    QDomDocument build()
    {
        QDomDocument document;
        if (random.bounded(3) == 0)
            document.appendChild(document.createProcessingInstruction(
                QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        if (random.bounded(2))
            document.appendChild(document.createComment(text()));
        QDomElement root = document.createElement(QStringLiteral("root"));
        document.appendChild(root);
        fill(document, root, 0);
        if (random.bounded(2))
            document.appendChild(
                document.createProcessingInstruction(QStringLiteral("end"), text()));
        return document;
    }

private:
    // Joins up to five pieces, or none, which gives an empty string. Neighbouring pieces combine:
    // "]", "]" and ">" make a CDATA end, two "-" make the "--" that XML forbids in a comment, and
    // 0xD800 followed by 0xDC00 makes a valid surrogate pair.
    QString text()
    {
        static const QStringList pieces = {QStringLiteral("a"), QStringLiteral(" "),
            QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"), QStringLiteral("\""),
            QStringLiteral("'"), QStringLiteral("]"), QStringLiteral("]]>"), QStringLiteral("\r"),
            QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral("-"), QString(QChar(0x0451)),
            QString(QChar(0x20AC)), QString(QChar(0x00E9)), QString(QChar(0x4E00)),
            QString(QChar(0x00A0)), QString::fromUtf8("\xF0\x9F\x98\x80"), QString(QChar(0xD800)),
            QString(QChar(0xDC00)), QString(QChar(0xFFFE)), QStringLiteral("Подстанция")};
        QString value;
        const int count = random.bounded(6);
        for (int i = 0; i < count; ++i)
            value += pieces.at(random.bounded(pieces.size()));
        return value;
    }

    // parent is a copy, but a QDomElement only refers to its node, so the attributes and children
    // set here land in the tree. The root is filled at depth 0 and elements at depth 5 get no
    // children, which keeps a tree to six levels of elements.
    void fill(QDomDocument &document, QDomElement parent, int depth)
    {
        const int attributes = random.bounded(4);
        for (int i = 0; i < attributes; ++i) {
            if (random.bounded(8) == 0)
                parent.setAttributeNS(
                    QStringLiteral("urn:x"), QStringLiteral("p:a%1").arg(i), text());
            else
                parent.setAttribute(QStringLiteral("a%1").arg(i), text());
        }
        const int children = depth > 4 ? 0 : random.bounded(5);
        for (int i = 0; i < children; ++i) {
            // Of the seven values, 0 and 1 make an element, 2 to 5 one other node kind each, and 6
            // reaches the default, an entity reference. The texts are not filtered, so a tree need
            // not be well-formed XML; the test asks only that both sides write the same bytes.
            switch (random.bounded(7)) {
            case 0:
            case 1: {
                QDomElement child = random.bounded(10) == 0
                    ? document.createElementNS(QStringLiteral("urn:y"), QStringLiteral("q:e"))
                    : document.createElement(QStringLiteral("e"));
                parent.appendChild(child);
                fill(document, child, depth + 1);
                break;
            }
            case 2:
                parent.appendChild(document.createTextNode(text()));
                break;
            case 3:
                parent.appendChild(document.createCDATASection(text()));
                break;
            case 4:
                parent.appendChild(document.createComment(text()));
                break;
            case 5:
                parent.appendChild(
                    document.createProcessingInstruction(QStringLiteral("pi"), text()));
                break;
            default:
                parent.appendChild(document.createEntityReference(QStringLiteral("ent")));
                break;
            }
        }
    }

    QRandomGenerator random;
};

} // namespace

class tst_CDomTextWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesInputsAsSaveDoes_data();
    void writesInputsAsSaveDoes();
    void writesConvertedOutputAsSaveDoes_data();
    void writesConvertedOutputAsSaveDoes();
    void escaping_data();
    void escaping();
    void layout_data();
    void layout();
    void randomTrees_data();
    void randomTrees();
    void deepTree();
    void unknownCodecWritesNothing();
    void appendsToWhatIsThere();
};

void tst_CDomTextWriter::writesInputsAsSaveDoes_data()
{
    QVERIFY(ModusTest::addCorpusRows() > 0);
}

// The whole document and its element (what the copy of the input writes),
// in both codecs of the converter.
void tst_CDomTextWriter::writesInputsAsSaveDoes()
{
    QFETCH(QString, path);
    QString error;
    const QDomDocument document = parsed(path, &error);
    if (document.documentElement().isNull())
        QSKIP(qPrintable(QStringLiteral("not read: ") + error));
    for (const char *codec : {"UTF-8", "Windows-1251"}) {
        COMPARE_BYTES(writtenByWriter(document, codec), savedByQt(document, codec));
        COMPARE_BYTES(writtenByWriter(document.documentElement(), codec),
            savedByQt(document.documentElement(), codec));
    }
}

void tst_CDomTextWriter::writesConvertedOutputAsSaveDoes_data()
{
    writesInputsAsSaveDoes_data();
}

void tst_CDomTextWriter::writesConvertedOutputAsSaveDoes()
{
    QFETCH(QString, path);
    QString error;
    // Inputs the reader refuses are skipped before the conversion, so a convertFile() that fails
    // further down is a real failure.
    if (parsed(path, &error).documentElement().isNull())
        QSKIP(qPrintable(QStringLiteral("not read: ") + error));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name decides between scheme and style file; keep it.
    const QString output = dir.filePath(QFileInfo(path).fileName() + QStringLiteral(".out"));
    CSchModusConverter converter;
    converter.diagnostika->addScheme(path, 0);
    QVERIFY2(converter.convertFile(path, output), qPrintable(converter.lastErrorText));
    // The output is read back while dir still exists, since QTemporaryDir deletes its files when
    // it goes out of scope. Here a missing root fails the test: what the converter writes must be
    // readable.
    const QDomDocument document = parsed(output);
    QVERIFY(!document.documentElement().isNull());
    COMPARE_BYTES(writtenByWriter(document, "UTF-8"), savedByQt(document, "UTF-8"));
    COMPARE_BYTES(writtenByWriter(document.documentElement(), "Windows-1251"),
        savedByQt(document.documentElement(), "Windows-1251"));
}

void tst_CDomTextWriter::escaping_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("attributeUtf8");
    QTest::addColumn<QByteArray>("textUtf8");

    QTest::newRow("markup") << QStringLiteral("a<b&c>d") << QByteArray("a&lt;b&amp;c>d")
                            << QByteArray("a&lt;b&amp;c>d");
    // ">" is escaped only where it closes "]]>". The first one in x]]>y]>z becomes &gt;, the
    // second follows a single "]" and stays.
    QTest::newRow("cdata end") << QStringLiteral("x]]>y]>z") << QByteArray("x]]&gt;y]>z")
                               << QByteArray("x]]&gt;y]>z");
    // A double quote would end the attribute value, so it is escaped there and left alone in text;
    // single quotes stay in both.
    QTest::newRow("quotes") << QStringLiteral("\"q\" 'a'") << QByteArray("&quot;q&quot; 'a'")
                            << QByteArray("\"q\" 'a'");
    // A parser turns a literal line break or tab in an attribute into a space, and a literal
    // carriage return in text into a line feed. So attributes need references for all three
    // characters, text only for the carriage return.
    QTest::newRow("line breaks and tabs")
        << QStringLiteral("1\n2\r3\t4\r\n") << QByteArray("1&#xa;2&#xd;3&#x9;4&#xd;&#xa;")
        << QByteArray("1\n2&#xd;3\t4&#xd;\n");
    QTest::newRow("cyrillic") << QStringLiteral("Ячейка ё") << QByteArray("Ячейка ё")
                              << QByteArray("Ячейка ё");
    QTest::newRow("outside Windows-1251")
        << QString::fromUtf8("é一€") << QByteArray("é一€") << QByteArray("é一€");
    QTest::newRow("surrogate pair")
        << QString::fromUtf8("a\xF0\x9F\x98\x80z") << QByteArray("a\xF0\x9F\x98\x80z")
        << QByteArray("a\xF0\x9F\x98\x80z");
    // A surrogate without its other half has no UTF-8 form and comes out as "?", one per half.
    QTest::newRow("lone surrogates") << (QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDC00))
                                     << QByteArray("?x?") << QByteArray("?x?");
    QTest::newRow("non-character")
        << QString(QChar(0xFFFE)) << QByteArray("\xEF\xBF\xBE") << QByteArray("\xEF\xBF\xBE");
    // The empty value still gives the element t a text node, so t is written with a start and an
    // end tag and not as an empty-element tag.
    QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
}

// Each value as an attribute and as text, compared with save() in both
// codecs; the UTF-8 form is also spelled out.
void tst_CDomTextWriter::escaping()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, attributeUtf8);
    QFETCH(QByteArray, textUtf8);

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("v"), value);
    QDomElement text = document.createElement(QStringLiteral("t"));
    text.appendChild(document.createTextNode(value));
    root.appendChild(text);

    const QByteArray utf8 = writtenByWriter(root, "UTF-8");
    QVERIFY2(utf8.contains("<r v=\"" + attributeUtf8 + "\">"), utf8.constData());
    QVERIFY2(utf8.contains("<t>" + textUtf8 + "</t>"), utf8.constData());
    for (const char *codec : {"UTF-8", "Windows-1251"}) {
        COMPARE_BYTES(writtenByWriter(root, codec), savedByQt(root, codec));
        COMPARE_BYTES(writtenByWriter(document, codec), savedByQt(document, codec));
    }
}

void tst_CDomTextWriter::layout_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty elements") << QByteArray("<a><b/><c></c><d x=\"1\"/></a>");
    QTest::newRow("mixed content") << QByteArray("<a>t<b/>u<c>v</c><d/>w</a>");
    QTest::newRow("comments") << QByteArray(
        "<a><!--c--><b/>t<!--x--><!--y-->u<!--ends-with- --></a>");
    QTest::newRow("processing instructions") << QByteArray("<a><?p d?>t<?q?><b/></a>");
    QTest::newRow("cdata") << QByteArray("<a><![CDATA[x<y]]><b/><![CDATA[]]>t</a>");
    QTest::newRow("declaration in Windows-1251")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a x=\"\xE0\"/>");
    QTest::newRow("namespaces") << QByteArray(
        "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:x=\"1\" y=\"2\"><b q:z=\"3\" "
        "xmlns:q=\"urn:q\"/><c xmlns=\"\"/></p:a>");
    // e is declared nowhere in the text, only the external a.dtd could declare it, so the
    // reference stays a node in the tree for both sides to write.
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE a SYSTEM \"a.dtd\"><a>&e;</a>");
    QTest::newRow("prolog and epilog") << QByteArray("<!--top--><?pi x?><a/><!--end-->");
}

// Indentation, line breaks next to text and the other node kinds, at the
// indent widths save() knows.
void tst_CDomTextWriter::layout()
{
    QFETCH(QByteArray, xml);
    const QDomDocument document = parsedText(xml);
    QVERIFY(!document.documentElement().isNull());
    // For save(), 0 still puts nodes on lines of their own while -1 adds no whitespace at all.
    for (int indent : {4, 0, 1, -1}) {
        for (const char *codec : {"UTF-8", "Windows-1251"}) {
            COMPARE_BYTES(
                writtenByWriter(document, codec, indent), savedByQt(document, codec, indent));
            COMPARE_BYTES(writtenByWriter(document.documentElement(), codec, indent),
                savedByQt(document.documentElement(), codec, indent));
        }
    }
}

void tst_CDomTextWriter::randomTrees_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void tst_CDomTextWriter::randomTrees()
{
    QFETCH(quint32, seed);
    const QDomDocument document = RandomTree(seed).build();
    for (const char *codec : {"UTF-8", "Windows-1251"}) {
        COMPARE_BYTES(writtenByWriter(document, codec), savedByQt(document, codec));
        COMPARE_BYTES(writtenByWriter(document.documentElement(), codec),
            savedByQt(document.documentElement(), codec));
    }
}

// The writer walks without recursion; 5,000 levels are still within what
// save() itself manages, so the two can be compared.
void tst_CDomTextWriter::deepTree()
{
    QDomDocument document;
    QDomElement parent = document.createElement(QStringLiteral("level"));
    document.appendChild(parent);
    for (int i = 1; i < 5000; ++i) {
        QDomElement child = document.createElement(QStringLiteral("level"));
        parent.appendChild(child);
        parent = child;
    }
    parent.appendChild(document.createTextNode(QStringLiteral("deepest")));
    const QByteArray written = writtenByWriter(document, "UTF-8");
    QCOMPARE(written.count("<level>"), 5000);
    // The innermost element has 4,999 ancestors at four spaces each, so its line starts with
    // 19,996 spaces. Its only child is text, which keeps tags and text on one line.
    QVERIFY(written.contains(QByteArray(4999 * 4, ' ') + "<level>deepest</level>\n"));
    COMPARE_BYTES(written, savedByQt(document, "UTF-8"));
}

void tst_CDomTextWriter::unknownCodecWritesNothing()
{
    QDomDocument document;
    document.appendChild(document.createElement(QStringLiteral("a")));
    // The target starts with content so that a writer which clears it or appends to it before
    // finding the codec missing is caught.
    QByteArray bytes("keep");
    CDomTextWriter writer;
    QVERIFY(!writer.write(document, "no-such-codec", &bytes));
    QCOMPARE(bytes, QByteArray("keep"));
    QVERIFY(!writer.write(document, "UTF-8", nullptr));
}

// The converter writes its own declaration first; the tree follows it.
void tst_CDomTextWriter::appendsToWhatIsThere()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Sivra_Document"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("36"));
    document.appendChild(root);
    // The tree has no declaration node of its own, so exactly the one already in bytes must
    // appear. An element without children is closed in its start tag, followed by a line break.
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    QVERIFY(CDomTextWriter().write(document, "UTF-8", &bytes));
    QCOMPARE(bytes,
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Sivra_Document version=\"36\"/>\n"));
}

QTEST_GUILESS_MAIN(tst_CDomTextWriter)
#include "tst_CDomTextWriter.moc"
