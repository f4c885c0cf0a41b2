/*
 * Turns UTF-8 into UTF-16 and tells whether bytes are plain ASCII, both by testing the top bits of
 * eight bytes at once. toUtf16 copies ASCII blocks directly and otherwise takes one character per
 * step, leaving longer sequences to decodeSequence. Nothing is validated, so the input must be
 * well-formed.
 */
#include "CXmlUtf8.h"

#include <cstring>

namespace {

const quint64 highBits = 0x8080808080808080ULL;

// p stands past the lead byte and is moved past the continuation bytes. Of a surrogate pair the
// high half goes to out here and the low half is returned for the caller to append.
char16_t decodeSequence(const uchar *&p, char32_t lead, QChar *&out)
{
    char32_t c = 0;
    if (lead >= 0xF0) {
        c = ((lead & 0x07) << 18) | char32_t((p[0] & 0x3F) << 12) | char32_t((p[1] & 0x3F) << 6)
            | (p[2] & 0x3F);
        p += 3;
    } else if (lead >= 0xE0) {
        c = ((lead & 0x0F) << 12) | char32_t((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
        p += 2;
    } else {
        c = ((lead & 0x1F) << 6) | (p[0] & 0x3F);
        p += 1;
    }
    // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00.
    if (c < 0x10000)
        return char16_t(c);
    *out++ = QChar(char16_t(0xD800 + ((c - 0x10000) >> 10)));
    return char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
}

} // namespace

QChar *CXmlUtf8::toUtf16(const char *utf8, qint64 length, QChar *out)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8);
    const uchar *const end = p + length;
    while (p < end) {
        // Plain ASCII eight bytes at a time.
        quint64 word = 0;
        // A shorter rest goes byte by byte, since the word read would pass the end.
        if (end - p >= 8) {
            std::memcpy(&word, p, 8);
            if ((word & highBits) == 0) {
                for (int i = 0; i < 8; ++i)
                    out[i] = QChar(char16_t(p[i]));
                out += 8;
                p += 8;
                continue;
            }
        }
        const char32_t lead = *p++;
        const char16_t unit = lead < 0x80 ? char16_t(lead) : decodeSequence(p, lead, out);
        *out++ = QChar(unit);
    }
    return out;
}

bool CXmlUtf8::isAscii(const char *text, qint64 length)
{
    quint64 bits = 0;
    qint64 i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, text + i, sizeof word);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= uchar(text[i]);
    return (bits & highBits) == 0;
}
