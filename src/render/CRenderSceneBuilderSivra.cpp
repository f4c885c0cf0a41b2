#include "CRenderSceneBuilderSivra.h"

#include "CConvertUtils.h"
#include "CRenderScene.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QCoreApplication>
#include <QPolygonF>
#include <QSet>
#include <QStringList>
#include <QtMath>

#include <algorithm>

namespace {

const double maxPageSize = 100000;
const double defaultSymbolSize = 16;

double number(const QDomElement &element, const QString &name, double fallback = 0)
{
    bool ok = false;
    const double value = element.attribute(name).toDouble(&ok);
    return ok ? CRenderScene::clampCoordinate(value) : fallback;
}

// "x,y x,y ..." (blanks between points, a comma inside a point), times `factor`.
QVector<QPointF> pointList(const QString &text, double factor)
{
    QVector<QPointF> points;
    const QStringList pairs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    points.reserve(pairs.size());
    for (const QString &pair : pairs) {
        const int comma = pair.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        points.append(
            QPointF(CRenderScene::clampCoordinate(pair.leftRef(comma).toDouble() * factor),
                CRenderScene::clampCoordinate(pair.midRef(comma + 1).toDouble() * factor)));
    }
    return points;
}

// "x y" in Modus units, as output units.
QPointF originPoint(const QDomElement &view)
{
    const QStringList parts = view.attribute(QStringLiteral("origin")).split(QLatin1Char(' '));
    if (parts.size() != 2)
        return QPointF();
    return QPointF(CRenderScene::clampCoordinate(parts.at(0).toDouble() * 8),
        CRenderScene::clampCoordinate(parts.at(1).toDouble() * 8));
}

Render_Primitive_struct stroked(
    Render_Primitive_struct::Kind kind, const QColor &color, double width)
{
    Render_Primitive_struct p;
    p.kind = kind;
    p.stroke = color;
    p.strokeWidth = width;
    return p;
}

Render_Primitive_struct rectangle(
    const QRectF &rect, const QColor &stroke, const QColor &fill, double width = 1)
{
    Render_Primitive_struct p = stroked(Render_Primitive_struct::Rect, stroke, width);
    p.rect = rect;
    p.fill = fill;
    return p;
}

Render_Primitive_struct textIn(const QRectF &box, const QString &text, double size,
    const QColor &color, int alignH, int alignV)
{
    Render_Primitive_struct p;
    p.kind = Render_Primitive_struct::Text;
    p.rect = box;
    p.text = text;
    p.fontSize = qBound(1.0, size, 500.0);
    p.fill = color.isValid() ? color : QColor(Qt::black);
    p.alignH = alignH;
    p.alignV = alignV;
    return p;
}

int layerOf(const QDomElement &element)
{
    bool ok = false;
    const int layer = element.firstChildElement(QStringLiteral("Property_View"))
                          .attribute(QStringLiteral("Layer"))
                          .toInt(&ok);
    return ok ? layer : 1;
}

bool isObjectElement(const QDomElement &e)
{
    return e.tagName() == QLatin1String("Object") || e.tagName() == QLatin1String("Conductor");
}

int normalisedRotation(int rotation)
{
    return ((rotation % 360) + 360) % 360;
}

bool swapsFrame(int rotation)
{
    return rotation == 90 || rotation == -90 || rotation == 270 || rotation == -270;
}

} // namespace

CRenderSceneBuilderSivra::CRenderSceneBuilderSivra(CSchLibrary *library) : library(library) { }

