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

    const CXmlDocument *document = nullptr;
    CXmlTextOutput text;
    // Per name of the document, its parts in UTF-8, written as they are
    // while UTF-8 is encoded without the codec; made at the start of a write
    // (a document has a few hundred names at most).
    std::vector<std::array<QByteArray, NameParts>> encodedNames;
    int indentWidth = 4;
};

#endif // CXMLWRITER_H
