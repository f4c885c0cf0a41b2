#include "CXmlDocument.h"
#include "CXmlUtf8.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const int firstNameSlots = 256;

// ASCII bytes read as characters, so that a vector inserts them in place.
struct AsciiIterator
{
    using iterator_category = std::forward_iterator_tag;
    using value_type = char16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const char16_t *;
    using reference = char16_t;

    const char *at;

    char16_t operator*() const { return char16_t(uchar(*at)); }
    AsciiIterator &operator++()
    {
        ++at;
        return *this;
    }
    AsciiIterator operator++(int)
    {
        const AsciiIterator before = *this;
        ++at;
        return before;
    }
    bool operator==(const AsciiIterator &other) const { return at == other.at; }
    bool operator!=(const AsciiIterator &other) const { return at != other.at; }
    difference_type operator-(const AsciiIterator &other) const { return at - other.at; }
};

} // namespace

CXmlDocument::CXmlDocument() : literalNames(LiteralSlots)
{
    clear();
}

CXmlDocument::~CXmlDocument() = default;

// The arrays are given back, not only emptied: a converter that wrote a large
// scheme holds no memory for it once its run is over. The table of literals
// keeps its size; a new stamp makes every slot of it stale.
void CXmlDocument::clear()
{
    std::vector<Node>().swap(nodes);
    std::vector<Attribute>().swap(attributes);
    std::vector<char16_t>(EmptyValue, 0).swap(pool);
    std::vector<SharedValue>().swap(sharedValues);
    sharedStores = 0;
    names = QVector<QString>();
    std::vector<qint32>(firstNameSlots, None).swap(nameSlots);
    documentStamp = nextStamp();
    absentLiterals.clear();
    absentLiteralsOverflow = false;
    for (QString &shared : sharedCharacters)
        shared = QString();
    lastFoundElement = lastFoundRecord = None;
    nodes.push_back(Node {DocumentName});
}

bool CXmlDocument::isNull() const
{
    return documentElement().isNull();
}

void CXmlDocument::reserve(int nodeTotal, int attributeTotal, qint64 characters)
{
    nodes.reserve(size_t(qMax(1, nodeTotal)));
    attributes.reserve(size_t(qMax(0, attributeTotal)));
    pool.reserve(size_t(qMax<qint64>(0, characters)));
}

void CXmlDocument::reserveProportionally(double factor)
{
    const auto scaled = [factor](size_t size) { return size_t(double(size) * factor) + 16; };
    nodes.reserve(scaled(nodes.size()));
    attributes.reserve(scaled(attributes.size()));
    pool.reserve(scaled(pool.size()));
}

CXmlElement CXmlDocument::documentElement() const
{
    return CXmlNode(const_cast<CXmlDocument *>(this), 0).firstChildElement();
}

CXmlNode CXmlDocument::firstChild() const
{
    return CXmlNode(const_cast<CXmlDocument *>(this), 0).firstChild();
}

CXmlElement CXmlDocument::createElement(QStringView tagName, int line, int column)
{
    return CXmlElement(this, addNode(internName(tagName), line, column));
}

CXmlNode CXmlDocument::createTextNode(QStringView text)
{
    const int node = addNode(TextName, -1, -1);
    const int record = addAttributeRecord(TextName, text);
    nodes[size_t(node)].firstAttribute = record;
    nodes[size_t(node)].lastAttribute = record;
    return CXmlNode(this, node);
}

void CXmlDocument::appendAttribute(const CXmlElement &element, QStringView name, QStringView value)
{
    if (isElementOfThis(element))
        linkAttribute(element.index, addAttributeRecord(internName(name), value));
}

// inline: called for every attribute a reader appends.
inline bool CXmlDocument::isElementOfThis(const CXmlElement &element) const
{
    return element.doc == this && element.index >= 0 && size_t(element.index) < nodes.size()
        && nodes[size_t(element.index)].name >= 0;
}

// A new node has no place yet: it is linked after the parent's last child
// without the checks of CXmlNode::appendChild.
CXmlElement CXmlDocument::appendElement(const CXmlNode &parent, int nameIndex, int line, int column)
{
    if (parent.doc != this || parent.isNull() || parent.isText() || nameIndex < 0
        || nameIndex >= names.size())
        return CXmlElement();
    const int index = addNode(nameIndex, line, column);
    Node &node = nodes[size_t(index)];
    Node &above = nodes[size_t(parent.index)];
    node.parent = parent.index;
    node.previous = above.lastChild;
    if (above.lastChild == None)
        above.firstChild = index;
    else
        nodes[size_t(above.lastChild)].next = index;
    above.lastChild = index;
    return CXmlElement(this, index);
}

