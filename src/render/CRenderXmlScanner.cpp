#include "CRenderXmlScanner.h"

#include <QVector>

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

enum class Run {
    Text, // character data: entities resolved, line ends normalised, no "]]>"
    Attribute, // an attribute value: as text, every blank a space, no "<"
    Raw // CDATA, comments, processing instructions: characters only
};

// The blanks of XML for every byte, looked up instead of compared.
const std::array<bool, 256> blankCharacters = [] {
    std::array<bool, 256> table {};
    for (const char c : {' ', '\n', '\r', '\t'})
        table[uchar(c)] = true;
    return table;
}();

inline bool isBlank(char c)
{
    return blankCharacters[uchar(c)];
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// isNameChar for every byte, looked up instead of compared.
const std::array<bool, 256> nameCharacters = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = isNameChar(char(c));
    return table;
}();

#ifdef __SSE2__
__m128i load16(const char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

unsigned maskOf(__m128i b)
{
    return unsigned(_mm_movemask_epi8(b));
}
#endif

#ifdef __SSE2__
// Which of sixteen bytes are name characters (isNameChar).
unsigned nameCharacterMask(__m128i b)
{
    const auto within = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(low - 1))),
            _mm_cmpgt_epi8(_mm_set1_epi8(char(high + 1)), v));
    };
    // Bytes from 0x80 are negative: in no range.
    const __m128i letters = within(_mm_or_si128(b, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('_')), _mm_cmpeq_epi8(b, _mm_set1_epi8(':'))),
        within(b, '-', '.'));
    return maskOf(_mm_or_si128(_mm_or_si128(letters, within(b, '0', '9')), marks));
}
#endif

// The end of an ASCII name starting at `from`; `from` when there is none.
// A name that goes on in other characters is not understood: null.
const char *nameEnd(const char *from, const char *end)
{
    if (from >= end || !isNameStart(*from))
        return from;
    const char *cursor = from + 1;
#ifdef __SSE2__
    // Sixteen bytes at a time while the text has them.
    for (; end - cursor >= 16; cursor += 16) {
        const unsigned others = ~nameCharacterMask(load16(cursor)) & 0xFFFFu;
        if (others != 0) {
            cursor += __builtin_ctz(others);
            return uchar(*cursor) >= 0x80 ? nullptr : cursor;
        }
    }
#endif
    while (cursor < end && nameCharacters[uchar(*cursor)])
        ++cursor;
    if (cursor < end && uchar(*cursor) >= 0x80)
        return nullptr;
    return cursor;
}

// Whether the name [from, stop) (from nameEnd(), not empty) is one the
// stream reader takes: a colon, if any, only once, and followed by a name's
// first character.
bool isQualifiedName(const char *from, const char *stop)
{
    const void *found = std::memchr(from, ':', size_t(stop - from));
    if (!found)
        return true;
    const char *colon = static_cast<const char *>(found);
    return colon + 1 < stop && isNameStart(colon[1])
        && !std::memchr(colon + 1, ':', size_t(stop - colon - 1));
}

// What the bytes of an attribute value need before they can be reported.
enum class ValueBytes {
    Plain, // ASCII from the blank up, no "&" nor "<": as they stand
    Utf8, // as Plain, and bytes above 127: as they stand once checked
    Special // a reference, a blank other than the space, "<", a control
};

// The closing `quote` of an attribute value starting at `value`, sixteen
// bytes at a time, and what the bytes before it need; null when a Special
// byte comes before a sixteen-byte piece holding the quote, or fewer than
// sixteen bytes of the text are left (the value is then read in full by
// readRun()).
inline const char *valueEnd(const char *value, const char *end, char quote, ValueBytes *kind)
{
#ifdef __SSE2__
    unsigned highSeen = 0;
    for (const char *p = value; end - p >= 16; p += 16) {
        const __m128i b = load16(p);
        const unsigned high = maskOf(b);
        // Bytes from 0x80 are negative: below the blank too.
        const unsigned special = maskOf(_mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(0x20), b),
                                     _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('&')),
                                         _mm_cmpeq_epi8(b, _mm_set1_epi8('<')))))
            & ~high;
        const unsigned quotes = maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8(quote)));
        if (quotes != 0) {
            const int at = __builtin_ctz(quotes);
            const unsigned before = (1u << at) - 1;
            *kind = (special & before) != 0         ? ValueBytes::Special
                : ((high & before) | highSeen) != 0 ? ValueBytes::Utf8
                                                    : ValueBytes::Plain;
            return p + at;
        }
        if (special != 0)
            return nullptr;
        highSeen |= high;
    }
#else
    Q_UNUSED(value);
    Q_UNUSED(end);
    Q_UNUSED(quote);
#endif
    *kind = ValueBytes::Special;
    return nullptr;
}

#ifdef __SSE2__
// The closing double quote of a value of plain ASCII (no control
// character, "&" nor "<") starting at `value`, sixteen bytes at a time;
// null for any other value, or fewer than sixteen bytes left.
inline const char *plainValueEnd(const char *value, const char *end)
{
    for (const char *p = value; end - p >= 16; p += 16) {
        const __m128i b = load16(p);
        // Bytes from 0x80 are negative: below the blank too.
        const unsigned special = maskOf(_mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(0x20), b),
            _mm_or_si128(
                _mm_cmpeq_epi8(b, _mm_set1_epi8('&')), _mm_cmpeq_epi8(b, _mm_set1_epi8('<')))));
        const unsigned quotes = maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')));
        if (quotes != 0) {
            const unsigned before = (quotes & (0u - quotes)) - 1;
            return (special & before) != 0 ? nullptr : p + __builtin_ctz(quotes);
        }
        if (special != 0)
            return nullptr;
    }
    return nullptr;
}
#endif

