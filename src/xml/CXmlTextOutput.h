#ifndef CXMLTEXTOUTPUT_H
#define CXMLTEXTOUTPUT_H

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class QIODevice;

// The encoding end of an XML writer. Escapes text and attribute values as
// QDomNode::save escapes them and encodes them as a QTextStream with the
// codec does: UTF-8 directly, in the same pass as the escaping; any other
// codec by collecting UTF-16 in chunks and encoding each with the codec's
// own converter and a state kept across chunks, with a character reference
// for every character the codec cannot encode. The bytes go either to the
// end of a QByteArray or, through a buffer of a few MB written whenever it
// fills, to a device.
class CXmlTextOutput
{
public:
    // Text of an element, text outside one (quotes escaped too), an
    // attribute value, a namespace declaration's value (quotes only).
    enum EscapeMode { EscapeText, EscapeTextQuotes, EscapeAttribute, EscapeNamespace };

    CXmlTextOutput();
    ~CXmlTextOutput();

    // Starts appending to out in the named codec; false when the codec is
    // unknown.
    bool begin(const char *codecName, QByteArray *out);
    // Starts writing to sink in the named codec; false when the codec is
    // unknown.
    bool begin(const char *codecName, QIODevice *sink);
    // Encodes and hands on what is still collected; nothing is written after
    // it. False when a write to the device failed.
    bool finish();
    // True once a write to the device failed or wrote less than it was
    // given: the rest of the text is then thrown away, and errno still holds
    // the reason of that write.
    bool failed() const { return writeFailed; }

    // UTF-8 goes through the codec as well while this is off: the two
    // encodings give the same bytes, which the tests compare.
    void setDirectUtf8(bool on) { directUtf8Wanted = on; }

    void put(QStringView text) { put(text.data(), int(text.size())); }
    void put(const QChar *text, int length);
    void put(QLatin1String text);
    void put(QChar c)
    {
        if (direct && c.unicode() < 0x80 && !pendingHigh && cursor != limit)
            *cursor++ = char(c.unicode());
        else
            putCharacter(c);
    }
    void putSpaces(int count);
    void putEscaped(QStringView text, EscapeMode mode);
    // Appends bytes already encoded after what is collected so far.
    void putEncoded(const QByteArray &bytes);
    // True while UTF-8 is encoded here; only then a Run may be taken.
    bool encodesUtf8() const { return direct; }
    // Bytes written into room reserved beforehand, without a check of the
    // room per piece, while UTF-8 is encoded here (encodesUtf8()). A run is
    // taken with startRun() and handed back with endRun(); nothing else is
    // put in between. Each piece may store up to slack bytes past its end.
    class Run
    {
    public:
        enum : int { slack = 16 };
        // Room for length more bytes (and the slack).
        void ensure(int length)
        {
            if (limit - out < length + slack)
                grow(length);
        }
        void putByte(char c) { *out++ = c; }
        void putSpaces(int count)
        {
#if defined(__SSE2__)
            const __m128i spaces = _mm_set1_epi8(' ');
            for (int i = 0; i < count; i += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), spaces);
#else
            std::memset(out, ' ', size_t(std::max(count, 0)));
#endif
            out += std::max(count, 0);
        }
        // bytes is readable up to its length rounded up to 16.
        void putPadded(const char *bytes, int length)
        {
#if defined(__SSE2__)
            for (int i = 0; i < length; i += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
#else
            std::memcpy(out, bytes, size_t(length));
#endif
            out += length;
        }
        // An attribute value, escaped; room for maxBytesPerUnit per unit.
        void putAttributeValue(const QChar *units, int length)
        {
            if (narrowPlainAscii(reinterpret_cast<const ushort *>(units), length, out))
                out += length;
            else
                out = putEscapedAttribute(reinterpret_cast<const ushort *>(units), length, out);
        }

    private:
        friend class CXmlTextOutput;
        void grow(int length);

        CXmlTextOutput *owner = nullptr;
        char *out = nullptr;
        char *limit = nullptr;
    };
    // The longest text one code unit becomes: "&quot;".
    enum : int { maxBytesPerUnit = 6 };
    Run startRun(int length);
    void endRun(const Run &run)
    {
        cursor = run.out;
    }