void CXmlDocument::appendAttribute(const CXmlElement &element, int nameIndex, QStringView value)
{
    if (isElementOfThis(element) && nameIndex >= 0 && nameIndex < names.size())
        linkAttribute(element.index, addAttributeRecord(nameIndex, value));
}

// The characters are written straight into the pool: ASCII byte by byte,
// other text through room for as many code units as it has bytes (UTF-8
// never needs more), given back once the value is in, its length written
// into the room left before it.
void CXmlDocument::appendUtf8Attribute(
    const CXmlElement &element, int nameIndex, const char *utf8, qint64 length)
{
    if (!isElementOfThis(element) || nameIndex < 0 || nameIndex >= names.size())
        return;
    Attribute attribute {nameIndex};
    if (length > 0 && CXmlUtf8::isAscii(utf8, length)) {
        appendLength(length);
        attribute.offset = quint32(pool.size());
        pool.insert(pool.end(), AsciiIterator {utf8}, AsciiIterator {utf8 + length});
    } else if (length > 0) {
        const bool longValue = length >= 0x8000;
        pool.resize(pool.size() + (longValue ? 2 : 1));
        const size_t offset = pool.size();
        pool.resize(offset + size_t(length));
        auto *start = reinterpret_cast<QChar *>(pool.data() + offset);
        const QChar *end = CXmlUtf8::toUtf16(utf8, length, start);
        const auto units = quint32(end - start);
        pool.resize(offset + units);
        if (longValue) {
            pool[offset - 2] = char16_t(units & 0xffffu);
            pool[offset - 1] = char16_t(0x8000u | (units >> 16));
        } else {
            pool[offset - 1] = char16_t(units);
        }
        attribute.offset = quint32(offset);
    }
    attributes.push_back(attribute);
    linkAttribute(element.index, int(attributes.size() - 1));
}

inline void CXmlDocument::linkAttribute(int element, int record)
{
    Node &node = nodes[size_t(element)];
    node.attributeNameBits |= nameBit(attributes[size_t(record)].name);
    if (node.lastAttribute == None)
        node.firstAttribute = record;
    else
        attributes[size_t(node.lastAttribute)].next = record;
    node.lastAttribute = record;
}

qint64 CXmlDocument::memoryBytes() const
{
    qint64 bytes = qint64(nodes.capacity() * sizeof(Node))
        + qint64(attributes.capacity() * sizeof(Attribute))
        + qint64(pool.capacity() * sizeof(char16_t))
        + qint64(sharedValues.capacity() * sizeof(SharedValue))
        + qint64(nameSlots.capacity() * sizeof(qint32));
    for (const QString &name : names)
        bytes += qint64(sizeof(QString)) + name.capacity() * 2 + 24;
    return bytes;
}

// ------------------------------------------------------------------ names

int CXmlDocument::findName(QStringView name) const
{
    const size_t mask = nameSlots.size() - 1;
    for (size_t slot = qHash(name) & mask;; slot = (slot + 1) & mask) {
        const qint32 id = nameSlots[slot];
        if (id == None)
            return None;
        if (QStringView(names.at(id)) == name)
            return id;
    }
}

int CXmlDocument::internName(QStringView name)
{
    const int found = findName(name);
    if (found != None)
        return found;
    if (size_t(names.size() + 1) * 2 > nameSlots.size())
        growNameSlots();
    const int id = names.size();
    names.append(name.toString());
    forgetAbsentLiterals();
    const size_t mask = nameSlots.size() - 1;
    size_t slot = qHash(name) & mask;
    while (nameSlots[slot] != None)
        slot = (slot + 1) & mask;
    nameSlots[slot] = id;
    return id;
}

// Only literals: their characters never move or change, so the address
// names the same text for the life of the process. Any other string may be
// freed and its memory reused for another name.
inline CXmlDocument::LiteralName *CXmlDocument::literalSlot(const QString &name) const
{
    if (!const_cast<QString &>(name).data_ptr()->ref.isStatic() || name.isEmpty())
        return nullptr;
    // Fibonacci hashing spreads the literals, which lie close together.
    const auto address = quint64(reinterpret_cast<quintptr>(name.constData()));
    return &literalNames[size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - LiteralSlotBits))];
}

