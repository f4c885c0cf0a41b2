/*
 * Reads the nested scheme of a container object into a list of types with their objects, ties the
 * nested node numbers into the surrounding numbering, and writes the nested objects out. Both
 * reading entries take the frame first and then the types; the page reader may come back here for
 * containers inside containers, with the depth counted in the run. Renumbering and the layer shift
 * change the nested objects in place, so each counts on running once, after reading. In writing,
 * the content of an inner container lands beside that container's element, not inside it.
 */
#include "CConvertContainer.h"

#include "CConversionAudit.h"
#include "CConversionRun.h"
#include "CConvertContext.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CConvertUtils.h"

#include <QCoreApplication>

namespace {

// Counts a container reading in progress in the run's model: a container
// read while n others are being read lies at nesting level n + 1. The nested
// objects are read by the page reader's dispatch, which reaches fill() again
// for nested containers, so the count is kept with the run rather than passed
// down.
class ReadingScope
{
public:
    // The destructor takes the count back on every way out of the scope, so an early return or an
    // exception can't leave the run one level too deep.
    explicit ReadingScope(int &depth) : depth(depth) { ++depth; }
    ~ReadingScope() { --depth; }
    ReadingScope(const ReadingScope &) = delete;
    ReadingScope &operator=(const ReadingScope &) = delete;

private:
    // Refers to the run's own counter, which has to outlive the scope object.
    int &depth;
};

// Bounds the stored count by the list's real length, so a negative count gives 0 and a count of 3
// over two entries gives 2. The loops below can then index without further checks.
int visibleTypeCount(const CConvertContainer *container)
{
    return qBound(0, container->typeCount, container->types.size());
}

// Same bound as for the types: the smaller of the count and the list length, never below 0.
int visibleObjectCount(const CConvertType *type)
{
    return qBound(0, type->objectCount, type->objects.size());
}

// Empty layer texts take the type's, then "150"; the object keeps the result.
void defaultLayers(CConvertSDE *object)
{
    // Used when neither the object nor its type names a layer. Foreground and background are
    // settled separately, so one may come from the type and the other from here.
    const QString fallback = QStringLiteral("150");
    if (object->layer.isEmpty())
        object->layer = object->type ? object->type->layer : QString();
    if (object->layer.isEmpty())
        object->layer = fallback;
    if (object->layerBg.isEmpty())
        object->layerBg = object->type ? object->type->layerBg : QString();
    if (object->layerBg.isEmpty())
        object->layerBg = fallback;
}

// Decimal text of the layer plus the shift; a text that is no number counts 0.
QString shiftedLayer(const QString &layer, int shift)
{
    // The sum is formed in 64 bits, so a large layer number plus the shift can't overflow before
    // it is brought back to int.
    return QString::number(CConvertUtils::clampToInt(qint64(layer.toInt()) + shift));
}

bool isContainerClass(const QString &objectClass)
{
    return objectClass == QLatin1String("container");
}

// An object needs both an object class and an element name from its type. One attached to a bus is
// refused as well, since the bus writes it.
bool isWritable(const CConvertType *type, const CConvertSDE *object)
{
    return !type->objectClass.isEmpty() && !type->elementName.isEmpty() && !object->attachedToBus;
}

} // namespace

