#ifndef CDOMTEXTWRITER_H
#define CDOMTEXTWRITER_H

#include "CXmlTextOutput.h"

#include <QByteArray>
#include <QDomNode>
#include <QString>

// Writes a DOM subtree as XML text, byte for byte as
// QDomNode::save(stream, indent, QDomNode::EncodingFromDocument) writes it
// through a QTextStream with the given codec: the same indentation, the same
// escaping of text and attribute values, character references for what the
// codec cannot encode, the attribute order of QDomElement::attributes().
// A document node picks its codec from its XML declaration (UTF-8 without
// one), as save() does. The text goes straight into a QByteArray, without a
// stream, a device or a flush per line; encoding and escaping are those of
// CXmlTextOutput, which the writer of the lean tree uses too.
class CDomTextWriter
{
public:
    // Appends the text of node to out. False (and nothing appended) when the
    // codec is unknown.
    bool write(const QDomNode &node, const char *codecName, QByteArray *out, int indent = 4);

private:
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
    void put(const QString &text) { output.put(QStringView(text)); }
    void put(QLatin1String text) { output.put(text); }
    void put(QChar c) { output.put(c); }
    void putEscaped(const QString &text, CXmlTextOutput::EscapeMode mode)
    {
        output.putEscaped(QStringView(text), mode);
    }

    CXmlTextOutput output;
    int indentWidth = 4;
};

#endif // CDOMTEXTWRITER_H