// A hit costs two comparisons: the address and the stamp.
inline bool CXmlDocument::remembers(const LiteralName *slot, const QString &name) const
{
    return slot && slot->characters == name.constData() && slot->stamp == documentStamp;
}

void CXmlDocument::fillSlot(LiteralName *slot, const QString &name, int found) const
{
    if (!slot)
        return;
    *slot = LiteralName {name.constData(), found, documentStamp};
    if (found != None)
        return;
    if (absentLiterals.size() < size_t(LiteralSlots))
        absentLiterals.push_back(qint32(slot - literalNames.data()));
    else
        absentLiteralsOverflow = true;
}

// A listed slot may since hold a name found: only "absent" is made stale.
void CXmlDocument::forgetAbsentLiterals()
{
    const auto forget = [](LiteralName &slot) {
        if (slot.name == None)
            slot.stamp = 0;
    };
    if (absentLiteralsOverflow)
        std::for_each(literalNames.begin(), literalNames.end(), forget);
    else
        for (const qint32 index : absentLiterals)
            forget(literalNames[size_t(index)]);
    absentLiterals.clear();
    absentLiteralsOverflow = false;
}

// Stamps only grow; when they run out, every slot is made stale and they
// start again.
quint32 CXmlDocument::nextStamp()
{
    if (++stamps == 0) {
        std::fill(literalNames.begin(), literalNames.end(), LiteralName());
        stamps = 1;
    }
    return stamps;
}

// The hit inline, the search out of line.
inline int CXmlDocument::nameOf(const QString &name) const
{
    LiteralName *slot = literalSlot(name);
    return remembers(slot, name) ? slot->name : lookUpName(name, slot);
}

int CXmlDocument::lookUpName(const QString &name, LiteralName *slot) const
{
    const int found = findName(name);
    fillSlot(slot, name, found);
    return found;
}

// As nameOf: the hit inline, a new name out of line.
inline int CXmlDocument::internNameOf(const QString &name)
{
    LiteralName *slot = literalSlot(name);
    return remembers(slot, name) && slot->name != None ? slot->name : internAndRemember(name, slot);
}

int CXmlDocument::internAndRemember(const QString &name, LiteralName *slot)
{
    const int id = internName(name);
    fillSlot(slot, name, id);
    return id;
}

CXmlElement CXmlDocument::createElement(const QString &tagName)
{
    return CXmlElement(this, addNode(internNameOf(tagName), -1, -1));
}

void CXmlDocument::growNameSlots()
{
    nameSlots.assign(nameSlots.size() * 2, None);
    const size_t mask = nameSlots.size() - 1;
    for (int id = 0; id < names.size(); ++id) {
        size_t slot = qHash(QStringView(names.at(id))) & mask;
        while (nameSlots[slot] != None)
            slot = (slot + 1) & mask;
        nameSlots[slot] = id;
    }
}

// ------------------------------------------------------------- structure

int CXmlDocument::addNode(qint32 name, int line, int column)
{
    Node node {name};
    node.line = line;
    node.column = column;
    nodes.push_back(node);
    return int(nodes.size() - 1);
}

int CXmlDocument::addAttributeRecord(qint32 name, QStringView value)
{
    Attribute attribute {name};
    storeValue(attribute, value);
    attributes.push_back(attribute);
    return int(attributes.size() - 1);
}

// A short value is shared with an equal value stored before when the table
// still knows it; any other goes to the end of the pool (a value set again
// leaves its old characters unused).
void CXmlDocument::storeValue(Attribute &attribute, QStringView value)
{
    const qsizetype length = value.size();
    if (length == 0)
        attribute.offset = EmptyValue;
    else if (length <= MaxSharedLength)
        attribute.offset = sharedValueOffset(value);
    else
        attribute.offset = appendValue(value);
}

quint32 CXmlDocument::appendValue(QStringView value)
{
    appendLength(value.size());
    const auto offset = quint32(pool.size());
    const auto *characters = reinterpret_cast<const char16_t *>(value.utf16());
    pool.insert(pool.end(), characters, characters + value.size());
    return offset;
}

void CXmlDocument::appendLength(qint64 length)
{
    const auto units = quint32(length);
    if (units < 0x8000u) {
        pool.push_back(char16_t(units));
    } else {
        pool.push_back(char16_t(units & 0xffffu));
        pool.push_back(char16_t(0x8000u | (units >> 16)));
    }
}

