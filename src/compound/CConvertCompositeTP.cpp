/*
 * Reads a transformer substation from its XML element into owned records (an optional section
 * switch, bays and bus bars), renumbers their nodes and writes them inside the substation's own
 * object. fill() does the reading; each device becomes a heap-allocated part holding frame,
 * technical data, styles and, for composites, components. Node work comes between reading and
 * writing: flatNodes() turns the numbers local to the substation into scheme numbers, then
 * addNodes() wires the composite components from them. The serialize methods write the nodes as
 * they then stand, so they have to come last.
 */
#include "CConvertCompositeTP.h"
#include "CModusTypes.h"

#include "CConversionAudit.h"
#include "CConvertContext.h"
#include "CConvertKAStyles.h"
#include "CConvertParamText.h"
#include "CConvertSDE.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Size of a branch ("connect") piece in output units, before scaling.
constexpr float connectLength = 48.0f;
constexpr float connectBreadth = 32.0f;
// Brings the connect sizes into the units of the part geometry: unscaled, 48 becomes 6 and 32
// becomes 4.
constexpr float libraryUnit = 0.125f;

// Substation sizes are stored doubled.
int doubled(const QString &text)
{
    // The product is formed in 64 bits, because doubling a large int could overflow before the
    // clamp sees it. Text that is no number counts as 0.
    return CConvertUtils::clampToInt(2 * qint64(text.toInt()));
}

// Blanks and commas trade places.
QString exchangeBlanksAndCommas(QString text)
{
    // A semicolon holds the place of the blanks while the commas change; swapping directly would
    // merge the two separators. "1,2 3,4" becomes "1,2;3,4", then "1 2;3 4" and finally "1 2,3 4".
    text.replace(QLatin1Char(' '), QLatin1Char(';'));
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    return text;
}

// Takes the pointer by reference so that the owner's field is null afterwards and a second release
// does nothing.
void releaseTransformer(Modus_CompositeTP_Transformer_struct *&transformer)
{
    delete transformer;
    transformer = nullptr;
}

} // namespace

// ------------------------------------------------------------------ records

Modus_CompositeTP_SDE_struct::Modus_CompositeTP_SDE_struct()
{
    // With no components and zero positions asked for, this only puts the table into its empty
    // state. The real table is built just before wiring.
    numberOfIndexes = CCompositeWiring::buildIndexTable(components, indexTable, 0);
}

Modus_CompositeTP_SDE_struct::~Modus_CompositeTP_SDE_struct()
{
    clear();
}

void Modus_CompositeTP_SDE_struct::clearComponents()
{
    // qDeleteAll frees the records but leaves their pointers in the vector, so the vector has to
    // be emptied right after it.
    qDeleteAll(components);
    components.clear();
    componentCount = 0;
}

void Modus_CompositeTP_SDE_struct::clearLineStyles()
{
    qDeleteAll(lineStyles);
    lineStyles.clear();
}

// Frees what the part owns and empties its geometry, but leaves plain attributes such as the
// texts, the nodes and the type index as they are.
void Modus_CompositeTP_SDE_struct::clear()
{
    geometry.clear();
    CConvertUtils::release(paramText);
    delete lineStyle;
    lineStyle = nullptr;
    clearLineStyles();
    clearComponents();
    // The table names components by their place in the vector, so it is rebuilt once the vector is
    // empty; otherwise it would still point at deleted records.
    numberOfIndexes = CCompositeWiring::buildIndexTable(components, indexTable, 0);
    CConvertUtils::release(kaStyles);
}

Modus_CompositeTP_Bay_struct::~Modus_CompositeTP_Bay_struct()
{
    clear();
}

// A bay owns its parts and its transformer record. Parts that were not in the input are null here,
// which is the normal case, since a bay has either a device or a dead joint device.
void Modus_CompositeTP_Bay_struct::clear()
{
    CConvertUtils::release(device);
    CConvertUtils::release(deadJointDevice);
    CConvertUtils::release(groundKnife);
    CConvertUtils::release(transformerDevice);
    releaseTransformer(transformer);
    CConvertUtils::release(linkDevice);
    CConvertUtils::release(connectDevice);
}

Modus_CompositeTP_BusBar_struct::~Modus_CompositeTP_BusBar_struct()
{
    clear();
}

void Modus_CompositeTP_BusBar_struct::clear()
{
    CConvertUtils::release(bus);
    CConvertUtils::release(arrowConnector);
    CConvertUtils::release(arrow);
}

// -------------------------------------------------------------- substation

