#include "CModusDomReader.h"
#include "CXmlEntityLengths.h"

#include "CXmlLimits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <QSet>
#include <QStringView>
#include <QTextCodec>
#include <QTextDecoder>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>

// How the reader works. The bytes of the device are decoded and checked
// here (InputDecoder) and handed on as UTF-8. A small scanner (Prescanner)
// follows the markup of that UTF-8 before QXmlStreamReader sees it, for
// three things QXmlStreamReader would otherwise do differently from
// QDomDocument::setContent(): it turns carriage returns in text and tabs,
// line feeds and carriage returns in attribute values into character
// references (QXmlStreamReader normalises them, setContent keeps them),
// keeps the raw text of comments, processing instructions and CDATA
// sections that hold a carriage return, and sums what entity references
// expand to before QXmlStreamReader expands them. The tree itself is built
// from the QXmlStreamReader tokens (TreeBuilder), with namespaces resolved
// the way setContent() resolves them.

namespace {

const int readChunkSize = 1 << 18;
const int declarationScanLimit = 4096;
// QXmlStreamReader drops a reference to an external entity declared in the
// internal subset without a trace; the scanner hands it on as a processing
// instruction of this target, which becomes an entity reference node.
const char externalEntityTarget[] = "x-modus-dom-reader-external-entity";

// What a name that is too long names.
const char elementNameText[] = QT_TRANSLATE_NOOP("CModusDomReader", "An element name");
const char attributeNameText[] = QT_TRANSLATE_NOOP("CModusDomReader", "An attribute name");
const char entityNameText[] = QT_TRANSLATE_NOOP("CModusDomReader", "An entity name");
const char instructionTargetText[]
    = QT_TRANSLATE_NOOP("CModusDomReader", "A processing instruction target");
const char doctypeNameText[] = QT_TRANSLATE_NOOP("CModusDomReader", "A document type name");

QString tr(const char *text)
{
    return QCoreApplication::translate("CModusDomReader", text);
}

bool isXmlSpace(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ------------------------------------------------------------- positions

// The scanner adds characters to the text QXmlStreamReader reads, so its
// line and column differ from the input's after such a place. A checkpoint
// pairs the two positions right after one change.
struct Checkpoint
{
    qint64 fedLine;
    qint64 fedColumn;
    qint64 line;
    qint64 column;
};

struct Position
{
    qint64 line = 1;
    qint64 column = 0;
};

// ---------------------------------------------------- XML declaration

struct Declaration
{
    bool present = false;
    bool complete = false;
    QString version;
    QString encoding;
    QString standalone;
};

int skipXmlSpace(const QString &text, int from, int end)
{
    int i = from;
    while (i < end && isXmlSpace(uchar(text.at(i).unicode())))
        ++i;
    return i;
}

// Reads one pseudo-attribute (name="value" or name='value') of the
// declaration from *at on, moving *at past it; false when none stands there.
bool readPseudoAttribute(const QString &text, int end, int *at, QString *name, QString *value)
{
    int i = skipXmlSpace(text, *at, end);
    const int nameStart = i;
    while (i < end && text.at(i) != QLatin1Char('=') && !isXmlSpace(uchar(text.at(i).unicode())))
        ++i;
    *name = text.mid(nameStart, i - nameStart);
    i = skipXmlSpace(text, i, end);
    if (i >= end || text.at(i) != QLatin1Char('='))
        return false;
    i = skipXmlSpace(text, i + 1, end);
    if (i >= end || (text.at(i) != QLatin1Char('"') && text.at(i) != QLatin1Char('\'')))
        return false;
    const QChar quote = text.at(i++);
    const int valueStart = i;
    while (i < end && text.at(i) != quote)
        ++i;
    *value = text.mid(valueStart, i - valueStart);
    *at = i + 1;
    return true;
}

void setPseudoAttribute(Declaration *declaration, const QString &name, const QString &value)
{
    if (name == QLatin1String("version"))
        declaration->version = value;
    else if (name == QLatin1String("encoding"))
        declaration->encoding = value;
    else if (name == QLatin1String("standalone"))
        declaration->standalone = value;
}

// Reads the pseudo-attributes of "<?xml ...?>" at the start of text.
Declaration parseDeclaration(const QString &text)
{
    Declaration declaration;
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6
        || !isXmlSpace(uchar(text.at(5).unicode())))
        return declaration;
    declaration.present = true;
    const int end = text.indexOf(QLatin1String("?>"));
    if (end < 0)
        return declaration;
    declaration.complete = true;
    int i = 5;
    QString name;
    QString value;
    while (i < end && readPseudoAttribute(text, end, &i, &name, &value))
        setPseudoAttribute(&declaration, name, value);
    return declaration;
}

// --------------------------------------------------------------- decoding

struct StartEncoding;

// Turns the bytes of the device into checked UTF-8.
class InputDecoder
{
public:
    enum Family { FamilyNone, FamilyUtf8, FamilyUtf16, FamilyUtf32 };

    // Looks at the start of the input (BOM, declaration). bomLength bytes
    // are to be dropped. False with errorText when the encoding is unknown
    // or contradicts the byte order mark.
    bool setup(
        const QByteArray &head, Declaration *declaration, int *bomLength, QString *errorText);
    // For text decoded already: UTF-8 whatever the declaration says.
    void setupDecodedText(const QByteArray &head, Declaration *declaration);

    // Decodes as much of raw as forms whole characters; invalid input ends
    // the decoding: out then holds the text before it and false is
    // returned with invalidByte set.
    bool decode(QByteArray *raw, bool finished, QByteArray *out);

    int invalidByte = -1;
    bool unpairedSurrogate = false;
    QString encodingName;

private:
    bool takeDeclaredEncoding(
        const QString &encoding, const StartEncoding &start, QString *errorText);
    void prepareDecoding();
    bool decodeUtf8(QByteArray *raw, bool finished, QByteArray *out);
    bool decodeSingleByte(QByteArray *raw, QByteArray *out);
    bool decodeMultiByte(QByteArray *raw, bool finished, QByteArray *out);
    void prepareSingleByte();

    QTextCodec *codec = nullptr;
    bool utf8 = true;
    bool singleByte = false;
    QByteArray singleByteTable[256];
    bool singleByteValid[256] = {};
    std::unique_ptr<QTextDecoder> decoder;
    QChar pendingHighSurrogate; // the end of the last piece, awaiting its pair
};

int familyOfMib(int mib)
{
    if (mib == 106)
        return InputDecoder::FamilyUtf8;
    if (mib == 1013 || mib == 1014 || mib == 1015)
        return InputDecoder::FamilyUtf16;
    if (mib == 1017 || mib == 1018 || mib == 1019)
        return InputDecoder::FamilyUtf32;
    return InputDecoder::FamilyNone;
}

// The encoding the first bytes show: a byte order mark (to be dropped), or
// the way "<" stands in UTF-16 or UTF-32; UTF-8 otherwise.
struct StartEncoding
{
    int mib = 106;
    int family = InputDecoder::FamilyNone; // of the byte order mark
    int bomLength = 0;
};

StartEncoding startEncoding(const QByteArray &head)
{
    const auto byte = [&head](int i) { return i < head.size() ? uchar(head.at(i)) : 0x100; };
    StartEncoding start;
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        start = {106, InputDecoder::FamilyUtf8, 3};
    else if (byte(0) == 0x00 && byte(1) == 0x00 && byte(2) == 0xFE && byte(3) == 0xFF)
        start = {1018, InputDecoder::FamilyUtf32, 4};
    else if (byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0x00 && byte(3) == 0x00)
        start = {1019, InputDecoder::FamilyUtf32, 4};
    else if (byte(0) == 0xFE && byte(1) == 0xFF)
        start = {1013, InputDecoder::FamilyUtf16, 2};
    else if (byte(0) == 0xFF && byte(1) == 0xFE)
        start = {1014, InputDecoder::FamilyUtf16, 2};
    else if (byte(0) == 0x3C && byte(1) == 0x00 && byte(2) == 0x00 && byte(3) == 0x00)
        start.mib = 1019;
    else if (byte(0) == 0x00 && byte(1) == 0x00 && byte(2) == 0x00 && byte(3) == 0x3C)
        start.mib = 1018;
    else if (byte(0) == 0x3C && byte(1) == 0x00 && byte(2) != 0x00 && byte(3) == 0x00)
        start.mib = 1014; // "<?" or "<" and a name in UTF-16LE
    else if (byte(0) == 0x00 && byte(1) == 0x3C && byte(2) == 0x00 && byte(3) != 0x00)
        start.mib = 1013;
    return start;
}

bool InputDecoder::setup(
    const QByteArray &head, Declaration *declaration, int *bomLength, QString *errorText)
{
    const StartEncoding start = startEncoding(head);
    *bomLength = start.bomLength;
    QTextCodec *startCodec = QTextCodec::codecForMib(start.mib);
    const QByteArray body = head.mid(start.bomLength);
    const QString text = start.mib == 106 ? QString::fromLatin1(body) : startCodec->toUnicode(body);
    *declaration = parseDeclaration(text);

    codec = startCodec;
    if (declaration->present && !declaration->encoding.isEmpty()
        && !takeDeclaredEncoding(declaration->encoding, start, errorText))
        return false;
    prepareDecoding();
    return true;
}

// The declared encoding, checked against the start of the input.
bool InputDecoder::takeDeclaredEncoding(
    const QString &encoding, const StartEncoding &start, QString *errorText)
{
    QTextCodec *declared = QTextCodec::codecForName(encoding.toLatin1());
    if (!declared) {
        *errorText = tr("The encoding %1 is not supported").arg(encoding);
        return false;
    }
    const int declaredFamily = familyOfMib(declared->mibEnum());
    if (start.family != FamilyNone && declaredFamily != start.family) {
        *errorText = tr("The byte order mark contradicts the declared encoding %1").arg(encoding);
        return false;
    }
    const int startFamily = familyOfMib(start.mib);
    if (startFamily != FamilyUtf8 && declaredFamily != startFamily) {
        *errorText = tr("The document is not encoded in the declared encoding %1").arg(encoding);
        return false;
    }
    // UTF-16 and UTF-32 keep the byte order found at the start.
    if (declaredFamily == FamilyNone || declaredFamily == FamilyUtf8)
        codec = declared;
    return true;
}

void InputDecoder::prepareDecoding()
{
    encodingName = QString::fromLatin1(codec->name());
    utf8 = codec->mibEnum() == 106;
    if (!utf8) {
        prepareSingleByte();
        if (!singleByte)
            decoder.reset(codec->makeDecoder(QTextCodec::IgnoreHeader));
    }
}

void InputDecoder::setupDecodedText(const QByteArray &head, Declaration *declaration)
{
    *declaration = parseDeclaration(QString::fromUtf8(head));
    codec = QTextCodec::codecForMib(106);
    encodingName = QString::fromLatin1(codec->name());
    utf8 = true;
}

// A code page whose every byte decodes to one character on its own is read
// through a table. A byte is invalid when the code page leaves it undefined:
// Qt then gives U+FFFD, the substitute control U+001A, or, in the Windows
// code pages, the C1 control of the same number (0x98 in Windows-1251).
void InputDecoder::prepareSingleByte()
{
    const bool windows = codec->name().toLower().startsWith("windows-");
    singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        const char c = char(b);
        const QString decoded = codec->toUnicode(&c, 1);
        if (decoded.size() != 1) {
            singleByte = false;
            break;
        }
        const ushort u = decoded.at(0).unicode();
        bool valid = u != 0xFFFD && !(u == 0x1A && b != 0x1A) && b != 0;
        if (windows && b >= 0x80 && u >= 0x80 && u <= 0x9F)
            valid = false;
        singleByteValid[b] = valid;
        singleByteTable[b] = decoded.toUtf8();
    }
}

