#include "CXmlReader.h"
#include "CXmlEntityLengths.h"

#include "CXmlDocument.h"
#include "CXmlLimits.h"
#include "CXmlTreeBuilder.h"
#include "CXmlUtf8.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>
#include <QVarLengthArray>
#include <QtAlgorithms>

// The library is built with DTD support; expat.h declares the setting of
// its amplification guard only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

// How the reader works. The whole input is taken (a file opened only for
// reading is mapped, MappedFile, other devices are read), its encoding found
// (byte order mark, declaration, the first bytes of BOM-less UTF-16) and
// turned into UTF-8, checked on the way (Utf8Input); UTF-8 input stays where
// it is, in the mapping of a file. Expat still copies what it parses into a
// buffer of its own (it keeps context bytes), so the input goes to it in as
// few pieces as can be: each piece but the last costs it a pass to count
// lines. Expat parses that UTF-8 in one
// pass (ExpatSession) and its events build the tree through CXmlTreeBuilder.
// Positions are counted in the UTF-8 text (PositionCounter): expat gives the
// byte offset and length of every event, so the end of a start tag, the
// place of an error and the raw text of a token are all found from the
// text itself, in characters as QXmlStreamReader counts them.
//
// Expat normalises what QDomDocument::setContent() keeps: a carriage return
// in text and tabs and line breaks in attribute values. Both are taken back
// from the raw bytes of the token. Expat expands internal entities itself;
// while it does, every event has the offset of the reference that started
// the expansion, which is how the characters they expand to are summed.

namespace {

const int readChunkSize = 1 << 18;
const int declarationScanLimit = 4096;
// Expat takes an int length: larger input goes in pieces. Each piece but
// the last costs expat a pass over it (it counts lines for its position):
// there are as few as can be.
const qint64 parseChunkLimit = qint64(1) << 30;
// Once the first this many bytes of a larger input are in the tree, the
// tree's arrays are made large enough for all of it (in proportion), so
// that they are not grown (and copied) again and again.
const qint64 sampleSize = qint64(1) << 19;
const qint64 reserveFromSize = qint64(2) << 20;

const char elementNameText[] = QT_TRANSLATE_NOOP("CXmlReader", "An element name");
const char attributeNameText[] = QT_TRANSLATE_NOOP("CXmlReader", "An attribute name");
const char entityNameText[] = QT_TRANSLATE_NOOP("CXmlReader", "An entity name");
const char instructionTargetText[]
    = QT_TRANSLATE_NOOP("CXmlReader", "A processing instruction target");
const char doctypeNameText[] = QT_TRANSLATE_NOOP("CXmlReader", "A document type name");

QString tr(const char *text)
{
    return QCoreApplication::translate("CXmlReader", text);
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether text expat reports is nothing but spaces, tabs and line feeds;
// runs of spaces eight at a time.
bool isBlank(const char *text, int length)
{
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word = 0;
        memcpy(&word, text + i, 8);
        if (word != 0x2020202020202020ULL)
            break;
    }
    for (; i < length; ++i) {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n')
            return false;
    }
    return true;
}

struct Position
{
    qint64 line = 1;
    qint64 column = 0;
};

struct Failure
{
    QString text;
    Position at;
};

// ------------------------------------------------------------- positions

// Line (from 1) and column (from 0, in UTF-16 code units) of byte offsets in
// UTF-8 text; CR, LF and CR LF each end a line. Offsets asked in increasing
// order cost one pass over the text in all.
class PositionCounter
{
public:
    explicit PositionCounter(const QByteArray &utf8) : text(utf8) { }

    Position at(qint64 byteOffset)
    {
        if (byteOffset < offset) {
            offset = 0;
            line = 1;
            column = 0;
            lastCR = false;
        }
        const qint64 end = qMin(byteOffset, qint64(text.size()));
        const char *data = text.constData();
        while (offset < end) {
            if (end - offset >= 8) {
                const int columns = wordColumns(data + offset);
                if (columns >= 0) {
                    column += columns;
                    offset += 8;
                    lastCR = false;
                    continue;
                }
            }
            step(uchar(data[offset++]));
        }
        return {line, column};
    }

private:
    // The columns of eight bytes without a line break (nor any other byte
    // below 0x0E): one for each byte that starts a character, two for one
    // that starts a character beyond U+FFFF; -1 for other bytes.
    static int wordColumns(const char *at)
    {
        quint64 word = 0;
        memcpy(&word, at, 8);
        const quint64 high = 0x8080808080808080ULL;
        if ((word - 0x0E0E0E0E0E0E0E0EULL) & ~word & high)
            return -1;
        if (!(word & high))
            return 8;
        const quint64 continuations = word & ~(word << 1) & high;
        const quint64 longLeads = word & (word << 1) & (word << 2) & (word << 3) & high;
        return 8 - bytesMarked(continuations) + bytesMarked(longLeads);
    }

    // How many bytes of mask have their high bit set (no other bit is).
    static int bytesMarked(quint64 mask)
    {
        return int(((mask >> 7) * 0x0101010101010101ULL) >> 56);
    }

    void step(uchar c)
    {
        if (c == '\n') {
            if (!lastCR)
                ++line;
            column = 0;
            lastCR = false;
        } else if (c == '\r') {
            ++line;
            column = 0;
            lastCR = true;
        } else {
            lastCR = false;
            if ((c & 0xC0) != 0x80)
                column += c >= 0xF0 ? 2 : 1;
        }
    }