CConvertCompositeTP::CConvertCompositeTP(
    CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : type(type), sde(sde), context(context)
{
    // The type index decides which attributes fillSubstationAttributes() reads. It is taken once,
    // here, and initDefault() does not touch it.
    if (type)
        typeIndex = type->typeIndex;
    initDefault();
}

CConvertCompositeTP::~CConvertCompositeTP()
{
    clear();
}

// Returns the object to the state before reading, so that fill() can run again on the same object
// without keeping bays, sizes or colours of the earlier input.
void CConvertCompositeTP::initDefault()
{
    clear();
    orient.clear();
    distanceBuses = 0;
    lengthBuses = 0;
    drawDispNo = false;
    drawBusDispNo = false;
    pathBus = 0;
    heightTP = 0;
    widthTP = 0;
    colorSect_1.clear();
    colorSect_2.clear();
}

void CConvertCompositeTP::clear()
{
    CConvertUtils::release(sectionSwitch);
    releaseBays();
    releaseBusBars();
}

void CConvertCompositeTP::releaseBays()
{
    // The loop variable is a reference to the stored pointer, so release works on the vector's own
    // entry and not on a copy.
    for (Modus_CompositeTP_Bay_struct *&bay : bays)
        CConvertUtils::release(bay);
    bays.clear();
    bayCount = 0;
}

void CConvertCompositeTP::releaseBusBars()
{
    for (Modus_CompositeTP_BusBar_struct *&busBar : busBars)
        CConvertUtils::release(busBar);
    busBars.clear();
    busBarCount = 0;
}

QString CConvertCompositeTP::convertClassName(QString className) const
{
    // Uses the same conversion as single composites, so class names come out alike in both.
    return CConvertComposite::convertClassNameText(className);
}

// ----------------------------------------------------------------- reading

void CConvertCompositeTP::fill(CXmlElement sdeElement)
{
    // The reset has to come first, as it deletes bays and bus bars. The steps after it each read
    // their own child elements or attributes of the same substation element.
    initDefault();
    fillSubstationAttributes(sdeElement);
    fillSectionSwitch(sdeElement);
    fillBay(sdeElement);
    fillBusBar(sdeElement);
    fillSubstationObject(sdeElement);
    fillStyleComposite(sdeElement);
}

void CConvertCompositeTP::fillSubstationAttributes(const CXmlElement &element)
{
    // The two substation kinds have different size attributes. Fields of the other kind keep the 0
    // set by initDefault(). The default text "4" is doubled like any other, which gives 8.
    if (typeIndex == CModusTypes::SubstationA) {
        distanceBuses = doubled(CConvertUtils::attributeOr(
            element, QStringLiteral("distanceBuses"), QStringLiteral("4")));
        lengthBuses = doubled(CConvertUtils::attributeOr(
            element, QStringLiteral("lengthBuses"), QStringLiteral("4")));
        drawBusDispNo = CConvertUtils::attributeOr(
                            element, QStringLiteral("drawBusDispNo"), QStringLiteral("1"))
                            .toInt()
            != 0;
    }
    if (typeIndex == CModusTypes::SubstationB) {
        heightTP = doubled(
            CConvertUtils::attributeOr(element, QStringLiteral("size"), QStringLiteral("3")));
        // A missing width makes the substation square. Size "3" without a width gives 6 by 6; with
        // widthTP "5" it gives a height of 6 and a width of 10.
        const QString widthText = element.attribute(QStringLiteral("widthTP"));
        widthTP = widthText.isEmpty() ? heightTP : doubled(widthText);
    }
    // The flag is true for any number other than 0, and it is shown when the attribute is absent.
    drawDispNo
        = CConvertUtils::attributeOr(element, QStringLiteral("drawDispNo"), QStringLiteral("1"))
              .toInt()
        != 0;
    pathBus = CConvertUtils::attributeOr(element, QStringLiteral("pathBus"), QStringLiteral("0"))
                  .toInt();
    orient
        = CConvertUtils::attributeOr(element, QStringLiteral("orient"), QStringLiteral("NORMAL"));
}

void CConvertCompositeTP::fillSubstationObject(const CXmlElement &element)
{
    // The substation is itself a scheme object, and its general data goes into that object and not
    // into this class. Without one there is nowhere to put the data.
    if (!sde)
        return;
    sde->fillAttributes(element);
    sde->geometry.fillSizeCoor_All(element);
    sde->fillTech(element);
    // The class name can only be converted after fillTech() has read it, and the tech record may
    // be absent.
    if (sde->tech)
        sde->tech->className = convertClassName(sde->tech->className);
    sde->fillParamText(element);
}

void CConvertCompositeTP::fillSectionSwitch(CXmlElement sdeElement)
{
    // The release stands before the early return, so that input without a section switch leaves
    // none behind from an earlier read.
    CConvertUtils::release(sectionSwitch);
    const CXmlElement element = sdeElement.firstChildElement(QStringLiteral("SectionSwitch"));
    if (element.isNull())
        return;
    // The switch uses the same record type as a bay, but just its slot, display number and device
    // are filled here.
    sectionSwitch = new Modus_CompositeTP_Bay_struct;
    sectionSwitch->fDispNum = element.attribute(QStringLiteral("fDispNum"));
    sectionSwitch->slot = element.attribute(QStringLiteral("slot"));
    const CXmlElement device = element.firstChildElement(QStringLiteral("SDE"));
    if (!device.isNull())
        sectionSwitch->device = readDevice(device);
}

void CConvertCompositeTP::fillBay(CXmlElement sdeElement)
{
    releaseBays();
    for (CXmlElement element = sdeElement.firstChildElement(QStringLiteral("Bay"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("Bay"))) {
        auto *bay = new Modus_CompositeTP_Bay_struct;
        // The bay goes into the vector before it is filled, so it already has its owner while its
        // parts are read.
        bays.append(bay);
        bay->fDispNum = element.attribute(QStringLiteral("fDispNum"));
        bay->slot = element.attribute(QStringLiteral("slot"));
        bay->busBarNo = element.attribute(QStringLiteral("busBarNo"));
        bay->deadJoint = element.attribute(QStringLiteral("deadJoint"));
        // The number chooses how the bay is read and written, while the text is kept to be written
        // back unchanged. A missing attribute converts to 0 and so means an ordinary bay.
        bay->deadJointValue = bay->deadJoint.toInt();

        const CXmlElement device = element.firstChildElement(QStringLiteral("SDE"));
        if (!device.isNull()) {
            // The same "SDE" child is stored in one of two fields. Only an ordinary device gets KA
            // styles and composite components; a dead joint is read as a styled part. addNodes()
            // looks at the device field alone, so dead joints are never wired.
            if (bay->deadJointValue == 0)
                bay->device = readDevice(device);
            else
                bay->deadJointDevice = readStyledPart(device);
        }
        // The chained lookup relies on a missing "GroundBay" giving a null element whose children
        // are null too, so one test at the end covers both levels.
        const CXmlElement groundKnife
            = element.firstChildElement(QStringLiteral("GroundBay"))
                  .firstChildElement(QStringLiteral("GroundKnifeIntoGroundBay"));
        if (!groundKnife.isNull())
            bay->groundKnife = readSimplePart(groundKnife);
        const CXmlElement connect = element.firstChildElement(QStringLiteral("connect"));
        if (!connect.isNull())
            bay->connectDevice = readConnectPart(connect);
        const CXmlElement transBay = element.firstChildElement(QStringLiteral("TransBay"));
        const CXmlElement transformer
            = transBay.firstChildElement(QStringLiteral("TransIntoTransBay"));
        // One input element feeds two records: the part holds frame, nodes and technical data, the
        // transformer record holds windings and drawing attributes. They are created together, and
        // serializeBayDevices() writes the transformer only when both exist.
        if (!transformer.isNull()) {
            bay->transformerDevice = readSimplePart(transformer);
            bay->transformer = new Modus_CompositeTP_Transformer_struct;
            fillTransformer(transformer, bay->transformer);
        }
        const CXmlElement link = transBay.firstChildElement(QStringLiteral("LinkIntoTransBay"));
        if (!link.isNull())
            bay->linkDevice = readStyledPart(link);
    }
    // The count is set after the loop from the vector itself, so it matches the number of "Bay"
    // elements read.
    bayCount = bays.size();
}

void CConvertCompositeTP::fillTransformer(
    CXmlElement element, Modus_CompositeTP_Transformer_struct *transformer) const
{
    if (!transformer)
        return;
    const QString obmotkaColor = element.attribute(QStringLiteral("obmotkaColor"));
    // An empty colour is passed on as it is, without a translation, and is later left out of the
    // output.
    transformer->obmotkaColor
        = obmotkaColor.isEmpty() ? obmotkaColor : CConvertContext::translate(context, obmotkaColor);
    transformer->chassis = element.attribute(QStringLiteral("chassis"));
    transformer->xMirror = element.attribute(QStringLiteral("xMirror"));
    // Means that no winding has a tap changer. It is set before the "Tech" test so that it also
    // holds when there is no such element.
    transformer->tapChangerWinding = -1;

    int count = 0;
    const CXmlElement tech = element.firstChildElement(QStringLiteral("Tech"));
    if (!tech.isNull()) {
        transformer->fArrowType = tech.attribute(QStringLiteral("fArrowType"));
        transformer->curObm = tech.attribute(QStringLiteral("curObm"));
        transformer->mode = tech.attribute(QStringLiteral("mode"));
        // Fills the winding array, may set the tap changer winding through the pointer, and
        // returns how many windings were read.
        count = CConvertTransformer::readWindings(
            context, tech, transformer->windings, &transformer->tapChangerWinding);
    }
    // The count is kept as text and parsed again by serializeTransformer(). Without a "Tech"
    // element it is "0", and then neither windings nor transformer attributes are written.
    transformer->windingCount = QString::number(count);
    transformer->size
        = CConvertUtils::attributeOr(element, QStringLiteral("size"), QStringLiteral("24"));
}

void CConvertCompositeTP::fillBusBar(CXmlElement sdeElement)
{
    releaseBusBars();
    for (CXmlElement element = sdeElement.firstChildElement(QStringLiteral("BusBar"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("BusBar"))) {
        auto *busBar = new Modus_CompositeTP_BusBar_struct;
        busBars.append(busBar);
        // Taken after the append, so numbering starts at 1: the first bus bar finds a size of 1.
        busBar->number = busBars.size();
        const CXmlElement bus = element.firstChildElement(QStringLiteral("SDE"));
        // Each of the three pieces may be missing and then stays null; serializeBusBarPiece()
        // copes with that.
        if (!bus.isNull())
            busBar->bus = readBus(bus);
        const CXmlElement arrowConnector
            = element.firstChildElement(QStringLiteral("ArrowConnector"));
        if (!arrowConnector.isNull())
            busBar->arrowConnector = readStyledPart(arrowConnector);
        const CXmlElement arrow = element.firstChildElement(QStringLiteral("Arrow"));
        if (!arrow.isNull())
            busBar->arrow = readStyledPart(arrow);
    }
    busBarCount = busBars.size();
}

void CConvertCompositeTP::fillStyleComposite(CXmlElement sdeElement)
{
    colorSect_1.clear();
    colorSect_2.clear();
    // When several styles name the same section, the last one read wins, because each match
    // overwrites the colour.
    for (CXmlElement style = sdeElement.firstChildElement(QStringLiteral("StyleComposite"));
         !style.isNull(); style = style.nextSiblingElement(QStringLiteral("StyleComposite"))) {
        for (CXmlElement sect = style.firstChildElement(QStringLiteral("StyleCompositeSect"));
             !sect.isNull(); sect = sect.nextSiblingElement(QStringLiteral("StyleCompositeSect"))) {
            const QString id = sect.attribute(QStringLiteral("id"));
            // An empty id would convert to 0 and be taken for the first section, so it is skipped
            // before the conversion.
            if (id.isEmpty())
                continue;
            const int number = id.toInt();
            // The ids count from 0 while the fields count from 1: id 0 sets colorSect_1 and id 1
            // sets colorSect_2. Other numbers are ignored.
            if (number == 0)
                colorSect_1 = CConvertContext::colourOf(context, sect, QStringLiteral("bgColor"));
            else if (number == 1)
                colorSect_2 = CConvertContext::colourOf(context, sect, QStringLiteral("bgColor"));
        }
    }
}

// ------------------------------------------------------------ part reading

Modus_CompositeTP_SDE_struct *CConvertCompositeTP::newPart() const
{
    // The caller takes ownership of the part. The geometry needs the converter context before any
    // frame is read into it.
    auto *part = new Modus_CompositeTP_SDE_struct;
    part->geometry.setModusConverter(context);
    part->numberOfIndexes
        = CCompositeWiring::buildIndexTable(part->components, part->indexTable, 0);
    return part;
}

// Every kind of part starts with its attributes and its frame.
Modus_CompositeTP_SDE_struct *CConvertCompositeTP::readPartFrame(const CXmlElement &element)
{
    Modus_CompositeTP_SDE_struct *part = newPart();
    // Remembers the audit entry of the input element, so that writing can later report the part as
    // merged or lost.
    if (context)
        part->auditEntry = context->auditEntryOf(element);
    // The attributes come first, because the frame is computed from the type index, scale and
    // rotation that they set.
    fillAttributesBaySDE(element, part);
    fillBusBarSizeCoor(element, part);
    return part;
}

Modus_CompositeTP_SDE_struct *CConvertCompositeTP::readDevice(const CXmlElement &element)
{
    // A device is the fullest kind of part. The frame has to be read before the line styles, which
    // fall back on the part's width.
    Modus_CompositeTP_SDE_struct *part = readPartFrame(element);
    fillKAStyles(element, part);
    fillLineStyles(element, part);
    fillTechIfPresent(element, part);
    // Only composite types have a component list. The caption is read along with the components,
    // so a device of another type gets no caption here.
    if (CModusTypes::isComposite(part->typeIndex))
        fillAllCompositesBaySDE(element, part);
    return part;
}

Modus_CompositeTP_SDE_struct *CConvertCompositeTP::readStyledPart(const CXmlElement &element)
{
    Modus_CompositeTP_SDE_struct *part = readSimplePart(element);
    fillLineStyles(element, part);
    return part;
}

// The base of the styled part and the bus, which both add to it: frame and attributes, then
// technical data when present.
Modus_CompositeTP_SDE_struct *CConvertCompositeTP::readSimplePart(const CXmlElement &element)
{
    Modus_CompositeTP_SDE_struct *part = readPartFrame(element);
    fillTechIfPresent(element, part);
    return part;
}

Modus_CompositeTP_SDE_struct *CConvertCompositeTP::readConnectPart(const CXmlElement &element)
{
    Modus_CompositeTP_SDE_struct *part = readPartFrame(element);
    // Replaces the size and corner left by the general frame reading with those of a connect
    // piece. It needs the origin, scale and rotation that readPartFrame() has just set.
    fillConnectFrame(part);
    part->deviceType = element.attribute(QStringLiteral("fRazwilkaType"));
    fillTechIfPresent(element, part);
    return part;
}

Modus_CompositeTP_SDE_struct *CConvertCompositeTP::readBus(const CXmlElement &element)
{
    Modus_CompositeTP_SDE_struct *part = readSimplePart(element);
    // This class name makes serializeBayObject() look up the library element by name and not by
    // the type index, which the part still keeps.
    part->objectClass = QStringLiteral("busExt");
    fillParamTextBaySDE(element, part);
    fillLineStyles(element, part);
    return part;
}

void CConvertCompositeTP::fillTechIfPresent(
    const CXmlElement &element, Modus_CompositeTP_SDE_struct *part) const
{
    const CXmlElement tech = element.firstChildElement(QStringLiteral("Tech"));
    // Without a "Tech" element none of the technical fields is touched, so the fallback "1" for
    // the closed state is not applied either.
    if (!tech.isNull())
        fillTechBaySDE(element, tech, part);
}

void CConvertCompositeTP::fillParamTextBaySDE(
    const CXmlElement &element, Modus_CompositeTP_SDE_struct *part)
{
    // The new caption is given the address of the part's scale and not its value. The part owns
    // the caption and releases it in clear(), so that address is valid for as long as the caption
    // exists.
    CConvertUtils::release(part->paramText);
    const CXmlElement paramText = element.firstChildElement(QStringLiteral("ParamText"));
    if (paramText.isNull())
        return;
    // The caption belongs to the part, which is no scheme object.
    part->paramText = new CConvertParamText(context, &part->scale);
    part->paramText->fill(paramText);
}

void CConvertCompositeTP::fillAttributesBaySDE(
    CXmlElement element, Modus_CompositeTP_SDE_struct *part)
{
    part->typText = element.attribute(QStringLiteral("typ"));
    part->typeIndex = part->typText.toInt();
    part->sTag = element.attribute(QStringLiteral("sTag"));
    // A missing tag becomes -1, which keeps it apart from a real tag 0. The number is handed on to
    // the components, while the text is what gets written as the id.
    part->tagNumber = part->sTag.isEmpty() ? -1 : part->sTag.toInt();
    part->scale
        = CConvertUtils::attributeOr(element, QStringLiteral("scale"), QStringLiteral("0")).toInt();
    part->detLev = element.attribute(QStringLiteral("detLev"));
    part->Layer = element.attribute(QStringLiteral("Layer"));
    part->layerBg = element.attribute(QStringLiteral("layerBg"));
    part->orient
        = CConvertUtils::attributeOr(element, QStringLiteral("orient"), QStringLiteral("NORMAL"));
    const QString angle = element.attribute(QStringLiteral("angle"));
    // The sign is turned round, so "90" is stored as -90. The negation is done in 64 bits because
    // the smallest int has no positive counterpart in int.
    part->angle = angle.isEmpty() ? 0 : CConvertUtils::clampToInt(-qint64(angle.toInt()));
    // Combines orientation and angle into one rotation. Without the helper the angle alone is used
    // and the orientation has no effect. The frame computation depends on this value.
    part->rotation = context && context->utils
        ? context->utils->getRotation(part->orient, part->angle)
        : part->angle;
    part->xMirror = element.attribute(QStringLiteral("xMirror")).toInt();
    part->distance = element.attribute(QStringLiteral("distance"));
    part->trolleys = element.attribute(QStringLiteral("trolleys"));
    part->nodesText = element.attribute(QStringLiteral("nodes"));
    // Works from the node text stored on the line before, so the two must stay in this order.
    fillNodesBaySDE(part);
    part->width = element.attribute(QStringLiteral("width"));
    part->color = CConvertContext::colourOf(context, element, QStringLiteral("color"));
    part->connectorsPos = element.attribute(QStringLiteral("connectorsPos"));
    // Only object links have these fields, and only for them are they written again. A missing
    // "Substation" child leaves the class name empty.
    if (part->typeIndex == CModusTypes::ObjectLink) {
        part->loadSourceType = element.attribute(QStringLiteral("loadSourceType"));
        part->substationClassName = element.firstChildElement(QStringLiteral("Substation"))
                                        .attribute(QStringLiteral("className"));
    }
}

void CConvertCompositeTP::fillNodesBaySDE(Modus_CompositeTP_SDE_struct *part)
{
    // Clears the whole array and not only the used part, so that no node of an earlier text
    // survives behind a shorter list.
    part->nodeCount = 0;
    for (int &node : part->nodes)
        node = 0;
    if (part->nodesText.isEmpty())
        return;
    // The nodes are separated by single blanks: "3 7" gives nodes 3 and 7 and a count of 2. A
    // second blank in a row would give an empty piece, which counts as node 0.
    const QStringList parts = part->nodesText.split(QLatin1Char(' '));
    for (int i = 0; i < parts.size(); ++i) {
        const int node = parts.at(i).toInt();
        // The context hears of each number in the text, even of those beyond the array, so that it
        // knows all the node numbers that occur.
        if (context)
            context->noteNodeNumber(node);
        if (i < Modus_CompositeTP_SDE_struct::maxNodes)
            part->nodes[i] = node;
    }
    // The count is cut to the array size, because flatSDE() uses it as its loop limit when it
    // indexes the array.
    part->nodeCount = qMin(int(parts.size()), int(Modus_CompositeTP_SDE_struct::maxNodes));
}

void CConvertCompositeTP::fillBusBarSizeCoor(
    CXmlElement element, Modus_CompositeTP_SDE_struct *part)
{
    CConvertSizeCoor &geometry = part->geometry;
    // Origin and points are read before the type is looked at, since the bus branch below decides
    // by the number of points.
    geometry.fillOriginPos(element);
    geometry.fillPointsSDE(element);
    const int index = part->typeIndex;
    // Points and composites have a fixed symbol, so their frame follows from type, scale and
    // rotation. Types without a branch here keep what the two calls above left in the geometry.
    if (index == CModusTypes::Point || CModusTypes::isComposite(index)) {
        geometry.fillSizeCoorFromLibrary(index, part->scale, part->rotation);
    } else if (index == CModusTypes::Bus) {
        // A bus with more than two points is a bent line and is framed as a segment; up to two
        // points it is a straight bus.
        if (geometry.points.size() > 2)
            geometry.fillSizeCoorSegment();
        else
            geometry.fillSizeCoorBus();
    } else if (index == CModusTypes::ObjectLink) {
        geometry.fillSizeCoorObjectLink(CModusTypes::ObjectLink);
        // For an object link the geometry determines the rotation itself. It is copied back so
        // that the rotation written for the part agrees with its frame.
        part->rotation = geometry.rotation;
    } else if (index == CModusTypes::TransformerB) {
        // This transformer type is placed at zero, whatever origin was read.
        geometry.x = 0;
        geometry.y = 0;
    }
}

void CConvertCompositeTP::fillConnectFrame(Modus_CompositeTP_SDE_struct *part)
{
    // Scaling needs the helper from the context. Without it the plain sizes are used, which come
    // out as 6 by 4.
    const bool scaled = context && context->utils;
    const float length
        = (scaled ? context->utils->getSizeFromScale(connectLength, part->scale) : connectLength)
        * libraryUnit;
    const float breadth
        = (scaled ? context->utils->getSizeFromScale(connectBreadth, part->scale) : connectBreadth)
        * libraryUnit;
    CConvertSizeCoor &geometry = part->geometry;
    const float ox = geometry.originX;
    const float oy = geometry.originY;
    // The origin is the centre of the piece, so the corner lies half a size away. With an unscaled
    // piece at origin (10, 10) the corner is (7, 8) for 6 by 4, and after a quarter turn it is (8,
    // 7) for 4 by 6.
    if (CConvertUtils::isQuarterTurn(part->rotation)) {
        geometry.width = breadth;
        geometry.height = length;
        geometry.x = ox - breadth * 0.5f;
        geometry.y = oy - length * 0.5f;
    } else {
        geometry.width = length;
        geometry.height = breadth;
        geometry.x = ox - length * 0.5f;
        geometry.y = oy - breadth * 0.5f;
    }
}

void CConvertCompositeTP::fillKAStyles(CXmlElement element, Modus_CompositeTP_SDE_struct *part)
{
    // The old styles go first, so that an element without "KAStyles" leaves the part with none.
    CConvertUtils::release(part->kaStyles);
    const CXmlElement kaStyles = element.firstChildElement(QStringLiteral("KAStyles"));
    if (kaStyles.isNull())
        return;
    part->kaStyles = new CConvertKAStyles(context);
    part->kaStyles->fill(kaStyles);
}

Modus_CompositeTP_LineStyle_struct *CConvertCompositeTP::readLineStyle(
    const CXmlElement &element, const Modus_CompositeTP_SDE_struct *part) const
{
    // Returns a new record that the caller owns.
    auto *record = new Modus_CompositeTP_LineStyle_struct;
    record->color = CConvertContext::colourOf(context, element, QStringLiteral("color"));
    record->type = element.attribute(QStringLiteral("type"));
    // A line style without a width takes the part's own, which is why the part's attributes have
    // to be read beforehand.
    record->width = CConvertUtils::attributeOr(element, QStringLiteral("width"), part->width);
    const QString style = element.attribute(QStringLiteral("style"));
    record->style = style.isEmpty() ? style : CConvertContext::translate(context, style);
    record->name = element.attribute(QStringLiteral("name"));
    record->fRadius = element.attribute(QStringLiteral("fRadius"));
    return record;
}

void CConvertCompositeTP::fillLineStyle(CXmlElement element, Modus_CompositeTP_SDE_struct *part)
{
    delete part->lineStyle;
    part->lineStyle = nullptr;
    const CXmlElement lineStyle = element.firstChildElement(QStringLiteral("LineStyle"));
    if (!lineStyle.isNull())
        part->lineStyle = readLineStyle(lineStyle, part);
}

void CConvertCompositeTP::fillLineStyleVector(
    CXmlElement element, Modus_CompositeTP_SDE_struct *part)
{
    // Empties the list before appending, so a repeated read replaces the styles and does not
    // double them.
    part->clearLineStyles();
    for (CXmlElement lineStyle = element.firstChildElement(QStringLiteral("LineStyle"));
         !lineStyle.isNull(); lineStyle = lineStyle.nextSiblingElement(QStringLiteral("LineStyle")))
        part->lineStyles.append(readLineStyle(lineStyle, part));
}

// The first "LineStyle" for the part's view and every one for its own tags.
void CConvertCompositeTP::fillLineStyles(
    const CXmlElement &element, Modus_CompositeTP_SDE_struct *part)
{
    // The first style is read twice into two separate records, one for each use. Each is deleted
    // on its own, so they must not share one object.
    fillLineStyle(element, part);
    fillLineStyleVector(element, part);
}

void CConvertCompositeTP::fillTechBaySDE(
    CXmlElement sdeElement, CXmlElement tech, Modus_CompositeTP_SDE_struct *part) const
{
    // The closed state is looked for in three places: the part's own attribute wins, then the one
    // in "Tech", and when both are empty the result is "1". A part with "0" and a "Tech" with "1"
    // therefore ends up as "0".
    part->closed = sdeElement.attribute(QStringLiteral("closed"));
    if (part->closed.isEmpty())
        part->closed = tech.attribute(QStringLiteral("closed"));
    if (part->closed.isEmpty())
        part->closed = QStringLiteral("1");
    part->RTID = tech.attribute(QStringLiteral("RTID"));
    const QString voltage = tech.attribute(QStringLiteral("voltage"));
    part->voltage = voltage.isEmpty() ? voltage : CConvertContext::translate(context, voltage);
    part->className = tech.attribute(QStringLiteral("className"));
    part->keyLink = tech.attribute(QStringLiteral("keyLink"));
    part->DispName = tech.attribute(QStringLiteral("DispName"));
    // Ampersands are dropped from the display number, so "A&1" is kept as "A1".
    part->fDispNum = tech.attribute(QStringLiteral("fDispNum")).remove(QLatin1Char('&'));
    part->aliasName = tech.attribute(QStringLiteral("aliasName"));
    part->wiklType = tech.attribute(QStringLiteral("wiklType"));
    part->busBarSectionKind = tech.attribute(QStringLiteral("busBarSectionKind"));
}

void CConvertCompositeTP::fillAllCompositesBaySDE(
    CXmlElement element, Modus_CompositeTP_SDE_struct *part)
{
    // The old components are deleted first. When there is no "Techs" element the loop below finds
    // nothing and the list stays empty.
    part->clearComponents();
    const CXmlElement techs = element.firstChildElement(QStringLiteral("Techs"));
    for (CXmlElement techData = techs.firstChildElement(QStringLiteral("TechData"));
         !techData.isNull(); techData = techData.nextSiblingElement(QStringLiteral("TechData")))
        fillOneCompositeBaySDE(techData, part);
    fillParamTextBaySDE(element, part);
    part->componentCount = part->components.size();
}

void CConvertCompositeTP::fillOneCompositeBaySDE(
    CXmlElement techData, Modus_CompositeTP_SDE_struct *part)
{
    // The part takes ownership of the returned record and deletes it in clearComponents(). The
    // last argument asks for the trolleys to be read as well.
    part->components.append(
        CConvertComposite::readComponent(context, techData, part->tagNumber, true));
    part->componentCount = part->components.size();
}

// ---------------------------------------------------------- node numbering

int CConvertCompositeTP::getSchemeNode(int node, int base) const
{
    // Zero and negative numbers mean that nothing is connected, and they all become 0.
    if (node <= 0)
        return 0;
    // The limit keeps the lookup inside the array even when the substation states more nodes than
    // it can hold.
    const int ownCount = sde ? qMin(sde->nodeCount, int(CConvertSDE::maxNodes)) : 0;
    // Low numbers stand for the substation's own outer nodes, higher ones for inner nodes moved
    // above the base. With 2 outer nodes and base 100, node 2 becomes the second entry of the
    // substation's nodes, and node 5 becomes 105.
    if (node > ownCount)
        return CConvertUtils::clampToInt(qint64(node) + base);
    return sde->nodes[node - 1];
}

// Overwrites the part's nodes with scheme numbers and returns the larger of max and the numbers
// assigned. A missing part returns max unchanged. It must run once per part, since a second pass
// would treat scheme numbers as local ones.
int CConvertCompositeTP::flatSDE(Modus_CompositeTP_SDE_struct *part, int base, int max)
{
    if (!part)
        return max;
    for (int i = 0; i < part->nodeCount; ++i) {
        part->nodes[i] = getSchemeNode(part->nodes[i], base);
        max = qMax(max, part->nodes[i]);
    }
    return max;
}

int CConvertCompositeTP::flatNodes(int maxNode)
{
    // The base stays fixed while the maximum grows. Parts that share a local number thus get the
    // same scheme number and remain connected; a base that moved from part to part would separate
    // them.
    const int base = maxNode;
    int result = maxNode;
    if (sectionSwitch) {
        result = flatSDE(sectionSwitch->device, base, result);
        result = flatSDE(sectionSwitch->deadJointDevice, base, result);
    }
    for (Modus_CompositeTP_Bay_struct *bay : qAsConst(bays)) {
        result = flatSDE(bay->device, base, result);
        result = flatSDE(bay->deadJointDevice, base, result);
    }
    for (Modus_CompositeTP_BusBar_struct *busBar : qAsConst(busBars)) {
        result = flatSDE(busBar->bus, base, result);
        result = flatSDE(busBar->arrowConnector, base, result);
        result = flatSDE(busBar->arrow, base, result);
    }
    return result;
}

// Expects that flatNodes() has already run, because the devices' outer nodes are taken as scheme
// numbers. The maximum is passed from one device to the next, so the new nodes of two devices do
// not collide.
int CConvertCompositeTP::addNodes(int maxNode)
{
    int result = maxNode;
    if (sectionSwitch && sectionSwitch->device)
        result = addNodesForOneComposite(result, sectionSwitch->device);
    for (Modus_CompositeTP_Bay_struct *bay : qAsConst(bays)) {
        if (bay->device)
            result = addNodesForOneComposite(result, bay->device);
    }
    return result;
}

int CConvertCompositeTP::addNodesForOneComposite(int maxNode, Modus_CompositeTP_SDE_struct *part)
{
    // Types that are not wired in a bay keep the maximum as it was, and their components get no
    // nodes.
    if (!part || !CModusTypes::isWiredInBay(part->typeIndex))
        return maxNode;
    // The first two nodes of the part are the outer ends of the wiring. One that is not given is
    // passed as 0.
    const int e1 = part->nodeCount >= 1 ? part->nodes[0] : 0;
    const int e2 = part->nodeCount >= 2 ? part->nodes[1] : 0;
    setNumberOfCompositeIndex(CConvertComposite::numberOfPositions(part->typeIndex), part);
    // The wiring keeps a reference to the components and a pointer to the table, so neither may
    // change before it has finished. That is also why the table is built on the line before.
    CCompositeWiring wiring(part->components, part->indexTable, part->numberOfIndexes, maxNode);
    // Inside a bay only two outer nodes are passed on; the third and fourth are given as absent.
    wiring.wire(part->typeIndex, {e1, e2, 0, 0});
    return wiring.result();
}

void CConvertCompositeTP::setNumberOfCompositeIndex(int n, Modus_CompositeTP_SDE_struct *part)
{
    // The returned number of positions is stored and not n, because the table holds 15 at most and
    // may therefore keep fewer than asked for.
    part->numberOfIndexes
        = CCompositeWiring::buildIndexTable(part->components, part->indexTable, n);
}

// ----------------------------------------------------------------- writing

void CConvertCompositeTP::serializePropertyView(CXmlElement propertyView)
{
    // The output is chosen by the element name of the type and not by the type index. Without a
    // type the name is empty, and just the orientation and section colours can be written.
    const QString elementName = type ? type->elementName : QString();
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    if (elementName == QLatin1String("compositeTP_74")) {
        // The values go out as stored, that is doubled: an input distance of "4" is written as
        // "8".
        propertyView.setAttribute(QStringLiteral("distanceBuses"), QString::number(distanceBuses));
        propertyView.setAttribute(QStringLiteral("lengthBuses"), QString::number(lengthBuses));
        propertyView.setAttribute(QStringLiteral("drawDispNo"), drawDispNo ? one : zero);
        propertyView.setAttribute(QStringLiteral("drawBusDispNo"), drawBusDispNo ? one : zero);
    } else if (elementName == QLatin1String("compositeTP_80")) {
        propertyView.setAttribute(QStringLiteral("heightTP"), QString::number(heightTP));
        propertyView.setAttribute(QStringLiteral("widthTP"), QString::number(widthTP));
        propertyView.setAttribute(QStringLiteral("pathBus"), QString::number(pathBus));
        propertyView.setAttribute(QStringLiteral("drawDispNo"), drawDispNo ? one : zero);
    }
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("orient"), orient);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("colorSect_1"), colorSect_1);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("colorSect_2"), colorSect_2);
}