bool CRenderSceneBuilderSivra::setDocument(const QDomDocument &document, QString *error)
{
    this->document = document;
    root = document.documentElement();
    scheme = root.firstChildElement(QStringLiteral("Sivra_Scheme"));
    pages.clear();
    objectsByPage.clear();
    customElements.clear();
    palette.clear();
    if (root.tagName() != QLatin1String("Sivra_Document") || scheme.isNull()) {
        if (error) {
            *error = root.tagName() == QLatin1String("Sivra_Document")
                ? QCoreApplication::translate(
                    "CRenderSceneBuilderSivra", "the document has no \"Sivra_Scheme\" element")
                : QCoreApplication::translate("CRenderSceneBuilderSivra",
                    "the document element is \"%1\", not a scheme document")
                      .arg(root.tagName());
        }
        return false;
    }
    palette.read(root);
    const QDomElement custom = root.firstChildElement(QStringLiteral("CustomElements"));
    for (QDomElement e = custom.firstChildElement(QStringLiteral("LibElement")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("LibElement"))) {
        const QString name = e.attribute(QStringLiteral("element-class"));
        if (!customElements.contains(name))
            customElements.insert(name, e);
    }
    const QDomElement pageList = root.firstChildElement(QStringLiteral("Pages"));
    for (QDomElement e = pageList.firstChildElement(QStringLiteral("Page")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Page")))
        pages.append(e);
    indexObjects();
    return true;
}

void CRenderSceneBuilderSivra::indexObjects()
{
    for (QDomElement e = scheme.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!isObjectElement(e) && e.tagName() != QLatin1String("Table"))
            continue;
        const int page = qMax(0,
            e.firstChildElement(QStringLiteral("Property_View"))
                .attribute(QStringLiteral("page"))
                .toInt());
        objectsByPage[page].append(e);
    }
    // Lower layers are backgrounds; within a layer the document order stays.
    for (auto it = objectsByPage.begin(); it != objectsByPage.end(); ++it) {
        QVector<QPair<int, QDomElement>> layered;
        layered.reserve(it->size());
        for (const QDomElement &e : qAsConst(*it))
            layered.append(qMakePair(layerOf(e), e));
        std::stable_sort(layered.begin(), layered.end(),
            [](const QPair<int, QDomElement> &a, const QPair<int, QDomElement> &b) {
                return a.first < b.first;
            });
        for (int i = 0; i < layered.size(); ++i)
            (*it)[i] = layered.at(i).second;
    }
}

int CRenderSceneBuilderSivra::pageCount() const
{
    int count = qMax(1, pages.size());
    for (auto it = objectsByPage.constBegin(); it != objectsByPage.constEnd(); ++it)
        count = qMax(count, it.key() + 1);
    return count;
}

bool CRenderSceneBuilderSivra::build(int page, CRenderScene *scene, QString *error)
{
    scene->clear();
    if (page < 0 || page >= pageCount()) {
        if (error) {
            *error = QCoreApplication::translate("CRenderSceneBuilderSivra",
                "there is no page %1; the scheme has %n page(s)", nullptr, pageCount())
                         .arg(page + 1);
        }
        return false;
    }
    const QDomElement pageElement = pages.value(page);
    scene->pageIndex = page;
    scene->pageCount = pageCount();
    scene->title = pageElement.attribute(QStringLiteral("name"));
    double width = number(pageElement, QStringLiteral("width"));
    double height = number(pageElement, QStringLiteral("height"));
    if (width < 1)
        width = number(scheme, QStringLiteral("width"), 2000);
    if (height < 1)
        height = number(scheme, QStringLiteral("height"), 2000);
    scene->width = qBound(1.0, width, maxPageSize);
    scene->height = qBound(1.0, height, maxPageSize);
    const QString background = pageElement.hasAttribute(QStringLiteral("colorBkg"))
        ? pageElement.attribute(QStringLiteral("colorBkg"))
        : scheme.attribute(QStringLiteral("background-color"));
    scene->background = palette.color(background, Qt::white);

    current = scene;
    for (const QDomElement &element : objectsByPage.value(page))
        addObject(element, scene);
    current = nullptr;
    return true;
}

void CRenderSceneBuilderSivra::addObject(const QDomElement &element, CRenderScene *scene)
{
    Render_Object_struct *object = scene->addObject(
        element.attribute(QStringLiteral("id")), element.attribute(QStringLiteral("lib-element")));
    object->outcome = QStringLiteral("written");
    drawObject(element, object);
    drawChildren(element, scene);
}

// Parts written inside an object (container content, the bays and buses of
// a substation, the points of a bus) are objects of their own.
void CRenderSceneBuilderSivra::drawChildren(const QDomElement &element, CRenderScene *scene)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (isObjectElement(e))
            addObject(e, scene);
        else if (!e.tagName().startsWith(QLatin1String("Property_")))
            drawChildren(e, scene);
    }
}

QColor CRenderSceneBuilderSivra::objectColor(const QDomElement &view) const
{
    for (const char *name : {"color", "colorBorder", "colorLineStyle"}) {
        const QColor c = palette.color(view.attribute(QLatin1String(name)));
        if (c.isValid())
            return c;
    }
    return Qt::black;
}