    const QByteArray &text;
    qint64 offset = 0;
    qint64 line = 1;
    qint64 column = 0;
    bool lastCR = false;
};

// --------------------------------------------------------------- reading

Failure inputTooLarge(qint64 size, qint64 limit)
{
    return {tr("The input %1").arg(CXmlLimits::sizeLimitReason(size, limit)), {-1, -1}};
}

// What is left of a device of known size, refused when it is over the size
// limit (0 or less: none) before any of it is read.
bool sizeFits(QIODevice *device, qint64 limit, Failure *failure)
{
    const qint64 left = device->size() - device->pos();
    if (limit <= 0 || device->isSequential() || left <= limit)
        return true;
    *failure = inputTooLarge(left, limit);
    return false;
}

// The whole device, under the size limit.
bool readAllBytes(QIODevice *device, qint64 limit, QByteArray *bytes, Failure *failure)
{
    if (!sizeFits(device, limit, failure))
        return false;
    for (;;) {
        const QByteArray piece = device->read(readChunkSize);
        if (piece.isEmpty() && (device->atEnd() || !device->waitForReadyRead(30000)))
            return true;
        bytes->append(piece);
        if (limit > 0 && bytes->size() > limit) {
            *failure = inputTooLarge(bytes->size(), limit);
            return false;
        }
    }
}

// The rest of a file opened only for reading, mapped into memory rather
// than copied: the parse reads the page cache itself. Unmapped (and the
// file left at its end, as reading it would) when done.
class MappedFile
{
public:
    explicit MappedFile(QIODevice *device) : file(qobject_cast<QFile *>(device))
    {
        if (!file || file->isSequential() || (file->openMode() & QIODevice::WriteOnly))
            return;
        const qint64 from = file->pos();
        const qint64 size = file->size() - from;
        if (size <= 0 || size > std::numeric_limits<int>::max())
            return;
        data = file->map(from, size);
        if (data)
            bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    }
    ~MappedFile()
    {
        if (!data)
            return;
        bytes.clear();
        file->unmap(data);
        file->seek(file->size());
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool isMapped() const { return data != nullptr; }
    // The mapped bytes; they lend the mapping's memory.
    const QByteArray &text() const { return bytes; }

private:
    QFile *file;
    uchar *data = nullptr;
    QByteArray bytes;
};

// The count bytes of bytes from first on. The part of lent bytes (those of
// a mapping) lends the same memory, so no part of a mapped file is ever
// copied.
QByteArray partOf(QByteArray bytes, int first, int count, bool lent)
{
    if (first == 0 && count == bytes.size())
        return bytes;
    if (lent)
        return QByteArray::fromRawData(bytes.constData() + first, count);
    bytes.truncate(first + count);
    bytes.remove(0, first);
    return bytes;
}

// --------------------------------------------------------------- encoding

enum Family { FamilyNone, FamilyUtf8, FamilyUtf16, FamilyUtf32 };

Family familyOfMib(int mib)
{
    if (mib == 106)
        return FamilyUtf8;
    if (mib == 1013 || mib == 1014 || mib == 1015)
        return FamilyUtf16;
    if (mib == 1017 || mib == 1018 || mib == 1019)
        return FamilyUtf32;
    return FamilyNone;
}

// What the first bytes tell: a byte order mark (its family and length) or
// the pattern of "<" in UTF-16 or UTF-32 without one.
struct EncodingStart
{
    int mib = 106;
    Family family = FamilyNone;
    int markLength = 0;
};

EncodingStart encodingStart(const QByteArray &head)
{
    // The first bytes against a pattern; -1 in it matches any byte but 0.
    const auto starts = [&head](std::initializer_list<int> pattern) {
        int i = 0;
        for (const int expected : pattern) {
            if (i >= head.size())
                return false;
            const int actual = uchar(head.at(i++));
            if (expected < 0 ? actual == 0 : actual != expected)
                return false;
        }
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF}))
        return {106, FamilyUtf8, 3};
    if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return {1018, FamilyUtf32, 4};
    if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return {1019, FamilyUtf32, 4};
    if (starts({0xFE, 0xFF}))
        return {1013, FamilyUtf16, 2};
    if (starts({0xFF, 0xFE}))
        return {1014, FamilyUtf16, 2};
    if (starts({'<', 0x00, 0x00, 0x00}))
        return {1019, FamilyNone, 0};
    if (starts({0x00, 0x00, 0x00, '<'}))
        return {1018, FamilyNone, 0};
    // "<?" or "<" and a name.
    if (starts({'<', 0x00, -1, 0x00}))
        return {1014, FamilyNone, 0};
    if (starts({0x00, '<', 0x00}) && (head.size() < 4 || head.at(3) != 0))
        return {1013, FamilyNone, 0};
    return {};
}

// The encoding pseudo-attribute of an XML declaration at the start of text;
// a null string without one.
QString declaredEncoding(const QString &text)
{
    static const QRegularExpression declaration(QStringLiteral(
        "^<\\?xml[ \\t\\r\\n][^>]*?encoding[ \\t\\r\\n]*=[ \\t\\r\\n]*(\"([^\"]*)\"|'([^']*)')"));
    const int end = text.indexOf(QLatin1String("?>"));
    if (!text.startsWith(QLatin1String("<?xml")) || end < 0)
        return QString();
    const QRegularExpressionMatch match = declaration.match(text.left(end));
    if (!match.hasMatch())
        return QString();
    return match.capturedStart(2) >= 0 ? match.captured(2) : match.captured(3);
}

// The codec the bytes are to be decoded with; null with errorText when the
// encoding is unknown or contradicts the start of the input.
QTextCodec *inputCodec(const QByteArray &bytes, int *markLength, QString *errorText)
{
    const EncodingStart start = encodingStart(bytes);
    *markLength = start.markLength;
    QTextCodec *codec = QTextCodec::codecForMib(start.mib);
    const QByteArray head = bytes.mid(start.markLength, declarationScanLimit);
    const QString encoding
        = declaredEncoding(start.mib == 106 ? QString::fromLatin1(head) : codec->toUnicode(head));
    if (encoding.isEmpty())
        return codec;
    QTextCodec *declared = QTextCodec::codecForName(encoding.toLatin1());
    if (!declared) {
        *errorText = tr("The encoding %1 is not supported").arg(encoding);
        return nullptr;
    }
    const Family declaredFamily = familyOfMib(declared->mibEnum());
    if (start.family != FamilyNone && declaredFamily != start.family) {
        *errorText = tr("The byte order mark contradicts the declared encoding %1").arg(encoding);
        return nullptr;
    }
    const Family startFamily = familyOfMib(start.mib);
    if (startFamily != FamilyUtf8 && declaredFamily != startFamily) {
        *errorText = tr("The document is not encoded in the declared encoding %1").arg(encoding);
        return nullptr;
    }
    // UTF-16 and UTF-32 keep the byte order found at the start.
    return declaredFamily == FamilyNone || declaredFamily == FamilyUtf8 ? declared : codec;
}

