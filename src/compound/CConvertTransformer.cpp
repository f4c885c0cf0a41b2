/*
 * Reads a transformer's windings, colours and size, works out the frame its symbol takes on the
 * page, and writes the windings and view attributes back out. The frame depends on the kind of
 * transformer, winding count, mode, chassis and size, and on the origin, rotation and scale held
 * by the scheme object, so it is calculated after these are read. The calculation stores its
 * result in that object and in one case also turns it. Base sizes are multiplied by 0.125 to
 * become frame units.
 */
#include "CConvertTransformer.h"
#include "CModusTypes.h"

#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CConvertUtils.h"

#include <limits>

namespace {

// Only these four exact values count as a quarter turn, where width and height change places. A
// half turn leaves them as they are.
bool isTurnedRotation(int rotation)
{
    return rotation == 90 || rotation == -90 || rotation == 270 || rotation == -270;
}

// Scale factor of a symbol drawn at `size` against its nominal size.
double sizeFactor(int size, int nominal)
{
    // The division is done in double: size 12 against 24 gives 0.5, where integers would give 0. A
    // size of 0 gives factor 0 and so an empty frame.
    return size == nominal ? 1.0 : size / double(nominal);
}

// Placement numbers of one rotation class of a three-winding symbol, in
// Modus units: c1 and c2 give the scale correction, c4 and c0 move the
// frame off the centre.
struct RotationCorrection
{
    // correctionFor() turns c1 into the vertical correction and c2 into the horizontal one, while
    // c4 is taken from half the height and c0 from half the width.
    int c1;
    int c2;
    int c4;
    int c0;
};

// Frame shift and scale correction given directly (half turn).
struct DirectCorrection
{
    // dx and dy are subtracted from the origin; sx and sy matter only for an object with a
    // non-zero scale.
    double dx;
    double dy;
    double sx;
    double sy;
};

// One drawing variant of a three-winding transformer.
struct ThreeWindingVariant
{
    // Size before any rotation, scale or size factor; setFrameSize() does the swap for a quarter
    // turn.
    int baseWidth;
    int baseHeight;
    RotationCorrection straight; // rotation 0
    RotationCorrection turnedLeft; // rotation -90 or 270
    RotationCorrection turnedRight; // rotation 90 or -270
    DirectCorrection halfTurn; // rotation 180 or -180
};

const ThreeWindingVariant splittedVariant
    = {54, 73, {48, 27, 0, 0}, {27, 48, 21, -21}, {27, 25, 21, 2}, {3.375, 1.6875, 3.375, 3.125}};
const ThreeWindingVariant chassis0Variant
    = {82, 66, {48, 41, -12, 4}, {41, 48, 7, -7}, {41, 18, -8, 23}, {5.125, 0.375, 5.125, 2.25}};
const ThreeWindingVariant chassis1Variant
    = {74, 74, {48, 33, -12, 4}, {41, 48, 7, -15}, {33, 26, 15, 7}, {5.625, 1.875, 5.125, 3.25}};
const ThreeWindingVariant chassis2Variant
    = {66, 74, {48, 33, 0, 0}, {33, 48, 15, -15}, {33, 26, 15, 7}, {4.125, 1.875, 4.125, 3.25}};

const ThreeWindingVariant *threeWindingVariant(int chassis, const QString &mode)
{
    // The mode matters for chassis 0 only. A chassis outside 0 to 2 has no variant, and the caller
    // then sets a frame of zero size at the origin.
    switch (chassis) {
    case 0:
        return mode == QLatin1String("@tmSplitted@") ? &splittedVariant : &chassis0Variant;
    case 1:
        return &chassis1Variant;
    case 2:
        return &chassis2Variant;
    default:
        return nullptr;
    }
}

DirectCorrection correctionFor(const ThreeWindingVariant &variant, int rotation)
{
    if (rotation == 180 || rotation == -180)
        return variant.halfTurn;
    // A rotation that is no multiple of a quarter turn keeps these zeros, so its shift is plain
    // half the base size with no scale correction.
    RotationCorrection c = {0, 0, 0, 0};
    if (rotation == 0)
        c = variant.straight;
    else if (rotation == -90 || rotation == 270)
        c = variant.turnedLeft;
    else if (rotation == 90 || rotation == -270)
        c = variant.turnedRight;
    // Split variant at rotation 0: dx is 27 * 0.125 = 3.375, dy is 36.5 * 0.125 = 4.5625, sx is 27
    // * 0.125 = 3.375 and sy is 48 * 0.125 = 6.
    return {(variant.baseWidth / 2.0 - c.c0) * 0.125, (variant.baseHeight / 2.0 - c.c4) * 0.125,
        c.c2 * 0.125, c.c1 * 0.125};
}

} // namespace