bool isXmlCharacter(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// One character of [p, end) from UTF-8: its code and length, 0 when the
// bytes are not UTF-8 or not a character XML allows.
int utf8Character(const uchar *p, const uchar *end, uint *code)
{
    const uchar lead = *p;
    int length;
    uint c;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (!isXmlCharacter(c))
        return 0;
    *code = c;
    return length;
}

// The digits of a character reference ("&#...;" or "&#x...;") between
// `digit` and `semicolon`: the character, or 0 when they are not digits of
// a character XML allows.
uint referencedCharacter(const char *digit, const char *semicolon, bool hex)
{
    if (digit == semicolon)
        return 0;
    uint c = 0;
    for (; digit < semicolon; ++digit) {
        const char d = *digit;
        const char lower = char(d | 0x20);
        uint value = 0;
        if (d >= '0' && d <= '9')
            value = uint(d - '0');
        else if (hex && lower >= 'a' && lower <= 'f')
            value = uint(lower - 'a' + 10);
        else
            return 0;
        c = c * (hex ? 16 : 10) + value;
        if (c > 0x10FFFF)
            return 0;
    }
    return isXmlCharacter(c) ? c : 0;
}

// The character a predefined entity's name stands for, 0 for any other name.
uint predefinedEntity(QLatin1String name)
{
    static const struct
    {
        const char *name;
        char character;
    } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &entity : predefined) {
        if (name == QLatin1String(entity.name))
            return uchar(entity.character);
    }
    return 0;
}

// "&...;" at p: the character it stands for and its length, 0 when it is
// not a predefined entity or a character reference to an XML character.
int reference(const char *p, const char *end, uint *code)
{
    const char *semicolon
        = static_cast<const char *>(std::memchr(p, ';', size_t(std::min<qint64>(end - p, 12))));
    if (!semicolon)
        return 0;
    const int length = int(semicolon - p) + 1;
    const QLatin1String name(p + 1, length - 2);
    const bool numeric = name.size() >= 2 && name.at(0) == QLatin1Char('#');
    const bool hex = numeric && name.at(1) == QLatin1Char('x');
    *code
        = numeric ? referencedCharacter(p + (hex ? 3 : 2), semicolon, hex) : predefinedEntity(name);
    return *code ? length : 0;
}

// A character as UTF-8 at out[*written], when there is an out.
void put(uint code, char *out, int *written)
{
    if (!out)
        return;
    char *o = out + *written;
    if (code < 0x80) {
        *o = char(code);
        *written += 1;
    } else if (code < 0x800) {
        o[0] = char(0xC0 | (code >> 6));
        o[1] = char(0x80 | (code & 0x3F));
        *written += 2;
    } else if (code < 0x10000) {
        o[0] = char(0xE0 | (code >> 12));
        o[1] = char(0x80 | ((code >> 6) & 0x3F));
        o[2] = char(0x80 | (code & 0x3F));
        *written += 3;
    } else {
        o[0] = char(0xF0 | (code >> 18));
        o[1] = char(0x80 | ((code >> 12) & 0x3F));
        o[2] = char(0x80 | ((code >> 6) & 0x3F));
        o[3] = char(0x80 | (code & 0x3F));
        *written += 4;
    }
}

// A byte of a run that is not plain ASCII text at p: the character it
// stands for (with the bytes that belong to it) and its length, 0 when the
// scanner does not accept it there.
int specialCharacter(const char *p, const char *to, Run run, uint *code)
{
    const char c = *p;
    if (uchar(c) >= 0x80)
        return utf8Character(
            reinterpret_cast<const uchar *>(p), reinterpret_cast<const uchar *>(to), code);
    if (c == '\r' || c == '\n' || c == '\t') {
        *code = run == Run::Attribute ? uint(' ') : c == '\t' ? uint('\t') : uint('\n');
        return c == '\r' && p + 1 < to && p[1] == '\n' ? 2 : 1; // one line end
    }
    if (c == '&' && run != Run::Raw)
        return reference(p, to, code);
    if (c == '&') {
        *code = '&';
        return 1;
    }
    if (c == '<') {
        *code = '<';
        return run == Run::Attribute ? 0 : 1;
    }
    if (c == ']') {
        *code = ']';
        return run == Run::Text && to - p >= 3 && p[1] == ']' && p[2] == '>' ? 0 : 1;
    }
    return 0; // a control character
}

// Whether all eight bytes of `word` are plain text: ASCII from the blank
// up, and none of "&", "<" and "]", which decodeRun looks at one by one.
bool isPlainWord(quint64 word)
{
    const quint64 ones = Q_UINT64_C(0x0101010101010101);
    const quint64 highs = ones * 0x80;
    const auto hasZeroByte = [&](quint64 v) { return ((v - ones) & ~v & highs) != 0; };
    if (word & highs)
        return false;
    // Every byte below 0x80 here: one below 0x20 borrows into its high bit.
    if (((word - ones * 0x20) & ~word & highs) != 0)
        return false;
    return !hasZeroByte(word ^ (ones * '&')) && !hasZeroByte(word ^ (ones * '<'))
        && !hasZeroByte(word ^ (ones * ']'));
}

// Checks the characters of [from, to) and, when `out` is given, writes them
// there as UTF-8 (never more bytes than they take in the text); false on
// anything the scanner does not accept.
bool decodeRun(const char *from, const char *to, Run run, char *out, int *written)
{
    *written = 0;
    const char *p = from;
    while (to - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (!isPlainWord(word))
            break;
        if (out)
            std::memcpy(out + *written, p, 8);
        *written += 8;
        p += 8;
    }
    while (p < to) {
        const char c = *p;
        const uchar u = uchar(c);
        if (u >= 0x20 && u < 0x80 && c != '&' && c != '<' && c != ']') {
            if (out)
                out[*written] = c;
            ++*written;
            ++p;
            continue;
        }
        uint code = 0;
        const int length = specialCharacter(p, to, run, &code);
        if (length == 0)
            return false;
        if (u >= 0x80) {
            // Checked UTF-8: its bytes as they stand.
            if (out)
                std::memcpy(out + *written, p, size_t(length));
            *written += length;
        } else {
            put(code, out, written);
        }
        p += length;
    }
    return true;
}

