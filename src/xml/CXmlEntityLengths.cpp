/*
 * Measures how long an entity's expansion would be without ever building it. lengthOf adds up the
 * literal text of a replacement and calls referenceLength for each reference, which recurses into
 * lengthOf. Finished lengths are cached and not recomputed, so declarations and the limit must be
 * in place before the first measurement.
 */
#include "CXmlEntityLengths.h"

void CXmlEntityLengths::declare(const QByteArray &name, const QByteArray &replacement)
{
    if (!replacements.contains(name))
        replacements.insert(name, replacement);
}

const QByteArray *CXmlEntityLengths::replacement(const QByteArray &name) const
{
    const auto found = replacements.constFind(name);
    return found == replacements.constEnd() ? nullptr : &*found;
}

qint64 CXmlEntityLengths::expandedLength(const QByteArray &name)
{
    QSet<QByteArray> open;
    return lengthOf(name, 0, &open);
}

bool CXmlEntityLengths::isPredefined(const QByteArray &name)
{
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

qint64 CXmlEntityLengths::utf16Length(const char *text, qint64 bytes)
{
    qint64 count = 0;
    for (qint64 i = 0; i < bytes; ++i) {
        const uchar c = uchar(text[i]);
        // Continuation bytes add nothing; a four-byte character adds 2, its surrogate pair.
        if ((c & 0xC0) != 0x80)
            count += c >= 0xF0 ? 2 : 1;
    }
    return count;
}

qint64 CXmlEntityLengths::referenceLength(
    const QByteArray &inner, int nesting, QSet<QByteArray> *open)
{
    if (inner.startsWith('#') || isPredefined(inner))
        return 1;
    return lengthOf(inner, nesting + 1, open);
}

qint64 CXmlEntityLengths::lengthOf(const QByteArray &name, int nesting, QSet<QByteArray> *open)
{
    const auto known = lengths.constFind(name);
    if (known != lengths.constEnd())
        return *known;
    const auto found = replacements.constFind(name);
    if (found == replacements.constEnd())
        return 0;
    // open holds the names on the current path only, so repeating an entity side by side is no
    // cycle.
    if (nesting > maxNesting || open->contains(name))
        return limit + 1;
    open->insert(name);
    const QByteArray &text = *found;
    qint64 total = 0;
    int from = 0;
    while (from < text.size() && total <= limit) {
        const int amp = text.indexOf('&', from);
        const int semicolon = amp < 0 ? -1 : text.indexOf(';', amp);
        // An ampersand with no semicolon after it is counted as plain text.
        if (semicolon < 0) {
            total += utf16Length(text.constData() + from, text.size() - from);
            break;
        }
        total += utf16Length(text.constData() + from, amp - from);
        total += referenceLength(text.mid(amp + 1, semicolon - amp - 1), nesting, open);
        from = semicolon + 1;
    }
    open->remove(name);
    // With limit 10, b = "12345" and a = "xy&b;&b;", a sums to 2 + 5 + 5 = 12 and is stored as 11.
    total = qMin(total, limit + 1);
    lengths.insert(name, total);
    return total;
}
