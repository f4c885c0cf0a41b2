#include "CRenderSvgWriter.h"

#include "CRenderScene.h"
#include "CRenderSvgNumber.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QtMath>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Room for the fixed text of one primitive's tag (every attribute name,
// colour and keyword it may have) and for its few single numbers.
constexpr qint64 tagRoom = 384 + 12 * CRenderSvgNumber::MaxLength;
// Room for a point of a polyline or polygon: two numbers and two separators.
constexpr qint64 pointRoom = 2 * CRenderSvgNumber::MaxLength + 2;
// The points of a polyline are given room this many at a time.
constexpr int pointBlock = 256;
// A picture written to a file goes out in pieces of about this size: small
// enough for the allocator to hand the same memory to the next picture.
constexpr qint64 pieceBytes = qint64(64) * 1024;

// memcpy for the short pieces of a picture (ids, types, colours) without
// a call: two overlapping words.
inline void copyBytes(char *to, const char *from, size_t count)
{
    if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        quint64 first = 0;
        quint64 last = 0;
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + count - 8, 8);
        std::memcpy(to, &first, 8);
        std::memcpy(to + count - 8, &last, 8);
    } else if (count >= 4) {
        quint32 first = 0;
        quint32 last = 0;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + count - 4, 4);
        std::memcpy(to, &first, 4);
        std::memcpy(to + count - 4, &last, 4);
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// The text of the picture in one buffer, reserved ahead from the scene's
// objects and primitives and grown by doubling. A piece of known size is
// written after `reserve` without a check of its own (`add`); `put` checks.
class SvgText
{
public:
    explicit SvgText(qint64 expectedBytes) { grow(expectedBytes); }

    // Makes room for `count` more bytes: that many may be added unchecked.
    void reserve(qint64 count)
    {
        if (limit - cursor < count)
            grow(count);
    }

    template<int N> void add(const char (&literal)[N])
    {
        std::memcpy(cursor, literal, size_t(N - 1));
        cursor += N - 1;
    }
    void add(char c) { *cursor++ = c; }
    void add(const char *bytes, size_t count)
    {
        copyBytes(cursor, bytes, count);
        cursor += count;
    }
    void addNumber(double value) { cursor = CRenderSvgNumber::writeCoordinate(cursor, value); }
    void addWhole(int value) { cursor = CRenderSvgNumber::writeWhole(cursor, value); }
    void addMatrixValue(double value)
    {
        cursor = CRenderSvgNumber::writeMatrixValue(cursor, value);
    }

    template<int N> void put(const char (&literal)[N])
    {
        reserve(N - 1);
        add(literal);
    }
    void put(const char *bytes, int count)
    {
        reserve(count);
        add(bytes, size_t(count));
    }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void putEscaped(QStringView text);
    // Bytes written before, from `offset` on: a text written twice.
    void putAgain(qint64 offset, qint64 count)
    {
        reserve(count);
        copyBytes(cursor, buffer.constData() + offset, size_t(count));
        cursor += count;
    }
    qint64 size() const { return cursor - buffer.constData(); }
    // The last `count` bytes written.
    const char *lastBytes(int count) const { return cursor - count; }

    QByteArray take()
    {
        buffer.resize(int(size()));
        QByteArray done;
        done.swap(buffer);
        return done;
    }
    // Writes the bytes so far to `device` and starts again at the front of
    // the buffer, so that a picture written to a file touches one piece of
    // memory again and again; false when the device takes them not all.
    bool drainTo(QIODevice *device)
    {
        const qint64 count = size();
        cursor = buffer.data();
        return device->write(buffer.constData(), count) == count;
    }

private:
    void grow(qint64 count);
    void addUtf8(ushort u);
    bool addEscapedCharacter(ushort u);

    QByteArray buffer;
    char *cursor = nullptr;
    char *limit = nullptr;
};

void SvgText::grow(qint64 count)
{
    const qint64 used = cursor ? size() : 0;
    const qint64 wanted = qMax<qint64>(qMax<qint64>(used * 2, used + count), 256);
    const qint64 largest = std::numeric_limits<int>::max() - 64;
    if (used + count > largest)
        qBadAlloc();
    buffer.resize(int(qMin(wanted, largest)));
    cursor = buffer.data() + used;
    limit = buffer.data() + buffer.size();
}

