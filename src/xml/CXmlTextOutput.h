#ifndef CXMLTEXTOUTPUT_H
#define CXMLTEXTOUTPUT_H

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QTextCodec>
#include <QVector>

#include <cstring>
#include <memory>

class QIODevice;

// The encoding end of an XML writer. Escapes text and attribute values as
// QDomNode::save escapes them and encodes them as a QTextStream with the
// codec does: UTF-8 directly, in the same pass as the escaping; any other
// codec by collecting UTF-16 in chunks and encoding each with the codec's
// own converter and a state kept across chunks, with a character reference
// for every character the codec cannot encode. The bytes go either to the
// end of a QByteArray or, through a buffer of a few MB written whenever it
// fills, to a device.
class CXmlTextOutput
{
public:
    // Text of an element, text outside one (quotes escaped too), an
    // attribute value, a namespace declaration's value (quotes only).
    enum EscapeMode { EscapeText, EscapeTextQuotes, EscapeAttribute, EscapeNamespace };

    CXmlTextOutput();
    ~CXmlTextOutput();

    // Starts appending to out in the named codec; false when the codec is
    // unknown.
    bool begin(const char *codecName, QByteArray *out);
    // Starts writing to sink in the named codec; false when the codec is
    // unknown.
    bool begin(const char *codecName, QIODevice *sink);
    // Encodes and hands on what is still collected; nothing is written after
    // it. False when a write to the device failed.
    bool finish();
    // True once a write to the device failed or wrote less than it was
    // given: the rest of the text is then thrown away, and errno still holds
    // the reason of that write.
    bool failed() const { return writeFailed; }

    // UTF-8 goes through the codec as well while this is off: the two
    // encodings give the same bytes, which the tests compare.
    void setDirectUtf8(bool on) { directUtf8Wanted = on; }

    void put(QStringView text) { put(text.data(), int(text.size())); }
    void put(const QChar *text, int length);
    void put(QLatin1String text);
    void put(QChar c)
    {
        if (direct && c.unicode() < 0x80 && !pendingHigh && cursor != limit)
            *cursor++ = char(c.unicode());
        else
            putCharacter(c);
    }
    void putSpaces(int count);
    void putEscaped(QStringView text, EscapeMode mode);
    // Appends bytes already encoded after what is collected so far.
    void putEncoded(const QByteArray &bytes);
    // True while UTF-8 is encoded here; only then putUtf8Text may be used.
    bool encodesUtf8() const { return direct; }
    // Appends UTF-8 text that begins with an ASCII character, as put() of
    // its characters would.
    void putUtf8Text(const QByteArray &bytes)
    {
        const int length = int(bytes.size());
        reserve(length + 1);
        if (pendingHigh)
            cursor = resolvePendingHigh(cursor, nullptr, 0, nullptr);
        std::memcpy(cursor, bytes.constData(), size_t(length));
        cursor += length;
    }

    QTextCodec *currentCodec() const { return codec; }
    // Where the text goes until finish() when it goes to a QByteArray; null
    // otherwise.
    QByteArray *target() const { return output; }

private:
    bool selectCodec(const char *codecName);
    void putCharacter(QChar c);
    void putThroughCodec(QStringView text, EscapeMode mode);
    void putUtf8(const ushort *units, int length, const EscapeMode *mode);
    char *resolvePendingHigh(char *out, const ushort *units, int length, int *consumed);
    void putReference(ushort code);
    bool canEncode(ushort code);
    void flushChunk();
    void appendBytes(const char *bytes, int length);
    void reserve(int length)
    {
        if (limit - cursor < length)
            makeRoom(length);
    }
    void makeRoom(int length);
    void writeBuffer();
    void releaseTarget();

    QTextCodec *codec = nullptr;
    bool utf8 = false;
    bool directUtf8Wanted = true;
    bool direct = false; // UTF-8 encoded here, without the codec
    std::unique_ptr<QTextCodec::ConverterState> state;
    QVector<quint8> encodable; // per BMP code unit: 0 unknown, 1 yes, 2 no
    QString chunk;
    QString spaces;
    // A high surrogate at the end of the text put last, waiting for its low
    // half (the codec's converter keeps one the same way).
    ushort pendingHigh = 0;

    // The encoded bytes go to [cursor, limit): the spare end of output, or
    // buffer when they go to device.
    char *cursor = nullptr;
    char *limit = nullptr;
    QByteArray *output = nullptr;
    QIODevice *device = nullptr;
    QByteArray buffer;
    bool writeFailed = false;
};

#endif // CXMLTEXTOUTPUT_H
