#include "CXmlWriter.h"

#include "CXmlDocument.h"

bool CXmlWriter::write(const CXmlNode &node, const char *codecName, QByteArray *out, int indent)
{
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
    if (!node.isNull()) {
        if (node.isDocument()) {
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
    bool prevIsText = isText(nodes[size_t(node)].previous);
    int level = depth;
    while (!text.failed()) {
        if (writeStart(node, level, prevIsText, isText(nodes[size_t(node)].next))) {
            node = nodes[size_t(node)].firstChild;
            prevIsText = false;
            ++level;
            continue;
        }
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
        const bool inElement = node.parent >= 0 && document->nodes[size_t(node.parent)].name >= 0;
        text.putEscaped(document->valueOf(document->attributes[size_t(node.firstAttribute)]),
            inElement ? CXmlTextOutput::EscapeText : CXmlTextOutput::EscapeTextQuotes);
        return false;
    }
    if (!prevIsText)
        putIndent(depth);
    text.put(QChar('<'));
    text.put(document->names.at(node.name));
    writeAttributes(index);
    if (node.firstChild >= 0) {
        text.put(QChar('>'));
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
    const CXmlDocument::Node &node = document->nodes[size_t(index)];
    if (!isText(node.lastChild))
        putIndent(depth);
    text.put(QLatin1String("</"));
    text.put(document->names.at(node.name));
    text.put(QChar('>'));
    if (!nextIsText && indentWidth != -1)
        putNewline();
}

void CXmlWriter::writeAttributes(int index)
{
    for (qint32 record = document->nodes[size_t(index)].firstAttribute; record >= 0;
         record = document->attributes[size_t(record)].next) {
        const CXmlDocument::Attribute &attribute = document->attributes[size_t(record)];
        text.put(QChar(' '));
        text.put(document->names.at(attribute.name));
        text.put(QLatin1String("=\""));
        text.putEscaped(document->valueOf(attribute), CXmlTextOutput::EscapeAttribute);
        text.put(QChar('"'));
    }
}

void CXmlWriter::putIndent(int depth)
{
    text.putSpaces(indentWidth < 1 ? 0 : depth * indentWidth);
}

void CXmlWriter::putNewline()
{
    text.put(QChar('\n'));
}