bool InputDecoder::decode(QByteArray *raw, bool finished, QByteArray *out)
{
    invalidByte = -1;
    if (utf8)
        return decodeUtf8(raw, finished, out);
    if (singleByte)
        return decodeSingleByte(raw, out);
    return decodeMultiByte(raw, finished, out);
}

// Length of the valid UTF-8 sequence at p (at most n bytes available): 0 for
// an invalid one, -1 when the input ends inside a sequence that may still be
// valid.
int utf8SequenceLength(const uchar *p, int n)
{
    const uchar c = p[0];
    int length;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= n)
            return -1;
        const uchar b = p[i];
        if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
            return 0;
    }
    return length;
}

bool InputDecoder::decodeUtf8(QByteArray *raw, bool finished, QByteArray *out)
{
    const uchar *data = reinterpret_cast<const uchar *>(raw->constData());
    const int size = raw->size();
    int i = 0;
    bool ok = true;
    while (i < size) {
        // Plain ASCII eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            memcpy(&word, data + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            // A NUL byte is never part of a document.
            if ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const uchar c = data[i];
        if (c > 0 && c < 0x80) {
            ++i;
            continue;
        }
        if (c == 0) {
            ok = false;
            break;
        }
        const int length = utf8SequenceLength(data + i, size - i);
        if (length > 0) {
            i += length;
            continue;
        }
        if (length < 0 && !finished)
            break;
        ok = false;
        break;
    }
    if (!ok)
        invalidByte = data[i];
    if (i == size) {
        out->append(*raw);
        raw->clear();
    } else {
        out->append(raw->constData(), i);
        raw->remove(0, i);
    }
    return ok;
}

bool InputDecoder::decodeSingleByte(QByteArray *raw, QByteArray *out)
{
    const uchar *data = reinterpret_cast<const uchar *>(raw->constData());
    const int size = raw->size();
    int i = 0;
    bool ok = true;
    out->reserve(out->size() + size + size / 2);
    while (i < size) {
        const uchar c = data[i];
        if (!singleByteValid[c]) {
            ok = false;
            invalidByte = c;
            break;
        }
        const QByteArray &utf8 = singleByteTable[c];
        if (utf8.size() == 1)
            out->append(utf8.at(0));
        else
            out->append(utf8);
        ++i;
    }
    raw->remove(0, i);
    return ok;
}

// Other encodings go through Qt's decoder; a U+FFFD in its output marks an
// invalid sequence (no such character can come from a multi-byte code page
// other than GB18030, nor from a valid UTF-16 or UTF-32 sequence that Qt
// reports as a failure).
// Index of the first UTF-16 code unit of text that is half of a surrogate
// pair without its other half, -1 if none. A high surrogate that ends the
// text is left for the next piece unless the input is finished.
int unpairedSurrogateAt(const QString &text, bool finished)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isLowSurrogate())
            return i;
        if (i + 1 == size)
            return finished ? i : -1;
        if (!text.at(i + 1).isLowSurrogate())
            return i;
        ++i;
    }
    return -1;
}

bool InputDecoder::decodeMultiByte(QByteArray *raw, bool finished, QByteArray *out)
{
    QString text = decoder->toUnicode(*raw);
    raw->clear();
    if (!pendingHighSurrogate.isNull()) {
        text.prepend(pendingHighSurrogate);
        pendingHighSurrogate = QChar();
    }
    // Qt's UTF-16 and UTF-32 decoders pass a lone surrogate on, and
    // QString::toUtf8 would turn it into a question mark.
    const int lone = unpairedSurrogateAt(text, finished);
    if (lone < 0 && !text.isEmpty() && text.at(text.size() - 1).isHighSurrogate() && !finished) {
        pendingHighSurrogate = text.at(text.size() - 1);
        text.chop(1);
    }
    const bool unicodeFamily = familyOfMib(codec->mibEnum()) != FamilyNone;
    bool ok = true;
    int bad = -1;
    if (!unicodeFamily || decoder->hasFailure())
        bad = text.indexOf(QChar(0xFFFD));
    if (bad < 0 && unicodeFamily && decoder->hasFailure())
        bad = text.size();
    if (bad < 0)
        bad = text.indexOf(QChar(0));
    if (lone >= 0 && (bad < 0 || lone < bad)) {
        bad = lone;
        unpairedSurrogate = true;
    }
    if (bad >= 0) {
        ok = false;
        invalidByte = -2;
        text.truncate(bad);
    }
    out->append(text.toUtf8());
    return ok;
}

// --------------------------------------------------------- prescanning

struct RawText
{
    qint64 ordinal;
    QString text;
};

// Internal general entities of the internal subset.
struct EntityTable
{
    CXmlEntityLengths lengths; // the internal ones, after character references
    QSet<QByteArray> external;
    bool parameterEntities = false;
    int nameLimit = 0;
    bool longName = false; // a declared name longer than nameLimit
};

qint64 countCharacters(const char *p, int n)
{
    return CXmlEntityLengths::utf16Length(p, n);
}

void appendUtf8(QByteArray *out, uint code)
{
    const QString text = QString::fromUcs4(&code, 1);
    out->append(text.toUtf8());
}

