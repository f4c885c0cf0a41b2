/*
 * Feeds the same bytes to CXmlReader and to CModusDomReader and checks that the two agree: on
 * acceptance, on tags, attributes and texts, and on the line of each element. Inputs come from
 * data slots, which use the helpers in the unnamed namespace to build documents that straddle
 * internal pieces, sit at a limit or go past it. The readLean and readDom functions put the bytes
 * behind a text-mode QBuffer, and COMPARE_WITH_TODAYS_READER runs both and compares. Other tests
 * state the expected message, line and column themselves, and check that a refused reading leaves
 * the document null.
 */
#include "../support/ModusTestSupport.h"
#include "CModusDomReader.h"
#include "CXmlDocument.h"
#include "CXmlLimits.h"
#include "CXmlReader.h"
#include "LeanTreeSupport.h"
#include "XmlInputSupport.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUrl>

namespace {

using namespace XmlInput;

// Outcome of one reading, filled the same way for both readers so that their verdicts, messages
// and places can be compared directly.
struct LeanResult
{
    bool ok = false;
    QString error;
    // Lines count from 1 and columns from 0 in the expectations below; a refusal for input size
    // has no place in the text and gives -1 for both.
    int line = 0;
    int column = 0;
};

// The reader on the bytes through a device opened as the converter opens its
// input (read-only, text mode).
LeanResult readLean(const QByteArray &bytes, CXmlDocument *document, CXmlReader *reader)
{
    // The caller owns the reader, so limits set on it apply here, and a test can run several
    // inputs through one reader to see that nothing carries over from one to the next.
    LeanResult result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    result.ok = reader->read(&buffer, document, &result.error, &result.line, &result.column);
    return result;
}

// For tests that need the default limits: a new reader for each call, so no setting from an
// earlier reading can play a part.
LeanResult readLean(const QByteArray &bytes, CXmlDocument *document)
{
    CXmlReader reader;
    return readLean(bytes, document, &reader);
}

// Today's reader of the converter on the same bytes, with line numbers.
struct DomResult
{
    // Kept beside the document because the line numbers are asked of the reader, not of the QDom
    // nodes; domLines needs both after the reading is over.
    CModusDomReader reader;
    QDomDocument document;
    LeanResult result;
};

void readDom(const QByteArray &bytes, DomResult *dom)
{
    // Recording has to be on before the reading starts, since domLines asks this reader for the
    // line of each element afterwards.
    dom->reader.setRecordLineNumbers(true);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    dom->result.ok = dom->reader.read(
        &buffer, &dom->document, &dom->result.error, &dom->result.line, &dom->result.column);
}

// Every element in document order with the line it keeps.
QStringList leanLines(const CXmlNode &top)
{
    // An explicit stack takes the place of recursion, because acceptsUpToTheLimits walks trees
    // nested as deep as CXmlLimits::maxDepth.
    QStringList lines;
    QVector<CXmlElement> pending {top.firstChildElement()};
    while (!pending.isEmpty()) {
        const CXmlElement element = pending.takeLast();
        // Siblings and children are pushed without a check, so null elements reach the stack;
        // dropping them here is what ends each branch.
        if (element.isNull())
            continue;
        lines << element.tagName() + QLatin1Char(':') + QString::number(element.lineNumber());
        // The child is pushed last and therefore taken first, which gives document order: for
        // <a><b><c/></b><d/></a> the order is a, b, c, d.
        pending << element.nextSiblingElement() << element.firstChildElement();
    }
    return lines;
}

QStringList domLines(const QDomNode &top, const CModusDomReader &reader)
{
    // The same walk as leanLines, step for step: the two lists are compared entry by entry, so a
    // change of order or format in one has to be made in the other.
    QStringList lines;
    QVector<QDomElement> pending {top.firstChildElement()};
    while (!pending.isEmpty()) {
        const QDomElement element = pending.takeLast();
        if (element.isNull())
            continue;
        // The text must match the "tag:line" form of leanLines exactly, for example "Tech:3".
        lines << element.tagName() + QLatin1Char(':') + QString::number(reader.lineNumber(element));
        pending << element.nextSiblingElement() << element.firstChildElement();
    }
    return lines;
}

// The lean tree read from bytes equals the tree today's reader builds (tags,
// attributes, texts, order) and every element keeps the same line; where
// today's reader refuses the bytes, so does the new one.
#define COMPARE_WITH_TODAYS_READER(bytes)                                                          \
    do {                                                                                           \
        DomResult dom_;                                                                            \
        readDom((bytes), &dom_);                                                                   \
        CXmlDocument lean_;                                                                        \
        const LeanResult mine_ = readLean((bytes), &lean_);                                        \
        QVERIFY2(mine_.ok == dom_.result.ok, qPrintable(mine_.error + " / " + dom_.result.error)); \
        if (mine_.ok) {                                                                            \
            QCOMPARE(                                                                              \
                LeanTree::canonical(lean_.documentNode()), LeanTree::canonical(dom_.document));    \
            QCOMPARE(leanLines(lean_.documentNode()), domLines(dom_.document, dom_.reader));       \
        }                                                                                          \
    } while (false)

// A scheme-like document larger than the pieces both readers take at a time,
// with carriage returns, tabs and references in text and attribute values.
QString largeBody(int characters)
{
    const QString unit
        = QStringLiteral("<SDE sTag=\"%1\" inText=\"Ячейка\t%1\r\nё\" x='&amp;&#x4E00;'>\r\n"
                         "  <!-- comment\r\n %1 --><Tech DispName=\"В-10 Ф-%1\"/>text\r\n%1 &lt; ё"
                         "<![CDATA[raw\r\n]]><?pi data\r\n?>\r\n</SDE>\r\n");
    // The length is counted in UTF-16 units and the loop stops once it is reached, so the result
    // is at least that long, and longer still in UTF-8 because of the Cyrillic letters. The index
    // put in for each %1 makes every repetition differ from the one before.
    QString body = QStringLiteral("<SDEDocument>\r\n");
    for (int i = 0; body.size() < characters; ++i)
        body += unit.arg(i);
    return body + QStringLiteral("</SDEDocument>\r\n");
}

// The reader hands expat the first this many bytes of an input of 2 MB or
// more on their own (to size the tree from them), then the rest.
const int pieceSize = 1 << 19;
// 1 << 19 is 524288 bytes and 2 << 20 is 2097152 bytes. acrossPiece depends on both numbers: if
// the reader's own sizes change, these have to follow, or the boundary rows still pass without
// having a boundary inside the construct.
const int pieceFromSize = 2 << 20;

// A document in which construct starts split bytes before the end of the
// first piece, so that the boundary falls inside it.
QByteArray acrossPiece(const QByteArray &construct, int split)
{
    QByteArray bytes("<!DOCTYPE r [<!ENTITY e \"E&#38;e\">]>\n<r>\n");
    // Stops short of the boundary by nearly 1000 bytes, which leaves room for the comment that
    // does the exact alignment; the padding below could otherwise become negative.
    while (bytes.size() < pieceSize - 1000)
        bytes += "  <f a=\"1\" b=\"\xD0\xB6\"/>\n";
    // The 7 stands for the "<!--" and "-->" around the padding, so construct begins exactly at
    // pieceSize - split. With split 5, "<t>x\r\ny</t>" begins at byte 524283, its carriage return
    // is byte 524287, and the line feed is byte 524288, the first of the rest.
    const int padding = pieceSize - split - bytes.size() - 7;
    bytes += "<!--" + QByteArray(padding, 'x') + "-->" + construct;
    // A second comment brings the whole input past pieceFromSize; a smaller input would not have
    // its start handed over separately, and the boundary would not exist.
    bytes += "<!--" + QByteArray(pieceFromSize - bytes.size(), 'y') + "-->\n</r>\n";
    return bytes;
}

// Elements and attributes of many names, namespace declarations among them
// (prefixed names are compared in namesAsTheConverterAsksForThem: QDom's
// node names keep the prefix).
QByteArray manyNames()
{
    QByteArray bytes("<r xmlns:p=\"urn:p\">");
    for (int i = 0; i < 300; ++i) {
        // The remainder makes each name come up twice, 150 elements apart, so names are met both
        // for the first time and again. The value of the first attribute is i itself and differs
        // between the two: e7 has a7="7" and later a7="157".
        const QByteArray n = QByteArray::number(i % 150);
        bytes += "<e" + n + " a" + n + "=\"" + QByteArray::number(i) + "\" b" + n
            + "=\"x\ty\" c=\"&lt;" + n + "\"/><g" + n + " xmlns:q" + n + "=\"urn:q\" d" + n + "=\""
            + n + "\"/>";
    }
    return bytes + "</r>";
}

} // namespace

