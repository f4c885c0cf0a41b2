#include "CXmlTextOutput.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const int chunkSize = 32768;
// What goes to a device in one write. Large enough that the writes cost
// little beside the encoding, small enough to stay in the caches.
const int deviceBufferSize = 2 * 1024 * 1024;
// UTF-8 is encoded in slices of this many code units, each into space
// reserved for its longest encoding.
const int sliceUnits = 4096;
const int maxBytesPerUnit = CXmlTextOutput::maxBytesPerUnit;

// The ASCII characters some escape mode replaces: tab, line feed, carriage
// return, '"', '&', '<' and '>', all below 64.
const quint64 specialAsciiBits = (quint64(1) << '\t') | (quint64(1) << '\n') | (quint64(1) << '\r')
    | (quint64(1) << '"') | (quint64(1) << '&') | (quint64(1) << '<') | (quint64(1) << '>');

bool isSpecialAscii(ushort c)
{
    return c < 64 && ((specialAsciiBits >> c) & 1u) != 0;
}

bool isPlainAscii(ushort c, bool escaping)
{
    return c < 0x80 && (!escaping || !isSpecialAscii(c));
}

// Copies the run of ASCII characters from i (when escaping, only those no
// escape mode replaces) to out as bytes and returns where the run ends.
// Sixteen at a time where SSE2 is there: a block holding anything else, or
// any control character, goes to the loop of one at a time.
int copyPlainAscii(const ushort *units, int i, int end, char *&out, bool escaping)
{
#if defined(__SSE2__)
    using namespace CXmlTextOutputBlocks;
    const __m128i asciiMax = _mm_set1_epi16(0x7f);
    for (; i + 16 <= end; i += 16) {
        const __m128i low = load8(units + i);
        const __m128i high = load8(units + i + 8);
        const __m128i stop = escaping ? _mm_or_si128(mayNeedEscape(low), mayNeedEscape(high))
                                      : _mm_cmpgt_epi16(_mm_max_epi16(low, high), asciiMax);
        // A unit from 0x8000 up is negative here: it stops either way.
        const __m128i negative = _mm_srai_epi16(_mm_or_si128(low, high), 15);
        if (_mm_movemask_epi8(_mm_or_si128(stop, negative)) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(low, high));
        out += 16;
    }
#endif
    for (; i < end && isPlainAscii(units[i], escaping); ++i)
        *out++ = char(units[i]);
    return i;
}

bool needsEscape(ushort c)
{
    return isSpecialAscii(c) || c >= 0x80;
}

bool isHighSurrogate(ushort c)
{
    return c >= 0xd800 && c < 0xdc00;
}

bool isLowSurrogate(ushort c)
{
    return c >= 0xdc00 && c < 0xe000;
}

// The escaping of QDomNode::save() for an ASCII character: "<" and "&"
// always; '"' except in the text of an element; ">" after "]]"; in
// attribute values also tab, line feed and carriage return; in text a
// carriage return. Null when the character stays as it is.
const char *replacementFor(const ushort *units, int i, CXmlTextOutput::EscapeMode mode)
{
    const ushort c = units[i];
    const bool attribute = mode == CXmlTextOutput::EscapeAttribute;
    switch (c) {
    case '<':
        return "&lt;";
    case '&':
        return "&amp;";
    case '"':
        return mode != CXmlTextOutput::EscapeText ? "&quot;" : nullptr;
    case '>':
        return i >= 2 && units[i - 1] == ']' && units[i - 2] == ']' ? "&gt;" : nullptr;
    case '\n':
        return attribute ? "&#xa;" : nullptr;
    case '\t':
        return attribute ? "&#x9;" : nullptr;
    case '\r':
        return mode != CXmlTextOutput::EscapeNamespace ? "&#xd;" : nullptr;
    default:
        return nullptr;
    }
}

