/*
 * Converts a composite, one symbol made of several devices, from its XML element to the output
 * form. Reading computes the symbol's frame from its origin, connectors and scale, and collects
 * one owned record per TechData. addNodes then maps the records to positions and lets
 * CCompositeWiring write node numbers into them, following a template chosen by the composite's
 * kind. Writing comes last, because it puts out the frame and the nodes those steps left behind.
 * Recorded measurements come from the XSDE index, by positions stored while reading.
 */
#include "CConvertComposite.h"
#include "CModusTypes.h"

#include "CConversionRun.h"
#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertSizeCoor.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CConvertUtils.h"
#include "CSchLibraryElement.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// Width of the symbol when the composite has no type at all.
constexpr float defaultElementWidth = 200.0f;
// Output units per Modus unit.
constexpr double outputUnits = 8.0;

// Truncation toward zero; a value beyond the int range saturates and a
// non-number gives 0, so damaged coordinates never overflow the cast.
int truncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both int limits are exact as doubles, so these comparisons are exact too: 3e9 gives
    // 2147483647, and 2.9 and -2.9 become 2 and -2.
    if (value >= double(intMax))
        return intMax;
    if (value <= double(intMin))
        return intMin;
    return int(value);
}

int half(int value)
{
    // Integer division drops the fraction toward zero: 7 gives 3 and -7 gives -3.
    return value / 2;
}

float readFloat(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    // Text such as "inf" or "nan" can parse successfully, so the finite test is needed as well to
    // keep such values out of the frame arithmetic.
    return ok && std::isfinite(value) ? value : 0.0f;
}

bool isUprightOrReversed(int rotation)
{
    // Exact values are compared without normalising; any other rotation, such as 90 or 270, takes
    // the sideways branch of the frame.
    return rotation == 0 || rotation == 360 || rotation == 180 || rotation == -180;
}

// The wiring templates of the composite kinds. A chain runs from an
// external node through its positions: a tap takes the chain's node, a
// device links it to a new one. Two chains meet at the bridge device, the
// top one wired from its start, the bottom one from its far end.
constexpr CCompositeWiring::ChainStep tap(int position)
{
    // The first member is the device flag that wireSteps tests; the second is the position in the
    // index table.
    return {false, position};
}
constexpr CCompositeWiring::ChainStep device(int position)
{
    return {true, position};
}

using Shape = CCompositeWiring::Shape;
using Row = CCompositeWiring::WiringRow;

// `from` names the external nodes (1 to 4) in the order the shape takes them.
constexpr Row wiringRows[] = {
    {CModusTypes::CompositeBase, Shape::TwoChains, {1, 2, 0, 0},
        {{tap(0), device(1), tap(2), tap(3), device(4), tap(5), tap(6)}, 7, 7,
            {tap(14), device(13), tap(12), tap(11), device(10), tap(9), tap(8)}, 7}},
    {CModusTypes::Composite65, Shape::Fork, {1, 2, 3, 4}, {}},
    {CModusTypes::Composite66, Shape::Chain, {3, 1, 2, 0}, {}},
    {CModusTypes::Composite67, Shape::Chain, {1, 2, 3, 0}, {}},
    {CModusTypes::Composite68, Shape::SwitchedTwoChains, {3, 1, 2, 0},
        {{tap(2), tap(3), device(4), tap(5)}, 4, 6, {tap(9), device(8), tap(7)}, 3}},
    {CModusTypes::Composite69, Shape::TwoChains, {1, 2, 0, 0},
        {{tap(0), device(1), tap(2)}, 3, 3, {tap(6), device(5), tap(4)}, 3}},
    {CModusTypes::Composite70, Shape::Bypass, {1, 2, 0, 0}, {}},
    {CModusTypes::Composite71, Shape::Single, {1, 2, 0, 0}, {}},
    {CModusTypes::Composite72, Shape::TwoChains, {1, 2, 0, 0},
        {{tap(0), device(1), tap(2), tap(3)}, 4, 4, {tap(9), device(8), tap(7), tap(6), tap(5)},
            5}},
    {CModusTypes::CompositeLast, Shape::Single, {1, 2, 0, 0}, {}},
};

