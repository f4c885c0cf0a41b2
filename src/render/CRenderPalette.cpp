/*
 * Turns the colour and line-style texts of a scheme document into QColor values, style records and
 * dash patterns. read fills the name tables once; after that the colour lookups all end in the
 * UTF-8 overload, which tries the entry found last, then the hash table of known texts, and only
 * then resolve, whose result is remembered. The lookups are const but write these caches, so calls
 * from several threads need a lock around them. The caches depend on the name tables and have to
 * be emptied whenever those change.
 */
#include "CRenderPalette.h"

#include "CSvgColorPaintingProperties.h"
#include "CXmlElement.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

void readNamedValues(const CXmlElement &section, const QString &tag, QHash<QString, QString> *into)
{
    for (CXmlElement e = section.firstChildElement(tag); !e.isNull();
         e = e.nextSiblingElement(tag)) {
        const QString name = e.attribute(QStringLiteral("name"));
        // The first entry of a name wins. As both sections are read into one table, a colour style
        // also hides a voltage class of the same name.
        if (!name.isEmpty() && !into->contains(name))
            into->insert(name, e.attribute(QStringLiteral("value")));
    }
}

QString inherited(const QString &own, const QString &parents)
{
    // Only the first character is tested, so whatever follows a "#" yields to the parent's value.
    return own.isEmpty() || own.startsWith(QLatin1Char('#')) ? parents : own;
}

} // namespace

void CRenderPalette::clear()
{
    // Remembered colours were resolved through namedColors, and lastStyle points into lineStyles,
    // so none of them may survive the tables they came from.
    resolvedColors.clear();
    resolvedSlots.clear();
    lastResolved = -1;
    namedColors.clear();
    lineStyles.clear();
    lastStyleName.clear();
    lastStyle = nullptr;
}

void CRenderPalette::read(const CXmlElement &root)
{
    // Without this, the rule that the first entry wins would keep names of the document read
    // before.
    clear();
    readNamedValues(root.firstChildElement(QStringLiteral("ColorStyle")), QStringLiteral("Color"),
        &namedColors);
    readNamedValues(root.firstChildElement(QStringLiteral("VoltageClass")),
        QStringLiteral("Voltage"), &namedColors);

    const CXmlElement table = root.firstChildElement(QStringLiteral("TableLineStyles"));
    QHash<QString, QString> parents;
    for (CXmlElement e = table.firstChildElement(QStringLiteral("LineStyle")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("LineStyle"))) {
        const QString name = e.attribute(QStringLiteral("name"));
        if (name.isEmpty() || lineStyles.contains(name))
            continue;
        Render_Line_Style_struct style;
        style.color = e.attribute(QStringLiteral("color"));
        style.width = e.attribute(QStringLiteral("width"));
        style.style = e.attribute(QStringLiteral("style"));
        lineStyles.insert(name, style);
        parents.insert(name, e.attribute(QStringLiteral("parentName")));
    }
    // A derived style takes from its parent what it leaves empty or marks "#".
    for (auto it = lineStyles.begin(); it != lineStyles.end(); ++it) {
        const auto parent = lineStyles.constFind(parents.value(it.key()));
        // A style without a parent name ends here too: it looks up the empty name, which is never
        // stored.
        if (parent == lineStyles.constEnd() || parent.key() == it.key())
            continue;
        it->color = inherited(it->color, parent->color);
        it->width = inherited(it->width, parent->width);
        it->style = inherited(it->style, parent->style);
    }
}

QColor CRenderPalette::directColor(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("none") || t == QLatin1String("transparent"))
        return QColor();
    bool failed = false;
    const QColor c = CSvgColorPaintingProperties::GetColorFromString(t, &failed);
    return failed ? QColor() : c;
}

QColor CRenderPalette::color(const QString &text) const
{
    return color(QStringView(text));
}

