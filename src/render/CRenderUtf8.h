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
    const char *bytes = nullptr;
    int byteCount = 0;
};

// A name and its value as the scanner of written documents reports them.
struct Render_Attribute_struct
{
    CRenderUtf8 name;
    CRenderUtf8 value;
};

#endif // CRENDERUTF8_H
