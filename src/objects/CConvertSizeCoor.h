#ifndef CCONVERTSIZECOOR_H
#define CCONVERTSIZECOOR_H

#include <QPointF>
#include <QString>
#include <QVector>

#include "CPageExtent.h"
#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// Geometry of one object: its origin, its frame (top-left corner, width and
// height) and the points of a line, bus or polygon, all in Modus units. It is
// written in output units (8 per Modus unit); library and custom element
// sizes are in output units and enter the frame multiplied by 0.125.
//
// While it is computed and written, the geometry raises the run's
// running page extent (pageMaxX, pageMaxY) to the object's right and bottom
// edge in output units.
class CConvertSizeCoor
{
public:
    // For the parts of a substation composite: bound later with the setters.
    CConvertSizeCoor();
    // For an object, which embeds its geometry.
    CConvertSizeCoor(CConvertContext *context, CConvertSDE *sde, CConvertType *type);
    ~CConvertSizeCoor();

    // Binding.
    void setModusConverter(CConvertContext *context);
    void setModusType(CConvertType *type);
    void setModusSDE(CConvertSDE *sde);

    // Reading, in this order: origin, points, then the frame.
    void fillOriginPos(CXmlElement element);
    void fillPointsSDE(CXmlElement element);
    void fillSizeCoor_All(const CXmlElement &element);

    // Frame rules by kind of object.
    void fillSizeCoor134();
    void fillSizeCoorPolygon();
    void fillSizeCoorSegment();
    void fillSizeCoorBus();
    void fillSizeCoorContainer();
    void fillSizeCoorText(CXmlElement element);
    void fillSizeCoorPoint();
    void fillSizeCoorComposite();
    void fillSizeCoorRazvilka();
    void fillSizeCoorDischarger();
    void fillSizeCoorCustomElement(CXmlElement element);
    void fillSizeCoorCompositeTP_74(CXmlElement element);
    void fillSizeCoorCompositeTP_80(CXmlElement element);
    void fillSizeObj();

    // Frames of the parts of a substation composite.
    void fillSizeCoorFromLibrary(int libraryIndex, int scale, int angle);
    void fillSizeCoorObjectLink(int libraryIndex);

    void setMaxWidthHeight();

    // Writing.
    void serializeSizeCoor(CXmlElement objectElement);
    void serializePointsToLine(CXmlElement objectElement);
    void setSizeCoorToAttributes(
        CXmlElement element, float frameX, float frameY, float frameWidth, float frameHeight);

    // Forgets the points; every other member keeps its value.
    void clear();

    float originX = 0;
    float originY = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    int busDirection = 0;
    int rotation = 0;
    QString originText;
    QString pointsText;
    QVector<QPointF> points;
    int typeIndex = 0;
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    CConvertType *type = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned; null for substation composite parts
    CConvertContext *context = nullptr; // not owned

    CConvertSizeCoor(const CConvertSizeCoor &) = delete;
    CConvertSizeCoor &operator=(const CConvertSizeCoor &) = delete;

private:
    void setFrameFromBoundingBox();
    void fillSymbol(float elementWidth, float elementHeight);
    void placeSymbol(float symbolWidth, float symbolHeight, int angle, bool writeBox);
    void fillSubstationFrame(int frameWidth, int frameHeight);
    float sizeFromScale(float size, int scale) const;
    int objectScale() const;
    int objectRotation() const;
    QString objectDeviceType() const;
    void deletePoints();
    void raisePageExtent(float right, float bottom, CPageExtent::Guard guard) const;
};

#endif // CCONVERTSIZECOOR_H