QByteArray escaped(const QString &text)
{
    QString t = text.toHtmlEscaped();
    return t.replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
}

// A character of the basic plane but a surrogate, as two or three bytes of
// UTF-8.
void SvgText::addUtf8(ushort u)
{
    if (u < 0x800) {
        *cursor++ = char(0xC0 | (u >> 6));
    } else {
        *cursor++ = char(0xE0 | (u >> 12));
        *cursor++ = char(0x80 | ((u >> 6) & 0x3F));
    }
    *cursor++ = char(0x80 | (u & 0x3F));
}

// One character as escaped(text) writes it; false for a surrogate, which
// needs the text around it.
bool SvgText::addEscapedCharacter(ushort u)
{
    switch (u) {
    case '<':
        add("&lt;");
        return true;
    case '>':
        add("&gt;");
        return true;
    case '&':
        add("&amp;");
        return true;
    case '"':
        add("&quot;");
        return true;
    case '\n':
        add(' ');
        return true;
    default:
        break;
    }
    if (u < 0x80) {
        add(char(u));
        return true;
    }
    if (QChar::isSurrogate(u))
        return false;
    addUtf8(u);
    return true;
}

// The ASCII characters that a text keeps as they are.
const std::array<bool, 128> plainAscii = [] {
    std::array<bool, 128> table {};
    for (int c = 0; c < 128; ++c)
        table[size_t(c)] = c != '<' && c != '>' && c != '&' && c != '"' && c != '\n';
    return table;
}();

#ifdef __SSE2__
// Sixteen characters as bytes when all of them are ASCII that stays as it
// is; false (nothing written) otherwise.
bool addPlainSixteen(const ushort *from, char *to)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 8));
    const __m128i beyondAscii = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const __m128i bytes = _mm_packus_epi16(low, high);
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('>'))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    if (_mm_movemask_epi8(special) != 0)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), bytes);
    return true;
}
#endif

// The bytes of escaped(text), written without temporaries when the text has
// no surrogate (a character beyond the basic plane). A long text is looked
// at sixteen characters at a time, which are copied as bytes unless they
// hold something to escape or a character beyond ASCII.
void SvgText::putEscaped(QStringView text)
{
    reserve(qint64(text.size()) * 6);
    char *const start = cursor;
    const auto *from = reinterpret_cast<const ushort *>(text.data());
    const ushort *const end = from + text.size();
    while (from < end) {
#ifdef __SSE2__
        if (end - from >= 16 && addPlainSixteen(from, cursor)) {
            from += 16;
            cursor += 16;
            continue;
        }
#endif
        const ushort *const stop = qMin(end, from + 16);
        for (; from < stop; ++from) {
            if (*from < 0x80 && plainAscii[*from]) {
                add(char(*from));
                continue;
            }
            if (!addEscapedCharacter(*from)) {
                cursor = start;
                put(escaped(text.toString()));
                return;
            }
        }
    }
}

// Texts made once per distinct key (a few words) of a picture: open
// addressing over a small table; once it is full, a key it does not hold
// is made again each time it comes.
template<int Words, int Capacity> class TextCache
{
public:
    using Key = std::array<quint64, Words>;
    struct Entry
    {
        Key key {};
        bool used = false;
        quint8 length = 0;
        int value = 0;
        char text[Capacity] = {};
    };
    enum : int { Size = 64, MaxLength = Capacity };

    // The entry of `key` and true, or the entry to make for it and false.
    Entry *find(const Key &key, bool *found)
    {
        quint64 mixed = 0;
        for (const quint64 word : key)
            mixed = (mixed ^ word) * 0x9E3779B97F4A7C15ULL;
        for (int probe = 0, slot = int(mixed >> 58); probe < Size; ++probe) {
            Entry &entry = entries[(slot + probe) & (Size - 1)];
            if (entry.used && entry.key == key) {
                *found = true;
                return &entry;
            }
            if (!entry.used) {
                *found = false;
                entry.key = key;
                entry.used = true;
                return &entry;
            }
        }
        *found = false;
        return &spare;
    }

private:
    Entry entries[Size];
    Entry spare;
};

