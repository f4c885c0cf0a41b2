#include "CRenderSvgWriter.h"

#include "CRenderScene.h"

#include <QCoreApplication>
#include <QHash>
#include <QSaveFile>
#include <QtMath>

namespace {

QByteArray num(double value)
{
    return QByteArray::number(CRenderScene::clampCoordinate(value), 'g', 8);
}

QByteArray escaped(const QString &text)
{
    QString t = text.toHtmlEscaped();
    return t.replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
}

QByteArray colorText(const QColor &c)
{
    return QByteArray("rgb(") + QByteArray::number(c.red()) + ',' + QByteArray::number(c.green())
        + ',' + QByteArray::number(c.blue()) + ')';
}

QByteArray paint(const Render_Primitive_struct &p)
{
    QByteArray out;
    if (p.fill.isValid() && p.fill.alpha() > 0) {
        out += " fill=\"" + colorText(p.fill) + '"';
        if (p.fill.alpha() < 255)
            out += " fill-opacity=\"" + num(p.fill.alphaF()) + '"';
    } else {
        out += " fill=\"none\"";
    }
    if (p.stroke.isValid() && p.stroke.alpha() > 0) {
        out += " stroke=\"" + colorText(p.stroke) + "\" stroke-width=\"" + num(p.strokeWidth)
            + '"';
        if (p.stroke.alpha() < 255)
            out += " stroke-opacity=\"" + num(p.stroke.alphaF()) + '"';
        if (!p.dash.isEmpty()) {
            QByteArray dash;
            for (double d : p.dash)
                dash += (dash.isEmpty() ? "" : " ") + num(d * p.strokeWidth);
            out += " stroke-dasharray=\"" + dash + '"';
        }
    }
    return out;
}

QByteArray pointsText(const QVector<QPointF> &points)
{
    QByteArray out;
    for (const QPointF &pt : points)
        out += (out.isEmpty() ? "" : " ") + num(pt.x()) + ',' + num(pt.y());
    return out;
}

QPointF onEllipse(const QRectF &r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(r.center().x() + r.width() / 2 * qCos(a),
        r.center().y() - r.height() / 2 * qSin(a));
}

QByteArray text(const Render_Primitive_struct &p)
{
    static const char *anchors[] = {"start", "middle", "end"};
    static const char *baselines[] = {"hanging", "central", "alphabetic"};
    const int h = qBound(0, p.alignH, 2);
    const int v = qBound(0, p.alignV, 2);
    const double x = h == 0 ? p.rect.left() : h == 1 ? p.rect.center().x() : p.rect.right();
    const double y = v == 0 ? p.rect.top() : v == 1 ? p.rect.center().y() : p.rect.bottom();
    QByteArray out = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-family=\"sans-serif\""
        + " font-size=\"" + num(p.fontSize) + "\" text-anchor=\"" + anchors[h]
        + "\" dominant-baseline=\"" + baselines[v] + "\" fill=\"" + colorText(p.fill) + '"';
    if (p.bold)
        out += " font-weight=\"bold\"";
    if (p.italic)
        out += " font-style=\"italic\"";
    return out + '>' + escaped(p.text) + "</text>\n";
}

QByteArray primitive(const Render_Primitive_struct &p)
{
    switch (p.kind) {
    case Render_Primitive_struct::Polyline:
        if (p.points.size() < 2)
            return QByteArray();
        return "<polyline points=\"" + pointsText(p.points) + '"' + paint(p)
            + " stroke-linejoin=\"round\"/>\n";
    case Render_Primitive_struct::Polygon:
        if (p.points.size() < 2)
            return QByteArray();
        return "<polygon points=\"" + pointsText(p.points) + '"' + paint(p) + "/>\n";
    case Render_Primitive_struct::Rect:
        return "<rect x=\"" + num(p.rect.left()) + "\" y=\"" + num(p.rect.top()) + "\" width=\""
            + num(qAbs(p.rect.width())) + "\" height=\"" + num(qAbs(p.rect.height())) + '"'
            + paint(p) + "/>\n";
    case Render_Primitive_struct::Ellipse:
        return "<ellipse cx=\"" + num(p.rect.center().x()) + "\" cy=\"" + num(p.rect.center().y())
            + "\" rx=\"" + num(qAbs(p.rect.width()) / 2) + "\" ry=\""
            + num(qAbs(p.rect.height()) / 2) + '"' + paint(p) + "/>\n";
    case Render_Primitive_struct::Arc: {
        if (qAbs(p.spanAngle) >= 360) {
            Render_Primitive_struct whole = p;
            whole.kind = Render_Primitive_struct::Ellipse;
            return primitive(whole);
        }
        const QPointF a = onEllipse(p.rect, p.startAngle);
        const QPointF b = onEllipse(p.rect, p.startAngle + p.spanAngle);
        return "<path d=\"M" + num(a.x()) + ',' + num(a.y()) + " A" + num(p.rect.width() / 2)
            + ',' + num(p.rect.height() / 2) + " 0 " + (qAbs(p.spanAngle) > 180 ? "1" : "0")
            + (p.spanAngle > 0 ? " 0 " : " 1 ") + num(b.x()) + ',' + num(b.y()) + '"' + paint(p)
            + "/>\n";
    }
    case Render_Primitive_struct::Text:
        return p.text.isEmpty() ? QByteArray() : text(p);
    }
    return QByteArray();
}

QByteArray matrix(const QTransform &t)
{
    return "matrix(" + num(t.m11()) + ' ' + num(t.m12()) + ' ' + num(t.m21()) + ' '
        + num(t.m22()) + ' ' + num(t.dx()) + ' ' + num(t.dy()) + ')';
}

} // namespace