// Each slot is a test that QTest runs by itself. A table from the slot of the same name with _data
// feeds most of them; the remaining ones build their input in the test body. The tests share no
// fields, so each can be run alone.
class tst_CXmlReader : public QObject
{
    Q_OBJECT

    // Rows of rejects_data by kind.
    void addEncodingRefusals();
    // These helpers stand outside the slots because QTest would run a slot as a test of its own;
    // here they only add rows to a table whose columns are already declared.
    void addNameAndAttributeRefusals();
    void addUtf16Refusals();

private slots:
    // QTest calls a _data slot before the test of the same name and then runs that test once for
    // each row, so the pairs are tied together by their names and not by their place in this list.
    void sameTreeAsTodaysReader_data();
    void sameTreeAsTodaysReader();
    void keepsWhatSetContentKeeps_data();
    void keepsWhatSetContentKeeps();
    void encodings_data();
    void encodings();
    void rejects_data();
    void rejects();
    void acceptsUpToTheLimits_data();
    void acceptsUpToTheLimits();
    void limitsAreSettable_data();
    void limitsAreSettable();
    void inputSizeOfAStream();
    void fileReadsAsItsBytes_data();
    void invalidBytesArePlaced_data();
    void invalidBytesArePlaced();
    void fileReadsAsItsBytes();
    void failureLeavesTheDocumentEmpty();
    void namesAsTheConverterAsksForThem();
    void externalEntitiesAreNeverRead();
    void lineNumbers();
    void wellFormednessErrors_data();
    void wellFormednessErrors();
};