// What `write` adds to `out`, kept in the cache's `entry` as well (when it
// fits) for the next time its key comes.
template<typename Entry, typename Write> void writeAndKeep(SvgText &out, Entry *entry, Write write)
{
    const qint64 start = out.size();
    write();
    const qint64 length = out.size() - start;
    if (length > qint64(sizeof(entry->text))) {
        entry->used = false;
        return;
    }
    std::memcpy(entry->text, out.lastBytes(int(length)), size_t(length));
    entry->length = quint8(length);
}

// The colour model and the five components of a colour (the first fourteen bytes of
// its QColor): equal keys are equal colours; two equal colours held
// differently are only made twice.
void addColorKey(quint64 *key, const QColor &color)
{
    static_assert(sizeof(QColor) == 16, "a QColor is its colour model and five components");
    const auto *bytes = reinterpret_cast<const char *>(&color);
    std::memcpy(key, bytes, 8);
    std::memcpy(key + 1, bytes + 6, 8);
}

// "rgb(R,G,B)" (the text) and the alpha (the value) of each distinct colour.
class ColorTexts
{
public:
    using Cache = TextCache<2, 16>;
    using Entry = Cache::Entry;

    const Entry &of(const QColor &color)
    {
        Cache::Key key;
        addColorKey(key.data(), color);
        bool found = false;
        Entry *entry = cache.find(key, &found);
        if (!found)
            make(entry, color);
        return *entry;
    }

private:
    static void make(Entry *entry, const QColor &color);

    Cache cache;
};

// A colour component, 0 to 255, as a coordinate is written.
char *writeComponent(char *to, int value)
{
    return CRenderSvgNumber::writeWhole(to, qBound(0, value, 255));
}

void ColorTexts::make(Entry *entry, const QColor &color)
{
    entry->value = color.alpha();
    char *to = entry->text;
    for (const char c : {'r', 'g', 'b', '('})
        *to++ = c;
    to = writeComponent(to, color.red());
    *to++ = ',';
    to = writeComponent(to, color.green());
    *to++ = ',';
    to = writeComponent(to, color.blue());
    *to++ = ')';
    entry->length = quint8(to - entry->text);
}

// The paint attributes of a solid primitive (fill, stroke and its width)
// per distinct fill, stroke and width: most primitives of a page share a
// few.
using PaintTexts = TextCache<5, 176>;

struct Writer
{
    const CRenderScene &scene;
    SvgText &out;
    ColorTexts colors;
    PaintTexts paints;

    void addColor(const ColorTexts::Entry &color) { out.add(color.text, color.length); }
    void addNumberAttribute(double value)
    {
        out.addNumber(value);
        out.add('"');
    }
    void addPaint(const Render_Primitive_struct &p);
    void writePaint(const Render_Primitive_struct &p);
    void addDashes(const Render_Primitive_struct &p);
    void addPoints(const Render_Span<QPointF> &points);
    void addRect(const Render_Primitive_struct &p);
    void addEllipse(const QRectF &r);
    void addArc(const Render_Primitive_struct &p);
    void appendText(const Render_Primitive_struct &p);
    void appendPrimitive(const Render_Primitive_struct &p);
};

void Writer::addPaint(const Render_Primitive_struct &p)
{
    if (p.dash.count != 0) {
        writePaint(p);
        return;
    }
    PaintTexts::Key key;
    addColorKey(key.data(), p.fill);
    addColorKey(key.data() + 2, p.stroke);
    std::memcpy(&key[4], &p.strokeWidth, sizeof(double));
    bool found = false;
    PaintTexts::Entry *entry = paints.find(key, &found);
    if (found) {
        out.add(entry->text, entry->length);
        return;
    }
    writeAndKeep(out, entry, [&] { writePaint(p); });
}

void Writer::writePaint(const Render_Primitive_struct &p)
{
    const ColorTexts::Entry &fill = colors.of(p.fill);
    if (p.fill.isValid() && fill.value > 0) {
        out.add(" fill=\"");
        addColor(fill);
        out.add('"');
        if (fill.value < 255) {
            out.add(" fill-opacity=\"");
            addNumberAttribute(p.fill.alphaF());
        }
    } else {
        out.add(" fill=\"none\"");
    }
    const ColorTexts::Entry &stroke = colors.of(p.stroke);
    if (!p.stroke.isValid() || stroke.value <= 0)
        return;
    out.add(" stroke=\"");
    addColor(stroke);
    out.add("\" stroke-width=\"");
    addNumberAttribute(p.strokeWidth);
    if (stroke.value < 255) {
        out.add(" stroke-opacity=\"");
        addNumberAttribute(p.stroke.alphaF());
    }
    if (p.dash.count != 0)
        addDashes(p);
}

