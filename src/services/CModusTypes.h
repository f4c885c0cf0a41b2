#ifndef CMODUSTYPES_H
#define CMODUSTYPES_H

// What the converter knows about a Modus type index, in one place: the kind
// of object an index stands for and the rules that depend on it. Code asks
// the named predicates below instead of comparing with literal indexes; a new
// type is one row in the table of CModusTypes.cpp.
namespace CModusTypes {

// Type indexes the converter names on their own.
enum Index : int {
    Connector = 10,
    PictureA = 11,
    PictureB = 12,
    CompositeBase = 20,
    BusLine = 21,
    AirLine = 22,
    CableLine = 23,
    Bus = 24,
    ObjectLink = 28,
    TransformerA = 6,
    TransformerB = 47,
    TransformerC = 55,
    SubstationA = 74,
    SubstationB = 80,
    SubstationC = 81,
    CompositeLast = 84,
    Container = 310,
    NestedContainer = 323,
    BusLineB = 336
};

enum class Kind {
    Other,
    Connector,
    Picture,
    Line,
    BusLine,
    Bus,
    ObjectLink,
    Composite,
    SubstationComposite,
    Transformer,
    Container
};

Kind kindOf(int index);

// Composite as the page reader sees it: 20, 65 to 72 and 84 get a composite
// part.
bool isComposite(int index);
// Composite as the frame rule sees it: like the reader, but from 66 on, so
// that 65 is framed as a plain object. The one place the two rules differ.
bool isFrameComposite(int index);
bool isSubstationComposite(int index);
bool isTransformer(int index);
bool isContainer(int index);
// Lines for the node numbering: 21, 22, 23 and the object link 28.
bool isNodeLine(int index);
// Lines whose ends are bound to terminals: 21, 22, 23 and 336.
bool isLineWithTerminals(int index);
// Air and cable lines (22, 23).
bool isAirOrCableLine(int index);
// Objects whose line styles are written as "LineStyle" children.
bool writesLineStyleTags(int index);
// Objects whose first line style is written as view attributes.
bool writesLineStyleView(int index);
// Objects whose dispatch-name caption counts in the page extent.
bool captionExtendsPage(int index);
// Objects whose frame is their bounding box, polygons and segments.
bool isBoundingBox(int index);
bool isPolygon(int index);
bool isSegment(int index);
// Objects carrying signal colours and control attributes.
bool hasSignalAttributes(int index);
bool hasControlAttributes(int index);

} // namespace CModusTypes

#endif // CMODUSTYPES_H
