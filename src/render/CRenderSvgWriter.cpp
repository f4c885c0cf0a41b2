#include "CRenderSvgWriter.h"

#include "CRenderScene.h"

#include <QCoreApplication>
#include <QHash>
#include <QSaveFile>
#include <QtMath>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The text of the picture in one buffer, sized ahead from the page's object
// count and grown by doubling: appends are a copy behind a pointer, without
// the bookkeeping of QByteArray::append per piece.
class SvgText
{
public:
    explicit SvgText(int expectedBytes) { grow(expectedBytes); }

    template<int N> void put(const char (&literal)[N]) { put(literal, N - 1); }
    void put(const char *bytes, int count)
    {
        room(count);
        std::memcpy(cursor, bytes, size_t(count));
        cursor += count;
    }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void put(char c)
    {
        room(1);
        *cursor++ = c;
    }
    void putString(const char *text) { put(text, int(std::strlen(text))); }
    void putNumber(double value);
    // A colour component, 0 to 255, as putNumber writes it.
    void putComponent(int value)
    {
        room(3);
        const int v = qBound(0, value, 255);
        if (v >= 100)
            *cursor++ = char('0' + v / 100);
        if (v >= 10)
            *cursor++ = char('0' + v / 10 % 10);
        *cursor++ = char('0' + v % 10);
    }
    void putEscaped(const QString &text);
    void putUtf8(ushort u);

    QByteArray take()
    {
        buffer.resize(int(cursor - buffer.data()));
        QByteArray done;
        done.swap(buffer);
        return done;
    }

private:
    void room(qint64 count)
    {
        if (limit - cursor < count)
            grow(count);
    }
    void grow(qint64 count);

    QByteArray buffer;
    char *cursor = nullptr;
    char *limit = nullptr;
};

void SvgText::grow(qint64 count)
{
    const qint64 used = cursor ? cursor - buffer.data() : 0;
    const qint64 size = qMax<qint64>(qMax<qint64>(used * 2, used + count), 256);
    const qint64 largest = std::numeric_limits<int>::max() - 64;
    if (used + count > largest)
        qBadAlloc();
    buffer.resize(int(qMin(size, largest)));
    cursor = buffer.data() + used;
    limit = buffer.data() + buffer.size();
}

const char twoDigits[]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536"
      "37383940414243444546474849505152535455565758596061626364656667686970717273"
      "7475767778798081828384858687888990919293949596979899";

// Two decimals at most, without trailing zeros: enough for output units and
// much faster than the general notation.
void SvgText::putNumber(double value)
{
    // Clamped to a million, the hundredths fit 32 bits.
    const qint64 signedHundredths = qRound64(CRenderScene::clampCoordinate(value) * 100);
    room(24);
    if (signedHundredths < 0)
        *cursor++ = '-';
    const quint32 hundredths = quint32(qAbs(signedHundredths));
    quint32 whole = hundredths / 100;
    char digits[12];
    char *first = digits + sizeof(digits);
    while (whole >= 100) {
        first -= 2;
        std::memcpy(first, twoDigits + size_t(whole % 100) * 2, 2);
        whole /= 100;
    }
    if (whole >= 10) {
        first -= 2;
        std::memcpy(first, twoDigits + size_t(whole) * 2, 2);
    } else {
        *--first = char('0' + whole);
    }
    const size_t count = size_t(digits + sizeof(digits) - first);
    std::memcpy(cursor, first, count);
    cursor += count;
    const quint32 fraction = hundredths % 100;
    if (fraction != 0) {
        *cursor++ = '.';
        *cursor++ = char('0' + fraction / 10);
        if (fraction % 10)
            *cursor++ = char('0' + fraction % 10);
    }
}

QByteArray escaped(const QString &text)
{
    QString t = text.toHtmlEscaped();
    return t.replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
}

// A character of the basic plane but a surrogate, as two or three bytes of
// UTF-8.
void SvgText::putUtf8(ushort u)
{
    if (u < 0x800) {
        *cursor++ = char(0xC0 | (u >> 6));
    } else {
        *cursor++ = char(0xE0 | (u >> 12));
        *cursor++ = char(0x80 | ((u >> 6) & 0x3F));
    }
    *cursor++ = char(0x80 | (u & 0x3F));
}