CConvertContainer::CConvertContainer(CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : sde(sde), type(type), context(context)
{ }

CConvertContainer::~CConvertContainer()
{
    // Inside a destructor this call reaches this class's own clear(), which frees the nested
    // types.
    clear();
}

// ---------------------------------------------------------------- reading

void CConvertContainer::fill(CXmlElement sde)
{
    // The frame is read before the content, so a container whose content is missing or nested too
    // deep still has its border and background.
    fillFrame(sde);
    fillNestedTypes(sde.firstChildElement(QStringLiteral("SDEObjects")));
}

void CConvertContainer::fill323(CXmlElement sde)
{
    fillFrame(sde);
    // Here the nested objects lie one element further down than in fill(). The two lookups are
    // chained without a test, and a null result simply means a container with no content.
    const CXmlElement unfolded = sde.firstChildElement(QStringLiteral("UnFoldViewsData"));
    fillNestedTypes(unfolded.firstChildElement(QStringLiteral("SDEObjects")));
}

void CConvertContainer::fillFrame(const CXmlElement &sde)
{
    CConvertUtils *utils = context->utils;
    bgColor = utils->getColorFromAttr(sde, QStringLiteral("bgColor"));
    const CXmlElement lineStyle = sde.firstChildElement(QStringLiteral("LineStyle"));
    // Without a line style the border fields keep their values, empty on a fresh container. The
    // type's colour is therefore used only when a line style is there but names no colour.
    if (lineStyle.isNull())
        return;
    colorBorder = utils->getColorFromAttr(lineStyle, QStringLiteral("color"));
    if (colorBorder.isEmpty() && type)
        colorBorder = type->color;
    widthBorder = lineStyle.attribute(QStringLiteral("width"));
    fRadius = lineStyle.attribute(QStringLiteral("fRadius"));
    styleLineStyle = context->getTranslate(lineStyle.attribute(QStringLiteral("style")));
}

void CConvertContainer::fillNestedTypes(const CXmlElement &objectsElement)
{
    // The run's depth counts the containers being read around this one: 0 on a page gives level 1,
    // and one open container gives level 2. The level is set before the null test, so an empty
    // container has one too.
    nestingLevel = (context ? context->run()->containerDepth : 0) + 1;
    if (objectsElement.isNull())
        return;
    // Level 200 is still read and level 201 is not. The container itself stays as an object with
    // no types, while the objects below it are entered in the audit as lost.
    if (nestingLevel > maxNestingDepth) {
        const QString message = QCoreApplication::translate("CConvertContainer",
            "Containers nested deeper than %1 levels: the content "
            "of container %2 is left out")
                                    .arg(maxNestingDepth)
                                    .arg(sde ? sde->id : QString());
        context->diagnostika->addError(message, sde ? sde->tagNumber : -1, 1);
        context->auditLostBelow(objectsElement, QStringLiteral("container-too-deep"),
            QCoreApplication::translate(
                "CConversionAudit", "The object is inside containers nested deeper than %1 levels")
                .arg(maxNestingDepth));
        return;
    }

    // Opened only after the limit check and held until the function ends, so containers met by
    // readAllSDE() in the loop see a depth one higher.
    const ReadingScope scope(context->run()->containerDepth);
    for (CXmlElement typeElement = objectsElement.firstChildElement(QStringLiteral("Type"));
         !typeElement.isNull();
         typeElement = typeElement.nextSiblingElement(QStringLiteral("Type"))) {
        // The type is filled before its objects because they are read against it. The diagnostics
        // come last, as they take the object count, which is known only after the objects have
        // been read.
        auto *nestedType = new CConvertType(context);
        nestedType->fill(typeElement);
        context->readAllSDE(typeElement, nestedType);
        types.append(nestedType);
        context->diagnostika->addType(
            nestedType->typeIndex, nestedType->caption, nestedType->objectCount, nestedType->known);
    }
    typeCount = types.size();
}

// ---------------------------------------------------------------- nodes

int CConvertContainer::getSchemeNode(int node, int base) const
{
    // Zero and negative numbers mean no connection and become 0, so they never get the base added.
    if (node <= 0)
        return 0;
    const int wired = sde ? qBound(0, sde->nodeCount, int(CConvertSDE::maxNodes)) : 0;
    // Numbers beyond the container's own node list are local. With base 50 and outer nodes {7,
    // 12}, node 2 becomes 12 and node 3 becomes 53.
    if (node > wired)
        return CConvertUtils::clampToInt(qint64(node) + qint64(base));
    // A null sde can't get this far: it makes the wired count 0, and any positive node has then
    // already returned as local.
    const int outer = sde->nodes[node - 1];
    // The unsigned cast turns a negative entry into a huge number, so one comparison rejects both
    // ends. A rejected entry is numbered as if it were local.
    if (uint(outer) <= 100000u)
        return outer;
    return CConvertUtils::clampToInt(qint64(node) + qint64(base));
}

int CConvertContainer::flatNodes(int maxNode)
{
    // The base stays fixed for the whole pass while the result grows. Two objects sharing local
    // node 3 with base 50 both get 53 and stay connected; adding the running maximum instead would
    // part them.
    const int base = maxNode;
    int result = maxNode;
    for (int t = 0; t < visibleTypeCount(this); ++t) {
        CConvertType *nestedType = types.at(t);
        for (int i = 0; i < visibleObjectCount(nestedType); ++i) {
            CConvertSDE *object = nestedType->objects.at(i);
            const int count = qBound(0, object->nodeCount, int(CConvertSDE::maxNodes));
            for (int n = 0; n < count; ++n) {
                // Overwrites the node in place, so a second pass would map numbers already mapped.
                // The container object's own nodes must be final first, because getSchemeNode()
                // copies from them.
                object->nodes[n] = getSchemeNode(object->nodes[n], base);
                result = qMax(result, object->nodes[n]);
            }
        }
    }
    // At least the maxNode passed in, so the caller can use it as the base for the next numbering.
    return result;
}

// ---------------------------------------------------------------- writing

void CConvertContainer::serialize(CXmlDocument &doc, CXmlElement element)
{
    if (!sde)
        return;
    context->audit->markWritten(sde->auditEntry, element.tagName(), sde->id);
    element.setAttribute(QStringLiteral("id"), sde->id);
    // A container without a type still gets both attributes, with empty values.
    element.setAttribute(QStringLiteral("lib-element"), type ? type->elementName : QString());
    element.setAttribute(QStringLiteral("lib-item-class"), type ? type->objectClass : QString());
    sde->geometry.serializeSizeCoor(element);
    sde->serializeAllProperties(doc, element);

    for (int t = 0; t < visibleTypeCount(this); ++t) {
        CConvertType *nestedType = types.at(t);
        const QString &objectClass = nestedType->objectClass;
        if (isContainerClass(objectClass)) {
            serializeContainer(doc, element, nestedType);
            continue;
        }
        // Buses and lines skip the isWritable() test here, so they are written even when the type
        // has no element name.
        const bool shape = objectClass == QLatin1String("busExt")
            || objectClass == QLatin1String("electric-line")
            || objectClass == QLatin1String("static-line");
        for (int i = 0; i < visibleObjectCount(nestedType); ++i) {
            CConvertSDE *object = nestedType->objects.at(i);
            if (shape || isWritable(nestedType, object))
                serializeNestedObject(doc, element, object, objectClass);
            else
                recordNotWritable(nestedType, object);
        }
    }
}

void CConvertContainer::serializeContainer(
    CXmlDocument &doc, CXmlElement parent, CConvertType *nestedType)
{
    if (!nestedType)
        return;
    for (int i = 0; i < visibleObjectCount(nestedType); ++i) {
        CConvertSDE *object = nestedType->objects.at(i);
        defaultLayers(object);
        // Taken after defaultLayers(), so an empty layer shifts the content by its default and not
        // by 0.
        const int layerShift = object->layer.toInt();
        const int layerBgShift = object->layerBg.toInt();

        CXmlElement element = doc.createElement(QStringLiteral("Object"));
        object->serializeOneObject(doc, element);
        parent.appendChild(element);

        // The recursion is as deep as the nesting, which the reading bounds.
        CConvertContainer *inner = object->container;
        if (!inner)
            continue;
        for (int t = 0; t < visibleTypeCount(inner); ++t) {
            CConvertType *innerType = inner->types.at(t);
            if (isContainerClass(innerType->objectClass)) {
                // Passes on the same parent, so containers at any depth end up side by side under
                // it.
                serializeContainer(doc, parent, innerType);
                continue;
            }
            for (int j = 0; j < visibleObjectCount(innerType); ++j) {
                CConvertSDE *innerObject = innerType->objects.at(j);
                if (!isWritable(innerType, innerObject)) {
                    recordNotWritable(innerType, innerObject);
                    continue;
                }
                // The default goes in before the shift: an empty inner layer in a container on
                // layer 150 becomes 150, then 300. The sum is stored in the object, so another
                // pass would shift it again.
                defaultLayers(innerObject);
                innerObject->layer = shiftedLayer(innerObject->layer, layerShift);
                innerObject->layerBg = shiftedLayer(innerObject->layerBg, layerBgShift);
                serializeNestedObject(doc, parent, innerObject, innerType->objectClass);
            }
        }
    }
}

void CConvertContainer::serializeNestedObject(
    CXmlDocument &doc, CXmlElement parent, CConvertSDE *object, const QString &objectClass)
{
    // A link can pass the isWritable() test, so it is stopped here and entered in the audit
    // instead of vanishing silently.
    if (objectClass == QLatin1String("object_link")) {
        context->audit->markLost(object->auditEntry, QStringLiteral("link-in-container"),
            QCoreApplication::translate(
                "CConversionAudit", "Object links inside a container are not written"));
        return;
    }
    if (objectClass == QLatin1String("busExt")) {
        CXmlElement element = doc.createElement(QStringLiteral("Conductor"));
        object->serializeOneBusObject(doc, element);
        parent.appendChild(element);
    } else if (objectClass == QLatin1String("electric-line")
        || objectClass == QLatin1String("static-line")) {
        CXmlElement element = doc.createElement(QStringLiteral("Conductor"));
        object->serializeOneConductor(doc, element);
        parent.appendChild(element);
    } else {
        CXmlElement element = doc.createElement(QStringLiteral("Object"));
        object->serializeOneObject(doc, element);
        parent.appendChild(element);
    }
}

// A point written inside its bus is recorded by the bus; any other object
// that cannot be written has no object class in the catalogue.
void CConvertContainer::recordNotWritable(const CConvertType *nestedType, const CConvertSDE *object)
{
    if (object->attachedToBus)
        return;
    context->audit->markLost(object->auditEntry, QStringLiteral("no-object-class"),
        QCoreApplication::translate("CConversionAudit",
            "The catalogue gives type %1 no object class, so it is not written inside a "
            "container")
            .arg(nestedType->typeIndex));
}

void CConvertContainer::serializePropertyView(CXmlElement propertyView)
{
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("colorBorder"), colorBorder);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("bgColor"), bgColor);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("widthBorder"), widthBorder);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("fRadius"), fRadius);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("styleLineStyle"), styleLineStyle);
}

const QVector<CConvertSDE *> *CConvertContainer::attachedObjectList() const
{
    // Points at the member itself, so it shows later additions and is valid only as long as this
    // container lives.
    return &attachedObjects;
}

void CConvertContainer::clear()
{
    // The types belong to the container and are released; the attached objects belong elsewhere,
    // so their pointers are only forgotten.
    CConvertType::releaseAll(types, typeCount);
    attachedObjects.clear();
}