// Every example and fixture, the fuzzers' findings included.
void tst_CXmlReader::sameTreeAsTodaysReader_data()
{
    QTest::addColumn<QString>("path");
    QStringList files
        = ModusTest::xmlFilesUnder({QStringLiteral(EXAMPLES_DIR), QStringLiteral(TESTS_DIR)});
    // The *.xsde files are collected by a separate search, in addition to what xmlFilesUnder
    // returns for the two folders.
    QDirIterator xsde(QStringLiteral(TESTS_DIR), {QStringLiteral("*.xsde")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (xsde.hasNext())
        files << xsde.next();
    // Guards against a wrong folder: with hardly any files found the test would pass while
    // comparing next to nothing.
    QVERIFY(files.size() > 20);
    ModusTest::addPathRows(files);
}

void tst_CXmlReader::sameTreeAsTodaysReader()
{
    QFETCH(QString, path);
    // The macro names its argument twice, once for each reader, so the file is read twice. It is a
    // macro and not a function because the QTest checks inside it return from the function they
    // stand in, which has to be the test itself for a failure to end it.
    COMPARE_WITH_TODAYS_READER(ModusTest::readFile(path));
}

void tst_CXmlReader::keepsWhatSetContentKeeps_data()
{
    // The rows carry no expected tree: CModusDomReader's result on the same bytes is the
    // expectation, so a row needs only the input that shows the case.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("carriage returns in text") << QByteArray("<a>x\r\ny\rz\n</a>");
    QTest::newRow("tabs and breaks in attribute values")
        << QByteArray("<a v=\"1\t2\r\n3\n4\r5\" w='&#9;x&#10;&lt;&amp;\ty'/>");
    // Line-end handling applies to literal carriage returns and not to those written as
    // references, so the two kinds must not be treated alike.
    QTest::newRow("character references to a carriage return")
        << QByteArray("<a v=\"&#13;&#10;\">&#13;x&#xD;</a>");
    QTest::newRow("CDATA kept, also blank") << QByteArray("<a>x<![CDATA[ \r\n ]]>y</a>");
    QTest::newRow("blank text dropped") << QByteArray("<a>\r\n  <b/>\t\r\n</a>");
    QTest::newRow("blank text before and after text")
        << QByteArray("<a>\r\n  \t x \n\r\n  <b>\n        y</b>\r  </a>");
    // Comments and instructions split the blank text into several runs; the question is whether
    // each run, or the joined text, decides what is dropped.
    QTest::newRow("blank text around comments and instructions")
        << QByteArray("<a>\n  <!--c-->\r\n <?p d?>\n  <b/>\t x\n</a>");
    QTest::newRow("blank text from entities")
        << QByteArray("<!DOCTYPE a [<!ENTITY s \" \"><!ENTITY n \"&#10;\">]>"
                      "<a>\n&s;\n<b>&s;&n;</b>&n; x&s;</a>");
    QTest::newRow("blank text and CDATA")
        << QByteArray("<a>\n  <![CDATA[\n]]>\n  x\n  <![CDATA[y]]>  \n</a>");
    QTest::newRow("defaulted attributes left out")
        << QByteArray("<!DOCTYPE a [<!ATTLIST a d CDATA \"x\">]><a b=\"1\"/>");
    QTest::newRow("internal entities in text and values")
        << QByteArray("<!DOCTYPE a [<!ENTITY e \"E&#38;e\"><!ENTITY m \"<b k='v'>t</b>\">]>"
                      "<a v=\"1&e;2\">x&e;&m;y</a>");
    QTest::newRow("entity in a value with a tab")
        << QByteArray("<!DOCTYPE a [<!ENTITY e \"E\">]><a v=\"&e;\tz\"/>");
    QTest::newRow("comments and instructions left out")
        << QByteArray("<?xml version=\"1.0\"?><!--c--><a><?p d?><b/>x<!--y--></a><!--e-->");
    // About 700000 characters, which stays below pieceFromSize; the next row, with 2400000, is
    // above it and takes the path where the start is handed over alone.
    QTest::newRow("large document across pieces") << largeBody(700000).toUtf8();
    QTest::newRow("large document, its tree sized from its start") << largeBody(2400000).toUtf8();
    QTest::newRow("many names and namespace declarations") << manyNames();
    // The first two elements differ only in a tab against a space, the others in references and
    // line breaks, so a shortcut for plain values has to give the same result as the full
    // treatment.
    QTest::newRow("the same attributes with and without tabs and references")
        << QByteArray("<a><b v=\"1\t2\" w=\"x\"/><b v=\"1 2\" w=\"x\"/><b v=\"&amp;\" w=\"\r\n\"/>"
                      "<b v=\"3\" w=\"y\"/></a>");
    // The split of 5 covers "<t>x\r", which leaves the line feed to the rest. A reader that
    // forgets the carriage return at the boundary would count two line breaks here instead of one.
    QTest::newRow("piece boundary: CR LF in text") << acrossPiece("<t>x\r\ny</t>", 5);
    // "<t v=\"1\r" is 8 bytes, so the pair is cut in the middle inside a value.
    QTest::newRow("piece boundary: CR LF in a value") << acrossPiece("<t v=\"1\r\n2\"/>", 8);
    // "<t v=\"1" is 7 bytes, which makes the tab the first byte after the boundary.
    QTest::newRow("piece boundary: tab in a value") << acrossPiece("<t v=\"1\t2\"/>", 7);
    // "<t v=\"a&a" is 9 bytes: the reference is cut inside its name, with "mp;" still to come.
    QTest::newRow("piece boundary: reference in a value") << acrossPiece("<t v=\"a&amp;b\"/>", 9);
    QTest::newRow("piece boundary: entity in text") << acrossPiece("<t>x&e;y</t>", 6);
    // "<t>a&#x" is 7 bytes, so the digits 4E00 lie wholly in the rest.
    QTest::newRow("piece boundary: character reference") << acrossPiece("<t>a&#x4E00;b</t>", 7);
    // "<t v=\"" and the byte D1 make 7, which separates the two bytes of the letter in the value;
    // the same letter in the text lies after the boundary.
    QTest::newRow("piece boundary: two-byte character")
        << acrossPiece("<t v=\"\xD1\x91\">\xD1\x91</t>", 7);
    // "<t>" and two of the four bytes of the character make 5, so neither side holds a complete
    // sequence.
    QTest::newRow("piece boundary: four-byte character")
        << acrossPiece("<t>\xF0\x9F\x98\x80</t>", 5);
    QTest::newRow("piece boundary: start tag")
        << acrossPiece("<tag attribute=\"value\" other=\"x\"/>", 10);
    // "<t>", "<![CDATA[", "a" and the carriage return make 14 bytes, so the line break is cut in
    // two inside the CDATA section.
    QTest::newRow("piece boundary: CDATA") << acrossPiece("<t><![CDATA[a\r\nb]]></t>", 14);
}

void tst_CXmlReader::keepsWhatSetContentKeeps()
{
    QFETCH(QByteArray, bytes);
    COMPARE_WITH_TODAYS_READER(bytes);
}

void tst_CXmlReader::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expectedText");
    const QString text = QStringLiteral("Подстанция ё");
    const QByteArray body = "<a>" + text.toUtf8() + "</a>";
    QTest::newRow("UTF-8, no declaration") << body << text;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + body << text;
    QTest::newRow("UTF-8 BOM and declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body << text;
    QTest::newRow("Windows-1251") << "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a>"
            + QTextCodec::codecForName("Windows-1251")->fromUnicode(text)
            + "</a>" << text;
    QTest::newRow("KOI8-R, single quotes") << "<?xml version='1.0' encoding='KOI8-R'?><a>"
            + QTextCodec::codecForName("KOI8-R")->fromUnicode(text)
            + "</a>" << text;
    // A multi-byte encoding, where one character can take two bytes and a byte cannot be mapped to
    // a character by itself.
    QTest::newRow("Shift_JIS") << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>"
            + QTextCodec::codecForName("Shift_JIS")->fromUnicode(QStringLiteral("変電所"))
            + "</a>" << QStringLiteral("変電所");
    QTest::newRow("UTF-16LE with BOM") << utf16LittleEndian(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>") + text
        + QStringLiteral("</a>")) << text;
    QTest::newRow("UTF-16BE with BOM")
        << utf16BigEndian(QStringLiteral("<a>") + text + QStringLiteral("</a>")) << text;
    // Without a mark the byte order can be told only from the first bytes, which are those of the
    // declaration; that is why the two rows without a mark declare UTF-16.
    const QString declaredUtf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>")
        + text + QStringLiteral("</a>");
    QTest::newRow("UTF-16LE without BOM") << utf16LittleEndian(declaredUtf16, false) << text;
    QTest::newRow("UTF-16BE without BOM") << utf16BigEndian(declaredUtf16, false) << text;
    // Both characters lie outside the basic plane and take two UTF-16 units each, which have to be
    // joined into one character and not decoded separately.
    const QString pair = QString::fromUcs4(U"\U0001F600 \U00010400");
    QTest::newRow("UTF-16: surrogate pairs")
        << utf16LittleEndian(QStringLiteral("<a>") + pair + QStringLiteral("</a>")) << pair;
    // The helper writes its own mark and the text starts with U+FEFF again, so two marks precede
    // the element; neither may show up in the text.
    QTest::newRow("BOM of UTF-16 twice") << utf16LittleEndian(
        QString(QChar(0xFEFF)) + QStringLiteral("<a>") + text + QStringLiteral("</a>"))
                                         << text;
    // The expected text is the Cyrillic word alone although a line break stands between b and c,
    // so this row also shows that the blank run is not kept. The letters before b take one byte
    // each here and two in UTF-8, so a line or place reckoned from the wrong byte count would
    // show.
    QTest::newRow("Windows-1251, lines counted in characters")
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\n<a>"
            + QTextCodec::codecForName("Windows-1251")->fromUnicode(text) + "<b/>\r\n<c/></a>"
        << text;
}

// The text is decoded, and the tree and its lines are those of today's
// reader.
void tst_CXmlReader::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expectedText);
    CXmlDocument document;
    const LeanResult mine = readLean(bytes, &document);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    // Checked against a fixed text as well as against the other reader, because two readers that
    // decode wrongly in the same way would still agree with each other.
    QCOMPARE(document.documentElement().text(), expectedText);
    COMPARE_WITH_TODAYS_READER(bytes);
}