// The bytes of escaped(text), written without temporaries when the text has
// no surrogate (a character beyond the basic plane).
void SvgText::putEscaped(const QString &text)
{
    room(qint64(text.size()) * 6);
    char *const start = cursor;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x80) {
            if (c.isSurrogate()) {
                cursor = start;
                put(escaped(text));
                return;
            }
            putUtf8(u);
            continue;
        }
        switch (u) {
        case '<':
            std::memcpy(cursor, "&lt;", 4);
            cursor += 4;
            break;
        case '>':
            std::memcpy(cursor, "&gt;", 4);
            cursor += 4;
            break;
        case '&':
            std::memcpy(cursor, "&amp;", 5);
            cursor += 5;
            break;
        case '"':
            std::memcpy(cursor, "&quot;", 6);
            cursor += 6;
            break;
        case '\n':
            *cursor++ = ' ';
            break;
        default:
            *cursor++ = char(u);
        }
    }
}

void appendAttribute(SvgText &out, const char *name, double value)
{
    out.put(' ');
    out.putString(name);
    out.put("=\"");
    out.putNumber(value);
    out.put('"');
}

void appendColor(SvgText &out, const QColor &c)
{
    out.put("rgb(");
    out.putComponent(c.red());
    out.put(',');
    out.putComponent(c.green());
    out.put(',');
    out.putComponent(c.blue());
    out.put(')');
}

void appendPaint(SvgText &out, const Render_Primitive_struct &p)
{
    if (p.fill.isValid() && p.fill.alpha() > 0) {
        out.put(" fill=\"");
        appendColor(out, p.fill);
        out.put('"');
        if (p.fill.alpha() < 255)
            appendAttribute(out, "fill-opacity", p.fill.alphaF());
    } else {
        out.put(" fill=\"none\"");
    }
    if (p.stroke.isValid() && p.stroke.alpha() > 0) {
        out.put(" stroke=\"");
        appendColor(out, p.stroke);
        out.put('"');
        appendAttribute(out, "stroke-width", p.strokeWidth);
        if (p.stroke.alpha() < 255)
            appendAttribute(out, "stroke-opacity", p.stroke.alphaF());
        if (!p.dash.isEmpty()) {
            out.put(" stroke-dasharray=\"");
            for (int i = 0; i < p.dash.size(); ++i) {
                if (i > 0)
                    out.put(' ');
                out.putNumber(p.dash.at(i) * p.strokeWidth);
            }
            out.put('"');
        }
    }
}

void appendPoints(SvgText &out, const QVector<QPointF> &points)
{
    out.put(" points=\"");
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            out.put(' ');
        out.putNumber(points.at(i).x());
        out.put(',');
        out.putNumber(points.at(i).y());
    }
    out.put('"');
}

QPointF onEllipse(const QRectF &r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(
        r.center().x() + r.width() / 2 * qCos(a), r.center().y() - r.height() / 2 * qSin(a));
}

void appendText(SvgText &out, const Render_Primitive_struct &p)
{
    static const char *anchors[] = {"start", "middle", "end"};
    static const char *baselines[] = {"hanging", "central", "alphabetic"};
    const int h = qBound(0, p.alignH, 2);
    const int v = qBound(0, p.alignV, 2);
    out.put("<text");
    appendAttribute(out, "x",
        h == 0       ? p.rect.left()
            : h == 1 ? p.rect.center().x()
                     : p.rect.right());
    appendAttribute(out, "y",
        v == 0       ? p.rect.top()
            : v == 1 ? p.rect.center().y()
                     : p.rect.bottom());
    out.put(" font-family=\"sans-serif\"");
    appendAttribute(out, "font-size", p.fontSize);
    out.put(" text-anchor=\"");
    out.putString(anchors[h]);
    out.put("\" dominant-baseline=\"");
    out.putString(baselines[v]);
    out.put("\" fill=\"");
    appendColor(out, p.fill);
    out.put('"');
    if (p.bold)
        out.put(" font-weight=\"bold\"");
    if (p.italic)
        out.put(" font-style=\"italic\"");
    out.put('>');
    out.putEscaped(p.text);
    out.put("</text>\n");
}

