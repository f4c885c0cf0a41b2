#ifndef CXMLTREESINK_H
#define CXMLTREESINK_H

#include <QStringView>

// One attribute of a start tag as a tokenizer reports it; the views are
// valid only during the call they are passed to.
struct CXmlAttributeView
{
    QStringView name;
    QStringView value;
};

// What a tokenizer reports of a document, in document order: the start and
// end of each element and the characters between. Any tokenizer (a
// QXmlStreamReader loop, expat) can feed any receiver (a tree builder)
// through it.
class CXmlTreeSink
{
public:
    virtual ~CXmlTreeSink() = default;

    // line (from 1) and column (from 0) are where the start tag ended.
    virtual void startElement(
        QStringView name, const CXmlAttributeView *attributes, int count, int line, int column)
        = 0;
    virtual void endElement() = 0;
    // Character data, possibly in several pieces; cdata marks the content of
    // a CDATA section, which is kept even when it is blank.
    virtual void characters(QStringView text, bool cdata = false) = 0;
};

#endif // CXMLTREESINK_H