char *putPair(char *out, ushort high, ushort low)
{
    const uint code = 0x10000u + ((uint(high) - 0xd800u) << 10) + (uint(low) - 0xdc00u);
    *out++ = char(0xf0u | (code >> 18));
    *out++ = char(0x80u | ((code >> 12) & 0x3fu));
    *out++ = char(0x80u | ((code >> 6) & 0x3fu));
    *out++ = char(0x80u | (code & 0x3fu));
    return out;
}

// A code unit of the Basic Multilingual Plane outside the surrogates, at
// least 0x80.
char *putMultiByte(char *out, ushort c)
{
    if (c < 0x800) {
        *out++ = char(0xc0u | (c >> 6));
    } else {
        *out++ = char(0xe0u | (c >> 12));
        *out++ = char(0x80u | ((c >> 6) & 0x3fu));
    }
    *out++ = char(0x80u | (c & 0x3fu));
    return out;
}

// One unit that is not plain ASCII (or, for a surrogate pair, two) at *i,
// which moves past it. A high surrogate at end - 1 waits in pendingHigh
// for the units that follow.
char *putSpecial(const ushort *units, int *i, int end, const CXmlTextOutput::EscapeMode *mode,
    char *out, ushort *pendingHigh)
{
    const ushort c = units[*i];
    ++*i;
    if (c < 0x80) {
        const char *replacement = mode ? replacementFor(units, *i - 1, *mode) : nullptr;
        if (!replacement) {
            *out++ = char(c);
            return out;
        }
        while (*replacement)
            *out++ = *replacement++;
        return out;
    }
    if (!isHighSurrogate(c) && !isLowSurrogate(c))
        return putMultiByte(out, c);
    if (isHighSurrogate(c) && *i == end) {
        *pendingHigh = c;
        return out;
    }
    if (isHighSurrogate(c) && isLowSurrogate(units[*i])) {
        out = putPair(out, c, units[*i]);
        ++*i;
        return out;
    }
    *out++ = '?';
    return out;
}

// The units [from, end) into out. Indexes count from the start of the
// text, for the look back of "]]>".
char *encodeUtf8(const ushort *units, int from, int end, const CXmlTextOutput::EscapeMode *mode,
    char *out, ushort *pendingHigh)
{
    int i = from;
    while (i < end) {
        i = copyPlainAscii(units, i, end, out, mode != nullptr);
        if (i < end)
            out = putSpecial(units, &i, end, mode, out, pendingHigh);
    }
    return out;
}

} // namespace

CXmlTextOutput::CXmlTextOutput()
{
    chunk.reserve(chunkSize + 64);
}

CXmlTextOutput::~CXmlTextOutput() = default;

bool CXmlTextOutput::selectCodec(const char *codecName)
{
    QTextCodec *named = QTextCodec::codecForName(codecName);
    if (!named)
        return false;
    if (named != codec) {
        codec = named;
        utf8 = codec->mibEnum() == 106;
        encodable.fill(0, 65536);
    }
    direct = utf8 && directUtf8Wanted;
    chunk.resize(0);
    pendingHigh = 0;
    writeFailed = false;
    // A stream writes no byte order mark unless asked to.
    state.reset(new QTextCodec::ConverterState(QTextCodec::IgnoreHeader));
    return true;
}

bool CXmlTextOutput::begin(const char *codecName, QByteArray *out)
{
    if (!out || !selectCodec(codecName))
        return false;
    device = nullptr;
    output = out;
    const int used = int(out->size());
    out->resize(std::max(used, int(out->capacity())));
    cursor = out->data() + used;
    limit = out->data() + out->size();
    return true;
}

bool CXmlTextOutput::begin(const char *codecName, QIODevice *sink)
{
    if (!sink || !selectCodec(codecName))
        return false;
    output = nullptr;
    device = sink;
    if (buffer.size() < deviceBufferSize)
        buffer.resize(deviceBufferSize);
    cursor = buffer.data();
    limit = cursor + buffer.size();
    return true;
}

