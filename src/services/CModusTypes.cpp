/*
 * Answers questions about a type index from one constant table. The rows list the indexes with
 * rules of their own; on the first question they are spread into an array addressed by index, and
 * later questions read that array. The public functions are thin: some compare the row's kind,
 * others test one flag bit or return the composite data. An index without a row, negative or too
 * large included, acts as a plain object with no flags, so the functions phrased through a "No..."
 * flag answer true for it.
 */
#include "CModusTypes.h"

#include <array>
#include <cstddef>

namespace CModusTypes {

namespace {

    // Each flag needs a bit of its own, since a row combines them with |. NoLineStyleView and
    // NoPageCaption are stated as exceptions so that a row of 0 flags keeps the usual behaviour.
    enum Flag : unsigned {
        ReaderComposite = 1u << 0,
        FrameComposite = 1u << 1,
        NodeLine = 1u << 2,
        TerminalLine = 1u << 3,
        AirOrCable = 1u << 4,
        LineStyleTags = 1u << 5,
        NoLineStyleView = 1u << 6,
        NoPageCaption = 1u << 7,
        BoundingBox = 1u << 8,
        PolygonShape = 1u << 9,
        SegmentShape = 1u << 10,
        Signal = 1u << 11,
        Control = 1u << 12,
        BayWiring = 1u << 13,
        PointsLine = 1u << 14,
        BorderAndFill = 1u << 15,
        Panel = 1u << 16,
        PanelRgb2 = 1u << 17,
        DeviceType = 1u << 18,
        TrolleyState = 1u << 19,
        Subscriber = 1u << 20,
        SubstationTech = 1u << 21,
        SwitchPosition = 1u << 22,
        MeasurementTech = 1u << 23
    };

    // row() and composite() fill this by position, so a new or moved field has to be matched in
    // both.
    struct Row
    {
        // Needed only to place the row in the lookup array; the public functions never report it.
        int index;
        Kind kind;
        unsigned flags;
        // Composites only: device positions and the shape of the frame.
        int positions;
        CompositeFrame frame;
    };

    // The zero positions and the frame None set here are what compositePositions() and
    // compositeFrame() return for plain indexes.
    constexpr Row row(int index, Kind kind, unsigned flags)
    {
        return {index, kind, flags, 0, CompositeFrame::None};
    }

    // One composite index with its positions and frame. The rules about
    // composites disagree on purpose, and only here:
    // - the page reader makes a composite of 65, the frame rule does not (65
    //   is read as a composite but framed as a plain object);
    // - the caption of 20 counts in the page extent, that of every other
    //   composite does not;
    // - `extra` adds BayWiring to 69, 70, 71 and 84: only these are wired
    //   as the device of a substation's bay, the others stay unwired there.
    constexpr Row composite(int index, int positions, CompositeFrame frame, unsigned extra = 0)
    {
        // Traced: 65 gets ReaderComposite and NoPageCaption (1 | 128 = 129), 20 gets
        // ReaderComposite and FrameComposite (1 | 2 = 3), and 69 gets all three plus BayWiring (1
        // | 2 | 128 | 8192 = 8323).
        return {index, Kind::Composite,
            ReaderComposite | (index == 65 ? 0u : FrameComposite)
                | (index == 20 ? 0u : NoPageCaption) | extra,
            positions, frame};
    }

    constexpr CompositeFrame along = CompositeFrame::AlongConnectors;
    constexpr CompositeFrame column = CompositeFrame::Column;
    // Shared by 21, 22 and 23. The rows of 24, 28 and 336 spell their flags out because each takes
    // only a part: 24 has neither NodeLine nor TerminalLine, 28 keeps its line style view, and 336
    // has TerminalLine alone.
    constexpr unsigned lineRules
        = NodeLine | TerminalLine | LineStyleTags | NoLineStyleView | NoPageCaption;

