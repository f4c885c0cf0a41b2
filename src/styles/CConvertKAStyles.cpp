/*
 * Reads the On and Off drawing settings of one object and writes them back under a new KAStyles
 * element. Names, masks, crosses and colours are converted while reading, so the records already
 * hold output values and writing needs no further conversion. The list owns its records, and count
 * follows its size.
 */
#include "CConvertKAStyles.h"

#include "CConvertContext.h"
#include "CConvertUtils.h"

CConvertKAStyles::CConvertKAStyles(CConvertContext *context) : context(context) { }

CConvertKAStyles::~CConvertKAStyles()
{
    clear();
}

// Replaces earlier records. On is looked up before Off, so the list order doesn't depend on the
// order in the document, and if a tag is repeated only its first element is used. When neither
// exists the list stays empty and serialize writes nothing.
void CConvertKAStyles::fill(CXmlElement kaStylesElement)
{
    clear();
    const CXmlElement on = kaStylesElement.firstChildElement(QStringLiteral("On"));
    if (!on.isNull())
        fillOne(on, QStringLiteral("On"));
    const CXmlElement off = kaStylesElement.firstChildElement(QStringLiteral("Off"));
    if (!off.isNull())
        fillOne(off, QStringLiteral("Off"));
    count = kaStates.size();
}

// Appends without clearing or checking for an existing record of the same tag; the limit of one
// record per state comes from fill, which calls this at most once for each tag.
void CConvertKAStyles::fillOne(CXmlElement stateElement, QString tag)
{
    auto *record = new Modus_KAStyles_struct;
    record->tag = tag;
    record->name
        = CConvertContext::translateText(context, stateElement.attribute(QStringLiteral("name")));
    record->mask
        = CConvertContext::translateText(context, stateElement.attribute(QStringLiteral("mask")));
    record->cross
        = CConvertContext::translateText(context, stateElement.attribute(QStringLiteral("cross")));
    // The colour helper gets the whole element and an attribute name, whereas the text helper gets
    // the attribute's value.
    record->colorCross
        = CConvertContext::colourOf(context, stateElement, QStringLiteral("colorCross"));
    record->widthCross = stateElement.attribute(QStringLiteral("widthCross"));
    record->heigthCross = stateElement.attribute(QStringLiteral("heigthCross"));
    record->widthFrame = stateElement.attribute(QStringLiteral("widthFrame"));
    record->colorFrame
        = CConvertContext::colourOf(context, stateElement, QStringLiteral("colorFrame"));
    record->colorFill
        = CConvertContext::colourOf(context, stateElement, QStringLiteral("colorFill"));
    record->diametr = stateElement.attribute(QStringLiteral("diametr"));
    record->size = stateElement.attribute(QStringLiteral("size"));
    kaStates.append(record);
    // Updated here as well as in fill, so count is also right after a direct call.
    count = kaStates.size();
}

void CConvertKAStyles::serialize(CXmlDocument &doc, CXmlElement objectElement)
{
    // Returns before creating anything, so an object without states gets no empty KAStyles
    // element.
    if (count < 1 || kaStates.isEmpty())
        return;
    CXmlElement kaStylesElement = doc.createElement(QStringLiteral("KAStyles"));
    for (const Modus_KAStyles_struct *record : qAsConst(kaStates)) {
        // The stored tag becomes the element name, so it has to be a valid XML name.
        CXmlElement state = doc.createElement(record->tag);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("name"), record->name);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("mask"), record->mask);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("cross"), record->cross);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("colorCross"), record->colorCross);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("widthCross"), record->widthCross);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("heigthCross"), record->heigthCross);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("widthFrame"), record->widthFrame);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("colorFrame"), record->colorFrame);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("colorFill"), record->colorFill);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("diametr"), record->diametr);
        CConvertUtils::setIfNotEmpty(state, QStringLiteral("size"), record->size);
        kaStylesElement.appendChild(state);
    }
    objectElement.appendChild(kaStylesElement);
}

void CConvertKAStyles::clear()
{
    // The records must be deleted while the list still holds their pointers; emptying it first
    // would leak them.
    qDeleteAll(kaStates);
    kaStates.clear();
    count = 0;
}
