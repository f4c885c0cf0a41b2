#include "CConvertTerminal.h"

CConvertTerminal::CConvertTerminal(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertTerminal::~CConvertTerminal() = default;

void CConvertTerminal::serializeAirCableLine(QDomDocument doc, QDomElement lineElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(lineElement);
}

void CConvertTerminal::serializeBusLine(QDomDocument doc, QDomElement lineElement)
{
    Q_UNUSED(doc);
    Q_UNUSED(lineElement);
}

void CConvertTerminal::clear()
{
}
