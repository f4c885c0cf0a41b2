/*
 * Compares the bytes CXmlWriter writes for a lean tree with those CDomTextWriter writes for an
 * equal QDom tree, over escaping, indentation and codecs. Other tests write to devices that work
 * or fail, and read written text back to see that tree and bytes survive. The program also serves
 * as its own helper: started with a special option, it writes a sample file instead of running
 * tests, so that output from separate processes can be compared.
 */
#include "../support/ModusTestSupport.h"
#include "CDomTextWriter.h"
#include "CXmlDocument.h"
#include "CXmlWriter.h"
#include "LeanTreeSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A failed write gives a message in place of the bytes, so it shows up in the comparison that
// follows.
QByteArray leanBytes(const CXmlNode &node, const char *codec, int indent = 4)
{
    QByteArray bytes;
    if (!CXmlWriter().write(node, codec, &bytes, indent))
        return QByteArray("(write failed)");
    return bytes;
}

// Uses the same failure message as leanBytes, so two failed writes would compare equal. The tests
// therefore also look for expected text in the DOM bytes.
QByteArray domBytes(const QDomNode &node, const char *codec, int indent = 4)
{
    QByteArray bytes;
    if (!CDomTextWriter().write(node, codec, &bytes, indent))
        return QByteArray("(write failed)");
    return bytes;
}

// The same tree twice: a root with a text-only child, an empty child, a
// child holding text between elements, and a nested empty element; every
// element has at most one attribute, so that the order QDom gives them
// cannot differ.
struct Trees
{
    // Puts the value both in an attribute and in a text of the first child, so one pair of trees
    // covers both kinds of escaping. The second child has it in the attribute alone.
    Trees(const QString &value)
    {
        QDomElement domRoot = dom.createElement(QStringLiteral("Sivra_Document"));
        dom.appendChild(domRoot);
        CXmlElement root = lean.createElement(QStringLiteral("Sivra_Document"));
        lean.appendChild(root);
        add(domRoot, root, QStringLiteral("text"), QStringLiteral("v"), value, value);
        add(domRoot, root, QStringLiteral("empty"), QStringLiteral("a"), value, QString());
        QDomElement domMixed = dom.createElement(QStringLiteral("mixed"));
        CXmlElement mixed = lean.createElement(QStringLiteral("mixed"));
        domRoot.appendChild(domMixed);
        root.appendChild(mixed);
        // Makes "before<inner>...</inner>after", where an indent or line break would change the
        // text. The leaf inside shows how elements nested in such content are laid out.
        domMixed.appendChild(dom.createTextNode(QStringLiteral("before")));
        mixed.appendChild(lean.createTextNode(QStringLiteral("before")));
        QDomElement domInner = dom.createElement(QStringLiteral("inner"));
        CXmlElement inner = lean.createElement(QStringLiteral("inner"));
        domMixed.appendChild(domInner);
        mixed.appendChild(inner);
        add(domInner, inner, QStringLiteral("leaf"), QStringLiteral("x"), QStringLiteral("1"),
            QString());
        domMixed.appendChild(dom.createTextNode(QStringLiteral("after")));
        mixed.appendChild(lean.createTextNode(QStringLiteral("after")));
    }

    // Makes each step on both trees, so that they cannot drift apart. An empty text adds no text
    // node at all, which leaves the element without children.
    void add(QDomElement &domParent, CXmlElement &parent, const QString &tag,
        const QString &attribute, const QString &value, const QString &text)
    {
        QDomElement domChild = dom.createElement(tag);
        CXmlElement child = lean.createElement(tag);
        domChild.setAttribute(attribute, value);
        child.setAttribute(attribute, value);
        if (!text.isEmpty()) {
            domChild.appendChild(dom.createTextNode(text));
            child.appendChild(lean.createTextNode(text));
        }
        domParent.appendChild(domChild);
        parent.appendChild(child);
    }

    QDomDocument dom;
    CXmlDocument lean;
};

// What the helper process writes: elements with many attributes, set in
// an order no hash would give.
const int sampleElements = 200;

void buildSample(CXmlDocument *document)
{
    CXmlElement root = document->createElement(QStringLiteral("Sivra_Document"));
    document->appendChild(root);
    for (int i = 0; i < sampleElements; ++i) {
        CXmlElement element = document->createElement(QStringLiteral("Object"));
        element.setAttribute(QStringLiteral("id"), i);
        // 7 and 20 have no common factor, so a * 7 % 20 gives each number from 0 to 19 once. It
        // starts with 19 * 7 % 20 = 13 and the value 28.5, then 6 and 27, then 19 and 25.5.
        for (int a = 19; a >= 0; --a)
            element.setAttribute(QStringLiteral("attr%1").arg(a * 7 % 20), a * 1.5);
        element.setAttribute(QStringLiteral("Name"), QStringLiteral("объект %1").arg(i));
        root.appendChild(element);
    }
}