void CRenderSceneBuilderSivra::drawObject(const QDomElement &element, Render_Object_struct *object)
{
    const QDomElement view = element.firstChildElement(QStringLiteral("Property_View"));
    const QString objectClass = element.attribute(QStringLiteral("lib-item-class"));
    if (element.tagName() == QLatin1String("Conductor") || objectClass == QLatin1String("busExt")
        || objectClass == QLatin1String("object_link")) {
        drawConductor(element, view, object);
        drawCaption(element, object);
        return;
    }
    CSchLibraryElement *libraryElement = library
        ? library->getElementByName(element.attribute(QStringLiteral("lib-element")))
        : nullptr;
    QSizeF size;
    placeInFrame(element, view, libraryElement, object, &size);
    drawBody(element, view, libraryElement, size, object);
    drawCaption(element, object);
}

void CRenderSceneBuilderSivra::drawConductor(
    const QDomElement &element, const QDomElement &view, Render_Object_struct *object)
{
    const QString objectClass = element.attribute(QStringLiteral("lib-item-class"));
    const bool bus = objectClass == QLatin1String("busExt");
    // A line keeps its points in output units; a bus and a link part in
    // their view, in Modus units.
    QVector<QPointF> points = pointList(element.attribute(QStringLiteral("points")), 1);
    if (points.isEmpty())
        points = pointList(view.attribute(QStringLiteral("points")), 8);

    // The style of the "on" state, else the first; then the view's line
    // style; then the named style of the table; then the object's own.
    QDomElement style;
    for (QDomElement s = element.firstChildElement(QStringLiteral("LineStyle")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("LineStyle"))) {
        if (style.isNull() || s.attribute(QStringLiteral("state")) == QLatin1String("on")) {
            style = s;
            if (s.attribute(QStringLiteral("state")) == QLatin1String("on"))
                break;
        }
    }
    const QString styleName = style.isNull() ? view.attribute(QStringLiteral("nameLineStyle"))
                                             : style.attribute(QStringLiteral("name"));
    const Render_Line_Style_struct *named = palette.lineStyle(styleName);
    auto pick = [&](const char *own, const char *inView, QString Render_Line_Style_struct::*field) {
        QString value = style.attribute(QLatin1String(own));
        if (value.isEmpty())
            value = view.attribute(QLatin1String(inView));
        if (value.isEmpty() && named)
            value = named->*field;
        return value;
    };
    QColor color = palette.color(pick("color", "colorLineStyle", &Render_Line_Style_struct::color));
    if (!color.isValid())
        color = objectColor(view);
    double width = pick("width", "widthLineStyle", &Render_Line_Style_struct::width).toDouble();
    if (width <= 0)
        width = element.attribute(QStringLiteral("lineWidth")).toDouble();
    width = qBound(1.0, CRenderScene::clampSize(width), 100.0);
    if (bus)
        width = qMax(width, 4.0) * 1.5;

    Render_Primitive_struct line = stroked(Render_Primitive_struct::Polyline, color, width);
    line.points = points;
    line.dash = CRenderPalette::dashPattern(
        pick("style", "styleLineStyle", &Render_Line_Style_struct::style));
    object->primitives.append(std::move(line));
    if (objectClass == QLatin1String("object_link") && points.size() >= 2)
        object->primitives.append(CRenderScene::arrowHead(
            points.at(points.size() - 2), points.last(), width * 4 + 6, color));

    const QRectF box = QPolygonF(points).boundingRect();
    object->frame = box.adjusted(-width / 2, -width / 2, width / 2, width / 2);
}