// Whether the characters of [from, to) stand for their own bytes: checked
// UTF-8 and ASCII that needs no decoding (no reference, no line end or
// blank that a value turns into a space, no carriage return, no "<" nor
// "]"). Anything else is for decodeRun to decode or decline.
bool isVerbatim(const char *from, const char *to, Run run)
{
    for (const char *p = from; p < to;) {
        const uchar u = uchar(*p);
        uint code = 0;
        if (u >= 0xC2 && u <= 0xDF && to - p >= 2 && (uchar(p[1]) & 0xC0) == 0x80) {
            p += 2; // two bytes: always a character XML allows
        } else if (u >= 0x80) {
            const int length = utf8Character(
                reinterpret_cast<const uchar *>(p), reinterpret_cast<const uchar *>(to), &code);
            if (length == 0)
                return false;
            p += length;
        } else if ((u >= 0x20 && u != '&' && u != '<' && u != ']')
            || (run == Run::Text && (u == '\n' || u == '\t'))) {
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

// isUtf8OfXmlCharacters() a character at a time.
bool utf8OfXmlCharactersByByte(const char *from, const char *to)
{
    const quint64 highs = Q_UINT64_C(0x8080808080808080);
    for (const char *p = from; p < to;) {
        quint64 word = 0;
        if (to - p >= 8 && (std::memcpy(&word, p, 8), (word & highs) == 0)) {
            p += 8;
            continue;
        }
        const uchar u = uchar(*p);
        uint code = 0;
        if (u < 0x80) {
            ++p;
        } else if (u >= 0xC2 && u <= 0xDF && to - p >= 2 && (uchar(p[1]) & 0xC0) == 0x80) {
            p += 2; // two bytes: always a character XML allows
        } else {
            const int length = utf8Character(
                reinterpret_cast<const uchar *>(p), reinterpret_cast<const uchar *>(to), &code);
            if (length == 0)
                return false;
            p += length;
        }
    }
    return true;
}

#ifdef __SSE2__
// Which of sixteen bytes, as signed chars, lie in [low, high].
unsigned bytesWithin(__m128i b, char low, char high)
{
    return maskOf(_mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(char(low - 1))),
        _mm_cmpgt_epi8(_mm_set1_epi8(char(high + 1)), b)));
}
#endif

// isUtf8OfXmlCharacters() for the usual values, sixteen bytes at a time:
// true when every byte from 0x80 in [from, to) belongs to a sequence of two
// bytes or of three led by E1 to EC or EE (always characters XML allows),
// which the text, ending at `end`, holds sixteen bytes on from each piece;
// false when the bytes are to be checked one by one.
bool isUsualUtf8(const char *from, const char *to, const char *end)
{
#ifdef __SSE2__
    unsigned carried = 0; // the continuation bytes leads of the last piece ask of this one
    for (const char *p = from; p < to; p += 16) {
        if (end - p < 16)
            return false;
        const __m128i b = load16(p);
        const unsigned wanted = to - p >= 16 ? 0xFFFFu : (1u << (to - p)) - 1;
        const unsigned high = maskOf(b) & wanted;
        if (high == 0 && carried == 0)
            continue;
        const unsigned continuation
            = maskOf(_mm_cmpeq_epi8(
                  _mm_and_si128(b, _mm_set1_epi8(char(0xC0))), _mm_set1_epi8(char(0x80))))
            & wanted;
        const unsigned leadOfTwo = bytesWithin(b, char(0xC2), char(0xDF)) & wanted;
        const unsigned leadOfThree = (bytesWithin(b, char(0xE1), char(0xEC))
                                         | maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8(char(0xEE)))))
            & wanted;
        const unsigned asked = carried | (leadOfTwo << 1) | (leadOfThree << 1) | (leadOfThree << 2);
        if (high != (continuation | leadOfTwo | leadOfThree) || (asked & wanted) != continuation)
            return false;
        carried = asked >> 16;
        if ((asked & ~wanted & 0xFFFFu) != 0)
            return false; // a sequence cut by the end of the run
    }
    return carried == 0;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(end);
    return false;
#endif
}

// Whether the bytes from 0x80 in [from, to), within a text ending at `end`,
// are the UTF-8 of characters XML allows; the bytes below 0x80 are not
// looked at (a value whose bytes valueEnd() found Utf8 holds none that
// needs decoding).
bool isUtf8OfXmlCharacters(const char *from, const char *to, const char *end)
{
    return isUsualUtf8(from, to, end) || utf8OfXmlCharactersByByte(from, to);
}

// The bytes plain text is checked by at a time.
const int plainChunk = 16;

// Where the plain ASCII at the start of an attribute value or a text
// [from, to) ends (no control character but a text's line feeds and tabs,
// no byte above 127, no "&", "<", nor a text's "]"), within a text ending at
// `end`, sixteen bytes at a time; `to` when the run is plain throughout.
const char *plainEnd(const char *from, const char *to, const char *end, Run run)
{
    const char *p = from;
#ifdef __SSE2__
    while (p < to && end - p >= plainChunk) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Bytes from 0x80 are negative: below the blank too.
        __m128i special = _mm_cmpgt_epi8(_mm_set1_epi8(0x20), bytes);
        if (run == Run::Text) {
            const __m128i kept = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
            special = _mm_or_si128(
                _mm_andnot_si128(kept, special), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(']')));
        }
        special = _mm_or_si128(special,
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<'))));
        const unsigned found = unsigned(_mm_movemask_epi8(special));
        if (found != 0)
            return std::min(to, p + __builtin_ctz(found));
        p += plainChunk;
    }
#else
    Q_UNUSED(end);
#endif
    for (; p < to; ++p) {
        const uchar u = uchar(*p);
        const bool kept = run == Run::Text && (u == '\n' || u == '\t');
        if ((u < 0x20 && !kept) || u >= 0x80 || u == '&' || u == '<'
            || (run == Run::Text && u == ']'))
            return p;
    }
    return to;
}

// One "name = 'value'" of a tag or of the declaration.
struct Assignment
{
    const char *name;
    const char *nameStop;
    const char *value;
    const char *valueEnd;
};

enum class Next { End, Found, Bad };