const Row *wiringRowOf(int typeIndex)
{
    // A kind without a row gives null, and wire() then leaves its components without nodes.
    for (const Row &row : wiringRows) {
        if (row.typeIndex == typeIndex)
            return &row;
    }
    return nullptr;
}

} // namespace

// ------------------------------------------------------------------ wiring

int CCompositeWiring::buildIndexTable(const QVector<Modus_Composite_struct *> &components,
    Modus_Composite_Index_struct *table, int numberOfIndexes)
{
    // The count is limited to the table's size, and the limited value is returned for the caller
    // to keep. All maxIndexes entries are reset whatever the count, so nothing from an earlier
    // build survives; a count of 0 therefore just empties the table.
    const int n = qBound(0, numberOfIndexes, maxIndexes);
    for (int p = 0; p < maxIndexes; ++p) {
        table[p].position = static_cast<unsigned char>(p);
        table[p].component = noComponent;
        table[p].present = 0;
    }
    // One pass over the records; a later record at the same position wins.
    for (int j = 0; j < components.size(); ++j) {
        const int p = components.at(j)->index;
        // A component outside the kind's positions stays in the list but gets no entry. With 7
        // positions, index 9 is skipped, and that component is later written without nodes.
        if (p < 0 || p >= n)
            continue;
        table[p].component = j;
        table[p].present = 1;
    }
    return n;
}

// The table is used in place, so it must outlive this object. New nodes are numbered from maxNode
// + 1.
CCompositeWiring::CCompositeWiring(const QVector<Modus_Composite_struct *> &components,
    const Modus_Composite_Index_struct *table, int numberOfIndexes, int maxNode)
    : components(components)
    , table(table)
    , numberOfIndexes(qBound(0, numberOfIndexes, maxIndexes))
    , lastNode(maxNode)
{ }

bool CCompositeWiring::present(int position) const
{
    if (position < 0 || position >= numberOfIndexes)
        return false;
    const Modus_Composite_Index_struct &entry = table[position];
    // The component number is checked against the list as well as the flag, so an entry that
    // points past the end of the list counts as absent.
    return entry.present == 1 && entry.component >= 0 && entry.component < components.size();
}

Modus_Composite_struct *CCompositeWiring::component(int position) const
{
    return present(position) ? components.at(table[position].component) : nullptr;
}

void CCompositeWiring::setOne(int position, int node)
{
    // A missing position is silently skipped here and in the other setters. That is why the
    // templates can name every position of a kind although a given composite fills only some of
    // them.
    if (Modus_Composite_struct *record = component(position)) {
        record->nodeCount = 1;
        record->node1 = node;
    }
}

void CCompositeWiring::setTwo(int position, int node1, int node2)
{
    if (Modus_Composite_struct *record = component(position)) {
        record->nodeCount = 2;
        record->node1 = node1;
        record->node2 = node2;
    }
}

void CCompositeWiring::setSecond(int position, int node)
{
    // Changes node2 alone, so it has to follow a setTwo for the same position, which sets the node
    // count and the first node.
    if (Modus_Composite_struct *record = component(position))
        record->node2 = node;
}

int CCompositeWiring::newNode()
{
    // At the int limit the last number is handed out again instead of overflowing.
    if (lastNode < intMax)
        ++lastNode;
    return lastNode;
}

int CCompositeWiring::chainForward(int position, int node)
{
    // A missing device acts as a direct connection: the incoming node passes through unchanged and
    // no number is used up.
    if (!present(position))
        return node;
    const int next = newNode();
    setTwo(position, node, next);
    return next;
}

