/*
 * Turns a DOM node into encoded XML text, sending everything through one shared output object that
 * holds the codec and the target. write opens that output, picks the starting depth by node kind
 * and closes it at the end. The tree walk passes each step the text state of its neighbours,
 * because line breaks and indents may only go where they do not touch text content. An indent of
 * -1 leaves out the line breaks around elements, 0 keeps them without indentation, and larger
 * values indent by that many spaces per level.
 */
#include "CDomTextWriter.h"

#include <QBuffer>
#include <QDomDocument>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

namespace {

bool isTextNode(const QDomNode &node)
{
    const QDomNode::NodeType type = node.nodeType();
    return type == QDomNode::TextNode || type == QDomNode::CDATASectionNode;
}

} // namespace

bool CDomTextWriter::write(const QDomNode &node, const char *codecName, QByteArray *out, int indent)
{
    // When the output cannot be opened nothing is written and the caller gets false. A null node,
    // by contrast, counts as success with empty output.
    if (!output.begin(codecName, out))
        return false;
    indentWidth = indent;
    if (node.isDocument()) {
        writeDocument(node.toDocument());
    } else if (node.isDocumentFragment()) {
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            writeTree(child, 1);
    } else if (!node.isNull()) {
        writeTree(node, 1);
    }
    output.finish();
    return true;
}

void CDomTextWriter::writeDocument(const QDomDocument &document)
{
    // The codec named by the document's own declaration, UTF-8 without one.
    QTextCodec *documentCodec = nullptr;
    const QDomNode first = document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml")) {
        static const QRegularExpression encoding(
            QStringLiteral("encoding\\s*=\\s*((\"([^\"]*)\")|('([^']*)'))"));
        const QRegularExpressionMatch match = encoding.match(first.nodeValue());
        // Group 3 holds a double-quoted name and group 5 a single-quoted one, so encoding='UTF-8'
        // is found only in the second.
        QString name = match.captured(3);
        if (name.isEmpty())
            name = match.captured(5);
        if (!name.isEmpty())
            documentCodec = QTextCodec::codecForName(name.toLatin1());
    }
    // Nothing is written yet: starting over in the document's codec loses
    // nothing.
    QByteArray *out = output.target();
    output.finish();
    output.begin(documentCodec ? documentCodec->name().constData() : "UTF-8", out);

    bool typeWritten = false;
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // The document type goes out once, ahead of the first child that is not the XML
        // declaration, as the declaration has to stay in front.
        if (!typeWritten
            && !(child.isProcessingInstruction() && child.nodeName() == QLatin1String("xml"))) {
            const QDomDocumentType type = document.doctype();
            if (!type.isNull() && !type.name().isEmpty())
                writeWithQt(type);
            typeWritten = true;
        }
        writeTree(child, 0);
    }
}

// Depth first without recursion, so that no nesting depth can exhaust the
// stack.
void CDomTextWriter::writeTree(const QDomNode &top, int depth)
{
    QDomNode node = top;
    QDomNode next = node.nextSibling();
    // The siblings of the top node are only examined for being text; the walk itself stays inside
    // the top node.
    bool prevIsText = isTextNode(node.previousSibling());
    int level = depth;
    for (;;) {
        bool entered = false;
        // For an element a holding an empty b and then the text x, indent 1 and depth 0 give the
        // start tag, a line break, one space, b, x and the end tag on the same line.
        writeStart(node, level, prevIsText, isTextNode(next), &entered);
        if (entered) {
            node = node.firstChild();
            next = node.nextSibling();
            prevIsText = false;
            ++level;
            continue;
        }
        for (;;) {
            // This test comes before moving to a sibling, and is reached for a parent only after
            // its end tag, so the walk stops exactly when the top node is complete.
            if (node == top)
                return;
            if (!next.isNull()) {
                prevIsText = isTextNode(node);
                node = next;
                next = node.nextSibling();
                break;
            }
            // No sibling is left, so the parent is finished: step up, restore its level and close
            // it. The loop repeats for as many ancestors as end here.
            node = node.parentNode();
            next = node.nextSibling();
            --level;
            writeEnd(node, level, isTextNode(next));
        }
    }
}

void CDomTextWriter::writeStart(
    const QDomNode &node, int depth, bool prevIsText, bool nextIsText, bool *entered)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        writeElementStart(element, depth, prevIsText);
        const QDomNode child = node.firstChild();
        if (!child.isNull()) {
            put(QChar('>'));
            // A break before leading text would become part of that text, so it is left out.
            if (!isTextNode(child) && indentWidth != -1)
                putNewline();
            *entered = true;
        } else {
            put(QLatin1String("/>"));
            if (!nextIsText && indentWidth != -1)
                putNewline();
        }
        break;
    }
    case QDomNode::TextNode: {
        // Text directly below an element uses a different escape mode from text with another
        // parent or none.
        const bool inElement = node.parentNode().isElement();
        putEscaped(node.nodeValue(),
            inElement ? CXmlTextOutput::EscapeText : CXmlTextOutput::EscapeTextQuotes);
        break;
    }
    case QDomNode::CDATASectionNode:
        put(QLatin1String("<![CDATA["));
        put(node.nodeValue());
        put(QLatin1String("]]>"));
        break;
    case QDomNode::CommentNode:
        writeComment(node, depth, prevIsText, nextIsText);
        break;
    case QDomNode::ProcessingInstructionNode:
        put(QLatin1String("<?"));
        put(node.nodeName());
        put(QChar(' '));
        put(node.nodeValue());
        put(QLatin1String("?>"));
        // This break does not depend on the indent setting, so it appears even with -1.
        putNewline();
        break;
    case QDomNode::EntityReferenceNode:
        put(QChar('&'));
        put(node.nodeName());
        put(QChar(';'));
        break;
    default:
        writeWithQt(node);
        break;
    }
}