// A bit of 64 for an attribute name, from its length and its first and
// last bytes: names of different bits are different, and only a tag whose
// names share a bit needs a closer look for a repeated one.
quint64 nameBit(const char *name, int size)
{
    const uint hash = uint(size) * 5 + uchar(name[0]) + uchar(name[size - 1]) * 3;
    return quint64(1) << (hash & 63u);
}

// The pair "name = 'value'" that starts at c, before `to`; false when
// there is none.
bool assignmentAt(const char *c, const char *to, Assignment *a)
{
    a->name = c;
    a->nameStop = nameEnd(c, to);
    if (!a->nameStop || a->nameStop == c || !isQualifiedName(c, a->nameStop))
        return false;
    c = a->nameStop;
    while (c < to && isBlank(*c))
        ++c;
    if (c == to || *c++ != '=')
        return false;
    while (c < to && isBlank(*c))
        ++c;
    if (c == to || (*c != '"' && *c != '\''))
        return false;
    a->value = c + 1;
    const void *quote = std::memchr(c + 1, *c, size_t(to - c - 1));
    a->valueEnd = quote ? static_cast<const char *>(quote) : to;
    return quote != nullptr;
}

// The next assignment from *cursor (blanks, which must precede it, then the
// pair) before `to`; *cursor moves past it. End when only blanks are left.
Next nextAssignment(const char **cursor, const char *to, Assignment *a)
{
    const char *c = *cursor;
    while (c < to && isBlank(*c))
        ++c;
    if (c == to)
        return Next::End;
    if (c == *cursor || !assignmentAt(c, to, a))
        return Next::Bad;
    *cursor = a->valueEnd + 1;
    return Next::Found;
}

// Whether the markup at "<" is a start or an end tag (not a comment, a
// processing instruction, CDATA or a declaration).
bool isTagStart(const char *lessThan)
{
    return lessThan[1] != '!' && lessThan[1] != '?';
}

const char *find(const char *from, const char *end, const char *what)
{
    const size_t length = std::strlen(what);
    const char *found = std::search(from, end, what, what + length);
    return found == end ? nullptr : found;
}

} // namespace

CRenderXmlScanner::CRenderXmlScanner(int maxDepth) : maxDepth(maxDepth), views(size_t(viewRoom)) { }

bool CRenderXmlScanner::scan(const char *data, qint64 size, Handler *handler)
{
    begin = position = lineCounted = lineStart = data;
    end = data + size;
    this->handler = handler;
    open.clear();
    nameGuesses.assign(GuessTags, {});
#ifdef __SSE2__
    for (TagNameGuess &guess : tagNameGuesses)
        guess.mask = 0;
#endif
    passOverFrom = 0;
    rootSeen = false;
    tagBefore = false;
    line = 1;
    if (size >= 5 && std::memcmp(data, "<?xml", 5) == 0 && !readDeclaration())
        return false;
    while (position < end) {
        const char *tag = indentedTag();
        if (!tag) {
            const void *found = std::memchr(position, '<', size_t(end - position));
            tag = found ? static_cast<const char *>(found) : end;
            if (!readText(tag))
                return false;
            if (tag == end)
                break;
        }
        if (!readMarkup(!open.empty()))
            return false;
    }
    return rootSeen && open.empty();
}

// version="1.0", then optionally an encoding that is UTF-8 and standalone.
bool CRenderXmlScanner::readDeclaration()
{
    const char *close = find(begin, end, "?>");
    if (!close)
        return false;
    const char *cursor = begin + 5;
    const char *names[] = {"version", "encoding", "standalone"};
    int next = 0;
    Assignment a;
    Next found;
    while ((found = nextAssignment(&cursor, close, &a)) == Next::Found) {
        const QLatin1String name(a.name, int(a.nameStop - a.name));
        // version first, then encoding and standalone, each optional.
        while (next > 0 && next < 3 && name != QLatin1String(names[next]))
            ++next;
        if (next == 3 || name != QLatin1String(names[next]))
            return false;
        const QLatin1String value(a.value, int(a.valueEnd - a.value));
        const bool understood = next == 0 ? value == QLatin1String("1.0")
            : next == 1 ? value.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
                        : value == QLatin1String("yes") || value == QLatin1String("no");
        if (!understood)
            return false;
        ++next;
    }
    if (found == Next::Bad)
        return false;
    if (next == 0)
        return false; // no version
    position = close + 2;
    return true;
}

bool CRenderXmlScanner::readText(const char *to)
{
    if (to == position)
        return true;
    const char *from = position;
    position = to;
    if (open.empty())
        return isBlankBetween(from, to); // outside the document element only blanks
    // Blanks between two tags are a text of their own, which every tree
    // of a page drops: they are only checked.
    if (tagBefore && end - to >= 2 && isTagStart(to) && isBlankBetween(from, to))
        return true;
    return readCharacters(from, to, false);
}

// Mostly a line feed and spaces come between two tags, which every tree
// of a page drops: they are passed over in one compare. The "<" of the
// start or end tag after them, null when no tag follows them so closely.
Q_ALWAYS_INLINE const char *CRenderXmlScanner::indentedTag()
{
#ifdef __SSE2__
    if (!tagBefore || open.empty() || end - position < 18 || *position != '\n')
        return nullptr;
    const char *from = position + 1;
    const unsigned others = ~maskOf(_mm_cmpeq_epi8(load16(from), _mm_set1_epi8(' '))) & 0xFFFFu;
    const char *tag = from + __builtin_ctz(others | 0x10000u);
    if (tag == from + 16 || *tag != '<' || !isTagStart(tag))
        return nullptr;
    if (lineCounted == position) {
        ++line;
        lineStart = from;
        lineCounted = tag;
    }
    position = tag;
    return tag;
#else
    return nullptr;
#endif
}

// Whether [from, to) is the indentation of a line, a line feed then spaces,
// checked in one sixteen-byte compare; its line is counted when the lines
// are counted up to `from`.
bool CRenderXmlScanner::isIndentation(const char *from, const char *to)
{
#ifdef __SSE2__
    if (to - from > 16 || end - from < 16 || *from != '\n')
        return false;
    const unsigned wanted = (1u << (to - from)) - 1;
    const unsigned spaces = maskOf(_mm_cmpeq_epi8(load16(from), _mm_set1_epi8(' '))) | 1u;
    if ((spaces & wanted) != wanted)
        return false;
    if (lineCounted == from) {
        ++line;
        lineStart = from + 1;
        lineCounted = to;
    }
    return true;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return false;
#endif
}