int CCompositeWiring::chainBackward(int position, int node)
{
    if (!present(position))
        return node;
    const int next = newNode();
    // Here the new node goes first and the known one second. The bottom chains are walked from
    // their highest position down, so node1 still faces the lower position, just as it does in a
    // chain walked forward.
    setTwo(position, next, node);
    return next;
}

void CCompositeWiring::wire(int typeIndex, const Externals &external)
{
    const WiringRow *row = wiringRowOf(typeIndex);
    if (!row)
        return;
    // The row holds external node numbers counted from 1, while the array counts from 0. For
    // Composite66 the row {3, 1, 2, 0} makes external 3 the start and 1 and 2 the two ends. A 0
    // marks an unused entry, which the shape must not ask for.
    auto from = [&external, row](int n) { return external.at(std::size_t(row->from[n] - 1)); };
    switch (row->shape) {
    case Shape::TwoChains:
        wireTwoChains(row->chains, from(0), from(1));
        break;
    case Shape::SwitchedTwoChains:
        wireSwitchedTwoChains(row->chains, from(0), from(1), from(2));
        break;
    case Shape::Fork:
        wireFork(from(0), from(1), from(2), from(3));
        break;
    case Shape::Chain:
        wireChain(from(0), from(1), from(2));
        break;
    case Shape::Bypass:
        wireBypass(from(0), from(1));
        break;
    case Shape::Single:
        wireSingle(from(0), from(1));
        break;
    }
}

void CCompositeWiring::wireSteps(const ChainStep *steps, int count, bool forward, int &node)
{
    // The node is passed by reference and ends as the node behind the last device present. Taps
    // take the current node without advancing it, so the order of the steps decides which side of
    // a device a tap lies on.
    for (int i = 0; i < count; ++i) {
        const ChainStep &step = steps[i];
        if (!step.device)
            setOne(step.position, node);
        else if (forward)
            node = chainForward(step.position, node);
        else
            node = chainBackward(step.position, node);
    }
}

void CCompositeWiring::wireTwoChains(const TwoChains &chains, int top, int bottom)
{
    // Take Composite69 with externals 1 and 2, highest node 10 and all devices present. Device 1
    // gets 1 and 11, tap 2 gets 11; from the far end, device 5 gets 12 and 2, tap 4 gets 12. The
    // bridge at position 3 then joins 11 and 12.
    int a = top;
    wireSteps(chains.top, chains.topCount, true, a);
    // The second node is only known after the bottom chain has run, so 0 holds its place until
    // setSecond. Running the top chain first also gives it the lower new numbers.
    setTwo(chains.bridge, a, 0);
    int b = bottom;
    wireSteps(chains.bottom, chains.bottomCount, false, b);
    setSecond(chains.bridge, b);
}

void CCompositeWiring::wireSwitchedTwoChains(
    const TwoChains &chains, int start, int switched, int bottom)
{
    setOne(0, start);
    int a = start;
    // The device at position 1 links two external nodes, so it needs no new one. With it, the top
    // chain continues from the switched node; without it, the chain starts directly at start.
    if (present(1)) {
        setTwo(1, start, switched);
        a = switched;
    }
    wireTwoChains(chains, a, bottom);
}

void CCompositeWiring::wireFork(int e1, int e2, int e3, int e4)
{
    // With externals 1 to 4, highest node 10 and all devices present, device 1 joins 4 and 1,
    // device 4 joins 1 and 11, and device 6 joins 11 and 12. From 12 the path forks: device 9
    // leads to 2 and device 10 to 3.
    setOne(0, e4);
    setTwo(1, e4, e1);
    setOne(2, e1);
    setOne(3, e1);
    int a = e1;
    // Whether devices 4 and 6 are present decides what node the later positions share, so these
    // two calls must come before positions 5 and 7 to 10 are set.
    a = chainForward(4, a);
    setOne(5, a);
    a = chainForward(6, a);
    setOne(11, e2);
    setTwo(9, a, e2);
    setOne(7, a);
    setOne(12, e3);
    setTwo(10, a, e3);
    setOne(8, a);
}