void CConvertCompositeTP::serializeBusBarSizeCoor(
    CXmlElement object, Modus_CompositeTP_SDE_struct *part)
{
    part->geometry.serializeSizeCoor(object);
}

void CConvertCompositeTP::serializeBayObject(CXmlElement object, Modus_CompositeTP_SDE_struct *part)
{
    // Every part is written inside the substation's own element.
    if (context && sde)
        context->audit->markMerged(part->auditEntry, sde->id);
    // The original tag text is used, so a part without a tag gets an empty id and not -1.
    object.setAttribute(QStringLiteral("id"), part->sTag);
    // Both library attributes depend on finding an element. Without a context, a library or a
    // match they are left out, and the object is written all the same.
    CSchLibrary *library = context ? context->library : nullptr;
    CSchLibraryElement *element = nullptr;
    if (library) {
        element = part->objectClass == QLatin1String("busExt")
            ? library->getElementByName(QStringLiteral("busExt"))
            : library->getElementByModusIndex(part->typeIndex);
    }
    if (element) {
        object.setAttribute(QStringLiteral("lib-element"), element->name);
        object.setAttribute(QStringLiteral("lib-item-class"), element->getObjectClass());
    }
    // The input text only decides whether there is anything to write; the value comes from the
    // array, which holds the renumbered nodes. A part without node text gets no attribute.
    if (!part->nodesText.isEmpty())
        object.setAttribute(QStringLiteral("nodes"), getStringNodesFromArray(part));
}