// Used by the helper process and by the test itself, so both write the same document.
QByteArray sampleBytes()
{
    CXmlDocument document;
    buildSample(&document);
    return leanBytes(document.documentNode(), "UTF-8");
}

// Returns the exit code of the helper process. The result of write is not looked at, because
// QSaveFile remembers a failed write and commit then returns false.
int writeSample(const char *path)
{
    QSaveFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(sampleBytes());
    return file.commit() ? 0 : 1;
}

// Shared by main, which looks for the option, and by the test that starts the process with it.
const char writeSampleOption[] = "--write-lean-sample";

// A device that takes the first `accepted` writes and fails every other
// one, counting them.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, so it can be handed to a writer as it is.
    explicit FailingDevice(int accepted) : accepted(accepted) { open(QIODevice::WriteOnly); }

    int writes = 0;
    QByteArray received;

protected:
    // Must be overridden because it is pure virtual in QIODevice; nothing can be read from this
    // device.
    qint64 readData(char *data, qint64 length) override
    {
        Q_UNUSED(data)
        Q_UNUSED(length)
        return -1;
    }
    qint64 writeData(const char *data, qint64 length) override
    {
        // Counts before it decides, so refused writes are in the count too. With accepted at 1,
        // the first call passes as 1 > 1 is false, and the second returns -1.
        if (++writes > accepted)
            return -1;
        received.append(data, int(length));
        return length;
    }

private:
    int accepted;
};

// length letters, c at position (none when position is -1).
QString valueWith(int length, ushort c, int position)
{
    QString value;
    // The letters run from a to z and start again. Position -1 never equals an index, so c is then
    // unused.
    for (int i = 0; i < length; ++i)
        value.append(QChar(i == position ? c : ushort('a' + i % 26)));
    return value;
}

// Values around the lengths at which attribute values are checked and
// copied in blocks, each character that stops a block (escaped, a control
// character, outside ASCII: 0x80 and 0x8000 at the edges) at the start,
// the end and the seams of the blocks, a high surrogate left open at the
// end, and a value longer than a slice.
QVector<QPair<QByteArray, QString>> blockEdgeValues()
{
    QVector<QPair<QByteArray, QString>> values;
    // Plain letters just below, at and above 4, 8 and 16, and one past 32, to show that no unit is
    // lost or doubled where a block ends and the rest begins.
    for (int length : {3, 4, 7, 8, 15, 16, 17, 33})
        values.append({"plain of " + QByteArray::number(length), valueWith(length, 0, -1)});
    const ushort stoppers[]
        = {'&', '"', '<', '>', '\t', 0x01, 0x7f, 0x80, 0xe9, 0x20ac, 0x7fff, 0x8000, 0xffff};
    // Each pair is a length and the index of the stopping character. {17, 15} is the last unit of
    // a block of 16, {17, 16} the first one after it, and {33, 32} the same after two blocks.
    const QPair<int, int> places[] = {{17, 0}, {17, 15}, {17, 16}, {16, 15}, {15, 14}, {33, 16},
        {33, 32}, {7, 6}, {5, 0}, {9, 8}, {3, 2}};
    // Combines 13 characters with 11 places. The ">" stands after a letter or at the start here,
    // so it is a case that needs no escaping.
    for (const ushort c : stoppers) {
        for (const auto &place : places) {
            // The name holds the code, index and length, such as "U+26 at 15 of 17", so a failing
            // row can be rebuilt from its name.
            values.append({"U+" + QByteArray::number(c, 16) + " at "
                    + QByteArray::number(place.second) + " of " + QByteArray::number(place.first),
                valueWith(place.first, c, place.second)});
        }
    }
    // With length 1 the open surrogate is the whole value; with 16 and 17 it is the last unit of a
    // block and the first one after it.
    for (int length : {1, 16, 17})
        values.append({"open high surrogate at the end of " + QByteArray::number(length),
            valueWith(length, 0xd83d, length - 1)});
    // The one "&" lies far into the value, so the letters before and after it must both arrive in
    // full.
    values.append({"longer than a slice", valueWith(5000, '&', 4097)});
    return values;
}