QColor CRenderPalette::color(QStringView text) const
{
    QVarLengthArray<char, 64> ascii;
    for (const QChar c : text) {
        // Such a character takes more than one byte in UTF-8, so the copying is given up and the
        // whole text is converted from its start.
        if (c.unicode() >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            return color(CRenderUtf8(utf8.constData(), utf8.size()));
        }
        ascii.append(char(c.unicode()));
    }
    return color(CRenderUtf8(ascii.constData(), ascii.size()));
}

QColor CRenderPalette::color(const CRenderUtf8 &text) const
{
    if (text.isEmpty())
        return QColor();
    // Objects of a kind mostly repeat the colour text of the one before.
    if (lastResolved >= 0) {
        const Resolved_Color_struct &last = resolvedColors[size_t(lastResolved)];
        if (last.text.size() == text.size()
            && CRenderUtf8::sameBytes(last.text.constData(), text.data(), text.size()))
            return last.color;
    }
    const int known = resolvedIndex(text);
    if (known >= 0) {
        lastResolved = known;
        return resolvedColors[size_t(known)].color;
    }
    QColor c = resolve(text.toString());
    // An invalid result is kept as well, so a text that names no colour is resolved just once.
    remember(QByteArray(text.data(), text.size()), c);
    return c;
}

namespace {

// The dash patterns of the style names, made once and shared by every line
// that uses them (constant: only copied, never changed).
const QVector<double> &sharedDash(int pattern)
{
    // The index is the position of the name in dashOf() plus one, with 0 for no match:
    // "DashDotLine" stands at 2 there and gets entry 3, which is 4, 2, 1, 2. Both lists must
    // change together.
    static const QVector<double> patterns[]
        = {{}, {4, 2}, {1, 2}, {4, 2, 1, 2}, {4, 2, 1, 2, 1, 2}};
    return patterns[pattern];
}

// The dash pattern of a style name, compared as it is held.
template<typename Text> QVector<double> dashOf(const Text &style)
{
    static const char *const names[] = {"DashLine", "DotLine", "DashDotLine", "DashDotDotLine"};
    for (int i = 0; i < 4; ++i) {
        if (style == QLatin1String(names[i]))
            return sharedDash(i + 1);
    }
    return sharedDash(0);
}

// A colour text is short ("rgb(0,102,204)", "#C80000", "10kV"): up to 16
// bytes it is hashed as two words, at a fraction of a general hash; a longer
// one by qHashBits, so that texts that differ only in their middle spread.
size_t hashOf(const char *text, int size)
{
    const size_t count = size_t(size);
    if (count > 16)
        return qHashBits(text, count);
    quint64 head = 0;
    quint64 tail = 0;
    // Bytes not filled stay zero: the 7 bytes of "#C80000" use head alone, while the 14 of
    // "rgb(0,102,204)" put 8 in head and 6 in tail.
    std::memcpy(&head, text, qMin<size_t>(count, 8));
    if (count > 8)
        std::memcpy(&tail, text + 8, count - 8);
    const quint64 h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ count) * 0xFF51AFD7ED558CCDull;
    // A product's low bits depend only on the low bits of its factors, and the table's mask keeps
    // just those, so higher bits are folded down into them.
    return size_t(h ^ (h >> 29));
}

} // namespace

// Where the colour of a text resolved before is kept; -1 for a new text.
int CRenderPalette::resolvedIndex(const CRenderUtf8 &text) const
{
    if (resolvedSlots.empty())
        return -1;
    // The mask works as a remainder only because the table's size is a power of two: it starts at
    // 64 and doubles.
    const size_t mask = resolvedSlots.size() - 1;
    // The search has no other end than a match or a free slot. It stops because remember() keeps
    // at least half of the slots free.
    for (size_t slot = hashOf(text.data(), text.size()) & mask;; slot = (slot + 1) & mask) {
        const int index = resolvedSlots[slot];
        if (index < 0)
            return index;
        const QByteArray &known = resolvedColors[size_t(index)].text;
        if (known.size() == text.size()
            && CRenderUtf8::sameBytes(known.constData(), text.data(), text.size()))
            return index;
    }
}

