#ifndef CXMLTEXTOUTPUT_H
#define CXMLTEXTOUTPUT_H

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QTextCodec>
#include <QVector>

#include <memory>

// The encoding end of an XML writer: collects UTF-16 text in chunks and
// encodes each with the codec's own converter and a state kept across
// chunks, exactly as a QTextStream with that codec does, and escapes text
// and attribute values as QDomNode::save escapes them, with a character
// reference for every character the codec cannot encode.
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
    // Encodes what is still collected; nothing is appended after it.
    void finish();

    void put(QStringView text) { put(text.data(), int(text.size())); }
    void put(const QChar *text, int length);
    void put(QLatin1String text);
    void put(QChar c);
    void putSpaces(int count);
    void putEscaped(QStringView text, EscapeMode mode);
    // Appends bytes already encoded after what is collected so far.
    void putEncoded(const QByteArray &bytes);

    QTextCodec *currentCodec() const { return codec; }
    // Where the text goes until finish(); null outside begin() and finish().
    QByteArray *target() const { return output; }

private:
    void putReference(ushort code);
    bool canEncode(ushort code);
    void flushChunk();

    QTextCodec *codec = nullptr;
    bool utf8 = false;
    std::unique_ptr<QTextCodec::ConverterState> state;
    QVector<quint8> encodable; // per BMP code unit: 0 unknown, 1 yes, 2 no
    QString chunk;
    QString spaces;
    QByteArray *output = nullptr;
};

#endif // CXMLTEXTOUTPUT_H
