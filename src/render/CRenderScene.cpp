#include "CRenderScene.h"

#include <QtMath>

#include <cstring>

namespace {

// The leading digits of a plain decimal ("-12.5": a sign, digits, a point,
// digits) as one integer; false for any other text or more than 15 digits.
uint code(QChar c)
{
    return c.unicode();
}

bool decimalDigits(const QChar *begin, const QChar *end, quint64 *digits, int *decimals)
{
    const QChar *c = begin;
    if (c != end && code(*c) == '-')
        ++c;
    const QChar *first = c;
    int count = 0;
    int fraction = -1;
    for (; c != end; ++c) {
        const uint u = code(*c);
        if (u >= '0' && u <= '9') {
            *digits = *digits * 10 + (u - '0');
            ++count;
            fraction += fraction >= 0 ? 1 : 0;
        } else if (u != '.' || fraction >= 0) {
            return false;
        } else {
            fraction = 0;
        }
    }
    const bool leadingZero = end - first > 1 && code(*first) == '0' && code(first[1]) != '.';
    *decimals = qMax(fraction, 0);
    return count > 0 && count <= 15 && fraction != 0 && first != end && code(*first) != '.'
        && !leadingZero && (*digits != 0 || first == begin);
}

// Equal characters, compared as their bytes (names are short).
bool sameText(QStringView a, QStringView b)
{
    // An empty text may have no characters at all (a null pointer).
    return a.size() == b.size()
        && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0);
}

const double powers[]
    = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

CRenderScene::CRenderScene()
{
    names.append(QString());
    nameIndex.insert(qHash(QStringView()), 0);
}

CRenderScene::~CRenderScene()
{
    clear();
}

void CRenderScene::clear()
{
    objects.clear();
    blocksUsed = 0;
    usedInBlock = ObjectBlock;
    store.clear();
    pointStore.clear();
    dashStore.clear();
    texts.used = 0; // its room stays for the next page
    names.resize(1);
    nameIndex.clear();
    nameIndex.insert(qHash(QStringView()), 0);
    lastType = 0;
    lastOutcome = 0;
}

void CRenderScene::reserve(int objectCount, int primitiveCount, int pointCount, int characters)
{
    objects.reserve(objectCount);
    store.reserve(primitiveCount);
    pointStore.reserve(pointCount);
    texts.reserve(characters);
}

Render_Object_struct *CRenderScene::addObject(QStringView id, QStringView type)
{
    Render_Object_struct *object = newObject(nameOf(type, &lastType));
    object->id = addText(id);
    return object;
}

Render_Object_struct *CRenderScene::addObject(const CRenderUtf8 &id, QStringView type)
{
    return addObject(id, nameOf(type, &lastType));
}

Render_Object_struct *CRenderScene::addObject(const CRenderUtf8 &id, int type)
{
    Render_Object_struct *object = newObject(type);
    object->id = addText(id);
    return object;
}

int CRenderScene::nameNumber(QStringView name)
{
    int found = 0;
    return nameOf(name, &found);
}

Render_Object_struct *CRenderScene::newObject(int type)
{
    if (usedInBlock == ObjectBlock) {
        blockIsNew = blocksUsed == blocks.size();
        if (blockIsNew)
            blocks.emplace_back(new Render_Object_struct[ObjectBlock]);
        ++blocksUsed;
        usedInBlock = 0;
    }
    Render_Object_struct *object = &blocks[blocksUsed - 1][size_t(usedInBlock++)];
    // An object of a block made for this page is as new; one of an earlier
    // page is made so.
    if (!blockIsNew)
        *object = Render_Object_struct();
    object->type = type;
    objects.append(object);
    return object;
}

void CRenderScene::setOutcome(Render_Object_struct *object, QStringView outcome)
{
    object->outcome = nameOf(outcome, &lastOutcome);
}

void CRenderScene::setTitle(Render_Object_struct *object, QStringView title)
{
    object->title = addText(title);
}

// Objects of a type mostly follow one another: the name looked up last
// (*last) is compared first.
int CRenderScene::nameOf(QStringView name, int *last)
{
    if (sameText(names.at(*last), name))
        return *last;
    const uint hash = qHash(name);
    for (auto found = nameIndex.constFind(hash);
         found != nameIndex.constEnd() && found.key() == hash; ++found) {
        if (sameText(names.at(*found), name)) {
            *last = *found;
            return *last;
        }
    }
    *last = names.size();
    nameIndex.insert(hash, *last);
    names.append(name.toString());
    return *last;
}