void tst_CXmlReader::rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<int>("line");

    // One level more than the default depth of 5000; the next row goes far beyond it, where a
    // reader without the limit would keep building the tree.
    QTest::newRow("5001 levels") << nested(5001) << QStringLiteral("nested deeper than 5000") << 1;
    QTest::newRow("100000 levels")
        << nested(100000) << QStringLiteral("nested deeper than 5000") << 1;

    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + QByteArray::number(i - 1) + ';';
        laughs += "\">\n";
    }
    laughs += "]>\n<l>&l9;</l>\n";
    QTest::newRow("billion laughs")
        << laughs << QStringLiteral("expand to more than 1000000") << 14;
    QTest::newRow("billion laughs in an attribute")
        << QByteArray(laughs).replace("<l>&l9;</l>", "<l a=\"&l9;\"/>")
        << QStringLiteral("expand to more than 1000000") << 14;

    // No nesting here, just one long entity used often: 4000 characters times 200000 references
    // would be 800 million. The limit of 1000000 is reached with the 250th reference, so a limit
    // on nesting alone would not catch it.
    QByteArray quadratic = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n<a>";
    quadratic += QByteArray("&e;").repeated(200000) + "</a>";
    QTest::newRow("quadratic blow-up") << quadratic << QStringLiteral("expand to more than") << 2;
    // Two references of 4000 characters in each of 2000 attributes come to 16 million, spread so
    // that no single value is large; the count therefore has to run over the whole document.
    QByteArray inAttributes = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n<a>";
    inAttributes += QByteArray("<b x=\"&e;&e;\"/>").repeated(2000) + "</a>";
    QTest::newRow("blow-up in attributes")
        << inAttributes << QStringLiteral("expand to more than") << 2;
    // The expansion is all comments, about 8 million characters that would leave nothing in the
    // tree. The limit has to count the replacement text itself and not the text that is kept.
    QByteArray inMarkup
        = "<!DOCTYPE a [<!ENTITY e \"<!--" + QByteArray(4000, 'x') + "-->\">]>\n<a>";
    inMarkup += QByteArray("&e;").repeated(2000) + "</a>";
    QTest::newRow("blow-up in comments") << inMarkup << QStringLiteral("expand to more than") << 2;
    // The &#38; is resolved when b is declared, so b's replacement text holds seven references to
    // a, which come to life only when b is used. Each &b; then brings at least 7 * 3000 = 21000
    // characters, and the 48th of the 60 passes 1000000.
    QTest::newRow("escaped ampersands")
        << QByteArray("<!DOCTYPE a [<!ENTITY a \"" + QByteArray(3000, 'x')
               + "\"><!ENTITY b \"&#38;a;&#38;a;&#38;a;&#38;a;&#38;a;&#38;a;&#38;a;\">]>\n"
                 "<a>"
               + QByteArray("&b;").repeated(60) + "</a>")
        << QStringLiteral("Entity references expand to more than 1000000") << 2;
    QTest::newRow("parameter entity")
        << QByteArray("<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>")
        << QStringLiteral("Parameter entities") << 1;

    // The rows are added by a chain of helpers, each calling the next at its end; dropping one
    // call silently drops the rows of all helpers after it.
    addEncodingRefusals();
}

void tst_CXmlReader::addEncodingRefusals()
{
    QTest::newRow("UTF-8: byte FF")
        << QByteArray("<a>\n x\xFFy</a>")
        << QStringLiteral("Byte 0xFF is not valid in the encoding UTF-8") << 2;
    // C0 80 is a two-byte form of the character U+0000, which UTF-8 forbids because a shorter form
    // exists.
    QTest::newRow("UTF-8: overlong")
        << QByteArray("<a>\xC0\x80</a>") << QStringLiteral("Byte 0xC0") << 1;
    // ED A0 80 would decode to U+D800, half of a surrogate pair, which UTF-8 may not carry.
    QTest::newRow("UTF-8: surrogate")
        << QByteArray("<a x=\"\xED\xA0\x80\"/>") << QStringLiteral("Byte 0xED") << 1;
    // E2 announces three bytes and the input ends after two. The error names the first byte of the
    // sequence, not the end of the input.
    QTest::newRow("UTF-8: cut short")
        << QByteArray("<a/>\n\xE2\x82") << QStringLiteral("Byte 0xE2") << 2;
    // CF looks like the start of a two-byte character, but F1 is no continuation byte, so the
    // blame falls on CF.
    QTest::newRow("UTF-8: Windows-1251 text without declaration")
        << QByteArray("<a>\xCF\xF1</a>") << QStringLiteral("Byte 0xCF") << 1;
    // The message is expected to spell the encoding in lower case although the declaration in the
    // input writes it with a capital.
    QTest::newRow("Windows-1251: undefined 0x98")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<a>\xE0\x98</a>")
        << QStringLiteral("Byte 0x98 is not valid in the encoding windows-1251") << 2;
    // The length is passed because a QByteArray made from the literal alone would end at the NUL,
    // and the byte under test would not be in the input.
    QTest::newRow("Windows-1251: NUL")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<a>\0</a>", 51)
        << QStringLiteral("Byte 0x00 (NUL) cannot stand") << 2;
    QTest::newRow("Shift_JIS: invalid sequence")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x81</a>")
        << QStringLiteral("The text is not valid in the encoding Shift_JIS") << 2;
    QTest::newRow("NUL byte") << QByteArray("<a>x\0y</a>", 10) << QStringLiteral("Byte 0x00") << 1;
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"no-such\"?><a/>")
        << QStringLiteral("encoding no-such is not supported") << 1;
    QTest::newRow("BOM against declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a/>")
        << QStringLiteral("byte order mark") << 1;
    // The bytes are UTF-16 without a mark while the declaration names a one-byte encoding, so the
    // declaration can be read only by ignoring what it says.
    QTest::newRow("UTF-16 text declared Windows-1251")
        << utf16LittleEndian(
               QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a/>"), false)
        << QStringLiteral("not encoded in the declared encoding") << 1;
    QTest::newRow("markup fault before an invalid byte")
        << QByteArray("<a>\n</b>\n\xFF") << QString() << 2;
    QTest::newRow("not well-formed") << QByteArray("<a>\n<b></a>") << QString() << 2;
    QTest::newRow("unclosed") << QByteArray("<a>\n<b/>") << QStringLiteral("ends too early") << 2;
    QTest::newRow("open comment after the element")
        << QByteArray("<a/>\n<!-- x") << QStringLiteral("ends too early") << 2;
    QTest::newRow("empty") << QByteArray() << QStringLiteral("ends too early") << 1;

    addNameAndAttributeRefusals();
}