bool CRenderSceneBuilderSivra::placeInFrame(const QDomElement &element, const QDomElement &view,
    const CSchLibraryElement *libraryElement, Render_Object_struct *object, QSizeF *size)
{
    const int rotation = view.attribute(QStringLiteral("rotation")).toInt();
    const bool mirror = view.attribute(QStringLiteral("mirror")) == QLatin1String("1");
    double w = CRenderScene::clampSize(number(element, QStringLiteral("width")));
    double h = CRenderScene::clampSize(number(element, QStringLiteral("height")));
    QPointF topLeft(number(element, QStringLiteral("x")), number(element, QStringLiteral("y")));
    const bool framed = w > 1 || h > 1;
    if (!framed) {
        // Placed by its origin: the library size, scaled, centred on it.
        CConvertUtils utils(nullptr);
        const int scale = view.attribute(QStringLiteral("scale")).toInt();
        w = libraryElement ? utils.getSizeFromScale(libraryElement->width, scale)
                           : defaultSymbolSize;
        h = libraryElement ? utils.getSizeFromScale(libraryElement->height, scale)
                           : defaultSymbolSize;
        w = qMin(CRenderScene::clampSize(w), maxPageSize);
        h = qMin(CRenderScene::clampSize(h), maxPageSize);
        const QPointF origin = originPoint(view);
        topLeft = swapsFrame(rotation) ? origin - QPointF(h / 2, w / 2)
                                       : origin - QPointF(w / 2, h / 2);
    }
    w = qMin(w, maxPageSize);
    h = qMin(h, maxPageSize);
    const QSizeF box = swapsFrame(rotation) ? QSizeF(h, w) : QSizeF(w, h);
    object->frame = QRectF(topLeft, box);
    const QPointF centre = object->frame.center();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(normalisedRotation(rotation));
    if (mirror)
        t.scale(-1, 1);
    t.translate(-w / 2, -h / 2);
    object->transform = t;
    *size = QSizeF(w, h);
    return framed;
}

void CRenderSceneBuilderSivra::drawBody(const QDomElement &element, const QDomElement &view,
    const CSchLibraryElement *libraryElement, const QSizeF &size, Render_Object_struct *object)
{
    const QString objectClass = element.attribute(QStringLiteral("lib-item-class"));
    const QString name = element.attribute(QStringLiteral("lib-element"));
    const QColor color = objectColor(view);
    const QRectF local(QPointF(0, 0), size);
    if (objectClass == QLatin1String("table")
        || !element.firstChildElement(QStringLiteral("Column")).isNull()) {
        drawTable(element, view, size, object);
        return;
    }
    if (view.hasAttribute(QStringLiteral("customElement"))) {
        if (!drawCustomElement(view, size, object))
            drawFrameWithName(size, view.attribute(QStringLiteral("customElement")), color, object);
        return;
    }
    if (!element.firstChildElement(QStringLiteral("TransformerWinding")).isNull()) {
        drawTransformer(element, size, color, object);
        return;
    }
    if (!element.firstChildElement(QStringLiteral("Composite")).isNull()) {
        drawComposite(element, size, color, object);
        return;
    }
    const QColor border = palette.color(view.attribute(QStringLiteral("colorBorder")), color);
    QColor fill = palette.color(view.attribute(QStringLiteral("bgColor")));
    const double opacity = view.attribute(QStringLiteral("opacity")).toDouble();
    if (fill.isValid() && opacity > 0 && opacity < 1)
        fill.setAlphaF(opacity);
    if (objectClass == QLatin1String("container")) {
        double width = view.attribute(QStringLiteral("widthLineStyle")).toDouble();
        if (width <= 0)
            width = view.attribute(QStringLiteral("widthBorder")).toDouble();
        Render_Primitive_struct frame = rectangle(local,
            palette.color(view.attribute(QStringLiteral("colorLineStyle")), border), fill,
            qBound(1.0, width, 20.0));
        frame.dash = CRenderPalette::dashPattern(view.attribute(QStringLiteral("styleLineStyle")));
        object->primitives.append(std::move(frame));
        return;
    }
    if (objectClass == QLatin1String("compositeTP")) {
        Render_Primitive_struct frame = rectangle(local, QColor(Qt::gray), QColor());
        frame.dash = CRenderPalette::dashPattern(QStringLiteral("DashLine"));
        object->primitives.append(std::move(frame));
        return;
    }
    if (view.hasAttribute(QStringLiteral("inText"))
        && !(libraryElement && !libraryElement->symbol.isEmpty())) {
        if (fill.isValid())
            object->primitives.append(rectangle(local, QColor(), fill));
        drawText(view, size, object);
        return;
    }
    if (view.hasAttribute(QStringLiteral("points"))) {
        Render_Primitive_struct polygon = stroked(Render_Primitive_struct::Polygon, border, 1);
        polygon.points = pointList(view.attribute(QStringLiteral("points")), 1);
        polygon.fill = fill;
        object->primitives.append(std::move(polygon));
        return;
    }
    if (name.contains(QLatin1String("ellipse"))) {
        Render_Primitive_struct ellipse = rectangle(local, border, fill);
        ellipse.kind = Render_Primitive_struct::Ellipse;
        object->primitives.append(std::move(ellipse));
        return;
    }
    if (libraryElement && !libraryElement->symbol.isEmpty()) {
        drawSymbol(libraryElement, local, color, object);
        return;
    }
    if (view.hasAttribute(QStringLiteral("colorBorder")) || fill.isValid()) {
        object->primitives.append(rectangle(local, border, fill));
        const QString file = view.attribute(QStringLiteral("fileName"));
        if (!file.isEmpty())
            object->primitives.append(textIn(local, file, 12, border, 1, 1));
        return;
    }
    drawFrameWithName(size, name, color, object);
}