void Writer::addDashes(const Render_Primitive_struct &p)
{
    out.add(" stroke-dasharray=\"");
    const Render_Span<double> dash = scene.dashOf(p);
    for (int i = 0; i < dash.size(); ++i) {
        if (i > 0)
            out.add(' ');
        out.addNumber(dash.at(i) * p.strokeWidth);
    }
    out.add('"');
}

void Writer::addPoints(const Render_Span<QPointF> &points)
{
    out.add(" points=\"");
    for (int i = 0; i < points.size(); ++i) {
        // Room for a block of points (and the closing quote) at a time.
        if (i % pointBlock == 0)
            out.reserve(pointBlock * pointRoom + 1);
        if (i > 0)
            out.add(' ');
        out.addNumber(points.at(i).x());
        out.add(',');
        out.addNumber(points.at(i).y());
    }
    out.add('"');
}

// QRectF::normalized without the library call for the usual rectangle.
QRectF normalizedRect(const QRectF &r)
{
    return r.width() >= 0 && r.height() >= 0 ? r : r.normalized();
}

void Writer::addRect(const Render_Primitive_struct &p)
{
    const QRectF r = normalizedRect(p.rect);
    out.add("<rect x=\"");
    out.addNumber(r.left());
    out.add("\" y=\"");
    out.addNumber(r.top());
    out.add("\" width=\"");
    out.addNumber(r.width());
    out.add("\" height=\"");
    addNumberAttribute(r.height());
    addPaint(p);
    out.add("/>\n");
}

void Writer::addEllipse(const QRectF &rect)
{
    const QRectF r = normalizedRect(rect);
    out.add("<ellipse cx=\"");
    out.addNumber(r.center().x());
    out.add("\" cy=\"");
    out.addNumber(r.center().y());
    out.add("\" rx=\"");
    out.addNumber(r.width() / 2);
    out.add("\" ry=\"");
    addNumberAttribute(r.height() / 2);
}

QPointF onEllipse(const QRectF &r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(
        r.center().x() + r.width() / 2 * qCos(a), r.center().y() - r.height() / 2 * qSin(a));
}

void Writer::addArc(const Render_Primitive_struct &p)
{
    const QPointF a = onEllipse(p.rect, p.startAngle);
    const QPointF b = onEllipse(p.rect, p.startAngle + p.spanAngle);
    out.add("<path d=\"M");
    out.addNumber(a.x());
    out.add(',');
    out.addNumber(a.y());
    out.add(" A");
    out.addNumber(p.rect.width() / 2);
    out.add(',');
    out.addNumber(p.rect.height() / 2);
    if (qAbs(p.spanAngle) > 180)
        out.add(" 0 1");
    else
        out.add(" 0 0");
    if (p.spanAngle > 0)
        out.add(" 0 ");
    else
        out.add(" 1 ");
    out.addNumber(b.x());
    out.add(',');
    addNumberAttribute(b.y());
}

struct TextKeywords
{
    const char *text;
    int length;
};

void Writer::appendText(const Render_Primitive_struct &p)
{
    static const TextKeywords anchors[] = {{"start", 5}, {"middle", 6}, {"end", 3}};
    static const TextKeywords baselines[] = {{"hanging", 7}, {"central", 7}, {"alphabetic", 10}};
    const int h = qBound(0, p.alignH, 2);
    const int v = qBound(0, p.alignV, 2);
    out.reserve(tagRoom);
    out.add("<text x=\"");
    out.addNumber(h == 0 ? p.rect.left() : h == 1 ? p.rect.center().x() : p.rect.right());
    out.add("\" y=\"");
    out.addNumber(v == 0 ? p.rect.top() : v == 1 ? p.rect.center().y() : p.rect.bottom());
    out.add("\" font-family=\"sans-serif\" font-size=\"");
    out.addNumber(p.fontSize);
    out.add("\" text-anchor=\"");
    out.add(anchors[h].text, size_t(anchors[h].length));
    out.add("\" dominant-baseline=\"");
    out.add(baselines[v].text, size_t(baselines[v].length));
    out.add("\" fill=\"");
    addColor(colors.of(p.fill));
    out.add('"');
    if (p.bold)
        out.add(" font-weight=\"bold\"");
    if (p.italic)
        out.add(" font-style=\"italic\"");
    out.add('>');
    out.putEscaped(scene.textOf(p));
    out.put("</text>\n");
}