void CCompositeWiring::wireChain(int start, int first, int second)
{
    // For Composite66 the start is external 3. With highest node 10 and all devices present,
    // device 1 joins 3 and 11, device 3 joins 11 and 12, and devices 6 and 7 lead from 12 to
    // externals 1 and 2.
    int a = start;
    setOne(0, start);
    a = chainForward(1, a);
    setOne(2, a);
    a = chainForward(3, a);
    setOne(8, first);
    setTwo(6, a, first);
    setOne(4, a);
    setOne(9, second);
    setTwo(7, a, second);
    setOne(5, a);
}

void CCompositeWiring::wireBypass(int e1, int e2)
{
    int a = e1;
    setOne(0, e1);
    if (present(1)) {
        // A node between the two devices is needed only when both are present. With externals 1
        // and 2 and highest node 10, device 1 then joins 1 and 11 and device 4 joins 11 and 2. A
        // device on its own spans both externals.
        if (present(4)) {
            a = newNode();
            setTwo(1, e1, a);
        } else {
            setTwo(1, e1, e2);
        }
    }
    // This is the middle node when both devices are present, and the first external otherwise.
    setOne(2, a);
    setOne(3, a);
    setOne(5, e2);
    setTwo(4, a, e2);
}

void CCompositeWiring::wireSingle(int e1, int e2)
{
    // The one device lies directly between the externals, so this shape uses up no new node
    // number.
    setOne(0, e1);
    setTwo(1, e1, e2);
    setOne(2, e2);
}

// --------------------------------------------------------------- composite

