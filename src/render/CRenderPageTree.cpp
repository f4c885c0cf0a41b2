#include "CRenderPageTree.h"

#include <algorithm>
#include <cstring>

namespace {

#define RENDER_PAGE_NAME_TEXT(id, text) text,
const char *const knownNames[] = {RENDER_PAGE_NAMES(RENDER_PAGE_NAME_TEXT)};
#undef RENDER_PAGE_NAME_TEXT

quint32 hashOf(const char *name, int size)
{
    quint32 h = 2166136261u;
    for (int i = 0; i < size; ++i)
        h = (h ^ uchar(name[i])) * 16777619u;
    return h;
}

// Whether every character of the UTF-8 text is blank as QChar::isSpace
// says (ASCII directly, the rest decoded).
bool isBlankText(const char *text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const uchar c = uchar(text[i]);
        if (c >= 0x80) {
            const QString decoded = QString::fromUtf8(text, int(size));
            return std::all_of(decoded.begin(), decoded.end(), [](QChar u) { return u.isSpace(); });
        }
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

} // namespace

CRenderPageTree::CRenderPageTree()
{
    nameSlots.assign(256, NoNode);
    guesses.resize(GuessTags);
    for (const char *name : knownNames)
        addName(CRenderUtf8(name, int(strlen(name))));
    clear();
}

void CRenderPageTree::clear()
{
    nodes.clear();
    attributes.clear();
    pool = Characters();
    spanText = nullptr;
    spanTextSize = 0;
    open.clear();
    pendingText = Characters();
    appendNode(NoNode); // the top, above the holder
    open.push_back(0);
}

void CRenderPageTree::reserve(int elements, int attributeCount, qint64 characterCount)
{
    nodes.reserve(size_t(elements));
    attributes.reserve(size_t(attributeCount));
    pool.reserve(size_t(characterCount));
}

CRenderPageTree::Element CRenderPageTree::top() const
{
    return handle(sibling(nodes.front().firstChild, RenderName::Any));
}

CRenderPageTree::Mark CRenderPageTree::mark() const
{
    Mark m;
    m.nodes = nodes.size();
    m.attributes = attributes.size();
    m.characters = pool.used;
    m.openElements = open.size();
    m.lastChild = nodes[size_t(open.back())].lastChild;
    return m;
}

void CRenderPageTree::rollBack(const Mark &mark)
{
    nodes.resize(mark.nodes);
    attributes.resize(mark.attributes);
    pool.used = mark.characters;
    open.resize(mark.openElements);
    pendingText.used = 0;
    Node &parent = nodes[size_t(open.back())];
    parent.lastChild = mark.lastChild;
    if (mark.lastChild == NoNode)
        parent.firstChild = NoNode;
    else
        nodes[size_t(mark.lastChild)].next = NoNode;
}

inline bool CRenderPageTree::isName(int number, CRenderUtf8 name) const
{
    const NameBytes &known = nameBytes[size_t(number)];
    return known.size == name.size() && CRenderUtf8::sameBytes(known.data, name.data(), known.size);
}

// The number of a name, numbered now when it is new.
int CRenderPageTree::nameNumber(CRenderUtf8 name)
{
    const quint32 mask = quint32(nameSlots.size()) - 1;
    for (quint32 slot = hashOf(name.data(), name.size()) & mask;; slot = (slot + 1) & mask) {
        const int number = nameSlots[slot];
        if (number == NoNode)
            break;
        if (isName(number, name))
            return number;
    }
    addName(name);
    return names.size() - 1;
}

void CRenderPageTree::addName(CRenderUtf8 name)
{
    if (size_t(names.size() + 1) * 2 > nameSlots.size())
        growSlots();
    names.append(QByteArray(name.data(), name.size()));
    // The bytes of a QByteArray stay in place when the vector moves it.
    nameBytes.push_back({names.last().constData(), name.size()});
    propertyNames.push_back(names.last().startsWith("Property_"));
    const quint32 mask = quint32(nameSlots.size()) - 1;
    quint32 slot = hashOf(name.data(), name.size()) & mask;
    while (nameSlots[slot] != NoNode)
        slot = (slot + 1) & mask;
    nameSlots[slot] = names.size() - 1;
}

void CRenderPageTree::growSlots()
{
    nameSlots.assign(nameSlots.size() * 2, NoNode);
    const quint32 mask = quint32(nameSlots.size()) - 1;
    for (int number = 0; number < names.size(); ++number) {
        const QByteArray &name = names.at(number);
        quint32 slot = hashOf(name.constData(), name.size()) & mask;
        while (nameSlots[slot] != NoNode)
            slot = (slot + 1) & mask;
        nameSlots[slot] = number;
    }
}

// A new last child of the innermost open element.
inline int CRenderPageTree::appendNode(int name)
{
    const int index = int(nodes.size());
    Node node;
    node.name = name;
    nodes.push_back(node);
    if (!open.empty()) {
        Node &parent = nodes[size_t(open.back())];
        if (parent.lastChild == NoNode)
            parent.firstChild = index;
        else
            nodes[size_t(parent.lastChild)].next = index;
        parent.lastChild = index;
    }
    return index;
}

// Room for `count` characters in all; what is held moves once.
void CRenderPageTree::Characters::reserve(size_t count)
{
    if (count <= capacity)
        return;
    std::unique_ptr<char[]> larger(new char[count]);
    if (used > 0)
        memcpy(larger.get(), room.get(), used);
    room = std::move(larger);
    capacity = count;
}

qint64 CRenderPageTree::store(CRenderUtf8 value)
{
    const qint64 offset = qint64(pool.used);
    pool.append(value);
    return offset;
}

void CRenderPageTree::keepSpansOf(const char *text, qint64 size)
{
    spanText = text;
    spanTextSize = quint64(size);
}

// A value's place: in the text whose spans are kept, else copied.
inline qint64 CRenderPageTree::storeValue(CRenderUtf8 value)
{
    const quint64 at = quint64(quintptr(value.data()) - quintptr(spanText));
    if (spanText && at + quint64(value.size()) <= spanTextSize)
        return qint64(at) | InSpanText;
    return store(value);
}

int CRenderPageTree::attributeNumber(CRenderUtf8 name)
{
    return nameNumber(name);
}

// What the stream reader reports, in UTF-8.
void CRenderPageTree::startElement(
    QStringView name, const CXmlAttributeView *list, int count, int line, int column)
{
    Q_UNUSED(line);
    Q_UNUSED(column);
    streamBytes.clear();
    QVarLengthArray<int, 64> ends;
    const auto add = [&](QStringView text) {
        streamBytes += text.toUtf8();
        ends.append(streamBytes.size());
    };
    add(name);
    for (int i = 0; i < count; ++i) {
        add(list[i].name);
        add(list[i].value);
    }
    const auto piece = [&](int i) {
        const int from = i == 0 ? 0 : ends[i - 1];
        return CRenderUtf8(streamBytes.constData() + from, ends[i] - from);
    };
    streamAttributes.resize(count);
    for (int i = 0; i < count; ++i)
        streamAttributes[i] = {piece(1 + 2 * i), piece(2 + 2 * i)};
    startElement(piece(0), streamAttributes.constData(), count);
}

void CRenderPageTree::startElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count)
{
    open.push_back(appendElement(name, list, count));
}

