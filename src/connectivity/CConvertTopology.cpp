#include "CConvertTopology.h"

CConvertTopology::CConvertTopology(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertTopology::~CConvertTopology() = default;

void CConvertTopology::clear()
{
}
