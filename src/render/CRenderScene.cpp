#include "CRenderScene.h"

#include <QtMath>

namespace {

// Larger than any page the converter writes (100000 output units) and far
// from the range where float transforms lose their precision.
const double coordinateLimit = 1e6;

} // namespace

CRenderScene::~CRenderScene()
{
    clear();
}

void CRenderScene::clear()
{
    qDeleteAll(objects);
    objects.clear();
}

Render_Object_struct *CRenderScene::addObject(const QString &id, const QString &type)
{
    auto *object = new Render_Object_struct;
    object->id = id;
    object->type = type;
    objects.append(object);
    return object;
}

double CRenderScene::clampCoordinate(double value)
{
    if (!qIsFinite(value))
        return 0;
    return qBound(-coordinateLimit, value, coordinateLimit);
}

double CRenderScene::clampSize(double value)
{
    if (!qIsFinite(value) || value < 0)
        return 0;
    return qMin(value, coordinateLimit);
}

Render_Primitive_struct CRenderScene::arrowHead(
    const QPointF &from, const QPointF &to, double size, const QColor &color)
{
    Render_Primitive_struct head;
    head.kind = Render_Primitive_struct::Polygon;
    head.fill = color;
    const QPointF d = to - from;
    const double length = qSqrt(d.x() * d.x() + d.y() * d.y());
    if (length <= 0)
        return head;
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    head.points = {to, to - u * size + n * size * 0.4, to - u * size - n * size * 0.4};
    return head;
}
