#ifndef CXMLDOCUMENT_H
#define CXMLDOCUMENT_H

#include "CXmlElement.h"
#include "CXmlNode.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <vector>

// A compact XML tree: elements and texts in one array of nodes, attributes
// in one array of records chained per element in the order they were set,
// every element and attribute name stored once in a table of names, every
// value stored in one pool of characters, after its length. An attribute
// costs a record of 12 bytes and its characters; no node allocates anything
// of its own. A short
// value set through the interface that equals one set shortly before is not
// stored again: both records read the same characters of the pool (the
// values of a built tree repeat over its objects: "1", "transparent", a
// colour, a layer).
// The document is the owner of everything its handles (CXmlNode,
// CXmlElement) point at; handles must not outlive it or its clear().
// Look-ups remember what they found (see nameOf, findAttribute), so even
// the const calls of one document belong to one thread at a time.
//
// It offers the part of QDomDocument the converter uses, under the same
// names: createElement, createTextNode, appendChild, documentElement. A
// tree read from a file also keeps where each element's start tag ended.
class CXmlDocument
{
public:
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument &) = delete;
    CXmlDocument &operator=(const CXmlDocument &) = delete;

    // Forgets every node, attribute and name and releases their memory; the
    // document node stays.
    void clear();
    // True while the document holds no element.
    bool isNull() const;
    // Space for that many nodes, attributes and characters of values.
    void reserve(int nodes, int attributes, qint64 characters);
    // Space for factor times the nodes, attributes and characters the
    // document holds: for a reader that has read part of its input and
    // expects more of the same.
    void reserveProportionally(double factor);

    CXmlNode documentNode() { return CXmlNode(this, 0); }
    CXmlElement documentElement() const;
    CXmlNode firstChild() const;
    CXmlNode appendChild(const CXmlNode &child) { return documentNode().appendChild(child); }

    // A literal tag is known by its address, as look-ups know it.
    CXmlElement createElement(const QString &tagName);
    CXmlElement createElement(QStringView tagName, int line = -1, int column = -1);
    CXmlNode createTextNode(const QString &text) { return createTextNode(QStringView(text)); }
    CXmlNode createTextNode(QStringView text);

    // Adds an attribute after the element's others without looking for one
    // of the same name: for a reader, whose input has no duplicates.
    void appendAttribute(const CXmlElement &element, QStringView name, QStringView value);

    // For a reader that meets the same names again and again: the index of
    // a name in the document's table (added when new), and the element and
    // the attribute appended under that index, so that a name is hashed
    // once per document and not once per use. The value of
    // appendUtf8Attribute is valid UTF-8, turned into the pool's characters
    // where it is stored.
    int internName(QStringView name);
    CXmlElement appendElement(const CXmlNode &parent, int nameIndex, int line, int column);
    void appendAttribute(const CXmlElement &element, int nameIndex, QStringView value);
    void appendUtf8Attribute(
        const CXmlElement &element, int nameIndex, const char *utf8, qint64 length);

    int nodeCount() const { return int(nodes.size()); }
    int attributeRecordCount() const { return int(attributes.size()); }
    int nameCount() const { return int(names.size()); }
    // Code units held in the pool: the values and their lengths.
    qint64 characterCount() const { return qint64(pool.size()); }
    // The bytes the arrays hold (capacity included), for measurements.
    qint64 memoryBytes() const;

