#ifndef CXMLWRITER_H
#define CXMLWRITER_H

#include "CXmlTextOutput.h"

#include <QByteArray>

#include <array>
#include <vector>

class CXmlDocument;
class QIODevice;
class CXmlNode;

// Writes a CXmlDocument subtree as XML text with the indentation and the
// escaping CDomTextWriter (and so QDomNode::save) gives the same tree, the
// attributes in the order they were set. A document is written from its
// children at depth 0 without a declaration (the caller writes its own); any
// other node from depth 1, as save() writes one. One pass over the nodes and
// attribute records: the cost is linear in the size of the tree. The text
// goes either to a QByteArray or, as it is encoded, to a device.
class CXmlWriter
{
public:
    // Appends the text of node to out. False (and nothing appended) when the
    // codec is unknown.
    bool write(const CXmlNode &node, const char *codecName, QByteArray *out, int indent = 4);
    // Writes the text of node to device in pieces of a few MB, each as soon
    // as it is encoded, so that the whole text is never held. False when the
    // codec is unknown (nothing written) or a write to the device failed
    // (the writing stops there; errno holds the reason).
    bool write(const CXmlNode &node, const char *codecName, QIODevice *device, int indent = 4);

private:
    bool writeNode(const CXmlNode &node, int indent);
    void writeTree(int top, int depth);
    bool writeStart(int node, int depth, bool prevIsText, bool nextIsText);
    void writeEnd(int node, int depth, bool nextIsText);
    void writeAttributes(int node);
    bool isText(int node) const;
    // The parts of the text a name stands in: "<name", " name=\"", "</name>".
    enum NamePart { OpenTag, AttributeStart, CloseTag, NameParts };
    void putName(int name, NamePart part);
    void encodeNames();
    void putIndent(int depth);
    void putNewline();
    // The same in runs of UTF-8 (one check of the room per element and per
    // attribute), while every name could be encoded beforehand.
    void writeStartTag(int index, int depth, bool prevIsText, bool nextIsText);
    void writeEndTag(int index, int depth, bool nextIsText);
    void putAttributes(CXmlTextOutput::Run &run, int index);
    void putNamePart(CXmlTextOutput::Run &run, int name, NamePart part) const;
    int indentOf(int depth) const { return indentWidth < 1 ? 0 : depth * indentWidth; }

    // Where a part of a name stands in nameBytes; length -1 when the name
    // holds a surrogate and is put as the codec would.
    struct EncodedName
    {
        qint32 offset = 0;
        qint32 length = -1;
    };

    const CXmlDocument *document = nullptr;
    CXmlTextOutput text;
    // Per name of the document, its parts in UTF-8, written as they are
    // while UTF-8 is encoded without the codec; made at the start of a write
    // (a document has a few hundred names at most). Each part starts at a
    // multiple of 16 and may be read up to the next one.
    std::vector<std::array<EncodedName, NameParts>> encodedNames;
    std::vector<char> nameBytes;
    bool inRuns = false;
    int indentWidth = 4;
};

#endif // CXMLWRITER_H
