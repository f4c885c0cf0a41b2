/*
 * Gives the hooks of an object's part default bodies that do nothing or return null, so a part
 * overrides just those it needs.
 */
#include "CConvertSdePart.h"

// CConvertSdePartPointer deletes parts through this base class, so the destructor has to stay
// virtual.
CConvertSdePart::~CConvertSdePart() = default;

void CConvertSdePart::fillSizeCoor(const CXmlElement &sde)
{
    Q_UNUSED(sde);
}

void CConvertSdePart::serializeSizeCoor(CXmlDocument &doc, CXmlElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

void CConvertSdePart::serializeAirCableLine(CXmlDocument &doc, CXmlElement lineElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(lineElement);
}

void CConvertSdePart::serializeBusLine(CXmlDocument &doc, CXmlElement lineElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(lineElement);
}

void CConvertSdePart::serializePropertyView(CXmlElement propertyView)
{
    Q_UNUSED(propertyView);
}

void CConvertSdePart::serializeElements(CXmlDocument &doc, CXmlElement objectElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(objectElement);
}

const QVector<CConvertSDE *> *CConvertSdePart::attachedObjectList() const
{
    return nullptr;
}