void appendPrimitive(SvgText &out, const Render_Primitive_struct &p)
{
    switch (p.kind) {
    case Render_Primitive_struct::Polyline:
    case Render_Primitive_struct::Polygon:
        if (p.points.size() < 2)
            return;
        out.putString(p.kind == Render_Primitive_struct::Polyline ? "<polyline" : "<polygon");
        appendPoints(out, p.points);
        appendPaint(out, p);
        out.putString(p.kind == Render_Primitive_struct::Polyline ? " stroke-linejoin=\"round\"/>\n"
                                                                  : "/>\n");
        return;
    case Render_Primitive_struct::Rect: {
        const QRectF r = p.rect.normalized();
        out.put("<rect");
        appendAttribute(out, "x", r.left());
        appendAttribute(out, "y", r.top());
        appendAttribute(out, "width", r.width());
        appendAttribute(out, "height", r.height());
        appendPaint(out, p);
        out.put("/>\n");
        return;
    }
    case Render_Primitive_struct::Ellipse: {
        const QRectF r = p.rect.normalized();
        out.put("<ellipse");
        appendAttribute(out, "cx", r.center().x());
        appendAttribute(out, "cy", r.center().y());
        appendAttribute(out, "rx", r.width() / 2);
        appendAttribute(out, "ry", r.height() / 2);
        appendPaint(out, p);
        out.put("/>\n");
        return;
    }
    case Render_Primitive_struct::Arc: {
        if (qAbs(p.spanAngle) >= 360) {
            Render_Primitive_struct whole = p;
            whole.kind = Render_Primitive_struct::Ellipse;
            appendPrimitive(out, whole);
            return;
        }
        const QPointF a = onEllipse(p.rect, p.startAngle);
        const QPointF b = onEllipse(p.rect, p.startAngle + p.spanAngle);
        out.put("<path d=\"M");
        out.putNumber(a.x());
        out.put(',');
        out.putNumber(a.y());
        out.put(" A");
        out.putNumber(p.rect.width() / 2);
        out.put(',');
        out.putNumber(p.rect.height() / 2);
        out.put(qAbs(p.spanAngle) > 180 ? " 0 1" : " 0 0");
        out.put(p.spanAngle > 0 ? " 0 " : " 1 ");
        out.putNumber(b.x());
        out.put(',');
        out.putNumber(b.y());
        out.put('"');
        appendPaint(out, p);
        out.put("/>\n");
        return;
    }
    case Render_Primitive_struct::Text:
        if (!p.text.isEmpty())
            appendText(out, p);
        return;
    }
}

// What QByteArray::number(value, 'g', 8) gives, without its general
// conversion for the values frames have: at most two decimals and eight
// significant digits.
void appendMatrixValue(SvgText &out, double value)
{
    const double v = CRenderScene::clampCoordinate(value);
    const qint64 hundredths = qRound64(v * 100);
    if (qAbs(v) < 1e6 && double(hundredths) / 100 == v && !(v == 0 && std::signbit(v)))
        out.putNumber(v);
    else
        out.put(QByteArray::number(v, 'g', 8));
}

void appendMatrix(SvgText &out, const QTransform &t)
{
    out.put("<g transform=\"matrix(");
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            out.put(' ');
        // Rotations need more than two decimals to keep a frame's corners.
        appendMatrixValue(out, values[i]);
    }
    out.put(")\">\n");
}

// How many objects of each id have come before on the page: open
// addressing over the ids, sized for the page's objects, without an
// allocation per id. The ids must outlive the counter.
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
        counts.reserve(size_t(expected));
    }

    // The count before this one, then counts it.
    int take(const QString &id)
    {
        if (ids.size() * 2 >= table.size())
            rehash();
        const size_t mask = table.size() - 1;
        for (size_t slot = qHash(id) & mask;; slot = (slot + 1) & mask) {
            const int entry = table[slot];
            if (entry < 0) {
                table[slot] = int(ids.size());
                ids.push_back(&id);
                counts.push_back(1);
                return 0;
            }
            if (*ids[size_t(entry)] == id)
                return counts[size_t(entry)]++;
        }
    }

