#include "CModusTypes.h"

#include <array>
#include <cstddef>

namespace CModusTypes {

namespace {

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
        Polygon = 1u << 9,
        Segment = 1u << 10,
        Signal = 1u << 11,
        Control = 1u << 12
    };

    struct Row
    {
        int index;
        Kind kind;
        unsigned flags;
    };

    // Flags of one composite index. The two rules about composites disagree on
    // purpose: the page reader makes a composite of 65, the frame rule does not
    // (65 is read as a composite but framed as a plain object). And the caption
    // of 20 counts in the page extent, that of every other composite does not.
    constexpr unsigned composite(int index)
    {
        return ReaderComposite | (index == 65 ? 0u : FrameComposite)
            | (index == 20 ? 0u : NoPageCaption);
    }

    // Every index with a rule of its own; any other index is Kind::Other with
    // no flag.
    constexpr Row rows[] = {
        {3, Kind::Other, BoundingBox},
        {4, Kind::Other, BoundingBox},
        {6, Kind::Transformer, 0},
        {9, Kind::Other, Segment},
        {10, Kind::Connector, 0},
        {11, Kind::Picture, BoundingBox},
        {12, Kind::Picture, BoundingBox},
        {16, Kind::Other, Polygon},
        {20, Kind::Composite, composite(20)},
        {21, Kind::BusLine,
            NodeLine | TerminalLine | LineStyleTags | NoLineStyleView | NoPageCaption},
        {22, Kind::Line,
            NodeLine | TerminalLine | AirOrCable | LineStyleTags | NoLineStyleView | NoPageCaption},
        {23, Kind::Line,
            NodeLine | TerminalLine | AirOrCable | LineStyleTags | NoLineStyleView | NoPageCaption},
        {24, Kind::Bus, LineStyleTags | NoLineStyleView | NoPageCaption},
        {28, Kind::ObjectLink, NodeLine | LineStyleTags | NoPageCaption},
        {47, Kind::Transformer, 0},
        {55, Kind::Transformer, 0},
        {65, Kind::Composite, composite(65)},
        {66, Kind::Composite, composite(66)},
        {67, Kind::Composite, composite(67)},
        {68, Kind::Composite, composite(68)},
        {69, Kind::Composite, composite(69)},
        {70, Kind::Composite, composite(70)},
        {71, Kind::Composite, composite(71)},
        {72, Kind::Composite, composite(72)},
        {74, Kind::SubstationComposite, NoPageCaption},
        {80, Kind::SubstationComposite, NoPageCaption},
        {81, Kind::SubstationComposite, NoPageCaption},
        {84, Kind::Composite, composite(84)},
        {102, Kind::Other, BoundingBox | Signal},
        {103, Kind::Other, BoundingBox | Signal},
        {106, Kind::Other, Signal},
        {113, Kind::Other, BoundingBox | Signal},
        {118, Kind::Other, Control},
        {132, Kind::Other, Control},
        {134, Kind::Other, BoundingBox},
        {135, Kind::Other, BoundingBox},
        {167, Kind::Other, BoundingBox | Signal},
        {302, Kind::Other, BoundingBox},
        {303, Kind::Other, BoundingBox},
        {310, Kind::Container, 0},
        {319, Kind::Other, BoundingBox},
        {323, Kind::Container, 0},
        {330, Kind::Other, Polygon},
        {333, Kind::Other, Polygon},
        {336, Kind::BusLine, TerminalLine},
        {384, Kind::Other, Segment},
        {396, Kind::Other, Segment},
    };

    constexpr int indexLimit = 400;

    struct Lookup
    {
        std::array<Kind, indexLimit> kinds {};
        std::array<unsigned, indexLimit> flags {};

        Lookup()
        {
            kinds.fill(Kind::Other);
            for (const Row &row : rows) {
                kinds[std::size_t(row.index)] = row.kind;
                flags[std::size_t(row.index)] = row.flags;
            }
        }
    };

    const Lookup &lookup()
    {
        static const Lookup table;
        return table;
    }

    bool inRange(int index)
    {
        return index >= 0 && index < indexLimit;
    }

    bool has(int index, unsigned flag)
    {
        return inRange(index) && (lookup().flags[std::size_t(index)] & flag) != 0;
    }

    bool is(int index, Kind kind)
    {
        return kindOf(index) == kind;
    }

} // namespace

Kind kindOf(int index)
{
    return inRange(index) ? lookup().kinds[std::size_t(index)] : Kind::Other;
}

bool isComposite(int index)
{
    return has(index, ReaderComposite);
}
bool isFrameComposite(int index)
{
    return has(index, FrameComposite);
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
bool writesLineStyleTags(int index)
{
    return has(index, LineStyleTags);
}
bool writesLineStyleView(int index)
{
    return !has(index, NoLineStyleView);
}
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
    return has(index, Polygon);
}
bool isSegment(int index)
{
    return has(index, Segment);
}
bool hasSignalAttributes(int index)
{
    return has(index, Signal);
}
bool hasControlAttributes(int index)
{
    return has(index, Control);
}

} // namespace CModusTypes