CConvertComposite::CConvertComposite(CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : type(type), sde(sde), context(context)
{
    if (type)
        typeIndex = type->typeIndex;
    // Marks every position absent, so the table can be read before the first addNodes.
    CCompositeWiring::buildIndexTable(components, indexTable, 0);
}

CConvertComposite::~CConvertComposite()
{
    clear();
}

void CConvertComposite::clear()
{
    qDeleteAll(components);
    components.clear();
    componentCount = 0;
    // The table holds positions in the component list just emptied, so it is reset along with it.
    numberOfIndexes = CCompositeWiring::buildIndexTable(components, indexTable, 0);
}

// ----------------------------------------------------------------- reading

void CConvertComposite::fillAllAttributes(CXmlElement sdeElement)
{
    // The sde must be filled first: the frame below uses its scale and rotation, and each
    // component is looked up under its tagNumber.
    if (sde) {
        sde->fillAttributes(sdeElement);
        sde->geometry.fillSizeCoor_All(sdeElement);
    }
    fillSizeCoor(sdeElement);
    fillAllComposites(sdeElement);
    if (!sde)
        return;
    sde->fillTech(sdeElement);
    // The class name can be converted only once fillTech has read it.
    if (sde->tech)
        sde->tech->className = convertClassName(sde->tech->className);
    sde->fillParamText(sdeElement);
    sde->fillKAStyles(sdeElement);
}

void CConvertComposite::fillSizeCoor(const CXmlElement &sdeElement)
{
    KAPosition = sdeElement.attribute(QStringLiteral("KAPosition"));
    distance = sdeElement.attribute(QStringLiteral("distance"));
    trolleys = sdeElement.attribute(QStringLiteral("trolleys"));
    // The origin and connector positions must be read before fillFrame, which computes the frame
    // from them.
    fillOriginPos(sdeElement);
    fillConnectorsPos(sdeElement);
    fillFrame();
}

void CConvertComposite::fillOriginPos(CXmlElement sdeElement)
{
    origin = sdeElement.attribute(QStringLiteral("origin"));
    const QStringList parts = origin.split(QLatin1Char(' '));
    // Exactly two parts are required. "10 20" gives 10 and 20, but a double space between them
    // yields a third, empty part and the origin becomes 0, 0.
    if (parts.size() == 2) {
        originX = readFloat(parts.at(0));
        originY = readFloat(parts.at(1));
    } else {
        originX = 0;
        originY = 0;
    }
}

void CConvertComposite::fillConnectorsPos(CXmlElement sdeElement)
{
    connectorsPos = sdeElement.attribute(QStringLiteral("connectorsPos"));
    // Every entry starts at 0: the frame reads the second one also when
    // fewer positions were given.
    for (int &entry : connectorPos)
        entry = 0;
    // Start values beyond the expected positions, so that the first connector replaces both.
    // Splitting a missing attribute still gives one empty part, which reads as a single connector
    // at 0, so the span is then 0.
    minConnectorPos = 100000000;
    maxConnectorPos = -100000000;

    const QStringList parts = connectorsPos.split(QLatin1Char(' '));
    // The array has a fixed size, so positions beyond maxConnectors are left out of the frame.
    // Unreadable entries count as 0.
    connectorCount = qMin(int(parts.size()), maxConnectors);
    for (int i = 0; i < connectorCount; ++i) {
        connectorPos[i] = parts.at(i).toInt();
        minConnectorPos = qMin(minConnectorPos, connectorPos[i]);
        maxConnectorPos = qMax(maxConnectorPos, connectorPos[i]);
    }
}

float CConvertComposite::sizeFromScale(float size, int scale) const
{
    // Without a context or its utils the size is used unscaled.
    if (!context || !context->utils)
        return size;
    return context->utils->getSizeFromScale(size, scale);
}

void CConvertComposite::fillFrame()
{
    const int objectScale = sde ? sde->scale : 0;
    const int rotation = sde ? sde->rotation : 0;
    float elementWidth = defaultElementWidth;
    if (type) {
        // A type without a library element has no known width, so the frame keeps its previous
        // values and the page extent is not raised.
        if (!type->libraryElement)
            return;
        elementWidth = sizeFromScale(float(type->libraryElement->width), objectScale);
    }
    // One Modus unit in output units at this object's scale; the frame methods multiply connector
    // distances by it.
    const float step = sizeFromScale(8.0f, objectScale);
    switch (CModusTypes::compositeFrame(typeIndex)) {
    case CModusTypes::CompositeFrame::AlongConnectors:
        fillFrame_65(elementWidth, step, rotation);
        break;
    case CModusTypes::CompositeFrame::Column:
        fillFrame_20(elementWidth, step, rotation);
        break;
    case CModusTypes::CompositeFrame::None:
        return;
    }
    // The page being read is as large as its objects, composites included.
    raiseExtent(true);
}

// The frame is in output units already.
void CConvertComposite::raiseExtent(bool guarded) const
{
    if (!context)
        return;
    // The sums are made in float, so a position near the int limit plus its size cannot overflow.
    // A side of zero or less counts as 1, so even an empty frame takes up some of the page.
    context->run()->extent.raise(float(x) + float(std::max(width, 1)),
        float(y) + float(std::max(height, 1)),
        guarded ? CPageExtent::Guard::Recordable : CPageExtent::Guard::None);
}

// Kinds 65 to 68: the connectors lie along the long side of the symbol.
void CConvertComposite::fillFrame_65(float elementWidth, float step, int rotation)
{
    const int elementWidthInt = truncToInt(elementWidth);
    // Connector positions may lie anywhere in the int range, so their difference is taken in 64
    // bits.
    const qint64 span = qint64(maxConnectorPos) - qint64(minConnectorPos);
    const int p1 = connectorPos[1];
    const int ix = truncToInt(double(originX) * outputUnits);
    const int h = truncToInt(double(float(span) * step) + 8.0);
    const int halfWidth = truncToInt(double(elementWidth) * 0.5);

    if (isUprightOrReversed(rotation)) {
        height = h;
        width = elementWidthInt;
        x = CConvertUtils::clampToInt(qint64(ix) - half(elementWidthInt));
        // This changes the stored origin itself, so the method must run only once after each
        // fillOriginPos or the shift is added again.
        originY = originY + float(p1);
        const int d = truncToInt(float(qint64(p1) - qint64(minConnectorPos)) * step);
        const int oy = truncToInt(originY * step);
        // The frame starts at the lowest connector; when the second connector is the lowest, d is
        // 0 and half the width is taken off instead. With origin 100, 50, connectors "0 10 20",
        // width 200 and step 8, y is 480 - 80 = 400, x is 800 - 100 = 700 and height is 168.
        y = CConvertUtils::clampToInt(qint64(oy) - (d != 0 ? d : halfWidth));
    } else {
        width = h;
        height = elementWidthInt;
        y = CConvertUtils::clampToInt(qint64(ix) - half(h));
        originX = originX - float(p1);
        const int d = truncToInt(float(qint64(maxConnectorPos) - qint64(p1)) * step);
        const int ox = truncToInt(originX * step);
        x = CConvertUtils::clampToInt(qint64(ox) - (d != 0 ? d : halfWidth));
    }
}

// Kinds 20, 69 to 72 and 84: a column of devices below the origin.
void CConvertComposite::fillFrame_20(float elementWidth, float step, int rotation)
{
    const int elementWidthInt = truncToInt(elementWidth);
    const qint64 span = qint64(maxConnectorPos) - qint64(minConnectorPos);
    // The origin may already be saturated at an int limit, so the subtraction is done in 64 bits
    // and the result limited again.
    const int xB = CConvertUtils::clampToInt(
        qint64(truncToInt(double(originX) * outputUnits)) - half(elementWidthInt));
    const int oy = truncToInt(originY * step);
    const int hw = truncToInt(elementWidth * 0.5f);

    width = elementWidthInt;
    x = xB;
    if (rotation == 0 || rotation == 360 || rotation == 180 || rotation == -180) {
        height = truncToInt(double(float(span) * step) + hw + 8.0);
        // Upright symbols move up by the whole width, reversed ones by half. With originY 50, step
        // 8, width 200 and a span of 20, the height is 160 + 100 + 8 = 268, and y is 400 - 200 - 4
        // = 196 upright or 400 - 100 - 4 = 296 reversed.
        const int shift = (rotation == 0 || rotation == 360) ? elementWidthInt : hw;
        y = truncToInt(double(qint64(oy) - shift) - 4.0);
    } else {
        height = elementWidthInt;
        y = CConvertUtils::clampToInt(qint64(oy) - half(elementWidthInt));
    }
}

void CConvertComposite::fillAllComposites(CXmlElement sdeElement)
{
    // Old records are deleted first, so reading again replaces them instead of adding to them. The
    // index table is left alone here because addNodes rebuilds it before wiring.
    qDeleteAll(components);
    components.clear();
    const CXmlElement techs = sdeElement.firstChildElement(QStringLiteral("Techs"));
    if (!techs.isNull()) {
        for (CXmlElement techData = techs.firstChildElement(QStringLiteral("TechData"));
             !techData.isNull(); techData = techData.nextSiblingElement(QStringLiteral("TechData")))
            fillOneComposite(techData);
    }
    componentCount = components.size();
}

void CConvertComposite::fillOneComposite(CXmlElement techData)
{
    // Without an sde the tag number is -1, which matches no object because the XSDE index keeps
    // positive identifiers only. Trolleys are not read per component here, since the composite
    // keeps its own.
    components.append(readComponent(context, techData, sde ? sde->tagNumber : -1, false));
    componentCount = components.size();
}

Modus_Composite_struct *CConvertComposite::readComponent(
    CConvertContext *context, const CXmlElement &techData, int tagNumber, bool withTrolleys)
{
    // The caller takes ownership of the record.
    auto *record = new Modus_Composite_struct;
    // A negative line number is stored as 0.
    if (context)
        record->sourceLine = qMax(0, context->modusLineNumber(techData));
    record->aliasName = techData.attribute(QStringLiteral("aliasName"));
    record->className = convertClassNameText(techData.attribute(QStringLiteral("className")));
    record->RTID = techData.attribute(QStringLiteral("RTID"));
    record->DispName = techData.attribute(QStringLiteral("DispName"));
    record->keyLink = techData.attribute(QStringLiteral("keyLink"));
    record->voltage = techData.attribute(QStringLiteral("voltage"));
    if (context)
        record->voltage = context->getTranslate(record->voltage);
    record->wiklType = techData.attribute(QStringLiteral("wiklType"));
    record->indexText = techData.attribute(QStringLiteral("index"));
    // A missing or unreadable index reads as position 0. The text itself is kept because it is
    // what gets written out.
    record->index = record->indexText.toInt();
    // Without these attributes a component counts as closed and not normally open.
    record->closed
        = CConvertUtils::attributeOr(techData, QStringLiteral("closed"), QStringLiteral("1"));
    record->normalOpen
        = CConvertUtils::attributeOr(techData, QStringLiteral("normalOpen"), QStringLiteral("0"));
    if (withTrolleys)
        record->trolleys = techData.attribute(QStringLiteral("trolleys"));
    // Stays 0 until the wiring reaches this component; a record left at 0 is written without a
    // nodes attribute.
    record->nodeCount = 0;

    if (context && context->sivraXSDE) {
        // Looks up the recorded techobject by the object's tag number and this RTID. The two
        // positions stored here are used again when the measurements are written, so the XSDE
        // index must not be reloaded or cleared in between.
        record->techFound = context->sivraXSDE->getTechObjInf(tagNumber, record->RTID.toInt(),
            &record->techObjectIndex, &record->techEntryIndex, &record->techText,
            &record->measCount);
    }
    // Also covers the case without an XSDE index, where the look-up never ran; the -1 makes
    // serializeComponent skip the measurements.
    if (!record->techFound) {
        record->techObjectIndex = -1;
        record->techEntryIndex = -1;
        record->techText.clear();
        record->measCount = 0;
    }
    return record;
}

QString CConvertComposite::convertClassName(QString className) const
{
    return convertClassNameText(className);
}

QString CConvertComposite::convertClassNameText(const QString &className)
{
    static const struct
    {
        const char *modus;
        const char *output;
    } table[] = {
        {"Breaker", "breaker"},
        {"CircuitBreaker", "automatic_power_unit"},
        {"Disconnector", "disconnector"},
        {"FakeCIMSwitch", "chassis_3Phase"},
        {"GroundDisconnector", "groundDisconnector"},
        {"LoadBreakSwitch", "loadBreakSwitch"},
        {"ProtectedSwitch", "protected_switch"},
        {"ShortCircuitingSwitch", "shortCircuitingSwitch"},
        {"Starter", "starter"},
        {"Fuse", "fuse"},
    };
    for (const auto &entry : table) {
        if (className == QLatin1String(entry.modus))
            return QString::fromLatin1(entry.output);
    }
    // Names not in the table pass through unchanged. No output name is also an input name, since
    // the comparison is case-sensitive, so converting twice does no harm: "Breaker" becomes
    // "breaker" and stays so.
    return className;
}

// ---------------------------------------------------------- node assignment

int CConvertComposite::numberOfPositions(int typeIndex)
{
    return CModusTypes::compositePositions(typeIndex);
}

void CConvertComposite::setNumberOfCompositeIndex(int n)
{
    numberOfIndexes = CCompositeWiring::buildIndexTable(components, indexTable, n);
}

int CConvertComposite::externalNode(int number) const
{
    // Numbers count from 1, and 0 stands for no node. The test against maxNodes is separate
    // because nodeCount could exceed the size of the array.
    if (!sde || number < 1 || number > sde->nodeCount || number > CConvertSDE::maxNodes)
        return 0;
    return sde->nodes[number - 1];
}

int CConvertComposite::addNodes(int maxNode)
{
    // Any other kind uses no new nodes, so the highest number goes back unchanged.
    if (!CModusTypes::isComposite(typeIndex))
        return maxNode;
    // The table must be built from the current components before the wiring reads it.
    setNumberOfCompositeIndex(numberOfPositions(typeIndex));
    CCompositeWiring wiring(components, indexTable, numberOfIndexes, maxNode);
    // An external node the object does not have arrives as 0 and is written into the components as
    // 0; the device itself is still wired.
    wiring.wire(typeIndex, {externalNode(1), externalNode(2), externalNode(3), externalNode(4)});
    return wiring.result();
}

// ----------------------------------------------------------------- writing

void CConvertComposite::serializeSizeCoor(CXmlDocument &doc, CXmlElement objectElement)
{
    Q_UNUSED(doc);
    // The scheme's size covers every frame written.
    raiseExtent(false);
    objectElement.setAttribute(QStringLiteral("x"), QString::number(x));
    objectElement.setAttribute(QStringLiteral("y"), QString::number(y));
    objectElement.setAttribute(QStringLiteral("width"), QString::number(width));
    objectElement.setAttribute(QStringLiteral("height"), QString::number(height));
}

void CConvertComposite::serializePropertyView(CXmlElement propertyView)
{
    // The texts are written as they were read, so connector positions beyond maxConnectors, which
    // the frame ignores, are still kept in the output.
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("connectorsPos"), connectorsPos);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("trolleys"), trolleys);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("KAPosition"), KAPosition);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("distance"), distance);
}

