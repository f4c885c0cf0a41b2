/*
 * Cuts, searches and widens UTF-8 bytes owned elsewhere: a cut points into the same memory, and
 * widening to UTF-16 takes one unit per byte unless a byte from 0x80 calls for the decoder.
 */
#include "CRenderUtf8.h"

#include <algorithm>

CRenderUtf8 CRenderUtf8::mid(int from, int length) const
{
    // Clamped to the text: of 5 bytes, mid(3, 9) gives the last 2 and mid(7) none.
    const int start = qBound(0, from, byteCount);
    const int rest = byteCount - start;
    return CRenderUtf8(bytes + start, length < 0 ? rest : qMin(length, rest));
}

int CRenderUtf8::indexOf(char c, int from) const
{
    // For a default text this also keeps its null pointer from memchr().
    if (from >= byteCount)
        return -1;
    const void *found = std::memchr(bytes + from, c, size_t(byteCount - from));
    return found ? int(static_cast<const char *>(found) - bytes) : -1;
}

int CRenderUtf8::count(QLatin1Char c) const
{
    const char b = c.toLatin1();
    return int(std::count(bytes, bytes + byteCount, b));
}

bool CRenderUtf8::isAscii() const
{
    for (int i = 0; i < byteCount; ++i) {
        if (uchar(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

// ASCII widened directly (the common case), the rest through the decoder.
QString CRenderUtf8::toString() const
{
    if (!bytes)
        return QString();
    QString text(byteCount, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < byteCount; ++i) {
        const uchar c = uchar(bytes[i]);
        // The units written so far are dropped, as a multi-byte sequence makes fewer units than
        // bytes.
        if (c >= 0x80)
            return QString::fromUtf8(bytes, byteCount);
        out[i] = QLatin1Char(char(c));
    }
    return text;
}

CRenderUtf8::Wide::Wide(const CRenderUtf8 &text)
{
    if (text.isAscii()) {
        // Up to 64 units fit without an allocation.
        units.resize(text.size());
        for (int i = 0; i < text.size(); ++i)
            units[i] = QLatin1Char(text.data()[i]);
        return;
    }
    const QString decoded = text.toString();
    units.append(decoded.constData(), decoded.size());
}
