#include "CXmlWriter.h"

#include "CXmlDocument.h"

#include <algorithm>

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
    encodeNames();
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
    putName(node.name, OpenTag);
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

void CXmlWriter::putName(int name, NamePart part)
{
    if (text.encodesUtf8()) {
        const QByteArray &bytes = encodedNames[size_t(name)][part];
        if (!bytes.isEmpty()) {
            text.putUtf8Text(bytes);
            return;
        }
    }
    static const QLatin1String before[]
        = {QLatin1String("<"), QLatin1String(" "), QLatin1String("</")};
    static const QLatin1String after[]
        = {QLatin1String(""), QLatin1String("=\""), QLatin1String(">")};
    text.put(before[part]);
    text.put(document->names.at(name));
    text.put(after[part]);
}

// Left empty for a name that holds a surrogate, which put() writes as the
// codec does (a half pair may wait for the next character).
void CXmlWriter::encodeNames()
{
    static const char *const before[] = {"<", " ", "</"};
    static const char *const after[] = {"", "=\"", ">"};
    encodedNames.clear();
    if (!text.encodesUtf8())
        return;
    encodedNames.resize(size_t(document->names.size()));
    for (size_t name = 0; name < encodedNames.size(); ++name) {
        const QString &text = document->names.at(int(name));
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); }))
            continue;
        for (int part = 0; part < NameParts; ++part)
            encodedNames[name][size_t(part)] = before[part] + text.toUtf8() + after[part];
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
