#ifndef CCONVERTCUSTOMELEMENT_H
#define CCONVERTCUSTOMELEMENT_H

#include <QDomDocument>
#include <QDomElement>
#include <QRectF>
#include <QString>
#include <QVector>

class CSchModusConverter;

// One graphic primitive of a custom element state.
struct Custom_Element_Prim_struct
{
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
    int primCount = 0;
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
    QVector<Custom_Element_State_struct *> states; // owned
};

// The scheme's library of custom elements.
class CConvertCustomElement
{
public:
    explicit CConvertCustomElement(CSchModusConverter *converter);
    ~CConvertCustomElement();

    void fill(QDomDocument doc);
    void serialize(QDomDocument doc, QDomElement section);
    Custom_Element_struct *getElementFromName(const QString &name);
    void clear();

    int count = 0;
    QVector<Custom_Element_struct *> elements; // owned
    int currentOriginX = 0;
    int currentOriginY = 0;
    QString currentElementName;
    CSchModusConverter *converter = nullptr;

    CConvertCustomElement(const CConvertCustomElement &) = delete;
    CConvertCustomElement &operator=(const CConvertCustomElement &) = delete;
};

#endif // CCONVERTCUSTOMELEMENT_H