// Many elements, enough for several buffers of text.
void buildLargeDocument(CXmlDocument *document)
{
    CXmlElement root = document->createElement(QStringLiteral("Sivra_Document"));
    document->appendChild(root);
    for (int i = 0; i < 60000; ++i) {
        CXmlElement element = document->createElement(QStringLiteral("Object"));
        element.setAttribute(QStringLiteral("id"), i);
        // The markup characters make each name need escaping, and the Cyrillic letters and the
        // euro sign take more than one byte in UTF-8. The caption's quotes and carriage return do
        // the same for element text.
        element.setAttribute(QStringLiteral("Name"), QStringLiteral("объект <%1> & €").arg(i));
        CXmlElement caption = document->createElement(QStringLiteral("Property_Podpis"));
        caption.appendChild(document->createTextNode(QStringLiteral("\"%1\"\r").arg(i)));
        element.appendChild(caption);
        root.appendChild(element);
    }
}

} // namespace

class tst_CXmlWriter : public QObject
{
    Q_OBJECT

private slots:
    void escapingEqualsDomWriter_data();
    void escapingEqualsDomWriter();
    void indentationEqualsDomWriter_data();
    void indentationEqualsDomWriter();
    void attributesInOrderOfSetting();
    void unknownCodecWritesNothing();
    void deviceGetsTheTextWhole_data();
    void deviceGetsTheTextWhole();
    void failedDeviceWriteEndsTheWriting();
    void convertedOutputsRoundTrip_data();
    void convertedOutputsRoundTrip();
    void windows1251InputRoundTrip();
    void sameBytesInSeparateProcesses();
};

void tst_CXmlWriter::escapingEqualsDomWriter_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("codec");
    const struct
    {
        const char *name;
        QString value;
    } values[] = {{"plain", QStringLiteral("abc 123")},
        {"markup", QStringLiteral("<a href=\"x\">&amp; 'q'</a>")},
        {"cdata end", QStringLiteral("x]]>y ]> >")}, {"tab lf cr", QStringLiteral("a\tb\nc\rd")},
        {"cyrillic", QStringLiteral("Выключатель №5")}, {"euro", QStringLiteral("5 €")},
        {"outside cp1251", QStringLiteral("中 ǅ")},
        {"surrogates", QString::fromUtf8("\xF0\x9F\x98\x80")}};
    for (const auto &value : values) {
        // Each value is written in both codecs; for the Chinese character this includes one that
        // cannot hold it.
        for (const char *codec : {"UTF-8", "Windows-1251"})
            QTest::addRow("%s %s", value.name, codec) << value.value << QByteArray(codec);
    }
    // Added in UTF-8 alone.
    for (const auto &value : blockEdgeValues())
        QTest::addRow("%s", value.first.constData()) << value.second << QByteArray("UTF-8");
}

void tst_CXmlWriter::escapingEqualsDomWriter()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, codec);
    // The value goes through both writers from trees built alike, so the DOM writer's bytes serve
    // as the expected ones and no row has to spell them out.
    Trees trees(value);
    const QByteArray expected = domBytes(trees.dom.documentElement(), codec.constData());
    // Shows that the DOM side really wrote the element with the value, since two failed writes
    // would be equal.
    QVERIFY(expected.contains("<text v=\""));
    MODUS_COMPARE_BYTES(
        leanBytes(trees.lean.documentElement(), codec.constData()), expected, "lean", "dom");
}

void tst_CXmlWriter::indentationEqualsDomWriter_data()
{
    QTest::addColumn<int>("indent");
    QTest::addColumn<bool>("wholeDocument");
    // Covers the default of 4, narrower steps, and the edge values 0 and -1, each for the root
    // element alone and for the whole document.
    for (int indent : {4, 2, 1, 0, -1}) {
        QTest::addRow("indent %d, element", indent) << indent << false;
        QTest::addRow("indent %d, document", indent) << indent << true;
    }
}

void tst_CXmlWriter::indentationEqualsDomWriter()
{
    QFETCH(int, indent);
    QFETCH(bool, wholeDocument);
    Trees trees(QStringLiteral("value"));
    // The explicit conversions give both branches of the choice a common node type. Both trees
    // have to start at the same level, or the outputs could not match.
    const QDomNode domNode = wholeDocument ? QDomNode(trees.dom) : trees.dom.documentElement();
    const CXmlNode leanNode
        = wholeDocument ? trees.lean.documentNode() : CXmlNode(trees.lean.documentElement());
    const QByteArray expected = domBytes(domNode, "UTF-8", indent);
    // The mixed content must stay on one line with any of these indents, because a break there
    // would add to the text.
    QVERIFY(expected.contains("before<inner>"));
    MODUS_COMPARE_BYTES(leanBytes(leanNode, "UTF-8", indent), expected, "lean", "dom");
}