// Expands the character references of an entity literal, as a declaration
// does; a parameter entity reference marks the table.
QByteArray entityReplacement(const QByteArray &literal, EntityTable *table)
{
    QByteArray out;
    int i = 0;
    while (i < literal.size()) {
        const char c = literal.at(i);
        if (c == '%') {
            table->parameterEntities = true;
            ++i;
            continue;
        }
        if (c == '&' && i + 1 < literal.size() && literal.at(i + 1) == '#') {
            const int semicolon = literal.indexOf(';', i);
            if (semicolon > 0) {
                const QByteArray digits = literal.mid(i + 2, semicolon - i - 2);
                bool ok = false;
                const uint code = digits.startsWith('x') ? digits.mid(1).toUInt(&ok, 16)
                                                         : digits.toUInt(&ok, 10);
                if (ok && code > 0 && code <= 0x10FFFF) {
                    appendUtf8(&out, code);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        out.append(c);
        ++i;
    }
    return out;
}

// Finds the entity declarations of a DOCTYPE's internal subset. Comments,
// processing instructions and quoted literals are skipped; a parameter
// entity, declared or referenced, marks the table.
class EntityDeclarationReader
{
public:
    EntityDeclarationReader(const QByteArray &doctype, EntityTable *table)
        : doctype(doctype), p(doctype.constData()), n(doctype.size()), table(table)
    { }

    void read();

private:
    bool startsHere(const char *text) const { return qstrncmp(p + i, text, qstrlen(text)) == 0; }
    void skipPast(const char *closing, int openingLength);
    void skipSpace();
    void skipDeclaration();
    void readEntity();
    QByteArray readEntityName();
    void readEntityValue(const QByteArray &name);

    const QByteArray &doctype;
    const char *p;
    int n;
    int i = 0;
    EntityTable *table;
};

void EntityDeclarationReader::read()
{
    const int subset = doctype.indexOf('[');
    i = subset < 0 ? n : subset;
    while (i < n) {
        if (startsHere("<!--")) {
            skipPast("-->", 4);
        } else if (startsHere("<?")) {
            skipPast("?>", 2);
        } else if (startsHere("<!ENTITY")) {
            readEntity();
        } else if (startsHere("<!")) {
            skipDeclaration();
        } else {
            if (p[i] == '%')
                table->parameterEntities = true;
            ++i;
        }
    }
}

void EntityDeclarationReader::skipPast(const char *closing, int openingLength)
{
    const int end = doctype.indexOf(closing, i + openingLength);
    i = end < 0 ? n : end + int(qstrlen(closing));
}

void EntityDeclarationReader::skipSpace()
{
    while (i < n && isXmlSpace(uchar(p[i])))
        ++i;
}

// To the '>' that ends the declaration, outside quoted literals.
void EntityDeclarationReader::skipDeclaration()
{
    char q = 0;
    while (i < n) {
        if (q) {
            if (p[i] == q)
                q = 0;
        } else if (p[i] == '"' || p[i] == '\'') {
            q = p[i];
        } else if (p[i] == '>') {
            ++i;
            return;
        }
        ++i;
    }
}

void EntityDeclarationReader::readEntity()
{
    i += 8; // "<!ENTITY"
    skipSpace();
    if (i < n && p[i] == '%') {
        table->parameterEntities = true;
        skipDeclaration();
        return;
    }
    const QByteArray name = readEntityName();
    skipSpace();
    if (i < n && (p[i] == '"' || p[i] == '\''))
        readEntityValue(name);
    else if (!table->lengths.isDeclared(name))
        table->external.insert(name);
    skipDeclaration();
}

QByteArray EntityDeclarationReader::readEntityName()
{
    const int nameStart = i;
    while (i < n && !isXmlSpace(uchar(p[i])) && p[i] != '>' && p[i] != '"' && p[i] != '\'')
        ++i;
    QByteArray name = doctype.mid(nameStart, i - nameStart);
    if (countCharacters(name.constData(), name.size()) > table->nameLimit)
        table->longName = true;
    return name;
}

// The quoted literal of an internal entity.
void EntityDeclarationReader::readEntityValue(const QByteArray &name)
{
    const char q = p[i++];
    const int valueStart = i;
    while (i < n && p[i] != q)
        ++i;
    const QByteArray literal = doctype.mid(valueStart, i - valueStart);
    ++i; // the closing quote
    // The first declaration of a name is binding.
    if (!table->lengths.isDeclared(name) && !table->external.contains(name))
        table->lengths.declare(name, entityReplacement(literal, table));
}

void parseEntityDeclarations(const QByteArray &doctype, EntityTable *table)
{
    EntityDeclarationReader(doctype, table).read();
}

// Follows the markup of the UTF-8 text on its way to QXmlStreamReader.
class Prescanner
{
public:
    // Appends what QXmlStreamReader is to read for in to out. False when
    // the input goes beyond what the reader accepts (errorText, errorAt).
    bool scan(const QByteArray &in, QByteArray *out);

    Position map(qint64 atLine, qint64 atColumn) const;
    Position position() const { return {line, chars - lineStart}; }
    bool idle() const { return state == Misc && depth == 0; }
    // Inside a comment, processing instruction, CDATA section or document
    // type declaration.
    bool insideLongToken() const
    {
        return state == Comment || state == Instruction || state == CData || state == Doctype;
    }

    qint64 expansionLimit = 0;
    int attributeLimit = 0;
    int nameLimit = 0;
    bool holding = false; // from the end tag of the document element on
    int holdOffset = -1; // where holding began in the last output
    QString errorText;
    Position errorAt;
    QVector<RawText> rawTexts;
    EntityTable entities;

private:
    enum State {
        Misc,
        Content,
        MarkupStart,
        StartTag,
        EndTag,
        AttributeValue,
        Reference,
        Comment,
        Instruction,
        CData,
        Doctype
    };
    // What the scanner did with a byte: done with it, or to look at it
    // again in the state it has just entered; or the input is refused.
    enum class Step { Done, Again, Refused };
    // The same for a byte of a start tag followed in bulk.
    enum class TagByte { Taken, Left, Refused };

    // The bytes that need no look in the current state, from *at on.
    bool skipOrdinaryBytes(const uchar *data, int size, int *at);
    TagByte takeTagByte(uchar b);
    void passOrdinaryBytes(int from, int to, qint64 width);
    // One byte that needs a look, in the state the scanner is in.
    bool scanByte(uchar b, int at);
    Step scanInState(uchar b, int at);
    Step scanText(uchar b, int at);
    Step scanMarkupStart(uchar b, int at);
    void scanDeclarationStart();
    Step scanStartTag(uchar b);
    Step scanEndTag(uchar b);
    Step scanAttributeValue(uchar b, int at);
    Step scanReference(uchar b, int at);
    Step scanCaptured(uchar b, char closing);
    Step scanInstruction(uchar b);
    Step scanDoctype(uchar b, int at);
    Step scanDoctypeAfterLess(uchar b);
    Step scanDoctypeMarkup(uchar b, int at);

    void openStartTag();
    void openEndTag(int at);
    void openDoctype();
    void beginCapture(State kind);
    void keepCaptured(uchar b);
    void beginReference(State returnTo, int at);
    Step endReference(int at);
    Step endInstruction();
    Step endDoctype(uchar b, int at);

    void flushPass(int upTo);
    void rewriteAt(int at, uchar b);
    void passByte(uchar b);
    void rewrite(uchar b, QByteArray *out);
    void addCheckpoint();
    void endCapture(State kind);
    bool addExpansion();
    bool openAttributeValue(char quoteChar);
    bool nameTooLong(qint64 length, const char *what, const Position &at);
    State afterMarkup() const { return depth > 0 ? Content : Misc; }
    const bool *specialBytes() const;

    State state = Misc;
    State referenceReturn = Content;
    int depth = 0;
    char quote = 0;
    bool tagSlash = false;
    bool documentStart = true;
    bool declarationCandidate = false;
    QByteArray head;
    QByteArray capture;
    bool captureHasCR = false;
    int run = 0; // dashes, question mark or brackets before a closing '>'
    QByteArray referenceName;
    Position referenceAt;
    // The start tag being read: its position, name (while it is read),
    // attributes so far and the length of the name being read after it.
    Position markupAt;
    QByteArray tagName;
    bool readingTagName = false;
    int attributeCount = 0;
    qint64 nameRun = 0;
    qint64 expansion = 0;
    qint64 ordinal = 0;

    // Inside a DOCTYPE.
    char doctypeQuote = 0;
    bool doctypeSubset = false;
    int doctypeComment = 0; // 0 none, 1..3 "<!-" seen, 4 inside
    bool doctypeInstruction = false;
    int doctypeLess = 0;

    // The piece being scanned: its bytes, where they go, the start of those
    // not yet copied there; what the byte being looked at needs.
    const char *input = nullptr;
    QByteArray *output = nullptr;
    int passFrom = 0;
    bool byteRewritten = false;
    bool checkpointAfterByte = false;

    // Positions in the input and in the text fed to QXmlStreamReader.
    qint64 line = 1;
    qint64 chars = 0;
    qint64 lineStart = 0;
    bool lastCR = false;
    qint64 fedLine = 1;
    qint64 fedChars = 0;
    qint64 fedLineStart = 0;
    bool fedLastCR = false;
    bool contentCRPending = false;
    QVector<Checkpoint> checkpoints;
};

void Prescanner::passByte(uchar b)
{
    if (b == '\n') {
        if (!lastCR)
            ++line;
        if (!fedLastCR)
            ++fedLine;
        ++chars;
        ++fedChars;
        lineStart = chars;
        fedLineStart = fedChars;
        lastCR = fedLastCR = false;
    } else if (b == '\r') {
        ++line;
        ++fedLine;
        ++chars;
        ++fedChars;
        lineStart = chars;
        fedLineStart = fedChars;
        lastCR = fedLastCR = true;
    } else {
        lastCR = fedLastCR = false;
        if ((b & 0xC0) != 0x80) {
            const int n = b >= 0xF0 ? 2 : 1;
            chars += n;
            fedChars += n;
        }
    }
}

// Writes b as a character reference: the input moves on by one character
// (a line break for CR and LF), the fed text by the reference.
void Prescanner::rewrite(uchar b, QByteArray *out)
{
    const char *reference = b == '\r' ? "&#13;" : (b == '\n' ? "&#10;" : "&#9;");
    const int length = int(strlen(reference));
    out->append(reference, length);
    if (b == '\n') {
        if (!lastCR)
            ++line;
        lineStart = chars + 1;
        lastCR = false;
    } else if (b == '\r') {
        ++line;
        lineStart = chars + 1;
        lastCR = true;
    } else {
        lastCR = false;
    }
    ++chars;
    fedChars += length;
    fedLastCR = false;
}

void Prescanner::addCheckpoint()
{
    checkpoints.append({fedLine, fedChars - fedLineStart, line, chars - lineStart});
}

Position Prescanner::map(qint64 atLine, qint64 atColumn) const
{
    // The last checkpoint at or before the position.
    int low = 0;
    int high = checkpoints.size();
    while (low < high) {
        const int mid = (low + high) / 2;
        const Checkpoint &c = checkpoints.at(mid);
        if (c.fedLine < atLine || (c.fedLine == atLine && c.fedColumn <= atColumn))
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0)
        return {atLine, atColumn};
    const Checkpoint &c = checkpoints.at(low - 1);
    if (c.fedLine == atLine)
        return {c.line, c.column + (atColumn - c.fedColumn)};
    return {c.line + (atLine - c.fedLine), atColumn};
}

void Prescanner::endCapture(State kind)
{
    if (captureHasCR) {
        QByteArray body = capture;
        if (kind == Instruction) {
            // Target, blanks, data: setContent keeps the data.
            int i = 0;
            while (i < body.size() && !isXmlSpace(uchar(body.at(i))))
                ++i;
            while (i < body.size() && isXmlSpace(uchar(body.at(i))))
                ++i;
            body = body.mid(i);
        }
        rawTexts.append({ordinal, QString::fromUtf8(body)});
    }
    ++ordinal;
    capture.clear();
    captureHasCR = false;
}

// Adds what the reference just read expands to; false past the limit.
bool Prescanner::addExpansion()
{
    if (referenceName.startsWith('#') || CXmlEntityLengths::isPredefined(referenceName))
        return true;
    expansion += entities.lengths.expandedLength(referenceName);
    if (expansion <= expansionLimit)
        return true;
    errorText = tr("Entity references expand to more than %1 characters").arg(expansionLimit);
    errorAt = referenceAt;
    return false;
}

// Characters of the name that starts at `from` in text, after blanks.
qint64 leadingNameLength(const QByteArray &text, int from)
{
    int start = from;
    while (start < text.size() && isXmlSpace(uchar(text.at(start))))
        ++start;
    int end = start;
    while (end < text.size() && !isXmlSpace(uchar(text.at(end))) && text.at(end) != '['
        && text.at(end) != '>')
        ++end;
    return countCharacters(text.constData() + start, end - start);
}

bool Prescanner::nameTooLong(qint64 length, const char *what, const Position &at)
{
    if (length <= nameLimit)
        return false;
    errorText = tr("%1 longer than %2 characters").arg(tr(what)).arg(nameLimit);
    errorAt = at;
    return true;
}

// QXmlStreamReader checks the attributes of an element for repeated names
// at a cost that grows with the square of their number: the element is
// refused before it reaches the reader.
bool Prescanner::openAttributeValue(char quoteChar)
{
    quote = quoteChar;
    state = AttributeValue;
    tagSlash = false;
    nameRun = 0;
    if (++attributeCount <= attributeLimit)
        return true;
    errorText = tr("Element \"%1\" has more than %2 attributes")
                    .arg(QString::fromUtf8(tagName.left(200)))
                    .arg(attributeLimit);
    errorAt = markupAt;
    return false;
}

// Bytes that need a look in a state: the markup characters of the state
// and the line breaks. Everything else is skipped in bulk.
struct SpecialBytes
{
    bool misc[256] = {};
    bool content[256] = {};
    bool startTag[256] = {};
    bool endTag[256] = {};
    bool doubleQuoted[256] = {};
    bool singleQuoted[256] = {};
    bool comment[256] = {};
    bool instruction[256] = {};
    bool cdata[256] = {};

    SpecialBytes()
    {
        for (bool *table : {misc, content, startTag, endTag, doubleQuoted, singleQuoted, comment,
                 instruction, cdata}) {
            table[uchar('\r')] = true;
            table[uchar('\n')] = true;
        }
        misc[uchar('<')] = true;
        content[uchar('<')] = content[uchar('&')] = true;
        startTag[uchar('"')] = startTag[uchar('\'')] = startTag[uchar('>')] = true;
        startTag[uchar('/')] = true;
        // Blanks and '=' end a name (whose length is checked).
        startTag[uchar(' ')] = startTag[uchar('\t')] = startTag[uchar('=')] = true;
        endTag[uchar('>')] = true;
        for (bool *table : {doubleQuoted, singleQuoted})
            table[uchar('&')] = table[uchar('\t')] = true;
        doubleQuoted[uchar('"')] = true;
        singleQuoted[uchar('\'')] = true;
        comment[uchar('-')] = comment[uchar('>')] = true;
        instruction[uchar('?')] = instruction[uchar('>')] = true;
        cdata[uchar(']')] = cdata[uchar('>')] = true;
    }
};

const bool *Prescanner::specialBytes() const
{
    static const SpecialBytes tables;
    switch (state) {
    case Misc:
        return tables.misc;
    case Content:
        return tables.content;
    case StartTag:
        // The element's name is followed byte by byte.
        return readingTagName ? nullptr : tables.startTag;
    case EndTag:
        return tables.endTag;
    case AttributeValue:
        return quote == '"' ? tables.doubleQuoted : tables.singleQuoted;
    case Comment:
        return tables.comment;
    case Instruction:
        return tables.instruction;
    case CData:
        return tables.cdata;
    default:
        return nullptr;
    }
}

// Out of line: inlined into the reading of a device, its loop over the bytes
// is short of registers and takes more instructions per byte of markup.
Q_NEVER_INLINE bool Prescanner::scan(const QByteArray &in, QByteArray *out)
{
    const uchar *data = reinterpret_cast<const uchar *>(in.constData());
    const int size = in.size();
    out->reserve(out->size() + size + 64);
    input = in.constData();
    output = out;
    passFrom = 0;
    for (int i = 0; i < size; ++i) {
        if (contentCRPending) {
            contentCRPending = false;
            if (data[i] != '\n')
                addCheckpoint();
        }
        if (!skipOrdinaryBytes(data, size, &i))
            return false;
        if (i >= size)
            break;
        if (!scanByte(data[i], i))
            return false;
    }
    flushPass(size);
    return true;
}

// The characters (UTF-16 code units) of the bytes from `from` on up to the
// first byte special marks; returns where that byte stands (size if none).
int skipUnmarkedBytes(const bool *special, const uchar *data, int from, int size, qint64 *width)
{
    int j = from;
    while (j < size && !special[data[j]]) {
        const uchar c = data[j++];
        *width += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    }
    return j;
}

// Ordinary bytes of the state are only counted (and kept, inside a comment,
// instruction or CDATA section).
bool Prescanner::skipOrdinaryBytes(const uchar *data, int size, int *at)
{
    const bool *special = specialBytes();
    if (!special)
        return true;
    const int from = *at;
    int j = from;
    qint64 width = 0;
    for (;;) {
        const qint64 widthBefore = width;
        j = skipUnmarkedBytes(special, data, j, size, &width);
        if (state == StartTag || state == EndTag) {
            nameRun += width - widthBefore;
            if (nameTooLong(nameRun, state == StartTag ? attributeNameText : elementNameText,
                    {line, chars + width - nameRun - lineStart}))
                return false;
        }
        // The quotes of attribute values, the commonest markup of all, are
        // followed here without leaving the loop.
        if (j >= size || (state != StartTag && state != AttributeValue))
            break;
        const TagByte taken = takeTagByte(data[j]);
        if (taken == TagByte::Refused)
            return false;
        if (taken == TagByte::Left)
            break;
        ++j;
        ++width;
        special = specialBytes();
    }
    if (j > from) {
        passOrdinaryBytes(from, j, width);
        *at = j;
    }
    return true;
}

// A quote, blank or '=' in a start tag, or the closing quote of its value.
Prescanner::TagByte Prescanner::takeTagByte(uchar b)
{
    if (state == StartTag && (b == '"' || b == '\''))
        return openAttributeValue(char(b)) ? TagByte::Taken : TagByte::Refused;
    if (state == StartTag && (b == ' ' || b == '\t' || b == '=')) {
        nameRun = 0;
        return TagByte::Taken;
    }
    if (state == AttributeValue && b == uchar(quote)) {
        state = StartTag;
        return TagByte::Taken;
    }
    return TagByte::Left;
}

void Prescanner::passOrdinaryBytes(int from, int to, qint64 width)
{
    chars += width;
    fedChars += width;
    lastCR = fedLastCR = false;
    documentStart = false;
    if (state == Comment || state == Instruction || state == CData) {
        capture.append(input + from, to - from);
        run = 0;
    }
}

bool Prescanner::scanByte(uchar b, int at)
{
    byteRewritten = false;
    checkpointAfterByte = false;
    Step step = Step::Again;
    while (step == Step::Again)
        step = scanInState(b, at);
    if (step == Step::Refused)
        return false;
    documentStart = false;
    if (!byteRewritten)
        passByte(b);
    if (checkpointAfterByte)
        addCheckpoint();
    return true;
}

Prescanner::Step Prescanner::scanInState(uchar b, int at)
{
    switch (state) {
    case Misc:
    case Content:
        return scanText(b, at);
    case MarkupStart:
        return scanMarkupStart(b, at);
    case StartTag:
        return scanStartTag(b);
    case EndTag:
        return scanEndTag(b);
    case AttributeValue:
        return scanAttributeValue(b, at);
    case Reference:
        return scanReference(b, at);
    case Comment:
        return scanCaptured(b, '-');
    case Instruction:
        return scanInstruction(b);
    case CData:
        return scanCaptured(b, ']');
    case Doctype:
        return scanDoctype(b, at);
    }
    return Step::Done;
}

// Text of an element, or what stands between the top-level markup.
Prescanner::Step Prescanner::scanText(uchar b, int at)
{
    if (b == '<') {
        declarationCandidate = documentStart;
        head = "<";
        markupAt = position();
        state = MarkupStart;
    } else if (b == '&' && state == Content) {
        beginReference(Content, at);
    } else if (b == '\r' && state == Content) {
        rewriteAt(at, b);
        contentCRPending = true;
    }
    return Step::Done;
}

// After '<': which markup it opens.
Prescanner::Step Prescanner::scanMarkupStart(uchar b, int at)
{
    head.append(char(b));
    if (head == "</") {
        openEndTag(at);
    } else if (head == "<?") {
        beginCapture(Instruction);
    } else if (head.startsWith("<!")) {
        scanDeclarationStart();
    } else {
        openStartTag();
        return Step::Again;
    }
    return Step::Done;
}

// After "<!": a comment, a CDATA section, a document type declaration, or
// a prefix of one of them so far.
void Prescanner::scanDeclarationStart()
{
    if (head == "<!--") {
        beginCapture(Comment);
    } else if (head == "<![CDATA[") {
        beginCapture(CData);
    } else if (head == "<!D") {
        openDoctype();
    } else if (!QByteArray("<!--").startsWith(head) && !QByteArray("<![CDATA[").startsWith(head)) {
        // Not well-formed; QXmlStreamReader says so.
        state = StartTag;
        tagSlash = false;
        attributeCount = 0;
        nameRun = 0;
    }
}

Prescanner::Step Prescanner::scanStartTag(uchar b)
{
    if (readingTagName) {
        if (!isXmlSpace(b) && b != '/' && b != '>' && b != '"' && b != '\'' && b != '=') {
            tagName.append(char(b));
            nameRun += (b & 0xC0) != 0x80;
            return nameTooLong(nameRun, elementNameText, markupAt) ? Step::Refused : Step::Done;
        }
        readingTagName = false;
    }
    // In a well-formed tag only blanks stand between "/" and ">".
    if (b == '"' || b == '\'') {
        if (!openAttributeValue(char(b)))
            return Step::Refused;
    } else if (isXmlSpace(b) || b == '=') {
        nameRun = 0;
    } else if (b == '>') {
        if (!tagSlash)
            ++depth;
        state = afterMarkup();
    } else if (b == '/') {
        tagSlash = true;
    }
    return Step::Done;
}

Prescanner::Step Prescanner::scanEndTag(uchar b)
{
    if (b == '>') {
        if (depth > 0)
            --depth;
        state = afterMarkup();
    }
    return Step::Done;
}

Prescanner::Step Prescanner::scanAttributeValue(uchar b, int at)
{
    if (b == uchar(quote)) {
        state = StartTag;
        tagSlash = false;
    } else if (b == '&') {
        beginReference(AttributeValue, at);
    } else if (b == '\t' || b == '\n' || b == '\r') {
        rewriteAt(at, b);
        addCheckpoint();
    }
    return Step::Done;
}

// The reference is held back until its end: it may not reach
// QXmlStreamReader at all, or reach it in another form.
Prescanner::Step Prescanner::scanReference(uchar b, int at)
{
    if (b == ';')
        return endReference(at);
    if (isXmlSpace(b) || b == '<' || b == '&' || b == '"' || b == '\'' || b == '>') {
        output->append('&');
        output->append(referenceName);
        passFrom = at;
        state = referenceReturn;
        return Step::Again;
    }
    referenceName.append(char(b));
    passFrom = at + 1;
    nameRun += (b & 0xC0) != 0x80;
    return nameTooLong(nameRun, entityNameText, referenceAt) ? Step::Refused : Step::Done;
}

// A comment or CDATA section: it ends at '>' after two closing characters
// ("--" or "]]").
Prescanner::Step Prescanner::scanCaptured(uchar b, char closing)
{
    if (b == '>' && run >= 2) {
        capture.chop(2);
        endCapture(state);
        state = afterMarkup();
        return Step::Done;
    }
    run = b == uchar(closing) ? run + 1 : 0;
    keepCaptured(b);
    return Step::Done;
}

Prescanner::Step Prescanner::scanInstruction(uchar b)
{
    if (b == '>' && run == 1)
        return endInstruction();
    run = b == '?' ? 1 : 0;
    keepCaptured(b);
    return Step::Done;
}

// Inside a document type declaration: its quoted literals, comments and
// processing instructions are followed so that only its own '>' ends it.
Prescanner::Step Prescanner::scanDoctype(uchar b, int at)
{
    capture.append(char(b));
    if (doctypeQuote) {
        if (b == uchar(doctypeQuote))
            doctypeQuote = 0;
    } else if (doctypeComment == 4) {
        if (b == '>' && run >= 2)
            doctypeComment = 0;
        run = b == '-' ? run + 1 : 0;
    } else if (doctypeInstruction) {
        if (b == '>' && run == 1)
            doctypeInstruction = false;
        run = b == '?' ? 1 : 0;
    } else if (doctypeLess) {
        return scanDoctypeAfterLess(b);
    } else {
        return scanDoctypeMarkup(b, at);
    }
    return Step::Done;
}

// After '<' in a document type declaration: "<!--" opens a comment, "<?" an
// instruction.
Prescanner::Step Prescanner::scanDoctypeAfterLess(uchar b)
{
    if (doctypeLess == 1 && b == '?') {
        doctypeInstruction = true;
        run = 0;
        doctypeLess = 0;
    } else if ((doctypeLess == 1 && b == '!') || (doctypeLess >= 2 && b == '-')) {
        ++doctypeLess;
        if (doctypeLess == 4) {
            doctypeComment = 4;
            run = 0;
            doctypeLess = 0;
        }
    } else {
        doctypeLess = 0;
        if (b == '<' || b == '"' || b == '\'' || b == '[' || b == ']' || b == '>') {
            capture.chop(1);
            return Step::Again;
        }
    }
    return Step::Done;
}

Prescanner::Step Prescanner::scanDoctypeMarkup(uchar b, int at)
{
    if (b == '"' || b == '\'')
        doctypeQuote = char(b);
    else if (b == '[')
        doctypeSubset = true;
    else if (b == ']')
        doctypeSubset = false;
    else if (b == '<')
        doctypeLess = 1;
    else if (b == '>' && !doctypeSubset)
        return endDoctype(b, at);
    return Step::Done;
}

void Prescanner::openStartTag()
{
    state = StartTag;
    tagSlash = false;
    tagName.clear();
    readingTagName = true;
    attributeCount = 0;
    nameRun = 0;
}

// The end tag of the document element, and all that follows it, is held
// back (see holding).
void Prescanner::openEndTag(int at)
{
    state = EndTag;
    nameRun = 0;
    if (depth == 1 && !holding) {
        flushPass(at);
        holding = true;
        holdOffset = output->size();
    }
}

void Prescanner::openDoctype()
{
    state = Doctype;
    capture = head;
    doctypeQuote = 0;
    doctypeSubset = false;
    doctypeComment = 0;
    doctypeInstruction = false;
    doctypeLess = 0;
}

void Prescanner::beginCapture(State kind)
{
    state = kind;
    capture.clear();
    captureHasCR = false;
    run = 0;
}

void Prescanner::keepCaptured(uchar b)
{
    capture.append(char(b));
    captureHasCR |= b == '\r';
}

void Prescanner::beginReference(State returnTo, int at)
{
    referenceReturn = returnTo;
    referenceName.clear();
    nameRun = 0;
    referenceAt = position();
    state = Reference;
    flushPass(at);
    passFrom = at + 1;
}

// At the ';' of a reference: an external entity in text goes on as the
// processing instruction that stands for it, any other reference as it is.
Prescanner::Step Prescanner::endReference(int at)
{
    state = referenceReturn;
    if (!addExpansion())
        return Step::Refused;
    if (referenceReturn == Content && entities.external.contains(referenceName)) {
        output->append("<?");
        output->append(externalEntityTarget);
        output->append(' ');
        output->append(referenceName);
        output->append("?>");
        fedChars += qstrlen(externalEntityTarget) + 3;
        checkpointAfterByte = true;
    } else {
        output->append('&');
        output->append(referenceName);
        output->append(';');
    }
    passFrom = at + 1;
    return Step::Done;
}

bool isXmlDeclarationBody(const QByteArray &body)
{
    return body == "xml" || body.startsWith("xml ") || body.startsWith("xml\t")
        || body.startsWith("xml\r") || body.startsWith("xml\n");
}

// The XML declaration is no processing instruction of the tree.
Prescanner::Step Prescanner::endInstruction()
{
    capture.chop(1);
    if (nameTooLong(leadingNameLength(capture, 0), instructionTargetText, markupAt))
        return Step::Refused;
    if (declarationCandidate && isXmlDeclarationBody(capture)) {
        capture.clear();
        captureHasCR = false;
    } else {
        endCapture(Instruction);
    }
    state = afterMarkup();
    return Step::Done;
}

// The declaration is complete: its entities are read, and what cannot be
// read safely refuses the document.
Prescanner::Step Prescanner::endDoctype(uchar b, int at)
{
    // "<!DOCTYPE" and blanks before the name.
    if (nameTooLong(leadingNameLength(capture, 9), doctypeNameText, markupAt))
        return Step::Refused;
    entities.lengths.setLimit(expansionLimit);
    entities.nameLimit = nameLimit;
    parseEntityDeclarations(capture, &entities);
    capture.clear();
    state = Misc;
    if (entities.longName) {
        errorText = tr("An entity name in the document type declaration is "
                       "longer than %1 characters")
                        .arg(nameLimit);
        errorAt = markupAt;
        return Step::Refused;
    }
    if (entities.parameterEntities) {
        flushPass(at + 1);
        passByte(b);
        errorText = tr("Parameter entities are not supported");
        errorAt = position();
        return Step::Refused;
    }
    return Step::Done;
}

void Prescanner::flushPass(int upTo)
{
    if (upTo > passFrom)
        output->append(input + passFrom, upTo - passFrom);
    passFrom = upTo;
}

// The byte at `at` goes on as a character reference.
void Prescanner::rewriteAt(int at, uchar b)
{
    flushPass(at);
    rewrite(b, output);
    passFrom = at + 1;
    byteRewritten = true;
}

// ------------------------------------------------------------ building

// The names of elements and attributes repeat through a document; one
// shared copy of each saves an allocation per node.
class NameTable
{
public:
    const QString &intern(QStringView name)
    {
        auto it = names.constFind(name);
        if (it != names.constEnd())
            return *it;
        const QString copy = name.toString();
        return *names.insert(QStringView(copy), copy);
    }

private:
    QHash<QStringView, QString> names;
};

// Short attribute values ("0", "NORMAL", "[BOLD]") repeat as well; a small
// direct-mapped cache shares the most recent copy of each.
class ValueCache
{
public:
    ValueCache() : entries(entryCount) { }

    QString value(QStringView text)
    {
        if (text.size() > maxLength)
            return text.toString();
        QString &slot = entries[int(qHash(text) & (entryCount - 1))];
        if (slot != text)
            slot = text.toString();
        return slot;
    }

private:
    static const int entryCount = 4096;
    static const int maxLength = 24;
    QVector<QString> entries;
};

struct Binding
{
    QString prefix;
    QString uri;
};

struct PendingAttribute
{
    QString uri;
    QString name;
    QString value;
};

class TreeBuilder
{
public:
    TreeBuilder(
        QDomDocument *document, int depthLimit, QVector<std::pair<const void *, int>> *lines)
        : document(document), depthLimit(depthLimit), lines(lines)
    { }

    // Builds from the tokens available; false on a token that ends the
    // reading (errorText set, or QXmlStreamReader's own error).
    bool pump(QXmlStreamReader *reader, const Prescanner &scanner);

    bool rootClosed() const { return documentReady && hadRoot && depth == 0; }

    Declaration declaration;
    QString errorText;
    bool finished = false;
    bool namespaces = true;

private:
    void ensureDocument(const QString &doctypeName = QString(), const QString &publicId = QString(),
        const QString &systemId = QString());
    void startElement(QXmlStreamReader *reader, const Prescanner &scanner);
    void collectAttributes(const QXmlStreamAttributes &list);
    void bind(const QString &prefix, const QStringRef &value);
    void setAttributes(QDomElement *element) const;
    void startPlainElement(
        QXmlStreamReader *reader, const QXmlStreamAttributes &list, const Prescanner &scanner);
    void addCharacters(QXmlStreamReader *reader, const Prescanner &scanner);
    void addComment(QXmlStreamReader *reader, const Prescanner &scanner);
    void addInstruction(QXmlStreamReader *reader, const Prescanner &scanner);
    void addDocumentType(QXmlStreamReader *reader);
    void addEntityReference(const QString &name);
    void enter(const QDomElement &element, QXmlStreamReader *reader, const Prescanner &scanner);
    void endElement();
    void flushText();
    void append(const QDomNode &node);
    QString rawText(const QString &normalized, const Prescanner &scanner);
    QString lookupPrefix(const QString &prefix) const;
    QString xmlDeclarationData() const;

    QDomDocument *document;
    int depthLimit;
    QVector<std::pair<const void *, int>> *lines;
    bool documentReady = false;
    bool hadRoot = false;
    QVector<std::pair<int, std::pair<QString, QString>>> prolog; // kind, name, value
    QDomNode current;
    // The parents of current. An element joins its parent at its end tag:
    // until then it is the root of a tree of its own, where Qt's DOM finds
    // the owner document of a node at once instead of walking up through
    // every ancestor, which would make deep documents cost their depth for
    // every node.
    QVector<QDomNode> parents;
    int depth = 0;
    QString text;
    QVector<Binding> bindings;
    QVector<int> bindingMarks;
    QVector<PendingAttribute> attributes;
    NameTable names;
    ValueCache values;
    qint64 ordinal = 0;
    int rawNext = 0;
};

// A node's identity: the address of its shared implementation, readable
// through the protected member of QDomNode.
class NodeKey : public QDomNode
{
public:
    explicit NodeKey(const QDomNode &node) : QDomNode(node) { }
    const void *key() const { return impl; }
};

QString TreeBuilder::xmlDeclarationData() const
{
    // setContent keeps the declaration as a processing instruction whose
    // data its parser writes anew, with single quotes.
    QString data = QStringLiteral("version='") + declaration.version + QLatin1Char('\'');
    if (!declaration.encoding.isEmpty())
        data += QStringLiteral(" encoding='") + declaration.encoding + QLatin1Char('\'');
    if (declaration.standalone == QLatin1String("yes"))
        data += QStringLiteral(" standalone='yes'");
    else if (declaration.standalone == QLatin1String("no"))
        data += QStringLiteral(" standalone='no'");
    return data;
}

void TreeBuilder::ensureDocument(
    const QString &doctypeName, const QString &publicId, const QString &systemId)
{
    if (documentReady)
        return;
    documentReady = true;
    if (!doctypeName.isEmpty()) {
        QDomImplementation implementation;
        *document
            = QDomDocument(implementation.createDocumentType(doctypeName, publicId, systemId));
    } else {
        // A document with an unnamed type, as setContent leaves it (the
        // default constructor would give a null document).
        *document = QDomDocument(QString());
    }
    current = *document;
    if (declaration.present && !declaration.version.isEmpty())
        document->appendChild(
            document->createProcessingInstruction(QStringLiteral("xml"), xmlDeclarationData()));
    for (const auto &item : qAsConst(prolog)) {
        if (item.first == QXmlStreamReader::Comment)
            document->appendChild(document->createComment(item.second.second));
        else
            document->appendChild(
                document->createProcessingInstruction(item.second.first, item.second.second));
    }
    prolog.clear();
}

void TreeBuilder::append(const QDomNode &node)
{
    current.appendChild(node);
}

// Whitespace-only text is dropped, as setContent drops it; QChar::isSpace
// is its test (so a no-break space alone is dropped too).
void TreeBuilder::flushText()
{
    if (text.isEmpty())
        return;
    bool blank = true;
    for (const QChar c : qAsConst(text)) {
        if (!c.isSpace()) {
            blank = false;
            break;
        }
    }
    if (!blank && depth > 0)
        append(document->createTextNode(text));
    text.clear();
}

QString TreeBuilder::rawText(const QString &normalized, const Prescanner &scanner)
{
    const qint64 mine = ordinal++;
    while (rawNext < scanner.rawTexts.size() && scanner.rawTexts.at(rawNext).ordinal < mine)
        ++rawNext;
    if (rawNext >= scanner.rawTexts.size() || scanner.rawTexts.at(rawNext).ordinal != mine)
        return normalized;
    QString raw = scanner.rawTexts.at(rawNext++).text;
    QString check = raw;
    check.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    check.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return check == normalized ? raw : normalized;
}

QString TreeBuilder::lookupPrefix(const QString &prefix) const
{
    for (int i = bindings.size() - 1; i >= 0; --i) {
        if (bindings.at(i).prefix == prefix)
            return bindings.at(i).uri;
    }
    if (prefix == QLatin1String("xml"))
        return QStringLiteral("http://www.w3.org/XML/1998/namespace");
    return QString();
}

// Namespaces as setContent resolves them: declarations take effect in
// attribute order (a prefixed attribute before the declaration of its prefix
// has no namespace), the element's own name after all of its attributes;
// an undeclared prefix gives no namespace rather than an error; declarations
// are not attributes of the element.
void TreeBuilder::startElement(QXmlStreamReader *reader, const Prescanner &scanner)
{
    flushText();
    ensureDocument();
    hadRoot = true;
    ++depth;
    if (depth > depthLimit) {
        errorText = tr("The document is nested deeper than %1 levels").arg(depthLimit);
        return;
    }
    bindingMarks.append(bindings.size());
    attributes.clear();
    const QXmlStreamAttributes list = reader->attributes();
    if (!namespaces) {
        startPlainElement(reader, list, scanner);
        return;
    }
    collectAttributes(list);
    const QStringRef qualified = reader->qualifiedName();
    const QString &name = names.intern(qualified);
    QString uri;
    const int colon = qualified.indexOf(QLatin1Char(':'));
    if (colon > 0)
        uri = lookupPrefix(qualified.left(colon).toString());
    else if (!bindings.isEmpty())
        uri = lookupPrefix(QLatin1String(""));

    QDomElement element = document->createElementNS(uri, name);
    // Attributes go on before the element joins the tree: a node's owner
    // document is then found without a walk up its ancestors.
    setAttributes(&element);
    enter(element, reader, scanner);
}

// The namespace declarations of a start tag become bindings, its other
// attributes wait in attributes with their namespaces.
void TreeBuilder::collectAttributes(const QXmlStreamAttributes &list)
{
    for (const QXmlStreamAttribute &attribute : list) {
        const QStringRef qualified = attribute.qualifiedName();
        if (qualified.startsWith(QLatin1String("xmlns:"))) {
            bind(qualified.mid(6).toString(), attribute.value());
            continue;
        }
        if (qualified == QLatin1String("xmlns")) {
            bind(QLatin1String(""), attribute.value());
            continue;
        }
        // Defaults from an attribute-list declaration are not attributes of
        // the element for setContent.
        if (attribute.isDefault())
            continue;
        PendingAttribute pending;
        const int colon = qualified.indexOf(QLatin1Char(':'));
        if (colon > 0)
            pending.uri = lookupPrefix(qualified.left(colon).toString());
        pending.name = names.intern(qualified);
        pending.value = values.value(attribute.value());
        attributes.append(pending);
    }
}

// An empty namespace name is a namespace of its own, not none.
void TreeBuilder::bind(const QString &prefix, const QStringRef &value)
{
    QString uri = value.toString();
    if (uri.isNull())
        uri = QLatin1String("");
    bindings.append({prefix, uri});
}

// Without namespaces the plain form gives the same attributes (same names,
// values and places in the element's table) for a fraction of the cost:
// setAttributeNS scans all attributes for a namespace match and gives each an
// empty prefix of its own; only QDomAttr::localName() and prefix() tell them
// apart. With one namespaced attribute the element takes the namespace form
// throughout: its table is keyed by local names, so the plain form would take
// "p:x" and "x" for one.
void TreeBuilder::setAttributes(QDomElement *element) const
{
    const bool plain = std::none_of(
        attributes.cbegin(), attributes.cend(), [](const PendingAttribute &attribute) {
            return !attribute.uri.isNull() || attribute.name.contains(QLatin1Char(':'));
        });
    for (const PendingAttribute &attribute : attributes) {
        if (plain)
            element->setAttribute(attribute.name, attribute.value);
        else
            element->setAttributeNS(attribute.uri, attribute.name, attribute.value);
    }
}

// Without namespace processing, as setContent(device, false): names as
// they stand, "xmlns" attributes kept.
void TreeBuilder::startPlainElement(
    QXmlStreamReader *reader, const QXmlStreamAttributes &list, const Prescanner &scanner)
{
    QDomElement element = document->createElement(names.intern(reader->qualifiedName()));
    for (const QXmlStreamAttribute &attribute : list) {
        if (!attribute.isDefault())
            element.setAttribute(
                names.intern(attribute.qualifiedName()), values.value(attribute.value()));
    }
    enter(element, reader, scanner);
}

void TreeBuilder::enter(
    const QDomElement &element, QXmlStreamReader *reader, const Prescanner &scanner)
{
    parents.append(current);
    current = element;
    if (lines) {
        const Position at = scanner.map(reader->lineNumber(), reader->columnNumber());
        lines->append({NodeKey(element).key(), int(at.line)});
    }
}

void TreeBuilder::endElement()
{
    flushText();
    --depth;
    bindings.resize(bindingMarks.takeLast());
    const QDomNode element = current;
    current = parents.takeLast();
    current.appendChild(element);
}

bool TreeBuilder::pump(QXmlStreamReader *reader, const Prescanner &scanner)
{
    while (!reader->atEnd()) {
        switch (reader->readNext()) {
        case QXmlStreamReader::StartElement:
            startElement(reader, scanner);
            if (!errorText.isEmpty())
                return false;
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            addCharacters(reader, scanner);
            break;
        case QXmlStreamReader::Comment:
            addComment(reader, scanner);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            addInstruction(reader, scanner);
            break;
        case QXmlStreamReader::DTD:
            addDocumentType(reader);
            break;
        case QXmlStreamReader::EntityReference:
            // An entity without replacement text (external, or declared
            // outside the document): kept as a reference, never resolved.
            addEntityReference(reader->name().toString());
            break;
        case QXmlStreamReader::EndDocument:
            flushText();
            ensureDocument();
            finished = true;
            return true;
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return true;
}

void TreeBuilder::addCharacters(QXmlStreamReader *reader, const Prescanner &scanner)
{
    if (reader->isCDATA()) {
        flushText();
        const QString value = rawText(reader->text().toString(), scanner);
        if (depth > 0)
            append(document->createCDATASection(value));
    } else if (depth > 0) {
        text.append(reader->text());
    }
}

void TreeBuilder::addComment(QXmlStreamReader *reader, const Prescanner &scanner)
{
    flushText();
    const QString value = rawText(reader->text().toString(), scanner);
    if (documentReady)
        append(document->createComment(value));
    else
        prolog.append({int(QXmlStreamReader::Comment), {QString(), value}});
}

// The instruction the scanner puts in for a reference to an external
// entity becomes that reference again.
void TreeBuilder::addInstruction(QXmlStreamReader *reader, const Prescanner &scanner)
{
    if (reader->processingInstructionTarget() == QLatin1String(externalEntityTarget)) {
        addEntityReference(reader->processingInstructionData().toString());
        return;
    }
    flushText();
    const QString target = reader->processingInstructionTarget().toString();
    const QString value = rawText(reader->processingInstructionData().toString(), scanner);
    if (documentReady)
        append(document->createProcessingInstruction(target, value));
    else
        prolog.append({int(QXmlStreamReader::ProcessingInstruction), {target, value}});
}

void TreeBuilder::addDocumentType(QXmlStreamReader *reader)
{
    const QStringRef publicId = reader->dtdPublicId();
    const QStringRef systemId = reader->dtdSystemId();
    ensureDocument(reader->dtdName().toString(),
        publicId.isEmpty() ? QString() : publicId.toString(),
        systemId.isEmpty() ? QString() : systemId.toString());
}

void TreeBuilder::addEntityReference(const QString &name)
{
    flushText();
    if (depth > 0)
        append(document->createEntityReference(name));
}

// ------------------------------------------------------------ one reading

// The reader's limits and choices, for one reading.
struct ReadSettings
{
    int depthLimit;
    qint64 expansionLimit;
    qint64 inputSizeLimit;
    int attributeLimit;
    int nameLimit;
    bool namespaces;
};

// Why and where a reading failed. The size is no place in the document: no
// line, no column.
struct ReadFailure
{
    QString message;
    Position where;
};

QString decodingErrorText(const InputDecoder &decoder, const Position &where)
{
    if (decoder.unpairedSurrogate)
        return tr("Half of a UTF-16 surrogate pair without the other half is not valid in the "
                  "encoding %1")
            .arg(decoder.encodingName);
    if (decoder.invalidByte == 0)
        return where.line == 1 && where.column == 0
            ? tr("The document starts with byte 0x00 (NUL): it is not XML text, or it is "
                 "UTF-16 or UTF-32 text with neither a byte order mark nor \"<?xml\" "
                 "at its start")
            : tr("Byte 0x00 (NUL) cannot stand in an XML document");
    if (decoder.invalidByte >= 0)
        return tr("Byte 0x%1 is not valid in the encoding %2")
            .arg(QString::number(decoder.invalidByte, 16)
                     .toUpper()
                     .rightJustified(2, QLatin1Char('0')),
                decoder.encodingName);
    return tr("The text is not valid in the encoding %1").arg(decoder.encodingName);
}

// Reads one device piece by piece: the bytes are decoded (InputDecoder),
// scanned (Prescanner) and fed to QXmlStreamReader, whose tokens build the
// tree (TreeBuilder).
class DeviceReading
{
public:
    DeviceReading(QIODevice *device, const ReadSettings &settings, QDomDocument *document,
        QVector<std::pair<const void *, int>> *lines);

    // False with failure set.
    bool run(bool decodedText);

    ReadFailure failure;

private:
    enum class Piece { More, Complete, Failed };

    bool start(bool decodedText);
    void readMore();
    Piece readPiece();
    void dropInnerByteOrderMark(QByteArray *text);
    void passToReader(const QByteArray &fed, bool intact);
    Piece judgeEnd();
    Piece failed(const QString &message, const Position &where);
    Piece tooLarge(qint64 size);
    Piece readerFailed();

    QIODevice *device;
    qint64 inputSizeLimit;
    InputDecoder decoder;
    Prescanner scanner;
    TreeBuilder builder;
    QXmlStreamReader reader;
    QByteArray raw;
    bool finished = false;
    qint64 totalRead = 0;
    bool atStart = true;
    // Starved of data after the document element, QXmlStreamReader ends the
    // document there and reads nothing more: the end tag of the document
    // element and all that follows it are held back until the input is
    // complete.
    QByteArray heldBack;
    // QXmlStreamReader scans a comment, CDATA section, processing
    // instruction or document type declaration that is still incomplete
    // again from its start whenever data is added: fed piece by piece, a long
    // one would cost the square of its length. The text from a piece that
    // ends inside one waits here until the piece holding its end.
    QByteArray waiting;
};

DeviceReading::DeviceReading(QIODevice *device, const ReadSettings &settings,
    QDomDocument *document, QVector<std::pair<const void *, int>> *lines)
    : device(device)
    , inputSizeLimit(settings.inputSizeLimit)
    , builder(document, settings.depthLimit, lines)
{
    scanner.expansionLimit = settings.expansionLimit;
    scanner.attributeLimit = settings.attributeLimit;
    scanner.nameLimit = settings.nameLimit;
    builder.namespaces = settings.namespaces;
    reader.setNamespaceProcessing(false);
    // What the reader gets is UTF-8 whatever the document declares.
    reader.addData(QString());
}

bool DeviceReading::run(bool decodedText)
{
    if (!start(decodedText))
        return false;
    for (;;) {
        const Piece piece = readPiece();
        if (piece != Piece::More)
            return piece == Piece::Complete;
        readMore();
    }
}

// Enough of the start to see the byte order mark and the declaration.
bool DeviceReading::start(bool decodedText)
{
    if (inputSizeLimit > 0 && !device->isSequential()
        && device->size() - device->pos() > inputSizeLimit) {
        tooLarge(device->size() - device->pos());
        return false;
    }
    while (!finished && raw.size() < declarationScanLimit) {
        readMore();
        if (raw.contains("?>") || (raw.size() >= 6 && !raw.contains("<?xml")))
            break;
    }
    int bomLength = 0;
    if (decodedText)
        decoder.setupDecodedText(raw.left(declarationScanLimit), &builder.declaration);
    else if (!decoder.setup(raw, &builder.declaration, &bomLength, &failure.message))
        return false;
    raw.remove(0, bomLength);
    return true;
}

void DeviceReading::readMore()
{
    const QByteArray bytes = device->read(readChunkSize);
    if (bytes.isEmpty() && (device->atEnd() || !device->waitForReadyRead(30000)))
        finished = true;
    raw.append(bytes);
    totalRead += bytes.size();
}

DeviceReading::Piece DeviceReading::readPiece()
{
    QByteArray text;
    const bool decoded = decoder.decode(&raw, finished, &text);
    dropInnerByteOrderMark(&text);
    QByteArray fed;
    const bool scanned = scanner.scan(text, &fed);
    passToReader(fed, decoded && scanned);
    if (!builder.pump(&reader, scanner)
        && (!builder.errorText.isEmpty()
            || reader.error() != QXmlStreamReader::PrematureEndOfDocumentError))
        return readerFailed();
    if (!scanned)
        return failed(scanner.errorText, scanner.errorAt);
    if (!decoded) {
        const Position where = scanner.position();
        return failed(decodingErrorText(decoder, where), where);
    }
    return judgeEnd();
}

// A byte order mark inside the encoded text (one after the mark of UTF-16,
// say) is dropped as QXmlStreamReader would drop it.
void DeviceReading::dropInnerByteOrderMark(QByteArray *text)
{
    if (!atStart || text->isEmpty())
        return;
    if (text->startsWith("\xEF\xBB\xBF"))
        text->remove(0, 3);
    atStart = false;
}

// intact: the piece was decoded and scanned to its end.
void DeviceReading::passToReader(const QByteArray &fed, bool intact)
{
    if (scanner.holdOffset >= 0) {
        waiting += fed.left(scanner.holdOffset);
        heldBack += fed.mid(scanner.holdOffset);
        scanner.holdOffset = -1;
    } else if (scanner.holding) {
        heldBack += fed;
    } else {
        waiting += fed;
    }
    if (!waiting.isEmpty() && (finished || !intact || !scanner.insideLongToken())) {
        reader.addData(waiting);
        waiting.clear();
    }
    if (finished && intact && !heldBack.isEmpty()) {
        reader.addData(heldBack);
        heldBack.clear();
    }
}

// After a piece read without fault: done, more to read, or the end came
// too early.
DeviceReading::Piece DeviceReading::judgeEnd()
{
    if (builder.finished && finished)
        return Piece::Complete;
    if (inputSizeLimit > 0 && totalRead > inputSizeLimit)
        return tooLarge(totalRead);
    if (!finished)
        return Piece::More;
    // Fed piece by piece, QXmlStreamReader cannot know that nothing follows
    // the document element: it waits for more. The document is complete
    // when its element is closed and no markup is open.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && builder.rootClosed()
        && scanner.idle())
        return Piece::Complete;
    return failed(
        tr("The document ends too early"), scanner.map(reader.lineNumber(), reader.columnNumber()));
}

DeviceReading::Piece DeviceReading::failed(const QString &message, const Position &where)
{
    failure = {message, where};
    return Piece::Failed;
}

DeviceReading::Piece DeviceReading::tooLarge(qint64 size)
{
    return failed(
        tr("The input %1").arg(CXmlLimits::sizeLimitReason(size, inputSizeLimit)), {-1, -1});
}

DeviceReading::Piece DeviceReading::readerFailed()
{
    const QString message = builder.errorText.isEmpty() ? reader.errorString() : builder.errorText;
    return failed(message, scanner.map(reader.lineNumber(), reader.columnNumber()));
}

} // namespace

// ------------------------------------------------------------ the reader

CModusDomReader::CModusDomReader() = default;

CModusDomReader::~CModusDomReader()
{
    clear();
}

void CModusDomReader::setMaximumDepth(int levels)
{
    depthLimit = qMax(1, levels);
}

int CModusDomReader::maximumDepth() const
{
    return depthLimit;
}

void CModusDomReader::setEntityExpansionLimit(qint64 characters)
{
    expansionLimit = qMax<qint64>(0, characters);
}

qint64 CModusDomReader::entityExpansionLimit() const
{
    return expansionLimit;
}

void CModusDomReader::setRecordLineNumbers(bool record)
{
    recordLines = record;
}

bool CModusDomReader::recordsLineNumbers() const
{
    return recordLines;
}

int CModusDomReader::lineNumber(const QDomNode &node) const
{
    if (node.isNull() || lines.isEmpty())
        return -1;
    if (!linesSorted) {
        std::sort(lines.begin(), lines.end());
        linesSorted = true;
    }
    const std::pair<const void *, int> key(NodeKey(node).key(), -1);
    const auto *const found = std::lower_bound(lines.cbegin(), lines.cend(), key);
    return found != lines.cend() && found->first == key.first ? found->second : -1;
}

const void *CModusDomReader::nodeKey(const QDomNode &node)
{
    return NodeKey(node).key();
}

void CModusDomReader::clear()
{
    lines.clear();
    lines.squeeze();
    linesSorted = true;
}

void CModusDomReader::setMaximumInputSize(qint64 bytes)
{
    inputSizeLimit = bytes;
}

qint64 CModusDomReader::maximumInputSize() const
{
    return inputSizeLimit;
}

void CModusDomReader::setMaximumAttributes(int attributes)
{
    attributeLimit = qMax(1, attributes);
}

int CModusDomReader::maximumAttributes() const
{
    return attributeLimit;
}

void CModusDomReader::setMaximumNameLength(int characters)
{
    nameLimit = qBound(1, characters, CXmlLimits::maxNameLength);
}

int CModusDomReader::maximumNameLength() const
{
    return nameLimit;
}

void CModusDomReader::setNamespaceProcessing(bool process)
{
    namespaces = process;
}

bool CModusDomReader::namespaceProcessing() const
{
    return namespaces;
}

bool CModusDomReader::read(
    QIODevice *device, QDomDocument *document, QString *errorText, int *line, int *column)
{
    return readDevice(device, false, document, errorText, line, column);
}

bool CModusDomReader::read(
    const QByteArray &bytes, QDomDocument *document, QString *errorText, int *line, int *column)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readDevice(&buffer, false, document, errorText, line, column);
}

bool CModusDomReader::readText(
    const QString &text, QDomDocument *document, QString *errorText, int *line, int *column)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readDevice(&buffer, true, document, errorText, line, column);
}

bool CModusDomReader::readDevice(QIODevice *device, bool decodedText, QDomDocument *document,
    QString *errorText, int *line, int *column)
{
    clear();
    *document = QDomDocument();
    ReadFailure failure;
    bool succeeded = false;
    if (!device || !device->isReadable()) {
        failure.message = tr("The device cannot be read");
    } else {
        // setContent reads the bytes as they are, also from a device opened
        // in text mode (where Qt would drop carriage returns); so does the
        // reader.
        const bool textMode = device->isTextModeEnabled();
        device->setTextModeEnabled(false);
        DeviceReading reading(device,
            {depthLimit, expansionLimit, inputSizeLimit, attributeLimit, nameLimit, namespaces},
            document, recordLines ? &lines : nullptr);
        succeeded = reading.run(decodedText);
        failure = reading.failure;
        device->setTextModeEnabled(textMode);
    }
    if (!succeeded) {
        *document = QDomDocument();
        lines.clear();
        if (errorText)
            *errorText = failure.message;
        if (line)
            *line = int(failure.where.line);
        if (column)
            *column = int(failure.where.column);
        return false;
    }
    linesSorted = lines.size() < 2;
    return true;
}
