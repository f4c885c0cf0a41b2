#ifndef CXMLREADER_H
#define CXMLREADER_H

#include "CXmlLimits.h"

#include <QByteArray>
#include <QString>

class CXmlDocument;
class QIODevice;

// Reads an XML document into a CXmlDocument in one expat pass, without
// recursion, so that the nesting depth of the input costs no stack. The tree
// is the one the converter sees through QDomDocument::setContent(device,
// true) for the same text: elements and attributes under the names tagName()
// and attribute() answer to (the part after a namespace prefix), "xmlns"
// declarations and attributes defaulted by the document type left out,
// whitespace-only text dropped, carriage returns kept as they stand in text
// and tabs and line breaks as they stand in attribute values, CDATA sections
// kept. Each element keeps where its start tag ended (lineNumber(),
// columnNumber()).
//
// It refuses input it would otherwise guess at:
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
// The limits start out as CXmlLimits gives them. External entities are never
// read: a reference to one is left out of the tree.
class CXmlReader
{
public:
    void setMaximumDepth(int levels);
    int maximumDepth() const;

    void setEntityExpansionLimit(qint64 characters);
    qint64 entityExpansionLimit() const;

    // 0 or less: no limit.
    void setMaximumInputSize(qint64 bytes);
    qint64 maximumInputSize() const;

    void setMaximumAttributes(int attributes);
    int maximumAttributes() const;

    void setMaximumNameLength(int characters);
    int maximumNameLength() const;

    // Reads the whole device into document (cleared first). On failure
    // document is empty and errorText, line and column (each optional) tell
    // why and where; line counts from 1 and column from 0 (in characters),
    // both are -1 for input larger than maximumInputSize().
    bool read(QIODevice *device, CXmlDocument *document, QString *errorText = nullptr,
        int *line = nullptr, int *column = nullptr);
    // The same for bytes held in memory.
    bool read(const QByteArray &bytes, CXmlDocument *document, QString *errorText = nullptr,
        int *line = nullptr, int *column = nullptr);

private:
    int depthLimit = CXmlLimits::maxDepth;
    qint64 expansionLimit = CXmlLimits::maxEntityExpansion;
    qint64 inputSizeLimit = CXmlLimits::defaultMaxInputSize;
    int attributeLimit = CXmlLimits::maxAttributes;
    int nameLimit = CXmlLimits::maxNameLength;
};

#endif // CXMLREADER_H