void tst_CXmlWriter::attributesInOrderOfSetting()
{
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Object"));
    document.appendChild(element);
    element.setAttribute(QStringLiteral("id"), 5);
    element.setAttribute(QStringLiteral("x"), 1.25);
    element.setAttribute(QStringLiteral("Name"), QStringLiteral("n"));
    // Setting an attribute again replaces its value but keeps its place: id was first with 5 and
    // stays first with 6.
    element.setAttribute(QStringLiteral("id"), 6);
    QCOMPARE(leanBytes(document.documentNode(), "UTF-8"),
        QByteArray("<Object id=\"6\" x=\"1.25\" Name=\"n\"/>\n"));
}

void tst_CXmlWriter::unknownCodecWritesNothing()
{
    CXmlDocument document;
    document.appendChild(document.createElement(QStringLiteral("e")));
    // A successful write appends to the array, so earlier content that is still alone there shows
    // that nothing was added before the codec was refused.
    QByteArray bytes("kept");
    QVERIFY(!CXmlWriter().write(document.documentNode(), "no-such-codec", &bytes));
    QCOMPARE(bytes, QByteArray("kept"));
}

// The text of a document several buffers long reaches a device byte for
// byte as it is appended to an array, whole or from an element down.
void tst_CXmlWriter::deviceGetsTheTextWhole_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("wholeDocument");
    for (const char *codec : {"UTF-8", "Windows-1251"}) {
        QTest::addRow("%s, document", codec) << QByteArray(codec) << true;
        QTest::addRow("%s, element", codec) << QByteArray(codec) << false;
    }
}

void tst_CXmlWriter::deviceGetsTheTextWhole()
{
    QFETCH(QByteArray, codec);
    QFETCH(bool, wholeDocument);
    CXmlDocument document;
    buildLargeDocument(&document);
    const CXmlNode node
        = wholeDocument ? document.documentNode() : CXmlNode(document.documentElement());
    // Starts with some content to check that writing to an array appends. The device gets the XML
    // alone, so the same prefix is added to its bytes before they are compared.
    QByteArray expected("kept");
    QVERIFY(CXmlWriter().write(node, codec.constData(), &expected));
    QVERIFY(expected.startsWith("kept"));
    // More than 6291456 bytes are required, so that the comparison is not passed by a text that
    // fits in a single write.
    QVERIFY2(expected.size() > 3 * 2 * 1024 * 1024, qPrintable(QString::number(expected.size())));
    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(CXmlWriter().write(node, codec.constData(), &device));
    const QByteArray received = "kept" + device.data();
    QVERIFY2(received == expected,
        ModusTest::firstDifference(expected, received, "array", "device").constData());
    QVERIFY(expected.endsWith("</Sivra_Document>\n"));
}

// The first write goes through, the second fails: the writer says so and
// tries no further write.
void tst_CXmlWriter::failedDeviceWriteEndsTheWriting()
{
    CXmlDocument document;
    buildLargeDocument(&document);
    // The complete text serves as a reference for how far the failed write got.
    QByteArray whole;
    QVERIFY(CXmlWriter().write(document.documentNode(), "UTF-8", &whole));
    FailingDevice device(1);
    QVERIFY(!CXmlWriter().write(document.documentNode(), "UTF-8", &device));
    // One accepted and one refused write make 2; a further attempt after the failure would make it
    // 3.
    QCOMPARE(device.writes, 2);
    QVERIFY(!device.received.isEmpty());
    // Less than half arrived, so the text is sent in parts and the failure came well before its
    // end. What did arrive must be an exact beginning of the whole text.
    QVERIFY(device.received.size() < whole.size() / 2);
    QVERIFY(whole.startsWith(device.received));
}

// Every example converted as today: read back into a lean tree, the same
// tree as QDom reads; written again, the same bytes (the lean tree keeps the
// file's attribute order).
void tst_CXmlWriter::convertedOutputsRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    ModusTest::addPathRows(ModusTest::xmlFilesUnder({QStringLiteral(EXAMPLES_DIR)}));
}

