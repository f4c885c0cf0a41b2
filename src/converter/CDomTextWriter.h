#ifndef CDOMTEXTWRITER_H
#define CDOMTEXTWRITER_H

#include <QByteArray>
#include <QDomNode>
#include <QString>
#include <QTextCodec>
#include <QVector>

#include <memory>

// Writes a DOM subtree as XML text, byte for byte as
// QDomNode::save(stream, indent, QDomNode::EncodingFromDocument) writes it
// through a QTextStream with the given codec: the same indentation, the same
// escaping of text and attribute values, character references for what the
// codec cannot encode, the attribute order of QDomElement::attributes().
// A document node picks its codec from its XML declaration (UTF-8 without
// one), as save() does. The text goes straight into a QByteArray, without a
// stream, a device or a flush per line.
class CDomTextWriter
{
public:
    CDomTextWriter();

    // Appends the text of node to out. False (and nothing appended) when the
    // codec is unknown.
    bool write(const QDomNode &node, const char *codecName, QByteArray *out, int indent = 4);

private:
    enum EscapeMode { EscapeText, EscapeTextQuotes, EscapeAttribute, EscapeNamespace };

    bool setCodec(QTextCodec *codec);
    void writeDocument(const QDomDocument &document);
    void writeTree(const QDomNode &top, int depth);
    void writeStart(
        const QDomNode &node, int depth, bool prevIsText, bool nextIsText, bool *entered);
    void writeEnd(const QDomNode &node, int depth, bool nextIsText);
    void writeElementStart(const QDomElement &element, int depth, bool prevIsText);
    void writeAttributes(const QDomElement &element);
    void writeComment(const QDomNode &node, int depth, bool prevIsText, bool nextIsText);
    void writeWithQt(const QDomNode &node);

    void putIndent(int depth);
    void putNewline();
    void put(const QString &text) { put(text.constData(), text.size()); }
    void put(const QChar *text, int length);
    void put(QLatin1String text);
    void put(QChar c);
    void putEscaped(const QString &text, EscapeMode mode);
    void putReference(ushort code);
    bool canEncode(ushort code);
    void flushChunk();
    void finish();

    QTextCodec *codec = nullptr;
    bool utf8 = false;
    std::unique_ptr<QTextCodec::ConverterState> state;
    QVector<quint8> encodable; // per BMP code unit: 0 unknown, 1 yes, 2 no
    QString chunk;
    QByteArray *output = nullptr;
    int indentWidth = 4;
    QString spaces;
};

#endif // CDOMTEXTWRITER_H
