#ifndef CMODUSDOMREADER_H
#define CMODUSDOMREADER_H

#include "CXmlLimits.h"

#include <QDomDocument>
#include <QString>
#include <QVector>

#include <utility>

class QIODevice;

// Builds a DOM tree from an XML document in one QXmlStreamReader pass,
// without recursion, so that the nesting depth of the input costs no stack.
// The tree is the one QDomDocument::setContent(device, true) builds for the
// same document: namespaces resolved as it resolves them, whitespace-only
// text dropped, carriage returns, tabs and line feeds kept as they stand in
// text, attribute values, comments, processing instructions and CDATA
// sections, the XML declaration kept as an "xml" processing instruction.
//
// Unlike setContent it refuses input it would otherwise guess at:
// - bytes that are not valid in the document's encoding (declared, taken
//   from a byte order mark, or UTF-8), and encodings Qt does not know;
// - unpaired UTF-16 surrogates, and NUL bytes;
// - input larger than maximumInputSize() bytes;
// - documents nested deeper than maximumDepth() elements;
// - elements with more than maximumAttributes() attributes;
// - names (of elements, attributes, entities, processing instruction
//   targets, the document type) longer than maximumNameLength()
//   characters;
// - internal entities that expand to more than entityExpansionLimit()
//   characters in all, and parameter entities.
// The limits start out as CXmlLimits gives them.
// External entities are never read: a reference to one stays an entity
// reference node.
//
// Nodes built through the public DOM interface carry no source position
// (QDomNode::lineNumber() is -1), so the reader can keep the line of every
// element's start tag itself; lineNumber(element) answers for the last
// document read, while that document lives.
class CModusDomReader
{
public:
    CModusDomReader();
    ~CModusDomReader();

    void setMaximumDepth(int levels);
    int maximumDepth() const;

    void setEntityExpansionLimit(qint64 characters);
    qint64 entityExpansionLimit() const;

    // 0 or less: no limit.
    void setMaximumInputSize(qint64 bytes);
    qint64 maximumInputSize() const;

    void setMaximumAttributes(int attributes);
    int maximumAttributes() const;

    // At most Qt's own limit (4096), which its reader reports in words
    // that do not say what is wrong.
    void setMaximumNameLength(int characters);
    int maximumNameLength() const;

    // On (the default): the tree setContent(device, true) builds; off: the
    // one of setContent(device, false), where "xmlns" attributes are
    // attributes like any other and no node has a namespace.
    void setNamespaceProcessing(bool process);
    bool namespaceProcessing() const;

    // Reads the whole device into document (cleared first). On failure
    // document is empty and errorText, line and column (each optional) tell
    // why and where; line counts from 1 and column from 0, both are -1 for
    // input larger than maximumInputSize().
    bool read(QIODevice *device, QDomDocument *document, QString *errorText = nullptr,
        int *line = nullptr, int *column = nullptr);
    // The same for bytes held in memory.
    bool read(const QByteArray &bytes, QDomDocument *document, QString *errorText = nullptr,
        int *line = nullptr, int *column = nullptr);
    // The same for text decoded already, as setContent(const QString &)
    // reads it: the encoding the declaration names is not applied.
    bool readText(const QString &text, QDomDocument *document, QString *errorText = nullptr,
        int *line = nullptr, int *column = nullptr);

    // Line numbers of elements: off by default.
    void setRecordLineNumbers(bool record);
    bool recordsLineNumbers() const;
    // The line (from 1) of the end of the element's start tag, as
    // setContent() records it; -1 for a node this reader did not build.
    int lineNumber(const QDomNode &node) const;
    // A node's identity while its document lives: equal for every handle
    // to the same node.
    static const void *nodeKey(const QDomNode &node);
    // Forgets the line numbers (call when the document is released).
    void clear();

private:
    bool readDevice(QIODevice *device, bool decodedText, QDomDocument *document, QString *errorText,
        int *line, int *column);

    int depthLimit = CXmlLimits::maxDepth;
    qint64 expansionLimit = CXmlLimits::maxEntityExpansion;
    qint64 inputSizeLimit = CXmlLimits::defaultMaxInputSize;
    int attributeLimit = CXmlLimits::maxAttributes;
    int nameLimit = CXmlLimits::maxNameLength;
    bool namespaces = true;
    bool recordLines = false;
    // (node, line) in the order the elements were read; sorted by node on
    // the first look-up.
    mutable QVector<std::pair<const void *, int>> lines;
    mutable bool linesSorted = true;
};

#endif // CMODUSDOMREADER_H