// Whether [from, to) holds only blanks; their line ends are counted when
// the lines are counted up to `from`.
bool CRenderXmlScanner::isBlankBetween(const char *from, const char *to)
{
    if (isIndentation(from, to))
        return true;
    int lineEnds = 0;
    const char *afterLineEnd = nullptr;
    const char *p = from;
#ifdef __SSE2__
    // Sixteen bytes at a time while the text has them.
    for (; to - p >= 16 || (to > p && end - p >= 16); p += 16) {
        const __m128i b = load16(p);
        const unsigned lineEndMask = maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')));
        const unsigned blanks = lineEndMask
            | maskOf(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8('\t'))),
                _mm_cmpeq_epi8(b, _mm_set1_epi8('\r'))));
        const int inRun = int(std::min<qint64>(16, to - p));
        const unsigned wanted = inRun == 16 ? 0xFFFFu : (1u << inRun) - 1;
        if ((blanks & wanted) != wanted)
            return false;
        const unsigned lineEndsHere = lineEndMask & wanted;
        if (lineEndsHere != 0) {
            // Mostly one line end between two tags.
            lineEnds
                += (lineEndsHere & (lineEndsHere - 1)) == 0 ? 1 : __builtin_popcount(lineEndsHere);
            afterLineEnd = p + (31 - __builtin_clz(lineEndsHere)) + 1;
        }
    }
#endif
    for (; p < to; ++p) {
        if (*p == '\n') {
            ++lineEnds;
            afterLineEnd = p + 1;
        } else if (!isBlank(*p)) {
            return false;
        }
    }
    if (lineCounted == from) {
        line += lineEnds;
        if (afterLineEnd)
            lineStart = afterLineEnd;
        lineCounted = to;
    }
    return true;
}

// Where `bytes` bytes are decoded; null while an element is passed over
// (its content is only checked).
char *CRenderXmlScanner::roomFor(qint64 bytes)
{
    if (passOverFrom > 0)
        return nullptr;
    if (qint64(decoded.size()) < bytes)
        decoded.resize(size_t(bytes));
    return decoded.data();
}

// A value or text [from, to) as UTF-8: its own bytes when it is plain,
// else decoded into `decoded` from `offset` on; null data when it is not
// understood. While an element is passed over it is only checked.
bool CRenderXmlScanner::readRun(
    const char *from, const char *to, bool text, qint64 offset, Place *place)
{
    const Run run = text ? Run::Text : Run::Attribute;
    const char *plain = plainEnd(from, to, end, run);
    if (plain == to || isVerbatim(plain, to, run)) {
        *place = {from, int(to - from), -1};
        return true;
    }
    char *out = roomFor(offset + (to - from));
    const int prefix = int(plain - from);
    if (out)
        std::memcpy(out + offset, from, size_t(prefix));
    int rest = 0;
    if (!decodeRun(plain, to, run, out ? out + offset + prefix : nullptr, &rest))
        return false;
    *place = {nullptr, prefix + rest, offset};
    return true;
}

CRenderUtf8 CRenderXmlScanner::utf8(const Place &place) const
{
    return CRenderUtf8(place.offset < 0 ? place.bytes : decoded.data() + place.offset, place.size);
}

bool CRenderXmlScanner::readCharacters(const char *from, const char *to, bool cdata)
{
    Place text;
    if (cdata) {
        int written = 0;
        char *out = roomFor(to - from);
        if (!decodeRun(from, to, Run::Raw, out, &written))
            return false;
        text = {nullptr, written, 0};
    } else if (!readRun(from, to, true, 0, &text)) {
        return false;
    }
    if (passOverFrom == 0 && (text.size > 0 || cdata))
        handler->characters(utf8(text), cdata);
    return true;
}

Q_ALWAYS_INLINE bool CRenderXmlScanner::readMarkup(bool inside)
{
    const char *next = position + 1;
    if (next >= end)
        return false;
    // The markup read last, before the text that follows it.
    tagBefore = true;
    if (*next == '/')
        return readEndTag();
    if (isNameStart(*next))
        return readStartTag(); // mostly
    tagBefore = false;
    return readOtherMarkup(inside);
}

// A processing instruction, a comment or a CDATA section at `position`,
// whose "<" is not followed by the end of the text, "/" or a name.
Q_NEVER_INLINE bool CRenderXmlScanner::readOtherMarkup(bool inside)
{
    const char *next = position + 1;
    int written = 0;
    if (*next == '?') {
        // A target with a colon, which the stream reader refuses, is left to it.
        const char *targetEnd = nameEnd(next + 1, end);
        if (!targetEnd || targetEnd == next + 1
            || std::memchr(next + 1, ':', size_t(targetEnd - next - 1))
            || (targetEnd - next - 1 == 3
                && QLatin1String(next + 1, 3).compare(QLatin1String("xml"), Qt::CaseInsensitive)
                    == 0))
            return false;
        const char *close = find(targetEnd, end, "?>");
        if (!close || (close != targetEnd && !isBlank(*targetEnd))
            || !decodeRun(targetEnd, close, Run::Raw, nullptr, &written))
            return false;
        position = close + 2;
        return true;
    }
    if (end - next >= 3 && std::memcmp(next, "!--", 3) == 0) {
        const char *dashes = find(next + 3, end, "--");
        if (!dashes || dashes + 2 >= end || dashes[2] != '>'
            || !decodeRun(next + 3, dashes, Run::Raw, nullptr, &written))
            return false;
        position = dashes + 3;
        return true;
    }
    if (inside && end - next >= 8 && std::memcmp(next, "![CDATA[", 8) == 0) {
        const char *from = next + 8;
        const char *close = find(from, end, "]]>");
        if (!close)
            return false;
        position = close + 3;
        return readCharacters(from, close, true);
    }
    // A document type, CDATA outside the document element, or "<" before
    // what no name begins with.
    return false;
}