    QTextCodec *currentCodec() const
    {
        return codec;
    }
    // Where the text goes until finish() when it goes to a QByteArray; null
    // otherwise.
    QByteArray *target() const
    {
        return output;
    }

private:
    static bool narrowPlainAscii(const ushort *units, int length, char *out);
    static char *putEscapedAttribute(const ushort *units, int length, char *out);
    bool selectCodec(const char *codecName);
    void putCharacter(QChar c);
    void putThroughCodec(QStringView text, EscapeMode mode);
    void putUtf8(const ushort *units, int length, const EscapeMode *mode);
    char *resolvePendingHigh(char *out, const ushort *units, int length, int *consumed);
    void putReference(ushort code);
    bool canEncode(ushort code);
    void flushChunk();
    void appendBytes(const char *bytes, int length);
    void reserve(int length)
    {
        if (limit - cursor < length)
            makeRoom(length);
    }
    void makeRoom(int length);
    void writeBuffer();
    void releaseTarget();

    QTextCodec *codec = nullptr;
    bool utf8 = false;
    bool directUtf8Wanted = true;
    bool direct = false; // UTF-8 encoded here, without the codec
    std::unique_ptr<QTextCodec::ConverterState> state;
    QVector<quint8> encodable; // per BMP code unit: 0 unknown, 1 yes, 2 no
    QString chunk;
    QString spaces;
    // A high surrogate at the end of the text put last, waiting for its low
    // half (the codec's converter keeps one the same way).
    ushort pendingHigh = 0;

    // The encoded bytes go to [cursor, limit): the spare end of output, or
    // buffer when they go to device.
    char *cursor = nullptr;
    char *limit = nullptr;
    QByteArray *output = nullptr;
    QIODevice *device = nullptr;
    QByteArray buffer;
    bool writeFailed = false;
};

#if defined(__SSE2__)
namespace CXmlTextOutputBlocks {
// For each of the units: not ASCII, a control character below 14 or one of
// '"', '&', '<', '>' (the characters an attribute value may need escaped).
inline __m128i mayNeedEscape(__m128i block)
{
    const __m128i asciiMax = _mm_set1_epi16(0x7f);
    const __m128i stop = _mm_or_si128(
        _mm_cmpgt_epi16(block, asciiMax), _mm_cmplt_epi16(block, _mm_set1_epi16(14)));
    // '"' | 4 and '&' | 4 are '&'; '<' | 2 and '>' | 2 are '>'.
    const __m128i quoteOrAmpersand
        = _mm_cmpeq_epi16(_mm_or_si128(block, _mm_set1_epi16(4)), _mm_set1_epi16('&'));
    const __m128i angle
        = _mm_cmpeq_epi16(_mm_or_si128(block, _mm_set1_epi16(2)), _mm_set1_epi16('>'));
    return _mm_or_si128(stop, _mm_or_si128(quoteOrAmpersand, angle));
}

inline __m128i load8(const ushort *units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
}

inline __m128i load4(const ushort *units)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(units));
}
} // namespace CXmlTextOutputBlocks
#endif

// Narrows [0, length) to out when no unit is outside ASCII or escaped in an
// attribute value; false (out holding anything) otherwise. Reads only the
// units given: a short text is checked as two blocks that overlap.
Q_ALWAYS_INLINE bool CXmlTextOutput::narrowPlainAscii(const ushort *units, int length, char *out)
{
#if defined(__SSE2__)
    using namespace CXmlTextOutputBlocks;
    if (length >= 16) {
        int i = 0;
        for (;; i += 16) {
            if (i + 16 > length)
                i = length - 16;
            const __m128i low = load8(units + i);
            const __m128i high = load8(units + i + 8);
            if (_mm_movemask_epi8(_mm_or_si128(mayNeedEscape(low), mayNeedEscape(high))) != 0)
                return false;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
            if (i + 16 == length)
                return true;
        }
    }
    if (length >= 8) {
        const __m128i first = load8(units);
        const __m128i last = load8(units + length - 8);
        if (_mm_movemask_epi8(_mm_or_si128(mayNeedEscape(first), mayNeedEscape(last))) != 0)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(first, first));
        _mm_storel_epi64(
            reinterpret_cast<__m128i *>(out + length - 8), _mm_packus_epi16(last, last));
        return true;
    }
    if (length >= 4) {
        const __m128i both = _mm_unpacklo_epi64(load4(units), load4(units + length - 4));
        if (_mm_movemask_epi8(mayNeedEscape(both)) != 0)
            return false;
        const __m128i bytes = _mm_packus_epi16(both, both);
        const int first = _mm_cvtsi128_si32(bytes);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
        std::memcpy(out, &first, 4);
        std::memcpy(out + length - 4, &last, 4);
        return true;
    }
#endif
    for (int i = 0; i < length; ++i) {
        const ushort c = units[i];
        if (c >= 0x80 || c < 14 || c == '"' || c == '&' || c == '<' || c == '>')
            return false;
        out[i] = char(c);
    }
    return true;
}

#endif // CXMLTEXTOUTPUT_H