void Writer::appendPrimitive(const Render_Primitive_struct &p)
{
    switch (p.kind) {
    case Render_Primitive_struct::Polyline:
    case Render_Primitive_struct::Polygon:
        if (p.points.count < 2)
            return;
        out.reserve(tagRoom);
        if (p.kind == Render_Primitive_struct::Polyline)
            out.add("<polyline");
        else
            out.add("<polygon");
        addPoints(scene.pointsOf(p));
        out.reserve(tagRoom + p.dash.count * pointRoom);
        addPaint(p);
        if (p.kind == Render_Primitive_struct::Polyline)
            out.add(" stroke-linejoin=\"round\"/>\n");
        else
            out.add("/>\n");
        return;
    case Render_Primitive_struct::Rect:
        out.reserve(tagRoom + p.dash.count * pointRoom);
        addRect(p);
        return;
    case Render_Primitive_struct::Ellipse:
    case Render_Primitive_struct::Arc:
        out.reserve(tagRoom + p.dash.count * pointRoom);
        if (p.kind == Render_Primitive_struct::Ellipse || qAbs(p.spanAngle) >= 360)
            addEllipse(p.rect);
        else
            addArc(p);
        addPaint(p);
        out.add("/>\n");
        return;
    case Render_Primitive_struct::Text:
        if (p.text.count != 0)
            appendText(p);
        return;
    }
}

void appendMatrix(SvgText &out, const QTransform &t)
{
    out.reserve(tagRoom);
    // Most frames are only moved.
    if (t.m11() == 1 && t.m12() == 0 && t.m21() == 0 && t.m22() == 1) {
        out.add("<g transform=\"matrix(1 0 0 1 ");
    } else {
        out.add("<g transform=\"matrix(");
        // Rotations need more than two decimals to keep a frame's corners.
        out.addMatrixValue(t.m11());
        out.add(' ');
        out.addMatrixValue(t.m12());
        out.add(' ');
        out.addMatrixValue(t.m21());
        out.add(' ');
        out.addMatrixValue(t.m22());
        out.add(' ');
    }
    out.addMatrixValue(t.dx());
    out.add(' ');
    out.addMatrixValue(t.dy());
    out.add(")\">\n");
}

// A hash of a text's UTF-16 units, spread over every bit (the page's ids
// are mostly short numbers, which differ in their last units only).
quint64 idHash(QStringView id)
{
    quint64 h = 0x9E3779B97F4A7C15ULL ^ quint64(id.size());
    const auto *unit = reinterpret_cast<const ushort *>(id.data());
    for (qsizetype i = 0; i < id.size(); ++i)
        h = (h ^ unit[i]) * 0x100000001B3ULL;
    // The upper half of a product depends on every bit of the state.
    return ((h ^ (h >> 32)) * 0x9E3779B97F4A7C15ULL) >> 32;
}

// How many objects of each id have come before on the page: open
// addressing over the ids by their hash, sized for the page's objects,
// without an allocation per id. The ids must outlive the counter.
class IdCounter
{
public:
    explicit IdCounter(int expected)
    {
        size_t size = 16;
        while (size < size_t(expected) * 2)
            size *= 2;
        table.assign(size, -1);
        ids.reserve(size_t(expected));
    }

    // The count before this one, then counts it.
    int take(QStringView id)
    {
        if (ids.size() * 2 >= table.size())
            rehash();
        const quint64 hash = idHash(id);
        const size_t mask = table.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const int entry = table[slot];
            if (entry < 0) {
                table[slot] = int(ids.size());
                ids.push_back({id, hash, 1});
                return 0;
            }
            Seen &seen = ids[size_t(entry)];
            if (seen.hash == hash && seen.id == id)
                return seen.count++;
        }
    }