void CRenderXmlScanner::countLines(const char *to)
{
    while (lineCounted < to) {
        const void *found = std::memchr(lineCounted, '\n', size_t(to - lineCounted));
        if (!found) {
            lineCounted = to;
            break;
        }
        ++line;
        lineCounted = lineStart = static_cast<const char *>(found) + 1;
    }
}

// The lines up to the end of the tag read last, which began at `tag`:
// without a look at its bytes when the lines before it are counted and it
// holds no line end.
Q_ALWAYS_INLINE void CRenderXmlScanner::countTagLines(const char *tag)
{
    if (!lineEndInTag && lineCounted >= tag)
        lineCounted = position;
    else
        countLines(position);
}

Q_ALWAYS_INLINE bool CRenderXmlScanner::readStartTag()
{
    const char *tag = position;
    const char *nameBegin = tag + 1;
    const char *nameStop = tagNameEnd(nameBegin);
    if (!nameStop || nameStop == nameBegin || (open.empty() && rootSeen))
        return false;
    lineEndInTag = false;
    const char *close = readAttributes(nameStop, passOverFrom == 0);
    if (!close)
        return false;
    const bool empty = *close == '/';
    if (empty)
        ++close;
    const int nameSize = int(nameStop - nameBegin);
    const int depth = int(open.size()) + 1;
    if (depth > maxDepth)
        return false;
    open.emplace_back(nameBegin, nameSize);
    rootSeen = true;
    position = close + 1;
    if (passOverFrom > 0) {
        if (empty)
            open.pop_back();
        countTagLines(tag);
        return true;
    }
    deliverStart(tag, nameSize, depth, empty);
    return true;
}

// The end of a start tag's name at `from`, as checkedNameEnd() finds it: first
// compared with the name met last in a tag whose name had the same first,
// second and tenth bytes (sixteen bytes at once), as tags of a kind follow
// each other.
Q_ALWAYS_INLINE const char *CRenderXmlScanner::tagNameEnd(const char *from)
{
#ifdef __SSE2__
    if (end - from >= 16) {
        TagNameGuess &guess
            = tagNameGuesses[(uchar(from[0]) + uchar(from[1]) * 5u + uchar(from[9]) * 17u)
                % GuessTagNames];
        if (guess.mask != 0
            && (maskOf(_mm_cmpeq_epi8(load16(from), guess.pattern)) & guess.mask) == guess.mask) {
            // The name must end there: neither a name character nor one
            // beyond ASCII after it.
            const uchar after = uchar(from[guess.size]);
            if (!nameCharacters[after] && after < 0x80)
                return from + guess.size;
        }
        const char *stop = checkedNameEnd(from);
        const int size = stop ? int(stop - from) : 0;
        if (size > 0 && size < 16) {
            char bytes[16] = {};
            std::memcpy(bytes, from, size_t(size));
            guess.pattern = load16(bytes);
            guess.mask = (1u << size) - 1;
            guess.size = size;
        }
        return stop;
    }
#endif
    return checkedNameEnd(from);
}

// The end of the name at `from` (nameEnd()), null when it is not one the
// stream reader takes (isQualifiedName()).
const char *CRenderXmlScanner::checkedNameEnd(const char *from) const
{
    const char *stop = nameEnd(from, end);
    return stop && stop != from && !isQualifiedName(from, stop) ? nullptr : stop;
}

// Reports a start tag whose attributes were read (an empty element's end
// with it).
Q_ALWAYS_INLINE void CRenderXmlScanner::deliverStart(
    const char *tag, int nameSize, int depth, bool empty)
{
    countTagLines(tag);
    for (const DecodedValue &value : qAsConst(decodedValues))
        views[size_t(value.index)].value = utf8(value.place);
    tagRead.name = CRenderUtf8(tag + 1, nameSize);
    tagRead.attributes = views.data();
    tagRead.count = viewCount;
    tagRead.line = line;
    tagRead.column = int(position - lineStart);
    tagRead.depth = depth;
    tagRead.tagStart = tag - begin;
    tagRead.tagEnd = position - begin;
    tagRead.empty = empty;
    const bool keep = handler->startTag(tagRead);
    if (empty)
        open.pop_back();
    else if (!keep)
        passOverFrom = depth;
}

// The attributes from the end of a tag's name to the end of the tag, which
// they find: the ">" of the tag, the "/" of "/>", or null when the tag is
// not understood. They are recorded into `views` (`viewCount` of them) when
// `record` is set, else only checked. A value that is not plain is decoded
// into `decoded` at the offset of its own bytes in the tag (it never takes
// more bytes decoded), so that nothing moves once written.
Q_ALWAYS_INLINE const char *CRenderXmlScanner::readAttributes(const char *from, bool record)
{
    viewCount = 0;
    if (!decodedValues.isEmpty())
        decodedValues.clear();
    TagGuesses &guesses = guessesFor(position + 1, from);
    // Mostly the guessed names after single spaces, then the tag's close.
    const char *cursor = readUsualAttributes(from, &guesses);
    if (isTagClose(cursor))
        return closeTag(cursor, &guesses);
    return readOtherAttributes(cursor, &guesses, record);
}

// The attributes of a tag from `cursor` on, where readUsualAttributes()
// stopped, as readAttributes() reads them. Apart, so that the usual tag is
// read without the registers and the stack that these need.
Q_NEVER_INLINE const char *CRenderXmlScanner::readOtherAttributes(
    const char *cursor, TagGuesses *guesses, bool record)
{
    for (;;) {
        if (viewCount == viewRoom) {
            viewRoom = viewRoom * 2 + 16;
            views.resize(size_t(viewRoom));
            cursor = readUsualAttributes(cursor, guesses);
            continue;
        }
        const size_t place = size_t(viewCount) % GuessPlaces;
        NameGuess &guess = guesses->places[place];
        NameGuess &alternate = guesses->alternates[place];
        Render_Attribute_struct *view = &views[size_t(viewCount)];
        const char *c = skipBlanksInTag(cursor);
        if (isTagClose(c))
            return closeTag(c, guesses);
        if (c == end || c == cursor)
            return nullptr;
        NameFound found = NameFound::Guess;
        if (!(cursor = readAttribute(c, &guess, &alternate, view, &found)))
            return nullptr;
        if (found == NameFound::Alternate)
            swappedAt(guesses, viewCount);
        else if (found == NameFound::New)
            newNameAt(guesses, viewCount);
        keepAttribute();
        if (!record && !decodedValues.isEmpty())
            decodedValues.clear();
        cursor = readUsualAttributes(cursor, guesses);
    }
}

