/*
 * Data model and interface for a library of symbols held as a tree of heap records: an element
 * owns its named states, and a state owns its graphic primitives. Methods named fill take XML
 * elements and write into these records, while the serialize methods take the records and an XML
 * parent to write to. One primitive record serves lines, boxes, ellipses, arcs and point lists
 * alike, so only part of its fields matter for a given kind. Elements can also be looked up by
 * name.
 */
#ifndef CCONVERTCUSTOMELEMENT_H
#define CCONVERTCUSTOMELEMENT_H

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One graphic primitive of a custom element state.
struct Custom_Element_Prim_struct
{
    // A new record starts at 0, which matches no Custom_Element_Prim_kind value, not even
    // CustomPrimNone (-1), so it has no valid kind until one is assigned.
    int kind = 0;
    int elementIndex = 0;
    float rectX = 0;
    float rectY = 0;
    float rectWidth = 0;
    float rectHeight = 0;
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    QString polylinePoints;
    QString polygonPoints;
    float cx = 0;
    float cy = 0;
    float rx = 0;
    float ry = 0;
    QRectF arcRect;
    int startAngle = 0;
    int spanAngle = 0;
    QString color;
    QString color1;
    QString color2;
    QString color3;
    QString color4;
    QString fill;
    QString stroke;
    QString strokeWidth;
    float lineWidth = 0;
    float fillness = 0;
};

// One named state of a custom element.
struct Custom_Element_State_struct
{
    QString name;
    // Held apart from prims.size(), so code that adds or removes primitives has to update both.
    int primCount = 0;
    // The struct has no destructor, so deleting a state does not delete its primitives; they must
    // be deleted first, while this list can still be reached.
    QVector<Custom_Element_Prim_struct *> prims; // owned
};

// One custom element ("CustElem") of a scheme's own library.
struct Custom_Element_struct
{
    QString name;
    int width = 0;
    int height = 0;
    QString bounds;
    int originX = 0;
    int originY = 0;
    int index = 0;
    int stateCount = 0;
    // As with primitives, deleting an element leaves its states allocated, so a full release works
    // from the bottom up: primitives, states, then elements.
    QVector<Custom_Element_State_struct *> states; // owned
};

// Kinds of graphic primitive.
enum Custom_Element_Prim_kind {
    // Values are explicit and jump from 6 to 11, so they can't serve as consecutive array indexes.
    CustomPrimNone = -1,
    CustomPrimLine = 1,
    CustomPrimEllipse = 2,
    CustomPrimRect = 3,
    CustomPrimPolygon = 4,
    CustomPrimArc = 5,
    CustomPrimLineArrow = 6,
    CustomPrimPolyline = 11,
};

// The scheme's own library of custom elements ("Custom"): symbols drawn from
// graphic primitives, each with named states. Coordinates of the primitives
// are made relative to the element's top left corner on reading.
class CConvertCustomElement
{
public:
    explicit CConvertCustomElement(CConvertContext *context);
    ~CConvertCustomElement();

    void fill(const CXmlDocument &doc);
    void serialize(CXmlDocument &doc, CXmlElement section);
    // Hands out a record that stays owned by this object; the caller must not delete it or use it
    // once the records are gone.
    Custom_Element_struct *getElementFromName(const QString &name);
    void clear();

    // Reading steps.
    void fillElementAttr(CXmlElement element, Custom_Element_struct *record, int index);
    void fillState(CXmlElement state, Custom_Element_State_struct *record, int index);
    // Const, so unlike fillLine or fillRect it cannot change the origin or the current name held
    // by this object.
    void fillPainting(CXmlElement primitive, Custom_Element_Prim_struct *prim) const;
    void fillLine(CXmlElement primitive, Custom_Element_Prim_struct *prim);
    void fillPolygon(CXmlElement primitive, Custom_Element_Prim_struct *prim);
    void fillRect(CXmlElement primitive, Custom_Element_Prim_struct *prim);
    void fillEllipse(CXmlElement primitive, Custom_Element_Prim_struct *prim);
    void fillPath(CXmlElement primitive, Custom_Element_Prim_struct *prim) const;

    // Writing steps.
    void serializeElementAttr(CXmlElement libElement, Custom_Element_struct *record);
    void serializeState(
        CXmlDocument &doc, CXmlElement libElement, Custom_Element_State_struct *record);
    void serializePainting(CXmlElement element, Custom_Element_Prim_struct *prim);
    void serializeLine(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);
    void serializeLineArrow(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);
    void serializePolyline(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);
    void serializePolygon(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);
    void serializeRect(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);
    void serializeEllipse(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);
    void serializePath(CXmlDocument &doc, CXmlElement state, Custom_Element_Prim_struct *prim);

    int count = 0;
    QVector<Custom_Element_struct *> elements; // owned
    // Held on the object because the primitive readers receive only an XML node and a record, with
    // no origin parameter.
    int currentOriginX = 0;
    int currentOriginY = 0;
    QString currentElementName;
    CConvertContext *context = nullptr;

    // A copy would share the raw pointers in elements and byName, leaving two owners for the same
    // records.
    CConvertCustomElement(const CConvertCustomElement &) = delete;
    CConvertCustomElement &operator=(const CConvertCustomElement &) = delete;

private:
    void reportError(const QString &text, int key);
    void reportWrongPointCount(const QString &points, int key);
    void reportWrongPointFormat(const QString &points, int key);
    void readPrimitive(CXmlElement primitive, Custom_Element_Prim_struct *prim);
    QString pointListText(const QStringList &points, const QString &separator) const;
    // Takes the tag name as a parameter, so the same routine can write differently named XML
    // elements from one kind of record.
    void serializeSegment(
        CXmlDocument &doc, CXmlElement state, const QString &tag, Custom_Element_Prim_struct *prim);

    // First element per name.
    QHash<QString, Custom_Element_struct *> byName;
};

#endif // CCONVERTCUSTOMELEMENT_H