// Room for `count` characters more; what is held moves once.
void CRenderScene::TextStore::reserve(int count)
{
    if (count <= capacity)
        return;
    std::unique_ptr<QChar[]> larger(new QChar[size_t(count)]);
    std::copy(room.get(), room.get() + used, larger.get());
    room = std::move(larger);
    capacity = count;
}

QChar *CRenderScene::TextStore::append(int count)
{
    if (used + count > capacity)
        reserve(qMax(qMax(capacity * 2, used + count), 4096));
    QChar *const at = room.get() + used;
    used += count;
    return at;
}

Render_Range_struct CRenderScene::addText(QStringView text)
{
    const Render_Range_struct range {texts.size(), int(text.size())};
    std::copy(text.begin(), text.end(), texts.append(range.count));
    return range;
}

Render_Range_struct CRenderScene::addText(const CRenderUtf8 &text)
{
    const int first = texts.size();
    const int length = decodeInto(text, texts.append(text.size()));
    if (length >= 0) {
        texts.used = first + length;
        return {first, length};
    }
    texts.used = first;
    return addText(QStringView(QString::fromUtf8(text.data(), text.size())));
}

// Copies a range of primitives to the end of the store, unless it ends
// there already.
void CRenderScene::moveRangeToEnd(
    QVector<Render_Primitive_struct> *primitives, Render_Range_struct *range)
{
    if (range->count == 0) {
        range->first = primitives->size();
        return;
    }
    if (range->first + range->count == primitives->size())
        return;
    const int first = primitives->size();
    for (int i = 0; i < range->count; ++i) {
        // A copy: the vector may move as it grows.
        const Render_Primitive_struct primitive = primitives->at(range->first + i);
        primitives->append(primitive);
    }
    range->first = first;
}

Render_Primitive_struct &CRenderScene::appendToRange(
    Render_Range_struct *range, const Render_Primitive_struct &primitive)
{
    moveRangeToEnd(&store, range);
    store.append(primitive);
    ++range->count;
    return store.last();
}

Render_Primitive_struct &CRenderScene::addPrimitive(
    Render_Object_struct *object, const Render_Primitive_struct &primitive)
{
    return appendToRange(&object->primitives, primitive);
}

Render_Primitive_struct &CRenderScene::addPagePrimitive(
    Render_Object_struct *object, const Render_Primitive_struct &primitive)
{
    return appendToRange(&object->pagePrimitives, primitive);
}

void CRenderScene::moveToEnd(Render_Object_struct *object)
{
    moveRangeToEnd(&store, &object->primitives);
}

void CRenderScene::addPrimitives(Render_Object_struct *object, int first, int count)
{
    if (object->primitives.count == 0) {
        object->primitives = {first, count};
        return;
    }
    moveToEnd(object);
    for (int i = 0; i < count; ++i) {
        const Render_Primitive_struct primitive = store.at(first + i);
        store.append(primitive);
    }
    object->primitives.count += count;
}

void CRenderScene::setPoints(Render_Primitive_struct *primitive, const QPointF *points, int count)
{
    std::copy(points, points + count, addPoints(primitive, count));
}

QPointF *CRenderScene::addPoints(Render_Primitive_struct *primitive, int count)
{
    primitive->points = {pointStore.size(), count};
    pointStore.resize(pointStore.size() + count);
    return pointStore.data() + primitive->points.first;
}

void CRenderScene::setDash(Render_Primitive_struct *primitive, const QVector<double> &dash)
{
    primitive->dash = {dashStore.size(), dash.size()};
    dashStore += dash;
}

void CRenderScene::setText(Render_Primitive_struct *primitive, QStringView text)
{
    primitive->text = addText(text);
}

void CRenderScene::setText(Render_Primitive_struct *primitive, const CRenderUtf8 &text)
{
    primitive->text = addText(text);
}

void CRenderScene::trimText(Render_Primitive_struct *primitive) const
{
    Render_Range_struct &text = primitive->text;
    const QChar *const at = texts.constData();
    while (text.count > 0 && at[text.first].isSpace()) {
        ++text.first;
        --text.count;
    }
    while (text.count > 0 && at[text.first + text.count - 1].isSpace())
        --text.count;
}

// A number as QString::toDouble reads it, the plain decimals a written
// document holds without its general parser: up to 15 digits make an exact
// integer and a power of ten up to 1e15 is exact, so their quotient is the
// one correctly rounded value that toDouble gives too. Anything else
// (negative zero, exponents, blanks, ...) goes to toDouble.
double CRenderScene::number(QStringView text, bool *ok)
{
    quint64 digits = 0;
    int decimals = 0;
    if (!decimalDigits(text.begin(), text.end(), &digits, &decimals))
        return QString::fromRawData(text.data(), int(text.size())).toDouble(ok);
    if (ok)
        *ok = true;
    const double value = double(digits) / powers[decimals];
    return text.front() == QLatin1Char('-') ? -value : value;
}

