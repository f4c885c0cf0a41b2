/*
 * Serializes a DOM node to encoded bytes, following the layout and escaping of Qt's own save().
 * write() picks the codec and hands each top node to writeTree(), which walks it iteratively and
 * calls writeStart() and writeEnd() around an element's children. Their output passes through the
 * put functions into a UTF-16 chunk that flushChunk() encodes and appends to the caller's array.
 * Codec, converter state, chunk and output pointer are shared by these steps, so the codec must be
 * set before anything is written and finish() must come last.
 */
#include "CDomTextWriter.h"

#include <QBuffer>
#include <QDomDocument>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Text is collected in UTF-16 and encoded per chunk with the codec's own
// converter and a state kept across chunks, exactly as a QTextStream does.
const int chunkSize = 32768;

// CDATA counts as text, so no layout whitespace is added next to it. A null node is neither kind,
// so a missing sibling counts as not text.
bool isTextNode(const QDomNode &node)
{
    const QDomNode::NodeType type = node.nodeType();
    return type == QDomNode::TextNode || type == QDomNode::CDATASectionNode;
}

// A cheap filter for putEscaped(): a character missing here is copied as it stands, so whatever
// gets a replacement there must also pass this test.
bool needsEscape(ushort c)
{
    return c == '<' || c == '>' || c == '&' || c == '"' || c == '\r' || c == '\n' || c == '\t'
        || c >= 0x80;
}

} // namespace

CDomTextWriter::CDomTextWriter()
{
    chunk.reserve(chunkSize + 64);
}

bool CDomTextWriter::write(const QDomNode &node, const char *codecName, QByteArray *out, int indent)
{
    if (!out)
        return false;
    // The codec name must be known even for a document, which is then encoded by its own
    // declaration and not by this codec.
    QTextCodec *named = QTextCodec::codecForName(codecName);
    if (!named)
        return false;
    // Bytes are appended, so what the array already holds stays in front of them.
    output = out;
    indentWidth = indent;
    chunk.clear();
    if (node.isNull())
        return true;
    if (node.isDocument()) {
        writeDocument(node.toDocument());
    } else {
        setCodec(named);
        if (node.isDocumentFragment()) {
            // Each child of a fragment is a separate top node at depth 1. With an indent of 2 it
            // starts two spaces in, while the children of a document start at column 0.
            for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
                writeTree(child, 1);
        } else {
            writeTree(node, 1);
        }
    }
    finish();
    output = nullptr;
    return true;
}

bool CDomTextWriter::setCodec(QTextCodec *newCodec)
{
    if (newCodec == codec)
        return true;
    // The chunk must be empty when the codec changes, because pending text is encoded with
    // whichever codec is current at the flush.
    codec = newCodec;
    utf8 = codec->mibEnum() == 106;
    // A stream writes no byte order mark unless asked to.
    state.reset(new QTextCodec::ConverterState(QTextCodec::IgnoreHeader));
    // One entry per UTF-16 code unit: 0 is not asked yet, 1 encodable, 2 not encodable. The
    // answers belong to one codec, so a change of codec resets them.
    encodable.fill(0, 65536);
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
        // Group 3 holds a double-quoted name and group 5 a single-quoted one: encoding='UTF-8'
        // leaves group 3 empty and gives UTF-8 from group 5. An unknown name falls back to UTF-8
        // below.
        QString name = match.captured(3);
        if (name.isEmpty())
            name = match.captured(5);
        if (!name.isEmpty())
            documentCodec = QTextCodec::codecForName(name.toLatin1());
    }
    if (!documentCodec)
        documentCodec = QTextCodec::codecForName("UTF-8");
    setCodec(documentCodec);

    bool typeWritten = false;
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // The document type goes out once, ahead of the first child that is not the xml
        // declaration, so the declaration stays first in the output.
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
    // The top node may sit inside a larger tree, so its real neighbours decide whether whitespace
    // may be put around it.
    bool prevIsText = isTextNode(node.previousSibling());
    int level = depth;
    for (;;) {
        bool entered = false;
        writeStart(node, level, prevIsText, isTextNode(next), &entered);
        if (entered) {
            node = node.firstChild();
            next = node.nextSibling();
            prevIsText = false;
            ++level;
            continue;
        }
        // The node is finished: move to its next sibling, or climb and close parents until one has
        // a sibling. For <a><b><c/></b><d/></a>, after c the loop closes b at b's own level and
        // goes on with d.
        for (;;) {
            // Tested before the sibling is used, so the siblings of the top node are never
            // written.
            if (node == top)
                return;
            if (!next.isNull()) {
                prevIsText = isTextNode(node);
                node = next;
                next = node.nextSibling();
                break;
            }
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
            // A line break before leading text would become part of that text when the output is
            // read back, so <a>x</a> stays on one line.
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
        // Text directly under a fragment is not in an element, so its quotes are escaped.
        const bool inElement = node.parentNode().isElement();
        putEscaped(node.nodeValue(), inElement ? EscapeText : EscapeTextQuotes);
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
        // Unlike the break after an element, this one is written even with an indent of -1.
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
    // After a last child that is text, the end tag follows directly, since an indent would
    // lengthen that text.
    if (!isTextNode(node.lastChild()))
        putIndent(depth);
    put(QLatin1String("</"));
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
    // An element with a namespace declares it in its own start tag, even when its parent has
    // declared the same one.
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
        putEscaped(namespaceUri, EscapeNamespace);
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
            putEscaped(attribute.value(), EscapeAttribute);
            put(QChar('"'));
            continue;
        }
        const QString prefix = attribute.prefix();
        put(prefix);
        put(QChar(':'));
        put(attribute.name());
        put(QLatin1String("=\""));
        putEscaped(attribute.value(), EscapeAttribute);
        put(QChar('"'));
        // The start tag has already declared the element's own prefix, and a second declaration of
        // one prefix in a tag is not well-formed. With a:x and a:y on an unprefixed element,
        // xmlns:a follows a:x only.
        if (element.prefix() != prefix && !declaredPrefixes.contains(prefix)) {
            put(QLatin1String(" xmlns:"));
            put(prefix);
            put(QLatin1String("=\""));
            putEscaped(namespaceUri, EscapeAttribute);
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
    // A comment may not end in "--->", so the text "a-" is written as <!--a- -->.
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
    // Qt's bytes go straight to the output, so the text collected so far must be encoded first to
    // keep the order.
    flushChunk();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        stream.setCodec(codec);
        node.save(stream, indentWidth);
        // The stream buffers its text; without the flush the bytes could still be incomplete when
        // appended.
        stream.flush();
    }
    output->append(bytes);
}