bool CXmlTextOutput::finish()
{
    if (output || device) {
        flushChunk();
        releaseTarget();
    }
    return !writeFailed;
}

void CXmlTextOutput::releaseTarget()
{
    if (device)
        writeBuffer();
    else
        output->resize(int(cursor - output->constData()));
    output = nullptr;
    device = nullptr;
    cursor = nullptr;
    limit = nullptr;
    pendingHigh = 0;
}

void CXmlTextOutput::put(const QChar *text, int length)
{
    if (direct) {
        putUtf8(reinterpret_cast<const ushort *>(text), length, nullptr);
        return;
    }
    if (chunk.size() + length > chunkSize)
        flushChunk();
    chunk.append(text, length);
}

void CXmlTextOutput::put(QLatin1String text)
{
    const int length = int(text.size());
    if (!direct) {
        if (chunk.size() + length > chunkSize)
            flushChunk();
        chunk.append(text);
        return;
    }
    if (length == 0)
        return;
    reserve(2 * length + 1);
    char *out = resolvePendingHigh(cursor, nullptr, 0, nullptr);
    for (const char c : text) {
        if (uchar(c) < 0x80)
            *out++ = c;
        else
            out = putMultiByte(out, uchar(c));
    }
    cursor = out;
}

void CXmlTextOutput::putCharacter(QChar c)
{
    if (direct) {
        const ushort unit = c.unicode();
        putUtf8(&unit, 1, nullptr);
        return;
    }
    if (chunk.size() >= chunkSize)
        flushChunk();
    chunk.append(c);
}

void CXmlTextOutput::putSpaces(int count)
{
    if (count <= 0)
        return;
    if (direct) {
        reserve(count + 1);
        char *out = resolvePendingHigh(cursor, nullptr, 0, nullptr);
        std::memset(out, ' ', size_t(count));
        cursor = out + count;
        return;
    }
    if (spaces.size() < count)
        spaces = QString(count + 64, QLatin1Char(' '));
    put(spaces.constData(), count);
}

void CXmlTextOutput::putEscaped(QStringView text, EscapeMode mode)
{
    if (direct)
        putUtf8(reinterpret_cast<const ushort *>(text.data()), int(text.size()), &mode);
    else
        putThroughCodec(text, mode);
}

// The escaping of replacementFor, and every character the codec cannot
// encode as a hexadecimal character reference.
void CXmlTextOutput::putThroughCodec(QStringView text, EscapeMode mode)
{
    const QChar *data = text.data();
    const auto *units = reinterpret_cast<const ushort *>(data);
    const int length = int(text.size());
    int runStart = 0;
    for (int i = 0; i < length; ++i) {
        const ushort c = units[i];
        if (!needsEscape(c))
            continue;
        const char *replacement = c < 0x80 ? replacementFor(units, i, mode) : nullptr;
        if (!replacement && (c < 0x80 || canEncode(c)))
            continue;
        put(data + runStart, i - runStart);
        runStart = i + 1;
        if (replacement)
            put(QLatin1String(replacement));
        else
            putReference(c);
    }
    put(data + runStart, length - runStart);
}

// A high surrogate left from the text put before pairs with a low one at
// the start of this text (units); anything else follows a "?" in its place,
// as the codec's converter writes it. consumed (when not null) tells
// whether the first unit was taken.
char *CXmlTextOutput::resolvePendingHigh(char *out, const ushort *units, int length, int *consumed)
{
    if (consumed)
        *consumed = 0;
    if (!pendingHigh)
        return out;
    if (length > 0 && isLowSurrogate(units[0])) {
        out = putPair(out, pendingHigh, units[0]);
        if (consumed)
            *consumed = 1;
    } else {
        *out++ = '?';
    }
    pendingHigh = 0;
    return out;
}

