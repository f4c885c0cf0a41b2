#include "CRenderSvgWriter.h"

#include "CRenderScene.h"

#include <QCoreApplication>
#include <QHash>
#include <QSaveFile>
#include <QtMath>

#include <cmath>

namespace {

// Two decimals at most, without trailing zeros: enough for output units and
// much faster than the general notation. Appended in place: a page of many
// objects is written without a temporary per number.
void appendNumber(QByteArray &out, double value)
{
    const double v = CRenderScene::clampCoordinate(value);
    qint64 hundredths = qRound64(v * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char digits[24];
    int n = 0;
    qint64 whole = hundredths / 100;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        out += digits[--n];
    const int fraction = int(hundredths % 100);
    if (fraction != 0) {
        out += '.';
        out += char('0' + fraction / 10);
        if (fraction % 10)
            out += char('0' + fraction % 10);
    }
}

void appendAttribute(QByteArray &out, const char *name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

QByteArray escaped(const QString &text)
{
    QString t = text.toHtmlEscaped();
    return t.replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
}

// The bytes of escaped(text), appended without temporaries when the text is
// ASCII (ids, types and outcomes nearly always are).
void appendEscaped(QByteArray &out, const QString &text)
{
    const int start = out.size();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x80) {
            out.truncate(start);
            out += escaped(text);
            return;
        }
        switch (u) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += ' ';
            break;
        default:
            out += char(u);
        }
    }
}

void appendColor(QByteArray &out, const QColor &c)
{
    out += "rgb(";
    appendNumber(out, c.red());
    out += ',';
    appendNumber(out, c.green());
    out += ',';
    appendNumber(out, c.blue());
    out += ')';
}

void appendPaint(QByteArray &out, const Render_Primitive_struct &p)
{
    if (p.fill.isValid() && p.fill.alpha() > 0) {
        out += " fill=\"";
        appendColor(out, p.fill);
        out += '"';
        if (p.fill.alpha() < 255)
            appendAttribute(out, "fill-opacity", p.fill.alphaF());
    } else {
        out += " fill=\"none\"";
    }
    if (p.stroke.isValid() && p.stroke.alpha() > 0) {
        out += " stroke=\"";
        appendColor(out, p.stroke);
        out += '"';
        appendAttribute(out, "stroke-width", p.strokeWidth);
        if (p.stroke.alpha() < 255)
            appendAttribute(out, "stroke-opacity", p.stroke.alphaF());
        if (!p.dash.isEmpty()) {
            out += " stroke-dasharray=\"";
            for (int i = 0; i < p.dash.size(); ++i) {
                if (i > 0)
                    out += ' ';
                appendNumber(out, p.dash.at(i) * p.strokeWidth);
            }
            out += '"';
        }
    }
}

void appendPoints(QByteArray &out, const QVector<QPointF> &points)
{
    out += " points=\"";
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            out += ' ';
        appendNumber(out, points.at(i).x());
        out += ',';
        appendNumber(out, points.at(i).y());
    }
    out += '"';
}

QPointF onEllipse(const QRectF &r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(
        r.center().x() + r.width() / 2 * qCos(a), r.center().y() - r.height() / 2 * qSin(a));
}

void appendText(QByteArray &out, const Render_Primitive_struct &p)
{
    static const char *anchors[] = {"start", "middle", "end"};
    static const char *baselines[] = {"hanging", "central", "alphabetic"};
    const int h = qBound(0, p.alignH, 2);
    const int v = qBound(0, p.alignV, 2);
    out += "<text";
    appendAttribute(out, "x",
        h == 0       ? p.rect.left()
            : h == 1 ? p.rect.center().x()
                     : p.rect.right());
    appendAttribute(out, "y",
        v == 0       ? p.rect.top()
            : v == 1 ? p.rect.center().y()
                     : p.rect.bottom());
    out += " font-family=\"sans-serif\"";
    appendAttribute(out, "font-size", p.fontSize);
    out += " text-anchor=\"";
    out += anchors[h];
    out += "\" dominant-baseline=\"";
    out += baselines[v];
    out += "\" fill=\"";
    appendColor(out, p.fill);
    out += '"';
    if (p.bold)
        out += " font-weight=\"bold\"";
    if (p.italic)
        out += " font-style=\"italic\"";
    out += '>';
    appendEscaped(out, p.text);
    out += "</text>\n";
}