void CDomTextWriter::putIndent(int depth)
{
    // An indent of 0 or -1 gives no spaces at all; depth 3 with an indent of 2 gives 6.
    const int width = indentWidth < 1 ? 0 : depth * indentWidth;
    if (width <= 0)
        return;
    if (spaces.size() < width)
        spaces = QString(width + 64, QLatin1Char(' '));
    put(spaces.constData(), width);
}

void CDomTextWriter::putNewline()
{
    put(QChar('\n'));
}

void CDomTextWriter::put(const QChar *text, int length)
{
    // With 32760 units pending, a text of 10 forces a flush and starts the next chunk. A text
    // longer than the limit is not split; the chunk grows to hold it.
    if (chunk.size() + length > chunkSize)
        flushChunk();
    chunk.append(text, length);
}

void CDomTextWriter::put(QLatin1String text)
{
    if (chunk.size() + text.size() > chunkSize)
        flushChunk();
    chunk.append(text);
}

void CDomTextWriter::put(QChar c)
{
    if (chunk.size() >= chunkSize)
        flushChunk();
    chunk.append(c);
}

// The escaping of QDomNode::save(): "<" and "&" always; '"' except in the
// text of an element; ">" after "]]"; in attribute values also tab, line
// feed and carriage return; in text a carriage return; and every character
// the codec cannot encode as a hexadecimal character reference.
void CDomTextWriter::putEscaped(const QString &text, EscapeMode mode)
{
    const QChar *data = text.constData();
    const int length = text.size();
    const bool quotes = mode != EscapeText;
    const bool whitespace = mode == EscapeAttribute;
    const bool carriageReturn = mode == EscapeText || mode == EscapeTextQuotes;
    // Unchanged characters are copied in runs. In a<b the run "a" is put at index 1, then "&lt;",
    // and the run starting at 2 is put after the loop.
    int runStart = 0;
    for (int i = 0; i < length; ++i) {
        const ushort c = data[i].unicode();
        if (!needsEscape(c))
            continue;
        const char *replacement = nullptr;
        if (c == '<')
            replacement = "&lt;";
        else if (c == '"' && quotes)
            replacement = "&quot;";
        else if (c == '&')
            replacement = "&amp;";
        else if (c == '>' && i >= 2 && data[i - 1] == QLatin1Char(']')
            && data[i - 2] == QLatin1Char(']'))
            replacement = "&gt;";
        else if (whitespace && (c == '\n' || c == '\r' || c == '\t'))
            replacement = c == '\n' ? "&#xa;" : (c == '\r' ? "&#xd;" : "&#x9;");
        else if (carriageReturn && c == '\r')
            replacement = "&#xd;";
        else if (c < 0x80 || canEncode(c))
            continue;
        put(data + runStart, i - runStart);
        runStart = i + 1;
        // No replacement at this point means a character of 0x80 or above that the codec cannot
        // encode; other characters without one have stayed in the run.
        if (replacement)
            put(QLatin1String(replacement));
        else
            putReference(c);
    }
    put(data + runStart, length - runStart);
}

void CDomTextWriter::putReference(ushort code)
{
    // The code is written in lower-case hexadecimal without padding, so 0x416 becomes &#x416;.
    put(QLatin1String("&#x"));
    put(QString::number(code, 16));
    put(QChar(';'));
}

bool CDomTextWriter::canEncode(ushort code)
{
    if (utf8)
        return true;
    quint8 &known = encodable[code];
    if (!known)
        known = codec->canEncode(QChar(code)) ? 1 : 2;
    return known == 1;
}

void CDomTextWriter::flushChunk()
{
    if (chunk.isEmpty())
        return;
    // The state carries a surrogate pair split between two chunks over to the next call, so the
    // pair is still encoded as one character.
    output->append(codec->fromUnicode(chunk.constData(), chunk.size(), state.get()));
    // Unlike clear(), resize(0) keeps the allocated buffer for the next chunk.
    chunk.resize(0);
}

void CDomTextWriter::finish()
{
    flushChunk();
    // With no codec left, the next write() gets a fresh converter state from setCodec() even if it
    // uses the same codec.
    codec = nullptr;
}