private:
    enum : qint32 { DocumentName = -2, TextName = -1, None = -1 };

    struct Node
    {
        qint32 name; // an index into names, TextName or DocumentName
        qint32 parent = None;
        qint32 previous = None;
        qint32 next = None;
        qint32 firstChild = None;
        qint32 lastChild = None;
        // An element's attribute chain; a text's one record holds its value.
        qint32 firstAttribute = None;
        qint32 lastAttribute = None;
        qint32 line = -1;
        qint32 column = -1;
        // One bit per name of the element's attributes (name index mod 32):
        // a name whose bit is clear is absent without a walk of the chain.
        quint32 attributeNameBits = 0;
    };

    // A value's length stands in the pool right before its characters: one
    // code unit below 0x8000, otherwise two (the low 16 bits, then 0x8000
    // and the high 15 bits), so a record needs no field for it. The empty
    // value of every record is the one at EmptyValue.
    enum : quint32 { EmptyValue = 1 };
    struct Attribute
    {
        qint32 name; // TextName for the value of a text
        qint32 next = None;
        quint32 offset = EmptyValue; // into pool: the first character
    };

    // A name given as a string literal (QStringLiteral) is looked up once
    // per document and then known by the address of its characters: the
    // text is compared when the slot is filled, and the slot holds while
    // its stamp is the document's (until clear()). A slot that says
    // "absent" is listed and made stale when the document adds a name.
    // The library that holds a literal must stay loaded while a document
    // answers for it (another library loaded in its place could put other
    // text at the same address).
    struct LiteralName
    {
        const QChar *characters = nullptr;
        qint32 name = None;
        quint32 stamp = 0;
    };
    enum : int { LiteralSlotBits = 12, LiteralSlots = 1 << LiteralSlotBits };
    // About a fifth of a scheme's values are one ASCII character:
    // attribute() hands out shared copies of these instead of allocating
    // one per call.
    enum : int { SharedCharacters = 128 };

    // The short values stored last, by a hash of their characters: one
    // value per slot, the later one taking the slot of an earlier. The table
    // starts small and is made larger (empty again) as the pool grows, so a
    // small document does not pay for the table of a large one.
    struct SharedValue
    {
        quint32 offset = 0;
        qint32 length = 0; // 0: an empty slot
    };
    enum : int {
        MaxSharedLength = 32,
        FirstSharedSlots = 1 << 10,
        MaxSharedSlots = 1 << 16,
        // Values stored per slot before the table grows fourfold.
        SharedStoresPerSlot = 8
    };

    // Open addressing over the indexes of names; one table per document.
    int findName(QStringView name) const;
    // findName and internName through the table of literals.
    int nameOf(const QString &name) const;
    int internNameOf(const QString &name);
    LiteralName *literalSlot(const QString &name) const;
    bool remembers(const LiteralName *slot, const QString &name) const;
    int lookUpName(const QString &name, LiteralName *slot) const;
    int internAndRemember(const QString &name, LiteralName *slot);
    void fillSlot(LiteralName *slot, const QString &name, int found) const;
    void forgetAbsentLiterals();
    quint32 nextStamp();
    QString valueString(const Attribute &attribute) const;
    static quint32 nameBit(int name) { return 1u << (quint32(name) & 31u); }
    void growNameSlots();

    CXmlNode handle(qint32 index) { return index < 0 ? CXmlNode() : CXmlNode(this, index); }
    CXmlElement elementHandle(qint32 index)
    {
        return index < 0 ? CXmlElement() : CXmlElement(this, index);
    }
    int addNode(qint32 name, int line, int column);
    int addAttributeRecord(qint32 name, QStringView value);
    bool isElementOfThis(const CXmlElement &element) const;
    void linkAttribute(int element, int record);
    void storeValue(Attribute &attribute, QStringView value);
    quint32 appendValue(QStringView value);
    void appendLength(qint64 length);
    qint32 lengthAt(quint32 offset) const
    {
        const char16_t last = pool[offset - 1];
        return (last & 0x8000u) == 0 ? qint32(last)
                                     : qint32((quint32(last & 0x7fffu) << 16) | pool[offset - 2]);
    }
    quint32 sharedValueOffset(QStringView value);
    SharedValue &sharedValueSlot(QStringView value);
    QStringView valueOf(const Attribute &attribute) const
    {
        return QStringView(pool.data() + attribute.offset, lengthAt(attribute.offset));
    }
    int findAttribute(int element, int name) const;
    int findAttributeBetween(qint32 from, qint32 until, int name) const;
    int attributeAt(int element, int position) const;
    void setAttribute(int element, const QString &name, QStringView value);
    void detach(int node);
    bool contains(int ancestor, int node) const;
    int siblingElement(int from, const QString &tagName, bool forward) const;
    QString textBelow(int element) const;

    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    // char16_t, not QChar: a trivial type, so values go in by memmove.
    std::vector<char16_t> pool;
    std::vector<SharedValue> sharedValues;
    qint64 sharedStores = 0; // values stored since the table was last made
    int sharedSlotShift = 64; // 64 minus the bits of a slot's index
    QVector<QString> names;
    std::vector<qint32> nameSlots;
    mutable std::vector<LiteralName> literalNames;
    // The slots that answer "absent"; past LiteralSlots entries the list
    // stops and every slot is looked at instead.
    mutable std::vector<qint32> absentLiterals;
    mutable bool absentLiteralsOverflow = false;
    quint32 stamps = 0; // the last stamp given out; 0 is never valid
    quint32 documentStamp = 0;
    mutable QString sharedCharacters[SharedCharacters];
    // Where the last attribute look-up found its record: readers ask for an
    // element's attributes mostly in the order they stand, so the next
    // search starts after it.
    mutable qint32 lastFoundElement = None;
    mutable qint32 lastFoundRecord = None;

    friend class CXmlNode;
    friend class CXmlElement;
    friend class CXmlWriter;
};

#endif // CXMLDOCUMENT_H
