/*
 * Walks the node records of a document and writes them as indented, escaped XML through one text
 * output. A write first opens that output with the codec, then writeNode encodes the names and
 * starts the walk, and finish gives the result. When the names could all be encoded beforehand,
 * tags go out as runs of UTF-8 bytes; otherwise the same text is put piece by piece. The two paths
 * must make the same decisions on indentation and newlines.
 */
#include "CXmlWriter.h"

#include "CXmlDocument.h"

#include <algorithm>

bool CXmlWriter::write(const CXmlNode &node, const char *codecName, QByteArray *out, int indent)
{
    // begin has to come first: encodeNames, called from writeNode, asks the output whether it
    // encodes UTF-8.
    return text.begin(codecName, out) && writeNode(node, indent);
}

bool CXmlWriter::write(const CXmlNode &node, const char *codecName, QIODevice *device, int indent)
{
    return text.begin(codecName, device) && writeNode(node, indent);
}

bool CXmlWriter::writeNode(const CXmlNode &node, int indent)
{
    indentWidth = indent;
    document = node.ownerDocument();
    encodeNames();
    if (!node.isNull()) {
        if (node.isDocument()) {
            // Node 0 is the document node. Each child is a walk of its own, because writeTree
            // stops at its top and does not go on to the top's siblings.
            for (qint32 child = document->nodes[0].firstChild; child >= 0 && !text.failed();
                 child = document->nodes[size_t(child)].next)
                writeTree(child, 0);
        } else {
            writeTree(node.index, 1);
        }
    }
    document = nullptr;
    return text.finish();
}

// Takes a link unchecked: a negative index, which stands for no node, is not text.
bool CXmlWriter::isText(int node) const
{
    return node >= 0 && document->nodes[size_t(node)].name == CXmlDocument::TextName;
}

// Depth first without recursion, so that no nesting depth can exhaust the
// stack. A failed write to the device ends the walk.
void CXmlWriter::writeTree(int top, int depth)
{
    const auto &nodes = document->nodes;
    int node = top;
    // Taken from the sibling before top, so that an element following text gets no indentation
    // even when it is written alone.
    bool prevIsText = isText(nodes[size_t(node)].previous);
    int level = depth;
    while (!text.failed()) {
        if (writeStart(node, level, prevIsText, isText(nodes[size_t(node)].next))) {
            node = nodes[size_t(node)].firstChild;
            prevIsText = false;
            ++level;
            continue;
        }
        // Climbs until a node has a next sibling, closing each parent on the way. The test for top
        // comes before the look at next, or the walk would run on into the siblings of top.
        for (;;) {
            if (node == top)
                return;
            const int next = nodes[size_t(node)].next;
            if (next >= 0) {
                prevIsText = isText(node);
                node = next;
                break;
            }
            node = nodes[size_t(node)].parent;
            // Lowered before the end tag, which so gets the depth of its start tag: with a at 0
            // and its child b at 1, the climb from b closes a at 0.
            --level;
            writeEnd(node, level, isText(nodes[size_t(node)].next));
        }
    }
}

// Writes what comes before the node's children; true when it has children
// to write.
bool CXmlWriter::writeStart(int index, int depth, bool prevIsText, bool nextIsText)
{
    const CXmlDocument::Node &node = document->nodes[size_t(index)];
    if (node.name == CXmlDocument::TextName) {
        // Name indexes from 0 up belong to elements; text with any other parent, or with none,
        // gets the second kind of escaping.
        const bool inElement = node.parent >= 0 && document->nodes[size_t(node.parent)].name >= 0;
        // A text node keeps its content as the value of its first attribute record.
        text.putEscaped(document->valueOf(document->attributes[size_t(node.firstAttribute)]),
            inElement ? CXmlTextOutput::EscapeText : CXmlTextOutput::EscapeTextQuotes);
        return false;
    }
    if (inRuns) {
        writeStartTag(index, depth, prevIsText, nextIsText);
        return node.firstChild >= 0;
    }
    // White space beside text would become part of the character data, so indentation and newlines
    // are left out there.
    if (!prevIsText)
        putIndent(depth);
    putName(node.name, OpenTag);
    writeAttributes(index);
    if (node.firstChild >= 0) {
        text.put(QChar('>'));
        // A width of -1 drops the newlines too, while 0 keeps them and only indents by nothing.
        if (!isText(node.firstChild) && indentWidth != -1)
            putNewline();
        return true;
    }
    text.put(QLatin1String("/>"));
    if (!nextIsText && indentWidth != -1)
        putNewline();
    return false;
}

void CXmlWriter::writeEnd(int index, int depth, bool nextIsText)
{
    if (inRuns) {
        writeEndTag(index, depth, nextIsText);
        return;
    }
    const CXmlDocument::Node &node = document->nodes[size_t(index)];
    // After text the end tag follows directly; after an element a newline has been written, so the
    // end tag is indented.
    if (!isText(node.lastChild))
        putIndent(depth);
    putName(node.name, CloseTag);
    if (!nextIsText && indentWidth != -1)
        putNewline();
}

void CXmlWriter::writeAttributes(int index)
{
    for (qint32 record = document->nodes[size_t(index)].firstAttribute; record >= 0;
         record = document->attributes[size_t(record)].next) {
        const CXmlDocument::Attribute &attribute = document->attributes[size_t(record)];
        putName(attribute.name, AttributeStart);
        text.putEscaped(document->valueOf(attribute), CXmlTextOutput::EscapeAttribute);
        text.put(QChar('"'));
    }
}