void tst_CXmlReader::addNameAndAttributeRefusals()
{
    const QString attributes = QStringLiteral("Element \"T\" has more than 1000 attributes");
    QTest::newRow("1001 attributes") << "<a>\n" + withAttributes(1001) + "</a>" << attributes << 2;
    QTest::newRow("80000 attributes") << withAttributes(80000) << attributes << 1;
    const QByteArray longName(4097, 'n');
    const QString elementName = QStringLiteral("An element name longer than 4096 characters");
    QTest::newRow("element name of 4097 characters")
        << "<a>\n" + elementNamed(longName) + "</a>" << elementName << 2;
    // 4097 letters of two bytes each are 8194 bytes; with the accepted row of 4096 such letters in
    // acceptsUpToTheLimits_data it shows that the limit counts characters and not bytes.
    QTest::newRow("element name of 4097 Cyrillic characters")
        << elementNamed(QString(4097, QChar(0x044F)).toUtf8()) << elementName << 1;
    QTest::newRow("element name of 10 MB")
        << elementNamed(QByteArray(10 * 1000 * 1000, 'n')) << elementName << 1;
    // The end tag does not match its element either, but the length of the name is what must be
    // reported.
    QTest::newRow("end tag name of 10 MB")
        << "<a>\n</" + QByteArray(10 * 1000 * 1000, 'n') + ">" << elementName << 2;
    QTest::newRow("attribute name of 4097 characters")
        << attributeNamed(longName) << QStringLiteral("An attribute name longer than 4096") << 1;
    QTest::newRow("entity name of 4097 characters")
        << "<T>\n&" + longName + ";</T>" << QStringLiteral("An entity name longer than 4096") << 2;
    // Far larger than the limit, so the reader has to refuse a name that it may not have seen to
    // its end yet.
    QTest::newRow("entity name of 50 MB") << "<T>&" + QByteArray(50 * 1000 * 1000, 'n') + ";</T>"
                                          << QStringLiteral("An entity name longer than 4096") << 1;
    QTest::newRow("instruction target of 4097 characters")
        << "<a>\n<?" + longName + " data?></a>"
        << QStringLiteral("A processing instruction target longer than 4096") << 2;
    QTest::newRow("document type name of 4097 characters")
        << "<!DOCTYPE " + longName + ">\n<a/>"
        << QStringLiteral("A document type name longer than 4096") << 1;
    QTest::newRow("declared entity name of 4097 characters")
        << entityNamed(longName)
        << QStringLiteral("An entity name in the document type declaration is longer than 4096")
        << 1;

    addUtf16Refusals();
}

void tst_CXmlReader::addUtf16Refusals()
{
    const QString lone = QStringLiteral("Half of a UTF-16 surrogate pair without the other half");
    QTest::newRow("UTF-16LE: lone high surrogate")
        << utf16LittleEndian(QStringLiteral("<a>\nx") + QChar(0xD800) + QStringLiteral("y</a>"))
        << lone << 2;
    QTest::newRow("UTF-16LE: lone low surrogate")
        << utf16LittleEndian(QStringLiteral("<a b=\"") + QChar(0xDC00) + QStringLiteral("\"/>"))
        << lone << 1;
    // D801 and DC00 form a valid pair, but the D800 before them has no partner; a check that
    // merely counts halves, or looks at the last two units, would miss it.
    QTest::newRow("UTF-16BE: two high surrogates") << utf16BigEndian(QStringLiteral("<a>")
        + QChar(0xD800) + QChar(0xD801) + QChar(0xDC00) + QStringLiteral("</a>"))
                                                   << lone << 1;
    // The half pair is the last unit of the input, so the missing partner shows only when the
    // input ends.
    QTest::newRow("UTF-16LE: high surrogate at the end")
        << utf16LittleEndian(QStringLiteral("<a/>\n") + QChar(0xD800)) << lone << 2;
    // The length of 26 counts the leading NUL, 21 bytes of declaration and 4 of element; without
    // it the byte array would be empty.
    QTest::newRow("NUL byte first") << QByteArray("\0<?xml version=\"1.0\"?><a/>", 26)
                                    << QStringLiteral("starts with byte 0x00 (NUL)") << 1;
}

// Bad input ends the reading with a message and a place and an empty
// document, whatever its size. The reader's own refusals say what today's
// reader says, at the same line.
void tst_CXmlReader::rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorPart);
    QFETCH(int, line);
    CXmlDocument document;
    const LeanResult mine = readLean(bytes, &document);
    QVERIFY(!mine.ok);
    QVERIFY(!mine.error.isEmpty());
    // An empty part marks rows where the wording is left open; the reading must still give some
    // message and the right line.
    if (!errorPart.isEmpty())
        QVERIFY2(mine.error.contains(errorPart), qPrintable(mine.error));
    QCOMPARE(mine.line, line);
    QVERIFY(document.isNull());
    QVERIFY(document.documentElement().isNull());
    DomResult dom;
    readDom(bytes, &dom);
    QVERIFY(!dom.result.ok);
    // The two readers need not use the same words for every fault. Only when the other reader's
    // message also contains the expected part must both messages be identical and both lines
    // right; that it refuses the bytes is required in any case.
    if (!errorPart.isEmpty() && dom.result.error.contains(errorPart)) {
        QCOMPARE(mine.error, dom.result.error);
        QCOMPARE(dom.result.line, line);
    }
}

void tst_CXmlReader::acceptsUpToTheLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The lengths come from CXmlLimits, so these rows follow a changed limit by themselves, while
    // the rows of rejects_data have the numbers written out.
    const QByteArray name(CXmlLimits::maxNameLength, 'n');
    QTest::newRow("attributes") << withAttributes(CXmlLimits::maxAttributes);
    QTest::newRow("element name") << elementNamed(name);
    QTest::newRow("element name in Cyrillic")
        << elementNamed(QString(CXmlLimits::maxNameLength, QChar(0x044F)).toUtf8());
    QTest::newRow("attribute name") << attributeNamed(name);
    QTest::newRow("entity name") << entityNamed(name);
    QTest::newRow("instruction target") << "<a><?" + name + " data?></a>";
    QTest::newRow("document type name") << "<!DOCTYPE " + name + ">\n<" + name + "/>";
    QTest::newRow("nesting") << nested(CXmlLimits::maxDepth);
    // 1000 characters times 1000 references is 1000000, exactly the default limit, which still has
    // to be accepted.
    QByteArray expansion = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(1000, 'x') + "\">]>\n<a>";
    QTest::newRow("entity expansion") << expansion + QByteArray("&e;").repeated(1000) + "</a>";
}

void tst_CXmlReader::acceptsUpToTheLimits()
{
    QFETCH(QByteArray, bytes);
    CXmlDocument document;
    const LeanResult mine = readLean(bytes, &document);
    // Checked before the comparison, because the macro is also satisfied when both readers refuse
    // the bytes.
    QVERIFY2(mine.ok, qPrintable(mine.error));
    COMPARE_WITH_TODAYS_READER(bytes);
}