// The usual attributes from `cursor` on, each after a single space
// (readGuessedAttribute()) with its place's guessed name or the alternate,
// which becomes the guess: recorded from views[viewCount] on while there is
// room, up to the last of the places guessed (viewCount counts them). The
// byte after the last of them, `cursor` when there is none.
Q_ALWAYS_INLINE const char *CRenderXmlScanner::readUsualAttributes(
    const char *cursor, TagGuesses *guesses)
{
    // Held apart from the members, which the records written might alias.
    const char *const textEnd = end;
    const char *const stop = textEnd - 16; // the guesses' compares read sixteen bytes
    // Up to the room for records and the last of the places.
    Render_Attribute_struct *const first = views.data();
    Render_Attribute_struct *view = first + viewCount;
    Render_Attribute_struct *const last
        = first + std::min(viewRoom, (viewCount | (GuessPlaces - 1)) + 1);
    NameGuess *guess = &guesses->places[size_t(viewCount) % GuessPlaces];
    for (; view < last && cursor < stop && *cursor == ' '; ++view, ++guess) {
        const char *next = readGuessedAttribute(cursor + 1, *guess, view, textEnd);
        if (!next) {
            const int count = int(view - first);
            NameGuess &alternate = guesses->alternates[size_t(count) % GuessPlaces];
            next = readGuessedAttribute(cursor + 1, alternate, view, textEnd);
            if (!next)
                break;
            std::swap(*guess, alternate);
            swappedAt(guesses, count);
        }
        cursor = next;
    }
    viewCount = int(view - first);
    return cursor;
}

// The close of a tag whose attributes were read: c, or null when a name is
// repeated. A tag made of names known to differ is not compared again.
const char *CRenderXmlScanner::closeTag(const char *c, TagGuesses *guesses)
{
    // The guesses are this tag's names, place by place.
    if (viewCount <= guesses->distinct)
        return c;
    if (viewCount > 1 && sameNameInTag())
        return nullptr;
    if (viewCount <= GuessPlaces) {
        guesses->distinct = viewCount;
        guesses->known[guesses->knownLast ^= 1] = {guesses->swapped, viewCount};
    }
    return c;
}

// The guess and the alternate at a tag's place `count` changed places: the
// guesses from there on are no longer those found different, unless they
// were found different in the same arrangement before.
void CRenderXmlScanner::swappedAt(TagGuesses *guesses, int count)
{
    guesses->swapped ^= 1u << (count % GuessPlaces);
    guesses->distinct = std::min(guesses->distinct, count);
    for (const TagGuesses::Known &known : guesses->known) {
        if (known.swapped == guesses->swapped)
            guesses->distinct = std::max(guesses->distinct, known.distinct);
    }
}

// A name not guessed became the guess at place `count`: the arrangements
// known are no longer those of the guesses.
void CRenderXmlScanner::newNameAt(TagGuesses *guesses, int count)
{
    guesses->distinct = std::min(guesses->distinct, count);
    guesses->swapped = 0;
    guesses->known = {};
}

// The guessed names of the attributes of a tag whose name is [name, stop).
CRenderXmlScanner::TagGuesses &CRenderXmlScanner::guessesFor(const char *name, const char *stop)
{
    const uint key = uint(stop - name) * 7 + uchar(name[0]) + uchar(stop[-1]) * 3;
    return nameGuesses[size_t(key % GuessTags)];
}

// The first byte from c on that is not a blank, noting a line end.
const char *CRenderXmlScanner::skipBlanksInTag(const char *c)
{
    for (; c < end && isBlank(*c); ++c)
        lineEndInTag = lineEndInTag || *c == '\n';
    return c;
}

// Whether c is the ">" or the "/>" that closes a tag.
bool CRenderXmlScanner::isTagClose(const char *c) const
{
    return c < end && (*c == '>' || (*c == '/' && c + 1 < end && c[1] == '>'));
}

// The attribute read last is reported (its decoded value at its place).
void CRenderXmlScanner::keepAttribute()
{
    if (!decodedValues.isEmpty() && decodedValues.last().index < 0)
        decodedValues.last().index = viewCount;
    ++viewCount;
}

// One "name = 'value'" at c; the byte after its value, or null when it is
// not understood. The value is the span of its own bytes, or, when it had
// to be decoded, the last of `decodedValues` (index -1: its attribute's
// place is set by the caller). *found: how the name was found.
const char *CRenderXmlScanner::readAttribute(const char *c, NameGuess *guess, NameGuess *alternate,
    Render_Attribute_struct *attribute, NameFound *found)
{
    const char *nameStop = attributeNameEnd(c, guess, alternate, found);
    if (!nameStop)
        return nullptr;
    attribute->name = CRenderUtf8(c, int(nameStop - c));
    attribute->number = guess->number;
    ValueBytes kind = ValueBytes::Special;
    const char *value = nullptr;
    const char *close = nullptr;
    if (end - nameStop >= 2 && *nameStop == '=' && (nameStop[1] == '"' || nameStop[1] == '\'')) {
        value = nameStop + 2;
        close = valueEnd(value, end, nameStop[1], &kind);
        if (!close)
            close = static_cast<const char *>(std::memchr(value, nameStop[1], size_t(end - value)));
    } else {
        // Blanks around "=", which may be line ends.
        Assignment a;
        if (!assignmentAt(c, end, &a))
            return nullptr;
        lineEndInTag = true;
        value = a.value;
        close = a.valueEnd;
    }
    if (!close)
        return nullptr;
    if (kind == ValueBytes::Plain
        || (kind == ValueBytes::Utf8 && isUtf8OfXmlCharacters(value, close, end))) {
        attribute->value = CRenderUtf8(value, int(close - value));
        return close + 1;
    }
    lineEndInTag = true;
    Place place;
    if (!readRun(value, close, false, value - position, &place))
        return nullptr;
    if (place.offset < 0)
        attribute->value = utf8(place);
    else
        decodedValues.append({-1, place});
    return close + 1;
}