void CRenderSceneBuilderSivra::drawFrameWithName(const QSizeF &size, const QString &name,
    const QColor &color, Render_Object_struct *object) const
{
    const QRectF local(QPointF(0, 0), size);
    Render_Primitive_struct frame = rectangle(local, color, QColor());
    frame.dash = CRenderPalette::dashPattern(QStringLiteral("DotLine"));
    object->primitives.append(std::move(frame));
    object->primitives.append(
        textIn(local, name, qBound(4.0, size.height() * 0.3, 12.0), color, 1, 1));
}

void CRenderSceneBuilderSivra::drawSymbol(const CSchLibraryElement *libraryElement,
    const QRectF &into, const QColor &color, Render_Object_struct *object) const
{
    const double sx = into.width() / qMax(1, libraryElement->width);
    const double sy = into.height() / qMax(1, libraryElement->height);
    auto map = [&](const QPointF &p) {
        return QPointF(into.left() + p.x() * sx, into.top() + p.y() * sy);
    };
    auto mapRect = [&](const QRectF &r) { return QRectF(map(r.topLeft()), map(r.bottomRight())); };
    const double scale = qMin(sx, sy);
    for (const Symbol_Primitive_struct *s : libraryElement->symbol) {
        Render_Primitive_struct p
            = stroked(Render_Primitive_struct::Polyline, color, qMax(0.5, s->strokeWidth * scale));
        if (s->filled)
            p.fill = color;
        switch (s->kind) {
        case Symbol_Primitive_struct::Line:
        case Symbol_Primitive_struct::Polyline:
        case Symbol_Primitive_struct::Polygon:
            p.kind = s->kind == Symbol_Primitive_struct::Polygon
                ? Render_Primitive_struct::Polygon
                : Render_Primitive_struct::Polyline;
            for (const QPointF &point : s->points)
                p.points.append(map(point));
            break;
        case Symbol_Primitive_struct::Rect:
            p.kind = Render_Primitive_struct::Rect;
            p.rect = mapRect(s->rect);
            break;
        case Symbol_Primitive_struct::Ellipse:
            p.kind = Render_Primitive_struct::Ellipse;
            p.rect = mapRect(s->rect);
            break;
        case Symbol_Primitive_struct::Arc:
            p.kind = Render_Primitive_struct::Arc;
            p.rect = mapRect(s->rect);
            p.startAngle = s->startAngle;
            p.spanAngle = s->spanAngle;
            break;
        case Symbol_Primitive_struct::Text:
            p = textIn(QRectF(map(s->rect.topLeft()), QSizeF(0, 0)), s->text, s->fontSize * scale,
                color, 1, 1);
            break;
        }
        object->primitives.append(std::move(p));
    }
}

