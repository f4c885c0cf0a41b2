#ifndef CRENDERUTF8_H
#define CRENDERUTF8_H

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstring>

// A text as the bytes of its UTF-8, without a copy: a name, value or text
// as the scanner of written documents reports it and as a page tree holds
// it. Numbers, colours and names are read and compared as bytes; only what
// a picture keeps is made a QString.
class CRenderUtf8
{
public:
    CRenderUtf8() = default;
    CRenderUtf8(const char *bytes, int size) : bytes(bytes), byteCount(size) { }

    const char *data() const { return bytes; }
    int size() const { return byteCount; }
    bool isEmpty() const { return byteCount == 0; }
    bool operator==(QLatin1String ascii) const
    {
        return ascii.size() == byteCount
            && (byteCount == 0 || std::memcmp(ascii.data(), bytes, size_t(byteCount)) == 0);
    }
    bool operator!=(QLatin1String ascii) const { return !(*this == ascii); }
    // The bytes from `from` on, at most `length` of them (all when negative).
    CRenderUtf8 mid(int from, int length = -1) const;
    CRenderUtf8 left(int length) const { return mid(0, length); }
    // The place of the first byte `c` from `from` on, -1 when there is none.
    int indexOf(char c, int from = 0) const;
    int indexOf(QLatin1Char c, int from = 0) const { return indexOf(c.toLatin1(), from); }
    int count(QLatin1Char c) const;
    bool isAscii() const;
    QString toString() const;

    // Whether `size` bytes at a and b are the same, and a copy of `size`
    // bytes: short runs (the names and most values of a tag) in a few loads
    // of their own bytes, without a call.
    static bool sameBytes(const char *a, const char *b, int size)
    {
        if (size >= 8 && size <= 16)
            return word<quint64>(a) == word<quint64>(b)
                && word<quint64>(a + size - 8) == word<quint64>(b + size - 8);
        if (size >= 4 && size < 8)
            return word<quint32>(a) == word<quint32>(b)
                && word<quint32>(a + size - 4) == word<quint32>(b + size - 4);
        if (size > 16)
            return std::memcmp(a, b, size_t(size)) == 0;
        for (int i = 0; i < size; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    static void copyBytes(char *to, const char *from, int size)
    {
        if (size >= 8 && size <= 16) {
            const quint64 head = word<quint64>(from);
            const quint64 tail = word<quint64>(from + size - 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size > 16) {
            std::memcpy(to, from, size_t(size));
        } else {
            for (int i = 0; i < size; ++i)
                to[i] = from[i];
        }
    }

    // The text as UTF-16 for code that reads QStringView, widened into room
    // of its own (a short ASCII text without an allocation).
    class Wide
    {
    public:
        explicit Wide(const CRenderUtf8 &text);
        explicit Wide(QStringView text) { units.append(text.data(), int(text.size())); }
        QStringView view() const { return QStringView(units.constData(), units.size()); }

    private:
        QVarLengthArray<QChar, 64> units;
    };

private:
    template<typename Word> static Word word(const char *p)
    {
        Word w;
        std::memcpy(&w, p, sizeof(Word));
        return w;
    }

    const char *bytes = nullptr;
    int byteCount = 0;
};

// A name and its value as the scanner of written documents reports them,
// with the number its handler gave the name (-1: none).
struct Render_Attribute_struct
{
    CRenderUtf8 name;
    CRenderUtf8 value;
    int number = -1;
};

#endif // CRENDERUTF8_H