// Escapes (when mode is given) and encodes in one pass, with the codec's
// converter's answers for what is not valid UTF-16: a surrogate without its
// other half becomes "?", and a high one at the very end waits for the next
// text.
void CXmlTextOutput::putUtf8(const ushort *units, int length, const EscapeMode *mode)
{
    if (length <= sliceUnits && !pendingHigh) {
        reserve(maxBytesPerUnit * length + 8);
        cursor = encodeUtf8(units, 0, length, mode, cursor, &pendingHigh);
        return;
    }
    int i = 0;
    while (i < length) {
        const int end = std::min(length, i + sliceUnits);
        reserve(maxBytesPerUnit * (end - i) + 8);
        int consumed = 0;
        char *out = resolvePendingHigh(cursor, units + i, length - i, &consumed);
        cursor = encodeUtf8(units, i + consumed, end, mode, out, &pendingHigh);
        i = end;
    }
}

CXmlTextOutput::Run CXmlTextOutput::startRun(int length)
{
    reserve(length + Run::slack);
    Run run;
    run.owner = this;
    run.out = resolvePendingHigh(cursor, nullptr, 0, nullptr);
    run.limit = limit;
    return run;
}

void CXmlTextOutput::Run::grow(int length)
{
    owner->cursor = out;
    owner->reserve(length + slack);
    out = owner->cursor;
    limit = owner->limit;
}

// A value with something to escape or to encode in more than a byte. The
// closing quote follows it: a high surrogate at its end becomes "?".
char *CXmlTextOutput::putEscapedAttribute(const ushort *units, int length, char *out)
{
    const EscapeMode mode = EscapeAttribute;
    ushort pending = 0;
    out = encodeUtf8(units, 0, length, &mode, out, &pending);
    if (pending)
        *out++ = '?';
    return out;
}

void CXmlTextOutput::putEncoded(const QByteArray &bytes)
{
    flushChunk();
    appendBytes(bytes.constData(), int(bytes.size()));
}

void CXmlTextOutput::putReference(ushort code)
{
    put(QLatin1String("&#x"));
    put(QString::number(code, 16));
    put(QChar(';'));
}

bool CXmlTextOutput::canEncode(ushort code)
{
    if (utf8)
        return true;
    quint8 &known = encodable[code];
    if (!known)
        known = codec->canEncode(QChar(code)) ? 1 : 2;
    return known == 1;
}

void CXmlTextOutput::flushChunk()
{
    if (chunk.isEmpty())
        return;
    const QByteArray encoded = codec->fromUnicode(chunk.constData(), chunk.size(), state.get());
    chunk.resize(0);
    appendBytes(encoded.constData(), int(encoded.size()));
}

void CXmlTextOutput::appendBytes(const char *bytes, int length)
{
    reserve(length);
    std::memcpy(cursor, bytes, size_t(length));
    cursor += length;
}

// Room for length more bytes after cursor: the buffer written to the
// device, or the QByteArray grown geometrically.
void CXmlTextOutput::makeRoom(int length)
{
    if (device) {
        writeBuffer();
        if (buffer.size() < length)
            buffer.resize(length);
        cursor = buffer.data();
        limit = cursor + buffer.size();
        return;
    }
    const qint64 used = cursor - output->constData();
    const qint64 largest = std::numeric_limits<int>::max() - 64;
    qint64 wanted = used + std::max<qint64>({qint64(length), used, 4096});
    if (wanted > largest)
        wanted = used + length;
    output->resize(int(wanted));
    cursor = output->data() + used;
    limit = output->data() + output->size();
}

// errno is cleared before each write, so that a caller that sees failed()
// finds the reason of the write that failed in it.
void CXmlTextOutput::writeBuffer()
{
    const qint64 length = cursor - buffer.constData();
    if (length > 0 && !writeFailed) {
        errno = 0;
        if (device->write(buffer.constData(), length) != length)
            writeFailed = true;
    }
    cursor = buffer.data();
}
