/*
 * Draws a scene's objects through QPainter, either onto a painter the caller supplies or onto a
 * new image that can be saved as PNG. writePng calls paint, which picks the pixel size and scales
 * the painter, and paint calls paintScene, which sets each object's transform and hands its
 * primitives on one by one. The helpers turn a primitive's stroke, fill and ranges into painter
 * state, reading points, dashes and text from the scene, which must therefore stay alive and
 * unchanged while painting.
 */
#include "CRenderPainter.h"

#include "CRenderScene.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

namespace {

QPen penOf(const CRenderScene &scene, const Render_Primitive_struct &p)
{
    if (!p.stroke.isValid() || p.stroke.alpha() == 0)
        return Qt::NoPen;
    QPen pen(p.stroke, p.strokeWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    const Render_Span<double> dash = scene.dashOf(p);
    if (!dash.isEmpty()) {
        QVector<qreal> pattern;
        for (double d : dash)
            pattern.append(d);
        // QPen wants dashes and gaps in pairs, so an odd list gets its last entry again: 4, 2, 1
        // becomes 4, 2, 1, 1.
        if (pattern.size() % 2)
            pattern.append(pattern.last());
        pen.setDashPattern(pattern);
    }
    return pen;
}

QBrush brushOf(const Render_Primitive_struct &p)
{
    return p.fill.isValid() && p.fill.alpha() > 0 ? QBrush(p.fill) : QBrush(Qt::NoBrush);
}

void paintText(QPainter *painter, const CRenderScene &scene, const Render_Primitive_struct &p)
{
    const QStringView text = scene.textOf(p);
    if (text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size must be above zero, so a size of 0.3, which rounds to 0, is drawn as 1.
    font.setPixelSize(qMax(1, qRound(p.fontSize)));
    font.setBold(p.bold);
    font.setItalic(p.italic);
    painter->setFont(font);
    painter->setPen(p.fill.isValid() ? p.fill : QColor(Qt::black));
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Alignment numbers outside 0..2 are pulled to the nearest end before they index the tables: 5
    // means right or bottom, -1 left or top.
    const Qt::Alignment align
        = horizontal[qBound(0, p.alignH, 2)] | vertical[qBound(0, p.alignV, 2)];
    // The string borrows the scene's characters without copying, so it must not outlive this call.
    painter->drawText(p.rect, int(align) | Qt::TextDontClip | Qt::TextSingleLine,
        QString::fromRawData(text.data(), int(text.size())));
}

void paintPrimitive(QPainter *painter, const CRenderScene &scene, const Render_Primitive_struct &p)
{
    if (p.kind == Render_Primitive_struct::Text) {
        paintText(painter, scene, p);
        return;
    }
    // Pen and brush stay on the painter between primitives, so both are set anew even when the
    // result is no pen or no brush.
    painter->setPen(penOf(scene, p));
    const Render_Span<QPointF> points = scene.pointsOf(p);
    painter->setBrush(brushOf(p));
    switch (p.kind) {
    case Render_Primitive_struct::Polyline:
        painter->drawPolyline(points.constData(), points.size());
        break;
    case Render_Primitive_struct::Polygon:
        painter->drawPolygon(points.constData(), points.size());
        break;
    case Render_Primitive_struct::Rect:
        painter->drawRect(p.rect.normalized());
        break;
    case Render_Primitive_struct::Ellipse:
        painter->drawEllipse(p.rect.normalized());
        break;
    case Render_Primitive_struct::Arc:
        // QPainter takes angles in sixteenths of a degree: 90 degrees become 1440.
        painter->drawArc(p.rect.normalized(), qRound(p.startAngle * 16), qRound(p.spanAngle * 16));
        break;
    case Render_Primitive_struct::Text:
        break;
    }
}

} // namespace

void CRenderPainter::paintScene(QPainter *painter, const CRenderScene &scene)
{
    painter->fillRect(QRectF(0, 0, scene.width, scene.height), scene.background);
    const QTransform page = painter->transform();
    for (const Render_Object_struct *object : scene.objects) {
        // The left factor applies first, so object coordinates go to the page and then through
        // whatever transform the caller had set.
        painter->setTransform(object->transform * page);
        for (const Render_Primitive_struct &p : scene.primitivesOf(*object))
            paintPrimitive(painter, scene, p);
        // Page primitives are placed in page coordinates, so the object's transform is taken off
        // first. This also leaves the caller's transform in place after the last object.
        painter->setTransform(page);
        for (const Render_Primitive_struct &p : scene.pagePrimitivesOf(*object))
            paintPrimitive(painter, scene, p);
    }
}

QImage CRenderPainter::paint(const CRenderScene &scene, int pixelWidth)
{
    const double w = qMax(1.0, scene.width);
    const double h = qMax(1.0, scene.height);
    double scale = pixelWidth > 0 ? qMin(pixelWidth, maxPixels) / w : defaultPixels / qMax(w, h);
    // The height limit can make the image narrower than asked: a 100 by 1000 page at width 4000
    // starts with scale 40, would be 40000 high, and ends at scale 16 as 1600 by 16000.
    if (h * scale > maxPixels)
        scale = maxPixels / h;
    const int pw = qBound(1, qRound(w * scale), maxPixels);
    const int ph = qBound(1, qRound(h * scale), maxPixels);
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    image.fill(scene.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Each axis has its own factor because the sizes were rounded: a 300 by 7 page at width 100 is
    // 2 pixels high, so y scales by 2/7 rather than 1/3 and the page still fills the image.
    painter.scale(pw / w, ph / h);
    paintScene(&painter, scene);
    painter.end();
    return image;
}

bool CRenderPainter::writePng(
    const CRenderScene &scene, const QString &path, int pixelWidth, QString *error)
{
    const QImage image = paint(scene, pixelWidth);
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failure in an earlier step leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error) {
            *error = QCoreApplication::translate("CRenderPainter", "cannot write %1: %2")
                         .arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