void CConvertComposite::serializeElements(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeComposite(doc, objectElement);
}

void CConvertComposite::serializeComposite(CXmlDocument &doc, CXmlElement objectElement)
{
    for (const Modus_Composite_struct *record : qAsConst(components))
        serializeComponent(context, doc, objectElement, record);
}

void CConvertComposite::serializeComponent(CConvertContext *context, CXmlDocument &doc,
    CXmlElement parent, const Modus_Composite_struct *component)
{
    CXmlElement element = doc.createElement(QStringLiteral("Composite"));
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("aliasName"), component->aliasName);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("className"), component->className);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("RTID"), component->RTID);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("DispName"), component->DispName);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("keyLink"), component->keyLink);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("voltage"), component->voltage);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("index"), component->indexText);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("closed"), component->closed);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("normalOpen"), component->normalOpen);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("trolleys"), component->trolleys);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("wiklType"), component->wiklType);
    // The node count decides the form: one node gives "5", two give "5 11", and an unwired
    // component has no nodes attribute at all.
    if (component->nodeCount == 1) {
        element.setAttribute(QStringLiteral("nodes"), QString::number(component->node1));
    } else if (component->nodeCount == 2) {
        element.setAttribute(QStringLiteral("nodes"),
            QString::asprintf("%d %d", component->node1, component->node2));
    }

    CConvertSivraXSDE *index = context ? context->sivraXSDE : nullptr;
    if (index && component->techObjectIndex >= 0) {
        for (int m = 0; m < component->measCount; ++m) {
            // Declared inside the loop because getMeasInf leaves its outputs untouched on failure,
            // so no text can carry over from the previous measurement.
            QString prop;
            QString id;
            QString keyLink;
            // Fails when the stored positions no longer fit the index, for example after it was
            // emptied; that measurement is then left out.
            if (!index->getMeasInf(
                    component->techObjectIndex, component->techEntryIndex, m, &prop, &id, &keyLink))
                continue;
            CXmlElement meas = doc.createElement(QStringLiteral("Meas"));
            CConvertUtils::setIfNotEmpty(meas, QStringLiteral("measProp"), prop);
            CConvertUtils::setIfNotEmpty(meas, QStringLiteral("measId"), id);
            CConvertUtils::setIfNotEmpty(meas, QStringLiteral("measKeyLink"), keyLink);
            element.appendChild(meas);
        }
    }
    parent.appendChild(element);
}