private:
    struct Seen
    {
        QStringView id;
        quint64 hash;
        int count;
    };

    void rehash()
    {
        table.assign(table.size() * 2, -1);
        const size_t mask = table.size() - 1;
        for (size_t entry = 0; entry < ids.size(); ++entry) {
            size_t slot = ids[entry].hash & mask;
            while (table[slot] >= 0)
                slot = (slot + 1) & mask;
            table[slot] = int(entry);
        }
    }

    std::vector<int> table;
    std::vector<Seen> ids;
};

// The escaped texts that many objects share (types, outcomes): the scene
// numbers each distinct one, which is escaped once.
class SharedTexts
{
public:
    explicit SharedTexts(int count) : entries(size_t(count)) { }

    void put(SvgText &out, int index, const QString &text)
    {
        Entry &entry = entries[size_t(index)];
        if (entry.used) {
            out.put(entry.text, entry.length);
            return;
        }
        if (entry.tried) {
            // Longer than an entry holds.
            out.putEscaped(text);
            return;
        }
        entry.tried = true;
        entry.used = true;
        writeAndKeep(out, &entry, [&] { out.putEscaped(text); });
    }

private:
    struct Entry
    {
        bool tried = false;
        bool used = false;
        quint8 length = 0;
        char text[64] = {};
    };

    std::vector<Entry> entries;
};

void appendTitle(SvgText &out, QStringView title)
{
    if (title.isEmpty())
        return;
    out.put("<title>");
    out.put(escaped(title.toString()));
    out.put("</title>\n");
}

void appendHeader(Writer &writer, const CRenderScene &scene, int pixelWidth)
{
    SvgText &out = writer.out;
    const double w = qMax(1.0, scene.width);
    const double h = qMax(1.0, scene.height);
    const double shownWidth = pixelWidth > 0 ? pixelWidth : w;
    out.reserve(tagRoom);
    out.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    out.addNumber(shownWidth);
    out.add("\" height=\"");
    out.addNumber(shownWidth * h / w);
    out.add("\" viewBox=\"0 0 ");
    out.addNumber(w);
    out.add(' ');
    out.addNumber(h);
    out.add("\" data-page=\"");
    out.put(QByteArray::number(scene.pageIndex + 1));
    out.put("\" data-pages=\"");
    out.put(QByteArray::number(scene.pageCount));
    out.put("\">\n");
    appendTitle(out, scene.title);
    out.reserve(tagRoom);
    out.add("<rect class=\"page\" x=\"0\" y=\"0\" width=\"");
    out.addNumber(w);
    out.add("\" height=\"");
    out.addNumber(h);
    out.add("\" fill=\"");
    writer.addColor(writer.colors.of(scene.background));
    out.add("\"/>\n");
}

// The start tag of an object's group. `repeat` counts the objects of the
// same id before it on the page: the second is "PREFIX-ID~2".
void appendGroupStart(const CRenderScene &scene, SvgText &out, SharedTexts &shared,
    const Render_Object_struct &object, const QByteArray &groupStart, int repeat)
{
    const QStringView id = scene.idOf(object);
    const QString &type = scene.typeOf(object);
    const QString &outcome = scene.outcomeOf(object);
    // Room for the whole tag: the id twice and the type and outcome escaped
    // (six bytes a character at most), the repeat and the fixed text.
    out.reserve(groupStart.size() + 12 * qint64(id.size())
        + 6 * qint64(type.size() + outcome.size()) + 128);
    out.add(groupStart.constData(), size_t(groupStart.size()));
    const qint64 idStart = out.size();
    out.putEscaped(id);
    const qint64 idLength = out.size() - idStart;
    if (repeat > 0) {
        out.add('~');
        out.addWhole(repeat + 1);
    }
    out.add("\" data-id=\"");
    out.putAgain(idStart, idLength);
    out.add("\" data-type=\"");
    shared.put(out, object.type, type);
    out.add('"');
    if (!outcome.isEmpty()) {
        out.add(" data-outcome=\"");
        shared.put(out, object.outcome, outcome);
        out.add('"');
    }
    if (object.lost)
        out.add(" class=\"lost\"");
    out.add(">\n");
}

// The text of the primitives that several objects share (a symbol drawn
// the same for each), written once and then copied: an object's
// primitives are known by where they start in the scene and their count.
class SharedPrimitives
{
public:
    explicit SharedPrimitives(const CRenderScene &scene)
        : marks(size_t(scene.primitiveEnd()), Unused)
    {
        for (const Render_Object_struct *object : scene.objects) {
            if (object->primitives.count == 0)
                continue;
            int &mark = marks[size_t(object->primitives.first)];
            mark = mark == Unused ? UsedOnce : Shared;
        }
    }