// Each limit can be set; the document at the limit is read, one step beyond
// it is refused with the limit named, at the place today's reader names.
void tst_CXmlReader::limitsAreSettable_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("atLimit");
    QTest::addColumn<QByteArray>("beyond");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The limit is 3, and the column 3 is the place of the element's "<" just after "<a>".
    QTest::newRow("attributes") << "attributes"
                                << "<a>" + withAttributes(3) + "</a>"
                                << "<a>" + withAttributes(4) + "</a>"
                                << "Element \"T\" has more than 3 attributes" << 1 << 3;
    QTest::newRow("name length") << "names" << QByteArray("<a><abcde/></a>")
                                 << QByteArray("<a><abcdef/></a>")
                                 << "An element name longer than 5 characters" << 1 << 3;
    // 13 digits with "<a>" and "</a>" are 20 bytes, the limit set in the test, and 14 digits are
    // 21. The size is judged without regard to any place in the text, hence -1 for line and
    // column.
    QTest::newRow("input size") << "size" << QByteArray("<a>0123456789012</a>")
                                << QByteArray("<a>01234567890123</a>")
                                << "is 21 bytes, more than the input-size limit of 20 bytes" << -1
                                << -1;
    // Each reference brings 3 characters, so two reach the limit of 6 and the third passes it. The
    // third starts at column 41, after 32 characters of document type declaration, 3 of "<a>" and
    // 6 of references.
    QTest::newRow("entity expansion")
        << "expansion" << QByteArray("<!DOCTYPE a [<!ENTITY e \"abc\">]><a>&e;&e;</a>")
        << QByteArray("<!DOCTYPE a [<!ENTITY e \"abc\">]><a>&e;&e;&e;</a>")
        << "expand to more than 6 characters" << 1 << 41;
    QTest::newRow("depth") << "depth" << nested(5) << nested(6) << "nested deeper than 5" << 1
                           << 18;
}

void tst_CXmlReader::limitsAreSettable()
{
    QFETCH(QString, limit);
    QFETCH(QByteArray, atLimit);
    QFETCH(QByteArray, beyond);
    QFETCH(QString, errorPart);
    QFETCH(int, line);
    QFETCH(int, column);
    CXmlReader reader;
    // The defaults are checked before anything is set, so a setter that changes a neighbouring
    // limit cannot hide a wrong default.
    QCOMPARE(reader.maximumDepth(), CXmlLimits::maxDepth);
    QCOMPARE(reader.maximumAttributes(), CXmlLimits::maxAttributes);
    QCOMPARE(reader.maximumNameLength(), CXmlLimits::maxNameLength);
    QCOMPARE(reader.maximumInputSize(), CXmlLimits::defaultMaxInputSize);
    QCOMPARE(reader.entityExpansionLimit(), CXmlLimits::maxEntityExpansion);
    if (limit == QLatin1String("attributes")) {
        reader.setMaximumAttributes(3);
        QCOMPARE(reader.maximumAttributes(), 3);
    } else if (limit == QLatin1String("names")) {
        reader.setMaximumNameLength(5);
        QCOMPARE(reader.maximumNameLength(), 5);
    } else if (limit == QLatin1String("size")) {
        reader.setMaximumInputSize(20);
        QCOMPARE(reader.maximumInputSize(), qint64(20));
    } else if (limit == QLatin1String("depth")) {
        reader.setMaximumDepth(5);
        QCOMPARE(reader.maximumDepth(), 5);
    } else {
        reader.setEntityExpansionLimit(6);
        QCOMPARE(reader.entityExpansionLimit(), qint64(6));
    }
    CXmlDocument document;
    const LeanResult accepted = readLean(atLimit, &document, &reader);
    QVERIFY2(accepted.ok, qPrintable(accepted.error));
    // The same reader and document are used again, so the limit has to hold beyond one reading,
    // and the tree just accepted has to be gone after the refusal.
    const LeanResult refused = readLean(beyond, &document, &reader);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(errorPart), qPrintable(refused.error));
    QCOMPARE(refused.line, line);
    QCOMPARE(refused.column, column);
    QVERIFY(document.isNull());
}

// A device whose size is not known before it ends (a pipe, a socket) is
// refused once more than the limit has come in.
void tst_CXmlReader::inputSizeOfAStream()
{
    // A QBuffer that claims to be sequential: the reader then cannot learn the size ahead and has
    // to count what comes in.
    class Stream : public QBuffer
    {
    public:
        using QBuffer::QBuffer;
        bool isSequential() const override { return true; }
    };
    // The input is 614407 bytes against a limit of 524288, so the excess shows only after a good
    // part has been read.
    QByteArray bytes = "<a>" + QByteArray(600 * 1024, 'x') + "</a>";
    Stream stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    CXmlReader reader;
    reader.setMaximumInputSize(qint64(512) * 1024);
    CXmlDocument document;
    QString error;
    // Started at 0 so that the -1 expected below must have been written by the reader.
    int line = 0;
    int column = 0;
    QVERIFY(!reader.read(&stream, &document, &error, &line, &column));
    QVERIFY2(error.contains(QLatin1String("more than the input-size limit of 512 KiB")),
        qPrintable(error));
    QCOMPARE(line, -1);
    QCOMPARE(column, -1);
    QVERIFY(document.isNull());
}

void tst_CXmlReader::fileReadsAsItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Rows with 0 must have their file read to its end; the one row with 10 is there to be refused
    // for size.
    QTest::addColumn<qint64>("sizeLimit");
    const QByteArray cyrillic(
        "<r a=\"\xD0\xB6\t1\">\r\n  <e b='&lt;\xD1\x91'>\xD1\x82\xD0\xB5\r\n</e>\n</r>\n");
    QTest::newRow("UTF-8, CR LF, tabs") << cyrillic << qint64(0);
    QTest::newRow("UTF-8 after a byte order mark") << "\xEF\xBB\xBF" + cyrillic << qint64(0);
    QTest::newRow("Windows-1251") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r a=\"\xC6\">\n"
        "  <e>\xF2\xE5\xEA\xF1\xF2</e>\n</r>")
                                  << qint64(0);
    QTest::newRow("UTF-16 with a mark")
        << utf16LittleEndian(QString::fromUtf8(cyrillic)) << qint64(0);
    QTest::newRow("mismatched tag") << QByteArray("<r>\n  <e>\xD0\xB6</f>\n</r>") << qint64(0);
    QTest::newRow("invalid byte after markup")
        << QByteArray("<r>\n <e a=\"1\"/>\xFF</r>") << qint64(0);
    // Unlike the UTF-16 row with two marks in encodings_data, no outcome is stated here: what
    // counts is that file and buffer give the same one.
    QTest::newRow("a second byte order mark")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF<r/>") << qint64(0);
    QTest::newRow("over the size limit") << cyrillic << qint64(10);
    QTest::newRow("empty") << QByteArray() << qint64(0);
}