CConvertTransformer::CConvertTransformer(
    CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : type(type), sde(sde), context(context)
{ }

CConvertTransformer::~CConvertTransformer()
{
    clear();
}

// Resets nothing either: values from an earlier reading stay until fillTransformer() replaces
// them.
void CConvertTransformer::clear() { }

int CConvertTransformer::typeIndex() const
{
    // The type's index wins over the object's own; with neither, the result is 0.
    if (type)
        return type->typeIndex;
    return sde ? sde->typeIndex : 0;
}

// ---------------------------------------------------------------- reading

void CConvertTransformer::fillAllAttributes(CXmlElement element)
{
    if (!sde)
        return;
    // The object's own attributes come first because fillTransformer() ends by calculating the
    // frame from its origin, rotation and scale.
    sde->fillAttributes(element);
    fillTransformer(element);
    sde->fillTech(element);
    sde->fillParamText(element);
}

void CConvertTransformer::fillTransformer(CXmlElement element)
{
    obmotkaColor
        = CConvertContext::translate(context, element.attribute(QStringLiteral("obmotkaColor")));

    chassis = element.attribute(QStringLiteral("chassis"));
    // The default is stored as text, so it is also written out later, not just used in the
    // calculation.
    if (chassis.isEmpty())
        chassis = QStringLiteral("0");
    chassisValue = chassis.toInt();

    xMirror = element.attribute(QStringLiteral("xMirror"));
    if (xMirror.isEmpty() && type)
        xMirror = type->xMirror;
    xMirrorValue = xMirror.toInt();

    // The order matters: the default size depends on the mode read with the windings, and the
    // frame needs the winding count, mode and size together.
    fillLineWidth(element);
    fillWindings(element);
    fillWindingColours(element);
    fillSize(element);
    calcFrame();
}

void CConvertTransformer::fillLineWidth(const CXmlElement &element)
{
    if (!sde)
        return;
    const QString width = element.attribute(QStringLiteral("width"));
    if (!width.isEmpty()) {
        const int value = width.toInt();
        // A width that is given but lies outside 1 to 1000, or is no number, becomes 1: "0" and
        // "1001" both do. The defaults by kind apply only when the attribute is absent.
        sde->lineWidth = value >= 1 && value <= 1000 ? value : 1;
    } else {
        sde->lineWidth = typeIndex() == CModusTypes::TransformerC ? 1 : 2;
    }
}

void CConvertTransformer::fillWindings(const CXmlElement &element)
{
    int count = 0;
    // Set before reading because readWindings() writes it only when it finds a tap changer.
    tapChangerWinding = -1;
    const CXmlElement tech = element.firstChildElement(QStringLiteral("Tech"));
    // Without a "Tech" element the count is 0, and the mode, arrow type and curObm keep their
    // earlier values.
    if (!tech.isNull()) {
        fArrowType = tech.attribute(QStringLiteral("fArrowType"));
        curObm = tech.attribute(QStringLiteral("curObm"));
        mode = tech.attribute(QStringLiteral("mode"));
        // The whole text has to match one of these two forms; a mode that merely contains one of
        // them is not automatic.
        autoMode = mode == QLatin1String("@tmAuto@tmAutoN@")
            || mode == QLatin1String("@tmArrow@tmAuto@tmAutoN@");
        count = readWindings(context, tech, windings, &tapChangerWinding);
    }
    windingCount = count;
    windingCountText = QString::asprintf("%d", windingCount);
}

int CConvertTransformer::readWindings(CConvertContext *context, const CXmlElement &tech,
    Modus_Transformer_Winding_struct *windings, int *tapChangerWinding)
{
    // Serves both as the next free index and, once raised, as the one-based number of the winding
    // just stored. A tap changer on the second winding is thus reported as 2, and with several the
    // last one wins.
    int count = 0;
    for (CXmlElement winding = tech.firstChildElement(QStringLiteral("TransformerWinding"));
         !winding.isNull();
         winding = winding.nextSiblingElement(QStringLiteral("TransformerWinding"))) {
        // Windings past the limit are not stored, but the loop goes on so that their tap changers
        // are still seen. The caller's array must have room for maxWindings entries.
        if (count < maxWindings) {
            Modus_Transformer_Winding_struct &entry = windings[count];
            entry.aliasName = winding.attribute(QStringLiteral("aliasName"));
            entry.className = winding.attribute(QStringLiteral("className"));
            entry.RTID = winding.attribute(QStringLiteral("RTID"));
            entry.windingType = CConvertContext::translate(
                context, winding.attribute(QStringLiteral("windingType")));
            entry.voltage
                = CConvertContext::translate(context, winding.attribute(QStringLiteral("voltage")));
            ++count;
        }
        // A tap changer on a winding beyond the last one stored points at the
        // last stored winding.
        if (!winding.firstChildElement(QStringLiteral("TapChanger")).isNull())
            *tapChangerWinding = count;
    }
    return count;
}

void CConvertTransformer::fillWindingColours(const CXmlElement &element)
{
    const CXmlElement style = element.firstChildElement(QStringLiteral("StyleTrans"));
    if (style.isNull())
        return;
    for (CXmlElement obmotka = style.firstChildElement(QStringLiteral("Obmotka"));
         !obmotka.isNull(); obmotka = obmotka.nextSiblingElement(QStringLiteral("Obmotka"))) {
        const QString idText = obmotka.attribute(QStringLiteral("id"));
        // An empty id would convert to 0 and recolour the first winding.
        if (idText.isEmpty())
            continue;
        const int id = idText.toInt();
        // The id is a zero-based index, unlike the tap changer's number. One beyond the windings
        // read is accepted up to the array's end, but its colour is not written, as the writing
        // stops at windingCount.
        if (id < 0 || id >= maxWindings)
            continue;
        windings[id].colorStyle
            = CConvertContext::translate(context, obmotka.attribute(QStringLiteral("color")));
    }
}

void CConvertTransformer::fillSize(const CXmlElement &element)
{
    size = element.attribute(QStringLiteral("size"));
    // The element's size comes first, then the type's, then a default by kind. The defaults 18, 24
    // and 9 equal the nominal sizes in the frame calculations and give factor 1 there; 16 gives
    // two thirds.
    if (size.isEmpty() && type)
        size = type->size;
    if (size.isEmpty()) {
        switch (typeIndex()) {
        case CModusTypes::TransformerA:
            size = QStringLiteral("18");
            break;
        case CModusTypes::TransformerB:
            size = mode == QLatin1String("@tmSN@") || mode == QLatin1String("@tmArrow@tmSN@")
                ? QStringLiteral("16")
                : QStringLiteral("24");
            break;
        case CModusTypes::TransformerC:
            size = QStringLiteral("9");
            break;
        default:
            break;
        }
    }
    sizeValue = size.toInt();
}

void CConvertTransformer::calcFrame()
{
    switch (typeIndex()) {
    case CModusTypes::TransformerA:
        calcSizeCorr_6();
        break;
    case CModusTypes::TransformerC:
        calcSizeCorr_55();
        break;
    case CModusTypes::TransformerB:
        // One and three windings have frames of their own; other counts, 0 included, take the
        // two-winding frame.
        if (windingCount == 1)
            calcSizeCorr_1();
        else if (windingCount == 3 && autoMode)
            calcSizeCorr47_3_obmotki_auto();
        else if (windingCount == 3)
            calcSizeCorr47_3_obmotki();
        else
            calcSizeCorr_2();
        break;
    default:
        // Other kinds leave before the page size is updated, and their frame stays as the object's
        // attributes set it.
        return;
    }
    // The page being read is as large as its objects, transformers included.
    if (sde)
        sde->geometry.setMaxWidthHeight();
}

// ---------------------------------------------------------------- frames

float CConvertTransformer::sizeFromScale(float value) const
{
    // Without the helper the value is returned unscaled, so a frame can still be calculated.
    if (!context || !context->utils)
        return value;
    return context->utils->getSizeFromScale(value, sde ? sde->scale : 0);
}

bool CConvertTransformer::isTurned() const
{
    return sde && isTurnedRotation(sde->rotation);
}

// Sets the frame size and the object box: the symbol is P wide and Q high
// before rotation, and the box is turned with the object.
void CConvertTransformer::setFrameSize(double symbolWidth, double symbolHeight)
{
    // The caller must have checked sde and settled its rotation. A symbol of 10.25 by 4.75 turned
    // by 90 gets width 4.75 and height 10.25.
    const float p = float(symbolWidth);
    const float q = float(symbolHeight);
    const bool turned = isTurned();
    sde->geometry.width = turned ? q : p;
    sde->geometry.height = turned ? p : q;
    sde->boxWidth = sde->geometry.width;
    sde->boxHeight = sde->geometry.height;
}

// Sets the frame centred on the origin; `yShift` is subtracted from y when
// the object is not turned.
void CConvertTransformer::setCentredFrame(double symbolWidth, double symbolHeight, double yShift)
{
    if (!sde)
        return;
    // The size has to be set first, since x and y are measured back from the origin by half of it.
    // With origin 100 and height 4.75, y becomes 97.625.
    setFrameSize(symbolWidth, symbolHeight);
    CConvertSizeCoor &geometry = sde->geometry;
    geometry.x = float(double(geometry.originX) - double(geometry.width) * 0.5);
    double y = double(geometry.originY) - double(geometry.height) * 0.5;
    if (!isTurned())
        y -= yShift;
    geometry.y = float(y);
}

void CConvertTransformer::calcSizeCorr_2()
{
    // With no scaling, size 24 gives 10.25 by 4.75, and size 12 gives half of each.
    const double k = sizeFactor(sizeValue, 24);
    setCentredFrame(sizeFromScale(82.0f) * k * 0.125, sizeFromScale(38.0f) * k * 0.125, 0.0);
}

void CConvertTransformer::calcSizeCorr_6()
{
    // With no scaling, size 18 gives factor 1 and a frame of 6 by 5.25.
    const double k = sizeFactor(sizeValue, 18);
    setCentredFrame(sizeFromScale(48.0f) * k * 0.125, sizeFromScale(42.0f) * k * 0.125, 0.0);
}

void CConvertTransformer::calcSizeCorr_55()
{
    if (!sde)
        return;
    const double k = sizeFactor(sizeValue, 9);
    float baseWidth = 20.0f;
    float baseHeight = 33.0f;
    // The two-winding case changes the object's rotation itself, so it must come before the frame
    // is set, and calling this again would turn the object further. Rotation 0 becomes -90, and
    // unscaled 33 by 20 ends as width 2.5 and height 4.125. The limit test keeps the subtraction
    // from overflowing. Counts not listed use 20 by 33.
    switch (windingCount) {
    case 2:
        baseWidth = 33.0f;
        baseHeight = 20.0f;
        // The two-winding symbol is drawn across the object's direction.
        if (sde->rotation > std::numeric_limits<int>::min() + 90)
            sde->rotation -= 90;
        break;
    case 3:
        baseWidth = 31.0f;
        baseHeight = 35.0f;
        break;
    case 4:
        baseWidth = 48.0f;
        baseHeight = 42.0f;
        break;
    default:
        break;
    }
    setCentredFrame(
        sizeFromScale(baseWidth) * k * 0.125, sizeFromScale(baseHeight) * k * 0.125, 0.0);
}

void CConvertTransformer::calcSizeCorr_1()
{
    // The size enters the dimensions directly here, so no size factor is applied. For size 16, a
    // is 16 * 1.35 + 8 = 29.6 and b is about 11.31 * 2.6 + 24 = 53.4.
    const double s = sizeValue;
    float a;
    float b;
    const float c = float(s / 1.4142135624);
    if (sizeValue <= 9) {
        a = float(s * 1.5 + 8.0);
        b = float(c * 2.2 + 24.0);
    } else if (sizeValue <= 19) {
        a = float(s * 1.35 + 8.0);
        b = float(c * 2.6 + 24.0);
    } else {
        a = float(s * 1.2 + 8.0);
        b = float(c * 3.3 + 24.0);
    }
    // b is the width and a the height, so they go in reversed order. Unscaled, size 16 gives about
    // 6.68 by 3.7.
    setCentredFrame(sizeFromScale(b) * 0.125, sizeFromScale(a) * 0.125, 0.5);
}

void CConvertTransformer::calcSizeCorr47_3_obmotki_auto()
{
    const double k = sizeFactor(sizeValue, 24);
    float baseWidth = 49.0f;
    float baseHeight = 89.0f;
    // Chassis values share base sizes in pairs; one not listed keeps 49 by 89. Chassis 1 at size
    // 24, unscaled, gives 5.25 by 10.125.
    switch (chassisValue) {
    case 0:
    case 4:
        baseWidth = 42.0f;
        baseHeight = 89.0f;
        break;
    case 1:
    case 6:
        baseWidth = 42.0f;
        baseHeight = 81.0f;
        break;
    case 2:
    case 5:
        baseWidth = 48.0f;
        baseHeight = 81.0f;
        break;
    default:
        break;
    }
    setCentredFrame(
        sizeFromScale(baseWidth) * k * 0.125, sizeFromScale(baseHeight) * k * 0.125, 0.5);
}

void CConvertTransformer::calcSizeCorr47_3_obmotki()
{
    if (!sde)
        return;
    const double k = sizeFactor(sizeValue, 24);
    const ThreeWindingVariant *variant = threeWindingVariant(chassisValue, mode);
    const DirectCorrection shift
        = variant ? correctionFor(*variant, sde->rotation) : DirectCorrection {0, 0, 0, 0};
    const int baseWidth = variant ? variant->baseWidth : 0;
    const int baseHeight = variant ? variant->baseHeight : 0;

    CConvertSizeCoor &geometry = sde->geometry;
    // This symbol is not centred by its size: the variant's shift gives the corner directly, so
    // setCentredFrame() is not used.
    double x = double(geometry.originX) - shift.dx;
    double y = double(geometry.originY) - shift.dy;
    if (sde->scale != 0) {
        // Replaces the plain correction by the scaled one. If scaling doubles 3.375 to 6.75 and k
        // is 1, x moves back by another 3.375; where dx equals sx, the corner ends 6.75 from the
        // origin, so the same point of the symbol stays on it.
        x = x + shift.sx - sizeFromScale(float(shift.sx)) * k;
        y = y + shift.sy - sizeFromScale(float(shift.sy)) * k;
    }
    geometry.x = float(x);
    geometry.y = float(y);
    setFrameSize(
        sizeFromScale(float(baseWidth)) * k * 0.125, sizeFromScale(float(baseHeight)) * k * 0.125);
}

// ---------------------------------------------------------------- writing

void CConvertTransformer::serializeElements(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeWinding(doc, objectElement);
}

void CConvertTransformer::serializeWinding(CXmlDocument &doc, CXmlElement objectElement)
{
    // Elements are written in stored order, the order the one-based number in "arrowObmotka"
    // counts in.
    const int count = qBound(0, windingCount, int(maxWindings));
    for (int i = 0; i < count; ++i) {
        const Modus_Transformer_Winding_struct &winding = windings[i];
        CXmlElement element = doc.createElement(QStringLiteral("TransformerWinding"));
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("aliasName"), winding.aliasName);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("className"), winding.className);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("RTID"), winding.RTID);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("voltage"), winding.voltage);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("windingType"), winding.windingType);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorStyle"), winding.colorStyle);
        objectElement.appendChild(element);
    }
}

void CConvertTransformer::serializePropertyView(CXmlElement propertyView)
{
    // Border width, chassis and mirror are set whatever their value, whereas the texts below go
    // through setIfNotEmpty().
    propertyView.setAttribute(
        QStringLiteral("widthBorder"), QString::asprintf("%d", sde ? sde->lineWidth : 1));
    propertyView.setAttribute(QStringLiteral("chassis"), chassis);
    propertyView.setAttribute(QStringLiteral("xMirror"), xMirror);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("mode"), mode);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("size"), size);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("obmotkaColor"), obmotkaColor);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("fArrowType"), fArrowType);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("curObm"), curObm);
    // The value -1 means no tap changer was found, and the attribute is then left out.
    if (tapChangerWinding > 0)
        propertyView.setAttribute(
            QStringLiteral("arrowObmotka"), QString::asprintf("%d", tapChangerWinding));
}