void CRenderPageTree::appendLeaf(CRenderUtf8 name, const Render_Attribute_struct *list, int count)
{
    appendElement(name, list, count);
}

// The element as the innermost open element's last child; the node's index.
int CRenderPageTree::appendElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count)
{
    if (pendingText.used != 0)
        flushText();
    // Elements of a kind repeat their children's tags and their attributes
    // in the same order: the name that stood at the same place last time
    // (below the same parent tag, at the same place in the same tag) is
    // tried first.
    const Node &parent = nodes[size_t(open.back())];
    int &tagGuess = parent.lastChild == NoNode
        ? guessesOf(parent.name).firstChild
        : guessesOf(nodes[size_t(parent.lastChild)].name).nextSibling;
    if (!isName(tagGuess, name))
        tagGuess = nameNumber(name);
    const int index = appendNode(tagGuess);
    std::array<int, GuessPlaces> &places = guessesOf(tagGuess).attributes;
    const size_t first = attributes.size();
    quint64 bits = 0;
    bool disordered = false;
    for (int i = 0; i < count; ++i) {
        // Only the names asked for are kept, each once (a repeated name
        // keeps its first value). A name the scanner numbered (mostly)
        // takes one compare to keep or pass over; -1 is a name to find.
        int number = list[i].number;
        if (uint(number) >= uint(RenderName::KnownCount)) {
            if (number >= 0)
                continue;
            number = guessedNumber(&places[size_t(i) % GuessPlaces], list[i].name);
            if (number >= RenderName::KnownCount)
                continue;
        }
        const quint64 bit = nameBit(number);
        if (bits & bit)
            continue;
        attributes.push_back({number, list[i].value.size(), storeValue(list[i].value)});
        disordered |= bits > bit; // a name of a higher number came before
        bits |= bit;
    }
    if (disordered)
        orderByName(first);
    Node &node = nodes[size_t(index)];
    node.first = qint64(first);
    node.count = int(attributes.size() - first);
    node.nameBits = bits;
    return index;
}