// --------------------------------------------------------------- decoding

// Length of the valid UTF-8 sequence at p (n bytes available); 0 for an
// invalid one, also one cut short by the end.
int utf8SequenceLength(const uchar *p, qint64 n)
{
    const uchar c = p[0];
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : low;
        high = c == 0xED ? 0x9F : high;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : low;
        high = c == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    if (p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

// Offset of the first byte of UTF-8 text that is not part of a valid
// sequence, or is NUL; the size when there is none.
qint64 firstInvalidUtf8(const QByteArray &text)
{
    const uchar *data = reinterpret_cast<const uchar *>(text.constData());
    const qint64 size = text.size();
    qint64 i = 0;
    const quint64 ones = 0x0101010101010101ULL;
    const quint64 high = 0x8080808080808080ULL;
    while (i < size) {
        // Plain ASCII without NUL eight bytes at a time, up to the first
        // byte that is not.
        if (i + 8 <= size) {
            quint64 word = 0;
            memcpy(&word, data + i, 8);
            const quint64 stops = (word | ((word - ones) & ~word)) & high;
            if (!stops) {
                i += 8;
                continue;
            }
            i += qCountTrailingZeroBits(stops) / 8;
        }
        if (data[i] > 0 && data[i] < 0x80) {
            ++i;
            continue;
        }
        // The two-byte sequences of Cyrillic and Latin text, at once.
        if (data[i] >= 0xC2 && data[i] <= 0xDF && i + 1 < size && (data[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        const int length = data[i] ? utf8SequenceLength(data + i, size - i) : 0;
        if (length == 0)
            return i;
        i += length;
    }
    return size;
}

// The input as checked UTF-8. When the input holds something its encoding
// does not allow, text ends before it and the reason is kept.
struct Utf8Input
{
    enum Fault { NoFault, InvalidByte, InvalidText, NulByte, UnpairedSurrogate };

    QByteArray text;
    Fault fault = NoFault;
    int byte = 0; // the invalid byte, for InvalidByte
    QString encoding;

    QString faultText(const Position &at) const;
};

QString Utf8Input::faultText(const Position &at) const
{
    switch (fault) {
    case UnpairedSurrogate:
        return tr("Half of a UTF-16 surrogate pair without the other half is not valid in the "
                  "encoding %1")
            .arg(encoding);
    case NulByte:
        return at.line == 1 && at.column == 0
            ? tr("The document starts with byte 0x00 (NUL): it is not XML text, or it is UTF-16 or "
                 "UTF-32 text with neither a byte order mark nor \"<?xml\" at its start")
            : tr("Byte 0x00 (NUL) cannot stand in an XML document");
    case InvalidByte:
        return tr("Byte 0x%1 is not valid in the encoding %2")
            .arg(QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0')), encoding);
    default:
        return tr("The text is not valid in the encoding %1").arg(encoding);
    }
}

void decodeUtf8(QByteArray bytes, int markLength, bool lent, Utf8Input *input)
{
    const QByteArray after
        = QByteArray::fromRawData(bytes.constData() + markLength, bytes.size() - markLength);
    const int validLength = int(firstInvalidUtf8(after));
    if (validLength < after.size()) {
        input->byte = uchar(after.at(validLength));
        input->fault = input->byte == 0 ? Utf8Input::NulByte : Utf8Input::InvalidByte;
    }
    input->text = partOf(std::move(bytes), markLength, validLength, lent);
}

// A code page whose every byte decodes to one character on its own: the
// UTF-8 of each byte, empty where the code page leaves the byte undefined
// (Qt gives U+FFFD, the substitute control U+001A, or, in the Windows code
// pages, the C1 control of the same number, such as 0x98 in Windows-1251).
bool singleByteTable(QTextCodec *codec, QByteArray table[256])
{
    const bool windows = codec->name().toLower().startsWith("windows-");
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QString decoded = codec->toUnicode(&c, 1);
        if (decoded.size() != 1)
            return false;
        const ushort u = decoded.at(0).unicode();
        const bool undefined = u == 0xFFFD || (u == 0x1A && b != 0x1A) || b == 0
            || (windows && b >= 0x80 && u >= 0x80 && u <= 0x9F);
        table[b] = undefined ? QByteArray() : decoded.toUtf8();
    }
    return true;
}

void decodeSingleByte(const QByteArray &bytes, const QByteArray table[256], Utf8Input *input)
{
    input->text.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const QByteArray &utf8 = table[uchar(c)];
        if (utf8.isEmpty()) {
            input->byte = uchar(c);
            input->fault = input->byte == 0 ? Utf8Input::NulByte : Utf8Input::InvalidByte;
            return;
        }
        if (utf8.size() == 1)
            input->text.append(utf8.at(0));
        else
            input->text.append(utf8);
    }
}

// Index of the first UTF-16 code unit that is half of a surrogate pair
// without its other half; -1 if none.
int unpairedSurrogateAt(const QString &text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isLowSurrogate() || i + 1 == size || !text.at(i + 1).isLowSurrogate())
            return i;
        ++i;
    }
    return -1;
}

// Other encodings go through Qt's decoder; a U+FFFD in its output marks an
// invalid sequence (no such character comes from a multi-byte code page
// other than GB18030, nor from a valid UTF-16 or UTF-32 sequence that Qt
// reports as a failure).
void decodeMultiByte(const QByteArray &bytes, QTextCodec *codec, Utf8Input *input)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    const bool failed = state.invalidChars > 0 || state.remainingChars > 0;
    const bool unicodeFamily = familyOfMib(codec->mibEnum()) != FamilyNone;
    int bad = !unicodeFamily || failed ? text.indexOf(QChar(0xFFFD)) : -1;
    if (bad < 0 && unicodeFamily && failed)
        bad = text.size();
    if (bad < 0)
        bad = text.indexOf(QChar(0));
    const int lone = unpairedSurrogateAt(text);
    if (lone >= 0 && (bad < 0 || lone < bad)) {
        bad = lone;
        input->fault = Utf8Input::UnpairedSurrogate;
    } else if (bad >= 0) {
        input->fault = Utf8Input::InvalidText;
    }
    if (bad >= 0)
        text.truncate(bad);
    input->text = text.toUtf8();
}

// The input decoded and checked; false with failure when its encoding is
// unknown or contradicts itself. UTF-8 input is kept as it is, lent bytes
// (a mapped file) without a copy.
bool decodeInput(QByteArray bytes, bool lent, Utf8Input *input, Failure *failure)
{
    int markLength = 0;
    QTextCodec *codec = inputCodec(bytes, &markLength, &failure->text);
    if (!codec)
        return false;
    input->encoding = QString::fromLatin1(codec->name());
    QByteArray table[256];
    const bool utf8 = codec->mibEnum() == 106;
    if (utf8) {
        decodeUtf8(std::move(bytes), markLength, lent, input);
    } else {
        const QByteArray after
            = QByteArray::fromRawData(bytes.constData() + markLength, bytes.size() - markLength);
        if (singleByteTable(codec, table))
            decodeSingleByte(after, table, input);
        else
            decodeMultiByte(after, codec, input);
    }
    // A byte order mark inside the encoded text (one after the mark of
    // UTF-16, say) is dropped as QXmlStreamReader would drop it.
    if (input->text.startsWith("\xEF\xBB\xBF"))
        input->text = partOf(std::move(input->text), 3, input->text.size() - 3, lent && utf8);
    return true;
}

// ------------------------------------------------------------ the session

struct Limits
{
    int depth;
    qint64 expansion;
    int attributes;
    int nameLength;
};

// Where an attribute value stands in the raw text of a start tag.
struct RawSpan
{
    qint64 begin;
    qint64 end;
};

// What the reader decided about a name once: its index among the
// document's names (of the part after a prefix), or that the attribute is
// left out (a namespace declaration).
struct KnownName
{
    const char *key = nullptr; // expat's pointer, for attribute names
    quint32 hash = 0;
    QByteArray bytes; // the name as expat gave it
    int index = -1;
    bool filled = false;
};

enum : int { LeftOut = -1, Refused = -2 };

// Names met before, found by a hash: of the bytes for element names, of
// expat's pointer for attribute names (expat hands an attribute name as a
// pointer into its table of attribute ids, the same for every occurrence in
// one parse). Every hit is checked against the bytes, so an answer never
// rests on the pointer alone.
class KnownNames
{
public:
    KnownNames() : entries(64) { }

    KnownName *findBytes(quint32 hash, const char *name, int length)
    {
        for (size_t at = hash & mask();; at = (at + 1) & mask()) {
            KnownName &slot = entries[at];
            if (!slot.filled || (slot.hash == hash && sameBytes(slot, name, length)))
                return &slot;
        }
    }

    KnownName *findKey(const char *key)
    {
        for (size_t at = keyHash(key) & mask();; at = (at + 1) & mask()) {
            KnownName &slot = entries[at];
            if (!slot.filled || slot.key == key)
                return &slot;
        }
    }

    // Fills an empty slot of findBytes or findKey.
    void fill(KnownName *slot, KnownName name)
    {
        const bool empty = !slot->filled;
        *slot = std::move(name);
        slot->filled = true;
        if (empty && ++used * 2 > int(entries.size()))
            grow();
    }

    static quint32 keyHash(const char *key)
    {
        return quint32((quint64(reinterpret_cast<quintptr>(key)) * 0x9E3779B97F4A7C15ULL) >> 32);
    }

private:
    size_t mask() const { return entries.size() - 1; }
    static bool sameBytes(const KnownName &slot, const char *name, int length)
    {
        return slot.bytes.size() == length
            && memcmp(slot.bytes.constData(), name, size_t(length)) == 0;
    }
    void grow()
    {
        std::vector<KnownName> old(entries.size() * 2);
        old.swap(entries);
        for (KnownName &name : old) {
            if (!name.filled)
                continue;
            const quint32 hash = name.key ? keyHash(name.key) : name.hash;
            size_t at = hash & mask();
            while (entries[at].filled)
                at = (at + 1) & mask();
            entries[at] = std::move(name);
        }
    }

    std::vector<KnownName> entries;
    int used = 0;
};

// One expat pass over checked UTF-8 into a tree.
class ExpatSession
{
public:
    ExpatSession(const QByteArray &utf8, const Limits &readLimits, CXmlDocument *target);
    ~ExpatSession();
    ExpatSession(const ExpatSession &) = delete;
    ExpatSession &operator=(const ExpatSession &) = delete;

    // Parses the text; final when nothing follows it. False with failure.
    bool parse(bool final, Failure *result);

private:
    static void onStart(void *data, const XML_Char *name, const XML_Char **attributes);
    static void onEnd(void *data, const XML_Char *name);
    static void onCharacters(void *data, const XML_Char *text, int length);
    static void onCdataStart(void *data);
    static void onCdataEnd(void *data);
    static void onInstruction(void *data, const XML_Char *target, const XML_Char *text);
    static void onComment(void *data, const XML_Char *text);
    static void onDoctype(void *data, const XML_Char *name, const XML_Char *systemId,
        const XML_Char *publicId, int internalSubset);
    static void onEntityDeclaration(void *data, const XML_Char *name, int parameterEntity,
        const XML_Char *value, int valueLength, const XML_Char *base, const XML_Char *systemId,
        const XML_Char *publicId, const XML_Char *notation);
    static void onSkippedEntity(void *data, const XML_Char *name, int parameterEntity);

    void startElement(const XML_Char *name, const XML_Char **attributes);
    bool resolveNames(const XML_Char *name, const XML_Char **attributes, int count, qint64 offset,
        int *element, QVarLengthArray<int, 32> *names);
    int elementName(const XML_Char *name, qint64 offset);
    int attributeName(const XML_Char *name, qint64 offset);
    int internLocalPart(const char *name);
    bool mayHoldRawText(qint64 begin, qint64 end) const;
    bool scanStartTag(const RawSpan &tag, QVarLengthArray<RawSpan, 32> *values, bool *keepRaw);
    void appendAttributes(const CXmlElement &element, const XML_Char **attributes,
        const QVarLengthArray<int, 32> &names, const QVarLengthArray<RawSpan, 32> *rawValues);
    void characters(const XML_Char *data, int length);
    void keepBlank(qint64 offset, qint64 sourceLength);
    void takeBlank();
    void settleBlank();
    void declareEntity(
        const XML_Char *name, bool parameterEntity, const XML_Char *value, int valueLength);

    qint64 eventOffset() const { return qint64(XML_GetCurrentByteIndex(parser)); }
    qint64 eventLength() const { return qint64(XML_GetCurrentByteCount(parser)); }
    bool inDocumentText(qint64 offset, char c) const { return byteAt(offset) == c; }
    // The byte of the text at offset, 0 outside it.
    char byteAt(qint64 offset) const
    {
        return offset >= 0 && offset < text.size() ? text.constData()[offset] : '\0';
    }
    // Counts what the entity reference at offset expands to, once for each
    // reference; false (and the parse stopped) beyond the limit.
    bool countReference(qint64 offset, qint64 length);
    bool nameFits(const char *name, const char *what, qint64 offset);
    bool fail(const QString &message, qint64 offset);
    void expatFailure(Failure *result);
    QString nameTooLongAt(qint64 offset);
    QString expansionText() const
    {
        return tr("Entity references expand to more than %1 characters").arg(limits.expansion);
    }

    void appendUtf16(const char *utf8, qint64 length);
    QStringView piece(int from) const { return QStringView(buffer).mid(from); }
    void rawValue(const RawSpan &span, const char *expatValue);
    const QByteArray *plainReplacement(const QByteArray &name) const
    {
        const QByteArray *text = entities.replacement(name);
        return text && !text->contains('&') && !text->contains('<') ? text : nullptr;
    }

    const QByteArray &text;
    Limits limits;
    XML_Parser parser;
    CXmlDocument *document;
    CXmlTreeBuilder builder;
    KnownNames elementNames;
    KnownNames attributeNames;
    PositionCounter positions;
    CXmlEntityLengths entities;
    int depth = 0;
    qint64 expansion = 0;
    qint64 countedReference = -1;
    qint64 doctypeOffset = 0;
    bool inCdata = false;
    // Blank text of the document (spaces, tabs, line breaks) not yet handed
    // to the builder, as it stands in the text: mostly the line break and
    // indentation between two tags, which the tree drops.
    qint64 blankBegin = 0;
    qint64 blankEnd = 0;
    // Expat gives a CDATA section in pieces (each line break on its own); the
    // tree keeps it as one text.
    QString cdataText;
    bool failed = false;
    Failure failure;
    // Resized without being filled, unlike a vector.
    QString buffer;
    QByteArray scratch;
};

ExpatSession::ExpatSession(const QByteArray &utf8, const Limits &readLimits, CXmlDocument *target)
    : text(utf8)
    , limits(readLimits)
    , parser(XML_ParserCreate("UTF-8"))
    , document(target)
    , builder(target)
    , positions(utf8)
    , entities(readLimits.expansion)
{
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &ExpatSession::onStart, &ExpatSession::onEnd);
    XML_SetCharacterDataHandler(parser, &ExpatSession::onCharacters);
    XML_SetCdataSectionHandler(parser, &ExpatSession::onCdataStart, &ExpatSession::onCdataEnd);
    XML_SetProcessingInstructionHandler(parser, &ExpatSession::onInstruction);
    XML_SetStartDoctypeDeclHandler(parser, &ExpatSession::onDoctype);
    XML_SetEntityDeclHandler(parser, &ExpatSession::onEntityDeclaration);
    XML_SetSkippedEntityHandler(parser, &ExpatSession::onSkippedEntity);
    // No external entity handler: external entities and the external subset
    // are never read.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Expat's own guard against entity amplification stays on: it sees an
    // attribute value expand before any handler does. It starts to act only
    // beyond 5 bytes per character of the limit (UTF-8 has at most 4), so
    // that when it refuses, the limit is exceeded and its words are ours.
    XML_SetBillionLaughsAttackProtectionActivationThreshold(
        parser, qMax<qint64>(qint64(8) << 20, readLimits.expansion * 5));
}

