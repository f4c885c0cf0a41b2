/*
 * Works out the frame of one object, in Modus units, from its origin, points, scale, rotation and
 * type, and writes it in output units. fillOriginPos() and fillPointsSDE() have to run before
 * fillSizeCoor_All(), which picks a frame rule by type index; the rules rely on the parsed origin
 * and on the bounds of the points. Some rules also write back to the owning object: its box size,
 * its bus direction or its scale. Reading and writing a frame both raise the page extent kept by
 * the context. Object, type and context may each be null, and the rules then fall back to defaults
 * or leave the frame alone.
 */
#include "CConvertSizeCoor.h"
#include "CModusTypes.h"

#include "CConvertContext.h"
#include "CConvertCustomElement.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CConvertUtils.h"
#include "CModusNumber.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QCoreApplication>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Library and custom element sizes are in output units, 8 per Modus unit.
constexpr float libraryUnit = 0.125f;
constexpr float outputUnitsPerModusUnit = 8.0f;

// How far the ends of a bus may lie apart across it for the bus to count as
// straight along the other axis.
constexpr double busTolerance = 0.2;

// A Modus number; 0 for a non-number or for a value a float cannot hold.
float readFloat(QStringView text)
{
    bool ok = false;
    const float value = CModusNumber::toFloat(text, &ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

// An integer attribute, with `fallback` as its text when it is absent or
// empty; 0 when the text is not a decimal integer.
int readInt(const CXmlElement &element, const QString &name, const QString &fallback)
{
    // The view may end up pointing into the fallback text, which the caller keeps alive for the
    // length of the call.
    QStringView text = element.attributeView(name);
    if (text.isEmpty())
        text = fallback;
    bool ok = false;
    const int value = CModusNumber::toInt(text, &ok);
    return ok ? value : 0;
}

// A text frame size: a decimal comma is accepted; 4 when absent.
float readRectSize(const CXmlElement &element, const QString &name)
{
    // The default of 4 applies to an absent or empty text; a text that is present but not a number
    // gives 0. The text is copied only when it holds a comma, as "2,5", which is read as 2.5.
    const QStringView text = element.attributeView(name);
    if (text.isEmpty())
        return 4.0f;
    if (!text.contains(QLatin1Char(',')))
        return readFloat(text);
    return readFloat(text.toString().replace(QLatin1Char(','), QLatin1Char('.')));
}

// Splits `text` at its only blank; false unless it holds exactly one, which
// is when splitting at every blank would give exactly two pieces.
bool splitPair(QStringView text, QStringView *first, QStringView *second)
{
    // "10 20" gives "10" and "20", while "10  20" has two blanks and is refused. On refusal the
    // two outputs are left untouched. The pieces are views into the text, so it must outlive them.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0 || text.indexOf(QLatin1Char(' '), blank + 1) >= 0)
        return false;
    *first = text.left(blank);
    *second = text.mid(blank + 1);
    return true;
}

// The Modus bus writes its points the other way round: every blank becomes
// a comma and every comma a blank.
QString exchangeCommasAndBlanks(QString text)
{
    // For example "1,2 3,4" becomes "1 2,3 4". The text is taken by value, so the caller's string
    // does not change.
    for (QChar &c : text) {
        if (c == QLatin1Char(','))
            c = QLatin1Char(' ');
        else if (c == QLatin1Char(' '))
            c = QLatin1Char(',');
    }
    return text;
}

bool isHalfTurn(int angle)
{
    return angle == 180 || angle == -180;
}

} // namespace

CConvertSizeCoor::CConvertSizeCoor() = default;

CConvertSizeCoor::CConvertSizeCoor(CConvertContext *context, CConvertSDE *sde, CConvertType *type)
{
    setModusConverter(context);
    setModusSDE(sde);
    setModusType(type);
}

CConvertSizeCoor::~CConvertSizeCoor()
{
    clear();
}

void CConvertSizeCoor::setModusConverter(CConvertContext *context)
{
    this->context = context;
}

void CConvertSizeCoor::setModusType(CConvertType *type)
{
    this->type = type;
    // The index is copied here, so a later change of the type's own index is not seen. Without a
    // type it is -1.
    typeIndex = type ? type->typeIndex : -1;
}

void CConvertSizeCoor::setModusSDE(CConvertSDE *sde)
{
    this->sde = sde;
}

void CConvertSizeCoor::clear()
{
    deletePoints();
}

void CConvertSizeCoor::deletePoints()
{
    points.clear();
}

// ---------------------------------------------------------------- reading

void CConvertSizeCoor::fillOriginPos(CXmlElement element)
{
    originText = element.attribute(QStringLiteral("origin"));
    QStringView first;
    QStringView second;
    // The two views point into originText, so that member must not change until both numbers are
    // read. A text that is not a pair, such as an empty one, puts the origin at 0, 0.
    if (splitPair(originText, &first, &second)) {
        originX = readFloat(first);
        originY = readFloat(second);
    } else {
        originX = 0;
        originY = 0;
    }
}

void CConvertSizeCoor::fillPointsSDE(CXmlElement element)
{
    pointsText = element.attribute(QStringLiteral("points"));
    deletePoints();

    // The bounds start inverted so that an ordinary first point sets both ends. If no pair is
    // found they stay that way, and a frame made from them has a width of -2e30.
    minX = minY = 1e30;
    maxX = maxY = -1e30;

    const int size = pointsText.size();
    int start = 0;
    // The limit is inclusive so that the piece after the last comma is handled too. "1 2,3 4" has
    // 7 characters: its pieces start at 0 and 4, then start becomes 8 and the loop ends. An empty
    // text runs through once and adds nothing.
    while (start <= size) {
        int end = pointsText.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = size;
        QStringView first;
        QStringView second;
        if (splitPair(QStringView(pointsText).mid(start, end - start), &first, &second)) {
            // A piece with exactly one blank counts as a point even if a half of it is not a
            // number; that half becomes 0. Pieces of another shape are skipped.
            const double px = readFloat(first);
            const double py = readFloat(second);
            points.append(QPointF(px, py));
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
        start = end + 1;
    }
}

void CConvertSizeCoor::fillSizeCoor_All(const CXmlElement &element)
{
    // The object's reading has usually taken the origin already.
    const QStringView origin = element.attributeView(QStringLiteral("origin"));
    // Just the text is refreshed here. originX and originY keep what fillOriginPos() parsed, and
    // the rules that place by the origin use those numbers.
    if (origin != originText)
        originText = origin.toString();

    if (CModusTypes::isBoundingBox(typeIndex)) {
        fillSizeCoor134();
    } else if (CModusTypes::isPolygon(typeIndex)) {
        fillSizeCoorPolygon();
    } else if (CModusTypes::isSegment(typeIndex)) {
        fillSizeCoorSegment();
    } else if (typeIndex == CModusTypes::Bus) {
        // This changes the text alone. The points and their bounds stay as fillPointsSDE() read
        // them, and the bus rule works from the bounds.
        pointsText = exchangeCommasAndBlanks(element.attribute(QStringLiteral("points")));
        fillSizeCoorBus();
    } else if (CModusTypes::isContainer(typeIndex)) {
        fillSizeCoorContainer();
    } else if (typeIndex == CModusTypes::Text) {
        fillSizeCoorText(element);
    } else if (typeIndex == CModusTypes::Point) {
        fillSizeCoorPoint();
    } else if (CModusTypes::isFrameComposite(typeIndex)) {
        fillSizeCoorComposite();
    } else if (typeIndex == CModusTypes::BusFork) {
        fillSizeCoorRazvilka();
    } else if (typeIndex == CModusTypes::Arrester) {
        fillSizeCoorDischarger();
    } else if (typeIndex == CModusTypes::CustomElement) {
        fillSizeCoorCustomElement(element);
    } else if (typeIndex == CModusTypes::SubstationA) {
        fillSizeCoorCompositeTP_74(element);
    } else if (typeIndex == CModusTypes::SubstationB) {
        fillSizeCoorCompositeTP_80(element);
    } else {
        fillSizeObj();
    }

    // This runs after every rule, including one that returned early and left the frame as it was.
    setMaxWidthHeight();
}

// ------------------------------------------------------------ frame rules

void CConvertSizeCoor::setFrameFromBoundingBox()
{
    // The sizes are subtracted in double and narrowed to float afterwards, so the rounding happens
    // once, on the result.
    x = float(minX);
    y = float(minY);
    width = float(maxX - minX);
    height = float(maxY - minY);
}

void CConvertSizeCoor::fillSizeCoor134()
{
    setFrameFromBoundingBox();
}

void CConvertSizeCoor::fillSizeCoorSegment()
{
    setFrameFromBoundingBox();
}

void CConvertSizeCoor::fillSizeCoorContainer()
{
    setFrameFromBoundingBox();
}

void CConvertSizeCoor::fillSizeCoorPolygon()
{
    setFrameFromBoundingBox();

    // The points become relative to the frame, in output units.
    QString text;
    text.reserve(points.size() * 20);
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        const QPointF &point = points.at(i);
        // With points at 10, 20 and 12, 21 the text becomes "0.000,0.000 16.000,8.000". It
        // replaces the text as read, while the points themselves keep their Modus coordinates.
        text += QString::asprintf("%.3f,%.3f", (point.x() - minX) * 8, (point.y() - minY) * 8);
    }
    pointsText = text;
}

void CConvertSizeCoor::fillSizeCoorBus()
{
    const double w = maxX - minX;
    const double h = maxY - minY;
    x = float(minX);
    y = float(minY);

    // Ends at y 5 and 5.1 are within the tolerance, so the bus is horizontal. Horizontal is tested
    // first and rules out vertical, so a bus that is short both ways counts as horizontal.
    const bool horizontal = minY - busTolerance <= maxY && maxY <= minY + busTolerance;
    const bool vertical = !horizontal && minX - busTolerance <= maxX && maxX <= minX + busTolerance;

    if (sde) {
        // The bus is drawn as a bar as thick as its line; a slanted bus
        // counts as horizontal.
        const float thickness = float(sde->lineWidth * 0.125);
        // The direction goes to the object here, and this class's own busDirection is left as it
        // was. A line width of 4 gives a thickness of 0.5.
        if (vertical) {
            sde->busDirection = 2;
            width = thickness;
            height = float(h);
        } else {
            sde->busDirection = 1;
            width = float(w);
            height = thickness;
        }
        return;
    }

    // Without an object there is no line width to take a thickness from, so an extent of exactly 0
    // becomes 1. A slanted bus gets a direction but keeps the earlier width and height.
    if (horizontal || vertical) {
        busDirection = horizontal ? 1 : 2;
        width = w == 0 ? 1.0f : float(w);
        height = h == 0 ? 1.0f : float(h);
    } else {
        busDirection = 1;
    }
}

void CConvertSizeCoor::fillSizeCoorText(CXmlElement element)
{
    // The alignments count in halves of the frame. With no rotation and a width of 4, alignHor 1
    // puts the left edge 2 before the origin, and alignHor 2 puts it 4 before.
    const double av = readFloat(element.attributeView(QStringLiteral("alignVert")));
    const double ah = readFloat(element.attributeView(QStringLiteral("alignHor")));
    const int s = objectScale();
    const double w = sizeFromScale(readRectSize(element, QStringLiteral("rectWidth")), s);
    const double h = sizeFromScale(readRectSize(element, QStringLiteral("rectHeight")), s);

    double left = originX;
    double top = originY;
    switch (objectRotation()) {
    case 0:
        left = originX - w * 0.5 * ah;
        top = originY - h * 0.5 * av;
        break;
    // On its side the text swaps its axes: the height with alignVert shifts x, and the width with
    // alignHor shifts y, in the opposite direction.
    case -90:
    case 270:
        left = originX - h * 0.5 * av;
        top = originY + w * 0.5 * ah;
        break;
    // At this turn and at 90 degrees the frame ends at the origin, and the alignments play no
    // part.
    case 180:
    case -180:
        left = originX - w;
        top = originY - h;
        break;
    case 90:
    case -270:
        left = originX - h;
        top = originY - w;
        break;
    default:
        break;
    }

    // The frame is moved, not cut: a left edge of -3 becomes 0 and the full width is kept. Width
    // and height are stored unturned, even for a quarter turn.
    x = float(std::max(0.0, left));
    y = float(std::max(0.0, top));
    width = float(w);
    height = float(h);
}

void CConvertSizeCoor::fillSizeCoorPoint()
{
    if (!type || !type->libraryElement)
        return;
    // A bullet connection is drawn two scale steps larger; the object keeps
    // the raised scale.
    if (sde && sde->deviceType == QLatin1String("bullet_connection")
        && sde->scale <= std::numeric_limits<int>::max() - 2)
        sde->scale += 2;
    // The size is computed after the scale is raised because fillSizeObj() reads the scale from
    // the object. The raise adds up, so running this rule twice on one such object enlarges it
    // twice; the limit test keeps the addition from overflowing.
    fillSizeObj();
}

void CConvertSizeCoor::fillSizeCoorComposite()
{
    // A composite computes its own frame.
}

void CConvertSizeCoor::fillSizeCoorRazvilka()
{
    if (!type || !type->libraryElement)
        return;
    // The usual centred frame is set first, and then at most y is replaced. With originY 10 the
    // turned fork gets y 10.25.
    fillSizeObj();
    // A bus forking turned upside down hangs just below its origin.
    if (isHalfTurn(objectRotation()) && objectDeviceType() == QLatin1String("bus_forking"))
        y = float(double(originY) + 0.25);
}

void CConvertSizeCoor::fillSizeCoorDischarger()
{
    if (!type || !type->libraryElement)
        return;
    // The height depends on the device type, and just the width comes from the library. Both are
    // in output units, so before scaling 36 stands for 4.5 Modus units and 16 for 2.
    const float symbolHeight = objectDeviceType() == QLatin1String("ValveTypeArrester") ? 36 : 16;
    fillSymbol(float(type->libraryElement->width), symbolHeight);
}

void CConvertSizeCoor::fillSizeObj()
{
    if (!type || !type->libraryElement)
        return;
    const CSchLibraryElement *element = type->libraryElement;
    fillSymbol(float(element->width), float(element->height));
}

void CConvertSizeCoor::fillSizeCoorCustomElement(CXmlElement element)
{
    const QString name = element.attribute(QStringLiteral("inText"));
    const Custom_Element_struct *custom = context && context->customElement
        ? context->customElement->getElementFromName(name)
        : nullptr;
    // An unknown name is reported when diagnostics are present, with the object's tag number or
    // -1. The frame and the box size keep their earlier values.
    if (!custom) {
        if (context && context->diagnostika)
            context->diagnostika->addError(
                QCoreApplication::translate(
                    "CConvertSizeCoor", "Can't find  element=\"%1\" in custom element library.")
                    .arg(name),
                sde ? sde->tagNumber : -1, 1);
        return;
    }

    const int s = objectScale();
    const int r = objectRotation();
    width = sizeFromScale(float(custom->width), s) * libraryUnit;
    height = sizeFromScale(float(custom->height), s) * libraryUnit;
    // The element's origin is not scaled.
    const double ox = custom->originX * 0.125;
    const double oy = custom->originY * 0.125;

    // A quarter turn swaps the two offsets: with ox 1, oy 2 and the origin at 10, 10 the frame
    // starts at 8, 9. The object's box gets the swapped sides, while width and height here stay
    // unturned.
    if (CConvertUtils::isQuarterTurn(r)) {
        x = float(originX - oy);
        y = float(originY - ox);
        if (sde) {
            sde->boxWidth = height;
            sde->boxHeight = width;
        }
        return;
    }

    x = float(originX - ox);
    // Upside down, the vertical offset is measured from the other end of the element. A height of
    // 40 with originY 8 gives an offset of 4 instead of 1.
    if (isHalfTurn(r))
        y = float(originY - (double(custom->height) - double(custom->originY)) * 0.125);
    else
        y = float(originY - oy);
    if (sde) {
        sde->boxWidth = width;
        sde->boxHeight = height;
    }
}

void CConvertSizeCoor::fillSizeCoorCompositeTP_74(CXmlElement element)
{
    fillSubstationFrame(readInt(element, QStringLiteral("distanceBuses"), QStringLiteral("4")),
        readInt(element, QStringLiteral("lengthBuses"), QStringLiteral("4")));
}

void CConvertSizeCoor::fillSizeCoorCompositeTP_80(CXmlElement element)
{
    fillSubstationFrame(readInt(element, QStringLiteral("widthTP"), QStringLiteral("2")),
        readInt(element, QStringLiteral("size"), QStringLiteral("4")));
}

void CConvertSizeCoor::fillSubstationFrame(int frameWidth, int frameHeight)
{
    // Computed in floating point: twice a large attribute value does not fit an int.
    const int s = objectScale();
    // These sizes are in Modus units already, so they are not multiplied by libraryUnit as symbol
    // sizes are. A frame width of 4 gives 12 before scaling.
    const float w = sizeFromScale(float(2.0 * frameWidth + 4), s);
    const float h = sizeFromScale(float(2.0 * frameHeight + 4), s);
    placeSymbol(w, h, objectRotation(), true);
}

void CConvertSizeCoor::fillSizeCoorFromLibrary(int libraryIndex, int scale, int angle)
{
    CSchLibraryElement *element = context && context->library
        ? context->library->getElementByModusIndex(libraryIndex)
        : nullptr;
    if (!element)
        return;
    // Scale and angle come from the caller, not from the object, and the last argument leaves the
    // object's box size alone.
    placeSymbol(sizeFromScale(float(element->width), scale) * libraryUnit,
        sizeFromScale(float(element->height), scale) * libraryUnit, angle, false);
}

void CConvertSizeCoor::fillSizeCoorObjectLink(int libraryIndex)
{
    // The last two points give the direction in which the line arrives, so a shorter line cannot
    // carry the symbol.
    if (points.size() < 2)
        return;
    CSchLibraryElement *element = context && context->library
        ? context->library->getElementByModusIndex(libraryIndex)
        : nullptr;
    if (!element)
        return;

    // The height of the library element serves for both sides, so the symbol is treated as square
    // and is not scaled.
    const double e = element->height * 0.125;
    const QPointF p = points.at(points.size() - 2);
    // This is a reference into the list: moving it changes the line that serializePointsToLine()
    // writes later.
    QPointF &q = points.last();

    // The link symbol sits at the end of the line, which is moved to the far
    // side of the symbol.
    if (p.x() != q.x() && p.y() == q.y()) {
        y = float(q.y() - e * 0.5);
        if (p.x() > q.x()) {
            x = float(q.x());
            rotation = -90;
            q.setX(q.x() + e);
        } else {
            // Arriving from the left, with p at 0, 5, q at 10, 5 and a side of 2, the symbol takes
            // x 8 to 10 and y 4 to 6, and the line now ends at 8.
            x = float(q.x() - e);
            rotation = 90;
            q.setX(x);
        }
    } else {
        // Vertical and slanted last segments come here, and so do two equal points. The order of
        // the y values alone picks the side, and equal values take the second branch.
        x = float(q.x() - e * 0.5);
        if (p.y() > q.y()) {
            y = float(q.y());
            rotation = 0;
            q.setY(q.y() + e);
        } else {
            y = float(q.y() - e);
            rotation = 180;
            q.setY(y);
        }
    }
    width = float(e);
    height = float(e);
    // fillSizeCoor_All() does not reach this method, so the extent has to be raised here.
    setMaxWidthHeight();
}

void CConvertSizeCoor::fillSymbol(float elementWidth, float elementHeight)
{
    const int s = objectScale();
    placeSymbol(sizeFromScale(elementWidth, s) * libraryUnit,
        sizeFromScale(elementHeight, s) * libraryUnit, objectRotation(), true);
}

// The origin is the centre of the symbol; a quarter turn swaps its sides.
void CConvertSizeCoor::placeSymbol(float symbolWidth, float symbolHeight, int angle, bool writeBox)
{
    width = symbolWidth;
    height = symbolHeight;
    // A 4 by 2 symbol with its origin at 10, 10 and a quarter turn covers 2 across and 4 down, so
    // it starts at 9, 8. The box size gets the turned sides 2 and 4, while width and height stay 4
    // and 2.
    const bool turned = CConvertUtils::isQuarterTurn(angle);
    const double across = turned ? height : width;
    const double down = turned ? width : height;
    x = float(originX - across * 0.5);
    y = float(originY - down * 0.5);
    if (writeBox && sde) {
        sde->boxWidth = float(across);
        sde->boxHeight = float(down);
    }
}

float CConvertSizeCoor::sizeFromScale(float size, int scale) const
{
    // Without the helper the size is returned unscaled, whatever the scale is.
    if (!context || !context->utils)
        return size;
    return context->utils->getSizeFromScale(size, scale);
}

int CConvertSizeCoor::objectScale() const
{
    return sde ? sde->scale : 0;
}

int CConvertSizeCoor::objectRotation() const
{
    return sde ? sde->rotation : 0;
}

QString CConvertSizeCoor::objectDeviceType() const
{
    return sde ? sde->deviceType : QString();
}

// ------------------------------------------------------------ page extent

void CConvertSizeCoor::setMaxWidthHeight()
{
    // The minimum of one output unit matches serializeSizeCoor(), so a frame of zero width takes
    // up the same room here as when it is written.
    const float right
        = x * outputUnitsPerModusUnit + std::max(width * outputUnitsPerModusUnit, 1.0f);
    const float bottom
        = y * outputUnitsPerModusUnit + std::max(height * outputUnitsPerModusUnit, 1.0f);
    raisePageExtent(right, bottom, CPageExtent::Guard::Recordable);
}

// Raises the run's page extent. The extent kept while a page is read becomes
// the page size; the reader keeps an edge out of it that the page record
// could not hold, as the empty frame of an object without points (it lies at
// 1e30 with a negative width).
void CConvertSizeCoor::raisePageExtent(float right, float bottom, CPageExtent::Guard guard) const
{
    if (context)
        context->pageExtent().raise(right, bottom, guard);
}

// ---------------------------------------------------------------- writing

void CConvertSizeCoor::serializeSizeCoor(CXmlElement objectElement)
{
    const float outX = x * outputUnitsPerModusUnit;
    const float outY = y * outputUnitsPerModusUnit;
    // A zero or negative size is written as 1, so the output never holds an empty frame.
    const float outWidth = std::max(width * outputUnitsPerModusUnit, 1.0f);
    const float outHeight = std::max(height * outputUnitsPerModusUnit, 1.0f);
    raisePageExtent(outX + outWidth, outY + outHeight, CPageExtent::Guard::None);
    setSizeCoorToAttributes(objectElement, outX, outY, outWidth, outHeight);
}

void CConvertSizeCoor::serializePointsToLine(CXmlElement objectElement)
{
    QString text;
    if (!points.isEmpty()) {
        // A line lying wholly left of or above the page does not extend it.
        bool anyRight = false;
        bool anyBelow = false;
        for (const QPointF &point : qAsConst(points)) {
            anyRight = anyRight || point.x() >= 0;
            anyBelow = anyBelow || point.y() >= 0;
        }
        // The two conditions may be met by different points: -5, 3 together with 4, -2 still
        // raises the extent.
        const bool raise = anyRight && anyBelow;

        text.reserve(points.size() * 16);
        for (const QPointF &point : qAsConst(points)) {
            const float outX = float(point.x() * 8);
            const float outY = float(point.y() * 8);
            if (raise)
                raisePageExtent(outX, outY, CPageExtent::Guard::None);
            // Each pair is written as x, comma, y and a blank, including the last one. A point at
            // 1, 2.5 goes out from the values 8 and 20.
            CConvertUtils::appendFixed(text, outX, 1);
            text += QLatin1Char(',');
            CConvertUtils::appendFixed(text, outY, 1);
            text += QLatin1Char(' ');
        }
    }
    // The attribute is set even for a line without points, with an empty text.
    objectElement.setAttribute(QStringLiteral("points"), text);
}

void CConvertSizeCoor::setSizeCoorToAttributes(
    CXmlElement element, float frameX, float frameY, float frameWidth, float frameHeight)
{
    // One buffer serves the four numbers: the element keeps a copy of each.
    QString text;
    text.reserve(24);
    const auto setNumber = [&element, &text](const QString &name, float value) {
        // Resizing to 0 empties the text but keeps its memory, which clear() would give up.
        text.resize(0);
        CConvertUtils::appendFixed(text, value, 3);
        element.setAttribute(name, text);
    };
    setNumber(QStringLiteral("x"), frameX);
    setNumber(QStringLiteral("y"), frameY);
    setNumber(QStringLiteral("width"), frameWidth);
    setNumber(QStringLiteral("height"), frameHeight);
}