// The number of a name, tried first against the one met at its place last
// time, which it then becomes.
int CRenderPageTree::guessedNumber(int *guess, CRenderUtf8 name)
{
    if (!isName(*guess, name))
        *guess = nameNumber(name);
    return *guess;
}

// The attributes from `first` on in the order of their names' numbers, as
// the look-ups find them (a written tag mostly has them in that order).
void CRenderPageTree::orderByName(size_t first)
{
    std::sort(attributes.begin() + std::ptrdiff_t(first), attributes.end(),
        [](const Attribute &a, const Attribute &b) { return a.name < b.name; });
}

void CRenderPageTree::endElement()
{
    if (open.size() <= 1)
        return;
    if (pendingText.used != 0)
        flushText();
    open.pop_back();
}

void CRenderPageTree::characters(QStringView text, bool cdata)
{
    streamBytes = text.toUtf8();
    characters(CRenderUtf8(streamBytes.constData(), streamBytes.size()), cdata);
}

void CRenderPageTree::characters(CRenderUtf8 text, bool cdata)
{
    if (open.size() <= 1)
        return;
    if (!cdata) {
        pendingText.append(text);
        return;
    }
    flushText();
    const int index = appendNode(TextNode);
    nodes[size_t(index)].count = text.size();
    nodes[size_t(index)].first = store(text);
}

// Text between tags is kept unless it is all blank.
void CRenderPageTree::flushText()
{
    if (pendingText.used == 0)
        return;
    const char *text = pendingText.at(0);
    if (!isBlankText(text, pendingText.used)) {
        const int index = appendNode(TextNode);
        nodes[size_t(index)].count = int(pendingText.used);
        nodes[size_t(index)].first = store(CRenderUtf8(text, int(pendingText.used)));
    }
    pendingText.used = 0; // its memory stays for the next text
}

void CRenderPageTree::appendText(int node, QByteArray *into) const
{
    for (int child = nodes[size_t(node)].firstChild; child != NoNode;
         child = nodes[size_t(child)].next) {
        const Node &c = nodes[size_t(child)];
        if (c.name == TextNode)
            into->append(pool.at(c.first), c.count);
        else
            appendText(child, into);
    }
}

QString CRenderPageTree::Element::tagName() const
{
    return tree ? QString::fromUtf8(tree->names.at(tag())) : QString();
}

bool CRenderPageTree::Element::isProperty() const
{
    return tree && tree->propertyNames[size_t(tag())];
}

QString CRenderPageTree::Element::attribute(RenderName::Key name, const QString &absent) const
{
    return has(name) ? view(name).toString() : absent;
}

QString CRenderPageTree::Element::text() const
{
    QByteArray text;
    if (tree)
        tree->appendText(index, &text);
    return QString::fromUtf8(text);
}
