#ifndef CSCHLIBRARYELEMENT_H
#define CSCHLIBRARYELEMENT_H

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

// One terminal of a library element, in library units from the element's
// top-left corner.
struct Terminal_struct
{
    int number = 0;
    QString name;
    int x = 0;
    int y = 0;
};

// One primitive of an element's symbol, in library units from the element's
// top-left corner. Only pictures use it; the converter ignores symbols.
struct Symbol_Primitive_struct
{
    enum Kind { Line, Rect, Ellipse, Arc, Polyline, Polygon, Text };
    Kind kind = Line;
    QVector<QPointF> points; // line: two points; polyline, polygon: all points
    QRectF rect; // rect, ellipse, arc: the bounding box; text: its anchor box
    int startAngle = 0; // arc, degrees, counter-clockwise from 3 o'clock
    int spanAngle = 0;
    bool filled = false; // rect, ellipse, polygon: filled with the stroke colour
    double strokeWidth = 1.0;
    QString text; // text
    double fontSize = 8.0; // text
};

// One element of the scheme element library: what a Modus type becomes in
// the target scheme. Owned by the library; valid while the library lives.
class CSchLibraryElement
{
public:
    CSchLibraryElement() = default;
    ~CSchLibraryElement();

    QString getObjectClass() const { return objectClass; }
    void clear();

    bool hasModusIndex = false;
    int modusIndex = 0;
    QString name;
    QString objectClass;
    QString caption;
    int width = 0;
    int height = 0;
    int terminalCount = 0;
    QVector<Terminal_struct *> terminals; // owned
    QVector<Symbol_Primitive_struct *> symbol; // owned; empty: drawn as a frame

    CSchLibraryElement(const CSchLibraryElement &) = delete;
    CSchLibraryElement &operator=(const CSchLibraryElement &) = delete;
};

#endif // CSCHLIBRARYELEMENT_H