ExpatSession::~ExpatSession()
{
    XML_ParserFree(parser);
}

bool ExpatSession::parse(bool final, Failure *result)
{
    const qint64 size = text.size();
    const bool sample = size >= reserveFromSize;
    qint64 done = 0;
    do {
        const qint64 piece = sample && done == 0 ? sampleSize : parseChunkLimit;
        const int length = int(qMin(size - done, piece));
        const bool last = final && done + length == size;
        if (XML_Parse(parser, text.constData() + done, length, last ? 1 : 0) != XML_STATUS_OK) {
            expatFailure(result);
            return false;
        }
        done += length;
        if (sample && done == sampleSize)
            document->reserveProportionally(1.05 * double(size) / double(done));
    } while (done < size);
    return true;
}

void ExpatSession::expatFailure(Failure *result)
{
    if (failed) {
        *result = failure;
        return;
    }
    const qint64 offset = eventOffset();
    result->at = positions.at(offset);
    result->text = nameTooLongAt(offset);
    if (!result->text.isEmpty())
        return;
    switch (XML_GetErrorCode(parser)) {
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        result->text = tr("The document ends too early");
        break;
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        result->text = expansionText();
        break;
    default:
        result->text = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
        break;
    }
}

// Expat refuses a reference to an undeclared entity or an end tag that does
// not match before a handler sees the name: a name over the limit is the
// reason given then.
QString ExpatSession::nameTooLongAt(qint64 offset)
{
    if (offset < 0 || offset + 1 >= text.size())
        return QString();
    const char *data = text.constData();
    qint64 start = offset + 1;
    const char *what = elementNameText;
    if (offset >= 2 && data[offset - 2] == '<' && data[offset - 1] == '/')
        start = offset; // expat places a mismatched end tag at its name
    else if (data[offset] == '&' && data[start] != '#')
        what = entityNameText;
    else if (data[offset] == '<' && data[start] == '/')
        ++start;
    else if (data[offset] != '<' || data[start] == '!' || data[start] == '?')
        return QString();
    qint64 end = start;
    while (end < text.size() && !isXmlSpace(data[end]) && !strchr("/>;=\"'<&", data[end]))
        ++end;
    if (CXmlEntityLengths::utf16Length(data + start, end - start) <= limits.nameLength)
        return QString();
    return tr("%1 longer than %2 characters").arg(tr(what)).arg(limits.nameLength);
}