    // Every index with a rule of its own; any other index is Kind::Other with
    // no flag.
    constexpr Row rows[] = {
        row(1, Kind::Other, PointsLine),
        row(2, Kind::Other, PointsLine),
        row(3, Kind::Other, BoundingBox | BorderAndFill),
        row(4, Kind::Other, BoundingBox | BorderAndFill),
        row(6, Kind::Transformer, 0),
        row(7, Kind::Other, DeviceType),
        row(9, Kind::Other, SegmentShape),
        row(10, Kind::Connector, 0),
        row(11, Kind::Picture, BoundingBox),
        row(12, Kind::Picture, BoundingBox),
        row(16, Kind::Other, PolygonShape),
        composite(20, 15, column),
        row(21, Kind::BusLine, lineRules),
        row(22, Kind::Line, lineRules | AirOrCable),
        row(23, Kind::Line, lineRules | AirOrCable),
        row(24, Kind::Bus, LineStyleTags | NoLineStyleView | NoPageCaption),
        row(26, Kind::Other, DeviceType),
        row(27, Kind::Other, PointsLine),
        row(28, Kind::ObjectLink, NodeLine | LineStyleTags | NoPageCaption | PointsLine),
        row(32, Kind::Other, DeviceType),
        row(35, Kind::Other, DeviceType),
        row(38, Kind::Other, DeviceType),
        row(39, Kind::Other, DeviceType),
        row(43, Kind::Other, TrolleyState),
        row(44, Kind::Other, SwitchPosition),
        row(47, Kind::Transformer, 0),
        row(49, Kind::Other, TrolleyState),
        row(50, Kind::Other, TrolleyState),
        row(51, Kind::Other, TrolleyState),
        row(55, Kind::Transformer, 0),
        composite(65, 13, along),
        composite(66, 10, along),
        composite(67, 10, along),
        composite(68, 10, along),
        composite(69, 7, column, BayWiring),
        composite(70, 6, column, BayWiring),
        composite(71, 3, column, BayWiring),
        composite(72, 10, column),
        row(74, Kind::SubstationComposite, NoPageCaption),
        row(80, Kind::SubstationComposite, NoPageCaption),
        row(81, Kind::SubstationComposite, NoPageCaption),
        row(83, Kind::Other, PointsLine | BorderAndFill),
        composite(84, 3, column, BayWiring),
        row(88, Kind::Other, Panel),
        row(89, Kind::Other, Panel),
        row(102, Kind::Other, BoundingBox | Signal | Panel),
        row(103, Kind::Other, BoundingBox | Signal | Panel),
        row(106, Kind::Other, Signal | Panel),
        row(113, Kind::Other, BoundingBox | Signal | Panel),
        row(118, Kind::Other, Control | DeviceType),
        row(130, Kind::Other, DeviceType),
        row(132, Kind::Other, Control | DeviceType),
        row(134, Kind::Other, BoundingBox | MeasurementTech),
        row(135, Kind::Other, BoundingBox | MeasurementTech),
        row(154, Kind::Other, DeviceType),
        row(167, Kind::Other, BoundingBox | Signal | DeviceType),
        row(168, Kind::Other, DeviceType),
        row(175, Kind::Other, SwitchPosition),
        row(203, Kind::Other, DeviceType),
        row(282, Kind::Other, DeviceType),
        row(292, Kind::Other, DeviceType),
        row(302, Kind::Other, BoundingBox | Panel | PanelRgb2),
        row(303, Kind::Other, BoundingBox | Panel | PanelRgb2),
        row(310, Kind::Container, 0),
        row(313, Kind::Table, 0),
        row(319, Kind::Other, BoundingBox | BorderAndFill),
        row(323, Kind::Container, 0),
        row(330, Kind::Other, PolygonShape),
        row(332, Kind::Other, PointsLine),
        row(333, Kind::Other, PolygonShape),
        row(334, Kind::Other, PointsLine),
        row(335, Kind::Other, PointsLine),
        row(336, Kind::BusLine, TerminalLine),
        row(360, Kind::Other, SubstationTech),
        row(384, Kind::Other, SegmentShape),
        row(385, Kind::Other, DeviceType | Subscriber | SubstationTech),
        row(386, Kind::Other, DeviceType | Subscriber | SubstationTech),
        row(396, Kind::Other, SegmentShape),
        row(397, Kind::Other, DeviceType),
    };

    // Must stay above the largest index in rows (now 397): the constructor below stores each row
    // at its index without a bounds check, so a row for 400 needs a higher limit first.
    constexpr int indexLimit = 400;

    // The rows by index, so that every question is one array access.
    struct Lookup
    {
        std::array<Row, indexLimit> byIndex {};

        // The defaults go in first and the rows overwrite them; the other order would wipe the
        // rules. Two rows with one index are not merged: the later one replaces the earlier with
        // all its flags, so an index's flags belong in a single row.
        Lookup()
        {
            for (int index = 0; index < indexLimit; ++index)
                byIndex[std::size_t(index)] = row(index, Kind::Other, 0);
            for (const Row &entry : rows)
                byIndex[std::size_t(entry.index)] = entry;
        }
    };