// The usual attribute: the guessed name, "=", and a double-quoted value
// of ASCII or checked UTF-8 that needs no decoding, read in a few
// sixteen-byte compares. The byte after its value, or null for any other
// (read by readAttribute()).
Q_ALWAYS_INLINE const char *CRenderXmlScanner::readGuessedAttribute(
    const char *c, const NameGuess &guess, Render_Attribute_struct *attribute, const char *textEnd)
{
#ifdef __SSE2__
    // A guess without a pattern never matches: its mask asks for a
    // seventeenth byte.
    if ((maskOf(_mm_cmpeq_epi8(load16(c), guess.pattern)) & guess.mask) != guess.mask)
        return nullptr;
    const int size = guess.name.size();
    const char *value = c + size + 2;
    const char *close = plainValueEnd(value, textEnd);
    if (!close) {
        ValueBytes kind = ValueBytes::Special;
        close = valueEnd(value, textEnd, '"', &kind);
        if (!close || kind == ValueBytes::Special
            || (kind == ValueBytes::Utf8 && !isUtf8OfXmlCharacters(value, close, textEnd)))
            return nullptr;
    }
    attribute->name = CRenderUtf8(c, size);
    attribute->value = CRenderUtf8(value, int(close - value));
    attribute->number = guess.number;
    return close + 1;
#else
    Q_UNUSED(c);
    Q_UNUSED(guess);
    Q_UNUSED(attribute);
    Q_UNUSED(textEnd);
    return nullptr;
#endif
}

// Whether the text at c holds the guessed name followed by "=".
bool CRenderXmlScanner::isGuess(const char *c, const NameGuess &guess) const
{
#ifdef __SSE2__
    // The name, "=" and the quote in one compare.
    if (guess.mask != NoPattern && end - c >= 16)
        return (maskOf(_mm_cmpeq_epi8(load16(c), guess.pattern)) & guess.mask) == guess.mask;
#endif
    const int size = guess.name.size();
    return size > 0 && end - c > size && c[size] == '='
        && CRenderUtf8::sameBytes(c, guess.name.data(), size);
}

// The end of the attribute name at c, null when there is none: the guess
// when the text holds it followed by "=" (a name checked before), the
// alternate (which becomes the guess), else the name read, which becomes the
// guess, the guess before it the alternate.
const char *CRenderXmlScanner::attributeNameEnd(
    const char *c, NameGuess *guess, NameGuess *alternate, NameFound *found)
{
    *found = NameFound::Guess;
    if (isGuess(c, *guess))
        return c + guess->name.size();
    std::swap(*guess, *alternate);
    *found = NameFound::Alternate;
    if (isGuess(c, *guess))
        return c + guess->name.size();
    const char *nameStop = nameEnd(c, end);
    if (!nameStop || nameStop == c || !isQualifiedName(c, nameStop))
        return nullptr;
    guessName(c, int(nameStop - c), guess);
    *found = NameFound::New;
    return nameStop;
}

// A name met at a guess's place becomes its guess.
void CRenderXmlScanner::guessName(const char *name, int size, NameGuess *guess)
{
    guess->name = CRenderUtf8(name, size);
    guess->number = handler->attributeNumber(guess->name);
#ifdef __SSE2__
    guess->mask = NoPattern;
    if (size <= 14) {
        char bytes[16] = {};
        std::memcpy(bytes, name, size_t(size));
        bytes[size] = '=';
        bytes[size + 1] = '"';
        guess->pattern = load16(bytes);
        guess->mask = (1u << (size + 2)) - 1;
    }
#endif
}

// Whether two of the tag's names are the same, compared in full.
bool CRenderXmlScanner::sameNameInTag() const
{
    const auto same = [](const Render_Attribute_struct &a, const Render_Attribute_struct &b) {
        return a.name.size() == b.name.size()
            && std::memcmp(a.name.data(), b.name.data(), size_t(a.name.size())) == 0;
    };
    if (viewCount <= 16) {
        std::array<quint64, 16> bits {};
        for (int i = 0; i < viewCount; ++i)
            bits[size_t(i)] = nameBit(views[size_t(i)].name.data(), views[size_t(i)].name.size());
        for (int i = 1; i < viewCount; ++i) {
            for (int j = 0; j < i; ++j) {
                if (bits[size_t(i)] == bits[size_t(j)] && same(views[size_t(i)], views[size_t(j)]))
                    return true;
            }
        }
        return false;
    }
    QVector<QLatin1String> names;
    names.reserve(viewCount);
    for (int i = 0; i < viewCount; ++i)
        names.append(QLatin1String(views[size_t(i)].name.data(), views[size_t(i)].name.size()));
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

Q_ALWAYS_INLINE bool CRenderXmlScanner::readEndTag()
{
    const char *tag = position;
    const char *nameBegin = tag + 2;
    if (open.empty())
        return false;
    // The name must be the open element's, followed by blanks and ">".
    const CRenderUtf8 last = open.back();
    const char *cursor = nameBegin + last.size();
    if (end - nameBegin <= last.size()
        || !CRenderUtf8::sameBytes(nameBegin, last.data(), last.size()))
        return false;
    bool lineEnd = false;
    for (; cursor < end && isBlank(*cursor); ++cursor)
        lineEnd = lineEnd || *cursor == '\n';
    if (cursor == end || *cursor != '>')
        return false;
    const int depth = int(open.size());
    open.pop_back();
    position = cursor + 1;
    if (lineCounted == tag && !lineEnd)
        lineCounted = position;
    if (passOverFrom > 0) {
        if (depth == passOverFrom)
            passOverFrom = 0;
        return true;
    }
    handler->endElement(depth, position - begin);
    return true;
}
