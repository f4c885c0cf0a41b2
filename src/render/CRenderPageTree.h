#ifndef CRENDERPAGETREE_H
#define CRENDERPAGETREE_H

#include "CRenderUtf8.h"
#include "CXmlTreeSink.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVector>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

// The element and attribute names the picture of a page looks at, known by
// a number fixed at compile time: a page tree numbers them so, and every
// other name it meets after them. The attributes stand in the order a
// written tag mostly has them, which the tree keeps them in.
#define RENDER_PAGE_NAMES(X)                                                                       \
    X(Object, "Object")                                                                            \
    X(Conductor, "Conductor")                                                                      \
    X(Table, "Table")                                                                              \
    X(PropertyView, "Property_View")                                                               \
    X(PropertyPodpis, "Property_Podpis")                                                           \
    X(PropertyTech, "Property_Tech")                                                               \
    X(LineStyle, "LineStyle")                                                                      \
    X(TransformerWinding, "TransformerWinding")                                                    \
    X(Composite, "Composite")                                                                      \
    X(Column, "Column")                                                                            \
    X(Cell, "cell")                                                                                \
    X(Id, "id")                                                                                    \
    X(LibElement, "lib-element")                                                                   \
    X(LibItemClass, "lib-item-class")                                                              \
    X(LineWidth, "lineWidth")                                                                      \
    X(Origin, "origin")                                                                            \
    X(Rotation, "rotation")                                                                        \
    X(Mirror, "mirror")                                                                            \
    X(Scale, "scale")                                                                              \
    X(Layer, "Layer")                                                                              \
    X(Points, "points")                                                                            \
    X(WidthLineStyle, "widthLineStyle")                                                            \
    X(PosX, "x")                                                                                   \
    X(PosY, "y")                                                                                   \
    X(Color, "color")                                                                              \
    X(State, "state")                                                                              \
    X(Width, "width")                                                                              \
    X(Height, "height")                                                                            \
    X(Style, "style")                                                                              \
    X(Name, "name")                                                                                \
    X(ColorBorder, "colorBorder")                                                                  \
    X(ColorLineStyle, "colorLineStyle")                                                            \
    X(NameLineStyle, "nameLineStyle")                                                              \
    X(StyleLineStyle, "styleLineStyle")                                                            \
    X(CustomElement, "customElement")                                                              \
    X(InText, "inText")                                                                            \
    X(FontSize, "fontSize")                                                                        \
    X(FontColor, "fontColor")                                                                      \
    X(BgColor, "bgColor")                                                                          \
    X(Opacity, "opacity")                                                                          \
    X(AlignVert, "alignVert")                                                                      \
    X(AlignHor, "alignHor")                                                                        \
    X(WidthBorder, "widthBorder")                                                                  \
    X(FileName, "fileName")                                                                        \
    X(FPosition, "fPosition")                                                                      \
    X(SubscriptName, "subscriptName")                                                              \
    X(FontWeight, "font-weight")                                                                   \
    X(FontStyle, "font-style")                                                                     \
    X(CellFontSize, "font-size")                                                                   \
    X(ColorText, "color-text")                                                                     \
    X(ClassName, "className")                                                                      \
    X(Voltage, "voltage")                                                                          \
    X(DispName, "DispName")                                                                        \
    X(ColorStyle, "colorStyle")                                                                    \
    X(NumRows, "num-rows")                                                                         \
    X(NumColumns, "num-columns")                                                                   \
    X(LineColor, "line-color")                                                                     \
    X(TableLineWidth, "line-width")                                                                \
    X(BackgroundColor, "background-color")                                                         \
    X(NumRow, "numRow")                                                                            \
    X(NumColumn, "numColumn")                                                                      \
    X(Merge, "merge")                                                                              \
    X(TextColor, "text-color")

namespace RenderName {
#define RENDER_PAGE_NAME_ID(id, text) id,
enum Key : int { RENDER_PAGE_NAMES(RENDER_PAGE_NAME_ID) KnownCount, Any = -1 };
#undef RENDER_PAGE_NAME_ID
} // namespace RenderName