QString CConvertCompositeTP::getStringNodesFromArray(const Modus_CompositeTP_SDE_struct *part) const
{
    QString text;
    // The limit guards the array against a count larger than its size.
    const int count = qMin(part->nodeCount, int(Modus_CompositeTP_SDE_struct::maxNodes));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::number(part->nodes[i]);
    }
    return text;
}

void CConvertCompositeTP::serializeBayObjectTech(
    CXmlElement propertyTech, Modus_CompositeTP_SDE_struct *part)
{
    // Empty fields are left out, so a part without a "Tech" element gives few attributes or none.
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("closed"), part->closed);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("RTID"), part->RTID);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("voltage"), part->voltage);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("className"), part->className);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("keyLink"), part->keyLink);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("DispName"), part->DispName);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("fDispNum"), part->fDispNum);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("aliasName"), part->aliasName);
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("wiklType"), part->wiklType);
    if (part->typeIndex == CModusTypes::ObjectLink) {
        CConvertUtils::setIfNotEmpty(
            propertyTech, QStringLiteral("loadSourceType"), part->loadSourceType);
        CConvertUtils::setIfNotEmpty(
            propertyTech, QStringLiteral("substationClassName"), part->substationClassName);
    }
}

void CConvertCompositeTP::serializeObjectView(
    CXmlElement propertyView, Modus_CompositeTP_SDE_struct *part)
{
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("origin"), part->geometry.originText);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("color"), part->color);
    // The output separates the coordinates of a point by a blank and the points by a comma, the
    // reverse of the input, so the text is exchanged before it is written.
    if (!part->geometry.pointsText.isEmpty()) {
        part->geometry.pointsText = exchangeBlanksAndCommas(part->geometry.pointsText);
        propertyView.setAttribute(QStringLiteral("points"), part->geometry.pointsText);
    }
    if (part->rotation != 0)
        propertyView.setAttribute(
            QStringLiteral("rotation"), CConvertUtils::decimal(part->rotation));
    // Written even when it is 0, unlike in the view of a composite, which leaves out a zero scale.
    propertyView.setAttribute(QStringLiteral("scale"), CConvertUtils::decimal(part->scale));
    if (part->xMirror == 1)
        propertyView.setAttribute(QStringLiteral("mirror"), QStringLiteral("1"));
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("distance"), part->distance);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("detail-level"), part->detLev);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("Layer"), part->Layer);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("layerBg"), part->layerBg);
    CConvertUtils::setIfNotEmpty(
        propertyView, QStringLiteral("connectorsPos"), part->connectorsPos);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("trolleys"), part->trolleys);
    CConvertUtils::setIfNotEmpty(
        propertyView, QStringLiteral("busBarSectionKind"), part->busBarSectionKind);
    // These attributes describe just the first line style. Their names carry a suffix because the
    // view already has a "color" of its own.
    if (const Modus_CompositeTP_LineStyle_struct *lineStyle = part->lineStyle) {
        CConvertUtils::setIfNotEmpty(
            propertyView, QStringLiteral("colorLineStyle"), lineStyle->color);
        CConvertUtils::setIfNotEmpty(
            propertyView, QStringLiteral("typeLineStyle"), lineStyle->type);
        CConvertUtils::setIfNotEmpty(
            propertyView, QStringLiteral("widthLineStyle"), lineStyle->width);
        CConvertUtils::setIfNotEmpty(
            propertyView, QStringLiteral("styleLineStyle"), lineStyle->style);
        CConvertUtils::setIfNotEmpty(
            propertyView, QStringLiteral("nameLineStyle"), lineStyle->name);
        CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("fRadius"), lineStyle->fRadius);
    }
}