// The text must not be known yet, since nothing here looks for a duplicate. The caller makes sure
// of it through resolvedIndex().
void CRenderPalette::remember(const QByteArray &text, const QColor &color) const
{
    resolvedColors.push_back({text, color});
    // The new entry is already counted, so the first makes a table of 64 slots and the 33rd, with
    // 66 > 64, one of 128.
    if (resolvedColors.size() * 2 > resolvedSlots.size()) {
        resolvedSlots.assign(qMax<size_t>(64, resolvedSlots.size() * 2), -1);
        // A larger mask moves the home slot of old entries, so all are placed again, the new one
        // among them.
        for (size_t i = 0; i < resolvedColors.size(); ++i)
            placeResolved(int(i));
    } else {
        placeResolved(int(resolvedColors.size() - 1));
    }
}

void CRenderPalette::placeResolved(int index) const
{
    const size_t mask = resolvedSlots.size() - 1;
    const QByteArray &text = resolvedColors[size_t(index)].text;
    size_t slot = hashOf(text.constData(), text.size()) & mask;
    // Steps past taken slots in the same order in which resolvedIndex() searches; the two must
    // agree or entries are not found again.
    while (resolvedSlots[slot] >= 0)
        slot = (slot + 1) & mask;
    resolvedSlots[slot] = index;
}

QColor CRenderPalette::resolve(const QString &text) const
{
    QString t = text.trimmed();
    // A name may lead to another name once or twice; four steps end any loop.
    for (int step = 0; step < 4 && !t.isEmpty(); ++step) {
        // The text is tried as a colour before it is looked up, so a name that is itself a
        // readable colour is not followed. Up to three names can lead to a colour, as the fourth
        // step is needed to read it.
        const QColor c = directColor(t);
        if (c.isValid())
            return c;
        const QString name = t.startsWith(QLatin1Char('#')) ? t.mid(1) : t;
        const auto it = namedColors.constFind(name);
        if (it == namedColors.constEnd())
            return QColor();
        t = it->trimmed();
    }
    return QColor();
}

QColor CRenderPalette::color(const QString &text, const QColor &fallback) const
{
    return color(QStringView(text), fallback);
}

QColor CRenderPalette::color(QStringView text, const QColor &fallback) const
{
    // The fallback stays out of the cache, so the same unresolved text can be asked for with
    // different fallbacks.
    const QColor c = color(text);
    return c.isValid() ? c : fallback;
}

QColor CRenderPalette::color(const CRenderUtf8 &text, const QColor &fallback) const
{
    const QColor c = color(text);
    return c.isValid() ? c : fallback;
}

// The pointer leads into the style table and is valid until the next read() or clear().
const Render_Line_Style_struct *CRenderPalette::lineStyle(const QString &name) const
{
    const auto it = lineStyles.constFind(name);
    return it == lineStyles.constEnd() ? nullptr : &it.value();
}

const Render_Line_Style_struct *CRenderPalette::lineStyle(const CRenderUtf8 &name) const
{
    if (lineStyles.isEmpty())
        return nullptr;
    // Lines of a kind name the same style one after another.
    if (!lastStyleName.isNull() && name.size() == lastStyleName.size()
        && (name.isEmpty()
            || std::memcmp(name.data(), lastStyleName.constData(), size_t(name.size())) == 0))
        return lastStyle;
    // A name the table lacks is remembered too, as a null style, so asking for it again in a row
    // costs no lookup.
    lastStyle = lineStyle(name.toString());
    lastStyleName = QByteArray(name.data(), name.size());
    // A null name means that nothing is remembered yet, so an empty name is stored as an empty but
    // non-null array.
    if (lastStyleName.isNull())
        lastStyleName = QByteArray("");
    return lastStyle;
}

QVector<double> CRenderPalette::dashPattern(const CRenderUtf8 &style)
{
    return dashOf(style);
}

QVector<double> CRenderPalette::dashPattern(QStringView style)
{
    return dashOf(style);
}