// The top-level objects of one page, as read for its picture: elements,
// their attributes and texts in three arrays, each name numbered once per
// distinct name (the names above by their fixed numbers), so that the scene
// asks for an attribute by number and compares tags as numbers. Values and
// texts are kept as UTF-8; only attributes of the names above are kept, as
// no other can be asked for. Filled by the scanner of written documents
// (UTF-8 as it reads it) or through the tree-sink interface by the stream
// reader, with the texts a tree builder keeps (blank text dropped, CDATA
// kept).
class CRenderPageTree : public CXmlTreeSink
{
    struct Attribute;

public:
    // A handle on an element; valid while its tree is neither changed nor
    // cleared.
    class Element
    {
    public:
        Element() = default;
        bool isNull() const { return tree == nullptr; }
        int tag() const;
        QString tagName() const;
        // Whether the tag starts with "Property_" (an object's own data).
        bool isProperty() const;
        bool has(RenderName::Key name) const;
        // The value without a copy; empty when the attribute is absent.
        CRenderUtf8 view(RenderName::Key name) const;
        QString attribute(RenderName::Key name, const QString &absent = QString()) const;
        // The first child element, or the first with that tag.
        Element first(RenderName::Key tag = RenderName::Any) const;
        Element next(RenderName::Key tag = RenderName::Any) const;
        // The characters of all texts below the element, in document order.
        QString text() const;

    private:
        friend class CRenderPageTree;
        Element(const CRenderPageTree *owner, int node) : tree(owner), index(node) { }
        const CRenderPageTree *tree = nullptr;
        int index = 0;
    };

    // What the tree held at a moment, to take out what came after it.
    struct Mark
    {
        size_t nodes = 0;
        size_t attributes = 0;
        size_t characters = 0;
        size_t openElements = 0;
        int lastChild = -1; // of the innermost open element
    };

    CRenderPageTree();

    // Forgets every element and text; the names stay numbered.
    void clear();
    void reserve(int elements, int attributeCount, qint64 characterCount);
    // The first element below the tree's top (the holder of a page's objects).
    Element top() const;
    Mark mark() const;
    // Takes out every element and text begun after the mark, which must be
    // of the same element (its innermost open element still open).
    void rollBack(const Mark &mark);

    void startElement(
        QStringView name, const CXmlAttributeView *list, int count, int line, int column) override;
    void endElement() override;
    void characters(QStringView text, bool cdata) override;
    // The same in UTF-8, as the scanner of written documents reports them.
    // An attribute's number, when it is not -1, is the one attributeNumber()
    // gave its name.
    void startElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count);
    // An empty element, started and ended at once.
    void appendLeaf(CRenderUtf8 name, const Render_Attribute_struct *list, int count);
    // The number of a name in this tree (numbered now when new), which
    // stays while the tree lives, cleared or not.
    int attributeNumber(CRenderUtf8 name);
    // Values that lie in [text, text + size) are held as spans of it, not
    // copied: the text must stay, unchanged, until the tree is cleared.
    void keepSpansOf(const char *text, qint64 size);
    void characters(CRenderUtf8 text, bool cdata);