    // The reference stays valid until the program ends, as both possible targets are static.
    const Row &rowOf(int index)
    {
        // Built once, on the first call, even when several threads ask at the same moment; after
        // that it is only read.
        static const Lookup table;
        static const Row none = row(-1, Kind::Other, 0);
        // Both ends are checked, so -1 and 400 give `none`, while 5, which has no row, gives the
        // default stored at its place.
        return index >= 0 && index < indexLimit ? table.byIndex[std::size_t(index)] : none;
    }

    // True when at least one bit of `flag` is set, so a combined mask would ask for "one of
    // these", not "all of these".
    bool has(int index, unsigned flag)
    {
        return (rowOf(index).flags & flag) != 0;
    }

    bool is(int index, Kind kind)
    {
        return kindOf(index) == kind;
    }

} // namespace

Kind kindOf(int index)
{
    return rowOf(index).kind;
}

bool isComposite(int index)
{
    return has(index, ReaderComposite);
}
// False for 65 although kindOf(65) is Kind::Composite, so this cannot be replaced by a test of the
// kind.
bool isFrameComposite(int index)
{
    return has(index, FrameComposite);
}
CompositeFrame compositeFrame(int index)
{
    return rowOf(index).frame;
}
int compositePositions(int index)
{
    return rowOf(index).positions;
}
bool isWiredInBay(int index)
{
    return has(index, BayWiring);
}
bool isSubstationComposite(int index)
{
    return is(index, Kind::SubstationComposite);
}
bool isTransformer(int index)
{
    return is(index, Kind::Transformer);
}
bool isContainer(int index)
{
    return is(index, Kind::Container);
}
bool isPicture(int index)
{
    return is(index, Kind::Picture);
}
bool isTable(int index)
{
    return is(index, Kind::Table);
}
// Goes by kind, not by flags: 336 is a bus line here but not in isNodeLine().
bool isBusLine(int index)
{
    return is(index, Kind::BusLine);
}
bool isNodeLine(int index)
{
    return has(index, NodeLine);
}
bool isLineWithTerminals(int index)
{
    return has(index, TerminalLine);
}
bool isAirOrCableLine(int index)
{
    return has(index, AirOrCable);
}
bool writesPointsAsLine(int index)
{
    return has(index, PointsLine);
}
bool writesLineStyleTags(int index)
{
    return has(index, LineStyleTags);
}
// Inverted flag: false for 21 to 24 only. The object link 28 answers true here and in
// writesLineStyleTags() as well, so the two are not opposites.
bool writesLineStyleView(int index)
{
    return !has(index, NoLineStyleView);
}
// Inverted flag: false for 21 to 24, 28, the substation composites and the composites other than
// 20; true for 336 and for unknown indexes.
bool captionExtendsPage(int index)
{
    return !has(index, NoPageCaption);
}
bool isBoundingBox(int index)
{
    return has(index, BoundingBox);
}
bool isPolygon(int index)
{
    return has(index, PolygonShape);
}
bool isSegment(int index)
{
    return has(index, SegmentShape);
}
bool writesBorderAndFill(int index)
{
    return has(index, BorderAndFill);
}
bool hasSignalAttributes(int index)
{
    return has(index, Signal);
}
bool hasControlAttributes(int index)
{
    return has(index, Control);
}
// Wider than hasSignalAttributes() on one side and narrower on the other: 88, 89, 302 and 303 are
// panels without Signal, while 167 has Signal but is no panel.
bool isIndicatorPanel(int index)
{
    return has(index, Panel);
}
bool readsPanelTextFromRgb2(int index)
{
    return has(index, PanelRgb2);
}
bool writesDeviceType(int index)
{
    return has(index, DeviceType);
}
bool hasTrolleyState(int index)
{
    return has(index, TrolleyState);
}
bool hasSubscriber(int index)
{
    return has(index, Subscriber);
}
// Covers 360 besides 385 and 386, which are the two that hasSubscriber() accepts.
bool hasSubstationTech(int index)
{
    return has(index, SubstationTech);
}
bool readsSwitchPosition(int index)
{
    return has(index, SwitchPosition);
}
bool isMeasurement(int index)
{
    return has(index, MeasurementTech);
}

} // namespace CModusTypes
