#ifndef CRENDERSCENE_H
#define CRENDERSCENE_H

#include "CRenderUtf8.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QTransform>
#include <QVector>
#include <QtNumeric>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

// A run of values in one of the scene's stores, read in place.
template<typename T> class Render_Span
{
public:
    Render_Span() = default;
    Render_Span(const T *begin, int size) : from(begin), count(size) { }
    const T *begin() const { return from; }
    const T *end() const { return from + count; }
    const T *constData() const { return from; }
    int size() const { return count; }
    bool isEmpty() const { return count == 0; }
    const T &at(int index) const { return from[index]; }
    const T &first() const { return from[0]; }
    const T &last() const { return from[count - 1]; }
    QVector<T> toVector() const { return QVector<T>(from, from + count); }

private:
    const T *from = nullptr;
    int count = 0;
};

// Where a primitive's points, dashes or characters stand in the scene's
// stores: `count` values from `first`.
struct Render_Range_struct
{
    int first = 0;
    int count = 0;
};

// One drawing primitive of a picture, in the coordinates of the object that
// holds it (its transform maps them onto the page, in output units). Its
// points, dash pattern and text are kept by the scene (pointsOf(), dashOf(),
// textOf()), so that a primitive is a plain value, copied as bytes.
struct Render_Primitive_struct
{
    enum Kind { Polyline, Polygon, Rect, Ellipse, Arc, Text };
    Kind kind = Polyline;
    Render_Range_struct points; // polyline, polygon
    QRectF rect; // rect, ellipse, arc: the bounding box; text: the box it is aligned in
    double startAngle = 0; // arc, degrees, counter-clockwise from 3 o'clock
    double spanAngle = 0;
    QColor stroke; // invalid: no outline
    double strokeWidth = 1.0;
    Render_Range_struct dash; // dash and gap lengths in units of the stroke width; none: solid
    QColor fill; // invalid: not filled
    Render_Range_struct text;
    double fontSize = 10.0;
    bool bold = false;
    bool italic = false;
    int alignH = 0; // text: 0 left, 1 centre, 2 right
    int alignV = 1; // text: 0 top, 1 middle, 2 bottom
};
Q_DECLARE_TYPEINFO(Render_Primitive_struct, Q_MOVABLE_TYPE);

// One drawn object: a group of primitives with the identity a viewer shows.
// Its texts and primitives are kept by the scene (idOf(), typeOf(),
// primitivesOf(), ...).
struct Render_Object_struct
{
    Render_Range_struct id; // the object's id in its document
    int type = 0; // output: "lib-element" (and class); input: the same, or "typ N"
    int outcome = 0; // the audit's outcome when known ("written", "lost", ...)
    Render_Range_struct title; // hover text: the reason of a loss
    bool lost = false; // drawn with a red outline
    QTransform transform; // object coordinates to page coordinates
    QRectF frame; // page coordinates: where the object lies
    Render_Range_struct primitives;
    // Drawn in page coordinates over the object, unturned: captions and the
    // outline of a loss.
    Render_Range_struct pagePrimitives;
};

// The picture of one page: its size and background and the objects on it,
// in drawing order. Holds one page only; a scheme is drawn page by page.
class CRenderScene
{
public:
    CRenderScene();
    ~CRenderScene();

    // Forgets the page; the stores keep their room for the next one.
    void clear();
    // Room for about this many objects, primitives, points and characters.
    void reserve(int objectCount, int primitiveCount, int pointCount, int characters);
    Render_Object_struct *addObject(QStringView id, QStringView type);
    // The id as a value of a page tree (UTF-8), decoded as decode() does.
    Render_Object_struct *addObject(const CRenderUtf8 &id, QStringView type);
    // The same with the type as nameNumber() gave it on this page.
    Render_Object_struct *addObject(const CRenderUtf8 &id, int type);
    int objectCount() const { return objects.size(); }
    const Render_Object_struct *objectAt(int index) const { return objects.at(index); }

    // What an object shows.
    QStringView idOf(const Render_Object_struct &object) const { return textIn(object.id); }
    const QString &typeOf(const Render_Object_struct &object) const
    {
        return names.at(object.type);
    }
    // Empty when not known.
    const QString &outcomeOf(const Render_Object_struct &object) const
    {
        return names.at(object.outcome);
    }
    QStringView titleOf(const Render_Object_struct &object) const { return textIn(object.title); }
    void setOutcome(Render_Object_struct *object, QStringView outcome);
    void setOutcome(Render_Object_struct *object, int outcome) { object->outcome = outcome; }
    // The number of a type or outcome on this page (until clear()), for
    // many objects of one kind without a look-up each.
    int nameNumber(QStringView name);
    void setTitle(Render_Object_struct *object, QStringView title);
    // The distinct types and outcomes of the page: Render_Object_struct::type
    // and ::outcome index them, 0 is the empty text.
    int nameCount() const { return names.size(); }