bool CRenderSceneBuilderSivra::drawCustomElement(
    const QDomElement &view, const QSizeF &size, Render_Object_struct *object)
{
    const auto found = customElements.constFind(view.attribute(QStringLiteral("customElement")));
    if (found == customElements.constEnd())
        return false;
    const QDomElement element = *found;
    QDomElement state = element.firstChildElement(QStringLiteral("State"));
    const QString wanted = view.attribute(QStringLiteral("state"));
    for (QDomElement s = state; !s.isNull(); s = s.nextSiblingElement(QStringLiteral("State"))) {
        if (s.attribute(QStringLiteral("state")) == wanted) {
            state = s;
            break;
        }
    }
    const double sx = size.width() / qMax(1.0, number(element, QStringLiteral("width"), 1));
    const double sy = size.height() / qMax(1.0, number(element, QStringLiteral("height"), 1));
    auto at = [&](const QDomElement &e, const char *x, const char *y) {
        return QPointF(number(e, QLatin1String(x)) * sx, number(e, QLatin1String(y)) * sy);
    };
    for (QDomElement e = state.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        QColor stroke = palette.color(e.attribute(QStringLiteral("stroke")));
        if (!stroke.isValid())
            stroke = palette.color(e.attribute(QStringLiteral("custom-color")), Qt::black);
        Render_Primitive_struct p = stroked(Render_Primitive_struct::Polyline, stroke,
            qBound(0.25, number(e, QStringLiteral("stroke-width"), 1), 50.0));
        QColor fill = palette.color(e.attribute(QStringLiteral("fill")));
        if (fill.isValid() && e.hasAttribute(QStringLiteral("opacity")))
            fill.setAlphaF(qBound(0.0, number(e, QStringLiteral("opacity")), 1.0));
        p.fill = fill.isValid() && fill.alpha() > 0 ? fill : QColor();
        if (tag == QLatin1String("line") || tag == QLatin1String("line_arrow")) {
            p.points = {at(e, "x1", "y1"), at(e, "x2", "y2")};
            p.fill = QColor();
            if (tag == QLatin1String("line_arrow"))
                object->primitives.append(CRenderScene::arrowHead(
                    p.points.at(0), p.points.at(1), p.strokeWidth * 3 + 4, stroke));
        } else if (tag == QLatin1String("polyline") || tag == QLatin1String("polygon")) {
            p.kind = tag == QLatin1String("polygon") ? Render_Primitive_struct::Polygon
                                                     : Render_Primitive_struct::Polyline;
            for (const QPointF &point : pointList(e.attribute(QStringLiteral("points")), 1))
                p.points.append(QPointF(point.x() * sx, point.y() * sy));
        } else if (tag == QLatin1String("rect") || tag == QLatin1String("arc")
            || tag == QLatin1String("picture")) {
            p.kind = tag == QLatin1String("arc") ? Render_Primitive_struct::Arc
                                                 : Render_Primitive_struct::Rect;
            p.rect = QRectF(at(e, "x", "y"),
                QSizeF(CRenderScene::clampSize(number(e, QStringLiteral("width")) * sx),
                    CRenderScene::clampSize(number(e, QStringLiteral("height")) * sy)));
            p.startAngle = number(e, QStringLiteral("startAngle"));
            p.spanAngle = number(e, QStringLiteral("spanAngle"));
        } else if (tag == QLatin1String("ellipse")) {
            p.kind = Render_Primitive_struct::Ellipse;
            const QPointF c = at(e, "cx", "cy");
            const double rx = CRenderScene::clampSize(number(e, QStringLiteral("rx")) * sx);
            const double ry = CRenderScene::clampSize(number(e, QStringLiteral("ry")) * sy);
            p.rect = QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
        } else if (tag == QLatin1String("text")) {
            QString text = e.attribute(QStringLiteral("text"));
            if (text.isEmpty())
                text = e.text();
            p = textIn(QRectF(at(e, "x", "y"), QSizeF(0, 0)), text,
                number(e, QStringLiteral("font-size"), 10) * qMin(sx, sy), stroke, 0, 1);
        } else {
            continue;
        }
        object->primitives.append(std::move(p));
    }
    return true;
}

void CRenderSceneBuilderSivra::drawTransformer(const QDomElement &element, const QSizeF &size,
    const QColor &color, Render_Object_struct *object)
{
    QVector<QColor> colors;
    for (QDomElement w = element.firstChildElement(QStringLiteral("TransformerWinding"));
         !w.isNull(); w = w.nextSiblingElement(QStringLiteral("TransformerWinding"))) {
        QColor c = palette.color(w.attribute(QStringLiteral("voltage")));
        if (!c.isValid())
            c = palette.color(w.attribute(QStringLiteral("colorStyle")), color);
        colors.append(c);
    }
    const double w = size.width();
    const double h = size.height();
    const bool wide = w >= h;
    const double longSide = wide ? w : h;
    const double shortSide = wide ? h : w;
    QVector<QPointF> centres;
    double d = 0;
    if (colors.size() >= 3) {
        d = qMin(w, h) * 0.6;
        centres = {QPointF(w / 2, d / 2), QPointF(d / 2, h - d / 2), QPointF(w - d / 2, h - d / 2)};
        if (!wide || w > h * 1.3)
            centres = {QPointF(d / 2, h / 2), QPointF(w / 2, h / 2), QPointF(w - d / 2, h / 2)};
    } else if (colors.size() == 2) {
        d = qMin(shortSide, longSide / 1.6);
        const double c1 = longSide / 2 - d * 0.3;
        const double c2 = longSide / 2 + d * 0.3;
        centres = wide ? QVector<QPointF> {QPointF(c1, h / 2), QPointF(c2, h / 2)}
                       : QVector<QPointF> {QPointF(w / 2, c1), QPointF(w / 2, c2)};
    } else {
        d = shortSide;
        centres = {QPointF(w / 2, h / 2)};
    }
    const double stroke = qMax(1.0, d / 12);
    for (int i = 0; i < centres.size() && i < colors.size(); ++i) {
        Render_Primitive_struct circle
            = stroked(Render_Primitive_struct::Ellipse, colors.at(i), stroke);
        circle.rect = QRectF(centres.at(i) - QPointF(d / 2, d / 2), QSizeF(d, d));
        object->primitives.append(std::move(circle));
    }
}