void CConvertCompositeTP::serializeBayCompositePropertyView(
    CXmlElement propertyView, Modus_CompositeTP_SDE_struct *part)
{
    // The origin of a composite is written even when empty, while an ordinary part leaves it out.
    // There are no points and no line style here, since a composite is drawn as one symbol.
    propertyView.setAttribute(QStringLiteral("origin"), part->geometry.originText);
    if (part->rotation != 0)
        propertyView.setAttribute(
            QStringLiteral("rotation"), CConvertUtils::decimal(part->rotation));
    if (part->scale != 0)
        propertyView.setAttribute(QStringLiteral("scale"), CConvertUtils::decimal(part->scale));
    if (part->xMirror == 1)
        propertyView.setAttribute(QStringLiteral("mirror"), QStringLiteral("1"));
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("distance"), part->distance);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("detail-level"), part->detLev);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("Layer"), part->Layer);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("layerBg"), part->layerBg);
    CConvertUtils::setIfNotEmpty(
        propertyView, QStringLiteral("connectorsPos"), part->connectorsPos);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("color"), part->color);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("trolleys"), part->trolleys);
}

void CConvertCompositeTP::serializeBayComposite(
    CXmlDocument &doc, CXmlElement object, Modus_CompositeTP_SDE_struct *part)
{
    // The view is placed before the components, so the "Composite" elements follow it in the order
    // in which they were read.
    CXmlElement propertyView = doc.createElement(QStringLiteral("Property_View"));
    serializeBayCompositePropertyView(propertyView, part);
    object.appendChild(propertyView);
    for (const Modus_Composite_struct *component : qAsConst(part->components))
        CConvertComposite::serializeComponent(context, doc, object, component);
}

