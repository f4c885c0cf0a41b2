/*
 * Collects the "LineStyle" children of one object and writes them in up to two places: one child
 * element per style, and attributes of the property view taken from the first style alone.
 * CModusTypes decides from the type index which of the two applies. Colour and style are converted
 * while reading, but the name is translated only when the child elements are written. The records
 * are owned here and freed by clear(), which each fill calls first.
 */
#include "CConvertSdeLineStyle.h"
#include "CModusTypes.h"

#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CConvertUtils.h"

CConvertSdeLineStyle::CConvertSdeLineStyle(
    CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : context(context), type(type), sde(sde)
{ }

CConvertSdeLineStyle::~CConvertSdeLineStyle()
{
    clear();
}

int CConvertSdeLineStyle::modusTypeIndex() const
{
    // The object's own index takes precedence over that of its type; with neither, the index is 0.
    if (sde)
        return sde->typeIndex;
    return type ? type->typeIndex : 0;
}

void CConvertSdeLineStyle::fill(CXmlElement object)
{
    clear();
    for (CXmlElement element = object.firstChildElement(QStringLiteral("LineStyle"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("LineStyle"))) {
        // A scheme's line styles repeat over its lines: their texts are shared.
        const auto shared = [this, &element](const QString &name) {
            return CConvertContext::sharedAttribute(context, element, name);
        };
        auto *record = new Modus_SDE_Line_Style_struct;
        record->name = shared(QStringLiteral("name"));
        record->color = CConvertContext::colourOf(context, element, QStringLiteral("color"));
        record->style = CConvertContext::translateText(context, shared(QStringLiteral("style")));
        record->width = shared(QStringLiteral("width"));
        record->fRadius = shared(QStringLiteral("fRadius"));
        record->type = shared(QStringLiteral("type"));
        lineStyles.append(record);
    }
    count = lineStyles.size();
}

void CConvertSdeLineStyle::serializeLineStyleTags(CXmlDocument &doc, CXmlElement objectElement)
{
    if (!CModusTypes::writesLineStyleTags(modusTypeIndex()))
        return;
    for (Modus_SDE_Line_Style_struct *record : qAsConst(lineStyles)) {
        CXmlElement element = doc.createElement(QStringLiteral("LineStyle"));
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("color"), record->color);
        // The type goes out as "state" here, but as "typeLineStyle" in the property view.
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("state"), record->type);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("width"), record->width);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("style"), record->style);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("fRadius"), record->fRadius);
        // The translation is stored back into the record, so serializePropertyView() writes the
        // translated name when it runs after this loop and the name as read when it runs before
        // it. The order of the two calls therefore matters for a type index that uses both.
        record->name = CConvertContext::translateText(context, record->name);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("name"), record->name);
        objectElement.appendChild(element);
    }
}

void CConvertSdeLineStyle::serializePropertyView(CXmlElement propertyView)
{
    // The test for an empty list also protects first() below, which needs at least one record.
    if (lineStyles.isEmpty() || !CModusTypes::writesLineStyleView(modusTypeIndex()))
        return;
    const Modus_SDE_Line_Style_struct *first = lineStyles.first();
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("colorLineStyle"), first->color);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("typeLineStyle"), first->type);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("widthLineStyle"), first->width);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("styleLineStyle"), first->style);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("nameLineStyle"), first->name);
    CConvertUtils::setIfNotEmpty(propertyView, QStringLiteral("fRadius"), first->fRadius);
}

void CConvertSdeLineStyle::clear()
{
    qDeleteAll(lineStyles);
    lineStyles.clear();
    count = 0;
}