    void append(Writer &writer, const Render_Range_struct &range)
    {
        int &mark = marks[size_t(range.first)];
        if (mark >= 0 && written[size_t(mark)].count == range.count) {
            const Written &text = written[size_t(mark)];
            writer.out.put(bytes.constData() + text.offset, text.length);
            return;
        }
        const qint64 start = writer.out.size();
        for (const Render_Primitive_struct &p : writer.scene.primitivesIn(range))
            writer.appendPrimitive(p);
        if (mark != Shared)
            return;
        const int length = int(writer.out.size() - start);
        mark = int(written.size());
        written.push_back({range.count, bytes.size(), length});
        bytes.append(writer.out.lastBytes(length), length);
    }

private:
    enum : int { Unused = -1, UsedOnce = -2, Shared = -3 };
    struct Written
    {
        int count;
        int offset;
        int length;
    };
    // Per primitive of the scene: how often a range starts there, or the
    // entry of `written` of the range written from it.
    std::vector<int> marks;
    std::vector<Written> written;
    QByteArray bytes;
};

void appendObject(Writer &writer, SharedPrimitives &shared, const Render_Object_struct &object)
{
    const CRenderScene &scene = writer.scene;
    appendTitle(writer.out, scene.titleOf(object));
    if (object.primitives.count != 0) {
        const bool plain = object.transform.isIdentity();
        if (!plain)
            appendMatrix(writer.out, object.transform);
        shared.append(writer, object.primitives);
        if (!plain)
            writer.out.put("</g>\n");
    }
    for (const Render_Primitive_struct &p : scene.pagePrimitivesOf(object))
        writer.appendPrimitive(p);
    writer.out.put("</g>\n");
}

// About the bytes of the picture: a group per object and a tag per
// primitive (a long polyline grows the buffer).
qint64 expectedSize(const CRenderScene &scene)
{
    qint64 bytes = 512;
    for (const Render_Object_struct *object : scene.objects)
        bytes += 96 + 144 * qint64(object->primitives.count + object->pagePrimitives.count);
    return bytes;
}

// The picture into `out`; with a `device`, written to it a piece at a
// time between objects (the offsets a tag refers back to stay within its
// object). False when the device did not take every byte.
bool writeScene(const CRenderScene &scene, const QString &idPrefix, int pixelWidth, SvgText &out,
    QIODevice *device)
{
    Writer writer {scene, out, {}, {}};
    appendHeader(writer, scene, pixelWidth);
    // The prefix is the same for every object: counting the object ids
    // counts the group ids.
    IdCounter seen(scene.objectCount());
    SharedTexts shared(scene.nameCount());
    SharedPrimitives sharedPrimitives(scene);
    const QByteArray groupStart = "<g id=\"" + escaped(idPrefix) + '-';
    for (const Render_Object_struct *object : scene.objects) {
        appendGroupStart(scene, out, shared, *object, groupStart, seen.take(scene.idOf(*object)));
        appendObject(writer, sharedPrimitives, *object);
        if (device && out.size() >= pieceBytes && !out.drainTo(device))
            return false;
    }
    out.put("</svg>\n");
    return !device || out.drainTo(device);
}

} // namespace

QByteArray CRenderSvgWriter::toSvg(
    const CRenderScene &scene, const QString &idPrefix, int pixelWidth)
{
    SvgText out(expectedSize(scene));
    writeScene(scene, idPrefix, pixelWidth, out, nullptr);
    return out.take();
}

bool CRenderSvgWriter::writeFile(const CRenderScene &scene, const QString &path, QString *error,
    const QString &idPrefix, int pixelWidth)
{
    QSaveFile file(path);
    SvgText out(qMin(expectedSize(scene), pieceBytes + pieceBytes / 4));
    if (!file.open(QIODevice::WriteOnly) || !writeScene(scene, idPrefix, pixelWidth, out, &file)
        || !file.commit()) {
        if (error) {
            *error = QCoreApplication::translate("CRenderSvgWriter", "cannot write %1: %2")
                         .arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