void CConvertCompositeTP::serializeLineStyle(
    CXmlDocument &doc, CXmlElement object, Modus_CompositeTP_SDE_struct *part)
{
    for (const Modus_CompositeTP_LineStyle_struct *record : qAsConst(part->lineStyles)) {
        CXmlElement element = doc.createElement(QStringLiteral("LineStyle"));
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("color"), record->color);
        // The type of the style is written under the name "state" here, whereas the part's view
        // calls it "typeLineStyle".
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("state"), record->type);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("width"), record->width);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("style"), record->style);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("name"), record->name);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("fRadius"), record->fRadius);
        object.appendChild(element);
    }
}

void CConvertCompositeTP::serializeTransformer(CXmlDocument &doc, CXmlElement &object,
    CXmlElement &propertyView, Modus_CompositeTP_Transformer_struct *transformer)
{
    if (!transformer)
        return;
    // Only 1 to 4 windings are accepted. For any other count the method returns at once, so the
    // view attributes further down are missing as well as the windings.
    const int count = transformer->windingCount.toInt();
    if (count < 1 || count > 4)
        return;
    for (int i = 0; i < count; ++i) {
        const Modus_CompositeTP_Winding_struct &winding = transformer->windings[i];
        CXmlElement element = doc.createElement(QStringLiteral("TransformerWinding"));
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("aliasName"), winding.aliasName);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("className"), winding.className);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("RTID"), winding.RTID);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("voltage"), winding.voltage);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("windingType"), winding.windingType);
        object.appendChild(element);
    }
    propertyView.setAttribute(QStringLiteral("widthBorder"), QStringLiteral("2"));
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("chassis"), transformer->chassis);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("xMirror"), transformer->xMirror);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("mode"), transformer->mode);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("size"), transformer->size);
    CConvertUtils::setIfNotEmpty(
        propertyView, QStringLiteral("obmotkaColor"), transformer->obmotkaColor);
    CConvertUtils::setIfNotEmpty(
        propertyView, QStringLiteral("fArrowType"), transformer->fArrowType);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("curObm"), transformer->curObm);
    // The value -1 stands for no tap changer, so only a positive winding number is written.
    if (transformer->tapChangerWinding > 0) {
        propertyView.setAttribute(
            QStringLiteral("arrowObmotka"), QString::number(transformer->tapChangerWinding));
    }
}

