// Helpers the tests of the lean trees share: a canonical text of a tree
// (elements in order, each element's attributes as a sorted set, texts), the
// same for a QDom tree and a lean one, and a lean tree read from bytes.
#ifndef LEANTREESUPPORT_H
#define LEANTREESUPPORT_H

#include "CXmlDocument.h"
#include "CXmlStreamTokenizer.h"
#include "CXmlTreeBuilder.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

namespace LeanTree {

inline QString canonicalAttributes(QStringList pairs)
{
    pairs.sort();
    return pairs.join(QLatin1Char(' '));
}

// One line per element and text, indented by depth; comments and
// processing instructions are not part of it.
inline void canonicalLines(const QDomNode &top, int depth, QStringList *lines)
{
    for (QDomNode node = top.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isText()) {
            lines->append(
                QString(depth, QLatin1Char(' ')) + QStringLiteral("#") + node.nodeValue());
            continue;
        }
        if (!node.isElement())
            continue;
        const QDomNamedNodeMap map = node.attributes();
        QStringList pairs;
        for (int i = 0; i < map.count(); ++i)
            pairs << map.item(i).nodeName() + QStringLiteral("=") + map.item(i).nodeValue();
        lines->append(QString(depth, QLatin1Char(' ')) + node.nodeName() + QStringLiteral(" ")
            + canonicalAttributes(pairs));
        canonicalLines(node, depth + 1, lines);
    }
}

inline void canonicalLines(const CXmlNode &top, int depth, QStringList *lines)
{
    for (CXmlNode node = top.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isText()) {
            lines->append(
                QString(depth, QLatin1Char(' ')) + QStringLiteral("#") + node.nodeValue());
            continue;
        }
        const CXmlElement element = node.toElement();
        QStringList pairs;
        for (int i = 0; i < element.attributeCount(); ++i)
            pairs << element.attributeName(i) + QStringLiteral("=") + element.attributeValue(i);
        lines->append(QString(depth, QLatin1Char(' ')) + element.tagName() + QStringLiteral(" ")
            + canonicalAttributes(pairs));
        canonicalLines(node, depth + 1, lines);
    }
}

template<typename Node> QStringList canonical(const Node &top)
{
    QStringList lines;
    canonicalLines(top, 0, &lines);
    return lines;
}

// The bytes read into document; the reason when they do not parse.
inline QString readLean(const QByteArray &bytes, CXmlDocument *document)
{
    CXmlTreeBuilder builder(document);
    CXmlStreamTokenizer tokenizer;
    if (tokenizer.read(bytes, &builder))
        return QString();
    return QStringLiteral("%1:%2: %3")
        .arg(tokenizer.errorLine())
        .arg(tokenizer.errorColumn())
        .arg(tokenizer.errorString());
}

} // namespace LeanTree

#endif // LEANTREESUPPORT_H