bool ExpatSession::fail(const QString &message, qint64 offset)
{
    if (!failed) {
        failed = true;
        failure = {message, positions.at(offset)};
        XML_StopParser(parser, XML_FALSE);
    }
    return false;
}

bool ExpatSession::nameFits(const char *name, const char *what, qint64 offset)
{
    if (CXmlEntityLengths::utf16Length(name, qint64(strlen(name))) <= limits.nameLength)
        return true;
    return fail(tr("%1 longer than %2 characters").arg(tr(what)).arg(limits.nameLength), offset);
}

bool ExpatSession::countReference(qint64 offset, qint64 length)
{
    if (offset == countedReference || length < 3)
        return true;
    countedReference = offset;
    const QByteArray name = text.mid(int(offset + 1), int(length - 2));
    if (name.startsWith('#') || CXmlEntityLengths::isPredefined(name))
        return true;
    expansion += entities.expandedLength(name);
    if (expansion <= limits.expansion)
        return true;
    return fail(expansionText(), offset);
}

// Appends UTF-8 text (valid: it was checked) to the buffer as UTF-16.
void ExpatSession::appendUtf16(const char *utf8, qint64 length)
{
    const int from = buffer.size();
    buffer.resize(from + int(length));
    const QChar *end = CXmlUtf8::toUtf16(utf8, length, buffer.data() + from);
    buffer.resize(int(end - buffer.constData()));
}

