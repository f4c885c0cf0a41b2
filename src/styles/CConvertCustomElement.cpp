/*
 * Reads custom graphic elements, each with states made of drawing primitives, into an owned tree
 * of records and writes that tree out as "LibElement" nodes. Reading goes from element to state to
 * primitive: the element's attributes come first because they set the current origin and name,
 * which the primitive readers add to coordinates and quote in messages. Each primitive gets a kind
 * while it is read, and writing dispatches on that kind. Badly shaped input is mostly reported to
 * the diagnostics and reading carries on with the next item.
 */
#include "CConvertCustomElement.h"

#include "CConvertContext.h"
#include "CConvertDiagnostika.h"
#include "CConvertUtils.h"

#include <QCoreApplication>
#include <QPair>
#include <QPointF>

#include <cmath>

namespace {

const double radiansToDegrees = 57.29577951308232;
const double pi = 3.14159265358979323846;
// Limit for the sides of a rectangle and the radii of an ellipse. A larger shape is reported but
// keeps its values.
const float largestSize = 10000.0f;

QString number2(double value)
{
    // QString::asprintf does not follow the user's locale, so the decimal separator is a point: 3
    // gives "3.00".
    return QString::asprintf("%.2f", value);
}

QString numberG(double value)
{
    // Up to six significant digits without trailing zeros: 12.5 gives "12.5" and 20 gives "20".
    return QString::asprintf("%g", value);
}

// Points are separated by "," and the coordinates of a point by one blank;
// empty parts are kept, so an extra blank gives an extra (empty) coordinate.
QStringList splitPoints(const QString &text)
{
    // An empty text gives a list with one empty part, not an empty list, so a missing attribute
    // counts as one point in the size tests of the callers.
    return text.split(QLatin1Char(','));
}

QStringList splitCoordinates(const QString &point)
{
    return point.split(QLatin1Char(' '));
}

// Both points of a two-point list, when each has exactly two coordinates.
bool twoIntegerPoints(const QStringList &points, qint64 *x1, qint64 *y1, qint64 *x2, qint64 *y2)
{
    // On failure the outputs are left untouched. Only the shape is tested: "1 2,3 4" passes, "1
    // 2,3 4" fails because the second blank adds an empty coordinate, and a part that is not a
    // whole number reads as 0.
    if (points.size() != 2)
        return false;
    const QStringList first = splitCoordinates(points.at(0));
    const QStringList second = splitCoordinates(points.at(1));
    if (first.size() != 2 || second.size() != 2)
        return false;
    *x1 = first.at(0).toInt();
    *y1 = first.at(1).toInt();
    *x2 = second.at(0).toInt();
    *y2 = second.at(1).toInt();
    return true;
}

// A coordinate of a point list without a shape test: a missing coordinate
// reads as 0, extra ones are ignored.
qint64 integerCoordinate(const QStringList &coordinates, int position)
{
    // The result is 64 bits wide so that the origin can be added to it without overflowing an int.
    return position < coordinates.size() ? coordinates.at(position).toInt() : 0;
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

bool floatPoint(const QString &text, QPointF *point)
{
    const QStringList coordinates = splitCoordinates(text);
    // As in twoIntegerPoints, exactly two coordinates are required, and *point is unchanged when
    // the test fails. Fractions are kept here, though.
    if (coordinates.size() != 2)
        return false;
    point->setX(finiteOrZero(coordinates.at(0).toDouble()));
    point->setY(finiteOrZero(coordinates.at(1).toDouble()));
    return true;
}

// Angles that lie on an axis keep their value; the others are turned into
// the parametric angle of the ellipse.
bool isAxisAngle(double degrees)
{
    // Zero needs a test of its own, since qFuzzyCompare works relative to its arguments and is no
    // use against 0.
    if (qFuzzyIsNull(degrees))
        return true;
    static const double axes[] = {90.0, 180.0, 270.0, 360.0, -90.0, -180.0, -270.0, -360.0};
    for (double axis : axes) {
        if (qFuzzyCompare(degrees, axis))
            return true;
    }
    return false;
}

// Angle in radians of a point of the arc, seen from the centre of its
// ellipse, with the y axis pointing down. A point on the centre, which has
// no direction, gives 0.
double arcAngle(const QPointF &point, const QPointF &centre, double rx, double ry)
{
    const double vx = point.x() - centre.x();
    const double vy = point.y() - centre.y();
    const double length = std::hypot(vx, vy);
    // Written as a negated comparison so that a NaN length is caught too; dividing by a zero
    // length below would give NaN.
    if (!(length > 0.0) || !std::isfinite(length))
        return 0.0;
    // Rounding can push the quotient slightly beyond 1 or -1, where acos returns NaN, hence the
    // bound.
    double theta = std::acos(qBound(-1.0, vx / length, 1.0));
    // acos only covers 0 to 180 degrees, the half above the centre. A point below it (greater y)
    // is mirrored into the other half: straight below gives acos(0) = 90 degrees, which becomes
    // 270. Angles thus run counter-clockwise from 3 o'clock.
    if (point.y() > centre.y())
        theta = 2.0 * pi - theta;
    // Stretches the angle by the ratio of the radii. With rx 20 and ry 10, a point seen at 45
    // degrees gives atan2(2, 1), about 63.4 degrees; with equal radii it stays at 45. atan2
    // returns -180 to 180 degrees, so an off-axis point below the centre gets a negative angle,
    // while an axis angle such as 270 keeps its value.
    if (!isAxisAngle(theta * radiansToDegrees))
        theta = std::atan2(rx * std::sin(theta), ry * std::cos(theta));
    return theta;
}

int truncatedDegrees(double degrees)
{
    // Converting a double outside the range of int is undefined behaviour, so such values and
    // non-finite ones become 0. Others are cut towards zero: 63.4 gives 63 and -63.4 gives -63.
    if (!std::isfinite(degrees) || degrees >= 2147483647.0 || degrees <= -2147483648.0)
        return 0;
    return int(degrees);
}

} // namespace

CConvertCustomElement::CConvertCustomElement(CConvertContext *context) : context(context) { }

CConvertCustomElement::~CConvertCustomElement()
{
    clear();
}

// ---------------------------------------------------------------- messages

void CConvertCustomElement::reportError(const QString &text, int key)
{
    // Without a context or its diagnostika the message is dropped, and reading goes on in the same
    // way. The callers pass the index of the element as key.
    if (context && context->diagnostika)
        context->diagnostika->addError(text, key, 1);
}

void CConvertCustomElement::reportWrongPointCount(const QString &points, int key)
{
    // Both texts go into one arg call, which fills the two places in a single pass. With chained
    // calls, a "%2" inside the points text would be taken for a place marker.
    reportError(QCoreApplication::translate("CConvertCustomElement",
                    "Wrong number of points in attribute points=\"%1\" in element=\"%2\".")
                    .arg(points, currentElementName),
        key);
}

void CConvertCustomElement::reportWrongPointFormat(const QString &points, int key)
{
    reportError(QCoreApplication::translate("CConvertCustomElement",
                    "Wrong format of attribute points=\"%1\" in element=\"%2\".")
                    .arg(points, currentElementName),
        key);
}

// Every point as "x,y" with the element's origin added, each followed by
// the separator.
QString CConvertCustomElement::pointListText(
    const QStringList &points, const QString &separator) const
{
    // With the origin at 25,25, the points "-5 0" and "10 5" and a blank as separator give "20,25
    // 35,30 ". The separator at the end stays: fillLine cuts it off, and fillPolygon uses it to
    // join on the closing point.
    QString text;
    for (const QString &point : points) {
        const QStringList coordinates = splitCoordinates(point);
        text += QString::number(currentOriginX + integerCoordinate(coordinates, 0));
        text += QLatin1Char(',');
        text += QString::number(currentOriginY + integerCoordinate(coordinates, 1));
        text += separator;
    }
    return text;
}

// ---------------------------------------------------------------- reading

void CConvertCustomElement::fill(const CXmlDocument &doc)
{
    // Frees the result of an earlier fill, so a second call replaces the elements instead of
    // adding to them.
    clear();
    const CXmlElement library = doc.documentElement().firstChildElement(QStringLiteral("Custom"));
    // Position of the element in the list. Its primitives carry the same number, which serves as
    // the key of their messages.
    int index = 0;
    for (CXmlElement element = library.firstChildElement(QStringLiteral("CustElem"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("CustElem"))) {
        auto *record = new Custom_Element_struct;
        // Each record joins its owner's list before it is filled, so clear can find it from then
        // on.
        elements.append(record);
        fillElementAttr(element, record, index);
        for (CXmlElement state = element.firstChildElement(QStringLiteral("State"));
             !state.isNull(); state = state.nextSiblingElement(QStringLiteral("State"))) {
            auto *stateRecord = new Custom_Element_State_struct;
            record->states.append(stateRecord);
            fillState(state, stateRecord, index);
        }
        record->stateCount = record->states.size();
        // With duplicate names the first element answers look-ups; the later ones are still kept,
        // counted and written.
        if (!byName.contains(record->name))
            byName.insert(record->name, record);
        ++index;
    }
    count = elements.size();
}

void CConvertCustomElement::fillElementAttr(
    CXmlElement element, Custom_Element_struct *record, int index)
{
    record->index = index;
    record->name = element.attribute(QStringLiteral("name"));
    // Set before the bounds are read, because the messages about this element's primitives quote
    // it.
    currentElementName = record->name;
    record->bounds = element.attribute(QStringLiteral("bounds"));

    qint64 x1 = 0;
    qint64 y1 = 0;
    qint64 x2 = 0;
    qint64 y2 = 0;
    // The origin is the shift that moves the first corner of the bounds to 0,0. For "-25 -10,25
    // 30" the width is 50, the height 40 and the origin 25,10, so a primitive point "-25 -10"
    // lands on 0,0.
    if (twoIntegerPoints(splitPoints(record->bounds), &x1, &y1, &x2, &y2)) {
        // Differences and negations are formed in 64 bits and narrowed afterwards; the negative of
        // the smallest int, for one, does not fit into an int.
        record->width = CConvertUtils::clampToInt(x2 - x1);
        record->height = CConvertUtils::clampToInt(y2 - y1);
        record->originX = CConvertUtils::clampToInt(-x1);
        record->originY = CConvertUtils::clampToInt(-y1);
    } else {
        reportError(QCoreApplication::translate("CConvertCustomElement",
                        "Wrong format of attribute \"bounds\"=\"%1\" in element=\"%2\".")
                        .arg(record->bounds, record->name),
            index);
        // Unreadable bounds are treated like "-25 -25,25 25": a square of 50 with the origin in
        // its middle. The primitives can then still be placed, while record->bounds keeps the text
        // as read.
        record->width = 50;
        record->height = 50;
        record->originX = 25;
        record->originY = 25;
    }
    // Every primitive reader called for this element adds these two values, so they must be set
    // before its states are read.
    currentOriginX = record->originX;
    currentOriginY = record->originY;
}

void CConvertCustomElement::fillState(
    CXmlElement state, Custom_Element_State_struct *record, int index)
{
    record->name = state.attribute(QStringLiteral("name"));
    // Frees primitives left from an earlier call on the same record. The records that fill passes
    // in are new.
    qDeleteAll(record->prims);
    record->prims.clear();
    for (CXmlElement primitive = state.firstChildElement(); !primitive.isNull();
         primitive = primitive.nextSiblingElement()) {
        auto *prim = new Custom_Element_Prim_struct;
        // Must be set before readPrimitive runs, since the error messages use it as their key.
        prim->elementIndex = index;
        record->prims.append(prim);
        readPrimitive(primitive, prim);
    }
    record->primCount = record->prims.size();
}

void CConvertCustomElement::readPrimitive(CXmlElement primitive, Custom_Element_Prim_struct *prim)
{
    // Tags are compared case-sensitively. In each branch the kind is set before the reader is
    // called, because the reader may change it: fillLine turns a line or arrow into a polyline or
    // into CustomPrimNone, and fillPolygon can also choose CustomPrimNone. Setting it afterwards
    // would undo that.
    const QString tag = primitive.tagName();
    if (tag == QLatin1String("line")) {
        prim->kind = CustomPrimLine;
        fillLine(primitive, prim);
    } else if (tag == QLatin1String("Arrow")) {
        prim->kind = CustomPrimLineArrow;
        fillLine(primitive, prim);
    } else if (tag == QLatin1String("polygon")) {
        prim->kind = CustomPrimPolygon;
        fillPolygon(primitive, prim);
    } else if (tag == QLatin1String("rect")) {
        prim->kind = CustomPrimRect;
        fillRect(primitive, prim);
    } else if (tag == QLatin1String("circle")) {
        prim->kind = CustomPrimEllipse;
        fillEllipse(primitive, prim);
    } else if (tag == QLatin1String("path")) {
        prim->kind = CustomPrimArc;
        fillPath(primitive, prim);
    } else {
        // The record of an unknown tag stays in the list and counts in primCount, but
        // serializeState writes nothing for it.
        prim->kind = CustomPrimNone;
        reportError(QCoreApplication::translate(
                        "CConvertCustomElement", "Wrong name of graphic primitive = \"%1\". ")
                        .arg(tag),
            prim->elementIndex);
    }
}

void CConvertCustomElement::fillPainting(
    CXmlElement primitive, Custom_Element_Prim_struct *prim) const
{
    const QString fillness = primitive.attribute(QStringLiteral("fillness"));
    // A percentage turned into a fraction: "50" gives 0.5, and a missing attribute gives 0.
    prim->fillness = fillness.isEmpty() ? 0.0f : float(fillness.toInt() / 100.0);
    // Anything outside 0 to 100 percent counts as fully filled, so "150" and "-5" both give 1.
    if (prim->fillness < 0.0f || prim->fillness > 1.0f)
        prim->fillness = 1.0f;

    prim->color = CConvertContext::colourOf(context, primitive, QStringLiteral("color"));
    prim->color1 = CConvertContext::colourOf(context, primitive, QStringLiteral("color1"));
    prim->color2 = CConvertContext::colourOf(context, primitive, QStringLiteral("color2"));
    prim->color3 = CConvertContext::colourOf(context, primitive, QStringLiteral("color3"));
    prim->color4 = CConvertContext::colourOf(context, primitive, QStringLiteral("color4"));
    // Only the unfilled case is settled here. Otherwise the reader of the shape may choose the
    // fill after this call, and a fill that is still empty is written as "none".
    if (prim->fillness == 0.0f)
        prim->fill = QStringLiteral("none");

    const QString width = primitive.attribute(QStringLiteral("width"));
    // A width unit is a quarter of an output unit: "4" gives 1.00 and "1" gives 0.25. A missing
    // width gives 1, the same as "4".
    prim->lineWidth = width.isEmpty() ? 1.0f : float(finiteOrZero(width.toFloat()) * 0.25);
    if (!std::isfinite(prim->lineWidth))
        prim->lineWidth = 0.0f;
    // The formatted text, not lineWidth, is what serializePainting writes.
    prim->strokeWidth = number2(prim->lineWidth);
}

void CConvertCustomElement::fillLine(CXmlElement primitive, Custom_Element_Prim_struct *prim)
{
    fillPainting(primitive, prim);
    prim->stroke = prim->color;

    const QString text = primitive.attribute(QStringLiteral("points"));
    const QStringList points = splitPoints(text);
    // Applies to "Arrow" as well as to "line": with three or more points both become a polyline.
    // The points are not tested for shape on this path; a missing coordinate reads as 0.
    if (points.size() > 2) {
        prim->kind = CustomPrimPolyline;
        // The last character is the separator that pointListText leaves after the final point.
        prim->polylinePoints = pointListText(points, QStringLiteral(" ")).chopped(1);
        return;
    }
    qint64 x1 = 0;
    qint64 y1 = 0;
    qint64 x2 = 0;
    qint64 y2 = 0;
    // Reached with one or two points. A single point, an empty attribute or a point without
    // exactly two coordinates is reported, and CustomPrimNone keeps the line out of the output.
    if (!twoIntegerPoints(points, &x1, &y1, &x2, &y2)) {
        reportWrongPointCount(text, prim->elementIndex);
        prim->kind = CustomPrimNone;
        return;
    }
    prim->x1 = float(currentOriginX + x1);
    prim->y1 = float(currentOriginY + y1);
    prim->x2 = float(currentOriginX + x2);
    prim->y2 = float(currentOriginY + y2);
}

// Takes at least three points and stores them as a closed outline: with the origin at 0,0, "0 0,10
// 0,10 10" becomes "0,0 10,0 10,10 0,0".
void CConvertCustomElement::fillPolygon(CXmlElement primitive, Custom_Element_Prim_struct *prim)
{
    fillPainting(primitive, prim);
    const QString black = QStringLiteral("rgb( 0,0,0)");
    if (prim->color1.isEmpty() && prim->fillness > 0.0f)
        prim->fill = black;
    // The outline takes its colour from color1, whereas lines and ellipses use color.
    prim->stroke = prim->color1.isEmpty() ? black : prim->color1;

    const QString text = primitive.attribute(QStringLiteral("points"));
    const QStringList points = splitPoints(text);
    if (points.size() <= 2) {
        reportWrongPointCount(text, prim->elementIndex);
        // Two points or fewer enclose no area, so the primitive is reported and left out of the
        // output.
        prim->kind = CustomPrimNone;
        return;
    }
    // Closed: the first point is repeated at the end.
    prim->polygonPoints
        = pointListText(points, QStringLiteral(" ")) + pointListText(points.mid(0, 1), QString());
}

void CConvertCustomElement::fillRect(CXmlElement primitive, Custom_Element_Prim_struct *prim)
{
    fillPainting(primitive, prim);

    const QString text = primitive.attribute(QStringLiteral("points"));
    qint64 x1 = 0;
    qint64 y1 = 0;
    qint64 x2 = 0;
    qint64 y2 = 0;
    // Unlike a line or polygon, the rectangle keeps its kind after a report. It is therefore still
    // written, with the geometry its record started with.
    if (!twoIntegerPoints(splitPoints(text), &x1, &y1, &x2, &y2)) {
        reportWrongPointFormat(text, prim->elementIndex);
        return;
    }
    // The two corners may come in any order; the smaller coordinates give the top-left corner.
    const double left = double(currentOriginX + qMin(x1, x2));
    const double top = double(currentOriginY + qMin(y1, y2));
    prim->rectX = float(left);
    prim->rectY = float(top);
    // A flat rectangle is widened to 1: "10 10,10 40" gives width 1 and height 30.
    prim->rectWidth = qMax(1.0f, float(qAbs(x2 - x1)));
    prim->rectHeight = qMax(1.0f, float(qAbs(y2 - y1)));
    // A negative position means that the rectangle reaches beyond the left or top edge set by the
    // element's bounds. The values are reported, not corrected, and are written as they are.
    if (prim->rectX < 0.0f || prim->rectY < 0.0f || prim->rectWidth < 1.0f
        || prim->rectHeight < 1.0f || prim->rectWidth > largestSize
        || prim->rectHeight > largestSize)
        reportWrongPointFormat(text, prim->elementIndex);
}

void CConvertCustomElement::fillEllipse(CXmlElement primitive, Custom_Element_Prim_struct *prim)
{
    fillPainting(primitive, prim);
    // Decides the fill for every case, so it replaces what fillPainting has set: none without
    // fillness, otherwise color1, or black when color1 is empty.
    if (prim->fillness == 0.0f)
        prim->fill = QStringLiteral("none");
    else
        prim->fill = prim->color1.isEmpty() ? QStringLiteral("rgb(0,0,0)") : prim->color1;
    prim->stroke = prim->color;

    const QString text = primitive.attribute(QStringLiteral("points"));
    qint64 x1 = 0;
    qint64 y1 = 0;
    qint64 x2 = 0;
    qint64 y2 = 0;
    // As for a rectangle, the kind is kept after a report, so an ellipse is still written.
    if (!twoIntegerPoints(splitPoints(text), &x1, &y1, &x2, &y2)) {
        reportWrongPointFormat(text, prim->elementIndex);
        return;
    }
    // The radii come first because the centre is the smaller coordinate plus the radius. With the
    // origin at 0,0, "10 10,30 50" gives rx 10, cx 20, ry 20 and cy 30.
    prim->rx = float(double(qAbs(x2 - x1)) / 2.0);
    prim->cx = float(double(currentOriginX + qMin(x1, x2)) + prim->rx);
    prim->ry = float(double(qAbs(y2 - y1)) / 2.0);
    prim->cy = float(double(currentOriginY + qMin(y1, y2)) + prim->ry);
    // A flat ellipse has a radius of 0 and is reported; no minimum size is applied as there is for
    // rectangles.
    if (prim->cx < 0.0f || prim->cy < 0.0f || prim->rx <= 0.0f || prim->ry <= 0.0f
        || prim->rx > largestSize || prim->ry > largestSize)
        reportWrongPointFormat(text, prim->elementIndex);
}

// An elliptic arc: two opposite corners of the ellipse's bounding box, then
// the start and the end point of the arc.
void CConvertCustomElement::fillPath(CXmlElement primitive, Custom_Element_Prim_struct *prim) const
{
    fillPainting(primitive, prim);
    if (prim->color1.isEmpty() && prim->fillness > 0.0f)
        prim->fill = QStringLiteral("rgb( 0,0,0)");

    const QStringList points = splitPoints(primitive.attribute(QStringLiteral("points")));
    // With another number of points the geometry stays as the record had it. The kind set by
    // readPrimitive stays too, so an arc is still written.
    if (points.size() != 4)
        return;
    QPointF p[4];
    for (int i = 0; i < 4; ++i) {
        if (!floatPoint(points.at(i), &p[i]))
            return;
        // The origin is added to the corners and the arc's end points alike, so the angles, which
        // depend only on differences, are not affected by it.
        p[i] += QPointF(currentOriginX, currentOriginY);
    }

    // The corners may be given in any order, as for rectangles, but fractions are kept and no
    // minimum size is applied.
    const double left = qMin(p[0].x(), p[1].x());
    const double top = qMin(p[0].y(), p[1].y());
    const double width = qAbs(p[0].x() - p[1].x());
    const double height = qAbs(p[0].y() - p[1].y());
    prim->arcRect = QRectF(left, top, width, height);

    const double rx = width / 2.0;
    const double ry = height / 2.0;
    const QPointF centre(left + rx, top + ry);
    // Only the direction from the centre counts, so the start and end points need not lie on the
    // ellipse itself. For the box "-10 -10,10 10", the start "10 0" gives 0 degrees and the end "0
    // -10" gives 90.
    const double start = arcAngle(p[2], centre, rx, ry) * radiansToDegrees;
    const double end = arcAngle(p[3], centre, rx, ry) * radiansToDegrees;
    // The arc runs counter-clockwise from start to end. From 0 to 90 the span is 90; from 90 to 0
    // it passes through 360, which gives 0 + (360 - 90) = 270. Equal angles give a span of 0.
    const double span = start <= end ? end - start : end + (360.0 - start);
    // Start and span are cut to whole degrees separately, the span being computed from the uncut
    // angles.
    prim->startAngle = truncatedDegrees(start);
    prim->spanAngle = truncatedDegrees(span);
}

// ---------------------------------------------------------------- writing

void CConvertCustomElement::serialize(CXmlDocument &doc, CXmlElement section)
{
    // Writes from the list rather than from byName, which keeps document order and includes
    // elements with duplicate names.
    for (Custom_Element_struct *record : qAsConst(elements)) {
        CXmlElement libElement = doc.createElement(QStringLiteral("LibElement"));
        serializeElementAttr(libElement, record);
        for (Custom_Element_State_struct *state : qAsConst(record->states))
            serializeState(doc, libElement, state);
        section.appendChild(libElement);
    }
}

void CConvertCustomElement::serializeElementAttr(
    CXmlElement libElement, Custom_Element_struct *record)
{
    libElement.setAttribute(QStringLiteral("class"), QStringLiteral("custom-element"));
    libElement.setAttribute(QStringLiteral("element-class"), record->name);
    // The bounds go out as they were read, even when they could not be parsed and the width and
    // height beside them are the fallback of 50.
    libElement.setAttribute(QStringLiteral("bounds"), record->bounds);
    libElement.setAttribute(QStringLiteral("width"), QString::asprintf("%d", record->width));
    libElement.setAttribute(QStringLiteral("height"), QString::asprintf("%d", record->height));
}

void CConvertCustomElement::serializeState(
    CXmlDocument &doc, CXmlElement libElement, Custom_Element_State_struct *record)
{
    CXmlElement state = doc.createElement(QStringLiteral("State"));
    state.setAttribute(QStringLiteral("state"), record->name);
    for (Custom_Element_Prim_struct *prim : qAsConst(record->prims)) {
        // The kind alone decides which fields are valid: a line has x1 to y2, a polyline has
        // polylinePoints, and so on. A new kind needs a case here as well as a reader, or it is
        // dropped without output.
        switch (prim->kind) {
        case CustomPrimLine:
            serializeLine(doc, state, prim);
            break;
        case CustomPrimLineArrow:
            serializeLineArrow(doc, state, prim);
            break;
        case CustomPrimPolyline:
            serializePolyline(doc, state, prim);
            break;
        case CustomPrimPolygon:
            serializePolygon(doc, state, prim);
            break;
        case CustomPrimRect:
            serializeRect(doc, state, prim);
            break;
        case CustomPrimEllipse:
            serializeEllipse(doc, state, prim);
            break;
        case CustomPrimArc:
            serializePath(doc, state, prim);
            break;
        // CustomPrimNone ends up here: unknown tags, and lines or polygons whose points were
        // refused.
        default:
            break;
        }
    }
    // The state is added even when none of its primitives produced an element.
    libElement.appendChild(state);
}

void CConvertCustomElement::serializePainting(CXmlElement element, Custom_Element_Prim_struct *prim)
{
    // Unlike the attributes below, the fill is written in every case, with "none" standing for an
    // empty one.
    element.setAttribute(
        QStringLiteral("fill"), prim->fill.isEmpty() ? QStringLiteral("none") : prim->fill);
    // The pairs point at the strings of prim instead of copying them, so they must not be used
    // after prim is gone; here they last only for this call.
    const QPair<QString, const QString *> optional[] = {
        {QStringLiteral("stroke"), &prim->stroke},
        {QStringLiteral("stroke-width"), &prim->strokeWidth},
        {QStringLiteral("custom-color"), &prim->color},
        {QStringLiteral("custom-color1"), &prim->color1},
        {QStringLiteral("custom-color2"), &prim->color2},
        {QStringLiteral("custom-color3"), &prim->color3},
        {QStringLiteral("custom-color4"), &prim->color4},
    };
    for (const auto &attribute : optional)
        CConvertUtils::setIfNotEmpty(element, attribute.first, *attribute.second);
    // The opacity is the fillness fraction: 50 percent is written as "0.50", and a primitive
    // without the attribute gets "0.00".
    element.setAttribute(QStringLiteral("opacity"), number2(prim->fillness));
}

// Shared by lines and arrows, which differ only in their tag. The coordinates already include the
// origin.
void CConvertCustomElement::serializeSegment(
    CXmlDocument &doc, CXmlElement state, const QString &tag, Custom_Element_Prim_struct *prim)
{
    CXmlElement element = doc.createElement(tag);
    element.setAttribute(QStringLiteral("x1"), number2(prim->x1));
    element.setAttribute(QStringLiteral("y1"), number2(prim->y1));
    element.setAttribute(QStringLiteral("x2"), number2(prim->x2));
    element.setAttribute(QStringLiteral("y2"), number2(prim->y2));
    serializePainting(element, prim);
    state.appendChild(element);
}

void CConvertCustomElement::serializeLine(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    serializeSegment(doc, state, QStringLiteral("line"), prim);
}

void CConvertCustomElement::serializeLineArrow(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    serializeSegment(doc, state, QStringLiteral("line_arrow"), prim);
}

void CConvertCustomElement::serializePolyline(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    CXmlElement element = doc.createElement(QStringLiteral("polyline"));
    // The text was finished while reading, origin included, so nothing is converted here.
    element.setAttribute(QStringLiteral("points"), prim->polylinePoints);
    serializePainting(element, prim);
    state.appendChild(element);
}

void CConvertCustomElement::serializePolygon(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    CXmlElement element = doc.createElement(QStringLiteral("polygon"));
    element.setAttribute(QStringLiteral("points"), prim->polygonPoints);
    serializePainting(element, prim);
    state.appendChild(element);
}

void CConvertCustomElement::serializeRect(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    CXmlElement element = doc.createElement(QStringLiteral("rect"));
    element.setAttribute(QStringLiteral("x"), number2(prim->rectX));
    element.setAttribute(QStringLiteral("y"), number2(prim->rectY));
    element.setAttribute(QStringLiteral("width"), number2(prim->rectWidth));
    element.setAttribute(QStringLiteral("height"), number2(prim->rectHeight));
    serializePainting(element, prim);
    state.appendChild(element);
}

void CConvertCustomElement::serializeEllipse(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    CXmlElement element = doc.createElement(QStringLiteral("ellipse"));
    element.setAttribute(QStringLiteral("cx"), number2(prim->cx));
    element.setAttribute(QStringLiteral("cy"), number2(prim->cy));
    element.setAttribute(QStringLiteral("rx"), number2(prim->rx));
    element.setAttribute(QStringLiteral("ry"), number2(prim->ry));
    serializePainting(element, prim);
    state.appendChild(element);
}

void CConvertCustomElement::serializePath(
    CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim)
{
    CXmlElement element = doc.createElement(QStringLiteral("arc"));
    // The box of an arc is held in doubles and written with up to six significant digits, whereas
    // the other shapes use two fixed decimals.
    element.setAttribute(QStringLiteral("x"), numberG(prim->arcRect.x()));
    element.setAttribute(QStringLiteral("y"), numberG(prim->arcRect.y()));
    element.setAttribute(QStringLiteral("width"), numberG(prim->arcRect.width()));
    element.setAttribute(QStringLiteral("height"), numberG(prim->arcRect.height()));
    element.setAttribute(QStringLiteral("startAngle"), QString::number(prim->startAngle));
    element.setAttribute(QStringLiteral("spanAngle"), QString::number(prim->spanAngle));
    serializePainting(element, prim);
    state.appendChild(element);
}

// ---------------------------------------------------------------- look-up

Custom_Element_struct *CConvertCustomElement::getElementFromName(const QString &name)
{
    // Expects the name exactly as it stands in the file and gives nullptr for an unknown one. The
    // record belongs to this object and is gone after the next fill or clear.
    return byName.value(name, nullptr);
}

void CConvertCustomElement::clear()
{
    // The index only borrows the records freed below, so it is emptied with them.
    byName.clear();
    for (Custom_Element_struct *element : qAsConst(elements)) {
        for (Custom_Element_State_struct *state : qAsConst(element->states)) {
            // Frees from the inside out: the primitives are reached through the state and the
            // states through the element, so each owner is deleted after what it holds.
            qDeleteAll(state->prims);
            delete state;
        }
        delete element;
    }
    elements.clear();
    count = 0;
    // Also resets what reading keeps between calls, so the origin and name of the last element
    // cannot carry over into the next fill.
    currentOriginX = 0;
    currentOriginY = 0;
    currentElementName.clear();
}