void CXmlWriter::writeStartTag(int index, int depth, bool prevIsText, bool nextIsText)
{
    const CXmlDocument::Node &node = document->nodes[size_t(index)];
    const int indent = prevIsText ? 0 : indentOf(depth);
    // Indentation and name are measured first, so that one request for room covers both.
    const int nameLength = encodedNames[size_t(node.name)][OpenTag].length;
    CXmlTextOutput::Run run = text.startRun(indent + nameLength);
    run.putSpaces(indent);
    putNamePart(run, node.name, OpenTag);
    putAttributes(run, index);
    // At most three bytes are still to come: the slash, the bracket and the newline.
    run.ensure(3);
    // With children the first child decides, as it follows this tag; without, the tag closes the
    // element and the next sibling decides.
    const bool newline
        = indentWidth != -1 && (node.firstChild >= 0 ? !isText(node.firstChild) : !nextIsText);
    if (node.firstChild < 0)
        run.putByte('/');
    run.putByte('>');
    if (newline)
        run.putByte('\n');
    text.endRun(run);
}

// A value so long that its room would outgrow the buffer goes through
// putEscaped, which encodes it in slices.
void CXmlWriter::putAttributes(CXmlTextOutput::Run &run, int index)
{
    const int longValue = 4096;
    for (qint32 record = document->nodes[size_t(index)].firstAttribute; record >= 0;) {
        const CXmlDocument::Attribute &attribute = document->attributes[size_t(record)];
        const QStringView view = document->valueOf(attribute);
        const int length = int(view.size());
        const QChar *value = view.data();
        // Asks for the name part, the value at its longest encoding and the closing quote. The cap
        // keeps the request bounded: for a value of 5000 units it counts 4096, and the value
        // itself then goes through putEscaped.
        run.ensure(encodedNames[size_t(attribute.name)][AttributeStart].length
            + CXmlTextOutput::maxBytesPerUnit * std::min(length, longValue) + 1);
        putNamePart(run, attribute.name, AttributeStart);
        if (length <= longValue) {
            run.putAttributeValue(value, length);
        } else {
            // The run is ended before putEscaped writes to the same output, and a new one is
            // started with room for the closing quote.
            text.endRun(run);
            text.putEscaped(QStringView(value, length), CXmlTextOutput::EscapeAttribute);
            run = text.startRun(1);
        }
        run.putByte('"');
        record = attribute.next;
    }
}

void CXmlWriter::writeEndTag(int index, int depth, bool nextIsText)
{
    const CXmlDocument::Node &node = document->nodes[size_t(index)];
    const int indent = isText(node.lastChild) ? 0 : indentOf(depth);
    CXmlTextOutput::Run run
        = text.startRun(indent + encodedNames[size_t(node.name)][CloseTag].length + 1);
    run.putSpaces(indent);
    putNamePart(run, node.name, CloseTag);
    if (!nextIsText && indentWidth != -1)
        run.putByte('\n');
    text.endRun(run);
}

void CXmlWriter::putNamePart(CXmlTextOutput::Run &run, int name, NamePart part) const
{
    // Valid only for a name that was encoded; with a length of -1 this must not be reached, which
    // inRuns ensures.
    const EncodedName &bytes = encodedNames[size_t(name)][part];
    run.putPadded(nameBytes.data() + bytes.offset, bytes.length);
}

void CXmlWriter::putName(int name, NamePart part)
{
    // Reached outside runs. When a single name with a surrogate has turned the runs off, the other
    // names still go out from their encoded bytes.
    if (text.encodesUtf8()) {
        const EncodedName &bytes = encodedNames[size_t(name)][part];
        if (bytes.length >= 0) {
            CXmlTextOutput::Run run = text.startRun(bytes.length);
            run.putPadded(nameBytes.data() + bytes.offset, bytes.length);
            text.endRun(run);
            return;
        }
    }
    // Both tables are indexed by NamePart and must agree with those in encodeNames, or a tag would
    // depend on the path that wrote it.
    static const QLatin1String before[]
        = {QLatin1String("<"), QLatin1String(" "), QLatin1String("</")};
    static const QLatin1String after[]
        = {QLatin1String(""), QLatin1String("=\""), QLatin1String(">")};
    text.put(before[part]);
    text.put(document->names.at(name));
    text.put(after[part]);
}

// A name that holds a surrogate is left unencoded: put() writes it as the
// codec does (a half pair may wait for the next character), and the
// writing then goes piece by piece.
void CXmlWriter::encodeNames()
{
    static const char *const before[] = {"<", " ", "</"};
    static const char *const after[] = {"", "=\"", ">"};
    encodedNames.clear();
    nameBytes.clear();
    inRuns = text.encodesUtf8();
    if (!inRuns)
        return;
    encodedNames.resize(size_t(document->names.size()));
    for (size_t name = 0; name < encodedNames.size(); ++name) {
        const QString &text = document->names.at(int(name));
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); })) {
            // Turns the runs off for the whole write, but the loop goes on, since putName still
            // uses the parts of the other names.
            inRuns = false;
            continue;
        }
        for (int part = 0; part < NameParts; ++part) {
            const QByteArray bytes = before[part] + text.toUtf8() + after[part];
            EncodedName &encoded = encodedNames[name][size_t(part)];
            encoded.offset = qint32(nameBytes.size());
            encoded.length = qint32(bytes.size());
            nameBytes.insert(nameBytes.end(), bytes.cbegin(), bytes.cend());
            // Rounds up to a multiple of 16, where the next part starts: "<item" has 5 bytes and
            // takes 16, a part of 17 bytes takes 32.
            nameBytes.resize((nameBytes.size() + 15) / 16 * 16);
        }
    }
    // Leaves 16 more readable bytes behind the last part for the padded copy.
    nameBytes.resize(nameBytes.size() + 16);
}

void CXmlWriter::putIndent(int depth)
{
    text.putSpaces(indentOf(depth));
}

void CXmlWriter::putNewline()
{
    text.put(QChar('\n'));
}
