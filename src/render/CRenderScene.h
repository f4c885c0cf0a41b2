#ifndef CRENDERSCENE_H
#define CRENDERSCENE_H

#include "CRenderUtf8.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QTransform>
#include <QVector>
#include <QtNumeric>

#include <cmath>
#include <memory>
#include <vector>

// One drawing primitive of a picture, in the coordinates of the object that
// holds it (its transform maps them onto the page, in output units).
struct Render_Primitive_struct
{
    enum Kind { Polyline, Polygon, Rect, Ellipse, Arc, Text };
    Kind kind = Polyline;
    QVector<QPointF> points; // polyline, polygon
    QRectF rect; // rect, ellipse, arc: the bounding box; text: the box it is aligned in
    double startAngle = 0; // arc, degrees, counter-clockwise from 3 o'clock
    double spanAngle = 0;
    QColor stroke; // invalid: no outline
    double strokeWidth = 1.0;
    QVector<double> dash; // dash and gap lengths in units of the stroke width; empty: solid
    QColor fill; // invalid: not filled
    QString text;
    double fontSize = 10.0;
    bool bold = false;
    bool italic = false;
    int alignH = 0; // text: 0 left, 1 centre, 2 right
    int alignV = 1; // text: 0 top, 1 middle, 2 bottom
};
// Its members are all relocatable: a growing vector of primitives moves
// them as bytes instead of copying each.
Q_DECLARE_TYPEINFO(Render_Primitive_struct, Q_MOVABLE_TYPE);

// One drawn object: a group of primitives with the identity a viewer shows.
struct Render_Object_struct
{
    QString id; // the object's id in its document
    QString type; // output: "lib-element" (and class); input: the same, or "typ N"
    QString outcome; // the audit's outcome when known ("written", "lost", ...)
    QString title; // hover text: the reason of a loss
    bool lost = false; // drawn with a red outline
    QTransform transform; // object coordinates to page coordinates
    QRectF frame; // page coordinates: where the object lies
    QVector<Render_Primitive_struct> primitives;
    // Drawn in page coordinates over the object, unturned: captions and the
    // outline of a loss.
    QVector<Render_Primitive_struct> pagePrimitives;
};

// The picture of one page: its size and background and the objects on it,
// in drawing order. Holds one page only; a scheme is drawn page by page.
class CRenderScene
{
public:
    CRenderScene() = default;
    ~CRenderScene();

    void clear();
    Render_Object_struct *addObject(const QString &id, const QString &type);
    Render_Object_struct *addObject(QString &&id, const QString &type);
    int objectCount() const { return objects.size(); }
    const Render_Object_struct *objectAt(int index) const { return objects.at(index); }

    // A number as QString::toDouble reads it (the same value, the same *ok),
    // the plain decimals of a written document ("-12.5") without the
    // general parser.
    static double number(QStringView text, bool *ok = nullptr);
    static double number(const CRenderUtf8 &text, bool *ok = nullptr)
    {
        if (text.isEmpty()) {
            // An absent attribute, read often: what toDouble gives for "".
            if (ok)
                *ok = false;
            return 0;
        }
        return plainNumber(text, ok);
    }
    // The plain decimal that starts at `from` ("-12.5", read as number()
    // reads it) into *value; the byte after it, or null when the text there
    // is not one (then number() reads it).
    static const char *readDecimal(const char *from, const char *end, double *value);
    // Keeps a number usable in a picture: not finite gives 0, and the
    // magnitude is bounded so that no transform or image explodes.
    static double clampCoordinate(double value)
    {
        if (!std::isfinite(value))
            return 0;
        return qBound(-coordinateLimit, value, coordinateLimit);
    }
    static double clampSize(double value);
    // A value of a page tree as QString::fromUtf8 makes it (null for an
    // absent one), the characters of the scripts a scheme is written in
    // decoded directly.
    static QString decode(const CRenderUtf8 &text);
    // A filled arrow head at `to`, pointing away from `from`.
    static Render_Primitive_struct arrowHead(
        const QPointF &from, const QPointF &to, double size, const QColor &color);

    // Larger than any page the converter writes (100000 output units) and
    // far from the range where float transforms lose their precision.
    static constexpr double coordinateLimit = 1e6;

    QString title;
    int pageIndex = 0; // from 0
    int pageCount = 0;
    double width = 2000;
    double height = 2000;
    QColor background = Qt::white;
    QVector<Render_Object_struct *> objects; // owned, in `blocks`

    CRenderScene(const CRenderScene &) = delete;
    CRenderScene &operator=(const CRenderScene &) = delete;

private:
    static double plainNumber(const CRenderUtf8 &text, bool *ok);

    // The objects are made a block at a time: one allocation per block
    // instead of one per object.
    enum : int { ObjectBlock = 256 };
    std::vector<std::unique_ptr<Render_Object_struct[]>> blocks;
    int usedInBlock = 0;
};

#endif // CRENDERSCENE_H