// The part of a qualified name after its prefix: what QDomElement::tagName()
// and attribute() answer to for a document read with namespace processing.
const char *localPart(const char *name)
{
    const char *colon = strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool isNamespaceDeclaration(const char *name)
{
    return strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':');
}

void ExpatSession::onStart(void *data, const XML_Char *name, const XML_Char **attributes)
{
    static_cast<ExpatSession *>(data)->startElement(name, attributes);
}

// The index of the element's name and of each attribute's (LeftOut for a
// namespace declaration), each name decided once per document; false (and
// the parse stopped) for a name or a number of attributes over the limits.
bool ExpatSession::resolveNames(const XML_Char *name, const XML_Char **attributes, int count,
    qint64 offset, int *element, QVarLengthArray<int, 32> *names)
{
    *element = elementName(name, offset);
    if (*element == Refused)
        return false;
    if (count > limits.attributes) {
        const QString tag = QString::fromUtf8(name).left(200);
        return fail(
            tr("Element \"%1\" has more than %2 attributes").arg(tag).arg(limits.attributes),
            offset);
    }
    names->resize(count);
    for (int i = 0; i < count; ++i) {
        (*names)[i] = attributeName(attributes[ptrdiff_t(i) * 2], offset);
        if ((*names)[i] == Refused)
            return false;
    }
    return true;
}

int ExpatSession::elementName(const XML_Char *name, qint64 offset)
{
    quint32 hash = 2166136261u;
    int length = 0;
    for (; name[length]; ++length)
        hash = (hash ^ uchar(name[length])) * 16777619u;
    KnownName *slot = elementNames.findBytes(hash, name, length);
    if (slot->filled)
        return slot->index;
    if (!nameFits(name, elementNameText, offset))
        return Refused;
    KnownName known;
    known.hash = hash;
    known.bytes = QByteArray(name, length);
    known.index = internLocalPart(name);
    elementNames.fill(slot, known);
    return known.index;
}

int ExpatSession::attributeName(const XML_Char *name, qint64 offset)
{
    KnownName *slot = attributeNames.findKey(name);
    if (slot->filled && strcmp(slot->bytes.constData(), name) == 0)
        return slot->index;
    if (!nameFits(name, attributeNameText, offset))
        return Refused;
    KnownName known;
    known.key = name;
    known.bytes = QByteArray(name);
    known.index = isNamespaceDeclaration(name) ? int(LeftOut) : internLocalPart(name);
    attributeNames.fill(slot, known);
    return known.index;
}

int ExpatSession::internLocalPart(const char *name)
{
    const char *local = localPart(name);
    buffer.resize(0);
    appendUtf16(local, qint64(strlen(local)));
    return document->internName(piece(0));
}

// Whether the raw start tag between the offsets holds a tab, a line break or
// an entity reference, eight bytes at a time: a tag without any has values
// exactly as expat gives them.
bool ExpatSession::mayHoldRawText(qint64 begin, qint64 end) const
{
    const char *data = text.constData();
    const quint64 ones = 0x0101010101010101ULL;
    const quint64 high = 0x8080808080808080ULL;
    qint64 i = begin;
    for (; i + 8 <= end; i += 8) {
        quint64 word = 0;
        memcpy(&word, data + i, 8);
        const quint64 amp = word ^ (ones * '&');
        if ((((word - ones * 0x0E) & ~word) | ((amp - ones) & ~amp)) & high)
            return true;
    }
    for (; i < end; ++i) {
        if (uchar(data[i]) < 0x0E || data[i] == '&')
            return true;
    }
    return false;
}

// Follows the raw start tag at the current event: finds its attribute
// values, counts the entity references in them and tells whether one holds
// a tab or a line break that expat normalised.
bool ExpatSession::scanStartTag(
    const RawSpan &tag, QVarLengthArray<RawSpan, 32> *values, bool *keepRaw)
{
    const qint64 end = tag.end;
    const char *data = text.constData();
    char quote = 0;
    for (qint64 i = tag.begin; i < end; ++i) {
        const char c = data[i];
        if (!quote) {
            if (c == '"' || c == '\'') {
                quote = c;
                values->append({i + 1, i + 1});
            }
            continue;
        }
        if (c == quote) {
            values->last().end = i;
            quote = 0;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            *keepRaw = true;
        } else if (c == '&') {
            const char *semicolon
                = static_cast<const char *>(memchr(data + i, ';', size_t(end - i)));
            const qint64 length = semicolon ? semicolon - (data + i) + 1 : 0;
            if (length > 0 && !countReference(i, length))
                return false;
        }
    }
    return true;
}