// A file (read from its mapping in memory) gives the tree, lines, errors
// and places the same bytes give through a buffer, and is left at its end.
void tst_CXmlReader::fileReadsAsItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, sizeLimit);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("input.xml")));
    // Opened without text mode so that no platform changes the line breaks; the file has to hold
    // exactly the bytes that go through the buffer.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Closing writes out what is still buffered before the file is opened again, in the mode the
    // converter uses.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));

    CXmlReader reader;
    reader.setMaximumInputSize(sizeLimit);
    CXmlDocument fromFile;
    LeanResult mapped;
    mapped.ok = reader.read(&file, &fromFile, &mapped.error, &mapped.line, &mapped.column);
    CXmlDocument fromBuffer;
    // The same reader, so the size limit is the same for both, and nothing from the first reading
    // may influence the second.
    const LeanResult buffered = readLean(bytes, &fromBuffer, &reader);

    QCOMPARE(mapped.ok, buffered.ok);
    QCOMPARE(mapped.error, buffered.error);
    QCOMPARE(mapped.line, buffered.line);
    QCOMPARE(mapped.column, buffered.column);
    // Made for refused inputs as well, where both documents have to be equally empty.
    QCOMPARE(LeanTree::canonical(fromFile.documentNode()),
        LeanTree::canonical(fromBuffer.documentNode()));
    QCOMPARE(leanLines(fromFile.documentNode()), leanLines(fromBuffer.documentNode()));
    // The end position is required also when the content was refused, as with the mismatched tag;
    // for the input over the size limit it is left open.
    if (sizeLimit == 0)
        QVERIFY(file.atEnd());
}

void tst_CXmlReader::invalidBytesArePlaced_data()
{
    QTest::addColumn<QByteArray>("character");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("error");
    QTest::newRow("byte FF after ASCII") << QByteArray("x") << QByteArray("\xFF") << "Byte 0xFF";
    QTest::newRow("NUL after ASCII") << QByteArray("x") << QByteArray("\0", 1) << "Byte 0x00";
    // The sequence lacks its third byte and "<" follows, so the error must name E2, the byte that
    // began it, and not "<".
    QTest::newRow("cut sequence after ASCII")
        << QByteArray("x") << QByteArray("\xE2\x82<") << "Byte 0xE2";
    QTest::newRow("byte FF after Cyrillic")
        << QByteArray("\xD0\xB6") << QByteArray("\xFF") << "Byte 0xFF";
    // 91 is valid as the second byte of the letter before it but not on its own, so the check has
    // to know where each character ends.
    QTest::newRow("continuation byte after Cyrillic")
        << QByteArray("\xD1\x91") << QByteArray("\x91") << "Byte 0x91";
}

// The invalid byte is found wherever it stands among the bytes checked
// together, with the column of the characters before it.
void tst_CXmlReader::invalidBytesArePlaced()
{
    QFETCH(QByteArray, character);
    QFETCH(QByteArray, bad);
    QFETCH(QString, error);
    // Moving the bad byte through 20 places puts it at different offsets of a block checked at
    // once, the first place and the last included.
    for (int before = 0; before < 20; ++before) {
        const QByteArray bytes = "<a>" + character.repeated(before) + bad + "</a>";
        CXmlDocument document;
        const LeanResult result = readLean(bytes, &document);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        QCOMPARE(result.line, 1);
        // The three characters of "<a>" plus one for each character before the bad byte. With 4
        // Cyrillic letters that is column 7, although the byte offset is 11.
        QCOMPARE(result.column, 3 + before);
    }
}

