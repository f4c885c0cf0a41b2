/*
 * Checks CModusDomReader against QDomDocument::setContent(): for input both accept, the two trees
 * must save to the same bytes. readWithReader() and readWithQt() feed the same bytes through
 * devices opened alike, COMPARE_TREES compares document types and saved texts, and compareLines()
 * the line numbers of the elements. Further tests cover what is the reader's own, namely its
 * limits, the refusal of invalid bytes, the places it reports and the external entities it must
 * not open. Corpus files go to the reader first, and setContent() sees only those it accepted.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertDiagnostika.h"
#include "CModusDomReader.h"
#include "CSchModusConverter.h"
#include "CXmlLimits.h"
#include "XmlInputSupport.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

using namespace XmlInput;

QByteArray saved(const QDomNode &node, const char *codec)
{
    return ModusTest::savedByQt(node, codec);
}

struct Result
{
    bool ok = false;
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
};

// Both readers on the same bytes, each through a device opened as the
// converter opens its input (read-only, text mode).
Result readWithQt(const QByteArray &bytes)
{
    Result result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    result.ok
        = result.document.setContent(&buffer, true, &result.error, &result.line, &result.column);
    return result;
}

// The caller owns the reader and can set limits on it beforehand. It also has to keep it after the
// call if it wants line numbers, as lineNumber() answers from what this reader recorded for this
// tree.
Result readWithReader(const QByteArray &bytes, CModusDomReader *reader)
{
    Result result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    result.ok
        = reader->read(&buffer, &result.document, &result.error, &result.line, &result.column);
    return result;
}

Result readWithReader(const QByteArray &bytes)
{
    CModusDomReader reader;
    return readWithReader(bytes, &reader);
}

// What the reader's tree writes against what that of setContent writes.
#define COMPARE_BYTES(actual, expected)                                                            \
    MODUS_COMPARE_BYTES(actual, expected, "reader", "setContent")

// The two trees written by save(): the whole document and its element (what
// the copy of the input writes), in both codecs of the converter. A document
// type is compared by its name and identifiers: the entity declarations
// setContent hangs on it cannot be made through the public interface.
#define COMPARE_TREES(reader, qt)                                                                  \
    do {                                                                                           \
        const QDomDocumentType typeR_ = (reader).doctype();                                        \
        const QDomDocumentType typeQ_ = (qt).doctype();                                            \
        QCOMPARE(typeR_.name(), typeQ_.name());                                                    \
        QCOMPARE(typeR_.publicId(), typeQ_.publicId());                                            \
        QCOMPARE(typeR_.systemId(), typeQ_.systemId());                                            \
        for (const char *codec_ : {"UTF-8", "Windows-1251"}) {                                     \
            if (typeQ_.entities().isEmpty())                                                       \
                COMPARE_BYTES(saved((reader), codec_), saved((qt), codec_));                       \
            COMPARE_BYTES(                                                                         \
                saved((reader).documentElement(), codec_), saved((qt).documentElement(), codec_)); \
        }                                                                                          \
    } while (false)

bool wellFormed(const QByteArray &bytes)
{
    // atEnd() turns true on an error as well as at the end of the input, so the loop stops on
    // malformed bytes too; hasError() then tells the two apart. A text that breaks off inside an
    // element counts as an error.
    QXmlStreamReader plain(bytes);
    while (!plain.atEnd())
        plain.readNext();
    return !plain.hasError();
}

// The refusals that are the reader's own: limits and invalid bytes.
bool isOwnRefusal(const QString &error)
{
    // Matched by fragments of the messages, so rewording one in the reader means changing it here
    // as well; "nested deeper" stands for "nested deeper than 5000". A refusal that matches none
    // of them must come from a document that is not well-formed, or SKIP_REFUSED fails the test.
    return error.contains(QLatin1String("nested deeper")) || error.contains(QLatin1String("expand"))
        || error.contains(QLatin1String("Parameter entities"))
        || error.contains(QLatin1String("is not valid in the encoding"))
        || error.contains(QLatin1String("attributes"))
        || error.contains(QLatin1String("longer than")) || error.contains(QLatin1String("NUL"));
}

// Files the reader refuses are never handed to setContent (which may not
// survive them: it overflows the stack on deep nesting). A refusal must be
// one of the reader's own or a document that is not well-formed.
#define SKIP_REFUSED(result, bytes)                                                                \
    do {                                                                                           \
        if (!(result).ok) {                                                                        \
            QVERIFY2(                                                                              \
                isOwnRefusal((result).error) || !wellFormed(bytes), qPrintable((result).error));   \
            QSKIP(qPrintable(QStringLiteral("refused: ") + (result).error));                       \
        }                                                                                          \
    } while (false)

// Every element of two trees in document order, with the line the reader
// recorded and the one setContent stored.
void compareLines(const QDomElement &qt, const QDomElement &mine, const CModusDomReader &reader,
    int *compared, QString *mismatch)
{
    // A list of pairs still to compare takes the place of recursion, so the depth of a tree does
    // not use up the stack. takeLast() makes the walk depth-first with later siblings before
    // earlier ones, which does not matter as each pair is compared on its own. The walk ends at
    // the first mismatch.
    QVector<std::pair<QDomElement, QDomElement>> pending {{qt, mine}};
    while (!pending.isEmpty() && mismatch->isEmpty()) {
        const auto pair = pending.takeLast();
        // Counted so that callers can tell a comparison of no elements from one that found no
        // difference.
        ++*compared;
        if (pair.first.lineNumber() != reader.lineNumber(pair.second)) {
            *mismatch = QStringLiteral("%1: setContent line %2, reader line %3")
                            .arg(pair.first.tagName())
                            .arg(pair.first.lineNumber())
                            .arg(reader.lineNumber(pair.second));
        }
        QDomElement a = pair.first.firstChildElement();
        QDomElement b = pair.second.firstChildElement();
        // Both child lists advance together, so elements are paired by position among their
        // element siblings. When one list ends first, exactly one of a and b is null, and the
        // message about the children replaces one about the line.
        for (; !a.isNull() && !b.isNull(); a = a.nextSiblingElement(), b = b.nextSiblingElement())
            pending.append({a, b});
        if (a.isNull() != b.isNull())
            *mismatch = QStringLiteral("children of %1 differ").arg(pair.first.tagName());
    }
}

} // namespace

class tst_CModusDomReader : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheTreeOfSetContent_data();
    void buildsTheTreeOfSetContent();
    void readsConvertedOutputAsSetContent_data();
    void readsConvertedOutputAsSetContent();
    void keepsWhatSetContentKeeps_data();
    void keepsWhatSetContentKeeps();
    void encodings_data();
    void encodings();
    void rejects_data();
    void rejects();
    void depthLimitIsSettable();
    void acceptsUpToTheLimits_data();
    void acceptsUpToTheLimits();
    void limitsAreSettable_data();
    void limitsAreSettable();
    void inputSizeOfAStream();
    void withoutNamespaceProcessing();
    void decodedTextKeepsItsCharacters();
    void externalEntitiesAreNeverRead();
    void lineNumbers();
    void errorPositionsCountTheInput_data();
    void errorPositionsCountTheInput();
    void readsAcrossPieces_data();
    void readsAcrossPieces();
};

void tst_CModusDomReader::buildsTheTreeOfSetContent_data()
{
    QVERIFY(ModusTest::addCorpusRows() > 0);
}

void tst_CModusDomReader::buildsTheTreeOfSetContent()
{
    QFETCH(QString, path);
    const QByteArray bytes = ModusTest::readFile(path);
    CModusDomReader reader;
    // Must be set before the reading it is meant for; after a reading without it, lineNumber()
    // gives -1.
    reader.setRecordLineNumbers(true);
    const Result mine = readWithReader(bytes, &reader);
    SKIP_REFUSED(mine, bytes);
    const Result qt = readWithQt(bytes);
    QVERIFY2(qt.ok, qPrintable(qt.error));
    COMPARE_TREES(mine.document, qt.document);

    int compared = 0;
    QString mismatch;
    compareLines(qt.document.documentElement(), mine.document.documentElement(), reader, &compared,
        &mismatch);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(compared > 0);
}

void tst_CModusDomReader::readsConvertedOutputAsSetContent_data()
{
    buildsTheTreeOfSetContent_data();
}

void tst_CModusDomReader::readsConvertedOutputAsSetContent()
{
    QFETCH(QString, path);
    const QByteArray input = ModusTest::readFile(path);
    // The macro repeats its first argument, so the input is read once when accepted and again for
    // each use of the error text when refused.
    SKIP_REFUSED(readWithReader(input), input);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QFileInfo(path).fileName() + QStringLiteral(".out"));
    CSchModusConverter converter;
    converter.diagnostika->addScheme(path, 0);
    QVERIFY2(converter.convertFile(path, output), qPrintable(converter.lastErrorText));
    const QByteArray bytes = ModusTest::readFile(output);
    const Result qt = readWithQt(bytes);
    const Result mine = readWithReader(bytes);
    QVERIFY2(qt.ok && mine.ok, qPrintable(qt.error + mine.error));
    COMPARE_TREES(mine.document, qt.document);
}

void tst_CModusDomReader::keepsWhatSetContentKeeps_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("CRLF line ends")
        << QByteArray("<?xml version=\"1.0\"?>\r\n<a>\r\n  <b x=\"1\r\n2\">t\r\nu</b>\r\n</a>\r\n");
    QTest::newRow("lone CR") << QByteArray("<a>\r<b>x\ry</b>\r</a>");
    // The literal tab and breaks in x stand beside the same characters as references in y. XML has
    // a parser turn the literal ones into spaces and keep the references, so the row shows whether
    // the reader treats each as setContent() does.
    QTest::newRow("tabs and breaks in attribute values")
        << QByteArray("<a x=\"1\t2\n3\r4\" y='&#9;&#10;&#13; ' z=\"a  b\"/>");
    QTest::newRow("CR in comment, instruction, CDATA")
        << QByteArray("<!-- top\r\n --><a><!-- in\r\nside --><?pi  data\r\n more \r\n?>"
                      "<![CDATA[c\r\nd\re]]></a>");
    // Whether text of only whitespace becomes a node is decided by setContent(). The row covers
    // plain spaces and breaks, a space as a reference, a no-break space written raw and as &#160;,
    // an em space, blanks around a letter, and blanks inside CDATA.
    QTest::newRow("whitespace-only text")
        << QByteArray("<a> <b/>\n\t<c>&#32;</c><d>\xC2\xA0</d><e>&#160;</e><f>\xE2\x80\x83</f>"
                      "<g> x </g><h><![CDATA[  ]]></h></a>");
    QTest::newRow("references") << QByteArray(
        "<a x=\"&lt;&amp;&gt;&quot;&apos;\">&#x41;&#66;&lt;&amp; ]]&gt;</a>");
    // The entity holds a reference of its own: its text still contains &amp;, which has to be
    // resolved when e is expanded, both in the attribute and in the content.
    QTest::newRow("internal entity")
        << QByteArray("<!DOCTYPE a [<!ENTITY e \"value &amp; more\">]><a x=\"&e;\">1&e;2</a>");
    QTest::newRow("declaration variants")
        << QByteArray("<?xml version = '1.0'  encoding = \"utf-8\"   standalone='yes' ?><a/>");
    QTest::newRow("no declaration") << QByteArray("<a><b/></a>");
    QTest::newRow("prolog and epilog") << QByteArray("<!--1--><?p1 x?>\n<a/>\n<!--2--><?p2?>\n");
    QTest::newRow("empty pieces") << QByteArray("<a x=\"\"><![CDATA[]]><!----><?p?></a>");
    // p:x stands before the declaration of p in the same tag, so a prefix can be resolved only
    // once the whole tag is known. p is bound anew in p:b and in the first c, xmlns="" takes the
    // default namespace away, and x:b uses an undeclared prefix, which must not stop the reading.
    QTest::newRow("namespaces") << QByteArray(
        "<a xmlns=\"urn:d\" p:x=\"1\" xmlns:p=\"urn:p\" xml:lang=\"en\" p:y=\"2\">"
        "<p:b xmlns:p=\"urn:p2\" x=\"3\"/><c xmlns:p=\"urn:p3\" p:z=\"3\" z=\"4\"/>"
        "<c xmlns=\"\"/><x:b/></a>");
    QTest::newRow("same local name twice")
        << QByteArray("<a xmlns:q=\"urn:q\" q:y=\"1\" y=\"2\"/>");
    QTest::newRow("Cyrillic in Windows-1251")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                      "<a t=\"\xCF\xEE\xE4\xF1\xF2\xE0\xED\xF6\xE8\xFF\">\xB8\xA8</a>");
}

void tst_CModusDomReader::keepsWhatSetContentKeeps()
{
    QFETCH(QByteArray, xml);
    const Result qt = readWithQt(xml);
    QVERIFY2(qt.ok, qPrintable(qt.error));
    const Result mine = readWithReader(xml);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    COMPARE_TREES(mine.document, qt.document);
}

void tst_CModusDomReader::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expectedText");
    const QString text = QStringLiteral("Подстанция ё");
    const QByteArray body = "<a>" + text.toUtf8() + "</a>";
    QTest::newRow("UTF-8, no declaration") << body << text;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + body << text;
    QTest::newRow("UTF-8 BOM and declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body << text;
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    QTest::newRow("Windows-1251") << "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a>"
            + cp1251->fromUnicode(text)
            + "</a>" << text;
    QTest::newRow("KOI8-R") << "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a>"
            + QTextCodec::codecForName("KOI8-R")->fromUnicode(text)
            + "</a>" << text;
    QTest::newRow("UTF-16LE with BOM") << utf16LittleEndian(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>") + text
        + QStringLiteral("</a>")) << text;
    QTest::newRow("UTF-16BE with BOM")
        << utf16BigEndian(QStringLiteral("<a>") + text + QStringLiteral("</a>")) << text;
    const QString declaredUtf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>")
        + text + QStringLiteral("</a>");
    // Without a mark the encoding shows in the zero byte next to the first "<": after it in
    // little-endian, before it in big-endian.
    QTest::newRow("UTF-16LE without BOM") << utf16LittleEndian(declaredUtf16, false) << text;
    QTest::newRow("UTF-16BE without BOM") << utf16BigEndian(declaredUtf16, false) << text;
    const QString pair = QString::fromUcs4(U"\U0001F600 \U00010400");
    QTest::newRow("UTF-16: surrogate pairs")
        << utf16LittleEndian(QStringLiteral("<a>") + pair + QStringLiteral("</a>")) << pair;
    // utf16LittleEndian() writes a mark of its own and the text starts with another, so the bytes
    // begin FF FE FF FE. The second must not be taken for content in front of the element.
    QTest::newRow("BOM of UTF-16 twice") << utf16LittleEndian(
        QString(QChar(0xFEFF)) + QStringLiteral("<a>") + text + QStringLiteral("</a>"))
                                         << text;
}

void tst_CModusDomReader::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expectedText);
    const Result mine = readWithReader(bytes);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    QCOMPARE(mine.document.documentElement().text(), expectedText);
    // setContent fails on UTF-16 with a byte order mark; where it reads the
    // document, the trees agree.
    const Result qt = readWithQt(bytes);
    // A failure of setContent() is accepted only for input that starts with a UTF-16 mark, or with
    // the zero byte and "<" of big-endian UTF-16 without one. That last prefix needs its length,
    // as a plain literal would be taken to end at the NUL.
    if (qt.ok)
        COMPARE_TREES(mine.document, qt.document);
    else
        QVERIFY(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
            || bytes.startsWith(QByteArray("\0<", 2)));
}

namespace {

// Rows of tst_CModusDomReader::rejects: bytes, part of the error, line.

void addDepthRows()
{
    QTest::newRow("5001 levels") << nested(5001) << QStringLiteral("nested deeper than 5000") << 1;
    QTest::newRow("10000 levels") << nested(10000) << QStringLiteral("nested deeper than 5000")
                                  << 1;
    QTest::newRow("100000 levels")
        << nested(100000) << QStringLiteral("nested deeper than 5000") << 1;
}

void addEntityExpansionRows()
{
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

    // Below Qt's limit for one reference, far beyond any limit in sum.
    QByteArray quadratic = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n<a>";
    for (int i = 0; i < 200000; ++i)
        quadratic += "&e;";
    quadratic += "</a>";
    QTest::newRow("quadratic blow-up") << quadratic << QStringLiteral("expand to more than") << 2;
    // Each value expands to 8,000 characters, and only the sum over 2,000 elements, 16 million,
    // passes the limit, so the count must not start again with each attribute.
    QByteArray inAttributes = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n<a>";
    for (int i = 0; i < 2000; ++i)
        inAttributes += "<b x=\"&e;&e;\"/>";
    inAttributes += "</a>";
    QTest::newRow("blow-up in attributes")
        << inAttributes << QStringLiteral("expand to more than") << 2;
    // &#38; is resolved when the declaration is read, so b ends up as seven references to a,
    // though its declaration shows none. One use of b gives 21,000 characters and sixty give
    // 1,260,000.
    QTest::newRow("escaped ampersands")
        << QByteArray("<!DOCTYPE a [<!ENTITY a \"" + QByteArray(3000, 'x')
               + "\"><!ENTITY b \"&#38;a;&#38;a;&#38;a;&#38;a;&#38;a;&#38;a;&#38;a;\">]>\n"
                 "<a>"
               + QByteArray("&b;").repeated(60) + "</a>")
        << QStringLiteral("expand") << 2;
    // e would be declared only through the expansion of %p;, so the refusal must come at the
    // parameter entity and not later as an unknown entity e.
    QTest::newRow("parameter entity")
        << QByteArray("<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>")
        << QStringLiteral("Parameter entities") << 1;
}

void addEncodingRows()
{
    QTest::newRow("UTF-8: byte FF")
        << QByteArray("<a>\n x\xFFy</a>")
        << QStringLiteral("Byte 0xFF is not valid in the encoding UTF-8") << 2;
    // C0 80 is a two-byte form of NUL, which UTF-8 allows only as one byte. The error names the
    // first byte of the bad sequence.
    QTest::newRow("UTF-8: overlong")
        << QByteArray("<a>\xC0\x80</a>") << QStringLiteral("Byte 0xC0") << 1;
    QTest::newRow("UTF-8: surrogate")
        << QByteArray("<a x=\"\xED\xA0\x80\"/>") << QStringLiteral("Byte 0xED") << 1;
    // The first two bytes of a three-byte sequence, with the input ending there. The element is
    // complete by then, so the reader has to look at what follows it too.
    QTest::newRow("UTF-8: cut short")
        << QByteArray("<a/>\n\xE2\x82") << QStringLiteral("Byte 0xE2") << 2;
    QTest::newRow("UTF-8: Windows-1251 text without declaration")
        << QByteArray("<a>\xCF\xF1</a>") << QStringLiteral("Byte 0xCF") << 1;
    QTest::newRow("Windows-1251: undefined 0x98")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<a>\xE0\x98</a>")
        << QStringLiteral("Byte 0x98 is not valid in the encoding windows-1251") << 2;
    QTest::newRow("NUL byte") << QByteArray("<a>x\0y</a>", 10) << QStringLiteral("Byte 0x00") << 1;
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"no-such\"?><a/>")
        << QStringLiteral("encoding no-such is not supported") << 1;
    QTest::newRow("BOM against declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a/>")
        << QStringLiteral("byte order mark") << 1;
}

void addMalformedRows()
{
    QTest::newRow("not well-formed") << QByteArray("<a>\n<b></a>") << QString() << 2;
    QTest::newRow("unclosed") << QByteArray("<a>\n<b/>") << QString() << 2;
    QTest::newRow("open comment after the element")
        << QByteArray("<a/>\n<!-- x") << QStringLiteral("ends too early") << 2;
    QTest::newRow("empty") << QByteArray() << QString() << 1;
}

// Beyond the limits of every input.
void addNameAndAttributeLimitRows()
{
    const QString attributes = QStringLiteral("Element \"T\" has more than 1000 attributes");
    QTest::newRow("1001 attributes") << "<a>\n" + withAttributes(1001) + "</a>" << attributes << 2;
    QTest::newRow("80000 attributes") << withAttributes(80000) << attributes << 1;
    const QByteArray longName(4097, 'n');
    const QString elementName = QStringLiteral("An element name longer than 4096 characters");
    QTest::newRow("element name of 4097 characters")
        << "<a>\n" + elementNamed(longName) + "</a>" << elementName << 2;
    // 4,097 letters of two bytes each. Together with the Cyrillic name of maxNameLength letters
    // that acceptsUpToTheLimits() reads, this shows that the limit counts characters and not
    // bytes.
    QTest::newRow("element name of 4097 Cyrillic characters")
        << elementNamed(QString(4097, QChar(0x044F)).toUtf8()) << elementName << 1;
    QTest::newRow("element name of 10 MB")
        << elementNamed(QByteArray(10 * 1000 * 1000, 'n')) << elementName << 1;
    QTest::newRow("end tag name of 10 MB")
        << "<a>\n</" + QByteArray(10 * 1000 * 1000, 'n') + ">" << elementName << 2;
    QTest::newRow("attribute name of 4097 characters")
        << attributeNamed(longName) << QStringLiteral("An attribute name longer than 4096") << 1;
    QTest::newRow("entity name of 4097 characters")
        << "<T>\n&" + longName + ";</T>" << QStringLiteral("An entity name longer than 4096") << 2;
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
}

// Text that is not what its encoding allows.
void addInvalidTextRows()
{
    const QString lone = QStringLiteral("Half of a UTF-16 surrogate pair without the other half");
    QTest::newRow("UTF-16LE: lone high surrogate")
        << utf16LittleEndian(QStringLiteral("<a>\nx") + QChar(0xD800) + QStringLiteral("y</a>"))
        << lone << 2;
    QTest::newRow("UTF-16LE: lone low surrogate")
        << utf16LittleEndian(QStringLiteral("<a b=\"") + QChar(0xDC00) + QStringLiteral("\"/>"))
        << lone << 1;
    // D801 and DC00 form a pair, so the lone half is the first one, D800, which is followed by
    // another high half.
    QTest::newRow("UTF-16BE: two high surrogates") << utf16BigEndian(QStringLiteral("<a>")
        + QChar(0xD800) + QChar(0xD801) + QChar(0xDC00) + QStringLiteral("</a>"))
                                                   << lone << 1;
    QTest::newRow("UTF-16LE: high surrogate at the end")
        << utf16LittleEndian(QStringLiteral("<a/>\n") + QChar(0xD800)) << lone << 2;
    // A zero byte before "<" is also how UTF-16BE without a mark begins, but there another zero
    // byte would follow; here "?" comes next. The length is passed because the literal has a NUL
    // at its front.
    QTest::newRow("NUL byte first") << QByteArray("\0<?xml version=\"1.0\"?><a/>", 26)
                                    << QStringLiteral("starts with byte 0x00 (NUL)") << 1;
}

} // namespace

void tst_CModusDomReader::rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<int>("line");

    addDepthRows();
    addEntityExpansionRows();
    addEncodingRows();
    addMalformedRows();
    addNameAndAttributeLimitRows();
    addInvalidTextRows();
}

// Bad input ends the reading with a message and a place, an empty document
// and no crash, whatever its size.
void tst_CModusDomReader::rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorPart);
    QFETCH(int, line);
    const Result mine = readWithReader(bytes);
    QVERIFY(!mine.ok);
    QVERIFY(!mine.error.isEmpty());
    if (!errorPart.isEmpty())
        QVERIFY2(mine.error.contains(errorPart), qPrintable(mine.error));
    QCOMPARE(mine.line, line);
    // Even when the error comes late, no partial tree may be left in the document.
    QVERIFY(mine.document.documentElement().isNull());
}

void tst_CModusDomReader::depthLimitIsSettable()
{
    CModusDomReader reader;
    // The default is checked through the constant, while rejects_data() spells the limits out as
    // 5000, 4096 and 1000; a change of a default has to be made there as well.
    QCOMPARE(reader.maximumDepth(), CXmlLimits::maxDepth);
    QVERIFY(readWithReader(nested(CXmlLimits::maxDepth), &reader).ok);
    reader.setMaximumDepth(5);
    QCOMPARE(reader.maximumDepth(), 5);
    QVERIFY(readWithReader(nested(5), &reader).ok);
    const Result six = readWithReader(nested(6), &reader);
    QVERIFY(!six.ok);
    QVERIFY(six.error.contains(QLatin1String("nested deeper than 5")));
    // The sixth start tag is the one refused, and the column counts the characters up to its end:
    // six tags of three characters.
    QCOMPARE(six.column, 18);
}

// At each limit the document is read, and the tree is that of setContent.
void tst_CModusDomReader::acceptsUpToTheLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray name(CXmlLimits::maxNameLength, 'n');
    QTest::newRow("attributes") << withAttributes(CXmlLimits::maxAttributes);
    QTest::newRow("element name") << elementNamed(name);
    QTest::newRow("element name in Cyrillic")
        << elementNamed(QString(CXmlLimits::maxNameLength, QChar(0x044F)).toUtf8());
    QTest::newRow("attribute name") << attributeNamed(name);
    QTest::newRow("entity name") << entityNamed(name);
    QTest::newRow("instruction target") << "<a><?" + name + " data?></a>";
    QTest::newRow("document type name") << "<!DOCTYPE " + name + ">\n<" + name + "/>";
    // This depth goes to setContent() too, which needs more stack the deeper a document nests.
    // Raising the default may take this row beyond what setContent() manages.
    QTest::newRow("nesting") << nested(CXmlLimits::maxDepth);
}

void tst_CModusDomReader::acceptsUpToTheLimits()
{
    QFETCH(QByteArray, bytes);
    const Result mine = readWithReader(bytes);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    const Result qt = readWithQt(bytes);
    QVERIFY2(qt.ok, qPrintable(qt.error));
    COMPARE_TREES(mine.document, qt.document);
}

// Each limit can be set; the document at the limit is read, one step
// beyond it is refused with the limit named.
void tst_CModusDomReader::limitsAreSettable_data()
{
    // The limits themselves, 3 attributes, 5 characters, 20 bytes and 6 expanded characters, are
    // set in limitsAreSettable(); atLimit and beyond have to be changed together with them.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("atLimit");
    QTest::addColumn<QByteArray>("beyond");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("attributes") << "attributes"
                                << "<a>" + withAttributes(3) + "</a>"
                                << "<a>" + withAttributes(4) + "</a>"
                                << "Element \"T\" has more than 3 attributes" << 1 << 3;
    QTest::newRow("name length") << "names" << QByteArray("<a><abcde/></a>")
                                 << QByteArray("<a><abcdef/></a>")
                                 << "An element name longer than 5 characters" << 1 << 3;
    // Three characters for the start tag, 13 digits and four for the end tag make 20 bytes; one
    // more digit makes 21. The size concerns the input as a whole, so the error has no place and
    // both numbers are -1.
    QTest::newRow("input size") << "size" << QByteArray("<a>0123456789012</a>")
                                << QByteArray("<a>01234567890123</a>")
                                << "is 21 bytes, more than the input-size limit of 20 bytes" << -1
                                << -1;
    // Each reference gives three characters: two reach the limit of 6, the third goes beyond. It
    // begins at column 41, after 32 characters of DOCTYPE, the start tag and two references.
    QTest::newRow("entity expansion")
        << "expansion" << QByteArray("<!DOCTYPE a [<!ENTITY e \"abc\">]><a>&e;&e;</a>")
        << QByteArray("<!DOCTYPE a [<!ENTITY e \"abc\">]><a>&e;&e;&e;</a>")
        << "expand to more than 6 characters" << 1 << 41;
}

void tst_CModusDomReader::limitsAreSettable()
{
    QFETCH(QString, limit);
    QFETCH(QByteArray, atLimit);
    QFETCH(QByteArray, beyond);
    QFETCH(QString, errorPart);
    QFETCH(int, line);
    QFETCH(int, column);
    CModusDomReader reader;
    // limit picks the setter; whatever is not one of the three names here falls to the entity
    // expansion, so a new kind of row needs a branch of its own.
    if (limit == QLatin1String("attributes")) {
        reader.setMaximumAttributes(3);
        QCOMPARE(reader.maximumAttributes(), 3);
    } else if (limit == QLatin1String("names")) {
        reader.setMaximumNameLength(5);
        QCOMPARE(reader.maximumNameLength(), 5);
    } else if (limit == QLatin1String("size")) {
        reader.setMaximumInputSize(20);
        QCOMPARE(reader.maximumInputSize(), qint64(20));
    } else {
        reader.setEntityExpansionLimit(6);
        QCOMPARE(reader.entityExpansionLimit(), qint64(6));
    }
    // The same reader takes both inputs, so what it counts must start afresh for each. If the six
    // characters of the first document were carried over, the second would be refused at its first
    // reference, column 35 and not 41.
    const Result accepted = readWithReader(atLimit, &reader);
    QVERIFY2(accepted.ok, qPrintable(accepted.error));
    const Result refused = readWithReader(beyond, &reader);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(errorPart), qPrintable(refused.error));
    QCOMPARE(refused.line, line);
    QCOMPARE(refused.column, column);
    QVERIFY(refused.document.documentElement().isNull());
}

// A device whose size is not known before it ends (a pipe, a socket) is
// refused once more than the limit has come in.
void tst_CModusDomReader::inputSizeOfAStream()
{
    // Inherits QBuffer's constructors and changes just the one answer that tells a reader the size
    // is not known in advance. The buffer refers to bytes and does not copy it, so bytes is
    // declared before stream.
    class Stream : public QBuffer
    {
    public:
        using QBuffer::QBuffer;
        bool isSequential() const override { return true; }
    };
    QByteArray bytes = "<a>" + QByteArray(600 * 1024, 'x') + "</a>";
    Stream stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    CModusDomReader reader;
    reader.setMaximumInputSize(Q_INT64_C(512) * 1024);
    QDomDocument document;
    QString error;
    int line = 0;
    QVERIFY(!reader.read(&stream, &document, &error, &line));
    QVERIFY2(error.contains(QLatin1String("more than the input-size limit of 512 KiB")),
        qPrintable(error));
    QCOMPARE(line, -1);
    QVERIFY(document.documentElement().isNull());
}

// Without namespace processing the tree is that of setContent(device,
// false): "xmlns" attributes stay, no node has a namespace.
void tst_CModusDomReader::withoutNamespaceProcessing()
{
    const QByteArray bytes("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:a=\"1\" b=\"2\">"
                           "<p:c p:d=\"3\"/><e xmlns:p=\"urn:q\" p:f=\"4\"/></r>");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDomDocument qt;
    QVERIFY(qt.setContent(&buffer, false));
    CModusDomReader reader;
    reader.setNamespaceProcessing(false);
    QVERIFY(!reader.namespaceProcessing());
    const Result mine = readWithReader(bytes, &reader);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    COMPARE_TREES(mine.document, qt);
    const QDomElement root = mine.document.documentElement();
    QCOMPARE(root.attribute(QStringLiteral("xmlns:p")), QStringLiteral("urn:p"));
    QVERIFY(root.namespaceURI().isNull());
    QCOMPARE(root.firstChildElement().tagName(), QStringLiteral("p:c"));
    QVERIFY(root.firstChildElement().namespaceURI().isNull());
}

// Text decoded already is read as setContent(const QString &) reads it:
// the declared encoding does not apply a second time.
void tst_CModusDomReader::decodedTextKeepsItsCharacters()
{
    // The declaration names windows-1251, which cannot hold U+1F600, so text encoded and decoded a
    // second time by it would lose that character.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                        "<a b=\"Ячейка\">ёж \U0001F600</a>");
    QDomDocument qt;
    QVERIFY(qt.setContent(text, true));
    CModusDomReader reader;
    QDomDocument mine;
    QString error;
    QVERIFY2(reader.readText(text, &mine, &error), qPrintable(error));
    COMPARE_TREES(mine, qt);
    QCOMPARE(mine.documentElement().attribute(QStringLiteral("b")), QStringLiteral("Ячейка"));
    QCOMPARE(mine.documentElement().text(), QString::fromUcs4(U"ёж \U0001F600"));
}

// A SYSTEM or PUBLIC entity names a local file: the file is never read,
// the reference stays a reference.
void tst_CModusDomReader::externalEntitiesAreNeverRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    const QByteArray secret = "TOP-SECRET-7f3a9c";
    QFile file(secretPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(secret);
    file.close();
    const QByteArray url = QUrl::fromLocalFile(secretPath).toEncoded();

    // The forms differ in how the file is named and where the reference stands: a plain path, a
    // file URL, a PUBLIC identifier, an external subset, and an attribute value. XML forbids
    // external entities in attribute values, so a refusal is allowed in the loop, and the kept
    // reference is asked for only when the reading succeeded.
    const QList<QByteArray> documents = {
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + secretPath.toUtf8() + "\">]><a>x&ext;y</a>",
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + url + "\">]><a>&ext;</a>",
        "<!DOCTYPE a [<!ENTITY ext PUBLIC \"-//x//EN\" \"" + url + "\">]><a><b>&ext;</b></a>",
        "<!DOCTYPE a SYSTEM \"" + url + "\"><a>&ext;</a>",
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + url + "\">]><a x=\"&ext;\"/>",
    };
    for (const QByteArray &xml : documents) {
        const Result mine = readWithReader(xml);
        const QByteArray text = saved(mine.document, "UTF-8");
        QVERIFY2(!text.contains(secret), text.constData());
        QVERIFY(!mine.error.toUtf8().contains(secret));
        QVERIFY(!mine.document.documentElement().text().toUtf8().contains(secret));
        if (mine.ok)
            QVERIFY2(text.contains("&ext;"), text.constData());
    }
    // In content the reference is kept as a node.
    const Result first = readWithReader(documents.first());
    QVERIFY(first.ok);
    const QDomNode reference = first.document.documentElement().childNodes().at(1);
    QVERIFY(reference.isEntityReference());
    QCOMPARE(reference.nodeName(), QStringLiteral("ext"));
}

void tst_CModusDomReader::lineNumbers()
{
    const QByteArray xml
        = "<a>\n  <b/>\n  <c\n     x=\"1\"\n  >\n    <d x=\"1\n2\"/>\n  </c>\n</a>";
    CModusDomReader reader;
    QVERIFY(!reader.recordsLineNumbers());
    Result plain = readWithReader(xml, &reader);
    QVERIFY(plain.ok);
    QCOMPARE(reader.lineNumber(plain.document.documentElement()), -1);

    reader.setRecordLineNumbers(true);
    const Result mine = readWithReader(xml, &reader);
    QVERIFY(mine.ok);
    const QDomElement root = mine.document.documentElement();
    const QDomElement c = root.firstChildElement(QStringLiteral("c"));
    QCOMPARE(reader.lineNumber(root), 1);
    QCOMPARE(reader.lineNumber(root.firstChildElement(QStringLiteral("b"))), 2);
    QCOMPARE(reader.lineNumber(c), 5);
    QCOMPARE(reader.lineNumber(c.firstChildElement(QStringLiteral("d"))), 7);
    // What setContent stores for the same elements.
    const Result qt = readWithQt(xml);
    const QDomElement qtC = qt.document.documentElement().firstChildElement(QStringLiteral("c"));
    QCOMPARE(reader.lineNumber(c), qtC.lineNumber());
    QCOMPARE(reader.lineNumber(c.firstChildElement()), qtC.firstChildElement().lineNumber());

    // A node of another tree and a null node have no entry in the reader and give -1, as does a
    // known node after clear().
    QCOMPARE(reader.lineNumber(qt.document.documentElement()), -1);
    QCOMPARE(reader.lineNumber(QDomNode()), -1);
    reader.clear();
    QCOMPARE(reader.lineNumber(root), -1);
}

void tst_CModusDomReader::errorPositionsCountTheInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The reader turns tabs and line breaks in attribute values and carriage
    // returns in text into references; places after them are still counted
    // in the input.
    // -1: where QXmlStreamReader itself, reading the input unchanged, puts
    // the error.
    QTest::newRow("plain") << QByteArray("<a>\n<b>\n</c>") << -1 << -1;
    QTest::newRow("after breaks in an attribute")
        << QByteArray("<a x=\"1\n2\n3\">\n<b>\n</c>") << -1 << -1;
    QTest::newRow("after a tab in an attribute") << QByteArray("<a x=\"\t\t\"></c>") << -1 << -1;
    QTest::newRow("same line after a tab") << QByteArray("<a x=\"\t\t\"><</a>") << -1 << -1;
    QTest::newRow("after CRLF text") << QByteArray("<a>\r\nx\r\n</c>") << -1 << -1;
    QTest::newRow("after lone CR text") << QByteArray("<a>\rx\r</c>") << -1 << -1;
    QTest::newRow("after CR in an attribute") << QByteArray("<a x=\"\r\r\n\"></c>") << -1 << -1;
    QTest::newRow("invalid byte after breaks in an attribute")
        << QByteArray("<a x=\"1\n2\">\nab\xFF</a>") << 3 << 2;
}

void tst_CModusDomReader::errorPositionsCountTheInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    // Both numbers are -1 together, so testing the line is enough. The parser gets the bytes
    // directly, without a device, and must itself fail on them for its place to serve as the
    // expected one.
    if (line < 0) {
        QXmlStreamReader plain(bytes);
        while (!plain.atEnd())
            plain.readNext();
        QVERIFY(plain.hasError());
        line = int(plain.lineNumber());
        column = int(plain.columnNumber());
    }
    const Result mine = readWithReader(bytes);
    QVERIFY(!mine.ok);
    QCOMPARE(mine.line, line);
    QCOMPARE(mine.column, column);
}

// Documents larger than the pieces the reader takes from the device: the
// pieces end inside characters, markup, references and line ends.
void tst_CModusDomReader::readsAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sameInUtf8");
    // arg(i) replaces each %1, so the units differ and a piece lost or read twice changes the
    // saved text. The unit mixes CRLF, tabs, references and two-byte letters for a piece to end
    // in.
    QString unit
        = QStringLiteral("<SDE sTag=\"%1\" inText=\"Ячейка\t%1\r\nё\" x='&amp;&#x4E00;'>\r\n"
                         "  <!-- comment\r\n %1 --><Tech DispName=\"В-10 Ф-%1\"/>text\r\n%1 &lt; ё"
                         "<![CDATA[raw\r\n]]><?pi data\r\n?>\r\n</SDE>\r\n");
    QString body = QStringLiteral("<SDEDocument>\r\n");
    // size() counts UTF-16 units; in UTF-8 the Cyrillic letters take two bytes, so that form is
    // larger still. Each round adds two elements, SDE and Tech.
    for (int i = 0; body.size() < 700000; ++i)
        body += unit.arg(i);
    body += QStringLiteral("</SDEDocument>\r\n");
    body.replace(QChar(0x4E00), QLatin1Char('x'));
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body.toUtf8();
    QTest::newRow("UTF-8") << utf8 << utf8;
    QTest::newRow("Windows-1251") << ("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
        + QTextCodec::codecForName("Windows-1251")->fromUnicode(body))
                                  << utf8;
    // Tokens far longer than a piece of the device.
    QString longTokens = body;
    const QString filler = QStringLiteral("ё\r\nx").repeated(400000);
    // The space in the search string passes over the root SDEDocument, so the tokens land inside
    // it; CDATA is not allowed outside an element.
    longTokens.insert(longTokens.indexOf(QLatin1String("<SDE ")),
        QStringLiteral("<!--") + filler + QStringLiteral("--><![CDATA[") + filler
            + QStringLiteral("]]><?pi ") + filler + QStringLiteral("?>"));
    const QByteArray longUtf8
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + longTokens.toUtf8();
    QTest::newRow("UTF-8, long comment, CDATA and instruction") << longUtf8 << longUtf8;
    // setContent() fails on UTF-16 with a byte order mark, so the same text in UTF-8 serves as its
    // input.
    QTest::newRow("UTF-16") << utf16LittleEndian(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n") + body)
                            << utf8;
}

void tst_CModusDomReader::readsAcrossPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sameInUtf8);
    const Result qt = readWithQt(sameInUtf8);
    QVERIFY2(qt.ok, qPrintable(qt.error));
    CModusDomReader reader;
    reader.setRecordLineNumbers(true);
    const Result mine = readWithReader(bytes, &reader);
    QVERIFY2(mine.ok, qPrintable(mine.error));
    // Only the elements are compared, as the declarations of the two inputs can name different
    // encodings.
    for (const char *codec : {"UTF-8", "Windows-1251"})
        COMPARE_BYTES(saved(mine.document.documentElement(), codec),
            saved(qt.document.documentElement(), codec));
    int compared = 0;
    QString mismatch;
    compareLines(qt.document.documentElement(), mine.document.documentElement(), reader, &compared,
        &mismatch);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Guards against a body that came out too small; at two elements a round, 500 rounds would
    // make the 1,001 needed together with the root.
    QVERIFY(compared > 1000);
}

// The test class lives in this .cpp, so the code moc generates for its Q_OBJECT is included below.
// The guiless main creates a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(tst_CModusDomReader)
#include "tst_CModusDomReader.moc"
