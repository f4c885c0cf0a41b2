#ifndef CXMLTREEBUILDER_H
#define CXMLTREEBUILDER_H

#include "CXmlElement.h"
#include "CXmlTreeSink.h"

#include <QString>

class CXmlDocument;

// Builds a CXmlDocument from what a tokenizer reports, in one pass: every
// element with its attributes in document order and the position of its
// start tag, the adjacent pieces of character data of an element as one
// text, whitespace-only text dropped (QChar::isSpace, as QDomDocument drops
// it), CDATA sections as texts of their own. Text outside the document
// element is dropped.
class CXmlTreeBuilder : public CXmlTreeSink
{
public:
    // Appends to document (cleared first).
    explicit CXmlTreeBuilder(CXmlDocument *document);

    void startElement(QStringView name, const CXmlAttributeView *attributes, int count, int line,
        int column) override;
    void endElement() override;
    void characters(QStringView text, bool cdata = false) override;

    // What startElement does for a tag whose name the document already
    // holds (CXmlDocument::internName): the new element, open until
    // endElement, to which the caller appends the attributes.
    CXmlElement openElement(int nameIndex, int line, int column);
    // characters() for text outside CDATA that is Latin-1 (a reader's ASCII).
    void latin1Characters(QLatin1String text);

    // Whether text of the open element waits for its end or next tag.
    bool hasPendingText() const { return !pendingText.isEmpty(); }

    // Elements started and not yet ended.
    int depth() const { return openElements; }

private:
    void flushText();

    CXmlDocument *document;
    CXmlNode current;
    QString pendingText;
    int openElements = 0;
};

#endif // CXMLTREEBUILDER_H