// An attribute value as it stands in the tag, character references,
// predefined entities and entities of plain text replaced; where another
// entity stands in it, the value expat gave. Left in scratch as UTF-8.
void ExpatSession::rawValue(const RawSpan &span, const char *expatValue)
{
    static const QHash<QByteArray, char> predefined {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    scratch.resize(0);
    const char *data = text.constData();
    for (qint64 i = span.begin; i < span.end; ++i) {
        if (data[i] != '&') {
            scratch.append(data[i]);
            continue;
        }
        const qint64 semicolon = text.indexOf(';', int(i));
        const QByteArray name = text.mid(int(i + 1), int(semicolon - i - 1));
        i = semicolon;
        if (name.startsWith('#')) {
            bool ok = false;
            const uint code
                = name.startsWith("#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            scratch.append(QString::fromUcs4(&code, 1).toUtf8());
        } else if (predefined.contains(name)) {
            scratch.append(predefined.value(name));
        } else if (const QByteArray *plain = plainReplacement(name)) {
            scratch.append(*plain);
        } else {
            scratch = QByteArray(expatValue);
            return;
        }
    }
}

void ExpatSession::startElement(const XML_Char *name, const XML_Char **attributes)
{
    if (failed)
        return;
    const qint64 offset = eventOffset();
    const qint64 length = eventLength();
    const qint64 end = offset + length;
    const bool fromDocument = inDocumentText(offset, '<');
    if (!fromDocument && !countReference(offset, length))
        return;
    settleBlank();
    const int count = XML_GetSpecifiedAttributeCount(parser) / 2;
    int element = 0;
    QVarLengthArray<int, 32> names;
    if (!resolveNames(name, attributes, count, offset, &element, &names))
        return;
    QVarLengthArray<RawSpan, 32> values;
    bool keepRaw = false;
    if (fromDocument && mayHoldRawText(offset, end)
        && !scanStartTag({offset, end}, &values, &keepRaw))
        return;
    keepRaw = keepRaw && values.size() == count;
    if (++depth > limits.depth) {
        fail(tr("The document is nested deeper than %1 levels").arg(limits.depth), end);
        return;
    }
    const Position at = positions.at(end);
    appendAttributes(builder.openElement(element, int(at.line), int(at.column)), attributes, names,
        keepRaw ? &values : nullptr);
}

void ExpatSession::appendAttributes(const CXmlElement &element, const XML_Char **attributes,
    const QVarLengthArray<int, 32> &names, const QVarLengthArray<RawSpan, 32> *rawValues)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == LeftOut)
            continue;
        const XML_Char *value = attributes[ptrdiff_t(i) * 2 + 1];
        if (rawValues) {
            rawValue(rawValues->at(i), value);
            document->appendUtf8Attribute(element, names[i], scratch.constData(), scratch.size());
        } else {
            document->appendUtf8Attribute(element, names[i], value, qint64(strlen(value)));
        }
    }
}

void ExpatSession::onEnd(void *data, const XML_Char * /*name*/)
{
    auto *self = static_cast<ExpatSession *>(data);
    if (self->failed)
        return;
    --self->depth;
    self->settleBlank();
    self->builder.endElement();
}

void ExpatSession::onCharacters(void *data, const XML_Char *text, int length)
{
    static_cast<ExpatSession *>(data)->characters(text, length);
}

void ExpatSession::characters(const XML_Char *data, int length)
{
    if (failed)
        return;
    const qint64 offset = eventOffset();
    const char first = byteAt(offset);
    if (first == '&') {
        if (!countReference(offset, eventLength()))
            return;
    } else if (!inCdata && isBlank(data, length)) {
        // Expat reports each line break on its own, as a line feed; the
        // text holds it as it stands (CR LF, CR or LF).
        const bool lineBreak = length == 1 && data[0] == '\n';
        keepBlank(offset, lineBreak && first == '\r' && byteAt(offset + 1) == '\n' ? 2 : length);
        return;
    }
    takeBlank();
    // Where the text has a carriage return, that is what the tree keeps.
    QLatin1String plain;
    if (length == 1 && data[0] == '\n' && first == '\r')
        plain = QLatin1String(eventLength() == 2 ? "\r\n" : "\r");
    else if (CXmlUtf8::isAscii(data, length))
        plain = QLatin1String(data, length);
    if (plain.data()) {
        if (inCdata)
            cdataText.append(plain);
        else
            builder.latin1Characters(plain);
        return;
    }
    buffer.resize(0);
    appendUtf16(data, length);
    if (inCdata)
        cdataText.append(buffer);
    else
        builder.characters(piece(0));
}

// Blank text from offset, sourceLength bytes of the text, joins the blank
// text before it where the two touch.
void ExpatSession::keepBlank(qint64 offset, qint64 sourceLength)
{
    if (offset != blankEnd) {
        takeBlank();
        blankBegin = offset;
    }
    blankEnd = offset + sourceLength;
}

// Hands the blank text kept to the builder, as text that other text
// follows.
void ExpatSession::takeBlank()
{
    if (blankEnd == blankBegin)
        return;
    builder.latin1Characters(
        QLatin1String(text.constData() + blankBegin, int(blankEnd - blankBegin)));
    blankBegin = blankEnd = 0;
}

// Before a tag or CDATA section: blank text ends the text before it, or is
// dropped when there is none (the tree keeps no whitespace-only text).
void ExpatSession::settleBlank()
{
    if (builder.hasPendingText())
        takeBlank();
    blankBegin = blankEnd = 0;
}

void ExpatSession::onCdataStart(void *data)
{
    auto *self = static_cast<ExpatSession *>(data);
    self->inCdata = true;
    self->cdataText.resize(0);
}

