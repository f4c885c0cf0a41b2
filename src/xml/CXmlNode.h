#ifndef CXMLNODE_H
#define CXMLNODE_H

#include <QString>

class CXmlDocument;
class CXmlElement;

// A node of a CXmlDocument: the document itself, an element or a text. A
// small value (the document and the node's index) with the navigation of
// QDomNode under the same names and with the same answers. Unlike a QDomNode
// it does not keep its document alive: the document must outlive its
// handles. A default-constructed node is null; navigation from a null node
// gives null nodes.
class CXmlNode
{
public:
    CXmlNode() = default;

    bool isNull() const { return !doc || index < 0; }
    bool isDocument() const;
    bool isElement() const;
    bool isText() const;
    CXmlElement toElement() const;

    // The tag of an element, "#text" for a text, "#document" for the
    // document; a null string for a null node.
    QString nodeName() const;
    // The characters of a text; a null string for other nodes.
    QString nodeValue() const;

    CXmlNode parentNode() const;
    CXmlNode firstChild() const;
    CXmlNode lastChild() const;
    CXmlNode previousSibling() const;
    CXmlNode nextSibling() const;
    bool hasChildNodes() const;
    // The first child or next sibling element with that tag, any element
    // when tagName is empty.
    CXmlElement firstChildElement(const QString &tagName = QString()) const;
    CXmlElement nextSiblingElement(const QString &tagName = QString()) const;
    // The same from the last child or the previous sibling backwards.
    CXmlElement lastChildElement(const QString &tagName = QString()) const;
    CXmlElement previousSiblingElement(const QString &tagName = QString()) const;

    // Appends child as the last child of this node, first taking it from
    // where it stood; returns child, a null node when either is null, they
    // belong to different documents or child would contain this node.
    CXmlNode appendChild(const CXmlNode &child);

    // Where the element's start tag ended in the text it was read from (line
    // from 1, column from 0); -1 for nodes created through the interface.
    int lineNumber() const;
    int columnNumber() const;

    CXmlDocument *ownerDocument() const { return doc; }
    // The node's place in its document's array of nodes: equal for every
    // handle to the same node, -1 for a null node. A key for look-ups while
    // the document lives.
    int nodeIndex() const { return isNull() ? -1 : index; }

    bool operator==(const CXmlNode &other) const
    {
        return doc == other.doc && index == other.index;
    }
    bool operator!=(const CXmlNode &other) const { return !(*this == other); }

protected:
    CXmlNode(CXmlDocument *document, int nodeIndex) : doc(document), index(nodeIndex) { }

    CXmlDocument *doc = nullptr;
    int index = -1;

    friend class CXmlDocument;
    friend class CXmlWriter;
};

#endif // CXMLNODE_H