void CRenderSceneBuilderSivra::drawComposite(const QDomElement &element, const QSizeF &size,
    const QColor &color, Render_Object_struct *object)
{
    QVector<QDomElement> parts;
    for (QDomElement c = element.firstChildElement(QStringLiteral("Composite")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("Composite")))
        parts.append(c);
    const QRectF local(QPointF(0, 0), size);
    object->primitives.append(rectangle(local, color, QColor(), 0.5));
    Render_Primitive_struct spine = stroked(Render_Primitive_struct::Polyline, color, 1);
    spine.points = {QPointF(size.width() / 2, 0), QPointF(size.width() / 2, size.height())};
    object->primitives.append(std::move(spine));
    const double slot = size.height() / qMax(1, parts.size());
    const double side = qMin(slot * 0.8, size.width() * 0.6);
    for (int i = 0; i < parts.size(); ++i) {
        const QRectF cell(size.width() / 2 - side / 2, slot * i + (slot - side) / 2, side, side);
        CSchLibraryElement *device = library
            ? library->getElementByName(parts.at(i).attribute(QStringLiteral("className")))
            : nullptr;
        if (device && !device->symbol.isEmpty()) {
            const double aspect = double(device->width) / qMax(1, device->height);
            const QRectF fitted(
                cell.center().x() - side * aspect / 2, cell.top(), side * aspect, side);
            object->primitives.append(rectangle(fitted, QColor(), Qt::white));
            drawSymbol(device, fitted, color, object);
        } else {
            object->primitives.append(rectangle(cell, color, Qt::white, 0.5));
            object->primitives.append(
                textIn(cell, parts.at(i).attribute(QStringLiteral("className")).left(2),
                    side * 0.45, color, 1, 1));
        }
    }
}

void CRenderSceneBuilderSivra::drawTable(const QDomElement &element, const QDomElement &view,
    const QSizeF &size, Render_Object_struct *object)
{
    const int rows = qBound(1, view.attribute(QStringLiteral("num-rows")).toInt(), 1000);
    const int columns = qBound(1, view.attribute(QStringLiteral("num-columns")).toInt(), 1000);
    const QColor line = palette.color(view.attribute(QStringLiteral("line-color")), Qt::black);
    const double lineWidth
        = qBound(0.5, view.attribute(QStringLiteral("line-width")).toDouble(), 10.0);
    const double cw = size.width() / columns;
    const double rh = size.height() / rows;
    object->primitives.append(rectangle(QRectF(QPointF(0, 0), size), line,
        palette.color(view.attribute(QStringLiteral("background-color"))), lineWidth));
    struct Cell
    {
        QDomElement element;
        int row;
        int column;
        int span;
    };
    // A merged cell covers the cells to its right; those are not drawn.
    QVector<Cell> cells;
    QSet<qint64> covered;
    for (QDomElement column = element.firstChildElement(QStringLiteral("Column")); !column.isNull();
         column = column.nextSiblingElement(QStringLiteral("Column"))) {
        for (QDomElement e = column.firstChildElement(QStringLiteral("cell")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("cell"))) {
            Cell cell;
            cell.element = e;
            cell.row = qBound(0, e.attribute(QStringLiteral("numRow")).toInt(), rows - 1);
            cell.column = qBound(0, e.attribute(QStringLiteral("numColumn")).toInt(), columns - 1);
            cell.span
                = qBound(1, e.attribute(QStringLiteral("merge")).toInt(), columns - cell.column);
            for (int c = cell.column + 1; c < cell.column + cell.span; ++c)
                covered.insert(qint64(cell.row) * columns + c);
            cells.append(cell);
        }
    }
    for (const Cell &c : qAsConst(cells)) {
        if (covered.contains(qint64(c.row) * columns + c.column))
            continue;
        const QDomElement cell = c.element;
        const QRectF box(c.column * cw, c.row * rh, cw * c.span, rh);
        object->primitives.append(rectangle(
            box, line, palette.color(cell.attribute(QStringLiteral("bgColor"))), lineWidth));
        const QString text = cell.attribute(QStringLiteral("inText"));
        if (text.isEmpty())
            continue;
        Render_Primitive_struct p = textIn(box.adjusted(4, 0, -4, 0), text,
            number(cell, QStringLiteral("font-size"), 10) * 2,
            palette.color(cell.attribute(QStringLiteral("text-color")), Qt::black),
            cell.attribute(QStringLiteral("alignHor")).toInt(),
            cell.attribute(QStringLiteral("alignVert"), QStringLiteral("1")).toInt());
        p.bold = cell.attribute(QStringLiteral("font-weight")) == QLatin1String("bold");
        p.italic = cell.attribute(QStringLiteral("font-style")) == QLatin1String("italic");
        object->primitives.append(std::move(p));
    }
}