QByteArray CRenderSvgWriter::toSvg(const CRenderScene &scene, const QString &idPrefix,
    int pixelWidth)
{
    QByteArray out;
    out.reserve(256 + scene.objectCount() * 300);
    const double w = qMax(1.0, scene.width);
    const double h = qMax(1.0, scene.height);
    const double shownWidth = pixelWidth > 0 ? pixelWidth : w;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(shownWidth) + "\" height=\""
        + num(shownWidth * h / w) + "\" viewBox=\"0 0 " + num(w) + ' ' + num(h)
        + "\" data-page=\"" + QByteArray::number(scene.pageIndex + 1) + "\" data-pages=\""
        + QByteArray::number(scene.pageCount) + "\">\n";
    if (!scene.title.isEmpty())
        out += "<title>" + escaped(scene.title) + "</title>\n";
    out += "<rect class=\"page\" x=\"0\" y=\"0\" width=\"" + num(w) + "\" height=\"" + num(h)
        + "\" fill=\"" + colorText(scene.background) + "\"/>\n";

    QHash<QString, int> seen;
    seen.reserve(scene.objectCount());
    for (const Render_Object_struct *object : scene.objects) {
        QString id = idPrefix + QLatin1Char('-') + object->id;
        const int n = seen[id]++;
        if (n > 0)
            id += QLatin1Char('~') + QString::number(n + 1);
        out += "<g id=\"" + escaped(id) + "\" data-id=\"" + escaped(object->id)
            + "\" data-type=\"" + escaped(object->type) + '"';
        if (!object->outcome.isEmpty())
            out += " data-outcome=\"" + escaped(object->outcome) + '"';
        if (object->lost)
            out += " class=\"lost\"";
        out += ">\n";
        if (!object->title.isEmpty())
            out += "<title>" + escaped(object->title) + "</title>\n";
        if (!object->primitives.isEmpty()) {
            const bool plain = object->transform.isIdentity();
            if (!plain)
                out += "<g transform=\"" + matrix(object->transform) + "\">\n";
            for (const Render_Primitive_struct &p : object->primitives)
                out += primitive(p);
            if (!plain)
                out += "</g>\n";
        }
        for (const Render_Primitive_struct &p : object->pagePrimitives)
            out += primitive(p);
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

bool CRenderSvgWriter::writeFile(const CRenderScene &scene, const QString &path, QString *error,
    const QString &idPrefix, int pixelWidth)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toSvg(scene, idPrefix, pixelWidth)) < 0
        || !file.commit()) {
        if (error) {
            *error = QCoreApplication::translate("CRenderSvgWriter", "cannot write %1: %2")
                         .arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
