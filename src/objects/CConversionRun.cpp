/*
 * Releases a run's types through clear(), which the destructor also calls.
 */
#include "CConversionRun.h"

#include "CConvertType.h"

CConversionRun::~CConversionRun()
{
    clear();
}

void CConversionRun::clear()
{
    CConvertType::releaseAll(types, typeCount);
}