    // An object's primitives, in drawing order.
    Render_Span<Render_Primitive_struct> primitivesOf(const Render_Object_struct &object) const
    {
        return primitivesIn(object.primitives);
    }
    Render_Span<Render_Primitive_struct> pagePrimitivesOf(const Render_Object_struct &object) const
    {
        return primitivesIn(object.pagePrimitives);
    }
    Render_Span<Render_Primitive_struct> primitivesIn(const Render_Range_struct &range) const
    {
        return Render_Span<Render_Primitive_struct>(store.constData() + range.first, range.count);
    }
    Render_Span<QPointF> pointsOf(const Render_Primitive_struct &primitive) const
    {
        return Render_Span<QPointF>(
            pointStore.constData() + primitive.points.first, primitive.points.count);
    }
    Render_Span<double> dashOf(const Render_Primitive_struct &primitive) const
    {
        return Render_Span<double>(
            dashStore.constData() + primitive.dash.first, primitive.dash.count);
    }
    QStringView textOf(const Render_Primitive_struct &primitive) const
    {
        return textIn(primitive.text);
    }

    // Appends a primitive to an object (to its page primitives); the
    // reference holds until the next primitive is added.
    Render_Primitive_struct &addPrimitive(
        Render_Object_struct *object, const Render_Primitive_struct &primitive);
    Render_Primitive_struct &addPagePrimitive(
        Render_Object_struct *object, const Render_Primitive_struct &primitive);
    void clearPagePrimitives(Render_Object_struct *object) { object->pagePrimitives.count = 0; }
    // Where the next primitive added goes, and the primitives from `first`
    // on added to `object` as well: an object without primitives of its own
    // refers to them, else they are copied (a copy shares their points and
    // texts).
    int primitiveEnd() const { return store.size(); }
    void addPrimitives(Render_Object_struct *object, int first, int count);
    // Makes the primitives of `object` the last of the store, so that what
    // is added to it next follows them.
    void moveToEnd(Render_Object_struct *object);

    // The points, dash pattern and text of a primitive, kept by the scene.
    void setPoints(Render_Primitive_struct *primitive, const QPointF *points, int count);
    void setPoints(Render_Primitive_struct *primitive, std::initializer_list<QPointF> points)
    {
        setPoints(primitive, points.begin(), int(points.size()));
    }
    // Room for `count` points of a primitive, to be filled in.
    QPointF *addPoints(Render_Primitive_struct *primitive, int count);
    void setDash(Render_Primitive_struct *primitive, const QVector<double> &dash);
    void setText(Render_Primitive_struct *primitive, QStringView text);
    // The text as a value of a page tree (UTF-8), decoded as decode() does.
    void setText(Render_Primitive_struct *primitive, const CRenderUtf8 &text);
    // Leaves out the blanks at either end of a primitive's text, as
    // QString::trimmed() does.
    void trimText(Render_Primitive_struct *primitive) const;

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
    static int decodeInto(const CRenderUtf8 &text, QChar *out);
    // A filled arrow head at `to`, pointing away from `from`.
    Render_Primitive_struct arrowHead(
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
    QStringView textIn(const Render_Range_struct &range) const
    {
        return QStringView(texts.constData() + range.first, range.count);
    }
    Render_Range_struct addText(QStringView text);
    Render_Range_struct addText(const CRenderUtf8 &text);
    int nameOf(QStringView name, int *last);
    Render_Object_struct *newObject(int type);
    static void moveRangeToEnd(
        QVector<Render_Primitive_struct> *primitives, Render_Range_struct *range);
    // The primitive added at the end of `range` (moved to the end first).
    Render_Primitive_struct &appendToRange(
        Render_Range_struct *range, const Render_Primitive_struct &primitive);

    // The objects are made a block at a time: one allocation per block
    // instead of one per object, kept for the next page.
    enum : int { ObjectBlock = 256 };
    std::vector<std::unique_ptr<Render_Object_struct[]>> blocks;
    size_t blocksUsed = 0;
    int usedInBlock = ObjectBlock;
    bool blockIsNew = false; // its objects are as made, not yet used
    // Every primitive, point, dash length and character of the page.
    QVector<Render_Primitive_struct> store;
    QVector<QPointF> pointStore;
    QVector<double> dashStore;
    // The characters of every text, in room that grows by doubling and is
    // never filled ahead.
    struct TextStore
    {
        std::unique_ptr<QChar[]> room;
        int used = 0;
        int capacity = 0;
        int size() const { return used; }
        const QChar *constData() const { return room.get(); }
        void reserve(int count);
        // Room for `count` characters after those held, to be filled in.
        QChar *append(int count);
    };
    TextStore texts;
    // The types and outcomes, each once, found by the hash of their
    // characters; the type and the outcome looked up last.
    QVector<QString> names;
    QMultiHash<uint, int> nameIndex;
    int lastType = 0;
    int lastOutcome = 0;
};

#endif // CRENDERSCENE_H