void tst_CXmlWriter::convertedOutputsRoundTrip()
{
    QFETCH(QString, path);
    ModusTest::Conversion conversion;
    conversion.converter.diagnostika->addScheme(path, 0);
    // The conversion reports failure as a text, which is empty on success. The file is read back
    // only after that check.
    const QString failure = conversion.convert(path, QStringLiteral("out.xml"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QByteArray written
        = ModusTest::readFile(conversion.dir.filePath(QStringLiteral("out.xml")));
    CXmlDocument lean;
    const QString error = LeanTree::readLean(written, &lean);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList expected = LeanTree::canonical(conversion.document);
    // Rules out a nearly empty conversion, for which the comparison would prove little.
    QVERIFY(expected.size() > 10);
    QCOMPARE(LeanTree::canonical(lean.documentNode()), expected);
    // Writing the lean tree gives no XML declaration, so the first line is taken over from the
    // file. Without a line break indexOf gives -1 and the length becomes 0.
    const int declarationEnd = written.indexOf('\n') + 1;
    QVERIFY(written.startsWith("<?xml"));
    MODUS_COMPARE_BYTES(written.left(declarationEnd) + leanBytes(lean.documentNode(), "UTF-8"),
        written, "lean", "converter");
}

// A Windows-1251 scheme read into a lean tree and written back in
// Windows-1251 (as the converter saves its input) is, but for comments, the
// tree the DOM writer writes.
void tst_CXmlWriter::windows1251InputRoundTrip()
{
    const QByteArray input = ModusTest::readFile(QStringLiteral(FIXTURES_DIR "/cp1251-scheme.xml"));
    // Accepts both spellings of the name, and makes sure the fixture still declares the encoding
    // this test is about.
    QVERIFY(input.contains("Windows-1251") || input.contains("windows-1251"));
    CXmlDocument lean;
    const QString error = LeanTree::readLean(input, &lean);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QDomDocument dom;
    QVERIFY(dom.setContent(input));
    const QByteArray leanWritten = leanBytes(lean.documentElement(), "Windows-1251");
    const QByteArray domWritten = domBytes(dom.documentElement(), "Windows-1251");
    // Comments are not part of a lean tree: the texts differ by them only.
    QVERIFY(domWritten.contains("<!--") && !leanWritten.contains("<!--"));
    QDomDocument leanBack;
    QDomDocument domBack;
    // Both writers are given the root element and write no declaration. Without this one the
    // parser would take the bytes as UTF-8 and misread the Cyrillic letters.
    const QByteArray declaration("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n");
    QVERIFY(leanBack.setContent(declaration + leanWritten));
    QVERIFY(domBack.setContent(declaration + domWritten));
    QCOMPARE(LeanTree::canonical(leanBack), LeanTree::canonical(domBack));
    // Comparing with the first DOM tree as well shows that nothing was lost in a way common to
    // both writers.
    QCOMPARE(LeanTree::canonical(leanBack), LeanTree::canonical(dom));
}

// Qt seeds its hashes anew in each process by default, so an attribute order taken from a hash
// could repeat within one process and still change in the next.
void tst_CXmlWriter::sameBytesInSeparateProcesses()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray outputs[2];
    for (int run = 0; run < 2; ++run) {
        const QString path = dir.filePath(QStringLiteral("sample-%1.xml").arg(run));
        QProcess process;
        // Starts this same program with the option that main turns into a call of writeSample.
        process.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(writeSampleOption), path});
        // Returns false after a minute, and also when the process could not be started, so the
        // test cannot hang.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        outputs[run] = ModusTest::readFile(path);
    }
    // Checks that the first file has all its elements, as two missing files could otherwise pass
    // for equal.
    QVERIFY(outputs[0].count("<Object ") == sampleElements);
    MODUS_COMPARE_BYTES(outputs[1], outputs[0], "second process", "first process");
    MODUS_COMPARE_BYTES(sampleBytes(), outputs[0], "this process", "first process");
    // Equal bytes could still be in a wrong order in all the processes. These are the first
    // attributes in the order buildSample sets them, neither sorted by name nor by number.
    QVERIFY(outputs[0].contains("<Object id=\"0\" attr13=\"28.5\" attr6=\"27\" attr19=\"25.5\""));
}

int main(int argc, char **argv)
{
    // Written by hand in place of the Qt Test macro, because the option must be handled before
    // qExec sees the arguments and refuses one it does not know. The helper branch returns without
    // creating an application object.
    if (argc == 3 && qstrcmp(argv[1], writeSampleOption) == 0)
        return writeSample(argv[2]);
    QCoreApplication app(argc, argv);
    tst_CXmlWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CXmlWriter.moc"