namespace {

// Four code units as one number.
inline quint64 wordAt(const char16_t *units)
{
    quint64 word;
    std::memcpy(&word, units, sizeof(word));
    return word;
}

// One to three code units as one number.
inline quint64 shortWord(const char16_t *units, qsizetype count)
{
    if (count == 1)
        return units[0];
    quint32 pair;
    std::memcpy(&pair, units, sizeof(pair));
    return count == 2 ? pair : (quint64(units[2]) << 32) | pair;
}

// The units as words of four, the last word ending at the last unit (it
// overlaps the one before when the count is not a multiple of four).
template<typename Visit> inline bool everyWord(const char16_t *units, qsizetype count, Visit visit)
{
    if (count < 4)
        return visit(shortWord(units, count), qsizetype(0));
    for (qsizetype i = 0; i + 4 < count; i += 4) {
        if (!visit(wordAt(units + i), i))
            return false;
    }
    return visit(wordAt(units + count - 4), count - 4);
}

// The values are short: a multiply per four units.
inline quint64 hashOfUnits(const char16_t *units, qsizetype count)
{
    quint64 hash = quint64(count);
    everyWord(units, count, [&hash](quint64 word, qsizetype) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        return true;
    });
    return hash;
}

inline bool sameUnits(const char16_t *a, const char16_t *b, qsizetype count)
{
    if (count < 4)
        return shortWord(a, count) == shortWord(b, count);
    return everyWord(a, count, [b](quint64 word, qsizetype at) { return word == wordAt(b + at); });
}

} // namespace

quint32 CXmlDocument::sharedValueOffset(QStringView value)
{
    const auto *units = reinterpret_cast<const char16_t *>(value.utf16());
    SharedValue &slot = sharedValueSlot(value);
    if (slot.length == value.size() && sameUnits(pool.data() + slot.offset, units, value.size()))
        return slot.offset;
    slot.offset = appendValue(value);
    slot.length = qint32(value.size());
    return slot.offset;
}

// The slot by the top bits of the hash; a collision only costs a value
// stored twice.
CXmlDocument::SharedValue &CXmlDocument::sharedValueSlot(QStringView value)
{
    const qint64 slots = qint64(sharedValues.size());
    if (slots == 0 || (slots < MaxSharedSlots && sharedStores >= slots * SharedStoresPerSlot)) {
        const qint64 grown = slots == 0 ? qint64(FirstSharedSlots) : slots * 4;
        std::vector<SharedValue>(size_t(grown)).swap(sharedValues);
        sharedSlotShift = 64 - int(qCountTrailingZeroBits(quint64(grown)));
        sharedStores = 0;
    }
    ++sharedStores;
    const quint64 hash
        = hashOfUnits(reinterpret_cast<const char16_t *>(value.utf16()), value.size());
    return sharedValues[size_t(hash >> sharedSlotShift)];
}

// A copy of the value: a shared string for a single ASCII character, made
// once per document, an allocation of its own for any other.
QString CXmlDocument::valueString(const Attribute &attribute) const
{
    const QStringView value = valueOf(attribute);
    if (value.size() != 1 || value.front().unicode() >= SharedCharacters)
        return value.toString();
    QString &shared = sharedCharacters[value.front().unicode()];
    if (shared.isNull())
        shared = value.toString();
    return shared;
}

// From the record after the last one found on this element to the end of
// the chain, then from its start up to there.
inline int CXmlDocument::findAttribute(int element, int name) const
{
    const Node &node = nodes[size_t(element)];
    if (name == None || (node.attributeNameBits & nameBit(name)) == 0)
        return None;
    const qint32 resume = lastFoundElement == element && lastFoundRecord != None
        ? attributes[size_t(lastFoundRecord)].next
        : None;
    qint32 found = findAttributeBetween(resume, None, name);
    if (found == None)
        found = findAttributeBetween(node.firstAttribute, resume, name);
    if (found != None) {
        lastFoundElement = element;
        lastFoundRecord = found;
    }
    return found;
}

int CXmlDocument::findAttributeBetween(qint32 from, qint32 until, int name) const
{
    for (qint32 record = from; record != until; record = attributes[size_t(record)].next) {
        if (attributes[size_t(record)].name == name)
            return record;
    }
    return None;
}

int CXmlDocument::attributeAt(int element, int position) const
{
    qint32 record = nodes[size_t(element)].firstAttribute;
    for (int i = 0; i < position && record != None; ++i)
        record = attributes[size_t(record)].next;
    return position < 0 ? None : record;
}