void CDomTextWriter::writeEnd(const QDomNode &node, int depth, bool nextIsText)
{
    const QDomElement element = node.toElement();
    // If the last child is text, the end tag must follow it directly; otherwise it goes on its own
    // line at the level of the start tag.
    if (!isTextNode(node.lastChild()))
        putIndent(depth);
    put(QLatin1String("</"));
    // The name must be built under the same conditions as in writeElementStart, or the two tags
    // would not match.
    if (!element.namespaceURI().isNull() && !element.prefix().isEmpty()) {
        put(element.prefix());
        put(QChar(':'));
    }
    put(element.tagName());
    put(QChar('>'));
    if (!nextIsText && indentWidth != -1)
        putNewline();
}

void CDomTextWriter::writeElementStart(const QDomElement &element, int depth, bool prevIsText)
{
    if (!prevIsText)
        putIndent(depth);
    put(QChar('<'));
    const QString namespaceUri = element.namespaceURI();
    // A namespaced element declares its namespace on itself, even if an ancestor already did:
    // prefix p, name a and namespace u give p:a followed by xmlns:p="u". The closing bracket is
    // left to writeStart, which knows whether there are children.
    if (namespaceUri.isNull()) {
        put(element.tagName());
    } else {
        const QString prefix = element.prefix();
        if (prefix.isEmpty()) {
            put(element.tagName());
            put(QLatin1String(" xmlns"));
        } else {
            put(prefix);
            put(QChar(':'));
            put(element.tagName());
            put(QLatin1String(" xmlns:"));
            put(prefix);
        }
        put(QLatin1String("=\""));
        putEscaped(namespaceUri, CXmlTextOutput::EscapeNamespace);
        put(QChar('"'));
    }
    writeAttributes(element);
}

// The order of QDomElement::attributes() is the order in which save() walks
// the element's attribute table.
void CDomTextWriter::writeAttributes(const QDomElement &element)
{
    if (!element.hasAttributes())
        return;
    const QDomNamedNodeMap attributes = element.attributes();
    const int count = attributes.count();
    QVector<QString> declaredPrefixes;
    for (int i = 0; i < count; ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        put(QChar(' '));
        const QString namespaceUri = attribute.namespaceURI();
        if (namespaceUri.isNull()) {
            put(attribute.name());
            put(QLatin1String("=\""));
            putEscaped(attribute.value(), CXmlTextOutput::EscapeAttribute);
            put(QChar('"'));
            continue;
        }
        const QString prefix = attribute.prefix();
        put(prefix);
        put(QChar(':'));
        put(attribute.name());
        put(QLatin1String("=\""));
        putEscaped(attribute.value(), CXmlTextOutput::EscapeAttribute);
        put(QChar('"'));
        // A prefix is declared once per element, and not at all if the start tag already declared
        // it as the element's own. Of two attributes with prefix q, only the first is followed by
        // xmlns:q.
        if (element.prefix() != prefix && !declaredPrefixes.contains(prefix)) {
            put(QLatin1String(" xmlns:"));
            put(prefix);
            put(QLatin1String("=\""));
            putEscaped(namespaceUri, CXmlTextOutput::EscapeAttribute);
            put(QChar('"'));
            declaredPrefixes.append(prefix);
        }
    }
}

void CDomTextWriter::writeComment(const QDomNode &node, int depth, bool prevIsText, bool nextIsText)
{
    if (!prevIsText)
        putIndent(depth);
    const QString text = node.nodeValue();
    put(QLatin1String("<!--"));
    put(text);
    // XML does not allow a comment to end in "--->", so a space separates a final hyphen from the
    // closing mark.
    if (text.endsWith(QLatin1Char('-')))
        put(QChar(' '));
    put(QLatin1String("-->"));
    if (!nextIsText)
        putNewline();
}

// Node kinds that never occur in a scheme (attributes, document types,
// entities, notations) are written by Qt itself, with the same codec.
void CDomTextWriter::writeWithQt(const QDomNode &node)
{
    // The inner block ends the stream and buffer before the bytes are used. They are already
    // encoded, so they are passed on through putEncoded and not converted a second time.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        stream.setCodec(output.currentCodec());
        node.save(stream, indentWidth);
        stream.flush();
    }
    output.putEncoded(bytes);
}

void CDomTextWriter::putIndent(int depth)
{
    // Both 0 and -1 give no spaces; they differ only in the line breaks.
    output.putSpaces(indentWidth < 1 ? 0 : depth * indentWidth);
}

void CDomTextWriter::putNewline()
{
    put(QChar('\n'));
}