private:
    enum : int { TextNode = -2, NoNode = -1 };
    struct Node
    {
        int name; // TextNode for a text
        int next = NoNode;
        int firstChild = NoNode;
        int lastChild = NoNode;
        // An element's attributes (contiguous, in the order of their
        // names' numbers), a text's characters.
        qint64 first = 0;
        int count = 0;
        // One bit per name of the element's attributes (each known name
        // has a bit of its own): an attribute's place among them is the
        // count of the bits below its own, found without a walk.
        quint64 nameBits = 0;
    };
    struct Attribute
    {
        int name;
        int length;
        qint64 offset; // into pool, or with InSpanText into spanText
    };
    static quint64 nameBit(int number) { return quint64(1) << (uint(number) & 63u); }
    // The count of set bits, in a few operations without a call (the
    // processors built for need not have an instruction for it).
    static int bitCount(quint64 bits)
    {
        bits -= (bits >> 1) & Q_UINT64_C(0x5555555555555555);
        bits = (bits & Q_UINT64_C(0x3333333333333333))
            + ((bits >> 2) & Q_UINT64_C(0x3333333333333333));
        bits = (bits + (bits >> 4)) & Q_UINT64_C(0x0F0F0F0F0F0F0F0F);
        return int((bits * Q_UINT64_C(0x0101010101010101)) >> 56);
    }
    static_assert(RenderName::KnownCount <= 64, "a bit for every known name");
    static constexpr qint64 InSpanText = qint64(1) << 62;
    const char *valueBytes(const Attribute &attribute) const
    {
        return attribute.offset & InSpanText ? spanText + (attribute.offset ^ InSpanText)
                                             : pool.at(attribute.offset);
    }
    qint64 storeValue(CRenderUtf8 value);
    void orderByName(size_t first);
    const char *spanText = nullptr;
    quint64 spanTextSize = 0;

    // A name's bytes, in the storage of `names`, for comparisons without
    // a call.
    struct NameBytes
    {
        const char *data;
        int size;
    };
    bool isName(int number, CRenderUtf8 name) const;
    int nameNumber(CRenderUtf8 name);
    int guessedNumber(int *guess, CRenderUtf8 name);
    void addName(CRenderUtf8 name);
    void growSlots();
    int appendNode(int name);
    int appendElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count);
    qint64 store(CRenderUtf8 value);
    void flushText();
    Element handle(int node) const { return node < 0 ? Element() : Element(this, node); }
    int sibling(int node, RenderName::Key tag) const;
    void appendText(int node, QByteArray *into) const;

    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    // Characters appended to a buffer that grows by doubling, without
    // per-character copies: `used` of its `room` hold characters.
    // Bytes appended to a buffer that grows by doubling, without per-byte
    // copies: `used` of its `capacity` hold bytes. The room is allocated,
    // never filled ahead: pages reserved but not used are not touched.
    struct Characters
    {
        std::unique_ptr<char[]> room;
        size_t capacity = 0;
        size_t used = 0;
        void append(CRenderUtf8 bytes)
        {
            const size_t count = size_t(bytes.size());
            if (used + count > capacity)
                reserve(std::max({capacity * 2, used + count, size_t(4096)}));
            CRenderUtf8::copyBytes(room.get() + used, bytes.data(), int(count));
            used += count;
        }
        void reserve(size_t count);
        const char *at(qint64 offset) const { return room.get() + offset; }
    };
    Characters pool; // the UTF-8 of values and texts
    std::vector<int> open; // the open elements, innermost last
    Characters pendingText;
    // The names by number, whether each starts with "Property_", and the
    // open-addressing table from a name to its number.
    QVector<QByteArray> names; // UTF-8
    std::vector<NameBytes> nameBytes;
    std::vector<bool> propertyNames;
    std::vector<int> nameSlots;
    // The names last met around a tag, by the tag's number: the tag of its
    // first child, the tag that followed it as a sibling, and the names of
    // its attributes by place.
    enum : int { GuessTags = 64, GuessPlaces = 32 };
    struct Guesses
    {
        int firstChild = 0;
        int nextSibling = 0;
        std::array<int, GuessPlaces> attributes {};
    };
    std::vector<Guesses> guesses;
    Guesses &guessesOf(int name) { return guesses[uint(name) % uint(GuessTags)]; }
    // The UTF-8 of a tag or text the stream reader reports.
    QByteArray streamBytes;
    QVarLengthArray<Render_Attribute_struct, 32> streamAttributes;
};

// The node itself or the first element after it (with that tag).
inline int CRenderPageTree::sibling(int node, RenderName::Key tag) const
{
    while (node != NoNode) {
        const int name = nodes[size_t(node)].name;
        if (name != TextNode && (tag == RenderName::Any || name == tag))
            return node;
        node = nodes[size_t(node)].next;
    }
    return NoNode;
}

inline int CRenderPageTree::Element::tag() const
{
    return tree ? tree->nodes[size_t(index)].name : RenderName::Any;
}

inline CRenderPageTree::Element CRenderPageTree::Element::first(RenderName::Key tag) const
{
    return tree ? tree->handle(tree->sibling(tree->nodes[size_t(index)].firstChild, tag))
                : Element();
}

inline CRenderPageTree::Element CRenderPageTree::Element::next(RenderName::Key tag) const
{
    return tree ? tree->handle(tree->sibling(tree->nodes[size_t(index)].next, tag)) : Element();
}

inline bool CRenderPageTree::Element::has(RenderName::Key name) const
{
    return tree && (tree->nodes[size_t(index)].nameBits & nameBit(name));
}

inline CRenderUtf8 CRenderPageTree::Element::view(RenderName::Key name) const
{
    if (!tree)
        return CRenderUtf8();
    const Node &node = tree->nodes[size_t(index)];
    const quint64 bit = nameBit(name);
    if (!(node.nameBits & bit))
        return CRenderUtf8();
    const Attribute &a
        = tree->attributes[size_t(node.first) + size_t(bitCount(node.nameBits & (bit - 1)))];
    return CRenderUtf8(tree->valueBytes(a), a.length);
}

#endif // CRENDERPAGETREE_H