CXmlElement CConvertCompositeTP::newPartObject(
    CXmlDocument &doc, Modus_CompositeTP_SDE_struct *part)
{
    CXmlElement object = doc.createElement(QStringLiteral("Object"));
    // Places the frame attributes first, then the id, library and node attributes. Callers add the
    // child elements and append the object to its parent themselves.
    serializeBusBarSizeCoor(object, part);
    serializeBayObject(object, part);
    return object;
}

CXmlElement CConvertCompositeTP::newPropertyTech(
    CXmlDocument &doc, Modus_CompositeTP_SDE_struct *part)
{
    CXmlElement propertyTech = doc.createElement(QStringLiteral("Property_Tech"));
    // A null part still gives an element, only an empty one. serializeBusBarPiece() relies on this
    // for missing pieces, and newPropertyView() behaves the same way.
    if (part)
        serializeBayObjectTech(propertyTech, part);
    return propertyTech;
}

CXmlElement CConvertCompositeTP::newPropertyView(
    CXmlDocument &doc, Modus_CompositeTP_SDE_struct *part)
{
    CXmlElement propertyView = doc.createElement(QStringLiteral("Property_View"));
    if (part)
        serializeObjectView(propertyView, part);
    return propertyView;
}

void CConvertCompositeTP::appendPodpis(
    CXmlDocument &doc, CXmlElement object, Modus_CompositeTP_SDE_struct *part)
{
    // Only composites and buses are read with a caption, so for the other parts nothing is added.
    if (!part->paramText)
        return;
    CXmlElement podpis = doc.createElement(QStringLiteral("Property_Podpis"));
    part->paramText->serialize(podpis);
    object.appendChild(podpis);
}

void CConvertCompositeTP::serializeElements(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeCompositeTP(doc, objectElement);
}

// Fixes the order in the output: section switch, bays, then bus bars, each group in the order of
// the input. The counter numbers the bus bars from 1.
void CConvertCompositeTP::serializeCompositeTP(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeSectionSwitch(doc, objectElement);
    for (Modus_CompositeTP_Bay_struct *bay : qAsConst(bays))
        serializeBay(doc, objectElement, bay);
    int number = 0;
    for (Modus_CompositeTP_BusBar_struct *busBar : qAsConst(busBars))
        serializeBusBar(doc, objectElement, busBar, ++number);
}