void ExpatSession::onCdataEnd(void *data)
{
    auto *self = static_cast<ExpatSession *>(data);
    self->inCdata = false;
    if (self->failed)
        return;
    self->settleBlank();
    self->builder.characters(self->cdataText, true);
}

void ExpatSession::onInstruction(void *data, const XML_Char *target, const XML_Char * /*text*/)
{
    auto *self = static_cast<ExpatSession *>(data);
    if (self->failed)
        return;
    const qint64 offset = self->eventOffset();
    if (self->inDocumentText(offset, '&') && !self->countReference(offset, self->eventLength()))
        return;
    self->nameFits(target, instructionTargetText, offset);
}

void ExpatSession::onComment(void *data, const XML_Char * /*text*/)
{
    auto *self = static_cast<ExpatSession *>(data);
    const qint64 offset = self->eventOffset();
    if (!self->failed && self->inDocumentText(offset, '&'))
        self->countReference(offset, self->eventLength());
}

void ExpatSession::onDoctype(void *data, const XML_Char *name, const XML_Char * /*systemId*/,
    const XML_Char * /*publicId*/, int /*internalSubset*/)
{
    auto *self = static_cast<ExpatSession *>(data);
    if (self->failed)
        return;
    self->doctypeOffset = self->eventOffset();
    self->nameFits(name, doctypeNameText, self->doctypeOffset);
}

// NOLINTNEXTLINE(readability-function-size): the parameters are expat's.
void ExpatSession::onEntityDeclaration(void *data, const XML_Char *name, int parameterEntity,
    const XML_Char *value, int valueLength, const XML_Char * /*base*/,
    const XML_Char * /*systemId*/, const XML_Char * /*publicId*/, const XML_Char * /*notation*/)
{
    static_cast<ExpatSession *>(data)->declareEntity(name, parameterEntity, value, valueLength);
}

void ExpatSession::declareEntity(
    const XML_Char *name, bool parameterEntity, const XML_Char *value, int valueLength)
{
    if (failed)
        return;
    if (parameterEntity) {
        fail(tr("Parameter entities are not supported"), eventOffset());
        return;
    }
    if (CXmlEntityLengths::utf16Length(name, qint64(strlen(name))) > limits.nameLength) {
        fail(tr("An entity name in the document type declaration is longer than %1 characters")
                 .arg(limits.nameLength),
            doctypeOffset);
        return;
    }
    if (!value)
        return;
    entities.declare(QByteArray(name), QByteArray(value, valueLength));
    // A comment in what an entity expands to counts towards the expansion
    // limit; other comments need no handler (without one expat does not
    // copy them).
    XML_SetCommentHandler(parser, &ExpatSession::onComment);
}

// An entity expat does not expand: one declared outside the document
// (external, or in an external subset it never reads). Nothing of it enters
// the tree.
void ExpatSession::onSkippedEntity(void *data, const XML_Char *name, int parameterEntity)
{
    auto *self = static_cast<ExpatSession *>(data);
    if (self->failed)
        return;
    if (parameterEntity) {
        self->fail(tr("Parameter entities are not supported"), self->eventOffset());
        return;
    }
    self->nameFits(name, entityNameText, self->eventOffset());
}

} // namespace

// ------------------------------------------------------------ the reader

void CXmlReader::setMaximumDepth(int levels)
{
    depthLimit = levels;
}

int CXmlReader::maximumDepth() const
{
    return depthLimit;
}

void CXmlReader::setEntityExpansionLimit(qint64 characters)
{
    expansionLimit = characters;
}

qint64 CXmlReader::entityExpansionLimit() const
{
    return expansionLimit;
}

void CXmlReader::setMaximumInputSize(qint64 bytes)
{
    inputSizeLimit = bytes;
}

qint64 CXmlReader::maximumInputSize() const
{
    return inputSizeLimit;
}

void CXmlReader::setMaximumAttributes(int attributes)
{
    attributeLimit = attributes;
}

int CXmlReader::maximumAttributes() const
{
    return attributeLimit;
}

void CXmlReader::setMaximumNameLength(int characters)
{
    nameLimit = characters;
}

int CXmlReader::maximumNameLength() const
{
    return nameLimit;
}

bool CXmlReader::read(
    const QByteArray &bytes, CXmlDocument *document, QString *errorText, int *line, int *column)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, document, errorText, line, column);
}

bool CXmlReader::read(
    QIODevice *device, CXmlDocument *document, QString *errorText, int *line, int *column)
{
    document->clear();
    Failure failure;
    const auto fail = [&]() {
        document->clear();
        if (errorText)
            *errorText = failure.text;
        if (line)
            *line = int(failure.at.line);
        if (column)
            *column = int(failure.at.column);
        return false;
    };
    if (!device || !device->isReadable()) {
        failure.text = tr("The device cannot be read");
        return fail();
    }
    if (!sizeFits(device, inputSizeLimit, &failure))
        return fail();
    const MappedFile mapped(device);
    QByteArray bytes = mapped.text();
    if (!mapped.isMapped()) {
        // The bytes as they are, also from a device opened in text mode
        // (where Qt would drop carriage returns), as setContent reads them.
        const bool textMode = device->isTextModeEnabled();
        device->setTextModeEnabled(false);
        const bool complete = readAllBytes(device, inputSizeLimit, &bytes, &failure);
        device->setTextModeEnabled(textMode);
        if (!complete)
            return fail();
    }
    Utf8Input input;
    if (!decodeInput(std::move(bytes), mapped.isMapped(), &input, &failure))
        return fail();

    // What comes before an invalid byte is parsed first: a fault of the
    // markup there is reported before the byte.
    const Limits limits {depthLimit, expansionLimit, attributeLimit, nameLimit};
    ExpatSession session(input.text, limits, document);
    if (!session.parse(input.fault == Utf8Input::NoFault, &failure))
        return fail();
    if (input.fault != Utf8Input::NoFault) {
        failure.at = PositionCounter(input.text).at(input.text.size());
        failure.text = input.faultText(failure.at);
        return fail();
    }
    return true;
}