void appendPrimitive(QByteArray &out, const Render_Primitive_struct &p)
{
    switch (p.kind) {
    case Render_Primitive_struct::Polyline:
    case Render_Primitive_struct::Polygon:
        if (p.points.size() < 2)
            return;
        out += p.kind == Render_Primitive_struct::Polyline ? "<polyline" : "<polygon";
        appendPoints(out, p.points);
        appendPaint(out, p);
        out += p.kind == Render_Primitive_struct::Polyline ? " stroke-linejoin=\"round\"/>\n"
                                                           : "/>\n";
        return;
    case Render_Primitive_struct::Rect: {
        const QRectF r = p.rect.normalized();
        out += "<rect";
        appendAttribute(out, "x", r.left());
        appendAttribute(out, "y", r.top());
        appendAttribute(out, "width", r.width());
        appendAttribute(out, "height", r.height());
        appendPaint(out, p);
        out += "/>\n";
        return;
    }
    case Render_Primitive_struct::Ellipse: {
        const QRectF r = p.rect.normalized();
        out += "<ellipse";
        appendAttribute(out, "cx", r.center().x());
        appendAttribute(out, "cy", r.center().y());
        appendAttribute(out, "rx", r.width() / 2);
        appendAttribute(out, "ry", r.height() / 2);
        appendPaint(out, p);
        out += "/>\n";
        return;
    }
    case Render_Primitive_struct::Arc: {
        if (qAbs(p.spanAngle) >= 360) {
            Render_Primitive_struct whole = p;
            whole.kind = Render_Primitive_struct::Ellipse;
            appendPrimitive(out, whole);
            return;
        }
        const QPointF a = onEllipse(p.rect, p.startAngle);
        const QPointF b = onEllipse(p.rect, p.startAngle + p.spanAngle);
        out += "<path d=\"M";
        appendNumber(out, a.x());
        out += ',';
        appendNumber(out, a.y());
        out += " A";
        appendNumber(out, p.rect.width() / 2);
        out += ',';
        appendNumber(out, p.rect.height() / 2);
        out += qAbs(p.spanAngle) > 180 ? " 0 1" : " 0 0";
        out += p.spanAngle > 0 ? " 0 " : " 1 ";
        appendNumber(out, b.x());
        out += ',';
        appendNumber(out, b.y());
        out += '"';
        appendPaint(out, p);
        out += "/>\n";
        return;
    }
    case Render_Primitive_struct::Text:
        if (!p.text.isEmpty())
            appendText(out, p);
        return;
    }
}

// What QByteArray::number(value, 'g', 8) gives, without its general
// conversion for the values frames have: at most two decimals and eight
// significant digits.
void appendMatrixValue(QByteArray &out, double value)
{
    const double v = CRenderScene::clampCoordinate(value);
    const qint64 hundredths = qRound64(v * 100);
    if (qAbs(v) < 1e6 && double(hundredths) / 100 == v && !(v == 0 && std::signbit(v)))
        appendNumber(out, v);
    else
        out += QByteArray::number(v, 'g', 8);
}

void appendMatrix(QByteArray &out, const QTransform &t)
{
    out += "<g transform=\"matrix(";
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            out += ' ';
        // Rotations need more than two decimals to keep a frame's corners.
        appendMatrixValue(out, values[i]);
    }
    out += ")\">\n";
}

} // namespace

QByteArray CRenderSvgWriter::toSvg(
    const CRenderScene &scene, const QString &idPrefix, int pixelWidth)
{
    QByteArray out;
    out.reserve(256 + scene.objectCount() * 400);
    const double w = qMax(1.0, scene.width);
    const double h = qMax(1.0, scene.height);
    const double shownWidth = pixelWidth > 0 ? pixelWidth : w;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    appendAttribute(out, "width", shownWidth);
    appendAttribute(out, "height", shownWidth * h / w);
    out += " viewBox=\"0 0 ";
    appendNumber(out, w);
    out += ' ';
    appendNumber(out, h);
    out += "\" data-page=\"" + QByteArray::number(scene.pageIndex + 1) + "\" data-pages=\""
        + QByteArray::number(scene.pageCount) + "\">\n";
    if (!scene.title.isEmpty())
        out += "<title>" + escaped(scene.title) + "</title>\n";
    out += "<rect class=\"page\" x=\"0\" y=\"0\"";
    appendAttribute(out, "width", w);
    appendAttribute(out, "height", h);
    out += " fill=\"";
    appendColor(out, scene.background);
    out += "\"/>\n";

    QHash<QString, int> seen;
    seen.reserve(scene.objectCount());
    for (const Render_Object_struct *object : scene.objects) {
        QString id = idPrefix + QLatin1Char('-') + object->id;
        const int n = seen[id]++;
        if (n > 0)
            id += QLatin1Char('~') + QString::number(n + 1);
        out += "<g id=\"";
        appendEscaped(out, id);
        out += "\" data-id=\"";
        appendEscaped(out, object->id);
        out += "\" data-type=\"";
        appendEscaped(out, object->type);
        out += '"';
        if (!object->outcome.isEmpty()) {
            out += " data-outcome=\"";
            appendEscaped(out, object->outcome);
            out += '"';
        }
        if (object->lost)
            out += " class=\"lost\"";
        out += ">\n";
        if (!object->title.isEmpty())
            out += "<title>" + escaped(object->title) + "</title>\n";
        if (!object->primitives.isEmpty()) {
            const bool plain = object->transform.isIdentity();
            if (!plain)
                appendMatrix(out, object->transform);
            for (const Render_Primitive_struct &p : object->primitives)
                appendPrimitive(out, p);
            if (!plain)
                out += "</g>\n";
        }
        for (const Render_Primitive_struct &p : object->pagePrimitives)
            appendPrimitive(out, p);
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
