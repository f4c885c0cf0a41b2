/*
 * Reads a "Type" element into the defaults for its objects and ties the type to its element of the
 * scheme element library. The type index comes first, because it selects the library element and
 * decides which optional groups of attributes are read. Groups that do not apply are emptied, so a
 * second fill leaves nothing from an earlier element. The type deletes its objects itself, while
 * the library element is only borrowed.
 */
#include "CConvertType.h"
#include "CModusTypes.h"

#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

CConvertType::CConvertType(CConvertContext *context) : context(context) { }

CConvertType::~CConvertType()
{
    clear();
}

void CConvertType::fill(const CXmlElement &typeElement)
{
    // A missing or non-numeric "typ" gives 0, because toInt returns 0 on failure; the lookup and
    // the group checks then run with 0 like any other index.
    typeIndex = typeElement.attribute(QStringLiteral("typ")).toInt();
    bindLibraryElement();
    fillCommonAttributes(typeElement);
    fillSignalAttributes(typeElement);
    fillControlAttributes(typeElement);
    pState.clear();
    if (typeIndex == CModusTypes::MultiStateIndicator)
        pState = typeElement.attribute(QStringLiteral("pState"));
    size = typeElement.attribute(QStringLiteral("size"));
}

void CConvertType::bindLibraryElement()
{
    // Null without a context or a library, and for an index the library does not hold. The pointer
    // dangles once the library is cleared or loaded again, so bind anew after that.
    libraryElement = context && context->library
        ? context->library->getElementByModusIndex(typeIndex)
        : nullptr;
    known = libraryElement != nullptr;
    if (known) {
        elementName = libraryElement->name;
        objectClass = libraryElement->getObjectClass();
        caption = libraryElement->caption;
    } else {
        // Names from an earlier fill would otherwise remain beside a null library element.
        elementName.clear();
        objectClass.clear();
        caption.clear();
    }
}

void CConvertType::fillCommonAttributes(const CXmlElement &e)
{
    CConvertUtils *utils = context->utils;
    orient = e.attribute(QStringLiteral("orient"));
    scale = e.attribute(QStringLiteral("scale"));
    xMirror = CConvertUtils::attributeOr(e, QStringLiteral("xMirror"), QStringLiteral("0"));
    xMirrorValue = xMirror.toInt();
    flowDirection
        = CConvertUtils::attributeOr(e, QStringLiteral("flowDirection"), QStringLiteral("none"));
    detLev = e.attribute(QStringLiteral("detLev"));
    layer = e.attribute(QStringLiteral("Layer"));
    layerBg = e.attribute(QStringLiteral("layerBg"));
    scaleText = CConvertUtils::attributeOr(e, QStringLiteral("scaleText"), QStringLiteral("10"));
    drawValUnit = CConvertUtils::attributeOr(e, QStringLiteral("drawValUnit"), QStringLiteral("1"));
    formatVal = e.attribute(QStringLiteral("formatVal"));
    highlightZero = e.attribute(QStringLiteral("HighlightZero"));
    color = utils->getColorFromAttr(e, QStringLiteral("color"));
    fontColor = utils->getColorFromAttr(e, QStringLiteral("fontColor"));
    bgColor = utils->getColorFromAttr(e, QStringLiteral("bgColor"));
}

void CConvertType::fillSignalAttributes(const CXmlElement &e)
{
    colorOff.clear();
    colorOn.clear();
    colorText.clear();
    colorTextOn.clear();
    fontSize.clear();
    closed.clear();
    if (!CModusTypes::hasSignalAttributes(typeIndex))
        return;
    CConvertUtils *utils = context->utils;
    colorOff = utils->getColorFromAttr(e, QStringLiteral("colorOff"));
    colorOn = utils->getColorFromAttr(e, QStringLiteral("colorOn"));
    colorText = utils->getColorFromAttr(e, QStringLiteral("colorText"));
    colorTextOn = utils->getColorFromAttr(e, QStringLiteral("colorTextOn"));
    fontSize = e.attribute(QStringLiteral("fontSize"));
    closed = e.attribute(QStringLiteral("closed"));
}

void CConvertType::fillControlAttributes(const CXmlElement &e)
{
    fPosNames.clear();
    fDrawPosNames.clear();
    posFontScale.clear();
    fSet.clear();
    flagColor.clear();
    posColor.clear();
    fCurrentRuchka1.clear();
    if (!CModusTypes::hasControlAttributes(typeIndex))
        return;
    CConvertUtils *utils = context->utils;
    fPosNames = e.attribute(QStringLiteral("fPosNames"));
    fDrawPosNames = e.attribute(QStringLiteral("fDrawPosNames"));
    posFontScale = e.attribute(QStringLiteral("posFontScale"));
    fSet = e.attribute(QStringLiteral("fSet"));
    fCurrentRuchka1 = e.attribute(QStringLiteral("fCurrentRuchka1"));
    flagColor = utils->getColorFromAttr(e, QStringLiteral("flagColor"));
    posColor = utils->getColorFromAttr(e, QStringLiteral("posColor"));
}

void CConvertType::releaseAll(QVector<CConvertType *> &types, int &count)
{
    for (CConvertType *type : qAsConst(types)) {
        // The destructor calls clear() as well; that second call finds an empty list and deletes
        // nothing. Pointers to these types or their objects held elsewhere dangle afterwards.
        type->clear();
        delete type;
    }
    types.clear();
    count = 0;
}

void CConvertType::clear()
{
    // Only the objects go: the attributes and the library binding keep their values until the next
    // fill().
    for (CConvertSDE *object : qAsConst(objects)) {
        object->clear();
        delete object;
    }
    objects.clear();
    objectCount = 0;
}