private:
    void rehash()
    {
        table.assign(table.size() * 2, -1);
        const size_t mask = table.size() - 1;
        for (size_t entry = 0; entry < ids.size(); ++entry) {
            size_t slot = qHash(*ids[entry]) & mask;
            while (table[slot] >= 0)
                slot = (slot + 1) & mask;
            table[slot] = int(entry);
        }
    }

    std::vector<int> table;
    std::vector<const QString *> ids;
    std::vector<int> counts;
};

void appendTitle(SvgText &out, const QString &title)
{
    if (title.isEmpty())
        return;
    out.put("<title>");
    out.put(escaped(title));
    out.put("</title>\n");
}

void appendHeader(SvgText &out, const CRenderScene &scene, int pixelWidth)
{
    const double w = qMax(1.0, scene.width);
    const double h = qMax(1.0, scene.height);
    const double shownWidth = pixelWidth > 0 ? pixelWidth : w;
    out.put("<svg xmlns=\"http://www.w3.org/2000/svg\"");
    appendAttribute(out, "width", shownWidth);
    appendAttribute(out, "height", shownWidth * h / w);
    out.put(" viewBox=\"0 0 ");
    out.putNumber(w);
    out.put(' ');
    out.putNumber(h);
    out.put("\" data-page=\"");
    out.put(QByteArray::number(scene.pageIndex + 1));
    out.put("\" data-pages=\"");
    out.put(QByteArray::number(scene.pageCount));
    out.put("\">\n");
    appendTitle(out, scene.title);
    out.put("<rect class=\"page\" x=\"0\" y=\"0\"");
    appendAttribute(out, "width", w);
    appendAttribute(out, "height", h);
    out.put(" fill=\"");
    appendColor(out, scene.background);
    out.put("\"/>\n");
}

// The start tag of an object's group. `repeat` counts the objects of the
// same id before it on the page: the second is "PREFIX-ID~2".
void appendGroupStart(
    SvgText &out, const Render_Object_struct &object, const QString &idPrefix, int repeat)
{
    out.put("<g id=\"");
    out.putEscaped(idPrefix);
    out.put('-');
    out.putEscaped(object.id);
    if (repeat > 0) {
        out.put('~');
        out.put(QByteArray::number(repeat + 1));
    }
    out.put("\" data-id=\"");
    out.putEscaped(object.id);
    out.put("\" data-type=\"");
    out.putEscaped(object.type);
    out.put('"');
    if (!object.outcome.isEmpty()) {
        out.put(" data-outcome=\"");
        out.putEscaped(object.outcome);
        out.put('"');
    }
    if (object.lost)
        out.put(" class=\"lost\"");
    out.put(">\n");
}

void appendObject(SvgText &out, const Render_Object_struct &object)
{
    appendTitle(out, object.title);
    if (!object.primitives.isEmpty()) {
        const bool plain = object.transform.isIdentity();
        if (!plain)
            appendMatrix(out, object.transform);
        for (const Render_Primitive_struct &p : object.primitives)
            appendPrimitive(out, p);
        if (!plain)
            out.put("</g>\n");
    }
    for (const Render_Primitive_struct &p : object.pagePrimitives)
        appendPrimitive(out, p);
    out.put("</g>\n");
}

} // namespace

QByteArray CRenderSvgWriter::toSvg(
    const CRenderScene &scene, const QString &idPrefix, int pixelWidth)
{
    // About the bytes of an object of a generated page, so that a large
    // page is written without growing the buffer.
    SvgText out(512 + scene.objectCount() * 400);
    appendHeader(out, scene, pixelWidth);
    // The prefix is the same for every object: counting the object ids
    // counts the group ids.
    IdCounter seen(scene.objectCount());
    for (const Render_Object_struct *object : scene.objects) {
        appendGroupStart(out, *object, idPrefix, seen.take(object->id));
        appendObject(out, *object);
    }
    out.put("</svg>\n");
    return out.take();
}

bool CRenderSvgWriter::writeFile(const CRenderScene &scene, const QString &path, QString *error,
    const QString &idPrefix, int pixelWidth)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toSvg(scene, idPrefix, pixelWidth)) < 0
        || !file.commit()) {
        if (error) {
            *error = QCoreApplication::translate("CRenderSvgWriter", "cannot write %1: %2")
                         .arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