void CRenderSceneBuilderSivra::drawText(
    const QDomElement &view, const QSizeF &size, Render_Object_struct *object)
{
    double fontSize = view.attribute(QStringLiteral("fontSize")).toDouble();
    if (fontSize <= 0)
        fontSize = size.height() * 0.6;
    object->primitives.append(
        textIn(QRectF(QPointF(0, 0), size), view.attribute(QStringLiteral("inText")), fontSize,
            palette.color(view.attribute(QStringLiteral("fontColor")), Qt::black),
            view.attribute(QStringLiteral("alignHor")).toInt(),
            view.attribute(QStringLiteral("alignVert"), QStringLiteral("1")).toInt()));
}

// The caption ("Property_Podpis") beside the object, unturned; "%disp_name%"
// stands for the equipment's display name.
void CRenderSceneBuilderSivra::drawCaption(const QDomElement &element, Render_Object_struct *object)
{
    const QDomElement caption = element.firstChildElement(QStringLiteral("Property_Podpis"));
    if (caption.isNull() || object->frame.isNull())
        return;
    QString text = caption.attribute(QStringLiteral("subscriptName"));
    if (text.contains(QLatin1String("%disp_name%"))) {
        text.replace(QLatin1String("%disp_name%"),
            element.firstChildElement(QStringLiteral("Property_Tech"))
                .attribute(QStringLiteral("DispName")));
    }
    text = text.trimmed();
    if (text.isEmpty())
        return;
    const double size = qBound(4.0, number(caption, QStringLiteral("font-size"), 8) * 1.5, 60.0);
    const QRectF f = object->frame;
    const double wide = qMax(200.0, text.size() * size);
    const QString where = caption.attribute(QStringLiteral("fPosition"));
    QRectF box;
    int alignH = 0;
    int alignV = 1;
    if (where == QLatin1String("LEFT")) {
        box = QRectF(f.left() - 4 - wide, f.top(), wide, f.height());
        alignH = 2;
    } else if (where == QLatin1String("TOP")) {
        box = QRectF(f.center().x() - wide / 2, f.top() - size * 1.6, wide, size * 1.5);
        alignH = 1;
        alignV = 2;
    } else if (where == QLatin1String("BOTTOM")) {
        box = QRectF(f.center().x() - wide / 2, f.bottom() + size * 0.1, wide, size * 1.5);
        alignH = 1;
        alignV = 0;
    } else {
        box = QRectF(f.right() + 4, f.top(), wide, f.height());
    }
    Render_Primitive_struct p = textIn(box, text, size,
        palette.color(caption.attribute(QStringLiteral("color-text")), Qt::black), alignH, alignV);
    p.bold = caption.attribute(QStringLiteral("font-weight")) == QLatin1String("bold");
    p.italic = caption.attribute(QStringLiteral("font-style")) == QLatin1String("italic");
    object->pagePrimitives.append(std::move(p));
}
