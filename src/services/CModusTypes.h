#ifndef CMODUSTYPES_H
#define CMODUSTYPES_H

// What the converter knows about a Modus type index, in one place: the kind
// of object an index stands for and the rules that depend on it. Code asks
// the named predicates below, or names a single index by the enum, instead
// of comparing with literal indexes; a new type is one row in the table of
// CModusTypes.cpp (.ci/check-type-literals.py keeps literals out elsewhere).
namespace CModusTypes {

// Type indexes the converter names on their own, after the element of the
// catalogue they stand for.
enum Index : int {
    Line = 1,
    ArrowLine = 2,
    Rectangle = 3,
    Ellipse = 4,
    Text = 5,
    TransformerA = 6,
    Point = 7,
    Segment = 9,
    Connector = 10,
    PictureA = 11,
    PictureB = 12,
    Polygon = 16,
    FramedSymbol = 19,
    CompositeBase = 20,
    BusLine = 21,
    AirLine = 22,
    CableLine = 23,
    Bus = 24,
    BusFork = 26,
    StaticLine = 27,
    ObjectLink = 28,
    CableBox = 32,
    Reactor = 33,
    Arrester = 35,
    DoubleDevice = 37,
    PowerStation = 38,
    Motor = 39,
    SwitchWithPosition = 44,
    TransformerB = 47,
    TransformerC = 55,
    Composite65 = 65,
    Composite66 = 66,
    Composite67 = 67,
    Composite68 = 68,
    Composite69 = 69,
    Composite70 = 70,
    Composite71 = 71,
    Composite72 = 72,
    SubstationA = 74,
    SubstationB = 80,
    SubstationC = 81,
    LinkArrow = 83,
    CompositeLast = 84,
    IndicatorPanel103 = 103,
    ControlKeyA = 118,
    SchemeDevice = 130,
    ControlKeyB = 132,
    Measurement = 134,
    MeasurementBar = 135,
    Trolley = 154,
    FuseSwitch = 166,
    MultiStateIndicator = 167,
    Discharger = 168,
    SwitchWithPositionB = 175,
    Fuse = 203,
    Supply = 282,
    LineSupport = 292,
    Container = 310,
    Table = 313,
    Frame = 319,
    CustomElement = 320,
    NestedContainer = 323,
    BusLineB = 336,
    SegmentB = 384,
    PackageSubstation = 385,
    ClosedSubstation = 386,
    SegmentC = 396,
    ShuntReactor = 397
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
    Container,
    Table
};

// How a composite's frame follows its connectors.
enum class CompositeFrame {
    None,
    // 65 to 68: the connectors lie along the long side of the symbol.
    AlongConnectors,
    // 20, 69 to 72 and 84: a column of devices below the origin.
    Column
};

Kind kindOf(int index);

// Composite as the page reader sees it: 20, 65 to 72 and 84 get a composite
// part.
bool isComposite(int index);
// Composite as the frame rule sees it: like the reader, but from 66 on, so
// that 65 is framed as a plain object. The one place the two rules differ.
bool isFrameComposite(int index);
// The shape of a composite's own frame (None for any other index).
CompositeFrame compositeFrame(int index);
// The number of device positions of a composite symbol (0 for any other
// index).
int compositePositions(int index);
// Composites whose devices get nodes as the device of a substation's bay or
// section switch: 69, 70, 71 and 84 (a subset of the composites).
bool isWiredInBay(int index);
bool isSubstationComposite(int index);
bool isTransformer(int index);
bool isContainer(int index);
bool isPicture(int index);
bool isTable(int index);
// Bus lines (21 and 336), written with their terminals.
bool isBusLine(int index);
// Lines for the node numbering: 21, 22, 23 and the object link 28.
bool isNodeLine(int index);
// Lines whose ends are bound to terminals: 21, 22, 23 and 336.
bool isLineWithTerminals(int index);
// Air and cable lines (22, 23).
bool isAirOrCableLine(int index);
// Conductors written as a plain line through their points: the static
// lines and the object link.
bool writesPointsAsLine(int index);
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
// Shapes written with a border colour and a fill colour (rectangle,
// ellipse, link arrow, frame).
bool writesBorderAndFill(int index);
// Objects carrying signal colours and control attributes.
bool hasSignalAttributes(int index);
bool hasControlAttributes(int index);
// Indicator panels: their "on"/"off" colours and texts.
bool isIndicatorPanel(int index);
// Indicator panels whose text colour is read from "colorRGB2".
bool readsPanelTextFromRgb2(int index);
// Objects whose kind of device is written as "state" and "deviceType".
bool writesDeviceType(int index);
// Switching devices with a trolley state ("state2").
bool hasTrolleyState(int index);
// Substation symbols with a subscriber ("abonent") marking.
bool hasSubscriber(int index);
// Objects whose technological data names the voltages of a substation.
bool hasSubstationTech(int index);
// Switching devices whose technological data gives their position.
bool readsSwitchPosition(int index);
// Measured values: their technological data holds the measurement.
bool isMeasurement(int index);

} // namespace CModusTypes

#endif // CMODUSTYPES_H
