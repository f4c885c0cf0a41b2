#ifndef CXMLELEMENT_H
#define CXMLELEMENT_H

#include "CXmlNode.h"

#include <QString>
#include <QStringView>

// An element of a CXmlDocument with the attribute interface of QDomElement:
// the same names, the same overloads and the same text for every number.
// Attributes keep the order in which they were first set; setting one again
// replaces its value in place.
class CXmlElement : public CXmlNode
{
public:
    CXmlElement() = default;

    QString tagName() const;

    QString attribute(const QString &name, const QString &defaultValue = QString()) const;
    bool hasAttribute(const QString &name) const;
    // The value without a copy; valid until the document next changes.
    QStringView attributeView(const QString &name) const;

    void setAttribute(const QString &name, const QString &value);
    void setAttribute(const QString &name, qlonglong value);
    void setAttribute(const QString &name, qulonglong value);
    void setAttribute(const QString &name, int value) { setAttribute(name, qlonglong(value)); }
    void setAttribute(const QString &name, uint value) { setAttribute(name, qulonglong(value)); }
    void setAttribute(const QString &name, float value);
    void setAttribute(const QString &name, double value);

    // The attributes in order: their number, and name and value by position.
    int attributeCount() const;
    QString attributeName(int position) const;
    QString attributeValue(int position) const;

    // The characters of all texts below the element, in document order.
    QString text() const;

private:
    CXmlElement(CXmlDocument *document, int nodeIndex) : CXmlNode(document, nodeIndex) { }

    friend class CXmlDocument;
    friend class CXmlNode;
};

#endif // CXMLELEMENT_H