// A name whose bit is clear on the element is new to it: appended without a
// search, the common case of a tree being built.
void CXmlDocument::setAttribute(int element, const QString &name, QStringView value)
{
    const int id = internNameOf(name);
    const int record = (nodes[size_t(element)].attributeNameBits & nameBit(id)) == 0
        ? None
        : findAttribute(element, id);
    if (record == None)
        linkAttribute(element, addAttributeRecord(id, value));
    else
        storeValue(attributes[size_t(record)], value);
}

void CXmlDocument::detach(int index)
{
    Node &node = nodes[size_t(index)];
    if (node.parent == None)
        return;
    Node &parent = nodes[size_t(node.parent)];
    if (node.previous != None)
        nodes[size_t(node.previous)].next = node.next;
    else
        parent.firstChild = node.next;
    if (node.next != None)
        nodes[size_t(node.next)].previous = node.previous;
    else
        parent.lastChild = node.previous;
    node.parent = node.previous = node.next = None;
}

bool CXmlDocument::contains(int ancestor, int index) const
{
    for (qint32 at = index; at != None; at = nodes[size_t(at)].parent) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// The first element from `from` on along the siblings, forwards or
// backwards, with that tag (any tag when empty). A tag no element has is
// answered without a walk.
int CXmlDocument::siblingElement(int from, const QString &tagName, bool forward) const
{
    const int name = tagName.isEmpty() ? None : nameOf(tagName);
    if (!tagName.isEmpty() && name == None)
        return None;
    for (qint32 at = from; at != None;
         at = forward ? nodes[size_t(at)].next : nodes[size_t(at)].previous) {
        const qint32 atName = nodes[size_t(at)].name;
        if (atName >= 0 && (name == None || atName == name))
            return at;
    }
    return None;
}

// Depth first in document order without recursion.
QString CXmlDocument::textBelow(int element) const
{
    QString text;
    qint32 at = nodes[size_t(element)].firstChild;
    while (at != None) {
        const Node &node = nodes[size_t(at)];
        if (node.name == TextName)
            text += valueOf(attributes[size_t(node.firstAttribute)]);
        if (node.firstChild != None) {
            at = node.firstChild;
            continue;
        }
        while (at != None && at != element && nodes[size_t(at)].next == None)
            at = nodes[size_t(at)].parent;
        if (at == None || at == element)
            break;
        at = nodes[size_t(at)].next;
    }
    return text;
}

// ------------------------------------------------------------------ nodes

bool CXmlNode::isDocument() const
{
    return !isNull() && doc->nodes[size_t(index)].name == CXmlDocument::DocumentName;
}

bool CXmlNode::isElement() const
{
    return !isNull() && doc->nodes[size_t(index)].name >= 0;
}

bool CXmlNode::isText() const
{
    return !isNull() && doc->nodes[size_t(index)].name == CXmlDocument::TextName;
}

CXmlElement CXmlNode::toElement() const
{
    return isElement() ? CXmlElement(doc, index) : CXmlElement();
}

QString CXmlNode::nodeName() const
{
    if (isNull())
        return QString();
    const qint32 name = doc->nodes[size_t(index)].name;
    if (name == CXmlDocument::TextName)
        return QStringLiteral("#text");
    if (name == CXmlDocument::DocumentName)
        return QStringLiteral("#document");
    return doc->names.at(name);
}

QString CXmlNode::nodeValue() const
{
    if (!isText())
        return QString();
    const CXmlDocument::Node &node = doc->nodes[size_t(index)];
    return doc->valueOf(doc->attributes[size_t(node.firstAttribute)]).toString();
}

CXmlNode CXmlNode::parentNode() const
{
    return isNull() ? CXmlNode() : doc->handle(doc->nodes[size_t(index)].parent);
}

CXmlNode CXmlNode::firstChild() const
{
    return isNull() ? CXmlNode() : doc->handle(doc->nodes[size_t(index)].firstChild);
}

CXmlNode CXmlNode::lastChild() const
{
    return isNull() ? CXmlNode() : doc->handle(doc->nodes[size_t(index)].lastChild);
}

CXmlNode CXmlNode::previousSibling() const
{
    return isNull() ? CXmlNode() : doc->handle(doc->nodes[size_t(index)].previous);
}

CXmlNode CXmlNode::nextSibling() const
{
    return isNull() ? CXmlNode() : doc->handle(doc->nodes[size_t(index)].next);
}

bool CXmlNode::hasChildNodes() const
{
    return !isNull() && doc->nodes[size_t(index)].firstChild != CXmlDocument::None;
}

CXmlElement CXmlNode::firstChildElement(const QString &tagName) const
{
    if (isNull())
        return CXmlElement();
    return doc->elementHandle(
        doc->siblingElement(doc->nodes[size_t(index)].firstChild, tagName, true));
}

CXmlElement CXmlNode::nextSiblingElement(const QString &tagName) const
{
    if (isNull())
        return CXmlElement();
    return doc->elementHandle(doc->siblingElement(doc->nodes[size_t(index)].next, tagName, true));
}

CXmlElement CXmlNode::lastChildElement(const QString &tagName) const
{
    if (isNull())
        return CXmlElement();
    return doc->elementHandle(
        doc->siblingElement(doc->nodes[size_t(index)].lastChild, tagName, false));
}

CXmlElement CXmlNode::previousSiblingElement(const QString &tagName) const
{
    if (isNull())
        return CXmlElement();
    return doc->elementHandle(
        doc->siblingElement(doc->nodes[size_t(index)].previous, tagName, false));
}

CXmlNode CXmlNode::appendChild(const CXmlNode &child)
{
    if (isNull() || child.doc != doc || child.isNull() || child.isDocument() || isText())
        return CXmlNode();
    // Only a node with children can hold this one: a new leaf costs no walk.
    if (child.hasChildNodes() && doc->contains(child.index, index))
        return CXmlNode();
    doc->detach(child.index);
    CXmlDocument::Node &parent = doc->nodes[size_t(index)];
    CXmlDocument::Node &node = doc->nodes[size_t(child.index)];
    node.parent = index;
    node.previous = parent.lastChild;
    if (parent.lastChild == CXmlDocument::None)
        parent.firstChild = child.index;
    else
        doc->nodes[size_t(parent.lastChild)].next = child.index;
    parent.lastChild = child.index;
    return child;
}

int CXmlNode::lineNumber() const
{
    return isNull() ? -1 : doc->nodes[size_t(index)].line;
}

int CXmlNode::columnNumber() const
{
    return isNull() ? -1 : doc->nodes[size_t(index)].column;
}

// --------------------------------------------------------------- elements

QString CXmlElement::tagName() const
{
    return isElement() ? doc->names.at(doc->nodes[size_t(index)].name) : QString();
}

QString CXmlElement::attribute(const QString &name, const QString &defaultValue) const
{
    if (!isElement())
        return defaultValue;
    const int record = doc->findAttribute(index, doc->nameOf(name));
    return record < 0 ? defaultValue : doc->valueString(doc->attributes[size_t(record)]);
}

bool CXmlElement::hasAttribute(const QString &name) const
{
    return isElement() && doc->findAttribute(index, doc->nameOf(name)) >= 0;
}

QStringView CXmlElement::attributeView(const QString &name) const
{
    if (!isElement())
        return QStringView();
    const int record = doc->findAttribute(index, doc->nameOf(name));
    return record < 0 ? QStringView() : doc->valueOf(doc->attributes[size_t(record)]);
}

void CXmlElement::setAttribute(const QString &name, const QString &value)
{
    if (isElement())
        doc->setAttribute(index, name, value);
}

// The numbers are written as QDomElement writes them: integers in decimal,
// a float with 8 and a double with 17 significant digits ('g'), enough to
// read the same value back.
void CXmlElement::setAttribute(const QString &name, qlonglong value)
{
    setAttribute(name, QString::number(value));
}

void CXmlElement::setAttribute(const QString &name, qulonglong value)
{
    setAttribute(name, QString::number(value));
}

void CXmlElement::setAttribute(const QString &name, float value)
{
    setAttribute(name, QString::number(value, 'g', 8));
}

void CXmlElement::setAttribute(const QString &name, double value)
{
    setAttribute(name, QString::number(value, 'g', 17));
}

int CXmlElement::attributeCount() const
{
    if (!isElement())
        return 0;
    int count = 0;
    for (qint32 record = doc->nodes[size_t(index)].firstAttribute; record >= 0;
         record = doc->attributes[size_t(record)].next)
        ++count;
    return count;
}

QString CXmlElement::attributeName(int position) const
{
    const int record = isElement() ? doc->attributeAt(index, position) : -1;
    return record < 0 ? QString() : doc->names.at(doc->attributes[size_t(record)].name);
}

QString CXmlElement::attributeValue(int position) const
{
    const int record = isElement() ? doc->attributeAt(index, position) : -1;
    return record < 0 ? QString() : doc->valueString(doc->attributes[size_t(record)]);
}

QString CXmlElement::text() const
{
    return isElement() ? doc->textBelow(index) : QString();
}