void CConvertCompositeTP::serializeSectionSwitch(CXmlDocument &doc, CXmlElement objectElement)
{
    if (!sectionSwitch)
        return;
    CXmlElement element = doc.createElement(QStringLiteral("SectionSwitch"));
    element.setAttribute(QStringLiteral("placeTP"), QStringLiteral("SectionSwitch"));
    // Slot and display number are written even when empty, and the element itself appears even
    // when the switch has no device.
    element.setAttribute(QStringLiteral("baySlot"), sectionSwitch->slot);
    element.setAttribute(QStringLiteral("fBayDispNum"), sectionSwitch->fDispNum);
    if (Modus_CompositeTP_SDE_struct *device = sectionSwitch->device) {
        CXmlElement object = newPartObject(doc, device);
        serializeBayComposite(doc, object, device);
        // Here the technical data comes before the caption and the KA styles; in a bay it comes
        // after them.
        object.appendChild(newPropertyTech(doc, device));
        appendPodpis(doc, object, device);
        if (device->kaStyles)
            device->kaStyles->serialize(doc, object);
        element.appendChild(object);
    }
    objectElement.appendChild(element);
}

void CConvertCompositeTP::serializeBay(
    CXmlDocument &doc, CXmlElement objectElement, Modus_CompositeTP_Bay_struct *bay)
{
    CXmlElement element = doc.createElement(QStringLiteral("Bay"));
    element.setAttribute(QStringLiteral("placeTP"), QStringLiteral("bay"));
    element.setAttribute(QStringLiteral("baySlot"), bay->slot);
    element.setAttribute(QStringLiteral("fBayDispNum"), bay->fDispNum);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("busBarNo"), bay->busBarNo);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("deadJoint"), bay->deadJoint);
    // Three cases are told apart. With 0 the device and its companions are written, with 1 the
    // dead joint. A dead joint with another number, such as 2, was read but is not written, so the
    // audit records it as lost. The "Bay" element with its attributes is written in each case.
    if (bay->deadJointValue == 0 && bay->device)
        serializeBayDevices(doc, element, bay);
    else if (bay->deadJointValue == 1 && bay->deadJointDevice)
        serializeDeadJoint(doc, element, bay);
    else if (bay->deadJointDevice && context)
        context->audit->markLost(bay->deadJointDevice->auditEntry, QStringLiteral("dead-joint-bay"),
            QCoreApplication::translate("CConversionAudit",
                "Bay %1 of substation %2 has the dead joint \"%3\", which writes none of its parts")
                .arg(bay->fDispNum, sde ? sde->id : QString(), bay->deadJoint));
    objectElement.appendChild(element);
}

void CConvertCompositeTP::serializeBayDevices(
    CXmlDocument &doc, CXmlElement bayElement, Modus_CompositeTP_Bay_struct *bay)
{
    Modus_CompositeTP_SDE_struct *device = bay->device;
    CXmlElement object = newPartObject(doc, device);
    serializeBayComposite(doc, object, device);
    appendPodpis(doc, object, device);
    if (device->kaStyles)
        device->kaStyles->serialize(doc, object);
    object.appendChild(newPropertyTech(doc, device));
    bayElement.appendChild(object);

    // The transformer, link and connect pieces are written only along with a device, each
    // independently of the others.
    if (bay->transformerDevice && bay->transformer) {
        CXmlElement transformer = newPartObject(doc, bay->transformerDevice);
        CXmlElement propertyView = newPropertyView(doc, bay->transformerDevice);
        // Adds the windings to the object and further attributes to the view. It runs before the
        // two properties are appended, so the windings stand first among the children.
        serializeTransformer(doc, transformer, propertyView, bay->transformer);
        transformer.appendChild(newPropertyTech(doc, bay->transformerDevice));
        transformer.appendChild(propertyView);
        bayElement.appendChild(transformer);
    }
    if (bay->linkDevice) {
        CXmlElement link = newPartObject(doc, bay->linkDevice);
        link.appendChild(newPropertyView(doc, bay->linkDevice));
        link.appendChild(newPropertyTech(doc, bay->linkDevice));
        bayElement.appendChild(link);
    }
    if (bay->connectDevice) {
        CXmlElement connect = newPartObject(doc, bay->connectDevice);
        CXmlElement propertyTech = newPropertyTech(doc, bay->connectDevice);
        // The device type exists only for connect pieces, so it is added here and not in
        // serializeBayObjectTech(). It is written even when empty.
        propertyTech.setAttribute(QStringLiteral("deviceType"), bay->connectDevice->deviceType);
        connect.appendChild(propertyTech);
        connect.appendChild(newPropertyView(doc, bay->connectDevice));
        bayElement.appendChild(connect);
    }
}

void CConvertCompositeTP::serializeDeadJoint(
    CXmlDocument &doc, CXmlElement bayElement, Modus_CompositeTP_Bay_struct *bay)
{
    CXmlElement deadJoint = newPartObject(doc, bay->deadJointDevice);
    deadJoint.appendChild(newPropertyView(doc, bay->deadJointDevice));
    deadJoint.appendChild(newPropertyTech(doc, bay->deadJointDevice));
    bayElement.appendChild(deadJoint);
    // The ground knife accompanies a dead joint and is written only in this branch.
    if (bay->groundKnife) {
        CXmlElement groundKnife = newPartObject(doc, bay->groundKnife);
        groundKnife.appendChild(newPropertyTech(doc, bay->groundKnife));
        groundKnife.appendChild(newPropertyView(doc, bay->groundKnife));
        bayElement.appendChild(groundKnife);
    }
}

void CConvertCompositeTP::serializeBusBar(CXmlDocument &doc, CXmlElement objectElement,
    Modus_CompositeTP_BusBar_struct *busBar, int number)
{
    CXmlElement element = doc.createElement(QStringLiteral("BusBar"));
    // The bus bar carries the number it got while reading, and its pieces carry the running number
    // from the caller. Both start at 1 and follow the same order.
    element.setAttribute(QStringLiteral("busBarNo"), QString::number(busBar->number));
    serializeBusBarPiece(doc, element, busBar->bus, number, true);
    serializeBusBarPiece(doc, element, busBar->arrowConnector, number, false);
    serializeBusBarPiece(doc, element, busBar->arrow, number, false);
    objectElement.appendChild(element);
}

void CConvertCompositeTP::serializeBusBarPiece(CXmlDocument &doc, CXmlElement busBarElement,
    Modus_CompositeTP_SDE_struct *part, int number, bool isBus)
{
    // The object is created even for a missing piece, with empty properties. A bus bar thus has
    // three objects in a fixed order, bus, arrow connector and arrow, which can be told apart by
    // position.
    CXmlElement object = doc.createElement(QStringLiteral("Object"));
    object.setAttribute(QStringLiteral("placeTP"), QStringLiteral("busBar"));
    object.setAttribute(QStringLiteral("busBarNum"), QString::number(number));
    if (part) {
        serializeBusBarSizeCoor(object, part);
        // Only the bus writes its full list of line styles; the arrow pieces show their first
        // style through the view.
        if (isBus)
            serializeLineStyle(doc, object, part);
        serializeBayObject(object, part);
    }
    object.appendChild(newPropertyView(doc, part));
    object.appendChild(newPropertyTech(doc, part));
    if (part && isBus)
        appendPodpis(doc, object, part);
    busBarElement.appendChild(object);
}
