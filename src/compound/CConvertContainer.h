#ifndef CCONVERTCONTAINER_H
#define CCONVERTCONTAINER_H

#include <QString>
#include <QVector>

#include "CConvertSdePart.h"
#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// Nested scheme of a container object (type indexes 310 and 323), written
// flattened into its container. Inside, nested node i + 1 is wired to entry i
// of the container object's own node list; other nested nodes are local.
//
// A bus (type index 24) carries an unfilled container too: the topology
// binding records in attachedObjects the point objects lying on the bus.
class CConvertContainer : public CConvertSdePart
{
public:
    // Containers nested deeper than this are kept as objects, but their
    // content is not read; the reading reports it to the diagnostics.
    static constexpr int maxNestingDepth = 200;

    CConvertContainer(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertContainer() override;

    void fill(CXmlElement sde);
    void fill323(CXmlElement sde);
    void serialize(CXmlDocument &doc, CXmlElement element);
    void serializeContainer(CXmlDocument &doc, CXmlElement parent, CConvertType *nestedType);
    void serializePropertyView(CXmlElement propertyView) override;
    int getSchemeNode(int node, int base) const;
    int flatNodes(int maxNode);
    void clear() override;
    const QVector<CConvertSDE *> *attachedObjectList() const override;

    QVector<CConvertSDE *> attachedObjects; // not owned
    int typeCount = 0;
    QVector<CConvertType *> types; // owned
    CConvertSDE *sde = nullptr;
    CConvertType *type = nullptr;
    CConvertContext *context = nullptr;
    QString bgColor;
    QString colorBorder;
    QString widthBorder;
    QString fRadius;
    QString styleLineStyle;
    // 1 for a container on a page, 2 for one directly inside it, and so on;
    // 0 until the container has been read.
    int nestingLevel = 0;

    CConvertContainer(const CConvertContainer &) = delete;
    CConvertContainer &operator=(const CConvertContainer &) = delete;

private:
    void fillFrame(const CXmlElement &sde);
    void fillNestedTypes(const CXmlElement &objectsElement);
    void recordNotWritable(const CConvertType *nestedType, const CConvertSDE *object);
    void serializeNestedObject(
        CXmlDocument &doc, CXmlElement parent, CConvertSDE *object, const QString &objectClass);
};

#endif // CCONVERTCONTAINER_H
