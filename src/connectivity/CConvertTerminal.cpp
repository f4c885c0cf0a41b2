#include "CConvertTerminal.h"

CConvertTerminal::CConvertTerminal(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde)
    : converter(converter), type(type), sde(sde)
{
}

CConvertTerminal::~CConvertTerminal() = default;

void CConvertTerminal::clear()
{
}