// What the document held before is gone, whether the reading succeeds or
// fails; a device that cannot be read is refused.
void tst_CXmlReader::failureLeavesTheDocumentEmpty()
{
    CXmlReader reader;
    CXmlDocument document;
    QVERIFY(reader.read(QByteArray("<a><b/></a>"), &document));
    // Read into a document that already holds a tree: the old root must be replaced and its child
    // b must not turn up under c.
    QVERIFY(reader.read(QByteArray("<c/>"), &document));
    QCOMPARE(document.documentElement().tagName(), QStringLiteral("c"));
    QVERIFY(!document.documentElement().hasChildNodes());
    QString error;
    QVERIFY(!reader.read(QByteArray("<a><b/><c></a>"), &document, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(document.isNull());
    // Never opened, so it cannot be read; the message is checked in full because there is no place
    // in a text to point at.
    QBuffer closed;
    QVERIFY(!reader.read(&closed, &document, &error));
    QCOMPARE(error, QStringLiteral("The device cannot be read"));
    // The cast picks the overload that takes a device, since read() also takes a byte array.
    QVERIFY(!reader.read(static_cast<QIODevice *>(nullptr), &document, &error));
}

// With namespace processing, as the converter reads, QDom answers tagName()
// and attribute() to the part of a name after its prefix and keeps no
// "xmlns" attribute: the lean tree answers the same questions the same way.
void tst_CXmlReader::namesAsTheConverterAsksForThem()
{
    // The prefix q is not declared anywhere, yet both readers are expected to accept it and to
    // answer for q:x and q:y as they do for declared prefixes.
    const QByteArray bytes("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:a=\"1\" b=\"2\">"
                           "<p:c p:d=\"3\" e=\"4\"/><q:x q:y=\"5\"/></r>");
    DomResult dom;
    readDom(bytes, &dom);
    QVERIFY2(dom.result.ok, qPrintable(dom.result.error));
    CXmlDocument lean;
    const LeanResult mine = readLean(bytes, &lean);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    // Each name is asked with and without its prefix, on elements that have it and on those that
    // do not, so a match in one form only is noticed in both directions.
    const QStringList names {"a", "p:a", "b", "xmlns", "xmlns:p", "d", "p:d", "e", "y", "q:y"};
    QDomElement domElement = dom.document.documentElement();
    CXmlElement leanElement = lean.documentElement();
    int compared = 0;
    while (!domElement.isNull()) {
        QVERIFY(!leanElement.isNull());
        QCOMPARE(leanElement.tagName(), domElement.tagName());
        // The count shows that the two namespace declarations on r are not attributes: r has p:a
        // and b left.
        QCOMPARE(leanElement.attributeCount(), domElement.attributes().count());
        for (const QString &name : names) {
            QCOMPARE(leanElement.hasAttribute(name), domElement.hasAttribute(name));
            QCOMPARE(leanElement.attribute(name), domElement.attribute(name));
        }
        ++compared;
        const QDomElement domChild = domElement.firstChildElement();
        // Goes to the first child or else to the next sibling and never back up, which suffices
        // because only the root has children: r, p:c, q:x and then null. Both trees step together,
        // so a difference in shape ends in a null element.
        domElement = domChild.isNull() ? domElement.nextSiblingElement() : domChild;
        const CXmlElement leanChild = leanElement.firstChildElement();
        leanElement = leanChild.isNull() ? leanElement.nextSiblingElement() : leanChild;
    }
    // Shows that the loop visited all three elements and did not stop early.
    QCOMPARE(compared, 3);
    QVERIFY(leanElement.isNull());
    QVERIFY(lean.documentElement().firstChildElement(QStringLiteral("c")).tagName()
        == QLatin1String("c"));
}

// A SYSTEM or PUBLIC entity names a local file: the file is never read and
// nothing of it enters the tree.
void tst_CXmlReader::externalEntitiesAreNeverRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    const QByteArray secret = "TOP-SECRET-7f3a9c";
    QVERIFY(ModusTest::writeFile(secretPath, secret));
    const QString dtdPath = dir.filePath(QStringLiteral("outer.dtd"));
    // An outer document type declaration whose entity holds the marker text; it would reach the
    // tree only if the reader fetched this file for the fourth document.
    QVERIFY(ModusTest::writeFile(dtdPath, "<!ENTITY leak \"" + secret + "\">"));
    const QByteArray url = QUrl::fromLocalFile(secretPath).toEncoded();
    const QByteArray dtdUrl = QUrl::fromLocalFile(dtdPath).toEncoded();

    // The ways to name a file: a plain path, a URL, a PUBLIC identifier, an outer document type
    // declaration, and a reference inside an attribute value.
    const QList<QByteArray> documents = {
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + secretPath.toUtf8() + "\">]><a>x&ext;y</a>",
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + url + "\">]><a>&ext;</a>",
        "<!DOCTYPE a [<!ENTITY ext PUBLIC \"-//x//EN\" \"" + url + "\">]><a><b>&ext;</b></a>",
        "<!DOCTYPE a SYSTEM \"" + dtdUrl + "\"><a>&leak;</a>",
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + url + "\">]><a x=\"&ext;\"/>",
    };
    for (const QByteArray &xml : documents) {
        CXmlDocument document;
        // Whether the reading succeeds is not checked here, because either outcome is fine as long
        // as the marker appears neither in the message nor in the tree.
        const LeanResult mine = readLean(xml, &document);
        QVERIFY(!mine.error.toUtf8().contains(secret));
        const QByteArray text = ModusTest::writtenText(document.documentNode());
        QVERIFY2(!text.contains(secret), text.constData());
    }
    CXmlDocument first;
    QVERIFY(readLean(documents.first(), &first).ok);
    // The reference to the outer entity drops out and the text around it stays, so "x&ext;y" gives
    // "xy" and the reading does not fail.
    QCOMPARE(first.documentElement().text(), QStringLiteral("xy"));
}

void tst_CXmlReader::lineNumbers()
{
    // Covers start tags spread over several lines, a break inside a value, CR LF and a lone CR,
    // each of which has to count as one line.
    const QByteArray xml
        = "<a>\n  <b/>\n  <c\n     x=\"1\"\n  >\n    <d x=\"1\n2\"/>\n  </c>\r\n\r<e/></a>";
    CXmlDocument document;
    QVERIFY(readLean(xml, &document).ok);
    const CXmlElement root = document.documentElement();
    const CXmlElement c = root.firstChildElement(QStringLiteral("c"));
    QCOMPARE(root.lineNumber(), 1);
    // The place is just behind the ">" of the start tag, so "<a>" gives column 3.
    QCOMPARE(root.columnNumber(), 3);
    QCOMPARE(root.firstChildElement(QStringLiteral("b")).lineNumber(), 2);
    QCOMPARE(c.lineNumber(), 5);
    QCOMPARE(c.columnNumber(), 3);
    QCOMPARE(c.firstChildElement(QStringLiteral("d")).lineNumber(), 7);
    QCOMPARE(root.firstChildElement(QStringLiteral("e")).lineNumber(), 10);
    COMPARE_WITH_TODAYS_READER(xml);
}

// Plain well-formedness faults: expat's own words, the place in characters
// of the input (after multi-byte characters, tabs and line breaks).
void tst_CXmlReader::wellFormednessErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // For a mismatched end tag the place is that of its name, behind "</", hence column 2.
    QTest::newRow("end tag of another element")
        << QByteArray("<a>\n<b>\n</c>") << "mismatched tag" << 3 << 2;
    // 3 characters of "<a>", 3 letters and 2 of "</" make 8; counted in bytes it would be 11.
    QTest::newRow("after Cyrillic text") << QByteArray("<a>ёёё</b>") << "mismatched tag" << 1 << 8;
    // A character outside the basic plane counts as two columns, its UTF-16 units: 3 + 2 + 2 = 7.
    QTest::newRow("after a pair of UTF-16 units")
        << QString::fromUcs4(U"<a>\U0001F600</b>").toUtf8() << "mismatched tag" << 1 << 7;
    QTest::newRow("after CR LF and a lone CR")
        << QByteArray("<a>\r\nx\ry</c>") << "mismatched tag" << 3 << 3;
    QTest::newRow("after breaks in an attribute")
        << QByteArray("<a x=\"1\n2\n3\"></c>") << "mismatched tag" << 3 << 5;
    QTest::newRow("second document element")
        << QByteArray("<a/>\n<b/>") << "junk after document element" << 2 << 0;
    QTest::newRow("undeclared entity")
        << QByteArray("<a>\n &nope;</a>") << "undefined entity" << 2 << 1;
    // The place is that of the second x, after the 9 characters of "<a x=\"1\" ".
    QTest::newRow("repeated attribute")
        << QByteArray("<a x=\"1\" x=\"2\"/>") << "duplicate attribute" << 1 << 9;
    QTest::newRow("Windows-1251, counted in characters")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a>\xE0\xE1</b>")
        << "mismatched tag" << 2 << 7;
    // 2200000 line breaks exceed pieceFromSize, so the fault lies in what is handed over after the
    // start; the line count has to continue across that boundary. On the last line two characters
    // and "</" give column 4.
    QTest::newRow("beyond the first piece") << "<a>" + QByteArray(2200000, '\n') + "\xD1\x91x</b>"
                                            << "mismatched tag" << 2200001 << 4;
}

void tst_CXmlReader::wellFormednessErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, line);
    QFETCH(int, column);
    CXmlDocument document;
    const LeanResult mine = readLean(bytes, &document);
    QVERIFY(!mine.ok);
    // The whole message is compared, not a part of it as in rejects().
    QCOMPARE(mine.error, error);
    QCOMPARE(mine.line, line);
    QCOMPARE(mine.column, column);
    QVERIFY(document.isNull());
}

// Provides a main function that runs the tests without a GUI application; the .moc file included
// after it is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_CXmlReader)
#include "tst_CXmlReader.moc"
