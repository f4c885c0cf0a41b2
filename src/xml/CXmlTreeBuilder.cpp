/*
 * Builds a document tree from start, end and text events. New nodes go under current, which moves
 * down and up with the tags. Text gathers in pendingText until a tag or CDATA section flushes it,
 * so adjacent pieces become one node.
 */
#include "CXmlTreeBuilder.h"

#include "CXmlDocument.h"

CXmlTreeBuilder::CXmlTreeBuilder(CXmlDocument *target) : document(target)
{
    document->clear();
    current = document->documentNode();
}

void CXmlTreeBuilder::startElement(
    QStringView name, const CXmlAttributeView *attributes, int count, int line, int column)
{
    const CXmlElement element = openElement(document->internName(name), line, column);
    for (int i = 0; i < count; ++i)
        document->appendAttribute(element, attributes[i].name, attributes[i].value);
}

CXmlElement CXmlTreeBuilder::openElement(int nameIndex, int line, int column)
{
    // Must run before current moves, or the parent's text would land inside the new element.
    flushText();
    const CXmlElement element = document->appendElement(current, nameIndex, line, column);
    current = element;
    ++openElements;
    return element;
}

void CXmlTreeBuilder::endElement()
{
    if (openElements == 0)
        return;
    flushText();
    current = current.parentNode();
    --openElements;
}

void CXmlTreeBuilder::characters(QStringView text, bool cdata)
{
    if (openElements == 0)
        return;
    if (!cdata) {
        pendingText.append(text);
        return;
    }
    // Puts earlier text first; the section itself skips the whitespace test, so a blank one is
    // kept.
    flushText();
    current.appendChild(document->createTextNode(text));
}

void CXmlTreeBuilder::latin1Characters(QLatin1String text)
{
    if (openElements > 0)
        pendingText.append(text);
}

void CXmlTreeBuilder::flushText()
{
    if (pendingText.isEmpty())
        return;
    // One non-space character keeps the whole text, outer blanks included: " a " stays three
    // characters.
    for (const QChar c : qAsConst(pendingText)) {
        if (!c.isSpace()) {
            current.appendChild(document->createTextNode(pendingText));
            break;
        }
    }
    pendingText.resize(0);
}