// The same test as decimalDigits() in one pass over the bytes, for the many
// numbers of a page: a sign, digits with at most one point (with a digit on
// each side and no leading zero before a digit), 15 digits at most and no
// negative zero. The number ends at the first byte that cannot continue it.
const char *CRenderScene::readDecimal(const char *from, const char *end, double *value)
{
    const bool negative = from != end && *from == '-';
    const char *const first = from + (negative ? 1 : 0);
    quint64 digits = 0;
    const char *c = first;
    const auto readDigits = [&] {
        for (uint digit = 0; c != end && (digit = uint(uchar(*c)) - '0') < 10; ++c)
            digits = digits * 10 + digit;
    };
    readDigits();
    const char *point = nullptr;
    if (c != end && *c == '.') {
        point = c++;
        readDigits();
    }
    const qsizetype count = (c - first) - (point ? 1 : 0);
    const bool plain = count > 0 && count <= 15 && point != first && point != c - 1
        && !(c - first > 1 && *first == '0' && first[1] != '.') && (digits != 0 || !negative);
    if (!plain)
        return nullptr;
    const double magnitude = double(digits) / powers[point ? c - point - 1 : 0];
    *value = negative ? -magnitude : magnitude;
    return c;
}

// Anything but a plain decimal (negative zero, exponents, blanks, ...) is
// read by toDouble.
double CRenderScene::plainNumber(const CRenderUtf8 &text, bool *ok)
{
    const char *const end = text.data() + text.size();
    double value = 0;
    if (readDecimal(text.data(), end, &value) != end)
        return text.toString().toDouble(ok);
    if (ok)
        *ok = true;
    return value;
}

// ASCII and the two- and three-byte characters (Cyrillic, "№", ...) are
// decoded in one pass; a four-byte character, a malformed sequence and the
// range of U+F000 to U+FFFF (where a byte order mark and the
// non-characters stand) go to fromUtf8, which decides them.
QString CRenderScene::decode(const CRenderUtf8 &text)
{
    if (!text.data())
        return QString();
    QString decoded(text.size(), Qt::Uninitialized);
    const int length = decodeInto(text, decoded.data());
    if (length < 0)
        return QString::fromUtf8(text.data(), text.size());
    if (length != text.size())
        decoded.truncate(length);
    return decoded;
}

// The characters into `out` (room for one a byte); their count, or -1 when
// fromUtf8 must decide.
int CRenderScene::decodeInto(const CRenderUtf8 &text, QChar *out)
{
    const auto *c = reinterpret_cast<const uchar *>(text.data());
    const uchar *end = c + text.size();
    QChar *const start = out;
    while (c != end) {
        for (; c != end && *c < 0x80; ++c)
            *out++ = QChar(ushort(*c));
        if (c == end)
            break;
        const uint lead = *c;
        const qsizetype left = end - c;
        if (lead >= 0xC2 && lead < 0xE0 && left >= 2 && (c[1] & 0xC0) == 0x80) {
            *out++ = QChar(ushort(((lead & 0x1F) << 6) | (c[1] & 0x3F)));
            c += 2;
        } else if (lead >= 0xE0 && lead < 0xEF && left >= 3 && (c[1] & 0xC0) == 0x80
            && (c[2] & 0xC0) == 0x80 && (lead != 0xE0 || c[1] >= 0xA0)
            && (lead != 0xED || c[1] < 0xA0)) {
            *out++ = QChar(ushort(((lead & 0x0F) << 12) | ((c[1] & 0x3F) << 6) | (c[2] & 0x3F)));
            c += 3;
        } else {
            return -1;
        }
    }
    return int(out - start);
}

double CRenderScene::clampSize(double value)
{
    if (!std::isfinite(value) || value < 0)
        return 0;
    return qMin(value, coordinateLimit);
}

Render_Primitive_struct CRenderScene::arrowHead(
    const QPointF &from, const QPointF &to, double size, const QColor &color)
{
    Render_Primitive_struct head;
    head.kind = Render_Primitive_struct::Polygon;
    head.fill = color;
    const QPointF d = to - from;
    const double length = qSqrt(d.x() * d.x() + d.y() * d.y());
    if (length <= 0)
        return head;
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    setPoints(&head, {to, to - u * size + n * size * 0.4, to - u * size - n * size * 0.4});
    return head;
}
